// The calculation engine's own cost (the session's live update round and the rebuild with the
// engine are measured by bench_model_live_update and bench_model_laps):
// - BM_EngineStep: one step of 100 calculations over scripted transponders (the engine alone:
//   building the step record and the default figures: speed, heart rate, acceleration zones and
//   actions, ETL, distance, sprints), ns per step;
// - BM_EngineMemoryPerAthlete: heap bytes of one calculation (they do not grow with the session)
//   against the bytes of a 2 h, 25 Hz sample record;
// - BM_GameSpeedFinalizeTwoHours: the game-speed figures' best windows of one athlete over 2 h of
//   100 ms slots (target: under 50 ms), with the bytes of those slots.

#include "analysis/engine/Calculation.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "model/transponder/RawSample.h"

#include "analysis/support/AnalysisFakes.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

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
    state.SetLabel("100 calculations x one step, the default figures");
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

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

void BM_GameSpeedFinalizeTwoHours(benchmark::State& state)
{
    constexpr std::int32_t cEnd = 2 * 3600 * 1000;
    test::TestAnalyzeDef def;
    auto source = std::make_shared<test::FakeSource>();
    test::FakeTransponder tp;
    tp.sensorSpeed = true;
    TyufCalculation calc(&tp, source, &def, nullptr, true);
    calc.SetStartTimeInMS(0);
    calc.SetEndTimeInMS(cEnd);
    TyufMIPInfo mip(&calc);
    mip.Init();
    for (std::int32_t t = 0; t <= cEnd; t += 100) {
        TyufCalculationParam p;
        p.TimeInMS = t;
        p.TimeFrameInMS = 100;
        p.OnField = true;
        p.Speed = 3 + 2.5 * std::sin(t / 7000.0);
        p.Acceleration = std::cos(t / 7000.0);
        mip.ProcessTimeFrame(p);
    }
    for (auto _ : state) {
        mip.Finalize();
        benchmark::DoNotOptimize(mip.GameSpeedResultDistance().GetValues(9));
    }
    state.counters["slot_bytes"] = static_cast<double>(mip.ArrayCapacity()) * sizeof(TyufGameSpeedData);
    state.SetLabel("one athlete, 2 h of 100 ms slots");
}
BENCHMARK(BM_GameSpeedFinalizeTwoHours)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace yuf
