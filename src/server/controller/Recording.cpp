// Around a recording: the record button and the start and stop the web interface asks for, what
// follows the live server's report that a recording started or stopped (the cameras' recordings,
// the video server, ball tracking, the measurement data log and the status), the forced stop of
// the camera recordings and the removal of old files after a measurement.

#include "server/controller/ServerController.h"

#include "database/prepare/PrepareRecordings.h"
#include "shared/config/ServerConfig.h"
#include "shared/system/FileUtils.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "shared/db/Query.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace yuf {

namespace {

constexpr std::int32_t cJEPFileDays = 2;
constexpr std::int32_t cVideoFileDays = 7;

} // namespace

// ---- starting and stopping -------------------------------------------------------------------------

void ServerController::btnRecordClick()
{
    FState.MeasurementButtonsEnabled = false;
    changed();
    try {
        if (FServer && FServer->Recording())
            StopRecording();
        else
            StartRecording(FState.PreparationSelectorValue, 0);
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("btnRecordClick: %1").arg(QString::fromUtf8(e.what())));
    }
    FState.MeasurementButtonsEnabled = true;
    changed();
}

QString ServerController::StartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin)
{
    if (!FServer)
        return tx("Preparation not found");
    std::int32_t pitch = 0;
    {
        TyufdbPrepareRecordings table(Database(dbctClient));
        const TyufPrepareRecording* preparation = table.OpenPrc(aPrepID);
        if (!preparation)
            return tx("Preparation not found");
        pitch = preparation->PitchID();
    }
    if (FMeasurementStatus == imsActivated && FSelectedFieldID == pitch && FSelectedPreparationID == aPrepID) {
        FServer->StartRecording(aDurationInMin, false);
        return {};
    }
    // The pitch is selected after this call has returned; the recording starts once the set-up
    // has ended (not at all when it was refused).
    QMetaObject::invokeMethod(
        this,
        [this, pitch, aPrepID, aDurationInMin] {
            const QString error = SetSelectedField(pitch, aPrepID, true, [this, aDurationInMin] {
                FManualActivated = false;
                if (FServer)
                    FServer->StartRecording(aDurationInMin, false);
            });
            if (!error.isEmpty())
                LogServerMessage(QStringLiteral("WebInterfaceStartRecording: not started: %1").arg(error));
        },
        Qt::QueuedConnection);
    return {};
}

void ServerController::StopRecording()
{
    if (FServer)
        FServer->StopRecording();
    if (!FManualActivated)
        DeactivateMeasurement();
}

void ServerController::ServerRecordingStarted(bool started)
{
    const bool videoRecording = FServerConfig.VideoRecording();
    if (started) {
        FVideoRecording->SetRecordingStartedAt(DaysFromDateTime(FClock->now()));
        SetFMeasurementStatus(imsRecording);
        FVideoRecording->StartCameraRecordings();
        if (FServerConfig.JEPStoreDataLog())
            FMeasurementControl->StartDataLogging();
    } else {
        FVideoRecording->SetRecordingStartedAt(0);
        if (FServerConfig.JEPStoreDataLog())
            FMeasurementControl->StopDataLogging();
        FVideoRecording->StopCameraRecordings();
        if ((FServer && FServer->NumberClientsLiveData() > 0) || FManualActivated) {
            SetFMeasurementStatus(imsActivated);
        } else {
            SetFMeasurementStatus(imsIdle);
            FMeasurementControl->StopMeasurement();
        }
    }
    if (FVideoClient && !videoRecording) {
        if (started)
            FVideoClient->StartRecording();
        else
            FVideoClient->StopRecording();
    }
    if (FBallTrackingClient) {
        if (started) {
            FBallTrackingClient->RequestBallRecordingStart();
            if (FServer && FServer->BallTrackingVideoRecording())
                FBallTrackingClient->RequestVideoRecordingStart();
        } else {
            FBallTrackingClient->RequestBallRecordingStop();
            FBallTrackingClient->RequestVideoRecordingStop();
        }
    }
    if (FServer)
        FServer->SendMeasurementState(FMeasurementStatus, FServer->RemainingRecordingTimeInMS());
}

void ServerController::Forcestoprecording1Click()
{
    if (!UserInteraction().Confirm(tx("This will reboot all camera's and takes about 30 seconds to complete")))
        return;
    for (const auto& panel : FCameras)
        panel->Reboot();
}

// ---- old files -----------------------------------------------------------------------------------------

void ServerController::CleanUpfiles()
{
    if (FServerConfig.CleanupJEPFiles()) {
        CleanDirectory(FServerConfig.JEPSavePath(), QStringLiteral("*.jep"), cJEPFileDays);
        CleanDirectory(FServerConfig.JEPSavePath(), QStringLiteral("*.log"), cJEPFileDays);
    }
    if (FServerConfig.CleanupVideo())
        CleanDirectory(FServerConfig.GetVideoDir(), QStringLiteral("*.mp4"), cVideoFileDays);
}

void ServerController::CleanDirectory(const QString& aFolder, const QString& aFilter, std::int32_t aDays)
{
    // Only a configured folder is cleaned: an empty or relative setting would name the working
    // folder or one below it.
    if (aFolder.isEmpty() || QDir::isRelativePath(aFolder) || !QFileInfo(aFolder).isDir())
        return;
    const QDateTime limit(FClock->now().date().addDays(-aDays), QTime(0, 0));
    QDirIterator files(aFolder, {aFilter}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.isSymLink() || !file.isFile() || file.lastModified() >= limit)
            continue;
        const QString name = file.absoluteFilePath();
        if (DeleteFileRB(name))
            LogServerMessage(QStringLiteral("CleanDirectory - Deleted: ") + name);
        else
            LogServerMessage(QStringLiteral("CleanDirectory - not moved to the trash: ") + name);
    }
}

} // namespace yuf
