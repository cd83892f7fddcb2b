// The dataset under three threads: an updater walks 100 transponders every 10 ms under the read
// guard and raises notices, the main thread adds and deletes games, parts, events and markers and
// delivers the queued notices, and a reader thread looks items up and reads them under its guard.
// Run it in a ThreadSanitizer build as well (label threads).
#include "DatasetTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

TEST(DatasetThreads, UpdaterReaderAndMainThreadChangesRunTogether)
{
    TyufDataset ds;
    ds.SetDurationInMS(3600000);
    for (int i = 1; i <= 100; ++i)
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
            if (TyufTransponderData* t = ds.GetTransponderByAtenna(1050))
                reads += t->TPid() == 49;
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
