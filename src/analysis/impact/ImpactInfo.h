#pragma once
// The impacts of one athlete, cut from the transponder's impact signal (the low-pass filtered
// gravity magnitude of its accelerometer): an impact is a rise from a trough to a peak and the
// fall after it. It is kept when the peak stands more than 1.0 above the trough and the next
// trough lies below 2.0; otherwise the next rise starts it again. Each impact records its times,
// the extremes of the signal and of the speed, and an impact category of the definition (the
// signal's time at or above each category's value).
//
// A flat signal counts as falling. The impact still under way when the range ends is not counted.
// The finished impacts may be read from other threads while the calculation steps.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/FigureList.h"
#include "database/analysis/Categories.h"
#include "model/seams/Calculation.h"

#include <cstdint>

namespace yuf {

class TyufImpactInfo final : public TyufCalculationObject, public IyufImpactInfo {
public:
    // A peak must stand more than this above its trough ...
    static constexpr double cMinImpactSpan = 1.0;
    // ... and the following trough must lie below this.
    static constexpr double cMaxTroughAfter = 2.0;

    explicit TyufImpactInfo(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkImpacts; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // The finished impacts (52 bytes each); reading leaves no impact under way.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t Count() const override { return FImpacts.Count(); }
    RyufImpact GetImpact(std::int32_t i) const override { return FImpacts.Get(i); }
    // The impact under way (StartTimeInMS -1: none).
    const RyufImpact& OpenImpact() const { return FOpen; }

private:
    void startImpact(std::int32_t aTimeInMS, double aSpeed, double aPeak, double aTrough);

    TyufFigureList<RyufImpact> FImpacts;
    RyufImpact FOpen;
    bool FHasOpen = false; // false after a record was read: the first step opens one
    double FLastImpact = 0;
    double FLastDifferent = 0;
    TyufCategoryInfo FImpactCatInfo;
};

} // namespace yuf
