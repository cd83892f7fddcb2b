// A live recording as the server runs it: the main thread records 25 Hz positions with 1 Hz heart
// rate and 50 Hz accelerometer samples for 100 transponders (25 under the thread checker; some
// positions arriving late) while the recorder's updater thread runs updateLiveIndex of every
// transponder every 10 ms. Built with -DYUF_SANITIZE=thread this shows that the two threads share
// the stores safely; in every build it checks that the live-built slots carry the positions and
// distances of the synthetic path.

#include "model/transponder/TransponderData.h"

#include "model/live/LiveTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = test::forThreadChecker(100, 4);
constexpr std::int32_t cSessionMS = 60000;
constexpr std::int32_t cFrameMS = 40;

std::int32_t pathX(std::int32_t t) { return -90000 + 3 * t; } // 3 m/s along X
std::int32_t pathY(int k) { return 1000 * (k - cTransponders / 2); }
std::uint16_t heartRate(int k, std::int32_t t) { return static_cast<std::uint16_t>(110 + k % 20 + (t / 1000) % 10); }

TEST(LiveRecordingThreads, RecordingWhileTheUpdaterExtendsTheIndex)
{
    test::LiveDataset ds;
    ds.heartbeatInterval = 2500;
    std::vector<std::unique_ptr<TyufTransponderData>> tps;
    for (int k = 0; k < cTransponders; ++k) {
        ds.antennaIndex[static_cast<std::uint16_t>(k + 1)] = 1;
        tps.push_back(std::make_unique<TyufTransponderData>(&ds, false));
        tps.back()->SetTPid(k + 1);
        tps.back()->SetSpeedFrameInterval(500);
        tps.back()->InitLiveNewTransponder();
    }

    std::atomic<bool> done{false};
    std::atomic<std::int64_t> ticks{0};
    std::thread updater([&] {
        while (!done.load(std::memory_order_acquire)) {
            for (auto& tp : tps)
                tp->updateLiveIndex();
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Every 10 frames the main thread waits until the updater has run a whole tick over the
    // frames recorded so far, so the two threads interleave on any machine.
    const auto waitForAWholeTick = [&] {
        const std::int64_t seen = ticks.load();
        while (ticks.load() < seen + 2)
            std::this_thread::yield();
    };

    std::int64_t mainReads = 0;
    std::vector<RyufJEPSample> late(cTransponders);
    for (std::int32_t t = 0; t < cSessionMS; t += cFrameMS) {
        const bool lateFrame = (t / cFrameMS) % 97 == 50; // this frame's positions arrive one frame late
        for (int k = 0; k < cTransponders; ++k) {
            TyufTransponderData& tp = *tps[static_cast<std::size_t>(k)];
            RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(k + 1), pathX(t), pathY(k), 3 * t);
            if (t % 1000 == 0) {
                if (k % 2 == 0) {
                    s.TelemetryType = 252; // bpm reading
                    s.SetHeartbeatInBPM(heartRate(k, t));
                } else {
                    s.TelemetryType = 60; // beat interval in 1/1024 s
                    s.TelemetryData = static_cast<std::uint16_t>(61440 / heartRate(k, t));
                }
            } else {
                s.TelemetryType = 124;
                s.SetAxes(static_cast<std::int8_t>(14 + (t / 40) % 3), static_cast<std::int8_t>(k % 5), 0);
            }
            if (lateFrame) {
                late[static_cast<std::size_t>(k)] = s;
            } else {
                tp.recordJEPSample(t, s);
                if (t >= cFrameMS && (t / cFrameMS) % 97 == 51)
                    tp.recordJEPSample(t - cFrameMS, late[static_cast<std::size_t>(k)]);
            }
            tp.AddAccelerometerSample(t + 20, static_cast<std::int8_t>(k % 7), 0, 14, true);
        }
        ds.duration.store(t + 20, std::memory_order_release);
        // Outputs on the main thread read the live results meanwhile.
        if ((t / cFrameMS) % 25 == 0) {
            TyufTransponderData& tp = *tps[static_cast<std::size_t>((t / cFrameMS) % cTransponders)];
            const std::int32_t n = tp.Get10HzIndex(t, true);
            if (n >= 0 && tp.Sample10HzConst(n).CumDistanceInMM <= 3 * t)
                ++mainReads;
            mainReads += tp.calcSpeedDistValue(0, t).isEmpty() ? 1 : 0; // no zones without a definition
            mainReads += tp.calcHeartbeat(t - 2000, false) > 0 ? 1 : 0;
        }
        if ((t / cFrameMS) % 10 == 9)
            waitForAWholeTick();
    }
    // Let the updater see the end of the session, then stop it.
    waitForAWholeTick();
    done.store(true, std::memory_order_release);
    updater.join();
    EXPECT_GT(mainReads, 0);

    const std::int32_t lastTime = cSessionMS - cFrameMS;                // 59960
    const std::int32_t endSlot = (lastTime - 1050 - 500) / 100;          // 584
    const std::int32_t durationSlot = (lastTime + 20) / 100;             // 599
    for (int k = 0; k < cTransponders; ++k) {
        TyufTransponderData& tp = *tps[static_cast<std::size_t>(k)];
        SCOPED_TRACE(k);
        ASSERT_EQ(tp.SampleCount(), cSessionMS / cFrameMS);
        ASSERT_EQ(tp.AccelerometerCount(), 2 * cSessionMS / cFrameMS - cSessionMS / 1000);
        // A bpm reading at time 0 does not follow a stored interval and is not kept.
        EXPECT_EQ(tp.HeartbeatCount(), cSessionMS / 1000 - (k % 2 == 0 ? 1 : 0));
        for (std::int32_t i = 1; i < tp.SampleCount(); ++i)
            ASSERT_LT(tp.getSampleTime(i - 1), tp.getSampleTime(i));
        ASSERT_EQ(tp.LiveUpdateTimestamp(), endSlot * 100);
        int bad = 0;
        for (std::int32_t n = 0; n <= endSlot; ++n) {
            const RyufSampleIdx10Hz& s = tp.Sample10HzConst(n);
            if (std::abs(s.XinMM - pathX(n * 100)) > 1 || s.YinMM != pathY(k) || s.CumDistanceInMM != 300 * n)
                ++bad;
            if (n > 30 && std::abs(s.FHeartbeat / 100.0 - heartRate(k, n * 100)) > 12)
                ++bad;
            if (n % 2 == 0 && s.LastSampleIndex != (n * 100 + 80) / cFrameMS)
                ++bad;
        }
        EXPECT_EQ(bad, 0);
        for (std::int32_t n = endSlot + 1; n <= durationSlot; ++n)
            EXPECT_EQ(tp.Sample10HzConst(n).CumDistanceInMM, 300 * endSlot);
        EXPECT_EQ(tp.PreliminaryIndex(), durationSlot);
        EXPECT_EQ(tp.BinIndexes().SpeedAbs.SamplesCount(), endSlot / 10 + 1);
    }
}

} // namespace
} // namespace yuf
