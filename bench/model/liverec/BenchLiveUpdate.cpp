// The session's live update as the recorder's updater runs it every 10 ms: one updateLiveData
// round over 100 transponders whose positions arrive at 50 Hz with heart rate and accelerometer
// telemetry, recorded into the dataset on the main thread's path (antenna map, session time,
// transponder store) 10 ms of session time before each round, with the scoreboard's readings
// (one per second) for the game clock. Reports the round's p50, p99 and max in microseconds, with
// the null calculation, with a calculation that reads the transponder like the analysis engine,
// and with the analysis engine itself (a definition with speed zones of both classes).
// Also the main thread's share: recording one live sample into the dataset.

#include "analysis/engine/AnalysisEngine.h"
#include "analysis/support/AnalysisFakes.h"
#include "model/dataset/Dataset.h"
#include "model/live/LiveTestSupport.h"
#include "model/seams/NullServices.h"

#include "support/Percentiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;
constexpr std::uint32_t cFirstStamp = 300000000; // 0.1 ms

enum class BenchCalculation { Null = 0, Reading = 1, Engine = 2 };

// Hands out the null calculation, the reading calculation of the live tests or the analysis
// engine's calculation with a plain definition.
class BenchEngine final : public TyufNullAnalysisEngine {
public:
    explicit BenchEngine(BenchCalculation kind) : FKind(kind) {}
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& t, IyufdbAnalyzeDef* def,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        if (FKind == BenchCalculation::Reading)
            return std::make_unique<test::LiveTestCalculation>(t);
        if (FKind == BenchCalculation::Engine)
            return TheAnalysisEngine().createCalculation(t, &FDefinition, std::move(cancel), reading);
        return TyufNullAnalysisEngine::createCalculation(t, def, std::move(cancel), reading);
    }

private:
    BenchCalculation FKind;
    test::TestAnalyzeDef FDefinition;
};

struct Session {
    BenchEngine engine;
    std::unique_ptr<TyufDataset> ds;
    std::int32_t t = 0;
    std::int32_t positionStep;

    Session(BenchCalculation kind, std::int32_t rateHz) : engine(kind), positionStep(1000 / rateHz)
    {
        SetSessionServices({nullptr, &engine, nullptr});
        ds = std::make_unique<TyufDataset>();
        ds->SetSpeedFrameInterval(500);
        ds->TimeOnIce().SetPeriodDurationInSec(1200);
        ds->SetRecording(true);
    }
    ~Session()
    {
        ds.reset();
        SetSessionServices({});
    }

    // Records the samples of the next 10 ms of session time, as the live server hands them over.
    void advance()
    {
        for (const std::int32_t end = t + 10; t < end; ++t) {
            if (t % 1000 == 0) {
                RyufClockSample r;
                r.SetValues(t, 1200 - static_cast<std::uint32_t>(t / 1000) % 1200, 1, 0, 0, false);
                ds->TimeOnIce().AddRecord(r);
            }
            if (t % positionStep != 0)
                continue;
            for (int k = 0; k < cTransponders; ++k) {
                RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(1001 + k), -90000 + 3 * t,
                                                   1000 * (k - 50), 3 * t);
                s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
                if (t % 1000 == 0) {
                    s.TelemetryType = 252;
                    s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
                } else {
                    s.TelemetryType = 124;
                    s.SetAxes(14, static_cast<std::int8_t>(k % 5), 1);
                }
                ds->recordJEPSample(s);
            }
        }
    }
};

void BM_LiveUpdateRound(benchmark::State& state)
{
    const auto kind = static_cast<BenchCalculation>(state.range(0));
    const auto rate = static_cast<std::int32_t>(state.range(1));
    Session session(kind, rate);
    // One minute recorded and updated before measuring.
    while (session.t < 60000) {
        session.advance();
        session.ds->updateLiveData();
    }
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        session.advance();
        const auto begin = std::chrono::steady_clock::now();
        session.ds->updateLiveData();
        const auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - begin).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    bench::ReportPercentiles(state, std::move(micros));
    state.counters["games"] = session.ds->getGameCount();
    const char* names[] = {"null calculation", "reading calculation", "analysis engine"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(rate) + " Hz positions, 100 transponders");
}
BENCHMARK(BM_LiveUpdateRound)
    ->ArgsProduct({{0, 1, 2}, {50}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6000);

// The main thread's share: one live sample through the dataset into its transponder.
void BM_RecordDatasetSample(benchmark::State& state)
{
    Session session(BenchCalculation::Null, 50);
    std::int64_t n = 0;
    for (auto _ : state) {
        if (session.t > 4 * 3600 * 1000) {
            state.SkipWithError("session too long");
            break;
        }
        RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(1001 + n % cTransponders), 2000, 1000);
        s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(session.t) * 10;
        s.TelemetryType = 124;
        s.SetAxes(14, 1, 0);
        session.ds->recordJEPSample(s);
        if (++n % cTransponders == 0)
            session.t += 20;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordDatasetSample);

} // namespace
} // namespace yuf
