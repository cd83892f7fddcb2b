#pragma once
// One stored heart-rate telemetry sample of a transponder (8 bytes in files and messages):
//
//  offset 0  int32   time in ms of session time; a negative value marks the sample as
//                    invalidated by the user (the time is its absolute value)
//  offset 4  uint8   telemetry type as received (selects the decoding, see decodeHeartbeat)
//  offset 5  uint8   spike mark: 0 plausible, 1 spike without replacement, any other value the
//                    replacement heart rate in bpm written by the spike removal
//  offset 6  uint16  telemetry data word
//
// The recording thread appends samples while the recorder's updater thread reads them, and user
// edits (invalid marks, spike marks) may happen during a recording, so every field is a relaxed
// word.

#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"

#include <cstdint>

namespace yuf {

inline constexpr int cHeartbeatSampleSize = 8;
// Growth steps of the heart-rate store and of its per-second index.
inline constexpr std::int32_t cHeartbeatCapacityStep = 2500;
inline constexpr std::int32_t cHeartbeatIdx1HzCapacityStep = 3600;
// Heart rates outside this range are implausible (smoothed values read 0, means leave them out).
inline constexpr double cMinPlausibleHeartbeat = 40;
inline constexpr double cMaxPlausibleHeartbeat = 230;

// Beats per minute of a telemetry data word:
//  - without telemetry ids every type is a beat interval in 1/1024 s: 61440 / data (0 for 0);
//  - types 60..63 the same; 56..59 bpm in the high byte; 1 and 252..255 a beat interval in ms
//    (60000 / data, 0 for 0); any other type 0.
double decodeHeartbeat(std::uint8_t type, std::uint16_t data, bool useTelemetryIDs);

struct RyufHeartbeatSample {
    TyufRelaxed<std::int32_t> FTimestampInMS;
    TyufRelaxed<std::uint8_t> TelemetryType;
    TyufRelaxed<std::uint8_t> TelemetryInvalid;
    TyufRelaxed<std::uint16_t> TelemetryData;

    static RyufHeartbeatSample Make(std::int32_t t, std::uint8_t type, std::uint16_t data, std::uint8_t mark = 0)
    {
        RyufHeartbeatSample s;
        s.FTimestampInMS = t;
        s.TelemetryType = type;
        s.TelemetryInvalid = mark;
        s.TelemetryData = data;
        return s;
    }

    std::int32_t TimeStampInMS() const;
    std::int32_t GetTimestampInMS() const { return TimeStampInMS(); }
    bool Invalid() const { return FTimestampInMS < 0; }
    bool GetInvalid() const { return Invalid(); }
    // Marking negates a positive stored time (a sample at time 0 cannot be marked); clearing
    // makes a negative stored time positive.
    void SetInvalid(bool v);
    void Clear() { *this = RyufHeartbeatSample{}; }
    // Time without the invalid mark; type, spike mark and data copied.
    void Assign(const RyufHeartbeatSample& other);
    // Moves the time by ms and keeps the invalid mark; a result before 0 is clamped to 0.
    void AddTimeInMS(std::int32_t ms);
    // Heart rate in bpm: 0 when invalidated or of an unknown type; the spike mark (1 or the
    // replacement) while spikes are hidden; else the decoded data word.
    double GetHeartbeat(bool useTelemetryIDs, bool showSpikes) const;

    void writeTo(BinaryWriter& w) const;
    static RyufHeartbeatSample readFrom(BinaryReader& r);
    bool operator==(const RyufHeartbeatSample& o) const
    {
        return FTimestampInMS == o.FTimestampInMS && TelemetryType == o.TelemetryType
            && TelemetryInvalid == o.TelemetryInvalid && TelemetryData == o.TelemetryData;
    }
};

} // namespace yuf
