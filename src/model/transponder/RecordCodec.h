#pragma once
// Bulk arrays of the transponder record, encoded and decoded through a local byte pointer.
//
// The writer asks the stream for room a block at a time and fills it with fixed-width stores; the
// reader checks a whole array against the bytes left once and then makes each element in place
// from the bytes, without a call per field. Records whose memory layout equals their stream
// layout are copied a chunk at a time on a little-endian host; every other host takes the field
// encoder. Callers pass the element codecs as lambdas, which the loops inline (a function pointer
// would be called once per element).

#include "model/transponder/ChunkedStore.h"
#include "shared/stream/BinaryStream.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace yuf::record {

inline constexpr bool cLittleEndianHost = std::endian::native == std::endian::little;
// Bytes asked from the stream at a time.
inline constexpr std::size_t cBlockBytes = 64 * 1024;

inline std::uint8_t* put8(std::uint8_t* p, std::uint8_t v)
{
    *p = v;
    return p + 1;
}
inline std::uint8_t* put16(std::uint8_t* p, std::uint16_t v)
{
    if constexpr (cLittleEndianHost) {
        std::memcpy(p, &v, 2);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    return p + 2;
}
inline std::uint8_t* put32(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (cLittleEndianHost) {
        std::memcpy(p, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return p + 4;
}
inline std::uint16_t get16(const std::uint8_t* p)
{
    if constexpr (cLittleEndianHost) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
}
inline std::uint32_t get32(const std::uint8_t* p)
{
    if constexpr (cLittleEndianHost) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
}

// Writes elements 0..count-1 of the store, `size` bytes each: encode(out, element) stores one and
// returns the pointer after it. With rawCopy (memory layout = stream layout) a little-endian host
// copies the runs as they are.
template <bool rawCopy = false, typename T, int B1, int B2, typename Encode>
void writeArray(BinaryWriter& w, const TyufChunkedStore<T, B1, B2>& store, std::int32_t count, std::size_t size,
                Encode encode)
{
    const std::int32_t perBlock = static_cast<std::int32_t>(std::max<std::size_t>(1, cBlockBytes / size));
    store.forEachRun(0, count, [&](const T* p, std::int32_t n) {
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t m = std::min(n - k, perBlock);
            std::uint8_t* out = w.extend(static_cast<std::size_t>(m) * size);
            if (!p) {
                for (std::int32_t i = 0; i < m; ++i)
                    out = encode(out, store.fillValue());
            } else if constexpr (rawCopy && cLittleEndianHost) {
                static_assert(std::is_trivially_copyable_v<T>, "copied as it lies in memory");
                std::memcpy(out, p + k, static_cast<std::size_t>(m) * size);
            } else {
                for (std::int32_t i = 0; i < m; ++i)
                    out = encode(out, p[k + i]);
            }
            k += m;
        }
    });
}

// Reads count elements of `size` bytes into elements 0..count-1 of the store (the caller has set
// its capacity), each made anew from decode(in), which returns the element stored at `in`. The
// bytes are checked once, and each element is written once (no fill value first). With rawCopy
// (memory layout = stream layout) a little-endian host copies the runs as they are.
template <bool rawCopy = false, typename T, int B1, int B2, typename Decode>
void readArray(BinaryReader& r, TyufChunkedStore<T, B1, B2>& store, std::int32_t count, std::size_t size,
               const char* what, Decode decode)
{
    const std::size_t n = r.checkCount(static_cast<std::uint64_t>(std::max(0, count)), size, what);
    const std::uint8_t* in = r.take(n * size).data();
    store.forEachNewRun(0, static_cast<std::int32_t>(n), [&](T* p, std::int32_t m) {
        if constexpr (rawCopy && cLittleEndianHost) {
            static_assert(std::is_trivially_copyable_v<T>, "copied as it lies in memory");
            std::memcpy(static_cast<void*>(p), in, static_cast<std::size_t>(m) * size);
            in += static_cast<std::size_t>(m) * size;
        } else {
            for (std::int32_t i = 0; i < m; ++i, in += size)
                ::new (static_cast<void*>(p + i)) T(decode(in));
        }
    });
}

} // namespace yuf::record
