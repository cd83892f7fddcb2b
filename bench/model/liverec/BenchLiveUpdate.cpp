// The session's live update over 100 transponders whose positions arrive at 50 Hz with heart rate
// (one reading a second) and accelerometer telemetry, with the scoreboard's readings (one a
// second) for the game clock.
//
// BM_LiveUpdatePaced runs it as the program does: the recorder's updater thread
// (TyufProcessThread, deadline pacing) runs its round (updatePacedLiveData) every 10 ms while
// the recording thread stores the 20 ms of samples of 100 tags every 20 ms beside it (antenna map,
// session time, transponder store) and delivers the queued notices. Each run starts a fresh
// session with one minute recorded and updated back to back, then paces it for cPacedSeconds; the
// counters are the medians over cPacedRuns runs of each run's p50, p99 and max of the round's time
// in microseconds, the worst max, the median p99 as a share of the 10 ms period (`p99_period`),
// the medians of the p50 and p99 of the updater thread's processor time in a round (`cpu_p50_us`,
// `cpu_p99_us`: the round's work without the waits for a processor on a busy machine) and the
// machine's load (one-minute average) when the runs ended.
//
// BM_LiveUpdateRound runs the rounds back to back on one thread, 10 ms of session time recorded
// before each (the instrument for instruction counts: no clock, no other thread).
//
// The paced rounds with the null calculation and with the analysis engine (a definition with
// speed zones of both classes, bench/support/DefinedEngine.h); the rounds back to back also with a
// calculation that reads the transponder like the engine. Also the recording thread's share:
// recording one live sample into the dataset.

#include "analysis/engine/AnalysisEngine.h"
#include "model/dataset/Dataset.h"
#include "model/live/LiveTestSupport.h"
#include "model/seams/NullServices.h"
#include "shared/thread/ProcessThread.h"

#include "support/DefinedEngine.h"
#include "support/Percentiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;
constexpr std::uint32_t cFirstStamp = 300000000; // 0.1 ms
constexpr std::int32_t cUpdaterPeriodMS = 10;    // the recorder's updater
constexpr std::int32_t cRecordingPeriodMS = 20;  // the live server's tick
constexpr std::int32_t cWarmUpMS = 60000;
constexpr int cPacedRuns = 5;
constexpr int cPacedSeconds = 20;

enum class BenchCalculation { Null = 0, Reading = 1, Engine = 2 };
const char* const cCalculationNames[] = {"null calculation", "reading calculation", "analysis engine"};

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
            return FDefined.createCalculation(t, def, std::move(cancel), reading);
        return TyufNullAnalysisEngine::createCalculation(t, def, std::move(cancel), reading);
    }

private:
    BenchCalculation FKind;
    bench::DefinedEngine FDefined;
};

struct Session {
    BenchEngine engine;
    std::unique_ptr<TyufDataset> ds;
    std::int32_t t = 0; // session time recorded up to (exclusive)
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

    // Records the samples of session time up to `end` (exclusive), as the live server hands them
    // over.
    void recordUpTo(std::int32_t end)
    {
        for (; t < end; ++t) {
            if (t % 1000 == 0) {
                RyufClockSample r;
                r.SetValues(t, 1200 - static_cast<std::uint32_t>(t / 1000) % 1200, 1, 0, 0, false);
                ds->TimeOnIce().AddRecord(r);
            }
            if (t % positionStep != 0)
                continue;
            for (int k = 0; k < cTransponders; ++k) {
                // Back and forth along the pitch at 3 m/s between -45 m and 45 m, each on a line of
                // its own across it, so every tag stays on the field and its speeds are computed.
                const std::int32_t along = (3 * t) % 180000;
                const std::int32_t x = -45000 + (along < 90000 ? along : 180000 - along);
                RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(1001 + k), x, 600 * (k - 50), 3 * t);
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
    // The next 10 ms of session time.
    void advance() { recordUpTo(t + cUpdaterPeriodMS); }

    // One minute recorded and updated back to back.
    void warmUp()
    {
        while (t < cWarmUpMS) {
            advance();
            ds->updateLiveData();
        }
    }
};

// The calling thread's processor time (the round's own work, without the time it waited for a
// processor on a busy machine).
double threadCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

struct PacedTimes {
    bench::TimePercentiles wall; // the round's time
    bench::TimePercentiles cpu;  // the updater thread's processor time in it
};

// One paced run: the updater thread's rounds over `seconds` while this thread records every 20 ms.
PacedTimes pacedRun(BenchCalculation kind, int seconds)
{
    Session session(kind, 50);
    session.warmUp();

    using Clock = std::chrono::steady_clock;
    std::vector<double> micros, cpuMicros;
    micros.reserve(static_cast<std::size_t>(seconds) * 1000 / cUpdaterPeriodMS + 100);
    cpuMicros.reserve(micros.capacity());
    TyufDataset& ds = *session.ds;
    auto updater = std::make_unique<TyufProcessThread>(
        [&ds, &micros, &cpuMicros] {
            const double cpuBegin = threadCpuMicros();
            const auto begin = Clock::now();
            ds.updatePacedLiveData(cUpdaterPeriodMS);
            const auto end = Clock::now();
            const double cpuEnd = threadCpuMicros();
            if (micros.size() < micros.capacity()) {
                micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
                cpuMicros.push_back(cpuEnd - cpuBegin);
            }
        },
        cUpdaterPeriodMS, QStringLiteral("TyufRecorder.Razuvirar"));
    updater->SetSynchronized(false);
    updater->SetDeadlinePacing(true);

    // Session time follows the wall clock from here, in whole recording ticks.
    const std::int32_t t0 = session.t;
    const auto start = Clock::now();
    updater->Start();
    for (auto next = start; next < start + std::chrono::seconds(seconds);) {
        next += std::chrono::milliseconds(cRecordingPeriodMS);
        std::this_thread::sleep_until(next);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        session.recordUpTo(t0 + static_cast<std::int32_t>(elapsed / cRecordingPeriodMS * cRecordingPeriodMS));
        QCoreApplication::processEvents();
    }
    updater.reset(); // ends the loop and waits for it
    QCoreApplication::processEvents();
    return {bench::Percentiles(std::move(micros)), bench::Percentiles(std::move(cpuMicros))};
}

void BM_LiveUpdatePaced(benchmark::State& state)
{
    const auto kind = static_cast<BenchCalculation>(state.range(0));
    std::vector<double> p50, p99, max, cpu50, cpu99;
    std::size_t rounds = 0;
    for (auto _ : state) {
        for (int run = 0; run < cPacedRuns; ++run) {
            const PacedTimes times = pacedRun(kind, cPacedSeconds);
            const bench::TimePercentiles& r = times.wall;
            p50.push_back(r.p50);
            p99.push_back(r.p99);
            max.push_back(r.max);
            cpu50.push_back(times.cpu.p50);
            cpu99.push_back(times.cpu.p99);
            rounds += r.count;
        }
    }
    state.counters["p50_us"] = bench::Median(p50);
    state.counters["p99_us"] = bench::Median(p99);
    state.counters["max_us"] = bench::Median(max);
    state.counters["max_worst_us"] = *std::max_element(max.begin(), max.end());
    state.counters["p99_period"] = bench::Median(p99) / (cUpdaterPeriodMS * 1000.0);
    state.counters["cpu_p50_us"] = bench::Median(cpu50);
    state.counters["cpu_p99_us"] = bench::Median(cpu99);
    state.counters["rounds"] = static_cast<double>(rounds);
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        state.counters["load"] = load;
    state.SetLabel(std::string(cCalculationNames[state.range(0)]) + ", paced 10 ms beside the 20 ms recording, " +
                   std::to_string(cPacedRuns) + " runs of " + std::to_string(cPacedSeconds) +
                   " s, 100 transponders at 50 Hz");
}
BENCHMARK(BM_LiveUpdatePaced)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LiveUpdateRound(benchmark::State& state)
{
    const auto kind = static_cast<BenchCalculation>(state.range(0));
    const auto rate = static_cast<std::int32_t>(state.range(1));
    Session session(kind, rate);
    session.warmUp();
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
    state.SetLabel(std::string(cCalculationNames[state.range(0)]) + ", back to back, " + std::to_string(rate) +
                   " Hz positions, 100 transponders");
}
BENCHMARK(BM_LiveUpdateRound)
    ->ArgsProduct({{0, 1, 2}, {50}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6000);

// The recording thread's share: one live sample through the dataset into its transponder.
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
