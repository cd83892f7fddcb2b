#pragma once
// What one run of a transponder's live update reads again and again, computed once for the run:
// the positions of the speed windows, the step between two neighbouring points of a window, where
// the accelerometer's gravity filter stood after the previous window, and the heart-rate samples.
//
// A live run advances the calculation a slot at a time in 10 ms steps; every step asks the speed
// over a window of a second or two and the acceleration from two more such windows, so each
// position of the 50 ms grid was asked some hundred times a run, each time through the position
// cache (or computed again within the newest second, which the cache does not keep). Here each is
// asked once, with the same call as before (calcPosition), and every window sums the same values
// in the same order, so the answers are the ones the figures give without it.
//
// One per thread, reused from run to run: a run opens it for one transponder
// (TyufTransponderData::LiveReadScope) and what an earlier run kept is forgotten at once (every
// entry carries the run it was computed in). Only the transponder's own calls on this thread are
// served; its samples do not move while it is open (the live update lock).

#include "model/transponder/HeartRate.h"
#include "model/transponder/MotionSensors.h"
#include "shared/types/Records.h"

#include <array>
#include <cstdint>

namespace yuf {

class TyufTransponderData;

class TyufLiveReads {
public:
    // What one step of a speed window adds: the pair of positions may be used (SpeedPairUsable),
    // and then the distance it adds and whether it counts (SpeedStepAdded).
    struct Step {
        bool usable = false;
        bool used = false;
        double added = 0;
    };

    // The reads of this thread, nullptr when no run is open; Serves: open for this transponder.
    static TyufLiveReads* Current();
    bool Serves(const TyufTransponderData* tp) const { return FOwner == tp; }

    // Opens a run for the transponder on this thread with the time of its newest sample (false,
    // and nothing changes, when one is open already); Close ends it.
    static bool Open(TyufTransponderData& tp, std::int32_t lastSampleTime);
    static void Close();

    // The transponder's position at t (its solver's, through the cache), asked once a run. The
    // reference holds until the next call.
    const RyufCalculatedPosition& Position(std::int32_t t);
    // The time of the newest sample when the run began (the acceleration's window ends there).
    std::int32_t LastSampleTime() const { return FLastSampleTime; }
    // The step from position p at time a to position q at time b (of the run's positions) with
    // the ball's rules or an athlete's with the maximum speed.
    const Step& StepBetween(std::int32_t a, const RyufCalculatedPosition& p, std::int32_t b,
                            const RyufCalculatedPosition& q, bool ball, std::int32_t maxSpeed);
    // A window's speed (calcSpeed) as computed earlier in the run: the window from t - frame to
    // last, with the ball's rules or an athlete's with the maximum speed. Found: its speed and
    // validity; otherwise KeepSpeed stores them once computed.
    bool FoundSpeed(std::int32_t t, std::int32_t frame, std::int32_t last, bool ball, std::int32_t maxSpeed,
                    double& speed, bool& valid) const;
    void KeepSpeed(std::int32_t t, std::int32_t frame, std::int32_t last, bool ball, std::int32_t maxSpeed,
                   double speed, bool valid);
    // The sum of a speed window's steps as calcSpeed adds them: the positions at the window's
    // first time, at the 50 ms grid points g with first + 25 <= g < last - 25 and at its last
    // time, in that order; each step between neighbours on the field that is usable adds what it
    // adds. anyUsed: whether a step counts. A grid point's step from the grid point on the field
    // before it is the same in every window that holds both, so it is computed once a run and the
    // windows read it from a row of the run's grid points.
    double WindowSum(std::int32_t first, std::int32_t last, bool ball, std::int32_t maxSpeed, bool& anyUsed);
    // Where the gravity filter stood after the run's previous window (calcLowPassGrav).
    RyufGravityCursor& Gravity() { return FGravity; }
    // The heart-rate samples the run's windows read (calcHeartbeat).
    TyufHeartRateMemo& Heart() { return FHeart; }

private:
    // Prime sizes: times a multiple of 10 ms apart fall on different entries within 5 s
    // (positions) and 2.5 s (steps), more than a run's windows span.
    static constexpr std::uint32_t cPositions = 509;
    static constexpr std::uint32_t cSteps = 251;
    // A run's steps ask a few dozen windows, of two or three frames.
    static constexpr std::uint32_t cSpeeds = 127;

    struct PositionEntry {
        std::uint64_t run = 0;
        std::int32_t t = 0;
        RyufCalculatedPosition p;
    };
    struct StepEntry {
        std::uint64_t run = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int32_t maxSpeed = 0;
        bool ball = false;
        Step step;
    };
    struct SpeedEntry {
        std::uint64_t run = 0;
        std::int32_t t = 0;
        std::int32_t frame = 0;
        std::int32_t last = 0;
        std::int32_t maxSpeed = 0;
        bool ball = false;
        bool valid = false;
        double speed = 0;
    };
    // A grid point of the run (time g = 50 i): on the field or not, and once asked the step to it
    // from the grid point on the field before it.
    struct GridPoint {
        std::uint64_t run = 0;
        std::int32_t g = 0;
        bool onField = false;
        bool stepKnown = false;
        bool used = false; // the step counts
        double add = 0;    // what the step adds (0 when it is not usable)
    };
    static constexpr std::uint32_t cGridPoints = 256; // 12.8 s, more than a run's windows span
    // Entry e becomes grid point g of this run.
    void fillGridPoint(GridPoint& e, std::int32_t g);

    static std::uint32_t speedSlot(std::int32_t t, std::int32_t frame)
    {
        return (static_cast<std::uint32_t>(t) + 3u * static_cast<std::uint32_t>(frame)) % cSpeeds;
    }

    // Any time has its entry (a negative one too); the entry says which time it holds.
    template <std::uint32_t Size>
    static std::uint32_t slotOf(std::int32_t t)
    {
        return static_cast<std::uint32_t>(t) % Size;
    }

    TyufTransponderData* FOwner = nullptr;
    std::uint64_t FRun = 0; // entries of other runs are empty
    std::int32_t FLastSampleTime = 0;
    RyufGravityCursor FGravity;
    TyufHeartRateMemo FHeart;
    std::array<PositionEntry, cPositions> FPositions{};
    std::array<StepEntry, cSteps> FSteps{};
    std::array<SpeedEntry, cSpeeds> FSpeeds{};
    std::array<GridPoint, cGridPoints> FGrid{};
    // The ball's rules and the maximum speed of the grid's steps in this run.
    bool FGridBall = false;
    std::int32_t FGridMaxSpeed = 0;
    std::uint64_t FGridRun = 0;
};

} // namespace yuf
