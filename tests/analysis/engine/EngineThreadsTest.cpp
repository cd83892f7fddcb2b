// The engine on the data core's threads: the recorder's updater steps the calculations of 100
// transponders while the main thread records and three threads read figure totals (as summaries,
// the web interface and the outside feeds do); and 30 transponders rebuilt on pool tasks at once,
// their calculations sharing one analysis definition. Built with -DYUF_SANITIZE=thread this shows
// that no state is shared unsafely; in every build the figures match the synthetic path.

#include "analysis/engine/Calculation.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/speed/SpeedInfo.h"
#include "model/live/LiveTestSupport.h"
#include "model/transponder/RebuildTasks.h"

#include "analysis/support/EngineDataset.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace yuf {
namespace {

std::int32_t pathX(std::int32_t t) { return -40000 + 3 * t; } // 3 m/s along X
std::int32_t pathY(int k) { return 500 * (k - 50) + 250; } // never 0: the field test refuses Y = 0

struct Session {
    test::EngineDataset ds;
    std::vector<TyufTransponderData*> tps;

    explicit Session(int count)
    {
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

TEST(EngineThreads, TheUpdaterStepsWhileOthersReadTheFigures)
{
    Session s(100);
    s.ds.recording = true;
    for (TyufTransponderData* tp : s.tps)
        tp->InitLiveNewTransponder();

    std::atomic<bool> done{false};
    std::atomic<std::int64_t> ticks{0};
    std::thread updater([&] {
        while (!done.load(std::memory_order_acquire)) {
            for (TyufTransponderData* tp : s.tps)
                tp->updateLiveIndex();
            ticks.fetch_add(1, std::memory_order_acq_rel);
        }
    });
    std::atomic<std::int64_t> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            double sink = 0;
            while (!done.load(std::memory_order_acquire)) {
                for (std::size_t k = r; k < s.tps.size(); k += 3) {
                    IyufCalculation* c = s.tps[k]->Calculation();
                    sink += c->GetDistanceInfo()->FTotalValue() + c->GetDistanceInfo()->GetHIDinMM();
                    sink += c->GetSpeedInfoDef()->Index() + c->FSpeed() + c->FHeartbeat();
                    for (const RyufBinZoneSample& z : c->GetSpeedInfoAbs()->GetBinValues())
                        sink += z.CumTimeInMS;
                }
                reads.fetch_add(1, std::memory_order_relaxed);
            }
            EXPECT_GE(sink, 0);
        });
    }

    constexpr std::int32_t cSessionMS = 20000;
    for (std::int32_t t = 0; t <= cSessionMS; t += 40) {
        s.recordFrame(t);
        if (t % 400 == 0) { // let the updater run a whole tick over what was recorded
            const std::int64_t seen = ticks.load();
            while (ticks.load() < seen + 2)
                std::this_thread::yield();
        }
    }
    const std::int64_t seen = ticks.load();
    while (ticks.load() < seen + 2 || reads.load() < 30)
        std::this_thread::yield();
    done = true;
    updater.join();
    for (std::thread& r : readers)
        r.join();

    for (TyufTransponderData* tp : s.tps) {
        TyufCalculation* c = tp->Calculation()->GetCalculationObject();
        ASSERT_NE(c, nullptr);
        const std::int32_t last = tp->LiveUpdateTimestamp();
        ASSERT_GT(last, 15000);
        EXPECT_NEAR(c->DistanceInfo()->TotalDistanceInMM(), 3.0 * last, 5) << tp->TPid();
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

} // namespace
} // namespace yuf
