/*
 * Measures the cost of log lines at three points. The file logger is created, started, fed and
 * drained inside the timed loop, so its figure includes starting the threads. The other two keep
 * one object over all iterations: a logger that only buffers, and a window model whose lines
 * arrive through the event loop.
 */
#include "shared/log/FileLogger.h"
#include "shared/log/LogWindowModel.h"
#include "shared/log/Logger.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace yuf;

// Lines per second through the background file logger, from `threads` writers, until written.
static void BM_FileLoggerThroughput(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    constexpr int cLines = 20000;
    QTemporaryDir dir;
    for (auto _ : state) {
        TyufFileLogger logger;
        logger.SetFilename(dir.filePath("bench.log"));
        logger.Start();
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&logger, t] {
                const QString prefix = QStringLiteral("thread %1 line ").arg(t);
                for (int i = 0; i < cLines; ++i)
                    logger.Add(prefix + QString::number(i));
            });
        for (auto& w : writers)
            w.join();
        // Joining the writers only ensures that all lines were added. The wait has to follow the
        // joins, as a running writer could still add more.
        logger.waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * threads * cLines);
}
// The work is done on other threads, so real time is used; the CPU time of the benchmark's own
// thread would miss most of it.
BENCHMARK(BM_FileLoggerThroughput)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program-wide logger's cost per line while it is never started (bounded buffer).
static void BM_LoggerLogUnstarted(benchmark::State& state)
{
    TjepLogger logger;
    const QString text = QStringLiteral("Could not connect TjepClientSocket because of winsock error 10061");
    for (auto _ : state)
        logger.log(lcSys, llNormal, text);
    state.SetItemsProcessed(state.iterations());
    state.counters["buffered"] = static_cast<double>(logger.bufferedLines());
}
BENCHMARK(BM_LoggerLogUnstarted);

// A burst of log-window lines reaching the model (queued, inserted, trimmed at 1200, mirrored).
static void BM_LogWindowBurst(benchmark::State& state)
{
    QTemporaryDir dir;
    TyufLogWindowModel model(QStringLiteral("Bench"));
    model.SetLogToFile(dir.filePath("window.log"));
    const QString text = QStringLiteral("measurement cycle done, 42 transponders, 3 base stations");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            model.AddText(text);
        // Delivers the queued lines on this thread after each burst, so their handling is timed
        // with the adding.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LogWindowBurst)->Unit(benchmark::kMillisecond);
