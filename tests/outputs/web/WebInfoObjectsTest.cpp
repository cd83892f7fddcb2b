// The web info objects: the dataset summary refreshed in place, part ids, averages, events.
#include "outputs/web/WebInfoObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace yuf;

namespace {

// Adding a known GUID hands back the entry that already exists and sets Exists again without
// marking it modified, so a refresh that finds the same exercise reports no change.
TEST(WebInfoObjects, SummaryKeepsItsEntriesUntilTheRecordingChanges)
{
    TyufDataSetInfo info;
    EXPECT_EQ(info.Humidity, -1);
    EXPECT_TRUE(info.RecordingChanged);

    info.SetDatasetGUID(QStringLiteral("{D}"));
    info.SetRecordingDate(45000.5);
    info.RecordingChanged = false;
    TyufExerciseInfo* ex = info.ExerciseInfoAdd(QStringLiteral("{E}"));
    EXPECT_TRUE(ex->Modified());
    EXPECT_TRUE(ex->DataChanged);
    ex->SetModified(false);
    ex->Exists = false;
    EXPECT_EQ(info.ExerciseInfoAdd(QStringLiteral("{E}")), ex);
    EXPECT_TRUE(ex->Exists);
    EXPECT_FALSE(ex->Modified());

    // Writing the same date and GUID again counts as no change, otherwise a repeated refresh would
    // throw the entries away.
    info.SetRecordingDate(45000.5);
    info.SetDatasetGUID(QStringLiteral("{D}"));
    EXPECT_EQ(info.ExerciseInfoCount(), 1);
    EXPECT_FALSE(info.RecordingChanged);

    info.Humidity = 60;
    // NaN is the hard case for change detection: a check such as abs(new - old) > eps is false for
    // it and would keep the old entries. It has to count as a new date, which empties the list,
    // resets Humidity to -1 and raises RecordingChanged.
    info.SetRecordingDate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(info.ExerciseInfoCount(), 0);
    EXPECT_TRUE(info.RecordingChanged);
    EXPECT_EQ(info.Humidity, -1);
    EXPECT_THROW(info.ExerciseInfo(0), std::out_of_range);
}

TEST(WebInfoObjects, ExercisePartIdJoinsExerciseAndPart)
{
    TyufDataSetInfo info;
    TyufExerciseInfo* ex = info.ExerciseInfoAdd(QStringLiteral("{E}"));
    ex->SetID(12);
    TyufExercisePartData* part = ex->PartAdd(3);
    EXPECT_EQ(part->ExerciseID(), 12);
    EXPECT_TRUE(part->Modified());
    // The id is the exercise id times 10000 plus the part number: 12 * 10000 + 3 = 120003. The two
    // lookups below miss because exercise 12 has no part 4 and there is no exercise 13.
    EXPECT_EQ(part->ExercisePartID(), 120003);
    EXPECT_EQ(info.ExercisePartByID(120003), part);
    EXPECT_EQ(info.ExercisePartByID(120004), nullptr);
    EXPECT_EQ(info.ExercisePartByID(130003), nullptr);
    EXPECT_EQ(part->PlayerDataAdd()->ExercisePartID(), 120003);
    EXPECT_EQ(part->PlayerData(1), nullptr);

    // Exists works as a mark for sweeping: adding part 3 again revives it, while part 4 stays
    // unmarked and is dropped, leaving one part.
    part->Exists = false;
    EXPECT_EQ(ex->PartAdd(3), part);
    EXPECT_TRUE(part->Exists);
    ex->PartAdd(4)->Exists = false;
    ex->PartRemoveNotExisting();
    EXPECT_EQ(ex->PartCount(), 1);
}

TEST(WebInfoObjects, AveragesLeaveOutZeroValues)
{
    struct Case {
        std::vector<double> values;
        double mean, stdDev;
    };
    // Zeros count neither in the sum nor in the number of values: {0, 0, 10} gives 10 / 1, not 10
    // / 3. The deviation divides by n - 1, so {1, 2, 3, 4} gives sqrt(5 / 3), and a single value
    // gives 0. A tiny value such as 0.00004 is treated as zero too.
    const Case cases[] = {
        {{0, 0, 10}, 10, 0},
        {{2, 4}, 3, std::sqrt(2.0)},
        {{0.00004, 0}, 0, 0},
        {{}, 0, 0},
        {{1, 2, 3, 4}, 2.5, std::sqrt(5.0 / 3.0)},
    };
    for (const Case& c : cases) {
        TyufExercisePartData part(1);
        for (double v : c.values) {
            TyufExercisePlayerData* p = part.PlayerDataAdd();
            p->SetValue(soeDistance, v);
            p->SetValue(soeHeartbeatMax, 2 * v);
        }
        part.CalculateAverages();
        EXPECT_DOUBLE_EQ(part.Average(soeDistance), c.mean);
        EXPECT_NEAR(part.StdDev(soeDistance), c.stdDev, 1e-12);
        EXPECT_DOUBLE_EQ(part.Average(soeHeartbeatMax), 2 * c.mean);
        EXPECT_EQ(part.Average(soeHID), 0);
    }
}

TEST(WebInfoObjects, EventsMoveAndSortByBeginTime)
{
    TyufEventInfo events;
    for (int t : {5000, 1000, 3000}) {
        TyufEventData& e = events.DataAdd();
        EXPECT_EQ(e.EventType, evtNone);
        e.BeginTimeMS = t;
        e.EndTimeMS = t + 1;
        e.GUID = QStringLiteral("{%1}").arg(t);
    }
    // An unknown GUID changes nothing. A known one moves just the begin time, so the end stays
    // 5001, and the event keeps its index until SortOnTime runs.
    events.ChangeEventTimestamp(QStringLiteral("{X}"), 7);
    events.ChangeEventTimestamp(QStringLiteral("{5000}"), 2000);
    EXPECT_EQ(events.Data(0).BeginTimeMS, 2000);
    EXPECT_EQ(events.Data(0).EndTimeMS, 5001);
    events.SortOnTime();
    EXPECT_EQ(events.Data(0).BeginTimeMS, 1000);
    EXPECT_EQ(events.Data(1).BeginTimeMS, 2000);
    EXPECT_EQ(events.Data(2).BeginTimeMS, 3000);
    EXPECT_EQ(events.EventOnTimestamp(3000)->GUID, QStringLiteral("{3000}"));
    EXPECT_EQ(events.EventOnTimestamp(4), nullptr);
    EXPECT_STREQ(cEventTypes[evtEndExercise], "ExerciseEnd");
}

TEST(WebInfoObjects, SeriesAndPreparedExercises)
{
    TyufSpeedAndHeartbeatInfo series;
    series.SetTransponderID(0);
    EXPECT_FALSE(series.Modified());
    series.SetTransponderID(12);
    EXPECT_TRUE(series.Modified());
    series.DataAdd(100, 3.5, 120);
    EXPECT_DOUBLE_EQ(series.Data(0).Speed, 3.5);
    EXPECT_THROW(series.Data(1), std::out_of_range);

    TyufPreparedExerciseInfo prepared;
    prepared.SetReceived(true);
    TyufPreparedExercise* a = prepared.Add(4);
    EXPECT_EQ(prepared.Add(4), a);
    // Clear also takes back the received flag, so an emptied list does not pass for one that has
    // arrived.
    prepared.Clear();
    EXPECT_EQ(prepared.Count(), 0);
    EXPECT_FALSE(prepared.Received());

    TyufConfiguration config;
    EXPECT_EQ(config.DecelCategories.BinKind(), binDeceleration);
    EXPECT_EQ(config.HeartZones.ZoneClass(), zoneNone);
    EXPECT_STREQ(cSummaryValue[soeHeartbeatMax].JSONName, "hb_max");
}

} // namespace
