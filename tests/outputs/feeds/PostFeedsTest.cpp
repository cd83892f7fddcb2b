// The Nokia, Qualogy and queue feeds against a simulated service on loopback: addresses, the
// account and the signature, one or thirty sample sets per POST, failures and error statuses.
#include "FeedTestSupport.h"

#include "outputs/feeds/LiveOutputs.h"
#include "outputs/feeds/PostFeeds.h"
#include "peers/https/HttpsPeer.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/CrashReport.h"

#include <QFile>

using namespace yuf;
using namespace yuf::test;

namespace {

QString base(const HttpsPeer& peer)
{
    return peer.baseUrl().chopped(1);
}

// Text that is not valid JSON makes the parser throw, which GoogleTest reports as a failure of the
// running test.
nlohmann::json bodyOf(const PeerRequest& r)
{
    return nlohmann::json::parse(r.body.toStdString());
}

// The program-wide configuration goes while the database layer it holds still exists.
class ConfigEnvironment final : public ::testing::Environment {
public:
    // GoogleTest calls this after the last test and before static objects are destroyed, so the
    // order does not depend on how the linker arranged the files.
    void TearDown() override { FinalizeServerConfig(); }
};
// The environment has to be registered before the tests run, and initialising a global does that
// without a main() of its own. GoogleTest takes ownership of the object, so it must not be deleted
// here.
[[maybe_unused]] const ::testing::Environment* const gConfigEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

// Crash reports of failed POSTs are expected here.
class QuietCrashReports {
public:
    QuietCrashReports() : previous_(setCrashReportHandler([](const QString&) {})) {}
    // Restoring in the destructor also covers a failed ASSERT, which leaves the test function
    // early.
    ~QuietCrashReports() { setCrashReportHandler(previous_); }

private:
    CrashReportHandler previous_;
};

} // namespace

TEST(PostFeeds, NokiaPostsASecondPerBatchWithTheAccountAsAuthentication)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "{}"); });
    // The feeds leave out the last two seconds of the recording, so 4000 ms give Nokia two batches
    // of one second each.
    auto ds = recordingDataset(2, 4000);
    TyufNokiaLiveConnection feed(ds.get(), base(peer), "stadium", "feeduser", "pw-secret");
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(peer.waitForRequests(2));
    const PeerRequest r = peer.requests().front();
    EXPECT_EQ(r.method, "POST");
    // The slash before "positions" is part of a name and not a path separator, so it is encoded as
    // %2F.
    EXPECT_EQ(r.target, "/data/ingress/stadium%2Fpositions");
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("feeduser:pw-secret").toBase64());
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    const nlohmann::json sets = bodyOf(r);
    // One second is sent as 30 sample sets in one array, and the next batch starts at 1000 ms.
    ASSERT_EQ(sets.size(), 30u);
    EXPECT_EQ(sets[0]["items"][1]["id"], 2); // TP ids
    EXPECT_EQ(bodyOf(peer.requests()[1])[0]["timestamp"], 1000);
    ASSERT_TRUE(log.waitFor("Nokia: First Post sensor data: "));
    // Two batches have gone out, but only the first is logged.
    EXPECT_EQ(log.count("Nokia: First Post sensor data: " + base(peer) + "/data/ingress/stadium%2Fpositions"), 1);
    // The account goes into a header, and no log line may repeat its password.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("pw-secret")) << line.toStdString();
}

TEST(PostFeeds, QualogyAndTheQueueSendOneSetPerPost)
{
    TempDir copies;
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse{201, "", {}}; });
    // Of 2300 ms, 300 are sent. Qualogy sends a set every 100 ms, which makes 3 POSTs; the queue
    // sends one every 5 ms, which makes 60.
    auto ds = recordingDataset(2, 2300);
    // Index 1 is the second transponder. These two feeds identify by vest, so its id becomes an
    // empty text, where Nokia sends the number.
    ds->getTransponder(1)->SetVestID(QString());
    // The signature is given in its encoded form, ending in "%3d", and has to appear in the header
    // exactly like that.
    const RyufAMQPTarget target{base(peer) + "/test/messages", "ns.example", QString(44, 'S') + "%3d",
                                "RootManageSharedAccessKey", "1924992000"};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TyufLiveFeedThread>()> make;
        int posts;
        QByteArray path, authorization, contentType;
        QString firstLog;
    };
    const Case cases[] = {
        {"qualogy", [&] { return std::make_unique<TyufQualogyLiveConnection>(ds.get(), base(peer) + "/qualogy"); }, 3,
         "/qualogy", "", "application/json", "Qualogy: First Post sensor data: " + base(peer) + "/qualogy"},
        {"queue", [&] { return std::make_unique<TyufAMQPConnection>(ds.get(), target, copies.qpath() + "/"); }, 60,
         "/test/messages",
         "SharedAccessSignature sr=ns.example&sig=" + QByteArray(44, 'S') + "%3d&se=1924992000&skn=RootManageSharedAccessKey",
         "application/atom+xml;type=entry;charset=utf-8", "AMQP: First Post sensor data: " + target.QueueURL},
    };
    for (const Case& c : cases) {
        peer.clearRequests();
        // Each feed is made in its own round and freed at the end of it, so the two never post to
        // the peer at the same time.
        auto feed = c.make();
        FeedLog log;
        feed->SetOnLogMessage(log.handler());
        feed->Start();
        ASSERT_TRUE(peer.waitForRequests(c.posts)) << c.name;
        // waitForRequests returns once enough requests are there. Two more passes give a surplus
        // POST time to arrive, so that the exact count below means something.
        ASSERT_TRUE(waitForWakeUps(*feed, 2)) << c.name;
        const std::vector<PeerRequest> rs = peer.requests();
        EXPECT_EQ(rs.size(), static_cast<std::size_t>(c.posts)) << c.name; // 300 ms of data
        for (const PeerRequest& r : rs) {
            EXPECT_EQ(r.path, c.path);
            EXPECT_EQ(r.header("Authorization"), c.authorization) << c.name;
            EXPECT_EQ(r.header("Content-Type"), c.contentType) << c.name;
            const nlohmann::json sets = bodyOf(r);
            ASSERT_EQ(sets.size(), 1u) << c.name;
            EXPECT_EQ(sets[0]["items"][0]["id"], "V1");
            EXPECT_EQ(sets[0]["items"][1]["id"], ""); // an empty vest id is an empty text
        }
        ASSERT_TRUE(log.waitFor(c.firstLog)) << c.name << log.text();
        EXPECT_EQ(log.count(c.firstLog), 1);
    }
    // The queue's first batch is kept as it went out.
    QFile copy(copies.qpath() + "/AMQP.json");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const nlohmann::json kept = nlohmann::json::parse(copy.readAll().toStdString());
    // Timestamp 0 shows that the later 59 batches did not overwrite the copy.
    EXPECT_EQ(kept[0]["timestamp"], 0);
}

TEST(PostFeeds, FailedPostsAreLoggedAndErrorStatusesOnce)
{
    QuietCrashReports quiet;
    TempDir dir;
    HttpsPeer peer(nullptr);
    // Counted in the peer's handler, which does not run on the test's thread.
    std::atomic<int> seen{0};
    peer.setHandler([&](const PeerRequest&) {
        PeerResponse a{500, "busy", {}};
        // Requests 1 and 2 are dropped without an answer; from the third on, the peer replies with
        // status 500.
        a.drop = ++seen <= 2;
        return a;
    });
    auto ds = recordingDataset(1, 2500);
    // The copy of the first batch cannot be written: a file stands where its folder should be.
    QFile blocker(dir.qpath() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const RyufAMQPTarget target{base(peer) + "/q", "r", "s", "k", "1"};
    TyufAMQPConnection feed(ds.get(), target, dir.qpath() + "/blocked/");
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(peer.waitForRequests(100)); // every 5 ms of the 500 ms of data, failures or not
    ASSERT_TRUE(log.waitFor("AMQP: Post sensor data - HTTP status 500"));
    ASSERT_TRUE(waitForWakeUps(feed, 2));
    // 500 ms at one set per 5 ms are 100 batches. The two dropped ones are among the 100 requests,
    // so a failed batch is not sent a second time.
    EXPECT_EQ(peer.requestCount(), 100);
    // A broken connection is logged each time it happens, while the 98 replies with status 500
    // leave a single line.
    EXPECT_EQ(log.count("Post sensor data - Error: Error on AMQPPost: \r\n"), 2) << log.text();
    EXPECT_EQ(log.count("AMQP: Post sensor data - HTTP status 500"), 1);
    // The failed copy is reported once and does not stop the sending.
    EXPECT_EQ(log.count("TyufAMQPConnection.Execute: Cannot write"), 1) << log.text();
}

TEST(PostFeeds, TheSessionServicesMakeFeedsFromTheConfiguration)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "{}"); });
    // These are the program-wide settings, so the values set here stay in force for whatever runs
    // later in this program.
    TyufServerConfig& config = *ServerConfig();
    config.SetNokiaHost("127.0.0.1");
    config.SetNokiaPort(peer.port());
    config.SetNokiaUsername("bridge");
    config.SetNokiaPassword("from-settings");
    // The feed settings are changed in a local copy and take effect only when SetLiveFeeds hands
    // them back.
    TyufLiveFeedSettings feeds = config.LiveFeeds();
    feeds.NokiaIngressProject = "arena 1";
    // Without an address there is no fatigue service, and the factory below answers with nullptr
    // instead of a feed.
    feeds.FatigueServiceURL.clear();
    config.SetLiveFeeds(feeds);

    // 3100 ms less the two seconds held back leave 1100 ms, enough for one full batch.
    auto ds = recordingDataset(1, 3100);
    TyufLiveOutputs outputs;
    EXPECT_EQ(outputs.createFatigueConnection(*ds), nullptr);
    std::unique_ptr<IyufLiveFeed> feed = outputs.createNokiaConnection(*ds);
    FeedLog log;
    feed->SetOnLogMessage(log.handler());
    feed->Start();
    ASSERT_TRUE(peer.waitForRequests(1));
    const PeerRequest r = peer.requests().front();
    // The project name is encoded too: its space becomes %20 and the slash after it %2F.
    EXPECT_EQ(r.target, "/data/ingress/arena%201%2Fpositions");
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("bridge:from-settings").toBase64());
    ASSERT_TRUE(log.waitFor("Nokia: First Post sensor data: "));
    EXPECT_FALSE(log.text().find("from-settings") != std::string::npos);
    // Locals are destroyed in reverse order, so the log would go before the feed that writes to
    // it. Freeing the feed here turns that round.
    feed.reset();
}
