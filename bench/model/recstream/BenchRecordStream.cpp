// Writing and reading the transponder records of a session (by default 30 transponders of 90
// minutes: 25 Hz positions, the 100 ms index, two heart-rate samples per second, zone bins per
// second, laps; YUF_BENCH_LARGE=1: 100 transponders of 2 hours with 50 Hz accelerometer samples;
// YUF_BENCH_TAGS sets the number of transponders), each against a plain copy of the same bytes,
// in rounds that alternate the two sides in one process (YUF_BENCH_ROUNDS, default 7):
//   WriteToReusedBuffer  the writer into a reused buffer, against memcpy into a reused buffer
//   WriteToFile          the writer through its 4 MB buffer to a file, against a write() loop of
//                        the bytes in 4 MB pieces
//   ReadSession          the reader from the bytes in memory into new transponders, against memcpy
//                        of the bytes into a reused buffer
// Each prints the medians of both sides and `ratio` = the plain copy's median time over ours
// (1 = as fast as the copy).

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"
#include "support/PlainCopies.h"
#include "support/SyntheticTransponder.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace yuf {
namespace {

using bench::Clock;
using bench::Seconds;

bool large()
{
    const char* v = std::getenv("YUF_BENCH_LARGE");
    return v && v[0] == '1';
}

struct Session {
    test::FakeDataset ds;
    std::vector<std::unique_ptr<TyufTransponderData>> transponders;
    ByteBuffer bytes;

    Session()
    {
        const std::int32_t sessionMS = (large() ? 120 : 90) * 60 * 1000;
        const char* tags = std::getenv("YUF_BENCH_TAGS");
        const int count = tags ? std::atoi(tags) : large() ? 100 : 30;
        ds.duration = sessionMS;
        for (int k = 0; k < count; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            bench::FillSyntheticTransponder(*tp, k, sessionMS, 500, large());
            transponders.push_back(std::move(tp));
        }
        BinaryWriter w;
        writeAll(w);
        bytes = w.take();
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
    s.writeAll(w); // the buffer's memory is taken and touched once
    ByteBuffer copy(s.bytes.size());
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                const auto a = Clock::now();
                w.rewind();
                s.writeAll(w);
                benchmark::DoNotOptimize(w.size());
                return Seconds(a, Clock::now());
            },
            [&] { return bench::TimeMemcpy(copy.data(), s.bytes.data(), s.bytes.size()); });
        if (w.size() != s.bytes.size() || std::memcmp(w.buffer().data(), s.bytes.data(), s.bytes.size()) != 0)
            state.SkipWithError("the written bytes differ");
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "WriteToReusedBuffer", "records", "memcpy", t, s.bytes.size());
    }
}
BENCHMARK(BM_WriteToReusedBuffer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteToFile(benchmark::State& state)
{
    Session& s = session();
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("session.rec")));
    const int fd = bench::OpenForWriting(path.constData());
    constexpr std::size_t cChunk = 4u << 20;
    BinaryWriter w([fd](const std::uint8_t* p, std::size_t n) { bench::WriteLoop(fd, p, n); }, cChunk);
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                bench::Empty(fd);
                const auto a = Clock::now();
                w.rewind();
                s.writeAll(w);
                w.flush();
                return Seconds(a, Clock::now());
            },
            [&] { return bench::TimePlainWrite(fd, s.bytes.data(), s.bytes.size(), cChunk); });
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "WriteToFile", "records", "write() loop", t, s.bytes.size());
    }
    ::close(fd);
}
BENCHMARK(BM_WriteToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadSession(benchmark::State& state)
{
    Session& s = session();
    ByteBuffer reused(s.bytes.size());
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                std::vector<std::unique_ptr<TyufTransponderData>> read;
                read.reserve(s.transponders.size());
                const auto a = Clock::now();
                BinaryReader r(s.bytes);
                for (std::size_t k = 0; k < s.transponders.size(); ++k) {
                    read.push_back(std::make_unique<TyufTransponderData>(&s.ds, true));
                    read.back()->readFromStream(r, TyufTransponderData::cRecordVersion, nullptr);
                }
                benchmark::DoNotOptimize(read.back().get());
                if (!r.atEnd())
                    state.SkipWithError("the records did not read to the end");
                return Seconds(a, Clock::now()); // freeing is not reading
            },
            [&] { return bench::TimeMemcpy(reused.data(), s.bytes.data(), s.bytes.size()); });
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "ReadSession", "records", "memcpy", t, s.bytes.size());
    }
}
BENCHMARK(BM_ReadSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace yuf
