#pragma once
// The sprints of one athlete. A run starts at the first step at or above the definition's moving
// threshold and lasts while the speed stays there; a short slowdown (at least 1 m/s, within the
// standing time after the run's last step) does not end it. A run becomes a sprint when it spent
// more than the minimum sprint time at or above the sprint speed, stayed within the valid maxima
// (or invalid ones are shown) and was mostly on the field with the clock running. Each sprint
// records its speeds, accelerations (including the acceleration phase before its start), distances,
// high-intensity part, heart rate, speed and load index, category, start and end position and field
// zones, direction relative to the play direction, possession split and on-field times.
//
// The finished sprints grow while other threads read them (see analysis/core/FigureList.h); the
// running one is the stepping thread's own.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/FigureList.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/speed/SpeedInfo.h"
#include "database/analysis/Categories.h"
#include "model/seams/Calculation.h"

#include <cstdint>

namespace yuf {

class TyufSprints final : public TyufCalculationObject, public IyufSprints {
public:
    // The acceleration phase before a sprint is looked for at most this far back.
    static constexpr std::int32_t cMaxAccelerationPhaseMS = 10000;
    // A slowdown below the moving threshold but at least this fast (m/s) may continue a sprint.
    static constexpr double cMinSlowdownSpeed = 1.0;

    explicit TyufSprints(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkSprints; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Stores a sprint still running (without the on-field test, end zone and direction).
    void Finalize() override;
    // TotalDistance, the count and the finished sprints; the running one is not stored.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t SprintCount() const { return FSprints.Count(); }
    RSprintBin Sprint(std::int32_t i) const { return FSprints.Get(i); }
    // The run being built (StartTimeInMS 0 when none runs).
    const RSprintBin& RunningSprint() const { return FOpen; }
    bool SprintRunning() const { return FRunning; }
    double TotalDistance() const { return FTotalDistance; }

    std::int32_t SprintInCat(std::int32_t aCategory) const;
    // Sprints with aLower <= MaxSpeedMS < aUpper.
    std::int32_t SprintsInZone(double aLower, double aUpper) const;
    double SprintIndexSum() const;
    // 0 without sprints.
    double SprintIndexAvg() const;
    // mm at or above the high-intensity speed, of all sprints and of the parts in possession.
    double HIDistance() const;
    double HIDPossession() const;
    // Largest MaxSpeedMS and MaxAccelerationMS2, 0 without sprints.
    double MaxSpeed() const;
    double MaxAccel() const;
    // Means; with fewer than two sprints their sum.
    double AvgMaxSpeed() const;
    double AvgMaxAccel() const;

    // Appends the other's sprints (their speeds, times, high-intensity part, acceleration start and
    // category) and adds its total distance.
    void Add(const TyufSprints& aOther);
    // Replaces the sprints by made-up ones: aInZone[k] sprints at the mean speed of the fourth-last
    // .. last zone of the definition's speed zones with aDistInZone[k] mm between them, the rest of
    // the total at half the fourth-last zone's lower bound with the rest of the distance. Raises
    // std::invalid_argument when the zone counts exceed the total, the zone distances the total
    // distance, or there are fewer than four speed zones.
    void AddManualData(std::int32_t aTotal, double aTotalDistanceInMM, double aHIDistanceInMM,
                       const std::int32_t (&aInZone)[4], const double (&aDistInZone)[4]);

    // IyufSprints
    std::int32_t FSprintCount() const override { return SprintCount(); }
    RSprintBin GetSprint(std::int32_t i) const override { return Sprint(i); }
    std::uint64_t SprintListStamp() const override { return FSprints.Stamp(); }

    // Sets a finished sprint's bout number (the repeated sprints, after the range).
    void SetRepeatedSprintNr(std::int32_t i, std::int32_t aNumber) { FSprints.Edit(i).RepeatedSprintNr = aNumber; }

private:
    bool withinValidMaxima(const RSprintBin& s) const;
    void start(const TyufCalculationParam& p);
    void extend(const TyufCalculationParam& p);
    // Completes the running sprint and appends it; aStep is the step that ended it (nullptr at
    // Finalize: no end zone, no direction).
    void store(const TyufCalculationParam* aStep);

    TyufSpeedInfo FSpeedInfo; // of the running sprint, absolute zones, not in the figure list
    TyufETLInfo FETLInfo;     // of the running sprint
    TyufCategoryInfo FSprintCatInfo;
    double FTotalDistance = 0;
    TyufFigureList<RSprintBin> FSprints;
    RSprintBin FOpen;
    // A run is under way: kept apart from FOpen.StartTimeInMS, which is 0 or below for a run that
    // began at the first step of a range.
    bool FRunning = false;
};

} // namespace yuf
