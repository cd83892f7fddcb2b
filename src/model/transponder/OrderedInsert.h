#pragma once
// Helpers that keep a time-ordered store in order when a sample arrives later than a newer one:
// the sample goes after every stored sample at or before its time, the later ones move up by one,
// and the index slots that point at moved samples follow them.
//
// Moving published elements is only safe while no other thread reads the store: callers hold the
// transponder's live update lock (which the recorder's updater thread holds while it reads).

#include "model/transponder/ChunkedStore.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

// Index at which a sample of time t goes among samples 0..count-1 (ascending times): the first
// sample later than t.
template <typename Store, typename TimeOf>
std::int32_t orderedInsertPosition(const Store&, std::int32_t count, std::int32_t t, TimeOf timeOf)
{
    std::int32_t lo = 0, hi = count; // first index in [lo, hi) with time > t
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (timeOf(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Moves samples p..count-1 up by one and writes v at p (the caller publishes count + 1).
template <typename T, int B>
void insertIntoStore(TyufChunkedStore<T, B>& store, std::int32_t count, std::int32_t p, const T& v)
{
    for (std::int32_t i = count; i > p; --i)
        store.at(i) = store.get(i - 1);
    store.at(p) = v;
}

// Follows an insertion at sample index p into a slot index (slot k holds a sample index or -1):
// slots first..last that point at p or later move up by one; slot first (the slot of the new
// sample) points at the new sample unless it already points at a later sample of that slot. With
// fillGaps (indexes whose empty slots hold the previous sample), slots after first that point
// before p point at the new sample, which is now the last one before them.
template <typename SlotRef>
void followInsertion(std::int32_t first, std::int32_t last, std::int32_t p, bool fillGaps, SlotRef slot)
{
    for (std::int32_t k = first; k <= last; ++k) {
        TyufRelaxed<std::int32_t>& s = slot(k);
        const std::int32_t v = s;
        if (v >= p)
            s = v + 1;
        else if (k == first || (fillGaps && v >= 0))
            s = p;
    }
}

} // namespace yuf
