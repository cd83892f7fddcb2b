#pragma once
// Position records of the base-station hub as they arrive over UDP (little-endian, no gaps).
//
// Every record begins with the 24 bytes of the short form (time, antenna and status, quality,
// telemetry word, X, Y, Z); the middle form adds velocities and fields the system does not read
// (56 bytes); the long form adds the signal levels of up to 20 base stations (304 bytes); the
// debug form is 368 bytes, of which only the first 56 are read. A record is always read from its
// own bytes: a short record has no velocity (it reads as 0).

#include "shared/types/Telemetry.h"

#include <array>
#include <cstdint>

namespace yuf {

inline constexpr std::int32_t cJEPRecordShortSize = 24;
inline constexpr std::int32_t cJEPRecordMidSize = 56;
inline constexpr std::int32_t cJEPRecordLongSize = 304;
inline constexpr std::int32_t cJEPRecordDebugSize = 368;

// The fields of a record the system reads.
struct RyufJEPRecordMid {
    std::uint32_t Timestamp = 0;   // hub time in 0.1 ms
    std::uint16_t IDandStatus = 0; // bits 0-13 antenna id, bits 14-15 position status
    std::uint16_t Quality = 0;     // bits 6-10: base stations that took part
    RyufTelemetry Telemetry;
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    std::int16_t vx = 0; // mm/s; 0 in a short record
    std::int16_t vy = 0;
    std::int16_t vz = 0;

    std::uint16_t AntennaID() const { return static_cast<std::uint16_t>(IDandStatus & 0x3FFF); }
    std::uint8_t Status() const { return static_cast<std::uint8_t>(IDandStatus >> 14); }

    // Reads a record of `size` bytes (at least cJEPRecordShortSize) at `data`; the velocities
    // only when the record is at least cJEPRecordMidSize long.
    static RyufJEPRecordMid Read(const std::uint8_t* data, std::int32_t size);
};

// The entry of one base station in a long record (12 bytes).
struct RyufBSInfo {
    static constexpr std::int32_t cSize = 12;
    std::uint8_t hubPort = 0; // bits 0-6: port id of the base station
    std::uint8_t chi2 = 0;    // taken as the station's signal level
};

// Offset of the first base-station entry in a long record, and the number of entries.
inline constexpr std::int32_t cJEPBSInfoOffset = 64;
inline constexpr std::int32_t cJEPBSInfoCount = 20;

// The base-station entries of a long record (at least cJEPRecordLongSize bytes at `data`).
std::array<RyufBSInfo, cJEPBSInfoCount> ReadJEPBSInfos(const std::uint8_t* data);

} // namespace yuf
