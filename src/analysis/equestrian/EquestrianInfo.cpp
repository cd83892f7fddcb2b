/*
 * Follows the impact signal step by step, building one impact at a time and judging it once it has
 * ended, lasted long enough or been overtaken by a new rise. The judgement compares its peak with
 * that of the last accepted impact and with the obstacle lines, then appends the impact and, where
 * one fits, the stride or flight before it. Later impacts can reclassify earlier items, so a kind
 * is not final when first published. Init must run before stepping, since it loads the thresholds;
 * reading a record replaces the list and forgets the impact indexes.
 */
#include "analysis/equestrian/EquestrianInfo.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include <limits>
#include <string>

namespace yuf {

namespace {

// Upper bound for kinds accepted from a record. If a kind is added after this one, the bound must
// move with it, or records containing the new kind are refused.
constexpr std::uint8_t cLastImpactType = imtIgnoredGallopToShort2;

} // namespace

void RyufEquestrianData::SetPeak(double aValue, std::int32_t aTimeInMS, const RyufCalculatedPosition& aPos)
{
    MaxImpact = aValue;
    PeekTimeInMS = aTimeInMS;
    PeekPos = RyufCalculatedPosition{};
    PeekPos.XinM = aPos.XinM;
    PeekPos.YinM = aPos.YinM;
    // Validity is derived from the coordinate itself, not taken from aPos.OnField.
    PeekPos.OnField = aPos.XinM != cNoPositionInM;
}

TyufEquestrianInfo::TyufEquestrianInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

bool TyufEquestrianInfo::Init()
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    FMinImpact = th.GallopMinImpact;
    FMinDurationInMS = th.GallopMinDurationMS;
    FMinThresholdMS = th.GallopMinThresholdMS;
    FMinDistObstacle = th.GallopMinDistObstacleMM / 1000.0;
    FItems.Clear();
    FLastImpact = FPrevLastImpact = FLastGallop = -1;
    FCurrent = RyufEquestrianData{};
    FHasCurrent = true;
    return true;
}

std::int32_t TyufEquestrianInfo::handOver()
{
    // The count before the append is the index the item will get. The reset afterwards sets the
    // start time to 0, which marks the next impact as not started.
    const std::int32_t index = FItems.Count();
    FItems.Append(FCurrent);
    FCurrent = RyufEquestrianData{};
    FCurrent.DataType = imtImpact;
    return index;
}

void TyufEquestrianInfo::mark(std::int32_t anIndex, TyufImpactType aType)
{
    FItems.Edit(anIndex).DataType = aType;
}

void TyufEquestrianInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!FHasCurrent) {
        // Read from a record: the first step begins the impact to build.
        FCurrent = RyufEquestrianData{};
        FCurrent.DataType = imtImpact;
        FHasCurrent = true;
    }
    const double v = p.Impact;
    const std::int32_t t = p.TimeInMS;
    // At or below the minimum the impact gains nothing, but it is still checked, because elapsed
    // quiet time may now allow a judgement.
    if (v <= FMinImpact) {
        CheckImpacts(t);
        return;
    }
    if (FCurrent.StartTimeInMS == 0) {
        FCurrent.StartTimeInMS = t;
        FCurrent.SetPeak(v, t, p.Pos);
        FLastImpactValue = v;
        FExitImpact = FMinImpact;
    }
    FCurrent.EndTimeInMS = t;
    if (v > FCurrent.MaxImpact)
        FCurrent.SetPeak(v, t, p.Pos);
    if (v > FExitImpact) {
        // The exit level climbs with the impact's length: after 100 ms it lies 4.2 * 0.1 = 0.42
        // above the minimum. A long impact thus needs a stronger signal to continue, and a renewed
        // rise below that level can split it.
        FExitImpact = FMinImpact + cImpactCoeficient * (FCurrent.DurationInMS() / 1000.0);
    } else if (v > FLastImpactValue && CheckImpacts(t)) {
        // The signal rises again below the exit level: a new impact.
        FCurrent.StartTimeInMS = t;
        FCurrent.SetPeak(v, t, p.Pos);
        FExitImpact = FMinImpact;
    }
    FLastImpactValue = v;
}

bool TyufEquestrianInfo::CheckImpacts(std::int32_t t)
{
    RyufEquestrianData& c = FCurrent;
    if (c.StartTimeInMS < 1)
        return false;
    // A short impact waits until more than FMinThresholdMS has passed since its last step above
    // the minimum, as it may still grow. One longer than the minimum duration is judged at once.
    if (c.EndTimeInMS + FMinThresholdMS >= t && c.DurationInMS() <= FMinDurationInMS)
        return false; // too early to judge
    const bool lastIsLanding = FLastImpact >= 0 && FItems[FLastImpact].Type() == imtLanding;
    // The first impact and the one after a landing are kept however short they are.
    if (c.DurationInMS() < FMinDurationInMS && FLastImpact >= 0 && !lastIsLanding) {
        c.DataType = imtIgnoredToShort;
        handOver();
        return true;
    }
    TyufAgilityInfo* obstacles = FCalculation->AgilityList();
    // -1 means no obstacle list; the lower bound in the test below keeps it from passing as a
    // close distance.
    const double d = obstacles ? obstacles->DistanceToCrossing(c.PeekPos) : -1;
    if (FLastImpact < 0) {
        FPrevLastImpact = FLastImpact = handOver();
        return true;
    }
    // Impacts during flight are listed but do not become the last impact, so the next gap is still
    // measured from the one before the obstacle.
    if (0 <= d && d <= FMinDistObstacle) {
        c.DataType = imtImpactDuringFlight;
        handOver();
        return true;
    }
    const RyufEquestrianData last = FItems[FLastImpact];
    const std::int32_t gap = c.PeekTimeInMS - last.PeekTimeInMS;
    if (gap <= cFlightGapMS) {
        c.DataType = imtImpactDuringFlight;
        handOver();
        return true;
    }
    if (gap < cStrideGapMS && !lastIsLanding) {
        c.DataType = imtIgnoredGallopToShort;
        handOver();
        // False although the impact was handed over: the caller starts nothing now, and the next
        // step above the minimum begins the new impact.
        return false;
    }
    // Peaks at 1000 and 1400 ms give a gap of 400 and a stride item from 1000 to 1400. From 2000
    // ms on no item is added, but the impact still becomes the last one.
    if (gap < cNoStrideGapMS) {
        RyufEquestrianData g;
        g.StartTimeInMS = last.PeekTimeInMS;
        g.EndTimeInMS = c.PeekTimeInMS;
        RyufCalculatedPosition crossing;
        if (obstacles && obstacles->CrossedLine(last.PeekPos, c.PeekPos, crossing)) {
            // With impacts at 1000, 1500 and 2100 ms and the line crossed after 1500, the flight
            // would last only 600 ms. The impact at 1500 is set aside, the take-off moves to 1000
            // and the flight lasts 1100 ms.
            if (g.DurationInMS() < cMinFlightMS) {
                // Too short a flight: the take-off was the impact before.
                mark(FLastImpact, imtIgnoredImpactFlight);
                FLastImpact = FPrevLastImpact;
                g.StartTimeInMS = FItems[FLastImpact].PeekTimeInMS;
                // The stride that ended at the rejected take-off now overlaps the flight, so it
                // stops counting as a gallop.
                if (FLastGallop >= 0)
                    mark(FLastGallop, imtIgnoredGallopFlight);
            }
            g.CrossingNr = crossing.SpikeLow;
            g.IsSended = 0;
            // Measured after the take-off may have moved, so it belongs to the final take-off;
            // metres become whole millimetres.
            g.DistanceToJumpMM = static_cast<std::int32_t>(
              Round(DistanceBetweenPos(FItems[FLastImpact].PeekPos, crossing) * 1000));
            g.DataType = imtFlight;
            // Must follow the correction above: when only one impact was accepted so far, both
            // indexes name the same item, and this mark replaces the ignored kind.
            mark(FLastImpact, imtTakeOff);
            c.DataType = imtLanding;
        } else {
            g.DataType = imtGallop;
        }
        FLastGallop = FItems.Count();
        // The stride goes in ahead of the impact that closes it, so a jump reads take-off, flight,
        // landing.
        FItems.Append(g);
    }
    FPrevLastImpact = FLastImpact;
    FLastImpact = handOver();
    return true;
}

TyufEquestrianData TyufEquestrianInfo::GetData(std::int32_t anIndex) const
{
    const RyufEquestrianData& d = FItems[anIndex];
    TyufEquestrianData r;
    r.StartTimeInMS = d.StartTimeInMS;
    r.EndTimeInMS = d.EndTimeInMS;
    r.DataType = d.Type();
    return r;
}

RyufEquestrianItem TyufEquestrianInfo::GetItem(std::int32_t anIndex) const
{
    const RyufEquestrianData& d = FItems[anIndex];
    RyufEquestrianItem r;
    r.EndTimeInMS = d.EndTimeInMS;
    r.DataType = d.Type();
    r.DistanceToJumpMM = d.DistanceToJumpMM;
    r.CrossingNr = d.CrossingNr;
    r.IsSended = d.IsSended;
    return r;
}

void TyufEquestrianInfo::SetSended(std::int32_t anIndex)
{
    FItems.Edit(anIndex).IsSended = 1;
}

void TyufEquestrianInfo::ReadFromStream(BinaryReader& r, std::int32_t v)
{
    const std::int32_t n = r.count32(8, "equestrian items");
    // Items are read into a separate vector first, so an unknown kind or a broken stream throws
    // before the existing list is cleared.
    std::vector<RyufEquestrianData> read(static_cast<std::size_t>(n));
    for (RyufEquestrianData& d : read) {
        d.StartTimeInMS = r.i32();
        d.EndTimeInMS = r.i32();
        // Records older than the kind field get gallop for every item. The peak's place is not
        // stored, hence the missing position.
        d.DataType = imtGallop;
        d.PeekPos = RyufCalculatedPosition::Missing();
        if (v >= cCalculationRecordVersionWithGallopItemKind) {
            const std::int32_t type = r.i32();
            // Checked before narrowing to eight bits; otherwise 256 would turn into kind 0
            // unnoticed.
            if (type < 0 || type > cLastImpactType)
                throw EStreamError("Equestrian item: unknown kind " + std::to_string(type));
            d.DataType = static_cast<std::uint8_t>(type);
            d.PeekTimeInMS = r.i32();
            d.MaxImpact = r.i32() / 1000.0;
        }
        if (v >= cCalculationRecordVersionWithGallopDistanceToJump)
            d.DistanceToJumpMM = r.i32();
    }
    FItems.Clear();
    for (const RyufEquestrianData& d : read)
        FItems.Append(d);
    FLastImpact = FPrevLastImpact = FLastGallop = -1;
    FHasCurrent = false;
}

void TyufEquestrianInfo::writeToStream(BinaryWriter& w) const
{
    // Read once, so the stored count matches the number of items written after it.
    const std::int32_t n = FItems.Count();
    w.i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const RyufEquestrianData& d = FItems[i];
        w.i32(d.StartTimeInMS);
        w.i32(d.EndTimeInMS);
        w.i32(d.DataType);
        w.i32(d.PeekTimeInMS);
        // Stored in thousandths; a value beyond the field's range is stored at its end.
        const double scaled = d.MaxImpact * 1000;
        // The limits are tested before the cast because converting an out-of-range double to an
        // integer is undefined.
        w.i32(scaled >= std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
              : scaled <= std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                                   : static_cast<std::int32_t>(Round(scaled)));
        w.i32(d.DistanceToJumpMM);
    }
}

} // namespace yuf
