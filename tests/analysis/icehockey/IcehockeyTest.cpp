// Ice hockey on a scripted rink of 60 x 30 m (X -30 .. 30, Y -15 .. 15 m): skating actions with
// their time limits, shifts between ice, bench and penalty box with the bands along the boards and
// the transition time, the engine's on-field flag following the shifts, and both record sections.

#include "analysis/engine/Calculation.h"
#include "analysis/icehockey/Icehockey.h"
#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <limits>

namespace yuf {
namespace {

// Feeds hand-made steps straight into the action and shift figures and compares what they collect
// with values worked out by hand; one test lets a whole calculation run the shifts instead. The
// fixture supplies rink, thresholds and calculation, and each figure normally goes through Init,
// then steps in rising time, then its results. The figures take their limits from the shared
// calculation, so the expected numbers depend on the thresholds set there. Steps are 100 ms apart,
// and many cases sit exactly on a limit and then one step past it, so changing this frame shifts
// nearly every expected time and distance.
constexpr std::int32_t cFrame = 100;

struct Rink : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    TyufField field;
    std::unique_ptr<TyufCalculation> calc;

    Rink()
    {
        // The box is in millimetres while steps give metres: y = -16 in a step is 1 m beyond the
        // board at -15000.
        RyufFieldBox box;
        box.LeftTop = {-30000, 15000};
        box.RightBottom = {30000, -15000};
        source->fieldBox = box;
        source->field = &field;
        source->sport = source->fieldSport = sportIceHockey;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetTimeFrame(cFrame);
        using T = RyufCalculationThresholds;
        calc->SetThreshold(&T::IcehockeyActionMinSpeed, 3.0);
        calc->SetThreshold(&T::IcehockeyActionMinAccel, 2.0);
        calc->SetThreshold(&T::IcehockeyActionMinDecel, 3.0);
        calc->SetThreshold(&T::IcehockeyActionMinDeltaSpeed, 1.5);
        calc->SetThreshold(&T::IcehockeyActionMinTime, 500);
        calc->SetThreshold(&T::IcehockeyActionMaxTime, 1000);
        // Coming in needs more than 2 m inside the boards, so the deep ice is |x| < 28 and |y| <
        // 13 m. The bands count in millimetres, the transition time in milliseconds.
        calc->SetThreshold(&T::IcehockeyShiftsTransitionDistanceIn, 2000);
        calc->SetThreshold(&T::IcehockeyShiftsTransitionDistanceOut, 1500);
        calc->SetThreshold(&T::IcehockeyShiftsTransitionTime, 1000);
    }
    // Acceleration is set by hand and not derived from the speeds, so a jump from 4 to 5 m/s can
    // carry 0 m/s² and a test can trigger one condition at a time.
    static TyufCalculationParam at(std::int32_t t, double speed, double accel, double x = 0, double y = 0)
    {
        TyufCalculationParam p = test::stepAt(t, speed, x, y, cFrame);
        p.Acceleration = accel;
        return p;
    }
};

// The length is last step minus first: steps 0 to 500 give 500 ms, which just reaches the minimum
// and counts, while 0 to 400 is dropped. Either way the open action is reset to a start of -1.
TEST_F(Rink, AnActionCountsFromItsMinimumTime)
{
    for (const std::int32_t last : {500, 400}) {
        SCOPED_TRACE(last);
        TyufIcehockeyActions a(calc.get());
        a.Init();
        a.ProcessTimeFrame(at(0, 4, 2)); // opens
        for (std::int32_t t = 100; t <= last; t += cFrame)
            a.ProcessTimeFrame(at(t, 5, 0));
        a.ProcessTimeFrame(at(last + 100, 3.4, 0)); // 1.6 m/s below the top speed: closes
        ASSERT_EQ(a.ActionCount(), last == 500 ? 1 : 0);
        if (last == 500) {
            const RyufIcehockeyAction r = a.GetIcehockeyAction(0);
            EXPECT_EQ(r.StartTimeInMS, 0);
            EXPECT_EQ(r.EndTimeInMS, 500);
            EXPECT_EQ(r.MaxSpeedMS, 5.0);
            EXPECT_EQ(r.MaxAccelerationMS2, 2.0);
            // Six steps of 100 ms, from 0 to 500, the opening one included; the closing step at
            // 600 adds none.
            EXPECT_EQ(r.OnFieldTime, 600);
            EXPECT_EQ(r.EffectiveTime, 600);
            // 5 m/s over 100 ms is 500 mm, taken five times: the opening step adds its time but
            // not its 400 mm.
            EXPECT_DOUBLE_EQ(r.ActionDistanceInMM, 5 * 500.0);
        }
        EXPECT_EQ(a.OpenAction().StartTimeInMS, -1);
    }
}

// The step at 1100 still joins, so the stored action spans 1100 ms although the limit is 1000. The
// step at 1200 meets the opening conditions but is used up by closing, and the next action can
// start only at 1300.
TEST_F(Rink, AnActionAtItsMaximumTimeClosesOneStepLaterWithoutOpeningTheNext)
{
    TyufIcehockeyActions a(calc.get());
    a.Init();
    a.ProcessTimeFrame(at(0, 4, 2));
    for (std::int32_t t = 100; t <= 1000; t += cFrame)
        a.ProcessTimeFrame(at(t, 5, 0));
    a.ProcessTimeFrame(at(1100, 5, 0)); // exactly at the maximum: still open
    EXPECT_EQ(a.ActionCount(), 0);
    EXPECT_EQ(a.OpenAction().EndTimeInMS, 1100);
    a.ProcessTimeFrame(at(1200, 9, 3)); // closes; would open one
    ASSERT_EQ(a.ActionCount(), 1);
    EXPECT_EQ(a.GetIcehockeyAction(0).EndTimeInMS, 1100) << "the closing step adds nothing";
    EXPECT_EQ(a.GetIcehockeyAction(0).MaxSpeedMS, 5.0);
    EXPECT_EQ(a.OpenAction().StartTimeInMS, -1);
    a.ProcessTimeFrame(at(1300, 9, 3));
    EXPECT_EQ(a.OpenAction().StartTimeInMS, 1300);

    // Braking harder than the minimum deceleration closes; the clock and the field count apart.
    a.ProcessTimeFrame(at(1400, 9, 0));
    TyufCalculationParam stopped = at(1500, 9, 0);
    stopped.ClockIsRunning = false;
    a.ProcessTimeFrame(stopped);
    a.ProcessTimeFrame(at(1600, 9, 0));
    // The step at 1700 is left out on purpose: times add up per step received, not from start to
    // end.
    a.ProcessTimeFrame(at(1800, 9, 0));
    a.ProcessTimeFrame(at(1900, 9, -3.01));
    ASSERT_EQ(a.ActionCount(), 2);
    // Steps 1300, 1400, 1500, 1600 and 1800 make 500 ms on the field; without 1500, where the
    // clock stood still, 400 ms are effective.
    EXPECT_EQ(a.GetIcehockeyAction(1).OnFieldTime, 500);
    EXPECT_EQ(a.GetIcehockeyAction(1).EffectiveTime, 400);
    // Of those five steps the opening one and the one with the stopped clock add no distance,
    // which leaves three of 9 m/s x 100 ms = 900 mm.
    EXPECT_DOUBLE_EQ(a.GetIcehockeyAction(1).ActionDistanceInMM, 3 * 900.0);
}

// Reading must leave the object ready to take steps: the stored action stays as it is, and the
// step at 800 opens a new one that is not counted until it closes.
TEST_F(Rink, ActionsReadFromARecordGoOnWithoutInit)
{
    TyufIcehockeyActions a(calc.get());
    a.Init();
    a.ProcessTimeFrame(at(0, 4, 2));
    for (std::int32_t t = 100; t <= 600; t += cFrame)
        a.ProcessTimeFrame(at(t, 5, 0));
    a.ProcessTimeFrame(at(700, 1, 0));
    BinaryWriter w;
    a.writeToStream(w);
    const ByteBuffer bytes = w.take();
    TyufIcehockeyActions back(calc.get());
    BinaryReader r(bytes);
    back.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    ASSERT_EQ(back.ActionCount(), 1);
    back.ProcessTimeFrame(at(800, 4, 2)); // a new action opens behind the read ones
    EXPECT_EQ(back.OpenAction().StartTimeInMS, 800);
    EXPECT_EQ(back.ActionCount(), 1);
}

// Keeps the time between calls, so each stay goes on 100 ms after the last one. It only refers to
// the shifts, which must outlive it.
struct ShiftSteps {
    TyufIcehockeyShifts& shifts;
    std::int32_t t = 0;
    // Steps of 100 ms at (x, y) up to and including `until`.
    void stay(std::int32_t until, double x, double y)
    {
        for (; t <= until; t += cFrame)
            shifts.ProcessTimeFrame(test::stepAt(t, 0, x, y, cFrame));
    }
};

TEST_F(Rink, TheBoundaryIsOutsideAndTheBandKeepsPlayersOnTheBench)
{
    // The first step decides the starting kind at once, without a transition time. The 2 m band
    // ends at 28 m: exactly 28.0 is still out, 27.99 is in. Shift numbers count stays on the ice,
    // so a start on the bench has number 0.
    struct Case {
        double x;
        bool in;
    } firstSteps[] = {{30.0, false}, {28.0, false}, {27.99, true}, {-27.99, true}};
    for (const Case& k : firstSteps) {
        TyufIcehockeyShifts s(calc.get());
        s.Init();
        s.ProcessTimeFrame(test::stepAt(0, 0, k.x, 0, cFrame));
        EXPECT_EQ(s.Shift(0).Direction, k.in ? ihdIn : ihdOut) << k.x;
        EXPECT_EQ(s.Shift(0).ShiftNumber, k.in ? 1 : 0);
    }

    TyufIcehockeyShifts s(calc.get());
    s.Init();
    ShiftSteps steps{s};
    steps.stay(2000, 0, -16);    // on the bench
    steps.stay(8000, 0, -14);    // on the ice, but within 2 m of the boards: never long enough
    EXPECT_EQ(s.ShiftCount(), 1);
    // The wait runs from 8000, the last step inside the band: 9000 gives 1000 ms, which is not
    // more than the limit, and 9100 gives 1100 ms.
    steps.stay(9000, 0, -10);    // deep on the ice: at exactly the transition time not yet
    EXPECT_EQ(s.ShiftCount(), 1);
    steps.stay(9100, 0, -10);
    ASSERT_EQ(s.ShiftCount(), 2);
    const RyufIcehockeyShift bench = s.Shift(0), ice = s.Shift(1);
    EXPECT_EQ(bench.Direction, ihdOut);
    EXPECT_EQ(bench.EndTimeMS, 2000);
    EXPECT_EQ(bench.AbsolutDurationInMS, 2000);
    EXPECT_EQ(ice.Direction, ihdIn);
    EXPECT_EQ(ice.ShiftNumber, 1);
    // Once confirmed, the shift is dated back to the last step beyond the boards, not to the end
    // of the band: 9100 - 2000 = 7100 ms.
    EXPECT_EQ(ice.BeginTimeMS, 2000);
    EXPECT_EQ(ice.EndTimeMS, 9100);
    EXPECT_EQ(ice.EffectiveDurationInMS, 7100) << "the clock ran all the way in";
}

// Without a penalty area set, the side at +y is the penalty box and the one at -y the bench. With
// an area set, leaving past the end at x = 33 also leads to the box if y is close enough to that
// side's board: -14.5 is, -14.0 is not.
TEST_F(Rink, LeavingTheIceGoesToTheBenchOrThePenaltyBox)
{
    struct Case {
        TyufIceHockeyPenaltyArea area;
        double x, y;
        TyufIceHockeyDirection to;
    } cases[] = {{ipaNone, 0, 17, ihdPenalty},    {ipaNone, 0, -17, ihdOut},      {ipaPosY, 33, 14.1, ihdPenalty},
                 {ipaNegY, 0, 17, ihdOut},        {ipaNegY, 33, -14.5, ihdPenalty}, {ipaNegY, 33, -14.0, ihdOut}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.area) << " " << k.x << " " << k.y);
        field.SetIcehockeyPenaltyArea(k.area);
        TyufIcehockeyShifts s(calc.get());
        s.Init();
        ShiftSteps steps{s};
        steps.stay(900, 0, 0);
        // The last step on the ice is 900, so 1900 is exactly 1000 ms later and 2000 is the first
        // step past the limit. The new shift then begins back at 900 and keeps the number of the
        // ice shift before it.
        steps.stay(1900, k.x, k.y); // out for exactly the transition time: still on the ice
        ASSERT_EQ(s.ShiftCount(), 1);
        steps.stay(2000, k.x, k.y);
        ASSERT_EQ(s.ShiftCount(), 2);
        EXPECT_EQ(s.Shift(1).Direction, k.to);
        EXPECT_EQ(s.Shift(1).ShiftNumber, 1);
        EXPECT_EQ(s.Shift(1).BeginTimeMS, 900);
        EXPECT_EQ(s.Shift(0).AbsolutDurationInMS, 900);
    }
}

// Once there are shifts, time alone decides; the positions passed below contradict the expected
// answers to show that they are ignored.
TEST_F(Rink, OnIceAnswersByTheShifts)
{
    TyufIcehockeyShifts s(calc.get());
    s.Init();
    EXPECT_TRUE(s.OnIce(0, 0, 0)) << "without shifts: deep inside the boards";
    EXPECT_FALSE(s.OnIce(0, 29, 0));
    ShiftSteps steps{s};
    steps.stay(3000, 0, 0);
    steps.stay(6000, 0, -17); // the bench from 3000
    steps.stay(9000, 0, 0);   // the ice again from 6000
    ASSERT_EQ(s.ShiftCount(), 3);
    EXPECT_TRUE(s.OnIce(1000, 0, -17));
    EXPECT_FALSE(s.OnIce(4000, 0, 0));
    EXPECT_TRUE(s.OnIce(10000000, 0, -17)) << "after the last begin: its kind, far beyond its end";
    EXPECT_FALSE(s.OnIce(-5, 0, 0)) << "before every shift";
}

TEST_F(Rink, TheEnginesOnFieldFlagFollowsTheShiftsInAGameWithClockData)
{
    source->datasetType = 1;
    source->clockData = true;
    tp.script = [](std::int32_t t) {
        test::StepScript s;
        s.x = 0;
        s.y = t < 1000 ? 0 : -17; // off the rink from 1000
        s.onField = t < 1000;
        s.speed = 1;
        return s;
    };
    // The dataset type, clock data and script are set first, since this calculation replaces the
    // fixture's and builds its own shifts. The fixture's thresholds went with the old one, so the
    // transition time is set again below.
    calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, false);
    ASSERT_NE(calc->GetIcehockeyShifts(), nullptr);
    auto probe = std::make_unique<test::ProbeFigure>(calc.get());
    // The calculation takes over the probe, so this reference is valid only as long as calc is not
    // replaced.
    test::ProbeFigure& p = *probe;
    calc->AddCalcObject(std::move(probe));
    calc->SetThreshold(&RyufCalculationThresholds::IcehockeyShiftsTransitionTime, 1000);
    for (std::int32_t t = 0; t <= 2500; t += cFrame)
        calc->ProcessTimeFrame(t, false);
    // Index 12 is the step at 1200, 300 ms after the last one on the ice at 900; index 25 is 1600
    // ms after it, past the transition time.
    EXPECT_TRUE(p.steps[12].OnField) << "left the rink, but the shift on the ice goes on";
    EXPECT_FALSE(p.steps[25].OnField);
}

TEST_F(Rink, ShiftsComeBackFromTheRecordWithTheirEnds)
{
    TyufIcehockeyShifts s(calc.get());
    s.Init();
    source->clockTimeInS = [](std::int32_t t) { return t / 1000 + 60; };
    ShiftSteps steps{s};
    steps.stay(3000, 0, 0);
    steps.stay(6000, 0, -17);
    s.Finalize();
    BinaryWriter w;
    s.writeToStream(w);
    const ByteBuffer bytes = w.take();
    // A count of 4 bytes, then 24 bytes for each of the two shifts.
    ASSERT_EQ(bytes.size(), 4u + 2 * 24);
    TyufIcehockeyShifts back(calc.get());
    BinaryReader r(bytes);
    back.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    ASSERT_EQ(back.ShiftCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.Shift(i).EndTimeMS, back.Shift(i).BeginTimeMS + back.Shift(i).AbsolutDurationInMS);
        EXPECT_EQ(back.Shift(i).EndTimeMS, s.Shift(i).EndTimeMS);
        EXPECT_EQ(back.Shift(i).GameTimeInMS, s.Shift(i).GameTimeInMS);
    }
    // The second shift begins at 3000 ms, where the scripted clock shows 3 + 60 = 63 s.
    EXPECT_EQ(back.Shift(1).GameTimeInMS, 63000);
    BinaryWriter again;
    back.writeToStream(again);
    EXPECT_EQ(again.take(), bytes);

    ByteBuffer bad = bytes;
    bad[8] = 7; // the first shift's kind
    BinaryReader rb(bad);
    EXPECT_THROW(back.ReadFromStream(rb, TyufTransponderData::cRecordVersion), EStreamError);
    EXPECT_EQ(back.ShiftCount(), 2) << "kept as it was";

    // A damaged length whose end passes 32 bits ends at the last time that fits.
    ByteBuffer far = bytes;
    // The second shift starts at byte 4 + 24 = 28 and its length lies 16 bytes further on. With
    // the lowest byte first, FF FF FF 7F is 2147483647; added to the begin at 3000 it would
    // overflow, so the end is held at the maximum.
    for (int k = 0; k < 4; ++k) // the second shift's length: the largest there is
        far[44 + k] = k == 3 ? 0x7F : 0xFF;
    BinaryReader rf(far);
    back.ReadFromStream(rf, TyufTransponderData::cRecordVersion);
    EXPECT_EQ(back.Shift(1).EndTimeMS, std::numeric_limits<std::int32_t>::max());
}

} // namespace
} // namespace yuf
