/*
 * Feeds an antenna list hand-made position reports under a fake clock and checks the entries,
 * counters and averages that come out. A report enters through AddData with two times: the time of
 * day it carries and the tick at which it was received. The tests move the two apart to show which
 * of them a result depends on. A spy in the place of the measurement control records the switching
 * calls. The fixture is built anew for each test, but the position weight table is global, so the
 * test that changes it fills it again at its end.
 */
#include "measurement/antennas/AntennaList.h"
#include "measurement/antennas/FollowData.h"
#include "shared/log/Logger.h"

#include <gtest/gtest.h>

#include "shared/types/MathSupport.h"

#include <cmath>
#include <vector>

using namespace yuf;

namespace {

// Keeps the ids in call order with repeats, so a test can check how often a transponder was
// switched as well as which one.
struct ControlSpy : IyufMeasurementControl {
    std::vector<std::uint16_t> activated, deactivated;
    void ActivateTransponder(std::uint16_t id) override { activated.push_back(id); }
    void DeactivateTransponder(std::uint16_t id) override { deactivated.push_back(id); }
};

// The defaults give a non-zero position in good state, so a test names only what it varies. Heart
// rate, battery and accelerometer fields keep their initial values, which the list takes as no
// information.
RyufPositionRec report(std::uint16_t id, std::int32_t timeOfDay, std::int32_t x = 1000, std::int32_t y = 2000,
                       TyufDataStatus state = ldsOK)
{
    RyufPositionRec p;
    p.AntennaID = id;
    p.TimeStampInMS = timeOfDay;
    p.XinMM = x;
    p.YinMM = y;
    p.ZinMM = 300;
    p.Valid = true;
    p.DataState = state;
    return p;
}

struct AntennaListTest : ::testing::Test {
    // Clock at 14:30:00 local time, tick 1,000,000.
    FakeClock clock{1000000};
    ControlSpy control;
    // Declared after the clock because it keeps the clock's address: members are destroyed in
    // reverse order, so the list goes first. The null callback means that no follow events are
    // reported here.
    TyufAntennaList list{nullptr, &clock};
    // This is 52,200,000 ms since midnight and a constant. Advancing the clock does not move it,
    // so a test that needs later times of day adds its own offset.
    const std::int32_t now = 14 * 3600000 + 30 * 60000;

    // One report received now.
    void add(const RyufPositionRec& p) { list.AddData(&control, p, clock.tickCount()); }
};

} // namespace

TEST_F(AntennaListTest, UnknownAntennasBecomeBallEntriesWithTheNextTPid)
{
    // Antenna 20 reports before 16, so the TPids 1 and 2 show that numbers go by arrival and not
    // by antenna id. The third report finds the entry of 20 and adds none.
    add(report(20, now));
    add(report(16, now));
    add(report(20, now + 40));
    ASSERT_EQ(list.Count(), 2);

    const TyufAntennaData* a20 = list.ItemByAntennaID(20);
    const TyufAntennaData* a16 = list.ItemByAntennaID(16);
    ASSERT_TRUE(a20 && a16);
    struct Row { const TyufAntennaData* entry; int tpid; bool visible; const char* vest; };
    for (const Row& r : {Row{a20, 1, true, "20"}, Row{a16, 2, false, "16"}}) {
        EXPECT_EQ(r.entry->TPid(), r.tpid);
        EXPECT_EQ(r.entry->Visible(), r.visible);
        EXPECT_EQ(r.entry->VestID(), r.vest);
        EXPECT_EQ(r.entry->TPRole(), 1); // ball: the Part's rule for antennas nobody prepared
        EXPECT_EQ(r.entry->Enabled(), 1);
    }
    EXPECT_EQ(list.GetItems(0), a20);
    // Access by position throws past the end, while a lookup by antenna id returns null, so
    // callers of the lookup have to check its result.
    EXPECT_THROW(list.GetItems(2), std::out_of_range);
    EXPECT_EQ(list.ItemByAntennaID(21), nullptr);
    EXPECT_EQ(list.LastTimestampInMS(), now + 40);
    EXPECT_TRUE(control.activated.empty()); // created enabled, not switched
}

TEST_F(AntennaListTest, PreparedAntennasKeepTheirTPidsAndAreFoundByFirstAntenna)
{
    TyufAntennaData* a = list.AddAntenna(&control, 30, 0, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Enabled(), 0);
    EXPECT_EQ(a->TPRole(), 0);
    // For a listed antenna the call returns the existing entry and ignores the other arguments:
    // neither enabled 1 nor TPid 9 is taken over.
    EXPECT_EQ(list.AddAntenna(&control, 30, 1, 9), a); // the same transponder, unchanged
    EXPECT_EQ(a->TPid(), 7);
    EXPECT_EQ(list.AddAntenna(&control, 31, 1, 0)->TPid(), 8); // 0: the next after the highest
    add(report(40, now));
    EXPECT_EQ(list.ItemByAntennaID(40)->TPid(), 9);

    // Adding 35 twice stores it once, so the count of 2 is the first antenna 30 plus 35.
    // GetAntenna counts from 0 and gives 0 past the end instead of throwing.
    a->AntennaAdd(35);
    a->AntennaAdd(35);
    EXPECT_EQ(a->AntennaCount(), 2);
    EXPECT_EQ(a->GetAntenna(1), 35);
    EXPECT_EQ(a->GetAntenna(2), 0);

    a->SetVestID("V7");
    // The MAC address is stored in upper case and found in any mixture of cases. Vest ids are
    // compared exactly, so "v7" does not find "V7".
    a->SetMacAddress("aa:bb:0c");
    EXPECT_EQ(a->MacAddress(), "AA:BB:0C");
    EXPECT_EQ(list.ItemByMacAddress("Aa:Bb:0C"), a);
    EXPECT_EQ(list.ItemByVestID("V7"), a);
    EXPECT_EQ(list.ItemByVestID("v7"), nullptr);

    // 16384 is one above the highest id that gets an entry. AddAntenna answers with null and
    // AddData drops the report, which leaves the three entries 30, 31 and 40.
    EXPECT_EQ(list.AddAntenna(&control, 16384, 1, 0), nullptr);
    add(report(20000, now)); // above the index: refused
    EXPECT_EQ(list.Count(), 3);
}

// Reports of every possible antenna id (a hub sending garbage from its own address): only a
// bounded number of unlisted antennas get an entry, so their memory stays bounded; listed
// antennas, also ones listed afterwards, go on as before, and a Clear starts the count again.
TEST_F(AntennaListTest, UnlistedAntennasTakeAtMostABoundedNumberOfEntries)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    // Antenna 7 is listed before the flood and does not use up the bound, hence the 1 + in the
    // expected count.
    ASSERT_NE(list.AddAntenna(&control, 7, 1, 1), nullptr);
    // The second round repeats the same ids: it must neither create more entries nor log the
    // refusal again, yet still update antenna 7 to now + 1.
    for (int round = 0; round < 2; ++round)
        for (int id = 0; id <= TyufAntennaList::cMaxAntennaID; ++id)
            add(report(static_cast<std::uint16_t>(id), now + round));
    // The handler refers to the local string list and the logger outlives this test, so the
    // handler has to be removed before the list goes out of scope.
    Logger().SetOnLog({});
    EXPECT_EQ(list.Count(), 1 + TyufAntennaList::cMaxUnlistedAntennas);
    EXPECT_EQ(list.ItemByAntennaID(7)->LastTimestamp(), now + 1);
    EXPECT_EQ(list.ItemByAntennaID(16383), nullptr);
    EXPECT_EQ(logged.filter("unlisted antennas").size(), 1) << logged.join('\n').toStdString();

    // The bound is used up at this point, but it holds only for antennas that turn up by
    // themselves. Listing one explicitly still works, and its reports are then taken.
    TyufAntennaData* prepared = list.AddAntenna(&control, 16000, 1, 0);
    ASSERT_NE(prepared, nullptr);
    add(report(16000, now + 2));
    EXPECT_EQ(prepared->LastTimestamp(), now + 2);

    list.Clear();
    add(report(16383, now + 3));
    EXPECT_NE(list.ItemByAntennaID(16383), nullptr);
}

TEST_F(AntennaListTest, TheStatisticsRingCountsTheLast5000Reports)
{
    // 3000 volatile reports of antenna 20, then 3000 good ones of antenna 21: the ring keeps
    // 2000 of the first and all of the second.
    for (int i = 0; i < 3000; ++i)
        add(report(20, now, 1, 1, ldsVolatile));
    for (int i = 0; i < 3000; ++i)
        add(report(21, now, 1, 1, ldsOK));
    EXPECT_EQ(list.MeasurementCount(), 5000);
    EXPECT_EQ(list.GetStatisticsState(ldsVolatile), 2000);
    EXPECT_EQ(list.GetStatisticsState(ldsOK), 3000);
    // The entry received 3000 volatile reports but shows 2000: what the ring overwrites has to
    // leave the entry's statistics too, or Quality would go on counting old reports.
    EXPECT_EQ(list.ItemByAntennaID(20)->DataStatistics(ldsVolatile), 2000);
    EXPECT_EQ(list.ItemByAntennaID(21)->Quality(), 100);
    EXPECT_EQ(list.ItemByAntennaID(20)->Quality(), 0);

    list.Clear();
    EXPECT_EQ(list.MeasurementCount(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MeasurementFrequency(), 0);
    // Clear resets counts and entries, but the newest time of day survives it.
    EXPECT_EQ(list.LastTimestampInMS(), now); // kept
}

TEST_F(AntennaListTest, QualityIsTheShareOfGoodReports)
{
    for (int i = 0; i < 9; ++i)
        add(report(20, now));
    add(report(20, now, 1, 1, ldsVolatile));
    EXPECT_EQ(list.ItemByAntennaID(20)->Quality(), 90);
    // An entry without reports has no total to divide by; its quality is 0.
    EXPECT_EQ(list.AddAntenna(&control, 50, 1, 0)->Quality(), 0);
}

TEST_F(AntennaListTest, MeasurementFrequencyUsesTheReceptionTicks)
{
    // 100 reports received over 990 ms: 100 * 1000 / 990 = 101 (truncated).
    for (int i = 0; i < 100; ++i) {
        list.AddData(&control, report(20, 86399990), clock.tickCount()); // time of day irrelevant
        // There is no step after the hundredth report, so 100 receptions lie 99 steps of 10 ms
        // apart, which makes the 990 ms.
        if (i < 99)
            clock.advance(10);
    }
    EXPECT_EQ(list.MeasurementFrequency(), 101);

    // After the ring went round: 5000 reports over the span of the ring.
    TyufAntennaList full(nullptr, &clock);
    // 5200 is 200 more than the ring holds, so the oldest reports are overwritten and the span has
    // to start at the oldest one left. The expected figure is 5,000,000 / 9998, truncated to 500
    // Hz.
    for (int i = 0; i < 5200; ++i) {
        full.AddData(&control, report(20, now), clock.tickCount());
        clock.advance(2);
    }
    // The ring spans reports 200 .. 5199: 4999 steps of 2 ms.
    EXPECT_EQ(full.MeasurementFrequency(), 5000 * 1000 / 9998);
}

TEST_F(AntennaListTest, EntryFrequencyCountsTheLastFiveSeconds)
{
    // The clock also moves after the last report, so at the query the receptions are 100 to 1000
    // ms old.
    for (int i = 0; i < 10; ++i) {
        add(report(20, now + i * 100));
        clock.advance(100);
    }
    // Ten receptions, the oldest 1000 ms ago: (10 * 1000 - 1000) / 1000 = 9 Hz.
    EXPECT_EQ(list.ItemByAntennaID(20)->Frequency(), 9);
    // The receptions are now 4600 to 5500 ms old. The one aged exactly 5000 ms no longer counts,
    // which leaves four. 3000 / 4900 is about 0.6 and gives 1, so this figure is rounded, unlike
    // the truncated one of the whole list.
    clock.advance(4500); // only the newest ones are younger than 5 s
    EXPECT_EQ(list.ItemByAntennaID(20)->Frequency(), 1); // 4 of them, the oldest 4900 ms ago: 3000 / 4900
    // The newest reception is now 5600 ms old, so none is left to count.
    clock.advance(1000);
    EXPECT_EQ(list.ItemByAntennaID(20)->Frequency(), 0);
}

TEST_F(AntennaListTest, LastKnownExpiresTenSecondsAfterReceptionAlsoAcrossMidnight)
{
    add(report(20, 86399000, 5, 6)); // one second before midnight
    TyufAntennaData* a = list.ItemByAntennaID(20);
    // After exactly 10,000 ms the position is still known, and one more millisecond ends it. The
    // age comes from the ticks: the time of day has passed midnight meanwhile, and a plain
    // difference would be negative.
    clock.advance(10000);
    EXPECT_EQ(a->LastKnown().XinMM, 5);
    EXPECT_EQ(list.LastKnownPos(20).YinMM, 6);
    clock.advance(1);
    EXPECT_EQ(a->LastKnown(), RyufPositionRec{});
    EXPECT_EQ(list.LastKnownPos(20), RyufPositionRec{});
    // An antenna that is not listed gives the same empty record as an expired one, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(list.LastKnownPos(99), RyufPositionRec{});
    EXPECT_EQ(a->LastValidPos().XinMM, 5); // does not expire
}

TEST_F(AntennaListTest, TheTrackKeepsTheLast255Reports)
{
    // X equals the number of the report, so a coordinate tells which report was kept. Of 300
    // reports the last 255 begin at 300 - 255 + 1 = 46.
    for (int i = 1; i <= 300; ++i)
        add(report(20, now + i, i, i));
    const TyufAntennaData* a = list.ItemByAntennaID(20);
    EXPECT_EQ(a->LastKnown().XinMM, 300);
    EXPECT_EQ(a->FirstKnown().XinMM, 46); // the oldest of 46 .. 300
    add(report(20, 0, 0, 0)); // no time stamp: not a valid position
    // This one has a time stamp, but zero coordinates also keep it from being a valid position,
    // although its Valid flag is set. It still becomes the last known report, with X 0.
    add(report(20, now, 0, 0));
    EXPECT_EQ(a->LastValidPos().XinMM, 300);
    EXPECT_EQ(a->LastKnown().XinMM, 0);
}

TEST_F(AntennaListTest, ReportsCarryHeartRateBatteryAndGravity)
{
    RyufPositionRec p = report(20, now);
    p.Heartbeat = 151;
    p.NumberBS = 6;
    p.BatteryPerc = 80;
    p.BatteryState = 2;
    p.Accel.SetData(500, 0, 0, 56, false);
    add(p);
    TyufAntennaData* a = list.ItemByAntennaID(20);
    EXPECT_EQ(a->LastHeartbeat(), 151);
    EXPECT_EQ(a->LastNumBS(), 6);
    EXPECT_DOUBLE_EQ(a->LastGravity(), 1.0);

    // Missing values must not overwrite known ones: battery, heart rate and gravity stay, while
    // the number of base stations is taken from the new report.
    RyufPositionRec none = report(20, now); // no battery, heart rate or accelerometer information
    none.NumberBS = 4;
    clock.advance(4 * 60000);
    add(none);
    EXPECT_EQ(a->GetBatteryPercentage(), 80);
    EXPECT_EQ(a->GetBatteryState(), 2);
    EXPECT_EQ(a->LastHeartbeat(), 151);
    EXPECT_EQ(a->LastNumBS(), 4);
    EXPECT_DOUBLE_EQ(a->LastGravity(), 1.0);
    // The report at four minutes carried no battery values and so did not renew their age. They
    // still count after four minutes and read 0 after six.
    clock.advance(2 * 60000); // six minutes after the battery report
    EXPECT_EQ(a->GetBatteryPercentage(), 0);
    EXPECT_EQ(a->GetBatteryState(), 0);
    EXPECT_EQ(list.AddAntenna(&control, 50, 1, 0)->GetBatteryPercentage(), 0); // never reported
}

TEST_F(AntennaListTest, ASilencedTransponderThatKeepsReportingIsSwitchedOnAtItsReport1001)
{
    TyufAntennaData* a = list.AddAntenna(&control, 20, 1, 0);
    // Switching off reaches the control at once. No report has come in yet, so the entry uses the
    // control that was handed to AddAntenna.
    a->SetEnabled(0);
    EXPECT_EQ(control.deactivated, std::vector<std::uint16_t>({20}));
    // A transponder may send some more reports after being switched off, so 1000 are tolerated and
    // the next one switches it on again.
    for (int i = 0; i < 1000; ++i)
        add(report(20, now));
    EXPECT_EQ(a->Enabled(), 0);
    EXPECT_TRUE(control.activated.empty());
    add(report(20, now));
    EXPECT_EQ(a->Enabled(), 1);
    EXPECT_EQ(control.activated, std::vector<std::uint16_t>({20}));

    // Enabled stays enabled; pausing tells nobody.
    for (int i = 0; i < 1200; ++i)
        add(report(20, now));
    EXPECT_EQ(control.activated.size(), 1u);
    a->SetEnabled(2);
    EXPECT_TRUE(a->InPauseMode());
    EXPECT_EQ(control.deactivated.size(), 1u);
    // Setting the same state again does nothing. Entering the pause calls nobody, but leaving it
    // for 1 activates the transponder, which makes the second activation.
    a->SetEnabled(2);
    a->SetEnabled(1);
    EXPECT_FALSE(a->InPauseMode());
    EXPECT_EQ(control.activated.size(), 2u);
}

namespace {

// The frame reaches to both sides of t0 and includes its ends: 1000 and 1100 count for 1050 with
// frame 50, but not with 49. The x is compared only where valid is true.
struct AverageCase {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> samples; // (time of day, X); Y = 2 X
    std::int32_t t0;
    std::int32_t frame;
    bool valid;
    std::int32_t x;
};

} // namespace

TEST_F(AntennaListTest, LinearAveragesTheTrackAroundATimeOfDay)
{
    // Across midnight, 86399990 and 20 are both 15 ms from time 5, inside the frame of 20. In the
    // last case X 0 with Y 5 is left out, so one zero coordinate is enough; otherwise the average
    // would be 200.
    const std::vector<AverageCase> cases = {
        {"both inside", {{1000, 100}, {1100, 201}}, 1050, 50, true, 150},  // 150.5 -> 150
        {"outside the frame", {{1000, 100}, {1100, 300}}, 1050, 49, false, 0},
        {"one inside", {{1000, 100}, {1200, 300}}, 1000, 100, true, 100},
        {"across midnight", {{86399990, 100}, {20, 300}}, 5, 20, true, 200},
        {"zero coordinate skipped", {{1000, 0}, {1010, 400}}, 1000, 50, true, 400},
    };
    for (const AverageCase& c : cases) {
        TyufAntennaList l(nullptr, &clock);
        for (auto [t, x] : c.samples)
            l.AddData(&control, report(20, t, x, x == 0 ? 5 : 2 * x), clock.tickCount());
        TyufAntennaData* a = l.ItemByAntennaID(20);
        const RyufPositionRec r = a->Linear(c.t0, c.frame);
        EXPECT_EQ(r.Valid, c.valid) << c.name;
        EXPECT_EQ(a->LastValide(), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(r.XinMM, c.x) << c.name;
            // The average carries the time that was asked for, not that of a report.
            EXPECT_EQ(r.TimeStampInMS, c.t0) << c.name;
            EXPECT_EQ(r.AntennaID, 20) << c.name;
            EXPECT_EQ(a->XinMM(), c.x) << c.name;
        }
    }
}

TEST_F(AntennaListTest, FailedAveragingsRepeatTheLastResultAndCountUp)
{
    add(report(20, 1000, 100, 200));
    TyufAntennaData* a = list.ItemByAntennaID(20);
    const RyufPositionRec good = a->Linear(1000, 10);
    ASSERT_TRUE(good.Valid);
    // No report lies within 10 ms of 5000, so the earlier result comes back with its Valid still
    // true. Only LastValide and the count show that the averaging failed.
    EXPECT_EQ(a->Linear(5000, 10), good);
    EXPECT_EQ(a->InvalideCount(), 1);
    EXPECT_FALSE(a->LastValide());

    // A success takes 10 off the count instead of clearing it, so after 15 failures one success
    // leaves 5.
    for (auto [before, after] : {std::pair{15, 5}, std::pair{10, 0}, std::pair{11, 1}}) {
        a->SetInvalideCount(before);
        a->Linear(1000, 10);
        EXPECT_EQ(a->InvalideCount(), after) << before;
    }
}

TEST_F(AntennaListTest, WeightedUsesTheGlobalWeightTable)
{
    // Weighted reads this table, so it has to be filled first. The index is the distance in ms
    // between a report and the time asked for.
    preCalculatePositionWeights(75);
    EXPECT_DOUBLE_EQ(gPositionWeight[0], 1.0);
    EXPECT_NEAR(gPositionWeight[100], 0.882, 0.001);
    EXPECT_NEAR(gPositionWeight[200], 0.606, 0.001);
    EXPECT_NEAR(gPositionWeight[500], 0.0437, 0.0001);
    EXPECT_NEAR(gPositionWeight[999], 3.7e-6, 0.1e-6);

    add(report(20, 1000, 1000, 1000));
    add(report(20, 1200, 2000, 1000));
    TyufAntennaData* a = list.ItemByAntennaID(20);
    const double w = gPositionWeight[200];
    // The report at 1000 has weight 1 and the one at 1200 about 0.606, which puts X near 1377,
    // closer to the nearer report.
    EXPECT_EQ(a->Weighted(1000).XinMM, RoundInt32((1000 + w * 2000) / (1 + w)));
    const RyufPositionRec last = a->LastResult();
    EXPECT_EQ(a->Weighted(2200), last); // 1000 ms and more from both: nothing to average
    EXPECT_FALSE(a->LastValide());
    EXPECT_EQ(a->InvalideCount(), 1);

    preCalculatePositionWeights(0); // the narrowest curve
    EXPECT_NEAR(gPositionWeight[3], 0.53, 0.01);
    // A negative width gives the same curve as 0.
    preCalculatePositionWeights(-5);
    EXPECT_NEAR(gPositionWeight[3], 0.53, 0.01);
    // The table outlives the test, so it must not be left at the narrowest curve for whatever runs
    // next in this process.
    preCalculatePositionWeights(75);
}

TEST_F(AntennaListTest, ClearOfAnEntryResetsItsLiveValuesOnly)
{
    TyufAntennaData* a = list.AddAntenna(&control, 20, 2, 0);
    RyufPositionRec p = report(20, now);
    p.BatteryState = 1;
    p.BatteryPerc = 55;
    add(p);
    // These values are moved away from their defaults first, so that a reset or a kept value can
    // be seen after Clear.
    a->SetGridRecordIdx(4);
    a->SetCanAutoFollow(false);
    a->SetMeasurementSystemIndex(1);
    a->AddRun();
    a->Clear();
    EXPECT_EQ(a->GridRecordIdx(), -1);
    EXPECT_TRUE(a->CanAutoFollow());
    EXPECT_EQ(a->Runs(), 0);
    EXPECT_EQ(a->FirstKnown(), RyufPositionRec{});
    EXPECT_EQ(a->LastKnown(), RyufPositionRec{});
    EXPECT_EQ(a->Frequency(), 0);
    // Battery, last valid position, system index and the paused state survive, so LastValidPos
    // still answers where LastKnown is already empty.
    EXPECT_EQ(a->GetBatteryPercentage(), 55);
    EXPECT_EQ(a->LastValidPos().TimeStampInMS, now);
    EXPECT_EQ(a->MeasurementSystemIndex(), 1);
    EXPECT_EQ(a->Enabled(), 2);
}
