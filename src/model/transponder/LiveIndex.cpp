// The live index of a transponder: slot growth and look-ups, the live update from the analysis
// calculation, and the per-slot fatigue.

#include "model/transponder/LiveIndex.h"

#include "model/seams/Calculation.h"
#include "model/seams/DatabaseRows.h"
#include "model/transponder/OrderedInsert.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yuf {

namespace {

// Nearest integer (halves to even) limited to the range of T; a value that is not a number gives 0.
template <typename T>
T roundInto(double v)
{
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<T>::max() : (v < 0 ? std::numeric_limits<T>::min() : T{0});
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(Round(std::clamp(v, lo, hi)));
}

template <typename T>
T roundIntoOrZero(double v)
{
    return std::isnan(v) ? T{0} : roundInto<T>(v);
}

} // namespace

// ---- slots and table -------------------------------------------------------------------------------------

void TyufLiveIndex::GrowTo(std::int32_t n)
{
    if (n < FSlots.capacity())
        return;
    std::lock_guard<TyufRankedMutex> lock(FGrowthLock);
    std::int32_t capacity = FSlots.capacity();
    while (capacity - 1 < n)
        capacity += cCapacityStep;
    FSlots.setCapacity(capacity);
}

void TyufLiveIndex::SetCapacity(std::int32_t n)
{
    std::lock_guard<TyufRankedMutex> lock(FGrowthLock);
    Touch();
    FSlots.setCapacity(n);
}

std::int32_t TyufLiveIndex::boundedSlot(std::int32_t i, bool aReturnLastIndex, bool checkCapacity) const
{
    const std::int32_t capacity = FSlots.capacity();
    if (capacity <= 0)
        return -1;
    const std::int32_t last = std::min(LiveUpdateTimestamp() / 100, capacity - 1);
    if (i > last) {
        if (aReturnLastIndex || i < last + 10)
            i = last;
        else
            return -1;
    }
    if (i < 0 || (checkCapacity && i >= capacity))
        return -1;
    return i;
}

std::int32_t TyufLiveIndex::Get10HzIndex(std::int32_t t, bool aReturnLastIndex) const
{
    return boundedSlot(t / 100, aReturnLastIndex, true);
}

std::int32_t TyufLiveIndex::Get10HzRoundUpIndex(std::int32_t t, bool aReturnLastIndex) const
{
    return boundedSlot(t / 100 + 1, aReturnLastIndex, false);
}

void TyufLiveIndex::FollowInsertion(std::int32_t first, std::int32_t last, std::int32_t p)
{
    followInsertion(first, std::min(last, FSlots.capacity() - 1), p, false,
                    [this](std::int32_t k) -> TyufRelaxed<std::int32_t>& { return FSlots.at(k).LastSampleIndex; });
}

void TyufLiveIndex::GrowMIPTo(std::int32_t second)
{
    if (second < FMIPDist1Hz.capacity())
        return;
    std::lock_guard<TyufRankedMutex> lock(FGrowthLock);
    std::int32_t capacity = FMIPDist1Hz.capacity();
    while (capacity - 1 < second)
        capacity += cMIPDist1HzCapacityStep;
    FMIPDist1Hz.setCapacity(capacity);
}

std::int32_t TyufLiveIndex::MIPDist1Hz(std::int32_t second, std::int32_t period) const
{
    if (second < 0 || second >= FMIPDist1Hz.capacity() || period < 0 || period >= cMIPDistPeriods)
        return 0;
    return FMIPDist1Hz.get(second).Values[static_cast<std::size_t>(period)];
}

void TyufLiveIndex::ResetBins(std::int32_t seconds, const IyufdbAnalyzeDef* def)
{
    FBinIndexes.SpeedAbs.Reset(seconds, def ? def->SpeedZonesAbsoluteCount() : 0);
    FBinIndexes.SpeedRel.Reset(seconds, def ? def->SpeedZonesRelativeCount() : 0);
    FBinIndexes.HeartbeatAbs.Reset(seconds, def ? def->HeartbeatZonesAbsoluteCount() : 0);
    FBinIndexes.HeartbeatRel.Reset(seconds, def ? def->HeartbeatZonesRelativeCount() : 0);
    FBinIndexes.AccelAbs.Reset(seconds, def ? def->AccelZonesAbsoluteCount() : 0);
    FBinIndexes.AccelRel.Reset(seconds, def ? def->AccelZonesRelativeCount() : 0);
    FBinIndexes.DecelAbs.Reset(seconds, def ? def->DecelZonesAbsoluteCount() : 0);
    FBinIndexes.DecelRel.Reset(seconds, def ? def->DecelZonesRelativeCount() : 0);
    FBinIndexes.PowerAbs.Reset(seconds, def ? def->PowerZonesAbsoluteCount() : 0);
    FBinIndexes.PowerRel.Reset(seconds, 0);
}

// ---- the live update -------------------------------------------------------------------------------------

void TyufLiveIndex::Update(IyufCalculation* calc, std::int32_t lastSampleTime, std::int32_t duration,
                           std::int32_t delay, std::int32_t speedFrameInterval, std::int32_t phase, std::int32_t limit)
{
    duration = std::max(0, duration);
    GrowTo(duration / 100);
    GrowMIPTo(duration / 1000);

    // The calculation advances to the start of the last slot whose data is complete (the delay
    // behind the newest sample and the session duration), a slot at a time; a transponder of phase
    // p takes its slot p x 10 ms of data later, so that the transponders of one dataset share the
    // work of a slot over the ticks instead of all taking it in the same tick.
    const std::int32_t capacity = FSlots.capacity();
    const std::int64_t complete =
        std::min<std::int64_t>({std::int64_t{lastSampleTime} - delay - speedFrameInterval,
                                std::int64_t{duration} - delay - speedFrameInterval,
                                std::int64_t{limit} - delay - speedFrameInterval, (std::int64_t{capacity} - 1) * 100 + 99}) -
        10 * std::clamp(phase, 0, 9);
    std::int32_t e = static_cast<std::int32_t>(std::min<std::int64_t>(complete / 100, capacity - 1));
    // What Idle needs, kept once the run has ended normally (a run that raised is not idle next
    // time); the generation as the run found it, so that a change meanwhile is not overlooked.
    const std::uint64_t generation = Generation();
    FLastRun.generation = ~std::uint64_t{0};
    const auto keep = [&](std::int32_t reached) {
        if (calc)
            FLastRun = {generation, delay, speedFrameInterval, phase, stepBelow(reached, delay, speedFrameInterval, phase),
                        fillBelow(reached)};
    };
    if (e <= 0) {
        keep(e);
        return;
    }
    const std::int32_t reached = e;

    if (calc) {
        std::int32_t step = calc->FTimeFrame();
        if (step <= 0)
            step = cLiveTimeFrameMS; // a calculation without a time step would never advance
        std::int32_t c = FLiveUpdateTimestampCalculator;
        if (std::int64_t{e} * 100 >= c)
            PrefetchFatigueReads(e);
        while (std::int64_t{e} * 100 >= c) {
            calc->ProcessTimeFrame(c, true);
            if (c % 100 == 0)
                WriteSlot(*calc, c);
            if (c % 1000 == 0)
                WriteSecond(*calc, c);
            c += step;
        }
        FLiveUpdateTimestampCalculator = c;
    }

    // Provisional slots up to the session duration: the last computed totals, no position.
    const std::int32_t p = FPreliminaryIndex;
    if (e < p && p < capacity && FSlots.get(e).CumDistanceInMM == FSlots.get(p).CumDistanceInMM)
        e = p;
    const std::int32_t end = std::min(duration / 100, capacity - 1);
    // Computed slots becoming provisional again: renewed before and after they change.
    const bool rewritesComputed = e + 1 <= end && e + 1 <= LiveUpdateTimestamp() / 100;
    if (rewritesComputed)
        Touch();
    for (std::int32_t i = e + 1; i <= end; ++i) {
        const RyufSampleIdx10Hz& prev = FSlots.get(i - 1);
        RyufSampleIdx10Hz& slot = FSlots.at(i);
        slot.XinMM = 0;
        slot.YinMM = 0;
        slot.ZinMM = 0;
        slot.CumDistanceInMM = prev.CumDistanceInMM.load();
        slot.CumHIDInMM = prev.CumHIDInMM.load();
        slot.CumEnergyConsumption = prev.CumEnergyConsumption.load();
        slot.CumSpeedIndex = prev.CumSpeedIndex.load();
        slot.CumAccelIndex = prev.CumAccelIndex.load();
        slot.CumDecelIndex = prev.CumDecelIndex.load();
        slot.CumHeartIndex = prev.CumHeartIndex.load();
        slot.CumHIHBTimeMS = prev.CumHIHBTimeMS.load();
        slot.CumHMLDinMM = prev.CumHMLDinMM.load();
        slot.FFatigueTemporary = prev.FFatigueTemporary.load();
        slot.FFatigueChroncal = prev.FFatigueChroncal.load();
        slot.FSpeedMMS = 0;
        slot.FAcceleration = 0;
        slot.FHeartbeat = 0;
        FPreliminaryIndex = i;
    }
    if (rewritesComputed)
        Touch();
    keep(reached);
}

std::int64_t TyufLiveIndex::stepBelow(std::int32_t e, std::int32_t delay, std::int32_t speedFrameInterval,
                                     std::int32_t phase)
{
    // The calculation's next slot (or its first): complete reaches the slot after e.
    const std::int64_t lead = std::int64_t{delay} + speedFrameInterval + 10 * std::clamp(phase, 0, 9);
    return (std::int64_t{std::max(e, 0)} + 1) * 100 + lead;
}

std::int64_t TyufLiveIndex::fillBelow(std::int32_t e) const
{
    // Growth of the slots or of the per-second table.
    std::int64_t below = std::min(std::int64_t{FSlots.capacity()} * 100, std::int64_t{FMIPDist1Hz.capacity()} * 1000);
    // The next slot to fill provisionally.
    if (e > 0)
        below = std::min(below, (std::int64_t{std::max(e, FPreliminaryIndex)} + 1) * 100);
    return below;
}

bool TyufLiveIndex::Idle(std::int32_t duration, std::int32_t delay, std::int32_t speedFrameInterval,
                         std::int32_t phase, std::int32_t limit) const
{
    // Below the marks the run reaches the same slot as the last one (the data only grew), which
    // the calculation has passed, and fills no new slot.
    const std::int32_t d = std::max(0, duration);
    return FLastRun.generation == Generation() && FLastRun.delay == delay && FLastRun.frame == speedFrameInterval &&
           FLastRun.phase == phase && std::min(d, limit) < FLastRun.stepBelow && d < FLastRun.fillBelow;
}

void TyufLiveIndex::WriteSlot(IyufCalculation& calc, std::int32_t c)
{
    const std::int32_t n = c / 100;
    if (n >= FSlots.capacity())
        return;
    RyufSampleIdx10Hz& slot = FSlots.at(n);
    const RyufCalculatedPosition pos = calc.FPosition();
    slot.XinMM = roundIntoOrZero<std::int32_t>(pos.XinM * 1000);
    slot.YinMM = roundIntoOrZero<std::int32_t>(pos.YinM * 1000);
    slot.ZinMM = roundIntoOrZero<std::int32_t>(pos.ZinM * 1000);
    if (IyufDistanceFigure* dist = calc.GetDistanceInfo()) {
        slot.CumDistanceInMM = roundIntoOrZero<std::int32_t>(dist->FTotalValue());
        slot.CumHIDInMM = roundIntoOrZero<std::int32_t>(dist->GetHIDinMM());
    }
    CalcFatigueAt(n);
    if (IyufEnergyFigure* energy = calc.FEnergy())
        slot.CumEnergyConsumption = roundIntoOrZero<std::int32_t>(energy->EnergyInkCal());
    if (IyufSpeedFigure* speed = calc.GetSpeedInfoDef())
        slot.CumSpeedIndex = roundIntoOrZero<std::int32_t>(speed->Index() * 1000);
    if (IyufAccelFigure* accel = calc.GetAccelInfo()) {
        slot.CumAccelIndex = roundIntoOrZero<std::int32_t>(accel->AccelIndex() * 1000);
        slot.CumDecelIndex = roundIntoOrZero<std::int32_t>(accel->DecelIndex() * 1000);
    }
    if (IyufHeartFigure* heart = calc.GetHeartInfo()) {
        slot.CumHeartIndex = roundIntoOrZero<std::int32_t>(heart->Index() * 1000);
        slot.CumHIHBTimeMS = heart->FHITimeInMS();
    }
    if (IyufHMLDistanceFigure* hml = calc.FHMLDistance())
        slot.CumHMLDinMM = roundIntoOrZero<std::int32_t>(hml->GetTotalDistanceInMM());
    slot.FSpeedMMS = roundIntoOrZero<std::uint16_t>(calc.FSpeed() * 1000);
    const double a = calc.FAcceleration();
    slot.FAcceleration = std::abs(a) < 32 ? roundIntoOrZero<std::int16_t>(a * 1000) : std::int16_t{0};
    slot.FHeartbeat = roundIntoOrZero<std::uint16_t>(calc.FHeartbeat() * 100);
    SetLiveUpdateTimestamp(c);
}

void TyufLiveIndex::WriteSecond(IyufCalculation& calc, std::int32_t c)
{
    const std::int32_t second = c / 1000;
    if (IyufMIPDistInfo* mip = calc.FMIPDistInfo(); mip && second < FMIPDist1Hz.capacity()) {
        RyufMIPDistRow& row = FMIPDist1Hz.at(second);
        for (int p = 0; p < cMIPDistPeriods; ++p)
            row.Values[static_cast<std::size_t>(p)] = roundIntoOrZero<std::int32_t>(mip->GetValue(p) * 1000);
    }
    if (IyufSpeedFigure* abs = calc.GetSpeedInfoAbs())
        FBinIndexes.SpeedAbs.AddSample(c, abs->GetBinValues());
    if (IyufSpeedFigure* rel = calc.GetSpeedInfoRel())
        FBinIndexes.SpeedRel.AddSample(c, rel->GetBinValues());
    if (IyufHeartFigure* heart = calc.GetHeartInfo())
        (calc.FHeartRateZone() != zoneAbsolute ? FBinIndexes.HeartbeatRel : FBinIndexes.HeartbeatAbs)
            .AddSample(c, heart->GetBinValues());
    if (IyufAccelFigure* accel = calc.GetAccelInfo()) {
        const bool relative = calc.FAccelZone() != zoneAbsolute;
        (relative ? FBinIndexes.AccelRel : FBinIndexes.AccelAbs).AddSample(c, accel->GetAccelBinValues());
        (relative ? FBinIndexes.DecelRel : FBinIndexes.DecelAbs).AddSample(c, accel->GetDecelBinZones());
    }
    if (IyufEnergyFigure* energy = calc.FEnergy())
        FBinIndexes.PowerAbs.AddSample(c, energy->GetBinValues());
}

// ---- fatigue ------------------------------------------------------------------------------------------------

namespace {
struct FatigueRow {
    std::int32_t from, to;
    double reference, weight;
};
constexpr FatigueRow cFatigueRows[] = {
    {30, 0, 7.8, 1.0 / 7},     {60, 0, 7.1, 1.0 / 7},     {135, 0, 5.5, 1.0 / 7},    {300, 0, 4.1, 1.0 / 7},
    {600, 0, 3.3, 1.0 / 7},    {1200, 0, 2.8, 1.0 / 7},   {3000, 0, 2.5, 1.0 / 7},   {60, 30, 7.8, 1.0 / 14},
    {90, 60, 7.8, 1.0 / 28},   {120, 60, 7.1, 1.0 / 14},  {180, 120, 7.1, 1.0 / 28}, {270, 135, 5.5, 1.0 / 14},
    {405, 270, 5.5, 1.0 / 28},
};
constexpr double cFatigueBaseSpeed = 2.037;
} // namespace

void TyufLiveIndex::PrefetchFatigueReads(std::int32_t k) const
{
    if (k < 0 || k >= FSlots.capacity())
        return;
    // The slots the rows read lie minutes apart, each on a line of its own that the last rounds'
    // work has long pushed out of the caches: asked for all at once, they arrive while the steps
    // before the slot are computed instead of one after another when it is written.
    const auto ask = [this](std::int32_t n) { __builtin_prefetch(&FSlots.get(std::max(n, 0)).CumDistanceInMM); };
    ask(k);
    for (const FatigueRow& row : cFatigueRows) {
        ask(k - row.from);
        if (row.to != 0)
            ask(k - row.to);
    }
}

void TyufLiveIndex::CalcFatigueAt(std::int32_t k)
{
    if (k < 0 || k >= FSlots.capacity())
        return;
    auto C = [this](std::int32_t n) { return static_cast<double>(FSlots.get(std::max(n, 0)).CumDistanceInMM); };
    double sum = 0;
    for (const FatigueRow& row : cFatigueRows) {
        const double speed = (C(k - row.to) - C(k - row.from)) / ((row.from - row.to) * 100.0);
        const double excess = std::max(0.0, speed - cFatigueBaseSpeed);
        sum += excess / (row.reference - cFatigueBaseSpeed) * 100 * row.weight;
    }
    RyufSampleIdx10Hz& slot = FSlots.at(k);
    const double temporary = (100 - sum) * 100;
    slot.FFatigueTemporary = temporary < 0 ? std::uint16_t{0} : roundInto<std::uint16_t>(temporary);
    const double chronic =
        (100 - (C(k) * 10 / 11000000.0 + static_cast<double>(slot.CumHIDInMM) * 20 / 2500000.0)) * 100;
    slot.FFatigueChroncal = chronic < 0 ? std::uint16_t{0} : roundInto<std::uint16_t>(chronic);
}

} // namespace yuf
