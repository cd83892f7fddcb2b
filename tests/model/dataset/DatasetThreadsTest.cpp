// The dataset under three threads: an updater walks 100 transponders (25 under the thread checker)
// every 10 ms under the read guard and raises notices, the main thread adds and deletes games,
// parts, events and markers and delivers the queued notices, and a reader thread looks items up
// and reads them under its guard. Run it in a ThreadSanitizer build as well (label threads).
#include "DatasetTestSupport.h"

#include "model/transponder/RebuildTasks.h"
#include "shared/thread/RankedMutex.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace yuf;
using namespace yuf::test;

TEST(DatasetThreads, UpdaterReaderAndMainThreadChangesRunTogether)
{
    TyufDataset ds;
    ds.SetDurationInMS(3600000);
    const int transponders = test::forThreadChecker(100, 4);
    for (int i = 1; i <= transponders; ++i)
        addTransponder(ds, i - 1, static_cast<std::uint16_t>(1000 + i));
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> rounds{0}, readerRounds{0}, reads{0};

    std::thread updater([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop.load()) {
            {
                TyufDatasetReadGuard guard = ds.ReadGuard();
                const std::int32_t n = ds.getTransponderCount();
                for (std::int32_t i = 0; i < n; ++i) {
                    TyufTransponderData* t = ds.getTransponder(i);
                    t->updateLiveIndex();
                    (void)ds.PlayerInTeam(i * 1000, t->TPid());
                }
                if (IyufGameServices* g = ds.GameByTime(1500))
                    (void)g->GetPartCount();
                if (TyufGamePart* last = ds.LastPart())
                    (void)last->EndTimeInMS();
                ds.NotifyItemChanged(ds.getTransponder(static_cast<std::int32_t>(rounds % n)), itemFilter, 0);
            }
            ++rounds;
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });

    std::thread reader([&] {
        while (!stop.load()) {
            TyufDatasetReadGuard guard = ds.ReadGuard();
            if (TyufMarker* m = ds.FindClosestMarker(2000, 5000))
                reads += m->TimeposInMS() >= 0;
            if (TyufGame* g = ds.ActiveGame(1500))
                reads += g->GetPartCount() > 0;
            if (TyufTransponderData* t = ds.GetTransponderByAtenna(static_cast<std::uint16_t>(1000 + transponders / 2)))
                reads += t->TPid() == transponders / 2 - 1;
            if (ds.GetEventCount() > 0)
                reads += ds.GetEvent(0)->TimeStart() >= 0;
            reads += ds.PlayerInTeam(1500, 3) >= 0;
            reads += ds.findMarkerByTime(1000) != nullptr;
            ++readerRounds;
        }
    });

    // The main thread changes the dataset until the updater has made 100 rounds and the reader
    // 1000 (and for at least 200 cycles); the cap only fails a hung run.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int cycles = 0;
    bool hung = false;
    while (cycles < 200 || rounds.load() < 100 || readerRounds.load() < 1000) {
        if (std::chrono::steady_clock::now() > cap) {
            hung = true;
            break;
        }
        TyufGame* g = ds.addGame(1000, gameExercise, 1, "drill");
        g->AddPart("a", -1, 1000, 2000, true);
        g->AddPart("b", -1, 2500, 3000, false);
        TyufMarker* m = ds.addMarker(1000 + cycles % 50, "m", mktNormal, 0, "");
        TyufEvent* e = ds.AddEvent(eveManual, cycles % 700, 0, 1, 2, "pass", 0, 0, evkPass);
        QCoreApplication::processEvents();
        g->DeletePart(1);
        ds.deleteMarker(m);
        ds.deleteEvent(e);
        if (cycles % 3 == 0)
            ds.deleteGame(g);
        QCoreApplication::processEvents();
        ++cycles;
    }
    stop = true;
    updater.join();
    reader.join();
    QCoreApplication::processEvents();
    ds.unsubscribeToSignals(&rec);

    EXPECT_FALSE(hung) << "the threads made no progress";
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(only(log, dtssChanged, itemFilter).empty()) << "queued notices of the updater were delivered";
}

TEST(DatasetThreads, AReaderCannotChangeTheDatasetItReads)
{
    TyufDataset ds;
    std::thread t([&] {
        TyufDatasetReadGuard guard = ds.ReadGuard();
        EXPECT_THROW(ds.addMarker(0, "m", mktNormal, 0, ""), std::logic_error);
    });
    t.join();
    EXPECT_EQ(ds.getMarkerCount(), 0);
}

namespace {

// Lets the other threads run until `done` holds (they are parked in the lock, so it soon does).
template <typename Pred>
void until(Pred done)
{
    while (!done())
        std::this_thread::yield();
}

} // namespace

// A reader holds the lock; a writer waits for it. A second thread asking for it shared then waits
// behind the writer instead of joining the first reader, so a stream of readers cannot keep the
// main thread's changes out.
TEST(DatasetLock, AWaitingWriterGoesBeforeReadersThatComeAfterIt)
{
    TyufDatasetLock lock;
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](const char* who) {
        std::lock_guard<std::mutex> g(orderLock);
        order.emplace_back(who);
    };

    lock.lock_shared(); // the first reader: this thread
    std::thread writer([&] {
        TyufDatasetWriteGuard g(lock);
        note("writer");
    });
    until([&] { return lock.WaitingWriters() == 1; });

    std::atomic<bool> gotInAtOnce{true}, in{false};
    std::thread reader([&] {
        gotInAtOnce = lock.try_lock_shared();
        if (gotInAtOnce)
            lock.unlock_shared();
        TyufDatasetReadGuard g(lock);
        in = true;
        note("second reader");
    });
    until([&] { return lock.WaitingReaders() == 1 || in; });
    EXPECT_FALSE(gotInAtOnce);
    EXPECT_FALSE(in);

    // A thread that already reads is not held back: its second hold only counts.
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();

    lock.unlock_shared();
    writer.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "second reader"}));
}

// Readers that waited through a writer's turn go before the next writer, so a steady stream of
// changes cannot keep the readers out either.
TEST(DatasetLock, ReadersThatWaitedThroughAWriterGoBeforeTheNextWriter)
{
    TyufDatasetLock lock;
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](const char* who) {
        std::lock_guard<std::mutex> g(orderLock);
        order.emplace_back(who);
    };

    lock.lock(); // the first writer: this thread
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            TyufDatasetReadGuard g(lock);
            note("reader");
        });
    until([&] { return lock.WaitingReaders() == 3; });
    std::thread writer([&] {
        TyufDatasetWriteGuard g(lock);
        note("second writer");
    });
    until([&] { return lock.WaitingWriters() == 1; });

    lock.unlock();
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(order, (std::vector<std::string>{"reader", "reader", "reader", "second writer"}));
}

// Waiting for another thread while reading the dataset could hang behind a waiting writer: the
// lock-rank check reports it at the wait (here the wait for transponder tasks on the pool).
TEST(DatasetLock, WaitingForAnotherThreadWhileReadingIsReported)
{
    static std::vector<std::string> reports;
    reports.clear();
    TyufLockRanks::SetViolationHandler([](const char* taking, int takingRank, const char* holding, int) {
        if (takingRank < 0)
            reports.push_back(std::string(taking) + " / " + holding);
    });
    TyufDataset ds;
    {
        TyufDatasetReadGuard g = ds.ReadGuard();
        rebuildIndexesInParallel({}, false);
    }
    const std::size_t whileReading = reports.size();
    rebuildIndexesInParallel({}, false); // not reading: nothing to report
    TyufLockRanks::SetViolationHandler([](const char* taking, int, const char* holding, int) {
        ADD_FAILURE() << "lock order: " << taking << " while holding " << holding;
    });
    ASSERT_GE(whileReading, 1u);
    EXPECT_EQ(reports.front(), "transponder tasks on the pool / dataset");
    EXPECT_EQ(reports.size(), whileReading);
}
