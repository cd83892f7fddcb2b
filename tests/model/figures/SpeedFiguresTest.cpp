// Speed, acceleration and distance figures of a transponder: the spike test and step limits, the
// 50 ms position grid with its full-window division, sensor speed, acceleration windows,
// interpolated distances and index readers, event counts, frequency and raw-window statistics.

#include "model/field/Field.h"
#include "model/transponder/SpeedFigures.h"
#include "model/transponder/TransponderData.h"

#include "FigureFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace yuf {
namespace {

using test::FigureDataset;

RyufCalculatedPosition spikes(std::int32_t low, std::int32_t high)
{
    RyufCalculatedPosition p;
    p.SpikeLow = low;
    p.SpikeHigh = high;
    p.OnField = true;
    return p;
}

TEST(SpeedSteps, PairTestOnSpikeBoundaries)
{
    struct Case {
        std::int32_t pLow, pHigh, qLow, qHigh;
        bool used;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},  {3, 4, 4, 5, true},   {5, 0, 0, 3, true},
        {0, 5, 0, 9, false}, {0, 0, 7, 7, false},  {0, 5, 0, 7, true}, // H with q.SpikeLow = 0
        {4, 9, 6, 0, false}, {4, 0, 6, 9, true},                      // L with p.SpikeHigh = 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeedPairUsable(spikes(c.pLow, c.pHigh), spikes(c.qLow, c.qHigh)), c.used)
            << c.pLow << "," << c.pHigh << " -> " << c.qLow << "," << c.qHigh;
}

TEST(SpeedSteps, StepLimitsOfAthleteAndBall)
{
    struct Case {
        double d;
        bool ball;
        double added;
        bool used;
    };
    const Case cases[] = {
        {0.4, false, 0.4, true}, {0.7, false, 0.5, true}, {0.99, false, 0.5, true}, {1.0, false, 0, false},
        {1.2, false, 0, false},  {1.9, true, 1.9, true},  {2.0, true, 0, false},     {0.5, false, 0.5, true},
    };
    for (const Case& c : cases) {
        bool used = !c.used;
        // 0.5 m is the largest plausible step at 10 m/s: exactly 0.5 is capped to 0.5.
        EXPECT_DOUBLE_EQ(SpeedStepAdded(c.d, c.ball, 10, used), c.added) << c.d << " ball " << c.ball;
        EXPECT_EQ(used, c.used) << c.d << " ball " << c.ball;
    }
}

// A transponder whose last-known positions walk along X: one sample every 50 ms, steps given in
// metres (the first sample at X = 1 m, Y = 5 m).
class SpeedFigures : public testing::Test {
protected:
    std::unique_ptr<TyufTransponderData> walk(const std::vector<double>& steps, std::int32_t interval = 50)
    {
        ds.positionAlgorithm = posLastKnown;
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(3);
        tp->SetSpeedFrameInterval(500);
        tp->SetAccelFrameInterval(500);
        double x = 1.0;
        std::int32_t t = 0;
        tp->appendSample(t, static_cast<std::int32_t>(std::lround(x * 1000)), 5000, 0, 1, 0, 0, 0, 0);
        for (double s : steps) {
            x += s;
            t += interval;
            tp->appendSample(t, static_cast<std::int32_t>(std::lround(x * 1000)), 5000, 0, 1, 0, 0, 0, 0);
        }
        ds.duration = t;
        return tp;
    }

    FigureDataset ds;
};

TEST_F(SpeedFigures, GridSpeedDividesByTheFullWindowAlsoAtTheSessionStart)
{
    ds.maxSpeed = 10;
    auto tp = walk(std::vector<double>(80, 0.2)); // 4 m/s for 4 s
    bool valid = false;
    EXPECT_NEAR(tp->calcSpeed(2000, valid, 0), 4.0, 1e-9);
    EXPECT_TRUE(valid);
    // Frame 500 at t = 300: positions 0..800 ms (3.2 m), divided by 1.0 s, not by 0.8 s.
    EXPECT_NEAR(tp->calcSpeed(300, valid, 500), 3.2, 1e-9);
    EXPECT_TRUE(valid);
    // The same at the session's end: the window 3400..3999 holds eleven steps (the last known
    // position at 3999 ms is the one of 3950 ms): 2.2 m, divided by 1.0 s.
    EXPECT_NEAR(tp->calcSpeed(3900, valid, 500), 2.2, 1e-9);
    // calcSpeed (t, frame) drops the validity; the analysis asks with 950 ms.
    EXPECT_NEAR(tp->calcSpeed(2000, 950), 4.0, 1e-9);
}

TEST_F(SpeedFigures, StepLimitsAndMaximumThroughThePositionGrid)
{
    ds.maxSpeed = 10;
    // 0.4 m steps (8 m/s) with one 0.7 m step at 1000 ms: the 0.7 m step adds 0.5 m.
    std::vector<double> steps(40, 0.4);
    steps[19] = 0.7;
    auto tp = walk(steps);
    bool valid = false;
    EXPECT_NEAR(tp->calcSpeed(1000, valid, 500), (19 * 0.4 + 0.5) / 1.0, 1e-9);
    EXPECT_TRUE(valid);

    // A 1.2 m jump adds nothing; with every step too long the speed is invalid.
    std::vector<double> jumps(40, 1.2);
    auto far = walk(jumps);
    EXPECT_DOUBLE_EQ(far->calcSpeed(1000, valid, 500), 0);
    EXPECT_FALSE(valid);

    // Steps of 0.45 m and 0.3 m in turn give 7.5 m/s at MaxSpeed 10; with MaxSpeed 8 the 0.45 m
    // steps are capped at 0.4 m: 7.0 m/s.
    std::vector<double> mixed;
    for (int i = 0; i < 20; ++i) {
        mixed.push_back(0.45);
        mixed.push_back(0.3);
    }
    auto fast = walk(mixed);
    EXPECT_NEAR(fast->calcSpeed(1000, valid, 500), 7.5, 1e-9);
    ds.maxSpeed = 8;
    EXPECT_NEAR(fast->calcSpeed(1000, valid, 500), 7.0, 1e-9);
    EXPECT_TRUE(valid);
    // Without the pair test and limits (calcSpeedNoMax) the full 7.5 m/s counts.
    EXPECT_NEAR(fast->calcSpeedNoMax(1000, valid, 500), 7.5, 1e-9);
    EXPECT_TRUE(valid);
}

TEST_F(SpeedFigures, AWindowOfCappedStepsGivesTheMaximum)
{
    // Every step capped: the sum reaches the maximum only up to rounding (13 x 0.05 added twenty
    // times is 13.000000000000004 m in 1 s).
    for (std::int32_t maxSpeed = 5; maxSpeed <= 30; ++maxSpeed)
        for (std::int32_t frame = 100; frame <= 1000; frame += 50) {
            double sum = 0;
            for (std::int32_t k = 0; k < 2 * frame / 50; ++k)
                sum += maxSpeed * 50 / 1000.0;
            bool valid = false;
            const double speed = WindowSpeed(sum, frame, false, maxSpeed, true, valid);
            EXPECT_NEAR(speed, maxSpeed, 1e-12 * maxSpeed) << maxSpeed << " " << frame;
            EXPECT_LE(speed, maxSpeed) << "never above the maximum";
            EXPECT_TRUE(valid) << maxSpeed << " " << frame;
            // beyond the rounding: too fast
            EXPECT_EQ(WindowSpeed(sum * 1.0001, frame, false, maxSpeed, true, valid), 0);
            EXPECT_FALSE(valid);
        }
    ds.maxSpeed = 13;
    auto tp = walk(std::vector<double>(40, 1.0));
    bool valid = false;
    EXPECT_EQ(tp->calcSpeed(1000, valid, 500), 13.0);
    EXPECT_TRUE(valid);
}

TEST_F(SpeedFigures, BallTakesStepsBelowTwoMetresAndIsNotCutAtTheMaximum)
{
    ds.maxSpeed = 10;
    auto ball = walk(std::vector<double>(40, 1.9));
    ball->SetRole(roleBall);
    bool valid = false;
    EXPECT_NEAR(ball->calcSpeed(1000, valid, 500), 38.0, 1e-9); // 20 steps of 1.9 m in 1 s
    EXPECT_TRUE(valid);                                         // above MaxSpeed, still valid

    auto tooFar = walk(std::vector<double>(40, 2.0));
    tooFar->SetRole(roleBall);
    EXPECT_DOUBLE_EQ(tooFar->calcSpeed(1000, valid, 500), 0);
    EXPECT_FALSE(valid);

    // Two positions 38 m apart over 1 s: above the maximum of 30 m/s an athlete gets 0 (invalid),
    // the ball keeps its speed.
    ds.maxSpeed = 30;
    auto athlete = walk(std::vector<double>(40, 1.9));
    EXPECT_DOUBLE_EQ(athlete->calcSpeedOld(1000, valid, 500), 0);
    EXPECT_FALSE(valid);
    EXPECT_NEAR(ball->calcSpeedOld(1000, valid, 500), 38.0, 1e-9);
    EXPECT_TRUE(valid);
}

TEST_F(SpeedFigures, SensorSpeedOnlyForTheSpeedNotForTheThreeDimensionalOne)
{
    ds.maxSpeed = 10;
    ds.positionAlgorithm = posLastKnown;
    auto tp = std::make_unique<TyufTransponderData>(&ds, false);
    tp->SetSpeedFrameInterval(500);
    for (std::int32_t i = 0; i <= 40; ++i)
        tp->appendSample(i * 50, 1000 + i * 100, 5000, 0, 1, 0, 0, 6500, 0); // 2 m/s by position
    ds.duration = 2000;
    tp->SetUseSensorSpeed(true);
    bool valid = false;
    EXPECT_NEAR(tp->calcSpeed(1000, valid, 0), 6.5, 1e-9);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(tp->calcSpeed3D(1000, 0), 2.0, 1e-9);
    tp->SetUseSensorSpeed(false);
    EXPECT_NEAR(tp->calcSpeed(1000, valid, 0), 2.0, 1e-9);
    // The two-position speed agrees on a straight walk.
    EXPECT_NEAR(tp->calcSpeedOld(1000, valid, 500), 2.0, 1e-9);
    EXPECT_TRUE(valid);
}

TEST_F(SpeedFigures, AccelerationUsesTheShiftedWindowAndTheFullDivisor)
{
    ds.maxSpeed = 15;
    // Speed rising by 0.1 m/s every 50 ms: x steps 0.005, 0.010, ...
    std::vector<double> steps;
    for (int i = 1; i <= 80; ++i)
        steps.push_back(0.005 * i);
    auto tp = walk(steps);
    bool v1 = false, v2 = false;
    const double s0 = tp->calcSpeed(0, v1, 0);
    const double s500 = tp->calcSpeed(500, v2, 0);
    ASSERT_TRUE(v1 && v2);
    // t = 100 with f = 500: speeds at 0 and 500, divided by 1.0 s.
    EXPECT_NEAR(tp->calcAcceleration(100), (s500 - s0) / 1.0, 1e-9);
    // Mid-session: speeds at t - 500 and t + 500.
    EXPECT_NEAR(tp->calcAcceleration(2000), (tp->calcSpeed(2500, 0) - tp->calcSpeed(1500, 0)) / 1.0, 1e-9);
    EXPECT_NEAR(tp->calcAcceleration(2000), 2.0, 1e-9);
    // At the end (last sample 4000): speeds at 3500 and 4000.
    EXPECT_NEAR(tp->calcAcceleration(3900), (tp->calcSpeed(4000, 0) - tp->calcSpeed(3500, 0)) / 1.0, 1e-9);
    // A frame longer than the recording gives 0.
    tp->SetAccelFrameInterval(5000);
    EXPECT_DOUBLE_EQ(tp->calcAcceleration(2000), 0);
}

// A transponder with 100 slots in its index, computed up to 5000 ms.
class IndexFigures : public testing::Test {
protected:
    void SetUp() override
    {
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->growSampleIdx10HzTo(100);
        tp->SetLiveUpdateTimestamp(5000);
        ds.duration = 5000;
    }
    FigureDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
};

TEST_F(IndexFigures, DistanceIsInterpolatedInsideTheSlots)
{
    for (int n = 0; n < 100; ++n)
        tp->Sample10Hz(n).CumDistanceInMM = n * 100;
    tp->Sample10Hz(12).CumDistanceInMM = 1000;
    tp->Sample10Hz(13).CumDistanceInMM = 2000;
    tp->Sample10Hz(14).CumDistanceInMM = 4000;
    EXPECT_DOUBLE_EQ(tp->calcDistance(1250, 1250), 0);
    EXPECT_DOUBLE_EQ(tp->calcDistance(1250, 1375), ((2000 + 0.75 * 2000) - (1000 + 0.5 * 1000)) / 1000);
    EXPECT_DOUBLE_EQ(tp->calcDistance(1200, 1400), 3.0); // whole slots
    EXPECT_DOUBLE_EQ(tp->calcDistance(1400, 1200), 0);   // reversed
    // indexDistance takes whole slots without interpolation.
    EXPECT_DOUBLE_EQ(tp->indexDistance(1250, 1375), 1.0);
    // Past the computed slots (more than a second ahead) there is no slot for the start.
    EXPECT_DOUBLE_EQ(tp->calcDistance(6100, 6200), 0);
    EXPECT_DOUBLE_EQ(tp->indexDistance(6100, 6200), 0);
    // calcSpeed2 at 2500 with frame 500: (C(30) - C(20)) over 1 s.
    tp->SetSpeedFrameInterval(500);
    EXPECT_DOUBLE_EQ(tp->calcSpeed2(2500, 0), (3000.0 - 2000.0) / 1000.0);
}

TEST_F(IndexFigures, IndexSpeedAccelerationHeartRateAndMaxima)
{
    ds.maxSpeed = 10;
    tp->Sample10Hz(20).FSpeedMMS = 3000;
    tp->Sample10Hz(21).FSpeedMMS = 5000;
    tp->Sample10Hz(20).FAcceleration = -1000;
    tp->Sample10Hz(21).FAcceleration = 1000;
    EXPECT_DOUBLE_EQ(tp->indexSpeed(2000), 3.0);
    EXPECT_DOUBLE_EQ(tp->indexSpeed(2025), 3.5);
    EXPECT_DOUBLE_EQ(tp->indexAcceleration(2050), 0.0);
    // The slot of the live update time has no computed successor: no interpolation.
    tp->Sample10Hz(49).FSpeedMMS = 2000;
    EXPECT_DOUBLE_EQ(tp->indexSpeed(4950), 2.0);
    // An invalidated slot reads 0.
    tp->Sample10Hz(21).SetInvalidated(true);
    EXPECT_DOUBLE_EQ(tp->indexSpeed(2100), 0.0);
    tp->Sample10Hz(21).SetInvalidated(false);

    // Maximum: index speeds at or above MaxSpeed are skipped except in the first slot.
    tp->Sample10Hz(30).FSpeedMMS = 12000;
    tp->Sample10Hz(31).FSpeedMMS = 4000;
    tp->Sample10Hz(32).FSpeedMMS = 11000;
    tp->Sample10Hz(33).FSpeedMMS = 6000;
    EXPECT_DOUBLE_EQ(tp->indexMaxSpeed(3000, 3300), 12.0);
    EXPECT_DOUBLE_EQ(tp->indexMaxSpeed(3100, 3300), 6.0);
    EXPECT_DOUBLE_EQ(tp->indexMaxSpeedRange(31, 33), 11.0);
    EXPECT_DOUBLE_EQ(tp->indexMaxSpeedRange(33, 31), 0.0);
    // With a sprint analysis the sprints' maximum in range wins.
    ds.events.withSprints = true;
    ds.events.sprints = {{3100, 3400, 1, 7.5, 3.0, 0, 1000, true}, {9000, 9100, 1, 9.5, 2.0, 0, 0, true}};
    EXPECT_DOUBLE_EQ(tp->indexMaxSpeed(3000, 3300), 7.5);

    tp->Sample10Hz(40).FHeartbeat = 15050; // 150.5 -> 150 (halves to even)
    tp->Sample10Hz(41).FHeartbeat = 15150; // 151.5 -> 152
    EXPECT_DOUBLE_EQ(tp->indexHeartbeat(4050), 150.5);
    EXPECT_EQ(tp->indexMaxHeartbeat(4000, 4100), 152);
    EXPECT_EQ(tp->indexMaxHeartbeat(4000, 4000), 150);
    EXPECT_EQ(tp->indexMaxHeartbeat(-1, 4000), 0);
}

TEST_F(IndexFigures, CountsPerCategoryFromTheEngine)
{
    std::vector<std::int32_t> list{9, 9};
    // Without the engine's sprint analysis: the list is sized, every count 0.
    EXPECT_EQ(tp->calcNumberSprintsPerCategory(list, 0, 10000, 0), 0);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 0, 0, 0, 0}));

    ds.events.withSprints = true;
    ds.events.sprints = {
        {1000, 2000, 1, 7.0, 3.0, 0, 2500, true}, {3000, 4000, 3, 8.0, 5.0, 0, 1500, true},
        {5000, 6000, 7, 9.0, 4.0, 0, 100, true},  {10000, 11000, 2, 9.0, 4.0, 0, 100, true},
        {12000, 13000, 2, 9.0, 4.0, 0, 100, true},
    };
    // 4 sprint categories: 5 entries; category 7 is not counted; both range ends included.
    EXPECT_EQ(tp->calcNumberSprintsPerCategory(list, 1000, 10000, 0), 3);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 1, 1, 0}));
    EXPECT_EQ(tp->calcNumberSprintsPerCategory(list, 1000, 10000, 2), 2);
    EXPECT_EQ(tp->calcNumberSprints(1000, 10000, 0), 4); // the plain count has no upper bound
    EXPECT_DOUBLE_EQ(tp->calcHIDinM(1000, 4000), 4.0);
    EXPECT_DOUBLE_EQ(tp->calcAvgMaxAccAction(1000, 4000), 4.0);
    EXPECT_DOUBLE_EQ(tp->calcAvgMaxAccAction(20000, 30000), 0.0);

    ds.events.withAccel = true;
    ds.events.accelerations = {{100, 0}, {200, 1}, {300, 3}, {400, 2}};
    ds.events.decelerations = {{100, 1}, {5000, 1}};
    // 3 acceleration categories: entries 0..3; category 0 is below the minimum, 400 out of range.
    EXPECT_EQ(tp->calcNumberAccelPerCategory(list, 0, 350, 1), 2);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(tp->calcNumberAccelerations(0, 400, 1), 3);
    EXPECT_EQ(tp->calcNumberDecelPerCategory(list, 0, 5000, 0), 2);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 2, 0}));
    EXPECT_EQ(tp->calcNumberDecelerations(200, 100, 0), 1); // range in either order
}

TEST_F(SpeedFigures, FrequencyDirectionAndRawWindow)
{
    auto tp = walk(std::vector<double>(10, 0.1), 40);
    EXPECT_DOUBLE_EQ(tp->calcFrequency(400), 25.0);
    EXPECT_DOUBLE_EQ(tp->calcFrequency(120), 0.0); // only four samples up to 120 ms
    EXPECT_DOUBLE_EQ(tp->calcFrequency(5000), 0.0); // last sample more than 2 s before
    EXPECT_NEAR(tp->calcDirection(200, 100), std::acos(-1.0), 1e-9); // towards the earlier position

    std::int32_t count = -1;
    RyufCalculatedPosition average;
    double largest = -1;
    // Samples after 40 up to 160: 80, 120, 160 (X 1.2, 1.3, 1.4).
    tp->calcRawWindowStats(40, 160, count, average, largest);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(average.XinM, 1.3, 1e-9);
    EXPECT_NEAR(average.YinM, 5.0, 1e-9);
    EXPECT_NEAR(largest, 0.1, 1e-9);
    // A window past the last sample is empty: count 0, average and step 0.
    average.XinM = 7;
    largest = 7;
    tp->calcRawWindowStats(5000, 6000, count, average, largest);
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(average.XinM, 0);
    EXPECT_DOUBLE_EQ(largest, 0);
    // No sample follows the start within the window: only the count is written.
    average.XinM = 7;
    largest = 7;
    tp->calcRawWindowStats(-5000, -4000, count, average, largest);
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(average.XinM, 7);
    EXPECT_DOUBLE_EQ(largest, 7);
}

TEST_F(SpeedFigures, TrackSpeedIsCappedAndSigned)
{
    TyufField field;
    ds.field = &field;
    ds.positionAlgorithm = posLastKnown;
    // Runs along the front straight of a vertical track (X = 36 m), Y changing by `step` m per 50 ms.
    auto straight = [&](double step) {
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetSpeedFrameInterval(500);
        for (int i = 0; i <= 40; ++i)
            tp->appendSample(i * 50, 36000, static_cast<std::int32_t>(std::lround((i * step - 10) * 1000)), 0, 1, 0,
                             0, 0, 0);
        ds.duration = 2000;
        return tp;
    };
    auto forward = straight(0.2);
    EXPECT_DOUBLE_EQ(forward->calcTrackSpeed(1000), 0); // no track
    field.SetHasTrack(true);
    field.SetTrackOrientation(trackVertical);
    field.TrackDefinition().TrackCorner1 = {0, 40000};
    field.TrackDefinition().TrackCorner2 = {0, -40000};
    field.SetTrackLeftRightRadius(36000);
    field.SetTrackLengthInMM(386194);
    EXPECT_NEAR(forward->calcTrackSpeed(1000), 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(straight(1.5)->calcTrackSpeed(1000), 20.0);    // 30 m/s capped
}

TEST(SpeedFiguresMissingData, EveryFigureIsZeroWithoutData)
{
    TyufTransponderData bare(nullptr, false);
    bool valid = true;
    EXPECT_DOUBLE_EQ(bare.calcSpeed(1000, valid, 500), 0);
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_DOUBLE_EQ(bare.calcSpeedNoMax(1000, valid, 500), 0);
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_DOUBLE_EQ(bare.calcSpeedOld(1000, valid, 500), 0);
    EXPECT_FALSE(valid);
    valid = true;
    EXPECT_DOUBLE_EQ(bare.calcSpeed(1000, valid, 0), 0); // frame 0 and no own frame
    EXPECT_FALSE(valid);
    EXPECT_DOUBLE_EQ(bare.calcSpeed3D(1000, 500), 0);
    EXPECT_DOUBLE_EQ(bare.calcSpeed2(1000, 500), 0);
    EXPECT_DOUBLE_EQ(bare.calcSpeedFiltered(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcTrackSpeed(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcAcceleration(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcDistance(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexDistance(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.IndexHIDinM(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexSpeed(1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexAcceleration(1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexHeartbeat(1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexMaxSpeed(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.indexMaxSpeedRange(0, 10), 0);
    EXPECT_EQ(bare.indexMaxHeartbeat(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcFrequency(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcDirection(1000, 100), 0);
    EXPECT_EQ(bare.calcNumberSprints(0, 1000, 0), 0);
    EXPECT_EQ(bare.calcNumberAccelerations(0, 1000, 0), 0);
    EXPECT_EQ(bare.calcNumberDecelerations(0, 1000, 0), 0);
    std::vector<std::int32_t> list{5, 5, 5};
    EXPECT_EQ(bare.calcNumberSprintsPerCategory(list, 0, 1000, 0), 0);
    EXPECT_EQ(list, std::vector<std::int32_t>{0});
    EXPECT_DOUBLE_EQ(bare.calcHIDinM(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcAvgMaxAccAction(0, 1000), 0);
    std::int32_t count = 5;
    RyufCalculatedPosition average;
    double largest = 0;
    bare.calcRawWindowStats(0, 1000, count, average, largest);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace yuf
