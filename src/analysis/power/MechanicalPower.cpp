/*
 * Splits an athlete's work per kg into a speeding-up and a slowing-down total. The validity limits
 * are read from the calculation at each step instead of being copied at Init, so they are not part
 * of the record, and without a calculation no step is counted.
 */
#include "analysis/power/MechanicalPower.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"

#include <cmath>

namespace yuf {

bool TyufMechanicalPower::Init()
{
    FTotalValueAccel = 0.0;
    FTotalTimeAccelInMS = 0;
    FTotalValueDecel = 0.0;
    FTotalTimeDecelInMS = 0;
    return true;
}

void TyufMechanicalPower::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!FCalculation)
        return;
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    if (!(th.MaxValidSpeed > p.Speed && std::fabs(p.Acceleration) < th.MaxValidAccel))
        return;
    // Division by 1000 turns ms into s: acceleration 2 at speed 5 for 100 ms gives 1 J/kg. The
    // sign follows the acceleration.
    const double work = p.Acceleration * p.Speed * p.TimeFrameInMS / 1000;
    if (p.Acceleration >= 0) {
        FTotalValueAccel += work;
        FTotalTimeAccelInMS += p.TimeFrameInMS;
    } else {
        FTotalValueDecel += std::fabs(work);
        FTotalTimeDecelInMS += p.TimeFrameInMS;
    }
}

void TyufMechanicalPower::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FTotalValueAccel = ReadRecordFloat(r, aVersion);
    FTotalTimeAccelInMS = r.i32();
    FTotalValueDecel = ReadRecordFloat(r, aVersion);
    FTotalTimeDecelInMS = r.i32();
}

void TyufMechanicalPower::writeToStream(BinaryWriter& w) const
{
    w.f64(FTotalValueAccel);
    w.i32(FTotalTimeAccelInMS);
    w.f64(FTotalValueDecel);
    w.i32(FTotalTimeDecelInMS);
}

} // namespace yuf
