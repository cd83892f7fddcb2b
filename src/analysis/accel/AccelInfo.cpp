/*
 * Sorts each counted step of an athlete into zones by the size of its acceleration and sums the
 * counted time and the extremes. Init has to run before the first step, since it fills the bins
 * and decides whether decelerations get bins of their own. The steps then add to those bins, and
 * the stream methods save and restore the whole state, including the previous bin that PlaceInZone
 * works with.
 */
#include "analysis/accel/AccelInfo.h"

#include "analysis/core/CalculationCore.h"
#include "shared/types/ModelInterfaces.h"

#include <algorithm>
#include <cmath>

namespace yuf {

bool TyufAccelInfo::Init()
{
    FSplitDecelBins = FCalculation && FCalculation->Thresholds().SplitAccelAndDecel;
    FillZoneBins(FAccelBins, FCalculation ? FCalculation->AccelerationZones() : nullptr);
    FillZoneBins(FDecelBins, FSplitDecelBins ? FCalculation->DecelerationZones() : nullptr);
    FAccelTimeInMS = 0;
    FDecelTimeInMS = 0;
    FMaxAccel = 0.0;
    FMaxDecel = 0.0;
    FPrevAccelBin = -1;
    FPrevDecelBin = -1;
    return true;
}

void TyufAccelInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!p.OnField || !p.ClockIsRunning)
        return;
    const double a = p.Acceleration;
    // The extremes are taken before any scaling, so they stay in m/s^2; FMaxDecel starts at 0 and
    // only goes down.
    FMaxAccel = std::max<double>(FMaxAccel, a);
    FMaxDecel = std::min<double>(FMaxDecel, a);

    double value = std::fabs(a);
    if (FCalculation && FCalculation->AccelZone() == zoneRelative) {
        if (IyufTransponderData* tp = Transponder()) {
            const double maxAccel = tp->GetAthleteMaxAcceleration();
            const double maxDecel = tp->GetAthleteMaxDeceleration();
            if (maxAccel != 0 && maxDecel != 0)
                value = value * 100 / (a >= 0 ? maxAccel : maxDecel);
        }
    }
    // Without split bins a deceleration lands here by its magnitude, and its time counts as
    // acceleration time.
    if (a >= 0 || !FSplitDecelBins) {
        if (PlaceInZone(FAccelBins, value, FPrevAccelBin, p.TimeFrameInMS, p.Distance) >= 0)
            FAccelTimeInMS += p.TimeFrameInMS;
    } else if (PlaceInZone(FDecelBins, value, FPrevDecelBin, p.TimeFrameInMS, p.Distance) >= 0) {
        FDecelTimeInMS += p.TimeFrameInMS;
    }
}

void TyufAccelInfo::writeToStream(BinaryWriter& w) const
{
    w.boolean(FSplitDecelBins);
    WriteZoneBins(w, FAccelBins);
    w.i32(FPrevAccelBin);
    w.i32(FAccelTimeInMS);
    w.i32(FDecelTimeInMS);
    w.f64(FMaxAccel);
    WriteZoneBins(w, FDecelBins);
    w.i32(FPrevDecelBin);
    w.f64(FMaxDecel);
}

void TyufAccelInfo::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    FSplitDecelBins = r.boolean();
    FAccelBins = ReadZoneBins<RAccelBin>(r, "Acceleration zones");
    FPrevAccelBin = r.i32();
    FAccelTimeInMS = r.i32();
    FDecelTimeInMS = r.i32();
    FMaxAccel = r.f64();
    FDecelBins = ReadZoneBins<RAccelBin>(r, "Deceleration zones");
    FPrevDecelBin = r.i32();
    FMaxDecel = r.f64();
}

} // namespace yuf
