/*
 * Keeps a group of transponders together with the visualisations, laps and calculation it owns,
 * and converts it to and from its stream record. Members hold only a transponder id, which is
 * looked up in the data set when needed. Membership is recorded in the member list, in the id set
 * FMembers and through notices to the transponder, so changes should go through AddMember and
 * DeleteMember, which update all three. Membership changes in a game team are passed on to the
 * groups of the game's parts. The data set may be null, in which case lookups give null and
 * notices are skipped.
 */
#include "model/group/Group.h"

#include "model/field/Field.h"
#include "model/seams/DatasetServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/stream/StreamStrings.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <string>

namespace yuf {

TyufGroup::TyufGroup(IyufDatasetGroupServices* aDataSet, std::int32_t anID, TyufGroupType aGroupType)
    : FDataSet(aDataSet), FID(anID), FGroupType(aGroupType)
{
    FGUID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (FDataSet)
        FGroupCalculation = FDataSet->createGroupCalculation();
    // Covers both a missing data set and one that supplies no calculation. readFromStream relies
    // on the pointer being set and does not test it.
    if (!FGroupCalculation)
        FGroupCalculation = std::make_unique<TyufStoredGroupCalculation>();
    FName = QCoreApplication::translate("TyufGroup", "New group");
    SetInitialized(true);
}

// Transponders are told while the member list still exists, because the ids needed to find them
// are stored in it.
TyufGroup::~TyufGroup()
{
    FVisualisations.clear();
    FLaps.clear();
    // The member transponders forget the group: their lists must not keep a freed group.
    if (FDataSet) {
        for (auto it = FMemberList.rbegin(); it != FMemberList.rend(); ++it)
            if (TyufTransponderData* tp = transponderOf(**it))
                tp->RemovedFromGroup(this);
    }
    FMemberList.clear();
    FGroupCalculation.reset();
}

TyufField* TyufGroup::Field() const
{
    return FDataSet ? FDataSet->Services().Session().GetField() : nullptr;
}

// The simple setters call this only after a real change, so assigning the same value again sends
// no notice.
void TyufGroup::notifyChanged()
{
    if (FDataSet)
        FDataSet->notifyGroupChanged(this);
}

// Gives null without a data set or when the data set returns no transponder for the id, so callers
// test the result each time.
TyufTransponderData* TyufGroup::transponderOf(const TyufGroupMember& m) const
{
    return FDataSet ? FDataSet->GetTransponderByTP(m.TransponderID()) : nullptr;
}

// ---- setters ----------------------------------------------------------------------------------------

void TyufGroup::setGroupName(const QString& v)
{
    if (v == FName)
        return;
    FName = v;
    notifyChanged();
}

void TyufGroup::SetNumberOfLaps(std::int32_t v)
{
    if (v == FNumberOfLaps)
        return;
    FNumberOfLaps = v;
    notifyChanged();
}

void TyufGroup::SetMembersToFinish(std::int32_t v)
{
    if (v == FMembersToFinish)
        return;
    FMembersToFinish = v;
    notifyChanged();
}

void TyufGroup::SetScore(std::int32_t v)
{
    if (v == FScore)
        return;
    FScore = v;
    notifyChanged();
}

void TyufGroup::SetPlayDirection(TyufPlayDirection v)
{
    if (v == FPlayDirection)
        return;
    FPlayDirection = v;
    notifyChanged();
}

void TyufGroup::setShirtColor(std::int32_t v)
{
    if (v == FShirtColor)
        return;
    FShirtColor = v;
    // The colour is pushed to the members' transponders as well. AssignFromOther and
    // readFromStream set FShirtColor directly and do not pass through here.
    for (const auto& m : FMemberList)
        if (TyufTransponderData* tp = transponderOf(*m))
            tp->SetAthleteColor(v);
    notifyChanged();
}

void TyufGroup::SetVisibleIn3D(bool v)
{
    if (v == FVisibleIn3D)
        return;
    FVisibleIn3D = v;
    // The group's visibility overrides whatever its visualisations and transponders had
    // individually.
    for (const auto& vis : FVisualisations)
        vis->SetVisibleIn3DViewer(v);
    for (const auto& m : FMemberList)
        if (TyufTransponderData* tp = transponderOf(*m))
            tp->SetVisibleIn3D(v);
    notifyChanged();
}

// ---- members ------------------------------------------------------------------------------------------

TyufGroupMember* TyufGroup::NewMember(std::int32_t aTransponderId)
{
    // Gives the member for a transponder id, creating it when needed. The result is null without a
    // data set or when the transponder is unknown.
    if (!FDataSet)
        return nullptr;
    TyufTransponderData* tp = FDataSet->GetTransponderByTP(aTransponderId);
    if (!tp)
        return nullptr;
    // An id that is already present returns its existing member, so callers can add freely without
    // making duplicates.
    for (const auto& m : FMemberList)
        if (m->TransponderID() == aTransponderId)
            return m.get();
    auto member = std::make_unique<TyufGroupMember>(this, aTransponderId);
    // The plain pointer is taken before ownership moves to the list. It stays valid because
    // AddMember drops only members whose transponder is unknown, and this one was found above.
    TyufGroupMember* result = member.get();
    member->SetRole(tp->PlayerRole());
    AddMember(std::move(member));
    return result;
}

// Takes ownership of the member and registers it in the list, the id set and the transponder. It
// does not look for duplicates; NewMember does. Without a data set the member is kept unchecked.
void TyufGroup::AddMember(std::unique_ptr<TyufGroupMember> aMember)
{
    if (!aMember)
        return;
    TyufTransponderData* tp = nullptr;
    if (FDataSet) {
        tp = FDataSet->GetTransponderByTP(aMember->TransponderID());
        if (!tp)
            return; // freed
    }
    // The id is copied now because aMember is empty after the move.
    const std::int32_t id = aMember->TransponderID();
    FMemberList.push_back(std::move(aMember));
    if (tp)
        tp->AddedToGroup(this);
    FMembers.include(id);
    // A player added to a team also joins the group of each game part. NewMember is used there, so
    // a part that already has the player is left as it is.
    if (IsGameTeamType(FGroupType) && FGame) {
        const std::int32_t parts = FGame->GetPartCount();
        for (std::int32_t i = 0; i < parts; ++i)
            if (TyufGroup* g = FGame->GetPart(i).Group; g && g != this)
                g->NewMember(id);
    }
}

void TyufGroup::AddAllTransponders()
{
    if (!FDataSet)
        return;
    const std::int32_t n = FDataSet->getTransponderCount();
    // The ball also has a transponder but does not belong in a group of players.
    for (std::int32_t i = 0; i < n; ++i)
        if (TyufTransponderData* tp = FDataSet->getTransponder(i); tp && tp->Role() != roleBall)
            NewMember(tp->TPid());
}

void TyufGroup::AddTranspondersFromGame()
{
    // Works only for a part group within a game. Players are gathered from all teams, and an id
    // found in two teams is added once.
    if (FGroupType != gtPart || !FGame)
        return;
    const std::int32_t teams = FGame->GetTeamCount();
    for (std::int32_t t = 0; t < teams; ++t) {
        TyufGroup* team = FGame->GetTeam(t);
        if (!team || team == this)
            continue;
        for (std::int32_t i = 0; i < team->getMemberCount(); ++i)
            NewMember(team->GetMember(i)->TransponderID());
    }
}

void TyufGroup::AddAllTeamMembers()
{
    // Like AddTranspondersFromGame, but new members also record which team they came from.
    if (FGroupType != gtPart || !FGame)
        return;
    const std::int32_t teams = FGame->GetTeamCount();
    for (std::int32_t t = 0; t < teams; ++t) {
        TyufGroup* team = FGame->GetTeam(t);
        if (!team || team == this)
            continue;
        for (std::int32_t i = 0; i < team->getMemberCount(); ++i) {
            TyufTransponderData* tp = team->GetMember(i)->GetTransponder();
            if (!tp)
                continue;
            // NewMember would return an existing member, and its team id would then be
            // overwritten. This test prevents that: a transponder in two teams keeps the id of the
            // first.
            bool present = false;
            for (const auto& m : FMemberList)
                present = present || m->TransponderID() == tp->TPid();
            if (present)
                continue;
            if (TyufGroupMember* m = NewMember(tp->TPid()))
                m->SetGameTeamID(team->ID());
        }
    }
}

// Removes the member at an index and frees it. With Recursief set on a game team, the same
// transponder also leaves the part groups; the false passed on there keeps the removal to one
// level.
void TyufGroup::DeleteMember(std::int32_t aMemberIndex, bool Recursief)
{
    TyufGroupMember* member = GetMember(aMemberIndex); // raises for a bad index
    TyufTransponderData* tp = transponderOf(*member);
    if (Recursief && IsGameTeamType(FGroupType) && FGame) {
        const std::int32_t parts = FGame->GetPartCount();
        for (std::int32_t i = 0; i < parts; ++i)
            if (TyufGroup* g = FGame->GetPart(i).Group; g && g != this)
                g->DeleteMember(tp, false);
    }
    // The id set and the transponder are updated before the erase, since the member still has to
    // supply its id.
    FMembers.exclude(member->TransponderID());
    if (tp)
        tp->RemovedFromGroup(this);
    // The part groups changed nothing here; find the member again by address.
    auto it = std::find_if(FMemberList.begin(), FMemberList.end(), [&](const auto& p) { return p.get() == member; });
    if (it != FMemberList.end())
        FMemberList.erase(it);
}

void TyufGroup::DeleteMember(TyufTransponderData* aTransponder, bool Recursief)
{
    if (!aTransponder)
        return;
    // Finds the index and leaves the rest to the other overload. The loop ends straight after the
    // deletion because the list has changed; a null or absent transponder does nothing.
    for (std::size_t i = 0; i < FMemberList.size(); ++i)
        if (FMemberList[i]->TransponderID() == aTransponder->TPid()) {
            DeleteMember(static_cast<std::int32_t>(i), Recursief);
            return;
        }
}

// On a game team the part groups are emptied completely, whichever team their members came from,
// before this group's own list is cleared.
void TyufGroup::ClearMembers()
{
    if (IsGameTeamType(FGroupType) && FGame) {
        const std::int32_t parts = FGame->GetPartCount();
        for (std::int32_t i = 0; i < parts; ++i)
            if (TyufGroup* g = FGame->GetPart(i).Group; g && g != this)
                for (std::int32_t k = g->getMemberCount() - 1; k >= 0; --k)
                    g->DeleteMember(k, false);
    }
    for (auto it = FMemberList.rbegin(); it != FMemberList.rend(); ++it)
        if (TyufTransponderData* tp = transponderOf(**it))
            tp->RemovedFromGroup(this);
    FMemberList.clear();
    FMembers.clear();
}

// Brings the members in line with a set of ids by the smallest change: from {1, 2, 3} to {2, 5},
// members 3 and 1 are deleted, 2 stays untouched and 5 is added.
void TyufGroup::setMemberSet(const TyufTransponderIdSet& aValue)
{
    if (aValue == FMembers)
        return;
    // Counting down keeps the remaining indexes valid, since a deletion shifts only the later
    // entries.
    for (std::int32_t i = getMemberCount() - 1; i >= 0; --i)
        if (!aValue.contains(FMemberList[static_cast<std::size_t>(i)]->TransponderID()))
            DeleteMember(i, true);
    // The id set is rebuilt from the list, so it holds no id without a member.
    FMembers.clear();
    for (const auto& m : FMemberList)
        FMembers.include(m->TransponderID());
    // A copy is needed because NewMember changes FMembers while the loop runs. Only ids 0 to 99
    // are considered, and an id unknown to the data set gets no member, so the final set can be
    // smaller than the one asked for.
    const TyufTransponderIdSet rebuilt = FMembers;
    for (std::int32_t id = 0; id <= 99; ++id)
        if (aValue.contains(id) && !rebuilt.contains(id))
            NewMember(id);
    notifyChanged();
}

TyufGroupMember* TyufGroup::GetMember(std::int32_t anIndex) const
{
    if (anIndex < 0 || anIndex >= getMemberCount())
        throw std::out_of_range("Group member index out of range: " + std::to_string(anIndex));
    return FMemberList[static_cast<std::size_t>(anIndex)].get();
}

TyufGroupMember* TyufGroup::GetMemberByTransponderID(std::int32_t aTransponderId) const
{
    // The id set answers the negative case without walking the list.
    if (!FMembers.contains(aTransponderId))
        return nullptr;
    for (const auto& m : FMemberList)
        if (m->TransponderID() == aTransponderId)
            return m.get();
    return nullptr;
}

TyufGroupMember* TyufGroup::GetMemberByAntennaID(std::uint16_t aAntennaID) const
{
    for (const auto& m : FMemberList)
        if (m->GetAntennaID() == aAntennaID)
            return m.get();
    return nullptr;
}

// ---- visualisations -------------------------------------------------------------------------------------

TyufVisualisation* TyufGroup::NewVisualisation(TyufVisualisationType aType)
{
    // Holds each type at most once through this method; a second request gives null rather than
    // the existing visualisation.
    if (FVisualisationSet.contains(aType))
        return nullptr;
    const std::int32_t id = FDataSet ? FDataSet->IncLastVisualisationID() : 0;
    return AddVisualisation(std::make_unique<TyufVisualisation>(this, id, aType));
}

// Takes ownership of a visualisation, which must not be null, and does not check its type for
// duplicates. The notice goes out last, when list and type set already include the new item.
TyufVisualisation* TyufGroup::AddVisualisation(std::unique_ptr<TyufVisualisation> aVisualisation)
{
    TyufVisualisation* v = aVisualisation.get();
    FVisualisations.push_back(std::move(aVisualisation));
    FVisualisationSet.include(v->VisualisationType());
    if (IyufDatasetNotices* notices = FDataSet ? FDataSet->Services().Notices() : nullptr)
        notices->NotifyItemAdded(v, itemVisualisation, v->VisualisationType());
    return v;
}

void TyufGroup::DeleteVisualisation(TyufVisualisation* aVisualisation)
{
    auto it = std::find_if(FVisualisations.begin(), FVisualisations.end(),
                           [&](const auto& p) { return p.get() == aVisualisation; });
    if (it == FVisualisations.end())
        return;
    // The type is copied because it is needed after the erase has freed the object. The notice is
    // sent before the erase, so listeners still get a live object.
    const TyufVisualisationType type = aVisualisation->VisualisationType();
    if (IyufDatasetNotices* notices = FDataSet ? FDataSet->Services().Notices() : nullptr)
        notices->NotifyItemDeleting(aVisualisation, itemVisualisation, type);
    FVisualisations.erase(it);
    // The type stays in the set while another visualisation of it remains.
    if (!getVisualisationByType(type))
        FVisualisationSet.exclude(type);
}

void TyufGroup::DeleteVisualisationAt(std::int32_t aIndex)
{
    DeleteVisualisation(GetVisualisation(aIndex));
}

void TyufGroup::DeleteVisualisation(TyufVisualisationType aVisualisationType)
{
    for (const auto& v : FVisualisations)
        if (v->VisualisationType() == aVisualisationType) {
            // The loop must end here, because the deletion invalidates its iterator. This removes
            // the first visualisation of the type, while getVisualisationByType returns the last.
            DeleteVisualisation(v.get());
            return;
        }
}

TyufVisualisation* TyufGroup::GetVisualisation(std::int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= VisualisationCount())
        throw std::out_of_range("Visualisation index out of range: " + std::to_string(aIndex));
    return FVisualisations[static_cast<std::size_t>(aIndex)].get();
}

TyufVisualisation* TyufGroup::getVisualisationByType(TyufVisualisationType aType) const
{
    for (auto it = FVisualisations.rbegin(); it != FVisualisations.rend(); ++it)
        if ((*it)->VisualisationType() == aType)
            return it->get();
    return nullptr;
}

// ---- laps -------------------------------------------------------------------------------------------------

TyufGroupLap* TyufGroup::getLap(std::int32_t anIndex) const
{
    if (anIndex < 0 || anIndex >= getLapCount())
        throw std::out_of_range("Group lap index out of range: " + std::to_string(anIndex));
    return FLaps[static_cast<std::size_t>(anIndex)].get();
}

TyufGroupLap* TyufGroup::AddLap(std::int32_t aLapNumber)
{
    // The list holds pointers, so a lap returned earlier stays valid when later additions make the
    // list grow.
    FLaps.push_back(std::make_unique<TyufGroupLap>(this, aLapNumber));
    return FLaps.back().get();
}

// ---- copying, text, play direction ------------------------------------------------------------------

void TyufGroup::AssignFromOther(TyufGroup& aGroup)
{
    // These values are copied without a change notice. The group keeps its own id, type,
    // visualisations and laps.
    FName = aGroup.FName;
    FGUID = aGroup.FGUID;
    FShirtColor = aGroup.FShirtColor;
    FVisibleIn3D = aGroup.FVisibleIn3D;
    FNumberOfLaps = aGroup.FNumberOfLaps;
    FMembersToFinish = aGroup.FMembersToFinish;
    FScore = aGroup.FScore;
    FPlayDirection = aGroup.FPlayDirection;
    FSystemID = aGroup.FSystemID;
    FExternalID = aGroup.FExternalID;

    // The checked mark on the source's members records which ones have been matched, which is why
    // the other group is not const. Marks from an earlier run are removed first.
    for (const auto& m : aGroup.FMemberList)
        m->SetChecked(false);
    for (std::int32_t i = getMemberCount() - 1; i >= 0; --i) {
        TyufGroupMember* own = FMemberList[static_cast<std::size_t>(i)].get();
        // Members are paired by antenna id, not by transponder id. An own member without a partner
        // is deleted, from the part groups of a team too.
        if (TyufGroupMember* other = aGroup.GetMemberByAntennaID(own->GetAntennaID())) {
            own->AssignFromOther(*other);
            other->SetChecked(true);
        } else {
            DeleteMember(i, true);
        }
    }
    // What is still unchecked has no partner here and is added, provided this group's data set has
    // a transponder with that antenna id.
    for (const auto& other : aGroup.FMemberList) {
        if (other->Checked() || !FDataSet)
            continue;
        if (TyufTransponderData* tp = FDataSet->GetTransponderByAtenna(other->GetAntennaID()))
            if (TyufGroupMember* m = NewMember(tp->TPid()))
                m->AssignFromOther(*other);
    }
}

QString TyufGroup::ToString(TyufGroupToStringType aGroupToString) const
{
    if (aGroupToString == gtsGameAndName) {
        if (FGame)
            return FGame->GameName() + " - " + FName;
        return "Group - " + FName;
    }
    return FName;
}

// A time of -1 stands for the current play position. Outside a match the stored direction applies
// at any time.
TyufPlayDirection TyufGroup::CurrentPlayDirection(std::int32_t t)
{
    if (t == -1 && FDataSet)
        t = FDataSet->GetInternalPlayPosInMS();
    if (!FGame || FGame->GameType() != gameMatch)
        return FPlayDirection;
    TyufPlayDirection result = FPlayDirection;
    const std::int32_t parts = FGame->GetPartCount();
    // Parts count from 1 and the even ones swap sides, so part 1 keeps the direction and part 2
    // reverses it. Both limits are included: when part 1 ends at the millisecond part 2 begins,
    // that moment counts as reversed. A direction of pldNone is never turned.
    for (std::int32_t i = 1; i < parts; ++i) {
        const RyufGamePartInfo part = FGame->GetPart(i);
        if (t >= part.BeginTimeInMS && t <= part.EndTimeInMS && i % 2 == 0) {
            if (FPlayDirection == pldLeftToRight)
                result = pldRightToLeft;
            else if (FPlayDirection == pldRightToLeft)
                result = pldLeftToRight;
        }
    }
    return result;
}

// Estimates the direction from where the members stand. It tries up to ten moments 100 ms apart
// and stops at the first with a member on the field; if there is none, the result is pldNone. A
// begin time of 0 means the start of the game.
TyufPlayDirection TyufGroup::CalcPlayDirection(std::int32_t aBeginTimeMS)
{
    if (aBeginTimeMS == 0)
        aBeginTimeMS = FGame ? FGame->GetBeginTimeInMS() : 0;
    std::int32_t counted = 0;
    double sum = 0;
    for (std::int32_t t = aBeginTimeMS; counted == 0 && t < aBeginTimeMS + 1000; t += 100) {
        for (const auto& m : FMemberList) {
            TyufTransponderData* tp = transponderOf(*m);
            if (!tp)
                continue;
            const RyufCalculatedPosition p = tp->calcPosition(t);
            if (fieldOnField(p)) {
                ++counted;
                sum += p.XinM;
            }
        }
    }
    if (counted == 0)
        return pldNone;
    // Only the sign of the sum matters: X values of -20, -10 and 5 add up to -25, so the group
    // stands on the left and plays to the right. A sum of exactly 0 counts as right to left.
    return sum < 0 ? pldLeftToRight : pldRightToLeft;
}

bool TyufGroup::fieldOnField(const RyufCalculatedPosition& p) const
{
    // Without a field no position counts as on it, so CalcPlayDirection then gives pldNone.
    TyufField* field = Field();
    return field && field->isOnField(p);
}

// ---- group record ------------------------------------------------------------------------------------

void TyufGroup::writeToStream(BinaryWriter& w, bool aWriteCalculations)
{
    w.i32(FID);
    w.i32(FGroupType);
    writeStringToStream(w, FGUID);
    writeStringToStream(w, FName);
    w.i32(FShirtColor);
    writeStringToStream(w, FSystemID);
    writeStringToStream(w, FExternalID);
    w.i32(VisualisationCount());
    for (const auto& v : FVisualisations)
        v->writeToStream(w);
    w.boolean(FVisibleIn3D);
    w.i32(FNumberOfLaps);
    w.i32(FMembersToFinish);
    w.i32(FScore);
    w.i32(getMemberCount());
    for (const auto& m : FMemberList)
        m->writeToStream(w, aWriteCalculations);
    w.i32(FPlayDirection);
    w.i32(getLapCount());
    for (const auto& l : FLaps)
        l->writeToStream(w);
    // The flag tells the reader whether a calculation follows. It is false when the caller leaves
    // calculations out.
    const bool withCalculation = aWriteCalculations && FGroupCalculation;
    w.boolean(withCalculation);
    if (withCalculation)
        FGroupCalculation->writeToStream(w);
}

void TyufGroup::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Files this old have no group record, so nothing may be taken from the stream.
    if (v < cGroupVersionWithRecord) {
        SetInitialized(true);
        return;
    }
    if (v >= cGroupVersionWithID)
        FID = r.i32();
    if (v >= cGroupVersionWithGroupType) {
        // Only the low byte of the four is used, and a value outside the enumeration ends the
        // load.
        const std::uint8_t type = static_cast<std::uint8_t>(r.i32() & 0xFF);
        if (!enumInRange<TyufGroupType>(type))
            throw EStreamError("Group record: unknown group type " + std::to_string(type));
        FGroupType = static_cast<TyufGroupType>(type);
    } else {
        FGroupType = gtGroup;
    }
    // Part groups are numbered from 1000; older files stored them from 1. (A negative id, which no
    // writer produces, is kept as it is so that a record reads back the same.)
    if (FGroupType == gtPart && FID >= 0 && FID < 1000)
        FID += 1000;
    if (v >= cGroupVersionWithGUID)
        FGUID = readStringFromStream(r);
    FName = readStringFromStream(r);
    FShirtColor = r.i32();
    FSystemID.clear();
    if (v >= cGroupVersionWithExternalID) {
        FExternalID = readStringFromStream(r);
        // The system id was later placed ahead of the external id. In newer records the text just
        // read is therefore the system id, and the external one follows.
        if (v >= cGroupVersionWithSystemID) {
            FSystemID = FExternalID;
            FExternalID = readStringFromStream(r);
        }
    }
    TyufTransponderIdSet oldMembers;
    if (v >= cGroupVersionWithVisualisations) {
        const std::size_t visSize =
            (v >= cGroupVersionWithVisualisationID ? 4 : 0) + 8 + (v >= cGroupVersionWithVisualisationVisibility ? 1 : 0);
        const std::int32_t n = r.count32(visSize, "visualisations");
        for (std::int32_t i = 0; i < n; ++i) {
            auto vis = std::make_unique<TyufVisualisation>(this, 0, grpTeam);
            vis->readFromStream(r, v);
            // A second visualisation of the same type has been read in full but is dropped, so the
            // stream stays in step.
            if (!FVisualisationSet.contains(vis->VisualisationType()))
                AddVisualisation(std::move(vis));
        }
    } else {
        // Older records hold one visualisation type and a set of member ids. The ids are kept
        // aside until the member step further down.
        const std::uint8_t type = r.u8();
        oldMembers.readFrom(r);
        if (TyufVisualisation* vis = NewVisualisation(static_cast<TyufVisualisationType>(std::min<int>(type, grpSlagPotCarrier))))
            vis->SetColor(FShirtColor);
    }
    FVisibleIn3D = r.boolean();
    if (v < cGroupVersionWithLapSettings) {
        FNumberOfLaps = 1;
        FMembersToFinish = 1;
    } else {
        FNumberOfLaps = r.i32();
        FMembersToFinish = r.i32();
        // A stored 0 is raised to 1, the value older records get as well.
        if (FNumberOfLaps == 0)
            FNumberOfLaps = 1;
        if (FMembersToFinish == 0)
            FMembersToFinish = 1;
    }
    if (v < cGroupVersionWithMemberRecords) {
        setMemberSet(oldMembers);
    } else {
        FScore = r.i32();
        const std::int32_t n = r.count32(TyufGroupMember::minRecordSize(v), "members");
        for (std::int32_t i = 0; i < n; ++i) {
            auto m = std::make_unique<TyufGroupMember>(this, -1, true);
            // The member must be read before it is added, because AddMember looks up its
            // transponder. If that is unknown, the member is dropped but its bytes have been
            // consumed.
            m->readFromStream(r, v);
            AddMember(std::move(m));
        }
    }
    if (v >= cGroupVersionWithPlayDirection) {
        const std::uint8_t dir = static_cast<std::uint8_t>(r.i32() & 0xFF);
        if (!enumInRange<TyufPlayDirection>(dir))
            throw EStreamError("Group record: unknown play direction " + std::to_string(dir));
        FPlayDirection = static_cast<TyufPlayDirection>(dir);
    }
    // The estimate uses the members' positions, so it has to come after they are loaded. It is
    // made only when no direction is known and soccer lines are shown.
    if (FPlayDirection == pldNone && FVisualisationSet.contains(grpSoccerLines))
        FPlayDirection = CalcPlayDirection(0);
    if (v >= cGroupVersionWithGroupLaps) {
        const std::int32_t n = r.count32(TyufGroupLap::cRecordSize, "group laps");
        for (std::int32_t i = 0; i < n; ++i)
            AddLap(-1)->readFromStream(r);
    }
    if (v >= cGroupVersionWithCalculation) {
        // The first version with a calculation stores it without a flag byte; later versions put
        // the flag in front.
        const bool present = v == cGroupVersionWithCalculation || r.u8() != 0;
        if (present)
            FGroupCalculation->ReadFromStream(r, v);
    }
    SetInitialized(true);
}

// Reads a team from files that predate member records; for newer versions it returns without
// touching the stream.
void TyufGroup::readOldTeamFromStream(BinaryReader& r, std::int32_t v)
{
    if (v >= cGroupVersionWithMemberRecords)
        return;
    // Set before any member is added, because AddMember branches on the group type.
    FGroupType = gtGame;
    r.i32(); // old team id
    FShirtColor = r.i32();
    FName = readStringFromStream(r);
    if (v >= cGroupVersionWithTeamScore)
        FScore = r.i32();
    const std::int32_t n = r.count32(TyufGroupMember::minRecordSize(v), "team members");
    FMemberList.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        auto m = std::make_unique<TyufGroupMember>(this, -1, true);
        m->readFromStream(r, v);
        AddMember(std::move(m));
    }
    if (v >= cGroupVersionWithTeamVisibility) {
        // A 32-bit value that is not kept stands ahead of the visibility flag and has to be read
        // past.
        r.i32();
        FVisibleIn3D = r.boolean();
    }
}

} // namespace yuf
