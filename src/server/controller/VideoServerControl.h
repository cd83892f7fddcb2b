#pragma once
// The window's side of the outside video programs and of the video server: starting the
// dome-control program (with its settings file) and the capture program, the video-server menu,
// and the video-server client's callbacks. The controller owns the client (it makes and frees it
// in its order and connects it when it sets a measurement up); this class drives it through the
// slot it lives in.

#include "server/controller/CameraPanels.h"
#include "server/controller/VideoPrograms.h"
#include "video/seams/VideoServerClient.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class IClock;
class IyufCurrentMeasurement;
class IyufRecordingServerClient;
class TyufCameraSwitchboard;
class TyufJEPServer;
class TyufLogWindowModel;
class TyufServerConfig;
class TyufVideoRecording;

class TyufVideoServerControl : public QObject, public IyufVideoCallbacks {
    Q_OBJECT
public:
    struct Wiring {
        const TyufServerConfig& Config;
        IClock& Clock;
        IyufCurrentMeasurement& Measurement;
        const TyufCameraPanels& Cameras;
        TyufCameraSwitchboard& Switchboard;
        TyufVideoRecording& Recording;
        const std::unique_ptr<IyufVideoServerClient>& VideoClient;
        const std::unique_ptr<IyufRecordingServerClient>& RecordingServer;
        const std::unique_ptr<TyufJEPServer>& Server;
        TyufLogWindowModel& VideoServerLog;
        TyufLogWindowModel& ServerLog;
    };
    explicit TyufVideoServerControl(const Wiring& aWiring, QObject* parent = nullptr);

    // ---- the outside video programs (the dome-control program and the capture program) --------
    // Starts the dome-control program with the settings of that name (empty: the last ones);
    // a running program is left alone.
    void StartVideoServer(const QString& aSettingsName);
    // Starts the capture program, or asks a running one to reload its settings.
    void StartYufVideo(bool aReload);
    // The capture program's first device and number of digitisers; whether either changed.
    bool ConfigYufVideo(std::int32_t aFirstDevice, std::int32_t aDigitizers);
    TyufVideoPrograms& VideoPrograms() { return FVideoPrograms; }

    // ---- the video-server menu and the "Activate" button of the video-server group -------------
    void VideoServerRestartClick();
    // Disconnects, waits about 100 ms (events keep running), connects again, waits again; then a
    // recording that runs is told to the video server again (when it records the video).
    void VideoServerReconnectClick();
    void VideoServerStartRecordingClick();
    void VideoServerStopRecordingClick();
    // Writes the measured pitch's dome-control settings file again.
    void RecreateVideoServerIniClick();
    void VideoServerActivateClick();
    // The window closes: a reconnect that waits goes no further.
    void Close() { FClosed = true; }

    // ---- IyufVideoCallbacks --------------------------------------------------------------------
    // Any thread: reported on the main thread as serverStateChanged.
    void CameraVideoServerStateChange(TSocketState aState) override;
    void CameraTrackmodeManual(std::int32_t aCameraID) override;
    void CameraRecordingFilename(std::int32_t, const QString&) override {}
    void CameraVideoServerLogMessage(const QString& aText) override;
    void CameraPTZSpeed(std::uint8_t aCameraIndex, std::int32_t aPan, std::int32_t aTilt,
                        std::int32_t aZoom) override;

signals:
    // The video server's socket state changed (on the main thread).
    void serverStateChanged(TSocketState aState);

private:
    const TyufServerConfig& FServerConfig;
    IClock& FClock;
    IyufCurrentMeasurement& FMeasurement;
    const TyufCameraPanels& FCameras;
    TyufCameraSwitchboard& FSwitchboard;
    TyufVideoRecording& FRecording;
    const std::unique_ptr<IyufVideoServerClient>& FVideoClient;
    const std::unique_ptr<IyufRecordingServerClient>& FRecordingServer;
    const std::unique_ptr<TyufJEPServer>& FServer;
    TyufLogWindowModel& FVideoServerLog;
    TyufLogWindowModel& FServerLog;
    TyufVideoPrograms FVideoPrograms;
    bool FClosed = false;
};

} // namespace yuf
