// The never-moving chunked store: lazy chunks, fill values, stable addresses, shrinking.

#include "model/transponder/ChunkedStore.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace yuf
