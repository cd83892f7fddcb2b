#pragma once
// The positions of one transponder: the five position algorithms over its sample store, the
// position cache, the pinned temporary position, averaged positions, and the speed, acceleration
// and distance that the samples carry themselves.
//
// Threads: positions are asked on any thread (main thread, recorder's updater thread, rebuild
// tasks). The cache and the pinned position are guarded by the cache lock, taken only to test and
// copy an entry and to store one; the algorithm runs outside it, so two threads may compute the
// same time and store the same result. The algorithm, sensitivity and weight table change on the
// main thread only while no other thread asks.

#include "model/transponder/ChunkedStore.h"
#include "model/transponder/PositionCache.h"
#include "model/transponder/SampleIdx10Hz.h"
#include "model/transponder/SampleStore.h"
#include "model/core/LockRanks.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"
#include "shared/util/Utils.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace yuf {

class IyufDatasetSession;
class IyufDatasetSettings;
class TyufDatasetStatistics;

class TyufPositionSolver {
public:
    // index: the 100 ms index, whose sample links the linear interpolation starts from.
    // session, settings and statistics may be nullptr (a transponder without dataset).
    TyufPositionSolver(const TyufSampleStore& store, const TyufChunkedStore<RyufSampleIdx10Hz>& index,
                       IyufDatasetSession* session, IyufDatasetSettings* settings, TyufDatasetStatistics* statistics);
    TyufPositionSolver(const TyufPositionSolver&) = delete;
    TyufPositionSolver& operator=(const TyufPositionSolver&) = delete;

    // The transponder id the positions carry, and whether the transponder is a ball (a ball's
    // weighted positions skip the speed check).
    void SetIdentity(std::int32_t tpID, bool ball)
    {
        FTPid = tpID;
        FBall = ball;
    }

    // ---- algorithm and weights
    TyufPositionAlgorithm Algorithm() const { return FAlgorithm; }
    // Stores the algorithm, refills the weight table and binds the algorithm.
    void SetAlgorithm(TyufPositionAlgorithm v);
    std::int32_t Sensitivity() const { return FSensitivity; }
    // Stores the sensitivity and refills the Gaussian table of WeightedAveragePosition; the
    // algorithm's weight table follows at the next SetAlgorithm.
    void SetSensitivity(std::int32_t v);
    // Weight of a sample dt ms from the wanted time (0 beyond +-999 ms).
    double Weight(std::int32_t dt) const
    {
        if (dt < -TyufPositionWeightArray::cRange || dt > TyufPositionWeightArray::cRange)
            return 0;
        return FWeights[dt];
    }

    // ---- positions
    // Session duration that times are clamped to: the dataset's, or the last sample's time
    // without one.
    std::int32_t DurationInMS() const;
    // Position at session time t by the algorithm, through the cache: the pinned position when it
    // is pinned at t; t clamped to 0 .. duration; positions of the last second before the duration
    // are not cached while the session is recorded.
    RyufCalculatedPosition Position(std::int32_t t);
    // The algorithm's position at t (already clamped), without cache, pin or lock.
    RyufCalculatedPosition Compute(std::int32_t t) const
    {
        RyufCalculatedPosition p = (this->*FFunction)(t);
        p.TransponderID = FTPid;
        return p;
    }
    // The linear interpolation's ends for a stretch of times: every (clamped) time from Lo to Hi
    // interpolates between the same two averaged samples, so a time of it costs a few operations.
    struct LinearSpan {
        std::int64_t Lo = 1, Hi = 0; // no time
        bool Valid = false;          // false: no position
        bool Averaged = false;       // the ends were averaged over UsedSamples samples
        std::int32_t UsedSamples = 0;
        double Bx = 0, By = 0, Bz = 0, Ax = 0, Ay = 0, Az = 0;
        std::int64_t Bt = 0, At = 0;
    };
    // Compute(t) for times near one another: the linear interpolation takes the ends from span
    // when it holds t (and renews span when it does not); the other algorithms compute each time.
    RyufCalculatedPosition ComputeNear(std::int32_t t, LinearSpan& span) const
    {
        RyufCalculatedPosition p =
            FFunction == &TyufPositionSolver::linear ? linearNear(t, span) : (this->*FFunction)(t);
        p.TransponderID = FTPid;
        return p;
    }
    // The pinned position when it is pinned at t (true); a pin for another time is dropped.
    bool Pinned(std::int32_t t, RyufCalculatedPosition& out);
    // Pins (x, y) in metres at time t until a position for another time is asked.
    void Pin(std::int32_t t, double x, double y);
    // Empties the cache.
    void Invalidate();
    // Asks the processor for the cache lines of the times from `from` to `to` (t >= 0) in steps of
    // `step` (nothing changes): the live update asks for those of the steps it is about to take.
    void PrefetchCache(std::int32_t from, std::int32_t to, std::int32_t step) const;
    // Plain average of the samples from start to stop.
    RyufCalculatedPosition LongAveragePosition(std::int32_t start, std::int32_t stop) const;
    // The weighted average at t (clamped like Position) with the Gaussian weights of the
    // sensitivity, whatever the algorithm and its table; the cache and the pinned position are
    // neither read nor stored. False, with a missing position, when no usable sample lies within a
    // second of t.
    bool WeightedAveragePosition(std::int32_t t, RyufCalculatedPosition& out) const;

    // ---- what the samples carry
    // Speed by the algorithm's variant: last known and closest known interpolate, linear
    // interpolation averages, the weighted algorithms weigh; raises for posUnknown.
    double SpeedRAW(std::int32_t t, bool& valid) const;
    double SpeedRAWLastknown(std::int32_t t, bool& valid) const;
    double SpeedRAWLinear(std::int32_t t, bool& valid) const;
    double SpeedRAWGaussian(std::int32_t t, bool& valid) const;
    double AccelerationRAW(std::int32_t t, bool& valid) const;
    // Distance (m) from the samples' cumulative distance.
    double DistanceRAW(std::int32_t start, std::int32_t end) const;

    std::size_t AllocatedBytes() const;
    TyufRankedMutex& CacheLock() const { return FCacheLock; }

private:
    using Function = RyufCalculatedPosition (TyufPositionSolver::*)(std::int32_t) const;

    bool recording() const;
    RyufCalculatedPosition samplePosition(std::int32_t i) const;
    // The five algorithms (t already clamped); each returns a position with its valid flag.
    RyufCalculatedPosition lastKnown(std::int32_t t) const;
    RyufCalculatedPosition closestKnown(std::int32_t t) const;
    RyufCalculatedPosition linear(std::int32_t t) const;
    RyufCalculatedPosition linearNear(std::int32_t t, LinearSpan& span) const;
    LinearSpan linearSpan(std::int32_t t2) const;
    RyufCalculatedPosition weighted(std::int32_t t) const { return weightedBy(t, FWeights); }
    RyufCalculatedPosition weightedBy(std::int32_t t, const TyufPositionWeightArray& weights) const;
    RyufCalculatedPosition weightedSportVU(std::int32_t t) const;
    template <typename ValueOf>
    double interpolateAround(std::int32_t t, bool& valid, ValueOf valueOf) const;

    const TyufSampleStore& FStore;
    const TyufChunkedStore<RyufSampleIdx10Hz>& FSlots;
    IyufDatasetSession* FSession;
    IyufDatasetSettings* FSettings;
    TyufDatasetStatistics* FStatistics;
    std::int32_t FTPid = 0;
    bool FBall = false;

    TyufPositionAlgorithm FAlgorithm = posLastKnown;
    std::int32_t FSensitivity = 0;
    TyufPositionWeightArray FWeights;
    // The weighted average's table of FSensitivity, shared by every solver of that sensitivity.
    std::shared_ptr<const TyufPositionWeightArray> FAverageWeights;
    Function FFunction = &TyufPositionSolver::lastKnown;

    mutable TyufRankedMutex FCacheLock{TyufLockRank::PositionCache};
    TyufPositionCacheStore FCache;       // guarded by FCacheLock
    std::int32_t FCacheNewest = -1;      // the newest time stored in the cache (guarded by FCacheLock)
    RyufCalculatedPosition FTempPosition; // guarded by FCacheLock
};

} // namespace yuf
