// The ball-tracking client over loopback against the simulated ball-tracking server: the bytes
// of its requests, the framing and checking of replies, the status it derives, and reconnects.
#include "video/balltracking/BallTrackingClient.h"

#include "BallTrackingSpy.h"
#include "peers/balltracking/BallTrackingPeer.h"
#include "shared/config/BallTrackingServer.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

namespace {

// Each test gets a peer, a client and a spy of its own. The client is declared last and so
// destroyed first, while the spy it reports to still exists.
struct BallTrackingClient : ::testing::Test {
    BallTrackingClient()
    {
        EXPECT_TRUE(server.listen());
        settings.SetIPAddress(QStringLiteral("127.0.0.1"));
        settings.SetPortNr(server.port());
    }
    void connect()
    {
        client.Connect(settings);
        ASSERT_TRUE(waitUntil([this] { return server.connected() == 1 && client.Connected(); }));
        // On connect the client asks for the presets and the status.
        ASSERT_TRUE(waitUntil([this] { return server.messages().size() >= 2; }));
        // Empties the spy, while the peer keeps its messages: tests count on from those already
        // there.
        spy.clear();
    }
    // Hex text of count messages from index first on, their raw bytes joined. After a wait that
    // ran out, the index check keeps the loop inside the list, so the comparison fails instead of
    // the read.
    std::string sentAfter(std::size_t first, std::size_t count)
    {
        EXPECT_TRUE(waitUntil([&] { return server.messages().size() >= first + count; }));
        QByteArray bytes;
        const auto all = server.messages();
        for (std::size_t i = first; i < first + count && i < all.size(); ++i)
            bytes += all[i].raw;
        return hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void reply(const QByteArray& bytes, std::size_t expectLogs = 1)
    {
        // Counts callbacks of all kinds, not just log lines. Enough of them may have come before
        // the one a test is after, which is why some tests wait again for that one.
        const qsizetype before = spy.events;
        server.send(bytes);
        ASSERT_TRUE(waitUntil([&] { return spy.events >= before + static_cast<qsizetype>(expectLogs); }));
    }

    BallTrackingPeer server;
    TyufBallTrackingServer settings;
    BallTrackingSpy spy;
    TyufBallTrackingClient client{&spy};
};

} // namespace

TEST_F(BallTrackingClient, RequestsAreHeaderAndPayloadBytes)
{
    connect();
    // Words are 32 bits, low byte first: message type, total length, payload. RequestStart sends
    // its first argument as a bit (0 gives 1, 2 gives 4, 33 gives 2 like 1) and the third and
    // fourth only as far as the last that is not zero: (2, 1, 0, 3) takes 8 + 4 * 4 = 24 bytes,
    // hex 18, while (1, 0, 5, 0) drops the last word and takes 20. A preset name travels as its
    // length and Latin-1 bytes, so "Ü" is the one byte dc.
    const struct {
        std::function<void()> request;
        std::string bytes;
    } cases[] = {
        {[&] { client.RequestStart(0, 0, 0, 0); }, "06 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00"},
        {[&] { client.RequestStart(2, 1, 0, 3); },
         "06 00 00 00 18 00 00 00 04 00 00 00 01 00 00 00 00 00 00 00 03 00 00 00"},
        {[&] { client.RequestStart(1, 0, 5, 0); }, "06 00 00 00 14 00 00 00 02 00 00 00 00 00 00 00 05 00 00 00"},
        {[&] { client.RequestStart(33, 0, 0, 0); }, "06 00 00 00 10 00 00 00 02 00 00 00 00 00 00 00"},
        {[&] { client.RequestBallRecordingStop(); }, "12 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00"},
        {[&] { client.RequestVideoRecordingStop(); }, "18 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00"},
        {[&] { client.RequestPresetSelect(QString()); }, "0a 00 00 00 0c 00 00 00 00 00 00 00"},
        {[&] { client.RequestPresetSelect(QStringLiteral("Ü")); }, "0a 00 00 00 0d 00 00 00 01 00 00 00 dc"},
        {[&] { client.RequestStop(); }, "08 00 00 00 08 00 00 00"},
        {[&] { client.RequestPresetList(); }, "0c 00 00 00 08 00 00 00"},
        {[&] { client.RequestStatus(); }, "04 00 00 00 08 00 00 00"},
    };
    // Skips what the client sent on connecting; each request is then looked up at the next index.
    std::size_t at = server.messages().size();
    for (const auto& c : cases) {
        c.request();
        EXPECT_EQ(sentAfter(at, 1), c.bytes);
        ++at;
    }
    // A start of a recording names it by the local time.
    client.RequestBallRecordingStart();
    // Two, as the stop in the table was a message of type 18 (hex 12) too; the newer one is the
    // start.
    ASSERT_TRUE(waitUntil([&] { return server.messages(18).size() == 2; }));
    const BallTrackingMessage m = server.messages(18).back();
    EXPECT_EQ(m.intAt(0), 1);
    // The length of the name: eight digits, an underscore and six digits. This word and the one
    // before it are the 8 bytes skipped below.
    EXPECT_EQ(m.intAt(1), 15);
    EXPECT_EQ(m.payload.mid(8), client.BallPostProcessFile().toLatin1());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}$")).match(client.BallPostProcessFile()).hasMatch());
    EXPECT_TRUE(spy.logs().contains(QStringLiteral("TyufBallTrackingClient.RequestBallRecording: StartRecording to ")
                                    + client.BallPostProcessFile()));
}

TEST_F(BallTrackingClient, RequestsWhileDisconnectedAreDroppedAfterTheirLogLine)
{
    client.RequestStart(0, 0, 0, 0);
    client.RequestStop();
    EXPECT_EQ(spy.logs(), QStringList({QStringLiteral("TyufBallTrackingClient.RequestStart: Pitch=0; SportType=0"),
                                       QStringLiteral("TyufBallTrackingClient.RequestStop: Begin"),
                                       QStringLiteral("TyufBallTrackingClient.RequestStop: End")}));
    connect();
    // No start request (type 6) came with the new connection, so the one made earlier was not kept
    // for later.
    EXPECT_EQ(server.messages(6).size(), 0U);
}

TEST_F(BallTrackingClient, StatusWordsReportStateTextFailuresAndMeasuring)
{
    connect();
    // 0x0901 is 0x0800 + 0x0100 + 1: the lowest bit means measuring, the two others are failures
    // with a log line each. The status text shows the word in hex without the lowest bit, hence
    // 900.
    const QByteArray failing = btMessage(5, btInt(0x0901) + btInt(0) + btInt(0) + btInt(0));
    reply(failing);
    ASSERT_TRUE(waitUntil([&] { return spy.measuring.size() == 1; }));
    EXPECT_EQ(spy.states, std::vector<TSocketState>{wsInvalidState});
    EXPECT_EQ(client.BallTrackingStatus(), QStringLiteral("Status:      900"));
    EXPECT_EQ(spy.statusTexts.back(), QStringLiteral("Status:      900"));
    EXPECT_EQ(spy.logs(), QStringList({QStringLiteral("reading of configuration file failed"),
                                       QStringLiteral("initialisation of one or more cameras failed")}));
    EXPECT_EQ(spy.measuring, std::vector<bool>{true});

    // The same word again changes nothing; a marker message shows it was handled.
    spy.clear();
    server.send(failing + btMessage(25, btInt(7)));
    ASSERT_TRUE(waitUntil([&] { return spy.logs().size() >= 2; }));
    EXPECT_TRUE(spy.states.empty());
    EXPECT_TRUE(spy.measuring.empty());
    EXPECT_TRUE(spy.statusTexts.empty());

    // Idle: the socket's state, an empty shown text, the kept text "Idle".
    reply(btMessage(5, btInt(0) + btInt(0) + btInt(0) + btInt(0)));
    ASSERT_TRUE(waitUntil([&] { return spy.measuring.size() == 1; }));
    EXPECT_EQ(spy.states, std::vector<TSocketState>{wsConnected});
    EXPECT_EQ(spy.statusTexts, QStringList{QString()});
    EXPECT_EQ(client.BallTrackingStatus(), QStringLiteral("Idle"));
    EXPECT_EQ(spy.measuring, std::vector<bool>{false});
}

TEST_F(BallTrackingClient, CameraCountsThatDifferAreLoggedAndShown)
{
    connect();
    // The third word is the number of configured cameras, the fourth that of active ones. The
    // client takes over the active count first and compares after each change: 0 with 3, then 4
    // with 3, hence two log lines.
    server.sendMessage(5, btInt(0) + btInt(0) + btInt(4) + btInt(3) + btText("Match"));
    ASSERT_TRUE(waitUntil([&] { return spy.statusTexts.size() == 2; }));
    EXPECT_EQ(spy.logs(), QStringList({
                              QStringLiteral("Number of configured camera's (0) differs from number of active camera's (3)"),
                              QStringLiteral("Number of configured camera's (4) differs from number of active camera's (3)"),
                          }));
    EXPECT_EQ(client.BallTrackingStatus(), QStringLiteral("3 of 4 camera's active"));
    EXPECT_EQ(spy.presetsReported, QStringList{QStringLiteral("Match")});
    EXPECT_EQ(client.NumberCam(), 4);
    EXPECT_EQ(client.ActiveCam(), 3);
}

TEST_F(BallTrackingClient, AStatusReplyWithANegativePresetLengthStillCounts)
{
    connect();
    // Type 5, length 0x1c = 28 (8 bytes of header and five words), status word 1, three zero words
    // and -4 as the length of the preset name. The fixed fields are complete, so the reply counts
    // and just the preset is taken as absent.
    server.send(QByteArray::fromHex("05000000" "1c000000" "01000000" "00000000" "00000000" "00000000" "fcffffff"));
    ASSERT_TRUE(waitUntil([&] { return spy.measuring.size() == 1; }));
    EXPECT_EQ(spy.measuring, std::vector<bool>{true});
    EXPECT_EQ(client.BallTrackingStatus(), QStringLiteral("Image aquisition is running"));
    EXPECT_TRUE(spy.presetsReported.isEmpty()) << "no preset";
    EXPECT_TRUE(spy.logs().filter(QStringLiteral("shorter than its fields")).isEmpty());
}

TEST_F(BallTrackingClient, PresetListsAndSelectReplies)
{
    connect();
    // A count of 0 gives an empty list; otherwise the names come as one text parted by bars.
    server.send(btMessage(13, btInt(0)) + btMessage(13, btInt(2) + btText("A|B")));
    ASSERT_TRUE(waitUntil([&] { return spy.presetLists.size() == 2; }));
    EXPECT_EQ(spy.presetLists[0], QStringList());
    EXPECT_EQ(spy.presetLists[1], QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    // The word is an error code: 0 reports the selection, 4 the failure, which also changes the
    // state and the status text.
    reply(btMessage(11, btInt(0)), 2);
    EXPECT_TRUE(spy.logs().contains(QStringLiteral("Preset seleceted")));
    spy.clear();
    reply(btMessage(11, btInt(4)), 2);
    EXPECT_TRUE(spy.logs().contains(QStringLiteral("Could not select the preset")));
    EXPECT_EQ(client.BallTrackingStatus(), QStringLiteral("Could not select the preset"));
    EXPECT_EQ(spy.states, std::vector<TSocketState>{wsInvalidState});
}

TEST_F(BallTrackingClient, SplitMergedAndShortRepliesAreFramedAndChecked)
{
    connect();
    // One message in three pieces, then two at once.
    const QByteArray first = btMessage(13, btInt(1) + btText("Only"));
    // The first cut falls inside the type word, the second at byte 12, past the 8-byte header but
    // before the payload ends. The client has to keep the pieces until a message is whole, then go
    // on with those that came behind it in the same bytes.
    server.send(first.left(3));
    server.send(first.mid(3, 9));
    server.send(first.mid(12) + btMessage(13, btInt(0)) + btMessage(13, btInt(1) + btText("Last")));
    ASSERT_TRUE(waitUntil([&] { return spy.presetLists.size() == 3; }));
    EXPECT_EQ(spy.presetLists[0], QStringList{QStringLiteral("Only")});
    EXPECT_EQ(spy.presetLists[2], QStringList{QStringLiteral("Last")});

    // Replies shorter than their fields are dropped with a log line; the connection stays.
    spy.clear();
    const QByteArray shortOnes[] = {
        btMessage(5, btInt(1) + btInt(0) + btInt(2)),                         // a camera count missing
        btMessage(5, btInt(1) + btInt(0) + btInt(2) + btInt(2) + btInt(50)),  // preset text cut off
        btMessage(11),                                                        // no error code
        btMessage(13, btInt(3) + btInt(-1)),                                   // negative text length
    };
    for (const QByteArray& m : shortOnes)
        server.send(m);
    ASSERT_TRUE(waitUntil([&] { return spy.logs().filter(QStringLiteral("shorter than its fields")).size() == 4; }));
    EXPECT_TRUE(spy.measuring.empty());
    EXPECT_TRUE(spy.presetLists.empty());
    EXPECT_EQ(server.accepted(), 1);
}

TEST_F(BallTrackingClient, ImpossibleLengthsDropTheConnectionWhichReturns)
{
    connect();
    // 4 is less than the header's own 8 bytes; 64 * 1024 + 1 is one byte above 64 KiB. With such a
    // length the start of the next message cannot be found, so the client begins again on a new
    // connection.
    const QByteArray bad[] = {btMessageWithLength(5, 4), btMessageWithLength(5, 64 * 1024 + 1)};
    int accepted = 1;
    for (const QByteArray& m : bad) {
        spy.clear();
        server.send(m + btMessage(13, btInt(0)));
        // Connected() may still be true for the old connection, so the peer's count of accepted
        // ones has to rise as well.
        ASSERT_TRUE(waitUntil([&] { return server.accepted() == accepted + 1 && client.Connected(); }));
        ++accepted;
        EXPECT_EQ(spy.logs().filter(QStringLiteral("Invalid message length")).size(), 1);
        EXPECT_TRUE(spy.presetLists.empty() || spy.presetLists.size() == 1); // the reconnect asks again
    }
}

TEST_F(BallTrackingClient, EveryConnectAsksForPresetsAndPollsTheStatus)
{
    server.autoReply = true;
    server.statusWord = 1;
    server.cameras = 2;
    server.activeCameras = 2;
    server.presets = QStringList{QStringLiteral("P1"), QStringLiteral("P2")};
    // The fixture's connect() is not used, as it clears the spy and with it the reports checked
    // here.
    client.Connect(settings);
    ASSERT_TRUE(waitUntil([&] { return spy.measuring.size() == 1 && spy.presetLists.size() == 1; }));
    EXPECT_EQ(spy.measuring, std::vector<bool>{true});
    EXPECT_EQ(spy.statusTexts.front(), QStringLiteral("Connected"));
    // Type 12 asks for the presets, type 4 for the status: one of each per connection.
    EXPECT_EQ(server.messages(12).size(), 1U);
    EXPECT_EQ(server.messages(4).size(), 1U);

    // After a drop the client comes back by itself and asks again.
    server.dropClients();
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 2 && server.messages(4).size() == 2; }));
    EXPECT_EQ(server.messages(12).size(), 2U);
    // The status kept its value across the reconnect: no second report.
    EXPECT_EQ(spy.measuring.size(), 1U);
}

TEST_F(BallTrackingClient, ChangedSettingsReconnectToTheNewServer)
{
    connect();
    BallTrackingPeer other;
    ASSERT_TRUE(other.listen());
    TyufBallTrackingServer next;
    next.SetIPAddress(QStringLiteral("127.0.0.1"));
    next.SetPortNr(other.port());
    next.SetLPPLocation(QStringLiteral("/data/lpp"));
    client.ChangeSettings(&next);
    ASSERT_TRUE(waitUntil([&] { return other.accepted() == 1 && client.Connected(); }));
    EXPECT_EQ(client.BallTrackingPort(), other.port());
    EXPECT_EQ(client.PostProcessDirectory(), QStringLiteral("/data/lpp"));
    EXPECT_TRUE(spy.logs().contains(QStringLiteral("Connect: 127.0.0.1:%1").arg(other.port())));

    // Without settings the client gives up its connection instead of looking for a new server.
    client.ChangeSettings(nullptr);
    ASSERT_TRUE(waitUntil([&] { return other.connected() == 0; }));
    EXPECT_EQ(client.State(), wsClosed);
}
