#pragma once
// The distance of one athlete: what was covered on the field with the game clock running and
// below the dataset's largest plausible speed, the part of it while the own team had the ball, and
// the high-intensity distance and time (speed strictly above the calculation's high-intensity
// speed).
//
// Without sensor speed a step's distance is the straight line in the field plane from the previous
// step's position, which counts only when that step counted as well; a step faster than the
// calculation's MaxValidSpeed is rejected (its time is not counted either), yet its position
// becomes the previous one.

#include "analysis/core/CalculationObject.h"
#include "model/seams/Calculation.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

class TyufDistanceInfo final : public TyufCalculationObject, public IyufDistanceFigure {
public:
    // The largest plausible speed when the calculation has no dataset (m/s).
    static constexpr std::int32_t cDefaultMaxSpeed = 20;

    explicit TyufDistanceInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkDistance; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // TotalValue, TotalTimeInMS, from session version 132 DistPossMM (the values doubles from
    // version 157, 10-byte extended before). The high-intensity values are not stored.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t MaxSpeed() const { return FMaxSpeed; }
    double TotalDistanceInMM() const { return FTotal; }
    std::int32_t TotalTimeInMS() const { return FTotalTimeInMS; }
    std::int32_t DistancePossessionMM() const;
    std::int32_t HIDinMM() const;
    std::int32_t HIDTimeInMS() const { return FHIDTimeMS; }
    const RyufCalculatedPosition& LastPosition() const { return FLastPosition; }

    double FTotalValue() const override { return FTotal; }
    double GetHIDinMM() const override { return FHIDInMM; }

private:
    std::int32_t FMaxSpeed = 0;
    TyufRelaxed<double> FTotal; // the distance counted, mm
    TyufRelaxed<std::int32_t> FTotalTimeInMS;
    RyufCalculatedPosition FLastPosition;
    TyufRelaxed<double> FDistPossMM;
    TyufRelaxed<double> FHIDInMM;
    TyufRelaxed<std::int32_t> FHIDTimeMS;
};

} // namespace yuf
