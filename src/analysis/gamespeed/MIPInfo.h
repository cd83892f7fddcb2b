#pragma once
// The game-speed figures of one athlete: for ten windows from 5 s to 10 min the most distance, the
// most high-intensity distance (in 100 ms slots faster than the high-intensity speed) and the most
// absolute acceleration the athlete managed in one window of the range, the distances per minute
// and the acceleration as a mean, compared with the athlete's stored reference distances to give
// the peak output (5 s .. 60 s) and the stamina (90 s .. 10 min) in percent.
//
// The steps fill one 100 ms slot per tenth of a second of the range; the windows are found when
// the calculation is finalised. A window never holds the last slot written.
//
// Reference values: the athlete's newest distance row is read on the thread that owns the
// dataset. A figure initialised there reads it at once; one initialised on another thread (the
// recorder's updater, a rebuild task) takes values loaded there before, or asks that thread
// without waiting for it and takes the answer over at a later step or when finalised. The answer
// lands in the transponder's TyufGameSpeedReference, so calculations made later for the athlete
// find it.

#include "analysis/core/CalculationObject.h"
#include "model/seams/Calculation.h"
#include "model/transponder/GameSpeedReference.h"
#include "shared/zones/Zones.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufZones;

// One 100 ms slot.
struct TyufGameSpeedData {
    double Distance = 0;     // m covered in the slot
    double Speed = 0;        // m/s of the slot's last step
    double Acceleration = 0; // m/s^2 of the slot's last step

    void Clear() { *this = TyufGameSpeedData{}; }
};

class TyufMIPInfo final : public TyufCalculationObject, public IyufMIPInfo {
public:
    // Slots are added in blocks of this many (100 s).
    static constexpr std::int32_t cGrowSlots = 1000;

    explicit TyufMIPInfo(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkGameSpeed; }
    // Slots for the range, the high-intensity speed, the reference values (see above).
    bool Init() override;
    // As Init, with the high-intensity speed and the reference distances of another figure.
    bool Init(const TyufMIPInfo& anOther);
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // The ten window values of distance, high-intensity distance and acceleration, then their
    // peak output and stamina. The heart-rate values are left as they are.
    void Finalize() override;
    // Window i (cGameSpeedPeriodesMS[i]) of the three results.
    void SetPeekItensityPerMinute(std::int32_t i);
    // Distance, heart rate and high-intensity distance from session version 150, acceleration
    // from 160.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    double SprintMinHIDSpeed() const { return FSprintMinHIDSpeed; }
    std::int32_t LastIndex() const { return FLastIndex; }
    std::int32_t ArrayCapacity() const { return FArrayCapacity; }
    const TyufGameSpeedData& Slot(std::int32_t i) const { return FGameSpeedDataArray.at(static_cast<std::size_t>(i)); }
    const TyufZones* HeartbeatZones() const { return FHeartbeatZones; }
    TyufGameSpeedValues& GameSpeedResultDistance() { return FResultDistance; }
    TyufGameSpeedValues& GameSpeedResultHeartbeat() { return FResultHeartbeat; }
    TyufGameSpeedValues& GameSpeedResultHID() { return FResultHID; }
    TyufGameSpeedValues& GameSpeedResultAccelDecel() { return FResultAccelDecel; }
    const TyufGameSpeedValues& GameSpeedResultDistance() const { return FResultDistance; }
    const TyufGameSpeedValues& GameSpeedResultHID() const { return FResultHID; }
    const TyufGameSpeedValues& GameSpeedResultAccelDecel() const { return FResultAccelDecel; }
    TyufGameSpeedValues* FGameSpeedResultDistance() override { return &FResultDistance; }

    // Takes over an answer about the reference values that arrived since the last look.
    void AdoptReferenceValues();

private:
    struct Windows;
    void setPeriod(std::int32_t i, const Windows& aWindows);
    void prepareSlots();
    void requestReferenceValues();

    double FSprintMinHIDSpeed = 0;
    std::int32_t FLastIndex = -1;
    std::int32_t FArrayCapacity = 0;
    RyufCalculatedPosition FLastPos;
    const TyufZones* FHeartbeatZones = nullptr; // not owned
    std::vector<TyufGameSpeedData> FGameSpeedDataArray;
    TyufGameSpeedValues FResultDistance;
    TyufGameSpeedValues FResultHeartbeat;
    TyufGameSpeedValues FResultHID;
    TyufGameSpeedValues FResultAccelDecel;
    std::shared_ptr<TyufGameSpeedReference> FReference; // nullptr: none awaited
    std::uint64_t FSeenGeneration = 0;
};

} // namespace yuf
