// The never-moving chunked store: lazy chunks, fill values, stable addresses, the backward search,
// shrinking.

#include "model/transponder/ChunkedStore.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace yuf {
namespace {

TEST(ChunkedStore, CapacityReservesNothingUntilWritten)
{
    TyufChunkedStore<std::int32_t, 4> store(-1);
    store.setCapacity(500000);
    EXPECT_EQ(store.capacity(), 500000);
    EXPECT_EQ(store.allocatedBytes(), 0u);
    EXPECT_EQ(store.get(499999), -1);
    EXPECT_FALSE(store.isAllocated(0));

    store.at(20) = 7; // chunk 1 holds 16..47
    EXPECT_TRUE(store.isAllocated(16));
    EXPECT_FALSE(store.isAllocated(15));
    EXPECT_EQ(store.allocatedBytes(), 32 * sizeof(std::int32_t));
    EXPECT_EQ(store.get(20), 7);
    EXPECT_EQ(store.get(21), -1); // fill value inside an allocated chunk
}

TEST(ChunkedStore, ChunkBoundariesAndStableAddresses)
{
    TyufChunkedStore<std::int64_t, 4> store;
    std::vector<std::int64_t*> addresses;
    const std::int32_t n = 16 * 200;
    for (std::int32_t i = 0; i < n; ++i) {
        store.at(i) = i * 3;
        addresses.push_back(&store.at(i));
    }
    store.setCount(n);
    for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(store.get(i), i * 3) << i;
        ASSERT_EQ(&store.at(i), addresses[static_cast<std::size_t>(i)]) << i;
    }
    // Memory stays below twice what is used.
    EXPECT_LE(store.allocatedBytes(), 2u * n * sizeof(std::int64_t));
    // The largest index of the int32 range is addressable (last chunk).
    EXPECT_EQ(store.get(INT32_MAX), 0);
    EXPECT_THROW(store.get(-1), std::out_of_range);
}

TEST(ChunkedStore, ChunksStopGrowingAtTheMaximumSize)
{
    // However far into a long session a write lands, it allocates (and fills) one chunk of at most
    // the maximum size, so the writer's stall does not grow with the session.
    using Store = TyufChunkedStore<std::int32_t, 4, 8>;
    Store store(-1);
    const std::int32_t far = 10'000'000;
    store.setCapacity(far + 1);
    store.at(far) = 5;
    EXPECT_EQ(store.get(far), 5);
    EXPECT_EQ(store.get(far - 1), -1);
    const std::size_t page = Store::cPageSize * sizeof(std::atomic<std::int32_t*>);
    EXPECT_EQ(store.allocatedBytes(), 256 * sizeof(std::int32_t) + page);

    // Every index keeps one place across the growing and the fixed-size chunks.
    std::int64_t expectBegin = 0;
    for (std::int64_t c = 0; c < 40; ++c) {
        ASSERT_EQ(Store::chunkBegin(c), expectBegin) << c;
        ASSERT_LE(Store::chunkSize(c), 256) << c;
        expectBegin += Store::chunkSize(c);
    }
    for (std::int32_t i = 0; i < 20000; ++i)
        store.at(i) = i;
    for (std::int32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(store.get(i), i) << i;
    store.setCapacity(5000);
    EXPECT_EQ(store.get(4999), 4999);
    EXPECT_EQ(store.get(5000), -1);
    EXPECT_FALSE(store.isAllocated(far));
    store.clear();
    EXPECT_EQ(store.allocatedBytes(), 0u);
    EXPECT_EQ(store.get(INT32_MAX), -1);
}

TEST(ChunkedStore, FindLastEqualsAWalkBackOverTheElements)
{
    // Growing chunks of 16 .. 256 elements, then chunks of 256; a stretch of chunks is never
    // written, and its fill value matches in one round and not in the other.
    using Store = TyufChunkedStore<std::int32_t, 4, 8>;
    for (const std::int32_t fill : {0, 1}) {
        Store store(fill);
        store.setCapacity(4000);
        for (const std::int32_t i : {0, 15, 16, 47, 48, 300, 495, 496, 1007, 3200, 3999})
            store.at(i) = 1;
        store.at(250) = 0;
        const auto marked = [](std::int32_t v) { return v == 1; };
        for (std::int32_t from = -1; from < 4000; from += 7)
            for (const std::int32_t back : {-1, 0, 1, 15, 100, 300, 5000}) {
                const std::int32_t lowest = from - back;
                std::int32_t want = -1;
                for (std::int32_t i = from; i >= std::max(lowest, 0) && want < 0; --i)
                    if (marked(store.get(i)))
                        want = i;
                ASSERT_EQ(store.findLast(from, lowest, marked), want) << fill << " " << from << " " << lowest;
            }
    }
}

TEST(ChunkedStore, AReaderReadsWhatGetReadsInAnyOrder)
{
    // Growing and fixed-size chunks, one never written between written ones, far indexes.
    using Store = TyufChunkedStore<std::int32_t, 4, 6>;
    Store store(-1);
    store.setCapacity(5000);
    for (std::int32_t i = 0; i < 5000; ++i)
        if (i < 300 || i >= 400)
            store.at(i) = 7 * i;
    store.setCount(5000);
    Store::Reader reader(store);
    // A binary search's jumps, walks across chunk boundaries either way, the unwritten chunk and
    // back into the chunk the reader holds.
    std::vector<std::int32_t> order{2500, 1250, 625, 312, 156, 78, 117, 97, 98, 47, 48, 15, 16, 0, 4999, 350, 48};
    for (std::int32_t i = 100; i < 500; ++i)
        order.push_back(i);
    for (std::int32_t i = 500; i-- > 0;)
        order.push_back(i);
    for (const std::int32_t i : order)
        ASSERT_EQ(reader.get(i), store.get(i)) << i;
    EXPECT_EQ(reader.get(350), -1);
    EXPECT_THROW(reader.get(-1), std::out_of_range);
}

TEST(ChunkedStore, ShrinkingResetsAndFreesTheTail)
{
    TyufChunkedStore<std::int32_t, 4> store(9);
    store.setCapacity(100);
    for (std::int32_t i = 0; i < 100; ++i)
        store.at(i) = i;
    store.setCapacity(20);
    EXPECT_EQ(store.capacity(), 20);
    EXPECT_EQ(store.get(19), 19);
    EXPECT_EQ(store.get(20), 9);   // lost, reads the fill value again
    EXPECT_EQ(store.get(47), 9);
    EXPECT_FALSE(store.isAllocated(48)); // whole chunks beyond the capacity are freed
    store.setCapacity(100);
    EXPECT_EQ(store.get(60), 9);

    store.setCount(5);
    store.clear();
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.capacity(), 0);
    EXPECT_EQ(store.allocatedBytes(), 0u);
}

TEST(ChunkedStore, NewRunsAreMadeOnceAndTheRestOfTheirChunksHoldTheFill)
{
    // A reader makes elements 20..104 (chunks of 16, 32, 64, 128 elements): chunk 1 (16..47) is
    // made for the run, with the fill value before it; chunk 2 (48..111) exists and keeps its
    // elements outside the run; chunks 0 and 3 are not made.
    TyufChunkedStore<std::int32_t, 4> store(-1);
    store.setCapacity(200);
    store.at(100) = 66; // inside the run: made anew
    store.at(110) = 77;
    std::vector<std::pair<const std::int32_t*, std::int32_t>> runs;
    std::int32_t next = 20;
    store.forEachNewRun(20, 105, [&](std::int32_t* p, std::int32_t n) {
        runs.emplace_back(p, n);
        for (std::int32_t i = 0; i < n; ++i)
            ::new (static_cast<void*>(p + i)) std::int32_t(1000 + next++);
    });
    ASSERT_EQ(runs.size(), 2u); // one run per chunk: 20..47, 48..104
    EXPECT_EQ(runs[0].second, 28);
    EXPECT_EQ(runs[1].second, 57);
    EXPECT_EQ(runs[0].first, &store.at(20));
    EXPECT_FALSE(store.isAllocated(0));
    EXPECT_FALSE(store.isAllocated(112));
    for (std::int32_t i = 16; i < 20; ++i)
        EXPECT_EQ(store.get(i), -1) << i;
    for (std::int32_t i = 20; i < 105; ++i)
        ASSERT_EQ(store.get(i), 1000 + i) << i;
    for (std::int32_t i = 105; i < 112; ++i)
        EXPECT_EQ(store.get(i), i == 110 ? 77 : -1) << i;
}

} // namespace
} // namespace yuf
