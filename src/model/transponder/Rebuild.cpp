// Rebuilding everything a transponder derives from its samples: sensor indexes, the gravity
// filter of the accelerometer, the 100 ms index (sample links, positions, on-field flags, running
// totals), the per-second metabolic-power table, the bin indexes, laps and sectors.
//
// The simple path (no analysis replay) runs in segments of slots that need nothing of each other:
// each segment computes the positions it needs once (no cache, no lock), the steps of the speed
// grid once, and writes per slot what the slot adds to the running totals; the end turns those
// into running totals. Every value is computed by the same operations in the same order as the
// transponder's own figures (calcPosition, calcSpeed, calcAcceleration), so the slots equal theirs.
// Slots at or after the session's end all take the position at the end; from where every speed
// window lies past the end they add nothing either, so those are written in runs without figures.

#include "model/transponder/TransponderData.h"

#include "model/transponder/LiveReads.h"
#include "model/transponder/SpeedFigures.h"
#include "shared/geometry/Geometry.h"
#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace yuf {

namespace {

// A slot on the field needs a sample no further than this from its start (ms).
constexpr std::int32_t cOnFieldSampleRangeInMS = 5000;
// A step of the simple path faster than this adds no distance (m/s).
constexpr double cMaxDistanceSpeed = 50.0;
// Energy cost factor of the simple path.
constexpr double cSimpleEnergyCostFactor = 4.0;
// Filter factor of the accelerometer data.
constexpr double cAccelerometerFilterFactor = 0.8;
// Time step of the replayed calculation (ms).
constexpr std::int32_t cRebuildTimeFrameMS = 10;

// Positions of one transponder as calcPosition gives them (time clamped to the session), each
// computed once while the segment's times pass by: rings of recent times, keyed by the time. The
// times of the replay's 10 ms steps and of the speed grid lie next to one another in a ring of
// their own; any other time (a read between the steps) goes to the second ring.
class PositionMemo {
public:
    PositionMemo(const TyufPositionSolver& solver, std::int32_t duration) : solver_(solver), duration_(duration) {}

    RyufCalculatedPosition at(std::int32_t t)
    {
        // Keyed by the clamped time: slots past the session's end (samples recorded beyond it)
        // share the one position at the end instead of computing it again each.
        const std::int32_t c = std::clamp(t, 0, std::max(0, duration_));
        Entry& e = c % 10 == 0 ? tens_[static_cast<std::size_t>(c / 10) & (cTens - 1)]
                               : others_[static_cast<std::size_t>(c) & (cOthers - 1)];
        if (e.t != c) {
            e.p = solver_.ComputeNear(c, spanFor(c));
            e.t = c; // only once computed: a position that raised is asked again
        }
        return e.p;
    }

private:
    // The interpolation span that holds c, or the one used longest ago (the times asked run in a
    // few streams: the replay's steps, the speed grid and the ends of speed windows).
    TyufPositionSolver::LinearSpan& spanFor(std::int32_t c)
    {
        for (TyufPositionSolver::LinearSpan& s : spans_)
            if (c >= s.Lo && c <= s.Hi)
                return s;
        TyufPositionSolver::LinearSpan& s = spans_[nextSpan_];
        nextSpan_ = (nextSpan_ + 1) % spans_.size();
        return s;
    }

    // Each more than every time a speed window and its acceleration span (10.24 s and 2.048 s).
    static constexpr std::size_t cTens = 1024;
    static constexpr std::size_t cOthers = 2048;
    struct Entry {
        std::int32_t t = std::numeric_limits<std::int32_t>::min();
        RyufCalculatedPosition p;
    };
    const TyufPositionSolver& solver_;
    const std::int32_t duration_;
    std::array<Entry, cTens> tens_;
    std::array<Entry, cOthers> others_;
    std::array<TyufPositionSolver::LinearSpan, 8> spans_;
    std::size_t nextSpan_ = 0;
};

// The 50 ms grid of one transponder's speed windows: per grid point (time 50 x i) whether its
// position is valid and what the step from the grid's previous valid point adds to a window that
// holds both (0 when the pair is not usable or the step does not count; calcSpeed adds nothing
// then, and adding 0 leaves a sum as it is). It keeps a stretch of points that ends at the newest
// one asked; each point is computed once, from memoised positions.
class SpeedGrid {
public:
    SpeedGrid(PositionMemo& positions, bool ball, std::int32_t maxSpeed)
        : positions_(positions), ball_(ball), maxSpeed_(maxSpeed)
    {
    }

    // What step p -> q (positions in time order) adds to a window; used: whether it counts.
    double step(const RyufCalculatedPosition& p, const RyufCalculatedPosition& q, bool& used) const
    {
        used = false;
        if (!SpeedPairUsable(p, q))
            return 0; // a pair that is not usable adds nothing (calcSpeed skips it)
        return SpeedStepAdded(DistanceBetweenPos(p, q), ball_, maxSpeed_, used);
    }

    // Makes the points [i0, i1) present: false (and nothing changes) when some lie before the kept
    // stretch or they are more than it holds. A window's steps after its first valid point are
    // then those of the grid: that point's own step (from a valid point before it) is never read.
    bool cover(std::int32_t i0, std::int32_t i1)
    {
        if (i1 - i0 > cSize)
            return false;
        if (i1 <= hi_)
            return i0 >= lo_;
        if (i0 > hi_) // ahead of the stretch: begin a new one there (the points between are never read)
            lo_ = hi_ = i0, prevKnown_ = false;
        if (i0 < lo_)
            return false;
        while (hi_ < i1) {
            const RyufCalculatedPosition p = positions_.at(hi_ * cGridMS); // may raise: the point stays out
            const std::size_t k = static_cast<std::size_t>(hi_) & cMask;
            bool used = false;
            double add = 0;
            if (p.OnField) {
                if (prevKnown_)
                    add = step(prev_, p, used);
                prev_ = p;
                prevKnown_ = true;
            }
            add_[k] = add;
            flags_[k] = static_cast<std::uint8_t>((p.OnField ? cValid : 0) | (used ? cUsed : 0));
            ++hi_;
            lo_ = std::max(lo_, hi_ - cSize);
        }
        return true;
    }

    // The head of a window: the first valid point from i0 on (first: the window's first time, pf
    // its position) and the step from first to it (none when pf is off the field); false when no
    // point before i1 is valid. Kept by the first time, which windows of both lengths share.
    bool head(std::int32_t first, const RyufCalculatedPosition& pf, std::int32_t i0, std::int32_t i1, std::int32_t& k,
              double& add, bool& used)
    {
        End& e = heads_[static_cast<std::size_t>(first) & cEndMask];
        if (e.key != first) {
            std::int32_t p = i0;
            while (p < i1 && !valid(p))
                ++p;
            if (p >= i1)
                return false; // not kept: a longer window may reach a valid point
            bool u = false;
            const double a = pf.OnField ? step(pf, positions_.at(p * cGridMS), u) : 0.0;
            e = {first, p, u, a};
        }
        k = e.point;
        if (k >= i1)
            return false;
        add = e.add;
        used = e.used;
        return true;
    }
    // The tail of a window: the last valid point before i1 (last: the window's last time, pl its
    // position) and the step from it to last (none when pl is off the field); false when no point
    // from i0 on is valid. Kept by the last time.
    bool tail(std::int32_t last, const RyufCalculatedPosition& pl, std::int32_t i0, std::int32_t i1, double& add,
              bool& used)
    {
        End& e = tails_[static_cast<std::size_t>(last) & cEndMask];
        if (e.key != last) {
            std::int32_t p = i1 - 1;
            while (p >= i0 && !valid(p))
                --p;
            if (p < i0)
                return false; // not kept: a longer window may reach a valid point
            bool u = false;
            const double a = pl.OnField ? step(positions_.at(p * cGridMS), pl, u) : 0.0;
            e = {last, p, u, a};
        }
        if (e.point < i0)
            return false;
        add = e.add;
        used = e.used;
        return true;
    }

    // Present points only.
    bool valid(std::int32_t i) const { return (flags_[static_cast<std::size_t>(i) & cMask] & cValid) != 0; }
    // sum plus the steps of the points [i0, i1), added in order; anyUsed: whether one of them counts.
    double addSteps(std::int32_t i0, std::int32_t i1, double sum, bool& anyUsed) const
    {
        std::uint8_t any = 0;
        for (std::int32_t i = i0; i < i1; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) & cMask;
            sum += add_[k];
            any |= flags_[k];
        }
        anyUsed = (any & cUsed) != 0;
        return sum;
    }

    static constexpr std::int32_t cGridMS = 50;

private:
    static constexpr std::int32_t cSize = 2048; // 102 s of grid points
    static constexpr std::size_t cMask = cSize - 1;
    static constexpr std::uint8_t cValid = 1, cUsed = 2;

    PositionMemo& positions_;
    const bool ball_;
    const std::int32_t maxSpeed_;
    // Points [lo_, hi_) are present; prev_ is the last valid one before hi_ when prevKnown_.
    std::int32_t lo_ = 0, hi_ = 0;
    bool prevKnown_ = false;
    RyufCalculatedPosition prev_;
    std::array<double, cSize> add_{};
    std::array<std::uint8_t, cSize> flags_{};
    // Heads and tails of windows by their first and last time (ms).
    struct End {
        std::int32_t key = std::numeric_limits<std::int32_t>::min();
        std::int32_t point = 0;
        bool used = false;
        double add = 0;
    };
    static constexpr std::size_t cEndMask = 1023;
    std::array<End, cEndMask + 1> heads_, tails_;
};

// calcSpeed (with validity, the transponder's own frame or another) and calcAcceleration over
// memoised positions and the shared speed grid, each speed summed in the order calcSpeed sums it.
class SpeedSource {
public:
    // frame: the speed window's half length (ms); the transponder's own when 0.
    SpeedSource(TyufTransponderData& tp, PositionMemo& positions, SpeedGrid& grid, std::int32_t duration,
                std::int32_t maxSpeed, std::int32_t frame = 0)
        : tp_(tp), positions_(positions), grid_(grid), duration_(duration),
          frame_(frame != 0 ? frame : tp.SpeedFrameInterval()), accelFrame_(tp.AccelFrameInterval()),
          lastSample_(tp.getLastSampleTime()), ball_(tp.Role() == roleBall), maxSpeed_(maxSpeed),
          sensor_(tp.GetUseSensorSpeed())
    {
        forgetSpeeds();
    }

    std::int32_t frame() const { return frame_; }
    std::int32_t accelFrame() const { return accelFrame_; }

    // From this time on every speed of a session of `duration` ms with a window of `frame` ms is
    // invalid: the window starts after the session's last millisecond (never so with the sensor's
    // speeds).
    static std::int64_t invalidFrom(std::int32_t duration, std::int32_t frame, bool sensor)
    {
        if (sensor)
            return std::numeric_limits<std::int64_t>::max();
        return std::int64_t{std::max(0, duration)} + std::max(0, frame);
    }

    // Another window length: the speeds are computed anew (the grid does not depend on it).
    void setFrame(std::int32_t frame)
    {
        frame_ = frame;
        forgetSpeeds();
    }

    double speed(std::int32_t t, bool& valid)
    {
        SpeedEntry& e = speeds_[static_cast<std::size_t>(t) & cSpeedMask];
        if (e.t != t) {
            e.t = t;
            e.value = computeSpeed(t, e.valid);
        }
        valid = e.valid;
        return e.value;
    }

    double acceleration(std::int32_t t)
    {
        return AccelerationFromSpeeds(t, accelFrame_, lastSample_,
                                      [this](std::int32_t at, bool& valid) { return speed(at, valid); });
    }

private:
    void forgetSpeeds()
    {
        for (SpeedEntry& e : speeds_)
            e.t = std::numeric_limits<std::int32_t>::min();
    }

    struct SpeedEntry {
        std::int32_t t;
        bool valid;
        double value;
    };

    double computeSpeed(std::int32_t t, bool& valid)
    {
        valid = false;
        try {
            if (sensor_)
                return tp_.calcSpeedRAW(t, valid);
            const std::int32_t frame = frame_;
            if (frame <= 0 || duration_ - 1 < frame)
                return 0;
            const std::int32_t first = std::max(0, t - frame);
            const std::int32_t last = std::min(duration_ - 1, t + frame);
            if (last < first)
                return 0;
            // The grid points g = 50 i inside the window: first + 25 <= g < last - 25.
            constexpr std::int32_t G = SpeedGrid::cGridMS;
            const std::int32_t i0 = (first + G / 2 + G - 1) / G;
            const std::int32_t i1 = std::max(i0, (last - G / 2 + G - 1) / G);
            const RyufCalculatedPosition pf = positions_.at(first);
            if (!grid_.cover(i0, i1))
                return fromPositions(last, i0, i1, pf, valid);
            // The steps from the window's first time to its first valid grid point (the head), of
            // the grid after that point, and from its last valid point (or the first time) to the
            // window's last time (the tail); all are computed before the sum, which adds them in
            // that order.
            std::int32_t k = i1;
            bool headUsed = false, stepsUsed = false, tailUsed = false;
            double head = 0, tail = 0;
            const bool anyPoint = grid_.head(first, pf, i0, i1, k, head, headUsed);
            const RyufCalculatedPosition pl = positions_.at(last);
            if (anyPoint)
                grid_.tail(last, pl, i0, i1, tail, tailUsed); // finds a point: k at least
            else if (pl.OnField && pf.OnField)
                tail = grid_.step(pf, pl, tailUsed);
            double sum = 0;
            if (headUsed)
                sum += head;
            if (anyPoint)
                sum = grid_.addSteps(k + 1, i1, sum, stepsUsed);
            if (tailUsed)
                sum += tail;
            return WindowSpeed(sum, frame, ball_, maxSpeed_, headUsed || stepsUsed || tailUsed, valid);
        } catch (...) {
            valid = false;
            return 0;
        }
    }

    // A window that begins before the grid's stretch: its points one after the other, as
    // calcSpeed takes them (pf: the position at its first time).
    double fromPositions(std::int32_t last, std::int32_t i0, std::int32_t i1, const RyufCalculatedPosition& pf,
                         bool& valid)
    {
        constexpr std::int32_t G = SpeedGrid::cGridMS;
        double sum = 0;
        bool anyUsed = false;
        bool havePrev = pf.OnField;
        RyufCalculatedPosition prev = pf;
        const auto add = [&](const RyufCalculatedPosition& p) {
            if (!p.OnField)
                return;
            if (havePrev) {
                bool used = false;
                const double step = grid_.step(prev, p, used);
                if (used) {
                    sum += step;
                    anyUsed = true;
                }
            }
            prev = p;
            havePrev = true;
        };
        for (std::int32_t i = i0; i < i1; ++i)
            add(positions_.at(i * G));
        add(positions_.at(last));
        return WindowSpeed(sum, frame_, ball_, maxSpeed_, anyUsed, valid);
    }

    static constexpr std::size_t cSpeedSize = 2048;
    static constexpr std::size_t cSpeedMask = cSpeedSize - 1;

    TyufTransponderData& tp_;
    PositionMemo& positions_;
    SpeedGrid& grid_;
    const std::int32_t duration_;
    std::int32_t frame_;
    const std::int32_t accelFrame_;
    const std::int32_t lastSample_;
    const bool ball_;
    const std::int32_t maxSpeed_;
    const bool sensor_;
    std::array<SpeedEntry, cSpeedSize> speeds_;
};

// The time of the sample nearest before t as the on-field test takes it (the sample that
// TyufSampleStore::IndexAt finds, or the first one), for times that never decrease: a walk forward
// from the previous one when the samples are in time order (there the sample at or before t whose
// successor is after t is the last one at or before t), the search otherwise.
class SampleWalk {
public:
    SampleWalk(const TyufSampleStore& store, bool inOrder) : store_(store), count_(store.Count()), inOrder_(inOrder) {}

    std::int32_t nearestTime(std::int32_t t)
    {
        if (!inOrder_)
            return store_.Time(std::max(0, store_.IndexAt(t)));
        if (i_ < 0) {
            i_ = std::max(0, store_.IndexAt(t));
            time_ = store_.Time(i_);
            next_ = timeOf(i_ + 1);
        }
        while (next_ <= t) {
            ++i_;
            time_ = next_;
            next_ = timeOf(i_ + 1);
        }
        return time_;
    }

private:
    // Time of sample i; past the last sample, a time never reached.
    std::int32_t timeOf(std::int32_t i) const
    {
        return i < count_ ? store_.Get(i).TimeStampInMS() : std::numeric_limits<std::int32_t>::max();
    }

    const TyufSampleStore& store_;
    const std::int32_t count_;
    const bool inOrder_;
    std::int32_t i_ = -1;
    std::int32_t time_ = 0;
    std::int32_t next_ = 0;
};

// Calls f(n, slot) for the slots first..last (each written in place), a run of neighbouring slots
// at a time; the index's generation is renewed before and after.
template <typename F>
void forEachSlot(TyufLiveIndex& index, std::int32_t first, std::int32_t last, F&& f)
{
    std::int32_t n = first;
    index.Slots().forEachWritableRun(first, last + 1, [&](RyufSampleIdx10Hz* p, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i, ++n)
            f(n, p[i]);
    });
    index.Touch();
}

// This thread's innermost RebuildReadScope.
thread_local TyufRebuildReads* tServedReads = nullptr;

} // namespace

// ---- reads served during a rebuild -----------------------------------------------------------------

// The memos of one RebuildReadScope: positions, and the speeds of the transponder's own window
// (with the acceleration from them) and of one other window length, the last one asked.
class TyufRebuildReads {
public:
    TyufRebuildReads(TyufTransponderData& tp, std::int32_t duration, std::int32_t maxSpeed, TyufRebuildReads* outer)
        : Owner(&tp), Outer(outer), Positions(tp.Positions(), duration),
          Grid(Positions, tp.Role() == roleBall, maxSpeed), Own(tp, Positions, Grid, duration, maxSpeed),
          Other(tp, Positions, Grid, duration, maxSpeed)
    {
    }

    const TyufTransponderData* const Owner;
    TyufRebuildReads* const Outer;
    PositionMemo Positions;
    SpeedGrid Grid;
    SpeedSource Own;
    SpeedSource Other;
};

TyufTransponderData::RebuildReadScope::RebuildReadScope(TyufTransponderData& tp)
    : FReads(std::make_unique<TyufRebuildReads>(tp, tp.durationInMS(), tp.datasetMaxSpeed(), tServedReads))
{
    tServedReads = FReads.get();
}

TyufTransponderData::RebuildReadScope::~RebuildReadScope() { tServedReads = FReads->Outer; }

RyufCalculatedPosition TyufTransponderData::calcPosition(std::int32_t t)
{
    TyufRebuildReads* r = tServedReads;
    if (r && r->Owner == this)
        return r->Positions.at(t);
    if (TyufLiveReads* live = liveReads())
        return live->Position(t);
    return FPositions.Position(t);
}

bool TyufTransponderData::servedSpeed(std::int32_t t, std::int32_t frameInterval, bool& valid, double& speed)
{
    TyufRebuildReads* r = tServedReads;
    if (!r || r->Owner != this)
        return false;
    const std::int32_t frame = frameInterval == 0 ? SpeedFrameInterval() : frameInterval;
    if (frame == r->Own.frame()) {
        speed = r->Own.speed(t, valid);
    } else {
        if (frame != r->Other.frame())
            r->Other.setFrame(frame);
        speed = r->Other.speed(t, valid);
    }
    return true;
}

bool TyufTransponderData::servedAcceleration(std::int32_t t, double& acceleration)
{
    TyufRebuildReads* r = tServedReads;
    if (!r || r->Owner != this || r->Own.frame() != FSpeedFrameInterval || r->Own.accelFrame() != FAccelFrameInterval)
        return false;
    acceleration = r->Own.acceleration(t);
    return true;
}

// ---- the phases ---------------------------------------------------------------------------------------

TyufTransponderData::RyufRebuildPlan TyufTransponderData::beginRebuild(bool aCanAccessDatabase,
                                                                      std::int32_t segmentSlots)
{
    RyufRebuildPlan plan;
    if (FDataSource == dscManualData)
        return plan;
    if (FSession && FSession->Recording()) {
        Logger().LogMessage(QStringLiteral("Transponder %1 (%2): indexes are not rebuilt while the session is recorded")
                                .arg(FTPid)
                                .arg(FAthleteName));
        plan.Refused = true;
        return plan;
    }
    invalidatePositionCache();
    FCalculation.reset();

    rebuildAccelerometerIndexes();
    rebuildMUCOAccelerometerIndexes();
    rebuildMUCOGyrometerIndexes();
    rebuildMUCOMagnetometerIndexes();
    CalcFilteredAccelerometerData(cAccelerometerFilterFactor);
    rebuildHeartbeatIndexes();

    IyufdbAnalyzeDef* def = FSession ? FSession->AnalyzeDef() : nullptr;
    FCalculation = newCalculation(def, false);
    if (FCalculation) {
        FCalculation->SetTransponderID(FTPid);
        FCalculation->SetCanAccessDatabase(aCanAccessDatabase);
        FCalculation->SetTimeFrame(cRebuildTimeFrameMS);
        if (IyufdbAgilityDefinitions* agility = FSession->AgilityDefs())
            for (std::int32_t i = 0; i < agility->Count(); ++i)
                FCalculation->AddAgility(agility->GetDefinition(i));
    }

    const std::int32_t count = SampleCount();
    if (count <= 0) {
        SetSampleIdx10HzCapacity(0);
        FIndex.SetMIPCapacity(0);
        FIndex.ResetBins(0, def);
        return plan;
    }

    // Slots and rows up to the last sample (existing ones keep their contents).
    const std::int32_t L = getLastSampleTime();
    const std::int32_t slotCount = L / 100 + 1;
    SetSampleIdx10HzCapacity(slotCount);
    const std::int32_t seconds = L / 1000 + 1;
    FIndex.SetMIPCapacity(seconds);
    forEachSlot(FIndex, 0, slotCount - 1, [](std::int32_t, RyufSampleIdx10Hz& slot) {
        slot.SetOnfield(false);
        slot.LastSampleIndex = -1;
    });
    SetLiveUpdateTimestamp(slotCount * 100);
    FIndex.ResetBins(seconds, def);

    // Sample links: each slot the last sample of its 100 ms.
    bool inOrder = true;
    std::int32_t previous = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t t = sampleTime(i);
        if (t >= 0 && t / 100 < slotCount)
            FIndex.Slot(t / 100).LastSampleIndex = i;
        inOrder = inOrder && (i == 0 || t >= previous);
        previous = t;
    }

    plan.Run = true;
    plan.SamplesInOrder = inOrder;
    plan.SlotCount = slotCount;
    IyufCalculation* calc = FCalculation.get();
    plan.CalculationPath = FRole != roleBall && calc && FSession && FSession->GetDatabase() &&
                           FSession->DBAnalyzeDefinitions();
    // The replay of the calculation runs in time order: one segment.
    const std::int32_t size = plan.CalculationPath ? slotCount : std::max(1, segmentSlots);
    for (std::int32_t first = 0; first < slotCount; first += size)
        plan.Segments.emplace_back(first, std::min(slotCount, first + size) - 1);
    return plan;
}

std::int32_t TyufTransponderData::rebuildSegment(const RyufRebuildPlan& plan, std::size_t k,
                                                const std::atomic<bool>* aCancel)
{
    const std::int32_t a = plan.Segments.at(k).first;
    const std::int32_t b = plan.Segments.at(k).second;
    // Polled every cCancelCheckSlots slots: a cancel ends the segment with the slots before.
    const auto canceledAt = [aCancel](std::int32_t n) {
        return aCancel && n % cCancelCheckSlots == 0 && aCancel->load(std::memory_order_relaxed);
    };
    const std::int32_t duration = durationInMS();
    // Positions are asked for times clamped to the session: from its end on they are all one.
    const std::int32_t end = std::max(0, duration);
    const std::int32_t firstSlot = std::max(1, a);
    // The first slot of the segment (or b + 1) from which the slots start at or after `from` ms
    // (`lead` slots later).
    const auto firstFrom = [a, b](std::int64_t from, std::int32_t lead) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>((from + 99) / 100 + lead, a, std::int64_t{b} + 1));
    };
    // The slots from `still` on start at or after the session's end.
    const std::int32_t still = firstFrom(end, 0);

    // The simple path's distance step; from slot `quiet` on, a slot's sample times and the one
    // before them lie past the session's end where every speed is invalid: one position
    // throughout, so no distance, no energy and nothing of the speed.
    std::int32_t interval = FSettings ? FSettings->DistanceInterval() : 20;
    if (interval <= 0)
        interval = 20; // a step of 0 would never advance
    std::int32_t quiet = b + 1;
    if (!plan.CalculationPath) {
        const std::int64_t quietFrom =
            std::max<std::int64_t>(end, SpeedSource::invalidFrom(duration, SpeedFrameInterval(), GetUseSensorSpeed()));
        if (quietFrom < std::numeric_limits<std::int32_t>::max())
            quiet = std::max(firstSlot, firstFrom(quietFrom + interval - 1, 1));
    }

    // The memos only for a segment with slots before those.
    std::optional<PositionMemo> memo;
    std::optional<SpeedGrid> grid;
    std::optional<SpeedSource> speedMemo;
    if (a < still || (!plan.CalculationPath && firstSlot < quiet)) {
        memo.emplace(FPositions, duration);
        grid.emplace(*memo, FRole == roleBall, datasetMaxSpeed());
        speedMemo.emplace(*this, *memo, *grid, duration, datasetMaxSpeed());
    }
    SampleWalk samples(FStore, plan.SamplesInOrder);
    const auto recent = [&](std::int32_t t) {
        return std::abs(t - samples.nearestTime(t)) <= cOnFieldSampleRangeInMS;
    };

    // Positions and on-field flags of the slots (each slot also looks at the next slot's start).
    for (std::int32_t n = a; n < still; ++n) {
        const std::int32_t t = n * 100;
        const RyufCalculatedPosition p = memo->at(t);
        RyufSampleIdx10Hz& slot = FIndex.Slot(n);
        slot.XinMM = RoundClamped<std::int32_t>(p.XinM * 1000);
        slot.YinMM = RoundClamped<std::int32_t>(p.YinM * 1000);
        slot.ZinMM = RoundClamped<std::int32_t>(p.ZinM * 1000);
        slot.SetOnfield(isOnField(p) && isOnField(memo->at(t + 100)) && recent(t));
    }
    // Slots at or after the end: the position there; the quiet ones are written whole at the end.
    RyufCalculatedPosition atEnd;
    bool endOnField = false;
    if (still <= b) {
        atEnd = FPositions.Compute(end);
        endOnField = isOnField(atEnd);
    }
    const auto fromEnd = [&](std::int32_t first, std::int32_t last, bool quietSlots) {
        const std::int32_t x = RoundClamped<std::int32_t>(atEnd.XinM * 1000);
        const std::int32_t y = RoundClamped<std::int32_t>(atEnd.YinM * 1000);
        const std::int32_t z = RoundClamped<std::int32_t>(atEnd.ZinM * 1000);
        forEachSlot(FIndex, first, last, [&](std::int32_t n, RyufSampleIdx10Hz& slot) {
            slot.XinMM = x;
            slot.YinMM = y;
            slot.ZinMM = z;
            slot.SetOnfield(endOnField && recent(n * 100));
            if (quietSlots) {
                slot.CumDistanceInMM = 0;
                slot.CumEnergyConsumption = 0;
            }
        });
    };
    if (still < quiet)
        fromEnd(still, quiet - 1, false);
    if (a == 0) {
        RyufSampleIdx10Hz& s0 = FIndex.Slot(0);
        s0.CumDistanceInMM = 0;
        s0.CumHIDInMM = 0;
        s0.CumEnergyConsumption = 0;
        s0.CumSpeedIndex = 0;
        s0.CumAccelIndex = 0;
        s0.CumDecelIndex = 0;
        s0.CumHeartIndex = 0;
        s0.CumHIHBTimeMS = 0;
        s0.CumHMLDinMM = 0;
        s0.FFatigueTemporary = 0;
        s0.FFatigueChroncal = 0;
        s0.FSpeedMMS = 0;
        s0.FAcceleration = 0;
        s0.FHeartbeat = 0;
    }

    IyufCalculation* calc = FCalculation.get();
    if (plan.CalculationPath) {
        // The calculation's reads of this transponder: each position and speed computed once.
        const RebuildReadScope served(*this);
        const std::int32_t step = calc->FTimeFrame() > 0 ? calc->FTimeFrame() : cRebuildTimeFrameMS;
        std::int32_t c = 0; // next time of the replayed calculation
        for (std::int32_t n = firstSlot; n <= b; ++n) {
            if (canceledAt(n))
                return n;
            const std::int32_t e = n * 100;
            RyufSampleIdx10Hz& slot = FIndex.Slot(n);
            const RyufSampleIdx10Hz& before = FIndex.Get(n - 1);
            slot.CumDistanceInMM = before.CumDistanceInMM.load();
            slot.CumEnergyConsumption = before.CumEnergyConsumption.load();
            while (c <= e) {
                calc->ProcessTimeFrame(c, false);
                c += step;
            }
            // The slot as the live update writes it, keeping the position and the live time stamp.
            const std::int32_t x = slot.XinMM, y = slot.YinMM, z = slot.ZinMM;
            const std::int32_t live = LiveUpdateTimestamp();
            FIndex.WriteSlot(*calc, e);
            slot.XinMM = x;
            slot.YinMM = y;
            slot.ZinMM = z;
            SetLiveUpdateTimestamp(live);
            if (n % 10 == 0)
                FIndex.WriteSecond(*calc, e);
        }
        return b + 1;
    }

    // The simple path: the distance and energy each slot adds (summed into running totals at the
    // end), and the speed, acceleration and heart rate of the slot's last valid sample time.
    if (firstSlot < quiet) {
        PositionMemo& positions = *memo;
        SpeedSource& speeds = *speedMemo;
        const bool showSpikes = datasetShowHBSpikes();
        // Sample times run over every multiple of the interval; the first one after the previous slot.
        std::int32_t tau = ((firstSlot - 1) * 100 / interval + 1) * interval;
        RyufCalculatedPosition prev = positions.at(tau - interval);
        bool prevOn = isOnField(prev);
        for (std::int32_t n = firstSlot; n < quiet; ++n) {
            if (canceledAt(n))
                return n;
            const std::int32_t e = n * 100;
            RyufSampleIdx10Hz& slot = FIndex.Slot(n);
            std::int32_t distance = 0;
            std::int32_t energy = 0;
            for (; tau <= e; tau += interval) {
                const RyufCalculatedPosition q = positions.at(tau);
                const bool qOn = isOnField(q);
                if (qOn && prevOn) {
                    const double d = std::hypot(q.XinM - prev.XinM, q.YinM - prev.YinM);
                    if (d / (interval / 1000.0) < cMaxDistanceSpeed)
                        distance = static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(distance) +
                            static_cast<std::uint32_t>(RoundClamped<std::int32_t>(d * 1000)));
                }
                bool valid = false;
                const double speed = speeds.speed(tau, valid);
                if (valid) {
                    const double accel = speeds.acceleration(tau);
                    slot.FSpeedMMS = RoundClamped<std::uint16_t>(speed * 1000);
                    slot.FAcceleration = RoundClamped<std::int16_t>(accel * 1000);
                    if (n > 12 && FRole != roleBall) {
                        slot.FHeartbeat = RoundClamped<std::uint16_t>(calcHeartbeat(tau, showSpikes) * 100);
                        energy = static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(energy) +
                            static_cast<std::uint32_t>(RoundClamped<std::int32_t>(
                                calcEnergy(speed, accel, cSimpleEnergyCostFactor) * interval / 1000.0 *
                                FAthleteWeight)));
                    }
                }
                prevOn = qOn;
                prev = q;
            }
            slot.CumDistanceInMM = distance;
            slot.CumEnergyConsumption = energy;
        }
    }
    if (quiet <= b)
        fromEnd(quiet, b, true);
    return b + 1;
}

void TyufTransponderData::endRebuild(const RyufRebuildPlan& plan, std::int32_t aCompletedSlots)
{
    const std::int32_t completed =
        aCompletedSlots < 0 ? plan.SlotCount : std::min(aCompletedSlots, plan.SlotCount);
    if (!plan.CalculationPath) {
        // What each slot added, summed into running totals (with the 32-bit wrap of the totals).
        if (completed > 1) {
            auto distance = static_cast<std::uint32_t>(FIndex.Get(0).CumDistanceInMM.load());
            auto energy = static_cast<std::uint32_t>(FIndex.Get(0).CumEnergyConsumption.load());
            forEachSlot(FIndex, 1, completed - 1, [&](std::int32_t, RyufSampleIdx10Hz& slot) {
                distance += static_cast<std::uint32_t>(slot.CumDistanceInMM.load());
                energy += static_cast<std::uint32_t>(slot.CumEnergyConsumption.load());
                slot.CumDistanceInMM = static_cast<std::int32_t>(distance);
                slot.CumEnergyConsumption = static_cast<std::int32_t>(energy);
            });
        }
    }
    if (IyufCalculation* calc = FCalculation.get())
        calc->Finalize();
    if (completed < plan.SlotCount) {
        // A stopped rebuild: the index ends with the last slot computed; laps stay as they were.
        SetLiveUpdateTimestamp(std::max(0, completed - 1) * 100);
        return;
    }
    RecalculateLapsAndSectors();
}

bool TyufTransponderData::rebuildIndexes(bool aCanAccessDatabase)
{
    if (FDataSource == dscManualData)
        return true;
    // The live update waits for the rebuild (and a rebuild for a live update that runs).
    std::lock_guard<TyufRankedSharedMutex> live(FIndex.RunLock());
    struct Flag {
        TyufLiveIndex& index;
        explicit Flag(TyufLiveIndex& i) : index(i) { index.SetRebuilding(true); }
        ~Flag() { index.SetRebuilding(false); }
    } flag(FIndex);
    const RyufRebuildPlan plan = beginRebuild(aCanAccessDatabase);
    if (plan.Refused)
        return false;
    if (!plan.Run)
        return true;
    for (std::size_t k = 0; k < plan.Segments.size(); ++k)
        rebuildSegment(plan, k);
    endRebuild(plan);
    return true;
}

} // namespace yuf
