#include "server/controller/BallTrackingControl.h"

#include "outputs/liveserver/JEPServer.h"
#include "shared/config/BallTrackingServer.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"

#include <QFileInfo>

namespace yuf {

TyufBallTrackingControl::TyufBallTrackingControl(const TyufServerConfig& aConfig,
                                                 const std::unique_ptr<IyufBallTrackingClient>& aClient,
                                                 const std::unique_ptr<TyufJEPServer>& aServer, IClock* aClock,
                                                 QObject* parent)
    : QObject(parent), FConfig(aConfig), FClient(aClient), FServer(aServer),
      FLog(QStringLiteral("BallTracking Log"), aClock)
{
}

// ---- the operator ----------------------------------------------------------------------------------

void TyufBallTrackingControl::RefreshBallTrackingServers(std::int32_t aPitchID)
{
    FGroup.ServerItems.clear();
    FGroup.ServerValues.clear();
    FGroup.ServerIndex = -1;
    const TyufFieldSettings* field = FConfig.GetFieldSettings(aPitchID);
    if (!field) {
        FGroup.Visible = false;
        emit changed();
        return;
    }
    for (std::int32_t i = 0; i < field->EnabledBTSIDCount(); ++i) {
        const std::int32_t id = field->EnabledBTSID(i);
        if (const TyufBallTrackingServer* server = FConfig.BallTrackingServerByID(id)) {
            FGroup.ServerItems << server->Description();
            FGroup.ServerValues.push_back(id);
        }
    }
    FGroup.Visible = field->BallTrackingEnabled();
    if (FGroup.ServerItems.size() == 1)
        SelectBallTrackingServer(0);
    emit changed();
}

void TyufBallTrackingControl::SelectBallTrackingServer(int anIndex)
{
    if (anIndex < 0 || anIndex >= FGroup.ServerItems.size())
        return;
    FGroup.ServerIndex = anIndex;
    if (FClient)
        FClient->ChangeSettings(FConfig.BallTrackingServerByID(FGroup.ServerValues[static_cast<std::size_t>(anIndex)]));
    emit changed();
}

void TyufBallTrackingControl::SelectBallTrackingPreset(int anIndex)
{
    if (anIndex < 0 || anIndex >= FGroup.PresetItems.size() || !FClient)
        return;
    FGroup.PresetIndex = anIndex;
    FClient->RequestPresetSelect(FGroup.PresetItems[anIndex]);
    FClient->RequestStatus();
    emit changed();
}

void TyufBallTrackingControl::BallTrackingStartStop()
{
    if (!FClient)
        return;
    if (FGroup.StopShown)
        FClient->StopServer();
    else
        FClient->RequestStart(0, 0, 0, 0);
    FGroup.StopShown = !FGroup.StopShown;
    FClient->RequestStatus();
    emit changed();
}

void TyufBallTrackingControl::BallTrackingVideoRecStartStop()
{
    if (!FClient)
        return;
    if (FGroup.VideoStopShown)
        FClient->RequestVideoRecordingStop();
    else
        FClient->RequestVideoRecordingStart();
    FGroup.VideoStopShown = !FGroup.VideoStopShown;
    FClient->RequestStatus();
    emit changed();
}

QString TyufBallTrackingControl::BallTrackingPostProcessDirectory() const
{
    return FClient ? FClient->PostProcessDirectory() : QString();
}

void TyufBallTrackingControl::TestProcessingFile(const QString& aFileName)
{
    if (FClient && !aFileName.isEmpty())
        FClient->ProcessBallTrackingFileTest(QFileInfo(aFileName).completeBaseName());
}

// ---- IyufBallTrackingCallbacks -----------------------------------------------------------------

void TyufBallTrackingControl::BallTrackingserverStateChange(TSocketState aState)
{
    switch (aState) {
    case wsInvalidState:
        FGroup.Image = 4;
        break;
    case wsConnecting:
        FGroup.Image = 3;
        break;
    case wsClosed:
        FGroup.Image = 2;
        break;
    case wsOpened:
    case wsBound:
    case wsSocksConnected:
    case wsConnected:
    case wsAccepting:
    case wsListening:
        FGroup.Image = 1;
        break;
    default:
        return;
    }
    emit changed();
}

void TyufBallTrackingControl::BallTrackingServerLogMessage(const QString& aText)
{
    FLog.AddText(aText);
}

void TyufBallTrackingControl::BallTrackingServerListOfPresets(const QStringList& aPresets)
{
    FGroup.PresetItems = aPresets;
    FGroup.PresetIndex = -1;
    emit changed();
}

void TyufBallTrackingControl::BallTrackingStatusString(const QString& aStatus)
{
    FGroup.StatusText = aStatus;
    emit changed();
}

void TyufBallTrackingControl::BallTrackingCurrentPreset(const QString& aPreset)
{
    const int shown = FGroup.PresetIndex;
    if (shown >= 0 && shown < FGroup.PresetItems.size() && FGroup.PresetItems[shown] == aPreset)
        return;
    const int index = static_cast<int>(FGroup.PresetItems.indexOf(aPreset));
    if (index < 0)
        return;
    // Shown only: the server named it, so nothing goes back to it.
    FGroup.PresetIndex = index;
    emit changed();
}

void TyufBallTrackingControl::BallTrackingMeasuring(bool aMeasuring)
{
    FGroup.SelectorsEnabled = !aMeasuring;
    FGroup.StopShown = aMeasuring;
    emit changed();
}

void TyufBallTrackingControl::BallTrackingPostProcessedFile(const QString& aFileName)
{
    FLog.AddText(QStringLiteral("Main.BallTrackingPostProcessedFile: ") + aFileName);
    if (FServer)
        FServer->BallTrackingPostFilePostProcessed(aFileName);
}

} // namespace yuf
