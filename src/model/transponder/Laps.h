#pragma once
// Laps and sectors of a transponder: a lap runs from one crossing of the finish line of the
// field's running track to the next; a sector record is a stay in one track sector or, on a
// field without a track, in one rectangular field sector. TyufLapsAndSectors owns both lists
// (time order) and extends them with its incremental detector over the transponder's positions.
//
// Threads: the detector runs on the recorder's updater thread while other threads read the lists
// and the records. The lists are guarded by their own lock and records never move (each is its
// own heap object, freed only by clearing, which is for a single thread); the times of a record
// are relaxed words. A detector run, a recalculation and clearing hold the detector lock.

#include "model/core/LockRanks.h"
#include "model/core/NotifyObject.h"
#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufTransponderData;
class TyufSector;
class IyufDatasetSession;
class IyufDatasetNotices;
struct RyufFieldSectorDef;
struct RyufFieldPosition;

// Step of the lap and sector detector (ms).
inline constexpr std::int32_t cLapsAndSectorsTimeFrame = 100;
// Window around the finish line (mm along the track): 250 steps.
inline constexpr std::int32_t cFinishLineWindowInMM = 250 * cLapsAndSectorsTimeFrame;
// Tolerance of the field-sector detector: a gap up to this long continues the same record (ms).
inline constexpr std::int32_t cFieldSectorToleranceInMS = 500;
// First session version whose transponder record holds laps and sectors; exactly this version
// stores sectors without their number.
inline constexpr std::int32_t cLapsFirstVersion = 60;

class TyufLap : public TNotifyObject {
public:
    explicit TyufLap(TyufTransponderData* aTransponder);
    ~TyufLap() override;

    TyufTransponderData* Transponder() const { return FTransponder; }
    std::int32_t EntryInMS() const { return FEntryInMS; }
    void SetEntryInMS(std::int32_t v) { FEntryInMS = v; }
    // -1 while the lap is open.
    std::int32_t ExitInMS() const { return FExitInMS; }
    // Stores a changed exit and reports the lap changed (itemLap, its number).
    void SetExitInMS(std::int32_t Value);
    std::int32_t LapNumber() const { return FLapNumber; }
    void SetLapNumber(std::int32_t v) { FLapNumber = v; }

    // The sectors passed during the lap (not owned); a copy taken under the lap's lock.
    std::vector<TyufSector*> Sectors() const;
    std::int32_t SectorCount() const;
    void AddSectorRef(TyufSector* aSector);

    // 12 bytes: number, entry, exit (int32 each).
    void writeToStream(BinaryWriter& w) const;
    // Reads nothing for a version below 60; marks the lap initialised.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    TyufTransponderData* FTransponder;
    TyufRelaxed<std::int32_t> FEntryInMS{0};
    TyufRelaxed<std::int32_t> FExitInMS{-1};
    mutable TyufRankedMutex FSectorsLock{TyufLockRank::LapSectors};
    std::vector<TyufSector*> FSectors;
    TyufRelaxed<std::int32_t> FLapNumber{0};
};

class TyufSector : public TNotifyObject {
public:
    TyufSector(TyufTransponderData* aTransponder, std::int32_t aSectorIndex, std::int32_t aLapIndex);
    ~TyufSector() override;

    // 1-based position in the transponder's sector list.
    std::int32_t SectorNr() const { return FSectorNr; }
    void SetSectorNr(std::int32_t v) { FSectorNr = v; }
    TyufTransponderData* Transponder() const { return FTransponder; }
    // Lap during which the sector was entered (-1 = none; field sectors have none).
    std::int32_t LapIndex() const { return FLapIndex; }
    std::int32_t EntryInMS() const { return FEntryInMS; }
    // A negative entry is stored as 0.
    void SetEntryInMS(std::int32_t v) { FEntryInMS = v < 0 ? 0 : v; }
    std::int32_t ExitInMS() const { return FExitInMS; }
    // Stores a changed exit and reports the sector changed (itemSector, its sector index).
    void SetExitInMS(std::int32_t Value);
    // Index into the field's track sectors or field sectors.
    std::int32_t SectorIndex() const { return FSectorIndex; }
    // The transponder's lap at LapIndex; nullptr without one.
    TyufLap* Lap() const;
    TyufLap* getLap() const { return Lap(); }

    // 20 bytes: number, lap index, sector index, entry, exit (int32 each); version 60 has no
    // number (16 bytes).
    void writeToStream(BinaryWriter& w) const;
    // For version 60 the number becomes the transponder's sector count (the sector is appended
    // before it is read). After reading, a sector whose lap exists is added to that lap's sectors.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    TyufRelaxed<std::int32_t> FSectorNr{0};
    TyufTransponderData* FTransponder;
    TyufRelaxed<std::int32_t> FLapIndex{-1};
    TyufRelaxed<std::int32_t> FEntryInMS{0};
    TyufRelaxed<std::int32_t> FExitInMS{-1};
    TyufRelaxed<std::int32_t> FSectorIndex{0};
};

// The laps and sectors of a transponder: the owning lists (time order, guarded by the list lock)
// and the detector that extends them. New laps and sectors are reported to the dataset's notices
// (a lap closed while recording also goes to the transponder's groups through them).
class TyufLapsAndSectors {
public:
    // session and notices may be nullptr (a transponder without dataset).
    TyufLapsAndSectors(TyufTransponderData& aTransponder, IyufDatasetSession* aSession, IyufDatasetNotices* aNotices);
    TyufLapsAndSectors(const TyufLapsAndSectors&) = delete;
    TyufLapsAndSectors& operator=(const TyufLapsAndSectors&) = delete;

    // ---- the lists
    std::int32_t LapCount() const;
    // nullptr outside the list.
    TyufLap* LapAt(std::int32_t i) const;
    TyufLap* LastLap() const;
    // Appends and returns the new count.
    std::int32_t AppendLap(std::unique_ptr<TyufLap> lap);
    std::int32_t SectorCount() const;
    TyufSector* SectorAt(std::int32_t i) const;
    TyufSector* LastSector() const;
    std::int32_t AppendSector(std::unique_ptr<TyufSector> sector);
    // Frees every record (no other thread may hold a record).
    void Clear();
    // Index in 0..count-1, else std::out_of_range.
    TyufLap* getLap(std::int32_t anIndex) const;
    TyufSector* getSector(std::int32_t anIndex) const;
    // The first lap with entry <= t and (t < exit or exit = -1); nullptr without a track.
    TyufLap* getCurrentLap(std::int32_t aTimeStampInMS) const;
    // Left and bottom edges inside, right and top edges outside (positions in m or mm).
    static bool isInSector(const RyufFieldSectorDef& aSector, const RyufCalculatedPosition& aPos);
    static bool isInSector(const RyufFieldSectorDef& aSector, const RyufFieldPosition& aPos);

    // ---- detection
    // Closes the open lap at the crossing time, hands the closed lap to the transponder's groups
    // while the session is recorded, and opens the next one (entry = crossing time, exit -1).
    TyufLap* AddLap(std::int32_t aCrossTimeInMS);
    // Closes the open sector and opens one of sector index aNewSectorNum during lap aLapNr (-1 =
    // none).
    TyufSector* AddSector(std::int32_t aCrossTimeInMS, std::int32_t aNewSectorNum, std::int32_t aLapNr);
    // One incremental run of the detector, up to 999 ms before the session duration.
    void updateLapsAndSectorsFiltered();
    // Empties both lists and runs the detector from the start (1000 ms).
    void RecalculateLapsAndSectors();
    // Empties both lists; the detector state is kept.
    void clearLapsAndSectors();
    // Detector state: next step time (0 = not started) and the track position of the last step.
    std::int32_t LapsSectorsLastTimeStamp() const { return FLapsSectorsLastTimeStamp; }
    std::int32_t PrevTrackPosInMM() const { return FPrevTrackPosInMM; }

    TyufRankedRecursiveMutex& DetectorLock() { return FDetectorLock; }

private:
    TyufTransponderData& FTransponder;
    IyufDatasetSession* FSession;
    IyufDatasetNotices* FNotices;
    TyufRankedRecursiveMutex FDetectorLock{TyufLockRank::LapDetector};
    mutable TyufRankedMutex FLock{TyufLockRank::LapList};
    std::vector<std::unique_ptr<TyufLap>> FLaps;
    std::vector<std::unique_ptr<TyufSector>> FSectors;
    // detector state (detector lock)
    RyufCalculatedPosition FLapsSectorsLastPos;
    std::int32_t FLapsSectorsLastTimeStamp = 0;
    std::int32_t FPrevTrackPosInMM = 0;
};

} // namespace yuf
