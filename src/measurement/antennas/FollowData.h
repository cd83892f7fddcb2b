#pragma once
// Which camera follows which transponder, kept on both sides: every entry of the live antenna list
// has one follow slot per camera of the list's camera table (TyufFollowData), and every camera has
// a follow list of the transponders it follows (TyufFollowAntennas of TyufFollowAntenna items).
// Adding a transponder to a camera's list switches its slot for that camera on, removing it
// switches the slot off; each switch is reported through the antenna list to its owner with the
// camera's index.
//
//   const int followIndex = antennaList.AddCamera(cameraIndex + 1, cameraIndex);
//   TyufFollowAntennas follow(&antennaList, followIndex);
//   follow.SetFollowingAntennaIDs({20, 21});
//
// Everything runs on the main thread, except the position read-outs of TyufFollowAntenna
// (LastKnown, FirstKnown, LastValidPos), which an output thread may use.

#include "measurement/antennas/AntennaList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

// One follow slot of a transponder entry: whether the camera of that follow index follows it, and
// the start position the camera's auto-follow saved.
class TyufFollowData {
public:
    explicit TyufFollowData(TyufAntennaData* owner) : FAntennaData(owner) {}

    const RyufPositionRec& Position() const { return FPosition; }
    const RyufPositionRec& GetPosition() const { return FPosition; }
    void SetPosition(const RyufPositionRec& position) { FPosition = position; }
    bool Following() const { return FFollowing; }
    // A change is reported through the owner entry (started or stopped following).
    void SetFollowing(bool value);
    // Clears the flag without a report.
    void ResetFollowing() { FFollowing = false; }
    std::int32_t ArrayIndex() const { return FArrayIndex; }
    void SetArrayIndex(std::int32_t v) { FArrayIndex = v; }
    // Stops following (reported) and clears the saved position.
    void Clear();

private:
    RyufPositionRec FPosition;
    bool FFollowing = false;
    TyufAntennaData* FAntennaData; // the owner
    std::int32_t FArrayIndex = 0;
};

// One transponder followed by one camera. Creating it switches the transponder's slot of the
// follow index on; destroying it switches the slot off.
class TyufFollowAntenna {
public:
    // Raises std::out_of_range when the entry has no slot of that follow index.
    TyufFollowAntenna(TyufAntennaData& entry, std::int32_t camFollowIndex);
    ~TyufFollowAntenna();
    TyufFollowAntenna(const TyufFollowAntenna&) = delete;
    TyufFollowAntenna& operator=(const TyufFollowAntenna&) = delete;

    std::int32_t OutOfGroupCount() const { return FOutOfGroupCount; }
    void SetOutOfGroupCount(std::int32_t v) { FOutOfGroupCount = v; }
    void IncOutOfGroupCount() { ++FOutOfGroupCount; }
    void Clear() { FOutOfGroupCount = 0; }
    // The position given when the item was added.
    const RyufPositionRec& LastPos() const { return FLastPos; }
    void SetLastPos(const RyufPositionRec& p) { FLastPos = p; }
    // The followed entry (main thread); nullptr after ClearAntennaData.
    TyufAntennaData* Data() const { return FAntennaData.get(); }
    // The entry's first antenna id; 0 without entry.
    std::uint16_t AntennaID() const;
    std::int32_t CamFollowIndex() const { return FCamFollowIndex; }
    // Switches the slot off (reported) and lets go of the entry.
    void ClearAntennaData();

    // The entry's positions (any thread); cleared reports without entry.
    RyufPositionRec LastKnown() const;
    RyufPositionRec FirstKnown() const;
    RyufPositionRec LastValidPos() const;

private:
    std::shared_ptr<TyufAntennaData> entry() const;

    std::int32_t FOutOfGroupCount = 0;
    RyufPositionRec FLastPos;
    mutable std::mutex FLock; // the entry reference, for readers on other threads
    std::shared_ptr<TyufAntennaData> FAntennaData;
    std::int32_t FCamFollowIndex;
};

// The follow list of one camera.
class TyufFollowAntennas {
public:
    TyufFollowAntennas(TyufAntennaList* antennaList, std::int32_t camFollowIndex);
    ~TyufFollowAntennas(); // every slot switched off (reported)
    TyufFollowAntennas(const TyufFollowAntennas&) = delete;
    TyufFollowAntennas& operator=(const TyufFollowAntennas&) = delete;

    // Switches every slot off (reported, in list order) and empties the list.
    void Clear();
    std::int32_t Count() const { return static_cast<std::int32_t>(FFollowAntennas.size()); }
    TyufFollowAntenna& GetItem(std::int32_t index) const; // std::out_of_range outside
    TyufFollowAntenna& Item(std::int32_t index) const { return GetItem(index); }

    // Appends an item for the entry (its slot switched on and reported) with that start position.
    TyufFollowAntenna* Add(TyufAntennaData& entry, const RyufPositionRec& startPosition);
    // The item following the id, or a new one at the entry's last known position (the list is
    // emptied first when only one transponder may be followed); nullptr when the antenna list
    // does not hold the id.
    TyufFollowAntenna* Add(std::uint16_t antennaId);
    bool IsFollowingAntenna(std::uint16_t antennaId) const;
    // The followed antenna ids in list order; returns their number.
    std::int32_t GetFollowingAntennaIDs(TyufArrayOfWord& ids) const;
    // Follows exactly these ids (unknown ids are skipped; with FollowOnlyOneAntenna the last new
    // one remains).
    void SetFollowingAntennaIDs(const TyufArrayOfWord& ids);
    // Removes the item without reporting the stop.
    void Delete(std::int32_t index);
    // Removes every item of the id, each reporting its stop.
    void DeleteByAntenna(std::uint16_t antennaId);

    std::int32_t CamFollowIndex() const { return FCamFollowIndex; }
    bool FollowOnlyOneAntenna() const { return FFollowOnlyOneAntenna; }
    void SetFollowOnlyOneAntenna(bool v) { FFollowOnlyOneAntenna = v; }

private:
    bool follows(const TyufFollowAntenna& item, std::uint16_t antennaId) const;
    void dropDetached();

    TyufAntennaList* FAntennaList;
    std::vector<std::unique_ptr<TyufFollowAntenna>> FFollowAntennas;
    std::int32_t FCamFollowIndex;
    bool FFollowOnlyOneAntenna = false;
};

} // namespace yuf
