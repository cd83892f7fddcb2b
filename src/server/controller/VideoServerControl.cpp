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
        FVideoRecording->StartRecServerRecoding();
    } else if (FServerConfig.VideoRecording()) {
        const QDateTime start = FVideoRecording->GetRecordingStartedAt() != 0 ? DateTimeFromDays(FVideoRecording->GetRecordingStartedAt()) : FClock->now();
        for (const auto& panel : FCameras)
            if (panel->InUse())
                panel->StartRecording(TyufVideoRecording::CameraRecordingFileName(start, panel->CameraIndex()));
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

} // namespace yuf
