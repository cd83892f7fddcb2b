// The fatigue-service feed: the request of one second, and the PUTs of every second against a
// simulated service on loopback with the replies kept in a folder.
#include "FeedTestSupport.h"

#include "outputs/feeds/FatigueFeed.h"
#include "peers/https/HttpsPeer.h"

#include <QElapsedTimer>
#include <QFile>

using namespace yuf;
using namespace yuf::test;

namespace {

// Transponders 1..4 (antennas 101..104) covering 1 m per second (the 100 ms index's running
// distance), in a match whose teams hold 1, 2 and 3, 4; 1 and 4 keep goal; its last part begins at
// 1000 ms.
std::unique_ptr<TyufDataset> match(std::int32_t duration)
{
    auto ds = recordingDataset(4, duration);
    for (std::int32_t i = 0; i < 4; ++i) {
        TyufTransponderData* tp = ds->getTransponder(i);
        // Each slot adds 100 mm times the transponder number. At slot 50 transponder 1 has 5000 mm
        // and transponder 4 has 20000 mm.
        for (std::int32_t k = 0; k < tp->Sample10HzCount(); ++k)
            tp->Sample10Hz(k).CumDistanceInMM = k * 100 * (i + 1);
    }
    TyufGame* game = ds->addGame(0, gameMatch, 2, QStringLiteral("Match"));
    for (int t = 0; t < 2; ++t) {
        TyufGroup* team = game->GetTeam(t);
        // 2 * t + m gives transponders 1 and 2 to team 0, and 3 and 4 to team 1.
        for (int m = 1; m <= 2; ++m)
            team->NewMember(2 * t + m);
    }
    game->GetTeam(0)->GetMember(0)->SetRole(2);
    game->GetTeam(1)->GetMember(1)->SetRole(2);
    // The request counts game time from the start of this part: timestamp 5000 becomes game time
    // 4000.
    game->AddPart(QStringLiteral("2nd half"), -1, 1000, 0, false);
    return ds;
}

} // namespace

TEST(FatigueFeed, TheRequestOfOneSecond)
{
    auto ds = match(10000);
    // The feed is not started here; PlayerDataLines only builds the text, so nothing has to listen
    // at this address.
    TyufYnformedFatiqueThread feed(ds.get(), "http://127.0.0.1:9/");
    const std::int32_t partID = ds->getGamePtr(0)->GetPartPtr(ds->getGamePtr(0)->GetPartCount() - 1)->ID();
    QStringList expected = {"{ \"timestamp\": 5000, ", "  \"gametime\": 4000, ",
                            QStringLiteral("  \"gamepart\": %1,").arg(partID), "  \"items\":["};
    // A field player carries the team index, 0 or 1, as teamnr. A member with role 2 carries that
    // index plus 3, so transponder 1 gets 3 and transponder 4 gets 4. Distances are in metres.
    const struct {
        int antenna, teamnr, role;
        const char* distance;
    } items[] = {{101, 3, 2, "5"}, {102, 0, 0, "10"}, {103, 1, 0, "15"}, {104, 4, 2, "20"}};
    bool first = true;
    for (const auto& i : items) {
        // The comma opens every item but the first, so the last one needs no special case.
        expected << (first ? "  {" : " ,{") << QStringLiteral("    \"id\": %1,").arg(i.antenna)
                 << QStringLiteral("    \"teamnr\": %1,").arg(i.teamnr)
                 << QStringLiteral("    \"playerrole\": %1, ").arg(i.role)
                 << QStringLiteral("    \"distance\": ") + i.distance << "  }";
        first = false;
    }
    expected << "  ]" << "}";
    EXPECT_EQ(feed.PlayerDataLines(5000), expected);
    // 5050 ms lies halfway between slot 50 (5000 mm) and slot 51 (5100 mm), so the distance is
    // interpolated.
    EXPECT_TRUE(feed.PlayerDataLines(5050).join("").contains("\"distance\": 5.05"));

    // Without a game there is no request at all, not one with an empty item list.
    auto noGames = recordingDataset(2, 10000);
    TyufYnformedFatiqueThread idle(noGames.get(), "http://127.0.0.1:9/");
    EXPECT_TRUE(idle.PlayerDataLines(5000).isEmpty());
}

TEST(FatigueFeed, PutsEverySecondAndKeepsTheReplies)
{
    TempDir replies;
    HttpsPeer peer(nullptr);
    std::atomic<int> seen{0};
    peer.setHandler([&](const PeerRequest& r) {
        PeerResponse a = PeerResponse::json(200, "{\"stored\": " + QByteArray::number(++seen) + "}");
        // The second request is counted before its reply is dropped, so the following replies
        // carry 3 and 4.
        a.drop = seen == 2;
        (void)r;
        return a;
    });
    auto ds = match(6000); // seconds 0 to 3 are due at the first wake-up
    TyufYnformedFatiqueThread feed(ds.get(), peer.baseUrl() + "api/match/1/measurements", replies.qpath() + "/");
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(peer.waitForRequests(4));
    // The peer sees the fourth request before the feed has dealt with its reply. One more wake-up
    // gives the feed time to store it, and would also reveal a repeated request.
    ASSERT_TRUE(waitForWakeUps(feed, 1));
    const std::vector<PeerRequest> rs = peer.requests();
    ASSERT_EQ(rs.size(), 4u);
    for (std::size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].method, "PUT");
        EXPECT_EQ(rs[i].path, "/api/match/1/measurements");
        EXPECT_EQ(rs[i].header("Content-Type"), "application/json");
        EXPECT_EQ(nlohmann::json::parse(rs[i].body.toStdString())["timestamp"], 1000 * static_cast<int>(i));
    }
    // The word "missing" keeps a file that cannot be opened apart from one that holds an empty
    // reply.
    auto kept = [&](int second) {
        QFile f(replies.qpath() + QStringLiteral("/%1.json").arg(second));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    EXPECT_EQ(kept(0), "{\"stored\": 1}\r\n");
    EXPECT_EQ(kept(1), "\r\n"); // the failed second keeps its empty reply and is not sent again
    EXPECT_EQ(kept(3), "{\"stored\": 4}\r\n");
    ASSERT_TRUE(log.waitFor("TyufYnformedFatiqueThread.SendPlayerData: Error - Error on Put: \r\n"));
    EXPECT_EQ(log.count("TyufYnformedFatiqueThread.SendPlayerData: Error - "), 1);
}

TEST(FatigueFeed, FreeingTheFeedInItsPauseReturnsAtOnce)
{
    auto ds = recordingDataset(0, 1000);
    auto feed = std::make_unique<TyufYnformedFatiqueThread>(ds.get(), "http://127.0.0.1:9/");
    feed->Start();
    // After a wake-up the feed goes into its pause, which is where it has to be when it is freed.
    ASSERT_TRUE(waitForWakeUps(*feed, 1));
    QElapsedTimer t;
    t.start();
    feed.reset(); // in the middle of a 1000 ms pause
    // The timer starts just after a wake-up, so sitting out the rest of the pause would take close
    // to 1000 ms and miss this bound.
    EXPECT_LT(t.elapsed(), 900);
}
