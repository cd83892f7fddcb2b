/*
 * Cuts a signal into impacts by watching the sign of its step-to-step change. Two rises in a row
 * extend the peak, a fall or a flat step lowers the trough, and a rise after a fall is the turning
 * point where the open impact is either appended or overwritten. One open record, the last value
 * and the last difference carry the state between steps, so steps must arrive in time order.
 */
#include "analysis/impact/ImpactInfo.h"

#include "analysis/core/CalculationCore.h"

#include <algorithm>
#include <cmath>

namespace yuf {

TyufImpactInfo::TyufImpactInfo(TyufCalculationCore* aCalculation)
    : TyufCalculationObject(aCalculation),
      FImpactCatInfo(aCalculation ? aCalculation->ImpactCategories() : nullptr)
{
}

bool TyufImpactInfo::Init()
{
    FImpacts.Clear();
    FOpen = RyufImpact{};
    FHasOpen = true;
    FLastImpact = 0;
    FLastDifferent = 0;
    FImpactCatInfo.Init();
    return true;
}

void TyufImpactInfo::startImpact(std::int32_t t, double aSpeed, double aPeak, double aTrough)
{
    FImpactCatInfo.Init();
    FOpen.StartTimeInMS = t;
    FOpen.MinSpeed = FOpen.MaxSpeed = aSpeed;
    FOpen.MaxImpact = aPeak;
    FOpen.MinImpact = aTrough;
}

void TyufImpactInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!FHasOpen) {
        FOpen = RyufImpact{};
        FHasOpen = true;
    }
    const double v = p.Impact;
    const std::int32_t t = p.TimeInMS;
    const double d = v - FLastImpact;
    // Added before the turn test, so the step that closes an impact still counts towards that
    // impact's category.
    FImpactCatInfo.AddTime(v, 0, p.TimeFrameInMS);
    if (d > 0 && FLastDifferent > 0) {
        FOpen.MaxImpact = std::max(FOpen.MaxImpact, v);
        FOpen.MinSpeed = std::min(FOpen.MinSpeed, p.Speed);
        FOpen.MaxSpeed = std::max(FOpen.MaxSpeed, p.Speed);
    } else if (d > 0) {
        // No impact has started yet, so there is no trough to take from the last value; the
        // current one serves as both peak and trough.
        if (FOpen.StartTimeInMS < 0) {
            startImpact(t, p.Speed, v, v);
        } else {
            // MinImpact also covers the fall, so the span is measured from the lower of the two
            // troughs. For 0.9, 2.4, 1.1, 1.3 the span is 1.5 and the last trough 1.1: the impact
            // is kept, and the next starts with trough 1.1 and peak 1.3.
            if (std::fabs(FOpen.MaxImpact - FOpen.MinImpact) > cMinImpactSpan && FLastImpact < cMaxTroughAfter) {
                FOpen.Category = FImpactCatInfo.Category();
                FImpacts.Append(FOpen);
                FOpen = RyufImpact{};
            }
            startImpact(t, p.Speed, v, FLastImpact);
        }
    } else {
        FOpen.MinImpact = std::min(FOpen.MinImpact, v);
        FOpen.MinSpeed = std::min(FOpen.MinSpeed, p.Speed);
        FOpen.MaxSpeed = std::max(FOpen.MaxSpeed, p.Speed);
    }
    // Set after the turn test, so a closed impact keeps the time of the step before, its final
    // trough.
    FOpen.EndTimeInMS = t;
    FLastDifferent = d;
    FLastImpact = v;
}

void TyufImpactInfo::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    const std::int32_t n = r.i32();
    // Must precede the cast below, which would turn -1 into a huge count.
    if (n < 0)
        throw EStreamError("Impacts: negative number of impacts in the record");
    r.checkCount(static_cast<std::uint64_t>(n), 52, "impacts");
    FImpacts.Clear();
    for (std::int32_t i = 0; i < n; ++i) {
        RyufImpact m;
        m.StartTimeInMS = r.i32();
        m.EndTimeInMS = r.i32();
        m.MaxImpact = r.f64();
        m.MaxSpeed = r.f64();
        m.MinImpact = r.f64();
        m.MinSpeed = r.f64();
        m.DistanceInMM = r.f64();
        m.Category = r.i32();
        FImpacts.Append(m);
    }
    FOpen = RyufImpact{};
    FHasOpen = false;
}

void TyufImpactInfo::writeToStream(BinaryWriter& w) const
{
    w.i32(FImpacts.Count());
    FImpacts.ForEach([&w](const RyufImpact& m) {
        w.i32(m.StartTimeInMS);
        w.i32(m.EndTimeInMS);
        w.f64(m.MaxImpact);
        w.f64(m.MaxSpeed);
        w.f64(m.MinImpact);
        w.f64(m.MinSpeed);
        w.f64(m.DistanceInMM);
        w.i32(m.Category);
    });
}

} // namespace yuf
