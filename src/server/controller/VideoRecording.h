#pragma once
// The cameras' recordings beside a session: each panel's own recording or the outside recording
// server's (with the live video compilation's second recorders, camera ids 1000 and up), the
// session's start that names the files, and the watcher of the recording files. It serves the
// callbacks of the recording-server client and of the live video compilation; every line goes to
// the "Video server log". The controller owns the panels, the live server, the recording-server
// client and the compilation, and hands over the slots they live in.

#include "server/controller/CameraPanels.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace yuf {

class IClock;
class TyufJEPServer;
class TyufLogWindowModel;
class TyufServerConfig;

class TyufVideoRecording : public QObject,
                           public IyufRecordingServerCallback,
                           public IyufLiveVideoCompilationCallback {
    Q_OBJECT
public:
    // The watcher looks at the files 2 s after a recording started and every 10 s from then on.
    static constexpr int cFirstRecordingPollMs = 2000;
    static constexpr int cVideoRecordingMs = 10000;

    struct Wiring {
        const TyufServerConfig& Config;
        IClock& Clock;
        const TyufCameraPanels& Cameras;
        const std::unique_ptr<TyufJEPServer>& Server;
        const std::unique_ptr<IyufRecordingServerClient>& RecordingServer;
        const std::unique_ptr<IyufLiveVideoCompilation>& VideoCompilation;
        TyufLogWindowModel& VideoServerLog;
        TyufLogWindowModel& ServerLog;
    };
    explicit TyufVideoRecording(const Wiring& aWiring, QObject* parent = nullptr);

    // A camera's recording file name: start time "yyyyMMdd hhmmss", "_dome", camera number, ".mp4".
    static QString CameraRecordingFileName(const QDateTime& aStart, std::int32_t aCameraIndex);

    // The session's start (days since 30 December 1899; 0 while none records).
    void SetRecordingStartedAt(double aDays) { FRecordingStartedAt = aDays; }
    // The session's recording started: with video recording on, the cameras record through the
    // recording server, or each panel on its own under the start's file names (every panel's
    // recording state is reset first); the recording files are watched from now on.
    void StartCameraRecordings();
    // It stopped: the cameras' recordings stop, the watcher stops, the panels' states are reset.
    void StopCameraRecordings();
    // Registers the panels in use (and the compilation's second recorders) with the recording
    // server and starts it.
    void StartRecServerRecoding();
    // The window closes: a pending look at the files is the last one.
    void Close() { FClosed = true; }
    // The watcher stops for good.
    void StopWatcher();

    // ---- IyufRecordingServerCallback ---------------------------------------------------------
    void RecordingServerConnected(IyufRecordingServerInterface* aSender) override;
    void RecordingServerClosed(IyufRecordingServerInterface* aSender) override;
    void RecordingServerException(IyufRecordingServerInterface* aSender, const QString& aMessage) override;
    // Any thread: reported on the main thread as serverStateChanged.
    void RecordingServerStateChanged(TSocketState aState) override;
    void RecordingServerStartRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                       const TyufRecorderEntries& aRecorders) override;
    void RecordingServerStopRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                      const TyufRecorderEntries& aRecorders) override;
    void RecordingServerGetLog(IyufRecordingServerInterface*, bool, const QStringList&) override {}
    void RecordingServerGetVersion(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                   const QString& aVersion) override;
    void RecordingServerGetRecorderCount(IyufRecordingServerInterface*, bool, std::int32_t) override {}
    void RecordingServerGetRecorderStatus(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                          const TyufRecorderEntries& aRecorders) override;

    // ---- IyufLiveVideoCompilationCallback ----------------------------------------------------
    double GetRecordingStartedAt() override { return FRecordingStartedAt; }
    void SendPlaylistItem(std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {}
    void SendCreatedClip(const QString&, std::uint16_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void LiveVideoLogMessage(const QString& aText) override;

signals:
    // The recording server's socket state changed (on the main thread).
    void serverStateChanged(TSocketState aState);

private:
    // The watcher's tick.
    void onVideoRecordingTimer();

    const TyufServerConfig& FServerConfig;
    IClock& FClock;
    const TyufCameraPanels& FCameras;
    const std::unique_ptr<TyufJEPServer>& FServer;
    const std::unique_ptr<IyufRecordingServerClient>& FRecordingServer;
    const std::unique_ptr<IyufLiveVideoCompilation>& FVideoCompilation;
    TyufLogWindowModel& FVideoServerLog;
    TyufLogWindowModel& FServerLog;
    double FRecordingStartedAt = 0;
    QTimer FVideoRecordingTimer;
    // Whether the watcher goes on after its tick (false once the recording has stopped).
    bool FVideoRecordingPolling = false;
    bool FClosed = false;
};

} // namespace yuf
