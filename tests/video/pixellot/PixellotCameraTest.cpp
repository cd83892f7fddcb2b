// The stream-only camera driver: its stream addresses, the reachability probe against a loopback
// listener on the stream port, and a follow mode in which every poll stays unanswered.
#include "shared/camera/CameraSettings.h"
#include "video/pixellot/PixellotCamera.h"
#include "video/support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkProxyFactory>
#include <QTcpServer>

using namespace yuf;
using namespace yuf::test;

namespace {

struct PixellotRig : ::testing::Test {
    static void SetUpTestSuite() { QNetworkProxyFactory::setUseSystemConfiguration(false); }

    PixellotRig()
    {
        EXPECT_TRUE(stream.listen(QHostAddress::LocalHost));
        TyufCameraSetting& s = rig.camera();
        s.SetIPAddress(QStringLiteral("127.0.0.1"));
        s.SetLineIndex(stream.serverPort());
        cam = std::make_unique<TyufPixellotCamera>(&rig.owner, rig.followIndex, rig.services());
        cam->SetProbeTimeoutMS(10000);
        cam->InitializeCam(0);
    }
    bool probed(int n)
    {
        return waitUntil([&] { return cam->ProbesDone() == n; });
    }

    CameraRig rig;
    QTcpServer stream;
    std::unique_ptr<TyufPixellotCamera> cam;
};

} // namespace

TEST_F(PixellotRig, StreamAddresses)
{
    TyufCameraSetting& s = rig.camera();
    s.SetIPAddress(QStringLiteral("10.0.0.7"));
    s.SetLineIndex(554);
    s.SetStreamIndex(3);
    cam->InitializeCam(0);
    EXPECT_EQ(cam->RTSPString(), QStringLiteral("rtsp://10.0.0.7:554"));
    EXPECT_EQ(cam->RTSPString(2, 8554), QStringLiteral("rtsp://10.0.0.7:8554"));
    s.SetRTSPUsername(QStringLiteral("op"));
    cam->InitializeCam(0);
    EXPECT_EQ(cam->RTSPString(), QStringLiteral("rtsp://op@10.0.0.7:554"));
    s.SetRTSPPassword(QStringLiteral("pw"));
    s.SetRecordingType(QStringLiteral("GameOn")); // no stream-service variant
    cam->InitializeCam(0);
    EXPECT_EQ(cam->RTSPString(), QStringLiteral("rtsp://op:pw@10.0.0.7:554"));
}

TEST_F(PixellotRig, ReachabilityWithoutASession)
{
    cam->Connect();
    ASSERT_TRUE(probed(1));
    EXPECT_TRUE(cam->GetConnected());
    EXPECT_EQ(cam->ComState(), comNotconnected); // no camera session for this make
    EXPECT_FALSE(cam->HasReceivedData());

    // Steering does nothing and answers nothing.
    cam->SetPosition(TyufPTZRad{});
    cam->PTZSpeedPerc(1, 1, 1);
    cam->FindHomePosition();
    cam->Reboot();
    cam->AskCurrentPosition();
    spin(50);
    EXPECT_EQ(cam->LastCamPosition().TimeStampInMS, 0);

    stream.close();
    cam->Connect();
    ASSERT_TRUE(probed(2));
    EXPECT_FALSE(cam->GetConnected());
}

TEST_F(PixellotRig, FollowPollsStayUnansweredAndProbeFromTheEleventhOn)
{
    rig.camera().SetPTZCamera(true);
    cam->InitializeCam(0);
    cam->SetInUse(true);
    ASSERT_TRUE(probed(1));
    rig.report(20, 3000, 1000);
    cam->FollowAntennaAdd(20);
    EXPECT_EQ(cam->GetTrackMode(), trkTransponder);
    // Polls back off up to 10 intervals; the 12th poll has 11 unanswered before it.
    const auto unanswered = [&] {
        const QStringList lines = rig.owner.logs.filter(QStringLiteral("Didn't get an answer from camera within interval: "));
        return lines.isEmpty() ? 0 : lines.back().section(QLatin1Char(' '), -1).toInt();
    };
    ASSERT_TRUE(rig.run([&] { return unanswered() == 10; }, 60000));
    EXPECT_EQ(cam->ProbesStarted(), 1);
    ASSERT_TRUE(rig.run([&] { return unanswered() == 11; }, 60000));
    EXPECT_EQ(cam->ProbesStarted(), 2);
    ASSERT_TRUE(rig.run([&] { return unanswered() == 13; }, 60000));
    EXPECT_EQ(cam->ProbesStarted(), 4);
    EXPECT_FALSE(cam->HasReceivedData());
    cam->SetInUse(false);
    EXPECT_TRUE(waitUntil([&] { return cam->ProbesDone() == cam->ProbesStarted(); }));
}
