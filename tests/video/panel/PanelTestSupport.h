#pragma once
// What the camera panel tests share: the main window's side of the panel (it records every
// report), an operator who answers the panel's questions as scripted, and a rig that makes
// controllers over a driver that records its hooks, on the camera rig's fake clock.

#include "shared/ui/UserInteraction.h"
#include "support/ScriptedOperator.h"
#include "shared/util/StoredPassword.h"
#include "video/panel/CameraController.h"
#include "video/support/CameraTestSupport.h"

#include <QStringList>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace yuf::test {

struct MainWindowSpy : IyufRaduZidivirCallbacks {
    explicit MainWindowSpy(TyufAntennaList* aList) : list(aList) {}
    struct FollowReport {
        TyufArrayOfWord ids;
        TyufTrackingMode mode;
    };
    void CameraFollowingAntennaIDs(std::int32_t, const TyufArrayOfWord& ids, TyufTrackingMode mode) override
    {
        follows.push_back({ids, mode});
    }
    void CameraZoomChanged(std::int32_t, std::int32_t zoom) override { zooms.push_back(zoom); }
    void CameraStateChange(std::int32_t, TyufCamConnection state) override { states.push_back(state); }
    void CameraJEPStartSet(std::int32_t, std::int32_t start) override { jepStarts.push_back(start); }
    void CameraStoppedFollowing(std::uint8_t, TyufAntennaData*) override {}
    void CameraStartedFollowing(std::uint8_t, TyufAntennaData*) override {}
    void SendCamPosition(const RyufCamPosCommunication& p) override
    {
        if (failSend)
            throw std::runtime_error("client gone");
        positions.push_back(p);
    }
    TyufField* GetFieldDef() override { return nullptr; }
    TyufMeasurementStatus GetMeasurementState() override { return measurement; }
    std::int32_t GetTimeStampLastPos() override { return lastPos; }
    TyufAntennaList* GetAntennaList() override { return list; }
    std::int32_t GetBaseStationsPos(std::int32_t, TyufArrayOfPositionRec&) override { return 0; }

    TyufAntennaList* list;
    std::int32_t lastPos = 0;
    TyufMeasurementStatus measurement = imsIdle;
    bool failSend = false;
    std::vector<FollowReport> follows;
    std::vector<std::int32_t> zooms;
    std::vector<TyufCamConnection> states;
    std::vector<std::int32_t> jepStarts;
    std::vector<RyufCamPosCommunication> positions;
};

struct PanelRig {
    PanelRig() : window(&rig.owner.list)
    {
        services.driver = rig.services();
        services.createDriver = [this](TyufCameraType type, IyufDomeCameraCallback* owner, std::int32_t followIndex,
                                       const TyufDomeCameraServices& s) {
            types.push_back(type);
            auto d = std::make_unique<RecordingCamera>(owner, followIndex, s);
            driver = d.get();
            return std::unique_ptr<TyufDomeCamera>(std::move(d));
        };
    }
    // A controller for camera 1, initialised (trkJoystick).
    std::unique_ptr<CameraController> make(bool initialise = true)
    {
        auto c = std::make_unique<CameraController>(0, &window, services);
        if (initialise)
            c->InitializeRaduzidivir(0);
        return c;
    }
    TyufCameraSetting& camera() const { return rig.camera(); }
    // The configuration on a new SQLite database beside its ini file, with one PTZ camera.
    void useDatabase()
    {
        SetPasswordKeyFolder(rig.dir.path() + "/keys");
        rig.config.LoadSettings();
        camera().SetPTZCamera(true); // the load replaced the camera list
        camera().SetPositionInterval(100);
    }
    // The camera answers the position asked for (its time stamp becomes the newest live one + 1).
    void answer(double pan, double tilt, double zoom)
    {
        TyufPTZRad p;
        p.Pan = pan;
        p.Tilt = tilt;
        p.Zoom = zoom;
        driver->PositionReceived(p);
    }

    CameraRig rig;
    MainWindowSpy window;
    TyufCameraPanelServices services;
    RecordingCamera* driver = nullptr;
    std::vector<TyufCameraType> types;
};

} // namespace yuf::test
