// Game-speed figures: the 100 ms slots, the best windows of the ten periods against a plain
// window-by-window search, the reference distances from the thread that owns the dataset, and
// the live ring of distances.

#include "analysis/engine/Calculation.h"
#include "analysis/gamespeed/MIPDistanceInfo.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "shared/db/Database.h"
#include "shared/dyna/DynaValue.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <random>

namespace yuf {
namespace {

using T = RyufCalculationThresholds;

struct GameSpeedFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;

    void SetUp() override
    {
        tp.sensorSpeed = true;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetThreshold(&T::MaxValidSpeed, 10.0);
        calc->SetThreshold(&T::SprintMinHIDSpeed, 1.5);
    }
    // One step with the device speed: a frame of 1000 ms makes the slot's distance the speed.
    static TyufCalculationParam step(std::int32_t t, double speed, double accel = 0)
    {
        TyufCalculationParam p = test::stepAt(t, speed, 0, 0, 1000);
        p.Acceleration = accel;
        return p;
    }
};

double round2(double v, int digits) { return RoundHalfAwayFromZero(v, digits).value_or(-1); }

TEST_F(GameSpeedFixture, SlotsAndTheWindowsOfTheFirstPeriod)
{
    calc->SetStartTimeInMS(1000);
    calc->SetEndTimeInMS(1000 + 5100);
    TyufMIPInfo mip(calc.get());
    ASSERT_TRUE(mip.Init());
    EXPECT_EQ(mip.ArrayCapacity(), 52);
    EXPECT_EQ(mip.LastIndex(), -1);
    EXPECT_EQ(mip.SprintMinHIDSpeed(), 1.5);

    mip.ProcessTimeFrame(step(900, 9));        // 100 ms before the start: nothing
    EXPECT_EQ(mip.LastIndex(), -1);
    mip.ProcessTimeFrame(step(901, 1, -0.5));  // less than 100 ms before: slot 0
    for (std::int32_t i = 1; i < 50; ++i)
        mip.ProcessTimeFrame(step(1000 + 100 * i + 50, 2, 0.25));
    mip.ProcessTimeFrame(step(1000 + 5000, 12, 1)); // faster than valid: the speed, no distance
    EXPECT_EQ(mip.Slot(0).Distance, 1);
    EXPECT_EQ(mip.Slot(0).Acceleration, -0.5);
    EXPECT_EQ(mip.Slot(50).Speed, 12);
    EXPECT_EQ(mip.Slot(50).Distance, 0);
    EXPECT_EQ(mip.LastIndex(), 50);

    // Slot 50 is the last written: no window of 50 slots lies before it.
    mip.Finalize();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(mip.GameSpeedResultDistance().GetValues(i), 0) << i;

    // Slot 51 makes two windows, 0..49 and 1..50; slot 51 itself lies in none.
    mip.ProcessTimeFrame(step(1000 + 5100, 3, 5));
    mip.Finalize();
    EXPECT_EQ(mip.GameSpeedResultDistance().GetValues(0), 1188.0) << "(1 + 49 x 2) m in 5 s, per minute";
    EXPECT_EQ(mip.GameSpeedResultHID().GetValues(0), 1176.0) << "49 x 2 m above 1.5 m/s";
    EXPECT_DOUBLE_EQ(mip.GameSpeedResultAccelDecel().GetValues(0), 0.265) << "(49 x 0.25 + 1) / 50";
    EXPECT_EQ(mip.GameSpeedResultDistance().GetValues(1), 0);

    // Far beyond the slots: they grow by whole blocks of 100 s.
    mip.ProcessTimeFrame(step(1000 + 120000, 1));
    EXPECT_EQ(mip.ArrayCapacity(), 52 + 2 * 1000);
    EXPECT_EQ(mip.LastIndex(), 1200);
}

TEST_F(GameSpeedFixture, WindowValuesRoundHalvesAwayFromZero)
{
    // 60 s windows (600 slots): the value is the distance itself, so 1.125 m is a tie.
    calc->SetStartTimeInMS(0);
    calc->SetEndTimeInMS(70000);
    TyufMIPInfo mip(calc.get());
    ASSERT_TRUE(mip.Init());
    for (std::int32_t i = 0; i <= 700; ++i)
        mip.ProcessTimeFrame(step(100 * i, i < 9 ? 0.125 : 0, i < 5 ? 3.125 / 5 : 0));
    mip.Finalize();
    EXPECT_DOUBLE_EQ(mip.GameSpeedResultDistance().GetValues(4), 1.13);
    EXPECT_DOUBLE_EQ(mip.GameSpeedResultDistance().GetValues(0), 13.5) << "1.125 m in 5 s";
    EXPECT_DOUBLE_EQ(mip.GameSpeedResultAccelDecel().GetValues(0), 0.063) << "3.125 / 50 = 0.0625";
    EXPECT_EQ(mip.GameSpeedResultHID().GetValues(4), 0) << "never above 1.5 m/s";
}

TEST_F(GameSpeedFixture, BestWindowsEqualAPlainSearchOverRandomSlots)
{
    // Distances in eighths of a metre and accelerations in sixteenths, so that the plain sums
    // below are exact and many results lie exactly on a rounding edge.
    constexpr std::int32_t cSlots = 6300;
    calc->SetStartTimeInMS(-2000);
    calc->SetEndTimeInMS(-2000 + 100 * (cSlots - 1));
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> eighths(0, 79), sixteenths(-96, 96);
        std::vector<double> speed(cSlots), accel(cSlots);
        for (std::int32_t i = 0; i < cSlots; ++i) {
            // long stretches of one value make equal windows and exact ties likely
            const bool repeat = i > 0 && random() % 4 != 0;
            speed[i] = repeat ? speed[i - 1] : eighths(random) / 8.0;
            accel[i] = repeat ? accel[i - 1] : sixteenths(random) / 16.0;
        }
        TyufMIPInfo mip(calc.get());
        ASSERT_TRUE(mip.Init());
        for (std::int32_t i = 0; i < cSlots; ++i)
            mip.ProcessTimeFrame(step(-2000 + 100 * i + 30, speed[i], accel[i]));
        mip.Finalize();

        const std::int32_t last = cSlots - 1;
        for (int k = 0; k < 10; ++k) {
            const std::int32_t period = cGameSpeedPeriodesMS[static_cast<std::size_t>(k)];
            const std::int32_t w = period / 100;
            double bestD = 0, bestH = 0, bestA = 0;
            for (std::int32_t s = 0; last - w > 0 && s <= last - w; ++s) {
                double d = 0, h = 0, a = 0;
                for (std::int32_t j = s; j < s + w; ++j) {
                    d += speed[j];
                    h += speed[j] > 1.5 ? speed[j] : 0;
                    a += std::fabs(accel[j]);
                }
                bestD = std::max(bestD, d);
                bestH = std::max(bestH, h);
                bestA = std::max(bestA, a);
            }
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " period " << period);
            EXPECT_EQ(mip.GameSpeedResultDistance().GetValues(k), round2(bestD / (period / 60000.0), 2));
            EXPECT_EQ(mip.GameSpeedResultHID().GetValues(k), round2(bestH / (period / 60000.0), 2));
            EXPECT_EQ(mip.GameSpeedResultAccelDecel().GetValues(k), round2(bestA / w, 3));
            if (w >= last) {
                EXPECT_EQ(mip.GameSpeedResultDistance().GetValues(k), 0) << "no whole window before the last slot";
            }
        }
    }
}

TEST_F(GameSpeedFixture, ReferenceDistancesComeFromTheOwnerThread)
{
    TyufDatabase database(nullptr, QStringLiteral("reference test"));
    source->referenceRow = std::array<double, 10>{100, 100, 100, 100, 100, 50, 50, 50, 50, 50};
    calc->SetStartTimeInMS(0);
    calc->SetEndTimeInMS(60000);

    // Neither without a database nor without a player id.
    tp.playerID = 12;
    TyufMIPInfo noDatabase(calc.get());
    noDatabase.Init();
    source->database = &database;
    tp.playerID = 0;
    TyufMIPInfo noPlayer(calc.get());
    noPlayer.Init();
    EXPECT_EQ(source->referenceReads, 0);
    EXPECT_FALSE(noDatabase.GameSpeedResultDistance().ReferenceValuesLoaded());
    EXPECT_FALSE(noPlayer.GameSpeedResultDistance().ReferenceValuesLoaded());

    // Initialised on the owner thread: read at once.
    tp.playerID = 12;
    TyufMIPInfo owner(calc.get());
    owner.Init();
    EXPECT_EQ(source->referenceReads, 1);
    EXPECT_TRUE(owner.GameSpeedResultDistance().ReferenceValuesLoaded());
    EXPECT_EQ(owner.GameSpeedResultDistance().GetReferenceValue(9), 50);

    // On another thread: the request waits for the owner thread and nobody waits for it; the
    // answer is taken over at the next step ...
    source->ownerThread = false;
    TyufMIPInfo first(calc.get());
    first.Init();
    EXPECT_EQ(source->queued.size(), 1u);
    EXPECT_EQ(source->referenceReads, 1) << "nothing is read off the owner thread";
    first.ProcessTimeFrame(step(0, 2));
    EXPECT_FALSE(first.GameSpeedResultDistance().ReferenceValuesLoaded());
    source->RunQueued();
    EXPECT_EQ(source->referenceReads, 2);
    first.ProcessTimeFrame(step(100, 2));
    EXPECT_TRUE(first.GameSpeedResultDistance().ReferenceValuesLoaded());
    EXPECT_EQ(first.GameSpeedResultDistance().GetReferenceValue(0), 100);
    // ... or when the figure is finalised: 0.2 m a slot (120 m/min) against 100 m/min up to 60 s.
    TyufMIPInfo late(calc.get());
    late.Init();
    for (std::int32_t t = 0; t <= 60100; t += 100)
        late.ProcessTimeFrame(step(t, 0.2));
    EXPECT_FALSE(late.GameSpeedResultDistance().ReferenceValuesLoaded());
    source->RunQueued();
    late.Finalize();
    EXPECT_TRUE(late.GameSpeedResultDistance().ReferenceValuesLoaded());
    EXPECT_EQ(late.GameSpeedResultDistance().GetValues(4), 120);
    EXPECT_DOUBLE_EQ(late.GameSpeedResultDistance().PeakOutput(), 120.0);

    // An athlete without a row: answered, nothing loaded.
    source->ownerThread = true;
    source->referenceRow.reset();
    TyufMIPInfo none(calc.get());
    none.Init();
    EXPECT_FALSE(none.GameSpeedResultDistance().ReferenceValuesLoaded());

    // A figure prepared from another takes its references without asking.
    TyufMIPInfo copy(calc.get());
    const int reads = source->referenceReads;
    copy.Init(owner);
    EXPECT_EQ(source->referenceReads, reads);
    EXPECT_TRUE(copy.GameSpeedResultDistance().ReferenceValuesLoaded());
    EXPECT_EQ(copy.GameSpeedResultDistance().GetReferenceValue(5), 50);
}

TEST_F(GameSpeedFixture, LiveWindowsAndTheirReads)
{
    calc->SetStartTimeInMS(0);
    TyufMIPDistanceInfo live(calc.get());
    ASSERT_TRUE(live.Init());
    // 1 m per slot for 5 s, then 0.5 m: the 5 s window holds 50 m, then less.
    std::int32_t t = 0;
    for (; t < 5000; t += 100) {
        TyufCalculationParam p = step(t, 2);
        p.Distance = 1000;
        live.ProcessTimeFrame(p);
    }
    for (; t < 6000; t += 100) {
        TyufCalculationParam p = step(t, 2);
        p.Distance = 500;
        live.ProcessTimeFrame(p);
    }
    // The slot being filled has not entered the windows yet: 1 m x 50 slots was the best.
    EXPECT_EQ(live.GetValue(0), 50);
    EXPECT_EQ(live.GetValue(0), 50 - 9 * 0.5) << "read again: the current window";
    EXPECT_EQ(live.GetValue(9), 50 + 9 * 0.5);
    EXPECT_THROW(live.GetValue(10), std::out_of_range);

    // Faster than valid with the device speed: no distance.
    TyufCalculationParam fast = step(t, 11);
    fast.Distance = 1100;
    live.ProcessTimeFrame(fast);
    live.ProcessTimeFrame(step(t + 100, 0));
    EXPECT_EQ(live.DistanceIndexValue(t / 100), 0);
}

TEST_F(GameSpeedFixture, LiveRingKeepsTenMinuteWindowsWholeAcrossEveryWrap)
{
    calc->SetStartTimeInMS(30000);
    TyufMIPDistanceInfo live(calc.get());
    ASSERT_TRUE(live.Init());
    EXPECT_EQ(live.WriteIndex(), 300);
    // 125 mm every 100 ms for 25 minutes: every full 10-minute window holds 750 m, whatever the
    // ring's position.
    double lowest = 1e9;
    for (std::int32_t t = 30000; t < 30000 + 1500000; t += 100) {
        TyufCalculationParam p = step(t, 1.25);
        p.Distance = 125;
        live.ProcessTimeFrame(p);
        if (t % 1000 == 0 && t >= 30000 + 601000)
            lowest = std::min(lowest, live.GetValue(9));
        else if (t % 1000 == 0)
            live.GetValue(9);
    }
    EXPECT_EQ(lowest, 750);
    EXPECT_EQ(live.GetValue(0), 6.25);
}

} // namespace
} // namespace yuf
