// One thread records 25 Hz samples for 30 transponders while another reads positions and
// look-ups, as the main thread and the recorder's updater thread do during a recording. Built
// with -DYUF_SANITIZE=thread this shows that readers never touch memory that the writer moves or
// frees; in every build it checks that what readers see is consistent.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace yuf {
namespace {

TEST(TransponderThreads, RecordingWhileReadingPositionsAndLookups)
{
    constexpr int cTransponders = 30;
    constexpr std::int32_t cSeconds = 240; // 6000 samples per transponder at 25 Hz
    constexpr std::int32_t cStep = 40;
    test::FakeDataset ds;
    ds.recording = true;
    ds.maxSpeed = 15;
    std::vector<std::unique_ptr<TyufTransponderData>> tps;
    const TyufPositionAlgorithm algorithms[] = {posLastKnown, posClosestKnown, posLinearInterpolation,
                                                posWeightedAverage, posWeightedSportVU};
    for (int i = 0; i < cTransponders; ++i) {
        ds.positionAlgorithm = algorithms[i % 5];
        ds.positionSensitivity = ds.positionAlgorithm == posLinearInterpolation ? 5 : 75;
        tps.push_back(std::make_unique<TyufTransponderData>(&ds, false));
        tps.back()->SetTPid(i + 1);
    }

    std::atomic<bool> done{false};
    std::atomic<std::int64_t> reads{0}, validPositions{0}, badPositions{0}, badLookups{0};

    std::thread reader([&] {
        std::uint32_t seed = 12345;
        while (!done.load(std::memory_order_acquire)) {
            for (int i = 0; i < cTransponders; ++i) {
                TyufTransponderData& tp = *tps[static_cast<std::size_t>(i)];
                const std::int32_t duration = ds.DurationInMS();
                seed = seed * 1664525u + 1013904223u;
                const std::int32_t t = duration > 0 ? static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(duration + 1)) : 0;
                const RyufCalculatedPosition p = tp.calcPosition(t);
                if (p.OnField) {
                    ++validPositions;
                    // The synthetic path runs along X = 1 m + t / 100 mm, Y = 2 m.
                    const double expectX = 1.0 + t / 100000.0;
                    if (std::abs(p.YinM - 2.0) > 1e-6 || std::abs(p.XinM - expectX) > 0.05)
                        ++badPositions;
                }
                const std::int32_t count = tp.SampleCount();
                const std::int32_t last = tp.getLastSampleIndexBefore(t, 2000);
                const std::int32_t first = tp.getFirstSampleIndexAfter(t, 2000);
                // A duration of 0 is read both before and after the first samples go in: with
                // no sample published yet the look-up may already find the one arriving, so it
                // is bounded by the count read after it. Once a sample is published every sample
                // at or before t is among the count read first.
                const std::int32_t bound = count > 0 ? count : tp.SampleCount();
                if (last >= bound || first > tp.SampleCount() || (count > 0 && tp.sampleTime(count - 1) < 0))
                    ++badLookups;
                if (last >= 0 && tp.sampleTime(last) > t)
                    ++badLookups;
                tp.countSamples(t - 1000, t);
                tp.calcSpeedRAW(t);
                tp.calcDistanceRAW(t - 1000, t);
                tp.Get10HzIndex(t, true);
                ++reads;
            }
        }
    });

    // After every second of samples the writer waits until the reader has made a round of
    // look-ups over all transponders since, so reading and recording interleave on any machine.
    const auto waitForARound = [&] {
        const std::int64_t seen = reads.load();
        while (reads.load() < seen + cTransponders)
            std::this_thread::yield();
    };
    for (std::int32_t t = 0; t <= cSeconds * 1000; t += cStep) {
        for (int i = 0; i < cTransponders; ++i) {
            const std::int32_t x = 1000 + t / 100;
            ASSERT_TRUE(tps[static_cast<std::size_t>(i)]->appendSample(t, x, 2000, 0, 1 + (i % 2), 0x2800, t, 1500, 0));
        }
        ds.duration.store(t, std::memory_order_release);
        if (t % 1000 == 0)
            waitForARound();
    }
    const std::int64_t readsWhileRecording = reads.load();
    // A few more rounds after the last sample.
    for (int i = 0; i < 3; ++i)
        waitForARound();
    done.store(true, std::memory_order_release);
    reader.join();

    for (const auto& tp : tps) {
        EXPECT_EQ(tp->SampleCount(), cSeconds * 1000 / cStep + 1);
        EXPECT_EQ(tp->getLastSampleTime(), cSeconds * 1000);
    }
    std::printf("reads while recording: %lld, afterwards: %lld, valid positions: %lld\n",
                static_cast<long long>(readsWhileRecording),
                static_cast<long long>(reads.load() - readsWhileRecording),
                static_cast<long long>(validPositions.load()));
    EXPECT_GT(validPositions.load(), 0);
    EXPECT_EQ(badPositions.load(), 0);
    EXPECT_EQ(badLookups.load(), 0);
}

} // namespace
} // namespace yuf
