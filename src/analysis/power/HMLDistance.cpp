/*
 * Collects the distance and time of an athlete's high-load steps. Init copies the four limits from
 * the calculation and zeroes the totals, and ProcessTimeFrame sorts each step against those
 * copies. The stream methods store limits and totals together, so a record read back keeps the
 * limits it was counted with.
 */
#include "analysis/power/HMLDistance.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/types/MathSupport.h"

#include <cmath>

namespace yuf {

bool TyufHMLDistance::Init()
{
    if (FCalculation) {
        const RyufCalculationThresholds& th = FCalculation->Thresholds();
        FMinSpeed = th.HMLDistMinSpeed;
        FMinAccel = th.HMLDistMinAccel;
        FMaxValidSpeed = th.MaxValidSpeed;
        FMaxValidAccel = th.MaxValidAccel;
    }
    FTotalDistanceInMM = 0.0;
    FTotalTimeInMS = 0;
    FInvalideTime = 0;
    return true;
}

void TyufHMLDistance::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const double a = std::fabs(p.Acceleration);
    if (!(p.Speed > FMinSpeed || a > FMinAccel))
        return;
    // Both limits must hold together. With valid limits of 12 and 6, a load step at speed 12 goes
    // to the invalid time even at acceleration 1.
    if (FMaxValidSpeed > p.Speed && a < FMaxValidAccel) {
        FTotalDistanceInMM += p.Distance;
        FTotalTimeInMS += p.TimeFrameInMS;
    } else {
        FInvalideTime += p.TimeFrameInMS;
    }
}

std::int32_t TyufHMLDistance::TotalDistanceInMM() const
{
    return RoundClamped<std::int32_t>(FTotalDistanceInMM);
}

void TyufHMLDistance::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FMinSpeed = r.f64();
    FMinAccel = r.f64();
    FMaxValidSpeed = r.f64();
    FMaxValidAccel = r.f64();
    FTotalDistanceInMM = r.f64();
    // Older records hold neither time, so reading them regardless would consume the bytes that
    // follow.
    FTotalTimeInMS = aVersion >= cCalculationRecordVersionWithHMLDTimes ? r.i32() : 0;
    FInvalideTime = aVersion >= cCalculationRecordVersionWithHMLDTimes ? r.i32() : 0;
}

void TyufHMLDistance::writeToStream(BinaryWriter& w) const
{
    w.f64(FMinSpeed);
    w.f64(FMinAccel);
    w.f64(FMaxValidSpeed);
    w.f64(FMaxValidAccel);
    w.f64(FTotalDistanceInMM);
    w.i32(FTotalTimeInMS);
    w.i32(FInvalideTime);
}

} // namespace yuf
