#pragma once
// The position cache of a transponder: 39,001 entries of (time stamp, position), entry k caching
// time t when t mod 39000 = k; an empty entry has time stamp -1. Only entries 0..38999 are
// addressed.
//
// The entries live in blocks of 1000 that are allocated when an entry in them is first stored,
// so a transponder whose positions are never asked holds no cache memory. Blocks are never
// freed before the cache itself. Every operation must run under the transponder's cache lock.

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
        const auto& block = blocks_[static_cast<std::size_t>(k / cBlock)];
        if (!block)
            return false;
        const RyufPositionCache& e = block[static_cast<std::size_t>(k % cBlock)];
        if (e.Timestamp != t)
            return false;
        pos = e.Position;
        return true;
    }

    void store(std::int32_t t, const RyufCalculatedPosition& pos)
    {
        const std::int32_t k = entryOf(t);
        auto& block = blocks_[static_cast<std::size_t>(k / cBlock)];
        if (!block) {
            block = std::make_unique<RyufPositionCache[]>(cBlock);
            for (std::int32_t i = 0; i < cBlock; ++i)
                block[static_cast<std::size_t>(i)].Timestamp = -1;
        }
        RyufPositionCache& e = block[static_cast<std::size_t>(k % cBlock)];
        e.Timestamp = t;
        e.Position = pos;
    }

    // Time stamp held by entry k (-1 when empty).
    std::int32_t timestampAt(std::int32_t k) const
    {
        const auto& block = blocks_[static_cast<std::size_t>(k / cBlock)];
        return block ? block[static_cast<std::size_t>(k % cBlock)].Timestamp : -1;
    }

    // Empties every addressable entry.
    void invalidate()
    {
        for (auto& block : blocks_)
            if (block)
                for (std::int32_t i = 0; i < cBlock; ++i)
                    block[static_cast<std::size_t>(i)].Timestamp = -1;
    }

    std::size_t allocatedBytes() const
    {
        std::size_t n = 0;
        for (const auto& block : blocks_)
            if (block)
                n += sizeof(RyufPositionCache) * cBlock;
        return n;
    }

private:
    std::array<std::unique_ptr<RyufPositionCache[]>, cBlocks> blocks_{};
};

} // namespace yuf
