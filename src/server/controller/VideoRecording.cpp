// The cameras' recordings beside a session: the start of a recording (which cameras, under which
// file names), the recording server's answers, which become the panels' and the compilation's
// recording state, and the watcher of the recording files.

#include "server/controller/VideoRecording.h"

#include "outputs/liveserver/JEPServer.h"
#include "server/controller/VideoPrograms.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/log/LogWindowModel.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/Clock.h"
#include "video/recordingserver/RecordingServerMessages.h"

#include <algorithm>

namespace yuf {

namespace {

// Camera ids of 1000 and above are the compilation's second recorder of camera id - 1000.
constexpr std::int32_t cCompilationCameraID = 1000;

// The file-name part of a path of the server's system ("\" or "/" separated).
QString fileNamePart(const QString& aPath)
{
    // lastIndexOf gives -1 when a separator is absent, so max picks whichever separator comes
    // last, even in a path that mixes both. With neither present, cut is -1 and mid(0) returns the
    // whole name; a path ending in a separator gives an empty name.
    const qsizetype cut = std::max(aPath.lastIndexOf(QLatin1Char('\\')), aPath.lastIndexOf(QLatin1Char('/')));
    return aPath.mid(cut + 1);
}

// The first panel of that camera index, or null.
IyufCameraPanel* panelOf(const TyufCameraPanels& aPanels, std::int32_t anIndex)
{
    // Compares the panel's own CameraIndex, not its position in the list, so the order of the
    // panels doesn't matter.
    for (const auto& panel : aPanels)
        if (panel->CameraIndex() == anIndex)
            return panel.get();
    // Null is an ordinary result: the recording server may report an id that no panel has, and the
    // callbacks below skip such an entry.
    return nullptr;
}

} // namespace

// The server, client and compilation are kept as references to their owner's unique_ptr slots, not
// as plain pointers. An object put into a slot later is therefore seen here without further
// wiring, but the slots have to outlive this object.
TyufVideoRecording::TyufVideoRecording(const Wiring& aWiring, QObject* parent)
    : QObject(parent), FServerConfig(aWiring.Config), FClock(aWiring.Clock), FCameras(aWiring.Cameras),
      FServer(aWiring.Server), FRecordingServer(aWiring.RecordingServer), FVideoCompilation(aWiring.VideoCompilation),
      FVideoServerLog(aWiring.VideoServerLog), FServerLog(aWiring.ServerLog)
{
    FVideoRecordingTimer.setInterval(cVideoRecordingMs);
    // The recording file watcher looks after 2 s first and every 10 s from then on.
    FVideoRecordingTimer.setSingleShot(true);
    // As a single shot the timer never repeats by itself: each tick decides at its end, from
    // FVideoRecordingPolling and FClosed, whether to start it again.
    connect(&FVideoRecordingTimer, &QTimer::timeout, this, &TyufVideoRecording::onVideoRecordingTimer);
}

QString TyufVideoRecording::CameraRecordingFileName(const QDateTime& aStart, std::int32_t aCameraIndex)
{
    // The index counts from 0 and the name from 1, so index 2 ends in "_dome3.mp4". The time has a
    // resolution of one second: two starts of a camera within the same second get the same name.
    return aStart.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("_dome%1.mp4").arg(aCameraIndex + 1);
}

// ---- the session's recording ---------------------------------------------------------------------

void TyufVideoRecording::StartCameraRecordings()
{
    const bool videoRecording = FServerConfig.VideoRecording();
    if (FServerConfig.UseVideoRecordingServer()) {
        if (videoRecording)
            StartRecServerRecoding();
    } else {
        // Taken once before the loop, so that the files of all cameras carry the same time even if
        // starting the panels takes a while.
        const QDateTime start = FClock.now();
        for (const auto& panel : FCameras) {
            // Done for panels out of use too, and also when video recording is off, so that no
            // file name or size of an earlier session stays behind.
            panel->ResetRecordingState();
            if (videoRecording && panel->InUse())
                panel->StartRecording(CameraRecordingFileName(start, panel->CameraIndex()));
        }
    }
    // The watcher runs even with video recording off, because the dome-control program may then be
    // the one that records. The short first interval holds for one tick only;
    // onVideoRecordingTimer puts the long one back.
    FVideoRecordingTimer.setInterval(cFirstRecordingPollMs);
    FVideoRecordingPolling = true;
    FVideoRecordingTimer.start();
}

// Which recorders are told to stop depends on the configuration at this moment, not on the one the
// recording was started with.
void TyufVideoRecording::StopCameraRecordings()
{
    if (FServerConfig.VideoRecording()) {
        if (FServerConfig.UseVideoRecordingServer()) {
            FRecordingServer->StopRecording();
        } else {
            for (const auto& panel : FCameras)
                panel->StopRecording();
        }
    }
    // The flag has to be cleared as well as the timer stopped: a tick that is still under way
    // would otherwise start the timer again at its end.
    FVideoRecordingPolling = false;
    FVideoRecordingTimer.stop();
    // Comes after the stop calls and regardless of the configuration, since the watcher also fills
    // in the panels when the dome-control program records.
    for (const auto& panel : FCameras)
        panel->ResetRecordingState();
}

void TyufVideoRecording::StopWatcher()
{
    // Touches the watcher only: recorders keep running and the panels keep their state, unlike in
    // StopCameraRecordings.
    FVideoRecordingPolling = false;
    FVideoRecordingTimer.stop();
}

void TyufVideoRecording::onVideoRecordingTimer()
{
    FVideoRecordingTimer.stop();
    // From the first tick on this replaces the 2000 ms of StartCameraRecordings by 10000 ms.
    FVideoRecordingTimer.setInterval(cVideoRecordingMs);
    // The trailing delimiter lets a bare file name be appended directly further down.
    const QString videoDir = cfg::IncludeTrailingPathDelimiter(FServerConfig.GetVideoDir());
    // An exception is logged and goes no further, so it doesn't reach Qt's event loop, and the
    // restart at the end still happens: one failed look doesn't end the watching.
    try {
        if (FServer && FServer->Recording()) {
            // With video recording on, the files come from the panels or the recording server, so
            // the folder is searched only when the dome-control program does the recording.
            if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.VideoRecording()) {
                // The session's start is the only link to these files: their names are matched
                // against it to the minute.
                const QDateTime start = DateTimeFromDays(FRecordingStartedAt);
                for (const TyufDomeRecordingFile& file : FindDomeRecordingFiles(videoDir, start)) {
                    // A file whose camera number fits no panel is passed over.
                    if (IyufCameraPanel* panel = FCameras.Camera(file.CameraIndex)) {
                        panel->SetRecordingFilename(file.FileName);
                        panel->SetRecordingFilesize(file.Size);
                    }
                }
            }
            // This only asks; names, sizes and delays reach the panels in
            // RecordingServerGetRecorderStatus.
            if (FServerConfig.VideoRecording() && FServerConfig.UseVideoRecordingServer() && FRecordingServer->Connected())
                FRecordingServer->GetRecorderStatus();
        } else {
            for (const auto& panel : FCameras) {
                if (!panel->InUse())
                    continue;
                // The panel holds a name without folder, hence the join with videoDir. The loop
                // ends after the first panel in use.
                panel->SetRecordingFilesize(FileSize(videoDir + panel->RecordingFilename()));
                break;
            }
        }
    } catch (const std::exception& e) {
        FServerLog.AddText(QStringLiteral("Video recording timer: %1").arg(QString::fromUtf8(e.what())));
    }
    // Counted from the end of this look, so a slow folder search pushes the next tick back.
    if (FVideoRecordingPolling && !FClosed)
        FVideoRecordingTimer.start();
}

// ---- the recording server ------------------------------------------------------------------------

void TyufVideoRecording::StartRecServerRecoding()
{
    if (!FServerConfig.VideoRecording())
        return;
    // The client keeps its camera list between starts; without clearing it, a second start in the
    // same session would register the cameras again.
    FRecordingServer->ClearCameras();
    if (FServerConfig.RecordingServerUNCMount())
        FRecordingServer->AddNetworkDriveMount(FServerConfig.RecordingServerUNCPath(),
                                               FServerConfig.RecordingServerUNCUsername(),
                                               FServerConfig.RecordingServerUNCPassword());
    const QDateTime now = FClock.now();
    // A recording started later from the menu still carries the session's start in its file names;
    // the clock is used only while no start is set.
    const QDateTime start = FRecordingStartedAt != 0 ? DateTimeFromDays(FRecordingStartedAt) : now;
    const QString base = start.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("_dome");
    // Gives null when the configuration holds another kind of camera settings; the loop then
    // registers no camera.
    auto* settings = dynamic_cast<TyufCamerasSettings*>(FServerConfig.Cameras());
    for (const auto& panel : FCameras) {
        const int index = panel->CameraIndex();
        // The panel's index is also the index into the settings, so a panel beyond the configured
        // cameras has to be skipped before Camera(index) is called.
        if (!panel->InUse() || !settings || index >= settings->Count())
            continue;
        // Milliseconds since midnight, the same measure the compilation gets below.
        panel->SetRecordingInitiatedAt(FClock.now().time().msecsSinceStartOfDay());
        const TyufCameraSetting& setting = settings->Camera(index);
        FRecordingServer->AddCamera(setting).Filename = base + QString::number(index + 1);
        // The second recorder needs all three: automatic selection switched on, a panel that can
        // follow automatically, and a compilation that uses this camera.
        if (FServerConfig.AutoSelectFollowing() && panel->AutoFollowPossible() && FVideoCompilation->CameraInUse(index)) {
            TyufCameraObject& second = FRecordingServer->AddCamera(setting);
            // The shift lets the callbacks tell both recorders of a camera apart. Index 2 gets id
            // 1002 and a name ending in "_dome1003", next to "_dome3" of its first recorder.
            second.ID = index + cCompilationCameraID;
            second.Filename = base + QString::number(index + 1001);
            second.SetRecordingPath(FServerConfig.RecordingServerRecordingDir());
            second.StreamIndex = 1;
            FVideoCompilation->CameraStartRecording(index, FClock.now().time().msecsSinceStartOfDay());
        }
    }
    // Sent once, after the loop, so that the server starts all registered cameras together.
    FRecordingServer->StartRecording();
}

void TyufVideoRecording::RecordingServerConnected(IyufRecordingServerInterface*)
{
    FVideoServerLog.AddText(QStringLiteral("recording server connected"));
}

void TyufVideoRecording::RecordingServerClosed(IyufRecordingServerInterface*)
{
    FVideoServerLog.AddText(QStringLiteral("recording server disconnected"));
}

void TyufVideoRecording::RecordingServerException(IyufRecordingServerInterface*, const QString& aMessage)
{
    FVideoServerLog.AddText(QStringLiteral("recording server exception: ") + aMessage);
}

void TyufVideoRecording::RecordingServerGetVersion(IyufRecordingServerInterface*, bool, const QString& aVersion)
{
    FVideoServerLog.AddText(QStringLiteral("recording server version: ") + aVersion);
}

void TyufVideoRecording::RecordingServerStartRecording(IyufRecordingServerInterface*, bool aSucceeded,
                                                     const TyufRecorderEntries& aRecorders)
{
    // On failure the entries are not looked at, and panels and compilation keep the state they
    // had.
    if (!aSucceeded) {
        FVideoServerLog.AddText(QStringLiteral("start video recording failed"));
        return;
    }
    FVideoServerLog.AddText(QStringLiteral("video recording started"));
    for (const TyufRecorderEntryObject& r : aRecorders) {
        FVideoServerLog.AddText(QStringLiteral("start recording camera offset: %1 ms").arg(r.StartDelay));
        FVideoServerLog.AddText(r.GetStatusMessage());
        if (r.CameraID >= cCompilationCameraID) {
            // Id 1002, for example, goes to the compilation as camera 2.
            FVideoCompilation->CameraStartedRecording(r.CameraID - cCompilationCameraID, r.Filename, r.RecorderID);
        } else if (IyufCameraPanel* panel = panelOf(FCameras, r.CameraID)) {
            // The server reports a path of its own system; the panel keeps only the name, which
            // the watcher later joins to the local video folder.
            panel->SetRecordingFilename(fileNamePart(r.Filename));
            panel->SetRecordingFilesize(r.Size);
        }
    }
}

void TyufVideoRecording::RecordingServerStopRecording(IyufRecordingServerInterface*, bool aSucceeded,
                                                    const TyufRecorderEntries& aRecorders)
{
    if (!aSucceeded) {
        FVideoServerLog.AddText(QStringLiteral("stop video recording failed"));
        return;
    }
    FVideoServerLog.AddText(QStringLiteral("video recording stopped"));
    for (const TyufRecorderEntryObject& r : aRecorders) {
        if (r.CameraID >= cCompilationCameraID) {
            FVideoCompilation->CameraStoppedRecording(r.CameraID - cCompilationCameraID);
        } else if (IyufCameraPanel* panel = panelOf(FCameras, r.CameraID)) {
            // The size reported with the stop is the last one the panel gets from this recording.
            // Only cameras listed in the answer are marked as no longer recording.
            panel->SetRecordingFilesize(r.Size);
            panel->SetRecording(false);
        }
    }
}

void TyufVideoRecording::RecordingServerGetRecorderStatus(IyufRecordingServerInterface*, bool,
                                                        const TyufRecorderEntries& aRecorders)
{
    for (const TyufRecorderEntryObject& r : aRecorders) {
        if (r.CameraID >= cCompilationCameraID) {
            // The compilation takes only the start delay; name and recorder id were handed over
            // when the recording started.
            FVideoCompilation->CameraRecordingStatus(r.CameraID - cCompilationCameraID, r.StartDelay);
            continue;
        }
        IyufCameraPanel* panel = panelOf(FCameras, r.CameraID);
        if (!panel)
            continue;
        panel->SetRecordingFilename(fileNamePart(r.Filename));
        panel->SetRecordingFilesize(r.Size);
        panel->SetRecordingStartDelayInMS(r.StartDelay);
        // Done once per recording. While the live server has no position timestamp yet (0), the
        // panel stays unset and the next status answer, about 10 s later, tries again.
        if (!panel->RecordingJEPTimeSet() && FServer && FServer->TimestampLastPositionMS() != 0)
            panel->RecordingJEPTimeAtTimeStamp(FServer->TimestampLastPositionMS(), FServer->LastTimestampReceived());
    }
}

void TyufVideoRecording::RecordingServerStateChanged(TSocketState aState)
{
    // The queued call runs in this object's thread, whichever thread reports the change. The state
    // is captured by value because the caller has returned by then, and Qt drops the call if this
    // object is destroyed first.
    QMetaObject::invokeMethod(this, [this, aState] { emit serverStateChanged(aState); }, Qt::QueuedConnection);
}

// ---- IyufLiveVideoCompilationCallback ------------------------------------------------------------

void TyufVideoRecording::LiveVideoLogMessage(const QString& aText)
{
    FVideoServerLog.AddText(aText);
}

} // namespace yuf
