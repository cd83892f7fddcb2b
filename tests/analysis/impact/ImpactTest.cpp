// Impacts, turning load and joint load: how the impact signal is cut into impacts, how direction
// changes are weighted by speed and sharpness, and which calculations get joint loads.

#include "analysis/engine/Calculation.h"
#include "analysis/impact/AngularVelocity.h"
#include "analysis/impact/BiomechanicalLoad.h"
#include "analysis/impact/ImpactInfo.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace yuf {
namespace {

using test::stepAt;
constexpr double pi = std::numbers::pi;

struct ImpactFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;

    void SetUp() override
    {
        def.impactCategories.Add(1, 3.5, 10, 0, 0, QStringLiteral("hard"), 0, true);
        def.impactCategories.Add(2, 4.5, 10, 0, 0, QStringLiteral("harder"), 0, true);
        def.values.MaxValidSpeed = 10;
        def.values.MaxValidAccel = 6;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetTimeFrame(10);
    }
    // Steps of 10 ms from t0 + 10 with the given signal values; the speed is the step's number.
    static void signal(TyufImpactInfo& f, std::initializer_list<double> values, std::int32_t t0 = 0)
    {
        std::int32_t t = t0;
        for (double v : values) {
            t += 10;
            TyufCalculationParam p = stepAt(t, t / 10.0);
            p.Impact = v;
            f.ProcessTimeFrame(p);
        }
    }
};

TEST_F(ImpactFixture, ImpactsNeedASpanAboveOneAndATroughBelowTwo)
{
    TyufImpactInfo f(calc.get());
    ASSERT_TRUE(f.Init());
    // t=10: 1 -> 2 -> 1.5, flat: span exactly 1.0, no impact; the flat step counts as falling, so
    // t=50 starts a new rise from the trough 1.5: up to 4, down to 1.8, a rise from below 2: an
    // impact (50..70). t=80: up to 5, down to exactly 2.0: the next rise does not finish it.
    // t=110: 2.5 down to 1.0 and a rise: an impact (110..120).
    signal(f, {1.0, 2.0, 1.5, 1.5, 2.5, 4.0, 1.8, 3.0, 5.0, 2.0, 2.5, 1.0, 1.5});
    ASSERT_EQ(f.Count(), 2);
    const RyufImpact a = f.GetImpact(0), b = f.GetImpact(1);
    EXPECT_EQ(a.StartTimeInMS, 50);
    EXPECT_EQ(a.EndTimeInMS, 70);
    EXPECT_EQ(a.MaxImpact, 4.0);
    EXPECT_EQ(a.MinImpact, 1.5) << "the trough before the rise";
    EXPECT_EQ(a.MinSpeed, 5);
    EXPECT_EQ(a.MaxSpeed, 7);
    EXPECT_EQ(a.Category, 1) << "4.0 reached the first category only";
    EXPECT_EQ(b.StartTimeInMS, 110);
    EXPECT_EQ(b.EndTimeInMS, 120);
    EXPECT_EQ(b.MaxImpact, 2.5);
    EXPECT_EQ(b.MinImpact, 1.0);
    EXPECT_EQ(b.MinSpeed, 11);
    EXPECT_EQ(b.MaxSpeed, 12);
    EXPECT_EQ(b.Category, 0);

    // The first rise after Init opens with the current value as its trough, not the 0 before it.
    ASSERT_TRUE(f.Init());
    signal(f, {1.5, 2.8, 1.9, 3.0});
    ASSERT_EQ(f.Count(), 1);
    EXPECT_EQ(f.GetImpact(0).MinImpact, 1.5);
    EXPECT_EQ(f.GetImpact(0).StartTimeInMS, 10);
}

TEST_F(ImpactFixture, ReadImpactsTakeFurtherStepsWithoutInit)
{
    TyufImpactInfo f(calc.get());
    ASSERT_TRUE(f.Init());
    signal(f, {1.5, 2.8, 1.9, 3.0});
    BinaryWriter w;
    f.writeToStream(w);
    EXPECT_EQ(w.buffer().size(), 4u + 52u);

    TyufImpactInfo read(calc.get());
    BinaryReader r(w.buffer());
    read.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.GetImpact(0).MaxImpact, 2.8);
    // No entry is open after reading: the first step opens one.
    signal(read, {0.5, 1.0, 2.5, 1.0, 1.2}, 1000);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.GetImpact(1).StartTimeInMS, 1010);
    EXPECT_EQ(read.GetImpact(1).MaxImpact, 2.5);

    BinaryWriter cut;
    cut.i32(2);
    cut.bytes(std::span<const std::uint8_t>(w.buffer().data() + 4, 52));
    BinaryReader short_(cut.buffer());
    EXPECT_THROW(read.ReadFromStream(short_, TyufTransponderData::cRecordVersion), EStreamError);
}

TEST(TurningLoad, DirectionChangeUnwrapsAroundTheOldestDirection)
{
    const double e = 2 * pi;
    const struct {
        std::array<double, 6> ring;
        std::int32_t oldest;
        double change;
    } cases[] = {
      {{0, 0, 0, 0, 0, pi / 2}, 0, pi / 10},
      {{6.2, 6.2, 6.2, 6.2, 6.2, 0.1}, 0, (0.1 + e - 6.2) / 5},   // oldest past pi: small angles move up
      {{0.1, 0.1, 0.1, 0.1, 0.1, 6.2}, 0, (6.2 - e - 0.1) / 5},   // oldest below pi: large angles move down
      {{pi / 2, 0, 0, 0, 0, 0}, 1, pi / 10},                       // the ring starts at its index
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TyufAngularVelocity::DirectionChange(c.ring, c.oldest), c.change, 1e-12);
}

TEST_F(ImpactFixture, TurningLoadIsWeightedBySpeedAndSharpness)
{
    TyufAngularVelocity f(calc.get());
    ASSERT_TRUE(f.Init());
    const struct {
        double x, y, speed;
        double accel = 0;
        bool valid = true;
    } steps[] = {
      {0, 0, 0.5},            // no previous position
      {1, 0, 0.5},            // slow: every direction of the ring is east
      {2, 0, 3},              // straight on: no load
      {2, 1, 3},              // north: change pi/10, theta 8 pi: last column, speed row 1
      {2, 2, 9, 6},           // acceleration at the limit: ignored
      {2, 3, 10},             // speed at the limit: ignored
      {50, 50, 3, 0, false},  // no position
      {2, 4, 9},              // after no position: nothing
      {2, 5, 9},              // north again: change pi/10 at 9 m/s: last row
      {2, 6, 0.5},            // slow: every direction north
      {3, 6, 3},              // east: change -pi/10, to the left
    };
    std::int32_t t = 0;
    for (const auto& s : steps) {
        TyufCalculationParam p = stepAt(t += 10, s.speed, s.x, s.y);
        p.Acceleration = s.accel;
        p.Pos.OnField = s.valid;
        f.ProcessTimeFrame(p);
    }
    const double theta = 8 * pi;
    const double slow = 26 * std::sqrt(theta * theta + 9) * 0.4;
    const double fast = 65 * std::sqrt(theta * theta + 81) * 0.4;
    EXPECT_NEAR(f.ValueRight(), slow + fast, 1e-9);
    EXPECT_NEAR(f.ValueLeft(), slow, 1e-9);
    EXPECT_NEAR(f.ValueTotal(), 2 * slow + fast, 1e-9);

    // A slight turn falls in the middle columns: a change of d over five directions is theta 16 d.
    ASSERT_TRUE(f.Init());
    const double d = std::atan2(0.3, 1); // theta 4.66: column 2
    t = 0;
    for (auto [x, y, v] : {std::tuple{0.0, 0.0, 0.5}, {1.0, 0.0, 0.5}, {2.0, 0.3, 5.0}}) {
        f.ProcessTimeFrame(stepAt(t += 10, v, x, y));
    }
    const double th = 16 * d;
    ASSERT_EQ(static_cast<int>(th / 1.8), 2);
    EXPECT_NEAR(f.ValueRight(), 21 * std::sqrt(th * th + 25) * 0.4, 1e-9) << "row 2, column 2";
}

TEST(JointLoad, OnlyWithMoreThanElevenIMUValues)
{
    for (std::int32_t imu : {0, 11, 12}) {
        test::FakeTransponder tp;
        test::TestAnalyzeDef def;
        auto source = std::make_shared<test::FakeSource>();
        source->imuValues = imu;
        TyufCalculation calc(&tp, source, &def, nullptr, false);
        if (imu <= 11) {
            EXPECT_EQ(calc.JointLoad(0), nullptr) << imu;
            continue;
        }
        for (std::int32_t joint = 0; joint < 4; ++joint) {
            ASSERT_NE(calc.JointLoad(joint), nullptr);
            EXPECT_EQ(calc.JointLoad(joint)->IMUIndexes(),
                      (std::vector<std::int32_t>{joint * 3, joint * 3 + 1, joint * 3 + 2}));
        }
        EXPECT_EQ(calc.JointLoad(4), nullptr);
    }
}

} // namespace
} // namespace yuf
