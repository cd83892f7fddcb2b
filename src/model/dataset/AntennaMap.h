#pragma once
// The antenna map and transponder creation of a session dataset: the two tables that tie antenna
// ids (16384 entries) and TPids (grown as needed) to the dataset's transponder list, the creation
// of the transponder of an antenna first seen (numbered, named and set up from the prepared
// recording, the transponder inventory or the athlete table), the prepared recording itself,
// and removing and renumbering transponders.
//
// Invariants: every mapped antenna names a transponder of the list; every non-zero antenna id of
// a listed transponder is mapped to its list index with its tag number (1..4); the TPid table
// names the list index of each TPid 0..99 in use. Transponder sets hold TPids 0..99, and a session
// holds at most cMaxTransponderID transponders.
//
// Threads: the tables index the dataset's list, so they change with it, under the dataset lock
// held exclusively, and are read under it shared (the recorder's updater and the outside feeds
// look transponders up by antenna on their threads). Creating, removing and renumbering
// transponders and loading a prepared recording run on the main thread.

#include "model/dataset/DatasetTypes.h"
#include "model/seams/DatasetTables.h"
#include "model/seams/GroupServices.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDataset;
class TyufTransponderData;

class TyufAntennaMap {
public:
    // An empty map and TPid table (cTransponderIDTableSize entries) of the dataset's list.
    explicit TyufAntennaMap(TyufDataset& aDataset);
    TyufAntennaMap(const TyufAntennaMap&) = delete;
    TyufAntennaMap& operator=(const TyufAntennaMap&) = delete;

    // ---- the tables (the dataset lock held, shared at least) ---------------------------------------
    // The entry of an antenna id; an empty one for ids above 16383.
    const RyufAntennaRec& AntennaRec(std::uint16_t anAntennaID) const
    {
        static const RyufAntennaRec cNone{};
        return anAntennaID < cAntennaMapSize ? FAntennaToTransponderID[anAntennaID] : cNone;
    }
    // The list index of the transponder with that TPid; -1 when none or outside the table.
    std::int32_t ListIndexOfTPid(std::int32_t aTPID) const
    {
        return aTPID >= 0 && aTPID < static_cast<std::int32_t>(FTransponderIDToIndex.size())
                   ? FTransponderIDToIndex[static_cast<std::size_t>(aTPID)]
                   : -1;
    }
    // Maps an antenna id to a list index and tag number (1..4; -1 unmaps it); ids above 16383 are
    // ignored. Takes the dataset lock exclusively.
    void MapAntenna(std::uint16_t anAntennaID, std::int32_t aTPIndex, std::uint8_t anAntennaIndex);
    // The tag number of the antenna within its transponder (0 when unmapped).
    std::int32_t AntennaIndex(std::uint16_t anAntennaID) const;
    // The highest TPid handed out.
    std::int32_t MaxTransponderID() const { return FMaxTransponderID; }
    void SetMaxTransponderID(std::int32_t v) { FMaxTransponderID = v; }

    // ---- the list with its tables ---------------------------------------------------------------------
    // Appends a transponder under the lock: its TPIndex becomes its list index, its TPid enters the
    // TPid table (grown as needed) and its non-zero antenna ids the map. A TPid outside
    // 0..cMaxTransponderID-1 is still listed but gets no table entry, and a log line.
    TyufTransponderData* AppendTransponder(std::unique_ptr<TyufTransponderData> aTransponder);
    // Frees every transponder (taken out of its groups and the selection first) and empties the map
    // and the TPid table, under the exclusive lock.
    void ClearTransponderList();
    // Removes and frees the transponder at the list index (out_of_range outside); refused while
    // recording (runtime_error). The others are renumbered in list order and mapped again.
    void removeTransponder(std::int32_t anIndex);
    // Empties every group's members and numbers the transponders 1, 2, 3, ... in list order.
    void RebuildTransponderIDs();

    // ---- creating the transponder of an antenna (main thread) ------------------------------------------
    // The mapped transponder of the antenna; else a new one, numbered, named and set up from the
    // prepared transponder (or nullptr), the transponder inventory and the athlete table (aPlayerID,
    // 0: by the default transponder number), appended, mapped and announced. nullptr, with a log line
    // once per antenna, for an id above 16383, for a TPid outside 1..99 and when the dataset already
    // holds cMaxTransponderID transponders.
    TyufTransponderData* AddTransponder(std::int32_t anAntennaID, const RyufPrepareTransponder* aPrepared,
                                        std::int32_t aPlayerID);

    // ---- the prepared recording ---------------------------------------------------------------------------
    RyufPrepareRecording* PrepareRec() const { return FPrepareRec.get(); }
    // The prepared recording object, created on first use.
    RyufPrepareRecording& PrepareRecording();
    std::int32_t PrepareRecordingID() const { return FPrepareRecordingID; }
    void SetPrepareRecordingIDField(std::int32_t v) { FPrepareRecordingID = v; }
    // Loads the prepared recording (runtime_error without a database): the list and the map start
    // afresh, the team, dataset type, analysis, players, data source, field and agility tests follow
    // it, and every enabled prepared transponder is added. The loaded id changes nothing.
    void SetPrepareRecordingID(std::int32_t anID);

    // ---- look-ups by antenna -------------------------------------------------------------------------------
    // The first of id, id + 10, id + 20, ... that no transponder uses; -1 when none below 16384 is free.
    std::int32_t NextAntennaID(std::int32_t anAntennaID) const;
    // The TPids of the transponders of the antennas (unmapped antennas are skipped).
    TyufTransponderIdSet ArrayOfAntennaIDsToTransponderSet(const std::vector<std::uint16_t>& anAntennaIDs) const;
    // The largest TPid of the transponders, 0 without any.
    std::int32_t MaxTPid() const;
    // The first of id + 5, then every tenth id, wrapping to 1015 at the map's end, that no transponder
    // uses; -1 when every id of that walk is taken.
    std::int32_t FreeMergeAntennaID(std::int32_t aFirstAntennaID) const;

private:
    friend class TyufSessionFile;

    // Maps the non-zero antenna ids of the transponder to its list index (the lock held exclusively).
    void mapAntennasOf(const TyufTransponderData& aTransponder, std::int32_t anIndex);

    TyufDataset& FDataset;
    std::vector<RyufAntennaRec> FAntennaToTransponderID;
    std::vector<std::int32_t> FTransponderIDToIndex;
    std::int32_t FMaxTransponderID = 0;
    // Antennas refused once (each is logged once; the sample path asks again for every sample).
    std::vector<bool> FRefusedAntennas;
    std::unique_ptr<RyufPrepareRecording> FPrepareRec;
    std::int32_t FPrepareRecordingID = -1;
};

} // namespace yuf
