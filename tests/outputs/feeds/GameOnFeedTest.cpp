// The GameOn feed against a simulated GameOn host on loopback and a share folder in a temporary
// folder: the wait for the recording's id, segments by HTTP or as files, the exercise list and
// ids that must not lead out of the share.
#include "FeedTestSupport.h"

#include "outputs/feeds/GameOnFeed.h"
#include "peers/https/HttpsPeer.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

// The paths joined to this address start with a slash, so the slash that ends baseUrl() is cut off
// first; otherwise the requests would go to "//php/...".
QString base(const HttpsPeer& peer)
{
    return peer.baseUrl().chopped(1);
}

// Filters one reading of the peer's requests by path, without the query, and keeps their order.
// The result is a copy that does not grow, so the waits in the tests call this again on each try.
std::vector<PeerRequest> requestsTo(const HttpsPeer& peer, const QByteArray& path)
{
    std::vector<PeerRequest> out;
    for (const PeerRequest& r : peer.requests())
        if (r.path == path)
            out.push_back(r);
    return out;
}

// A file that cannot be opened reads as empty. The checks on its text then fail, and the JSON
// parser throws on the empty text, so a missing file cannot pass unnoticed.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray cSegments = "/php/sensor-data-kelvaro.php";
const QByteArray cExercises = "/php/post-exercises-by-kelvaro.php";

// A recording with one exercise of one named part.
std::unique_ptr<TyufDataset> recording(std::int32_t duration, TyufGamePart** part = nullptr)
{
    // The duration is in milliseconds, and the tests expect the feed to leave out the last two
    // seconds: 4000 gives segments 0 and 1, 14000 gives twelve.
    auto ds = recordingDataset(1, duration);
    // The quotes in the name have to be escaped in the list's JSON; the first test parses the list
    // and expects the name back unchanged.
    TyufGame* game = ds->addGame(0, gameExercise, 1, QStringLiteral("Sprint \"drill\""));
    // The 100 comes back as the part's begin_time. In the exercise's list this part stands at
    // index 1, not 0.
    TyufGamePart* p = game->AddPart(QStringLiteral("First half"), -1, 100, 0, false);
    if (part)
        *part = p;
    // The part handed out is a plain pointer that the caller must not use after the data set is
    // gone.
    return ds;
}

} // namespace

TEST(GameOnFeed, NothingBeforeTheIdThenSegmentsAndExercisesByHttp)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "ok"); });
    auto ds = recording(4000);
    TyufGameOnLiveConnection feed(ds.get(), base(peer));
    // An empty directory means there is no share, so the segments go out by HTTP.
    feed.SetDirectory(QString());
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    // Three passes give the feed the chance to send something too early; without them the zero
    // below would prove nothing.
    ASSERT_TRUE(waitForWakeUps(feed, 3));
    EXPECT_EQ(peer.requestCount(), 0);

    // The id is set while the feed is already running, so the feed has to look for it on each pass
    // and not just at its start.
    ds->SetGameOnGUID("rec-42_A");
    ASSERT_TRUE(waitUntil([&] { return requestsTo(peer, cSegments).size() >= 2 && !requestsTo(peer, cExercises).empty(); }));
    const std::vector<PeerRequest> segments = requestsTo(peer, cSegments);
    // The segment number counts from zero and is padded to seven digits.
    EXPECT_EQ(segments[0].query, "recording_id=rec-42_A&segment=0000000");
    EXPECT_EQ(segments[1].query, "recording_id=rec-42_A&segment=0000001");
    // A segment covers one second, so segment 1 starts at 1 * 1000 = 1000 ms.
    EXPECT_EQ(nlohmann::json::parse(segments[1].body.toStdString())[0]["timestamp"], 1000);
    const std::vector<PeerRequest> exercises = requestsTo(peer, cExercises);
    // Two segments have gone out by now but just one list: the exercises are not sent along with
    // each segment.
    ASSERT_EQ(exercises.size(), 1u);
    EXPECT_EQ(exercises[0].query, "recording_id=rec-42_A");
    const nlohmann::json list = nlohmann::json::parse(exercises[0].body.toStdString());
    EXPECT_EQ(list["exercises"][0]["name"], "Sprint \"drill\"");
    EXPECT_EQ(list["exercises"][0]["type"], "exercise");
    EXPECT_EQ(list["exercises"][0]["parts"][1]["name"], "First half");
    EXPECT_EQ(list["exercises"][0]["parts"][1]["begin_time"], 100);
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.Execute: Directory does not exist: "), 1);
    // The peer can see the request before the feed has written its log line, so this line is
    // waited for and not simply counted.
    ASSERT_TRUE(log.waitFor("GameOn: First Post sensor data: " + base(peer) + QString::fromLatin1(cSegments) +
                            "?recording_id=rec-42_A&segment=0000000"));
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.CreateExerciseFile: JSON Post"), 1);
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.CreateExerciseFile: /"), 0); // no file without a share
}

TEST(GameOnFeed, AShareWaitsForTheSensorFolderThenWritesEverySecond)
{
    TempDir share;
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "ok"); });
    auto ds = recording(14000); // twelve seconds to send
    ds->SetGameOnGUID("rec1");
    TyufGameOnLiveConnection feed(ds.get(), base(peer));
    feed.SetDirectory(share.qpath() + "/");
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    // The id is known but the sensor folder is not there. Four passes show that the feed keeps
    // waiting and logs the missing folder just once.
    ASSERT_TRUE(waitForWakeUps(feed, 4));
    const QString sensors = share.qpath() + "/rec1/tmp_sensors/";
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.Execute: Directory does not exist: " + sensors), 1) << log.text();
    EXPECT_EQ(peer.requestCount(), 0);

    // The test makes this folder, not the feed; its appearance is the signal that lets the files
    // start.
    ASSERT_TRUE(QDir().mkpath(sensors));
    // Twelve segments are numbered 0 to 11, so this is the last file to expect.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(sensors + "segment0000011.txt"); }));
    // Two more passes leave time for a thirteenth file, which the exact count below would catch.
    ASSERT_TRUE(waitForWakeUps(feed, 2));
    const QStringList files = QDir(sensors).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 12);
    EXPECT_EQ(files.front(), "segment0000000.txt");
    const QByteArray first = contents(sensors + files.front());
    // The raw text is compared here because a JSON parser skips white space and would not notice a
    // change in the CR LF line ends.
    EXPECT_TRUE(first.startsWith("[\r\n{ \"timestamp\": 0,\r\n"));
    EXPECT_TRUE(first.endsWith("]\r\n"));
    EXPECT_EQ(nlohmann::json::parse(contents(sensors + "segment0000011.txt").toStdString())[0]["timestamp"], 11000);
    // With a share the segments go to files alone, while the exercise list goes both ways: by HTTP
    // and into exercises.txt.
    EXPECT_TRUE(requestsTo(peer, cSegments).empty());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(peer, cExercises).size() == 1; }));
    const nlohmann::json list = nlohmann::json::parse(contents(share.qpath() + "/rec1/exercises.txt").toStdString());
    EXPECT_EQ(list["exercises"].size(), 1u);
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.Execute: Directory exists: " + sensors), 1);
}

TEST(GameOnFeed, TheExercisesGoAgainWhenTheirTextChanges)
{
    HttpsPeer peer(nullptr);
    // Set by the test and read by the peer's handler while a request is open, hence atomic.
    std::atomic<bool> release{false};
    peer.setHandler([&](const PeerRequest& r) {
        // The first list waits for the test: the change below arrives while it is being sent.
        if (r.path == cExercises && !release.load()) {
            // The wait ends after 10000 rounds of at least 1 ms even if the test has failed and
            // never sets release, so the handler cannot hang for good.
            for (int i = 0; i < 10000 && !release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return PeerResponse::json(200, "ok");
    });
    TyufGamePart* part = nullptr;
    auto ds = recording(3000, &part);
    ds->SetGameOnGUID("rec2");
    TyufGameOnLiveConnection feed(ds.get(), base(peer));
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    // The peer counts a request before its handler has answered, so the test gets past this line
    // while the first list is still held back.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(peer, cExercises).size() == 1; }));
    // The first body has already arrived with the old name, so the new name can only show up in a
    // second sending.
    part->SetPartName(QStringLiteral("Second half"));
    part->SetRestTimeInMS(1234); // not part of the list: no further sending for it
    release = true;
    ASSERT_TRUE(waitUntil([&] { return requestsTo(peer, cExercises).size() == 2; }));
    const auto bodies = requestsTo(peer, cExercises);
    EXPECT_TRUE(bodies[0].body.contains("First half"));
    EXPECT_TRUE(bodies[1].body.contains("Second half"));
    // Now the rest time changes alone. The text of the list stays the same, so three more passes
    // must leave the count at two.
    part->SetRestTimeInMS(2345);
    ASSERT_TRUE(waitForWakeUps(feed, 3));
    EXPECT_EQ(requestsTo(peer, cExercises).size(), 2u);
}

TEST(GameOnFeed, AnIdThatIsNoPlainNameNeverLeadsOutOfTheShare)
{
    TempDir root;
    // The share lies one level below the temporary root, so "../escape" joined to it would reach
    // the folder made next to it.
    const QString share = root.qpath() + "/share/";
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(QDir().mkpath(root.qpath() + "/escape/tmp_sensors")); // what a path that climbs would find
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "ok"); });
    auto ds = recording(4000);
    ds->SetGameOnGUID("../escape");
    TyufGameOnLiveConnection feed(ds.get(), base(peer));
    feed.SetDirectory(share);
    // A refused id gives an empty path, not a cleaned-up one. Both kinds of slash count, while
    // letters, digits, "_" and "-" pass.
    EXPECT_EQ(feed.SensorFolder("../escape"), "");
    EXPECT_EQ(feed.SensorFolder("..\\escape"), "");
    EXPECT_EQ(feed.SensorFolder("ok_1-2"), share + "ok_1-2/tmp_sensors/");
    EXPECT_EQ(feed.ExercisesFile("ok_1-2"), share + "ok_1-2/exercises.txt");
    FeedLog log;
    feed.SetOnLogMessage(log.handler());
    feed.Start();
    ASSERT_TRUE(waitForWakeUps(feed, 3));
    EXPECT_EQ(log.count("TyufGameOnLiveConnection.Execute: Directory does not exist: "), 1) << log.text();
    EXPECT_TRUE(QDir(root.qpath() + "/escape/tmp_sensors").entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(root.qpath() + "/escape/exercises.txt"));
    // The feed does not turn to HTTP when the id is refused: neither segments nor exercises reach
    // the peer.
    EXPECT_EQ(peer.requestCount(), 0);
}
