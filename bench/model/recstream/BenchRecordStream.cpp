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
#include "support/PlainCopies.h"
#include "support/SyntheticTransponder.h"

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

using bench::Clock;
using bench::ReportShare;
using bench::Seconds;
using bench::WriteLoop;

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
            bench::FillSyntheticTransponder(*tp, k, sessionMS, 500, large());
            transponders.push_back(std::move(tp));
        }
        BinaryWriter w;
        writeAll(w);
        bytes = w.take();
        path = QFile::encodeName(dir.filePath(QStringLiteral("session.rec")));
        const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        WriteLoop(fd, bytes.data(), bytes.size());
        ::close(fd);
    }

    void writeAll(BinaryWriter& w)
    {
        for (auto& tp : transponders)
            tp->writeToStream(w, nullptr, false);
    }
};

Session& session()
{
    static Session s;
    return s;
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
        codec += Seconds(a, b);
        plain += Seconds(b, c);
        state.SetIterationTime(Seconds(a, b));
    }
    if (w.size() != s.bytes.size() || std::memcmp(w.buffer().data(), s.bytes.data(), s.bytes.size()) != 0)
        state.SkipWithError("the written bytes differ");
    ReportShare(state, codec, plain, s.bytes.size());
}
BENCHMARK(BM_WriteToReusedBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteToFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray path = s.path + ".out";
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    constexpr std::size_t cChunk = 4u << 20;
    BinaryWriter w([fd](const std::uint8_t* p, std::size_t n) { WriteLoop(fd, p, n); }, cChunk);
    double codec = 0, plain = 0;
    for (auto _ : state) {
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        const auto a = Clock::now();
        w.rewind();
        s.writeAll(w);
        w.flush();
        const auto b = Clock::now();
        codec += Seconds(a, b);
        plain += bench::TimePlainWrite(fd, s.bytes.data(), s.bytes.size(), cChunk);
        state.SetIterationTime(Seconds(a, b));
    }
    ::close(fd);
    ::unlink(path.constData());
    ReportShare(state, codec, plain, s.bytes.size());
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
        const bench::PlainReadTimes copies = bench::TimePlainReads(s.path.constData(), s.bytes.size(), reused.data());
        codec += Seconds(a, b);
        plain += copies.fresh;
        plainReused += copies.reused;
        state.SetIterationTime(Seconds(a, b));
    }
    ReportShare(state, codec, plain, s.bytes.size());
    state.counters["share_of_reused_read"] = plainReused / codec;
}
BENCHMARK(BM_ReadSession)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace yuf
