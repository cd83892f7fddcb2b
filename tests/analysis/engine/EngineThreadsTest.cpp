// The engine on the data core's threads: the recorder's updater steps the calculations of 100
// transponders while the main thread records and three threads read figure totals (as summaries,
// the web interface and the outside feeds do), and of 10 sprinting ones while the readers walk the
// sprint and action lists; and 30 transponders rebuilt on pool tasks at once,
// their calculations sharing one analysis definition; and game-speed reference distances that the
// main thread reads from the database while the updater and rebuild tasks step. Built with -DYUF_SANITIZE=thread this shows
// that no state is shared unsafely; in every build the figures match the synthetic path.

#include "analysis/engine/Calculation.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "analysis/load/DistanceInfo.h"
#include "database/athlete/GameSpeed.h"
#include "database/support/ScratchDatabase.h"
#include "analysis/speed/SpeedInfo.h"
#include "model/live/LiveTestSupport.h"
#include "model/transponder/RebuildTasks.h"

#include "analysis/support/EngineDataset.h"
#include "analysis/support/SprintingPath.h"
#include "model/support/FakeDataset.h"
#include "support/TestSupport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace yuf {
namespace {

std::int32_t pathX(std::int32_t t) { return -40000 + 3 * t; } // 3 m/s along X
std::int32_t pathY(int k) { return 500 * (k - 50) + 250; } // never 0: the field test refuses Y = 0

// A dataset owned by the thread that made it, with a database there: work asked for on other
// threads waits until that thread runs it.
class OwnedDataset : public test::EngineDataset {
public:
    TyufDatabase* db = nullptr;
    TyufDatabase* GetDatabase() override { return db ? db : EngineDataset::GetDatabase(); }
    bool OnOwnerThread() const override { return std::this_thread::get_id() == FOwner; }
    void RunOnOwnerThread(std::function<void()> work) override
    {
        if (OnOwnerThread()) {
            work();
            return;
        }
        std::lock_guard lock(FLock);
        FQueued.push_back(std::move(work));
    }
    // On the owner thread: runs what waits; the number run.
    int RunQueued()
    {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(FLock);
            work.swap(FQueued);
        }
        for (auto& w : work)
            w();
        return static_cast<int>(work.size());
    }

private:
    std::thread::id FOwner = std::this_thread::get_id();
    std::mutex FLock;
    std::vector<std::function<void()>> FQueued;
};

struct Session {
    OwnedDataset ds;
    std::vector<TyufTransponderData*> tps;

    // With database rows of the transponders when asked.
    explicit Session(int count, bool withRows = false)
    {
        ds.withDatabase = withRows;
        for (int k = 0; k < count; ++k) {
            ds.antennaIndex[static_cast<std::uint16_t>(0x1200 + k + 1)] = 1;
            TyufTransponderData* tp = ds.addTransponder(k + 1);
            tp->SetSpeedFrameInterval(500);
            tps.push_back(tp);
        }
    }
    void recordFrame(std::int32_t t)
    {
        for (std::size_t k = 0; k < tps.size(); ++k) {
            RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(0x1200 + k + 1), pathX(t),
                                               pathY(static_cast<int>(k)), 3 * t);
            if (t % 1000 == 0) {
                s.TelemetryType = 252;
                s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
            }
            tps[k]->recordJEPSample(t, s);
        }
        ds.duration.store(t, std::memory_order_release);
    }
};

// The recorder's updater stepping the transponders on a thread of its own, and three readers
// calling read(reader) over and over (adding what they read to a sink); the test's thread records.
class LiveThreads {
public:
    LiveThreads(const std::vector<TyufTransponderData*>& tps, std::function<double(int reader)> read)
    {
        FUpdater = std::thread([this, tps] {
            while (!FDone.load(std::memory_order_acquire)) {
                for (TyufTransponderData* tp : tps)
                    tp->updateLiveIndex();
                FTicks.fetch_add(1, std::memory_order_acq_rel);
            }
        });
        for (int r = 0; r < 3; ++r) {
            FReaders.emplace_back([this, r, read] {
                double sink = 0;
                while (!FDone.load(std::memory_order_acquire)) {
                    sink += read(r);
                    FReads.fetch_add(1, std::memory_order_relaxed);
                }
                EXPECT_GE(sink, 0);
            });
        }
    }
    // Lets the updater run two whole ticks over what was recorded.
    void waitForUpdater()
    {
        const std::int64_t seen = FTicks.load();
        while (FTicks.load() < seen + 2)
            std::this_thread::yield();
    }
    // After two more ticks and 30 reads, stops and joins every thread.
    void stop()
    {
        waitForUpdater();
        while (FReads.load() < 30)
            std::this_thread::yield();
        FDone = true;
        FUpdater.join();
        for (std::thread& r : FReaders)
            r.join();
    }

private:
    std::atomic<bool> FDone{false};
    std::atomic<std::int64_t> FTicks{0}, FReads{0};
    std::thread FUpdater;
    std::vector<std::thread> FReaders;
};

TEST(EngineThreads, TheUpdaterStepsWhileOthersReadTheFigures)
{
    Session s(test::forThreadChecker(100, 4));
    s.ds.recording = true;
    for (TyufTransponderData* tp : s.tps)
        tp->InitLiveNewTransponder();

    LiveThreads live(s.tps, [&s](int r) {
        double sink = 0;
        for (std::size_t k = static_cast<std::size_t>(r); k < s.tps.size(); k += 3) {
            IyufCalculation* c = s.tps[k]->Calculation();
            sink += c->GetDistanceInfo()->FTotalValue() + c->GetDistanceInfo()->GetHIDinMM();
            sink += c->GetSpeedInfoDef()->Index() + c->FSpeed() + c->FHeartbeat();
            for (const RyufBinZoneSample& z : c->GetSpeedInfoAbs()->GetBinValues())
                sink += z.CumTimeInMS;
        }
        return sink;
    });
    constexpr std::int32_t cSessionMS = 20000;
    for (std::int32_t t = 0; t <= cSessionMS; t += 40) {
        s.recordFrame(t);
        if (t % 400 == 0)
            live.waitForUpdater();
    }
    live.stop();

    for (TyufTransponderData* tp : s.tps) {
        TyufCalculation* c = tp->Calculation()->GetCalculationObject();
        ASSERT_NE(c, nullptr);
        const std::int32_t last = tp->LiveUpdateTimestamp();
        ASSERT_GT(last, 15000);
        EXPECT_NEAR(c->DistanceInfo()->TotalDistanceInMM(), 3.0 * last, 5) << tp->TPid();
    }
}

TEST(EngineThreads, SprintAndActionListsGrowWhileOthersReadThem)
{
    constexpr std::int32_t cEnd = 3 * test::SprintingPath::cPeriodMS;
    const test::SprintingPath path(cEnd);
    test::EngineDataset ds;
    ds.recording = true;
    std::vector<TyufTransponderData*> tps;
    for (int k = 0; k < test::forThreadChecker(10, 3); ++k) {
        ds.antennaIndex[static_cast<std::uint16_t>(0x1300 + k)] = 1;
        TyufTransponderData* tp = ds.addTransponder(k + 1);
        tp->SetSpeedFrameInterval(500);
        tp->SetAccelFrameInterval(500);
        tp->InitLiveNewTransponder();
        tps.push_back(tp);
    }

    LiveThreads live(tps, [&tps](int) {
        double sink = 0;
        std::vector<std::int32_t> list;
        for (TyufTransponderData* tp : tps) {
            IyufCalculation* c = tp->Calculation();
            if (IyufSprints* s = c->GetSprintAct())
                for (std::int32_t k = 0, n = s->FSprintCount(); k < n; ++k)
                    sink += s->GetSprint(k).MaxSpeedMS + s->GetSprint(k).HIDDistanceInMM;
            if (IyufAccelActivity* a = c->GetAccelActivity()) {
                for (std::int32_t k = 0, n = a->FAccelerationCount(); k < n; ++k)
                    sink += a->GetAcceleration(k).MaxAcceleration;
                for (std::int32_t k = 0, n = a->FDecelerationCount(); k < n; ++k)
                    sink += a->GetDeceleration(k).DistanceInMM;
            }
            sink += tp->calcNumberSprintsPerCategory(list, 0, cEnd, 0) + c->GetHeartInfo()->FHITimeInMS();
            // The window figures kept between calls, asked from several threads at once.
            sink += tp->calcNumberAccelPerCategory(list, 0, cEnd, 0) + tp->calcNumberDecelerations(0, cEnd, 0);
            sink += tp->indexMaxSpeed(0, cEnd) + tp->indexMaxHeartbeat(0, cEnd);
            sink += c->GetAccelInfo()->AccelIndex();
        }
        return sink;
    });
    for (std::int32_t t = 0; t <= cEnd; t += 40) {
        for (std::size_t k = 0; k < tps.size(); ++k)
            tps[k]->recordJEPSample(t, test::liveSample(static_cast<std::uint16_t>(0x1300 + k), path.XinMM(t),
                                                        3000 * static_cast<std::int32_t>(k) - 14500));
        ds.duration.store(t, std::memory_order_release);
        if (t % 400 == 0)
            live.waitForUpdater();
    }
    live.stop();

    // Live steps are not finalised: the three sprints and actions that ended before the live
    // index's delay are in the lists.
    for (TyufTransponderData* tp : tps) {
        IyufCalculation* c = tp->Calculation();
        EXPECT_EQ(c->GetSprintAct()->FSprintCount(), 3) << tp->TPid();
        EXPECT_EQ(c->GetAccelActivity()->FAccelerationCount(), 3) << tp->TPid();
        EXPECT_EQ(c->GetAccelActivity()->FDecelerationCount(), 3) << tp->TPid();
        std::vector<std::int32_t> list;
        EXPECT_EQ(tp->calcNumberSprintsPerCategory(list, 0, cEnd, 0), 3);
        EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 1, 1, 0}));
        EXPECT_EQ(tp->calcNumberAccelerations(0, cEnd, 0), 3);
        EXPECT_EQ(tp->calcNumberDecelerations(0, cEnd, 0), 3);
    }
}

TEST(EngineThreads, RebuildsOnPoolTasksShareOneDefinition)
{
    Session s(30);
    for (std::int32_t t = 0; t <= 20000; t += 40)
        s.recordFrame(t);
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    EXPECT_EQ(rebuildIndexesInParallel(s.tps, true, &pool), 0);
    const TyufCalculation* first = s.tps[0]->Calculation()->GetCalculationObject();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->DistanceInfo()->TotalDistanceInMM(), 60000, 50);
    for (TyufTransponderData* tp : s.tps) {
        const TyufCalculation* c = tp->Calculation()->GetCalculationObject();
        EXPECT_FALSE(c->RecalculationNeeded());
        EXPECT_EQ(c->AnalDef(), &s.ds.def);
        EXPECT_EQ(c->DistanceInfo()->TotalDistanceInMM(), first->DistanceInfo()->TotalDistanceInMM()) << tp->TPid();
        EXPECT_EQ(c->SpeedInfoAbs()->GetBinValues(), first->SpeedInfoAbs()->GetBinValues()) << tp->TPid();
    }
}

TEST(EngineThreads, GameSpeedReferencesArriveFromTheMainThread)
{
    test::ScratchDatabase scratch(test::Backend::SQLite);
    ASSERT_TRUE(scratch.Available()) << scratch.SkipReason();
    Session s(12, true);
    s.ds.db = &scratch.Db();
    // Athletes 1 .. 12, each with a distance row of 100 + id m/min.
    for (std::int32_t k = 0; k < 12; ++k) {
        TyufdbMIPPlayer rows(&scratch.Db());
        rows.GetMIPPlayer(k + 1, gstDistance);
        auto row = rows.NewMIP();
        for (int i = 0; i < 10; ++i)
            row->MIPValues().SetValues(i, 100 + k + 1);
        rows.Save(row.get());
    }
    const auto loaded = [](TyufTransponderData* tp) {
        const TyufMIPInfo* mip = tp->Calculation()->GetCalculationObject()->MIPInfo();
        return mip && mip->GameSpeedResultDistance().ReferenceValuesLoaded() &&
               mip->GameSpeedResultDistance().GetReferenceValue(9) == 100 + tp->GetPlayerID();
    };

    // Rebuilds with game-speed figures on pool tasks ask the main thread, which answers while
    // they run; nobody waits for another thread.
    for (std::int32_t t = 0; t <= 20000; t += 40)
        s.recordFrame(t);
    s.ds.def.values.MIPDoCalc = true;
    for (std::size_t k = 0; k < s.tps.size(); ++k) {
        s.tps[k]->Calculation()->GetCalculationObject()->RecreateCalcObjects(&s.ds.def);
        // the athletes are known from here on
        static_cast<test::FakeDBTransponder*>(s.tps[k]->DBTransponder())->plrID = static_cast<std::int32_t>(k) + 1;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(6);
    std::atomic<bool> rebuilt{false};
    std::int32_t failed = -1;
    std::thread rebuilder([&] {
        failed = rebuildIndexesInParallel(s.tps, true, &pool);
        rebuilt = true;
    });
    int answered = 0;
    while (!rebuilt.load())
        answered += s.ds.RunQueued();
    rebuilder.join();
    answered += s.ds.RunQueued();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(answered, 12) << "one request per athlete";
    for (TyufTransponderData* tp : s.tps) {
        const TyufGameSpeedReference::RAnswer a = tp->GameSpeedReference()->Answer();
        ASSERT_TRUE(a.Values) << tp->TPid();
        EXPECT_EQ((*a.Values)[0], 100 + tp->GetPlayerID());
        // taken over at a step or, when it came later, at the next finalisation
        tp->Calculation()->GetCalculationObject()->Finalize();
        EXPECT_TRUE(loaded(tp)) << tp->TPid();
    }

    // Live: calculations without game-speed figures take them up, on the updater's thread, once
    // the main thread has read an athlete's references.
    s.ds.def.values.MIPDoCalc = false;
    s.ds.recording = true;
    for (TyufTransponderData* tp : s.tps) {
        tp->Calculation()->GetCalculationObject()->RecreateCalcObjects(&s.ds.def);
        tp->InitLiveNewTransponder();
    }
    LiveThreads live(s.tps, [&s](int r) {
        double sink = 0;
        for (std::size_t k = static_cast<std::size_t>(r); k < s.tps.size(); k += 3)
            sink += s.tps[k]->Calculation()->GetDistanceInfo()->FTotalValue();
        return sink;
    });
    for (std::int32_t t = 20040; t <= 30000; t += 40) {
        s.recordFrame(t);
        if (t == 24000)
            for (TyufTransponderData* tp : s.tps) {
                TyufdbMIPPlayer rows(&scratch.Db());
                rows.GetMIPPlayer(tp->GetPlayerID(), gstDistance);
                ASSERT_EQ(rows.GetObjectCount(), 1);
                TyufGameSpeedReferenceValues values{};
                for (int i = 0; i < 10; ++i)
                    values[static_cast<std::size_t>(i)] = rows.GetObjects(0)->MIPValues().GetValues(i);
                tp->GameSpeedReference()->Publish(values);
            }
        if (t % 400 == 0)
            live.waitForUpdater();
    }
    live.stop();
    for (TyufTransponderData* tp : s.tps)
        EXPECT_TRUE(loaded(tp)) << tp->TPid();
}

} // namespace
} // namespace yuf
