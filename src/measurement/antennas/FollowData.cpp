/*
 * Keeps a camera's follow list and the follow flags in the antenna entries in step. The flag lives
 * in the entry's slot, while a list item holds a shared reference to the entry and flips the flag
 * when it is created or destroyed. Flag changes that need a report run through SetFollowing;
 * ResetFollowing is the silent way. An entry can leave the antenna list while an item still holds
 * it, so the list drops such detached items before it adds or replaces ids.
 */
#include "measurement/antennas/FollowData.h"

#include <algorithm>
#include <stdexcept>

namespace yuf {

// ---- TyufFollowData -----------------------------------------------------------------------------

void TyufFollowData::SetFollowing(bool value)
{
    // Only a real change is reported. Delete relies on this: it resets the flag first, so the
    // later switch-off from the item's destructor ends here silently.
    if (value == FFollowing)
        return;
    // Stored before the report, so code called by the report already reads the new state.
    FFollowing = value;
    if (!FAntennaData)
        return;
    if (value)
        FAntennaData->CameraStartedFollowing(FArrayIndex);
    else
        FAntennaData->CameraStoppedFollowing(FArrayIndex);
}

void TyufFollowData::Clear()
{
    // The stop is reported while the saved position is still in place; the position goes
    // afterwards.
    SetFollowing(false);
    FPosition.Clear();
}

// ---- TyufFollowAntenna --------------------------------------------------------------------------

TyufFollowAntenna::TyufFollowAntenna(TyufAntennaData& entry, std::int32_t camFollowIndex)
    : FAntennaData(entry.shared_from_this()), FCamFollowIndex(camFollowIndex)
{
    // If this raises, the constructor fails and the destructor does not run, so no switch-off is
    // reported for a slot that was never on.
    entry.GetFollowData(camFollowIndex).SetFollowing(true);
}

TyufFollowAntenna::~TyufFollowAntenna()
{
    ClearAntennaData();
}

void TyufFollowAntenna::ClearAntennaData()
{
    // Clear runs this for an item and the destructor then runs it again; the second pass ends
    // here.
    if (!FAntennaData)
        return;
    // The destructor comes through here, and an exception leaving a destructor would end the
    // program, so a missing slot is skipped instead of raising.
    if (FCamFollowIndex >= 0 && FCamFollowIndex < FAntennaData->FollowDataCount())
        FAntennaData->GetFollowData(FCamFollowIndex).SetFollowing(false);
    // Declared outside the locked block, so if this was the last reference, the entry is destroyed
    // after the mutex is free and readers do not wait for it.
    std::shared_ptr<TyufAntennaData> released;
    {
        std::lock_guard<std::mutex> guard(FLock);
        released.swap(FAntennaData);
    }
}

std::uint16_t TyufFollowAntenna::AntennaID() const
{
    return FAntennaData ? FAntennaData->AntennaID() : 0;
}

std::shared_ptr<TyufAntennaData> TyufFollowAntenna::entry() const
{
    // The returned copy keeps the entry alive for the caller even if ClearAntennaData lets go of
    // it right after the lock ends.
    std::lock_guard<std::mutex> guard(FLock);
    return FAntennaData;
}

RyufPositionRec TyufFollowAntenna::LastKnown() const
{
    const auto e = entry();
    return e ? e->LastKnown() : RyufPositionRec{};
}

RyufPositionRec TyufFollowAntenna::FirstKnown() const
{
    const auto e = entry();
    return e ? e->FirstKnown() : RyufPositionRec{};
}

RyufPositionRec TyufFollowAntenna::LastValidPos() const
{
    const auto e = entry();
    return e ? e->LastValidPos() : RyufPositionRec{};
}

// ---- TyufFollowAntennas -------------------------------------------------------------------------

TyufFollowAntennas::TyufFollowAntennas(TyufAntennaList* antennaList, std::int32_t camFollowIndex)
    : FAntennaList(antennaList), FCamFollowIndex(camFollowIndex)
{
}

TyufFollowAntennas::~TyufFollowAntennas()
{
    Clear();
}

void TyufFollowAntennas::Clear()
{
    // Reporting in a loop of its own fixes the order of the stops; the items leave the vector only
    // afterwards.
    for (auto& item : FFollowAntennas)
        item->ClearAntennaData();
    FFollowAntennas.clear();
}

TyufFollowAntenna& TyufFollowAntennas::GetItem(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TyufFollowAntennas.GetItem: index out of range");
    return *FFollowAntennas[static_cast<std::size_t>(index)];
}

bool TyufFollowAntennas::follows(const TyufFollowAntenna& item, std::uint16_t antennaId) const
{
    // An entry the antenna list has let go of (a new pitch) is no longer followed.
    const TyufAntennaData* data = item.Data();
    return data && data->AntennaList() && data->AntennaID() == antennaId;
}

void TyufFollowAntennas::dropDetached()
{
    std::erase_if(FFollowAntennas, [](const std::unique_ptr<TyufFollowAntenna>& item) {
        return !item->Data() || !item->Data()->AntennaList();
    });
}

TyufFollowAntenna* TyufFollowAntennas::Add(TyufAntennaData& entry, const RyufPositionRec& startPosition)
{
    // The constructor reports the start before the item is in the list. If the append fails, the
    // item's destructor switches the slot off again.
    auto item = std::make_unique<TyufFollowAntenna>(entry, FCamFollowIndex);
    item->SetLastPos(startPosition);
    FFollowAntennas.push_back(std::move(item));
    // The items are held by pointer, so this address stays valid when the vector grows, until the
    // item is removed.
    return FFollowAntennas.back().get();
}

TyufFollowAntenna* TyufFollowAntennas::Add(std::uint16_t antennaId)
{
    dropDetached();
    for (auto& item : FFollowAntennas)
        if (follows(*item, antennaId))
            return item.get();
    // An id that is already followed has returned above, so asking for it again does not restart
    // its item.
    if (FFollowOnlyOneAntenna)
        Clear();
    TyufAntennaData* entry = FAntennaList ? FAntennaList->ItemByAntennaID(antennaId) : nullptr;
    if (!entry)
        return nullptr;
    return Add(*entry, entry->LastKnown());
}

bool TyufFollowAntennas::IsFollowingAntenna(std::uint16_t antennaId) const
{
    return std::any_of(FFollowAntennas.begin(), FFollowAntennas.end(),
                       [&](const auto& item) { return follows(*item, antennaId); });
}

std::int32_t TyufFollowAntennas::GetFollowingAntennaIDs(TyufArrayOfWord& ids) const
{
    ids.clear();
    for (const auto& item : FFollowAntennas)
        ids.push_back(item->AntennaID());
    return static_cast<std::int32_t>(ids.size());
}

void TyufFollowAntennas::SetFollowingAntennaIDs(const TyufArrayOfWord& ids)
{
    dropDetached();
    // Runs backwards so that an erase does not shift the items still to be checked. With 20, 21,
    // 22 followed and 21, 23 wanted, 22 and 20 go, 21 stays and the loop below appends 23.
    for (std::int32_t i = Count() - 1; i >= 0; --i) {
        TyufFollowAntenna& item = *FFollowAntennas[static_cast<std::size_t>(i)];
        const bool wanted = std::find(ids.begin(), ids.end(), item.AntennaID()) != ids.end();
        if (wanted && item.Data()) {
            TyufAntennaData& entry = *item.Data();
            if (FCamFollowIndex >= 0 && FCamFollowIndex < entry.FollowDataCount())
                entry.GetFollowData(FCamFollowIndex).SetFollowing(true);
        } else {
            FFollowAntennas.erase(FFollowAntennas.begin() + i); // its destructor reports the stop
        }
    }
    // Add returns the existing item for an id already followed, so kept and repeated ids get no
    // second item.
    for (std::uint16_t id : ids)
        Add(id);
}

void TyufFollowAntennas::Delete(std::int32_t index)
{
    TyufFollowAntenna& item = GetItem(index);
    // The flag must be off before the erase below, or the item's destructor would report the stop.
    if (TyufAntennaData* entry = item.Data())
        if (FCamFollowIndex >= 0 && FCamFollowIndex < entry->FollowDataCount())
            entry->GetFollowData(FCamFollowIndex).ResetFollowing();
    FFollowAntennas.erase(FFollowAntennas.begin() + index);
}

void TyufFollowAntennas::DeleteByAntenna(std::uint16_t antennaId)
{
    for (std::int32_t i = Count() - 1; i >= 0; --i)
        if (FFollowAntennas[static_cast<std::size_t>(i)]->AntennaID() == antennaId)
            FFollowAntennas.erase(FFollowAntennas.begin() + i);
}

} // namespace yuf
