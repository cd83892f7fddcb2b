// The simple path of the index rebuild against the rebuild written out from the transponder's own
// figures (calcPosition, calcSpeed, calcAcceleration, calcHeartbeat, calcEnergy, isOnField), slot
// for slot, over tracks that reach the corners of the figures: every position algorithm, invalid
// and spiking samples, gaps, leaving the field, a ball, the sensor's own speed, heart rate and
// weight, frame lengths that are no multiple of the grid, samples past the session's end and
// samples out of time order; in segments of odd lengths and on the pool.

#include "model/field/Field.h"
#include "model/transponder/RebuildTasks.h"
#include "model/transponder/TransponderData.h"
#include "shared/types/MathSupport.h"

#include "model/support/FakeDataset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace yuf {
namespace {

// Two transponders with identical samples stand behind a comparison: the rebuild runs on one,
// while reference() works out the expected slot table from the other. The expected table comes
// from the public per-moment figures, so it must keep the rebuild's order of steps and its
// rounding of single steps, because expectSlots() compares exactly. The parameterised fixture
// makes such pairs on one shared dataset and field. Its second test compares reads under a
// RebuildReadScope with reads of the twin. The last test applies the same comparison to several
// transponders rebuilt together on a thread pool.
struct Slot {
    std::int32_t x = 0, y = 0, z = 0, distance = 0, energy = 0;
    std::uint16_t speed = 0, heartbeat = 0;
    std::int16_t acceleration = 0;
    bool onField = false;
};

// The simple path step by step through the transponder's figures.
std::vector<Slot> reference(TyufTransponderData& tp, test::FakeDataset& ds)
{
    // A last sample at 12345 ms gives 12345 / 100 + 1 = 124 slots, numbered 0 to 123, the last one
    // beginning at 12300 ms.
    const std::int32_t L = tp.getLastSampleTime();
    const std::int32_t slotCount = L / 100 + 1;
    std::vector<Slot> table(static_cast<std::size_t>(slotCount));
    // One position more than there are slots, because the on-field flag of slot n also looks at
    // position n + 1, where the slot ends.
    std::vector<RyufCalculatedPosition> pos(static_cast<std::size_t>(slotCount) + 1);
    std::vector<bool> inBox(pos.size());
    for (std::int32_t n = 0; n <= slotCount; ++n) {
        pos[static_cast<std::size_t>(n)] = tp.calcPosition(n * 100);
        inBox[static_cast<std::size_t>(n)] = tp.isOnField(pos[static_cast<std::size_t>(n)]);
    }
    for (std::int32_t n = 0; n < slotCount; ++n) {
        Slot& s = table[static_cast<std::size_t>(n)];
        const RyufCalculatedPosition& p = pos[static_cast<std::size_t>(n)];
        s.x = RoundClamped<std::int32_t>(p.XinM * 1000);
        s.y = RoundClamped<std::int32_t>(p.YinM * 1000);
        s.z = RoundClamped<std::int32_t>(p.ZinM * 1000);
        const std::int32_t t = n * 100;
        // A negative index (no sample found for t) becomes the first sample, so sampleTime gets a
        // usable index. That sample may lie after t, which is why the distance in time is taken as
        // an absolute value.
        const std::int32_t nearest = std::max(0, tp.getSampleIndex(t));
        const bool recent = std::abs(t - tp.sampleTime(nearest)) <= 5000;
        // Three conditions at once: the slot begins in the box, ends in the box, and has a sample
        // at most 5000 ms away from its start.
        s.onField = inBox[static_cast<std::size_t>(n)] && inBox[static_cast<std::size_t>(n) + 1] && recent;
    }
    const std::int32_t interval = ds.distanceInterval;
    // tau walks one grid through the whole session and does not restart at a slot. With an
    // interval of 30 ms slot 1 takes 30, 60 and 90, slot 2 takes 120, 150 and 180, and slot 3
    // takes 210, 240, 270 and 300.
    std::int32_t tau = 0;
    RyufCalculatedPosition prev = pos[0];
    bool prevOn = inBox[0];
    // Starts at 1: slot 0 keeps zero distance, energy, speed and heart rate, since no step of the
    // grid ends in it.
    for (std::int32_t n = 1; n < slotCount; ++n) {
        const std::int32_t e = n * 100;
        Slot& slot = table[static_cast<std::size_t>(n)];
        // Both totals run on from the slot before, so a slot without countable steps repeats its
        // predecessor's values.
        slot.distance = table[static_cast<std::size_t>(n) - 1].distance;
        slot.energy = table[static_cast<std::size_t>(n) - 1].energy;
        // Slot n takes the steps that end after (n - 1) * 100 and up to and including n * 100 ms.
        for (tau += interval; tau <= e; tau += interval) {
            const RyufCalculatedPosition q = tp.calcPosition(tau);
            const bool qOn = tp.isOnField(q);
            // A step counts when both its ends are on the field and its speed stays below 50 m/s.
            // At 20 ms that means less than 1 m: 0.9 m is 45 m/s and counts, 1.1 m is 55 m/s and
            // is dropped.
            if (qOn && prevOn) {
                const double d = std::hypot(q.XinM - prev.XinM, q.YinM - prev.YinM);
                if (d / (interval / 1000.0) < 50)
                    slot.distance += RoundClamped<std::int32_t>(d * 1000);
            }
            // The out flag decides whether this step writes any figures. Without a valid speed the
            // slot keeps what an earlier step of the same slot wrote, or zero.
            bool valid = false;
            const double speed = tp.calcSpeed(tau, valid, 0);
            if (valid) {
                const double accel = tp.calcAcceleration(tau);
                // Plain assignment, so the last valid step in the slot decides its speed,
                // acceleration and heart rate, whereas distance and energy are summed.
                slot.speed = RoundClamped<std::uint16_t>(speed * 1000);
                slot.acceleration = RoundClamped<std::int16_t>(accel * 1000);
                // Heart rate and energy begin with slot 13, that is with steps after 1200 ms, and
                // a ball gets neither.
                if (n > 12 && tp.Role() != roleBall) {
                    slot.heartbeat = RoundClamped<std::uint16_t>(tp.calcHeartbeat(tau, ds.showHBSpikes) * 100);
                    // The product is rounded for this one step before it is added. Summing first
                    // and rounding once per slot would give other totals than the exact comparison
                    // expects.
                    slot.energy += RoundClamped<std::int32_t>(tp.calcEnergy(speed, accel, 4) * interval / 1000.0 *
                                                              tp.GetAthleteWeight());
                }
            }
            // Carried forward even when q is off the field. The step back onto the field then
            // starts from an off-field point and adds nothing, instead of bridging the absence
            // with one long chord.
            prevOn = qOn;
            prev = q;
        }
        // The loop left tau one step beyond the slot's end. Taking it back lets the next slot's
        // first addition land on that same grid point, so no step is lost or counted twice.
        tau -= interval;
    }
    return table;
}

// The fatal assertions leave just this helper, so a caller goes on after a mismatch. The count is
// checked first because the loop indexes `want` by the transponder's own slot count.
void expectSlots(TyufTransponderData& tp, const std::vector<Slot>& want)
{
    ASSERT_EQ(tp.Sample10HzCount(), static_cast<std::int32_t>(want.size()));
    for (std::int32_t n = 0; n < tp.Sample10HzCount(); ++n) {
        const RyufSampleIdx10Hz& got = tp.Sample10HzConst(n);
        const Slot& w = want[static_cast<std::size_t>(n)];
        ASSERT_EQ(got.XinMM, w.x) << n;
        ASSERT_EQ(got.YinMM, w.y) << n;
        ASSERT_EQ(got.ZinMM, w.z) << n;
        ASSERT_EQ(got.Onfield(), w.onField) << n;
        ASSERT_EQ(got.CumDistanceInMM, w.distance) << n;
        ASSERT_EQ(got.CumEnergyConsumption, w.energy) << n;
        ASSERT_EQ(got.FSpeedMMS, w.speed) << n;
        ASSERT_EQ(got.FAcceleration, w.acceleration) << n;
        ASSERT_EQ(got.FHeartbeat, w.heartbeat) << n;
    }
}

// One parameter set of the suite. `what` becomes the test's name, and the last two fields have
// defaults so that ordinary tracks can leave them out.
struct Track {
    const char* what;
    TyufPositionAlgorithm algorithm;
    std::int32_t sensitivity;
    TyufTransponderRole role;
    bool sensorSpeed;
    // All three in milliseconds. Values such as 330, 470 or 30 do not divide the 100 ms slots
    // evenly, so windows and steps straddle slot borders.
    std::int32_t speedFrame, accelFrame, distanceInterval;
    // The session's end (ms; 0: the last sample's time) and whether some samples run back in time.
    std::int32_t sessionEnd = 0;
    bool outOfOrder = false;
};

// The fixture owns the field and the dataset that its transponders point to, so what make()
// returns must not outlive the test.
class RebuildReference : public testing::TestWithParam<Track> {
protected:
    // Uses no random numbers, so two calls within a test give transponders with the same samples.
    // Checks in here are EXPECT because gtest's fatal ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<TyufTransponderData> make()
    {
        const Track& c = GetParam();
        ds.field = &field;
        ds.positionAlgorithm = c.algorithm;
        ds.positionSensitivity = c.sensitivity;
        ds.distanceInterval = c.distanceInterval;
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(9);
        tp->SetRole(c.role);
        tp->SetPositionAlgorithm(c.algorithm);
        tp->SetSpeedFrameInterval(c.speedFrame);
        tp->SetAccelFrameInterval(c.accelFrame);
        tp->SetUseSensorSpeed(c.sensorSpeed);
        tp->SetAthleteWeight(72.5);
        // 80 s at 25 Hz with jitter: running loops, a sprint off the field (x > 55 m), a 7 s gap,
        // a 30 m spike, invalidated samples and two antennas.
        std::int32_t t = 0;
        for (int i = 0; t <= 80000; ++i) {
            // The gap still advances i through the loop header, so from here on i is larger than
            // the sample's index. That is why the sample to invalidate is found through
            // SampleCount() and not through i.
            if (t >= 41000 && t < 48000) {
                t += 40;
                continue;
            }
            const double a = t / 6000.0;
            std::int32_t x = static_cast<std::int32_t>(30000 * std::cos(a) + (t > 60000 && t < 66000 ? 35000 : 0));
            const std::int32_t y = static_cast<std::int32_t>(20000 * std::sin(1.3 * a));
            if (i % 97 == 13)
                x += 30000;
            EXPECT_TRUE(tp->appendSample(t, x, y, 500 + i % 300, 1 + i % 2, 0x2800, i * 170, 4000 + (i * 37) % 3000,
                                         (i * 53) % 2000 - 1000));
            if (i % 41 == 7)
                tp->GetSample(tp->SampleCount() - 1).SetStatus(ldsInvalidated);
            // Steps of 40, 43 and 46 ms in turn, 43 on average, so that sample times drift across
            // both the slot borders and the distance grid.
            t += 40 + (i % 3) * 3;
        }
        for (std::int32_t h = 0; h <= 80000; h += 700)
            tp->AddHeartbeat(h, 430 + (h / 700) % 60, 60);
        // Done after appending, to samples 300, 750, 1200 and 1650. Sample 300, recorded at 12900
        // ms, moves to 3225 ms while its place in the list stays the same.
        if (c.outOfOrder)
            for (std::int32_t i = 300; i < tp->SampleCount(); i += 450)
                tp->GetSample(i).SetTimeStampInMS(tp->sampleTime(i) / 4);
        ds.duration = c.sessionEnd > 0 ? c.sessionEnd : tp->getLastSampleTime();
        return tp;
    }

    TyufField field;
    test::FakeDataset ds;
};

TEST_P(RebuildReference, SegmentsGiveTheSlotsOfTheFiguresStepByStep)
{
    auto tp = make();
    auto twin = make();
    // The twin is not rebuilt here, so the expected table rests on its samples and not on an
    // index.
    const std::vector<Slot> want = reference(*twin, ds);

    ASSERT_TRUE(tp->rebuildIndexes(false));
    expectSlots(*tp, want);

    // Again in segments of odd lengths, the last one first.
    const auto plan = tp->beginRebuild(false, 37);
    ASSERT_TRUE(plan.Run);
    // Makes sure the split is real: a last time of 79974 ms gives 800 slots, which at 37 slots per
    // segment are 22 segments.
    ASSERT_GT(plan.Segments.size(), 20u);
    // Counting down means no segment can rely on the running totals of the one before it having
    // been computed first. endRebuild comes after the last segment.
    for (std::size_t k = plan.Segments.size(); k-- > 0;)
        tp->rebuildSegment(plan, k);
    tp->endRebuild(plan);
    expectSlots(*tp, want);
}

// What a rebuild serves its calculation equals the figures: steps of 10 ms through the session with
// scans back over single milliseconds, windows of other lengths and times outside the session,
// then random times; the served reads leave the position cache alone.
TEST_P(RebuildReference, ServedReadsEqualTheFigures)
{
    auto tp = make();
    auto twin = make();
    ASSERT_TRUE(tp->rebuildIndexes(false));
    ASSERT_TRUE(twin->rebuildIndexes(false));
    const std::int32_t L = tp->getLastSampleTime();
    struct Ask {
        std::int32_t t, frame;
    };
    std::vector<Ask> asks;
    const std::int32_t frames[] = {0, 1000, 0, 330};
    const std::int32_t scan = test::forThreadChecker(4000);
    for (std::int32_t t = -40; t <= L + 40; t += 10) {
        // The mask gives an index from 0 to 3 for negative t too: -30 / 10 = -3, and -3 & 3 = 1,
        // where % would yield a negative index.
        asks.push_back({t, frames[(t / 10) & 3]});
        if (t % 7000 == 0)
            for (std::int32_t b = t - scan; b < t; ++b)
                asks.push_back({b, 0});
    }
    // Seeded from the track's frame lengths, so a failing case asks for the same times in the next
    // run.
    std::mt19937 rng(static_cast<std::uint32_t>(GetParam().speedFrame * 31 + GetParam().accelFrame));
    std::uniform_int_distribution<std::int32_t> anyTime(-1500, L + 1500), anyFrame(-5, 1300);
    // Braces evaluate their parts from left to right, so the time is drawn before the frame and
    // the sequence stays fixed.
    for (int k = 0; k < 4000; ++k)
        asks.push_back({anyTime(rng), k % 3 == 0 ? anyFrame(rng) : 0});

    {
        // Applies to tp until the closing brace; the twin is read the ordinary way throughout.
        const TyufTransponderData::RebuildReadScope served(*tp);
        for (const Ask& a : asks) {
            SCOPED_TRACE(testing::Message() << "t " << a.t << " frame " << a.frame);
            const RyufCalculatedPosition p = tp->calcPosition(a.t), q = twin->calcPosition(a.t);
            const auto fields = [](const RyufCalculatedPosition& r) {
                return std::make_tuple(r.XinM, r.YinM, r.ZinM, r.Angle, r.SpikeLow, r.SpikeHigh, r.TransponderID,
                                       r.OnField, r.ValideForSpeed);
            };
            ASSERT_EQ(fields(p), fields(q));
            bool valid = false, twinValid = false;
            // Separate flags for the two calls, so that a differing validity is caught as well as
            // a differing speed.
            ASSERT_EQ(tp->calcSpeed(a.t, valid, a.frame), twin->calcSpeed(a.t, twinValid, a.frame));
            ASSERT_EQ(valid, twinValid);
            ASSERT_EQ(tp->calcAcceleration(a.t), twin->calcAcceleration(a.t));
        }
        ds.statistics.ResetCache();
        // The position's SpikeLow shifts the next time by at most 1 ms, which chains the two
        // reads. Neither may show up in the cache count.
        for (std::int32_t t = 0; t < 3000; t += 7)
            tp->calcAcceleration(t + tp->calcPosition(t).SpikeLow % 2);
        EXPECT_EQ(ds.statistics.CacheRequests(), 0);
    }
    // The scope has ended, so this single read must raise the count from 0 to exactly 1.
    tp->calcPosition(L / 2); // through the cache again
    EXPECT_EQ(ds.statistics.CacheRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, RebuildReference,
    testing::Values(Track{"last known", posLastKnown, 1, roleAthlete, false, 500, 500, 20},
                    Track{"closest known", posClosestKnown, 1, roleAthlete, false, 500, 500, 20},
                    Track{"linear, odd frames", posLinearInterpolation, 5, roleAthlete, false, 330, 470, 30},
                    Track{"weighted", posWeightedAverage, 75, roleAthlete, false, 500, 250, 20},
                    Track{"weighted with speed check", posWeightedSportVU, 75, roleAthlete, false, 1000, 500, 20},
                    Track{"ball", posLinearInterpolation, 10, roleBall, false, 500, 500, 20},
                    Track{"sensor speed", posLinearInterpolation, 1, roleAthlete, true, 500, 500, 40},
                    Track{"samples past the end", posLinearInterpolation, 5, roleAthlete, false, 500, 500, 30, 30020},
                    Track{"sensor speed past the end", posLastKnown, 1, roleAthlete, true, 500, 500, 20, 30000},
                    Track{"no speed window past the end", posLinearInterpolation, 5, roleAthlete, false, 0, 500, 40,
                          30090},
                    Track{"out of time order", posClosestKnown, 1, roleAthlete, false, 1000, 500, 20, 0, true},
                    Track{"out of time order past the end", posLastKnown, 1, roleAthlete, false, 330, 470, 40, 52000,
                          true}),
    [](const testing::TestParamInfo<Track>& info) {
        // gtest accepts letters, digits and underscores in parameter names: "linear, odd frames"
        // becomes "linear__odd_frames". Two tracks must not end up with the same name.
        std::string name = info.param.what;
        // The cast to unsigned char is needed because isalnum is undefined for negative char
        // values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(RebuildOnThePool, SegmentsOfManyTranspondersOnManyThreads)
{
    TyufField field;
    test::FakeDataset ds;
    ds.field = &field;
    std::vector<std::unique_ptr<TyufTransponderData>> owned, twins;
    std::vector<TyufTransponderData*> tps;
    // Under the thread checker fewer and shorter sessions, each still of two segments.
    const int transponders = test::forThreadChecker(6, 2);
    const std::int32_t sessionMS = (test::cUnderThreadChecker ? 11 : 20) * 60 * 1000;
    for (int k = 0; k < transponders; ++k)
        for (auto* list : {&owned, &twins}) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            tp->SetTPid(k + 1);
            tp->SetSpeedFrameInterval(500);
            tp->SetAccelFrameInterval(500);
            tp->SetAthleteWeight(60 + k);
            for (std::int32_t t = 0; t <= sessionMS; t += 40) {
                const double a = t / 5000.0 + k;
                ASSERT_TRUE(tp->appendSample(t, static_cast<std::int32_t>(25000 * std::cos(a)),
                                             static_cast<std::int32_t>(15000 * std::sin(a)), 0, 1, 0, 0, 0, 0));
            }
            list->push_back(std::move(tp));
        }
    ds.duration = sessionMS;
    for (auto& tp : owned)
        tps.push_back(tp.get());
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    // The result counts the transponders that were not rebuilt, so 0 means that the whole list was
    // done.
    ASSERT_EQ(rebuildIndexesInParallel(tps, false, &pool), 0);
    for (std::size_t k = 0; k < owned.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(owned[k]->RebuildingIndexes());
        expectSlots(*owned[k], reference(*twins[k], ds));
    }
}

} // namespace
} // namespace yuf
