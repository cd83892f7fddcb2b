// The main window's side of the outside video programs: starting them, the video-server menu and
// the watcher of the dome-control program's recording files.

#include "server/controller/ServerController.h"

#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/system/FileUtils.h"

#include <QTimer>

namespace yuf {

namespace {

constexpr int cVideoReconnectWaitMs = 100;

} // namespace

void ServerController::StartVideoServer(const QString& aSettingsName)
{
    TyufArrayOfCamSetting cameras;
    GetCameraConfig(cameras);
    FVideoPrograms->StartVideoServer(aSettingsName, cameras);
}

void ServerController::StartYufVideo(bool aReload)
{
    FVideoPrograms->StartYufVideo(aReload);
}

bool ServerController::ConfigYufVideo(std::int32_t aFirstDevice, std::int32_t aDigitizers)
{
    return FVideoPrograms->ConfigYufVideo(aFirstDevice, aDigitizers);
}

void ServerController::VideoServerRestartClick()
{
    StartVideoServer(QString());
}

void ServerController::VideoServerReconnectClick()
{
    if (!FVideoClient)
        return;
    FVideoClient->Disconnect();
    // The waits run on the event loop; the timers go with the controller.
    QTimer::singleShot(cVideoReconnectWaitMs, this, [this] {
        if (!FVideoClient || FClosed)
            return;
        FVideoClient->Reconnect();
        QTimer::singleShot(cVideoReconnectWaitMs, this, [this] {
            if (FVideoClient && !FClosed && FVideoClient->Connected() && FServer && FServer->Recording()
                && !FServerConfig.VideoRecording())
                FVideoClient->StartRecording();
        });
    });
}

void ServerController::VideoServerStartRecordingClick()
{
    if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording()) {
        FVideoClient->StartRecording();
        for (const auto& panel : FCameras)
            panel->ResetRecordingState();
    } else if (FServerConfig.VideoRecording() && FServerConfig.UseVideoRecordingServer()) {
        StartRecServerRecoding();
    } else if (FServerConfig.VideoRecording()) {
        const QDateTime start = FRecordingStartedAt != 0 ? DateTimeFromDays(FRecordingStartedAt) : FClock->now();
        for (const auto& panel : FCameras)
            if (panel->InUse())
                panel->StartRecording(CameraRecordingFileName(start, panel->CameraIndex()));
    }
}

void ServerController::VideoServerStopRecordingClick()
{
    if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording())
        FVideoClient->StopRecording();
    if (!FServerConfig.VideoRecording())
        return;
    if (FServerConfig.UseVideoRecordingServer()) {
        FRecordingServer->StopRecording();
    } else {
        for (const auto& panel : FCameras)
            panel->StopRecording();
    }
}

void ServerController::RecreateVideoServerIniClick()
{
    if (!FField)
        return;
    const QString file = cfg::IncludeTrailingPathDelimiter(FServerConfig.RaduZidivirIniDir()) + RemoveInvalidFileChar(FField->FieldName())
                         + QStringLiteral(".ini");
    TyufArrayOfCamSetting cameras;
    GetCameraConfig(cameras);
    QString error;
    if (!CreateRaduZidivirSettings(file, FServerConfig, cameras, &error))
        LogServerMessage(QStringLiteral("Recreate RaduZidivir ini-file: %1: %2").arg(file, error));
}

void ServerController::VideoServerActivateClick()
{
    TyufCameraIndexSet indexes;
    for (std::size_t i = 1; i <= 6; ++i)
        indexes.set(i);
    FVideoClient->EnableCameraIndexes(indexes);
}

void ServerController::onVideoRecordingTimer()
{
    FVideoRecordingTimer.stop();
    FVideoRecordingTimer.setInterval(cVideoRecordingMs);
    const QString videoDir = cfg::IncludeTrailingPathDelimiter(FServerConfig.GetVideoDir());
    try {
        if (FServer && FServer->Recording()) {
            if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording()) {
                const QDateTime start = DateTimeFromDays(FRecordingStartedAt);
                for (const TyufDomeRecordingFile& file : FindDomeRecordingFiles(videoDir, start)) {
                    if (IyufCameraPanel* panel = FCameras.Camera(file.CameraIndex)) {
                        panel->SetRecordingFilename(file.FileName);
                        panel->SetRecordingFilesize(file.Size);
                    }
                }
            }
            if (FServerConfig.VideoRecording() && FServerConfig.UseVideoRecordingServer() && FRecordingServer->Connected())
                FRecordingServer->GetRecorderStatus();
        } else {
            for (const auto& panel : FCameras) {
                if (!panel->InUse())
                    continue;
                panel->SetRecordingFilesize(FileSize(videoDir + panel->RecordingFilename()));
                break;
            }
        }
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("Video recording timer: %1").arg(QString::fromUtf8(e.what())));
    }
    if (FVideoRecordingPolling && !FClosed)
        FVideoRecordingTimer.start();
}

} // namespace yuf
