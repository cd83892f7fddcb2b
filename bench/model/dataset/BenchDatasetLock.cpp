// The dataset lock: a reader-writer lock against a plain mutex for the updater's round (100
// transponders walked under one guard) while other threads read the dataset the same way, and the
// cost of a look-up that takes the lock itself against one under a guard held around it.
#include "model/dataset/Dataset.h"

#include <benchmark/benchmark.h>

#include <mutex>

using namespace yuf;

namespace {

TyufDataset& dataset()
{
    static TyufDataset* ds = [] {
        auto* d = new TyufDataset();
        d->SetDurationInMS(3600000);
        for (int i = 0; i < 100; ++i) {
            auto t = std::make_unique<TyufTransponderData>(d, false);
            t->SetTPid(i);
            t->SetAntenna1ID(static_cast<std::uint16_t>(1000 + i));
            d->AppendTransponder(std::move(t));
        }
        TyufGame* g = d->addGame(0, gameMatch, 2, "m");
        g->SetEndTimeInMS(3600000);
        for (int i = 0; i < 11; ++i) {
            g->GetTeam(0)->NewMember(i);
            g->GetTeam(1)->NewMember(50 + i);
        }
        return d;
    }();
    return *ds;
}

// One round of reads: every transponder, its team and the running game.
std::int64_t readRound(TyufDataset& ds)
{
    std::int64_t sum = 0;
    const std::int32_t n = ds.getTransponderCount();
    for (std::int32_t i = 0; i < n; ++i) {
        TyufTransponderData* t = ds.getTransponder(i);
        sum += t->TPid() + ds.PlayerInTeam(1000, t->TPid());
    }
    sum += ds.ActiveGame(1000) != nullptr;
    return sum;
}

std::mutex gPlainMutex;

} // namespace

// Readers on 1..4 threads, each round under the dataset's read guard.
static void BM_RoundUnderReadGuard(benchmark::State& state)
{
    TyufDataset& ds = dataset();
    for (auto _ : state) {
        TyufDatasetReadGuard g = ds.ReadGuard();
        benchmark::DoNotOptimize(readRound(ds));
    }
}
BENCHMARK(BM_RoundUnderReadGuard)->ThreadRange(1, 4)->UseRealTime();

// The same rounds serialised by one plain mutex (the inner look-ups then lock shared each).
static void BM_RoundUnderPlainMutex(benchmark::State& state)
{
    TyufDataset& ds = dataset();
    for (auto _ : state) {
        std::lock_guard g(gPlainMutex);
        benchmark::DoNotOptimize(readRound(ds));
    }
}
BENCHMARK(BM_RoundUnderPlainMutex)->ThreadRange(1, 4)->UseRealTime();

// A single look-up: taking the lock itself, and inside a guard that is already held.
static void BM_LookupTakingTheLock(benchmark::State& state)
{
    TyufDataset& ds = dataset();
    std::uint16_t a = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ds.GetTransponderByAtenna(a));
        a = a == 1099 ? 1000 : a + 1;
    }
}
BENCHMARK(BM_LookupTakingTheLock);

static void BM_LookupUnderHeldGuard(benchmark::State& state)
{
    TyufDataset& ds = dataset();
    TyufDatasetReadGuard g = ds.ReadGuard();
    std::uint16_t a = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ds.GetTransponderByAtenna(a));
        a = a == 1099 ? 1000 : a + 1;
    }
}
BENCHMARK(BM_LookupUnderHeldGuard);

// The main thread's change: add and delete a marker (exclusive lock twice, notices without
// subscribers).
static void BM_AddAndDeleteMarker(benchmark::State& state)
{
    TyufDataset& ds = dataset();
    for (auto _ : state)
        ds.deleteMarker(ds.addMarker(100, "m", mktNormal, 0, ""));
}
BENCHMARK(BM_AddAndDeleteMarker);
