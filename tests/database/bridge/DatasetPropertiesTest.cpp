// The dataset properties writer on every backend, with session files in a temporary folder: the
// rows of a new dataset, a second save, the dataset id settled against other sessions' rows and
// files, exercises, parts, groups, teams and transponders kept in step with the dataset, events
// written only when changed, and one transaction per save.
#include "database/support/ScratchDatabase.h"

#include "database/bridge/DatasetProperties.h"
#include "database/bridge/DatasetToDatabase.h"
#include "database/dataset/Transponders.h"
#include "database/dialect/RowFields.h"
#include "database/tables/DatabaseTables.h"
#include "model/dataset/DatasetTestSupport.h"
#include "shared/db/DbLog.h"
#include "shared/thread/CrashReport.h"

#include <QDir>
#include <QFile>

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace yuf;
using namespace yuf::test;

namespace {

// The id a session asks for. Tests that occupy it, or the ids after it, watch where the save ends
// up.
constexpr std::int32_t cID = 1000;

// Gives each test a temporary folder for session files and collects the log lines and crash
// reports, so that a test can check what the writer did besides its rows.
class DatasetPropertiesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The services receive a pointer to tables_, so they must be reset before the fixture
        // goes.
        SetSessionServices({&tables_, nullptr, nullptr});
        db::setLogSink([this](const QString& l) { log_ << l; });
        setCrashReportHandler([this](const QString& r) { reports_ << r; });
    }
    void TearDown() override
    {
        // The handlers capture this fixture and would point to a destroyed object if they stayed
        // set for the next test. They are cleared before the database is taken down.
        setCrashReportHandler({});
        db::setLogSink({});
        SetSessionServices({});
        DatabaseTest::TearDown();
    }

    QString File(const QString& aName) const { return dir_.qpath() + "/" + aName; }
    // Creates an empty file. For these tests it matters that the file exists, not what it holds.
    void Touch(const QString& aName)
    {
        QFile f(File(aName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A finished session of 90 s in a.yuf with two transponders, a match of two teams with two
    // halves, a group and an event.
    std::unique_ptr<TyufDataset> Session(std::int32_t aID = cID, const QString& aFile = "a.yuf")
    {
        auto ds = std::make_unique<TyufDataset>(Db());
        ds->SetDBDtsID(aID);
        // Each session gets a GUID of its own, so two calls with the same id still stand for
        // different sessions.
        ds->SetDatasetGUID(QUuid::createUuid());
        ds->SetFilename(File(aFile));
        ds->SetDurationInMS(90000);
        ds->SetTimestampDays(45400.5);
        ds->SetWeather("sunny");
        ds->MatchInfo().MatchDay = 7;
        ds->MatchInfo().CompetitionName = "Cup";
        addTransponder(*ds, 1, 101, "Ann");
        addTransponder(*ds, 2, 201, "Bob")->SetShirtNumber(9);
        TyufGame* match = ds->addGame(0, gameMatch, 2, "Final");
        match->SetEndTimeInMS(90000);
        match->GetTeam(0)->setGroupName("Home");
        match->GetTeam(0)->SetScore(3);
        match->GetTeam(1)->setGroupName("Away");
        match->GetTeam(1)->SetScore(1);
        // The halves leave a gap from 45000 to 47000 ms, so the second lasts 43000 ms and a
        // duration counted from the end of the first would show up as wrong.
        match->AddPart("First half", -1, 0, 45000, true);
        match->AddPart("Second half", -1, 47000, 90000, true);
        ds->addGroup(nullptr, gtGroup)->setGroupName("Defence");
        TyufEvent* e = ds->AddEvent(eveGenerated, 1000, 2000, 1, 2, "pass", 1, 2, evkPass);
        e->Qualifiers().Add(5, "Length", "long");
        // Clears the mark, so that the event just added does not count as a change. A save then
        // writes events if a test sets the mark again or the writer itself finds a reason to.
        ds->SetEventsModified(false);
        return ds;
    }
    // Every row a save writes, for comparing two states of the database.
    QStringList Rows(const char* aTable)
    {
        // Sorting by the first three columns keeps two reads of the same rows comparable, since
        // SQL promises no order without it.
        return Scratch().Cli(QStringLiteral("select * from %1 order by 1, 2, 3").arg(QLatin1String(aTable)));
    }
    QStringList AllRows()
    {
        QStringList all;
        // Each table's name goes before its rows, so a row that moved from one table to another
        // cannot pass as equal.
        for (const char* t : {"DATASETS", "EXERCISES", "PARTS", "GROUPS", "TRANSPONDERS", "TEAMS", "EVENTDATA",
                              "EVENT_QUALIFIERS", "TP_ANALYZED"})
            all << QLatin1String(t) << Rows(t);
        return all;
    }
    // Puts in a dataset as another session would have left it, with one analysis row under the
    // same id. That row shows afterwards whether the dataset's data was kept or removed.
    void StoredDataset(std::int32_t aID, const QString& aGUID, const QString& aLocation)
    {
        Scratch().Exec(QStringLiteral("insert into DATASETS (DTS_ID, DTS_GUID, DTS_FILE_LOCATION) values (%1, '%2', '%3')")
                           .arg(aID)
                           .arg(aGUID, aLocation));
        Scratch().Exec(QStringLiteral("insert into TP_ANALYZED (TA_ID, DTS_ID, TP_ID, EXR_ID, PRT_ID, GRP_ID) values "
                                      "(%1, %1, 1, 1, 1, 0)").arg(aID));
    }
    QString Location(std::int32_t aID)
    {
        return Scratch().CliScalar(QStringLiteral("select DTS_FILE_LOCATION from DATASETS where DTS_ID = %1").arg(aID));
    }

    TempDir dir_;
    QStringList log_, reports_;

private:
    // Has to live as long as the session services point to it, from SetUp to TearDown.
    TyufDatabaseTables tables_;
};

// A fixed GUID that stands for another session; the sessions made here draw random ones.
const QString cOtherGUID = QStringLiteral("{11111111-2222-4333-8444-555555555555}");

} // namespace

TEST_P(DatasetPropertiesTest, ANewDatasetGetsItsRowsAndASecondSaveOnlyMovesTheAnalysisDate)
{
    auto ds = Session();
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(ds->GetDtsID(), cID);
    const QString id = QString::number(cID);
    // The coalesce turns NULL into -99, a value that can be told from a stored 0: a temperature
    // that was never set must be NULL.
    EXPECT_EQ(Scratch().Cli("select DTS_ID, DTS_GUID, DTS_FILE_LOCATION, DTS_WEATHER, DTS_MATCH_DAY, "
                            "DTS_COMPETITION_NAME, DT_ID, coalesce(DTS_TEMPERATURE, -99) from DATASETS"),
              QStringList{id + "|" + GUIDToText(ds->DatasetGUID()) + "|" + File("a.yuf") + "|sunny|7|Cup|0|-99"});
    // Exercise 0 covers the whole dataset of 90 s and has no result. The match takes its result
    // from its two teams' scores, 3 and 1, as "3-1".
    EXPECT_EQ(Scratch().Cli("select EXR_ID, EXR_NAME, ACT_ID, EXR_BEGINTIME_MS, EXR_ENDTIME_MS, EXR_DURATION_MS, "
                            "coalesce(EXR_RESULT, 'NULL'), coalesce(AGL_ID, -1) from EXERCISES order by EXR_ID"),
              (QStringList{"0|Whole dataset|0|0|90000|90000|NULL|-1", "1|Final|2|0|90000|90000|3-1|-1"}));
    // Part 0 of each exercise spans the exercise itself, so the two halves of the match are
    // numbered from 1.
    EXPECT_EQ(Scratch().Cli("select EXR_ID, PRT_ID, PRT_NAME, PRT_BEGINTIME_MS, PRT_ENDTIME_MS, PRT_DURATION_MS "
                            "from PARTS order by EXR_ID, PRT_ID"),
              (QStringList{"0|0|Whole exercise|0|90000|90000", "1|0|Whole match|0|90000|90000",
                           "1|1|First half|0|45000|45000", "1|2|Second half|47000|90000|43000"}));
    EXPECT_EQ(Scratch().Cli("select GRP_ID, GRP_NAME, GRP_SCORE, coalesce(TEAM_ID, -1) from GROUPS order by GRP_ID"),
              (QStringList{"0|All transponders|0|-1", "1|Home|3|-1", "2|Away|1|-1", "3|Defence|0|-1"}))
        << "no team of those names and no external ids: no team links";
    EXPECT_EQ(Scratch().Cli("select TP_ID, TP_ATHLETE_NAME, TP_SHIRTNUMBER from TRANSPONDERS order by TP_ID"),
              (QStringList{"1|Ann|0", "2|Bob|9"}));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTDATA"), "0") << "the events did not change";

    // a second save: nothing inserted, nothing changed but the analysis date
    Scratch().Exec("update DATASETS set DTS_ANALYSED_DT = '2001-01-01 00:00:00'");
    const QStringList before = AllRows();
    const QString guid = GUIDToText(ds->DatasetGUID());
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(ds->GetDtsID(), cID);
    EXPECT_EQ(GUIDToText(ds->DatasetGUID()), guid);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from DATASETS where DTS_ANALYSED_DT > '2020-01-01'"), "1");
    Scratch().Exec("update DATASETS set DTS_ANALYSED_DT = '2001-01-01 00:00:00'");
    EXPECT_EQ(AllRows(), before);
}

TEST_P(DatasetPropertiesTest, TheIdMovesPastRowsOfOtherSessionsFiles)
{
    Touch("b.yuf");
    Touch("c.yuf");
    // Four ids in a row are taken, each for a different reason to leave the row alone: two files
    // that exist, a live row and a folder out of reach. The id therefore goes from 1000 to 1004.
    StoredDataset(cID, cOtherGUID, File("b.yuf"));
    StoredDataset(cID + 1, cOtherGUID, File("c.yuf"));
    StoredDataset(cID + 2, cOtherGUID, "Livedata");  // a live row of another session
    StoredDataset(cID + 3, cOtherGUID, "/no/such/share/d.yuf");  // a folder that cannot be reached
    auto ds = Session();
    const QUuid guid = ds->DatasetGUID();
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(ds->GetDtsID(), cID + 4);
    EXPECT_NE(ds->DatasetGUID(), guid) << "a file of another session held the id";
    EXPECT_EQ(Location(cID + 4), File("a.yuf"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Scratch().Scalar(QStringLiteral("select count(*) from TP_ANALYZED where DTS_ID = %1").arg(cID + i)).toInt(), 1)
            << "the other sessions keep their data";
    // The dependent rows must be written under the settled id, and the row object held in memory
    // must follow it too, or a later write would go to another session's dataset.
    EXPECT_EQ(Scratch().Scalar("select count(*) from TRANSPONDERS where DTS_ID = ?", {cID + 4}).toInt(), 2);
    EXPECT_EQ(ds->GetTransponderByTP(1)->DBTransponder()->GetTransponderRowObject()->DtsID(), cID + 4);
    // No removal may be logged, since an unreachable folder does not prove that the file is gone.
    EXPECT_TRUE(log_.filter("is removed").isEmpty());
}

TEST_P(DatasetPropertiesTest, ALeftoverWhoseFileIsGoneIsRemovedAndTheEventsWrittenAgain)
{
    // The folder exists but gone.yuf was never created in it, which is what tells this leftover
    // from the row with an unreachable folder in the test before.
    StoredDataset(cID, cOtherGUID, File("gone.yuf"));
    // An event of the leftover, which must disappear with it: the read below expects the session's
    // own event and no other.
    Scratch().Exec(QStringLiteral("insert into EVENTDATA (EVT_ID, DTS_ID) values (1, %1)").arg(cID));
    auto ds = Session();
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(ds->GetDtsID(), cID);
    // Session cleared the mark, yet the event is written below, because the removal also emptied
    // the events stored under this id. After the save the mark is clear again.
    EXPECT_FALSE(ds->EventsModified());
    EXPECT_EQ(Scratch().Scalar("select count(*) from TP_ANALYZED").toInt(), 0);
    EXPECT_EQ(Scratch().Cli("select EVTT_ID, EVTS_ID, EVT_DESCRIPTION from EVENTDATA"), QStringList{"1|1|pass"});
    EXPECT_EQ(Scratch().Cli("select QLF_ID, EQ_VALUE from EVENT_QUALIFIERS"), QStringList{"5|long"});
    EXPECT_EQ(Scratch().Cli("select DTS_GUID, DTS_FILE_LOCATION from DATASETS"),
              QStringList{GUIDToText(ds->DatasetGUID()) + "|" + File("a.yuf")});
    // Ends the test if the line is not there, because the next two checks index the filtered list.
    ASSERT_EQ(log_.filter("is removed").size(), 1);
    EXPECT_TRUE(log_.filter("is removed")[0].contains(QString::number(cID)));
    EXPECT_TRUE(log_.filter("is removed")[0].contains(cOtherGUID));
}

TEST_P(DatasetPropertiesTest, ItsOwnLiveRowIsTakenOverAndWithoutTheCheckAnyRowIsUpdated)
{
    auto ds = Session();
    // The row has the session's own GUID and no file yet, so it is the live row of the same
    // session. The id stays and the location changes from Livedata to the file.
    StoredDataset(cID, GUIDToText(ds->DatasetGUID()), "Livedata");
    TyufDatasetToDatabase::SavePropertiesToDB(Db(), *ds, false);
    EXPECT_EQ(ds->GetDtsID(), cID);
    EXPECT_EQ(Location(cID), File("a.yuf"));

    // overwriting the database's values: a row of another session's existing file is updated
    Touch("b.yuf");
    StoredDataset(cID + 1, cOtherGUID, File("b.yuf"));
    auto other = Session(cID + 1);
    other->SetWeather("rain");
    // With true the stored values are overwritten without asking whose row it is. The id stays
    // 1001 although b.yuf exists, where the checked save would have moved on.
    DatasetTables().createDatasetToDatabase(Db())->SavePropertiesToDB(*other, true);
    EXPECT_EQ(other->GetDtsID(), cID + 1);
    EXPECT_EQ(Location(cID + 1), File("b.yuf")) << "the file location stays";
    EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select DTS_WEATHER from DATASETS where DTS_ID = %1").arg(cID + 1)), "rain");
}

TEST_P(DatasetPropertiesTest, TeamsAreFoundOrMadeOnceForGroupsWithAnExternalID)
{
    // Team 40 is to be found by name in another case, "Home" against HOME. Team 41 has a name that
    // does not fit Away, so it can be found by its system id alone, again in another case.
    Scratch().Exec("insert into TEAMS (TEAM_ID, TEAM_NAME, TEAM_SYSTEM_ID, TEAM_ACTIVE) values (40, 'HOME', 'sys-h', 1), "
                   "(41, 'Other', 'sys-a', 1)");
    auto ds = Session();
    TyufGame* match = ds->getGamePtr(0);
    match->GetTeam(1)->SetSystemID("SYS-A");  // found by system id, whatever its name
    TyufGroup* reserves = ds->addGroup(nullptr, gtGroup);
    reserves->setGroupName("Reserves");
    reserves->SetExternalID("ext-7");
    // The name differs from Reserves in case alone, so this group must find the team made for the
    // group before it in the same save.
    TyufGroup* again = ds->addGroup(nullptr, gtGroup);
    again->setGroupName("reserves");
    again->SetExternalID("ext-8");
    // One team without an external id and without a match in TEAMS: it gets no link, no team is
    // made for it, and its score of 5 gives no result.
    TyufGame* drill = ds->addGame(0, gameExercise, 1, "Drill");
    drill->GetTeam(0)->SetScore(5);
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    // The key of the new team is drawn during the save, so the test reads it back instead of
    // assuming a number.
    const QString made = Scratch().CliScalar("select TEAM_ID from TEAMS where TEAM_NAME = 'Reserves'");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TEAMS"), "3") << "one team made for both groups";
    // Both reserve groups keep their own external id in GROUPS although they share a team. Group
    // 0, the one of all transponders, is left out.
    EXPECT_EQ(Scratch().Cli("select GRP_NAME, coalesce(TEAM_ID, -1), coalesce(GRP_EXTERNAL_ID, ''), "
                            "coalesce(TEAM_SYSTEM_ID, '') from GROUPS where GRP_ID > 0 order by GRP_ID"),
              (QStringList{"Home|40||", "Away|41||SYS-A", "Defence|-1||", "Reserves|" + made + "|ext-7|",
                           "reserves|" + made + "|ext-8|", "Team 1|-1||"}));
    // The team keeps the external id it was made with, ext-7; the second group's ext-8 does not
    // add or replace one.
    EXPECT_EQ(Scratch().Cli("select TEAM_EXTERNAL_ID, DSC_ID from TEAM_EXTERNAL_IDS"),
              QStringList{"ext-7|" + QString::number(ds->DataSource())});
    EXPECT_EQ(Scratch().CliScalar("select coalesce(EXR_RESULT, 'NULL') from EXERCISES where EXR_NAME = 'Drill'"), "NULL")
        << "one team: no result";
}

TEST_P(DatasetPropertiesTest, RemovedItemsAreDeletedAndPartsOfAKeptGameStay)
{
    auto ds = Session();
    // The first save stores the drill, so that its removal leaves rows behind for the second save
    // to clear.
    TyufGame* drill = ds->addGame(0, gameExercise, 0, "Drill");
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    // Written past the dataset, so the session does not know this event. It survives only if a
    // save with unchanged events leaves the whole table alone.
    Scratch().Exec(QStringLiteral("insert into EVENTDATA (EVT_ID, DTS_ID, EVT_DESCRIPTION) values (99, %1, 'kept')").arg(cID));
    // Read while the drill still exists; deleteGame comes before the queries that need the id.
    const QString drillID = QString::number(drill->ID());

    ds->deleteGame(drill);
    ds->deleteGroup(ds->GroupByName("Defence"));
    // Takes a list position, not a transponder number: position 0 is transponder 1.
    ds->removeTransponder(0);  // Ann
    ds->getGamePtr(0)->DeletePart(2);
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EXERCISES where EXR_ID = " + drillID), "0");
    // The parts of a removed exercise go with it, in contrast to the part deleted from the match,
    // whose row is expected to stay.
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PARTS where EXR_ID = " + drillID), "0");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PARTS where EXR_ID = 1 and PRT_ID = 2"), "1")
        << "parts a kept game no longer has stay";
    EXPECT_EQ(Scratch().Cli("select GRP_NAME from GROUPS order by GRP_ID"), (QStringList{"All transponders", "Home", "Away"}));
    EXPECT_EQ(Scratch().Cli("select TP_ID, TP_ATHLETE_NAME from TRANSPONDERS"), QStringList{"2|Bob"});
    EXPECT_EQ(Scratch().Cli("select EVT_DESCRIPTION from EVENTDATA"), QStringList{"kept"}) << "events not changed";
}

TEST_P(DatasetPropertiesTest, AStaleRowThatCannotBeDeletedIsReportedAndTheSaveGoesOn)
{
    auto ds = Session();
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    // Both triggers refuse to delete the group Defence and let other rows go. SQLite takes the
    // statement within the trigger, PostgreSQL needs a function for it.
    if (GetParam() == Backend::SQLite) {
        Scratch().Exec("CREATE TRIGGER yt_keep BEFORE DELETE ON GROUPS WHEN OLD.GRP_NAME = 'Defence' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
        // RETURN OLD lets the other deletes proceed: a row trigger before a delete that returned
        // NULL would silently skip the row.
        Scratch().Exec("CREATE OR REPLACE FUNCTION yt_keep() RETURNS trigger AS $$ BEGIN IF OLD.grp_name = 'Defence' "
                       "THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql");
        Scratch().Exec("CREATE TRIGGER yt_keep BEFORE DELETE ON GROUPS FOR EACH ROW EXECUTE FUNCTION yt_keep()");
    }
    ds->deleteGroup(ds->GroupByName("Defence"));
    // A second change, to see whether the rest of the save is kept. On PostgreSQL an error blocks
    // the transaction until it is rolled back, at least to a savepoint, so the stored "snow" shows
    // that the refused delete did not take the save down with it.
    ds->SetWeather("snow");
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    ASSERT_EQ(reports_.size(), 1);
    // Group 3 is Defence, after the group of all transponders (0) and the two match teams (1 and
    // 2).
    EXPECT_TRUE(reports_[0].contains("group 3"));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from GROUPS where GRP_NAME = 'Defence'"), "1");
    EXPECT_EQ(Scratch().CliScalar("select DTS_WEATHER from DATASETS"), "snow") << "the rest was saved";
}

TEST_P(DatasetPropertiesTest, AFailedSaveLeavesTheDatabaseAndTheDatasetAsTheyWere)
{
    Touch("b.yuf");
    // With this id taken by an existing file the save has to move to 1001 and draw a new GUID. The
    // failure at the second transponder thus meets a dataset that has something to restore.
    StoredDataset(cID, cOtherGUID, File("b.yuf"));
    Scratch().FailWritesOf("TRANSPONDERS", "TP_ATHLETE_NAME");
    auto ds = Session();
    ds->GetTransponderByTP(2)->SetAthleteName("FAIL");
    // Set so that the test can see that a failed save does not clear the mark.
    ds->SetEventsModified(true);
    const QUuid guid = ds->DatasetGUID();
    const QStringList before = AllRows();
    EXPECT_THROW(TyufdbDatasetProperties(Db()).Save(*ds, true), EyufDatabaseError);
    // Not one row may differ, including those written before the refused one, so the save has to
    // run in a single transaction.
    EXPECT_EQ(AllRows(), before);
    // The objects in memory must go back as well: the id to 1000, the GUID to the old one, and the
    // first transponder's row object to the old dataset.
    EXPECT_EQ(ds->GetDtsID(), cID);
    EXPECT_EQ(ds->DatasetGUID(), guid);
    EXPECT_TRUE(ds->EventsModified());
    EXPECT_EQ(ds->GetTransponderByTP(1)->DBTransponder()->GetTransponderRowObject()->DtsID(), cID);

    // once the transponder can be written, the same save goes through
    ds->GetTransponderByTP(2)->SetAthleteName("Bob");
    // The retry settles the id afresh and ends at 1001. The event is written because its mark
    // outlived the failure.
    TyufdbDatasetProperties(Db()).Save(*ds, true);
    EXPECT_EQ(ds->GetDtsID(), cID + 1);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTDATA"), "1");
}

YUF_DATABASE_BACKENDS(DatasetPropertiesTest);
