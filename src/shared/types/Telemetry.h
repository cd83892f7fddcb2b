#pragma once
// The 4-byte telemetry word carried in a position report: byte 0 the check byte, bytes 1-2 the
// 16-bit data (little-endian), byte 3 the telemetry type. The same bytes are also read as one
// 32-bit value, as four bytes, or as accelerometer axes (Z, Y, X) with their range type.

#include "shared/stream/BinaryStream.h"

#include <cstdint>
#include <initializer_list>

namespace yuf {

struct RyufTelemetry {
    static constexpr std::size_t cSize = 4;

    std::uint8_t CRC = 0;
    std::uint16_t Data = 0;
    std::uint8_t Type_ = 0;

    // The four bytes as one little-endian 32-bit value.
    std::uint32_t Value() const
    {
        return static_cast<std::uint32_t>(CRC) | (static_cast<std::uint32_t>(Data) << 8)
            | (static_cast<std::uint32_t>(Type_) << 24);
    }
    void SetValue(std::uint32_t v)
    {
        CRC = static_cast<std::uint8_t>(v);
        Data = static_cast<std::uint16_t>(v >> 8);
        Type_ = static_cast<std::uint8_t>(v >> 24);
    }
    std::uint8_t Byte0() const { return CRC; }
    std::uint8_t Byte1() const { return static_cast<std::uint8_t>(Data); }
    std::uint8_t Byte2() const { return static_cast<std::uint8_t>(Data >> 8); }
    std::uint8_t Byte3() const { return Type_; }
    // Accelerometer view: axes as signed bytes.
    std::int8_t ZAxis() const { return static_cast<std::int8_t>(Byte0()); }
    std::int8_t YAxis() const { return static_cast<std::int8_t>(Byte1()); }
    std::int8_t XAxis() const { return static_cast<std::int8_t>(Byte2()); }
    std::uint8_t AccelType() const { return Byte3(); }

    // Whether the check byte matches the type and data bytes: running value c (start 0) over the
    // type byte, the data's high byte and its low byte, each step c = (b ^ c ^ (b << 1)) & 0xFF.
    bool CheckTelemertyCRC() const { return ComputeCRC(Type_, Data) == CRC; }
    static std::uint8_t ComputeCRC(std::uint8_t type, std::uint16_t data)
    {
        unsigned c = 0;
        for (unsigned b : {unsigned{type}, unsigned{data} >> 8, unsigned{data} & 0xFFU})
            c = (b ^ c ^ (b << 1)) & 0xFFU;
        return static_cast<std::uint8_t>(c);
    }

    void writeTo(BinaryWriter& w) const { w.u32(Value()); }
    void readFrom(BinaryReader& r) { SetValue(r.u32()); }

    bool operator==(const RyufTelemetry&) const = default;
};

} // namespace yuf
