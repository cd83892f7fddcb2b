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

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr std::int32_t cSessionMS = 2 * 60 * 60 * 1000;
const int gTransponders = std::getenv("YUF_BENCH_TAGS") ? std::atoi(std::getenv("YUF_BENCH_TAGS")) : 100;

void writeLoop(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k <= 0)
            std::abort();
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

struct Session {
    TyufDataset ds;
    QTemporaryDir dir;
    QString path;
    ByteBuffer bytes;

    Session()
    {
        ds.SetDurationInMS(cSessionMS);
        for (int k = 0; k < gTransponders; ++k) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            tp->SetTPid(k + 1);
            tp->SetVestID(QString::number(k + 1));
            tp->SetAntenna1ID(static_cast<std::uint16_t>(1000 + k));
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
            for (std::int32_t t = 0; t <= cSessionMS; t += 1000)
                tp->AddHeartbeat(t, 500 + (t / 1000) % 40, 60);
            tp->SetHeartbeatFiltered(true);
            TyufArrayBinZoneSamples zones(5);
            tp->BinIndexes().SpeedAbs.Reset(0, 5);
            for (std::int32_t t = 0; t <= cSessionMS; t += 1000) {
                zones[static_cast<std::size_t>((t / 1000) % 5)].CumTimeInMS += 1000;
                tp->BinIndexes().SpeedAbs.AddSample(t, zones);
            }
            for (std::int32_t lap = 1; lap <= 20; ++lap)
                tp->AddLap(lap * 240000);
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
        path = dir.filePath(QStringLiteral("session.yuf"));
        ds.storeToSink([this](const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }, nullptr);
        ds.store(path, nullptr);
    }
};

Session& session()
{
    static Session s;
    return s;
}

void report(benchmark::State& state, double ours, double copy, std::size_t bytes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["ours_MBps"] = static_cast<double>(bytes) / 1e6 * runs / ours;
    state.counters["copy_MBps"] = static_cast<double>(bytes) / 1e6 * runs / copy;
    state.counters["share"] = copy / ours;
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
        s.ds.storeToSink([fd](const std::uint8_t* p, std::size_t n) { writeLoop(fd, p, n); }, nullptr);
        const auto b = Clock::now();
        ::ftruncate(fd, 0);
        ::lseek(fd, 0, SEEK_SET);
        const auto c = Clock::now();
        constexpr std::size_t cChunk = 4u << 20;
        for (std::size_t at = 0; at < s.bytes.size(); at += cChunk)
            writeLoop(fd, s.bytes.data() + at, std::min(cChunk, s.bytes.size() - at));
        const auto d = Clock::now();
        ours += seconds(a, b);
        plain += seconds(c, d);
        state.SetIterationTime(seconds(a, b));
    }
    ::close(fd);
    ::unlink(path.constData());
    report(state, ours, plain, s.bytes.size());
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
        writeLoop(fd, s.bytes.data(), s.bytes.size());
        ::fsync(fd);
        ::close(fd);
        const auto c = Clock::now();
        ours += seconds(a, b);
        plain += seconds(b, c);
        state.SetIterationTime(seconds(a, b));
    }
    ::unlink(plainPath.constData());
    report(state, ours, plain, s.bytes.size());
}
BENCHMARK(BM_StoreSessionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Times of the progress reports.
class GapProgress : public TjepProgress {
public:
    void updateProgress(std::int64_t position) override
    {
        const auto now = Clock::now();
        gap = std::max(gap, seconds(last, now));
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
        const int fd = ::open(path.constData(), O_RDONLY);
        const auto c = Clock::now();
        {
            std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[s.bytes.size()]);
            for (std::size_t at = 0; at < s.bytes.size();) {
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
        ours += seconds(a, b);
        plain += seconds(c, d);
        plainReused += seconds(e, f);
        state.SetIterationTime(seconds(a, b));
    }
    report(state, ours, plain, s.bytes.size());
    state.counters["share_of_reused_read"] = plainReused / ours;
    state.counters["progress_gap_ms"] = gap * 1000;
}
BENCHMARK(BM_RetrieveSessionFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
} // namespace yuf
