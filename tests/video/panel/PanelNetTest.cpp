// A camera controller with the RCP+ dome driver against the simulated camera over loopback, on the
// rig's fake clock: closing hands the stop to the network without a turn of the event loop.
#include "peers/rcpcam/RcpCamera.h"
#include "shared/net/JepConnections.h"
#include "video/bosch/BoschIPCamera.h"
#include "video/panel/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QNetworkProxyFactory>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::RcpCamera;

TEST(PanelOverLoopback, FinalizeHandsTheStopToTheNetworkAtOnce)
{
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    preCalculatePositionWeights(100);
    CameraRig rig;
    RcpCamera peer;
    ASSERT_TRUE(peer.listen());
    rig.camera().SetIPAddress(QStringLiteral("127.0.0.1"));
    MainWindowSpy window(&rig.owner.list);
    TyufBoschIPCamera* driver = nullptr;
    TyufCameraPanelServices services;
    services.driver = rig.services();
    services.createDriver = [&](TyufCameraType, IyufDomeCameraCallback* owner, std::int32_t followIndex,
                                const TyufDomeCameraServices& s) {
        auto d = std::make_unique<TyufBoschIPCamera>(owner, followIndex, s);
        d->SetCameraPort(peer.portText());
        driver = d.get();
        return std::unique_ptr<TyufDomeCamera>(std::move(d));
    };
    auto cam = std::make_unique<CameraController>(0, &window, services);
    cam->InitializeRaduzidivir(0);
    cam->SetInUse(true);
    ASSERT_TRUE(rig.run([&] { return driver->ClientID() == 0x1234; }, 3000));
    EXPECT_EQ(window.states.back(), comConnected);

    const QString stop = QStringLiteral("speed 80 00 00");
    cam->JoystickMouseDown(200, 100); // full speed to the right
    ASSERT_TRUE(rig.run([&] { return peer.count(QStringLiteral("speed")) > peer.count(stop); }, 2000));
    const int stops = peer.count(stop);
    cam->Finalize();
    EXPECT_EQ(driver->Socket().getSocket()->bytesToWrite(), 0);
    ASSERT_TRUE(rig.run([&] { return peer.count(stop) > stops; }, 2000));
    EXPECT_EQ(peer.log().last(), stop);
    cam.reset();
}
