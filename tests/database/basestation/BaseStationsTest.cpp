// Base stations and their day status on every backend: one status row per station and day (the
// last save of a day wins), the norm taken from the first level and kept, stations found again by
// pitch, hub and port, and 0 stored as NULL.
#include "database/support/ScratchDatabase.h"

#include "database/basestation/BaseStations.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using BaseStationsTest = DatabaseTest;

// The whole part of a TDateTime counts days and the fraction is the time of day, so cDay + 0.25 is
// 06:00 and cDay + 1.1 falls on the next day.
constexpr TDateTime cDay = 45400;  // a day in April 2024

// Each call works on a list of its own, as a fresh run would. GetBS has to come first: it loads
// the stations of pitch 3, among which AddBS can then find the stored one instead of adding a
// second.
void saveState(TyufDatabase* db, TDateTime aWhen, int aLevel, bool aFailed = false)
{
    TyufDBBaseStation stations(db);
    stations.GetBS(3);
    stations.AddBS(3, 1, 2, "10.0.0.12", 0, 5000, 2500)->SetState(aWhen, aLevel, aFailed);
    stations.SaveAll(3);
}

} // namespace

TEST_P(BaseStationsTest, OneStatusRowPerStationAndDayTheLastSaveWins)
{
    saveState(Db(), cDay + 0.25, 40);
    saveState(Db(), cDay + 0.75, 42, true);
    // The status key is the whole part of the time: 45400.25 and 45400.75 both give 45400, so the
    // second save replaces level 40 by 42 and sets the failed mark.
    EXPECT_EQ(Scratch().Cli("select BS_ID, BSV_ID, BSV_DBVALUE, BSV_FAILED from BS_VALUES"),
              QStringList{"1|45400|42|1"});
    saveState(Db(), cDay + 1.1, 39);
    EXPECT_EQ(Scratch().Cli("select BSV_ID, BSV_DBVALUE, BSV_FAILED from BS_VALUES order by BSV_ID"),
              (QStringList{"45400|42|1", "45401|39|0"}));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BASESTATIONS"), "1") << "found again by pitch, hub and port";
}

TEST_P(BaseStationsTest, TheNormIsTheFirstLevelAboveTheStoredValueAndStays)
{
    saveState(Db(), cDay + 0.5, 0);  // no level yet: no norm
    TyufDBBaseStation stations(Db());
    stations.GetBS(3);
    ASSERT_EQ(stations.Count(), 1);
    EXPECT_EQ(stations.Objects(0)->NormDate(), 0);

    saveState(Db(), cDay + 1.5, 44);
    saveState(Db(), cDay + 2.5, 60);
    // The saves went through other lists, so this one has to be loaded again to see the norm.
    // Level 44 was the first above 0; the 60 of the day after leaves it alone.
    stations.GetBS(3);
    TyufBaseStation* bs = stations.Objects(0);
    EXPECT_EQ(bs->NormValue(), 44);
    EXPECT_DOUBLE_EQ(bs->NormDate(), cDay + 1.5);
    EXPECT_EQ(Scratch().Cli("select BS_HUB_ID, BS_PORT_ID, BS_IP_ADDRESS, coalesce(BS_X_IN_MM, -1), BS_Y_IN_MM, "
                            "BS_Z_IN_MM, BS_NORM_VALUE from BASESTATIONS"),
              QStringList{"1|2|10.0.0.12|-1|5000|2500|44"})
        << "x 0 is stored as NULL";
    // The NULL in the table reads back as 0, so the position survives the round trip.
    EXPECT_EQ(bs->XinMM(), 0);
}

TEST_P(BaseStationsTest, AddBSUpdatesAStoredStationAndLeavesOthersAlone)
{
    // Stations 7 and 9 share hub 1 and port 2 on different pitches, so a search that left out the
    // pitch could change the wrong one.
    Scratch().Exec("insert into BASESTATIONS (BS_ID, MPT_ID, BS_HUB_ID, BS_PORT_ID, BS_IP_ADDRESS, BS_NORM_VALUE) "
                   "values (7, 3, 1, 2, '10.0.0.1', 50), (8, 3, 1, 3, '10.0.0.2', 51), (9, 4, 1, 2, '10.0.0.3', 52)");
    TyufDBBaseStation stations(Db());
    stations.GetBS(3);
    ASSERT_EQ(stations.Count(), 2);
    TyufBaseStation* bs = stations.AddBS(3, 1, 2, "10.1.1.1", 100, 200, 300);
    EXPECT_EQ(bs->BSid(), 7);
    EXPECT_EQ(bs->NormValue(), 50) << "the norm stays as loaded";
    TyufBaseStation* fresh = stations.AddBS(3, 2, 2, "10.1.1.2", 1, 2, 3);
    // A new station has key 0 until SaveAll gives it one.
    EXPECT_EQ(fresh->BSid(), 0);
    EXPECT_EQ(stations.Count(), 3);
    // Remove takes the station off the list and leaves its row alone: station 8 still appears
    // below with its old address.
    stations.Remove(stations.Objects(1));  // station 8 is not saved
    stations.SaveAll(3);
    EXPECT_NE(fresh->BSid(), 0);
    EXPECT_EQ(fresh->State().BSid(), fresh->BSid()) << "the status is written under the new key";
    EXPECT_EQ(Scratch().Cli("select BS_ID, MPT_ID, BS_HUB_ID, BS_PORT_ID, BS_IP_ADDRESS, BS_X_IN_MM from BASESTATIONS "
                            "order by BS_HUB_ID, BS_PORT_ID, MPT_ID"),
              (QStringList{"7|3|1|2|10.1.1.1|100", "9|4|1|2|10.0.0.3|", "8|3|1|3|10.0.0.2|",
                           QString::number(fresh->BSid()) + "|3|2|2|10.1.1.2|1"}));
}

TEST_P(BaseStationsTest, AFailingSaveCancelsTheEditAndKeepsWhatWasPosted)
{
    // The second station carries the text FAIL in this column, so its write is refused after the
    // first station has been saved.
    Scratch().FailWritesOf("BASESTATIONS", "BS_IP_ADDRESS");
    TyufDBBaseStation stations(Db());
    stations.AddBS(3, 1, 1, "10.0.0.1", 1, 1, 1)->SetState(cDay, 30, false);
    stations.AddBS(3, 1, 2, "FAIL", 1, 1, 1)->SetState(cDay, 30, false);
    EXPECT_THROW(stations.SaveAll(3), EyufDatabaseError);
    // The first station and its status stay, so SaveAll does not undo earlier stations when a
    // later one fails.
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BASESTATIONS"), "1");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BS_VALUES"), "1");
}

YUF_DATABASE_BACKENDS(BaseStationsTest);
