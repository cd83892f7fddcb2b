// Sample appends on one thread, and calcPosition per algorithm on a cache miss and a cache hit.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace yuf {
namespace {

// Ten minutes of 25 Hz samples along a slow curve (two antennas).
constexpr std::int32_t cSessionMS = 600000;

// Sets the algorithm and its limits on ds first, then appends one sample every 40 ms from 0
// through 600000, both ends included, which makes 15001 samples.
std::unique_ptr<TyufTransponderData> makeTransponder(test::FakeDataset& ds, TyufPositionAlgorithm algorithm)
{
    ds.positionAlgorithm = algorithm;
    ds.positionSensitivity = algorithm == posLinearInterpolation ? 10 : 75;
    ds.maxSpeed = 15;
    auto tp = std::make_unique<TyufTransponderData>(&ds, false);
    for (std::int32_t t = 0; t <= cSessionMS; t += 40) {
        const double a = t / 20000.0;
        // The angle grows by one radian per 20 s, so ten minutes cover 30 radians, nearly five
        // turns of the ellipse. The antenna number alternates per sample: 1 at t = 0, 2 at 40, 1
        // again at 80.
        tp->appendSample(t, static_cast<std::int32_t>(20000 * std::cos(a)), static_cast<std::int32_t>(15000 * std::sin(a)),
                         1800, 1 + (t / 40) % 2, 0x2800, t, 3000, 0);
    }
    ds.duration = cSessionMS;
    return tp;
}

const char* algorithmName(std::int64_t a)
{
    // Indexed by the algorithm's numeric value, so the order here has to follow the enumerators.
    static const char* names[] = {"last known", "closest known", "linear interpolation", "weighted average",
                                  "weighted with speed check"};
    return a >= 0 && a < 5 ? names[a] : "?";
}

void BM_AppendSample(benchmark::State& state)
{
    test::FakeDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
    std::int32_t t = 0;
    for (auto _ : state) {
        // Starts a new transponder, untimed, on the first pass and whenever t gets within 40 ms of
        // the largest sample time, so appended times keep rising within one transponder and stay
        // under the limit.
        if (!tp || t > cMaxSampleTimeInMS - 40) {
            state.PauseTiming();
            tp = std::make_unique<TyufTransponderData>(&ds, false);
            t = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(tp->appendSample(t, 1000 + t / 100, 2000, 1800, 1, 0x2800, t, 3000, 120));
        t += 40;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendSample);

void BM_CalcPositionMiss(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, static_cast<TyufPositionAlgorithm>(state.range(0)));
    // 64 bits wide because i * 7919 exceeds 32 bits from i = 271182, well inside the first round.
    std::int64_t i = 0;
    for (auto _ : state) {
        // A stride coprime with the session length visits every time once per round.
        const std::int32_t t = static_cast<std::int32_t>((i * 7919) % cSessionMS);
        // After 600000 calls each millisecond has been asked for once; without dropping the cache
        // here, the next round would measure hits.
        if (++i % cSessionMS == 0) {
            state.PauseTiming();
            tp->invalidatePositionCache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(tp->calcPosition(t));
    }
    state.SetLabel(algorithmName(state.range(0)));
}
// DenseRange includes both ends, so each algorithm value gets its own run.
BENCHMARK(BM_CalcPositionMiss)->DenseRange(posLastKnown, posWeightedSportVU);

void BM_CalcPositionHit(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, static_cast<TyufPositionAlgorithm>(state.range(0)));
    // Calculates the 100 times from 100000 to 100099 once before timing; the measured loop wraps
    // at 100100 and so asks only for these.
    for (std::int32_t t = 100000; t < 100100; ++t)
        tp->calcPosition(t);
    std::int32_t t = 100000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tp->calcPosition(t));
        if (++t == 100100)
            t = 100000;
    }
    state.SetLabel(algorithmName(state.range(0)));
}
BENCHMARK(BM_CalcPositionHit)->DenseRange(posLastKnown, posWeightedSportVU);

void BM_Lookups(benchmark::State& state)
{
    test::FakeDataset ds;
    auto tp = makeTransponder(ds, posLastKnown);
    std::int64_t i = 0;
    for (auto _ : state) {
        // Steps of 7919 ms put successive lookups about 198 samples apart, so neighbouring queries
        // do not land on the same samples.
        const std::int32_t t = static_cast<std::int32_t>((i++ * 7919) % cSessionMS);
        benchmark::DoNotOptimize(tp->getLastSampleIndexBefore(t, 2000));
        benchmark::DoNotOptimize(tp->getFirstSampleIndexAfter(t, 2000));
    }
}
BENCHMARK(BM_Lookups);

} // namespace
} // namespace yuf
