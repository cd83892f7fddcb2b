// Markers and game-clock rows on every backend: one row per game part and type, free markers by
// GUID, the clock numbering, rows that are never written and negative start times.
#include "database/support/ScratchDatabase.h"

#include "database/dataset/Markers.h"
#include "database/dialect/RowFields.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using MarkersTest = DatabaseTest;

} // namespace

// Runs marker and clock rows through their table classes and then reads the tables with plain SQL
// through Scratch(), so the stored rows are checked as well as the objects. Markers are built by
// the test and handed to a save call, while clock rows come from the clock object, which numbers
// them and keeps the current dataset. That dataset is shared state: NewClockData stamps it on new
// rows and DeleteClockData can change it. The closing macro line runs each test on the backends.
TEST_P(MarkersTest, APartsBeginMovedTwiceKeepsOneRowWithTheLastTimeAndGuid)
{
    TyufdbMarkers markers(Db());
    QString lastGuid;
    for (int time : {1000, 2500}) {
        TyufdbMarker m(nullptr);  // a new marker each time, as the dataset makes them
        m.SetDtsID(9);
        m.SetExrID(2);
        m.SetPrtID(1);
        m.SetMarkerType(1);
        m.SetTimestampMS(time);
        m.SetJEPTimeMS(time + 50000);
        m.SetDescription("1st half");
        markers.SaveGameMarker(&m);
        // Overwritten on each pass, so it ends as the GUID of the second marker, the one the
        // single remaining row must carry.
        lastGuid = GUIDToText(m.GUID());
    }
    TyufdbMarker end(nullptr);
    end.SetDtsID(9);
    end.SetExrID(2);
    end.SetPrtID(1);
    end.SetMarkerType(2);
    end.SetTimestampMS(9000);
    markers.SaveGameMarker(&end);
    // The second pass gives 2500 and 2500 + 50000 = 52500. The end marker differs only in its
    // type, which is enough for a row of its own, and its unset JEP time prints as an empty
    // column.
    EXPECT_EQ(Scratch().Cli("select MRK_TYPE, MRK_TIMESTAMP_MS, MRK_JEP_TIME_MS, MRK_GUID from MARKERS order by MRK_TYPE"),
              (QStringList{"1|2500|52500|" + lastGuid, "2|9000||" + GUIDToText(end.GUID())}));
}

TEST_P(MarkersTest, AFreeMarkerIsOneRowPerGuid)
{
    TyufdbMarkers markers(Db());
    TyufdbMarker m(nullptr);
    m.SetDtsID(9);
    m.SetTimestampMS(300);
    m.SetDescription("goal");
    markers.SaveMarker(&m);
    // The same object keeps its GUID, so this save changes the row from 300 to 400 instead of
    // adding one. Only the marker named other brings the count to 2.
    m.SetTimestampMS(400);
    markers.SaveMarker(&m);
    TyufdbMarker other(nullptr);
    other.SetDtsID(9);
    other.SetTimestampMS(100);
    markers.SaveMarker(&other);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from MARKERS"), "2");
    EXPECT_EQ(Scratch().CliScalar("select EXR_ID, PRT_ID, MRK_TYPE from MARKERS where MRK_TIMESTAMP_MS = 400"), "0|0|0")
        << "required columns store 0";

    // Reading sorts by time: other at 100 comes before the goal at 400, although it was saved
    // last.
    markers.GetMarkers(9);
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Objects(0)->GUID(), other.GUID()) << "in time order";
    EXPECT_EQ(markers.Objects(1)->Description(), "goal");
    markers.Delete(markers.Objects(0));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from MARKERS"), "1");

    // Plain SQL is used to store a text that is no GUID. Reading such a row throws for the whole
    // dataset rather than leaving the row out.
    Scratch().Exec("insert into MARKERS (MRK_GUID, DTS_ID) values ('no guid', 9)");
    EXPECT_THROW(markers.GetMarkers(9), EyufDatabaseError);
}

TEST_P(MarkersTest, ClockRowsAreNumberedPerDatasetAndNeedADatasetAndPeriod)
{
    TyufdbClock clock(Db(), 12);
    Scratch().Exec("insert into CLOCK (DTS_ID, CLK_ID, CLK_PERIOD) values (12, 1, 1)");
    Scratch().Exec("insert into CLOCK (DTS_ID, CLK_ID, CLK_PERIOD) values (13, 1, 1)");
    clock.NewClockData();
    // With 0 the clock keeps its own dataset, 12. The unsaved row leaves the list and the stored
    // row of 12 is deleted, while 13 is untouched.
    clock.DeleteClockData(0);
    EXPECT_EQ(clock.Count(), 0);
    EXPECT_EQ(Scratch().Cli("select DTS_ID from CLOCK"), QStringList{"13"}) << "the stored dataset's rows only";

    TyufdbClockData* first = clock.NewClockData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ClkID(), 1);
    EXPECT_EQ(first->DtsID(), 12);
    // A negative start is held as 0 and does not count as a change, so Modified stays false.
    first->SetDtsTimeStartMS(-40);
    EXPECT_EQ(first->DtsTimeStartMS(), 0);
    EXPECT_FALSE(first->Modified());
    first->SetRunning(true);
    first->SetHomeScore(0);
    clock.SaveClockData(first);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from CLOCK where DTS_ID = 12"), "0") << "period 0 is never written";

    first->SetPeriod(1);
    first->SetDtsTimeEndMS(60000);
    first->SetGameTimeEndSec(60);
    clock.SaveClockData(first);
    EXPECT_FALSE(first->Modified());
    // Saving the same row again must update it: the query below finds one row for number 1, with
    // the guest score in it.
    first->SetGuestScore(1);
    clock.SaveClockData(first);
    TyufdbClockData* second = clock.NewClockData();
    EXPECT_EQ(second->ClkID(), 2);
    second->SetPeriod(2);
    second->SetDtsID(0);
    clock.SaveClockData(second);  // no dataset: skipped
    // The start time and home score of 0 are stored as 0, not as NULL, which would print as an
    // empty column.
    EXPECT_EQ(Scratch().Cli("select CLK_ID, CLK_PERIOD, CLK_DTSTIME_START_MS, CLK_DTSTIME_END_MS, CLK_GAMETIME_END_SEC, "
                            "CLK_RUNNING, CLK_HOME_SCORE, CLK_GUEST_SCORE from CLOCK where DTS_ID = 12"),
              QStringList{"1|1|0|60000|60|1|0|1"});

    // A dataset other than 0 also becomes the clock's own, so numbering starts at 1 again. The one
    // row left in the table is that of dataset 12, as the new row for 13 is not saved.
    clock.DeleteClockData(13);
    EXPECT_EQ(clock.DtsID(), 13);
    EXPECT_EQ(clock.NewClockData()->ClkID(), 1);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from CLOCK"), "1");
}

YUF_DATABASE_BACKENDS(MarkersTest);
