#pragma once
// The plain copies that the stream benchmarks measure themselves against (memcpy into a reused
// buffer, a write() loop of bytes to a file), and the rounds in which the two sides are timed
// alternately in one process and compared by their medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace yuf::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Writes all n bytes (aborts on an error: a benchmark has no use for a partial file).
inline void WriteLoop(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k <= 0)
            std::abort();
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

// A file opened for writing, emptied (aborts when it cannot be opened).
inline int OpenForWriting(const char* path)
{
    const int fd = ::open(path, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0)
        std::abort();
    return fd;
}

// Empties the file and writes from its start again.
inline void Empty(int fd)
{
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
}

// Seconds of a write() loop of n bytes in pieces of `chunk` to the file, emptied first.
inline double TimePlainWrite(int fd, const std::uint8_t* p, std::size_t n, std::size_t chunk)
{
    Empty(fd);
    const auto a = Clock::now();
    for (std::size_t at = 0; at < n; at += chunk)
        WriteLoop(fd, p + at, std::min(chunk, n - at));
    return Seconds(a, Clock::now());
}

// Seconds of a memcpy of n bytes into `reused` (at least n bytes, its pages already touched).
inline double TimeMemcpy(std::uint8_t* reused, const std::uint8_t* p, std::size_t n)
{
    const auto a = Clock::now();
    std::memcpy(reused, p, n);
    benchmark::ClobberMemory();
    return Seconds(a, Clock::now());
}

// Rounds per benchmark (YUF_BENCH_ROUNDS, default 7; 1 for instruction counts).
inline int Rounds()
{
    const char* v = std::getenv("YUF_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 7;
    return n > 0 ? n : 7;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Times of the two sides, one entry per round.
struct RoundTimes {
    std::vector<double> ours;
    std::vector<double> plain;
};

// Runs `rounds` rounds of ours() and plain(), each returning its seconds, alternating which goes
// first so that neither always finds the caches as the other left them.
template <typename Ours, typename Plain>
RoundTimes RunInterleaved(int rounds, Ours&& ours, Plain&& plain)
{
    RoundTimes t;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            t.ours.push_back(ours());
            t.plain.push_back(plain());
        } else {
            t.plain.push_back(plain());
            t.ours.push_back(ours());
        }
    }
    return t;
}

// Counters and a printed line: the medians of both sides (ms and GB/s of `bytes`), `ratio` = the
// plain side's median time over ours (1 = as fast as the plain copy) and the lowest and highest
// per-round ratios.
inline void ReportRounds(benchmark::State& state, const std::string& what, const char* ours, const char* plain,
                         const RoundTimes& t, std::size_t bytes)
{
    const double oursMedian = Median(t.ours);
    const double plainMedian = Median(t.plain);
    double low = 1e300, high = 0;
    for (std::size_t r = 0; r < t.ours.size(); ++r) {
        low = std::min(low, t.plain[r] / t.ours[r]);
        high = std::max(high, t.plain[r] / t.ours[r]);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["MB"] = mb;
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["plain_ms"] = plainMedian * 1e3;
    state.counters["ours_GBps"] = mb / 1e3 / oursMedian;
    state.counters["plain_GBps"] = mb / 1e3 / plainMedian;
    state.counters["ratio"] = plainMedian / oursMedian;
    state.counters["ratio_min"] = low;
    state.counters["ratio_max"] = high;
    std::fprintf(stderr,
                 "%s: medians of %zu interleaved rounds over %.1f MB: %s %.1f ms (%.2f GB/s), %s %.1f ms (%.2f GB/s), "
                 "ratio %.2f (rounds %.2f..%.2f)\n",
                 what.c_str(), t.ours.size(), mb, ours, oursMedian * 1e3, mb / 1e3 / oursMedian, plain,
                 plainMedian * 1e3, mb / 1e3 / plainMedian, plainMedian / oursMedian, low, high);
}

} // namespace yuf::bench
