// Rebuilding the indexes of a whole session: 30 transponders with 2 hours of 25 Hz samples each,
// as tasks on a thread pool.
//
//   BM_RebuildSession<dataset>/<threads>: the simple path (no database, the null calculation) on
//     1, 2, 4, ... 32 threads: the wall time of one rebuild of all 30, the speed-up over one thread
//     and the share of the full recompute's 3 s budget it takes (the analysis engine gets the
//     rest), with the dataset's position statistics (counted per thread) and, for comparison,
//     without any.
//   BM_EngineRebuildSession: with the analysis engine's calculation (a dataset with a
//     database and a plain definition, so that the rebuild replays the calculation every 10 ms),
//     rounds of one rebuild on 32 threads and one on a single thread, interleaved in this process.
//     Counters: the 32-thread time's median, minimum and maximum over the rounds (`median_s`,
//     `min_s`, `max_s`; the time column is the median), the rounds above 3 s, the one-thread
//     time's median (`one_thread_s`) and the scaling (one thread over 32 threads per round:
//     median, minimum and maximum), with the sprints the engine found and the transponder reads of
//     their acceleration phases. Each round's times go to stderr. YUF_BENCH_ROUNDS sets the number
//     of rounds (at least 5).
//   BM_EngineRebuildOneTransponder: one transponder's engine rebuild alone on this thread; the
//     replay of the calculation is one task in time order, so this bounds the engine rebuild on
//     any number of threads (for instruction counts: valgrind --tool=callgrind).
//   BM_LapDetectorSession: the lap detector over 90 minutes on a running track.
//
//   build/bench/bench_model_laps --benchmark_filter=EngineRebuildSession

#include "model/field/Field.h"
#include "model/transponder/RebuildTasks.h"
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"
#include "analysis/support/EngineDataset.h"
#include "support/ScalingCounters.h"
#include "support/WanderingAthlete.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr std::int32_t cSessionMS = 120 * 60 * 1000;
constexpr std::int32_t cLapSessionMS = 90 * 60 * 1000;
constexpr int cTransponders = 30;
constexpr double cRecomputeBudgetSeconds = 3.0;
constexpr int cEngineThreads = 32;
constexpr int cMinEngineRounds = 5;

// For comparison: a dataset that counts no position statistics.
class NoStatisticsDataset : public test::FakeDataset {
public:
    TyufDatasetStatistics* Statistics() override { return nullptr; }
};

template <typename Dataset>
struct Session {
    TyufField field;
    Dataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> owned;
    std::vector<TyufTransponderData*> transponders;

    Session()
    {
        ds.field = &field;
        ds.duration = cSessionMS;
        for (int k = 0; k < cTransponders; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            bench::fillWanderingAthlete(*tp, k, cSessionMS);
            transponders.push_back(tp.get());
            owned.push_back(std::move(tp));
        }
        // One untimed rebuild on all threads, so that every run finds the index memory taken.
        rebuildIndexesInParallel(transponders, false);
    }
};

template <typename Dataset>
Session<Dataset>& session()
{
    static Session<Dataset> s;
    return s;
}

template <typename Dataset>
void BM_RebuildSession(benchmark::State& state)
{
    static double gOneThreadSeconds = 0;
    Session<Dataset>& s = session<Dataset>();
    QThreadPool pool;
    pool.setMaxThreadCount(static_cast<int>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t notDone = rebuildIndexesInParallel(s.transponders, false, &pool);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (notDone != 0)
            state.SkipWithError("rebuild refused");
        state.SetIterationTime(seconds);
    }
    bench::reportScaling(state, seconds, gOneThreadSeconds, cRecomputeBudgetSeconds);
    state.counters["slots_per_s"] =
        benchmark::Counter(static_cast<double>(cTransponders) * (cSessionMS / 100 + 1) / seconds);
}
BENCHMARK_TEMPLATE(BM_RebuildSession, test::FakeDataset)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RebuildSession, NoStatisticsDataset)
    ->Arg(1)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The median of some values (the mean of the middle two of an even count).
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int engineRounds()
{
    const char* v = std::getenv("YUF_BENCH_ROUNDS");
    return std::max(cMinEngineRounds, v ? std::atoi(v) : 0);
}

void BM_EngineRebuildSession(benchmark::State& state)
{
    Session<test::EngineDataset>& s = session<test::EngineDataset>();
    QThreadPool many, one;
    many.setMaxThreadCount(cEngineThreads);
    one.setMaxThreadCount(1);
    const auto rebuild = [&](QThreadPool& pool) {
        const auto start = std::chrono::steady_clock::now();
        if (rebuildIndexesInParallel(s.transponders, false, &pool) != 0)
            state.SkipWithError("rebuild refused");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> manySeconds, oneSeconds, scaling;
    for (auto _ : state) {
        for (int round = 0, rounds = engineRounds(); round < rounds; ++round) {
            manySeconds.push_back(rebuild(many));
            oneSeconds.push_back(rebuild(one));
            scaling.push_back(oneSeconds.back() / manySeconds.back());
            std::fprintf(stderr, "round %d: %d threads %.3f s, one thread %.3f s\n", round + 1, cEngineThreads,
                         manySeconds.back(), oneSeconds.back());
        }
        state.SetIterationTime(median(manySeconds));
    }
    state.counters["threads"] = cEngineThreads;
    state.counters["rounds"] = static_cast<double>(manySeconds.size());
    state.counters["median_s"] = median(manySeconds);
    state.counters["min_s"] = *std::min_element(manySeconds.begin(), manySeconds.end());
    state.counters["max_s"] = *std::max_element(manySeconds.begin(), manySeconds.end());
    state.counters["above_3s"] = static_cast<double>(
        std::count_if(manySeconds.begin(), manySeconds.end(), [](double x) { return x > cRecomputeBudgetSeconds; }));
    state.counters["one_thread_s"] = median(oneSeconds);
    state.counters["scaling"] = median(scaling);
    state.counters["scaling_min"] = *std::min_element(scaling.begin(), scaling.end());
    state.counters["scaling_max"] = *std::max_element(scaling.begin(), scaling.end());
    // The sprints found and the transponder's accelerations read, one per ms, for their
    // acceleration phases before the start.
    double sprints = 0, phaseReads = 0;
    for (TyufTransponderData* tp : s.transponders) {
        IyufSprints* list = tp->Calculation() ? tp->Calculation()->GetSprintAct() : nullptr;
        for (std::int32_t k = 0, n = list ? list->FSprintCount() : 0; k < n; ++k) {
            const RSprintBin b = list->GetSprint(k);
            sprints += 1;
            phaseReads += b.StartTimeInMS - b.AccelStartTimeInMS;
        }
    }
    state.counters["sprints"] = sprints;
    state.counters["phase_reads"] = phaseReads;
}
BENCHMARK(BM_EngineRebuildSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One transponder's rebuild with the analysis engine, alone on this thread. The replay of the
// calculation is one task in time order, so this bounds the engine rebuild on any number of threads.
void BM_EngineRebuildOneTransponder(benchmark::State& state)
{
    TyufField field;
    test::EngineDataset ds;
    ds.field = &field;
    ds.duration = cSessionMS;
    TyufTransponderData tp(&ds, false);
    bench::fillWanderingAthlete(tp, 3, cSessionMS);
    for (auto _ : state)
        if (!tp.rebuildIndexes(false))
            state.SkipWithError("rebuild refused");
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(cSessionMS / 10), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineRebuildOneTransponder)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lap and sector detector over 90 minutes of one transponder on a running track.
void BM_LapDetectorSession(benchmark::State& state)
{
    TyufField field;
    field.SetHasTrack(true);
    field.SetTrackOrientation(trackVertical);
    field.TrackDefinition().TrackCorner1 = {0, 40000};
    field.TrackDefinition().TrackCorner2 = {0, -40000};
    field.SetTrackLeftRightRadius(36000);
    field.SetTrackLengthInMM(386194);
    field.TrackFinishLeft() = {36000, -40000};
    field.TrackFinishRight() = {42000, -40000};
    field.addSectorDef({1, 0, 100000, "a"});
    field.addSectorDef({2, 100001, 250000, "b"});
    field.addSectorDef({3, 250001, 386194, "c"});
    test::FakeDataset ds;
    ds.field = &field;
    ds.duration = cLapSessionMS;
    TyufTransponderData tp(&ds, false);
    tp.SetSpeedFrameInterval(500);
    // Round the oval's measure line at 8 m/s (straights of 80 m, bends of radius 36 m).
    const double bend = (386194 - 160000) / 2.0;
    for (std::int32_t t = 0; t <= cLapSessionMS; t += 40) {
        const double a = std::fmod(t * 8.0, 386194.0); // mm from the start of the front straight
        double x, y;
        if (a < 80000) {
            x = 36000;
            y = -40000 + a;
        } else if (a < 80000 + bend) {
            const double phi = std::numbers::pi * (a - 80000) / bend;
            x = 36000 * std::cos(phi);
            y = 40000 + 36000 * std::sin(phi);
        } else if (a < 160000 + bend) {
            x = -36000;
            y = 40000 - (a - 80000 - bend);
        } else {
            const double phi = std::numbers::pi * (386194 - a) / bend;
            x = 36000 * std::cos(phi);
            y = -40000 - 36000 * std::sin(phi);
        }
        tp.appendSample(t, static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)), 0, 1,
                        0x2800, 0, 0, 0);
    }
    for (auto _ : state)
        tp.RecalculateLapsAndSectors();
    state.counters["laps"] = tp.getLapCount();
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(cLapSessionMS / 100), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LapDetectorSession)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace yuf
