#pragma once
// The position cache of a transponder: 39,001 entries of (time stamp, position), entry k caching
// time t when t mod 39000 = k; an empty entry has time stamp -1. Only entries 0..38999 are
// addressed.
//
// The entries are kept in blocks of 1000; a block holds only the entries that were stored, in a
// small table that grows as more of them are used (positions are mostly asked at multiples of
// 10 ms, so a block rarely holds more than a tenth of its entries). A transponder whose positions
// are never asked holds no cache memory. Every operation must run under the transponder's cache
// lock.

#include "shared/types/Records.h"

#include <array>
#include <cstdint>
#include <memory>

namespace yuf {

class TyufPositionCacheStore {
public:
    static constexpr std::int32_t cEntries = 39001;
    static constexpr std::int32_t cAddressable = 39000;
    static constexpr std::int32_t cBlock = 1000;
    static constexpr std::int32_t cBlocks = (cEntries + cBlock - 1) / cBlock;

    // Entry of a time (t >= 0).
    static std::int32_t entryOf(std::int32_t t) { return t % cAddressable; }

    // Copies the cached position of t into pos when entry k holds t.
    bool lookup(std::int32_t t, RyufCalculatedPosition& pos) const
    {
        const std::int32_t k = entryOf(t);
        const Slot* s = blocks_[static_cast<std::size_t>(k / cBlock)].find(static_cast<std::int16_t>(k % cBlock));
        if (!s || s->Timestamp != t)
            return false;
        pos = s->Position;
        return true;
    }

    void store(std::int32_t t, const RyufCalculatedPosition& pos)
    {
        const std::int32_t k = entryOf(t);
        Slot& s = blocks_[static_cast<std::size_t>(k / cBlock)].slot(static_cast<std::int16_t>(k % cBlock));
        s.Timestamp = t;
        s.Position = pos;
    }

    // Asks the processor for the line where the entry of t is looked for first (nothing changes).
    void prefetch(std::int32_t t) const
    {
        const std::int32_t k = entryOf(t);
        blocks_[static_cast<std::size_t>(k / cBlock)].prefetch(static_cast<std::int16_t>(k % cBlock));
    }

    // Time stamp held by entry k (-1 when empty).
    std::int32_t timestampAt(std::int32_t k) const
    {
        const Slot* s = blocks_[static_cast<std::size_t>(k / cBlock)].find(static_cast<std::int16_t>(k % cBlock));
        return s ? s->Timestamp : -1;
    }

    // Empties every addressable entry (the memory is kept for the next positions).
    void invalidate()
    {
        for (Block& b : blocks_)
            b.clear();
    }

    std::size_t allocatedBytes() const
    {
        std::size_t n = 0;
        for (const Block& b : blocks_)
            n += b.allocatedBytes();
        return n;
    }

private:
    struct Slot {
        std::int16_t Entry = -1; // entry within the block; -1 = unused
        std::int32_t Timestamp = -1;
        RyufCalculatedPosition Position;
    };

    // The used entries of one block: open addressing on the entry number, grown at 3/4 full.
    class Block {
    public:
        const Slot* find(std::int16_t e) const
        {
            if (!slots_)
                return nullptr;
            for (std::uint32_t i = hash(e);; i = (i + 1) & mask_) {
                const Slot& s = slots_[i];
                if (s.Entry == e)
                    return &s;
                if (s.Entry < 0)
                    return nullptr;
            }
        }

        void prefetch(std::int16_t e) const
        {
            if (slots_)
                __builtin_prefetch(&slots_[hash(e)]);
        }

        Slot& slot(std::int16_t e)
        {
            if (Slot* s = const_cast<Slot*>(find(e)))
                return *s;
            // A block has 1000 entries: at 1024 slots every entry fits.
            if (!slots_ || ((used_ + 1) * 4 > (mask_ + 1) * 3 && mask_ + 1 < 1024))
                grow();
            ++used_;
            return place(e);
        }

        void clear()
        {
            if (!slots_)
                return;
            for (std::uint32_t i = 0; i <= mask_; ++i)
                slots_[i].Entry = -1;
            used_ = 0;
        }

        std::size_t allocatedBytes() const { return slots_ ? (mask_ + 1) * sizeof(Slot) : 0; }

    private:
        std::uint32_t hash(std::int16_t e) const
        {
            return (static_cast<std::uint32_t>(e) * 2654435761u >> 16) & mask_;
        }
        Slot& place(std::int16_t e)
        {
            std::uint32_t i = hash(e);
            while (slots_[i].Entry >= 0)
                i = (i + 1) & mask_;
            slots_[i].Entry = e;
            return slots_[i];
        }
        void grow()
        {
            const std::uint32_t size = slots_ ? 2 * (mask_ + 1) : 128;
            std::unique_ptr<Slot[]> old = std::move(slots_);
            const std::uint32_t oldSize = old ? mask_ + 1 : 0;
            slots_ = std::make_unique<Slot[]>(size);
            mask_ = size - 1;
            for (std::uint32_t i = 0; i < oldSize; ++i)
                if (old[i].Entry >= 0) {
                    const Slot& from = old[i];
                    Slot& to = place(from.Entry);
                    to.Timestamp = from.Timestamp;
                    to.Position = from.Position;
                }
        }

        std::unique_ptr<Slot[]> slots_;
        std::uint32_t mask_ = 0;
        std::uint32_t used_ = 0;
    };

    std::array<Block, cBlocks> blocks_{};
};

} // namespace yuf
