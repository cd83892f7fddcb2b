#pragma once
// The median, the 99th percentile and the maximum of per-iteration times (microseconds), reported
// as counters of a benchmark or kept per run, and the median of several runs' figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace yuf::bench {

struct TimePercentiles {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    std::size_t count = 0;
};

inline TimePercentiles Percentiles(std::vector<double> micros)
{
    TimePercentiles r;
    if (micros.empty())
        return r;
    std::sort(micros.begin(), micros.end());
    auto at = [&micros](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    r.p50 = at(0.50);
    r.p99 = at(0.99);
    r.max = micros.back();
    r.count = micros.size();
    return r;
}

inline void ReportPercentiles(benchmark::State& state, std::vector<double> micros)
{
    if (micros.empty())
        return;
    const TimePercentiles r = Percentiles(std::move(micros));
    state.counters["p50_us"] = r.p50;
    state.counters["p99_us"] = r.p99;
    state.counters["max_us"] = r.max;
}

// The median of the values (the mean of the middle two for an even count; 0 for none).
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace yuf::bench
