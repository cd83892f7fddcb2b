// Positions of a transponder: the five algorithms, the cache, the pinned position, the index
// position, raw speed, acceleration and distance.

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace yuf {
namespace {

using test::FakeDataset;

// Times are in ms, coordinates and the distance counter in mm, speed in mm/s and acceleration in
// mm/s². Braced initialisers fill the members in this order, with speed ahead of distance, whereas
// appendSample takes distance ahead of speed.
struct Sample {
    std::int32_t t, x, y;
    std::int32_t antenna = 1;
    std::int32_t speed = 0;
    std::int32_t distance = 0;
    std::int32_t accel = 0;
};

// Builds transponders on a fake data set that the tests go on changing: duration, recording flag
// and field are altered there and take effect on later calls. Transponders made in the same test
// share ds, so a second make() also replaces the duration that applies to the first.
class Positions : public testing::Test {
protected:
    std::unique_ptr<TyufTransponderData> make(TyufPositionAlgorithm algorithm, std::int32_t sensitivity,
                                              const std::vector<Sample>& samples)
    {
        // The settings go into ds first, so that they are in place when the transponder is
        // constructed on it.
        ds.positionAlgorithm = algorithm;
        ds.positionSensitivity = sensitivity;
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(9);
        std::int32_t last = 0;
        for (const Sample& s : samples) {
            // A refused sample is reported without stopping, since ASSERT_TRUE cannot be used in a
            // function that returns a value.
            EXPECT_TRUE(tp->appendSample(s.t, s.x, s.y, 0, s.antenna, 0, s.distance, s.speed, s.accel));
            last = std::max(last, s.t);
        }
        // The session ends at the latest sample. Requested times are clamped to this duration, so
        // a test that asks for a time in a gap needs a later sample to keep that time inside the
        // session.
        ds.duration = last;
        return tp;
    }

    // Outlives the transponders, which are locals of the test bodies and were given its address.
    FakeDataset ds;
};

TEST_F(Positions, LinearInterpolationDoesNotExtrapolate)
{
    auto tp = make(posLinearInterpolation, 1, {{0, 1, 5000}, {1000, 10000, 5000}});
    // X = 1 mm stands for 0 (a sample at X = Y = 0 would read as all-zero coordinates).
    RyufCalculatedPosition p = tp->calcPosition(250);
    ASSERT_TRUE(p.OnField);
    // A quarter of the way from 1 mm to 10000 mm: 1 + 9999 * 0.25 = 2500.75 mm.
    EXPECT_NEAR(p.XinM, 2.50075, 1e-9);
    EXPECT_DOUBLE_EQ(p.YinM, 5.0);
    EXPECT_EQ(p.TransponderID, 9);
    // At the last sample there is no later one to interpolate towards, so the answer is off the
    // field, with 99999.999 as its coordinate.
    EXPECT_FALSE(tp->calcPosition(1000).OnField);
    EXPECT_DOUBLE_EQ(tp->calcPosition(1000).XinM, 99999.999);
    // Three calls but two calculations: the second request for 1000 is answered from the cache,
    // which keeps off-field answers too.
    EXPECT_EQ(ds.statistics.GaussianCalculationCount(), 2);
}

// The limit applies to the gap between the two samples, not to the distance from the requested
// time: 12049 lies 2 ms before a sample and still gets no position when the gap is 10001 ms.
TEST_F(Positions, LinearInterpolationBridgesAtMostTenSeconds)
{
    struct Case {
        std::int32_t before, after, t;
        bool bridged;
    };
    // Gaps of exactly 10000 ms are bridged, gaps of 10001 ms are not, both from time 0 and from a
    // start that is no round number.
    for (const Case& c : {Case{0, 10000, 5000, true}, Case{2050, 12050, 12049, true},
                          Case{2050, 12051, 12049, false}, Case{0, 10001, 5000, false}}) {
        auto tp = make(posLinearInterpolation, 1, {{c.before, 1000, 1000}, {c.after, 3000, 1000}});
        const RyufCalculatedPosition p = tp->calcPosition(c.t);
        EXPECT_EQ(p.OnField, c.bridged) << c.before << " .. " << c.after << " at " << c.t;
        if (c.bridged) {
            // X runs from 1 m to 3 m over the gap: 2.0 m at 5000 of 0 .. 10000, and 1 + 2 * 9999 /
            // 10000 = 2.9998 m at 12049.
            EXPECT_NEAR(p.XinM, 1.0 + 2.0 * (c.t - c.before) / (c.after - c.before), 1e-9);
        }
    }
}

TEST_F(Positions, LinearInterpolationSkipsInvalidSamplesAndAveragesWithSensitivity)
{
    auto tp = make(posLinearInterpolation, 1,
                   {{0, 1000, 1000}, {100, 2000, 1000}, {200, 3000, 1000}, {300, 4000, 1000}, {400, 5000, 1000}});
    tp->GetSample(2).SetStatus(ldsInvalidated);
    // Changing a sample through GetSample does not empty the cache, so this has to be done by hand
    // before positions are asked for.
    tp->invalidatePositionCache();
    RyufCalculatedPosition p = tp->calcPosition(250);
    ASSERT_TRUE(p.OnField);
    EXPECT_NEAR(p.XinM, 2.0 + 2.0 * 150 / 200, 1e-9); // between the samples at 100 and 300

    auto wide = make(posLinearInterpolation, 20, {{0, 1000, 1000}, {100, 2000, 1000}, {200, 3000, 1000}, {300, 4000, 1000}});
    // Before point: samples at 0 and 100 (within 200 ms of 150), mean 1.5 m at 50 ms; after point:
    // samples at 200 and 300, mean 3.5 m at 250 ms.
    p = wide->calcPosition(150);
    ASSERT_TRUE(p.OnField);
    // 150 ms lies halfway between the mean points at 50 and 250 ms, so X is halfway between 1.5
    // and 3.5 m.
    EXPECT_NEAR(p.XinM, 2.5, 1e-9);
    EXPECT_EQ(ds.statistics.GaussianUsedSamplesCount(), 4);
}

// At 500 both samples are 500 ms away and the later one wins; one millisecond earlier the first is
// nearer, 499 against 501 ms.
TEST_F(Positions, ClosestKnownTieTakesTheLaterSample)
{
    auto tp = make(posClosestKnown, 1, {{0, 1000, 1000}, {1000, 2000, 1000}});
    EXPECT_DOUBLE_EQ(tp->calcPosition(500).XinM, 2.0);
    EXPECT_DOUBLE_EQ(tp->calcPosition(499).XinM, 1.0);
    EXPECT_DOUBLE_EQ(tp->calcPosition(1000).XinM, 2.0);
}

TEST_F(Positions, LastKnownLooksTwoSecondsBack)
{
    // The sample at 10000 keeps 2500 inside the session. Without it the request would be clamped
    // to 0 and find the first sample again.
    auto tp = make(posLastKnown, 1, {{0, 1000, 1000}, {10000, 2000, 1000}});
    EXPECT_TRUE(tp->calcPosition(1500).OnField);
    EXPECT_DOUBLE_EQ(tp->calcPosition(1500).XinM, 1.0);
    const RyufCalculatedPosition p = tp->calcPosition(2500);
    EXPECT_FALSE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 99999.999);
    EXPECT_DOUBLE_EQ(p.YinM, 99999.999);
}

TEST_F(Positions, WeightedAverageByAntennaWithHeading)
{
    // X = 0 disqualifies a sample even when its Y is set, which leaves nothing to average here.
    auto zeros = make(posWeightedAverage, 75, {{0, 0, 1000}, {40, 0, 2000}, {80, 0, 3000}});
    EXPECT_FALSE(zeros->calcPosition(40).OnField);

    // Antenna index 4 is stored as field 0, index 3 as field 3.
    auto tp = make(posWeightedAverage, 75,
                   {{0, 1000, 1000, 4}, {0, 2000, 1000, 3}, {40, 1000, 1000, 4}, {40, 2000, 1000, 3}});
    // 20 ms is equally far from both sample times, so the four weights are equal and X is the
    // plain mean of 1 and 2 m. The heading runs from X = 2 m to X = 1 m, along negative X, hence
    // pi.
    const RyufCalculatedPosition p = tp->calcPosition(20);
    ASSERT_TRUE(p.OnField);
    EXPECT_NEAR(p.XinM, 1.5, 1e-12);
    EXPECT_NEAR(p.YinM, 1.0, 1e-12);
    EXPECT_NEAR(p.Angle, std::numbers::pi, 1e-12); // from antenna field 3 towards field 0
}

TEST_F(Positions, WeightedAverageWeighsByTimeDistance)
{
    auto tp = make(posWeightedAverage, 75, {{0, 1000, 1000}, {200, 3000, 1000}, {2000, 9000, 1000}});
    // The sample at 0 has weight 1 and the one 200 ms away has w, about 0.606, which gives X of
    // about 1.755 m. The sample at 2000 is too far away to take part.
    const double w = std::pow(2.718281828, -(200 / 199.8) * (200 / 199.8) / 2);
    const RyufCalculatedPosition p = tp->calcPosition(0);
    ASSERT_TRUE(p.OnField);
    EXPECT_NEAR(p.XinM, (1.0 + 3.0 * w) / (1.0 + w), 1e-9);
}

TEST_F(Positions, WeightedAverageOnRequestWeighsBySensitivityPastTheCache)
{
    // Gauss weight of a sample 200 ms away at a sensitivity.
    const auto weight = [](double sensitivity) {
        // The sensitivity scales the width of the curve, with 75 as the unit. At 30 the factor a
        // is 0.4 and the weight at 200 ms drops from about 0.606 to about 0.044.
        const double a = sensitivity / 75.0, u = 200 / 199.8;
        return std::pow(2.718281828, -u * u / (2 * a * a));
    };
    // Mean of the samples at 1 m and 3 m as seen from time 0, where the first has weight 1.
    const auto mean = [](double w) { return (1.0 + 3.0 * w) / (1.0 + w); };
    // The transponder's own algorithm is last known, so its answer at 0 (1.0 m) can be told from
    // the weighted average (about 1.755 m). The sample at 5000 makes room for a request in the
    // empty stretch at 2600.
    auto tp = make(posLastKnown, 75, {{0, 1000, 1000}, {200, 3000, 1000}, {5000, 9000, 1000}});
    RyufCalculatedPosition p;
    ASSERT_TRUE(tp->calcPositionByWeightedAverage(0, p));
    EXPECT_NEAR(p.XinM, mean(weight(75)), 1e-9);
    EXPECT_EQ(p.TransponderID, 9);
    EXPECT_DOUBLE_EQ(tp->calcPosition(0).XinM, 1.0) << "the average is not cached as the algorithm's position";
    ASSERT_TRUE(tp->calcPositionByWeightedAverage(0, p));
    EXPECT_NEAR(p.XinM, mean(weight(75)), 1e-9) << "nor read from the cache";
    // The nearest samples are 2400 ms away on either side. Besides returning false, the call
    // overwrites p, so no earlier position is left in it.
    EXPECT_FALSE(tp->calcPositionByWeightedAverage(2600, p)) << "no sample within a second";
    EXPECT_FALSE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 99999.999);

    // The weighted algorithm keeps the table of its sensitivity until it is set again; the average
    // on request weighs by the sensitivity at once.
    tp->SetPositionAlgorithm(posWeightedAverage);
    tp->SetPositionSensitivity(30);
    // The cache still holds the last-known answer for time 0, which would otherwise be returned
    // under the new algorithm.
    tp->invalidatePositionCache();
    EXPECT_NEAR(tp->calcPosition(0).XinM, mean(weight(75)), 1e-9);
    ASSERT_TRUE(tp->calcPositionByWeightedAverage(0, p));
    EXPECT_NEAR(p.XinM, mean(weight(30)), 1e-9);
    // The two means, about 1.755 and 1.084 m, must lie well apart, or the checks above could not
    // tell which sensitivity was used.
    EXPECT_GT(mean(weight(75)) - mean(weight(30)), 0.1);
}

TEST_F(Positions, SportVUNeedsFourSamples)
{
    auto three = make(posWeightedSportVU, 75, {{0, 1000, 1000}, {40, 1100, 1000}, {80, 1200, 1000}});
    EXPECT_FALSE(three->calcPosition(40).OnField);
    auto four = make(posWeightedSportVU, 75, {{0, 1000, 1000}, {40, 1100, 1000}, {80, 1200, 1000}, {120, 1300, 1000}});
    const RyufCalculatedPosition p = four->calcPosition(60);
    ASSERT_TRUE(p.OnField);
    // The result is bounded by the outermost samples rather than compared with an exact value.
    EXPECT_GT(p.XinM, 1.0);
    EXPECT_LT(p.XinM, 1.3);
}

TEST_F(Positions, SportVUSpeedCheckExemptsTheBall)
{
    // A jump of 50 m within 20 ms in the middle of a steady run.
    const std::vector<Sample> run = {{0, 1000, 1000},    {20, 1100, 1000},  {40, 1200, 1000},
                                     {60, 1300, 1000},   {80, 51300, 1000}, {100, 51400, 1000},
                                     {120, 51500, 1000}, {140, 51600, 1000}};
    auto athlete = make(posWeightedSportVU, 75, run);
    // Steps of 100 mm in 20 ms are 5 m/s, while the jump amounts to 2500 m/s. SpikeHigh gives 60,
    // the time of the last sample before the jump.
    const RyufCalculatedPosition a = athlete->calcPosition(50);
    ASSERT_TRUE(a.OnField);
    EXPECT_LT(a.XinM, 1.5); // the samples after the jump are left out
    EXPECT_EQ(a.SpikeHigh, 60);

    auto ball = make(posWeightedSportVU, 75, run);
    // The role is set after the samples were appended and still decides the outcome, so the speed
    // check takes place when a position is calculated.
    ball->SetRole(roleBall);
    const RyufCalculatedPosition b = ball->calcPosition(50);
    ASSERT_TRUE(b.OnField);
    // Samples near 1 m and near 51 m are averaged together, which pulls X far beyond the 1.3 m
    // reached before the jump.
    EXPECT_GT(b.XinM, 10.0);
    EXPECT_EQ(b.SpikeHigh, 0);
}

// Times 5 and 39005 share one cache entry. An entry counts as a hit when it holds the requested
// time; otherwise it is calculated again and overwritten.
TEST_F(Positions, CacheEntriesAliasWithoutMixingTimes)
{
    auto tp = make(posClosestKnown, 1, {{0, 1000, 1000}, {39005, 7000, 1000}, {40000, 8000, 1000}});
    EXPECT_DOUBLE_EQ(tp->calcPosition(5).XinM, 1.0);
    EXPECT_DOUBLE_EQ(tp->calcPosition(39005).XinM, 7.0); // entry 5 holds time 5: not this one
    EXPECT_DOUBLE_EQ(tp->calcPosition(5).XinM, 1.0);     // entry 5 now holds 39005
    // The three calls so far each found the entry empty or holding the other time.
    EXPECT_EQ(ds.statistics.CacheHits(), 0);
    EXPECT_DOUBLE_EQ(tp->calcPosition(5).XinM, 1.0);
    EXPECT_EQ(ds.statistics.CacheHits(), 1);

    // A cached answer survives a sample change until the cache is emptied.
    tp->GetSample(0).SetXY(4000, 1000);
    EXPECT_DOUBLE_EQ(tp->calcPosition(5).XinM, 1.0);
    tp->invalidatePositionCache();
    EXPECT_DOUBLE_EQ(tp->calcPosition(5).XinM, 4.0);
}

// The session lasts 10000 ms, so 9600 falls in its newest second and 8100 does not. Samples are
// altered behind the cache to reveal which answers were stored.
TEST_F(Positions, NewestSecondIsNotCachedWhileRecording)
{
    auto tp = make(posLastKnown, 1, {{0, 1000, 1000}, {8000, 2000, 1000}, {9500, 3000, 1000}, {10000, 4000, 1000}});
    ds.recording = true;
    EXPECT_DOUBLE_EQ(tp->calcPosition(9600).XinM, 3.0);
    EXPECT_DOUBLE_EQ(tp->calcPosition(8100).XinM, 2.0);
    tp->GetSample(2).SetXY(5000, 1000);
    tp->GetSample(1).SetXY(6000, 1000);
    EXPECT_DOUBLE_EQ(tp->calcPosition(9600).XinM, 5.0); // computed again
    EXPECT_DOUBLE_EQ(tp->calcPosition(8100).XinM, 2.0); // cached
    ds.recording = false;
    // With recording off, this call stores the answer that the last check reads after the sample
    // has changed once more.
    tp->calcPosition(9600);
    tp->GetSample(2).SetXY(1000, 1000);
    EXPECT_DOUBLE_EQ(tp->calcPosition(9600).XinM, 5.0); // cached once recording stopped
}

TEST_F(Positions, TimesAreClampedToTheSession)
{
    auto tp = make(posClosestKnown, 1, {{0, 1000, 1000}, {1000, 2000, 1000}, {2000, 3000, 1000}});
    EXPECT_DOUBLE_EQ(tp->calcPosition(-300).XinM, 1.0);
    ds.duration = 1000;
    // Unclamped, 1900 would be closest to the sample at 2000 and give 3.0; clamped to 1000 it
    // gives 2.0.
    EXPECT_DOUBLE_EQ(tp->calcPosition(1900).XinM, 2.0);
}

TEST_F(Positions, PinnedPositionLastsForItsTime)
{
    auto tp = make(posClosestKnown, 1, {{0, 1000, 1000}, {1000, 2000, 1000}});
    tp->SetTempPosition(300, 7.5, 8.5);
    RyufCalculatedPosition p = tp->calcPosition(300);
    EXPECT_TRUE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 7.5);
    EXPECT_DOUBLE_EQ(p.YinM, 8.5);
    EXPECT_EQ(p.TransponderID, 9);
    EXPECT_DOUBLE_EQ(tp->calcPosition(300).XinM, 7.5);
    EXPECT_DOUBLE_EQ(tp->calcPosition(200).XinM, 1.0); // asking another time clears the pin
    // The pinned coordinates were not cached under 300 either: the closest sample, at 0, answers
    // now.
    EXPECT_DOUBLE_EQ(tp->calcPosition(300).XinM, 1.0);
}

TEST_F(Positions, IndexPositionInterpolatesCompleteSlots)
{
    auto tp = make(posLastKnown, 1, {{0, 1000, 1000}});
    // The capacity counts slots of 100 ms, so 36000 of them span an hour. Slot 12 starts at 1200
    // ms and slot 13 at 1300 ms.
    tp->SetSampleIdx10HzCapacity(36000);
    tp->Sample10Hz(12).XinMM = 1000;
    tp->Sample10Hz(12).YinMM = 2000;
    tp->Sample10Hz(13).XinMM = 3000;
    tp->Sample10Hz(13).YinMM = 2000;
    // Slot 13 runs up to 1400 ms and counts as complete once the live update has reached that
    // time. Then 1250 is halfway between the slots: (1 + 3) / 2 = 2 m.
    tp->SetLiveUpdateTimestamp(1400);
    RyufCalculatedPosition p = tp->IndexPosition(1250);
    ASSERT_TRUE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 2.0);
    EXPECT_DOUBLE_EQ(p.YinM, 2.0);
    tp->SetLiveUpdateTimestamp(1300); // slot 13 not complete: no interpolation
    EXPECT_DOUBLE_EQ(tp->IndexPosition(1250).XinM, 1.0);
    // This value in X marks a slot without a position.
    tp->Sample10Hz(12).XinMM = cNoPositionInMM;
    EXPECT_FALSE(tp->IndexPosition(1200).OnField);
    EXPECT_FALSE(tp->IndexPosition(90000).OnField);
}

TEST_F(Positions, LongAveragePosition)
{
    auto tp = make(posLastKnown, 1, {{0, 1000, 1000}, {100, 3000, 1000}, {200, 0, 5000}, {300, 9000, 1000}});
    // The range covers the samples at 0, 100 and 200. Leaving out the last gives (1 + 3) / 2 = 2
    // m; the sample at 300 is past the end.
    RyufCalculatedPosition p = tp->CalcLongAvgPos(-1, 250);
    ASSERT_TRUE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 2.0); // X = 0 is left out
    EXPECT_EQ(p.TransponderID, 9);
    EXPECT_FALSE(tp->CalcLongAvgPos(5000, 6000).OnField);
}

TEST_F(Positions, RawSpeedAccelerationAndDistance)
{
    auto tp = make(posLastKnown, 1,
                   {{0, 1000, 1000, 1, 1000, 0, 100},
                    {1000, 2000, 1000, 1, 3000, 5000, 300},
                    {2000, 3000, 1000, 1, 3000, 9000, 500}});
    bool valid = false;
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAW(500, valid), 2.0);
    EXPECT_TRUE(valid);
    // A quarter of the way from 0.1 to 0.3: 0.1 + 0.25 * 0.2 = 0.15.
    EXPECT_NEAR(tp->calcAccelerationRAW(250), 0.15, 1e-12);
    // No sample follows 5000, so the speed is 0 and valid tells this apart from standing still.
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAW(5000, valid), 0.0);
    EXPECT_FALSE(valid);
    // The distance is a difference of counters, not interpolated: the first sample after the end,
    // at 1000, reads 5 m and the start reads 0.
    EXPECT_DOUBLE_EQ(tp->calcDistanceRAW(0, 999), 5.0);
    EXPECT_DOUBLE_EQ(tp->calcDistanceRAW(0, 1000), 9.0); // a sample at the end is not after it
    EXPECT_DOUBLE_EQ(tp->calcDistanceRAW(500, 9000), 9.0); // the end after the last sample uses it

    tp->SetPositionAlgorithm(posLinearInterpolation);
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAWLineair(1000, valid), 3.0);
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAWLineair(1500, valid), 3.0);
    // The plain mean of the neighbouring speeds 1 and 3 m/s. Weighting by time would give 2.8.
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAWLineair(900, valid), 2.0);
    tp->SetPositionAlgorithm(posWeightedAverage);
    EXPECT_DOUBLE_EQ(tp->calcSpeedRAW(1000, valid), 3.0);
    EXPECT_TRUE(valid);
    tp->SetPositionAlgorithm(posUnknown);
    // The exception is caught by hand so that its text can be compared; FAIL keeps a call that
    // does not throw from passing.
    try {
        tp->calcSpeedRAW(1000);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "calSpeedRAW not implemented for this filter");
    }
}

TEST_F(Positions, GpsAndTrackPositionsGoThroughTheField)
{
    auto tp = make(posClosestKnown, 1, {{0, 36000, 5000}, {1000, 36000, 15000}});
    EXPECT_EQ(tp->calcTrackPositionInM(0), 0.0); // no field
    EXPECT_FALSE(tp->calcGPSPosition(0).Valid);
    EXPECT_EQ(tp->calcLatitude(0), 0.0);

    TyufField field;
    ds.field = &field;
    EXPECT_EQ(tp->calcTrackPositionInM(0), 0.0); // no track
    field.SetHasTrack(true);
    field.SetTrackOrientation(trackVertical);
    field.TrackDefinition().TrackCorner1 = {0, 40000};
    field.TrackDefinition().TrackCorner2 = {0, -40000};
    field.SetTrackLeftRightRadius(36000);
    field.SetTrackLengthInMM(386194);
    const double expected = mapPositionToTrackInM(field, 36.0, 15.0);
    // 0 is also the answer without a track, so the expected value must differ from it for the next
    // check to mean anything.
    EXPECT_GT(expected, 0.0);
    EXPECT_DOUBLE_EQ(tp->calcTrackPositionInM(1000), expected);

    RyufGPSPosition origin;
    origin.Latitude = 52.0;
    origin.Longitude = 5.0;
    field.SetGPSFieldLocation(origin);
    const RyufGPSPosition gps = tp->calcGPSPosition(1000);
    const RyufGPSPosition want = field.calcGPSPosition(tp->calcPosition(1000));
    EXPECT_EQ(gps, want);
    EXPECT_GT(gps.Latitude, 52.0);
    EXPECT_DOUBLE_EQ(tp->calcLatitude(1000), want.Latitude);
    EXPECT_DOUBLE_EQ(tp->calcLongitude(1000), want.Longitude);
    // field is destroyed before tp and ds, so the pointer to it is taken back first.
    ds.field = nullptr;
}

} // namespace
} // namespace yuf
