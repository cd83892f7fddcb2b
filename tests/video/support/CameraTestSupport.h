#pragma once
// What the camera tests share: the owner of a driver (a panel's side of the callback with a live
// antenna list on a fake clock), a driver whose hooks only record what they were asked, and a rig
// that holds a configuration with one camera, a registry file and a time-out manager on the same
// fake clock.

#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"
#include "video/camera/DomeCamera.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace yuf::test {

struct CameraOwnerSpy : IyufDomeCameraCallback {
    explicit CameraOwnerSpy(FakeClock& clock) : list(nullptr, &clock) {}
    std::int32_t GetTimeStampLastPos() override { return lastPos; }
    void SendCamPosition() override { ++sentPositions; }
    void SetTrackMode(TyufTrackingMode mode) override { modes.push_back(mode); }
    void LogMessage(const QString& text) override { logs << text; }
    void CameraStoppedFollowing(std::uint8_t, TyufAntennaData*) override {}
    void CameraStartedFollowing(std::uint8_t, TyufAntennaData*) override {}
    TyufAntennaList* GetAntennaList() override { return &list; }
    void ComStateChanged(TyufCamConnection state) override { states.push_back(state); }
    int logged(const QString& text) const { return static_cast<int>(logs.filter(text).size()); }

    TyufAntennaList list;
    std::int32_t lastPos = 0;
    int sentPositions = 0;
    QStringList logs;
    std::vector<TyufTrackingMode> modes;
    std::vector<TyufCamConnection> states;
};

// A driver whose hooks record their calls ("connect", "get position", "speed", ...).
class RecordingCamera : public TyufDomeCamera {
public:
    using TyufDomeCamera::TyufDomeCamera;
    ~RecordingCamera() override { StopPTZ(); }

    QStringList calls;
    std::vector<TyufPTZRad> speeds;
    std::vector<TyufPTZRad> positions;
    std::vector<std::array<double, 3>> percs; // pan, tilt and zoom fractions of each joystick speed
    std::array<std::int32_t, 3> startCross{};  // the last auto-follow start position handed over
    bool connected = true;
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

    void SetAutoFollowLastStartCrossPos(std::int32_t x, std::int32_t y, std::int32_t z) override
    {
        startCross = {x, y, z};
        TyufDomeCamera::SetAutoFollowLastStartCrossPos(x, y, z);
    }

protected:
    QString _DoGetRTSPString(std::int32_t, std::int32_t) const override { return {}; }
    void _DoConnect() override { calls << QStringLiteral("connect"); }
    void _DoDisconnect() override { calls << QStringLiteral("disconnect"); }
    void _DoReconnect() override { calls << QStringLiteral("reconnect"); }
    void _DoResetConnection() override
    {
        calls << QStringLiteral("reset");
        SetPositionAsked(0);
    }
    bool _DoGetConnected() const override { return connected; }
    void _DoAUXCommand(TyufAUXType, std::int32_t) override { calls << QStringLiteral("aux"); }
    void _DoReboot() override { calls << QStringLiteral("reboot"); }
    void _DoFindHomePosition() override { calls << QStringLiteral("home"); }
    void _DoPropSpeedOn() override {}
    void _DoPropSpeedOff() override {}
    void _DoPropSpeedStatus() override { calls << QStringLiteral("prop status"); }
    void _DoSetPosition(const TyufPTZRad& p) override
    {
        calls << QStringLiteral("set position");
        positions.push_back(p);
    }
    void _DoGetPosition() override { calls << QStringLiteral("get position"); }
    void _DoSetPTZSpeed(const TyufPTZRad& s) override
    {
        calls << QStringLiteral("speed");
        speeds.push_back(s);
    }
    void _DoSetPTZSpeedPerc(double pan, double tilt, double zoom) override
    {
        calls << QStringLiteral("speed perc");
        percs.push_back({pan, tilt, zoom});
    }
    void _DoSetTime() override { calls << QStringLiteral("set time"); }
    double _DoViewAngleToZoom(double a) const override { return a; }
    double _DoZoomToViewAngle(std::int32_t z) const override { return z; }
};

// A configuration with one camera, the registry file and the time-out manager, all on one fake
// clock. The camera stands at (0, -40000) mm, 10 m high, looking along its vertical axis.
struct CameraRig {
    explicit CameraRig(QDateTime start = QDateTime(QDate(2024, 5, 6), QTime(12, 0)))
        : clock(1000, start), owner(clock), config(dir.path() + "/yufServer.ini"),
          registry(dir.path() + "/jep3D.ini")
    {
        config.SetCameras(std::make_unique<TyufCamerasSettings>());
        config.SetTransponderHeightinMM(1500);
        TyufCameraSetting& c = camera();
        c.SetPTZCamera(true);
        c.SetPositionInterval(100);
        c.SetPosXinMM(0);
        c.SetPosYinMM(-40000);
        c.SetPosZinMM(10000);
        c.SetPanCamSpeedFactor(1);
        c.SetTiltCamSpeedFactor(1);
        c.SetZoomCamSpeedFactor(1);
        c.SetPanTPSpeedFactor(1);
        c.SetTiltTPSpeedFactor(1);
        c.SetZoomTPSpeedFactor(1);
        followIndex = owner.list.AddCamera(1, 0);
    }

    TyufCameraSetting& camera() const
    {
        auto* cams = static_cast<TyufCamerasSettings*>(config.Cameras());
        return cams->Count() > 0 ? cams->GetCamera(0) : cams->Add();
    }
    TyufDomeCameraServices services() { return {&clock, &timeOuts, &registry, &config}; }

    // A report of an antenna at the clock's time of day.
    void report(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z = 0)
    {
        RyufPositionRec r;
        r.AntennaID = id;
        r.TimeStampInMS = clock.now().time().msecsSinceStartOfDay();
        r.XinMM = x;
        r.YinMM = y;
        r.ZinMM = z;
        r.Valid = true;
        owner.list.AddData(nullptr, r, clock.tickCount());
    }

    // Runs the event loop on the fake clock until `done` holds or `fakeMs` passed.
    bool run(const std::function<bool()>& done, int fakeMs)
    {
        return runOnFakeTime(clock, timeOuts, done, fakeMs);
    }
    void advance(int fakeMs) { run([] { return false; }, fakeMs); }

    QTemporaryDir dir;
    FakeClock clock;
    TjepTimeOutManager timeOuts{&clock, false};
    CameraOwnerSpy owner;
    TyufServerConfig config;
    TRegistryHelper registry;
    std::int32_t followIndex = 0;
};

} // namespace yuf::test
