// Arbitrary bytes as what a dome camera sends over RCP+. The stream is cut into frames by the
// framing rule once as a whole and once in chunks of pseudo-random sizes (both must agree; a
// header with an impossible length ends the cut, as the driver then re-opens the connection).
// Every frame the packet reader takes must write back to the same bytes (but the version and the
// reserved byte of the frame header).
// Then the same bytes go in chunks through the driver's own socket frame loop into its answer
// dispatch, with the driver following two transponders, so position answers run follow steps;
// a fake clock moves its timers on. The driver lives for the whole run, as in the server.
#include "../FuzzApplication.h"
#include "../measurement/FuzzChunks.h"
#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/net/JepConnections.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"
#include "video/bosch/BoschIPCamera.h"
#include "video/rcp/RCPPacket.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Owner : yuf::IyufDomeCameraCallback {
    explicit Owner(yuf::FakeClock& clock) : list(nullptr, &clock) {}
    std::int32_t GetTimeStampLastPos() override { return 1; }
    void SendCamPosition() override {}
    void SetTrackMode(yuf::TyufTrackingMode) override {}
    void LogMessage(const QString&) override {}
    void CameraStoppedFollowing(std::uint8_t, yuf::TyufAntennaData*) override {}
    void CameraStartedFollowing(std::uint8_t, yuf::TyufAntennaData*) override {}
    yuf::TyufAntennaList* GetAntennaList() override { return &list; }
    void ComStateChanged(yuf::TyufCamConnection) override {}
    yuf::TyufAntennaList list;
};

struct Harness {
    Harness()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        yuf::preCalculatePositionWeights(100);
        config.SetCameras(std::make_unique<yuf::TyufCamerasSettings>());
        auto& s = static_cast<yuf::TyufCamerasSettings*>(config.Cameras())->Add();
        s.SetIPAddress(QStringLiteral("127.0.0.1"));
        s.SetPTZCamera(true);
        s.SetPositionInterval(40);
        s.SetPosZinMM(8000);
        s.SetPanCamSpeedFactor(1);
        s.SetMaxZoomSpeed(7);
        s.SetDailyHomingAtFirstStart(true);
        s.AddPreset(QStringLiteral("P"), 1, 1, 1);
        const std::int32_t follow = owner.list.AddCamera(1, 0);
        cam = std::make_unique<yuf::TyufBoschIPCamera>(&owner, follow,
                                                       yuf::TyufDomeCameraServices{&clock, &timeOuts, &registry, &config});
        cam->SetCameraPort(QStringLiteral("1")); // nothing listens there: re-opening fails fast
        cam->InitializeCam(0);
        report();
        cam->SetFollowAntennasIDs({20, 21});
    }
    void report()
    {
        for (std::uint16_t id : {20, 21}) {
            yuf::RyufPositionRec r;
            r.AntennaID = id;
            r.TimeStampInMS = clock.now().time().msecsSinceStartOfDay();
            r.XinMM = id == 20 ? 5000 : -7000;
            r.YinMM = 3000;
            r.Valid = true;
            owner.list.AddData(nullptr, r, clock.tickCount());
        }
    }
    void pump(int fakeMs) { yuf::fuzz::pump(clock, timeOuts, fakeMs); }

    QTemporaryDir dir;
    yuf::FakeClock clock;
    yuf::TjepTimeOutManager timeOuts{&clock, false};
    yuf::TyufServerConfig config{dir.path() + "/yufServer.ini"};
    yuf::TRegistryHelper registry{dir.path() + "/jep3D.ini"};
    Owner owner{clock};
    std::unique_ptr<yuf::TyufBoschIPCamera> cam;
};

std::int32_t rule(const std::uint8_t* data, std::int32_t count)
{
    if (count >= 4) {
        const std::int32_t packed = data[2] << 8 | data[3];
        if (packed < yuf::cRCPMinFrame || packed > yuf::cRCPMaxFrame)
            return -1; // refused: the connection would be re-opened
    }
    const std::int32_t n = yuf::RCPPacketCheckLength(data, count);
    return n < 0 ? 0 : n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_rcp_frames");
    static Harness h;
    if (size > 65536)
        return 0;

    for (const yuf::fuzz::Bytes& frame : yuf::fuzz::cutBothWays(data, size, rule)) {
        yuf::RyufRCPPacket p;
        if (!p.ReadData(frame.data(), frame.size()))
            continue;
        yuf::ByteBuffer again = p.ToFrame();
        if (again.size() != frame.size())
            std::abort();
        again[0] = frame[0]; // the frame header's version and reserved byte are written anew
        again[1] = frame[1];
        again[7] = static_cast<std::uint8_t>((again[7] & 0x0F) | (frame[7] & 0xF0));
        if (again != frame)
            std::abort();
        (void)p.GetErrorMessage();
    }

    h.report();
    yuf::fuzz::ChunkSizes sizes(size);
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t chunk = sizes.next(size - pos, 48);
        h.cam->Socket().injectRawData(0, data + pos, static_cast<std::int32_t>(chunk));
        pos += chunk;
    }
    h.pump(60);
    const yuf::TyufPTZRad speed = h.cam->LastCamSpeed();
    if (std::isnan(speed.Pan) || std::isnan(speed.Tilt))
        std::abort();
    return 0;
}
