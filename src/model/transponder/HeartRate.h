#pragma once
// The heart-rate store of a transponder (TyufHeartRateStore) and its sample record.
//
// One stored heart-rate telemetry sample (8 bytes in files and messages):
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

#include "model/core/LockRanks.h"
#include "model/transponder/ChunkedStore.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"

#include <QStringList>

#include <array>
#include <atomic>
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

    // The time without the invalid mark (its sign).
    std::int32_t TimeStampInMS() const
    {
        const std::int32_t t = FTimestampInMS;
        return t == INT32_MIN ? INT32_MAX : (t < 0 ? -t : t);
    }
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

class IyufDatasetSettings;

// What a run of heart-rate windows of nearby times reads again and again (the live update's
// steps, 10 ms apart, each over the same seconds of samples): each sample's time and value once a
// run, and the sample count at the run's first window (samples that arrive during the run are read
// from the next run on, as if they had come after it). Only while the samples do not move; Reset
// begins the next run.
class TyufHeartRateMemo {
public:
    void Reset()
    {
        ++FRun;
        FCount = -1;
    }

private:
    friend class TyufHeartRateStore;
    struct Entry {
        std::uint64_t run = 0;
        std::int32_t i = -1;
        std::int32_t time = 0;
        bool ids = false, showSpikes = false;
        double value = 0;
    };
    static constexpr std::uint32_t cEntries = 64;
    std::uint64_t FRun = 1;
    std::int32_t FCount = -1;
    std::array<Entry, cEntries> FEntries{};
};

// The heart-rate samples of a transponder in ascending time, with a per-second index (second s
// holds the index of a sample of that second, or -1), and what is read from them.
//
// Threads: the recording thread appends while the recorder's updater thread reads; samples never
// move in memory except when a late sample is put in order, which happens under the move lock the
// caller passes (the transponder's live update lock). The smoothing reads the dataset's settings
// (telemetry decoding, window and weights); without settings every heart rate is 0.
class TyufHeartRateStore {
public:
    explicit TyufHeartRateStore(IyufDatasetSettings* settings) : FSettings(settings) {}
    TyufHeartRateStore(const TyufHeartRateStore&) = delete;
    TyufHeartRateStore& operator=(const TyufHeartRateStore&) = delete;

    std::int32_t Count() const { return FSamples.count(); }
    std::int32_t Capacity() const { return FSamples.capacity(); }
    // Sample i (no range check against the count).
    RyufHeartbeatSample& At(std::int32_t i) { return FSamples.at(i); }
    const RyufHeartbeatSample& Get(std::int32_t i) const { return FSamples.get(i); }
    bool Filtered() const { return FFiltered.load(); }
    void SetFiltered(bool v) { FFiltered.store(v); }
    std::int32_t Idx1HzCapacity() const { return FIdx1Hz.capacity(); }
    std::int32_t Idx1Hz(std::int32_t s) const { return FIdx1Hz.get(s); }
    // The storage itself, for the record stream and editing.
    TyufChunkedStore<RyufHeartbeatSample>& Samples() { return FSamples; }
    TyufChunkedStore<TyufRelaxed<std::int32_t>>& Index1Hz() { return FIdx1Hz; }

    // The sample at or before key (0 when none).
    std::int32_t Locate(std::int32_t key) const;
    // Appends the sample, or puts one older than the newest in its place (under moveLock).
    void Store(const RyufHeartbeatSample& sample, TyufRankedSharedMutex& moveLock);
    // Appends a raw sample (time t, data word = interval, the type; spike mark 0).
    void Add(std::int32_t t, std::int32_t interval, std::uint8_t type, TyufRankedSharedMutex& moveLock);
    // Appends a bpm reading (30..250) as a beat interval in ms following the previous interval.
    void AddBPM(std::int32_t t, std::uint16_t bpm, std::uint8_t type, TyufRankedSharedMutex& moveLock);
    // Import framing: count 0 with capacity n (entries cleared); shrink to the count.
    void Clear(std::int32_t n);
    void FinalizeImport();

    // Decoded value of sample i, ignoring the invalid and spike marks.
    double RawValue(std::int32_t i) const;
    // Smoothed heart rate at t (Gaussian-weighted harmonic mean; 0 outside 40..230 bpm).
    double Value(std::int32_t t, bool showSpikes) const { return Value(t, showSpikes, nullptr); }
    // The same, with the memo of a run of windows (or nullptr).
    double Value(std::int32_t t, bool showSpikes, TyufHeartRateMemo* memo) const;
    // Plausible samples per second within the smoothing window around t.
    double Frequency(std::int32_t t) const;
    // Harmonic mean of the plausible samples with start <= time < end; 0 with fewer than two.
    double Average(std::int32_t start, std::int32_t end) const;
    // Highest heart rate held within maxPeakDiff bpm for minIntervalS seconds in [start, end)
    // (end limited to the session duration).
    bool Max(std::int32_t start, std::int32_t end, std::int32_t duration, std::int32_t minIntervalS,
             double maxPeakDiff, std::int32_t& timeOfMax, std::int32_t& maxBpm) const;

    // Marks (or clears the mark of) the samples in [start, end) as invalidated by the user.
    void SetInvalid(std::int32_t start, std::int32_t end, bool invalid);
    // Two-pass spike removal (marks, then replacement values); sets Filtered.
    void RemoveSpikes();
    // Heart-rate types 60..63 become 56..59 (bpm in the high byte), spike marks cleared, spikes
    // removed again.
    void ForceSwissTiming();
    // Per-second index from the samples (capacity: the session's seconds).
    void RebuildIndex(std::int32_t duration);
    // One line per sample in [begin, end): the rounded heart rate followed by ";;".
    void ExportRaw(QStringList& list, std::int32_t begin, std::int32_t end) const;

    std::size_t AllocatedBytes() const { return FSamples.allocatedBytes() + FIdx1Hz.allocatedBytes(); }

private:
    bool useTelemetryIDs() const;
    bool showSpikes() const;
    std::int32_t interval() const;

    IyufDatasetSettings* FSettings;
    TyufChunkedStore<RyufHeartbeatSample> FSamples;
    std::atomic<bool> FFiltered{false};
    TyufChunkedStore<TyufRelaxed<std::int32_t>> FIdx1Hz{TyufRelaxed<std::int32_t>(-1)};
};

} // namespace yuf
