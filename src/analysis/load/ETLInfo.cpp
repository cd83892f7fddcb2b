/*
 * Adds up a load per step from speed and acceleration, together with the time it covers; steps
 * with the clock stopped add to neither.
 */
#include "analysis/load/ETLInfo.h"

#include "analysis/core/RecordValues.h"

namespace yuf {

double TyufETLInfo::StepLoad(double v, double a, std::int32_t aTimeFrame)
{
    const double base = 0.00366 * v * v * v + 0.97 * v;
    // For v = 5, a = 2 and 100 ms: (10 + 5.3075) x 0.1, about 1.53; when braking the first term
    // drops out, leaving 0.53.
    return (a > 0 ? a * v + base : base) * aTimeFrame / 1000;
}

bool TyufETLInfo::Init()
{
    FTotalValue = 0.0;
    FTotalTimeInMS = 0;
    return true;
}

void TyufETLInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!p.ClockIsRunning)
        return;
    FTotalTimeInMS += p.TimeFrameInMS;
    FTotalValue += StepLoad(p.Speed, p.Acceleration, p.TimeFrameInMS);
}

void TyufETLInfo::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FTotalValue = ReadRecordFloat(r, aVersion);
    FTotalTimeInMS = r.i32();
}

void TyufETLInfo::writeToStream(BinaryWriter& w) const
{
    w.f64(FTotalValue);
    w.i32(FTotalTimeInMS);
}

} // namespace yuf
