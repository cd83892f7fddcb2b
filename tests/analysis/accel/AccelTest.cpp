// Acceleration zones (split, relative, the fall-backs) and acceleration actions on scripted
// accelerations: where an episode starts and ends, what keeps it, its category, manual data.

#include "analysis/accel/AccelActivity.h"
#include "analysis/accel/AccelInfo.h"
#include "analysis/engine/Calculation.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace yuf {
namespace {

// Feeds scripted steps, 10 ms apart, into acceleration zones and acceleration episodes and
// compares the results with exact figures. One fixture holds a fake athlete and an analysis
// definition with four small zone sets; a test changes these first and then builds a calculation
// and the object under test on top of them. A second fixture plays a list of steps through an
// activity and hands it back for checking. Building a new calculation destroys the previous one,
// so references from an earlier run must not be used after the next.
void addZones(TyufZones& zones, std::initializer_list<double> bounds)
{
    const std::vector<double> b(bounds);
    // Neighbours share a bound, so n bounds give n - 1 zones numbered from 1: {0, 2, 4, 100} gives
    // 0 to 2, 2 to 4 and 4 to 100. Comparing i + 1 with the unsigned size keeps an empty list from
    // wrapping round.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        zones.AddZone(static_cast<std::int32_t>(i + 1), b[i], b[i + 1], 1.0 + i, QStringLiteral("z"), 0, true);
}

// One time per zone in zone order, so comparing the whole vector checks the number of zones as
// well; an empty result means there are no zones.
std::vector<std::int32_t> times(const TyufArrayBinZoneSamples& zones)
{
    std::vector<std::int32_t> v;
    for (const RyufBinZoneSample& z : zones)
        v.push_back(z.CumTimeInMS);
    return v;
}

struct AccelFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    // Declared after tp and def, whose addresses it is given, so it is destroyed before them.
    std::unique_ptr<TyufCalculation> calc;

    AccelFixture()
    {
        addZones(def.accelAbs, {0, 2, 4, 100});
        addZones(def.decelAbs, {0, 2, 100});
        addZones(def.accelRel, {0, 30, 60, 1000});
        addZones(def.decelRel, {0, 50, 1000});
        def.values.AccelMinAccel = 2.0;
        def.values.AccelMinSpeed = 1.0;
        def.values.AccelMinSpeedTimeMS = 100;
        def.values.AccelMinAccelTimeMS = 300;
    }
    TyufCalculation& makeCalculation()
    {
        calc = std::make_unique<TyufCalculation>(&tp, std::make_shared<test::FakeSource>(), &def, nullptr, true);
        return *calc;
    }
};

TEST_F(AccelFixture, ZonesBySplitClassAndAthleteMaxima)
{
    // The last two columns are the milliseconds expected in each acceleration and deceleration
    // zone; {} for the latter means no deceleration zones exist at all.
    struct Case {
        const char* what;
        TyufZoneClass zones;
        bool split;
        double maxDecel;
        double a;
        std::vector<std::int32_t> accel, decel;
    };
    // Without a split, -3.0 is filed by size in the acceleration zone from 2 to 4. In the relative
    // class -3.0 against a maximum of 7 is about 43 percent, below the bound of 50. Where m/s^2
    // are used in the relative zones, a plain 3 falls below 30 and lands in the first zone.
    const Case cases[] = {
      {"0 counts as acceleration", zoneAbsolute, true, 7, 0.0, {10, 0, 0}, {0, 0}},
      {"deceleration zones", zoneAbsolute, true, 7, -3.0, {0, 0, 0}, {0, 10}},
      {"not split", zoneAbsolute, false, 7, -3.0, {0, 10, 0}, {}},
      {"percent of the maximum acceleration", zoneRelative, true, 7, 3.0, {0, 10, 0}, {0, 0}},
      {"percent of the maximum deceleration", zoneRelative, true, 7, -3.0, {0, 0, 0}, {10, 0}},
      {"maximum deceleration 0: m/s^2", zoneRelative, true, 0, 3.0, {10, 0, 0}, {0, 0}},
      {"both classes: m/s^2 in the relative zones", zoneBoth, false, 7, -3.0, {10, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        def.values.AccelZone = c.zones;
        def.values.SplitAccelAndDecel = c.split;
        tp.athleteMaxDeceleration = c.maxDecel;
        TyufAccelInfo info(&makeCalculation());
        info.Init();
        TyufCalculationParam p = test::stepAt(0, 3);
        p.Acceleration = c.a;
        info.ProcessTimeFrame(p);
        EXPECT_EQ(times(info.AccelBinValues()), c.accel);
        EXPECT_EQ(times(info.DecelBinValues()), c.decel);
        // The single step is 10 ms long and counts once, whichever zone set takes it.
        EXPECT_EQ(info.TotalTimeInMS(), 10);
    }

    // Off the field or with the clock stopped nothing counts, not even the maxima.
    def.values.AccelZone = zoneAbsolute;
    // Only the zone class is put back; the split flag is still false from the last case.
    TyufAccelInfo info(&makeCalculation());
    info.Init();
    // Each step fails exactly one condition, and its 5 or -5 would show up as a maximum if it were
    // counted.
    TyufCalculationParam off = test::stepAt(0, 3);
    off.Acceleration = 5;
    off.OnField = false;
    TyufCalculationParam stopped = test::stepAt(10, 3);
    stopped.Acceleration = -5;
    stopped.ClockIsRunning = false;
    info.ProcessTimeFrame(off);
    info.ProcessTimeFrame(stopped);
    EXPECT_EQ(info.TotalTimeInMS(), 0);
    EXPECT_EQ(info.MaxAccel(), 0);
    EXPECT_EQ(info.MaxDecel(), 0);
}

// One step of a scripted episode.
struct Step {
    double a;
    bool onField = true;
    bool clock = true;
    double v = 3;
};

struct ActionFixture : AccelFixture {
    std::unique_ptr<TyufAccelActivity> act;

    // Step i is played at i x 10 ms. Most scripts end with a step of 0.0 that closes the episode;
    // one that stops in mid-episode needs finalize. The returned reference lives until the next
    // call.
    TyufAccelActivity& run(const std::vector<Step>& steps, bool finalize = false)
    {
        act = std::make_unique<TyufAccelActivity>(&makeCalculation());
        act->Init();
        std::int32_t t = 0;
        for (const Step& s : steps) {
            TyufCalculationParam p = test::stepAt(t, s.v);
            p.Acceleration = s.a;
            p.OnField = s.onField;
            p.ClockIsRunning = s.clock;
            act->ProcessTimeFrame(p);
            t += 10;
        }
        if (finalize)
            act->Finalize();
        return *act;
    }
    static std::vector<Step> repeat(Step s, int n) { return std::vector<Step>(static_cast<std::size_t>(n), s); }
    static std::vector<Step> join(std::initializer_list<std::vector<Step>> parts)
    {
        std::vector<Step> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(ActionFixture, ARampStartsHalfAStepBeforeTheStepAboveTheMinimum)
{
    // Categories by id: 1 from 2.0 m/s^2 for 100 ms, 2 from 2.5 m/s^2 for 300 ms.
    def.accelCategories.Add(1, 0, 0, 2.0, 100, QStringLiteral("a"), 0, true);
    def.accelCategories.Add(2, 0, 0, 2.5, 300, QStringLiteral("b"), 0, true);
    std::vector<Step> steps;
    // The step of exactly 2.0 at t = 100 does not exceed the minimum of 2.0, so the episode opens
    // with 2.1 at t = 110 and starts at 105.
    for (int k = 0; k <= 20; ++k) // 1.0 .. 3.0 m/s^2 in 0.1 steps: 2.1 at t = 110
        steps.push_back({1.0 + k / 10.0});
    steps = join({steps, repeat({3.0}, 50), {{0.0}}});
    TyufAccelActivity& a = run(steps);
    ASSERT_EQ(a.AccelerationCount(), 1);
    const RyufAcceleration r = a.Acceleration(0);
    EXPECT_EQ(r.StartTimeInMS, 105);
    // The last step at 3.0 is at t = 700 and the closing one at 710, so the end lies halfway
    // between them.
    EXPECT_EQ(r.EndTimeInMS, 705);
    EXPECT_EQ(r.MaxAcceleration, 3.0);
    // Sixty steps from t = 110 to 700, each 3 m/s for 10 ms, which is 30 mm.
    EXPECT_EQ(r.DistanceInMM, 60 * 30);
    // 11 steps of 30 mm before it and the step that closed it (its distance is counted first)
    EXPECT_DOUBLE_EQ(r.CumDistAtStart, 0.36);
    // The action meets both categories, as it stays at 2.5 or more from t = 150 to the end; the
    // one with the higher demands is reported.
    EXPECT_EQ(r.Category, 2);
    EXPECT_EQ(r.OnFieldTime, 590) << "the starting step adds no time";
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(a.AvgMaxAccel(), 3.0) << "one action: its value";
    EXPECT_EQ(a.AccelInCat(2), 1);
    // The lower bound of the range is inclusive: the maximum is exactly 3.0.
    EXPECT_EQ(a.AccelerationsInZone(3.0, 3.5), 1);
    EXPECT_EQ(a.AvgMaxDecel(), 0.0);
    EXPECT_EQ(a.MaxDeceleration(), 0.0);
}

TEST_F(ActionFixture, AccelerationTurningIntoDecelerationInOneStep)
{
    // The 41 accelerating steps run from t = 0 to 400 and the first decelerating one is at 410, so
    // both episodes meet at 405. The start of -5 is half a step before t = 0.
    TyufAccelActivity& a = run(join({repeat({3.0}, 41), repeat({-3.0}, 40), {{0.0}}}));
    ASSERT_EQ(a.AccelerationCount(), 1);
    ASSERT_EQ(a.DecelerationCount(), 1);
    EXPECT_EQ(a.Acceleration(0).StartTimeInMS, -5);
    EXPECT_EQ(a.Acceleration(0).EndTimeInMS, 405);
    EXPECT_EQ(a.Deceleration(0).StartTimeInMS, 405) << "the switching step opens the deceleration";
    EXPECT_EQ(a.Deceleration(0).MaxAcceleration, 3.0) << "positive for decelerations too";
    EXPECT_EQ(a.Deceleration(0).Category, 0);
}

TEST_F(ActionFixture, WhatKeepsAnEpisode)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool showInvalid;
        int kept;
    };
    // An episode of n steps lasts n x 10 ms (from half a step before the first to half a step after
    // the last); its first step adds no on-field or effective time.
    const Case cases[] = {
      {"300 ms = the minimum time", join({repeat({3.0}, 30), {{0.0}}}), false, 0},
      {"310 ms", join({repeat({3.0}, 31), {{0.0}}}), false, 1},
      {"310 of 620 ms effective", join({repeat({3.0}, 32), repeat({3.0, true, false}, 30), {{0.0}}}), false, 0},
      {"320 of 630 ms effective", join({repeat({3.0}, 33), repeat({3.0, true, false}, 30), {{0.0}}}), false, 1},
      {"mostly off the field", join({repeat({3.0}, 11), repeat({3.0, false}, 40), {{0.0}}}), false, 0},
      {"too slow", join({repeat({3.0, true, true, 0.5}, 50), {{0.0}}}), false, 0},
      {"above the valid maximum", join({repeat({12.0}, 50), {{0.0}}}), false, 0},
      {"above the valid maximum, shown", join({repeat({12.0}, 50), {{0.0}}}), true, 1},
      {"running at the end, finalised", repeat({3.0}, 50), false, 1},
    };
    for (const Case& c : cases) {
        def.values.SprintShowInvalid = c.showInvalid;
        TyufAccelActivity& a = run(c.steps, true);
        EXPECT_EQ(a.AccelerationCount(), c.kept) << c.what;
        if (c.showInvalid && a.AccelerationCount() == 1) {
            EXPECT_FALSE(a.Acceleration(0).Valid) << c.what;
        }
    }
    def.values.SprintShowInvalid = false;
    EXPECT_EQ(run({}).AvgMaxAccel(), 0.0) << "no actions";
}

TEST_F(ActionFixture, ManualData)
{
    TyufAccelActivity& a = run({});
    try {
        // The bins add up to 3, more than the total of 2, so the call must throw.
        a.AddManualDataAccel(2, 1, 1, 1);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Number of total accelerations is less then the sum of accelerations per bin");
    }
    // The two actions not covered by the bins get 0 and come first; then each bin gives the middle
    // of its zone: 1, 3 and (4 + 100) / 2 = 52.
    a.AddManualDataAccel(5, 1, 1, 1); // zones [0, 2), [2, 4), [4, 100)
    // This is the activity that rejected the call above, so a count of 5 also shows that nothing
    // of that call remains.
    ASSERT_EQ(a.AccelerationCount(), 5);
    const double expected[] = {0, 0, 1, 3, 52};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.Acceleration(i).MaxAcceleration, expected[i]) << i;
        EXPECT_EQ(a.Acceleration(i).StartTimeInMS, 1);
        EXPECT_EQ(a.Acceleration(i).EndTimeInMS, 200);
    }
    a.AddManualDataDecel(3);
    ASSERT_EQ(a.DecelerationCount(), 3);
    EXPECT_EQ(a.Deceleration(2).MaxAcceleration, 1.0);

    // Cleared first, because adding to the old zones would leave more than two. The bins again add
    // up to 3 of 5, so the sum is accepted and the number of zones is what fails.
    def.accelAbs.Clear();
    addZones(def.accelAbs, {0, 2, 4});
    TyufAccelActivity& b = run({});
    try {
        b.AddManualDataAccel(5, 1, 1, 1);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Number of acceleration Zones is less then 3");
    }
}

} // namespace
} // namespace yuf
