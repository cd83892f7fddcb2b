#pragma once
// The session dataset's statistics of the position computation: position-cache requests and hits,
// and how many positions the weighted and interpolating algorithms computed with how many samples.
//
// Every thread counts into a slot of its own (found through a thread-local look-up, written only
// by that thread), and the read-outs sum the slots, so that rebuilds on many threads never share
// a counter. The cache counters halve when a thread's requests pass 2000, so each slot keeps the
// recent hit rate of its thread.

#include "model/core/LockRanks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufDatasetStatistics {
public:
    TyufDatasetStatistics();
    ~TyufDatasetStatistics();
    TyufDatasetStatistics(const TyufDatasetStatistics&) = delete;
    TyufDatasetStatistics& operator=(const TyufDatasetStatistics&) = delete;

    // ---- counting (any thread)
    void addCacheHit()
    {
        Slot& s = slot();
        bump(s.Hits, 1);
    }
    // Halves both cache counters of this thread past 2000 requests, then counts one request.
    void addCacheRequest()
    {
        Slot& s = slot();
        if (s.Requests.load(std::memory_order_relaxed) > 2000) {
            s.Requests.store(s.Requests.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
            s.Hits.store(s.Hits.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
        }
        bump(s.Requests, 1);
    }
    void incGaussianCalculationCount() { bump(slot().GaussianCalculations, 1); }
    void incGaussianUsedSamplesCount(std::int32_t n) { bump(slot().GaussianUsedSamples, n); }

    // ---- read-outs: sums over every thread's slot
    std::int64_t CacheHits() const { return sum(&Slot::Hits); }
    std::int64_t CacheRequests() const { return sum(&Slot::Requests); }
    std::int64_t GaussianCalculationCount() const { return sum(&Slot::GaussianCalculations); }
    std::int64_t GaussianUsedSamplesCount() const { return sum(&Slot::GaussianUsedSamples); }
    // Hits per request, 0 without requests.
    double CacheHitRate() const;

    // ---- resets (the owner's thread; counts of other threads made meanwhile may be lost)
    void ResetCache();
    void ResetGaussian();

private:
    struct alignas(64) Slot {
        std::atomic<std::int64_t> Hits{0};
        std::atomic<std::int64_t> Requests{0};
        std::atomic<std::int64_t> GaussianCalculations{0};
        std::atomic<std::int64_t> GaussianUsedSamples{0};
    };
    // Only the slot's own thread writes it: a plain load and store, no locked add.
    static void bump(std::atomic<std::int64_t>& c, std::int64_t n)
    {
        c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    Slot& slot()
    {
        if (tLast.Owner == FId)
            return *tLast.Mine;
        return findSlot();
    }
    Slot& findSlot();
    std::int64_t sum(std::atomic<std::int64_t> Slot::*counter) const;

    struct Last {
        std::uint64_t Owner = 0;
        Slot* Mine = nullptr;
    };
    static thread_local Last tLast;

    // Never reused, so that a thread's look-up of a freed instance can never match a new one.
    const std::uint64_t FId;
    mutable TyufRankedMutex FSlotsLock{TyufLockRank::Statistics};
    std::vector<std::unique_ptr<Slot>> FSlots;
};

} // namespace yuf
