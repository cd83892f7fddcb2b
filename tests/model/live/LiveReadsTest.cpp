// What a live run reads: inside a run the transponder answers its positions, speeds,
// accelerations, gravity lengths and heart rates exactly as it does outside one; a run that has
// nothing new to do leaves the index as a full run of the index leaves it.

#include "model/transponder/TransponderData.h"

#include "model/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace yuf {
namespace {

using test::liveSample;

// An athlete wandering at up to about 7 m/s, 50 Hz from two antennas in turn, with a spike of
// 30 m every 3 s, an unusable sample at the origin now and then, a gap of 1.5 s, heart rate ten
// times a second (every seventh reading marked a spike) and accelerometer readings between.
void recordPath(test::LiveDataset& ds, TyufTransponderData& tp, std::int32_t to)
{
    for (std::int32_t t = 0; t <= to; t += 20) {
        if (t > 6000 && t < 7500)
            continue;
        const double a = t / 4000.0;
        auto x = static_cast<std::int32_t>(20000 * std::sin(a) + 3000 * std::sin(3.3 * a));
        const auto y = static_cast<std::int32_t>(15000 * std::cos(0.8 * a));
        if (t % 3000 == 1500)
            x += 30000;
        const bool origin = t % 2340 == 0;
        RyufJEPSample s = liveSample(t % 40 == 0 ? 11 : 12, origin ? 0 : x, origin ? 0 : y, 3 * t);
        if (t % 100 == 0) { // a beat interval in 1/1024 s: 100 to 150 bpm
            s.TelemetryType = 60;
            s.TelemetryData = static_cast<std::uint16_t>(410 + (t / 100) % 200);
        } else {
            s.TelemetryType = 124;
            s.SetAxes(static_cast<std::int8_t>(14 + t / 20 % 7), static_cast<std::int8_t>(t / 60 % 9 - 4), 2);
        }
        tp.recordJEPSample(t, s);
        ds.duration = t;
    }
    for (std::int32_t i = 0; i < tp.HeartbeatCount(); i += 7)
        tp.HeartbeatSample(i).TelemetryInvalid = 1;
}

struct Answers {
    std::vector<RyufCalculatedPosition> positions;
    std::vector<double> values;
    std::vector<bool> valid;
};

// Everything a step of the analysis engine asks, at the times given, in that order.
Answers ask(TyufTransponderData& tp, const std::vector<std::int32_t>& times)
{
    Answers out;
    for (const std::int32_t t : times) {
        out.positions.push_back(tp.calcPosition(t));
        for (const std::int32_t frame : {0, 950, 230}) {
            bool valid = false;
            out.values.push_back(tp.calcSpeed(t, valid, frame));
            out.valid.push_back(valid);
        }
        out.values.push_back(tp.calcAcceleration(t));
        out.values.push_back(tp.calcLowPassGrav(t));
        out.values.push_back(tp.calcHeartbeat(t, false));
        out.values.push_back(tp.calcHeartbeat(t - 777, true));
    }
    return out;
}

void expectSame(const Answers& a, const Answers& b, const char* what)
{
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        const RyufCalculatedPosition& p = a.positions[i];
        const RyufCalculatedPosition& q = b.positions[i];
        ASSERT_TRUE(p.XinM == q.XinM && p.YinM == q.YinM && p.ZinM == q.ZinM && p.OnField == q.OnField &&
                    p.SpikeLow == q.SpikeLow && p.SpikeHigh == q.SpikeHigh)
            << what << ": position " << i;
    }
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t i = 0; i < a.values.size(); ++i)
        ASSERT_EQ(std::memcmp(&a.values[i], &b.values[i], sizeof(double)), 0)
            << what << ": value " << i << " " << a.values[i] << " " << b.values[i];
    EXPECT_EQ(a.valid, b.valid) << what;
}

TEST(LiveReads, InsideARunEveryAnswerIsTheOneGivenOutsideIt)
{
    struct Case {
        TyufPositionAlgorithm algorithm;
        TyufTransponderRole role;
        std::int32_t maxSpeed;
    };
    const Case cases[] = {
        {posLastKnown, roleAthlete, 15},      {posClosestKnown, roleAthlete, 15}, {posLinearInterpolation, roleAthlete, 6},
        {posWeightedAverage, roleAthlete, 15}, {posWeightedSportVU, roleAthlete, 9}, {posWeightedSportVU, roleBall, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "algorithm " << int{c.algorithm} << ", role " << int{c.role});
        test::LiveDataset ds;
        ds.antennaIndex = {{11, 1}, {12, 2}};
        ds.useTelemetryIDs = true;
        ds.maxSpeed = c.maxSpeed;
        TyufTransponderData tp(&ds, false);
        tp.SetRole(c.role);
        tp.SetPositionSensitivity(40);
        tp.SetPositionAlgorithm(c.algorithm);
        tp.SetSpeedFrameInterval(500);
        tp.SetAccelFrameInterval(500);
        recordPath(ds, tp, 12000);
        ASSERT_GT(tp.AccelerometerCount(), 400);
        ASSERT_GT(tp.HeartbeatCount(), 100);

        // A run's steps: every 10 ms over the whole session and past its end, some between.
        std::vector<std::int32_t> times;
        for (std::int32_t t = 0; t <= 12300; t += 10)
            times.push_back(t % 130 == 0 ? t + 3 : t);
        const Answers outside = ask(tp, times);
        {
            const TyufTransponderData::LiveReadScope run(tp, tp.getLastSampleTime());
            expectSame(outside, ask(tp, times), "a run");
            expectSame(outside, ask(tp, times), "the same run asked again");
        }
        // Times going back within a run, and a run nested in another one (which serves nothing).
        std::vector<std::int32_t> back(times.rbegin(), times.rend());
        const Answers backOutside = ask(tp, back);
        {
            const TyufTransponderData::LiveReadScope run(tp, tp.getLastSampleTime());
            const TyufTransponderData::LiveReadScope nested(tp, tp.getLastSampleTime());
            expectSame(backOutside, ask(tp, back), "a run going back");
        }
    }
}

TEST(LiveReads, AnotherTransponderOrThreadReadsAsWithoutTheRun)
{
    test::LiveDataset ds;
    ds.antennaIndex = {{11, 1}, {12, 2}};
    ds.useTelemetryIDs = true;
    TyufTransponderData tp(&ds, false);
    TyufTransponderData other(&ds, false);
    recordPath(ds, tp, 5000);
    recordPath(ds, other, 5000);
    const std::vector<std::int32_t> times = {1000, 2000, 3000};
    const Answers before = ask(other, times);
    const TyufTransponderData::LiveReadScope run(tp, tp.getLastSampleTime());
    expectSame(before, ask(other, times), "another transponder");
    Answers onAnotherThread;
    std::thread([&] { onAnotherThread = ask(tp, times); }).join();
    expectSame(ask(tp, times), onAnotherThread, "another thread");
}

// Two transponders with the same samples: one as the live update runs it, one whose index runs in
// full every time. They stay the same through late samples, a longer and a shorter delay, another
// speed window and an edit of the index.
TEST(LiveReads, ARunWithNothingNewLeavesTheIndexAsAFullRun)
{
    test::LiveDataset ds;
    ds.antennaIndex = {{11, 1}};
    TyufTransponderData live(&ds, false);
    TyufTransponderData full(&ds, false);
    live.SetTPIndex(13);
    full.SetTPIndex(13);
    for (TyufTransponderData* tp : {&live, &full}) {
        tp->SetSpeedFrameInterval(500);
        tp->InitLiveNewTransponder();
    }
    auto runFull = [&] {
        std::lock_guard<TyufRankedSharedMutex> lock(full.LiveUpdateSection());
        full.LiveIndex().Update(full.Calculation(), full.getLastSampleTime(), ds.duration, ds.liveIndexCalcDelay,
                                full.SpeedFrameInterval(), 3);
    };
    auto sameIndex = [&](std::int32_t at) {
        ASSERT_EQ(live.LiveUpdateTimestamp(), full.LiveUpdateTimestamp()) << at;
        ASSERT_EQ(live.PreliminaryIndex(), full.PreliminaryIndex()) << at;
        ASSERT_EQ(live.Sample10HzCount(), full.Sample10HzCount()) << at;
        for (std::int32_t n = 0; n <= ds.duration / 100 + 1; ++n) {
            const RyufSampleIdx10Hz& a = live.Sample10HzConst(n);
            const RyufSampleIdx10Hz& b = full.Sample10HzConst(n);
            ASSERT_TRUE(a.XinMM == b.XinMM && a.CumDistanceInMM == b.CumDistanceInMM && a.FSpeedMMS == b.FSpeedMMS &&
                        a.CumEnergyConsumption == b.CumEnergyConsumption && a.FFatigueTemporary == b.FFatigueTemporary)
                << "slot " << n << " at " << at;
        }
    };
    for (std::int32_t t = 0; t <= 30000; t += 20) {
        for (TyufTransponderData* tp : {&live, &full}) {
            tp->recordJEPSample(t, liveSample(11, 2 * t, 1000, 2 * t));
            if (t % 2000 == 1000) // a late sample, put in order
                tp->recordJEPSample(t - 130, liveSample(11, 2 * t, 1500, 2 * t));
        }
        ds.duration = t;
        // Changes between two slots of the duration.
        if (t == 12040)
            ds.liveIndexCalcDelay = 1600; // computed slots become provisional again
        if (t == 18040)
            ds.liveIndexCalcDelay = 700;
        if (t == 24060)
            for (TyufTransponderData* tp : {&live, &full})
                tp->SetSpeedFrameInterval(300);
        if (t == 27060) // an edit of a provisional slot
            for (TyufTransponderData* tp : {&live, &full})
                tp->LiveIndex().Slot(tp->PreliminaryIndex()).CumDistanceInMM = 1;
        for (int round = 0; round < 2; ++round) {
            live.updateLiveIndex();
            runFull();
            sameIndex(t);
        }
    }
    EXPECT_GT(live.LiveUpdateTimestamp(), 28000);
    EXPECT_EQ(live.PreliminaryIndex(), 300);
    // Every step of the calculation was taken once, none twice.
    EXPECT_EQ(static_cast<test::LiveTestCalculation*>(live.Calculation())->steps,
              static_cast<test::LiveTestCalculation*>(full.Calculation())->steps);
}

} // namespace
} // namespace yuf
