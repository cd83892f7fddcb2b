// The window's side of the outside video programs and of the video server: starting the
// programs, the video-server menu and the video-server client's callbacks.

#include "server/controller/VideoServerControl.h"

#include "outputs/liveserver/JEPServer.h"
#include "server/controller/CameraSwitchboard.h"
#include "server/controller/CurrentMeasurement.h"
#include "server/controller/VideoRecording.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/log/LogWindowModel.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/Clock.h"
#include "video/seams/RecordingServerClient.h"

#include <QTimer>

namespace yuf {

namespace {

// Used twice in a reconnect, so the recording is started again 200 ms after the disconnect at the
// earliest.
constexpr int cVideoReconnectWaitMs = 100;

} // namespace

// The log function captures this and writes to FServerLog, which works from the start because
// FServerLog is declared, and so initialised, before FVideoPrograms.
TyufVideoServerControl::TyufVideoServerControl(const Wiring& aWiring, QObject* parent)
    : QObject(parent), FServerConfig(aWiring.Config), FClock(aWiring.Clock), FMeasurement(aWiring.Measurement),
      FCameras(aWiring.Cameras), FSwitchboard(aWiring.Switchboard), FRecording(aWiring.Recording),
      FVideoClient(aWiring.VideoClient), FRecordingServer(aWiring.RecordingServer), FServer(aWiring.Server),
      FVideoServerLog(aWiring.VideoServerLog), FServerLog(aWiring.ServerLog),
      FVideoPrograms(aWiring.Config, [this](const QString& line) { FServerLog.AddText(line); })
{
}

void TyufVideoServerControl::StartVideoServer(const QString& aSettingsName)
{
    TyufArrayOfCamSetting cameras;
    // Fetched anew for each start, since the list goes into the settings file if that has to be
    // written first.
    FSwitchboard.GetCameraConfig(cameras);
    FVideoPrograms.StartVideoServer(aSettingsName, cameras);
}

void TyufVideoServerControl::StartYufVideo(bool aReload)
{
    FVideoPrograms.StartYufVideo(aReload);
}

bool TyufVideoServerControl::ConfigYufVideo(std::int32_t aFirstDevice, std::int32_t aDigitizers)
{
    return FVideoPrograms.ConfigYufVideo(aFirstDevice, aDigitizers);
}

void TyufVideoServerControl::VideoServerRestartClick()
{
    StartVideoServer(QString());
}

void TyufVideoServerControl::VideoServerReconnectClick()
{
    // The controller makes and frees the client, so the slot may be empty when the menu is used.
    if (!FVideoClient)
        return;
    FVideoClient->Disconnect();
    // The waits run on the event loop; the timers go with this object.
    QTimer::singleShot(cVideoReconnectWaitMs, this, [this] {
        // Asked again after the wait: the event loop has run in between, and the client may have
        // been freed or the window closed. The lambda reads the slot through this, so it holds no
        // pointer that could have gone stale.
        if (!FVideoClient || FClosed)
            return;
        FVideoClient->Reconnect();
        QTimer::singleShot(cVideoReconnectWaitMs, this, [this] {
            // The start is repeated only if the connection stands by now, a session records and
            // the video server is the one that records it. If connecting takes longer than the
            // wait, this method doesn't try again.
            if (FVideoClient && !FClosed && FVideoClient->Connected() && FServer && FServer->Recording()
                && !FServerConfig.VideoRecording())
                FVideoClient->StartRecording();
        });
    });
}

void TyufVideoServerControl::VideoServerStartRecordingClick()
{
    // Three exclusive ways to record: the dome-control program, the recording server, or each
    // panel by itself. VideoRecording decides between the first and the other two.
    if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording()) {
        FVideoClient->StartRecording();
        // Clears the old names and sizes; the watcher in TyufVideoRecording fills in those of the
        // files it finds.
        for (const auto& panel : FCameras)
            panel->ResetRecordingState();
    } else if (FServerConfig.VideoRecording() && FServerConfig.UseVideoRecordingServer()) {
        FRecording.StartRecServerRecoding();
    } else if (FServerConfig.VideoRecording()) {
        const double startedAt = FRecording.GetRecordingStartedAt();
        // The session's start keeps the names tied to the session even when recording begins
        // later; with no session (0) the present time names the files.
        const QDateTime start = startedAt != 0 ? DateTimeFromDays(startedAt) : FClock.now();
        for (const auto& panel : FCameras)
            if (panel->InUse())
                panel->StartRecording(TyufVideoRecording::CameraRecordingFileName(start, panel->CameraIndex()));
    }
}

void TyufVideoServerControl::VideoServerStopRecordingClick()
{
    // Excludes the rest of the method: when this call is made, VideoRecording is off and the next
    // test returns.
    if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording())
        FVideoClient->StopRecording();
    if (!FServerConfig.VideoRecording())
        return;
    if (FServerConfig.UseVideoRecordingServer()) {
        FRecordingServer->StopRecording();
    } else {
        // Panels out of use are told as well, whereas the start goes only to those in use.
        for (const auto& panel : FCameras)
            panel->StopRecording();
    }
}

void TyufVideoServerControl::RecreateVideoServerIniClick()
{
    // Without a measured field there is no name for the file, so nothing is written.
    const TyufFieldSettings* field = FMeasurement.Field();
    if (!field)
        return;
    // The field's name becomes a file name, so characters that file names can't hold are removed
    // first. The result is the "<name>.ini" that StartVideoServer looks for under the same name.
    const QString file = cfg::IncludeTrailingPathDelimiter(FServerConfig.RaduZidivirIniDir())
                         + RemoveInvalidFileChar(field->FieldName()) + QStringLiteral(".ini");
    TyufArrayOfCamSetting cameras;
    FSwitchboard.GetCameraConfig(cameras);
    QString error;
    // A failure, such as having no camera in use, shows only as this line in the server log.
    if (!CreateRaduZidivirSettings(file, FServerConfig, cameras, &error))
        FServerLog.AddText(QStringLiteral("Recreate RaduZidivir ini-file: %1: %2").arg(file, error));
}

void TyufVideoServerControl::VideoServerActivateClick()
{
    TyufCameraIndexSet indexes;
    // Fills the set with 1 to 6; 0 stays out. All six are enabled whether or not a panel uses
    // them.
    for (std::size_t i = 1; i <= 6; ++i)
        indexes.set(i);
    FVideoClient->EnableCameraIndexes(indexes);
}


// ---- IyufVideoCallbacks ------------------------------------------------------------------------

void TyufVideoServerControl::CameraVideoServerStateChange(TSocketState aState)
{
    // Queued, so that listeners run in this object's thread and not inside the client's callback.
    QMetaObject::invokeMethod(this, [this, aState] { emit serverStateChanged(aState); }, Qt::QueuedConnection);
}

void TyufVideoServerControl::CameraTrackmodeManual(std::int32_t aCameraID)
{
    // Camera commands coming from the video server are passed straight to the switchboard; this
    // class keeps no camera state of its own.
    FSwitchboard.CameraTrackmodeManual(aCameraID);
}

void TyufVideoServerControl::CameraVideoServerLogMessage(const QString& aText)
{
    FVideoServerLog.AddText(aText);
}

void TyufVideoServerControl::CameraPTZSpeed(std::uint8_t aCameraIndex, std::int32_t aPan, std::int32_t aTilt,
                                            std::int32_t aZoom)
{
    FSwitchboard.CameraPTZSpeed(aCameraIndex, aPan, aTilt, aZoom);
}

} // namespace yuf
