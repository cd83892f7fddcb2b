// The table objects a session dataset gets through the model's table seams, on every backend: the
// dataset row, athletes assigned to transponder rows, teams, settings, game-speed references,
// markers and clock rows; without a database the null tables.
#include "database/support/ScratchDatabase.h"

#include "database/tables/DatabaseTables.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using DatabaseTablesTest = DatabaseTest;

} // namespace

// Row and table object both come from the same factory, as a session gets them. The result is read
// with the command-line tool, so the check does not depend on the code that wrote it.
TEST_P(DatabaseTablesTest, TheDatasetRowIsSavedThroughTheSeam)
{
    TyufDatabaseTables tables;
    auto row = tables.createDatasetRow(Db());
    auto datasets = tables.createDatasets(Db());
    row->SetDtsID(4711);
    row->SetGUID("{0E984725-C51C-4BF4-9960-E1C80E27ABA0}");
    row->SetFileName("Livedata");
    row->SetLiveData(true);
    row->SetRecording(true);
    row->SetFirstJEPtime(123456789);
    datasets->Save(*row);
    EXPECT_EQ(Scratch().CliScalar("select DTS_ID, DTS_GUID, DTS_FIRST_JEP_TIME_MS, DTS_RECORDING from DATASETS"),
              "4711|{0E984725-C51C-4BF4-9960-E1C80E27ABA0}|123456789|1");
    // Save takes the interface but accepts only rows it can store: the null row is refused with an
    // exception, not silently ignored.
    TyufNullDatasetRow foreign;
    EXPECT_THROW(datasets->Save(foreign), EyufDatabaseError);
}

TEST_P(DatabaseTablesTest, AthletesOfATeamAreAssignedToTransponderRows)
{
    // Athlete 5 is active and has transponder 12 as default, athlete 6 is inactive; both belong to
    // team 3. Finding the team must therefore give one athlete, not two.
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_SHORTNAME, PLR_REGISTRATION_ID, PLR_ACTIVE, PLR_DEFAULT_TP_ID) "
                   "values (5, 'AB', 'R5', 1, 12)");
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_SHORTNAME, PLR_ACTIVE) values (6, 'CD', 0)");
    for (int plr : {5, 6})
        Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID) values (3, %1)").arg(plr));
    // Only the first and the last of the ten time columns get a value, which is enough to check
    // the order of the array read at the end.
    Scratch().Exec("insert into PLAYER_GAMESPEED (PLR_ID, PGS_TYPE, PGS_ID, PGS_5_SEC, PGS_10_MIN) values (5, 1, 2, 7.5, 3.25)");

    TyufDatabaseTables tables;
    auto players = tables.createPlayers(Db());
    players->Find(3);
    EXPECT_EQ(players->GetPlayerCount(), 1) << "the team's active athletes";
    IyufdbAthlete* byDefault = players->LocateDefault(12);
    ASSERT_NE(byDefault, nullptr);
    // The pointers are compared, not the contents: a search by id and one by default transponder
    // must lead to the same object, so that a change made through one is seen through the other.
    EXPECT_EQ(players->Locate(5), byDefault) << "one view per athlete";
    EXPECT_EQ(byDefault->ShortName(), "AB");
    EXPECT_EQ(byDefault->FRegistrationID(), "R5");
    // Team 0 empties the list, so athlete 6 cannot come from it below. Locate has to read the row
    // itself, and does so although the athlete is inactive.
    players->Find(0);
    EXPECT_EQ(players->GetPlayerCount(), 0);
    IyufdbAthlete* located = players->Locate(6);  // loaded on demand
    ASSERT_NE(located, nullptr);

    auto tp = tables.createDBTransponder(Db());
    tp->SetDtsID(9);
    tp->SetTpID(1);
    // The assignment changes only the row in memory; the PLR_ID reaches TRANSPONDERS with the Save
    // that follows.
    players->AssignPlayer(*tp, *located);
    EXPECT_TRUE(tp->PlayerAssigned());
    EXPECT_EQ(tp->FPlrID(), 6);
    tables.createTransponders(Db())->Save(*tp);
    EXPECT_EQ(Scratch().CliScalar("select PLR_ID from TRANSPONDERS where DTS_ID = 9"), "6");

    auto mip = tables.createMIPPlayers(Db());
    // The values run from the shortest time to the longest: index 0 is PGS_5_SEC with 7.5 and
    // index 9 is PGS_10_MIN with 3.25.
    mip->GetMIPPlayer(5, gstDistance);
    ASSERT_EQ(mip->GetObjectCount(), 1);
    const std::array<double, 10> values = mip->GetValues(0);
    EXPECT_DOUBLE_EQ(values[0], 7.5);
    EXPECT_DOUBLE_EQ(values[9], 3.25);
}

TEST_P(DatabaseTablesTest, TeamsAndSettingsThroughTheSeams)
{
    TyufDatabaseTables tables;
    auto teams = tables.createTeams(Db());
    IyufdbTeam* t = teams->AddObject();
    t->SetTeamName("U19");
    t->SetExternalID("X9");
    t->SetDatasource(dscZXY);
    teams->Save(*t);
    // Save gives a new team its key and writes it back into the object: 1 in the empty table, then
    // 2 for the second team.
    EXPECT_EQ(t->ID(), 1);
    // The external id is kept in a table of its own, so saving one team writes to two tables.
    EXPECT_EQ(Scratch().CliScalar("select TEAM_EXTERNAL_ID from TEAM_EXTERNAL_IDS"), "X9");
    IyufdbTeam* b = teams->AddObject();
    b->SetTeamName("U19 B");
    teams->Save(*b);
    // The last argument chooses between the exact name and a prefix, and case is ignored in both.
    // "u19" finds only "U19" here; with true below it also finds "U19 B".
    teams->Find(0, "u19", 0, false, "", dscUnknown, "", false);
    ASSERT_EQ(teams->GetObjectCount(), 1) << "not as a prefix: the exact name";
    teams->Find(0, "u19", 0, false, "", dscUnknown, "", true);
    EXPECT_EQ(teams->GetObjectCount(), 2);
    EXPECT_EQ(teams->TeamByID(2)->TeamName(), "U19 B");
    // Access by position and by id gives the same object, and "U19" comes before "U19 B".
    EXPECT_EQ(teams->GetObjects(0), teams->TeamByID(1));

    auto sources = tables.createDeviceTypes(Db());
    sources->GetDeviceTypes();
    EXPECT_EQ(sources->DeviceTypeSettingID(dscZXY), 1);
    // Row 5 is the one behind dscZXY. Once it is gone and the list has been read again, the answer
    // is an empty optional, not 0 or the former id 1.
    Scratch().Exec("delete from DATA_SOURCE where DSC_ID = 5");
    sources->GetDeviceTypes();
    EXPECT_EQ(sources->DeviceTypeSettingID(dscZXY), std::nullopt);
    auto settings = tables.createDeviceTypeSettings(Db());
    settings->GetDeviceTypeSettings(true);
    EXPECT_EQ(settings->GetObjectCount(), 1);
    // The single settings row that comes with a new database is active and has id 1, the id the
    // source pointed at above.
    EXPECT_EQ(settings->FirstActiveID(), 1);
    ASSERT_NE(settings->DeviceTypeSettingByID(1), nullptr);
    EXPECT_EQ(settings->DeviceTypeSettingByID(1)->PositionAlgorithm(), posWeightedAverage);
}

TEST_P(DatabaseTablesTest, MarkersAndClockRowsFromRecords)
{
    TyufDatabaseTables tables;
    auto markers = tables.createMarkers(Db());
    RyufdbMarker m;
    m.DtsID = 9;
    m.ExrID = 1;
    m.PrtID = 2;
    m.MarkerType = 1;
    // Both markers have the same dataset, exercise, part and type and differ in time and GUID.
    // SaveGameMarker keeps one of them: the second replaces the first, so only time 250 is left.
    for (const auto& [time, guid] : std::vector<std::pair<int, QString>>{
             {100, "{00000000-0000-0000-0000-000000000001}"}, {250, "{00000000-0000-0000-0000-000000000002}"}}) {
        m.TimeStampMS = time;
        m.GUID = guid;
        markers->SaveGameMarker(m);
    }
    // The time is still 250 from the last pass of the loop. With type 0 the record is a row beside
    // the game marker and does not replace it.
    m.MarkerType = 0;
    m.GUID = "{00000000-0000-0000-0000-000000000003}";
    markers->SaveMarker(m);
    EXPECT_EQ(Scratch().Cli("select MRK_TYPE, MRK_TIMESTAMP_MS, MRK_GUID from MARKERS order by MRK_TYPE"),
              (QStringList{"0|250|{00000000-0000-0000-0000-000000000003}",
                           "1|250|{00000000-0000-0000-0000-000000000002}"}));
    // Text that is not a GUID is refused with an exception before it can become a marker's
    // identity.
    m.GUID = "no guid";
    EXPECT_THROW(markers->SaveMarker(m), EyufDatabaseError);

    auto clock = tables.createClock(Db(), 9);
    clock->DeleteClockData(0);
    // With a database a new clock row comes with its number and with the dataset id given to
    // createClock; the caller fills in the rest.
    std::optional<RyufdbClockData> first = clock->NewClockData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ClkID, 1);
    EXPECT_EQ(first->DtsID, 9);
    first->Period = 1;
    // A negative start is stored as 0, which is the middle value of "1|0|2" read at the end.
    first->DtsTimeStartMS = -5;
    first->HomeScore = 2;
    clock->SaveClockData(*first);
    // The first row is saved before this call, and the next number is 2. Its period is left at 0,
    // so the table still holds one row at the end.
    RyufdbClockData second = *clock->NewClockData();
    EXPECT_EQ(second.ClkID, 2);
    clock->SaveClockData(second);  // period 0: not written
    EXPECT_EQ(Scratch().Cli("select CLK_ID, CLK_DTSTIME_START_MS, CLK_HOME_SCORE from CLOCK"), QStringList{"1|0|2"});
}

TEST_P(DatabaseTablesTest, AnalysisDefinitionsWithTheirSpikeSettings)
{
    // Definition -1 has type 0 and holds the spike settings; definition 4 is a normal one but not
    // active. Together with the seeded definition this tells apart what Open and OpenSpikeSettings
    // load.
    Scratch().Exec("insert into ANALYZE_DEF (ANL_ID, ANL_TYPE, ANL_ACTIVE, ANL_SPRINT_MAX_VALID_SPEED, ANL_POWER_MAX) "
                   "values (-1, 0, 1, 11.5, 0), (4, 1, 0, 9.0, 25)");
    Scratch().Exec("insert into BIN_ZONE (ANL_ID, BK_ID, BKC_ID, BZ_ID) values (4, 1, 1, 0), (4, 1, 1, 1)");
    TyufDatabaseTables tables;
    auto defs = tables.createAnalyzeDefinitions(Db());
    defs->Open();
    // Inactive definitions are counted too: the seeded one and number 4. Number -1 is left out, as
    // the null result below confirms.
    EXPECT_EQ(defs->GetObjectCount(), 2) << "the seeded and the stored normal definition";
    IyufdbAnalyzeDefRow* d = defs->AnalyzeDefRowByID(4);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Active());
    EXPECT_EQ(d->PowerMax(), 25);
    // The count comes from the two BIN_ZONE rows stored for definition 4, with BZ_ID 0 and 1.
    EXPECT_EQ(d->SpeedZonesAbsoluteCount(), 2);
    EXPECT_EQ(defs->AnalyzeDefByID(4), d);
    EXPECT_EQ(defs->AnalyzeDefByID(-1), nullptr);
    // The spike settings need this separate call; only after it does the search for -1 find its
    // row, with the stored speed of 11.5.
    defs->OpenSpikeSettings();
    ASSERT_NE(defs->AnalyzeDefByID(-1), nullptr);
    EXPECT_DOUBLE_EQ(defs->AnalyzeDefByID(-1)->FMaxValidSpeed(), 11.5);
}

// Without a database the factory answers in two ways. A transponder or position is a null pointer
// the caller must test for, while the players and the clock are real objects that can be called
// and hold nothing.
TEST(DatabaseTablesWithoutDatabase, GiveTheNullTables)
{
    TyufDatabaseTables tables;
    EXPECT_EQ(tables.createDBTransponder(nullptr), nullptr);
    EXPECT_EQ(tables.createDBPosition(nullptr, 1, 2), nullptr);
    auto players = tables.createPlayers(nullptr);
    players->Find(3);
    EXPECT_EQ(players->GetPlayerCount(), 0);
    // The empty optional is how a caller learns that there is no clock row to fill; with a
    // database the same call gives one.
    EXPECT_EQ(tables.createClock(nullptr, 1)->NewClockData(), std::nullopt);
}

// Only the parameterised tests run once for each backend; the test without a database is a plain
// one and runs once.
YUF_DATABASE_BACKENDS(DatabaseTablesTest);
