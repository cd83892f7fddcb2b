#pragma once
// Cuts a byte stream into frames by a framing rule, fed once as a whole and once in chunks of
// pseudo-random sizes (as TCP may deliver it). A rule answers the frame length, 0 while none is
// complete, or -1 for a stream it refuses (the connection would be reset: the cut ends there).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace yuf::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Pseudo-random chunk sizes (xorshift over a seed), as TCP may cut a stream.
class ChunkSizes {
public:
    explicit ChunkSizes(std::uint64_t seed) : state_(seed | 1) {}
    // The next chunk: 1 .. maxChunk bytes, at most `left`.
    std::size_t next(std::size_t left, std::size_t maxChunk)
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return std::min<std::size_t>(left, 1 + state_ % maxChunk);
    }

private:
    std::uint64_t state_;
};

template <class Rule>
std::vector<Bytes> cut(const std::uint8_t* data, std::size_t size, std::uint64_t seed, Rule rule)
{
    std::vector<Bytes> out;
    Bytes pending;
    std::size_t fed = 0;
    ChunkSizes sizes(seed);
    while (fed < size) {
        const std::size_t chunk = seed != 0 ? sizes.next(size - fed, 64) : size - fed;
        pending.insert(pending.end(), data + fed, data + fed + chunk);
        fed += chunk;
        for (;;) {
            const std::int32_t length = rule(pending.data(), static_cast<std::int32_t>(pending.size()));
            if (length < 0)
                return out;
            if (length == 0)
                break;
            if (static_cast<std::size_t>(length) > pending.size())
                std::abort();
            out.emplace_back(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
        }
    }
    return out;
}

// The same frames whichever way the bytes arrive.
template <class Rule>
std::vector<Bytes> cutBothWays(const std::uint8_t* data, std::size_t size, Rule rule)
{
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
        seed = seed << 8 | data[i];
    std::vector<Bytes> whole = cut(data, size, 0, rule);
    if (cut(data, size, seed, rule) != whole)
        std::abort();
    return whole;
}

} // namespace yuf::fuzz
