#pragma once
// The base of every per-athlete figure object: owned by one calculation, initialised before a
// range is stepped, given every step's record, finalised after the last step, and written into and
// read from the calculation record (its own section, in the newest layout; every older one read).
//
// Each figure names its kind; the kinds are the figures a calculation can hold, in the order it
// creates them. A figure never asks the transponder for the step's values again: it uses the step
// record.

#include "analysis/core/CalculationParam.h"
#include "shared/stream/BinaryStream.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufCalculationCore;
class IyufTransponderData;
class TyufDatabase;

enum TyufFigureKind : std::uint8_t {
    fkSpeedAbsolute = 0, fkSpeedRelative, fkHeartRate, fkAccelZones, fkETL, fkMechanicalPower, fkHMLDistance,
    fkAngularVelocity, fkDistance, fkCoveredArea, fkHeatmap, fkEnergy, fkSprints, fkRepeatedSprints,
    fkAccelActions, fkIceHockeyActions, fkIceHockeyShifts, fkImpacts, fkEquestrian, fkGameSpeed,
    fkGameSpeedDistance, fkJointLoad, fkAgility
};
inline constexpr int cFigureKindCount = fkAgility + 1;

// The figure's name in messages ("speed zones (absolute)", "sprints", ...).
const char* FigureKindName(TyufFigureKind kind);

class TyufCalculationObject {
public:
    explicit TyufCalculationObject(TyufCalculationCore* aCalculation);
    TyufCalculationObject(const TyufCalculationObject&) = delete;
    TyufCalculationObject& operator=(const TyufCalculationObject&) = delete;
    virtual ~TyufCalculationObject() = default;

    virtual TyufFigureKind Kind() const = 0;
    // One step with the calculation's record.
    virtual void ProcessTimeFrame(const TyufCalculationParam& aParam) = 0;
    // After the last step of a range.
    virtual void Finalize() {}
    // Resets the object before a range is stepped.
    virtual bool Init() { return true; }
    // The object's section of the calculation record; aVersion is the session version byte.
    virtual void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) = 0;
    virtual void writeToStream(BinaryWriter& aStream) const = 0;

    TyufCalculationCore* Calculation() const { return FCalculation; }
    std::int32_t FatigueTimeFrame() const { return FFatigueTimeFrame; }

    // What the object reads of its calculation (neutral values without one).
    std::int32_t StartTimeInMS() const;
    std::int32_t EndTimeInMS() const;
    QString GameName() const;
    QString PartName() const;
    std::int32_t PartID() const;
    QString TeamName() const;
    std::int32_t TimeFrame() const;
    std::int32_t TransponderID() const;
    IyufTransponderData* Transponder() const;
    TyufDatabase* Database() const;

protected:
    TyufCalculationCore* FCalculation; // not owned
    std::int32_t FFatigueTimeFrame = 0;
};

} // namespace yuf
