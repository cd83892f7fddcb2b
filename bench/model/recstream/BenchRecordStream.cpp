// Writing and reading the transponder records of a session (by default 30 transponders of 90
// minutes: 25 Hz positions, the 100 ms index, two heart-rate samples per second, zone bins per
// second, laps; YUF_BENCH_LARGE=1: 100 transponders of 2 hours with 50 Hz accelerometer samples),
// each against a plain copy of the same bytes to the same destination, timed in the same run:
//   buffer  the writer into a reused buffer          against memcpy into a reused buffer
//   file    the writer through its 4 MB buffer to a file   against a write() loop of the bytes
//   read    the reader from the file's bytes into new transponders   against a cached read() of the
//           file into fresh memory (and, for reference, into a reused buffer)
// The counter `share` is the plain copy's time divided by the codec's (1 = as fast as the copy).

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace yuf {
namespace {

bool large()
{
    const char* v = std::getenv("YUF_BENCH_LARGE");
    return v && v[0] == '1';
}

struct Session {
    test::FakeDataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> transponders;
    ByteBuffer bytes;
    QTemporaryDir dir;
    QByteArray path;

    Session()
    {
        const std::int32_t sessionMS = (large() ? 120 : 90) * 60 * 1000;
        const int count = large() ? 100 : 30;
        ds.duration = sessionMS;
        for (int k = 0; k < count; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            tp->SetTPid(k + 1);
            tp->SetAthleteName(QStringLiteral("Athlete %1").arg(k + 1));
            for (std::int32_t t = 0; t <= sessionMS; t += 40) {
                const double a = t / 20000.0 + k;
                tp->appendSample(t, static_cast<std::int32_t>(30000 * std::cos(a)),
                                 static_cast<std::int32_t>(20000 * std::sin(a)), 1200, 1 + (t / 40) % 2, 0x2800,
                                 t / 10, 3000 + k, -100);
            }
            for (std::int32_t n = 0; n <= sessionMS / 100; ++n) {
                RyufSampleIdx10Hz& s = tp->Sample10Hz(n);
                s.XinMM = n;
                s.CumDistanceInMM = n * 300;
            }
            tp->SetLiveUpdateTimestamp(sessionMS);
            for (std::int32_t t = 0; t <= sessionMS; t += 500)
                tp->AddHeartbeat(t, 500 + (t / 500) % 40, 60);
            tp->SetHeartbeatFiltered(true);
            if (large())
                for (std::int32_t t = 0; t <= sessionMS; t += 20)
                    tp->AddAccelerometerSample(t, static_cast<std::int8_t>(t % 7), 3, 56, false);
            TyufArrayBinZoneSamples zones(5);
            tp->BinIndexes().SpeedAbs.Reset(0, 5);
            for (std::int32_t t = 0; t <= sessionMS; t += 1000) {
                zones[static_cast<std::size_t>((t / 1000) % 5)].CumTimeInMS += 1000;
                tp->BinIndexes().SpeedAbs.AddSample(t, zones);
            }
            for (std::int32_t lap = 1; lap <= 20; ++lap)
                tp->AddLap(lap * 240000);
            transponders.push_back(std::move(tp));
        }
        BinaryWriter w;
        writeAll(w);
        bytes = w.take();
        path = QFile::encodeName(dir.filePath(QStringLiteral("session.rec")));
        const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        writeLoop(fd, bytes.data(), bytes.size());
        ::close(fd);
    }

    void writeAll(BinaryWriter& w)
    {
        for (auto& tp : transponders)
            tp->writeToStream(w, nullptr, false);
    }

    static void writeLoop(int fd, const std::uint8_t* p, std::size_t n)
    {
        while (n > 0) {
            const ssize_t k = ::write(fd, p, n);
            if (k <= 0)
                std::abort();
            p += k;
            n -= static_cast<std::size_t>(k);
        }
    }
};

Session& session()
{
    static Session s;
    return s;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// codec and copy: the summed times of every iteration.
void report(benchmark::State& state, double codec, double copy, std::size_t bytes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["codec_MBps"] = static_cast<double>(bytes) / 1e6 * runs / codec;
    state.counters["copy_MBps"] = static_cast<double>(bytes) / 1e6 * runs / copy;
    state.counters["share"] = copy / codec;
}

void BM_WriteToReusedBuffer(benchmark::State& state)
{
    Session& s = session();
    BinaryWriter w;
    s.writeAll(w); // the buffer's memory is taken once
    ByteBuffer copy(s.bytes.size());
    double codec = 0, plain = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        w.rewind();
        s.writeAll(w);
        benchmark::DoNotOptimize(w.size());
        const auto b = Clock::now();
        std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
        benchmark::ClobberMemory();
        const auto c = Clock::now();
        codec += seconds(a, b);
        plain += seconds(b, c);
        state.SetIterationTime(seconds(a, b));
    }
    if (w.size() != s.bytes.size() || std::memcmp(w.buffer().data(), s.bytes.data(), s.bytes.size()) != 0)
        state.SkipWithError("the written bytes differ");
    report(state, codec, plain, s.bytes.size());
}
BENCHMARK(BM_WriteToReusedBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteToFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray path = s.path + ".out";
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    constexpr std::size_t cChunk = 4u << 20;
    BinaryWriter w([fd](const std::uint8_t* p, std::size_t n) { Session::writeLoop(fd, p, n); }, cChunk);
    double codec = 0, plain = 0;
    for (auto _ : state) {
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        const auto a = Clock::now();
        w.rewind();
        s.writeAll(w);
        w.flush();
        const auto b = Clock::now();
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        const auto c = Clock::now();
        for (std::size_t at = 0; at < s.bytes.size(); at += cChunk)
            Session::writeLoop(fd, s.bytes.data() + at, std::min(cChunk, s.bytes.size() - at));
        const auto d = Clock::now();
        codec += seconds(a, b);
        plain += seconds(c, d);
        state.SetIterationTime(seconds(a, b));
    }
    ::close(fd);
    ::unlink(path.constData());
    report(state, codec, plain, s.bytes.size());
}
BENCHMARK(BM_WriteToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadSession(benchmark::State& state)
{
    Session& s = session();
    ByteBuffer reused(s.bytes.size());
    double codec = 0, plain = 0, plainReused = 0;
    for (auto _ : state) {
        Clock::time_point a, b;
        {
            std::vector<std::unique_ptr<TyufTransponderData>> read;
            a = Clock::now();
            BinaryReader r(s.bytes);
            for (std::size_t k = 0; k < s.transponders.size(); ++k) {
                read.push_back(std::make_unique<TyufTransponderData>(&s.ds, true));
                read.back()->readFromStream(r, TyufTransponderData::cRecordVersion, nullptr);
            }
            benchmark::DoNotOptimize(read.back().get());
            b = Clock::now(); // freeing is not reading
        }
        const int fd = ::open(s.path.constData(), O_RDONLY);
        const auto c = Clock::now();
        {
            std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[s.bytes.size()]);
            std::size_t at = 0;
            while (at < s.bytes.size()) {
                const ssize_t k = ::read(fd, fresh.get() + at, s.bytes.size() - at);
                if (k <= 0)
                    std::abort();
                at += static_cast<std::size_t>(k);
            }
            benchmark::DoNotOptimize(fresh.get());
        }
        const auto d = Clock::now();
        ::lseek(fd, 0, SEEK_SET);
        const auto e = Clock::now();
        for (std::size_t at = 0; at < s.bytes.size();) {
            const ssize_t k = ::read(fd, reused.data() + at, s.bytes.size() - at);
            if (k <= 0)
                std::abort();
            at += static_cast<std::size_t>(k);
        }
        const auto f = Clock::now();
        ::close(fd);
        codec += seconds(a, b);
        plain += seconds(c, d);
        plainReused += seconds(e, f);
        state.SetIterationTime(seconds(a, b));
    }
    report(state, codec, plain, s.bytes.size());
    state.counters["share_of_reused_read"] = plainReused / codec;
}
BENCHMARK(BM_ReadSession)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace yuf
