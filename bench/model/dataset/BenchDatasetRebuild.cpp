// The dataset's full recompute: rebuildIndexes(threaded) of a session of 30 athletes with 2 hours
// of 25 Hz samples each (indexes, running totals, laps and sectors, the data core's figures; the
// null calculation), with the program's pool limited to 1, 2, 4, ... 32 threads. Reports the wall
// time, the speed-up over one thread and the share of the 3 s budget of a full recompute.

#include "model/dataset/Dataset.h"
#include "support/ScalingCounters.h"
#include "support/WanderingAthlete.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <chrono>
#include <memory>

namespace yuf {
namespace {

constexpr std::int32_t cSessionMS = 120 * 60 * 1000;
constexpr int cAthletes = 30;
constexpr double cBudgetSeconds = 3.0;

TyufDataset& session()
{
    static TyufDataset* ds = [] {
        auto* d = new TyufDataset();
        d->SetDurationInMS(cSessionMS);
        for (int k = 0; k < cAthletes; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(d, false);
            tp->SetAntenna1ID(static_cast<std::uint16_t>(100 + k));
            bench::fillWanderingAthlete(*tp, k, cSessionMS);
            d->AppendTransponder(std::move(tp));
        }
        d->rebuildIndexes(true); // takes the index memory once
        return d;
    }();
    return *ds;
}

void BM_DatasetRebuild(benchmark::State& state)
{
    static double gOneThreadSeconds = 0;
    TyufDataset& ds = session();
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(static_cast<int>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!ds.rebuildIndexes(true))
            state.SkipWithError("rebuild refused");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    pool->setMaxThreadCount(threads);
    bench::reportScaling(state, seconds, gOneThreadSeconds, cBudgetSeconds);
}
BENCHMARK(BM_DatasetRebuild)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace yuf
