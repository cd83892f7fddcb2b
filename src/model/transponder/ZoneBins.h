#pragma once
// Per-second samples of the analysis engine's per-zone running totals (distance and time in each
// speed, heart-rate, acceleration, deceleration or power zone), so that the distribution over any
// time range is the difference of two samples.
//
// Stream layout of one index: count int32, zones int32, kind byte, class signed byte, then per
// sample and zone CumDistanceInMM int32 and CumTimeInMS int32.
//
// The recorder's updater thread adds a sample every second while other threads read; the samples
// are guarded by the index's own lock and handed out as copies.

#include "model/core/LockRanks.h"
#include "model/transponder/ChunkedStore.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/IsolatedTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace yuf {

class IyufdbAnalyzeDef;

struct TyufBinZonesSample {
    TyufArrayBinZoneSamples Zones;

    // n zones, all (0, 0).
    void Init(std::int32_t n);
    // Copies every value when the given array has as many zones, otherwise changes nothing.
    void Assign(const TyufArrayBinZoneSamples& zones);
    void writeToStream(BinaryWriter& w) const;
    // Reads as many zones as the sample holds (the version does not change the layout).
    void readFromStream(BinaryReader& r, std::int32_t version);
    bool operator==(const TyufBinZonesSample&) const = default;
};

class TyufBinInfoIndexes {
public:
    // Growth step of AddSample (one hour of seconds).
    static constexpr std::int32_t cCapacityStep = 3600;

    TyufBinInfoIndexes(TyufBinKind kind, TyufZoneClass zoneClass, std::int32_t zones);
    TyufBinInfoIndexes(const TyufBinInfoIndexes&) = delete;
    TyufBinInfoIndexes& operator=(const TyufBinInfoIndexes&) = delete;

    TyufBinKind BinKind() const { return FBinKind; }
    TyufZoneClass ZoneClass() const { return FZoneClass; }
    std::int32_t NumberZones() const;
    std::int32_t SamplesCount() const;
    std::int32_t Capacity() const;
    // Array length := n (new samples Init with the zone count); capacity and count := n.
    void SetCapcaity(std::int32_t n);

    // Sample of second t div 1000 (a second at or past the count gives the last sample); false
    // for a negative second or an empty index.
    bool GetSample(std::int32_t t, TyufBinZonesSample& out) const;
    // Grows by whole steps until second t div 1000 exists, assigns the zones to it (a zone array
    // of another length leaves the sample as it is) and sets the count to that second + 1.
    // Negative times are ignored.
    void AddSample(std::int32_t t, const TyufArrayBinZoneSamples& zones);
    // Takes the memory that the sample of second t div 1000 will need (the recording thread calls
    // it ahead, so that adding the sample allocates nothing); the index does not change.
    void Prepare(std::int32_t t);
    // zones per sample; capacity and count := capacity; every sample Init.
    void Reset(std::int32_t capacity, std::int32_t zones);

    // Shrinks the array to the count first, then writes the layout above.
    void writeToStream(BinaryWriter& w);
    // Replaces the whole index from the stream. Raises EStreamError for a negative count or zone
    // count or for samples that run past the data; the index is then left as it was.
    void readFromStream(BinaryReader& r, std::int32_t version);

private:
    void setCapacityLocked(std::int32_t n);
    // Sample s of the capacity: the stored one, or a fresh one beyond the stored samples.
    TyufBinZonesSample sampleLocked(std::int32_t s) const;

    mutable TyufRankedMutex FLock{TyufLockRank::ZoneBins};
    // The zone values of the samples stored so far (sample s at s x zones); every sample from
    // their end up to the capacity is fresh.
    TyufChunkedStore<RyufBinZoneSample, 10, 16> FValues;
    std::int32_t FStored = 0;
    TyufBinKind FBinKind;
    TyufZoneClass FZoneClass;
    std::int32_t FNumberZones = 0;
    std::int32_t FCapacityCount = 0;
    std::int32_t FSamplesCount = 0;
};

// The ten bin indexes of a transponder: five quantities with absolute and relative zone bounds.
struct TyufTransponderBinIndexes {
    TyufBinInfoIndexes SpeedAbs, SpeedRel, HeartbeatAbs, HeartbeatRel, AccelAbs, AccelRel, DecelAbs,
        DecelRel, PowerAbs, PowerRel;

    // Zone counts from the analysis definition (every count 0 without one; the relative power
    // index always has 0 zones).
    explicit TyufTransponderBinIndexes(const IyufdbAnalyzeDef* def);

    void Prepare(std::int32_t t)
    {
        for (TyufBinInfoIndexes* index : {&SpeedAbs, &SpeedRel, &HeartbeatAbs, &HeartbeatRel, &AccelAbs, &AccelRel,
                                          &DecelAbs, &DecelRel, &PowerAbs, &PowerRel})
            index->Prepare(t);
    }
};

} // namespace yuf
