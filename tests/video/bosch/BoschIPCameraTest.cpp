// The dome camera driver against the simulated RCP+ camera over loopback, on a fake clock that
// moves only between turns of the event loop: the session from connect to speed commands, a mute
// camera reset after its unanswered polls, a dropped connection re-opened after 10 s, error
// packets, answers split and merged, and a malformed frame.
#include "peers/rcpcam/RcpCamera.h"
#include "shared/camera/CameraSettings.h"
#include "video/bosch/BoschIPCamera.h"
#include "video/support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkProxyFactory>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::RcpCamera;

namespace {

struct BoschRig : ::testing::Test {
    static void SetUpTestSuite()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        preCalculatePositionWeights(100);
    }

    BoschRig()
    {
        EXPECT_TRUE(peer.listen());
        TyufCameraSetting& s = rig.camera();
        s.SetIPAddress(QStringLiteral("127.0.0.1"));
        s.SetRTSPUsername(QStringLiteral("op"));
        s.SetRTSPPassword(QStringLiteral("s3cret!"));
        s.SetDailyHomingAtFirstStart(true);
        s.SetCalibrateTime(true);
        s.SetMaxZoomSpeed(7);
        s.AddPreset(QStringLiteral("Goal"), 1.0, 1.2, 4);
        cam = std::make_unique<TyufBoschIPCamera>(&rig.owner, rig.followIndex, rig.services());
        cam->SetCameraPort(peer.portText());
        cam->InitializeCam(0);
    }
    ~BoschRig() override { cam.reset(); }

    // Runs the loop; transponder 20 reports every 40 ms of fake time.
    bool run(const std::function<bool()>& done, int fakeMs)
    {
        std::uint32_t last = rig.clock.tickCount() - 40;
        return rig.run(
            [&] {
                if (rig.clock.tickCount() - last >= 40) {
                    last = rig.clock.tickCount();
                    rig.report(20, 3000 + static_cast<std::int32_t>(last % 5000), 1000);
                }
                return done();
            },
            fakeMs);
    }
    int index(const QString& prefix, int from = 0) const
    {
        for (int i = from; i < peer.log().size(); ++i)
            if (peer.log()[i].startsWith(prefix))
                return i;
        return -1;
    }
    bool ownerLogged(const QString& text) const { return rig.owner.logged(text) > 0; }

    CameraRig rig;
    RcpCamera peer;
    std::unique_ptr<TyufBoschIPCamera> cam;
};

} // namespace

TEST_F(BoschRig, SessionFromConnectToSpeedCommands)
{
    peer.setPath({{18000, 4500, 120}, {17000, 4400, 130}, {16000, 4300, 140}});
    cam->SetInUse(true);
    ASSERT_TRUE(run([&] { return cam->ClientID() == 0x1234; }, 2000));
    cam->FollowAntennaAdd(20);
    ASSERT_TRUE(run([&] { return peer.count(QStringLiteral("speed")) >= 3; }, 3000));

    const int connect = index(QStringLiteral("connect"));
    const int reg = index(QStringLiteral("register op:s3cret!"));
    const int prop = index(QStringLiteral("prop speed status"));
    const int homing = index(QStringLiteral("aux 4 110"));
    const int ask = index(QStringLiteral("get position"));
    const int speed = index(QStringLiteral("speed"));
    EXPECT_EQ(connect, 0);
    EXPECT_LT(connect, reg);
    EXPECT_LT(reg, prop);
    EXPECT_LT(prop, homing);
    EXPECT_LT(homing, ask);
    EXPECT_LT(ask, speed);
    EXPECT_TRUE(ownerLogged(QStringLiteral("RCPClientRegistration.ClientID: 4660")));
    EXPECT_EQ(rig.owner.states, (std::vector<TyufCamConnection>{comNotconnected, comConnected}));
    for (std::uint16_t id : peer.clientIds())
        ASSERT_EQ(id, 0x1234);

    // Pan 160 degrees clockwise at the camera is 200 degrees on the field.
    EXPECT_NEAR(cam->LastCamPosition().Pan, 200 * cPi / 180, 1e-9);
    EXPECT_DOUBLE_EQ(cam->CurrentZoom(), 1.4);

    // The clock at the next whole second, the first preset 30 s after homing, homing once.
    ASSERT_TRUE(run([&] { return peer.count(QStringLiteral("set position")) == 1; }, 31000));
    EXPECT_EQ(peer.count(QStringLiteral("set time")), 1);
    EXPECT_EQ(index(QStringLiteral("set time 2024-05-06 12:00:01")), index(QStringLiteral("set time")));
    EXPECT_EQ(peer.count(QStringLiteral("aux 4 110")), 1);
    // The password reaches the camera only.
    for (const QString& line : rig.owner.logs)
        ASSERT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
    EXPECT_FALSE(MaskStreamCredentials(cam->RTSPString()).contains(QStringLiteral("s3cret")));
}

TEST_F(BoschRig, MuteCameraIsStoppedThenReset)
{
    peer.setMuteAfter(2);
    cam->SetInUse(true);
    ASSERT_TRUE(run([&] { return cam->ClientID() == 0x1234; }, 2000));
    cam->FollowAntennaAdd(20);
    ASSERT_TRUE(run([&] { return peer.accepted() == 2 && peer.count(QStringLiteral("register")) == 2; }, 10000));
    EXPECT_TRUE(ownerLogged(QStringLiteral("Didn't get an answer from camera within interval: 11")));
    EXPECT_FALSE(ownerLogged(QStringLiteral("Didn't get an answer from camera within interval: 12")));
    EXPECT_EQ(rig.owner.logged(QStringLiteral("TCP/IP port closed and reopend !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!")), 1);
    // Polls 6 .. 10 without an answer stop the camera, and so does the reset before it closes.
    const int reRegister = index(QStringLiteral("register"), index(QStringLiteral("register")) + 1);
    int stops = 0;
    for (int i = 0; i < reRegister; ++i)
        stops += peer.log()[i] == QStringLiteral("speed 80 00 00");
    EXPECT_EQ(stops, 6) << peer.log().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(cam->PositionAsked(), 1);
    EXPECT_EQ(peer.count(QStringLiteral("aux 4 110")), 1); // homing once a day
}

TEST_F(BoschRig, DroppedConnectionIsReopenedAfterTenSeconds)
{
    cam->SetInUse(true);
    ASSERT_TRUE(run([&] { return cam->ClientID() == 0x1234; }, 2000));
    peer.dropClients();
    ASSERT_TRUE(run([&] { return cam->ComState() == comNotconnected; }, 1000));
    EXPECT_TRUE(ownerLogged(QStringLiteral("Camera disconnected")));
    const std::uint32_t dropped = rig.clock.tickCount();
    ASSERT_TRUE(run([&] { return peer.accepted() == 2; }, 12000));
    const std::uint32_t after = rig.clock.tickCount() - dropped;
    EXPECT_GE(after, 10000u);
    EXPECT_LE(after, 10100u);
    ASSERT_TRUE(run([&] { return cam->ComState() == comConnected && peer.count(QStringLiteral("register")) == 2; },
                    1000));
}

TEST_F(BoschRig, ErrorPacketsAndAnswersSplitOrMerged)
{
    std::vector<RcpCamera::Position> path;
    for (std::uint16_t i = 1; i <= 40; ++i)
        path.push_back({static_cast<std::uint16_t>(i * 100), 4500, 100});
    peer.setPath(path);
    peer.setDelivery(RcpCamera::Delivery::Split);
    cam->SetInUse(true);
    ASSERT_TRUE(run([&] { return peer.positionAnswers() >= 3; }, 2000));
    const auto expectedPan = [&](int answers) { return 2 * cPi - answers * cPi / 180; };
    ASSERT_TRUE(run([&] { return std::abs(cam->LastCamPosition().Pan - expectedPan(peer.positionAnswers())) < 1e-9; },
                    100)) << cam->LastCamPosition().Pan << " " << peer.positionAnswers() << " " << expectedPan(peer.positionAnswers());

    peer.setDelivery(RcpCamera::Delivery::Merged);
    const int before = peer.positionAnswers();
    ASSERT_TRUE(run([&] { return peer.positionAnswers() >= before + 5; }, 2000));
    // Every second answer goes out with the one before it.
    ASSERT_TRUE(run(
        [&] {
            const int sent = peer.positionAnswers() - (peer.positionAnswers() - before) % 2;
            return std::abs(cam->LastCamPosition().Pan - expectedPan(sent)) < 1e-9;
        },
        100));

    peer.setDelivery(RcpCamera::Delivery::Whole);
    peer.setError(0x09A5, 0x21);
    ASSERT_TRUE(run([&] { return ownerLogged(QStringLiteral("Error - RCP_ERROR_INVALID_CLIENT_ID")); }, 1000));
    peer.clearErrors();
    EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(BoschRig, MalformedFrameReopensTheConnection)
{
    cam->SetInUse(true);
    ASSERT_TRUE(run([&] { return cam->ClientID() == 0x1234; }, 2000));
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"packed length below 20", QByteArray::fromHex("0300000a000000000000")},
        {"payload disagrees", RcpCamera::frame(0x09A5, 1, 0x1234, QByteArray(6, 'x')).replace(19, 1, "\x05")},
    };
    int accepted = 1;
    for (const Row& r : rows) {
        peer.sendRaw(r.bytes);
        ++accepted;
        ASSERT_TRUE(run([&] { return peer.accepted() == accepted && cam->ClientID() == 0x1234; }, 500)) << r.name;
    }
    EXPECT_EQ(rig.owner.logged(QStringLiteral("Malformed RCP+ frame")), 2);
}
