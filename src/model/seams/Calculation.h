#pragma once
// What a transponder uses of the analysis engine: its per-transponder calculation and the figure
// objects that the calculation owns.
//
// The engine lives in a higher layer; it implements these interfaces (the calculation object
// itself implements IyufCalculation) and the session dataset creates calculations for its
// transponders through IyufDatasetServices::createCalculation. A transponder owns its calculation.
// Figure objects returned here are owned by the calculation and live as long as it does; optional
// figures are nullptr when the calculation does not compute them.

#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace yuf {

class TyufCalculation;       // the engine's calculation class (analysis layer)
class TyufGameSpeedValues;   // game-speed values (zones and game-speed helpers)
class IyufdbAgilityDefinition;

// ---- records handed out by figures ---------------------------------------------------------------

// One sprint of an athlete (the engine's sprint figure fills every field; times are dataset ms).
struct RSprintBin {
    std::int32_t StartTimeInMS = 0;
    std::int32_t EndTimeInMS = 0;
    std::int32_t SprintCategory = 0; // category id, -1 while the sprint runs, 0 for none
    double MaxSpeedMS = 0;
    double MaxAccelerationMS2 = 0; // including the acceleration phase before the start
    double MaxDecelerationMS2 = 0; // lowest acceleration
    double HIDDistanceInMM = 0;    // at or above the high-intensity speed
    bool Valid = false;            // within the valid maxima
    double MaxFifaSpeed = 0;
    double LastSpeed = 0;
    std::int32_t HIDSpeedTimeInMS = 0;
    double SprintDistanceInMM = 0;
    std::int32_t SprintTimeInMS = 0; // at or above the sprint speed
    std::int32_t AvgHeartbeat = 0;
    std::int32_t AccelStartTimeInMS = 0; // estimated start of the acceleration phase
    double SpeedIndex = 0;
    double ETLIndex = 0;
    double StartPosXinM = 0;
    double StartPosYinM = 0;
    double EndPosXinM = 0;
    double EndPosYinM = 0;
    double DirectionRAD = 0; // start -> end relative to the play direction, -pi .. pi
    TyufPlayDirection PlayDirection = pldNone;
    std::int32_t StartFieldZone = 0;
    std::int32_t EndFieldZone = 0;
    double CumDistanceStartInM = 0; // covered before the sprint
    std::int32_t DurationPossessionInMS = 0;
    std::int32_t DurationOpponentInMS = 0;
    bool StartPossession = false;
    std::int32_t OnFieldTime = 0;
    std::int32_t EffectiveTime = 0; // on the field with the clock running
    std::int32_t RepeatedSprintNr = 0; // bout number, 0 for none
    bool InitClockRunning = false;

    std::int32_t DurationInMS() const { return EndTimeInMS - StartTimeInMS; }
    // The direction as one of eight sectors of 45 degrees (0 degrees = forward, +90 = right).
    TyufLineCrossingDirection DirectionEnum() const
    {
        const double d = DirectionRAD * 180.0 / 3.14159265358979323846;
        const TyufLineCrossingDirection upTo[] = {lcdNegativeY, lcdTopRightToBottomLeft, lcdNegativeX,
                                                  lcdBottomRightToTopLeft, lcdPositiveY, lcdBottomLeftToTopRight,
                                                  lcdPositiveX, lcdTopLeftToBottomRight};
        for (int k = 0; k < 8; ++k)
            if (d < -157.5 + 45.0 * k)
                return upTo[k];
        return lcdNegativeY;
    }
    // "R", "L", "F", "B", "FL", "FR", "BR" or "BL".
    std::string_view DirectionText() const { return cDirectionToOrientationShort[DirectionEnum()]; }
};

// One acceleration or deceleration action.
struct RyufAcceleration {
    std::int32_t StartTimeInMS = 0;
    std::int32_t Category = 0; // category id, 0 for none
    std::int32_t EndTimeInMS = 0;
    double MaxAcceleration = 0; // m/s^2, positive also for decelerations
    double MaxSpeed = 0;
    double MinSpeed = 0;
    double DistanceInMM = 0;
    double SpeedIndex = 0;
    double CumDistAtStart = 0; // m covered before the action
    bool Valid = false;        // within the valid maxima
    bool InitClockRunning = false;
    std::int32_t EffectiveTime = 0; // ms on the field with the clock running
    std::int32_t OnFieldTime = 0;

    std::int32_t DurationInMS() const { return EndTimeInMS - StartTimeInMS; }
};

enum TyufIceHockeyDirection : std::uint8_t { ihdIn = 0, ihdOut = 1, ihdPenalty = 2 };

struct RIcehockeyShift {
    TyufIceHockeyDirection Direction = ihdIn;
    std::int32_t BeginTimeMS = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t EffectiveDurationInMS = 0;
};

// One impact: a rise of the accelerometer's impact signal from a trough to a peak and the fall
// after it (times are dataset ms).
struct RyufImpact {
    std::int32_t StartTimeInMS = -1; // -1: no impact under way
    std::int32_t EndTimeInMS = 0;
    double MaxImpact = 0;
    double MinImpact = 0;
    double MaxSpeed = 0; // m/s
    double MinSpeed = 0;
    double DistanceInMM = 0;
    std::int32_t Category = 0; // impact category id, 0 for none

    std::int32_t DurationInMS() const { return EndTimeInMS - StartTimeInMS; }
};

enum TyufImpactType : std::uint8_t {
    imtNone = 0, imtGallop = 1, imtFlight = 2, imtImpact, imtTakeOff, imtLanding, imtImpactDuringFlight,
    imtIgnoredToShort, imtIgnored, imtIgnoredGallopToShort, imtIgnoredImpactFlight, imtIgnoredGallopFlight,
    imtIgnoredGallopToShort2
};

// The name of the value as the code spells it ("imtGallop"); "" for a value beyond the list.
inline const char* ImpactTypeName(TyufImpactType aType)
{
    static constexpr const char* cNames[] = {
        "imtNone", "imtGallop", "imtFlight", "imtImpact", "imtTakeOff", "imtLanding", "imtImpactDuringFlight",
        "imtIgnoredToShort", "imtIgnored", "imtIgnoredGallopToShort", "imtIgnoredImpactFlight",
        "imtIgnoredGallopFlight", "imtIgnoredGallopToShort2"};
    return aType <= imtIgnoredGallopToShort2 ? cNames[aType] : "";
}

struct TyufEquestrianData {
    std::int32_t StartTimeInMS = 0;
    std::int32_t EndTimeInMS = 0;
    TyufImpactType DataType = imtNone;
    std::int32_t PeekTimeInMS = 0;
    double MaxImpact = 0;           // g
    std::int32_t DistanceToJump = 0; // mm, of a flight
};

// ---- figure objects -------------------------------------------------------------------------------

class IyufSprints {
public:
    virtual ~IyufSprints() = default;
    virtual std::int32_t FSprintCount() const = 0;
    virtual RSprintBin GetSprint(std::int32_t index) const = 0;
    // Names the list's records up to appending (changes when records are cleared or changed, stays
    // while records are appended); 0 when the list cannot tell.
    virtual std::uint64_t SprintListStamp() const { return 0; }
};

class IyufAccelActivity {
public:
    virtual ~IyufAccelActivity() = default;
    virtual std::int32_t FAccelerationCount() const = 0;
    virtual std::int32_t FDecelerationCount() const = 0;
    virtual RyufAcceleration GetAcceleration(std::int32_t index) const = 0;
    virtual RyufAcceleration GetDeceleration(std::int32_t index) const = 0;
    // As IyufSprints::SprintListStamp, for each list.
    virtual std::uint64_t AccelerationListStamp() const { return 0; }
    virtual std::uint64_t DecelerationListStamp() const { return 0; }
};

class IyufIcehockeyShifts {
public:
    virtual ~IyufIcehockeyShifts() = default;
    // Whether the athlete is on the ice at t (position in metres; see the engine for the rules).
    virtual bool OnIce(std::int32_t t, double xInM, double yInM) const = 0;
    virtual std::int32_t ShiftCount() const = 0;
    virtual RIcehockeyShift GetIcehockeyShift(std::int32_t index) const = 0;
};

class IyufImpactInfo {
public:
    virtual ~IyufImpactInfo() = default;
    virtual std::int32_t Count() const = 0;
    virtual RyufImpact GetImpact(std::int32_t index) const = 0;
};

class IyufEquestrianInfo {
public:
    virtual ~IyufEquestrianInfo() = default;
    virtual std::int32_t Count() const = 0;
    virtual TyufEquestrianData GetData(std::int32_t index) const = 0;
};

class IyufMIPInfo {
public:
    virtual ~IyufMIPInfo() = default;
    // Game-speed result of the distance, or nullptr; the transponder's peak-output figures fill
    // its values and finalize it.
    virtual TyufGameSpeedValues* FGameSpeedResultDistance() = 0;
};

// Metabolic-power distance per game-speed period (i = 0..9).
class IyufMIPDistInfo {
public:
    virtual ~IyufMIPDistInfo() = default;
    virtual double GetValue(std::int32_t i) const = 0;
};

class IyufEnergyFigure {
public:
    virtual ~IyufEnergyFigure() = default;
    virtual double EnergyInkCal() const = 0;
    virtual TyufArrayBinZoneSamples GetBinValues() const = 0; // power bins
};

class IyufHMLDistanceFigure {
public:
    virtual ~IyufHMLDistanceFigure() = default;
    virtual double GetTotalDistanceInMM() const = 0;
};

class IyufDistanceFigure {
public:
    virtual ~IyufDistanceFigure() = default;
    virtual double FTotalValue() const = 0; // total distance, mm
    virtual double GetHIDinMM() const = 0;  // high-intensity distance, mm
};

class IyufHeartFigure {
public:
    virtual ~IyufHeartFigure() = default;
    virtual double Index() const = 0;
    virtual std::int32_t FHITimeInMS() const = 0;
    virtual TyufArrayBinZoneSamples GetBinValues() const = 0;
};

class IyufSpeedFigure {
public:
    virtual ~IyufSpeedFigure() = default;
    virtual double Index() const = 0;
    virtual TyufArrayBinZoneSamples GetBinValues() const = 0; // per-zone distance and time
};

class IyufAccelFigure {
public:
    virtual ~IyufAccelFigure() = default;
    virtual double AccelIndex() const = 0;
    virtual double DecelIndex() const = 0;
    virtual TyufArrayBinZoneSamples GetAccelBinValues() const = 0;
    virtual TyufArrayBinZoneSamples GetDecelBinZones() const = 0;
};

// ---- the calculation ------------------------------------------------------------------------------

class IyufCalculation {
public:
    virtual ~IyufCalculation() = default;

    // The engine's own object (nullptr for calculations that are not the engine's).
    virtual TyufCalculation* GetCalculationObject() = 0;

    // Time step in ms of live processing and replays (the transponder sets 10 for live work).
    virtual std::int32_t FTimeFrame() const = 0;
    virtual void SetTimeFrame(std::int32_t ms) = 0;
    virtual std::int32_t FTransponderID() const = 0;
    virtual void SetTransponderID(std::int32_t id) = 0;

    // Values of the last processed time step.
    virtual RyufCalculatedPosition FPosition() const = 0; // metres
    virtual double FSpeed() const = 0;                    // m/s
    virtual double FAcceleration() const = 0;             // m/s^2
    virtual double FHeartbeat() const = 0;                // bpm

    // Figure objects.
    virtual IyufEnergyFigure* FEnergy() = 0;
    virtual IyufHMLDistanceFigure* FHMLDistance() = 0;
    virtual IyufMIPDistInfo* FMIPDistInfo() = 0; // may be nullptr
    virtual TyufZoneClass FHeartRateZone() const = 0;
    virtual TyufZoneClass FAccelZone() const = 0;
    virtual std::int32_t FSprintActCount() const = 0;
    virtual IyufSprints* GetSprintAct() = 0;                  // first sprint analysis, or nullptr
    virtual IyufAccelActivity* GetAccelActivity() = 0;        // or nullptr
    virtual IyufIcehockeyShifts* GetIcehockeyShifts() = 0;    // or nullptr
    virtual IyufImpactInfo* FImpacts() = 0;                   // or nullptr
    virtual IyufEquestrianInfo* FEquestrianInfo() = 0;        // or nullptr
    virtual IyufMIPInfo* FMIPInfo() = 0;                      // or nullptr
    virtual IyufAccelFigure* GetAccelInfo() = 0;
    virtual IyufDistanceFigure* GetDistanceInfo() = 0;
    virtual IyufHeartFigure* GetHeartInfo() = 0;
    virtual IyufSpeedFigure* GetSpeedInfoDef() = 0;
    virtual IyufSpeedFigure* GetSpeedInfoAbs() = 0; // or nullptr
    virtual IyufSpeedFigure* GetSpeedInfoRel() = 0; // or nullptr

    // Limits the figure objects to the given kinds.
    virtual void ChangeInitCalcObjects(TyufCalculationTypes types) = 0;
    virtual void SetStartTimeInMS(std::int32_t ms) = 0;
    virtual void SetEndTimeInMS(std::int32_t ms) = 0;
    // Replays the range in steps of timeFrame ms; false when a step failed (or there is nothing
    // to read).
    virtual bool Execute(std::int32_t timeFrame) = 0;
    // Processes one time step: asks the transponder for position, speed, acceleration and heart
    // rate and updates every figure; false when a figure failed in this step.
    virtual bool ProcessTimeFrame(std::int32_t timeInMS, bool live) = 0;

    // The calculation's own record inside the transponder record.
    virtual void ReadFromStream(BinaryReader& r, std::int32_t version) = 0;
    virtual void writeToStream(BinaryWriter& w) const = 0;

    virtual void SetCanAccessDatabase(bool value) = 0;
    // Adds (or re-initialises) the agility test of a definition.
    virtual void AddAgility(IyufdbAgilityDefinition* definition) = 0;
    // Ends the calculation after a replay.
    virtual void Finalize() = 0;
};

// Asked by a running calculation whether the user cancelled the work.
using TyufCheckIsCanceled = std::function<bool()>;

} // namespace yuf
