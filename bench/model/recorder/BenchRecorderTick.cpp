// The live server's 20 ms tick while a session records: 100 transponders at 50 Hz put 100 positions
// into the ring per tick, and the tick hands them to the recorder, which records them into the
// session dataset, while the recorder's processing thread runs the live update (with the analysis
// engine and a definition with speed zones) every 10 ms on its own core. Reports the tick's p50,
// p99 and max in microseconds after one minute of recording.

#include "outputs/liveserver/RecorderAdapter.h"
#include "shared/config/ServerConfig.h"

#include "support/DefinedEngine.h"
#include "support/Percentiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;
constexpr std::int32_t cTickMS = 20;

void BM_RecorderTick(benchmark::State& state)
{
    bench::DefinedEngine engine;
    SetSessionServices({nullptr, &engine, nullptr});
    ServerConfig()->SetCreateYuffile(true);
    auto adapter = std::make_unique<TyufServerRecorderAdapter>();
    adapter->Recorder().SetSessionSaver([](TyufDataset&, const QString&, IjepProgress*) { return QString(); });
    TyufRecorder& recorder = adapter->Recorder();
    {
        TyufJEPServer server(std::move(adapter));
        server.handleStartRecording(0, false);
        std::int32_t t = 0;
        auto tick = [&] {
            for (std::int32_t ms = t; ms < t + cTickMS; ms += cTickMS)
                for (int k = 0; k < cTransponders; ++k) {
                    RyufPositionRec r;
                    r.AntennaID = static_cast<std::uint16_t>(1001 + k);
                    r.TimeStampInMS = 36000000 + ms;
                    r.XinMM = 1000 * (k - 50) + ms / 10;
                    r.YinMM = 3000 + k * 100;
                    r.Valid = true;
                    r.Telemetry.Type_ = 124;
                    server.PositionDataRecevied(nullptr, r);
                }
            t += cTickMS;
            const auto begin = std::chrono::steady_clock::now();
            server.onUpdateTimer();
            return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        };
        while (t < 60000)
            tick();
        std::vector<double> micros;
        micros.reserve(static_cast<std::size_t>(state.max_iterations));
        for (auto _ : state) {
            const double us = tick();
            micros.push_back(us);
            state.SetIterationTime(us / 1e6);
        }
        // When the slowest tick came (session seconds): a step shared by every transponder shows here.
        state.counters["max_at_s"] = 60.0 + static_cast<double>(std::max_element(micros.begin(), micros.end()) - micros.begin()) * cTickMS / 1000.0;
        bench::ReportPercentiles(state, std::move(micros));
        state.counters["transponders"] = recorder.Dataset() ? recorder.Dataset()->getTransponderCount() : 0;
        state.SetLabel("100 transponders at 50 Hz, 100 samples per tick, updater running");
        server.handleStopRecording();
        recorder.WaitForFinishing();
    }
    SetSessionServices({});
}
BENCHMARK(BM_RecorderTick)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace
} // namespace yuf
