// Agility courses of three pitch lines (start at X = 0, middle at 10 m, finish at 20 m, each
// crossed towards positive X) run by scripted steps of 100 ms: entry, split and exit times from the
// crossing fractions, distances and speeds, the checks that make a run invalid, equestrian and
// ski-jumping courses, notices and keys, and the record of finished runs.

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/Calculation.h"
#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/Courses.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace yuf {
namespace {

constexpr std::int32_t cFrame = 100;
constexpr std::int32_t cAgilityID = 5;

// X of the course: 0.875 m before the start at 1000 ms, 10 m/s along X. It crosses each line at
// seven eighths of a step, so the entry lies 88 ms and each split 12 ms before the step (halves to
// even of 87.5 and 12.5).
double courseX(std::int32_t t) { return -0.875 + (t - 1000) / 100.0; }
constexpr std::int32_t cEntry = 1088;

struct Course : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    TyufField field;
    TyufdbAgilityDef course{nullptr};
    std::unique_ptr<TyufCalculation> calc;

    Course()
    {
        test::AddStraightCourse(field, course, {"Start", "Mid", "Finish"});
        for (int i = 0; i < 3; ++i)
            course.Line(i)->LineName = course.Line(i)->LineName.toUpper(); // found without regard to case
        course.SetAgilityID(cAgilityID);
        course.MaxDurationInMS = 60000;
        course.CanCrossStartDuringTest = true;
        course.CanRunMultiple = true;
        source->field = &field;
    }

    TyufAgilityCalc& agility()
    {
        if (!calc) {
            calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
            calc->SetTimeFrame(cFrame);
            calc->AddAgility(&course);
        }
        return *calc->AgilityInfo()->Item(0);
    }
    // One step at (x, y); the position is lost when `valid` is false.
    void step(std::int32_t t, double x, double accel = 0, bool valid = true, double z = 0)
    {
        TyufCalculationParam p = test::stepAt(t, 10, x, 0.5, cFrame);
        p.Pos.ZinM = z;
        p.Acceleration = accel;
        if (!valid)
            p.Pos = RyufCalculatedPosition::Missing();
        agility().ProcessTimeFrame(p);
    }
    // The course from 1000 ms up to and including `until`.
    void run(std::int32_t until = 3100, std::int32_t from = 1000)
    {
        for (std::int32_t t = from; t <= until; t += cFrame)
            step(t, courseX(t), t == 1500 ? 2.0 : t == 2500 ? -3.0 : 0.0);
    }
};

TEST_F(Course, SplitsAndTheRunFollowTheCrossingFractions)
{
    run();
    TyufAgilityCalc& a = agility();
    EXPECT_EQ(a.RunningTestCount(), 0);
    ASSERT_EQ(a.FinishedTestCount(), 1);
    const TyufAgilityTest& r = *a.Finished(0);
    EXPECT_EQ(r.State(), agsFinished);
    EXPECT_EQ(r.Number, 1);
    EXPECT_EQ(r.EntryInMS(), cEntry);
    EXPECT_EQ(r.GetExitInMS(), 3088);
    EXPECT_DOUBLE_EQ(r.DistanceM(), 20.0);
    EXPECT_DOUBLE_EQ(r.AvgSpeed, 10.0);
    EXPECT_EQ(r.MaxSpeed, 10.0);
    EXPECT_EQ(r.MaxAccel, 2.0);
    EXPECT_EQ(r.MaxDecel, -3.0);
    EXPECT_EQ(r.DtsID, 42);
    ASSERT_EQ(r.CrossingCount(), 2);
    struct Split {
        std::int32_t entry, crossing;
        double distance, avg, accel, decel;
        const char* line;
    } splits[] = {{cEntry, 2088, 10.0, 10.125, 2.0, 0.0, "MID"}, {2088, 3088, 10.0, 10.125, 0.0, -3.0, "FINISH"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TyufdbAgilityCrossing& c = *r.Crossing(i);
        EXPECT_EQ(c.EntryInMS, splits[i].entry);
        EXPECT_EQ(c.CrossingInMS, splits[i].crossing);
        EXPECT_EQ(c.DurationInMS, 1000);
        EXPECT_DOUBLE_EQ(c.DistanceM, splits[i].distance);
        EXPECT_DOUBLE_EQ(c.AvgSpeed, splits[i].avg) << "the section with the whole crossing step";
        EXPECT_EQ(c.MaxAccel, splits[i].accel);
        EXPECT_EQ(c.MaxDecel, splits[i].decel);
        ASSERT_NE(c.Line(), nullptr);
        EXPECT_EQ(c.Line()->LineName, QString::fromLatin1(splits[i].line));
    }
    EXPECT_EQ(source->notices().size(), 0u) << "no notices while not recording";
    EXPECT_EQ(r.TgID(), 0) << "no key without a database";
}

TEST_F(Course, AJumpOverTheStartStartsNothing)
{
    step(1000, -50.1);
    step(1100, 9.9); // 60 m
    step(1200, -1.0);
    step(1300, 0.5); // a step of 1.5 m
    EXPECT_EQ(agility().RunningTestCount(), 1);
    EXPECT_EQ(agility().RunningRuns()[0].EntryInMS, 1300 - 100 + 67);
}

TEST_F(Course, GoingBackOverTheStartInvalidatesOnlyEarly)
{
    struct Case {
        std::int32_t minDuration, backAt;
        bool invalid;
    } cases[] = {{0, cEntry + 3999, true}, {0, cEntry + 4001, false}, {6000, cEntry + 5999, true},
                 {6000, cEntry + 6001, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.minDuration << " back at " << k.backAt);
        calc.reset();
        course.MinDurationInMS = k.minDuration;
        step(1000, -0.875);
        step(1100, 0.125);
        step(k.backAt - 100, 0.5);
        step(k.backAt, -0.5);
        EXPECT_EQ(agility().RunningTestCount(), k.invalid ? 0 : 1);
    }
}

TEST_F(Course, TheDurationLimits)
{
    struct Case {
        std::int32_t min, max;
        bool finished;
    } cases[] = {{2000, 60000, true},  {2001, 60000, false}, {0, 2012, true},
                 {0, 2011, false},     {0, 0, true}}; // a maximum of 0 sets none
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.min << ".." << k.max);
        calc.reset();
        course.MinDurationInMS = k.min;
        course.MaxDurationInMS = k.max;
        run();
        EXPECT_EQ(agility().FinishedTestCount(), k.finished ? 1 : 0);
        EXPECT_EQ(agility().RunningTestCount(), 0);
    }
}

TEST_F(Course, LostPositionsSkipTheChecksAndTheGap)
{
    for (std::int32_t t = 1000; t <= 3100; t += cFrame)
        step(t, courseX(t), 0, t != 1500 && t != 1600);
    ASSERT_EQ(agility().FinishedTestCount(), 1);
    EXPECT_DOUBLE_EQ(agility().Finished(0)->DistanceM(), 17.0) << "the steps up to the re-arming one are lost";
}

TEST_F(Course, TheDecelerationAfterTheFinishIsFollowedForASecond)
{
    course.DetectDecelAfterFinish = true;
    run();
    EXPECT_EQ(agility().RunningTestCount(), 1);
    for (std::int32_t t = 3200; t <= 4000; t += cFrame)
        step(t, courseX(t), -1);
    step(4100, courseX(4100), -6); // the first step past exit + 1000 marks the run finished
    EXPECT_EQ(agility().FinishedTestCount(), 0) << "reported one step later";
    step(4200, courseX(4200), -5);
    ASSERT_EQ(agility().FinishedTestCount(), 1);
    EXPECT_EQ(agility().Finished(0)->MaxDecel, -6.0);
    EXPECT_EQ(agility().Finished(0)->GetExitInMS(), 3088);
}

TEST_F(Course, EquestrianCoursesLimitPausesAndRests)
{
    source->sport = sportEquestrian;
    // Standing still after the start: 5000 ms without a line are allowed, 5001 are not.
    step(1000, -0.875);
    step(1100, 0.125);
    step(cEntry + 5000, 0.125);
    EXPECT_EQ(agility().RunningTestCount(), 1);
    step(cEntry + 5001, 0.125);
    EXPECT_EQ(agility().RunningTestCount(), 0);

    // A finished run: the next starts no earlier than 45000 ms after its exit.
    calc.reset();
    run();
    ASSERT_EQ(agility().FinishedTestCount(), 1);
    const std::int32_t exit = agility().Finished(0)->GetExitInMS();
    for (std::int32_t startAt : {exit + 44900, exit + 45100}) {
        step(startAt - 100, -0.5);
        step(startAt, 0.5);
    }
    ASSERT_EQ(agility().RunningTestCount(), 1);
    EXPECT_GT(agility().RunningRuns()[0].EntryInMS, exit + 45000);
}

TEST_F(Course, SkiJumpingMeasuresInSpace)
{
    source->sport = sportSkiJumping;
    for (std::int32_t t = 1000; t <= 3100; t += cFrame)
        step(t, courseX(t), 0, true, (t - 1000) / 100.0);
    ASSERT_EQ(agility().FinishedTestCount(), 1);
    EXPECT_NEAR(agility().Finished(0)->DistanceM(), 20.0 * std::sqrt(2.0), 1e-9);
}

TEST_F(Course, RecordingAnnouncesRunsWithCopiesAndKeys)
{
    source->recording = true;
    source->nextRunID = 700;
    run(2100);
    step(2200, courseX(2200));
    step(2300, 9.0); // back over the middle line is no check; the start is far
    agility().MarkTestAsInvalid(agility().RunningTest(0));
    const auto notices = source->notices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].type, agnAdded);
    EXPECT_EQ(notices[1].type, agnChanged);
    EXPECT_EQ(notices[2].type, agnDeleting);
    for (const auto& n : notices)
        EXPECT_EQ(n.run->TgID(), 700);
    EXPECT_EQ(notices[0].run->DurationInMS(), 0) << "a copy: taken when the run started";
    EXPECT_EQ(notices[1].run->EntryInMS(), cEntry);
    EXPECT_DOUBLE_EQ(notices[2].run->DistanceM(), 10.125 + 1.0 + 2.125);
    EXPECT_TRUE(source->stops().empty()) << "several runs at once are allowed";

    // Without database access a run keeps id 0.
    calc.reset();
    agility();
    calc->SetCanAccessDatabase(false);
    run(1100);
    EXPECT_EQ(agility().RunningTest(0)->TgID(), 0);
}

TEST_F(Course, OneAthleteAtATimeStopsTheOthersAtTheFirstLineWhileRecording)
{
    course.CanRunMultiple = false;
    tp.tpid = 9;
    for (bool recording : {false, true}) {
        calc.reset();
        source->recording = recording;
        run(2100);
        EXPECT_EQ(source->stops().size(), recording ? 1u : 0u);
    }
    EXPECT_EQ(source->stops()[0], std::make_pair(9, cAgilityID));
    run(3100, 2200); // the second line stops nobody
    EXPECT_EQ(source->stops().size(), 1u);

    // The stop itself: every running run goes, with a notice each.
    calc.reset();
    run(1200);
    step(5200, -0.875); // back over the start, late enough to keep the run
    step(5300, 0.125);
    ASSERT_EQ(agility().RunningTestCount(), 2);
    const std::size_t before = source->notices().size();
    agility().MarkRunningTestsAsInvalid();
    EXPECT_EQ(agility().RunningTestCount(), 0);
    EXPECT_EQ(source->notices().size(), before + 2);
}

TEST_F(Course, MissingLinesDropTheCourse)
{
    course.Line(1)->LineName = QStringLiteral("Nowhere");
    calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
    calc->AddAgility(&course);
    EXPECT_EQ(calc->AgilityInfo()->Count(), 0);
    EXPECT_EQ(calc->CalcObjectCount(), 0);
}

TEST_F(Course, FinishedRunsGoIntoTheRecordAndComeBack)
{
    TyufdbAgilityDefinitions defs(nullptr);
    defs.AddDefinition()->Assign(course);
    source->agilityDefs = &defs;
    run();
    for (std::int32_t t = 51000; t <= 53100; t += cFrame)
        step(t, courseX(t - 50000)); // the course once more
    ASSERT_EQ(agility().FinishedTestCount(), 2);
    BinaryWriter w;
    calc->writeToStream(w);
    const ByteBuffer first = w.take();

    TyufCalculation back(&tp, source, nullptr, nullptr, true);
    BinaryReader r(first);
    back.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    ASSERT_EQ(back.AgilityInfo()->Count(), 1);
    EXPECT_EQ(back.AgilityInfo()->Item(0)->FinishedTestCount(), agility().FinishedTestCount());
    BinaryWriter again;
    back.writeToStream(again);
    EXPECT_EQ(again.take(), first) << "write, read, write gives the same bytes";
}

TEST_F(Course, ObstaclesAreTheIntermediateLines)
{
    TyufAgilityInfo& info = *(agility(), calc->AgilityInfo());
    RyufCalculatedPosition a, b, crossing;
    a.OnField = b.OnField = true;
    a.XinM = 9.5;
    b.XinM = 10.5;
    EXPECT_TRUE(info.CrossedLine(a, b, crossing));
    EXPECT_EQ(crossing.SpikeLow, 1);
    a.XinM = 19.5; // the finish is no obstacle
    b.XinM = 20.5;
    EXPECT_FALSE(info.CrossedLine(a, b, crossing));
    a.XinM = 13.0;
    a.YinM = 9.0; // beyond the end of the line at (10, 5)
    EXPECT_DOUBLE_EQ(info.DistanceToCrossing(a), 5.0);
    EXPECT_EQ(info.DistanceToCrossing(RyufCalculatedPosition::Missing()), -1);
}

} // namespace
} // namespace yuf
