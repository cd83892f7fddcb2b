// Equestrian figures from scripted impact signals: impacts of five 10 ms steps around their peaks,
// judged at the first low step; strides, flights over the obstacle of a course of three lines
// (X = 0, 10 and 20 m) and the kinds of the impacts around them; the record section.

#include "analysis/agility/AgilityCalc.h"
#include "analysis/engine/Calculation.h"
#include "analysis/equestrian/EquestrianInfo.h"
#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/Courses.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

struct Horse : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    TyufField field;
    TyufdbAgilityDef course{nullptr};
    std::unique_ptr<TyufCalculation> calc;
    std::unique_ptr<TyufEquestrianInfo> info;

    Horse()
    {
        test::AddStraightCourse(field, course, {"Start", "Oxer", "Finish"});
        course.SetAgilityID(4);
        source->field = &field;
        source->sport = source->fieldSport = sportEquestrian;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetTimeFrame(10);
        using T = RyufCalculationThresholds;
        calc->SetThreshold(&T::GallopMinImpact, 1.0);
        calc->SetThreshold(&T::GallopMinDurationMS, 30);
        calc->SetThreshold(&T::GallopMinThresholdMS, 50);
        calc->SetThreshold(&T::GallopMinDistObstacleMM, 1500);
        restart();
    }
    void restart()
    {
        info = std::make_unique<TyufEquestrianInfo>(calc.get());
        info->Init();
    }
    void withCourse() { calc->AddAgility(&course); }
    // An impact peaking at t at x metres, judged at the low step after it.
    void impact(std::int32_t t, double x = 1)
    {
        const double values[] = {1.5, 2, 3, 2, 1.5, 0.5};
        for (int k = 0; k < 6; ++k) {
            TyufCalculationParam p = test::stepAt(t - 20 + 10 * k, 8, x, 0, 10);
            p.Impact = values[k];
            info->ProcessTimeFrame(p);
        }
    }
    std::vector<TyufImpactType> kinds() const
    {
        std::vector<TyufImpactType> out;
        for (std::int32_t i = 0; i < info->Count(); ++i)
            out.push_back(info->Data(i).Type());
        return out;
    }
};

TEST_F(Horse, TheGapBetweenTwoPeaksDecidesTheStride)
{
    struct Case {
        std::int32_t gap;
        std::vector<TyufImpactType> kinds;
    } cases[] = {{210, {imtNone, imtImpactDuringFlight}},
                 {211, {imtNone, imtIgnoredGallopToShort}},
                 {350, {imtNone, imtGallop, imtImpact}},
                 {1999, {imtNone, imtGallop, imtImpact}},
                 {2000, {imtNone, imtImpact}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.gap);
        restart();
        impact(1000);
        impact(1000 + k.gap);
        EXPECT_EQ(kinds(), k.kinds);
    }
    // 2000 ms apart there is no stride, but the second impact starts the next one.
    impact(3350);
    ASSERT_EQ(info->Count(), 4);
    EXPECT_EQ(info->Data(2).Type(), imtGallop);
    EXPECT_EQ(info->Data(2).StartTimeInMS, 3000);
    EXPECT_EQ(info->Data(2).EndTimeInMS, 3350);
    EXPECT_EQ(info->Data(0).MaxImpact, 3.0);
    EXPECT_EQ(info->Data(0).StartTimeInMS, 980);
    EXPECT_EQ(info->Data(0).EndTimeInMS, 1020);
}

TEST_F(Horse, AFlightOverTheObstacleAndTheStridesAroundIt)
{
    withCourse();
    impact(1000, 4);
    impact(1500, 7);   // a stride
    impact(2500, 13);  // over the line at 10 m
    impact(2800, 15);  // 300 ms after a landing: still a stride
    EXPECT_EQ(kinds(), (std::vector<TyufImpactType>{imtNone, imtGallop, imtTakeOff, imtFlight, imtLanding, imtGallop,
                                                    imtImpact}));
    const RyufEquestrianData flight = info->Data(3);
    EXPECT_EQ(flight.StartTimeInMS, 1500);
    EXPECT_EQ(flight.EndTimeInMS, 2500);
    EXPECT_EQ(flight.CrossingNr, 1);
    EXPECT_EQ(flight.DistanceToJumpMM, 3000);
    const RyufEquestrianItem item = info->GetItem(3);
    EXPECT_EQ(item.DataType, imtFlight);
    EXPECT_EQ(item.IsSended, 0);
    info->SetSended(3);
    EXPECT_EQ(info->GetItem(3).IsSended, 1);
}

TEST_F(Horse, AShortFlightMovesTheTakeOffBack)
{
    withCourse();
    impact(1000, 4);
    impact(1500, 6);
    impact(2000, 8.4);  // 1.6 m before the line: not at the obstacle
    impact(2600, 12);   // 600 ms over the line: too short from the impact before
    EXPECT_EQ(kinds(), (std::vector<TyufImpactType>{imtNone, imtGallop, imtTakeOff, imtIgnoredGallopFlight,
                                                    imtIgnoredImpactFlight, imtFlight, imtLanding}));
    EXPECT_EQ(info->Data(5).StartTimeInMS, 1500);
    EXPECT_EQ(info->Data(5).DistanceToJumpMM, 4000);
}

TEST_F(Horse, ObstaclesOnlyWithACourse)
{
    for (bool course : {true, false}) {
        SCOPED_TRACE(course);
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetThreshold(&RyufCalculationThresholds::GallopMinImpact, 1.0);
        calc->SetThreshold(&RyufCalculationThresholds::GallopMinDurationMS, 30);
        calc->SetThreshold(&RyufCalculationThresholds::GallopMinThresholdMS, 50);
        calc->SetThreshold(&RyufCalculationThresholds::GallopMinDistObstacleMM, 1500);
        restart();
        if (course)
            withCourse();
        impact(1000, 4);
        impact(1500, 9); // 1 m from the line
        impact(2500, 12);
        EXPECT_EQ(info->Data(1).Type(), course ? imtImpactDuringFlight : imtGallop);
        EXPECT_EQ(kinds().back(), course ? imtLanding : imtImpact) << "a landing only after a flight";
        if (!course) {
            EXPECT_EQ(info->Data(3).Type(), imtGallop) << "no obstacle: the line means nothing";
        }
    }
}

TEST_F(Horse, ItemsGoIntoTheRecordAndStepsGoOnAfterReading)
{
    withCourse();
    impact(1000, 4);
    impact(1500, 7);
    impact(2500, 13);
    BinaryWriter w;
    info->writeToStream(w);
    const ByteBuffer bytes = w.take();
    ASSERT_EQ(bytes.size(), 4u + 24 * static_cast<std::size_t>(info->Count()));
    TyufEquestrianInfo back(calc.get());
    BinaryReader r(bytes);
    back.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    ASSERT_EQ(back.Count(), info->Count());
    EXPECT_EQ(back.Data(3).Type(), imtFlight);
    EXPECT_EQ(back.Data(3).DistanceToJumpMM, 3000);
    EXPECT_EQ(back.Data(0).MaxImpact, 3.0);
    BinaryWriter again;
    back.writeToStream(again);
    EXPECT_EQ(again.take(), bytes);

    TyufCalculationParam p = test::stepAt(5000, 8, 1, 0, 10);
    p.Impact = 2;
    back.ProcessTimeFrame(p); // no Init after reading: the impact to build is made here
    EXPECT_EQ(back.CurrentImpact().StartTimeInMS, 5000);

    ByteBuffer bad = bytes;
    bad[12] = 13; // the first item's kind
    BinaryReader rb(bad);
    EXPECT_THROW(back.ReadFromStream(rb, TyufTransponderData::cRecordVersion), EStreamError);
    EXPECT_EQ(back.Count(), info->Count());
}

} // namespace
} // namespace yuf
