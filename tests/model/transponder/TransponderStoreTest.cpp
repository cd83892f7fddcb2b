// The transponder store: construction, athlete properties and notices, the sample store with its
// look-ups, the 100 ms index bounds, growth steps and the session time limit.

#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yuf {
namespace {

using test::FakeDataset;

// Checks the transponder store by feeding it and reading the results back. Tests that need only
// the store pass nullptr as its dataset; the others pass a FakeDataset and look at its counters,
// its rows or the log. Samples enter one at a time: each extends the sample table, on which the
// look-ups return indices, and is linked from a slot of the 100 ms index. This helper derives
// other sample values from the time, so a test states times only; its ASSERT_TRUE ends the helper
// alone, and the calling test carries on.
void addSamples(TyufTransponderData& tp, const std::vector<std::int32_t>& times)
{
    for (std::int32_t t : times)
        ASSERT_TRUE(tp.appendSample(t, 1000 + t, 2000, 0, 1, 0, t, 0, 0));
}

TEST(TransponderStore, NewTransponderWithoutDataset)
{
    TyufTransponderData tp(nullptr, false);
    EXPECT_EQ(tp.DBTransponder(), nullptr);
    EXPECT_EQ(tp.Calculation(), nullptr);
    EXPECT_EQ(tp.GetAthleteName(), "Unknown athlete");
    EXPECT_EQ(tp.GetAthleteMaxHeartbeat(), 220);
    EXPECT_EQ(tp.GetAthleteMaxSpeed(), 7.0);
    EXPECT_EQ(tp.GetAthleteMaxAcceleration(), 7.0);
    EXPECT_EQ(tp.GetAthleteMaxDeceleration(), 7.0);
    EXPECT_EQ(tp.GetAthleteRecon(), 4.0);
    EXPECT_EQ(tp.AthletePreferredArm(), 2);
    EXPECT_EQ(tp.GetAthleteColor(), clRed);
    EXPECT_TRUE(tp.VisibleIn3D());
    EXPECT_EQ(tp.TPIndex(), -1);
    EXPECT_EQ(tp.TPid(), 0);
    EXPECT_EQ(tp.Role(), roleAthlete);
    EXPECT_EQ(tp.SampleCount(), 0);
    EXPECT_EQ(tp.SampleCapacity(), 0);
    EXPECT_EQ(tp.Sample10HzCount(), 0);
    EXPECT_EQ(tp.allocatedBytes(), 0u);
    EXPECT_EQ(tp.GetTransponderObject(), &tp);
    // A maximum of 0 does not come back as 0: the getter still gives 220.
    tp.SetAthleteMaxHeartbeat(0);
    EXPECT_EQ(tp.GetAthleteMaxHeartbeat(), 220);
}

TEST(TransponderStore, DatasetGivesRowCalculationAndAlgorithm)
{
    // The fake is filled in before the transponder is built, because the row, the calculation and
    // the position settings are expected straight after construction, with no setter called in
    // between.
    FakeDataset ds;
    ds.withDatabase = true;
    ds.dtsID = 77;
    ds.positionAlgorithm = posWeightedAverage;
    ds.positionSensitivity = 75;
    TyufTransponderData tp(&ds, false);
    // The cast gives access to the fake's own fields. It must succeed before the test goes on,
    // since the row is dereferenced from here on.
    auto* row = dynamic_cast<test::FakeDBTransponder*>(tp.DBTransponder());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->dtsID, 77);
    ASSERT_NE(tp.Calculation(), nullptr);
    EXPECT_EQ(ds.calculationsCreated, 1);
    EXPECT_EQ(tp.PositionAlgorithm(), posWeightedAverage);
    EXPECT_EQ(tp.PositionSensitivity(), 75);
    EXPECT_DOUBLE_EQ(tp.getPositionWeight(0), 1.0);
    // 0.6065 is exp(-0.5), the height of a bell curve one standard deviation from its centre, so
    // 200 ms is that distance at a sensitivity of 75. At 1000 ms the weight is exactly 0, not
    // merely small.
    EXPECT_NEAR(tp.getPositionWeight(200), 0.6065, 0.001);
    EXPECT_EQ(tp.getPositionWeight(1000), 0.0);

    // A new id has to reach both the database row and the calculation, which each hold their own
    // copy.
    tp.SetTPid(12);
    EXPECT_EQ(row->tpID, 12);
    EXPECT_EQ(tp.Calculation()->FTransponderID(), 12);
    tp.SetVestID("V9");
    EXPECT_EQ(row->vestID, "V9");
    // The other direction: the values are written to the row behind the transponder's back, and
    // its getters must show them, so they read the row at the time of the call.
    row->plrID = 5;
    row->registrationID = "R-5";
    EXPECT_EQ(tp.GetPlayerID(), 5);
    EXPECT_EQ(tp.GetPlayerRegistrationId(), "R-5");

    test::FakeDeviceTypeSetting dev;
    dev.speedFrameInterval = 300;
    dev.positionAlgorithm = posLinearInterpolation;
    dev.positionSensitivity = 10;
    dev.useSensorSpeed = true;
    dev.accelFrameInterval = 400;
    // The row has to be in the table before its id is set, because SetDeviceTypeSetting takes the
    // values over during the call.
    ds.deviceTypes.rows[3] = dev;
    tp.SetDeviceTypeSetting(3);
    EXPECT_EQ(tp.DeviceTypeSetting(), 3);
    EXPECT_EQ(tp.SpeedFrameInterval(), 300);
    EXPECT_EQ(tp.PositionAlgorithm(), posLinearInterpolation);
    EXPECT_EQ(tp.PositionSensitivity(), 10);
    EXPECT_TRUE(tp.GetUseSensorSpeed());
    EXPECT_EQ(tp.AccelFrameInterval(), 400);
    // The weight table was filled before the new sensitivity was stored.
    EXPECT_EQ(tp.getPositionWeight(500), 1.0); // linear over +-750 ms, not +-100 ms
    tp.SetDBPosition(ds.createDBPosition(77, 12));
    ASSERT_NE(tp.DBPosition(), nullptr);
    EXPECT_EQ(tp.DBPosition()->Fields().FTpID, 12);
    tp.SetDeviceTypeSetting(99); // unknown row: only the id changes
    EXPECT_EQ(tp.DeviceTypeSetting(), 99);
    EXPECT_EQ(tp.SpeedFrameInterval(), 300);
}

TEST(TransponderStore, SettersNotifyOnlyOnChange)
{
    FakeDataset ds;
    TyufTransponderData tp(&ds, false);
    tp.SetAthleteName("Ann");
    tp.SetAthleteName("Ann");
    // The second call with the same name adds no notice, so two calls count as one.
    EXPECT_EQ(ds.transponderNotices, 1);
    tp.SetAthleteMaxSpeed(8.5);
    tp.SetAthleteMaxSpeed(8.5);
    tp.SetRole(roleBall);
    tp.SetShirtNumber(7);
    // One notice each for name, maximum speed, role and shirt number makes 4; the repeated speed
    // adds none.
    EXPECT_EQ(ds.transponderNotices, 4);
    tp.SetTPid(3);
    tp.SetBadData(true);
    tp.SetPositionSensitivity(20);
    // The id, the bad data mark and the sensitivity are changed without a notice to the dataset,
    // so the count stays at 4.
    EXPECT_EQ(ds.transponderNotices, 4);
}

TEST(TransponderStore, ToStringTypes)
{
    TyufTransponderData tp(nullptr, false);
    tp.SetAthleteName("Ann");
    tp.SetShirtNumber(7);
    tp.SetVestID("12");
    EXPECT_EQ(tp.ToString(ttsNameAndShirtNumber), "Ann (7)");
    // The number in brackets is the vest id "12"; no transponder id was set in this test.
    EXPECT_EQ(tp.ToString(ttsNameAndTransponderID), "(12) Ann");
    EXPECT_EQ(tp.ToString(ttsTransponderID), "12");
    EXPECT_EQ(tp.ToString(ttsShirtNumber), "7");
    EXPECT_EQ(tp.ToString(ttsName), "Ann");
    EXPECT_EQ(tp.ToString(), "Ann");
    // The default is static and so shared by all transponders of the process. It is put back to
    // ttsName below, or later tests that call ToString() without a type would see the shirt
    // number.
    TyufTransponderData::SetDefaultToStringType(ttsShirtNumber);
    EXPECT_EQ(tp.ToString(), "7");
    TyufTransponderData::SetDefaultToStringType(ttsName);
}

TEST(TransponderStore, LookupsOnTheTable)
{
    TyufTransponderData tp(nullptr, false);
    // With an empty table the look-ups answer -1 and the count is 0, whatever time or range is
    // asked for.
    EXPECT_EQ(tp.sampleTime(0), -1);
    EXPECT_EQ(tp.getFirstSampleIndexAfter(0, 100), -1);
    EXPECT_EQ(tp.getLastSampleIndexBefore(0, 100), -1);
    EXPECT_EQ(tp.countSamples(0, 100), 0);
    addSamples(tp, {0, 100, 200});

    // The index is clamped to the table once it holds a sample: -5 reads the first time, 9 the
    // last. Only the empty table gives -1.
    EXPECT_EQ(tp.sampleTime(-5), 0);
    EXPECT_EQ(tp.sampleTime(9), 200);
    EXPECT_EQ(tp.getLastSampleTime(), 200);
    struct Case {
        const char* what;
        std::int32_t got, want;
    };
    // The samples 0, 100 and 200 have the indices 0, 1 and 2. From 50 the next sample is 50 ms
    // away, so a range of 100 finds index 1 and a range of 10 finds nothing. At or after the last
    // sample the search gives 3, the sample count, so a caller must check the result before using
    // it as an index. countSamples(0, 200) leaves out the sample at 0 and includes the one at 200,
    // which makes 2.
    const Case cases[] = {
        {"first after 50 within 100", tp.getFirstSampleIndexAfter(50, 100), 1},
        {"first after 50 within 10", tp.getFirstSampleIndexAfter(50, 10), -1},
        {"a sample at t is not after t", tp.getFirstSampleIndexAfter(100, 500), 2},
        {"after the last: one past the end", tp.getFirstSampleIndexAfter(250, 100), 3},
        {"at the last: one past the end", tp.getFirstSampleIndexAfter(200, 0), 3},
        {"before the first, in range", tp.getFirstSampleIndexAfter(-50, 100), 0},
        {"before the first, out of range", tp.getFirstSampleIndexAfter(-50, 40), -1},
        {"last before 150 within 100", tp.getLastSampleIndexBefore(150, 100), 1},
        {"last before 150 within 40", tp.getLastSampleIndexBefore(150, 40), -1},
        {"last before, before the first", tp.getLastSampleIndexBefore(-1, 1000), -1},
        {"last before, after the last", tp.getLastSampleIndexBefore(5000, 10000), 2},
        {"count excludes the start", tp.countSamples(0, 200), 2},
        {"count of an empty range", tp.countSamples(120, 180), 0},
        {"sample index at 150", tp.getSampleIndex(150), 1},
        {"sample index past the end", tp.getSampleIndex(900), 2},
        {"sample index before the start", tp.getSampleIndex(-1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(TransponderStore, Index10HzBounds)
{
    TyufTransponderData tp(nullptr, false);
    // The second argument asks for clamping to the newest slot, but without slots there is none to
    // clamp to.
    EXPECT_EQ(tp.Get10HzIndex(0, true), -1); // no slot allocated
    // 36000 slots of 100 ms cover one hour.
    tp.SetSampleIdx10HzCapacity(36000);
    // Live time 5000 makes 50 the newest usable slot. 5900 / 100 would be 59, but a time less than
    // 1000 ms ahead is brought back to 50. 6000 is a full second ahead: -1 without clamping, 50
    // with it.
    tp.SetLiveUpdateTimestamp(5000);
    EXPECT_EQ(tp.Get10HzIndex(5050, false), 50);
    EXPECT_EQ(tp.Get10HzIndex(5900, false), 50); // less than a second ahead
    EXPECT_EQ(tp.Get10HzIndex(6000, false), -1);
    EXPECT_EQ(tp.Get10HzIndex(6000, true), 50);
    EXPECT_EQ(tp.Get10HzIndex(1234, false), 12);
    EXPECT_EQ(tp.Get10HzIndex(-250, false), -1); // negative times have no slot
    // Rounding up turns 12.34 into 13. The live limit still applies afterwards: 5850 would round
    // to 59 and comes back as 50.
    EXPECT_EQ(tp.Get10HzRoundUpIndex(1234, false), 13);
    EXPECT_EQ(tp.Get10HzRoundUpIndex(5850, false), 50);
    // Live time now lies far beyond the hour, so the number of slots becomes the limit. 3600000 /
    // 100 is 36000, one past the end, and is clamped to 35999.
    tp.SetLiveUpdateTimestamp(10000000);
    EXPECT_EQ(tp.Get10HzIndex(3599999, false), 35999);
    EXPECT_EQ(tp.Get10HzIndex(3600000, true), 35999);
}

TEST(TransponderStore, AppendLinksSlotsAndGrowsByTheSteps)
{
    TyufTransponderData tp(nullptr, false);
    // Both times fall into slot 10, as 1005 / 100 and 1090 / 100 round down to 10.
    addSamples(tp, {1005, 1090});
    EXPECT_EQ(tp.SampleCapacity(), 500000);
    EXPECT_EQ(tp.Sample10HzCount(), 36000);
    EXPECT_EQ(tp.Sample10HzConst(10).LastSampleIndex, 1); // the last sample of the slot wins
    EXPECT_EQ(tp.Sample10HzConst(11).LastSampleIndex, -1);
    // A slot without a sample has no index to follow, yet already counts as on the field.
    EXPECT_TRUE(tp.Sample10HzConst(11).GetOnfield());

    // 3600000 ms belongs to slot 36000, the first one outside the initial 36000, so the index
    // grows by another step of that size.
    addSamples(tp, {3600000});
    EXPECT_EQ(tp.Sample10HzCount(), 72000);
    EXPECT_EQ(tp.Sample10HzConst(36000).LastSampleIndex, 2);
    // Memory follows what is written, not the reported capacities.
    EXPECT_LT(tp.allocatedBytes(), 3u * 1024u * 1024u);
}

TEST(TransponderStore, FiveHundredThousandAndFirstSampleDoublesTheCapacity)
{
    TyufTransponderData tp(nullptr, false);
    RyufRawSample s;
    for (std::int32_t i = 0; i < 500000; ++i) {
        s.SetValues(i * 40, 1, 1, 0, 1, 0, 0, 0, 0, 0);
        tp.appendRawSample(s);
    }
    EXPECT_EQ(tp.SampleCapacity(), 500000);
    // The sample still holds the values of the last round, so it repeats the time 19999960. An
    // equal time is stored as a further sample, and this one no longer fits the first 500000.
    tp.appendRawSample(s);
    EXPECT_EQ(tp.SampleCount(), 500001);
    EXPECT_EQ(tp.SampleCapacity(), 1000000);
    // The reported capacity can be set below the count, so neither number may be taken as a bound
    // for the other.
    tp.SetSampleCapacity(10);
    EXPECT_EQ(tp.SampleCapacity(), 10);
    EXPECT_EQ(tp.SampleCount(), 500001); // the count is not changed
}

TEST(TransponderStore, SessionTimeLimitRefusesWithALogLine)
{
    FakeDataset ds;
    TyufTransponderData tp(&ds, false);
    tp.SetTPid(4);
    // The log is shared with other tests in the process, so the test compares with the line count
    // before its own calls.
    const std::size_t linesBefore = Logger().bufferedLines();
    // The limit itself is still accepted; the first refused time is one millisecond later.
    EXPECT_TRUE(tp.appendSample(cMaxSampleTimeInMS, 10, 10, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(tp.getLastSampleTime(), cMaxSampleTimeInMS);
    EXPECT_FALSE(tp.appendSample(cMaxSampleTimeInMS + 1, 10, 10, 0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(tp.appendSample(cMaxSampleTimeInMS + 5000, 10, 10, 0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(tp.appendSample(-1, 10, 10, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(tp.SampleCount(), 1); // nothing wrapped back to the session start
    EXPECT_EQ(tp.getLastSampleTime(), cMaxSampleTimeInMS);
    EXPECT_EQ(Logger().bufferedLines(), linesBefore + 1); // one line per transponder
    EXPECT_TRUE(Logger().bufferedText().contains("Transponder 4"));
    EXPECT_TRUE(Logger().bufferedText().contains("26843546 ms refused"));
}

TEST(TransponderStore, IdleTranspondersHoldAlmostNoMemory)
{
    FakeDataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> tps;
    std::size_t total = 0;
    for (int i = 0; i < 100; ++i) {
        tps.push_back(std::make_unique<TyufTransponderData>(&ds, false));
        total += tps.back()->allocatedBytes();
    }
    EXPECT_EQ(total, 0u);
    // allocatedBytes leaves out the object itself, so its size has a bound of its own: 100 idle
    // transponders stay below 3.2 MB.
    EXPECT_LT(sizeof(TyufTransponderData), 32u * 1024u);
}

} // namespace
} // namespace yuf
