/*
 * Finds samples by time and adds new ones, either after the last or at their place in time. The
 * lookups by time share one binary search, which relies on samples lying in time order; the range
 * limits are applied to its result. An appended sample stays outside the searches until the caller
 * publishes the count, while an insert publishes it itself.
 */
#include "model/transponder/SampleStore.h"

#include "model/transponder/OrderedInsert.h"

#include <algorithm>

namespace yuf {

namespace {

// Binary search over samples 0..count-1 for the sample i with time(i) <= t and either i the last
// sample or t < time(i+1). -1 when t lies before the first sample or count is 0.
template <typename TimeOf>
std::int32_t searchSample(std::int32_t count, std::int32_t t, TimeOf timeOf)
{
    if (count <= 0 || t < timeOf(0))
        return -1;
    std::int32_t lo = 0;
    std::int32_t hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (timeOf(mid) <= t) {
            // Among samples of equal time this settles on the last one, because its successor must
            // be strictly later.
            if (mid == count - 1 || t < timeOf(mid + 1))
                return mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1; // samples out of time order
}

} // namespace

std::int32_t TyufSampleStore::Time(std::int32_t i) const
{
    const std::int32_t count = Count();
    if (count <= 0)
        return -1;
    i = std::clamp(i, 0, count - 1);
    return FSamples.get(i).TimeStampInMS();
}

std::int32_t TyufSampleStore::IndexAt(std::int32_t t) const
{
    return searchSample(Count(), t, [this](std::int32_t i) { return FSamples.get(i).TimeStampInMS(); });
}

std::int32_t TyufSampleStore::LastIndexBefore(std::int32_t t, std::int32_t range) const
{
    // The search's last probes lie in one chunk (positions ask it for every time they compute).
    TyufChunkedStore<RyufRawSample>::Reader reader(FSamples);
    auto timeOf = [&reader](std::int32_t i) { return reader.get(i).TimeStampInMS(); };
    const std::int32_t i = searchSample(Count(), t, timeOf);
    if (i < 0)
        return -1;
    // Widened to 64 bits so that t - range cannot overflow for extreme arguments.
    if (static_cast<std::int64_t>(timeOf(i)) < static_cast<std::int64_t>(t) - range)
        return -1;
    return i;
}

std::int32_t TyufSampleStore::FirstIndexAfter(std::int32_t t, std::int32_t range) const
{
    const std::int32_t count = Count();
    if (count <= 0)
        return -1;
    auto timeOf = [this](std::int32_t i) { return FSamples.get(i).TimeStampInMS(); };
    const std::int32_t first = timeOf(0);
    if (t < first)
        return static_cast<std::int64_t>(first) - range < t ? 0 : -1;
    const std::int32_t i = searchSample(count, t, timeOf);
    if (i < 0)
        return -1;
    // After the last sample there is no successor; its own time passes the range test when range
    // is 0 or more, which yields the count as index.
    const std::int32_t next = i == count - 1 ? timeOf(i) : timeOf(i + 1);
    if (static_cast<std::int64_t>(t) + range < next)
        return -1;
    return i + 1;
}

std::int32_t TyufSampleStore::CountBetween(std::int32_t start, std::int32_t end) const
{
    if (Count() <= 0)
        return 0;
    const std::int32_t first = FirstIndexAfter(start, end - start);
    if (first < 0)
        return 0;
    // With samples at 100, 200 and 300, start 100 and end 300 give first 1 and last 2, so 2. With
    // start 300 and end 400 first is 3 and last is 2, so 0. A last of -1 also ends at 0.
    return std::max(0, LastIndexBefore(end, end - start) - first + 1);
}

std::int32_t TyufSampleStore::WriteNext(const RyufRawSample& sample)
{
    const std::int32_t count = FSamples.count();
    if (count >= FSamples.capacity())
        FSamples.setCapacity(FSamples.capacity() + cCapacityStep);
    FSamples.at(count) = sample;
    // Until SetCount runs, another call would write to this same index again.
    return count;
}

std::int32_t TyufSampleStore::InsertInOrder(const RyufRawSample& sample)
{
    const std::int32_t count = FSamples.count();
    if (count >= FSamples.capacity())
        FSamples.setCapacity(FSamples.capacity() + cCapacityStep);
    auto timeOf = [this](std::int32_t i) { return FSamples.get(i).TimeStampInMS(); };
    const std::int32_t p = orderedInsertPosition(FSamples, count, sample.TimeStampInMS(), timeOf);
    insertIntoStore(FSamples, count, p, sample);
    // Published last, when the later samples have moved up and the new one is in place.
    FSamples.setCount(count + 1);
    return p;
}

} // namespace yuf
