// Writing and reading a whole session file: a synthetic session of 2 hours with 100 transponders
// (25 Hz positions, the 100 ms index, a heart-rate sample a second, zone bins, laps), five groups
// and a match with two halves and possession frames (YUF_BENCH_TAGS sets the number of
// transponders), each against a plain copy of the same bytes, in rounds that alternate the two
// sides in one process (YUF_BENCH_ROUNDS, default 7):
//   WriteSessionToMemory  the dataset's bytes through the file writer's sink into a reused
//                         buffer, against memcpy of the bytes into a reused buffer;
//   WriteSessionFile      the same into a write() loop to a file, against a write() loop of the
//                         bytes in 4 MB pieces;
//   StoreSessionFile      TyufDataset::store (temporary file, flush to disk, rename), against a
//                         write() loop of the bytes followed by fsync;
//   RetrieveSessionFile   TyufDataset::retrieve of the file (cached) into a fresh dataset, against
//                         memcpy of the file's bytes into a reused buffer;
//   RetrieveFromBytes     TyufDataset::retrieveFromBytes of the bytes in memory into a fresh
//                         dataset, against the same memcpy.
// Each prints the medians of both sides and `ratio` = the plain copy's median time over ours
// (1 = as fast as the copy); the reading ones also `progress_gap_ms`, the longest time between
// two progress reports.

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/progress/Progress.h"
#include "support/PlainCopies.h"
#include "support/SyntheticTransponder.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace yuf {
namespace {

using bench::Clock;
using bench::Seconds;
using bench::WriteLoop;

constexpr std::int32_t cSessionMS = 2 * 60 * 60 * 1000;
const int gTransponders = std::getenv("YUF_BENCH_TAGS") ? std::atoi(std::getenv("YUF_BENCH_TAGS")) : 100;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

struct Session {
    TyufDataset ds;
    QString path;
    ByteBuffer bytes;

    Session()
    {
        ds.SetDurationInMS(cSessionMS);
        for (int k = 0; k < gTransponders; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            bench::FillSyntheticTransponder(*tp, k, cSessionMS, 1000, false);
            tp->SetVestID(QString::number(k + 1));
            tp->SetAntenna1ID(static_cast<std::uint16_t>(1000 + k));
            tp->SetInitialized(true);
            ds.AppendTransponder(std::move(tp));
        }
        for (int g = 0; g < 5; ++g) {
            TyufGroup* group = ds.addGroup(nullptr, gtGroup);
            for (int k = g; k < gTransponders; k += 5)
                group->NewMember(k + 1);
        }
        TyufGame* match = ds.addGame(0, gameMatch, 2, "Match");
        match->SetEndTimeInMS(cSessionMS);
        match->AddPart("First half", -1, 0, cSessionMS / 2, true);
        match->AddPart("Second half", -1, cSessionMS / 2, cSessionMS, true);
        ds.PlayerWithBallData().assign(cSessionMS / 10 + 1, RyufBallData{1, 1, 0, 1});
        path = folder().filePath(QStringLiteral("session.yuf"));
        ds.storeToSink([this](const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }, nullptr);
        ds.store(path, nullptr);
    }
};

// Never freed: a dataset is freed by the thread that made it while that thread's locks still
// exist, which is not so at the program's exit (the temporary folder is removed then).
Session& session()
{
    static Session* s = new Session;
    return *s;
}

void BM_WriteSessionToMemory(benchmark::State& state)
{
    Session& s = session();
    ByteBuffer out(s.bytes.size());
    ByteBuffer copy(s.bytes.size());
    for (auto _ : state) {
        std::size_t at = 0;
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                at = 0;
                const auto a = Clock::now();
                s.ds.storeToSink(
                    [&](const std::uint8_t* p, std::size_t n) {
                        if (n > out.size() - at)
                            std::abort();
                        std::memcpy(out.data() + at, p, n);
                        at += n;
                    },
                    nullptr);
                return Seconds(a, Clock::now());
            },
            [&] { return bench::TimeMemcpy(copy.data(), s.bytes.data(), s.bytes.size()); });
        if (at != s.bytes.size() || std::memcmp(out.data(), s.bytes.data(), at) != 0)
            state.SkipWithError("the written bytes differ");
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "WriteSessionToMemory", "session file", "memcpy", t, s.bytes.size());
    }
}
BENCHMARK(BM_WriteSessionToMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteSessionFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray path = QFile::encodeName(s.path + ".out");
    const int fd = bench::OpenForWriting(path.constData());
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                bench::Empty(fd);
                const auto a = Clock::now();
                s.ds.storeToSink([fd](const std::uint8_t* p, std::size_t n) { WriteLoop(fd, p, n); }, nullptr);
                return Seconds(a, Clock::now());
            },
            [&] { return bench::TimePlainWrite(fd, s.bytes.data(), s.bytes.size(), 4u << 20); });
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "WriteSessionFile", "session file", "write() loop", t, s.bytes.size());
    }
    ::close(fd);
    ::unlink(path.constData());
}
BENCHMARK(BM_WriteSessionFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoreSessionFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray plainPath = QFile::encodeName(s.path + ".plain");
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                const auto a = Clock::now();
                s.ds.store(s.path, nullptr);
                return Seconds(a, Clock::now());
            },
            [&] {
                const auto a = Clock::now();
                const int fd = bench::OpenForWriting(plainPath.constData());
                WriteLoop(fd, s.bytes.data(), s.bytes.size());
                ::fsync(fd);
                ::close(fd);
                return Seconds(a, Clock::now());
            });
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, "StoreSessionFile", "store", "write() loop + fsync", t, s.bytes.size());
    }
    ::unlink(plainPath.constData());
}
BENCHMARK(BM_StoreSessionFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times of the progress reports.
class GapProgress : public TjepProgress {
public:
    void updateProgress(std::int64_t position) override
    {
        const auto now = Clock::now();
        gap = std::max(gap, Seconds(last, now));
        last = now;
        TjepProgress::updateProgress(position);
    }
    Clock::time_point last = Clock::now();
    double gap = 0;
};

// Rounds of reading into a fresh dataset (read(ds, progress) returns the result) against memcpy.
template <typename Read>
void RetrieveRounds(benchmark::State& state, const char* what, Read read)
{
    Session& s = session();
    ByteBuffer reused(s.bytes.size());
    double gap = 0;
    for (auto _ : state) {
        const bench::RoundTimes t = bench::RunInterleaved(
            bench::Rounds(),
            [&] {
                TyufDataset ds;
                GapProgress progress;
                const auto a = Clock::now();
                progress.last = a;
                if (read(ds, progress) != rtrLoaded || ds.getTransponderCount() != gTransponders)
                    state.SkipWithError("the file did not read");
                const auto b = Clock::now(); // freeing is not reading
                gap = std::max(gap, progress.gap);
                return Seconds(a, b);
            },
            [&] { return bench::TimeMemcpy(reused.data(), s.bytes.data(), s.bytes.size()); });
        state.SetIterationTime(bench::Median(t.ours));
        bench::ReportRounds(state, what, "session file", "memcpy", t, s.bytes.size());
        state.counters["progress_gap_ms"] = gap * 1000;
    }
}

void BM_RetrieveSessionFile(benchmark::State& state)
{
    RetrieveRounds(state, "RetrieveSessionFile",
                   [](TyufDataset& ds, GapProgress& progress) { return ds.retrieve(session().path, &progress); });
}
BENCHMARK(BM_RetrieveSessionFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RetrieveFromBytes(benchmark::State& state)
{
    RetrieveRounds(state, "RetrieveFromBytes",
                   [](TyufDataset& ds, GapProgress& progress) { return ds.retrieveFromBytes(session().bytes, &progress); });
}
BENCHMARK(BM_RetrieveFromBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace yuf
