#pragma once
// The acceleration and deceleration actions of one athlete. An episode starts at the step whose
// acceleration crosses the definition's minimum acceleration (upwards, or below its negative) and
// runs while the magnitude stays at or above it; when it ends it becomes an action if it lasted
// long enough, was fast enough for long enough, stayed within the valid maxima (or invalid ones are
// shown) and was mostly on the field with the clock running. Each action gets the category of the
// definition's acceleration or deceleration categories that its speed and acceleration reached.
//
// The action lists grow while other threads read them (see analysis/core/FigureList.h).

#include "analysis/core/CalculationObject.h"
#include "analysis/core/FigureList.h"
#include "analysis/speed/SpeedInfo.h"
#include "database/analysis/Categories.h"
#include "model/seams/Calculation.h"

#include <cstdint>

namespace yuf {

class TyufAccelActivity final : public TyufCalculationObject, public IyufAccelActivity {
public:
    explicit TyufAccelActivity(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkAccelActions; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Closes the running episode.
    void Finalize() override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t AccelerationCount() const { return FAccelerations.Count(); }
    std::int32_t DecelerationCount() const { return FDecelerations.Count(); }
    std::int32_t TopAccelerations() const { return AccelerationCount(); }
    std::int32_t TopDecelerations() const { return DecelerationCount(); }
    RyufAcceleration Acceleration(std::int32_t i) const { return FAccelerations.Get(i); }
    RyufAcceleration Deceleration(std::int32_t i) const { return FDecelerations.Get(i); }

    // Largest MaxAcceleration of the actions, 0 without any.
    double MaxAcceleration() const;
    double MaxDeceleration() const;
    // Mean MaxAcceleration; with fewer than two actions their sum (0 or the single value).
    double AvgMaxAccel() const;
    double AvgMaxDecel() const;
    // Actions of a category id.
    std::int32_t AccelInCat(std::int32_t aCategory) const;
    std::int32_t DecelInCat(std::int32_t aCategory) const;
    // Acceleration actions with aLower <= MaxAcceleration < aUpper.
    std::int32_t AccelerationsInZone(double aLower, double aUpper) const;

    // Replaces the accelerations by aTotal made-up actions: the last three acceleration zones take
    // aInCat2, aInCat1 and aInCat0 of them at their mean value, the rest half the lower bound of
    // the third-last zone. Raises std::invalid_argument when the three exceed the total or the
    // definition has fewer than three acceleration zones.
    void AddManualDataAccel(std::int32_t aTotal, std::int32_t aInCat2, std::int32_t aInCat1, std::int32_t aInCat0);
    // Replaces the decelerations by aTotal made-up actions of 1 m/s^2.
    void AddManualDataDecel(std::int32_t aTotal);

    // The running episode (the stepping thread's view).
    std::int32_t FirstAccelTime() const { return FFirstAccelTime; }
    std::int32_t LastAccelTime() const { return FLastAccelTime; }
    std::int32_t Accel() const { return FAccel; }
    double TotalDistance() const { return FTotalDistance; }
    const TyufSpeedInfo& EpisodeSpeedInfo() const { return FSpeedInfo; }

    // IyufAccelActivity
    std::int32_t FAccelerationCount() const override { return AccelerationCount(); }
    std::int32_t FDecelerationCount() const override { return DecelerationCount(); }
    RyufAcceleration GetAcceleration(std::int32_t i) const override { return Acceleration(i); }
    RyufAcceleration GetDeceleration(std::int32_t i) const override { return Deceleration(i); }
    std::uint64_t AccelerationListStamp() const override { return FAccelerations.Stamp(); }
    std::uint64_t DecelerationListStamp() const override { return FDecelerations.Stamp(); }

private:
    void startEpisode(const TyufCalculationParam& p);
    void closeEpisode();
    bool keepEpisode() const;

    double FTotalDistance = 0;
    std::int32_t FFirstAccelTime = -1;
    std::int32_t FLastAccelTime = -1;
    std::int32_t FAccel = 0;
    double FMaxAccel = 0;
    double FMaxSpeed = 0;
    double FMinSpeed = 0;
    double FCurrentDistance = 0;
    std::int32_t FEffectiveTime = 0;
    std::int32_t FOnFieldTime = 0;
    bool FInitClockRunning = false;
    double FLastAccel = 0;
    std::int32_t FTimeAtMinimalSpeedInMS = 0;
    TyufCategoryInfo FAccelCatInfo;
    TyufCategoryInfo FDecelCatInfo;
    TyufSpeedInfo FSpeedInfo; // of the episode, absolute zones, not in the calculation's figure list
    TyufFigureList<RyufAcceleration> FAccelerations;
    TyufFigureList<RyufAcceleration> FDecelerations;
};

} // namespace yuf
