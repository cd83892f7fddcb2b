/*
 * Buffer management of the writer and bounds checks of the reader. The inline writers ask for
 * space first, and makeRoom is reached when the buffer is too short: it grows the buffer or, with
 * a sink, first hands the held bytes on. Offsets seen by callers count from the start of the
 * output, so flushed_ plus pos_ must match what was written. On the reading side need or
 * checkCount runs before pos_ moves, so pos_ stays at or below size_.
 */
#include "shared/stream/BinaryStream.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace yuf {

void BinaryWriter::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
void BinaryWriter::f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }

BinaryWriter::BinaryWriter(Sink sink, std::size_t chunk) : sink_(std::move(sink)), chunk_(chunk > 0 ? chunk : 1) {}

void BinaryWriter::makeRoom(std::size_t n)
{
    if (!sink_) {
        buf_.resize(std::max(pos_ + n, 2 * buf_.size()));
        return;
    }
    // With a sink the buffer doubles from a small first size up to the chunk (a short output takes
    // little memory), and the bytes are handed on when they would not fit in a chunk.
    constexpr std::size_t cFirstSize = 4096;
    std::size_t size = std::max({pos_ + n, 2 * buf_.size(), cFirstSize});
    // With a chunk of 10000 and a full 4096-byte buffer, 8 more bytes grow it to 8192, then to
    // 10000 (16384 cut to the chunk); after that the held bytes are flushed and the buffer is
    // reused.
    if (pos_ + n > chunk_) {
        flush();
        if (buf_.size() >= n)
            return;
        // The flush set pos_ to 0, so the size worked out above counted bytes that are gone.
        size = std::max(n, 2 * buf_.size());
    }
    if (n <= chunk_)
        size = std::min(size, chunk_);
    buf_.resize(size);
}

void BinaryWriter::flush()
{
    if (!sink_ || pos_ == 0)
        return;
    // The counters move only after the sink returns: if it throws, the bytes are still held.
    sink_(buf_.data(), pos_);
    flushed_ += pos_;
    pos_ = 0;
}

void BinaryWriter::bytes(const void* data, std::size_t n)
{
    if (n == 0)
        return;
    if (sink_ && n >= chunk_) {
        // A large block goes to the sink as it is.
        flush();
        sink_(static_cast<const std::uint8_t*>(data), n);
        flushed_ += n;
        return;
    }
    std::memcpy(extend(n), data, n);
}

void BinaryWriter::zeros(std::size_t n)
{
    while (n > 0) {
        // Pieces of at most a chunk keep the buffer from outgrowing it: 10000 zeros with a chunk
        // of 4096 go as 4096, 4096 and 1808.
        const std::size_t k = sink_ ? std::min(n, chunk_) : n;
        std::memset(extend(k), 0, k);
        n -= k;
    }
}

void BinaryWriter::patchU32(std::size_t at, std::uint32_t v)
{
    if (at < flushed_)
        throw EStreamError("patch of bytes already handed on");
    // From here on the offset is an index into the buffer: with 4096 bytes flushed, offset 4100
    // becomes 4.
    at -= static_cast<std::size_t>(flushed_);
    if (at + 4 > pos_)
        throw EStreamError("patch beyond the end of the written data");
    for (int i = 0; i < 4; ++i)
        buf_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

float BinaryReader::f32() { return std::bit_cast<float>(u32()); }
double BinaryReader::f64() { return std::bit_cast<double>(u64()); }

void BinaryReader::need(std::size_t n, const char* what) const
{
    // Compared by subtraction, as pos_ + n could wrap round for a huge n.
    if (n > size_ - pos_)
        throw EStreamError("Stream read error: " + std::string(what) + " needs " + std::to_string(n) +
                           " bytes at offset " + std::to_string(pos_) + ", " +
                           std::to_string(size_ - pos_) + " left");
}

void BinaryReader::bytes(void* dst, std::size_t n)
{
    need(n, "data block");
    if (n)
        std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
}

std::span<const std::uint8_t> BinaryReader::take(std::size_t n)
{
    need(n, "data block");
    std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
}

void BinaryReader::skip(std::size_t n)
{
    need(n, "skipped block");
    pos_ += n;
}

std::size_t BinaryReader::checkCount(std::uint64_t count, std::size_t elementSize, const char* what) const
{
    const std::uint64_t left = size_ - pos_;
    if (elementSize == 0)
        elementSize = 1;
    // Dividing avoids an overflowing product: with 10 bytes left and 4-byte elements, 2 pass and 3
    // raise.
    if (count > left / elementSize)
        throw EStreamError("Stream read error: " + std::string(what) + " count " + std::to_string(count) +
                           " exceeds the " + std::to_string(left) + " bytes left at offset " +
                           std::to_string(pos_));
    return static_cast<std::size_t>(count);
}

std::int32_t BinaryReader::count32(std::size_t minElementSize, const char* what)
{
    const std::int32_t n = i32();
    if (n < 0)
        throw EStreamError("Stream read error: negative " + std::string(what) + " count " + std::to_string(n) +
                           " at offset " + std::to_string(pos_ - 4));
    checkCount(static_cast<std::uint64_t>(n), minElementSize, what);
    return n;
}

void BinaryReader::seek(std::size_t p)
{
    // The end itself is a valid position, where atEnd() is true.
    if (p > size_)
        throw EStreamError("Stream seek beyond the end: " + std::to_string(p) + " of " + std::to_string(size_));
    pos_ = p;
}

} // namespace yuf
