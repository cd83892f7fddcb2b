// One tick of the recorder's updater thread: updateLiveIndex for 100 transponders whose samples
// arrive at 25 or 50 Hz with 1 Hz heart rate and 50 Hz accelerometer, the session advancing 10 ms
// per tick as in a live recording, the transponders placed in their dataset's list as a dataset
// places them. Reports the tick's p50, p99 and maximum in microseconds (the tick runs every
// 10 ms) and their shares of the targets (p99 0.5 ms, maximum 2 ms). The calculation reads the
// transponder each 10 ms step like the analysis engine (position, speed, heart rate,
// accelerometer impact, distance), or is the null calculation.

#include "model/transponder/TransponderData.h"

#include "model/live/LiveTestSupport.h"

#include "support/Percentiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;

class NullCalcDataset : public test::LiveDataset {
public:
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData&, IyufdbAnalyzeDef*, TyufCheckIsCanceled,
                                                       bool) override
    {
        return std::make_unique<TyufNullCalculation>();
    }
};

struct Session {
    std::unique_ptr<test::LiveDataset> ds;
    std::vector<std::unique_ptr<TyufTransponderData>> tps;
    std::int32_t t = 0;
    std::int32_t positionStep = 40;

    Session(bool nullCalculation, std::int32_t rateHz)
        : ds(nullCalculation ? std::make_unique<NullCalcDataset>() : std::make_unique<test::LiveDataset>())
    {
        positionStep = 1000 / rateHz;
        for (int k = 0; k < cTransponders; ++k) {
            ds->antennaIndex[static_cast<std::uint16_t>(k + 1)] = 1;
            tps.push_back(std::make_unique<TyufTransponderData>(ds.get(), false));
            tps.back()->SetTPid(k + 1);
            tps.back()->SetTPIndex(k);
            tps.back()->SetSpeedFrameInterval(500);
            tps.back()->InitLiveNewTransponder();
        }
    }

    // Records the samples of the next 10 ms; the session duration is the newest sample's time, as
    // the dataset keeps it.
    void advance()
    {
        const std::int32_t end = t + 10;
        std::int32_t newest = ds->duration.load();
        for (; t < end; ++t) {
            const bool position = t % positionStep == 0;
            const bool accel = t % 20 == 0;
            if (!position && !accel)
                continue;
            for (int k = 0; k < cTransponders; ++k) {
                TyufTransponderData& tp = *tps[static_cast<std::size_t>(k)];
                if (position) {
                    RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(k + 1), -90000 + 3 * t,
                                                       1000 * (k - 50), 3 * t);
                    if (t % 1000 == 0) {
                        s.TelemetryType = 252;
                        s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
                    } else if (accel) {
                        s.TelemetryType = 124;
                        s.SetAxes(14, static_cast<std::int8_t>(k % 5), 1);
                    }
                    tp.recordJEPSample(t, s);
                    newest = t;
                } else {
                    tp.AddAccelerometerSample(t, static_cast<std::int8_t>(k % 5), 1, 14, true);
                }
            }
        }
        ds->duration.store(newest, std::memory_order_release);
    }

    void tick()
    {
        for (auto& tp : tps)
            tp->updateLiveIndex();
    }
};

void BM_UpdateLiveIndexTick(benchmark::State& state)
{
    const bool nullCalculation = state.range(0) == 0;
    const std::int32_t rate = static_cast<std::int32_t>(state.range(1));
    auto session = std::make_unique<Session>(nullCalculation, rate);
    // One minute recorded and computed before measuring.
    while (session->t < 60000) {
        session->advance();
        session->tick();
    }
    std::vector<double> micros;
    for (auto _ : state) {
        if (session->t > cMaxSampleTimeInMS - 100) {
            state.SkipWithError("session too long");
            break;
        }
        session->advance();
        const auto begin = std::chrono::steady_clock::now();
        session->tick();
        const auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - begin).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["session_s"] = session->t / 1000.0;
    bench::ReportPercentiles(state, std::move(micros));
    state.counters["p99_of_target"] = state.counters["p99_us"] / 500.0;
    state.counters["max_of_target"] = state.counters["max_us"] / 2000.0;
    state.SetLabel(std::string(nullCalculation ? "null calculation" : "reading calculation") + ", " +
                   std::to_string(rate) + " Hz positions, 100 transponders");
}
BENCHMARK(BM_UpdateLiveIndexTick)
    ->ArgsProduct({{0, 1}, {25, 50}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6000);

// Recording one live sample with accelerometer telemetry (the main thread's share).
void BM_RecordJEPSample(benchmark::State& state)
{
    test::LiveDataset ds;
    ds.antennaIndex[1] = 1;
    auto tp = std::make_unique<TyufTransponderData>(&ds, false);
    std::int32_t t = 0;
    for (auto _ : state) {
        if (t > cMaxSampleTimeInMS - 40) {
            state.PauseTiming();
            tp = std::make_unique<TyufTransponderData>(&ds, false);
            t = 0;
            state.ResumeTiming();
        }
        RyufJEPSample s = test::liveSample(1, t % 100000, 2000, t);
        s.TelemetryType = 124;
        s.SetAxes(14, static_cast<std::int8_t>(t & 7), 0);
        tp->recordJEPSample(t, s);
        t += 20;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordJEPSample);

} // namespace
} // namespace yuf
