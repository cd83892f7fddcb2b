// Arbitrary bytes as what a desktop client sends: the stream is cut into datagrams once as a
// whole and once in chunks of pseudo-random sizes drawn from the input (as TCP may deliver it);
// both must give the same datagrams, each at least a header long. Every datagram is copied into
// a buffer of exactly its size (so AddressSanitizer sees any read past it) and decoded by the
// decoder of its type, the game and transponder messages into fresh targets (the transponder
// with its real record reader). A datagram either decodes or raises a protocol or stream error;
// what decodes is encoded again, and from the second encoding on it decodes and encodes back
// unchanged.
#include "outputs/protocol/ProtocolSamples.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

using yuf::ByteBuffer;
using yuf::TyufProtocol;

// Datagrams in the order the frame loop hands them out; stops where no datagram completes.
std::vector<ByteBuffer> cut(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    std::vector<ByteBuffer> out;
    ByteBuffer pending;
    std::size_t fed = 0;
    std::uint64_t state = seed | 1;
    while (fed < size) {
        std::size_t chunk = size - fed;
        if (seed != 0) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            chunk = std::min<std::size_t>(chunk, 1 + state % 64);
        }
        pending.insert(pending.end(), data + fed, data + fed + chunk);
        fed += chunk;
        for (;;) {
            const std::int32_t length =
                TyufProtocol::BoundaryCheck(pending.data(), static_cast<std::int32_t>(pending.size()));
            if (length == -1)
                break;
            if (length < 8 || static_cast<std::size_t>(length) > pending.size())
                std::abort();
            out.emplace_back(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
        }
    }
    return out;
}

bool decodes(std::span<const std::uint8_t> d, ByteBuffer& again)
{
    try {
        again = yuf::test::reencode(d);
        return true;
    } catch (const yuf::EyufProtocolError&) {
    } catch (const yuf::EStreamError&) {
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t seed = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ull;
    const auto whole = cut(data, size, 0);
    if (cut(data, size, seed) != whole)
        std::abort();
    for (const auto& datagram : whole) {
        const auto exact = std::make_unique<std::uint8_t[]>(datagram.size());
        std::copy(datagram.begin(), datagram.end(), exact.get());
        ByteBuffer first, second, third;
        if (!decodes(std::span<const std::uint8_t>(exact.get(), datagram.size()), first))
            continue;
        if (!decodes(first, second) || !decodes(second, third) || second != third)
            std::abort();
    }
    if (TyufProtocol::Version() != yuf::cyufProtocolVersion)
        std::abort();
    return 0;
}
