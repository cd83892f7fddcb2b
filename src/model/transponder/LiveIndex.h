#pragma once
// The live index of one transponder: the 100 ms slots (sample links, positions, speed,
// acceleration, heart rate and running totals), the per-second metabolic-power table, the bin
// indexes, and the live update that extends them from the analysis calculation.
//
// Threads: the recording thread grows the slots and links samples; the recorder's updater thread
// runs Update; other threads read. Slots and rows never move (chunked storage); their growth takes
// the growth lock. The run lock is held by each Update, by a rebuild of the index, and by a thread
// that moves stored samples, so that samples never move under a run.

#include "model/core/LockRanks.h"
#include "model/transponder/ChunkedStore.h"
#include "model/transponder/LiveRecording.h"
#include "model/transponder/SampleIdx10Hz.h"
#include "model/transponder/ZoneBins.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace yuf {

class IyufCalculation;
class IyufdbAnalyzeDef;

class TyufLiveIndex {
public:
    // Growth step of the slots (one hour).
    static constexpr std::int32_t cCapacityStep = 36000;
    // Time step of the calculation during a live recording, ms.
    static constexpr std::int32_t cLiveTimeFrameMS = 10;

    explicit TyufLiveIndex(const IyufdbAnalyzeDef* def) : FBinIndexes(def) {}
    TyufLiveIndex(const TyufLiveIndex&) = delete;
    TyufLiveIndex& operator=(const TyufLiveIndex&) = delete;

    // ---- slots
    // Slot n for reading and writing in place (no range check against the capacity). Writing
    // through it (or through the store) may change slots already computed: it renews Generation.
    RyufSampleIdx10Hz& Slot(std::int32_t n)
    {
        Touch();
        return FSlots.at(n);
    }
    const RyufSampleIdx10Hz& Get(std::int32_t n) const { return FSlots.get(n); }
    // Links slot n to a newly stored sample (the recording thread); changes nothing else.
    void LinkSample(std::int32_t n, std::int32_t sampleIndex) { FSlots.at(n).LastSampleIndex = sampleIndex; }
    // Slots allocated (not slots computed).
    std::int32_t Capacity() const { return FSlots.capacity(); }
    // Grows the slots under the growth lock by whole steps until slot n exists.
    void GrowTo(std::int32_t n);
    // Capacity becomes n (lowering frees slots: only while no other thread reads the index).
    void SetCapacity(std::int32_t n);
    // Slots and table emptied (count and capacity 0); only while no other thread uses them.
    void Clear()
    {
        Touch();
        FSlots.clear();
    }
    const TyufChunkedStore<RyufSampleIdx10Hz>& Slots() const { return FSlots; }
    TyufChunkedStore<RyufSampleIdx10Hz>& Slots()
    {
        Touch();
        return FSlots;
    }

    // Changes whenever slots up to the live time stamp may have changed other than by the live
    // update computing new ones (a rebuild, an edit, a file read, the provisional fill reaching
    // back): what a reader derived from those slots under an unchanged generation still holds.
    std::uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }
    void Touch() { FGeneration.fetch_add(1, std::memory_order_acq_rel); }

    // Slot of t bounded by the computed slots: t div 100, or the last computed slot when t lies up
    // to a second ahead of it (or always with aReturnLastIndex); -1 when none.
    std::int32_t Get10HzIndex(std::int32_t t, bool aReturnLastIndex) const;
    // The same for the slot after t, without the final capacity test.
    std::int32_t Get10HzRoundUpIndex(std::int32_t t, bool aReturnLastIndex) const;
    // Follows a sample inserted at index p: the links of slots first..last to p or later move up
    // by one, slot first links the new sample unless it already links a later one.
    void FollowInsertion(std::int32_t first, std::int32_t last, std::int32_t p);

    // ---- live state
    // Start of the last 100 ms slot that the live update completed (ms).
    std::int32_t LiveUpdateTimestamp() const { return FLiveUpdateTimestamp.load(std::memory_order_acquire); }
    void SetLiveUpdateTimestamp(std::int32_t v)
    {
        if (v < LiveUpdateTimestamp())
            Touch(); // slots beyond it will be computed again
        FLiveUpdateTimestamp.store(v, std::memory_order_release);
    }
    // The next time the live update feeds to the calculation (ms).
    std::int32_t LiveUpdateTimestampCalculator() const { return FLiveUpdateTimestampCalculator; }
    void SetLiveUpdateTimestampCalculator(std::int32_t v) { FLiveUpdateTimestampCalculator = v; }
    // Last slot filled provisionally.
    std::int32_t PreliminaryIndex() const { return FPreliminaryIndex; }
    void SetPreliminaryIndex(std::int32_t v) { FPreliminaryIndex = v; }
    bool Rebuilding() const { return FRebuilding.load(std::memory_order_acquire); }
    void SetRebuilding(bool v)
    {
        Touch();
        FRebuilding.store(v, std::memory_order_release);
        Touch();
    }

    // ---- per-second metabolic-power table (x 1000)
    std::int32_t MIPCapacity() const { return FMIPDist1Hz.capacity(); }
    // 0 outside the table.
    std::int32_t MIPDist1Hz(std::int32_t second, std::int32_t period) const;
    RyufMIPDistRow& MIPRow(std::int32_t second) { return FMIPDist1Hz.at(second); }
    // Grows the table under the growth lock by whole steps until the row of the second exists.
    void GrowMIPTo(std::int32_t second);
    void SetMIPCapacity(std::int32_t n) { FMIPDist1Hz.setCapacity(n); }
    // Called by the recording thread for each new sample time: the memory of the table row and the
    // bin samples of its second is taken now (nothing else changes), so that the updater's tick
    // never allocates it.
    void PrepareFor(std::int32_t t)
    {
        const std::int32_t second = t / 1000;
        if (second <= FPreparedSecond)
            return;
        FPreparedSecond = second;
        if (!FMIPDist1Hz.isAllocated(second))
            FMIPDist1Hz.at(second);
        FBinIndexes.Prepare(t);
    }
    // Rows in small chunks: a row a second leaves little room unused in the last chunk.
    using MIPTableStore = TyufChunkedStore<RyufMIPDistRow, 6, 11>;
    const MIPTableStore& MIPTable() const { return FMIPDist1Hz; }
    MIPTableStore& MIPTable() { return FMIPDist1Hz; }

    // ---- bin indexes
    TyufTransponderBinIndexes& BinIndexes() { return FBinIndexes; }
    const TyufTransponderBinIndexes& BinIndexes() const { return FBinIndexes; }
    // Every bin index reset to the number of seconds, with the zone counts of the definition.
    void ResetBins(std::int32_t seconds, const IyufdbAnalyzeDef* def);

    // ---- the live update (run lock held by the caller)
    // Feeds the calculation in its time steps up to the delay behind the newest sample, the
    // session duration and the round's limit, writing each slot at its start and the table and
    // bins at each second, then fills the slots up to the duration provisionally with the last
    // totals. phase (0..9) staggers the transponders over the ticks of a slot; limit is the
    // session time the round lets the calculations reach (see TyufLiveSession).
    void Update(IyufCalculation* calc, std::int32_t lastSampleTime, std::int32_t duration, std::int32_t delay,
                std::int32_t speedFrameInterval, std::int32_t phase, std::int32_t limit = cNoLimit);
    static constexpr std::int32_t cNoLimit = 0x7fffffff;
    // Whether an Update with these arguments (a calculation present, and any newest sample time up
    // to the duration) would change nothing since the last one: no time step due, no slot to fill
    // provisionally, no growth, the same delay, frame and phase, and the index not touched since
    // (Generation). Reads only what the live update itself keeps, never the samples: a transponder
    // takes a slot every 100 ms and has nothing to do in the rounds between. Assumes what a
    // recording does: the samples and the duration only grow.
    bool Idle(std::int32_t duration, std::int32_t delay, std::int32_t speedFrameInterval, std::int32_t phase,
              std::int32_t limit = cNoLimit) const;
    // Slot of time c as the live update writes it (position, totals, fatigue, speed, acceleration,
    // heart rate; the live time stamp becomes c).
    void WriteSlot(IyufCalculation& calc, std::int32_t c);
    // The table row and the bin samples of the second of time c.
    void WriteSecond(IyufCalculation& calc, std::int32_t c);
    // Temporary and chronic fatigue of slot k from the distance totals.
    void CalcFatigueAt(std::int32_t k);
    // Asks the processor for the slots CalcFatigueAt(k) reads (nothing changes).
    void PrefetchFatigueReads(std::int32_t k) const;
    // Asks the processor for what Idle reads (nothing changes): a round asks for it a few
    // transponders ahead of the one it runs.
    void PrefetchIdleState() const
    {
        __builtin_prefetch(&FLastRun);
        __builtin_prefetch(&FGeneration);
    }

    TyufRankedSharedMutex& RunLock() const { return FRunLock; }
    TyufRankedMutex& GrowthLock() const { return FGrowthLock; }
    std::size_t AllocatedBytes() const { return FSlots.allocatedBytes() + FMIPDist1Hz.allocatedBytes(); }

private:
    // Slot i bounded by the computed slots (see Get10HzIndex).
    std::int32_t boundedSlot(std::int32_t i, bool aReturnLastIndex, bool checkCapacity) const;
    // The smallest duration (and round limit) from which an Update that reached slot e may find
    // a time step to compute; the smallest duration from which it may grow or fill a slot.
    static std::int64_t stepBelow(std::int32_t e, std::int32_t delay, std::int32_t speedFrameInterval,
                                  std::int32_t phase);
    std::int64_t fillBelow(std::int32_t e) const;

    TyufChunkedStore<RyufSampleIdx10Hz> FSlots; // filled with fresh slots (RyufSampleIdx10Hz{})
    MIPTableStore FMIPDist1Hz;
    TyufTransponderBinIndexes FBinIndexes;
    std::atomic<std::int32_t> FLiveUpdateTimestamp{0};
    std::int32_t FLiveUpdateTimestampCalculator = 0;
    std::int32_t FPreliminaryIndex = 0;
    std::int32_t FPreparedSecond = -1; // recording thread
    std::atomic<bool> FRebuilding{false};
    // The generation and what the last Update with a calculation left for Idle (updater thread);
    // Idle reads nothing else of the index. Not aligned to a cache line of their own: the padding
    // would cost every transponder, idle ones included, more than the rare shared line costs.
    struct LastRun {
        std::uint64_t generation = ~std::uint64_t{0}; // none
        std::int32_t delay = 0, frame = 0, phase = 0;
        std::int64_t stepBelow = 0; // durations and limits below this find no time step
        std::int64_t fillBelow = 0; // durations below this find no growth and no slot to fill
    };
    std::atomic<std::uint64_t> FGeneration{0};
    LastRun FLastRun;
    mutable TyufRankedSharedMutex FRunLock{TyufLockRank::LiveUpdate};
    mutable TyufRankedMutex FGrowthLock{TyufLockRank::IndexGrowth};
};

} // namespace yuf
