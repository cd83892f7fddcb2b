#pragma once
// The packed position samples of one transponder, in time order: storage, the searches by time
// and the in-order insert of a late sample.
//
// Threads: one writer (the recording thread) appends, other threads read. Samples never move in
// memory (chunked storage) and the count is published after the samples it covers. Moving samples
// (InsertInOrder, editing) is for a writer that has made sure no other thread reads: the
// transponder holds its live update lock for it.

#include "model/transponder/ChunkedStore.h"
#include "model/transponder/RawSample.h"

#include <cstddef>
#include <cstdint>

namespace yuf {

class TyufSampleStore {
public:
    // Growth step of the reported capacity (memory is taken as samples arrive).
    static constexpr std::int32_t cCapacityStep = 500000;

    std::int32_t Count() const { return FSamples.count(); }
    std::int32_t Capacity() const { return FSamples.capacity(); }
    // Publishes n samples as in use (a reader of stored records fills them first).
    void SetCount(std::int32_t n) { FSamples.setCount(n); }
    // Capacity becomes n; samples beyond n are lost (the count is not changed).
    void SetCapacity(std::int32_t n) { FSamples.setCapacity(n); }
    // Sample i (no range check against the count).
    RyufRawSample& At(std::int32_t i) { return FSamples.at(i); }
    const RyufRawSample& Get(std::int32_t i) const { return FSamples.get(i); }

    // Time of sample i with i clamped to the samples in use; -1 when the store is empty.
    std::int32_t Time(std::int32_t i) const;
    std::int32_t LastTime() const { return Time(Count() - 1); }

    // Sample at or before t whose successor is after t (the last one when t is at or after it);
    // -1 when t lies before the first sample or the store is empty.
    std::int32_t IndexAt(std::int32_t t) const;
    // The sample at or before t, or -1 when there is none or it lies more than range ms before t.
    std::int32_t LastIndexBefore(std::int32_t t, std::int32_t range) const;
    // The first sample after t within range ms, or -1. Count (one past the end) when t is at or
    // after the last sample and range >= 0: callers bound or clamp.
    std::int32_t FirstIndexAfter(std::int32_t t, std::int32_t range) const;
    // Samples after start up to and including end (never below 0).
    std::int32_t CountBetween(std::int32_t start, std::int32_t end) const;

    // Writes the sample after the last one in use, raising the capacity by the step when the store
    // is full, without publishing it (SetCount); returns its index.
    std::int32_t WriteNext(const RyufRawSample& sample);
    // Puts a sample that is older than the newest one after every stored sample at or before its
    // time (the later ones move up by one) and publishes the new count; returns its index. Only
    // while no other thread reads the store.
    std::int32_t InsertInOrder(const RyufRawSample& sample);
    // Count and capacity 0, memory freed; only while no other thread uses the store.
    void Clear() { FSamples.clear(); }

    std::size_t AllocatedBytes() const { return FSamples.allocatedBytes(); }
    // The chunks themselves, for the record stream and editing (moving a range to another store).
    const TyufChunkedStore<RyufRawSample>& Storage() const { return FSamples; }
    TyufChunkedStore<RyufRawSample>& Storage() { return FSamples; }

private:
    TyufChunkedStore<RyufRawSample> FSamples;
};

} // namespace yuf
