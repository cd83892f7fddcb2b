// Accelerometer, motion-unit and IMU stores: gravity filters, windowed figures, axis readers and
// the 100 ms indexes.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace yuf {
namespace {

// Feeds hand-made samples to a transponder and checks what its accelerometer, motion-unit and IMU
// stores give back. Raw axis values go in through the add calls, are sorted by time and filtered
// on arrival, and come out as filtered records, windowed figures or axis values found through a
// 100 ms slot index. Some tests then run the batch filter or an index rebuild on the same store,
// so what was read before that step has to be kept or checked first. The fixture declares ds
// before tp because the transponder takes its address: the dataset is built first and destroyed
// last.
struct SensorFixture : ::testing::Test {
    test::FakeDataset ds;
    std::unique_ptr<TyufTransponderData> tp = std::make_unique<TyufTransponderData>(&ds, false);

    std::vector<RyufAccelerometerFiltered> filtered() const
    {
        std::vector<RyufAccelerometerFiltered> out;
        for (std::int32_t i = 0; i < tp->AccelerometerCount(); ++i)
            out.push_back(tp->AccelerometerFiltered(i));
        return out;
    }
};

// The size check is an ASSERT so that a shorter b is not read past its end; it leaves only this
// helper, and the calling test goes on. Time stamps must match exactly, eps covers only the
// computed values.
void expectNear(const std::vector<RyufAccelerometerFiltered>& a, const std::vector<RyufAccelerometerFiltered>& b,
                double eps)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].TimeStampInMS, b[i].TimeStampInMS) << i;
        EXPECT_NEAR(a[i].XAcceleration, b[i].XAcceleration, eps) << i;
        EXPECT_NEAR(a[i].YAcceleration, b[i].YAcceleration, eps) << i;
        EXPECT_NEAR(a[i].ZAcceleration, b[i].ZAcceleration, eps) << i;
        EXPECT_NEAR(a[i].LowPassGrav, b[i].LowPassGrav, eps) << i;
    }
}

TEST_F(SensorFixture, GravityFilterRemovesAStillUnitGravity)
{
    // With a constant input the low-pass stays at its first value: 0.8 * 1 + 0.2 * 1 = 1, and z
    // becomes 1 - 1 * (1 / 1) = 0.
    for (int i = 0; i < 10; ++i)
        tp->AddAccelerometerSample(100 + i * 20, 0, 0, 56, false); // (0, 0, 1) g in the 2 g range
    for (const RyufAccelerometerFiltered& f : filtered()) {
        EXPECT_EQ(f.XAcceleration, 0);
        EXPECT_EQ(f.YAcceleration, 0);
        EXPECT_EQ(f.ZAcceleration, 0);
        EXPECT_DOUBLE_EQ(f.LowPassGrav, 1.0);
    }
    EXPECT_DOUBLE_EQ(tp->AccelerometerFilteringData().GravityZ, 1.0);
}

TEST_F(SensorFixture, GravityFilterTakesEveryAxisValueOfBothRangesAsTheSampleGivesIt)
{
    // Every byte on every axis, in the 2 g range and then the 8 g range, against the filter
    // computed plainly from GetAccelValue (bit for bit: the same operations in the same order).
    for (int i = 0; i < 512; ++i) {
        // The value runs through -128..127 once per range. The y axis takes -1 - v and not -v,
        // because 128 does not fit an int8_t, while -1 - v turns -128 into 127.
        const auto v = static_cast<std::int8_t>(i % 256 - 128);
        tp->AddAccelerometerSample(20 * i, v, static_cast<std::int8_t>(-1 - v), static_cast<std::int8_t>(v / 2), i >= 256);
    }
    // The first pass checks what was filtered on arrival, the second the same samples after a
    // batch run with the same factor. The expected gravity starts over in each pass, so the batch
    // run must not continue from the live state.
    for (const bool batch : {false, true}) {
        if (batch)
            tp->CalcFilteredAccelerometerData(0.8);
        double gx = 0, gy = 0, gz = 0;
        const double a = 0.8;
        for (std::int32_t i = 0; i < 512; ++i) {
            const RyufAccelerometerSample& raw = tp->AccelerometerSample(i);
            const double x = raw.GetAccelValue(0), y = raw.GetAccelValue(1), z = raw.GetAccelValue(2);
            // The first sample seeds the gravity, so the estimate does not have to climb from
            // zero.
            if (i == 0) {
                gx = x;
                gy = y;
                gz = z;
            }
            gx = a * gx + (1 - a) * x;
            gy = a * gy + (1 - a) * y;
            gz = a * gz + (1 - a) * z;
            const double m = std::sqrt(gx * gx + gy * gy + gz * gz);
            // Gravity is brought to length 1 before it is taken off the sample. A length under
            // 1e-5 is left unscaled, which avoids a division by zero.
            const double scale = std::abs(m) < 1e-5 ? 1.0 : 1.0 / m;
            const RyufAccelerometerFiltered f = tp->AccelerometerFiltered(i);
            // Exact equality needs the filter to compute in double and narrow to float only at the
            // end; LowPassGrav is compared as the full double.
            ASSERT_EQ(f.XAcceleration, static_cast<float>(x - gx * scale)) << i << (batch ? " batch" : " live");
            ASSERT_EQ(f.YAcceleration, static_cast<float>(y - gy * scale)) << i;
            ASSERT_EQ(f.ZAcceleration, static_cast<float>(z - gz * scale)) << i;
            ASSERT_EQ(f.LowPassGrav, m) << i;
        }
        EXPECT_EQ(tp->AccelerometerFilteringData().GravityX, gx);
        EXPECT_EQ(tp->AccelerometerFilteringData().GravityZ, gz);
    }
}

TEST_F(SensorFixture, ZeroFirstSampleGivesZeroInBothFilters)
{
    // The gravity length is 0 here, so the scale is 1 and the result 0 - 0 * 1 = 0. Dividing by
    // the length would give NaN and fail the checks.
    tp->AddAccelerometerSample(0, 0, 0, 0, true);
    EXPECT_EQ(tp->AccelerometerFiltered(0).ZAcceleration, 0);
    EXPECT_EQ(tp->AccelerometerFiltered(0).LowPassGrav, 0);
    tp->CalcFilteredAccelerometerData(0.8);
    EXPECT_EQ(tp->AccelerometerFiltered(0).ZAcceleration, 0);
    EXPECT_EQ(tp->AccelerometerFiltered(0).LowPassGrav, 0);
}

TEST_F(SensorFixture, LiveFilterEqualsBatchFilterAlsoWithALateSample)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> axis(-100, 100);
    std::vector<std::int32_t> times;
    for (int i = 0; i < 400; ++i)
        times.push_back(i * 20);
    // The arrival order becomes 5980, 6060, 6020, 6040, 6000, 6080, so the three samples after
    // 6060 all have to be inserted before it.
    std::swap(times[300], times[303]); // one sample arrives three places late
    for (std::int32_t t : times)
        tp->AddAccelerometerSample(t, static_cast<std::int8_t>(axis(rng)), static_cast<std::int8_t>(axis(rng)),
                                   static_cast<std::int8_t>(axis(rng)), t % 3 == 0);
    ASSERT_EQ(tp->AccelerometerCount(), 400);
    for (std::int32_t i = 1; i < 400; ++i)
        ASSERT_LT(tp->AccelerometerSample(i - 1).TimeStampInMS(), tp->AccelerometerSample(i).TimeStampInMS());
    // The live results are copied before the batch run replaces them. Gravity at one sample builds
    // on the sample before, so the late 6000 changes those that follow, and they match only if
    // they were filtered again.
    const auto live = filtered();
    tp->CalcFilteredAccelerometerData(0.8);
    expectNear(live, filtered(), 1e-5);
}

TEST_F(SensorFixture, WindowedFiguresUseTheOpenWindow)
{
    // Without samples, impact and gravity are 0, but the acceleration falls back to 1 g.
    EXPECT_EQ(tp->calcImpact(1000), 0);
    EXPECT_EQ(tp->calcLowPassGrav(1000), 0);
    EXPECT_EQ(tp->calcAcceleration2(1000), 1.0);

    tp->AddAccelerometerSample(925, 0, 0, 112, false);  // 2 g, exactly at t - 75: outside
    tp->AddAccelerometerSample(1000, 0, 0, 56, false);  // 1 g
    tp->AddAccelerometerSample(1075, 0, 0, 127, false); // exactly at t + 75: outside
    EXPECT_DOUBLE_EQ(tp->calcAcceleration2(1000), 1.0);
    EXPECT_GT(tp->calcLowPassGrav(1000), 1.0); // gravity low-pass after 2 g then 1 g

    TyufTransponderData two(&ds, false);
    // The sample at 900 keeps the window start, 1000 - 75 = 925, from lying before the first
    // sample. At 960 the window would start at 885, so the fallback of 1 g comes back although
    // samples lie inside.
    two.AddAccelerometerSample(900, 0, 0, 56, false);
    two.AddAccelerometerSample(990, 0, 0, 56, false);
    two.AddAccelerometerSample(1010, 0, 0, 112, false);
    EXPECT_DOUBLE_EQ(two.calcAcceleration2(1000), 1.5); // equal weights of 1 g and 2 g
    EXPECT_DOUBLE_EQ(two.calcAcceleration2(960), 1.0); // t - 75 before the first sample: no window
}

TEST_F(SensorFixture, LiveIndexFillsEverySkippedSlotAndAxisReaders)
{
    tp->AddAccelerometerSample(50, 10, 0, 0, false);
    tp->AddAccelerometerSample(250, 20, 0, 0, false); // slot 1 skipped alone
    tp->AddAccelerometerSample(620, 30, 0, 0, false); // slots 3..5 skipped
    const TyufIndexedSensorStore<RyufAccelerometerSample>& st = tp->AccelerometerStore();
    EXPECT_EQ(st.Idx10HzCapacity(), 25000);
    // While samples are added, a skipped slot takes over the sample before the gap: 250 ms belongs
    // to slot 2, so slot 1 keeps sample 0. Slot 7 has not been reached and holds -1.
    const std::int32_t expect[] = {0, 0, 1, 1, 1, 1, 2, -1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(st.Idx10HzSlot(k), expect[k]) << k;
    // The reader starts at the slot's sample and moves on to the first one that is not before the
    // time. Slot 1 gives sample 0 at 50 ms, which is before 100, so sample 1 with raw value 20 is
    // read.
    EXPECT_DOUBLE_EQ(tp->calcAccelerationAxis(100, 0), 20 / 56.0);
    EXPECT_DOUBLE_EQ(tp->calcAccelerationAxis(300, 0), 30 / 56.0);
    EXPECT_EQ(tp->calcAccelerationAxis(700, 0), 0);            // after the last sample
    EXPECT_EQ(tp->calcAccelerationAxis(25000 * 100, 0), 0);    // slot past the index
    EXPECT_EQ(tp->calcAccelerationAxis(-1, 0), 0);
}

TEST_F(SensorFixture, LateSampleMovesIndexSlots)
{
    tp->AddAccelerometerSample(50, 1, 0, 0, false);
    tp->AddAccelerometerSample(650, 3, 0, 0, false);
    tp->AddAccelerometerSample(420, 2, 0, 0, false); // late: goes between them
    const auto& st = tp->AccelerometerStore();
    // Before the late sample, slots 0 to 5 held 0 and slot 6 held 1. Inserting 420 moves 650 from
    // position 1 to 2, so slot 6 has to be raised as well as slots 4 and 5 changed.
    const std::int32_t expect[] = {0, 0, 0, 0, 1, 1, 2};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(st.Idx10HzSlot(k), expect[k]) << k;
    EXPECT_DOUBLE_EQ(tp->calcAccelerationAxis(400, 0), 2 / 56.0);
    EXPECT_DOUBLE_EQ(tp->calcAccelerationAxis(550, 0), 3 / 56.0);
}

TEST_F(SensorFixture, IndexRebuildPointsAtTheNextSample)
{
    for (std::int32_t t : {50, 150, 420})
        tp->AddAccelerometerSample(t, 1, 1, 1, false);
    // The duration has to be set before the rebuild, which sizes the index from it: 1000 / 100 + 1
    // = 11 slots.
    ds.duration = 1000;
    tp->rebuildAccelerometerIndexes();
    const auto& st = tp->AccelerometerStore();
    ASSERT_EQ(st.Idx10HzCapacity(), 11);
    // The rebuild looks ahead where adding looks back: slots 2 and 3 get sample 2 at 420 ms, while
    // adding would leave sample 1 there.
    const std::int32_t expect[] = {1, 1, 2, 2, 2, -1, -1, -1, -1, -1, -1};
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(st.Idx10HzSlot(k), expect[k]) << k;
}

TEST_F(SensorFixture, MotionUnitStoresAndReaders)
{
    // Each sensor has its value on a different axis, so a reader that took the wrong store or axis
    // would return 0.
    tp->AddMUCOSample(mucoAccelerator, 100, 64, 0, 0);
    tp->AddMUCOSample(mocuGyrometer, 100, 0, 100, 0);
    tp->AddMUCOSample(mocuMagnetometer, 100, 0, 0, -100);
    tp->AddMUCOSample(mucoNone, 100, 1, 1, 1); // no store
    EXPECT_DOUBLE_EQ(tp->CalcMUCOAcceleroAxis(100, 0), 1.0);
    EXPECT_DOUBLE_EQ(tp->CalcMUCOGyroAxis(100, 1), 100 / 1023.0);
    EXPECT_EQ(tp->CalcMUCOGyroAxis(50, 1), 0); // slot before the first sample
    EXPECT_DOUBLE_EQ(tp->CalcMUCOMagnetoAxis(100, 2), -100 / 1667.0);
    EXPECT_EQ(tp->MUCOStore(mocuGyrometer)->Count(), 1);
    EXPECT_EQ(tp->MUCOStore(mucoAccelerator)->Samples.get(0).GetSensorType(), mucoAccelerator);
    ds.duration = 500;
    tp->rebuildMUCOGyrometerIndexes();
    EXPECT_EQ(tp->MUCOStore(mocuGyrometer)->Idx10HzCapacity(), 6);
}

TEST_F(SensorFixture, IMUStore)
{
    EXPECT_EQ(tp->IMUGetFirstSampleIndex(0), -1);
    const int notices = ds.transponderNotices;
    tp->IMUValueInit({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(ds.transponderNotices, notices + 1);
    EXPECT_EQ(tp->IMUValuesCount(), 3);
    // A row needs as many values as names were given to IMUValueInit; any other length is dropped.
    tp->IMUValueAdd(100, {1, 2}); // wrong number of values
    EXPECT_EQ(tp->IMUCount(), 0);
    tp->IMUValueAdd(100, {1, 2, 3});
    tp->IMUValueAdd(200, {4, 5, 6});
    EXPECT_EQ(tp->IMUCount(), 2);
    // The lookup gives the last sample before the time, but a time ahead of the first sample still
    // gives 0. Only the empty store above gave -1.
    EXPECT_EQ(tp->IMUGetFirstSampleIndex(50), 0);
    EXPECT_EQ(tp->IMUGetFirstSampleIndex(150), 0);
    EXPECT_EQ(tp->IMUGetFirstSampleIndex(250), 1);
    EXPECT_DOUBLE_EQ(tp->IMUSample(1).GetValue(2), 6);
    tp->IMUValuesClear();
    EXPECT_EQ(tp->IMUCount(), 0);
    EXPECT_EQ(tp->IMUValuesCount(), 0);
}

} // namespace
} // namespace yuf
