// The dataset's front: a new dataset, id counters, the add, delete and clear families with their
// notices, the team, the field file and the log handler. The components have their own tests.
#include "DatasetTestSupport.h"

#include "model/seams/NullServices.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace yuf;
using namespace yuf::test;

namespace {

// A fixed team row. The setters ignore their values, so a test reads back the same name and system
// id whatever the dataset writes to it.
class Team final : public IyufdbTeam {
public:
    std::int32_t ID() const override { return 5; }
    QString TeamName() const override { return "Blue"; }
    QString SystemID() const override { return "SYS-5"; }
    void SetTeamName(const QString&) override {}
    void SetExternalID(const QString&) override {}
    void SetDatasource(TyufDataSource) override {}
    void SetActive(bool) override {}
};

// Team 5, "Blue", once it was looked for.
class Teams final : public TyufNullTeams {
public:
    // Only the id counts here. A search for any other id also resets an earlier hit, so the table
    // holds the team or nothing.
    void Find(std::int32_t id, const QString&, std::int32_t, bool, const QString&, TyufDataSource, const QString&,
              bool) override
    {
        found = id == 5;
    }
    std::int32_t GetObjectCount() const override { return found ? 1 : 0; }
    // The pointer leads to a member of this table and is valid only as long as the table exists.
    IyufdbTeam* GetObjects(std::int32_t) override { return found ? &team : nullptr; }
    IyufdbTeam* TeamByID(std::int32_t id) override { return found && id == 5 ? &team : nullptr; }
    Team team;
    bool found = false;
};

class TeamTables final : public TyufNullDatasetTables {
public:
    // Each call gives a new table in which nothing has been found yet, and the caller owns it.
    std::unique_ptr<IyufdbTeams> createTeams(TyufDatabase*) override { return std::make_unique<Teams>(); }
};

} // namespace

// ---- a new dataset -----------------------------------------------------------------------------------

TEST(DatasetContainer, NewDatasetIsModifiedInitialisedAndUnchangedWithThePartsDefaults)
{
    // The clock is read on both sides of the construction because the dataset takes its id from
    // the current time. If the time moves on in between, the id matches one of the two readings.
    const QDateTime before = QDateTime::currentDateTime();
    TyufDataset ds;
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(ds.Filename(), "new.yuf");
    EXPECT_EQ(ds.ToString(), "new.yuf");
    EXPECT_TRUE(ds.Modified());
    EXPECT_TRUE(ds.Initialized());
    // A new dataset counts as modified, having never been saved, but not as changed; the two flags
    // are separate.
    EXPECT_FALSE(ds.Changed());
    EXPECT_EQ(ds.DataSource(), dscJEP);
    EXPECT_TRUE(ds.DBDtsID() == PackedDateTime(before) || ds.DBDtsID() == PackedDateTime(after));
    EXPECT_FALSE(ds.DatasetGUID().isNull());
    EXPECT_EQ(ds.SelectionType(), dstAroundPlaypos);
    EXPECT_EQ(ds.SelectionAroundPlayPosMSBefore(), 30000);
    EXPECT_EQ(ds.SelectionAroundPlayPosMSAfter(), 5000);
    EXPECT_EQ(ds.LiveIndexCalcDelay(), 1050);
    EXPECT_EQ(ds.StorePositionInterval(), 100);
    EXPECT_EQ(ds.AccelFrameInterval(), 50);
    EXPECT_EQ(ds.DistanceInterval(), 20);
    EXPECT_EQ(ds.HeartbeatInterval(), 5000);
    EXPECT_EQ(ds.HeartbeatSensitivity(), 75);
    EXPECT_EQ(ds.MaxPower(), 50);
    EXPECT_EQ(ds.PrepareRecordingID(), -1);
    // For weather values 0 can be a real reading, so -1 stands for not set.
    EXPECT_EQ(ds.Humidity(), -1);
    EXPECT_EQ(ds.WindSpeed(), -1.0);
    EXPECT_EQ(ds.Clouds(), -1);
    EXPECT_EQ(ds.BallPossesionTimeFrame(), 10);
    EXPECT_TRUE(ds.UseTelemetryIDs());
    // The root has id 0, which is why playlists created with parent 0 hang directly below it.
    EXPECT_EQ(ds.PlayListRoot()->ID(), 0);
    EXPECT_EQ(ds.PlayListRoot()->ParentID(), -1);
    EXPECT_NE(ds.GetField(), nullptr);
    EXPECT_EQ(ds.SynchronisationNTPTimestamp(), ds.TimestampDays());
}

TEST(DatasetContainer, DefaultCaptionTypeOfTheClientConfigurationReachesTheTransponders)
{
    const auto saved = ClientConfig().DefaultTransponderToString();
    // The setting must be in place before the dataset is constructed, since the constructor is
    // what passes it on to the transponders' shared default.
    ClientConfig().SetDefaultTransponderToString(ttsTransponderID);
    TyufDataset ds;
    EXPECT_EQ(TyufTransponderData::DefaultToStringType(), ttsTransponderID);
    // The client configuration is shared by the whole process, so the old value is put back for
    // the tests that follow. The check above is an EXPECT and not an ASSERT, so this line is
    // reached even if it fails.
    ClientConfig().SetDefaultTransponderToString(saved);
}

// ---- numbering -------------------------------------------------------------------------------------------

TEST(DatasetContainer, EveryCollectionNumbersFromItsOwnCounter)
{
    TyufDataset ds;
    EXPECT_EQ(ds.addMarker(0, "m", mktNormal, 0, "")->ID(), 1);
    EXPECT_EQ(ds.addMarker(0, "m", mktNormal, 0, "")->ID(), 2);
    // Two markers exist by now, yet the first event, stitch file and group still get 1.
    EXPECT_EQ(ds.AddEvent(eveManual, 0, 0, 0, 0, "", 0, 0, evkGoal)->ID(), 1);
    EXPECT_EQ(ds.addStitchFile("s", "a.mp4", 0)->ID(), 1);
    EXPECT_EQ(ds.addGroup(nullptr, gtGroup)->ID(), 1);
    TyufGame* game = ds.addGame(0, gameNone, -1, "g");
    EXPECT_EQ(game->ID(), 1);
    // Part groups count from 1001: the whole-game part's group is the first.
    ASSERT_NE(game->GetPartPtr(0)->Group(), nullptr);
    EXPECT_EQ(game->GetPartPtr(0)->Group()->ID(), 1001);
    EXPECT_EQ(ds.addGroup(nullptr, gtPart)->ID(), 1002);
    // The part groups 1001 and 1002 took nothing from the counter of ordinary groups, so this one
    // follows the first group with 2.
    EXPECT_EQ(ds.addGroup(nullptr, gtGroup)->ID(), 2);

    // Deleting never hands an id back.
    ds.deleteMarker(ds.findMarkerByID(2));
    // The list holds one marker at this point, but the counter stands at 2, so the new id is 3.
    // Reusing 2 would let an old reference to the deleted marker reach a different one.
    EXPECT_EQ(ds.addMarker(0, "m", mktNormal, 0, "")->ID(), 3);

    // Video streams start again at 1 when their list is empty.
    EXPECT_EQ(ds.addVideoStream("v", "a.mp4", 0)->ID(), 1);
    EXPECT_EQ(ds.addVideoStream("v", "b.mp4", 0)->ID(), 2);
    ds.clearVideoStreams();
    // Here the ids do come back, so a stream id kept from before the clearing may now mean another
    // stream.
    EXPECT_EQ(ds.addVideoStream("v", "c.mp4", 0)->ID(), 1);
    EXPECT_EQ(ds.addVideoStream("v", "d.mp4", 0)->ID(), 2);

    // Playlists: the counter returns to 0 when the last one is deleted.
    TyufPlayList* p1 = ds.PlayListAdd("a", 0, 0);
    // The third argument is the parent's id, which makes b a child of a.
    TyufPlayList* p2 = ds.PlayListAdd("b", 0, p1->ID());
    EXPECT_EQ(p1->ID(), 1);
    EXPECT_EQ(p2->ID(), 2);
    ds.PlayListDelete(p1); // takes its child along
    EXPECT_EQ(ds.GetPlayListCount(), 0);
    // Deleting p1 removed both lists, and with none left the counter starts over at 1.
    EXPECT_EQ(ds.PlayListAdd("c", 0, 0)->ID(), 1);

    // Visualisation and viewer-option counters are only raised from outside.
    ds.SetLastVisualisationID(7);
    ds.SetLastVisualisationID(3);
    // Setting 3 after 7 has no effect because the counter is never lowered, so the next id is 8.
    EXPECT_EQ(ds.IncLastVisualisationID(), 8);
    EXPECT_EQ(ds.addViewerOptionSet()->ID(), 1);
    ds.SetLastViewerOptionID(5);
    // The set added before took id 1; raising the counter to 5 makes the next one 6, and the ids
    // between stay unused.
    EXPECT_EQ(ds.addViewerOptionSet()->ID(), 6);
}

TEST(DatasetContainer, MarkersAndEventsAreKeptSortedByTimeWithEqualTimesInInsertionOrder)
{
    TyufDataset ds;
    TyufMarker* a = ds.addMarker(5000, "a", mktNormal, 0, "");
    TyufMarker* b = ds.addMarker(5000, "b", mktNormal, 0, "");
    // Added third but earliest in time, so it moves to the front. Positions shift with each
    // insert, and code should hold on to the pointer or the id and not to the index.
    TyufMarker* c = ds.addMarker(1000, "c", mktNormal, 0, "");
    TyufMarker* d = ds.addMarker(9000, "d", mktNormal, 0, "");
    EXPECT_EQ(ds.getMarkerPtr(0), c);
    // a and b share the time 5000, and a stays ahead because it was added first.
    EXPECT_EQ(ds.getMarkerPtr(1), a);
    EXPECT_EQ(ds.getMarkerPtr(2), b);
    EXPECT_EQ(ds.getMarkerPtr(3), d);
    EXPECT_THROW(ds.getMarkerPtr(4), std::out_of_range);

    TyufEvent* e1 = ds.AddEvent(eveManual, 300, 0, 0, 0, "", 0, 0, evkGoal);
    // A negative start is raised to 0, and the end follows it. Without a duration, an event's end
    // equals its start, as with 300 for the other one.
    TyufEvent* e2 = ds.AddEvent(eveManual, -20, 0, 0, 0, "", 0, 0, evkGoal);
    EXPECT_EQ(ds.GetEvent(0), e2);
    EXPECT_EQ(ds.GetEvent(1), e1);
    EXPECT_EQ(e2->TimeStart(), 0);
    EXPECT_EQ(e2->TimeEnd(), 0);
    EXPECT_EQ(e1->TimeEnd(), 300);
}

TEST(DatasetContainer, MarkerGuidFromTextOrNew)
{
    TyufDataset ds;
    // The braces and capital letters match the form in which GUIDToString writes, so the texts can
    // be compared directly.
    const QString text = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    EXPECT_EQ(GUIDToString(ds.addMarker(0, "a", mktStart, 4, text)->GUID()), text);
    // Text that can't be read as a GUID is not an error: the marker gets a new one, so it can
    // still be found by GUID.
    TyufMarker* bad = ds.addMarker(0, "b", mktNormal, 0, "no guid");
    EXPECT_FALSE(bad->GUID().isNull());
    EXPECT_EQ(ds.findMarkerByGUID(QUuid(text))->Symbol(), 4);
    EXPECT_EQ(ds.findMarkerByGUID(QUuid(text))->MarkerType(), mktStart);
}

TEST(DatasetContainer, VideoStreamCameraComesFromTheLastCharacterOfTheFileName)
{
    TyufDataset ds;
    // The last character before the extension is the camera number counted from 1, and the index
    // is one less: dome2 gives 1 and dome9 gives 8. dome0 stays at 0 and doesn't become negative.
    // A letter or an empty name gives 255, and digits earlier in the name, such as a date, don't
    // count.
    const struct {
        const char* file;
        int camera;
    } cases[] = {{"20240101 dome2.mp4", 1}, {"x/y/dome0.mp4", 0}, {"dome9.ts", 8}, {"domeA.mp4", 255}, {"", 255}};
    for (const auto& c : cases)
        EXPECT_EQ(ds.addVideoStream("v", c.file, 0)->CameraIndex(), c.camera) << c.file;
}

// ---- notices of the add, delete and clear families --------------------------------------------------------

TEST(DatasetContainer, AMatchWithDefaultTeamCountAddsTwoNamedTeamsBeforeItsOwnNotice)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    // A team count of -1 asks for the default of the game type; the table further down lists these
    // defaults.
    TyufGame* match = ds.addGame(0, gameMatch, -1, "final");
    ASSERT_EQ(match->GetTeamCount(), 2);
    EXPECT_EQ(match->GetTeam(0)->getGroupName(), "Team 1");
    EXPECT_EQ(match->GetTeam(1)->getGroupName(), "Team 2");
    EXPECT_EQ(match->GetTeam(0)->GroupType(), gtGame);

    const auto groupsAdded = only(log, dtssAdded, itemGroup);
    ASSERT_EQ(groupsAdded.size(), 3u); // the whole-game part's group and two teams
    const auto gameAdded = std::find_if(log.begin(), log.end(), [](const Notice& n) { return n.kind == itemGame; });
    ASSERT_NE(gameAdded, log.end());
    EXPECT_EQ(gameAdded->type, dtssAdded);
    EXPECT_EQ(gameAdded->id, match->ID());
    // The search finds the first notice about a game, and it is also the last entry of the log. A
    // listener that reacts to it therefore meets a game whose teams are complete.
    EXPECT_EQ(gameAdded, log.end() - 1) << "nothing about the game before it is added";

    const struct {
        TyufGameType type;
        int teams;
    } counts[] = {{gameNone, 0}, {gameExercise, 1}, {gameSession, 1}, {gameMatch, 2}};
    // Passing -1 each time leaves the choice to the type: none for gameNone, one for an exercise
    // or a session, two for a match.
    for (const auto& c : counts)
        EXPECT_EQ(ds.addGame(0, c.type, -1, "")->GetTeamCount(), c.teams);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetContainer, DeletingNoticeComesWhileTheItemAndItsMembersStillExist)
{
    TyufDataset ds;
    addTransponder(ds, 1, 101);
    addTransponder(ds, 2, 102);
    TyufGroup* group = ds.addGroup(nullptr, gtGroup);
    group->NewMember(1);
    group->NewMember(2);
    // The group is selected so that the deletion also has to clear the selection.
    ds.SetSelectedGroup(group);

    std::vector<Notice> log;
    NoticeRecorder rec(log);
    // -1 can't be a member count, so it would show that the notice never came.
    std::int32_t membersAtDeleting = -1;
    rec.onNotice = [&](const Notice& n) {
        if (n.type == dtssDeleting && n.kind == itemGroup) {
            // This runs inside deleteGroup. At the deleting notice the item pointer is still good
            // and the group can still be found by id; listeners have to read what they need now.
            membersAtDeleting = static_cast<TyufGroup*>(n.item)->getMemberCount();
            EXPECT_EQ(ds.getGroupByID(n.id), n.item);
        }
    };
    ds.subscribeToSignals(&rec);
    // The id is copied first because group points to a deleted object after the next line.
    const std::int32_t id = group->ID();
    ds.deleteGroup(group);
    EXPECT_EQ(membersAtDeleting, 2);
    EXPECT_EQ(ds.SelectedGroup(), nullptr);
    EXPECT_EQ(ds.getGroupByID(id), nullptr);
    EXPECT_EQ(only(log, dtssDeleted, itemGroup).size(), 1u);
    EXPECT_EQ(ds.GetTransponderByTP(1)->getGroupCount(), 0) << "the transponders forgot the group";
    // The selection was cleared with a notice before the group went.
    EXPECT_EQ(log.front().type, dtssSelected);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetContainer, DeletingAGameDeletesItsTeamsLastToFirstAndUnlinksItsPartGroups)
{
    TyufDataset ds;
    TyufGame* game = ds.addGame(0, gameMatch, 2, "m");
    // The team ids are read now because the teams are gone once the game is deleted.
    const std::int32_t team1 = game->GetTeam(0)->ID();
    const std::int32_t team2 = game->GetTeam(1)->ID();
    // This pointer may be used after the deletion: the part's group is not deleted with the game,
    // it only loses its link to it.
    TyufGroup* partGroup = game->GetPartPtr(0)->Group();
    ds.SetSelectedMatch(game);

    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    ds.deleteGame(game);
    const auto deleting = only(log, dtssDeleting, itemGroup);
    // Two teams and no third group: a notice for the part's group would make this fail.
    ASSERT_EQ(deleting.size(), 2u);
    // Going from last to first means that removing one team doesn't shift the place of those still
    // to be deleted.
    EXPECT_EQ(deleting[0].id, team2);
    EXPECT_EQ(deleting[1].id, team1);
    EXPECT_EQ(only(log, dtssDeleting, itemGame).size(), 1u);
    EXPECT_EQ(only(log, dtssDeleted, itemGame).size(), 1u);
    EXPECT_EQ(ds.getGameCount(), 0);
    EXPECT_EQ(ds.SelectedMatch(), nullptr);
    EXPECT_EQ(partGroup->Game(), nullptr);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetContainer, AClockBasedGameIsNotDeletedWhileRecording)
{
    TyufDataset ds;
    TyufGame* game = ds.addGame(0, gameMatch, 0, "clock");
    game->SetClockBasedGame(true);
    ds.SetRecordingFlag(true);
    // The refusal is silent, with neither an exception nor a return value, so a caller can only
    // tell from the count or the list. Removing a transponder while recording throws instead.
    ds.deleteGame(game);
    EXPECT_EQ(ds.getGameCount(), 1);
    ds.SetRecordingFlag(false);
    ds.deleteGame(game);
    EXPECT_EQ(ds.getGameCount(), 0);
}

TEST(DatasetContainer, ClearEventsBySourceDeletesOneByOneAndAllSourcesClearsAtOnce)
{
    TyufDataset ds;
    ds.AddEvent(eveManual, 100, 0, 0, 0, "", 0, 0, evkGoal);
    ds.AddEvent(eveOpta, 200, 0, 0, 0, "", 0, 0, evkGoal);
    ds.AddEvent(eveManual, 300, 0, 0, 0, "", 0, 0, evkGoal);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    // A window of 0 to 0 means all times, not the single moment 0: the events at 100 and 300 are
    // both deleted.
    ds.clearEvents(eveManual, 0, 0);
    EXPECT_EQ(ds.GetEventCount(), 1);
    EXPECT_EQ(only(log, dtssDeleting, itemEvent).size(), 2u);
    EXPECT_EQ(only(log, dtssDeleted, itemEvent).size(), 2u);
    // The manual events have ids 1 and 3, and 3 goes first.
    EXPECT_EQ(only(log, dtssDeleted, itemEvent)[0].id, 3) << "last to first";

    // A window of start times, ends included.
    ds.SetDurationInMS(10000);
    ds.AddEvent(eveManual, 100, 0, 0, 0, "", 0, 0, evkGoal);
    ds.AddEvent(eveManual, 500, 0, 0, 0, "", 0, 0, evkGoal);
    ds.AddEvent(eveManual, 900, 0, 0, 0, "", 0, 0, evkGoal);
    ds.clearEvents(eveManual, 100, 500);
    // Both bounds belong to the window, so 100 and 500 are deleted. The Opta event at 200 lies
    // inside it but has another source and stays, next to the manual one at 900.
    ASSERT_EQ(ds.GetEventCount(), 2);
    EXPECT_EQ(ds.GetEvent(1)->TimeStart(), 900);

    // Emptying the log and resetting the flag make sure that what is checked below comes from the
    // next call alone.
    log.clear();
    ds.SetEventsModified(false);
    ds.clearEvents(eveAll, 0, 0);
    EXPECT_EQ(ds.GetEventCount(), 0);
    // Clearing all sources sends a single notice and none for the separate events. A listener that
    // keeps pointers to events must drop them all on dtssCleared and not wait for deleting
    // notices.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, dtssCleared);
    EXPECT_TRUE(ds.EventsModified());
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetContainer, ClearMarkersByTypeAndAll)
{
    TyufDataset ds;
    ds.addMarker(1, "a", mktStart, 0, "");
    ds.addMarker(2, "b", mktNormal, 0, "");
    ds.addMarker(3, "c", mktStart, 0, "");
    ds.clearMarkers(mktStart);
    // The two start markers on either side of the normal one are gone, so the deletion does not
    // skip an entry as the list shrinks.
    ASSERT_EQ(ds.getMarkerCount(), 1);
    EXPECT_EQ(ds.getMarkerPtr(0)->Description(), "b");
    ds.clearMarkers(mktAll);
    EXPECT_EQ(ds.getMarkerCount(), 0);
}

TEST(DatasetContainer, ClearingGroupsLeavesNoDanglingTeamsInGames)
{
    TyufDataset ds;
    TyufGame* game = ds.addGame(0, gameMatch, 2, "m");
    // The game's two teams and its part's group are all in this list. The game holds pointers to
    // them, so those have to be dropped along with the groups.
    ds.clearGroups();
    EXPECT_EQ(game->GetTeamCount(), 0);
    EXPECT_EQ(game->GetPartPtr(0)->Group(), nullptr);
    // With no team left, the question for a player in a team is answered with 0 and follows no old
    // pointer.
    EXPECT_EQ(ds.PlayerInTeam(0, 1), 0);
    // Deleting the game after its groups must work too, as it no longer has teams to delete.
    ds.clearGames();
    EXPECT_EQ(ds.getGameCount(), 0);
}

TEST(DatasetContainer, IndexedDeletesRaiseOutOfRange)
{
    TyufDataset ds;
    EXPECT_THROW(ds.DeleteStitchFile(0), std::out_of_range);
    // A negative index is refused in the same way as one past the end.
    EXPECT_THROW(ds.DeleteVideoStream(-1), std::out_of_range);
    ds.addStitchFile("s", "s.mp4", 0);
    // The same index 0 that threw on the empty list is valid once there is one entry.
    ds.DeleteStitchFile(0);
    EXPECT_EQ(ds.GetStitchFileCount(), 0);
}

TEST(DatasetContainer, PlayListItemsGoToTheSelectedListOrIntoTheAthletesTree)
{
    TyufDataset ds;
    addTransponder(ds, 4, 104, "Eva Berg");
    // false asks for the selected playlist. There is none, so nothing is created and the result is
    // null.
    EXPECT_EQ(ds.PlayListItemAdd(false, 1, "x", 0, 0, 10), nullptr) << "no selected playlist";
    // true files the clip under the athlete, and the lists on the way are created when needed:
    // root, then a list named after the athlete, then one named after the situation.
    TyufPlayListItem* clip = ds.PlayListItemAdd(true, 1, "Sprints", 4, 100, 200);
    ASSERT_NE(clip, nullptr);
    TyufPlayList* athlete = ds.PlayListRoot()->Childs().at(0);
    EXPECT_EQ(athlete->Description(), "Eva Berg");
    EXPECT_EQ(athlete->TransponderID(), 4);
    ASSERT_EQ(athlete->Childs().size(), 1u);
    EXPECT_EQ(clip->PlayList(), athlete->Childs()[0]);
    // The same situation in other letters goes to the same list.
    ds.PlayListItemAdd(true, 1, "SPRINTS", 4, 300, 400);
    // "Sprints" and "SPRINTS" share one list, so it now holds two clips and the athlete has no
    // second child.
    EXPECT_EQ(athlete->Childs()[0]->ItemCount(), 2);
    // No transponder has number 99, so there is no athlete whose list could take the clip.
    EXPECT_EQ(ds.PlayListItemAdd(true, 1, "x", 99, 0, 10), nullptr) << "unknown athlete";
}

TEST(DatasetContainer, CameraAddKeepsOneTrackPerIndexAndTakesThePreparedSettings)
{
    TyufDataset ds;
    RyufPrepareCamera cam;
    cam.CameraIndex = 2;
    cam.LineStart = "start";
    cam.LineFinish = "finish";
    cam.FollowOrder = 3;
    cam.PrsID = 9;
    // The prepared camera has to be there before CameraAdd, which copies the settings when it
    // creates the track.
    ds.PrepareRecording().Cameras.push_back(cam);
    TyufCamera* a = ds.CameraAdd(2);
    // Adding an index that exists returns the same track, so callers can ask for a camera without
    // checking first.
    EXPECT_EQ(ds.CameraAdd(2), a);
    EXPECT_EQ(ds.GetCameraCount(), 1);
    EXPECT_EQ(a->AutoFollowStartLine(), "start");
    // The section id comes from the field PrsID of the prepared record.
    EXPECT_EQ(a->SectionID(), 9);
    // Camera 0 has no prepared record and gets the default follow order 0, not the 3 prepared for
    // camera 2.
    EXPECT_EQ(ds.CameraAdd(0)->FollowOrder(), 0);
}

// ---- team, field file, log ----------------------------------------------------------------

TEST(DatasetContainer, TeamNameAndSystemIdComeFromTheTeamTable)
{
    TeamTables tables;
    // The scope has to be set up before the dataset asks for its tables, and tables must outlive
    // it.
    ServicesScope scope({&tables, nullptr, nullptr});
    TyufDataset ds;
    ds.SetTeamID(5);
    EXPECT_EQ(ds.TeamName(), "Blue");
    EXPECT_EQ(ds.TeamSystemID(), "SYS-5");
    ds.SetTeamID(6); // unknown: the name stays
    // The new id is kept even though no team was found for it, so id and name can belong to
    // different teams until a known id is set.
    EXPECT_EQ(ds.TeamID(), 6);
    EXPECT_EQ(ds.TeamName(), "Blue");
}

TEST(DatasetContainer, FieldFileNamesFromOutsideStayInTheFieldFolder)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    // Both a path that climbs out of the folder and an absolute one are refused before any file is
    // read, each with its own log line.
    EXPECT_FALSE(ds.LoadFieldFromFolder("../../etc/passwd"));
    EXPECT_FALSE(ds.LoadFieldFromFolder("/etc/passwd"));
    EXPECT_EQ(lines.size(), 2);
    // The return value tells whether the name was acceptable, not whether a field was loaded.
    // FieldDefinitionFile, still empty below, shows that nothing was.
    EXPECT_TRUE(ds.LoadFieldFromFolder("missing field.fld")) << "a missing file leaves the field as it is";
    EXPECT_TRUE(ds.FieldDefinitionFile().isEmpty());
}

TEST(DatasetContainer, LogHandlerExceptionsAreSwallowed)
{
    TyufDataset ds;
    // The handler comes from outside the dataset. If its exception got through LogMessage, any
    // operation that merely writes a log line could be broken off halfway.
    ds.SetOnLogMessage([](const QString&) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(ds.LogMessage("x"));
}
