/*
 * Derives two ice-hockey figures from an athlete's steps: bursts of skating, and the alternating
 * periods on the ice, off it and in the penalty box. An action opens on a fast, accelerating step,
 * grows with the following steps and is stored when it ends, if it lasted long enough. A shift
 * changes only after the athlete has stayed beyond a band along the boards for a transition time,
 * which keeps brief crossings from splitting it. Closed shifts go to FShifts while the newest
 * stays in FCurrent, and FCurrentLock guards both, so the methods that read shifts work on copies.
 */
#include "analysis/icehockey/Icehockey.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "model/field/Field.h"

#include <string>

namespace yuf {

namespace {

// Leaving the ice within this distance (mm) of the penalty side's boards goes to the penalty box.
constexpr std::int32_t cPenaltyBandMM = 1000;

} // namespace

// ---- actions ------------------------------------------------------------------------------------------

void RyufIcehockeyAction::Clear()
{
    // A negative start time marks the action as not open; ProcessTimeFrame tests exactly this.
    StartTimeInMS = EndTimeInMS = -1;
    LastSpeed = MaxSpeedMS = MaxAccelerationMS2 = ActionDistanceInMM = 0;
    OnFieldTime = EffectiveTime = 0;
    InitClockRunning = false;
}

TyufIcehockeyActions::TyufIcehockeyActions(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

bool TyufIcehockeyActions::Init()
{
    FActions.Clear();
    FOpen = RyufIcehockeyAction{};
    FKeptOpen = false;
    return true;
}

// Runs one action at a time through FOpen: the step either opens it, closes it or extends it. It
// needs a calculation, as the thresholds are read without a check.
void TyufIcehockeyActions::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const std::int32_t frame = TimeFrame();
    RyufIcehockeyAction& a = FOpen;
    if (a.StartTimeInMS < 0) {
        if (p.Speed > th.IcehockeyActionMinSpeed && p.Acceleration >= th.IcehockeyActionMinAccel) {
            a.StartTimeInMS = a.EndTimeInMS = p.TimeInMS;
            a.MaxAccelerationMS2 = p.Acceleration;
            a.MaxSpeedMS = p.Speed;
            a.InitClockRunning = p.ClockIsRunning;
            // The opening step already counts as one frame, on the field and, if the clock runs,
            // as effective time.
            a.OnFieldTime = p.OnField ? frame : 0;
            a.EffectiveTime = p.OnField && p.ClockIsRunning ? frame : 0;
        }
        return;
    }
    // Ends the action when it has lasted too long, when the speed has fallen too far below its
    // maximum or when braking is too hard. With a maximum of 7 m/s and a minimum delta of 2, a
    // step below 5 m/s closes it. The test comes before the end time is moved, so the action ends
    // at the step before this one.
    if (a.DurationInMS() > th.IcehockeyActionMaxTime || a.MaxSpeedMS - th.IcehockeyActionMinDeltaSpeed > p.Speed ||
        p.Acceleration < -th.IcehockeyActionMinDecel) {
        // The closing step adds nothing and opens nothing.
        if (a.DurationInMS() >= th.IcehockeyActionMinTime)
            FActions.Append(a);
        a.Clear();
        return;
    }
    if (p.OnField) {
        a.OnFieldTime += frame;
        // Maximum values and distance grow only on the field with the clock running. Steps without
        // that still move the end time, so an action can span a stoppage.
        if (p.ClockIsRunning) {
            a.EffectiveTime += frame;
            a.MaxAccelerationMS2 = std::max(a.MaxAccelerationMS2, p.Acceleration);
            a.MaxSpeedMS = std::max(a.MaxSpeedMS, p.Speed);
            a.ActionDistanceInMM += p.Distance;
        }
    }
    a.EndTimeInMS = p.TimeInMS;
}

void TyufIcehockeyActions::Finalize()
{
    // An action still open is not appended here; it stays in FOpen, and the flag notes whether it
    // has reached the minimum time.
    FKeptOpen = FOpen.DurationInMS() >= FCalculation->Thresholds().IcehockeyActionMinTime;
}

void TyufIcehockeyActions::ReadFromStream(BinaryReader& r, std::int32_t v)
{
    // 48 bytes is the size of an entry without the fields added by later versions: four f64 and
    // four i32.
    const std::int32_t n = r.count32(48, "ice-hockey actions");
    // Reading into a local list first means that a read that throws leaves the present actions
    // untouched.
    std::vector<RyufIcehockeyAction> read(static_cast<std::size_t>(n));
    for (RyufIcehockeyAction& a : read) {
        a.MaxSpeedMS = r.f64();
        a.MaxAccelerationMS2 = r.f64();
        a.LastSpeed = r.f64();
        a.StartTimeInMS = r.i32();
        a.EndTimeInMS = r.i32();
        a.ActionDistanceInMM = r.f64();
        a.AccelStartTimeInMS = r.i32();
        a.ActionCategory = r.i32();
        // For older records the fallbacks build on each other: the clock counts as running, the
        // effective time is the full duration and the on-field time equals the effective time. The
        // order of these lines therefore matters.
        a.InitClockRunning = v >= cCalculationRecordVersionWithIceHockeyActionClock ? r.u8() != 0 : true;
        a.EffectiveTime = v >= cCalculationRecordVersionWithIceHockeyActionClock ? r.i32() : a.DurationInMS();
        a.OnFieldTime = v >= cCalculationRecordVersionWithIceHockeyActionOnField ? r.i32() : a.EffectiveTime;
    }
    FActions.Clear();
    for (const RyufIcehockeyAction& a : read)
        FActions.Append(a);
    // A step after reading begins a new action.
    FOpen = RyufIcehockeyAction{};
    FKeptOpen = false;
}

void TyufIcehockeyActions::writeToStream(BinaryWriter& w) const
{
    // The count is taken once, so the number written agrees with the entries that follow.
    const std::int32_t n = FActions.Count();
    w.i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const RyufIcehockeyAction& a = FActions[i];
        w.f64(a.MaxSpeedMS);
        w.f64(a.MaxAccelerationMS2);
        w.f64(a.LastSpeed);
        w.i32(a.StartTimeInMS);
        w.i32(a.EndTimeInMS);
        w.f64(a.ActionDistanceInMM);
        w.i32(a.AccelStartTimeInMS);
        w.i32(a.ActionCategory);
        w.u8(a.InitClockRunning ? 1 : 0);
        w.i32(a.EffectiveTime);
        w.i32(a.OnFieldTime);
    }
}

// ---- shifts -------------------------------------------------------------------------------------------

TyufIcehockeyShifts::TyufIcehockeyShifts(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

bool TyufIcehockeyShifts::Init()
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    FShifts.Clear();
    FHasCurrent = false;
    FStarted = false;
    FLastState = ihdIn;
    FShiftNumber = 0;
    FTransitionBeginTimeMS = 0;
    FTransitionEffectiveTimeMS = 0;
    return true;
}

// Tests the position against the field box moved inwards by o millimetres, or outwards if o is
// negative. On a field from 0 to 60000 mm, an o of 1000 accepts x between 1000 and 59000, and
// -1000 accepts -1000 to 61000. Without a transponder, source or box the athlete counts as on the
// ice.
bool TyufIcehockeyShifts::TransponderIsOnIce(const RyufCalculatedPosition& aPos, std::int32_t o) const
{
    IyufCalculationSource* source = FCalculation ? FCalculation->Dataset() : nullptr;
    if (!Transponder() || !source)
        return true;
    const std::optional<RyufFieldBox> box = source->FieldBox();
    if (!box)
        return true;
    const double x = aPos.XinM * 1000, y = aPos.YinM * 1000;
    // The box corners may come in either order, so the edges are sorted first.
    const double left = std::min(box->LeftTop.XinMM, box->RightBottom.XinMM);
    const double right = std::max(box->LeftTop.XinMM, box->RightBottom.XinMM);
    const double bottom = std::min(box->LeftTop.YinMM, box->RightBottom.YinMM);
    const double top = std::max(box->LeftTop.YinMM, box->RightBottom.YinMM);
    return x > left + o && x < right - o && y > bottom + o && y < top - o;
}

// Moves the period held so far to the closed ones, so its final values must be stored with
// setCurrent beforehand. It takes the lock itself and must not be called while the lock is held.
void TyufIcehockeyShifts::append(const RyufIcehockeyShift& aShift)
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    if (FHasCurrent)
        FShifts.Append(FCurrent);
    FCurrent = aShift;
    FHasCurrent = true;
}

void TyufIcehockeyShifts::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    IyufCalculationSource* source = FCalculation->Dataset();
    const std::int32_t t = p.TimeInMS;
    const std::int32_t frame = TimeFrame();
    // The dataset's clock takes precedence; the step's own flag is used only without a dataset.
    const bool clock = source ? source->ClockIsRunning(t) : p.ClockIsRunning;
    const std::int32_t in = th.IcehockeyShiftsTransitionDistanceIn;
    const std::int32_t out = th.IcehockeyShiftsTransitionDistanceOut;
    const std::int32_t transition = th.IcehockeyShiftsTransitionTime;
    const auto gameTime = [source](std::int32_t at) { return source ? source->ClockTimeInS(at) * 1000 : 0; };

    if (!FStarted) {
        RyufIcehockeyShift s;
        s.BeginTimeMS = s.EndTimeMS = t;
        s.GameTimeInMS = gameTime(t);
        FTransitionEffectiveTimeMS = 0;
        FTransitionBeginTimeMS = t;
        // The first step decides the state at once, without a transition. An athlete starting on
        // the ice gets shift number 1, one starting off it keeps 0 until the first entry.
        if (TransponderIsOnIce(p.Pos, in)) {
            FLastState = ihdIn;
            ++FShiftNumber;
        } else {
            FLastState = ihdOut;
        }
        s.ShiftNumber = FShiftNumber;
        s.Direction = FLastState;
        FStarted = true;
        append(s);
        return;
    }

    // A working copy: the returns during a transition leave the stored period as it was, so its
    // end stays at the last step inside its own area.
    RyufIcehockeyShift s = current();
    // The new period starts where the old one ended, not at t, and so takes in the whole
    // transition with its effective time. With a transition time of 3000 ms and 100 ms steps, an
    // athlete last inside at 60000 and beyond the band from the next step on is switched at 63100;
    // the new period then covers 60000 to 63100. Only entering the ice raises the shift number.
    const auto closeAndAppend = [&](TyufIceHockeyDirection aDirection) {
        RyufIcehockeyShift next;
        next.Direction = aDirection;
        next.BeginTimeMS = s.EndTimeMS;
        next.EndTimeMS = t;
        next.EffectiveDurationInMS = FTransitionEffectiveTimeMS;
        next.GameTimeInMS = gameTime(s.EndTimeMS);
        if (aDirection == ihdIn)
            ++FShiftNumber;
        next.ShiftNumber = FShiftNumber;
        s.AbsolutDurationInMS = s.EndTimeMS - s.BeginTimeMS;
        // Has to come before append, which files whatever FCurrent holds.
        setCurrent(s);
        append(next);
        FLastState = aDirection;
        FTransitionEffectiveTimeMS = 0;
        FTransitionBeginTimeMS = t;
    };
    const bool inBox = TransponderIsOnIce(p.Pos, 0);
    if (s.Direction != ihdIn && inBox) {
        if (clock)
            FTransitionEffectiveTimeMS += frame;
        if (TransponderIsOnIce(p.Pos, in)) {
            if (t - FTransitionBeginTimeMS <= transition)
                return; // not long enough deep on the ice yet
            closeAndAppend(ihdIn);
            return;
        }
        // Only the waiting time restarts. The effective time collected so far is kept, because a
        // later switch reaches back to the end of the old period.
        FTransitionBeginTimeMS = t; // within the band along the boards: the transition starts anew
        return;
    }
    if (s.Direction == ihdIn && !inBox) {
        if (clock)
            FTransitionEffectiveTimeMS += frame;
        // Just outside the boards, within the outer band, the athlete has not left yet and the
        // waiting time starts anew.
        if (TransponderIsOnIce(p.Pos, -out)) {
            FTransitionBeginTimeMS = t;
        } else if (t - FTransitionBeginTimeMS > transition) {
            const TyufField* field = source ? source->GetField() : nullptr;
            const std::optional<RyufFieldBox> box = source ? source->FieldBox() : std::nullopt;
            TyufIceHockeyDirection side = ihdOut;
            if (box) {
                const double bottom = std::min(box->LeftTop.YinMM, box->RightBottom.YinMM);
                const double top = std::max(box->LeftTop.YinMM, box->RightBottom.YinMM);
                // The penalty side is the low y edge for ipaNegY and the high y edge otherwise,
                // also without a field. With a low edge at -15000 mm, leaving at y below -14 m
                // counts as the penalty box. Without a box the athlete is simply out.
                if (field && field->IcehockeyPenaltyArea() == ipaNegY)
                    side = p.Pos.YinM < (bottom + cPenaltyBandMM) / 1000.0 ? ihdPenalty : ihdOut;
                else
                    side = p.Pos.YinM > (top - cPenaltyBandMM) / 1000.0 ? ihdPenalty : ihdOut;
            }
            closeAndAppend(side);
        }
        return;
    }
    // Still in the area of the current period.
    s.EndTimeMS = t;
    if (clock)
        s.EffectiveDurationInMS += frame;
    // The athlete came back before the switch, so the effective time of the broken-off transition
    // goes to the period that continues.
    if (FTransitionEffectiveTimeMS > 0) {
        s.EffectiveDurationInMS += FTransitionEffectiveTimeMS;
        FTransitionEffectiveTimeMS = 0;
    }
    FTransitionBeginTimeMS = t;
    setCurrent(s);
}

RyufIcehockeyShift TyufIcehockeyShifts::current() const
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    return FCurrent;
}

void TyufIcehockeyShifts::setCurrent(const RyufIcehockeyShift& aShift)
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    FCurrent = aShift;
}

void TyufIcehockeyShifts::Finalize()
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    // Closed periods got their duration when they were closed; only the open one still needs it.
    // It stays open, so further steps can extend it and a later call sets the duration again.
    if (FHasCurrent)
        FCurrent.AbsolutDurationInMS = FCurrent.EndTimeMS - FCurrent.BeginTimeMS;
}

std::int32_t TyufIcehockeyShifts::ShiftCount() const
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    return FShifts.Count() + (FHasCurrent ? 1 : 0);
}

RyufIcehockeyShift TyufIcehockeyShifts::Shift(std::int32_t anIndex) const
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    // The open period is reached through the index just behind the closed ones, matching
    // ShiftCount.
    if (FHasCurrent && anIndex == FShifts.Count())
        return FCurrent;
    return FShifts.Get(anIndex);
}

RIcehockeyShift TyufIcehockeyShifts::GetIcehockeyShift(std::int32_t anIndex) const
{
    const RyufIcehockeyShift s = Shift(anIndex);
    RIcehockeyShift r;
    r.Direction = s.Direction;
    r.BeginTimeMS = s.BeginTimeMS;
    r.EndTimeMS = s.EndTimeMS;
    r.EffectiveDurationInMS = s.EffectiveDurationInMS;
    return r;
}

bool TyufIcehockeyShifts::OnIce(std::int32_t t, double xInM, double yInM) const
{
    const std::int32_t n = ShiftCount();
    // Before any period exists the position alone decides; afterwards it is ignored and the
    // recorded periods decide.
    if (n == 0) {
        RyufCalculatedPosition pos;
        pos.XinM = xInM;
        pos.YinM = yInM;
        return TransponderIsOnIce(pos, FCalculation->Thresholds().IcehockeyShiftsTransitionDistanceIn);
    }
    const RyufIcehockeyShift last = Shift(n - 1);
    // The newest period has no upper limit here, so a time after its last step gets its state as
    // well.
    if (last.BeginTimeMS < t)
        return last.Direction == ihdIn;
    for (std::int32_t i = 0; i < n; ++i) {
        const RyufIcehockeyShift s = Shift(i);
        // The start belongs to the period and the end does not, so a time shared by two adjoining
        // periods falls to the later one.
        if (s.BeginTimeMS <= t && t < s.EndTimeMS)
            return s.Direction == ihdIn;
    }
    return false;
}

void TyufIcehockeyShifts::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    // 24 bytes per entry: the number, the kind with three filler bytes, and four more i32.
    const std::int32_t n = r.count32(24, "ice-hockey shifts");
    std::vector<RyufIcehockeyShift> read(static_cast<std::size_t>(n));
    for (RyufIcehockeyShift& s : read) {
        s.ShiftNumber = r.i32();
        const std::int8_t direction = r.i8();
        r.u8();
        r.u8();
        r.u8();
        if (direction < ihdIn || direction > ihdPenalty)
            throw EStreamError("Ice-hockey shift: unknown kind " + std::to_string(direction));
        s.Direction = static_cast<TyufIceHockeyDirection>(direction);
        s.BeginTimeMS = r.i32();
        s.EffectiveDurationInMS = r.i32();
        s.AbsolutDurationInMS = r.i32();
        s.GameTimeInMS = r.i32();
        // The end is not stored but rebuilt from start and duration. Adding in double and clamping
        // keeps damaged values from overflowing 32 bits.
        s.EndTimeMS = RoundClamped<std::int32_t>(double(s.BeginTimeMS) + s.AbsolutDurationInMS);
    }
    // The lock is taken only after all entries are read, so an unknown kind throws before the
    // present shifts are touched.
    std::lock_guard<std::mutex> lock(FCurrentLock);
    FShifts.Clear();
    for (const RyufIcehockeyShift& s : read)
        FShifts.Append(s);
    // All entries read count as closed, and the next step starts a new period as if it were the
    // first.
    FHasCurrent = false;
    FStarted = false;
}

// The open period is written as the last entry. Finalize should have run before, because the end
// time is not stored and an outdated duration would bring the period back with the wrong length.
void TyufIcehockeyShifts::writeToStream(BinaryWriter& w) const
{
    std::lock_guard<std::mutex> lock(FCurrentLock);
    // Counts here rather than through ShiftCount, which would lock the same non-recursive mutex
    // again.
    const std::int32_t n = FShifts.Count() + (FHasCurrent ? 1 : 0);
    w.i32(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const RyufIcehockeyShift& s = i < FShifts.Count() ? FShifts[i] : FCurrent;
        w.i32(s.ShiftNumber);
        w.i8(static_cast<std::int8_t>(s.Direction));
        w.u8(0);
        w.u8(0);
        w.u8(0);
        w.i32(s.BeginTimeMS);
        w.i32(s.EffectiveDurationInMS);
        w.i32(s.AbsolutDurationInMS);
        w.i32(s.GameTimeInMS);
    }
}

} // namespace yuf
