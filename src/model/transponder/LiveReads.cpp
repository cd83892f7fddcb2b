#include "model/transponder/LiveReads.h"

#include "model/transponder/SpeedFigures.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"

#include <memory>

namespace yuf {

namespace {

// This thread's reads: taken at its first run and kept for the next ones.
thread_local std::unique_ptr<TyufLiveReads> tReads;
thread_local TyufLiveReads* tOpen = nullptr;

} // namespace

TyufLiveReads* TyufLiveReads::Current()
{
    return tOpen;
}

bool TyufLiveReads::Open(TyufTransponderData& tp, std::int32_t lastSampleTime)
{
    if (tOpen)
        return false;
    if (!tReads)
        tReads = std::make_unique<TyufLiveReads>();
    TyufLiveReads& r = *tReads;
    r.FOwner = &tp;
    ++r.FRun;
    r.FLastSampleTime = lastSampleTime;
    r.FGravity = RyufGravityCursor{};
    r.FHeart.Reset();
    tOpen = &r;
    return true;
}

void TyufLiveReads::Close()
{
    if (tOpen) {
        tOpen->FOwner = nullptr;
        tOpen = nullptr;
    }
}

const RyufCalculatedPosition& TyufLiveReads::Position(std::int32_t t)
{
    PositionEntry& e = FPositions[slotOf<cPositions>(t)];
    if (e.run != FRun || e.t != t) {
        e.p = FOwner->Positions().Position(t);
        e.t = t;
        e.run = FRun; // only once computed: a position that raised is asked again
    }
    return e.p;
}

const TyufLiveReads::Step& TyufLiveReads::StepBetween(std::int32_t a, const RyufCalculatedPosition& p, std::int32_t b,
                                                      const RyufCalculatedPosition& q, bool ball, std::int32_t maxSpeed)
{
    StepEntry& e = FSteps[slotOf<cSteps>(b)];
    if (e.run != FRun || e.a != a || e.b != b || e.maxSpeed != maxSpeed || e.ball != ball) {
        Step s;
        s.usable = SpeedPairUsable(p, q);
        if (s.usable)
            s.added = SpeedStepAdded(DistanceBetweenPos(p, q), ball, maxSpeed, s.used);
        e.step = s;
        e.a = a;
        e.b = b;
        e.maxSpeed = maxSpeed;
        e.ball = ball;
        e.run = FRun;
    }
    return e.step;
}

void TyufLiveReads::fillGridPoint(GridPoint& e, std::int32_t g)
{
    e.onField = Position(g).OnField;
    e.g = g;
    e.stepKnown = false;
    e.run = FRun; // only once computed: a position that raised is asked again
}

double TyufLiveReads::WindowSum(std::int32_t first, std::int32_t last, bool ball, std::int32_t maxSpeed, bool& anyUsed)
{
    // The grid's steps hold for one set of rules a run (a transponder's do not change in a run).
    if (FGridRun != FRun) {
        FGridRun = FRun;
        FGridBall = ball;
        FGridMaxSpeed = maxSpeed;
    }
    const bool gridSteps = FGridBall == ball && FGridMaxSpeed == maxSpeed;
    double sum = 0;
    bool used = false;
    // The previous point on the field, if any.
    bool havePrev = Position(first).OnField;
    std::int32_t prevTime = first;
    // The step from the previous point to time t (the reference to a position holds until the
    // next Position call, so the previous one is copied first).
    const auto stepTo = [&](std::int32_t t) -> const Step& {
        const RyufCalculatedPosition p = Position(prevTime);
        return StepBetween(prevTime, p, t, Position(t), ball, maxSpeed);
    };
    const auto add = [&](const Step& s) {
        if (s.usable) {
            sum += s.added;
            used = used || s.used;
        }
    };
    std::int32_t g = ((first + 25) + 49) / 50 * 50;
    if (first + 25 < 0)
        g = 0;
    const std::int32_t end = last - 25;
    bool onGrid = false; // the previous point is a grid point
    for (std::uint32_t k = static_cast<std::uint32_t>(g / 50) % cGridPoints; g < end;
         g += 50, k = (k + 1) % cGridPoints) {
        GridPoint& e = FGrid[k];
        if (e.run != FRun || e.g != g)
            fillGridPoint(e, g);
        if (!e.onField)
            continue;
        if (onGrid && gridSteps) {
            // The grid point's own step. One that is not usable or does not count adds 0, which
            // leaves the sum as it is (a sum of steps is never -0).
            if (!e.stepKnown) {
                const Step& s = stepTo(g);
                e.add = s.usable ? s.added : 0.0;
                e.used = s.usable && s.used;
                e.stepKnown = true;
            }
            sum += e.add;
            used = used || e.used;
        } else if (havePrev) {
            add(stepTo(g)); // from the window's first time, or with other rules
        }
        havePrev = true;
        onGrid = true;
        prevTime = g;
    }
    if (havePrev && Position(last).OnField)
        add(stepTo(last));
    anyUsed = used;
    return sum;
}

bool TyufLiveReads::FoundSpeed(std::int32_t t, std::int32_t frame, std::int32_t last, bool ball, std::int32_t maxSpeed,
                               double& speed, bool& valid) const
{
    const SpeedEntry& e = FSpeeds[speedSlot(t, frame)];
    if (e.run != FRun || e.t != t || e.frame != frame || e.last != last || e.maxSpeed != maxSpeed || e.ball != ball)
        return false;
    speed = e.speed;
    valid = e.valid;
    return true;
}

void TyufLiveReads::KeepSpeed(std::int32_t t, std::int32_t frame, std::int32_t last, bool ball, std::int32_t maxSpeed,
                              double speed, bool valid)
{
    FSpeeds[speedSlot(t, frame)] = SpeedEntry{FRun, t, frame, last, maxSpeed, ball, valid, speed};
}

// ---- the scope of the transponder -------------------------------------------------------------------

TyufTransponderData::LiveReadScope::LiveReadScope(TyufTransponderData& tp, std::int32_t lastSampleTime)
    : FOpened(TyufLiveReads::Open(tp, lastSampleTime))
{
}

TyufTransponderData::LiveReadScope::~LiveReadScope()
{
    if (FOpened)
        TyufLiveReads::Close();
}

TyufLiveReads* TyufTransponderData::liveReads() const
{
    TyufLiveReads* r = TyufLiveReads::Current();
    return r && r->Serves(this) ? r : nullptr;
}

double TyufTransponderData::calcHeartbeat(std::int32_t t, bool showSpikes)
{
    TyufLiveReads* live = liveReads();
    return FHeartRate.Value(t, showSpikes, live ? &live->Heart() : nullptr);
}

double TyufTransponderData::calcLowPassGrav(std::int32_t t)
{
    TyufLiveReads* live = liveReads();
    return FMotion.calcLowPassGrav(t, live ? &live->Gravity() : nullptr);
}

} // namespace yuf
