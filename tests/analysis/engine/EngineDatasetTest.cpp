// The engine inside the data core: the calculation a dataset's transponder gets through the
// analysis seam, the live index and the rebuild filled from its figures, the transponder record
// carrying the calculation record, the session source over the dataset's games and groups, the
// calculation block of older group-member records, and the window figures kept between snapshots.

#include "analysis/accel/AccelActivity.h"
#include "analysis/engine/AnalysisEngine.h"
#include "analysis/engine/Calculation.h"
#include "analysis/engine/DatasetSource.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/speed/SpeedInfo.h"
#include "analysis/sprint/RepeatedSprints.h"
#include "analysis/sprint/Sprints.h"
#include "model/live/LiveTestSupport.h"
#include "model/dataset/Dataset.h"
#include "model/dataset/GameClock.h"
#include "model/seams/SessionServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/EngineDataset.h"
#include "analysis/support/SprintingPath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace yuf {
namespace {

using test::EngineDataset;

// Drives a dataset's transponder through recording, live indexing, rebuilding and streaming, and
// checks the figures against values worked out by hand or by a plain scan. The fixture gives each
// test a fresh dataset with one transponder; samples go in first, then updateLiveIndex or
// rebuildIndexes steps the calculation, and the assertions read the calculation and the
// transponder's 10 Hz slots. The live tests set recording and call InitLiveNewTransponder before
// the first sample. The last test repeats the window queries against FullScan while a JitteryRun
// recording grows, so a figure kept too long shows as a difference.
TyufCalculation& engineOf(TyufTransponderData& tp)
{
    TyufCalculation* c = tp.Calculation() ? tp.Calculation()->GetCalculationObject() : nullptr;
    EXPECT_NE(c, nullptr);
    return *c;
}

// GoogleTest builds a new fixture object for each test, so settings changed on ds or tp in one
// test do not reach another. tp is a plain pointer that nothing here deletes.
struct EngineDatasetFixture : ::testing::Test {
    EngineDataset ds;
    TyufTransponderData* tp = nullptr;

    void SetUp() override
    {
        // The samples recorded through this fixture carry antenna 0x1207, so the id here and the
        // one passed to liveSample have to be changed together.
        ds.antennaIndex = {{0x1207, 1}};
        tp = ds.addTransponder(7);
        tp->SetSpeedFrameInterval(500);
    }
    // 3 m/s along X from -5 m at 25 Hz, the distance in the samples.
    void record(std::int32_t to)
    {
        // Steps of 40 ms give 25 samples a second, and 3 mm per ms is 3 m/s: record(10000) makes
        // 251 samples and ends at X = 25000 mm. The duration only grows, so a second, shorter call
        // would not pull it back.
        for (std::int32_t t = 0; t <= to; t += 40) {
            tp->recordJEPSample(t, test::liveSample(0x1207, -5000 + 3 * t, 2000, 3 * t));
            ds.duration = std::max(ds.duration.load(), t);
        }
    }
};

TEST_F(EngineDatasetFixture, TheLiveIndexTakesTheEnginesFigures)
{
    ds.recording = true;
    tp->InitLiveNewTransponder();
    TyufCalculation& c = engineOf(*tp);
    EXPECT_EQ(c.TimeFrame(), 10);
    EXPECT_EQ(c.TransponderID(), 7);
    record(10000);
    tp->updateLiveIndex();

    // The index stays behind the recording: with data up to 10000 ms it has reached 8400 ms, which
    // is slot 84 at 100 ms a slot. The expected values below are therefore worked out for 8400,
    // not for 10000.
    ASSERT_EQ(tp->LiveUpdateTimestamp(), 8400);
    const RyufSampleIdx10Hz& s = tp->Sample10HzConst(84);
    EXPECT_EQ(s.XinMM, -5000 + 3 * 8400);
    EXPECT_NEAR(s.CumDistanceInMM, 3 * 8400, 2) << "the distance figure's straight lines";
    EXPECT_NEAR(s.FSpeedMMS, 3000, 1);
    // 3 m/s lies in the absolute zone [2, 4) of weight 2, the first 170 ms (while the speed's
    // 500 ms window still reaches before the first sample) in [0, 2) of weight 1: 8240 ms x 2 +
    // 170 ms x 1 in minutes, x 1000.
    EXPECT_NEAR(s.CumSpeedIndex, (8240 * 2 + 170) / 60.0, 1);
    // The cumulated time counts the 10 ms frames from 0 to 8000 with both ends included: 801
    // frames make 8010 ms. Zone 0 holds the first 170 ms and zone 1 the remaining 7840 ms.
    TyufBinZonesSample bins;
    ASSERT_TRUE(tp->BinIndexes().SpeedAbs.GetSample(8000, bins));
    ASSERT_EQ(bins.Zones.size(), 5u) << "one value per zone";
    EXPECT_EQ(bins.Zones[0].CumTimeInMS, 170);
    EXPECT_EQ(bins.Zones[1].CumTimeInMS, 8010 - 170);
    EXPECT_EQ(c.DistanceInfo()->HIDinMM(), 0) << "3 m/s is below the high intensity of 5.6 m/s";
}

TEST_F(EngineDatasetFixture, TheRebuildReplaysAndFinalisesTheCalculation)
{
    // No live index is set up here, so the figures come from the rebuild alone, which runs over
    // the whole recording instead of stopping short of its end.
    record(10000);
    ASSERT_TRUE(tp->rebuildIndexes(true));
    TyufCalculation& c = engineOf(*tp);
    EXPECT_FALSE(c.RecalculationNeeded());
    // 10 s at 3 m/s make 30000 mm. The wide tolerance on the zone time below leaves room for the
    // start, where the speed window is not yet filled and the time falls into the zone beneath.
    EXPECT_NEAR(c.DistanceInfo()->TotalDistanceInMM(), 3 * 10000, 40);
    EXPECT_NEAR(c.SpeedInfoAbs()->Bin(1).CumTimeInMS, 10000, 600);

    // The transponder record carries the calculation record; a transponder read from it holds the
    // same figures.
    BinaryWriter w;
    tp->writeToStream(w, nullptr, false);
    EngineDataset other;
    TyufTransponderData back(&other, true);
    BinaryReader r(w.buffer());
    back.readFromStream(r, TyufTransponderData::cRecordVersion, nullptr);
    TyufCalculation& read = engineOf(back);
    EXPECT_EQ(read.SpeedInfoAbs()->GetBinValues(), c.SpeedInfoAbs()->GetBinValues());
    EXPECT_EQ(read.DistanceInfo()->TotalDistanceInMM(), c.DistanceInfo()->TotalDistanceInMM());
    // Writing both calculations again and comparing the bytes also covers stored fields that the
    // two comparisons above do not name.
    BinaryWriter a, b;
    c.writeToStream(a);
    read.writeToStream(b);
    EXPECT_EQ(a.buffer(), b.buffer());
}

TEST_F(EngineDatasetFixture, TheTransponderCountsTheEnginesSprintsAndActions)
{
    constexpr std::int32_t cEnd = 3 * test::SprintingPath::cPeriodMS;
    const test::SprintingPath path(cEnd);
    tp->SetAccelFrameInterval(500);
    for (std::int32_t t = 0; t <= cEnd; t += 40)
        tp->recordJEPSample(t, test::liveSample(0x1207, path.XinMM(t), 2000));
    ds.duration = cEnd;
    ASSERT_TRUE(tp->rebuildIndexes(true));
    TyufCalculation& c = engineOf(*tp);

    // Top speeds 7.5, 8.5 and 9.5 m/s: categories 1, 2 and 3 of 4 (ids in order).
    const TyufSprints& sprints = *c.Sprints();
    ASSERT_EQ(sprints.SprintCount(), 3);
    // The call sizes the list itself and uses the category as index. Sprint k has category k + 1,
    // so entries 1, 2 and 3 hold one each while 0 and 4 stay empty.
    std::vector<std::int32_t> list;
    EXPECT_EQ(tp->calcNumberSprintsPerCategory(list, 0, cEnd, 0), 3);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 1, 1, 0})) << "4 categories: 5 entries";
    double hid = 0, maxAccel = 0;
    for (std::int32_t k = 0; k < 3; ++k) {
        const RSprintBin s = sprints.Sprint(k);
        EXPECT_EQ(s.SprintCategory, k + 1);
        EXPECT_NEAR(s.MaxSpeedMS, test::SprintingPath::TopSpeed(k), 0.1);
        EXPECT_EQ(s.RepeatedSprintNr, 1) << "12 s apart: one bout";
        // Builds the expected window figures from the single sprints: the distances are summed and
        // turned from mm into m, and a third of each top acceleration adds up to the mean of the
        // three.
        hid += s.HIDDistanceInMM / 1000;
        maxAccel += s.MaxAccelerationMS2 / 3;
    }
    EXPECT_EQ(c.RepeatedSprints()->Count(), 1);
    EXPECT_EQ(tp->calcNumberSprints(0, cEnd, 0), 3);
    // The last argument is the lowest category counted, with 0 letting everything through. From 3
    // upwards only the third sprint remains.
    EXPECT_EQ(tp->calcNumberSprints(0, cEnd, 3), 1);
    EXPECT_DOUBLE_EQ(tp->calcHIDinM(0, cEnd), hid);
    EXPECT_DOUBLE_EQ(tp->calcAvgMaxAccAction(0, cEnd), maxAccel);

    // Every speeding up and slowing down is an action; the counts are the figure's lists.
    const TyufAccelActivity& act = *c.AccelAct();
    ASSERT_EQ(act.AccelerationCount(), 3);
    ASSERT_EQ(act.DecelerationCount(), 3);
    EXPECT_EQ(tp->calcNumberAccelerations(0, cEnd, 0), 3);
    EXPECT_EQ(tp->calcNumberDecelerations(0, cEnd, 0), 3);
    // Tallies the categories from the figure's own list. The vector has three entries, so the
    // comparison below also fixes the length of the transponder's list, and at() throws if a
    // category lies outside 0 to 2.
    std::vector<std::int32_t> perCategory(3, 0);
    for (std::int32_t k = 0; k < 3; ++k)
        ++perCategory.at(static_cast<std::size_t>(act.Acceleration(k).Category));
    EXPECT_EQ(tp->calcNumberAccelPerCategory(list, 0, cEnd, 0), 3);
    EXPECT_EQ(list, perCategory);
    EXPECT_EQ(list.back(), 3) << "6.5 to 8.5 m/s^2 for most of a second";
}

TEST_F(EngineDatasetFixture, TheSourceReadsTheDatasetsGamesAndGroups)
{
    test::FakeGame* game = ds.addGame(1000, 5000);
    TyufGroup* home = ds.addGroup(game, gtGame);
    TyufGroup* away = ds.addGroup(game, gtGame);
    game->teams = {home, away};
    ds.dataSource = dscTracab;
    ds.possessionTeam = away->ID();
    ds.dtsID = 77;

    auto source = TyufDatasetSource::ForTransponder(*tp);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetDtsID(), 77);
    EXPECT_EQ(source->GameByID(game->id), game);
    EXPECT_EQ(source->GameByID(99), nullptr);
    EXPECT_EQ(source->GroupByID(away->ID()), away);
    EXPECT_EQ(source->BallAliveExtern(0), -1);
    EXPECT_EQ(source->MaxSpeed(), ds.maxSpeed);

    // This calculation is built by hand around the source. It is given only the ids of the game
    // and the group, so getting the same objects back shows that the ids are looked up through the
    // source.
    TyufCalculation c(tp, source, &ds.def, nullptr, false);
    c.SetExerciseID(game->id);
    c.SetGroupID(away->ID());
    EXPECT_EQ(c.Game(), game);
    EXPECT_EQ(c.Team(), away);
    EXPECT_EQ(c.DtsID(), 77);
    test::FakeTransponder standalone;
    EXPECT_EQ(TyufDatasetSource::ForTransponder(standalone), nullptr) << "a transponder without dataset";
}

ByteBuffer analysisFixture(const std::string& name)
{
    // Binary mode keeps the bytes as stored on platforms that translate line ends. A file that
    // cannot be opened yields an empty buffer, so the failure appears where the record is read,
    // not here.
    std::ifstream in(test::sourceDir() + "/tests/analysis/engine/fixtures/" + name, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), {});
}

TEST_F(EngineDatasetFixture, OlderGroupMembersCarryACalculationBlock)
{
    SetSessionServices({nullptr, &TheAnalysisEngine(), nullptr});
    TyufGroup* group = ds.addGroup(nullptr, gtGroup);
    TyufGroupMember* m = group->NewMember(7);
    ASSERT_NE(m, nullptr);
    for (int v : {150, 151, 152}) {
        SCOPED_TRACE(v);
        // The member's fields are written by hand in the order readFromStream takes them, so a
        // change of order or width there has to be followed here. The calculation block comes
        // last, after the game team and one flag.
        BinaryWriter w;
        w.i32(7);      // transponder
        w.i32(2);      // role
        w.i32(1000);   // begin
        w.i32(90000);  // end
        w.i32(4);      // set-up position
        w.boolean(true);
        w.boolean(false);
        w.u16(0x1207); // antenna
        w.i32(12);     // game team
        w.boolean(true);
        w.bytes(analysisFixture("record_v" + std::to_string(v) + ".bin"));
        // A marker behind the block: if the reader took too few or too many bytes, the next i32
        // would come from the wrong place and would not be the expected -1.
        w.i32(-1);     // what follows the member
        BinaryReader r(w.buffer());
        m->readFromStream(r, v);
        EXPECT_EQ(m->GameTeamID(), 12);
        EXPECT_EQ(r.i32(), -1) << "the block was read to its end";
    }
    // With its last byte missing, the block has to end in an EStreamError and must not be accepted
    // as a shorter record.
    const ByteBuffer speedOnly = analysisFixture("record_v150.bin");
    BinaryReader cut(speedOnly.data(), speedOnly.size() - 1);
    EXPECT_THROW(TheAnalysisEngine().ReadMemberCalculation(*tp, cut, 150), EStreamError);
    // The registration is global to the program, so it is emptied again for the tests that run
    // afterwards.
    SetSessionServices({});
}

TEST(EngineInTheDataset, TheGameClockIsReadUnderTheLiveUpdate)
{
    SetSessionServices({nullptr, &TheAnalysisEngine(), nullptr});
    {
        // The dataset lives in an inner block so that it is destroyed while the engine is still
        // registered. The lock taken further down is declared later and so released earlier,
        // before the transponder that holds the mutex goes away.
        TyufDataset ds;
        ds.SetSportType(sportIceHockey);
        ds.SetDatasetType(1);
        // 2500 lies between readings one second apart, so the clock counts as running; 8000 lies
        // in the gap from 3000 to 13000, where no reading arrives for ten seconds, so it counts as
        // stopped.
        for (std::int32_t t : {0, 1000, 2000, 3000, 13000}) {
            RyufClockSample s;
            s.SetDatasetTimeInMS(t);
            s.SetValue(static_cast<std::uint32_t>(t + 1)); // distinct readings
            ds.TimeOnIce().AddRecord(s);
        }
        auto owned = std::make_unique<TyufTransponderData>(&ds, false);
        owned->SetTPid(1);
        owned->SetAntenna1ID(5);
        TyufTransponderData* tp = ds.AppendTransponder(std::move(owned));
        TyufCalculation& c = engineOf(*tp);
        // The calculation takes ownership of the probe. The reference is taken before the move and
        // stays valid because only the pointer changes hands, not the object.
        auto probe = std::make_unique<test::ProbeFigure>(&c);
        test::ProbeFigure& p = *probe;
        c.AddCalcObject(std::move(probe));
        // A step holds the transponder's live update lock, as the updater and the rebuild do; the
        // test programs check the order of every lock taken.
        std::lock_guard live(tp->LiveUpdateSection());
        c.ProcessTimeFrame(2500, true);
        EXPECT_TRUE(p.steps.back().ClockIsRunning) << "readings a second apart";
        c.ProcessTimeFrame(8000, true);
        EXPECT_FALSE(p.steps.back().ClockIsRunning) << "ten seconds without a change";
    }
    SetSessionServices({});
}

} // namespace
} // namespace yuf

namespace yuf {
namespace {

// The window figures as a scan over the whole window gives them.
struct FullScan {
    TyufTransponderData& tp;
    std::int32_t maxSpeed;

    // Sprints come first: if one starting inside the window has a top speed above 0, the largest
    // such speed is the result. Only without one are the 10 Hz slots scanned, and a negative start
    // or a reversed window then gives 0.
    double MaxSpeed(std::int32_t start, std::int32_t end) const
    {
        double result = 0;
        if (IyufSprints* s = tp.Calculation()->GetSprintAct())
            for (std::int32_t k = 0; k < s->FSprintCount(); ++k)
                if (ValueBetween(start, end, s->GetSprint(k).StartTimeInMS))
                    result = std::max(result, s->GetSprint(k).MaxSpeedMS);
        if (result != 0 || start < 0 || end < start)
            return result;
        const std::int32_t i = tp.Get10HzIndex(start, true), j = tp.Get10HzIndex(end, true);
        if (i < 0)
            return 0;
        // The first slot's speed is taken as it stands, while later slots count only below
        // maxSpeed. With a limit of 12, the speeds 3, 14 and 5 give 5.
        result = tp.Sample10HzConst(i).Speed();
        for (std::int32_t k = i + 1; k <= j; ++k)
            if (const double v = tp.Sample10HzConst(k).Speed(); v < maxSpeed)
                result = std::max(result, v);
        return result;
    }
    std::int32_t MaxHeartbeat(std::int32_t start, std::int32_t end) const
    {
        const std::int32_t i = tp.Get10HzIndex(start, true), j = tp.Get10HzIndex(end, true);
        if (start < 0 || end < start || i < 0)
            return 0;
        std::uint16_t largest = 0;
        for (std::int32_t k = i; k <= j; ++k)
            largest = std::max<std::uint16_t>(largest, tp.Sample10HzConst(k).FHeartbeat);
        // The slots hold hundredths of a beat per minute, so 25000 becomes 250.
        return static_cast<std::int32_t>(Round(largest / 100.0));
    }
    // Actions (or sprints) with a category from minCategory, per category below the list's size.
    template <typename Get>
    static std::int32_t Count(std::int32_t n, Get get, std::int32_t start, std::int32_t end, std::int32_t minCategory,
                              std::vector<std::int32_t>* list)
    {
        std::int32_t result = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            const auto [category, time] = get(k);
            if (category < minCategory || !ValueBetween(start, end, time))
                continue;
            // With a list, a category beyond its end is left out of the total as well; without a
            // list it is counted. Since minCategory is never negative in the calls here, the index
            // below cannot be negative either.
            if (list && category >= static_cast<std::int32_t>(list->size()))
                continue;
            if (list)
                ++(*list)[static_cast<std::size_t>(category)];
            ++result;
        }
        return result;
    }
};

// A jittery run whose speed changes every half second between 0 and 9 m/s, heart rate each second.
struct JitteryRun {
    // The fixed seed makes the run repeat itself. Each call moves the position and draws random
    // numbers, so Sample has to be called once per 40 ms step and in order of time.
    std::mt19937 rng{41};
    double x = -40000, speed = 3;
    RyufJEPSample Sample(std::int32_t t)
    {
        if (t % 500 == 0)
            speed = std::clamp(speed + std::uniform_real_distribution<double>(-2.5, 2.5)(rng), 0.0, 9.0);
        // Metres per second times 40 ms gives millimetres, at most 360 a step. Past 40 m the run
        // jumps back to the other end of the field.
        x += speed * 40;
        if (x > 40000)
            x = -40000;
        const auto jitter = std::uniform_int_distribution<std::int32_t>(-60, 60)(rng);
        RyufJEPSample s = test::liveSample(0x1207, static_cast<std::int32_t>(x) + jitter, 2000 + jitter);
        if (t % 1000 == 0) {
            s.TelemetryType = 252;
            s.SetHeartbeatInBPM(static_cast<std::uint16_t>(std::uniform_int_distribution<int>(90, 190)(rng)));
        }
        return s;
    }
};

TEST_F(EngineDatasetFixture, KeptWindowFiguresEqualAFullScanAsTheRecordingGrowsAfterAnEditAndARebuild)
{
    ds.def.values.AccelMinAccel = 0.5; // many short actions
    ds.def.values.AccelMinAccelTimeMS = 100;
    tp->SetAccelFrameInterval(200);
    ds.recording = true;
    tp->InitLiveNewTransponder();
    // FullScan keeps a reference to the transponder and no results, so each query reads the
    // current slots and lists.
    const FullScan full{*tp, ds.maxSpeed};
    JitteryRun run;
    // The windows have a generator of their own, so changing the number of queries does not alter
    // the recorded run.
    std::mt19937 windows(7);
    std::int64_t checked = 0;

    // Fetches the figure interfaces anew on each call, because the rebuild replaces the lists
    // behind them. A failed ASSERT leaves just this lambda; the test itself goes on.
    auto compare = [&](const std::string& when) {
        SCOPED_TRACE(when);
        IyufAccelActivity* act = tp->Calculation()->GetAccelActivity();
        IyufSprints* sprints = tp->Calculation()->GetSprintAct();
        ASSERT_NE(act, nullptr);
        ASSERT_NE(sprints, nullptr);
        const auto accel = [act](std::int32_t k) {
            const RyufAcceleration a = act->GetAcceleration(k);
            return std::pair(a.Category, a.StartTimeInMS);
        };
        const auto decel = [act](std::int32_t k) {
            const RyufAcceleration a = act->GetDeceleration(k);
            return std::pair(a.Category, a.StartTimeInMS);
        };
        const auto sprint = [sprints](std::int32_t k) {
            const RSprintBin s = sprints->GetSprint(k);
            return std::pair(s.SprintCategory, s.StartTimeInMS);
        };
        const std::int32_t last = ds.duration;
        // Both limits are drawn independently and may lie up to 500 ms outside the recording, so
        // the queries include negative starts, ends beyond the newest data and reversed windows.
        std::uniform_int_distribution<std::int32_t> at(-500, last + 500);
        for (int q = 0; q < 30; ++q) {
            // The snapshot's own window (from the start to the newest data), then any window.
            std::int32_t a = q == 0 ? 0 : at(windows), b = q == 0 ? last : at(windows);
            if (q % 5 == 1)
                std::swap(a, b);
            SCOPED_TRACE(std::to_string(a) + " .. " + std::to_string(b));
            // Exact equality is right even for a double, since a maximum is one of the stored
            // values and not a sum that could round differently.
            EXPECT_EQ(tp->indexMaxSpeed(a, b), full.MaxSpeed(a, b));
            EXPECT_EQ(tp->indexMaxHeartbeat(a, b), full.MaxHeartbeat(a, b));
            const std::int32_t minCategory = q % 3;
            EXPECT_EQ(tp->calcNumberAccelerations(a, b, minCategory),
                      FullScan::Count(act->FAccelerationCount(), accel, a, b, minCategory, nullptr));
            EXPECT_EQ(tp->calcNumberDecelerations(a, b, minCategory),
                      FullScan::Count(act->FDecelerationCount(), decel, a, b, minCategory, nullptr));
            EXPECT_EQ(tp->calcNumberSprints(a, b, minCategory),
                      FullScan::Count(sprints->FSprintCount(), sprint, a, b, minCategory, nullptr));
            std::vector<std::int32_t> list, expected;
            tp->calcNumberAccelPerCategory(list, a, b, minCategory);
            // The expected list takes the length the transponder chose, so that Count drops the
            // same categories beyond its end.
            expected.assign(list.size(), 0);
            FullScan::Count(act->FAccelerationCount(), accel, a, b, minCategory, &expected);
            EXPECT_EQ(list, expected);
            tp->calcNumberDecelPerCategory(list, a, b, minCategory);
            expected.assign(list.size(), 0);
            FullScan::Count(act->FDecelerationCount(), decel, a, b, minCategory, &expected);
            EXPECT_EQ(list, expected);
            tp->calcNumberSprintsPerCategory(list, a, b, minCategory);
            expected.assign(list.size(), 0);
            FullScan::Count(sprints->FSprintCount(), sprint, a, b, minCategory, &expected);
            EXPECT_EQ(list, expected);
            ++checked;
        }
    };

    constexpr std::int32_t cEnd = 150000;
    for (std::int32_t t = 0; t <= cEnd; t += 40) {
        tp->recordJEPSample(t, run.Sample(t));
        ds.duration = t;
        // The index is updated before each comparison, so the kept figures have to take in the
        // slots and actions added since the last one.
        if (t % 3000 == 0) {
            tp->updateLiveIndex();
            compare("live at " + std::to_string(t));
        }
    }
    IyufAccelActivity* act = tp->Calculation()->GetAccelActivity();
    // Without enough actions and sprints the comparisons would merely match zero with zero.
    ASSERT_GT(act->FAccelerationCount() + act->FDecelerationCount(), 10);
    ASSERT_GT(tp->Calculation()->GetSprintAct()->FSprintCount(), 0);
    // 100 ms a slot, 64 slots a block and 20 blocks make 128000 ms, which the index has to pass
    // within the 150000 ms recorded.
    ASSERT_GT(tp->LiveUpdateTimestamp(), 100 * 64 * 20) << "windows over many whole blocks of slots";

    // Slots changed in place: a heart rate and a speed far above the rest, an invalidated slot.
    tp->Sample10Hz(300).FHeartbeat = 25000;
    tp->Sample10Hz(301).FSpeedMMS = 14000;
    compare("after an edit");
    // 250 lies above the 190 the run can reach, so this result can come only from the edited slot
    // and not from a figure kept before the edit.
    EXPECT_EQ(tp->indexMaxHeartbeat(0, cEnd), 250);
    tp->Sample10Hz(301).SetInvalidated(true);
    compare("after invalidating a slot");

    // The rebuild replaces the calculation's lists and every slot.
    ds.recording = false;
    ASSERT_TRUE(tp->rebuildIndexes(true));
    compare("after the rebuild");
    // 51 live comparisons, one every 3000 ms from 0 to 150000, and the three after them make 54
    // times 30 queries, or 1620. The limit catches comparisons that ended early.
    EXPECT_GT(checked, 1000);
}

} // namespace
} // namespace yuf
