#pragma once
// Little-endian binary streams used by every codec of the system.
//
// Values are written and read field by field at their natural widths, never by copying a struct.
// Every read is checked against the bytes left: a short stream raises EStreamError with a clear
// text, and a count is checked against the bytes left before anything is allocated for it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace yuf {

using ByteBuffer = std::vector<std::uint8_t>;

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes into its own buffer, or, with a sink, hands the bytes on in pieces of about the sink's
// chunk size through one buffer that grows up to that size as the bytes come and is reused (a
// file of any size is written with a few MB, a short one with a few KB).
// A writer can be rewound to be filled again without allocating.
class BinaryWriter {
public:
    // Receives the bytes of a writer with a sink, in order.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t n)>;

    BinaryWriter() = default;
    explicit BinaryWriter(ByteBuffer initial) : buf_(std::move(initial)), pos_(buf_.size()) {}
    // Hands the bytes to the sink whenever `chunk` bytes are buffered, and at flush().
    BinaryWriter(Sink sink, std::size_t chunk);

    void u8(std::uint8_t v)
    {
        room(1);
        buf_[pos_++] = v;
    }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(std::uint16_t v) { putLE(v, 2); }
    void i16(std::int16_t v) { putLE(static_cast<std::uint16_t>(v), 2); }
    void u32(std::uint32_t v) { putLE(v, 4); }
    void i32(std::int32_t v) { putLE(static_cast<std::uint32_t>(v), 4); }
    void u64(std::uint64_t v) { putLE(v, 8); }
    void i64(std::int64_t v) { putLE(static_cast<std::uint64_t>(v), 8); }
    void f32(float v);
    void f64(double v);
    void bytes(const void* data, std::size_t n);
    void bytes(std::span<const std::uint8_t> data) { bytes(data.data(), data.size()); }
    void zeros(std::size_t n);
    // The next n bytes, for the caller to fill at once (they are written, whatever they hold).
    // With a sink, keep n well below its chunk size.
    std::uint8_t* extend(std::size_t n)
    {
        room(n);
        std::uint8_t* p = buf_.data() + pos_;
        pos_ += n;
        return p;
    }

    // Overwrites 4 bytes at an earlier offset (for sizes known only after the payload); raises for
    // an offset that a sink already received.
    void patchU32(std::size_t at, std::uint32_t v);

    // Bytes written since the start (or the last rewind), including those handed to the sink.
    std::size_t size() const { return static_cast<std::size_t>(flushed_) + pos_; }
    // The bytes held (all of them without a sink).
    const ByteBuffer& buffer() const
    {
        buf_.resize(pos_);
        return buf_;
    }
    ByteBuffer take()
    {
        buf_.resize(pos_);
        pos_ = 0;
        return std::move(buf_);
    }
    // Hands the held bytes to the sink (nothing without one).
    void flush();
    // Starts again at offset 0, keeping the memory (held bytes not yet flushed are dropped).
    void rewind()
    {
        pos_ = 0;
        flushed_ = 0;
    }

private:
    void room(std::size_t n)
    {
        if (buf_.size() - pos_ < n)
            makeRoom(n);
    }
    void makeRoom(std::size_t n);
    void putLE(std::uint64_t v, int width)
    {
        room(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i)
            buf_[pos_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // buf_[0, pos_) holds the bytes; what lies beyond is room kept for reuse.
    mutable ByteBuffer buf_;
    std::size_t pos_ = 0;
    std::uint64_t flushed_ = 0;
    Sink sink_;
    std::size_t chunk_ = 0;
};

class BinaryReader {
public:
    BinaryReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    explicit BinaryReader(std::span<const std::uint8_t> s) : BinaryReader(s.data(), s.size()) {}
    explicit BinaryReader(const ByteBuffer& b) : BinaryReader(b.data(), b.size()) {}

    std::uint8_t u8() { need(1, "byte"); return data_[pos_++]; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    bool boolean() { return u8() != 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(getLE(2, "16-bit value")); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(getLE(4, "32-bit value")); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() { return getLE(8, "64-bit value"); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32();
    double f64();
    void bytes(void* dst, std::size_t n);
    // A view of the next n bytes (valid while the underlying data lives).
    std::span<const std::uint8_t> take(std::size_t n);
    void skip(std::size_t n);

    // Checks that `count` elements of `elementSize` bytes can still be read; returns count.
    // Call before allocating anything sized by a count read from the stream.
    std::size_t checkCount(std::uint64_t count, std::size_t elementSize, const char* what) const;
    // Reads an int32 count of records that take at least `minElementSize` bytes each; raises
    // EStreamError when it is negative or more records than that could follow.
    std::int32_t count32(std::size_t minElementSize, const char* what);
    // Raises EStreamError unless n more bytes are available.
    void need(std::size_t n, const char* what) const;

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    void seek(std::size_t p);

private:
    std::uint64_t getLE(int width, const char* what)
    {
        need(static_cast<std::size_t>(width), what);
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(data_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
        pos_ += static_cast<std::size_t>(width);
        return v;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace yuf
