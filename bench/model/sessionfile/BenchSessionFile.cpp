// Writing and reading a whole session file: a synthetic session of 2 hours with 100 transponders
// (25 Hz positions, the 100 ms index, a heart-rate sample a second, zone bins, laps), five groups
// and a match with two halves and possession frames (YUF_BENCH_TAGS sets the number of
// transponders), against plain copies of the same bytes in the same folder, timed in one run:
//   write   the dataset's bytes through the file writer's sink into a write() loop, against a
//           write() loop of the same bytes;
//   store   TyufDataset::store (temporary file, flush to disk, rename), against a write() loop of
//           the same bytes followed by fsync;
//   read    TyufDataset::retrieve of the file into a fresh dataset, against a cached read() of
//           the file into fresh memory (and, for reference, into a reused buffer).
// The counter `share` is the plain copy's time divided by ours (1 = as fast as the copy);
// `progress_gap_ms` is the longest time between two progress reports while the file is read.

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
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace yuf {
namespace {

using bench::Clock;
using bench::ReportShare;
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

void BM_WriteSessionFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray path = QFile::encodeName(s.path + ".out");
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        const auto a = Clock::now();
        s.ds.storeToSink([fd](const std::uint8_t* p, std::size_t n) { WriteLoop(fd, p, n); }, nullptr);
        const auto b = Clock::now();
        ours += Seconds(a, b);
        plain += bench::TimePlainWrite(fd, s.bytes.data(), s.bytes.size(), 4u << 20);
        state.SetIterationTime(Seconds(a, b));
    }
    ::close(fd);
    ::unlink(path.constData());
    ReportShare(state, ours, plain, s.bytes.size());
}
BENCHMARK(BM_WriteSessionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_StoreSessionFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray plainPath = QFile::encodeName(s.path + ".plain");
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        s.ds.store(s.path, nullptr);
        const auto b = Clock::now();
        const int fd = ::open(plainPath.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        WriteLoop(fd, s.bytes.data(), s.bytes.size());
        ::fsync(fd);
        ::close(fd);
        const auto c = Clock::now();
        ours += Seconds(a, b);
        plain += Seconds(b, c);
        state.SetIterationTime(Seconds(a, b));
    }
    ::unlink(plainPath.constData());
    ReportShare(state, ours, plain, s.bytes.size());
}
BENCHMARK(BM_StoreSessionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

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

void BM_RetrieveSessionFile(benchmark::State& state)
{
    Session& s = session();
    const QByteArray path = QFile::encodeName(s.path);
    ByteBuffer reused(s.bytes.size());
    double ours = 0, plain = 0, plainReused = 0, gap = 0;
    for (auto _ : state) {
        Clock::time_point a, b;
        {
            TyufDataset ds;
            GapProgress progress;
            a = Clock::now();
            progress.last = a;
            if (ds.retrieve(s.path, &progress) != rtrLoaded || ds.getTransponderCount() != gTransponders)
                state.SkipWithError("the file did not read");
            b = Clock::now(); // freeing is not reading
            gap = std::max(gap, progress.gap);
        }
        const bench::PlainReadTimes copies = bench::TimePlainReads(path.constData(), s.bytes.size(), reused.data());
        ours += Seconds(a, b);
        plain += copies.fresh;
        plainReused += copies.reused;
        state.SetIterationTime(Seconds(a, b));
    }
    ReportShare(state, ours, plain, s.bytes.size());
    state.counters["share_of_reused_read"] = plainReused / ours;
    state.counters["progress_gap_ms"] = gap * 1000;
}
BENCHMARK(BM_RetrieveSessionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
} // namespace yuf
