#pragma once
// The packed stored position sample of a transponder (20 bytes: five little-endian words).
//
//  val1  bits 0-3 data status, bits 4-31 session time in 0.1 ms (writers store ms x 10)
//  val2  bits 0-7 Z high byte (cm), bits 8-11 antenna index modulo 4, bits 12-31 X (mm, 20-bit signed)
//  val3  bits 0-7 Z low byte (cm), bits 8-11 base stations used, bits 12-31 Y (mm, 20-bit signed)
//  val4  bits 0-15 speed (mm/s, unsigned), bits 16-31 acceleration (mm/s^2, signed)
//  val5  cumulative distance (mm; writers keep 28 bits)

#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"

#include <cstdint>

namespace yuf {

// The latest session time a packed sample can hold: 28 bits of 0.1 ms, about 7 h 27 min.
inline constexpr std::int32_t cMaxSampleTimeInMS = 26843545;
// Bytes of one packed sample in files and messages.
inline constexpr int cRawSampleSize = 20;

struct RyufRawSample {
    std::uint32_t val1 = 0;
    std::uint32_t val2 = 0;
    std::uint32_t val3 = 0;
    std::uint32_t val4 = 0;
    std::uint32_t val5 = 0;

    // Packs a whole sample with status ldsOK. aAntennaID is the antenna index (1..4, kept modulo
    // 4), aQuality the measurement quality word (bits 11-14 are the base stations used); aSignal
    // is accepted and not stored. The caller keeps aTimeStampInMS within 0..cMaxSampleTimeInMS.
    void SetValues(std::int32_t aTimeStampInMS, std::int32_t aXinMM, std::int32_t aYinMM,
                   std::int32_t aZinMM, std::int32_t aAntennaID, std::int32_t aQuality,
                   std::int32_t aSignal, std::int32_t aDistanceMM, std::int32_t aSpeedMMSec,
                   std::int32_t anAccelMMss);

    TyufDataStatus getStatus() const
    {
        const auto stored = static_cast<TyufDataStatus>(val1 & 0xFu);
        if (stored == ldsOK && XinMM() == 0 && YinMM() == 0)
            return ldsAllZeroCoords;
        return stored;
    }
    void SetStatus(TyufDataStatus aValue);
    TyufDataStatus Status() const { return getStatus(); }

    // A sample before the session's start (status ldsBeforeBeginDts) reads time 0.
    std::int32_t TimeStampInMS() const
    {
        if ((val1 & 0xFu) == ldsBeforeBeginDts)
            return 0;
        return static_cast<std::int32_t>((val1 >> 4) / 10u);
    }
    void SetTimeStampInMS(std::int32_t aTimeStampInMS);
    void AddTimeInMS(std::int32_t aTimeInMS);

    std::int32_t XinMM() const { return static_cast<std::int32_t>(val2) >> 12; }
    std::int32_t YinMM() const { return static_cast<std::int32_t>(val3) >> 12; }
    std::int32_t ZinMM() const
    {
        return static_cast<std::int32_t>(((val2 & 0xFFu) << 8) | (val3 & 0xFFu)) * 10;
    }
    // Antenna field (0..3 as written) and base stations used (0..15).
    std::int32_t Antenna() const { return static_cast<std::int32_t>((val2 >> 8) & 0xFu); }
    std::int32_t BaseStationsUsed() const { return static_cast<std::int32_t>((val3 >> 8) & 0xFu); }
    std::int32_t SpeedInMMS() const { return static_cast<std::int32_t>(val4 & 0xFFFFu); }
    std::int32_t AccelerationInMMss() const
    {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(val4 >> 16));
    }
    double SpeedInMS() const { return SpeedInMMS() / 1000.0; }
    double Acceleration() const { return AccelerationInMMss() / 1000.0; }
    std::uint32_t DistanceInMM() const { return val5; }

    void SetXY(std::int32_t aXinMM, std::int32_t aYinMM);
    void SetZ(std::int32_t aZinMM);
    // Quarter turn of X/Y about the field centre: 1 = 90 deg counter-clockwise, 2, 3; other
    // values leave the sample unchanged.
    void Rotate(std::int32_t aTransposeRotate);
    void Assign(const RyufRawSample& other) { *this = other; }

    void writeTo(BinaryWriter& w) const;
    static RyufRawSample readFrom(BinaryReader& r);

    bool operator==(const RyufRawSample&) const = default;
};

} // namespace yuf
