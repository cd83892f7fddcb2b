// Feeds on a recording that grows under them: the main thread records 25 Hz positions of 20
// transponders and renames game parts while the updater thread extends the live index every
// 10 ms; a sample-set feed, the GameOn feed (with its exercises task) and the fatigue feed read
// the dataset on their threads. One feed is freed in the middle of its work, the others go with
// the dataset's deletion. Run it under ThreadSanitizer as well (label threads).
#include "FeedTestSupport.h"

#include "outputs/feeds/FatigueFeed.h"
#include "outputs/feeds/GameOnFeed.h"
#include "peers/https/HttpsPeer.h"

#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr int cTransponders = 20;
constexpr std::uint32_t cFirstStamp = 300000000; // 0.1 ms

RyufJEPSample positionOf(int k, std::int32_t t)
{
    RyufJEPSample s;
    s.AntennaID = static_cast<std::uint16_t>(2001 + k);
    s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
    s.XinMM = 1000 * k + t / 5;
    s.YinMM = 300 * (k % 5);
    s.Quality = 20;
    s.SpeedMMS = 5000;
    return s;
}

} // namespace

TEST(FeedThreads, FeedsReadARecordingThatGrowsAndStopSafely)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "{}"); });
    auto ds = std::make_unique<TyufDataset>();
    RyufPrepareRecording& prep = ds->PrepareRecording();
    for (int k = 0; k < cTransponders; ++k) {
        RyufPrepareTransponder p;
        p.TPid = k + 1;
        p.Antenna1ID = static_cast<std::uint16_t>(2001 + k);
        p.AthleteName = QStringLiteral("Runner %1").arg(k);
        prep.Transponders.push_back(p);
    }
    ds->SetRecording(true);
    ds->SetGameOnGUID("rec-threads");
    TyufGame* game = ds->addGame(0, gameMatch, 2, QStringLiteral("Match"));
    TyufGamePart* part = game->AddPart(QStringLiteral("Half 1"), -1, 0, 0, false);

    auto frame = std::make_unique<CapturingFeed>(ds.get(), TyufFeedCadence{5, 5}, true);
    TyufGameOnLiveConnection gameOn(ds.get(), peer.baseUrl().chopped(1));
    TempDir replies;
    TyufYnformedFatiqueThread fatigue(ds.get(), peer.baseUrl() + "fatigue", replies.qpath() + "/");
    FeedLog log;
    for (TyufLiveFeedThread* f : std::initializer_list<TyufLiveFeedThread*>{frame.get(), &gameOn, &fatigue}) {
        f->SetOnLogMessage(log.handler());
        f->Start();
    }

    std::atomic<bool> stop{false};
    std::thread updater([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop.load()) {
            ds->updateLiveData();
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    });
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool frameFreed = false;
    for (std::int32_t t = 0; t < 12000 && std::chrono::steady_clock::now() < cap; t += 40) {
        for (int k = 0; k < cTransponders; ++k)
            ds->recordJEPSample(positionOf(k, t));
        if (t % 1000 == 0) {
            part->SetPartName(QStringLiteral("Half 1 (%1)").arg(t / 1000));
            QCoreApplication::processEvents();
            // Give the feeds time to read while the data grows.
            const std::int64_t seen = frame ? frame->WakeUps() : gameOn.WakeUps();
            waitUntil([&] { return (frame ? frame->WakeUps() : gameOn.WakeUps()) > seen; }, 5000);
        }
        if (t == 9000) // the fatigue feed wakes once a second
            waitUntil([&] { return fatigue.WakeUps() >= 2; }, 10000);
        if (t == 6000 && !frameFreed) {
            frame.reset(); // freed while it works
            frameFreed = true;
        }
    }
    EXPECT_TRUE(frameFreed);
    EXPECT_GT(peer.requestCount(), 0);
    EXPECT_GE(fatigue.WakeUps(), 2);
    // The dataset goes first: every feed has stopped when its notice returns.
    stop = true;
    updater.join();
    ds.reset();
    EXPECT_FALSE(gameOn.Running());
    EXPECT_FALSE(fatigue.Running());
    EXPECT_EQ(gameOn.DataSet(), nullptr);
}
