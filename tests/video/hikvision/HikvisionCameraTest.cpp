// The HTTP camera driver against the simulated camera over loopback: the session from the
// reachability probe through the configuration read to positions and speeds, refused
// credentials, late, garbled and dropped answers, a closed port, the speed command that waits
// behind a running one, and a driver freed while its requests are on their way.
#include "peers/hikcam/HikCamera.h"
#include "shared/camera/CameraSettings.h"
#include "shared/types/MathSupport.h"
#include "video/hikvision/HikvisionCamera.h"
#include "video/support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkProxyFactory>

#include <algorithm>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::HikCamera;

namespace {

constexpr char cPassword[] = "s3cret!";

struct HikRig : ::testing::Test {
    static void SetUpTestSuite()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        preCalculatePositionWeights(100);
    }

    HikRig()
    {
        TyufCameraSetting& s = rig.camera();
        s.SetIPAddress(QStringLiteral("127.0.0.1"));
        s.SetRTSPUsername(QStringLiteral("op"));
        s.SetRTSPPassword(QString::fromLatin1(cPassword));
        cam = std::make_unique<TyufHikvisionIPCamera>(&rig.owner, rig.followIndex, rig.services());
        cam->SetCameraPort(peer.port());
        cam->SetTimeouts(10000, 30000, 10000); // answers that come at all come in time
        cam->InitializeCam(0);
    }

    // Connects and waits until the configuration was read.
    void connect()
    {
        const int reads = cam->ConfigReads();
        cam->Connect();
        ASSERT_TRUE(waitUntil([&] { return cam->ConfigReads() == reads + 1; }));
    }
    // Waits until every request of the driver came back.
    bool settled() { return waitUntil([&] { return cam->RequestsRunning() == 0; }); }
    // Asks for the position and waits for the answer (its time stamp is never 0).
    TyufPTZRad position()
    {
        std::optional<TyufPTZRad> answer;
        cam->GetCurrentPosition([&](const TyufPTZRad& p) { answer = p; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(TyufPTZRad{});
    }
    void expectNoSecrets()
    {
        for (const QString& line : rig.owner.logs) {
            ASSERT_FALSE(line.contains(QString::fromLatin1(cPassword))) << line.toStdString();
            ASSERT_FALSE(line.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive)) << line.toStdString();
        }
        ASSERT_FALSE(cam->GetLastError().contains(QString::fromLatin1(cPassword)));
    }

    CameraRig rig;
    HikCamera peer{QStringLiteral("op"), QString::fromLatin1(cPassword)};
    std::unique_ptr<TyufHikvisionIPCamera> cam;
};

} // namespace

TEST_F(HikRig, SessionFromProbeToPositionsAndSpeeds)
{
    peer.setConfig(false, "low", "compatible");
    peer.setPosition(600, 2700, 35);
    connect();
    EXPECT_TRUE(cam->GetConnected());
    EXPECT_EQ(rig.owner.states.back(), comConnected);
    EXPECT_FALSE(cam->UseProportionalPANSpeed());
    EXPECT_EQ(cam->KeyboardControlSpeed(), hikkcsLow);
    EXPECT_EQ(cam->ManualControlSpeed(), hikmcsCompatible);

    // Azimuth 270 degrees clockwise is 90 on the field; elevation 60 is 30 from straight down.
    const TyufPTZRad p = position();
    EXPECT_NEAR(p.Pan, cPi / 2, 1e-9);
    EXPECT_NEAR(p.Tilt, cPi / 6, 1e-9);
    EXPECT_EQ(p.Zoom, 35);
    EXPECT_EQ(cam->CurrentCameraZoom(), 35);

    TyufPTZRad speed;
    speed.Pan = -10 * cPi / 180; // counts as 13.7 with the low keyboard speed
    cam->SetPosition([] {
        TyufPTZRad t;
        t.Pan = 1.0;
        t.Tilt = 0.7;
        t.Zoom = 80;
        return t;
    }());
    ASSERT_TRUE(settled());
    const TyufPTZRad back = position();
    EXPECT_NEAR(back.Pan, 1.0, 0.05 * cPi / 180);
    EXPECT_NEAR(back.Tilt, 0.7, 0.05 * cPi / 180);
    EXPECT_EQ(back.Zoom, 80);

    cam->PTZSpeedPerc(0.5, 0.5, 0);
    ASSERT_TRUE(settled());
    cam->PropSpeedOn();
    cam->FindHomePosition();
    cam->Reboot();
    ASSERT_TRUE(settled());

    // Every request carries the credentials; the paths stand as the camera's interface has them.
    const QByteArray basic = "Basic " + QByteArray("op:s3cret!").toBase64();
    std::vector<std::pair<QByteArray, QByteArray>> seen;
    for (const PeerRequest& r : peer.requests()) {
        EXPECT_EQ(r.header("Authorization"), basic) << r.path.constData();
        seen.emplace_back(r.method, r.path);
    }
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"GET", "/ISAPI/Image/channels/1/proportionalpan"}, {"GET", "/ISAPI/PTZCtrl/channels/1"},
        {"GET", "/PTZCtrl/channels/1/status"},             {"PUT", "/PTZCtrl/channels/1/absolute"},
        {"GET", "/PTZCtrl/channels/1/status"},             {"PUT", "/PTZCtrl/channels/1/continuous"},
        {"PUT", "/Image/channels/1/proportionalpan"},       {"GET", "/PTZCtrl/channels/1/homeposition/goto"},
        {"PUT", "/System/reboot"}};
    std::vector<std::pair<QByteArray, QByteArray>> sortedSeen(seen.begin() + 6, seen.end());
    std::vector<std::pair<QByteArray, QByteArray>> sortedExpected(expected.begin() + 6, expected.end());
    std::sort(sortedSeen.begin(), sortedSeen.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(std::vector(seen.begin(), seen.begin() + 6), std::vector(expected.begin(), expected.begin() + 6));
    EXPECT_EQ(sortedSeen, sortedExpected);
    EXPECT_EQ(peer.bodies("/PTZCtrl/channels/1/continuous").back(),
              "<PTZData><pan>50</pan><tilt>-50</tilt><zoom>0</zoom></PTZData>");
    EXPECT_TRUE(cam->GetLastError().isEmpty()) << cam->GetLastError().toStdString();
    expectNoSecrets();
}

TEST_F(HikRig, RefusedCredentialsStopEveryRequestUntilTheNextConnect)
{
    peer.setMode(HikCamera::Mode::Unauthorized);
    cam->Connect();
    ASSERT_TRUE(waitUntil([&] { return cam->Unauthorized(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(cam->GetLastError(), QStringLiteral("DoGet: Document Error: Unauthorized"));
    const auto sent = peer.requests().size();
    EXPECT_EQ(sent, 1u);
    cam->SetPosition(TyufPTZRad{});
    cam->PTZSpeedPerc(1, 0, 0);
    cam->AskCurrentPosition();
    cam->PropSpeedStatus();
    ASSERT_TRUE(settled());
    spin(100);
    EXPECT_EQ(peer.requests().size(), sent);

    peer.setMode(HikCamera::Mode::Normal);
    connect();
    EXPECT_FALSE(cam->Unauthorized());
    EXPECT_GT(peer.requests().size(), sent);

    // Wrong credentials in the settings are refused the same way.
    rig.camera().SetRTSPPassword(QStringLiteral("wrong"));
    cam->InitializeCam(0);
    cam->Connect();
    ASSERT_TRUE(waitUntil([&] { return cam->Unauthorized(); }));
    expectNoSecrets();
}

TEST_F(HikRig, FailedRequestsReportThePathOnly)
{
    connect();
    // The camera's own limits against answers that come ten times later than they allow.
    cam->SetTimeouts(TyufHikvisionIPCamera::cConnectTimeoutMS, TyufHikvisionIPCamera::cRequestTimeoutMS, 200);
    peer.setLateMs(3000);
    struct Case {
        HikCamera::Mode mode;
    } cases[] = {{HikCamera::Mode::Late}, {HikCamera::Mode::Drop}};
    for (const Case& c : cases) {
        peer.setMode(c.mode);
        cam->AskCurrentPosition();
        ASSERT_TRUE(settled());
        EXPECT_EQ(cam->LastCamPosition().TimeStampInMS, 0); // nothing answered
        EXPECT_TRUE(cam->GetLastError().startsWith(QStringLiteral("DoGet: PTZCtrl/channels/1/status - Error: ")))
            << cam->GetLastError().toStdString();

        cam->PTZSpeedPerc(0.1, 0, 0);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(cam->GetLastError().startsWith(QStringLiteral("DoPut: PTZCtrl/channels/1/continuous - Error: ")))
            << cam->GetLastError().toStdString();
        EXPECT_FALSE(cam->GetLastError().contains(QStringLiteral("PTZData")));
    }
    EXPECT_GE(rig.owner.logged(QStringLiteral("Error - DoPut: PTZCtrl/channels/1/continuous - Error: ")), 2);

    // Missing or garbled elements read as 0.
    cam->SetTimeouts(10000, 30000, 10000);
    peer.setMode(HikCamera::Mode::Missing);
    peer.setPosition(900, 900, 20);
    TyufPTZRad p = position();
    EXPECT_NEAR(p.Pan, 0, 1e-12); // azimuth missing: 3600 tenths, the field's zero
    EXPECT_NEAR(p.Tilt, 0, 1e-12);
    EXPECT_EQ(p.Zoom, 20);
    peer.setMode(HikCamera::Mode::Garbled);
    p = position();
    EXPECT_NEAR(p.Pan, 1.5 * cPi, 1e-9);
    EXPECT_NEAR(p.Tilt, cPi / 2, 1e-9); // elevation "4x5" is 0
    EXPECT_EQ(p.Zoom, 20);

    // A closed port: the probe finds nobody and nothing is connected.
    peer.stop();
    cam->Connect();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(cam->GetConnected());
    EXPECT_EQ(rig.owner.states.back(), comNotconnected);
    cam->PTZSpeedPerc(0.1, 0, 0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(cam->GetLastError().startsWith(QStringLiteral("DoPut: PTZCtrl/channels/1/continuous - Error: ")));
    expectNoSecrets();
}

TEST_F(HikRig, NewestSpeedReplacesTheOneWaiting)
{
    connect();
    peer.setMode(HikCamera::Mode::Late);
    peer.setLateMs(150);
    cam->PTZSpeedPerc(0.1, 0, 0);
    cam->PTZSpeedPerc(0.2, 0, 0);
    cam->PTZSpeedPerc(0.3, 0, 0);
    EXPECT_EQ(cam->RequestsRunning(), 1);
    ASSERT_TRUE(waitUntil([&] { return peer.count("PUT", "/PTZCtrl/channels/1/continuous") == 2; }));
    ASSERT_TRUE(settled());
    const auto bodies = peer.bodies("/PTZCtrl/channels/1/continuous");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].contains("<pan>10</pan>"));
    EXPECT_TRUE(bodies[1].contains("<pan>30</pan>"));
}

TEST_F(HikRig, FreedWhileRequestsRunSendsTheStop)
{
    connect();
    peer.setMode(HikCamera::Mode::Late);
    peer.setLateMs(100);
    cam->AskCurrentPosition();
    cam->PTZSpeedPerc(0.4, 0, 0);
    cam.reset(); // the stop goes out at once, the late answers find no driver
    ASSERT_TRUE(waitUntil([&] { return peer.count("PUT", "/PTZCtrl/channels/1/continuous") == 2; }));
    spin(300);
    const auto bodies = peer.bodies("/PTZCtrl/channels/1/continuous");
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(),
                         QByteArray("<PTZData><pan>0</pan><tilt>0</tilt><zoom>0</zoom></PTZData>")),
              1);
}

TEST_F(HikRig, FollowPollsWhileTheConfigurationIsRead)
{
    // Polls every 100 ms with a transponder to follow while the configuration is read again and
    // again: every answer reaches the camera state on the main thread.
    peer.setPosition(450, 1800, 20);
    cam->SetInUse(true);
    ASSERT_TRUE(waitUntil([&] { return cam->ConfigReads() >= 1; }));
    cam->FollowAntennaAdd(20);
    int reads = 1;
    std::uint32_t last = rig.clock.tickCount();
    ASSERT_TRUE(rig.run(
        [&] {
            if (rig.clock.tickCount() - last >= 40) {
                last = rig.clock.tickCount();
                rig.report(20, 3000 + static_cast<std::int32_t>(last % 5000), 1000);
            }
            if (cam->ConfigReads() == reads && reads < 20) {
                ++reads;
                cam->PropSpeedStatus();
            }
            return reads >= 20 && cam->ConfigReads() >= 20 && peer.count("GET", "/PTZCtrl/channels/1/status") >= 5;
        },
        600000));
    cam->SetInUse(false);
    ASSERT_TRUE(settled());
    expectNoSecrets();
}
