/*
 * Implements a game's life cycle, its values, its team list and its part list. Setters store a
 * value and call SetChanged, which notifies the dataset unless an update is open. Part 0 stands
 * for the whole game and holds its begin and end, so the game's time methods work through
 * GetPartByID(0), which makes that part when it is missing. Parts are made in newPart and taken
 * out in removePartAt. List edits run under the dataset's exclusive lock, and the deletion notices
 * are sent outside it.
 */
#include "model/dataset/Game.h"

#include "model/dataset/Dataset.h"
#include "model/seams/SessionServices.h"
#include "shared/db/Database.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace yuf {

// The game type is set before the body runs because the name of part 0 is chosen from it.
TyufGame::TyufGame(TyufDataset* aDataSet, std::int32_t anID, TyufGameType aGameType)
    : TNotifyObject(aDataSet), FGUID(QUuid::createUuid()), FDataSet(aDataSet), FID(anID),
      FGameSumParts(std::make_unique<TyufGameSumParts>(this)), FGameType(aGameType)
{
    TyufDatabase* db = aDataSet ? aDataSet->GetDatabase() : nullptr;
    FAgilityDefs = DatasetTables().createAgilityDefinitions(db ? &db->Connection() : nullptr);
    // The whole-game part, begin and end 0; the game stays silent until it is built.
    GetPartByID(0);
    // A fresh part 0 has no times of its own yet, so both are set here explicitly.
    SetBeginTimeInMS(0);
    SetEndTimeInMS(0);
    SetInitialized(true);
}

TyufGame::~TyufGame()
{
    // The sum parts refer to parts and go first. Owned teams are freed while the parts still
    // exist; plain reverse member order would free the parts before them.
    FGameSumParts.reset();
    FPasses.clear();
    FAgilityDefs.reset();
    FHandballGamePhases.clear();
    FTeams.clear();
    FOwnedTeams.clear();
    FParts.clear();
}

TyufDatasetReadGuard TyufGame::readGuard() const
{
    // A game without a dataset has no lock to take and gets an empty guard, so callers need no
    // separate path. The result must be kept in a variable, as the lock lasts only as long as the
    // guard.
    return FDataSet ? TyufDatasetReadGuard(FDataSet->Lock()) : TyufDatasetReadGuard();
}

TyufDatasetWriteGuard TyufGame::writeGuard() const
{
    return FDataSet ? TyufDatasetWriteGuard(FDataSet->Lock()) : TyufDatasetWriteGuard();
}

void TyufGame::Delete()
{
    // The dataset carries out the deletion, so treat this object as gone after the call.
    if (FDataSet)
        FDataSet->deleteGame(this);
}

void TyufGame::SetChanged(bool Value)
{
    FChanged = Value;
    // During an update the flag just stays set and no notice goes out. Otherwise the flag is
    // cleared after the notice, so that the next change starts afresh.
    if (UpdateCount() == 0 && Value && FDataSet) {
        FDataSet->notifyGameChanged(this);
        FChanged = false;
    }
}

// ---- values ---------------------------------------------------------------------------------------

#define YUF_GAME_SETTER(Name, Field, Type)                                                                     \
    void TyufGame::Name(Type v)                                                                                \
    {                                                                                                          \
        if (v == Field)                                                                                        \
            return;                                                                                            \
        Field = v;                                                                                             \
        SetChanged(true);                                                                                      \
    }

// Each setter touches only its own field. A new field size does not rewrite the parts already
// made, as newPart copies the size into the part once, and a new game type does not rename part 0.
YUF_GAME_SETTER(SetGameType, FGameType, TyufGameType)
YUF_GAME_SETTER(SetRemark, FRemark, const QString&)
YUF_GAME_SETTER(SetExerciseTypeID, FExerciseTypeID, std::int32_t)
YUF_GAME_SETTER(SetExerciseSpecificationID, FExerciseSpecificationID, std::int32_t)
YUF_GAME_SETTER(SetGameIsEnded, FGameIsEnded, bool)
YUF_GAME_SETTER(SetClockBasedGame, FClockBasedGame, bool)
YUF_GAME_SETTER(SetBallID, FBallID, std::int32_t)
YUF_GAME_SETTER(SetCalculateMIP, FCalculateMIP, bool)
YUF_GAME_SETTER(SetFieldLengthInMM, FFieldLengthInMM, std::int32_t)
YUF_GAME_SETTER(SetFieldWidthInMM, FFieldWidthInMM, std::int32_t)
YUF_GAME_SETTER(SetUseSumParts, FUseSumParts, bool)
YUF_GAME_SETTER(SetFieldDimensions_, FFieldDimensions_, const QString&)

#undef YUF_GAME_SETTER

void TyufGame::SetName(const QString& v)
{
    if (v == FGameName)
        return;
    // The name and its agility definitions are both in place before the change is reported, so a
    // listener finds them matching.
    FGameName = v;
    if (FDataSet)
        FAgilityDefs->RetreiveByExrName(v);
    SetChanged(true);
}

std::int32_t TyufGame::BeginTimeInMS()
{
    TyufGamePart* whole = GetPartByID(0);
    return whole ? whole->BeginTimeInMS() : -1;
}

std::int32_t TyufGame::EndTimeInMS()
{
    TyufGamePart* whole = GetPartByID(0);
    return whole ? whole->EndTimeInMS() : -1;
}

void TyufGame::SetBeginTimeInMS(std::int32_t ms)
{
    TyufGamePart* whole = GetPartByID(0);
    if (ms == whole->BeginTimeInMS())
        return;
    whole->SetBeginTimeInMS(ms);
    SetChanged(true);
}

void TyufGame::SetEndTimeInMS(std::int32_t ms)
{
    TyufGamePart* whole = GetPartByID(0);
    if (ms == whole->EndTimeInMS())
        return;
    // With a dataset of 60000 ms, an end of 90000 is stored as 60000. Without a dataset the value
    // is taken uncut.
    whole->SetEndTimeInMS(FDataSet ? std::min(ms, FDataSet->DurationInMS()) : ms);
    // The rest times follow from the part times, so they are worked out again here, except during
    // an update.
    if (FDataSet && UpdateCount() == 0)
        FDataSet->RecalculatePartsRestTime();
    SetChanged(true);
}

// ---- teams ---------------------------------------------------------------------------------------------

TyufGroupType TyufGame::teamGroupType() const
{
    // Game types without a group kind of their own fall to gtGroup.
    switch (FGameType) {
    case gameExercise:
        return gtExercise;
    case gameMatch:
        return gtGame;
    case gameSession:
        return gtSession;
    default:
        return gtGroup;
    }
}

TyufGroup* TyufGame::AddTeam(const QString& aName)
{
    if (!FDataSet)
        return nullptr;
    // The group is created and named before it enters the list, so another thread walking the
    // teams does not meet it unnamed. AppendTeam takes the lock itself.
    TyufGroup* team = FDataSet->addGroup(this, teamGroupType());
    team->setGroupName(aName);
    AppendTeam(team);
    return team;
}

void TyufGame::AppendTeam(TyufGroup* aGroup)
{
    auto guard = writeGuard();
    // Stores the bare pointer: the list does not own the group and does not check for duplicates.
    FTeams.push_back(aGroup);
}

void TyufGame::DeleteTeam(std::int32_t anIndex)
{
    TyufGroup* team = GetTeam(anIndex);
    if (!team)
        return;
    // For an owned team the list entry and the part links go first and the object is freed second;
    // the other way round they would point to freed memory for a while. ForgetGroup has released
    // its lock by the time this guard is taken.
    if (FOwnsTeams) {
        ForgetGroup(team);
        auto guard = writeGuard();
        std::erase_if(FOwnedTeams, [team](const auto& t) { return t.get() == team; });
        return;
    }
    if (FDataSet)
        FDataSet->deleteGroup(team); // the dataset also takes it out of this list
    // Also covers a game without a dataset. The team may already be gone here, but ForgetGroup
    // only compares the pointer and does not follow it.
    ForgetGroup(team);
}

void TyufGame::clearTeams()
{
    // Parts drop their links before the owned teams are freed. Teams that belong to the dataset
    // only leave this list and live on there. Resetting FOwnsTeams makes later deletions go
    // through the dataset again.
    auto guard = writeGuard();
    for (TyufGroup* t : FTeams)
        for (auto& p : FParts)
            if (p->Group() == t)
                p->SetGroup(nullptr);
    FTeams.clear();
    FOwnedTeams.clear();
    FOwnsTeams = false;
}

void TyufGame::ForgetGroup(TyufGroup* aGroup)
{
    auto guard = writeGuard();
    std::erase(FTeams, aGroup);
    for (auto& p : FParts)
        if (p->Group() == aGroup)
            p->SetGroup(nullptr);
}

std::int32_t TyufGame::GetTeamCount()
{
    auto guard = readGuard();
    return static_cast<std::int32_t>(FTeams.size());
}

TyufGroup* TyufGame::GetTeam(std::int32_t anIndex)
{
    auto guard = readGuard();
    return anIndex >= 0 && anIndex < static_cast<std::int32_t>(FTeams.size()) ? FTeams[static_cast<std::size_t>(anIndex)]
                                                                             : nullptr;
}

std::int32_t TyufGame::GetTeamIndex(std::int32_t aGroupID) const
{
    for (std::size_t i = 0; i < FTeams.size(); ++i)
        if (FTeams[i]->ID() == aGroupID)
            return static_cast<std::int32_t>(i);
    return -1;
}

TyufGroup* TyufGame::GetTeamByID(std::int32_t aGroupID) const
{
    const std::int32_t i = GetTeamIndex(aGroupID);
    return i < 0 ? nullptr : FTeams[static_cast<std::size_t>(i)];
}

TyufGroup* TyufGame::TeamByName(const QString& aName) const
{
    for (TyufGroup* t : FTeams)
        if (t->getGroupName().compare(aName, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

TyufGroup* TyufGame::GetTeamByMember(std::int32_t aTransponderID)
{
    // Valid ids run from 0 to cMaxTransponderID - 1; others are turned away before the member sets
    // are asked. If an id is in two teams, the first in the list wins.
    if (aTransponderID < 0 || aTransponderID >= cMaxTransponderID)
        return nullptr;
    auto guard = readGuard();
    for (TyufGroup* t : FTeams)
        if (t->MemberSet().contains(aTransponderID))
            return t;
    return nullptr;
}

bool TyufGame::InSameTeam(std::int32_t aTransponderID1, std::int32_t aTransponderID2)
{
    // Only the first team holding the first id is looked at. The same id given twice is true when
    // it belongs to a team.
    TyufGroup* team = GetTeamByMember(aTransponderID1);
    return team && aTransponderID2 >= 0 && aTransponderID2 < cMaxTransponderID &&
           team->MemberSet().contains(aTransponderID2);
}

TyufGroup* TyufGame::GetOpponentTeam(std::uint8_t aTransponderID)
{
    return GetOpponentTeam(GetTeamByMember(aTransponderID));
}

TyufGroup* TyufGame::GetOpponentTeam(TyufGroup* aTeam)
{
    auto guard = readGuard();
    if (!aTeam || FTeams.size() < 2)
        return nullptr;
    // The first team's opponent is the second, and any other group gets the first: with teams A,
    // B, C the answers are B for A, A for B and A for C.
    return aTeam == FTeams[0] ? FTeams[1] : FTeams[0];
}

// ---- parts -----------------------------------------------------------------------------------------------

TyufGamePart* TyufGame::AddPart(const QString& aName, std::int32_t aPartID, std::int32_t aBeginInMS,
                                std::int32_t anEndInMS, bool anEnded)
{
    TyufGamePart* p = newPart(aName, aPartID, aBeginInMS, anEndInMS, anEnded);
    if (FDataSet) {
        if (FDataSet->Recording()) {
            // While recording, the gap is written to the previous part before the new one takes
            // its place as last part: an end of 60000 and a new begin of 75000 give a rest of
            // 15000. Outside recording the rest times are recalculated as a whole.
            if (TyufGamePart* last = FDataSet->LastPart())
                last->SetRestTimeInMS(aBeginInMS - last->EndTimeInMS());
            TyufDatasetWriteGuard guard(FDataSet->Lock());
            FDataSet->FLastPart = p;
        } else if (UpdateCount() == 0) {
            FDataSet->RecalculatePartsRestTime();
        }
    }
    SetChanged(true);
    return p;
}

// Fills the part after it has joined the list. The field size is written in metres, so 105000 by
// 68000 mm becomes "105-68".
TyufGamePart* TyufGame::newPart(const QString& aName, std::int32_t aPartID, std::int32_t aBeginInMS,
                                std::int32_t anEndInMS, bool anEnded)
{
    std::int32_t id = aPartID;
    if (id == -1)
        id = FLastPartID + 1;
    // The part's group is made before the list changes (it raises its own notice).
    auto part = std::make_unique<TyufGamePart>(this, id, true);
    TyufGamePart* p = part.get();
    {
        auto guard = writeGuard();
        // A lower id given by the caller does not pull the counter back: after 5, adding id 3
        // leaves 5, and the next automatic id is 6.
        FLastPartID = std::max(FLastPartID, id);
        FParts.push_back(std::move(part));
    }
    p->SetPartName(aName.isEmpty() ? QStringLiteral("Part %1").arg(id) : aName);
    // Must follow the insertion. For part 0 BeginTimeInMS() looks up that very part; if it were
    // not yet in the list, GetPartByID would make another one, and so on without end.
    p->SetBeginTimeInMS(aBeginInMS != 0 ? aBeginInMS : BeginTimeInMS());
    p->SetEndTimeInMS(anEndInMS != 0 ? anEndInMS : EndTimeInMS());
    p->SetPartIsEnded(anEnded);
    // Always with "." (a text that depended on the machine's locale could not be read back).
    p->SetFieldDimensions(QStringLiteral("%1-%2")
                              .arg(QString::number(FFieldLengthInMM / 1000.0, 'g', QLocale::FloatingPointShortest),
                                   QString::number(FFieldWidthInMM / 1000.0, 'g', QLocale::FloatingPointShortest)));
    return p;
}

void TyufGame::DeletePart(std::int32_t aPartID)
{
    // Part 0 carries the game's begin and end, so it has to stay.
    if (aPartID == 0)
        return;
    if (FClockBasedGame && FDataSet && FDataSet->Recording())
        return;
    const std::int32_t index = GetPartIndex(aPartID);
    // The part's group is kept and only loses its link to the part.
    if (index >= 0)
        removePartAt(static_cast<std::size_t>(index), false);
}

// The index must be valid. FLastPartID is left alone, so the id of a deleted last part is not
// handed out again until SortParts renumbers.
void TyufGame::removePartAt(std::size_t anIndex, bool aDeleteGroup)
{
    TyufGamePart* part = FParts[anIndex].get();
    // Id and group are fetched now because the part no longer exists when the later steps need
    // them.
    const std::int32_t id = part->ID();
    TyufGroup* group = part->Group();
    // Sent while the part is still whole, so that listeners can read it.
    if (FDataSet)
        FDataSet->NotifyItemDeleting(part, itemGamePart, id);
    {
        auto guard = writeGuard();
        if (FDataSet) {
            // The selection, the last part, the group and the sum parts let go of the part under
            // the same lock that covers its removal, so a thread holding the shared lock sees
            // either all of it or none.
            FDataSet->forgetSelection(part);
            if (FDataSet->FLastPart == part)
                FDataSet->FLastPart = nullptr;
        }
        if (group && group->Part() == part)
            group->SetPart(nullptr);
        FGameSumParts->ForgetPart(part);
        FParts.erase(FParts.begin() + static_cast<std::ptrdiff_t>(anIndex));
    }
    if (FDataSet) {
        // From here only the id is left to report. The group is deleted after the lock is
        // released, since ForgetGroup, through which the dataset reports a lost group, takes the
        // lock itself.
        FDataSet->NotifyItemDeleted(itemGamePart, id);
        if (aDeleteGroup && group)
            FDataSet->deleteGroup(group);
    }
}

TyufGamePart* TyufGame::GetPartPtr(std::int32_t anIndex) const
{
    auto guard = readGuard();
    return anIndex >= 0 && anIndex < static_cast<std::int32_t>(FParts.size())
               ? FParts[static_cast<std::size_t>(anIndex)].get()
               : nullptr;
}

std::int32_t TyufGame::GetPartCount()
{
    auto guard = readGuard();
    return static_cast<std::int32_t>(FParts.size());
}

RyufGamePartInfo TyufGame::GetPart(std::int32_t anIndex)
{
    RyufGamePartInfo info;
    // An index outside the list gives the record as default-constructed.
    if (TyufGamePart* p = GetPartPtr(anIndex)) {
        info.Part = p;
        info.Group = p->Group();
        info.BeginTimeInMS = p->BeginTimeInMS();
        info.EndTimeInMS = p->EndTimeInMS();
        info.PartIsEnded = p->PartIsEnded();
    }
    return info;
}

TyufGamePart* TyufGame::GetPartByID(std::int32_t aPartID)
{
    {
        // This guard ends with the block, because newPart below needs the exclusive lock and could
        // not get it while this thread still held the shared one.
        auto guard = readGuard();
        for (auto& p : FParts)
            if (p->ID() == aPartID)
                return p.get();
    }
    if (aPartID != 0)
        return nullptr;
    QString name;
    switch (FGameType) {
    case gameExercise:
        name = QCoreApplication::translate("TyufGame", "Whole exercise");
        break;
    case gameMatch:
        name = QCoreApplication::translate("TyufGame", "Whole match");
        break;
    case gameSession:
        name = QCoreApplication::translate("TyufGame", "Whole session");
        break;
    default:
        name = QStringLiteral("Part 0");
        break;
    }
    // Made like every other part, but it is no period of the session: the dataset's last part
    // and the rest times stay as they are. It takes the game's begin and end, which it holds
    // itself: -1 until set.
    return newPart(name, 0, 0, 0, false);
}

TyufGamePart* TyufGame::GetPartByTime(std::int32_t aTimeInMS)
{
    // Read before the guard is taken, as both calls lock for themselves and may even add part 0.
    // Both ends belong to the game.
    if (aTimeInMS < BeginTimeInMS() || aTimeInMS > EndTimeInMS())
        return nullptr;
    auto guard = readGuard();
    TyufGamePart* found = nullptr;
    // Starts at 1 to skip the whole-game part. The last match wins, so at 1000 the parts 0..1000
    // and 1000..2000 give the second. A time in a break between parts falls back to the first
    // entry, part 0.
    for (std::size_t i = 1; i < FParts.size(); ++i) {
        TyufGamePart* p = FParts[i].get();
        if (p->BeginTimeInMS() <= aTimeInMS && aTimeInMS <= p->EndTimeInMS())
            found = p;
    }
    return found ? found : (FParts.empty() ? nullptr : FParts.front().get());
}

TyufGamePart* TyufGame::PartByGUID(const QString& aGUID) const
{
    for (const auto& p : FParts)
        if (p->GUID() == aGUID)
            return p.get();
    return nullptr;
}

TyufGamePart* TyufGame::GetPartByGUID(const QString& aGUID)
{
    if (TyufGamePart* p = PartByGUID(aGUID))
        return p;
    // The new part gets the next id, the game's times and the GUID text as its name.
    TyufGamePart* p = AddPart(aGUID, -1, 0, 0, false);
    p->SetGUID(aGUID);
    return p;
}

std::int32_t TyufGame::GetPartIndex(std::int32_t aPartID) const
{
    for (std::size_t i = 0; i < FParts.size(); ++i)
        if (FParts[i]->ID() == aPartID)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TyufGame::SortParts()
{
    {
        auto guard = writeGuard();
        std::stable_sort(FParts.begin(), FParts.end(), [](const auto& a, const auto& b) {
            // Part 0 goes first whatever its begin; parts with equal begins keep their order.
            if ((a->ID() == 0) != (b->ID() == 0))
                return a->ID() == 0;
            return a->BeginTimeInMS() < b->BeginTimeInMS();
        });
        // Part 1 beginning at 5000 and part 2 at 1000 swap numbers, so a part id remembered from
        // before the sort may now mean another part.
        std::int32_t next = 1;
        for (auto& p : FParts)
            if (p->ID() != 0)
                p->SetID(next++);
        // Part 0 is not counted: three entries give a last id of 2, and the next part becomes 3.
        FLastPartID = static_cast<std::int32_t>(FParts.size()) - 1;
    }
    // Done after the lock is released, as the setters look up part 0 under their own lock. The
    // game then runs from the earliest begin to the end of the part that begins last; with part 0
    // alone its times stay.
    if (FParts.size() >= 2) {
        SetBeginTimeInMS(FParts[1]->BeginTimeInMS());
        SetEndTimeInMS(FParts.back()->EndTimeInMS());
    }
}

} // namespace yuf
