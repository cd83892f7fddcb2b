#pragma once
// Growable storage whose elements never move once written.
//
// A transponder's sample, index and sensor stores are appended to on the main thread while the
// recorder's updater thread reads them. Reallocating a whole array under such a reader would hand
// it freed memory, so these stores keep their elements in chunks that are never moved or freed
// while the store is in use:
// - chunk k holds FirstChunk << k elements, so a store of n elements uses at most 2n slots of
//   memory and about 20 chunk pointers cover the whole int32 index range;
// - a chunk is allocated when an element in it is first written (`at`), not when the capacity is
//   raised, so a store can report a large capacity (the growth steps of the stores: half a million
//   samples, an hour of slots, ...) without reserving it; reading an element of a chunk that was
//   never written gives the fill value (`get`);
// - chunk pointers are published with release/acquire, the element count and the capacity are
//   atomic, so a reader that acquires the count sees every element written before it was
//   published.
// Shrinking (`setCapacity` with a smaller value) and `clear` free memory: they are for readers of
// files and editing operations, which run while no other thread uses the store.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace yuf {

template <typename T, int FirstChunkBits = 10>
class TyufChunkedStore {
    static_assert(FirstChunkBits >= 4 && FirstChunkBits <= 20, "unreasonable first chunk size");

public:
    static constexpr std::int32_t cFirstChunk = std::int32_t{1} << FirstChunkBits;
    static constexpr int cChunkCount = 32 - FirstChunkBits; // covers indexes 0 .. INT32_MAX

    explicit TyufChunkedStore(const T& fill = T{}) : fill_(fill) {}
    ~TyufChunkedStore() { freeFrom(0); }
    TyufChunkedStore(const TyufChunkedStore&) = delete;
    TyufChunkedStore& operator=(const TyufChunkedStore&) = delete;

    // Number of elements in use (published by the writer after the elements are written).
    std::int32_t count() const noexcept { return count_.load(std::memory_order_acquire); }
    void setCount(std::int32_t n) noexcept { count_.store(n, std::memory_order_release); }

    // Reported capacity (elements that may be addressed). Raising it allocates nothing.
    std::int32_t capacity() const noexcept { return capacity_.load(std::memory_order_acquire); }

    // Raises or lowers the capacity. Lowering resets the elements at and beyond n to the fill
    // value and frees whole chunks beyond n; only while no other thread uses the store.
    void setCapacity(std::int32_t n)
    {
        if (n < 0)
            n = 0;
        const std::int32_t old = capacity();
        if (n < old) {
            std::lock_guard<std::mutex> lock(allocMutex_);
            int firstFree = cChunkCount;
            for (int k = 0; k < cChunkCount; ++k) {
                const std::int64_t begin = chunkBegin(k);
                const std::int64_t size = chunkSize(k);
                T* chunk = chunks_[static_cast<std::size_t>(k)].load(std::memory_order_acquire);
                if (!chunk)
                    continue;
                if (begin >= n) {
                    firstFree = k;
                    break;
                }
                for (std::int64_t i = n - begin; i < size; ++i)
                    chunk[i] = fill_;
            }
            if (firstFree < cChunkCount)
                freeFromLocked(firstFree);
        }
        capacity_.store(n, std::memory_order_release);
    }

    // Count and capacity 0 and every chunk freed; only while no other thread uses the store.
    void clear()
    {
        std::lock_guard<std::mutex> lock(allocMutex_);
        count_.store(0, std::memory_order_release);
        capacity_.store(0, std::memory_order_release);
        freeFromLocked(0);
    }

    // The element for writing (or reading in place); allocates its chunk when needed.
    T& at(std::int32_t i)
    {
        int k;
        std::int64_t off;
        locate(i, k, off);
        T* chunk = chunks_[static_cast<std::size_t>(k)].load(std::memory_order_acquire);
        if (!chunk)
            chunk = allocate(k);
        return chunk[off];
    }

    // The element for reading: the fill value when its chunk was never written.
    const T& get(std::int32_t i) const
    {
        int k;
        std::int64_t off;
        locate(i, k, off);
        const T* chunk = chunks_[static_cast<std::size_t>(k)].load(std::memory_order_acquire);
        return chunk ? chunk[off] : fill_;
    }
    const T& operator[](std::int32_t i) const { return get(i); }

    // Whether the chunk of element i is allocated.
    bool isAllocated(std::int32_t i) const
    {
        int k;
        std::int64_t off;
        locate(i, k, off);
        return chunks_[static_cast<std::size_t>(k)].load(std::memory_order_acquire) != nullptr;
    }

    // Bytes held by the allocated chunks.
    std::size_t allocatedBytes() const
    {
        std::size_t total = 0;
        for (int k = 0; k < cChunkCount; ++k)
            if (chunks_[static_cast<std::size_t>(k)].load(std::memory_order_acquire))
                total += static_cast<std::size_t>(chunkSize(k)) * sizeof(T);
        return total;
    }

    const T& fillValue() const noexcept { return fill_; }

    static constexpr std::int64_t chunkSize(int k) { return std::int64_t{cFirstChunk} << k; }
    static constexpr std::int64_t chunkBegin(int k) { return (chunkSize(k) - cFirstChunk); }

private:
    static void locate(std::int32_t i, int& k, std::int64_t& off)
    {
        if (i < 0)
            throw std::out_of_range("negative store index");
        const std::uint32_t q = (static_cast<std::uint32_t>(i) >> FirstChunkBits) + 1u;
        k = std::bit_width(q) - 1;
        off = static_cast<std::int64_t>(i) - chunkBegin(k);
    }

    T* allocate(int k)
    {
        std::lock_guard<std::mutex> lock(allocMutex_);
        auto& slot = chunks_[static_cast<std::size_t>(k)];
        T* chunk = slot.load(std::memory_order_acquire);
        if (chunk)
            return chunk;
        const std::size_t n = static_cast<std::size_t>(chunkSize(k));
        std::allocator<T> alloc;
        chunk = alloc.allocate(n);
        std::uninitialized_fill_n(chunk, n, fill_);
        slot.store(chunk, std::memory_order_release);
        return chunk;
    }

    void freeFrom(int first)
    {
        std::lock_guard<std::mutex> lock(allocMutex_);
        freeFromLocked(first);
    }

    void freeFromLocked(int first)
    {
        std::allocator<T> alloc;
        for (int k = first; k < cChunkCount; ++k) {
            auto& slot = chunks_[static_cast<std::size_t>(k)];
            T* chunk = slot.exchange(nullptr, std::memory_order_acq_rel);
            if (!chunk)
                continue;
            const std::size_t n = static_cast<std::size_t>(chunkSize(k));
            std::destroy_n(chunk, n);
            alloc.deallocate(chunk, n);
        }
    }

    T fill_;
    std::array<std::atomic<T*>, cChunkCount> chunks_{};
    std::atomic<std::int32_t> count_{0};
    std::atomic<std::int32_t> capacity_{0};
    std::mutex allocMutex_;
};

} // namespace yuf
