#pragma once
// Growable storage whose elements never move once written.
//
// A transponder's sample, index and sensor stores are appended to on the main thread while the
// recorder's updater thread reads them. Reallocating a whole array under such a reader would hand
// it freed memory, so these stores keep their elements in chunks that are never moved or freed
// while the store is in use:
// - the first chunks grow geometrically (FirstChunk, 2 FirstChunk, ... up to MaxChunk elements),
//   so small stores stay small; every chunk after them holds MaxChunk elements, reached through
//   lazily allocated directory pages, so allocating and filling one chunk costs the writer the
//   same short time however long the session has run;
// - a chunk is allocated when an element in it is first written (`at`), not when the capacity is
//   raised, so a store can report a large capacity (the growth steps of the stores: half a million
//   samples, an hour of slots, ...) without reserving it; reading an element of a chunk that was
//   never written gives the fill value (`get`);
// - chunk and page pointers are published with release/acquire, the element count and the
//   capacity are atomic, so a reader that acquires the count sees every element written before
//   it was published.
// Shrinking (`setCapacity` with a smaller value) and `clear` free memory: they are for readers of
// files and editing operations, which run while no other thread uses the store.

#include "model/core/LockRanks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace yuf {

template <typename T, int FirstChunkBits = 10, int MaxChunkBits = 13>
class TyufChunkedStore {
    static_assert(FirstChunkBits >= 4 && FirstChunkBits <= MaxChunkBits && MaxChunkBits <= 20,
                  "unreasonable chunk sizes");

public:
    static constexpr std::int32_t cFirstChunk = std::int32_t{1} << FirstChunkBits;
    static constexpr std::int64_t cMaxChunk = std::int64_t{1} << MaxChunkBits;
    // Chunks of geometric size: FirstChunk << k for k = 0 .. cGrowingChunks - 1 (the last is MaxChunk).
    static constexpr int cGrowingChunks = MaxChunkBits - FirstChunkBits + 1;
    // Elements held by the growing chunks; every later chunk holds MaxChunk elements.
    static constexpr std::int64_t cGrowingEnd = (std::int64_t{cFirstChunk} << cGrowingChunks) - cFirstChunk;
    static constexpr int cPageBits = 12; // chunk pointers per directory page: 4096
    static constexpr std::int64_t cPageSize = std::int64_t{1} << cPageBits;
    static constexpr std::int64_t cFixedChunks =
        ((std::int64_t{1} << 31) - cGrowingEnd + cMaxChunk - 1) >> MaxChunkBits;
    static constexpr int cPageCount = static_cast<int>((cFixedChunks + cPageSize - 1) >> cPageBits);
    // Chunk numbers run over the growing chunks first, then the fixed-size ones.
    static constexpr std::int64_t cChunkCount = cGrowingChunks + cFixedChunks;

    // Fill value T{}: a new chunk's elements are value-initialised (no copy of the fill value).
    TyufChunkedStore() : fill_{}, valueFill_(true) {}
    explicit TyufChunkedStore(const T& fill) : fill_(fill) {}
    ~TyufChunkedStore() { freeFromLocked(0); }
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
            std::lock_guard<TyufRankedMutex> lock(allocMutex_);
            const std::int64_t first = chunkOf(n);
            if (T* chunk = chunkPtr(first)) {
                const std::int64_t begin = chunkBegin(first);
                const std::int64_t size = chunkSize(first);
                for (std::int64_t i = n - begin; i < size; ++i)
                    chunk[i] = fill_;
            }
            freeFromLocked(chunkBegin(first) == n ? first : first + 1);
        }
        capacity_.store(n, std::memory_order_release);
    }

    // Count and capacity 0 and every chunk freed; only while no other thread uses the store.
    void clear()
    {
        std::lock_guard<TyufRankedMutex> lock(allocMutex_);
        count_.store(0, std::memory_order_release);
        capacity_.store(0, std::memory_order_release);
        freeFromLocked(0);
    }

    // The element for writing (or reading in place); allocates its chunk when needed.
    T& at(std::int32_t i)
    {
        const std::int64_t c = chunkOf(checked(i));
        T* chunk = chunkPtr(c);
        if (!chunk)
            chunk = allocate(c);
        return chunk[i - chunkBegin(c)];
    }

    // The element for reading: the fill value when its chunk was never written.
    const T& get(std::int32_t i) const
    {
        const std::int64_t c = chunkOf(checked(i));
        const T* chunk = chunkPtr(c);
        return chunk ? chunk[i - chunkBegin(c)] : fill_;
    }
    const T& operator[](std::int32_t i) const { return get(i); }

    // Reads elements as get does, keeping the last written chunk it read from, so that a search
    // probing elements near each other looks each chunk up once. Only while no chunk is freed
    // (clear, shrinking).
    class Reader {
    public:
        explicit Reader(const TyufChunkedStore& store) : store_(store) {}
        const T& get(std::int32_t i)
        {
            if (i >= begin_ && i < end_)
                return chunk_[i - begin_];
            const std::int64_t c = chunkOf(checked(i));
            const T* chunk = store_.chunkPtr(c);
            if (!chunk)
                return store_.fill_;
            chunk_ = chunk;
            begin_ = chunkBegin(c);
            end_ = begin_ + chunkSize(c);
            return chunk_[i - begin_];
        }

    private:
        const TyufChunkedStore& store_;
        const T* chunk_ = nullptr;
        std::int64_t begin_ = 0; // chunk_ holds begin_ .. end_ - 1
        std::int64_t end_ = 0;
    };

    // Calls f(p, n) for elements begin..end-1 in order, once per run of elements that lie next to
    // each other in memory: p points at the run's first element, or is nullptr for a run whose chunk
    // was never written (its elements read as the fill value).
    template <typename F>
    void forEachRun(std::int32_t begin, std::int32_t end, F&& f) const
    {
        for (std::int32_t i = std::max(begin, 0); i < end;) {
            const std::int64_t c = chunkOf(i);
            const std::int64_t first = chunkBegin(c);
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(end, first + chunkSize(c)) - i);
            const T* chunk = chunkPtr(c);
            f(chunk ? chunk + (i - first) : static_cast<const T*>(nullptr), n);
            i += n;
        }
    }
    // For a reader that makes elements begin..end-1 anew: calls f(p, n) once per run of elements
    // next to each other in memory, and f constructs all n elements at p (placement new, or a byte
    // copy for a trivially copyable T); it must not throw. A chunk allocated for a run is made
    // with the fill value only outside the run and is published once f has returned, so the
    // elements of the run are written once. Only while no other thread uses the store.
    template <typename F>
    void forEachNewRun(std::int32_t begin, std::int32_t end, F&& f)
    {
        static_assert(std::is_trivially_destructible_v<T>, "elements are constructed over those they replace");
        for (std::int32_t i = std::max(begin, 0); i < end;) {
            const std::int64_t c = chunkOf(i);
            const std::int64_t first = chunkBegin(c);
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(end, first + chunkSize(c)) - i);
            if (T* chunk = chunkPtr(c))
                f(chunk + (i - first), n);
            else
                allocateAround(c, i - first, n, f);
            i += n;
        }
    }

    // For writing elements that already hold values (the fill value where never written): calls
    // f(p, n) once per run of elements next to each other in memory; every chunk of the range is
    // allocated, p is never nullptr.
    template <typename F>
    void forEachWritableRun(std::int32_t begin, std::int32_t end, F&& f)
    {
        for (std::int32_t i = std::max(begin, 0); i < end;) {
            const std::int64_t c = chunkOf(i);
            const std::int64_t first = chunkBegin(c);
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(end, first + chunkSize(c)) - i);
            T* chunk = chunkPtr(c);
            if (!chunk)
                chunk = allocate(c);
            f(chunk + (i - first), n);
            i += n;
        }
    }

    // The highest i from `from` down to `lowest` whose element satisfies pred (an element of a
    // chunk never written is the fill value); -1 when none does. Walks each chunk in place.
    template <typename P>
    std::int32_t findLast(std::int32_t from, std::int32_t lowest, P&& pred) const
    {
        lowest = std::max(lowest, 0);
        for (std::int64_t i = from; i >= lowest;) {
            const std::int64_t c = chunkOf(i);
            const std::int64_t begin = chunkBegin(c);
            const std::int64_t stop = std::max<std::int64_t>(begin, lowest);
            if (const T* chunk = chunkPtr(c)) {
                for (const T* p = chunk + (i - begin); i >= stop; --i, --p)
                    if (pred(*p))
                        return static_cast<std::int32_t>(i);
            } else {
                if (pred(fill_))
                    return static_cast<std::int32_t>(i);
                i = stop - 1;
            }
        }
        return -1;
    }

    // The run of elements next to each other in memory that holds element i (i >= 0): sets
    // [begin, end) to its indexes and returns its first element, or nullptr when its chunk was
    // never written (its elements read as the fill value).
    const T* runAt(std::int32_t i, std::int32_t& begin, std::int32_t& end) const
    {
        const std::int64_t c = chunkOf(checked(i));
        begin = static_cast<std::int32_t>(chunkBegin(c));
        end = static_cast<std::int32_t>(
            std::min<std::int64_t>(chunkBegin(c) + chunkSize(c), std::numeric_limits<std::int32_t>::max()));
        return chunkPtr(c);
    }

    // Whether the chunk of element i is allocated.
    bool isAllocated(std::int32_t i) const { return chunkPtr(chunkOf(checked(i))) != nullptr; }

    // Bytes held by the allocated chunks and directory pages.
    std::size_t allocatedBytes() const
    {
        std::size_t total = 0;
        forEachChunk(0, [&](std::int64_t c, std::atomic<T*>&) {
            total += static_cast<std::size_t>(chunkSize(c)) * sizeof(T);
        });
        for (const auto& page : pages_)
            if (page.load(std::memory_order_acquire))
                total += static_cast<std::size_t>(cPageSize) * sizeof(std::atomic<T*>);
        return total;
    }

    const T& fillValue() const noexcept { return fill_; }

    static constexpr std::int64_t chunkSize(std::int64_t c)
    {
        return c < cGrowingChunks ? std::int64_t{cFirstChunk} << c : cMaxChunk;
    }
    static constexpr std::int64_t chunkBegin(std::int64_t c)
    {
        return c < cGrowingChunks ? (std::int64_t{cFirstChunk} << c) - cFirstChunk
                                  : cGrowingEnd + ((c - cGrowingChunks) << MaxChunkBits);
    }

private:
    static std::int32_t checked(std::int32_t i)
    {
        if (i < 0)
            throw std::out_of_range("negative store index");
        return i;
    }

    static std::int64_t chunkOf(std::int64_t i)
    {
        if (i < cGrowingEnd) {
            const std::uint64_t q = (static_cast<std::uint64_t>(i) >> FirstChunkBits) + 1u;
            return std::bit_width(q) - 1;
        }
        return cGrowingChunks + ((i - cGrowingEnd) >> MaxChunkBits);
    }

    // The pointer slot of chunk c; nullptr when its directory page does not exist (and create is false).
    std::atomic<T*>* slotOf(std::int64_t c, bool create) const
    {
        if (c < cGrowingChunks)
            return &growing_[static_cast<std::size_t>(c)];
        const std::int64_t u = c - cGrowingChunks;
        auto& pageSlot = pages_[static_cast<std::size_t>(u >> cPageBits)];
        std::atomic<T*>* page = pageSlot.load(std::memory_order_acquire);
        if (!page) {
            if (!create)
                return nullptr;
            page = new std::atomic<T*>[static_cast<std::size_t>(cPageSize)]();
            pageSlot.store(page, std::memory_order_release); // callers hold allocMutex_
        }
        return &page[u & (cPageSize - 1)];
    }

    T* chunkPtr(std::int64_t c) const
    {
        const std::atomic<T*>* slot = slotOf(c, false);
        return slot ? slot->load(std::memory_order_acquire) : nullptr;
    }

    // Allocates chunk c with the fill value outside elements offset..offset+n-1, has f(p, n)
    // construct those, then publishes the chunk.
    template <typename F>
    void allocateAround(std::int64_t c, std::int64_t offset, std::int32_t n, F& f)
    {
        std::lock_guard<TyufRankedMutex> lock(allocMutex_);
        std::atomic<T*>& slot = *slotOf(c, true);
        const std::size_t size = static_cast<std::size_t>(chunkSize(c));
        const auto before = static_cast<std::size_t>(offset);
        const std::size_t after = before + static_cast<std::size_t>(n);
        std::allocator<T> alloc;
        T* chunk = alloc.allocate(size);
        std::uninitialized_fill_n(chunk, before, fill_);
        std::uninitialized_fill_n(chunk + after, size - after, fill_);
        f(chunk + before, n);
        slot.store(chunk, std::memory_order_release);
    }

    T* allocate(std::int64_t c)
    {
        std::lock_guard<TyufRankedMutex> lock(allocMutex_);
        std::atomic<T*>& slot = *slotOf(c, true);
        T* chunk = slot.load(std::memory_order_acquire);
        if (chunk)
            return chunk;
        const std::size_t n = static_cast<std::size_t>(chunkSize(c));
        std::allocator<T> alloc;
        chunk = alloc.allocate(n);
        if (valueFill_)
            std::uninitialized_value_construct_n(chunk, n);
        else
            std::uninitialized_fill_n(chunk, n, fill_);
        slot.store(chunk, std::memory_order_release);
        return chunk;
    }

    // Calls f(chunk number, pointer slot) for every allocated chunk numbered `first` or above.
    template <typename F>
    void forEachChunk(std::int64_t first, F&& f) const
    {
        for (std::int64_t c = first; c < cGrowingChunks; ++c)
            if (growing_[static_cast<std::size_t>(c)].load(std::memory_order_acquire))
                f(c, growing_[static_cast<std::size_t>(c)]);
        const std::int64_t firstFixed = first > cGrowingChunks ? first - cGrowingChunks : 0;
        for (std::int64_t p = firstFixed >> cPageBits; p < cPageCount; ++p) {
            std::atomic<T*>* page = pages_[static_cast<std::size_t>(p)].load(std::memory_order_acquire);
            if (!page)
                continue;
            for (std::int64_t e = 0; e < cPageSize; ++e) {
                const std::int64_t u = (p << cPageBits) + e;
                if (u >= firstFixed && page[e].load(std::memory_order_acquire))
                    f(cGrowingChunks + u, page[e]);
            }
        }
    }

    // Frees every chunk numbered `first` or above, and the directory pages left empty.
    void freeFromLocked(std::int64_t first)
    {
        std::allocator<T> alloc;
        forEachChunk(first, [&](std::int64_t c, std::atomic<T*>& slot) {
            T* chunk = slot.exchange(nullptr, std::memory_order_acq_rel);
            const std::size_t n = static_cast<std::size_t>(chunkSize(c));
            std::destroy_n(chunk, n);
            alloc.deallocate(chunk, n);
        });
        const std::int64_t firstFixed = first > cGrowingChunks ? first - cGrowingChunks : 0;
        for (std::int64_t p = (firstFixed + cPageSize - 1) >> cPageBits; p < cPageCount; ++p)
            delete[] pages_[static_cast<std::size_t>(p)].exchange(nullptr, std::memory_order_acq_rel);
    }

    T fill_;
    bool valueFill_ = false;
    mutable std::array<std::atomic<T*>, cGrowingChunks> growing_{};
    mutable std::array<std::atomic<std::atomic<T*>*>, cPageCount> pages_{};
    std::atomic<std::int32_t> count_{0};
    std::atomic<std::int32_t> capacity_{0};
    TyufRankedMutex allocMutex_{TyufLockRank::StoreChunks};
};

} // namespace yuf
