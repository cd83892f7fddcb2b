// ETL load and distance: what a step adds and which steps count.

#include "analysis/engine/Calculation.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/load/ETLInfo.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

using test::stepAt;

TEST(ETLLoad, StepLoadAccelerationAndClock)
{
    // The sign of the acceleration matters: the two loads differ by 0.1, which equals 2 m/s² times
    // 5 m/s times 0.01 s.
    EXPECT_NEAR(TyufETLInfo::StepLoad(5, 2, 10), 0.153075, 1e-12);
    EXPECT_NEAR(TyufETLInfo::StepLoad(5, -2, 10), 0.053075, 1e-12);

    TyufETLInfo etl(nullptr);
    etl.Init();
    TyufCalculationParam p = stepAt(0, 5);
    p.Acceleration = 2;
    p.OnField = false; // counts off the field as well
    etl.ProcessTimeFrame(p);
    // The same step with the clock stopped adds neither load nor time, so both totals stay at
    // those of one 10 ms step.
    p.ClockIsRunning = false;
    etl.ProcessTimeFrame(p);
    EXPECT_NEAR(etl.TotalValue(), 0.153075, 1e-12);
    EXPECT_EQ(etl.TotalTimeInMS(), 10);
}

// The calculation keeps pointers to tp and def, and dist is built on the calculation. Members are
// destroyed in reverse order, so keep this declaration order.
struct DistanceFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;
    std::unique_ptr<TyufDistanceInfo> dist;

    void SetUp() override
    {
        tp.athleteMaxSpeed = 8; // high intensity above 5.6 m/s
        def.values.MaxValidSpeed = 12;
        // Lower than the configured 12, so the tests can tell which of the two limits applies.
        source->maxSpeed = 10;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        dist = std::make_unique<TyufDistanceInfo>(calc.get());
        dist->Init();
    }
};

TEST_F(DistanceFixture, ChainOfCountingSteps)
{
    EXPECT_EQ(dist->MaxSpeed(), 10);
    struct Step {
        TyufCalculationParam p;
        // Running total in mm after this step, not the step's own share.
        double totalAfter;
        const char* what;
    };
    // Had this position been kept, or the one before it, the step at 30 ms would add about 64 or
    // 70 mm instead of 0.
    TyufCalculationParam off = stepAt(10, 3, 0.05, 0);
    off.OnField = false;
    TyufCalculationParam tooFast = stepAt(60, 10, 0.15, 0);
    const Step steps[] = {
      {stepAt(0, 3, 0.00, 0), 0, "the first step has no previous position"},
      {stepAt(10, 3, 0.03, 0.04), 50, "a straight line of 5 cm"},
      {off, 50, "off the field: nothing"},
      {stepAt(30, 3, 0.10, 0.04), 50, "the first counting step after a gap adds 0"},
      {stepAt(40, 3, 1.10, 0.04), 50, "1 m in 10 ms is rejected"},
      {stepAt(50, 3, 1.11, 0.04), 60, "yet it became the previous position"},
      {tooFast, 60, "at the dataset's maximum speed nothing counts"},
      {stepAt(70, 3, 0.16, 0), 60, "and the chain starts again"},
      {stepAt(80, 3, 0.17, 0), 70, ""},
    };
    std::int32_t time = 0;
    for (const Step& s : steps) {
        dist->ProcessTimeFrame(s.p);
        EXPECT_NEAR(dist->TotalDistanceInMM(), s.totalAfter, 1e-9) << s.what;
        time = dist->TotalTimeInMS();
    }
    // Six steps of 10 ms count: 0, 10, 30, 50, 70 and 80. Those that open a chain add time
    // although they add no distance.
    EXPECT_EQ(time, 60) << "the rejected step's time is not counted";
}

TEST_F(DistanceFixture, HighIntensityPossessionAndSensorSpeed)
{
    ASSERT_DOUBLE_EQ(calc->Thresholds().SprintMinHIDSpeed, 5.6);
    // Opens the chain with 0 mm; the next two steps add 56 and 57 mm, unequal so that each sum
    // below shows which step went into it.
    dist->ProcessTimeFrame(stepAt(0, 5.6, 0, 0));
    TyufCalculationParam atThreshold = stepAt(10, 5.6, 0.056, 0);
    atThreshold.TeamHasPossession = true;
    dist->ProcessTimeFrame(atThreshold);
    dist->ProcessTimeFrame(stepAt(20, 5.7, 0.113, 0));
    EXPECT_NEAR(dist->TotalDistanceInMM(), 113, 1e-9);
    EXPECT_EQ(dist->HIDinMM(), 57) << "strictly above the threshold";
    EXPECT_EQ(dist->HIDTimeInMS(), 10);
    EXPECT_EQ(dist->DistancePossessionMM(), 56);

    // Switched on after Init and still effective: 2 m/s over 10 ms adds 20 mm to the 113.
    tp.sensorSpeed = true;
    TyufCalculationParam p = stepAt(30, 2, 50, 50); // far away, but the sensor's distance counts
    dist->ProcessTimeFrame(p);
    EXPECT_NEAR(dist->TotalDistanceInMM(), 133, 1e-9);
}

} // namespace
} // namespace yuf
