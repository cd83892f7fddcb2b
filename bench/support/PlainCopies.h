#pragma once
// The plain copies that the stream benchmarks measure themselves against: a write() loop of bytes
// to a file and a read() of a whole file, with the report of a codec's time against a copy's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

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

// Reads n bytes from the file's position into the memory.
inline void ReadLoop(int fd, std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::read(fd, p, n);
        if (k <= 0)
            std::abort();
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

// Seconds of a write() loop of n bytes in pieces of `chunk` to the file, emptied first.
inline double TimePlainWrite(int fd, const std::uint8_t* p, std::size_t n, std::size_t chunk)
{
    ::ftruncate(fd, 0);
    ::lseek(fd, 0, SEEK_SET);
    const auto a = Clock::now();
    for (std::size_t at = 0; at < n; at += chunk)
        WriteLoop(fd, p + at, std::min(chunk, n - at));
    return Seconds(a, Clock::now());
}

// Seconds of a cached read() of the file's first n bytes into fresh memory, and into the reused
// buffer (at least n bytes).
struct PlainReadTimes {
    double fresh = 0;
    double reused = 0;
};
inline PlainReadTimes TimePlainReads(const char* path, std::size_t n, std::uint8_t* reused)
{
    PlainReadTimes times;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        std::abort();
    const auto a = Clock::now();
    {
        std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[n]);
        ReadLoop(fd, fresh.get(), n);
        benchmark::DoNotOptimize(fresh.get());
    }
    const auto b = Clock::now();
    ::lseek(fd, 0, SEEK_SET);
    const auto c = Clock::now();
    ReadLoop(fd, reused, n);
    const auto d = Clock::now();
    ::close(fd);
    times.fresh = Seconds(a, b);
    times.reused = Seconds(c, d);
    return times;
}

// codec and copy: the summed times of every iteration. The counter `share` is the copy's time
// divided by the codec's (1 = as fast as the copy).
inline void ReportShare(benchmark::State& state, double codec, double copy, std::size_t bytes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["codec_MBps"] = static_cast<double>(bytes) / 1e6 * runs / codec;
    state.counters["copy_MBps"] = static_cast<double>(bytes) / 1e6 * runs / copy;
    state.counters["share"] = copy / codec;
}

} // namespace yuf::bench
