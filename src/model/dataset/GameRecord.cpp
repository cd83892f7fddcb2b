// A game's handball phases and passes, the copy of a game received from a client, its dynamic
// values and its record in the session stream.
#include "model/dataset/Dataset.h"
#include "model/dataset/Game.h"
#include "model/dataset/SessionFile.h"
#include "shared/dyna/DynaValue.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace yuf {

namespace {

// An index equal to the size is refused too, so with an empty list every index throws. The phase
// methods use this, while PassByIndex answers a bad index with nullptr.
void checkIndex(std::int32_t index, std::size_t size, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range(std::string(what) + ": list index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

// ---- handball phases ------------------------------------------------------------------------------

TyufHandballGamePhase* TyufGame::PhaseAdd()
{
    // The phase gets the counter's value from before the increment: with the counter at 0 it gets
    // 0 and the counter becomes 1. The list owns the phase through a unique_ptr, so the returned
    // pointer survives growth and sorting of the list and ends when the phase is removed.
    auto guard = writeGuard();
    ++FLastHandBallGamePhaseID;
    auto phase = std::make_unique<TyufHandballGamePhase>(this, FLastHandBallGamePhaseID - 1);
    phase->SetGamePhase(gmpOrganizationalPhase);
    FHandballGamePhases.push_back(std::move(phase));
    return FHandballGamePhases.back().get();
}

void TyufGame::PhaseDelete(std::int32_t anIndex)
{
    auto guard = writeGuard();
    checkIndex(anIndex, FHandballGamePhases.size(), "PhaseDelete");
    // Destroys the phase and moves the later ones down by one. Neither the id counter nor the
    // stored phase indexes change here; PhasesSortOnTime sets the indexes anew.
    FHandballGamePhases.erase(FHandballGamePhases.begin() + anIndex);
}

void TyufGame::PhaseRemove(TyufHandballGamePhase* aPhase)
{
    auto guard = writeGuard();
    // Matches by address, so a null pointer or a phase of another game removes nothing.
    std::erase_if(FHandballGamePhases, [aPhase](const auto& p) { return p.get() == aPhase; });
}

void TyufGame::PhasesClear()
{
    auto guard = writeGuard();
    FHandballGamePhases.clear();
    // Numbering starts again at 0 with the next PhaseAdd.
    FLastHandBallGamePhaseID = 0;
}

TyufHandballGamePhase* TyufGame::GethandballGamePhase(std::int32_t anIndex) const
{
    // The guard covers the look-up alone. The caller uses the pointer after it is released, so no
    // other thread may delete the phase meanwhile.
    auto guard = readGuard();
    checkIndex(anIndex, FHandballGamePhases.size(), "GethandballGamePhase");
    return FHandballGamePhases[static_cast<std::size_t>(anIndex)].get();
}

std::int32_t TyufGame::GetHandballGamePhaseCount() const
{
    auto guard = readGuard();
    return static_cast<std::int32_t>(FHandballGamePhases.size());
}

TyufHandballGamePhase* TyufGame::GetPhaseByID(std::int32_t anID) const
{
    auto guard = readGuard();
    for (const auto& p : FHandballGamePhases)
        if (p->ID() == anID)
            return p.get();
    return nullptr;
}

void TyufGame::PhasesSortOnTime()
{
    // Phases with equal begin times keep their order. Positions change but ids do not: if id 0
    // begins at 9000 and id 1 at 3000, id 1 ends up with index 0, and GetPhaseByID still finds
    // both.
    auto guard = writeGuard();
    std::stable_sort(FHandballGamePhases.begin(), FHandballGamePhases.end(),
                     [](const auto& a, const auto& b) { return a->BeginTimeInMS() < b->BeginTimeInMS(); });
    for (std::size_t i = 0; i < FHandballGamePhases.size(); ++i)
        FHandballGamePhases[i]->SetPhaseIndex(static_cast<std::int32_t>(i));
}

// ---- passes ---------------------------------------------------------------------------------------

TyufPasses* TyufGame::PassAdd(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aSender,
                              double aStartXinM, double aStartYinM, std::int32_t aReceiver, double anEndXinM,
                              double anEndYinM, std::int32_t aTeamInPossession)
{
    // The pass is built in full before the guard is taken, so the list is locked just for the
    // append. readFromStream calls this with zeros and lets the record fill the pass.
    auto pass = std::make_unique<TyufPasses>();
    pass->TimeBeginInMS = aBeginInMS;
    pass->TimeEndInMS = anEndInMS;
    pass->TPidSend = aSender;
    pass->TPidReceived = aReceiver;
    pass->TeamIdPossession = aTeamInPossession;
    pass->PositionStart.Init(aStartXinM, aStartYinM, 0, 0, 0, 0, aSender, true, true);
    pass->PositionEnd.Init(anEndXinM, anEndYinM, 0, 0, 0, 0, aReceiver, true, true);
    auto guard = writeGuard();
    FPasses.push_back(std::move(pass));
    return FPasses.back().get();
}

TyufPasses* TyufGame::PassByIndex(std::int32_t anIndex) const
{
    auto guard = readGuard();
    return anIndex >= 0 && static_cast<std::size_t>(anIndex) < FPasses.size()
               ? FPasses[static_cast<std::size_t>(anIndex)].get()
               : nullptr;
}

TyufPasses* TyufGame::PassByTime(std::int32_t aTimeInMS) const
{
    auto guard = readGuard();
    // Both ends count as inside, and the first match in list order wins. With passes from 1000 to
    // 2000 and from 2000 to 3000, time 2000 gives whichever stands first in the list. The search
    // does not need a sorted list.
    for (const auto& p : FPasses)
        if (p->TimeBeginInMS <= aTimeInMS && aTimeInMS <= p->TimeEndInMS)
            return p.get();
    return nullptr;
}

std::int32_t TyufGame::PassCount() const
{
    auto guard = readGuard();
    return static_cast<std::int32_t>(FPasses.size());
}

void TyufGame::PassesClear()
{
    auto guard = writeGuard();
    FPasses.clear();
}

void TyufGame::PassesSortOnTime()
{
    auto guard = writeGuard();
    // Moves the owning pointers and not the passes, so pointers from PassAdd stay valid while
    // indexes for PassByIndex change.
    std::stable_sort(FPasses.begin(), FPasses.end(),
                     [](const auto& a, const auto& b) { return a->TimeBeginInMS < b->TimeBeginInMS; });
}

// ---- copy of a received game ------------------------------------------------------------------------

void TyufGame::AssignFromOther(TyufGame& aSource)
{
    // Teams are matched by position and parts by GUID. The game's own id is not taken over, unlike
    // the ids of its parts.
    FGUID = aSource.FGUID;
    SetName(aSource.FGameName);
    SetGameType(aSource.FGameType);
    SetExerciseTypeID(aSource.FExerciseTypeID);
    SetExerciseSpecificationID(aSource.FExerciseSpecificationID);
    SetRemark(aSource.FRemark);

    while (GetTeamCount() > aSource.GetTeamCount()) {
        // DeleteTeam may leave the count as it was; comparing it before and after keeps this loop
        // from running forever. The loop below stops likewise when AddTeam yields no team.
        const std::int32_t before = GetTeamCount();
        DeleteTeam(0);
        if (GetTeamCount() == before)
            break;
    }
    while (GetTeamCount() < aSource.GetTeamCount())
        if (!AddTeam(QString()))
            break;
    for (std::int32_t i = 0; i < GetTeamCount() && i < aSource.GetTeamCount(); ++i)
        GetTeam(i)->AssignFromOther(*aSource.GetTeam(i));

    // Parts the source lacks go, with their groups; the whole-game part stays (it takes the
    // source's below), since a game always has one.
    for (std::int32_t i = GetPartCount() - 1; i >= 0; --i) {
        // Runs from the last part to the first, so a removal does not shift the parts still to be
        // checked.
        TyufGamePart* own = GetPartPtr(i);
        if (own->ID() != 0 && !aSource.PartByGUID(own->GUID()))
            removePartAt(static_cast<std::size_t>(i), true);
    }
    for (std::int32_t i = 0; i < aSource.GetPartCount(); ++i) {
        TyufGamePart* src = aSource.GetPartPtr(i);
        TyufGamePart* own = PartByGUID(src->GUID());
        // Every new part draws its own GUID, so two games' whole-game parts differ at first and
        // are paired by id 0 instead. AssignFromOther then copies the GUID, and the next copy
        // finds the part by it.
        if (!own && src->ID() == 0) {
            const std::int32_t whole = GetPartIndex(0);
            own = whole >= 0 ? GetPartPtr(whole) : nullptr;
        }
        if (!own) {
            // The id given here is provisional, since AssignFromOther replaces it with the
            // source's. The part joins the list before that call because the end setter compares
            // its id with the game's part count.
            auto part = std::make_unique<TyufGamePart>(this, FLastPartID + 1, true);
            part->SetGUID(src->GUID());
            own = part.get();
            auto guard = writeGuard();
            FParts.push_back(std::move(part));
        }
        own->AssignFromOther(*src);
        auto guard = writeGuard();
        // Copied ids can be higher than the ones used so far: with a last id of 2, a copied part 5
        // raises it to 5, so the next new part gets 6.
        FLastPartID = std::max(FLastPartID, own->ID());
    }
    SetChanged(true);
}

// ---- dynamic values ---------------------------------------------------------------------------------

Variant TyufGame::calcDynamicValue(const TyufDynaValueDef* aValueDef, std::int32_t aUnit, std::int32_t aTimeInMS,
                                   std::int32_t aRangeStartInMS)
{
    // Computes one value of the game at a moment. A case that lacks its data (dataset, both teams
    // or ball) leaves v null, and null is returned without unit conversion.
    if (!aValueDef)
        return {};
    TyufGroup* team0 = GetTeam(0);
    TyufGroup* team1 = GetTeam(1);
    Variant v;
    switch (aValueDef->DynaType()) {
    case dvAbsoluteTimestamp: v = aTimeInMS; break;
    // Time 65000 in a range that starts at 60000 gives 5000; a time before the start gives a
    // negative value.
    case dvRelativeTimestamp: v = aTimeInMS - aRangeStartInMS; break;
    case dvDatetime:
        if (FDataSet)
            v = FDataSet->DatasetTimeToDateTime(aTimeInMS);
        break;
    case dvJEPTimestamp:
        if (FDataSet)
            v = static_cast<long long>(static_cast<std::uint32_t>(aTimeInMS) + FDataSet->FirstSampleTick());
        break;
    case dvGameInterTeamDistanceX:
        // The distance is signed, first team minus second: centroids at 30 m and 42.5 m give
        // -12.5. Swapping the teams changes the sign, here and in the two cases below.
        if (team0 && team1)
            v = team0->calcCentroid(aTimeInMS).XinM - team1->calcCentroid(aTimeInMS).XinM;
        break;
    case dvGameInterTeamDistanceY:
        if (team0 && team1)
            v = team0->calcCentroid(aTimeInMS).YinM - team1->calcCentroid(aTimeInMS).YinM;
        break;
    case dvGameRelativeStrechIndex:
        if (team0 && team1)
            v = team0->calcAverageDistanceFromCenterInM(aTimeInMS) - team1->calcAverageDistanceFromCenterInM(aTimeInMS);
        break;
    case dvGamePassInProgress: v = PassByTime(aTimeInMS) ? 1 : 0; break;
    case dvGameBallAcceleration:
        // A ball id of 0 means that no ball is set. An id the dataset does not know leaves the
        // value null as well.
        if (FBallID != 0 && FDataSet)
            if (TyufTransponderData* ball = FDataSet->GetTransponderByTP(FBallID))
                v = ball->calcAcceleration(aTimeInMS);
        break;
    case dvGameTeamInPossession:
        if (FDataSet)
            v = FDataSet->BallPossTeamExtern(aTimeInMS);
        break;
    case dvGameBallAlive:
        if (FDataSet)
            v = FDataSet->BallAliveExtern(aTimeInMS);
        break;
    default: break;
    }
    if (v.isNull())
        return v;
    return aValueDef->convertToUnit(v, aUnit);
}

// ---- the game record ----------------------------------------------------------------------------------

void TyufGame::writeToStream(BinaryWriter& w, bool aCompleteTeams, bool aWriteCalculations)
{
    // The guard is held to the end, so each count written agrees with the items that follow it.
    // The field order must stay in step with the newest branch of readFromStream, and a new field
    // needs its own version test there.
    auto guard = readGuard();
    w.i32(FID);
    w.i32(FGameType);
    writeStringToStream(w, FGameName);
    w.i32(static_cast<std::int32_t>(FTeams.size()));
    w.boolean(aCompleteTeams);
    for (TyufGroup* t : FTeams) {
        // Complete teams make the record readable without a dataset's groups. Bare ids can be
        // resolved only by a dataset that holds those groups, and aWriteCalculations has no effect
        // on them.
        if (aCompleteTeams)
            t->writeToStream(w, aWriteCalculations);
        else
            w.i32(t->ID());
    }
    w.i32(static_cast<std::int32_t>(FParts.size()));
    for (const auto& p : FParts)
        p->writeToStream(w);
    writeStringToStream(w, FRemark);
    w.i32(static_cast<std::int32_t>(FHandballGamePhases.size()));
    for (const auto& p : FHandballGamePhases)
        p->writeToStream(w);
    w.i32(FExerciseTypeID);
    w.i32(FExerciseSpecificationID);
    FAgilityDefs->WriteToStream(w);
    w.i32(FBallID);
    writeStringToStream(w, GUIDToString(FGUID));
    w.boolean(FClockBasedGame);
    w.i32(static_cast<std::int32_t>(FPasses.size()));
    for (const auto& p : FPasses)
        p->writeToStream(w);
    writeStringToStream(w, FFieldDimensions_);
    w.i32(FFieldLengthInMM);
    w.i32(FFieldWidthInMM);
    w.boolean(FCalculateMIP);
    // The flag goes out first because the reader uses it to decide whether a sum-parts record
    // follows.
    w.boolean(FUseSumParts);
    if (FUseSumParts)
        FGameSumParts->writeToStream(w);
}

void TyufGame::readTeams(BinaryReader& r, std::int32_t v)
{
    // Records from before game parts hold no team count and mean two teams. Later ones state it,
    // and the size passed is the least that one team can take, 4 bytes for an id.
    const std::int32_t n =
        v < cSessionFileVersionWithGameParts ? 2 : r.count32(v >= cSessionFileVersionWithGameIDs ? 4 : 12, "teams");
    clearTeams();
    if (v < cSessionFileVersionWithGameIDs) {
        // Teams of old files: match teams in the old team layout.
        for (std::int32_t i = 0; i < n; ++i) {
            TyufGroup* team = nullptr;
            // With a dataset the group is created there and the game just refers to it. Without
            // one the game must own the team: FTeams holds the plain pointer for use and
            // FOwnedTeams keeps it alive.
            if (FDataSet) {
                team = FDataSet->addGroup(this, gtGame);
                AppendTeam(team);
            } else {
                auto owned = std::make_unique<TyufGroup>(nullptr, 0, gtGame);
                owned->SetGame(this);
                team = owned.get();
                auto guard = writeGuard();
                FOwnsTeams = true;
                FTeams.push_back(team);
                FOwnedTeams.push_back(std::move(owned));
            }
            team->readOldTeamFromStream(r, v);
        }
        return;
    }
    // The version test must come first: older records have no such byte, and reading one would
    // shift every field after it.
    const bool complete = v >= cSessionFileVersionWithGameTeamRecords && r.u8() == 1;
    FOwnsTeams = complete;
    for (std::int32_t i = 0; i < n; ++i) {
        if (complete) {
            auto team = std::make_unique<TyufGroup>(nullptr, 0, gtNone);
            TyufGroup* t = team.get();
            {
                // The guard ends with this block, before the team reads its own record.
                auto guard = writeGuard();
                FTeams.push_back(t);
                FOwnedTeams.push_back(std::move(team));
            }
            t->readFromStream(r, v);
            t->SetGame(this);
        } else {
            const std::int32_t id = r.i32();
            // An unknown id is skipped, but its four bytes have been read, so the stream stays in
            // step. The game can then end up with fewer teams than n.
            if (TyufGroup* g = FDataSet ? FDataSet->getGroupByID(id) : nullptr) {
                g->SetGame(this);
                AppendTeam(g);
            }
        }
    }
}

void TyufGame::readParts(BinaryReader& r, std::int32_t v)
{
    FLastPartID = 0;
    if (v < cSessionFileVersionWithGameParts)
        return;
    const std::int32_t n = r.count32(TyufGamePart::minRecordSize(v), "game parts");
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        auto part = std::make_unique<TyufGamePart>(this, 0, false);
        TyufGamePart* p = part.get();
        {
            // The part joins the list before it is read, so after a stream error the partly read
            // part remains in the game.
            auto guard = writeGuard();
            FParts.push_back(std::move(part));
        }
        p->readFromStream(r, v);
        largest = std::max(largest, p->ID());
    }
    auto guard = writeGuard();
    FLastPartID = largest;
    // Ids 0, 2 and 5 give largest 5 and n 3, so the parts are sorted and renumbered 0, 1, 2, with
    // 2 as the last id. Parts of records without ids are all 0; the stable sort keeps them in
    // stream order before they are numbered.
    if (largest != n) {
        std::stable_sort(FParts.begin(), FParts.end(), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
        for (std::size_t i = 0; i < FParts.size(); ++i)
            FParts[i]->SetID(static_cast<std::int32_t>(i));
        FLastPartID = static_cast<std::int32_t>(FParts.size()) - 1;
    }
}

void TyufGame::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Such sessions hold no game record, so nothing may be taken from the stream.
    if (v < cSessionFileVersionWithGames) {
        SetInitialized(true);
        return;
    }
    // The word is present in every record and must be consumed, but is kept as the id only from
    // the version that has game ids.
    const std::int32_t id = r.i32();
    if (v >= cSessionFileVersionWithGameIDs)
        FID = id;
    if (v >= cSessionFileVersionWithGameIDs) {
        const std::int32_t type = r.i32();
        // Checked before the cast, so that no value outside the enum reaches FGameType. The
        // exception leaves the rest of the record unread.
        if (!enumInRange<TyufGameType>(type))
            throw EStreamError("Game record: unknown game type " + std::to_string(type));
        FGameType = static_cast<TyufGameType>(type);
        if (v < cSessionFileVersionWithGamePartClass)
            r.i32();
    } else {
        FGameType = gameMatch;
    }
    FGameName = readStringFromStream(r);
    if (v < cSessionFileVersionWithSportType) {
        // Older games carried the sport. It is taken over while the dataset is still generic, so a
        // sport already set there wins; a value out of range is read and dropped.
        const std::int32_t sport = r.i32();
        if (FDataSet && FDataSet->SportType() == sportGeneric && enumInRange<TyufSports>(sport))
            FDataSet->SetSportType(static_cast<TyufSports>(sport));
    }
    // The record brings its parts: the ones the game has go, with the groups made for them.
    for (std::size_t i = FParts.size(); i-- > 0;)
        removePartAt(i, true);
    FGameSumParts->Clear();
    if (v < cSessionFileVersionWithGameIDs) {
        const std::int32_t begin = r.i32();
        const std::int32_t end = r.i32();
        SetBeginTimeInMS(begin);
        SetEndTimeInMS(end);
    }
    // Teams must come before parts: a part without a stored group gets a new one, filled from the
    // game's teams.
    readTeams(r, v);
    readParts(r, v);

    // A word with no use now, read to keep the stream in step. A second one follows after the
    // phases for the same versions.
    if (v >= cSessionFileVersionWithGameReservedWords && v < cSessionFileVersionWithExerciseType)
        r.i32();
    if (v >= cSessionFileVersionWithGameRemark)
        FRemark = readStringFromStream(r);
    if (v >= cSessionFileVersionWithHandballPhases) {
        const std::int32_t n = r.count32(TyufHandballGamePhase::recordSize(v), "handball phases");
        for (std::int32_t i = 0; i < n; ++i) {
            TyufHandballGamePhase* phase = PhaseAdd();
            phase->readFromStream(r, v);
        }
        std::int32_t largest = 0;
        for (const auto& p : FHandballGamePhases)
            largest = std::max(largest, p->ID());
        FLastHandBallGamePhaseID = largest;
    }
    if (v >= cSessionFileVersionWithGameAgilityTestName && v < cSessionFileVersionWithAgilityDefinitions) {
        const QString test = readStringFromStream(r);
        if (!test.isEmpty())
            FAgilityDefs->Retreive(0, test);
    }
    if (v >= cSessionFileVersionWithGameReservedWords && v < cSessionFileVersionWithExerciseType)
        r.i32();
    if (v >= cSessionFileVersionWithExerciseType) {
        FExerciseTypeID = r.i32();
        FExerciseSpecificationID = r.i32();
    }
    if (v >= cSessionFileVersionWithAgilityDefinitions)
        FAgilityDefs->ReadFromStream(r);
    if (v >= cSessionFileVersionWithGameBall)
        FBallID = r.i32();
    if (v >= cSessionFileVersionWithGameGUID) {
        // Text that is no valid GUID gives a null QUuid; the game then keeps the GUID it has.
        const QUuid guid(readStringFromStream(r));
        if (!guid.isNull())
            FGUID = guid;
        FClockBasedGame = r.boolean();
    }
    if (v >= cSessionFileVersionWithPasses) {
        const std::int32_t n = r.count32(TyufPasses::cRecordSize, "passes");
        // The zeros are placeholders that the record overwrites at once.
        for (std::int32_t i = 0; i < n; ++i)
            PassAdd(0, 0, 0, 0, 0, 0, 0, 0, 0)->readFromStream(r, v);
    }
    if (v >= cSessionFileVersionWithFieldDimensions)
        FFieldDimensions_ = readStringFromStream(r);
    if (v >= cSessionFileVersionWithFieldSize) {
        FFieldLengthInMM = r.i32();
        FFieldWidthInMM = r.i32();
    }
    // Records without the flag count as switched on.
    FCalculateMIP = v >= cSessionFileVersionWithCalculateMIPFlag ? r.boolean() : true;
    // A game loaded into a dataset that is not recording has nothing more to come, as with its
    // parts.
    if (FDataSet && !FDataSet->Recording())
        FGameIsEnded = true;
    if (v >= cSessionFileVersionWithSumParts) {
        FUseSumParts = r.boolean();
        if (FUseSumParts)
            FGameSumParts->readFromStream(r);
    }
    SetInitialized(true);
}

} // namespace yuf
