// A chunked store appended to on one thread while others read it, as the recorder's stores are,
// far past the growing chunks: with chunks of 16, 32 and 64 elements and then fixed 64-element
// chunks, the writer crosses into the fixed-size chunks early and fills three directory pages of
// 4096 chunks, the shape a 90-minute session takes in the full-size stores. Built with
// -DYUF_SANITIZE=thread (the `threads` label) this checks the publication of chunks and pages;
// in every build it checks that readers see every published element with its value and at one
// address.

#include "model/transponder/ChunkedStore.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace yuf {
namespace {

using Store = TyufChunkedStore<std::uint64_t, 4, 6>;

std::uint64_t valueOf(std::int32_t i) { return 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1); }

TEST(ChunkedStoreThreads, ReadersFollowAWriterAcrossFixedChunksAndDirectoryPages)
{
    constexpr std::int64_t cPageElements = Store::cPageSize * Store::cMaxChunk;
    constexpr auto cCount = static_cast<std::int32_t>(Store::cGrowingEnd + 3 * cPageElements + 100);
    constexpr int cReaders = 3;
    static_assert(Store::cGrowingEnd == 112 && Store::cMaxChunk == 64);

    Store store(0);
    std::atomic<bool> done{false};
    std::array<std::atomic<std::int64_t>, cReaders> passes{};
    std::array<std::atomic<std::int64_t>, cReaders> bad{};

    const auto reader = [&](int r) {
        std::uint32_t seed = 777u + static_cast<std::uint32_t>(r);
        // An element of every 50th chunk the reader meets, with the address it had then.
        std::vector<std::pair<std::int32_t, const std::uint64_t*>> kept;
        std::int64_t nextKept = 0;
        while (!done.load(std::memory_order_acquire)) {
            const std::int32_t n = store.count();
            if (n > 0) {
                // The newest element lies in the chunk the writer allocated last.
                if (store.get(n - 1) != valueOf(n - 1) || !store.isAllocated(n - 1))
                    ++bad[static_cast<std::size_t>(r)];
                for (int k = 0; k < 32; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    const auto i = static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(n));
                    if (store.get(i) != valueOf(i))
                        ++bad[static_cast<std::size_t>(r)];
                }
                while (nextKept < n) {
                    const auto i = static_cast<std::int32_t>(nextKept);
                    kept.emplace_back(i, &store.get(i));
                    nextKept += 50 * Store::cMaxChunk;
                }
                for (const auto& [i, address] : kept)
                    if (&store.get(i) != address || *address != valueOf(i))
                        ++bad[static_cast<std::size_t>(r)];
                if (store.allocatedBytes() < static_cast<std::size_t>(n) * sizeof(std::uint64_t))
                    ++bad[static_cast<std::size_t>(r)];
            }
            passes[static_cast<std::size_t>(r)].fetch_add(1, std::memory_order_release);
        }
    };
    std::vector<std::thread> readers;
    for (int r = 0; r < cReaders; ++r)
        readers.emplace_back(reader, r);

    // The writer waits for a whole pass of every reader after the switch to fixed chunks, after
    // the first element of each directory page and every 16 chunks, so reads interleave with
    // those allocations however the threads are scheduled.
    const auto waitForReaders = [&] {
        std::array<std::int64_t, cReaders> seen{};
        for (int r = 0; r < cReaders; ++r)
            seen[static_cast<std::size_t>(r)] = passes[static_cast<std::size_t>(r)].load(std::memory_order_acquire);
        for (int r = 0; r < cReaders; ++r)
            while (passes[static_cast<std::size_t>(r)].load(std::memory_order_acquire) < seen[static_cast<std::size_t>(r)] + 2)
                std::this_thread::yield();
    };
    std::int32_t capacity = 0;
    for (std::int32_t i = 0; i < cCount; ++i) {
        if (i >= capacity) {
            capacity += 10000; // the stores raise their capacity in steps
            store.setCapacity(capacity);
        }
        store.at(i) = valueOf(i);
        store.setCount(i + 1);
        const std::int64_t fixed = i - Store::cGrowingEnd;
        if (fixed >= 0 && (fixed % cPageElements == 0 || fixed % (16 * Store::cMaxChunk) == 0))
            waitForReaders();
    }
    waitForReaders();
    done.store(true, std::memory_order_release);
    for (std::thread& t : readers)
        t.join();

    for (int r = 0; r < cReaders; ++r)
        EXPECT_EQ(bad[static_cast<std::size_t>(r)].load(), 0) << "reader " << r;
    EXPECT_EQ(store.count(), cCount);
    for (std::int32_t i = 0; i < cCount; ++i)
        ASSERT_EQ(store.get(i), valueOf(i)) << i;
    // Four directory pages, and chunks up to the last element (the last one partly used).
    const std::size_t pageBytes = Store::cPageSize * sizeof(std::atomic<std::uint64_t*>);
    const std::int64_t chunks = (cCount - Store::cGrowingEnd + Store::cMaxChunk - 1) / Store::cMaxChunk;
    EXPECT_EQ(store.allocatedBytes(),
              4 * pageBytes + static_cast<std::size_t>(Store::cGrowingEnd + chunks * Store::cMaxChunk) * sizeof(std::uint64_t));
}

} // namespace
} // namespace yuf
