// The calculation engine's cost:
// - BM_EngineStep: one step of 100 calculations over scripted transponders (the engine alone:
//   building the step record and the speed, ETL and distance figures), ns per step;
// - BM_UpdaterTickWithEngine: one tick of the recorder's updater, updateLiveIndex of 100
//   transponders whose samples arrive at 50 Hz with 1 Hz heart rate and 50 Hz accelerometer, the
//   session advancing 10 ms per tick, each transponder stepping the engine's calculation;
//   p50 / p99 in microseconds (the tick runs every 10 ms);
// - BM_RebuildWithEngine: rebuilding 30 transponders with 90 minutes of 25 Hz samples as pool
//   tasks on 1 .. 32 threads, the engine replayed every 10 ms; wall time and speed-up;
// - BM_EngineMemoryPerAthlete: heap bytes of one calculation (they do not grow with the session)
//   against the bytes of a 2 h, 25 Hz sample record.

#include "analysis/engine/Calculation.h"
#include "model/live/LiveTestSupport.h"
#include "model/transponder/RawSample.h"
#include "model/transponder/RebuildTasks.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/EngineDataset.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;

void BM_EngineStep(benchmark::State& state)
{
    test::TestAnalyzeDef def;
    auto source = std::make_shared<test::FakeSource>();
    std::vector<std::unique_ptr<test::FakeTransponder>> tps;
    std::vector<std::unique_ptr<TyufCalculation>> calcs;
    for (int k = 0; k < cTransponders; ++k) {
        tps.push_back(std::make_unique<test::FakeTransponder>());
        tps.back()->script = [k](std::int32_t t) {
            test::StepScript s;
            s.x = -40 + t / 300.0;
            s.y = k - 50.5;
            s.speed = 3 + std::sin(t / 700.0 + k) * 2.5;
            s.fifaSpeed = s.speed;
            s.acceleration = std::cos(t / 700.0 + k);
            s.heartbeat = 140;
            return s;
        };
        calcs.push_back(std::make_unique<TyufCalculation>(tps.back().get(), source, &def, nullptr, false));
        calcs.back()->SetTimeFrame(10);
    }
    std::int32_t t = 0;
    for (auto _ : state) {
        for (auto& c : calcs)
            c->ProcessTimeFrame(t, true);
        t += 10;
        for (auto& tp : tps) // the scripted transponder logs what it is asked
            tp->positionTimes.clear(), tp->heartbeatTimes.clear();
    }
    state.SetItemsProcessed(state.iterations() * cTransponders);
    state.SetLabel("100 calculations x one step, speed (2 zone sets), ETL, distance");
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

struct LiveSession {
    test::EngineDataset ds;
    std::vector<TyufTransponderData*> tps;
    std::int32_t t = 0;

    LiveSession()
    {
        ds.recording = true;
        for (int k = 0; k < cTransponders; ++k) {
            ds.antennaIndex[static_cast<std::uint16_t>(0x1200 + k + 1)] = 1;
            TyufTransponderData* tp = ds.addTransponder(k + 1);
            tp->SetSpeedFrameInterval(500);
            tp->InitLiveNewTransponder();
            tps.push_back(tp);
        }
    }
    // The samples of the next 10 ms: positions at 50 Hz, heart rate once a second, accelerometer
    // in the position telemetry.
    void advance()
    {
        const std::int32_t end = t + 10;
        std::int32_t newest = ds.duration.load();
        for (; t < end; ++t) {
            if (t % 20 != 0)
                continue;
            for (int k = 0; k < cTransponders; ++k) {
                const double a = t / 7000.0 + k;
                RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(0x1200 + k + 1),
                                                   static_cast<std::int32_t>(40000 * std::sin(a)),
                                                   static_cast<std::int32_t>(25000 * std::cos(0.7 * a)) + 7, 3 * t);
                if (t % 1000 == 0) {
                    s.TelemetryType = 252;
                    s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
                } else {
                    s.TelemetryType = 124;
                    s.SetAxes(14, static_cast<std::int8_t>(k % 5), 1);
                }
                tps[static_cast<std::size_t>(k)]->recordJEPSample(t, s);
            }
            newest = t;
        }
        ds.duration.store(newest, std::memory_order_release);
    }
    void tick()
    {
        for (TyufTransponderData* tp : tps)
            tp->updateLiveIndex();
    }
};

void BM_UpdaterTickWithEngine(benchmark::State& state)
{
    auto session = std::make_unique<LiveSession>();
    while (session->t < 60000) { // one minute recorded and computed before measuring
        session->advance();
        session->tick();
    }
    std::vector<double> micros;
    for (auto _ : state) {
        session->advance();
        const auto begin = std::chrono::steady_clock::now();
        session->tick();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&micros](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.SetLabel("100 transponders, 50 Hz positions, heart rate, accelerometer, the engine's calculation");
}
BENCHMARK(BM_UpdaterTickWithEngine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

constexpr std::int32_t cRebuildSessionMS = 90 * 60 * 1000;
constexpr int cRebuildTransponders = 30;

struct RebuildSession {
    test::EngineDataset ds;
    std::vector<TyufTransponderData*> tps;

    RebuildSession()
    {
        ds.duration = cRebuildSessionMS;
        for (int k = 0; k < cRebuildTransponders; ++k) {
            TyufTransponderData* tp = ds.addTransponder(k + 1);
            tp->SetSpeedFrameInterval(500);
            tp->SetAccelFrameInterval(500);
            for (std::int32_t t = 0; t <= cRebuildSessionMS; t += 40) {
                const double a = t / 7000.0 + k;
                const auto x = static_cast<std::int32_t>(40000 * std::sin(a) + 5000 * std::sin(3.1 * a));
                const auto y = static_cast<std::int32_t>(25000 * std::cos(0.7 * a) + 4000 * std::sin(2.3 * a)) + 7;
                tp->appendSample(t, x, y, 1000, 1, 0x2800, 0, 0, 0);
            }
            tps.push_back(tp);
        }
        rebuildIndexesInParallel(tps, true); // the index memory taken before timing
    }
};

void BM_RebuildWithEngine(benchmark::State& state)
{
    static RebuildSession s;
    static double oneThread = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(static_cast<int>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (rebuildIndexesInParallel(s.tps, true, &pool) != 0)
            state.SkipWithError("rebuild refused");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    if (state.range(0) == 1)
        oneThread = seconds;
    state.counters["wall_s"] = seconds;
    if (oneThread > 0)
        state.counters["speedup"] = oneThread / seconds;
    state.SetLabel("30 transponders x 90 min at 25 Hz, engine every 10 ms");
}
BENCHMARK(BM_RebuildWithEngine)->Arg(1)->Arg(8)->Arg(16)->Arg(30)->Arg(32)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_EngineMemoryPerAthlete(benchmark::State& state)
{
    test::TestAnalyzeDef def;
    auto source = std::make_shared<test::FakeSource>();
    test::FakeTransponder tp;
    double perCalculation = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TyufCalculation>> calcs;
        const std::size_t before = mallinfo2().uordblks;
        for (int k = 0; k < cTransponders; ++k) {
            calcs.push_back(std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, false));
            calcs.back()->ProcessTimeFrame(0, true);
        }
        perCalculation = static_cast<double>(mallinfo2().uordblks - before) / cTransponders;
        benchmark::DoNotOptimize(calcs.data());
    }
    const double recordBytes = 2.0 * 3600 * 25 * cRawSampleSize; // 2 h of 25 Hz samples
    state.counters["bytes_per_athlete"] = perCalculation;
    state.counters["share_of_2h_record_pct"] = 100 * perCalculation / recordBytes;
}
BENCHMARK(BM_EngineMemoryPerAthlete)->Iterations(3);

} // namespace
} // namespace yuf
