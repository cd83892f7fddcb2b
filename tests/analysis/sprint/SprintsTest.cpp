// Sprints on scripted speeds: which runs become sprints, what a stored sprint carries (direction,
// field zones, acceleration phase, possession, indexes, category), repeated-sprint bouts and
// manual data.

#include "analysis/engine/Calculation.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/sprint/RepeatedSprints.h"
#include "analysis/sprint/Sprints.h"
#include "shared/types/MathSupport.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace yuf {
namespace {

// One 10 ms step.
struct Step {
    // The speed is in m/s, y in metres and a in m/s^2. A test usually names only the speed and
    // leaves the rest at values that do not disturb a sprint.
    double v;
    bool onField = true;
    double y = 0;
    bool possession = false;
    double a = 1.5;
};

// The count must not be negative, since the cast would turn it into a huge size.
std::vector<Step> repeat(Step s, int n) { return std::vector<Step>(static_cast<std::size_t>(n), s); }
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Tests describe a run as a list of steps, and run() plays it through a new sprint figure.
// Thresholds, fakes and direction are set beforehand, because each run starts from a fresh
// calculation.
struct SprintFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;
    std::unique_ptr<TyufSprints> sprints;
    // Copied into every step by run(), so a test changes it before calling run().
    TyufPlayDirection direction = pldLeftToRight;

    SprintFixture()
    {
        // A sprint needs more than 500 ms at sprint speed (7 m/s). Speeds between the standing
        // limit of 4 and 7 neither start a sprint nor count as standing, and a slowdown under 4
        // may last up to 1 s before it splits a run.
        def.values.SprintMaxStandingSpeed = 4.0;
        def.values.SprintMinSprintSpeed = 7.0;
        def.values.SprintMinSprintTimeMS = 500;
        def.values.SprintMinStandingTimeMS = 1000;
        def.values.AccelMinSpeed = 1.0;
        def.values.AccelMinAccel = 2.0;
        tp.athleteMaxSpeed = 8; // high-intensity speed 70 % of it: 5.6 m/s
    }
    TyufSprints& make()
    {
        // Replacing the calculation and the figure ends the life of whatever an earlier make() or
        // run() returned. Tests that need a sprint from an earlier run copy it.
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        sprints = std::make_unique<TyufSprints>(calc.get());
        sprints->Init();
        return *sprints;
    }
    // Without finalize a sprint is stored only once a step ends it, which is why most scripts
    // close with a step at 0.5 m/s.
    TyufSprints& run(const std::vector<Step>& steps, std::int32_t from = 1000, bool finalize = false)
    {
        TyufSprints& s = make();
        std::int32_t t = from;
        for (const Step& k : steps) {
            TyufCalculationParam p = test::stepAt(t, k.v, 0, k.y);
            p.OnField = k.onField;
            p.Acceleration = k.a;
            p.TeamHasPossession = k.possession;
            p.PlayDirection = direction;
            s.ProcessTimeFrame(p);
            t += 10;
        }
        // Closes a sprint that is still under way after the last step, as at the end of a range.
        if (finalize)
            s.Finalize();
        return s;
    }
};

TEST_F(SprintFixture, WhichRunsBecomeSprints)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool finalize;
        int sprints;
    };
    const Step fast{8}, slow{2}, stop{0.5};
    // Fifty steps at 8 m/s give exactly 500 ms and no sprint; 51 give 510 ms and one. A slowdown
    // of 50 steps keeps the run together, while 101 steps, 1010 ms, split it in two. A run that
    // spends 300 of its 600 ms off the field is dropped when it ends by standing, but kept when
    // Finalize() closes it.
    const Case cases[] = {
      {"never at sprint speed", join({repeat({5}, 100), {stop}}), false, 0},
      {"a slowdown above 1 m/s within the standing time", join({repeat(fast, 60), repeat(slow, 50), repeat(fast, 60), {stop}}), false, 1},
      {"below 1 m/s ends it at once", join({repeat(fast, 60), {stop}, repeat(fast, 60), {stop}}), false, 2},
      {"a slowdown longer than the standing time", join({repeat(fast, 60), repeat(slow, 101), repeat(fast, 60), {stop}}), false, 2},
      {"sprint-speed time = the minimum", join({repeat(fast, 50), {stop}}), false, 0},
      {"10 ms more", join({repeat(fast, 51), {stop}}), false, 1},
      {"mostly off the field", join({repeat(fast, 30), repeat({8, false}, 30), {stop}}), false, 0},
      {"mostly off the field, running at the end", join({repeat(fast, 30), repeat({8, false}, 30)}), true, 1},
    };
    for (const Case& c : cases) {
        TyufSprints& s = run(c.steps, 1000, c.finalize);
        EXPECT_EQ(s.SprintCount(), c.sprints) << c.what;
        EXPECT_FALSE(s.SprintRunning()) << c.what;
    }
    // 120 steps at 8 m/s make 1200 ms; the 50 slower ones between them would have added 500.
    EXPECT_EQ(run(join({repeat(fast, 60), repeat(slow, 50), repeat(fast, 60), {stop}})).Sprint(0).SprintTimeInMS, 1200)
      << "the slowdown's steps are left out";
}

TEST_F(SprintFixture, ASprintUnderWayAtARangeStartOfZeroIsKept)
{
    TyufSprints& s = run(join({repeat({8}, 60), {{0.5}}}), 0);
    ASSERT_EQ(s.SprintCount(), 1);
    // A sprint starts half a step before its first step's time, so the step at 0 ms gives -5. A
    // negative start is therefore valid and cannot stand for "no sprint".
    EXPECT_EQ(s.Sprint(0).StartTimeInMS, -5);
    // The end follows the same rule: the ending step lies at 600 ms.
    EXPECT_EQ(s.Sprint(0).EndTimeInMS, 595);
}

TEST_F(SprintFixture, DirectionAndFieldZonesFollowThePlayDirection)
{
    // The fake zone number encodes its inputs: y in whole metres, plus 100 when playing right to
    // left. A wrong position or direction passed to it shows in the result.
    source->fieldZone = [](double, double y, TyufPlayDirection d) {
        return static_cast<std::int32_t>(y) + (d == pldRightToLeft ? 100 : 0);
    };
    std::vector<Step> steps;
    // 101 steps, so that y reaches exactly 10.
    for (int k = 0; k <= 100; ++k) // (0, 0) to (0, 10)
        steps.push_back({8, true, k / 10.0});
    steps.push_back({0.5, true, 10});
    // The same movement along +y is a quarter turn to the right for one play direction and to the
    // left for the other. The direction is thus relative to the way the team plays.
    const struct {
        TyufPlayDirection d;
        double rad;
        const char* text;
        std::int32_t startZone, endZone;
    } cases[] = {{pldLeftToRight, cPiHalf, "R", 0, 10}, {pldRightToLeft, -cPiHalf, "L", 100, 110}};
    for (const auto& c : cases) {
        direction = c.d;
        TyufSprints& s = run(steps);
        ASSERT_EQ(s.SprintCount(), 1);
        const RSprintBin b = s.Sprint(0);
        EXPECT_NEAR(b.DirectionRAD, c.rad, 1e-12);
        EXPECT_EQ(b.DirectionText(), c.text);
        EXPECT_EQ(b.PlayDirection, c.d);
        EXPECT_EQ(b.StartFieldZone, c.startZone);
        EXPECT_EQ(b.EndFieldZone, c.endZone);
    }
    // A sprint stored at the end of the range keeps no end zone and no direction.
    steps.pop_back();
    TyufSprints& s = run(steps, 1000, true);
    EXPECT_EQ(s.Sprint(0).EndFieldZone, 0);
    EXPECT_EQ(s.Sprint(0).DirectionRAD, 0);
    // The end position is still taken from the last step, unlike the end zone and the direction.
    EXPECT_EQ(s.Sprint(0).EndPosYinM, 10);
}

TEST_F(SprintFixture, WhatAStoredSprintCarries)
{
    // The second and third arguments act as the least speed and the least time. A sprint of 600 ms
    // at 8 m/s meets the first two categories but not the 5000 ms of the third, and the later
    // match, 2, is stored.
    def.sprintCategories.Add(1, 6.0, 300, 0, 0, QStringLiteral("fast"), 0, true);
    def.sprintCategories.Add(2, 7.5, 500, 0, 0, QStringLiteral("faster"), 0, true);
    def.sprintCategories.Add(3, 7.5, 5000, 0, 0, QStringLiteral("long"), 0, true);
    // Answers only for the exact bounds of the sprint, so a heartbeat asked for over any other
    // interval would come out as 0.
    tp.averageHeartbeat = [](std::int32_t a, std::int32_t b) { return a == 1995 && b == 2595 ? 160.5 : 0.0; };
    // 1 s standing, then 60 steps at 8 m/s, the first 20 in possession, the last at -3 m/s^2.
    std::vector<Step> steps = repeat({0.5}, 100);
    for (int k = 0; k < 60; ++k)
        steps.push_back({8, true, 0, k < 20, k == 59 ? -3.0 : 2.5});
    steps.push_back({0.5});
    TyufSprints& s = run(steps);
    ASSERT_EQ(s.SprintCount(), 1);
    const RSprintBin b = s.Sprint(0);
    // The standing steps fill 1000 to 1990 ms, so the first fast step lies at 2000 and the sprint
    // starts half a step earlier. The ending step at 2600 gives the end in the same way.
    EXPECT_EQ(b.StartTimeInMS, 1995);
    EXPECT_EQ(b.EndTimeInMS, 2595);
    EXPECT_EQ(b.SprintTimeInMS, 600);
    EXPECT_EQ(b.HIDSpeedTimeInMS, 600);
    EXPECT_EQ(b.SprintDistanceInMM, 60 * 80);
    EXPECT_EQ(b.HIDDistanceInMM, 60 * 80);
    // 500 mm of standing steps and 80 mm of the first sprint step make 0.58 m.
    EXPECT_EQ(b.CumDistanceStartInM, 0.58) << "100 steps of 5 mm before it and its own first step";
    EXPECT_EQ(b.DurationPossessionInMS, 200);
    // The 40 steps without possession count as the opponent's, so both durations together fill the
    // 600 ms.
    EXPECT_EQ(b.DurationOpponentInMS, 400);
    EXPECT_TRUE(b.StartPossession);
    EXPECT_EQ(b.OnFieldTime, 600);
    EXPECT_EQ(b.EffectiveTime, 600);
    EXPECT_EQ(b.MaxSpeedMS, 8);
    EXPECT_EQ(b.MaxDecelerationMS2, -3);
    EXPECT_EQ(b.AvgHeartbeat, 160);
    EXPECT_EQ(b.SprintCategory, 2);
    EXPECT_DOUBLE_EQ(b.SpeedIndex, 600 / 60000.0 * 5) << "600 ms in the absolute zone of weight 5";
    // The load is summed step by step: 59 steps at 2.5 m/s^2 and the last at -3.
    EXPECT_DOUBLE_EQ(b.ETLIndex, 59 * TyufETLInfo::StepLoad(8, 2.5, 10) + TyufETLInfo::StepLoad(8, -3, 10));
    EXPECT_TRUE(b.Valid);
    EXPECT_EQ(s.HIDistance(), 4800);
    // The distance in possession is the high-intensity distance scaled by the share of time in
    // possession: 4800 x 200 / 600 = 1600 mm.
    EXPECT_DOUBLE_EQ(s.HIDPossession(), 4800 * 200 / 600.0);
    EXPECT_EQ(s.SprintInCat(2), 1);
    EXPECT_EQ(s.SprintsInZone(8, 9), 1);
    EXPECT_EQ(s.AvgMaxSpeed(), 8) << "one sprint: its value";
    // The total covers steps outside the sprint too: 500 mm before it and 5 mm for the step that
    // ends it.
    EXPECT_EQ(s.TotalDistance(), 500 + 4800 + 5);
}

TEST_F(SprintFixture, TheAccelerationPhaseBeforeTheStart)
{
    // Reaching 4 m/s from 1 m/s takes 3 m/s / x (x: the larger of the sprint's acceleration and
    // the minimum acceleration), looked back for at most 10 s.
    tp.script = [](std::int32_t t) {
        test::StepScript s;
        // One peak of 4.5 lies 400 ms before the sprint's start, inside each look-back of 1 s or
        // more. Finding it shows that the phase was searched and not just dated.
        s.acceleration = t == 1995 - 400 ? 4.5 : 0.5;
        return s;
    };
    const struct {
        const char* what;
        double sprintAccel, minAccel;
        std::int32_t phase;
        double maxAccel;
    } cases[] = {
      {"3 m/s^2: 1 s", 3.0, 2.0, 1000, 4.5},
      {"2.5 m/s^2 below the minimum 3: 1 s", 2.5, 3.0, 1000, 4.5},
      {"0.1 m/s^2: 30 s, bounded to 10 s", 0.1, 0.1, 10000, 4.5},
      {"nothing to divide by", -1.0, 0.0, 0, -1.0},
    };
    for (const auto& c : cases) {
        def.values.AccelMinAccel = c.minAccel;
        // The fake transponder is shared by all cases, so its counter must start from zero in
        // each.
        tp.accelerationCalls = 0;
        std::vector<Step> steps = repeat({0.5}, 100);
        const std::vector<Step> fast = repeat({8, true, 0, false, c.sprintAccel}, 60);
        steps.insert(steps.end(), fast.begin(), fast.end());
        steps.push_back({0.5});
        const RSprintBin b = run(steps).Sprint(0);
        // The phase may reach back past the first step: bounded to 10 s, it begins at -8005 ms.
        EXPECT_EQ(b.AccelStartTimeInMS, 1995 - c.phase) << c.what;
        // The look-back asks for the acceleration once per millisecond, so the number of calls
        // equals the length of the phase.
        EXPECT_EQ(tp.accelerationCalls, c.phase) << c.what;
        // Without a phase the maximum stays the sprint's own, here -1.0, and the peak is not seen.
        EXPECT_EQ(b.MaxAccelerationMS2, c.maxAccel) << c.what;
    }
}

TEST_F(SprintFixture, RepeatedSprintBouts)
{
    def.values.RSMaxTimeBetweenMS = 30000;
    def.values.RSMinNumberSprints = 3;
    // Sprints of 5 s from 5 s, 35 s and 60 s, and one from 105 s (40 s after the third ended).
    std::vector<Step> steps;
    for (std::int32_t begin : {5000, 35000, 60000, 105000}) {
        // Fills the time up to the next sprint with standing steps: what is already scripted, 10
        // ms a step, and the run's start at 1000 ms are subtracted. Before the second sprint 900
        // steps exist, so 35000 - 1000 - 9000 leaves 25000 ms of standing.
        const std::int32_t standing = begin - 1000 - static_cast<std::int32_t>(steps.size()) * 10;
        steps = join({steps, repeat({0.5}, standing / 10), repeat({8}, 500)});
    }
    steps.push_back({0.5});
    TyufSprints& s = run(steps);
    ASSERT_EQ(s.SprintCount(), 4);
    ASSERT_EQ(s.Sprint(1).StartTimeInMS, 34995);
    // The bouts are formed from the sprints already stored, so the run has to come first.
    // Finalize() does the grouping and writes each bout's number back into its sprints.
    TyufRepeatedSprints bouts(calc.get(), &s);
    bouts.Init();
    bouts.Finalize();
    ASSERT_EQ(bouts.Count(), 1);
    const TyufRepeatedSprint& b = bouts.Items(0);
    EXPECT_EQ(b.Number(), 1);
    EXPECT_EQ(b.SprintCount(), 3);
    EXPECT_EQ(b.BeginTimeMS(), 4995);
    // The bout runs from the start of its first sprint to the end of its third. The fourth follows
    // after 40 s, more than the 30 s allowed, and is too few on its own to form another bout.
    EXPECT_EQ(b.EndTimeMS(), 64995);
    EXPECT_EQ(b.DurationMS(), 60000);
    EXPECT_EQ(b.TimeSprintsAvgMS(), 5000);
    // Only the two gaps inside the bout are averaged, giving 22500 ms.
    EXPECT_EQ(b.TimeBetweenAvgMS(), (25000 + 20000) / 2);
    EXPECT_EQ(b.SpeedMaxAvg(), 8);
    // 0 marks a sprint that belongs to no bout.
    const std::int32_t numbers[] = {1, 1, 1, 0};
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.Sprint(i).RepeatedSprintNr, numbers[i]) << i;
    EXPECT_THROW(bouts.Items(1), std::out_of_range);

    // Sprints below the minimum category are left out.
    def.values.RSMinSprintCat = 1;
    // Finalize() can be called again without Init(): it drops the earlier bouts and resets the
    // numbers written into the sprints.
    bouts.Finalize();
    EXPECT_EQ(bouts.Count(), 0);
    EXPECT_EQ(s.Sprint(0).RepeatedSprintNr, 0);
}

TEST_F(SprintFixture, ManualData)
{
    // Absolute speed zones [0, 2), [2, 4), [4, 5.5), [5.5, 7), [7, 100): the last four take the counts.
    TyufSprints& s = make();
    // Calls with fixed zone distances, 10000 mm in all, and checks the exact error text. A call
    // that does not throw is reported as a failure.
    const auto fails = [&](std::int32_t total, double distance, std::array<std::int32_t, 4> n, const char* text) {
        const std::int32_t inZone[4] = {n[0], n[1], n[2], n[3]};
        const double dist[4] = {1000, 2000, 3000, 4000};
        try {
            s.AddManualData(total, distance, 0, inZone, dist);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    // Six sprints in the zones exceed the total of five.
    fails(5, 100, {2, 2, 2, 0}, "Total number of sprints is less then sum of high zones sprints");
    // The four counts fit into ten sprints, so this call gets as far as the distance check, where
    // 9999 is 1 mm short.
    fails(10, 9999, {1, 1, 1, 1}, "The total distance is less then the sum of high zone distance");

    const std::int32_t inZone[4] = {1, 1, 1, 1};
    const double dist[4] = {1000, 2000, 3000, 4000};
    // Four sprints come from the zones, one each, and are stored first. The other six share what
    // distance is left.
    s.AddManualData(10, 100000, 3000, inZone, dist);
    ASSERT_EQ(s.SprintCount(), 10);
    EXPECT_EQ(s.TotalDistance(), 100000);
    const RSprintBin first = s.Sprint(0);
    // A zone's sprint takes the middle of its bounds as its speed, 3 for [2, 4), and its time
    // follows from that: 1000 mm at 3 m/s is 333 ms.
    EXPECT_EQ(first.MaxSpeedMS, 3);
    EXPECT_EQ(first.EndTimeInMS, 333);
    // The 3000 mm of high-intensity distance are split evenly over the four zone sprints.
    EXPECT_EQ(first.HIDDistanceInMM, 750);
    EXPECT_EQ(s.Sprint(3).MaxSpeedMS, 53.5);
    const RSprintBin rest = s.Sprint(9);
    EXPECT_EQ(rest.MaxSpeedMS, 1.0) << "half the fourth-last zone's lower bound";
    // The remaining 90000 mm over six sprints make 15000 mm each, which at 1 m/s take 15000 ms.
    EXPECT_EQ(rest.SprintDistanceInMM, 15000);
    EXPECT_EQ(rest.EndTimeInMS, 15000);

    def.speedAbs.Clear();
    // A single zone cannot take four counts. The first call below already fails because four
    // sprints exceed a total of one.
    def.speedAbs.AddZone(1, 0, 5, 1, QStringLiteral("a"), 0, true);
    TyufSprints& few = make();
    try {
        few.AddManualData(1, 1, 0, inZone, dist);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Total number of sprints is less then sum of high zones sprints");
    }
    // With all counts and distances at zero neither sum is exceeded, yet the call must still
    // throw, since there are fewer than four zones.
    const std::int32_t none[4] = {0, 0, 0, 0};
    const double noDist[4] = {0, 0, 0, 0};
    EXPECT_THROW(few.AddManualData(1, 1, 0, none, noDist), std::invalid_argument);
}

} // namespace
} // namespace yuf
