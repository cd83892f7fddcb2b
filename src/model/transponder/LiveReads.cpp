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
