// Speed on the position grid (cache miss and hit), a sprint's acceleration-phase reads,
// interpolated index distance, and one live snapshot of 100 athletes from the 100 ms index as the
// position lists take it at the live rate.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr std::int32_t cSessionMS = 600000; // ten minutes

std::unique_ptr<TyufTransponderData> makeTransponder(test::FakeDataset& ds, std::int32_t phase)
{
    ds.positionAlgorithm = posLinearInterpolation;
    ds.positionSensitivity = 10;
    ds.maxSpeed = 15;
    auto tp = std::make_unique<TyufTransponderData>(&ds, false);
    tp->SetSpeedFrameInterval(500);
    tp->SetAccelFrameInterval(500);
    for (std::int32_t t = 0; t <= cSessionMS; t += 40) {
        const double a = (t + phase) / 20000.0;
        tp->appendSample(t, static_cast<std::int32_t>(20000 * std::cos(a)), static_cast<std::int32_t>(15000 * std::sin(a)),
                         0, 1, 0x2800, t, 3000, 0);
    }
    // A computed index: running distance, speed and heart rate in every slot.
    const std::int32_t slotCount = cSessionMS / 100;
    for (std::int32_t n = 0; n <= slotCount; ++n) {
        RyufSampleIdx10Hz& s = tp->Sample10Hz(n);
        s.CumDistanceInMM = n * 300;
        s.FSpeedMMS = 3000;
        s.FHeartbeat = 15000;
        s.XinMM = 1000 + n;
        s.YinMM = 2000;
    }
    tp->SetLiveUpdateTimestamp(cSessionMS);
    ds.duration = cSessionMS;
    return tp;
}

void BM_CalcSpeedCacheMiss(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, 0);
    std::int32_t t = 1000;
    for (auto _ : state) {
        tp->invalidatePositionCache();
        benchmark::DoNotOptimize(tp->calcSpeed(t, 0));
        t = t >= cSessionMS - 1000 ? 1000 : t + 37;
    }
}
BENCHMARK(BM_CalcSpeedCacheMiss);

void BM_CalcSpeedCacheHit(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, 0);
    tp->calcSpeed(300000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(tp->calcSpeed(300000, 0));
}
BENCHMARK(BM_CalcSpeedCacheHit);

// The acceleration phase before a sprint: the acceleration read for every millisecond of one
// second before the start (the usual phase length; at most ten seconds), per read.
void BM_AccelerationPhaseReads(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, 0);
    std::int32_t start = 2000;
    double sink = 0;
    for (auto _ : state) {
        for (std::int32_t t = start - 1000; t < start; ++t)
            sink += tp->calcAcceleration(t);
        start = start >= cSessionMS - 2000 ? 2000 : start + 4321;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AccelerationPhaseReads)->Unit(benchmark::kMicrosecond);

void BM_CalcDistance(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, 0);
    std::int32_t t = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tp->calcDistance(t, t + 12345));
        t = t >= cSessionMS - 20000 ? 1000 : t + 37;
    }
}
BENCHMARK(BM_CalcDistance);

// One snapshot round of 100 athletes over the whole session from the index, no team information.
void BM_LiveSnapshot100Athletes(benchmark::State& state)
{
    test::FakeDataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> athletes;
    for (int i = 0; i < 100; ++i)
        athletes.push_back(makeTransponder(ds, i * 997));
    for (auto _ : state)
        for (auto& tp : athletes)
            benchmark::DoNotOptimize(tp->CalcLiveSnapshot(0, cSessionMS - 1000, 100, true, false, 1));
}
BENCHMARK(BM_LiveSnapshot100Athletes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace yuf
