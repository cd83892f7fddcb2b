#pragma once
// The counters of a benchmark run on 1, 2, 4, ... threads (state.range(0)): the threads, the wall
// time, the speed-up over the one-thread run (which comes first) and the share of a time budget.

#include <benchmark/benchmark.h>

namespace yuf::bench {

inline void reportScaling(benchmark::State& state, double seconds, double& oneThreadSeconds, double budgetSeconds)
{
    if (state.range(0) == 1)
        oneThreadSeconds = seconds;
    state.counters["threads"] = static_cast<double>(state.range(0));
    state.counters["wall_s"] = seconds;
    if (oneThreadSeconds > 0)
        state.counters["speedup"] = oneThreadSeconds / seconds;
    state.counters["budget_share"] = seconds / budgetSeconds;
}

} // namespace yuf::bench
