#include "shared/thread/TimeOutManager.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace yuf;

// Registering and removing a time-out (a reconnecting socket does this on every attempt).
static void BM_AddRemove(benchmark::State& state)
{
    FakeClock clock;
    TjepTimeOutManager manager(&clock, false);
    QObject owner;
    for (auto _ : state) {
        auto h = manager.addTimeOut(&owner, [](std::uint32_t, std::uint32_t) {}, 1000);
        manager.removeTimeOut(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRemove);

// One 25 ms check with N pending entries of which none is due.
static void BM_TickNothingDue(benchmark::State& state)
{
    FakeClock clock;
    TjepTimeOutManager manager(&clock, false);
    for (int i = 0; i < state.range(0); ++i)
        manager.addTimeOut([](std::uint32_t, std::uint32_t) {}, 1000000);
    for (auto _ : state)
        manager.tick();
}
BENCHMARK(BM_TickNothingDue)->Arg(10)->Arg(100)->Arg(1000);

// N entries falling due in the same tick (each fire rescans from the newest entry).
static void BM_TickAllDue(benchmark::State& state)
{
    FakeClock clock;
    TjepTimeOutManager manager(&clock, false);
    std::int64_t fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i)
            manager.addTimeOut([&](std::uint32_t, std::uint32_t) { ++fired; }, 10);
        clock.advance(11);
        state.ResumeTiming();
        manager.tick();
    }
    state.SetItemsProcessed(fired);
}
BENCHMARK(BM_TickAllDue)->Arg(10)->Arg(100)->Arg(1000);
