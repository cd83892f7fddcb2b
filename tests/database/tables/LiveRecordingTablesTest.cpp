// A session dataset recording on a real database through the table seams: a stored prepared
// recording with its inventory transponders and pitch fills the dataset, unknown antennas are found
// in the inventory, the game clock's analysis writes the dataset's clock rows, and a live-stored
// recording keeps its dataset row up to date.
#include "database/prepare/PrepareFixture.h"

#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"
#include "shared/progress/Progress.h"

using namespace yuf;
using namespace yuf::test;

namespace {

class LiveRecordingTablesTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        SetSessionServices({&tables_, nullptr, nullptr});
    }
    void TearDown() override
    {
        SetSessionServices({});
        PrepareTest::TearDown();
    }

private:
    TyufDatabaseTables tables_;
};

} // namespace

TEST_P(LiveRecordingTablesTest, AStoredPreparedRecordingFillsTheDataset)
{
    Scratch().Exec("insert into MEASUREMENT_PITCH (MPT_ID, MPT_DESCRIPTION, MPT_ACTIVE, MPT_SYSTEM_TYPE) "
                   "values (4, 'Hall', 1, 2)"); // a tracking-server pitch
    const int v1 = AddVest("V1", 301, 302);
    const int v2 = AddVest("V2", 401, 402, true);
    AddVest("BALL", 510, 0, false, roleBall);
    const int prc = AddPreparation("Morning");
    Scratch().Exec(QStringLiteral("update PREPARE_RECORDING set MPT_ID = 4, DT_ID = 2 where PRC_ID = %1").arg(prc));
    AddPrepared(prc, v1, 7, "Ann");
    AddPrepared(prc, v2, 3, "Bob");

    TyufDataset ds(Db());
    ds.SetPrepareRecordingID(prc);
    EXPECT_EQ(ds.DataSource(), dscZXY);
    EXPECT_EQ(ds.RecordingType(), 2);
    ASSERT_EQ(ds.getTransponderCount(), 2);
    TyufTransponderData* ann = ds.GetTransponderByTP(7);
    TyufTransponderData* bob = ds.GetTransponderByTP(3);
    ASSERT_TRUE(ann && bob);
    EXPECT_EQ(ann->VestID(), "V1");
    EXPECT_EQ(ann->GetAthleteName(), "Ann");
    EXPECT_EQ(ds.GetTransponderByAtenna(302), ann);
    EXPECT_EQ(ds.AntennaIndex(302), 2);
    EXPECT_EQ(ds.GetTransponderByAtenna(401), bob);
    // Without an athlete the inventory's tags are all mapped (the combined flag counts for athletes).
    EXPECT_EQ(ds.GetTransponderByAtenna(402), bob);

    // Antennas seen later: the inventory names the ball; numbers go on after the prepared ones.
    TyufTransponderData* ball = ds.AddTransponder(510, nullptr, 0);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->TPid(), 8);
    EXPECT_EQ(ball->VestID(), "BALL");
    EXPECT_EQ(ball->Role(), roleBall);
    TyufTransponderData* unknown = ds.AddTransponder(999, nullptr, 0);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->TPid(), 9);
    EXPECT_EQ(unknown->VestID(), "99");

    QStringList lines;
    ds.PrepareRecordingTables().CreateRadeveTPIni(ds.PrepareRec(), lines, false);
    EXPECT_FALSE(lines.filter("301").isEmpty()) << lines.join('\n').toStdString();
}

TEST_P(LiveRecordingTablesTest, TheClockAnalysisWritesTheDatasetsClockRows)
{
    TyufDataset ds(Db());
    ds.SetDBDtsID(77);
    ds.SetDurationInMS(3600000);
    TyufTimeOnIce& clock = ds.TimeOnIce();
    clock.SetPeriodDurationInSec(1200);
    const std::tuple<int, int, int> readings[] = {{0, 1200, 0}, {5000, 1200, 1}, {6000, 1199, 1},
                                                  {7000, 1198, 1}, {15000, 1197, 1}, {16000, 1196, 1}};
    for (const auto& [ms, seconds, home] : readings) {
        RyufClockSample s;
        s.SetValues(ms, seconds, 1, home, 0, false);
        clock.AddRecord(s);
    }
    Scratch().Exec("insert into CLOCK (DTS_ID, CLK_ID, CLK_PERIOD) values (77, 9, 1)"); // an old analysis
    TjepProgress progress;
    ds.ClockDataToDatabase(&progress);
    EXPECT_EQ(progress.Caption(), "Analyzing clock data");
    EXPECT_EQ(Scratch().Cli("select CLK_ID, CLK_PERIOD, CLK_DTSTIME_START_MS, CLK_DTSTIME_END_MS, "
                            "CLK_GAMETIME_START_SEC, CLK_GAMETIME_END_SEC, CLK_RUNNING, CLK_HOME_SCORE "
                            "from CLOCK where DTS_ID = 77 order by CLK_ID"),
              (QStringList{"1|1|5000|7500|1200|1198|1|1", "2|1|7500|14500|1197|1197|0|1",
                           "3|1|14500|16000|1197|1196|1|1"}));
}

// The definition a new installation is seeded with caps metabolic power at 50 W/kg; a definition
// stored without a cap leaves the dataset's own (a cap of 0 would make every power figure 0).
TEST_P(LiveRecordingTablesTest, TheSeededDefinitionCapsMetabolicPowerAt50)
{
    EXPECT_EQ(Scratch().CliScalar("select ANL_POWER_MAX from ANALYZE_DEF where ANL_ID = 1"), "50");
    TyufDataset ds(Db());
    EXPECT_EQ(ds.AnalyzeDefID(), 1);
    ds.SetMaxPower(35);
    EXPECT_TRUE(ds.rebuildIndexes(false)); // takes the definition anew
    EXPECT_EQ(ds.MaxPower(), 50);

    Scratch().Exec("update ANALYZE_DEF set ANL_POWER_MAX = NULL where ANL_ID = 1");
    ds.SetMaxPower(35);
    EXPECT_TRUE(ds.rebuildIndexes(false));
    EXPECT_EQ(ds.AnalyzeDefID(), 1);
    EXPECT_EQ(ds.MaxPower(), 35);
}

TEST_P(LiveRecordingTablesTest, ALiveStoredRecordingKeepsItsDatasetRowUpToDate)
{
    TyufDataset ds(Db());
    ds.SetDBDtsID(88);
    ds.SetRecordingFlag(true);
    ds.SetStoreLivePositions(true);
    const QString row = "select DTS_LIVEDATA, DTS_RECORDING, DTS_FIRST_JEP_TIME_MS, DTS_FILE_LOCATION, "
                        "DTS_POSITION_INTERVAL, DTS_HB_FRAME_INTERVAL_MS from DATASETS where DTS_ID = 88";
    EXPECT_EQ(Scratch().CliScalar(row), "1|1||||");
    RyufJEPSample s;
    s.AntennaID = 301;
    s.Timestamp = 5000000; // 500,000 ms
    ds.recordJEPSample(s);
    EXPECT_EQ(Scratch().CliScalar(row), "1|1|500000|||") << "the time base";
    s.Timestamp += 90010; // 9,001 ms later: the wall-clock time is settled and the row written in full
    ds.recordJEPSample(s);
    EXPECT_EQ(Scratch().CliScalar(row), "1|1|500000|Livedata|100|5000");
    ds.SetStorePositionInterval(250);
    ds.SetRecording(false);
    EXPECT_EQ(Scratch().CliScalar(row), "1|0|500000|Livedata|250|5000");
}

YUF_DATABASE_BACKENDS(LiveRecordingTablesTest);
