// Writing and reading the transponder records of a 90-minute session with 30 transponders (25 Hz
// positions, the 100 ms index, two heart-rate samples per second, zone bins per second, laps),
// against a plain copy of the same bytes in the same run.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace yuf {
namespace {

constexpr std::int32_t cSessionMS = 90 * 60 * 1000;
constexpr int cTransponders = 30;

struct Session {
    test::FakeDataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> transponders;
    ByteBuffer bytes;

    Session()
    {
        ds.duration = cSessionMS;
        for (int k = 0; k < cTransponders; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            tp->SetTPid(k + 1);
            tp->SetAthleteName(QStringLiteral("Athlete %1").arg(k + 1));
            for (std::int32_t t = 0; t <= cSessionMS; t += 40) {
                const double a = t / 20000.0 + k;
                tp->appendSample(t, static_cast<std::int32_t>(30000 * std::cos(a)),
                                 static_cast<std::int32_t>(20000 * std::sin(a)), 1200, 1 + (t / 40) % 2, 0x2800,
                                 t / 10, 3000 + k, -100);
            }
            for (std::int32_t n = 0; n <= cSessionMS / 100; ++n) {
                RyufSampleIdx10Hz& s = tp->Sample10Hz(n);
                s.XinMM = n;
                s.CumDistanceInMM = n * 300;
            }
            tp->SetLiveUpdateTimestamp(cSessionMS);
            for (std::int32_t t = 0; t <= cSessionMS; t += 500)
                tp->AddHeartbeat(t, 500 + (t / 500) % 40, 60);
            tp->SetHeartbeatFiltered(true);
            TyufArrayBinZoneSamples zones(5);
            tp->BinIndexes().SpeedAbs.Reset(0, 5);
            for (std::int32_t t = 0; t <= cSessionMS; t += 1000) {
                zones[static_cast<std::size_t>((t / 1000) % 5)].CumTimeInMS += 1000;
                tp->BinIndexes().SpeedAbs.AddSample(t, zones);
            }
            for (std::int32_t lap = 1; lap <= 20; ++lap)
                tp->AddLap(lap * 240000);
            transponders.push_back(std::move(tp));
        }
        bytes = writeAll();
    }

    ByteBuffer writeAll()
    {
        BinaryWriter w;
        for (auto& tp : transponders)
            tp->writeToStream(w, nullptr, false);
        return w.take();
    }
};

Session& session()
{
    static Session s;
    return s;
}

void BM_WriteSession(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state) {
        ByteBuffer b = s.writeAll();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.bytes.size()));
    state.counters["MB"] = static_cast<double>(s.bytes.size()) / 1e6;
}
BENCHMARK(BM_WriteSession)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadSession(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state) {
        BinaryReader r(s.bytes);
        std::vector<std::unique_ptr<TyufTransponderData>> read;
        for (int k = 0; k < cTransponders; ++k) {
            read.push_back(std::make_unique<TyufTransponderData>(&s.ds, true));
            read.back()->readFromStream(r, TyufTransponderData::cRecordVersion, nullptr);
        }
        benchmark::DoNotOptimize(read.back().get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_ReadSession)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A plain copy of the same number of bytes into a fresh buffer (allocation included, as in the
// writer and the reader).
void BM_MemcpySession(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state) {
        ByteBuffer copy(s.bytes.size());
        std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_MemcpySession)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace yuf

namespace yuf {
namespace {

// The same copy into a buffer allocated once (memory bandwidth alone).
void BM_MemcpySessionReused(benchmark::State& state)
{
    Session& s = session();
    ByteBuffer copy(s.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.bytes.size()));
}
BENCHMARK(BM_MemcpySessionReused)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace yuf
