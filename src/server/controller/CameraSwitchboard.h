#pragma once
// The window as the switchboard of the cameras: the requests that desktop clients and the video
// server make of the cameras, the reports of the camera panels (it serves their callbacks), the
// cameras' columns of the transponder grid, the image of each camera tab and the camera selector
// input. The controller owns the panels and the components this class reaches; it hands them
// over when it makes the switchboard, as the slots they live in, so the switchboard sees them
// come and go.

#include "server/controller/CameraPanels.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class IClock;
class IyufCurrentMeasurement;
class IyufLiveVideoCompilation;
class TransponderTableModel;
class TyufJEPServer;
class TyufLogWindowModel;
class TyufMeasurementControl;
class TyufServerConfig;
class TyufStateObject;

class TyufCameraSwitchboard : public QObject, public IyufRaduZidivirCallbacks {
    Q_OBJECT
public:
    struct Wiring {
        const TyufServerConfig& Config;
        IClock& Clock;
        IyufCurrentMeasurement& Measurement;
        TransponderTableModel& Grid;
        const TyufCameraPanels& Cameras;
        const std::unique_ptr<TyufJEPServer>& Server;
        const std::unique_ptr<TyufStateObject>& StateObject;
        const std::unique_ptr<IyufLiveVideoCompilation>& VideoCompilation;
        const std::unique_ptr<TyufMeasurementControl>& MeasurementControl;
        TyufLogWindowModel& VideoServerLog;
    };
    explicit TyufCameraSwitchboard(const Wiring& aWiring, QObject* parent = nullptr);

    // ---- the cameras' grid columns ----------------------------------------------------------------
    // One check-box column per configured camera ("tvTPCam<n>", captioned "Cam <n>") after the
    // Shortcut column; columns of cameras no longer configured go.
    void ApplyCameraColumns();
    // Each camera's column shows while its panel is in use and the camera is a PTZ camera.
    void ShowCameraColumns();
    // The column of that camera index shown or hidden (nothing without a column).
    void ShowCameraColumn(int aCameraIndex, bool aVisible);
    // Camera index -> grid column name ("" for none).
    const std::vector<QString>& TPCamCols() const { return FTPCamCols; }
    int TPCamColCount() const { return FTPCamColCount; }

    // ---- requests of desktop clients and the video server ------------------------------------------
    // The follow list of a camera; handled on a later turn of the event loop (any thread).
    void FollowAntennaIDs(std::uint8_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs);
    // A preset and speeds (pan and tilt in 1/127, zoom in 1/7), only while the camera is steered
    // by hand.
    void CameraGotoPreset(std::uint8_t aCameraIndex, const QString& aPresetName);
    void CameraPTZSpeed(std::uint8_t aCameraIndex, std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom);
    // A camera's zoom percentage; set on a later turn of the event loop (any thread).
    void CameraChangeZoom(std::uint8_t aCameraIndex, std::int32_t aZoom);
    // Camera id 1 and up: that camera is steered by hand; 0: every camera.
    void CameraTrackmodeManual(std::int32_t aCameraID);
    // The settings of every panel in use, in camera-index order.
    void GetCameraConfig(TyufArrayOfCamSetting& aCameras) const;

    // ---- the grid and the camera selector ------------------------------------------------------------
    // The camera's grid column ticks exactly the ids; the camera's followed vests in the web state
    // tree follow.
    void UpdateCamProperties(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs);
    // The ticks of the camera's grid column become its follow list.
    void CamPropertiesChange(std::int32_t aCameraIndex);
    // The camera selector input after a key went up: the text the input keeps.
    QString CameraSelectorKeyUp(const QString& aText, int aKey);
    // The image of a camera tab by its connection state (0 before any state).
    std::int32_t CameraTabImage(std::int32_t aCameraIndex) const;

    // ---- IyufRaduZidivirCallbacks --------------------------------------------------------------
    void CameraFollowingAntennaIDs(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs,
                                   TyufTrackingMode aMode) override;
    void CameraZoomChanged(std::int32_t aCameraIndex, std::int32_t aZoomPercent) override;
    void CameraStateChange(std::int32_t aCameraIndex, TyufCamConnection aState) override;
    void CameraJEPStartSet(std::int32_t aCameraIndex, std::int32_t aStartMS) override;
    // While the live server records, the live video compilation hears when a camera starts or
    // stops following an athlete (time of day in ms).
    void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) override;
    void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) override;
    void SendCamPosition(const RyufCamPosCommunication& aPosition) override;
    TyufField* GetFieldDef() override;
    TyufMeasurementStatus GetMeasurementState() override;
    std::int32_t GetTimeStampLastPos() override;
    TyufAntennaList* GetAntennaList() override;
    std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) override;

signals:
    // Something the window shows changed (a camera tab's image).
    void changed();

private:
    // The operator ticked or unticked a transponder in a camera's column.
    void cameraFollowTick(std::int32_t aCameraIndex, std::uint16_t anAntennaID, bool aChecked);
    bool followsOnlyOne(std::int32_t aCameraIndex) const;
    bool isPTZCamera(int aCameraIndex) const;

    const TyufServerConfig& FServerConfig;
    IClock& FClock;
    IyufCurrentMeasurement& FMeasurement;
    TransponderTableModel& FGrid;
    const TyufCameraPanels& FCameras;
    const std::unique_ptr<TyufJEPServer>& FServer;
    const std::unique_ptr<TyufStateObject>& FStateObject;
    const std::unique_ptr<IyufLiveVideoCompilation>& FVideoCompilation;
    const std::unique_ptr<TyufMeasurementControl>& FMeasurementControl;
    TyufLogWindowModel& FVideoServerLog;
    std::vector<QString> FTPCamCols;
    int FTPCamColCount = 0;
    std::vector<std::int32_t> FCameraTabImages;
};

} // namespace yuf
