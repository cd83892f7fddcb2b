#pragma once
// The HML distance of one athlete: distance and time of the load steps, those faster than the
// definition's HML speed or with an acceleration or deceleration harder than its HML acceleration
// (strictly). A load step at or above the valid speed or acceleration adds its time to the invalid
// time instead.

#include "analysis/core/CalculationObject.h"
#include "model/seams/Calculation.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

class TyufHMLDistance final : public TyufCalculationObject, public IyufHMLDistanceFigure {
public:
    explicit TyufHMLDistance(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkHMLDistance; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // The thresholds and the distance; the two times from session version 150.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    double MinSpeed() const { return FMinSpeed; }
    double MinAccel() const { return FMinAccel; }
    double MaxValidSpeed() const { return FMaxValidSpeed; }
    double MaxValidAccel() const { return FMaxValidAccel; }
    double TotalDistanceInM() const { return FTotalDistanceInMM / 1000; }
    std::int32_t TotalDistanceInMM() const;
    std::int32_t TotalTimeInMS() const { return FTotalTimeInMS; }
    std::int32_t InvalideTime() const { return FInvalideTime; }
    double GetTotalDistanceInMM() const override { return FTotalDistanceInMM; }

private:
    double FMaxValidSpeed = 0;
    double FMaxValidAccel = 0;
    double FMinSpeed = 0;
    double FMinAccel = 0;
    TyufRelaxed<double> FTotalDistanceInMM;
    TyufRelaxed<std::int32_t> FTotalTimeInMS;
    TyufRelaxed<std::int32_t> FInvalideTime;
};

} // namespace yuf
