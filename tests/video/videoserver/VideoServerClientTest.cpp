// The video-server client over loopback against the simulated video server: the frames it sends,
// the framing of what arrives, the handling of the server's messages, and the reconnect.
#include "video/videoserver/VideoServerClient.h"

#include "peers/videoserver/VideoServerPeer.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

namespace {

// Stands in for the main window and stores the arguments of each callback in order of arrival, so
// the tests can compare whole sequences and also see that nothing was reported.
struct MainWindowSpy final : IyufVideoCallbacks {
    void CameraVideoServerStateChange(TSocketState aState) override { states.push_back(aState); }
    void CameraTrackmodeManual(std::int32_t aCameraID) override { manual.push_back(aCameraID); }
    void CameraRecordingFilename(std::int32_t aCameraIndex, const QString& aFileName) override
    {
        files.emplace_back(aCameraIndex, aFileName);
    }
    void CameraVideoServerLogMessage(const QString& aText) override { logs << aText; }
    void CameraPTZSpeed(std::uint8_t aCameraIndex, std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom) override
    {
        // One row per call in the order index, pan, tilt, zoom, with the 8-bit index widened to
        // fit the others.
        speeds.push_back({aCameraIndex, aPan, aTilt, aZoom});
    }
    std::vector<TSocketState> states;
    std::vector<std::int32_t> manual;
    std::vector<std::pair<std::int32_t, QString>> files;
    std::vector<std::vector<std::int32_t>> speeds;
    QStringList logs;
};

// Real loopback sockets combined with a fake clock: data arrives in real time and is waited for,
// while the retry time passes only through advance. The client is declared last and so destroyed
// first, while the spy, the server and the time-out manager it was given still exist.
struct VideoServerClient : ::testing::Test {
    VideoServerClient()
    {
        EXPECT_TRUE(server.listen());
        // Has to happen before the first connect, so that the retry runs on the fake clock.
        client.Socket().SetTimeOutManager(&timeOuts);
    }
    void connect()
    {
        client.Connect("127.0.0.1", server.port());
        // Both ends are waited for, since one side can see the connection before the other. A
        // failed ASSERT here leaves only this helper and not the test that called it.
        ASSERT_TRUE(waitUntil([this] { return server.connected() == 1 && client.Connected(); }));
    }
    // Waits until the server has received `count` whole frames.
    bool framesArrive(std::size_t count)
    {
        return waitUntil([&] { return server.frames().size() >= count; });
    }
    // Moving the clock alone triggers nothing; the tick afterwards lets the manager find the
    // time-outs that are now due.
    void advance(std::uint32_t ms)
    {
        clock.advance(ms);
        timeOuts.tick();
    }

    FakeClock clock{1000};
    TjepTimeOutManager timeOuts{&clock, false};
    VideoServerPeer server;
    MainWindowSpy spy;
    TyufVideoServerClient client{&spy};
};

} // namespace

TEST_F(VideoServerClient, CommandFramesAreTheirIdParameterAndZeros)
{
    connect();
    client.StartRecording();
    // The bytes are compared before a second command is given, so the received data is exactly one
    // frame.
    ASSERT_TRUE(framesArrive(1));
    // The id 0x1002 goes out low byte first as 02 10, followed by four parameter bytes of zero.
    // These 7 bytes and the 255 added by the loop make the fixed length of 262.
    std::string expected = "02 10 00 00 00 00 00";
    for (int i = 0; i < 255; ++i)
        expected += " 00";
    EXPECT_EQ(hex(std::vector<std::uint8_t>(server.received().begin(), server.received().end())), expected);
    client.StopRecording();
    client.GetRecordingState();
    // Indexes 0 and 2 set bits 0 and 2 of the mask, 1 + 4 = 5, which is the parameter expected in
    // the fourth frame.
    client.EnableCameraIndexes(TyufCameraIndexSet().set(0).set(2));
    ASSERT_TRUE(framesArrive(4));
    const auto frames = server.frames();
    const std::vector<std::pair<std::uint16_t, std::int32_t>> sent{
        {vccsStartRecording, 0}, {vccsStopRecording, 0}, {vccsGetRecordingState, -1}, {vccsSetCameraEnabled, 5}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(frames[i].id, sent[i].first) << i;
        EXPECT_EQ(frames[i].param, sent[i].second) << i;
        EXPECT_TRUE(frames[i].payload.isEmpty()) << i;
    }
    EXPECT_EQ(client.EnabledCamBitmask(), 5);
    EXPECT_TRUE(spy.logs.filter("Send: ").isEmpty()) << "only commands that cannot be delivered are logged";
}

TEST_F(VideoServerClient, FramesAreCutAt262BytesWhateverTheReads)
{
    connect();
    const QByteArray first = videoFrame(vcscUserInteractionStart, 3);
    server.send(first.left(100));
    // An incomplete frame stays in the buffer, and no message is handed on until the other 162
    // bytes have come.
    ASSERT_TRUE(waitUntil([this] { return client.Socket().PendingBytes() == 100; }));
    EXPECT_TRUE(spy.manual.empty());
    server.send(first.mid(100));
    ASSERT_TRUE(waitUntil([this] { return spy.manual.size() == 1; }));
    EXPECT_EQ(spy.manual[0], 3);
    EXPECT_EQ(client.Socket().PendingBytes(), 0);

    // One send of 300 bytes: the 262 of a whole frame, which is handled at once, and 38 of the
    // next, which stay pending.
    server.send(videoFrame(vcscUserInteractionStart, 0) + videoFrame(vcscUserInteractionStart, 7).left(38));
    ASSERT_TRUE(waitUntil([this] { return spy.manual.size() == 2 && client.Socket().PendingBytes() == 38; }));
    EXPECT_EQ(spy.manual[1], 0) << "0 is every camera";
    // Logged once although the frame came in two parts. The id is shown as four hexadecimal digits
    // and the parameter as five decimal ones.
    EXPECT_EQ(spy.logs.filter("Received: CommandID: 0006 - Param: 00003 - Payload: 0").size(), 1);
}

TEST_F(VideoServerClient, ServerMessagesReachTheMainWindow)
{
    connect();
    // The parameter counts cameras from 1 and the callback from 0, so 2 is reported as index 1 and
    // the 1 below as index 0.
    server.sendFrame(vcscRecordingStarted, 2, "abc.ts");
    server.sendFrame(vcscRecordingStarted, 1);
    // Bytes 2 to 5 of a frame are its parameter, so cutting them out gives a number in wire
    // format. The payload holds pan 10 and tilt -5 but no zoom, which is then reported as 0.
    server.sendFrame(vcscPTZSpeed, 1, videoFrame(0, 10).mid(2, 4) + videoFrame(0, -5).mid(2, 4));
    server.sendFrame(vcscCameraAvailable, 3);
    // Messages with no handling of their own are only logged.
    server.sendFrame(vcscGeneralError, -1, "failure");
    server.sendFrame(vcscRecordingStopped, 0);
    // Each of the six messages is logged, so the count tells when they have all been handled.
    // Without this wait the checks below could run too early.
    ASSERT_TRUE(waitUntil([this] { return spy.logs.filter("Received: ").size() == 6; }));
    const std::vector<std::pair<std::int32_t, QString>> files{{1, "abc.ts"}, {0, ""}};
    EXPECT_EQ(spy.files, files);
    ASSERT_EQ(spy.speeds.size(), 1U);
    EXPECT_EQ(spy.speeds[0], (std::vector<std::int32_t>{0, 10, -5, 0}));
    EXPECT_TRUE(spy.logs.contains("Received: CommandID: 1002 - Param: 00002 - Payload: 6"));
    // A negative parameter is logged as eight hexadecimal digits instead of five decimal ones, so
    // -1 reads FFFFFFFF.
    EXPECT_TRUE(spy.logs.contains("Received: CommandID: FFFF - Param: FFFFFFFF - Payload: 7"));
    ASSERT_TRUE(framesArrive(1));
    EXPECT_EQ(server.params(vccsGetPTZLimits), std::vector<std::int32_t>{3}) << "limits asked for the camera";
    EXPECT_TRUE(spy.manual.empty());
}

TEST_F(VideoServerClient, TheEnabledCamerasAreSentAgainOnEveryConnect)
{
    connect();
    // What triggers the sending is the server's own message, so the test can repeat it without
    // dropping the connection.
    server.sendFrame(vcscConnected, 0);
    ASSERT_TRUE(framesArrive(1));
    // All 32 bits set except bit 5: 0xFFFFFFFF - 0x20 = 0xFFFFFFDF, a negative number in the
    // signed parameter.
    EXPECT_EQ(server.params(vccsSetCameraEnabled), std::vector<std::int32_t>{static_cast<std::int32_t>(0xFFFFFFDFU)})
        << "at first every index up to 31 but 5";

    // Indexes the 32-bit mask cannot carry are left out, and said so.
    client.EnableCameraIndexes(TyufCameraIndexSet().set(1).set(31).set(32).set(200));
    // Bits 1 and 31 give 0x00000002 + 0x80000000. Index 31 is the last that fits and lands on the
    // sign bit, hence the cast.
    EXPECT_EQ(client.EnabledCamBitmask(), static_cast<std::int32_t>(0x80000002U));
    EXPECT_TRUE(spy.logs.contains("EnableCameraIndexes: camera indexes of 32 and above cannot be sent: 32, 200"));
    server.sendFrame(vcscConnected, 0);
    // Three frames in all: one for the first message, one that EnableCameraIndexes sends at once,
    // and one for the second message, which repeats the new mask and not the initial one.
    ASSERT_TRUE(framesArrive(3));
    EXPECT_EQ(server.params(vccsSetCameraEnabled),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(0xFFFFFFDFU), static_cast<std::int32_t>(0x80000002U),
                                         static_cast<std::int32_t>(0x80000002U)}));
}

TEST_F(VideoServerClient, ADroppedConnectionComesBackAfterASecondAndCommandsMeanwhileAreLogged)
{
    connect();
    EXPECT_EQ(client.Address(), "127.0.0.1");
    EXPECT_EQ(client.Port(), server.port());
    EXPECT_EQ(spy.states.back(), wsConnected);
    // Only the first 100 of the frame's 262 bytes go out before the connection is dropped.
    server.sendAndDrop(videoFrame(vcscRecordingStarted, 1, "x"), 100);
    ASSERT_TRUE(waitUntil([this] { return !client.Connected(); }));
    EXPECT_TRUE(spy.files.empty()) << "the cut frame is lost";
    client.StartRecording();
    EXPECT_TRUE(spy.logs.contains("Send: CommandID: 1002 - Param: 00000 - Payload: 0"));

    // At exactly the retry time the attempt is not yet due; it takes one millisecond more. The
    // short spin in real time gives a premature attempt the chance to show up.
    advance(cVideoServerRetryMS);
    spin(50);
    EXPECT_EQ(server.accepted(), 1) << "no attempt before the retry time has passed";
    advance(1);
    ASSERT_TRUE(waitUntil([this] { return server.connected() == 1 && client.Connected(); }));
    EXPECT_EQ(server.accepted(), 2);
    EXPECT_TRUE(server.frames().empty()) << "the command given while disconnected is not sent later";
    // If the 100 bytes from before the drop were still buffered, this frame would be cut in the
    // wrong place and the name would not be "y".
    server.sendFrame(vcscRecordingStarted, 1, "y");
    ASSERT_TRUE(waitUntil([this] { return spy.files.size() == 1; }));
    EXPECT_EQ(spy.files[0].second, "y") << "the cut frame is not glued to the next one";

    // Connect while connected starts over; Disconnect stays closed.
    client.Disconnect();
    ASSERT_TRUE(waitUntil([this] { return client.State() == wsClosed && server.connected() == 0; }));
    // An intended disconnect starts no retry, so even ten times the retry time brings no new
    // connection.
    advance(10 * cVideoServerRetryMS);
    spin(50);
    EXPECT_EQ(server.accepted(), 2);
    // Takes no address: the client still knows the one from the last Connect.
    client.Reconnect();
    ASSERT_TRUE(waitUntil([this] { return server.connected() == 1 && client.Connected(); }));
}
