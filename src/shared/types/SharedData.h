#pragma once
// The live sample kept in the live server's ring buffer and sent to desktop clients as is
// (32 bytes), and its older 24-byte form.

#include "shared/stream/BinaryStream.h"

#include <cstdint>
#include <vector>

namespace yuf {

// The telemetry kinds: a telemetry type with its low two bits cleared (RyufJEPSample::TelemetryKind).
// The kind selects the view of bytes 29..31 and the store of the transponder that keeps the word
// (TyufTransponderData::routeTelemetry); any other kind is kept nowhere.
enum TyufTelemetryKind : std::uint8_t {
    tkHeartRateWord1 = 56, // the raw heart-rate word (types 56..59)
    tkHeartRateWord2 = 60, // the same (types 60..63)
    tkBattery = 100,       // battery voltage with its check byte
    tkAccelerometer = 124, // low bits 0: 8 g range, else 2 g
    tkMUCOAccel = 196,     // motion unit: accelerometer, gyrometer, magnetometer
    tkMUCOGyro = 200,
    tkMUCOMagneto = 204,
    tkHeartRate = 252, // beats per minute
};

inline constexpr std::uint8_t cTelemTypeAccelerometer = tkAccelerometer;
inline constexpr std::uint8_t cTelemTypeMUCOAccel = tkMUCOAccel;
inline constexpr std::uint8_t cTelemTypeMUCOGyro = tkMUCOGyro;
inline constexpr std::uint8_t cTelemTypeMUCOMagneto = tkMUCOMagneto;
inline constexpr std::uint8_t cTelemTypeHeartRate = tkHeartRate;
inline constexpr std::uint8_t cTelemTypeHeartRateWord1 = tkHeartRateWord1;
inline constexpr std::uint8_t cTelemTypeHeartRateWord2 = tkHeartRateWord2;

struct RyufJEPSample {
    static constexpr std::size_t cSize = 32;

    std::uint32_t Timestamp = 0; // 0.1 ms
    std::uint16_t AntennaID = 0;
    std::uint16_t Quality = 0;
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    std::int32_t DistanceMM = 0;
    std::uint16_t SpeedMMS = 0;
    std::int16_t AccelMMSS = 0;
    std::uint8_t TelemetryType = 0;
    std::uint8_t TelemetryCRC = 0;   // byte 29
    std::uint16_t TelemetryData = 0; // bytes 30, 31

    // The telemetry type with its low two bits cleared: selects the view of bytes 29..31.
    std::uint8_t TelemetryKind() const { return static_cast<std::uint8_t>(TelemetryType & 0xFC); }

    // Views of bytes 29, 30, 31 (axis order Z, X, Y), one signed byte each.
    std::int8_t Byte29() const { return static_cast<std::int8_t>(TelemetryCRC); }
    std::int8_t Byte30() const { return static_cast<std::int8_t>(TelemetryData & 0xFF); }
    std::int8_t Byte31() const { return static_cast<std::int8_t>(TelemetryData >> 8); }
    void SetAxes(std::int8_t z, std::int8_t x, std::int8_t y)
    {
        TelemetryCRC = static_cast<std::uint8_t>(z);
        TelemetryData = static_cast<std::uint16_t>(static_cast<std::uint8_t>(x)
                                                   | (static_cast<unsigned>(static_cast<std::uint8_t>(y)) << 8));
    }
    std::int8_t TelemZAcceleration() const { return Byte29(); }
    std::int8_t TelemXAcceleration() const { return Byte30(); }
    std::int8_t TelemYAcceleration() const { return Byte31(); }
    std::int8_t MUCOZAcceleration() const { return Byte29(); }
    std::int8_t MUCOXAcceleration() const { return Byte30(); }
    std::int8_t MUCOYAcceleration() const { return Byte31(); }
    std::int8_t MUCOZGyro() const { return Byte29(); }
    std::int8_t MUCOXGyro() const { return Byte30(); }
    std::int8_t MUCOYGyro() const { return Byte31(); }
    std::int8_t MUCOZMagneto() const { return Byte29(); }
    std::int8_t MUCOXMagneto() const { return Byte30(); }
    std::int8_t MUCOYMagneto() const { return Byte31(); }
    std::uint8_t RESERVED_HR_BPM() const { return TelemetryCRC; }
    std::uint16_t HeartbeatInBPM() const { return TelemetryData; }
    void SetHeartbeatInBPM(std::uint16_t bpm) { TelemetryData = bpm; }

    void writeTo(BinaryWriter& w) const
    {
        w.u32(Timestamp);
        w.u16(AntennaID);
        w.u16(Quality);
        w.i32(XinMM);
        w.i32(YinMM);
        w.i32(ZinMM);
        w.i32(DistanceMM);
        w.u16(SpeedMMS);
        w.i16(AccelMMSS);
        w.u8(TelemetryType);
        w.u8(TelemetryCRC);
        w.u16(TelemetryData);
    }
    void readFrom(BinaryReader& r)
    {
        r.need(cSize, "live sample");
        Timestamp = r.u32();
        AntennaID = r.u16();
        Quality = r.u16();
        XinMM = r.i32();
        YinMM = r.i32();
        ZinMM = r.i32();
        DistanceMM = r.i32();
        SpeedMMS = r.u16();
        AccelMMSS = r.i16();
        TelemetryType = r.u8();
        TelemetryCRC = r.u8();
        TelemetryData = r.u16();
    }
    bool operator==(const RyufJEPSample&) const = default;
};
using PyufJEPSample = RyufJEPSample*;
using TyufArrayOfJEPSamples = std::vector<RyufJEPSample>;

// The older live sample: no distance, speed or acceleration.
struct RyufJEPSampleV1 {
    static constexpr std::size_t cSize = 24;

    std::uint32_t Timestamp = 0;
    std::uint16_t AntennaID = 0;
    std::uint16_t Quality = 0;
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    std::uint8_t TelemetryType = 0;
    std::uint8_t TelemetryCRC = 0;
    std::uint16_t TelemetryData = 0;

    // The newer sample with distance, speed and acceleration 0.
    RyufJEPSample toSample() const
    {
        RyufJEPSample s;
        s.Timestamp = Timestamp;
        s.AntennaID = AntennaID;
        s.Quality = Quality;
        s.XinMM = XinMM;
        s.YinMM = YinMM;
        s.ZinMM = ZinMM;
        s.TelemetryType = TelemetryType;
        s.TelemetryCRC = TelemetryCRC;
        s.TelemetryData = TelemetryData;
        return s;
    }

    void writeTo(BinaryWriter& w) const
    {
        w.u32(Timestamp);
        w.u16(AntennaID);
        w.u16(Quality);
        w.i32(XinMM);
        w.i32(YinMM);
        w.i32(ZinMM);
        w.u8(TelemetryType);
        w.u8(TelemetryCRC);
        w.u16(TelemetryData);
    }
    void readFrom(BinaryReader& r)
    {
        r.need(cSize, "live sample (old layout)");
        Timestamp = r.u32();
        AntennaID = r.u16();
        Quality = r.u16();
        XinMM = r.i32();
        YinMM = r.i32();
        ZinMM = r.i32();
        TelemetryType = r.u8();
        TelemetryCRC = r.u8();
        TelemetryData = r.u16();
    }
    bool operator==(const RyufJEPSampleV1&) const = default;
};

} // namespace yuf
