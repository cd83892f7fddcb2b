// The main window's side of the outside recording server: the start of a recording (which cameras,
// under which file names) and the answers, which become the panels' and the compilation's
// recording state. Every line goes to the video-server log.
#include "server/controller/ServerController.h"

#include "outputs/liveserver/JEPServer.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "video/recordingserver/RecordingServerMessages.h"

#include <algorithm>

namespace yuf {

namespace {

// Camera ids of 1000 and above are the compilation's second recorder of camera id - 1000.
constexpr std::int32_t cCompilationCameraID = 1000;

// The file-name part of a path of the server's system ("\" or "/" separated).
QString fileNamePart(const QString& aPath)
{
    // lastIndexOf gives -1 for an absent separator, so the larger value is the last separator of
    // either kind. For "D:\rec\a.mp4" the cut is 6 and the result "a.mp4"; without a separator the
    // cut is -1 and the whole text is returned.
    const qsizetype cut = std::max(aPath.lastIndexOf(QLatin1Char('\\')), aPath.lastIndexOf(QLatin1Char('/')));
    return aPath.mid(cut + 1);
}

// The first panel of that camera index, or null.
IyufCameraPanel* panelOf(const TyufCameraPanels& aPanels, std::int32_t anIndex)
{
    for (const auto& panel : aPanels)
        if (panel->CameraIndex() == anIndex)
            return panel.get();
    // The ids come from the recording server's answers and may match no panel, so callers test for
    // null and skip such an entry.
    return nullptr;
}

} // namespace

// Fills the recording server's camera list and then gives one start for the whole list. The
// outcome arrives later in RecordingServerStartRecording, which uses the camera id of each entry
// to find the panel or the compilation camera it belongs to.
void ServerController::StartRecServerRecoding()
{
    if (!FServerConfig.VideoRecording())
        return;
    // The list is built anew for each start, so a camera taken out of use since the last recording
    // is not carried over.
    FRecordingServer->ClearCameras();
    if (FServerConfig.RecordingServerUNCMount())
        FRecordingServer->AddNetworkDriveMount(FServerConfig.RecordingServerUNCPath(),
                                               FServerConfig.RecordingServerUNCUsername(),
                                               FServerConfig.RecordingServerUNCPassword());
    const QDateTime now = FClock->now();
    // A stored start of 0 means that none is set, and the current time is used instead. The base
    // name is made once, before the loop, so the files of one recording share the same time stamp.
    const QDateTime start = FRecordingStartedAt != 0 ? DateTimeFromDays(FRecordingStartedAt) : now;
    const QString base = start.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("_dome");
    // The cast gives null when the settings are of another type, and the loop then adds no camera.
    auto* settings = dynamic_cast<TyufCamerasSettings*>(FServerConfig.Cameras());
    for (const auto& panel : FCameras) {
        const int index = panel->CameraIndex();
        // The panel's index also selects its setting, so an index past the end is skipped: with
        // four settings, index 4 has none.
        if (!panel->InUse() || !settings || index >= settings->Count())
            continue;
        // Milliseconds since midnight, so the value starts again from 0 each day; one minute past
        // midnight is 60000.
        panel->SetRecordingInitiatedAt(FClock->now().time().msecsSinceStartOfDay());
        const TyufCameraSetting& setting = settings->Camera(index);
        // Indexes count from 0 and file names from 1: the camera at index 2 gets a name ending in
        // "_dome3".
        FRecordingServer->AddCamera(setting).Filename = base + QString::number(index + 1);
        // A second recording of the same camera is added only when automatic following is on, the
        // panel supports it and the compilation uses this camera.
        if (FServerConfig.AutoSelectFollowing() && panel->AutoFollowPossible() && FVideoCompilation->CameraInUse(index)) {
            TyufCameraObject& second = FRecordingServer->AddCamera(setting);
            // The offset keeps the two recordings of one camera apart in the answers. Index 2
            // gives id 1002 and a name ending in "_dome1003"; the handlers below subtract the
            // offset to get back to 2. This works only while ordinary camera ids stay below the
            // offset.
            second.ID = index + cCompilationCameraID;
            second.Filename = base + QString::number(index + 1001);
            second.SetRecordingPath(FServerConfig.RecordingServerRecordingDir());
            second.StreamIndex = 1;
            FVideoCompilation->CameraStartRecording(index, FClock->now().time().msecsSinceStartOfDay());
        }
    }
    FRecordingServer->StartRecording();
}

void ServerController::RecordingServerConnected(IyufRecordingServerInterface*)
{
    // Connection events, exceptions and the version only leave a line in the log; the recording
    // state of the panels is not touched by them.
    logWindow(FVideoServerLog.get(), QStringLiteral("recording server connected"));
}

void ServerController::RecordingServerClosed(IyufRecordingServerInterface*)
{
    logWindow(FVideoServerLog.get(), QStringLiteral("recording server disconnected"));
}

void ServerController::RecordingServerException(IyufRecordingServerInterface*, const QString& aMessage)
{
    logWindow(FVideoServerLog.get(), QStringLiteral("recording server exception: ") + aMessage);
}

void ServerController::RecordingServerGetVersion(IyufRecordingServerInterface*, bool, const QString& aVersion)
{
    logWindow(FVideoServerLog.get(), QStringLiteral("recording server version: ") + aVersion);
}

void ServerController::RecordingServerStartRecording(IyufRecordingServerInterface*, bool aSucceeded,
                                                     const TyufRecorderEntries& aRecorders)
{
    // A failed start returns before the entries are read, so panels and compilation keep what they
    // had.
    if (!aSucceeded) {
        logWindow(FVideoServerLog.get(), QStringLiteral("start video recording failed"));
        return;
    }
    logWindow(FVideoServerLog.get(), QStringLiteral("video recording started"));
    for (const TyufRecorderEntryObject& r : aRecorders) {
        logWindow(FVideoServerLog.get(), QStringLiteral("start recording camera offset: %1 ms").arg(r.StartDelay));
        logWindow(FVideoServerLog.get(), r.GetStatusMessage());
        // The id must be tested against the offset first, because an id such as 1002 would be
        // looked up as a panel index otherwise. The compilation gets the file name as the server
        // reports it, while a panel gets only the part after the last separator.
        if (r.CameraID >= cCompilationCameraID) {
            FVideoCompilation->CameraStartedRecording(r.CameraID - cCompilationCameraID, r.Filename, r.RecorderID);
        } else if (IyufCameraPanel* panel = panelOf(FCameras, r.CameraID)) {
            panel->SetRecordingFilename(fileNamePart(r.Filename));
            panel->SetRecordingFilesize(r.Size);
        }
    }
}

void ServerController::RecordingServerStopRecording(IyufRecordingServerInterface*, bool aSucceeded,
                                                    const TyufRecorderEntries& aRecorders)
{
    // After a failed stop the panels are not marked as stopped, since their recorders may still be
    // running.
    if (!aSucceeded) {
        logWindow(FVideoServerLog.get(), QStringLiteral("stop video recording failed"));
        return;
    }
    logWindow(FVideoServerLog.get(), QStringLiteral("video recording stopped"));
    for (const TyufRecorderEntryObject& r : aRecorders) {
        if (r.CameraID >= cCompilationCameraID) {
            FVideoCompilation->CameraStoppedRecording(r.CameraID - cCompilationCameraID);
        } else if (IyufCameraPanel* panel = panelOf(FCameras, r.CameraID)) {
            // The size in the stop answer replaces the one from the last status.
            panel->SetRecordingFilesize(r.Size);
            panel->SetRecording(false);
        }
    }
}

void ServerController::RecordingServerGetRecorderStatus(IyufRecordingServerInterface*, bool,
                                                        const TyufRecorderEntries& aRecorders)
{
    for (const TyufRecorderEntryObject& r : aRecorders) {
        if (r.CameraID >= cCompilationCameraID) {
            FVideoCompilation->CameraRecordingStatus(r.CameraID - cCompilationCameraID, r.StartDelay);
            continue;
        }
        IyufCameraPanel* panel = panelOf(FCameras, r.CameraID);
        if (!panel)
            continue;
        panel->SetRecordingFilename(fileNamePart(r.Filename));
        panel->SetRecordingFilesize(r.Size);
        panel->SetRecordingStartDelayInMS(r.StartDelay);
        // The link between the recording and the position time is made once: as soon as the panel
        // has it, later statuses leave it alone. A last position time of 0 counts as no position
        // yet, so the next status tries again.
        if (!panel->RecordingJEPTimeSet() && FServer && FServer->TimestampLastPositionMS() != 0)
            panel->RecordingJEPTimeAtTimeStamp(FServer->TimestampLastPositionMS(), FServer->LastTimestampReceived());
    }
}

} // namespace yuf
