// The add, delete and clear families of the dataset's collections. Each list change happens under
// the exclusive dataset lock; notices follow after the lock is released.
#include "model/dataset/Dataset.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace yuf {

namespace {

// Finds the owner by address and moves it out before erasing its slot, so the item outlives the
// erase and belongs to the caller. An item not in the list gives null and leaves the list as it
// was. The delete methods keep the result in a local declared after the write guard; locals die in
// reverse order, so the item is destroyed while the lock is still held.
template <class T>
std::unique_ptr<T> takeFrom(std::vector<std::unique_ptr<T>>& list, const T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<T> taken = std::move(*it);
    list.erase(it);
    return taken;
}

// With a size of 3 it accepts 0 to 2; -1 and 3 throw. Callers hold the read lock across this check
// and the access that follows, so the size cannot change in between.
void checkIndex(std::int32_t index, std::size_t size, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range(std::string(what) + ": list index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

// ---- links to freed items ---------------------------------------------------------

void TyufDataset::forgetGame(TyufGame* aGame)
{
    // Must run while the game still exists, since it walks the game's parts; deleteGame and
    // clearGames call it under the write lock just before they free the game.
    forgetSelection(aGame);
    for (auto& part : aGame->FParts) {
        forgetSelection(part.get());
        if (FLastPart == part.get())
            FLastPart = nullptr;
    }
    // Groups outlive their game: they are only detached. The part is cleared along with the game
    // because the parts are freed with it.
    for (auto& g : FGroups)
        if (g->Game() == aGame) {
            g->SetGame(nullptr);
            g->SetPart(nullptr);
        }
}

void TyufDataset::forgetGroupInGames(TyufGroup* aGroup)
{
    // A game may keep pointers to the group, so this has to come before the group is freed.
    for (auto& game : FGames)
        game->ForgetGroup(aGroup);
}

// ---- add -------------------------------------------------------------------------------------------

TyufMarker* TyufDataset::addMarker(std::int32_t aTimeInMS, const QString& aDescription, TyufMarkerType aMarkerType,
                                   std::int32_t aSymbol, const QString& aGUID)
{
    TyufMarker* marker = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        // The number is drawn under the same lock as the insert, so two threads adding at once
        // cannot get the same one.
        id = ++FLastMarkerID;
        auto m = std::make_unique<TyufMarker>(this, id, aDescription);
        const QUuid parsed(aGUID.trimmed());
        // QUuid turns text it cannot parse into the null UUID, so empty, malformed and all-zero
        // input all get a fresh GUID; surrounding blanks are tolerated.
        m->FGUID = aGUID.isEmpty() || parsed.isNull() ? QUuid::createUuid() : parsed;
        m->FMarkerType = aMarkerType;
        // A symbol of 0 means none was given and keeps the one the marker was constructed with.
        if (aSymbol != 0)
            m->FSymbol = aSymbol;
        m->FTimeposInMS = aTimeInMS;
        marker = m.get();
        // Stops at the first marker that is strictly later, which keeps the list in time order and
        // puts equal times in order of arrival: adding 2000 to 1000, 2000, 3000 inserts it before
        // 3000.
        auto pos = std::find_if(FMarkers.begin(), FMarkers.end(),
                                [aTimeInMS](const auto& other) { return other->TimeposInMS() > aTimeInMS; });
        FMarkers.insert(pos, std::move(m));
    }
    NotifyItemAdded(marker, itemMarker, id);
    return marker;
}

TyufEvent* TyufDataset::AddEvent(TyufEventSource aSource, std::int32_t aStartInMS, std::int32_t anEndInMS,
                                 std::int32_t anAthleteID, std::int32_t aTargetID, const QString& aLabel, double aXinM,
                                 double aYinM, TyufEventKind aKind)
{
    TyufEvent* event = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        id = ++FLastEventID;
        auto e = std::make_unique<TyufEvent>(this, id);
        e->SetValues(aSource, aStartInMS, anEndInMS, anAthleteID, aTargetID, aXinM, aYinM, 0, aLabel, aKind);
        event = e.get();
        // The place in the list follows the start the event itself reports once its values are
        // set, so SetValues has to come first. As with markers, an event with an equal start goes
        // behind those already there.
        const std::int32_t start = e->TimeStart();
        auto pos = std::find_if(FEvents.begin(), FEvents.end(),
                                [start](const auto& other) { return other->TimeStart() > start; });
        FEvents.insert(pos, std::move(e));
    }
    NotifyItemAdded(event, itemEvent, id);
    return event;
}

TyufGame* TyufDataset::addGame(std::int32_t aStartInMS, TyufGameType aGameType, std::int32_t aTeamCount,
                               const QString& aGameName)
{
    // Only the first game sets the start of the training, so the count is tested before this game
    // is listed.
    if (getGameCount() == 0)
        SetBeginTraining(FTimes.TimeOfDay(aStartInMS));
    // -1 asks for the default by type: no team for gameNone, two for gameMatch, one for the rest.
    // Other values are taken as given, and 0 creates no teams.
    if (aTeamCount == -1)
        aTeamCount = aGameType == gameNone ? 0 : aGameType == gameMatch ? 2 : 1;

    // The lock is taken twice, briefly: once to reserve the number and once to list the game,
    // which is built in between without it. Another thread may add a game meanwhile, so list order
    // need not follow ID order, but the numbers stay distinct.
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        id = ++FLastGameID;
    }
    auto game = std::make_unique<TyufGame>(this, id, aGameType);
    TyufGame* g = game.get();
    // Built silently: the game reports nothing until it is added.
    g->SetInitialized(false);
    g->BeginUpdate();
    g->FGameName = aGameName;
    g->SetBeginTimeInMS(aStartInMS);
    for (std::int32_t i = 1; i <= aTeamCount; ++i)
        g->AddTeam(QCoreApplication::translate("TyufDataset", "Team %1").arg(i));
    g->EndUpdate();
    {
        TyufDatasetWriteGuard guard(FLock);
        // The raw pointer g stays valid after the move: the vector owns the game through a
        // unique_ptr, and growing it moves those pointers, not the games.
        FGames.push_back(std::move(game));
    }
    RecalculatePartsRestTime();
    NotifyItemAdded(g, itemGame, id);
    return g;
}

// Takes over a finished game that brings its own ID, and raises no notice here. The counter only
// moves up: with a last ID of 4, a game with ID 9 makes the next addGame use 10, while one with ID
// 2 leaves the counter at 4. The game must not be null.
TyufGame* TyufDataset::AppendGame(std::unique_ptr<TyufGame> aGame)
{
    TyufDatasetWriteGuard guard(FLock);
    FLastGameID = std::max(FLastGameID, aGame->ID());
    FGames.push_back(std::move(aGame));
    return FGames.back().get();
}

TyufGroup* TyufDataset::addGroup(TyufGame* aGame, TyufGroupType aGroupType)
{
    TyufGroup* group = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        // Part groups count separately from all other groups, so an ID identifies a group only
        // together with its type.
        id = aGroupType == gtPart ? ++FLastGroupPartID : ++FLastGroupID;
        auto g = std::make_unique<TyufGroup>(this, id, aGroupType);
        g->SetGame(aGame);
        group = g.get();
        FGroups.push_back(std::move(g));
    }
    NotifyItemAdded(group, itemGroup, id);
    return group;
}

TyufVideoStream* TyufDataset::addVideoStream(const QString& aDescription, const QString& aFilename,
                                             std::int32_t anOffsetInMS)
{
    TyufVideoStream* stream = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        // Numbering restarts at 1 whenever the list is empty, even if earlier streams were deleted
        // one by one, so an ID can be used again.
        if (FVideoStreams.empty())
            FLastVideoStreamID = 1;
        else
            ++FLastVideoStreamID;
        id = FLastVideoStreamID;
        auto s = std::make_unique<TyufVideoStream>(this, id);
        s->SetDescription(aDescription);
        s->SetFilename(aFilename);
        s->SetOffsetInMS(anOffsetInMS);
        // Camera from the file name's last character before the extension: digit d gives d - 1
        // (0 stays 0), anything else no camera.
        const QString base = QFileInfo(aFilename).completeBaseName();
        // completeBaseName keeps everything before the last dot: "match_cam3.mp4" ends in 3 and
        // gives camera 2, "game.1.mp4" ends in 1 and gives camera 0. An empty base name yields a
        // null character, which fails the digit test.
        const QChar last = base.isEmpty() ? QChar() : base.back();
        if (last >= QLatin1Char('0') && last <= QLatin1Char('9')) {
            const int d = last.digitValue();
            s->SetCameraIndex(static_cast<std::uint8_t>(d == 0 ? 0 : d - 1));
        } else {
            s->SetCameraIndex(TyufVideoStream::cNoCamera);
        }
        s->SetInitialized(true);
        stream = s.get();
        FVideoStreams.push_back(std::move(s));
    }
    NotifyItemAdded(stream, itemVideoStream, id);
    return stream;
}

TyufStitchFile* TyufDataset::addStitchFile(const QString& aDescription, const QString& aFilename,
                                           std::int32_t anOffsetInMS)
{
    TyufStitchFile* file = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        // Unlike the video streams, this counter does not restart when the list is empty.
        id = ++FLastStitchFileID;
        auto s = std::make_unique<TyufStitchFile>(this, id);
        s->SetDescription(aDescription);
        s->SetFilename(aFilename);
        s->SetOffsetInMS(anOffsetInMS);
        file = s.get();
        FStitchFiles.push_back(std::move(s));
    }
    NotifyItemAdded(file, itemStitchFile, id);
    return file;
}

TyufPlayList* TyufDataset::PlayListAdd(const QString& aDescription, std::int32_t aTransponderID, std::int32_t aParentID)
{
    TyufPlayList* list = nullptr;
    std::int32_t id = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        id = ++FLastPlaylistID;
        // The playlist joins its parent's children itself; it reports nothing before it is listed.
        auto p = std::make_unique<TyufPlayList>(this, id, aParentID);
        p->SetInitialized(false);
        p->SetDescription(aDescription);
        p->SetTransponderID(aTransponderID);
        p->SetInitialized(true);
        list = p.get();
        FPlaylists.push_back(std::move(p));
    }
    NotifyItemAdded(list, itemPlayList, id);
    return list;
}

// Adds to the selected playlist, or, by athlete, to a list found or made two levels down: first
// the athlete's list under the root, then a child named after the description. Returns null when
// no playlist is selected or the transponder is unknown. Two calls for one athlete with "Sprint"
// and "sprint" end up in the same child list.
TyufPlayListItem* TyufDataset::PlayListItemAdd(bool aByAthlete, std::int32_t aVideoID, const QString& aDescription,
                                               std::int32_t aTransponderID, std::int32_t aBeginInMS,
                                               std::int32_t anEndInMS)
{
    TyufPlayList* target = SelectedPlayList();
    if (aByAthlete) {
        TyufTransponderData* athlete = GetTransponderByTP(aTransponderID);
        if (!athlete)
            return nullptr;
        TyufPlayList* athleteList = nullptr;
        for (TyufPlayList* child : FPlayListRoot->Childs())
            if (child->TransponderID() == aTransponderID) {
                athleteList = child;
                break;
            }
        // PlayListAdd locks and notifies by itself, so it is called before the guard below is
        // taken; inside it, its notice would go out with the lock still held. One call here can
        // thus raise up to three added notices.
        if (!athleteList)
            athleteList = PlayListAdd(athlete->GetAthleteName(), aTransponderID, 0);
        // Drops the selected playlist, which would otherwise receive the item when the athlete has
        // no matching child.
        target = nullptr;
        for (TyufPlayList* child : athleteList->Childs())
            if (child->Description().compare(aDescription, Qt::CaseInsensitive) == 0) {
                target = child;
                break;
            }
        if (!target)
            target = PlayListAdd(aDescription, aTransponderID, athleteList->ID());
    }
    if (!target)
        return nullptr;
    TyufPlayListItem* item = nullptr;
    {
        TyufDatasetWriteGuard guard(FLock);
        item = target->NewItem(aVideoID, aBeginInMS, anEndInMS, aDescription);
    }
    NotifyItemAdded(item, itemPlayListItem, item->ID());
    return item;
}

// The set is listed without a notice from here; the caller gets a pointer that the dataset still
// owns.
TyufViewerOptionSet* TyufDataset::addViewerOptionSet()
{
    TyufDatasetWriteGuard guard(FLock);
    FViewerOptionSets.push_back(std::make_unique<TyufViewerOptionSet>(this, IncLastViewerOptionID()));
    return FViewerOptionSets.back().get();
}

TyufPath* TyufDataset::PathAdd(std::int32_t aTransponderID, std::int32_t aBeginInMS, std::int32_t anEndInMS,
                               std::int32_t aColor)
{
    TyufPath* path = nullptr;
    // Paths are announced by list position instead of an ID, so it is computed under the lock,
    // while the new path is known to be last.
    std::int32_t index = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        FPaths.push_back(std::make_unique<TyufPath>(this, aTransponderID, aBeginInMS, anEndInMS, aColor));
        path = FPaths.back().get();
        index = static_cast<std::int32_t>(FPaths.size()) - 1;
    }
    NotifyItemAdded(path, itemPath, index);
    return path;
}

// Safe to repeat for one index: an existing camera is returned instead of a second one being made.
TyufCamera* TyufDataset::CameraAdd(std::uint8_t aCameraIndex)
{
    TyufDatasetWriteGuard guard(FLock);
    TyufCamera* camera = GetCameraByIndex(aCameraIndex);
    if (!camera) {
        FCameras.push_back(std::make_unique<TyufCamera>(this, aCameraIndex));
        camera = FCameras.back().get();
    }
    // The prepared settings also overwrite those of a camera that already existed. Without a
    // prepared recording, or an entry for this index, the camera keeps what it has.
    if (RyufPrepareRecording* recording = PrepareRec())
        if (const RyufPrepareCamera* prepared = recording->CameraByIndex(aCameraIndex)) {
            camera->SetAutoFollowStartLine(prepared->LineStart);
            camera->SetAutoFollowFinishLine(prepared->LineFinish);
            camera->SetFollowOrder(prepared->FollowOrder);
            camera->SetSectionID(prepared->PrsID);
        }
    return camera;
}

void TyufDataset::recordCamPosition(const RyufCamPosCommunication& aReport)
{
    // Records are stored relative to the first sample, so before it there is no zero point; a time
    // of 0 counts as no time at all.
    if (!FTimes.FirstSampleSet() || aReport.TimeStampInMS == 0)
        return;
    TyufCamera* camera = GetCameraByIndex(aReport.CameraIndex);
    if (!camera)
        camera = CameraAdd(aReport.CameraIndex);
    // The measurement clock counts 0.1 ms in 32 bits: in ms it wraps at 429,496,730.
    std::uint32_t t = aReport.TimeStampInMS;
    // With a first sample at 429,496,000 and a report at 1,000, the sum is 429,497,730 and the
    // record lands at 1,730 ms.
    if (t < FirstSampleTick())
        t += 429496730u;
    camera->AddRecord(static_cast<std::int32_t>(t - FirstSampleTick()), aReport);
}

void TyufDataset::AddAgilityDef(std::int32_t anAgilityID)
{
    IyufdbAgilityDefinitionList& defs = FTables.AgilityDefinitions();
    IyufdbAgilityDef* def = defs.GetDefinitionByID(anAgilityID);
    // The definition is looked up among those at hand first and opened only if absent. This is
    // done before the lock is taken, and an ID that yields nothing ends the call.
    if (!def)
        def = defs.Open(anAgilityID);
    if (!def)
        return;
    TyufDatasetReadGuard guard(FLock);
    // Transponders without a calculation are skipped.
    for (auto& t : FTransponders)
        if (auto* calc = t->Calculation())
            calc->AddAgility(def);
}

// ---- delete ----------------------------------------------------------------------------------------

void TyufDataset::deleteEvent(TyufEvent* anEvent)
{
    if (!anEvent)
        return;
    // The ID is copied now because the closing notice goes out when the event no longer exists.
    // The first notice, by contrast, still passes a live object, and does so without the lock. The
    // other delete methods follow the same sequence.
    const std::int32_t id = anEvent->ID();
    NotifyItemDeleting(anEvent, itemEvent, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        forgetSelection(anEvent);
        auto taken = takeFrom(FEvents, anEvent);
    }
    NotifyItemDeleted(itemEvent, id);
}

void TyufDataset::deleteEvent(std::int32_t anEventID)
{
    // An unknown ID comes back as null, which the overload ignores.
    deleteEvent(findEventByID(anEventID));
}

void TyufDataset::deleteGame(TyufGame* aGame)
{
    // A clock-based game stays while a recording runs; the call then returns without any notice.
    if (!aGame || (aGame->ClockBasedGame() && Recording()))
        return;
    const std::int32_t id = aGame->ID();
    NotifyItemDeleting(aGame, itemGame, id);
    // Teams go from the last to the first, so removing one does not shift the indexes still to
    // come. This happens after the deleting notice, whose listeners therefore still see the
    // complete game.
    for (std::int32_t i = aGame->GetTeamCount() - 1; i >= 0; --i)
        aGame->DeleteTeam(i);
    {
        TyufDatasetWriteGuard guard(FLock);
        forgetGame(aGame);
        auto taken = takeFrom(FGames, aGame);
    }
    NotifyItemDeleted(itemGame, id);
}

void TyufDataset::deleteGroup(TyufGroup* aGroup)
{
    if (!aGroup)
        return;
    if (SelectedGroup() == aGroup)
        SetSelectedGroup(nullptr);
    const std::int32_t id = aGroup->ID();
    NotifyItemDeleting(aGroup, itemGroup, id);
    // Backwards for the same reason as the teams in deleteGame.
    for (std::int32_t i = aGroup->getMemberCount() - 1; i >= 0; --i)
        aGroup->DeleteMember(i, false);
    {
        TyufDatasetWriteGuard guard(FLock);
        forgetSelection(aGroup);
        forgetGroupInGames(aGroup);
        auto taken = takeFrom(FGroups, aGroup);
    }
    NotifyItemDeleted(itemGroup, id);
}

void TyufDataset::deleteMarker(TyufMarker* aMarker)
{
    if (!aMarker)
        return;
    if (SelectedMarker() == aMarker)
        SetSelectedMarker(nullptr);
    const std::int32_t id = aMarker->ID();
    NotifyItemDeleting(aMarker, itemMarker, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        auto taken = takeFrom(FMarkers, aMarker);
    }
    NotifyItemDeleted(itemMarker, id);
}

void TyufDataset::PlayListDelete(TyufPlayList* aPlayList)
{
    // The root is owned apart from FPlaylists and has to survive, as the other playlists hang
    // below it.
    if (!aPlayList || aPlayList == FPlayListRoot.get())
        return;
    {
        TyufDatasetWriteGuard guard(FLock);
        for (std::int32_t i = aPlayList->ItemCount() - 1; i >= 0; --i) {
            forgetSelection(aPlayList->Item(i));
            aPlayList->DeleteItem(i);
        }
        // The parent is used unchecked, so it must still exist. The recursion below ensures this
        // for children: they are deleted before their own parent leaves the list.
        GetPlayListByID(aPlayList->ParentID())->RemoveChild(aPlayList);
    }
    // A copy, because each recursive call removes its playlist from this one's children and would
    // otherwise change the list being walked. For a playlist A with children B and C the order is
    // C, B, A.
    const std::vector<TyufPlayList*> children = aPlayList->Childs();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        PlayListDelete(*it);
    const std::int32_t id = aPlayList->ID();
    NotifyItemDeleting(aPlayList, itemPlayList, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        forgetSelection(aPlayList);
        auto taken = takeFrom(FPlaylists, aPlayList);
        // Once the last playlist is gone, the next one gets ID 1 again.
        if (FPlaylists.empty())
            FLastPlaylistID = 0;
    }
    NotifyItemDeleted(itemPlayList, id);
}

void TyufDataset::DeleteStitchFile(std::int32_t anIndex)
{
    TyufStitchFile* file = nullptr;
    {
        // The index is turned into a pointer under the read lock, and the removal goes by that
        // pointer, so entries shifting in between cannot make it hit another file. The read guard
        // must end before the write guard begins: the dataset lock throws when a thread holding it
        // shared asks for it exclusively.
        TyufDatasetReadGuard guard(FLock);
        checkIndex(anIndex, FStitchFiles.size(), "DeleteStitchFile");
        file = FStitchFiles[static_cast<std::size_t>(anIndex)].get();
    }
    const std::int32_t id = file->ID();
    NotifyItemDeleting(file, itemStitchFile, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        auto taken = takeFrom(FStitchFiles, file);
    }
    NotifyItemDeleted(itemStitchFile, id);
}

void TyufDataset::DeleteVideoStream(std::int32_t anIndex)
{
    TyufVideoStream* stream = nullptr;
    {
        TyufDatasetReadGuard guard(FLock);
        checkIndex(anIndex, FVideoStreams.size(), "DeleteVideoStream");
        stream = FVideoStreams[static_cast<std::size_t>(anIndex)].get();
    }
    const std::int32_t id = stream->ID();
    NotifyItemDeleting(stream, itemVideoStream, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        auto taken = takeFrom(FVideoStreams, stream);
    }
    NotifyItemDeleted(itemVideoStream, id);
}

void TyufDataset::DeleteViewerOptionSet(TyufViewerOptionSet* aSet)
{
    if (!aSet)
        return;
    const std::int32_t id = aSet->ID();
    NotifyItemDeleting(aSet, itemViewerOption, id);
    {
        TyufDatasetWriteGuard guard(FLock);
        auto taken = takeFrom(FViewerOptionSets, aSet);
    }
    NotifyItemDeleted(itemViewerOption, id);
}

void TyufDataset::DeleteViewerOptionSet(const QString& aDescription)
{
    DeleteViewerOptionSet(ViewerOptionByName(aDescription));
}

// ---- clear -----------------------------------------------------------------------------------------

void TyufDataset::clearEvents(TyufEventSource aSource, std::int32_t aBeginInMS, std::int32_t anEndInMS)
{
    // This source ignores the time range and empties the list with a single cleared notice instead
    // of a pair per event.
    if (aSource == eveAll) {
        {
            TyufDatasetWriteGuard guard(FLock);
            for (auto& e : FEvents)
                forgetSelection(e.get());
            FEvents.clear();
        }
        NotifyItemsCleared(itemEvent);
        return;
    }
    if (aBeginInMS <= 0)
        aBeginInMS = 0;
    if (anEndInMS <= 0)
        anEndInMS = DurationInMS();
    // Equal limits switch the time filter off. With 0 and 0 and a duration of 60000 the range
    // becomes 0 to 60000, both ends included, and is tested against the event's start only; with
    // 5000 and 5000 each event of the source goes, whatever its time.
    const bool all = aBeginInMS == anEndInMS;
    // deleteEvent shrinks the list, so going down keeps the lower indexes valid. No lock is held
    // around the loop, which lets each deletion send its notices unlocked.
    for (std::int32_t i = GetEventCount() - 1; i >= 0; --i) {
        TyufEvent* e = GetEvent(i);
        if (e->EventSource() == aSource &&
            (all || (e->TimeStart() >= aBeginInMS && e->TimeStart() <= anEndInMS)))
            deleteEvent(e);
    }
}

void TyufDataset::clearMarkers(TyufMarkerType aMarkerType)
{
    if (aMarkerType == mktAll) {
        {
            TyufDatasetWriteGuard guard(FLock);
            for (auto& m : FMarkers)
                forgetSelection(m.get());
            FMarkers.clear();
        }
        NotifyItemsCleared(itemMarker);
        return;
    }
    // Runs downwards because deleteMarker removes entries from the list being walked.
    for (std::int32_t i = getMarkerCount() - 1; i >= 0; --i) {
        TyufMarker* m = getMarkerPtr(i);
        if (m->MarkerType() == aMarkerType)
            deleteMarker(m);
    }
}

void TyufDataset::clearGames()
{
    {
        TyufDatasetWriteGuard guard(FLock);
        // Selections, the last part and the links from groups are cut for each game before any is
        // freed.
        for (auto& g : FGames)
            forgetGame(g.get());
        FGames.clear();
    }
    NotifyItemsCleared(itemGame);
}

void TyufDataset::clearGroups()
{
    {
        TyufDatasetWriteGuard guard(FLock);
        // The selection and the games' links go first, while the groups can still be compared by
        // address.
        for (auto& g : FGroups) {
            forgetSelection(g.get());
            forgetGroupInGames(g.get());
        }
        FGroups.clear();
    }
    NotifyItemsCleared(itemGroup);
}

void TyufDataset::ClearPlayList()
{
    {
        TyufDatasetWriteGuard guard(FLock);
        for (auto& p : FPlaylists) {
            forgetSelection(p.get());
            for (std::int32_t i = 0; i < p->ItemCount(); ++i)
                forgetSelection(p->Item(i));
        }
        // The root is not among FPlaylists, so its own items need a separate pass. They are only
        // deselected here, not deleted.
        for (std::int32_t i = 0; i < FPlayListRoot->ItemCount(); ++i)
            forgetSelection(FPlayListRoot->Item(i));
        // Copied because RemoveChild alters the root's children. They are unlinked before the
        // playlists are freed, or the root would keep dangling pointers.
        const std::vector<TyufPlayList*> children = FPlayListRoot->Childs();
        for (TyufPlayList* c : children)
            FPlayListRoot->RemoveChild(c);
        FPlaylists.clear();
    }
    NotifyItemsCleared(itemPlayList);
}

void TyufDataset::clearStitchFiles()
{
    {
        TyufDatasetWriteGuard guard(FLock);
        FStitchFiles.clear();
    }
    NotifyItemsCleared(itemStitchFile);
}

void TyufDataset::clearVideoStreams()
{
    {
        TyufDatasetWriteGuard guard(FLock);
        FVideoStreams.clear();
        // addVideoStream would restart at 1 on an empty list anyway; this keeps the counter itself
        // in step.
        FLastVideoStreamID = 0;
    }
    NotifyItemsCleared(itemVideoStream);
}

void TyufDataset::clearLapsAndSectors()
{
    {
        TyufDatasetReadGuard guard(FLock);
        // The selected lap is let go before the transponders discard the laps it may point to.
        forgetSelection(SelectedLap());
        for (auto& t : FTransponders)
            t->clearLapsAndSectors();
    }
    NotifyItemsCleared(itemLap);
}

void TyufDataset::PathClear()
{
    // Here the notice comes before the list is emptied, unlike in the other clear methods, so
    // listeners run while the paths still exist and without the lock held.
    NotifyItemsCleared(itemPath);
    TyufDatasetWriteGuard guard(FLock);
    FPaths.clear();
}

} // namespace yuf
