// Measurement activation: the status and what it shows, a client's request, the readiness check
// and its watchdog, the measurement-system and server connection states, deactivation and the
// prepared-recording selector.

#include "server/controller/ServerController.h"

#include "database/prepare/PrepareRecordings.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

namespace yuf {

namespace {

constexpr std::int32_t cActivationChecks = 30;

// The video-server image of a socket state.
std::int32_t videoServerImage(TSocketState state)
{
    switch (state) {
    case wsInvalidState:
        return 4;
    case wsConnecting:
        return 3;
    case wsClosed:
        return 2;
    case wsDnsLookup:
        return 0;
    default:
        return 1;
    }
}

} // namespace

// ---- the status ----------------------------------------------------------------------------------

void ServerController::SetFMeasurementStatus(TyufMeasurementStatus aStatus)
{
    FMeasurementStatus = aStatus;
    if (FServer)
        FServer->SendMeasurementState(aStatus, FServer->RemainingRecordingTimeInMS());
    if (aStatus > imsInitializing)
        return; // the statuses only clients are told change nothing on screen
    FState.ActivateVisible = aStatus == imsNone || aStatus == imsIdle;
    FState.DeactivateVisible = !FState.ActivateVisible;
    if (FState.ActivateVisible)
        FState.MeasurementStatusText = tx("Measurement selection not activated");
    FState.MeasurementErrorText.clear();
    FState.SelectorsEnabled = FState.ActivateVisible;
    FState.RecordButtonText = aStatus == imsRecording ? tx("Stop Rec") : tx("Start Rec");
    changed();
}

// ---- a client's request --------------------------------------------------------------------------

void ServerController::ActivateMeasurement(std::int32_t pitchId, std::int32_t preparationId)
{
    FRequestedFieldID = pitchId;
    FRequestedPreparationID = preparationId;
    // The live server is handling the client's datagram: the activation runs after it.
    QMetaObject::invokeMethod(this, [this] { UMClientMessageReceived(1); }, Qt::QueuedConnection);
}

void ServerController::UMClientMessageReceived(std::int32_t aParam)
{
    if (aParam != 1 || FDestroyed || !FServer)
        return;
    RefreshPrepareRecording(FRequestedFieldID);
    if (FMeasurementStatus == imsActivated || FMeasurementStatus == imsRecording) {
        FServer->SendActivateMeasurementState(FMeasurementStatus);
        return;
    }
    FMeasurementActivationTimer->Tag = cActivationChecks;
    SetFMeasurementStatus(imsInitializing);
    FNumberMissedPackages = 0;
    if (FServerConfig.FieldSelectionRequired() && !FServer->Recording() && FServer->NumberClientsLiveData() == 0
        && !FManualActivated)
        SetSelectedField(FRequestedFieldID, FRequestedPreparationID, true);
    CheckAllSystemsRunning();
    FMeasurementActivationTimer->SetEnabled(FMeasurementStatus == imsInitializing);
}

// ---- readiness -----------------------------------------------------------------------------------

bool ServerController::cameraInMeasurement() const
{
    return FCameraStateObject && FCameraStateObject->Count() > 0;
}

bool ServerController::systemsRunning() const
{
    // A set-up that still waits has not started everything yet.
    if (FSetupPending)
        return false;
    const bool camera = cameraInMeasurement();
    const bool video = !FServerConfig.RaduZidivirEnabled() || FServerConfig.VideoRecording() || !camera
                       || FVideoState == wsConnected;
    const bool measurement = !FServerConfig.EnableRemoteControl() || FJEPState == startRunning;
    const bool recordingServer = !(FServerConfig.VideoRecording() && FServerConfig.UseVideoRecordingServer() && camera)
                                 || (FRecordingServer && FRecordingServer->Connected());
    return video && measurement && recordingServer;
}

void ServerController::CheckAllSystemsRunning()
{
    if (FMeasurementStatus != imsInitializing || !systemsRunning())
        return;
    FMeasurementActivationTimer->SetEnabled(false);
    SetFMeasurementStatus(imsActivated);
    if (FServer)
        FServer->SendActivateMeasurementState(imsActivated);
}

void ServerController::onMeasurementActivationTimer()
{
    CheckAllSystemsRunning();
    if (FMeasurementStatus != imsInitializing || !FMeasurementActivationTimer->Enabled() || !FServer)
        return;
    const std::int32_t left = FMeasurementActivationTimer->Tag;
    const bool remote = FServerConfig.EnableRemoteControl();
    const bool videoServer = FServerConfig.RaduZidivirEnabled();
    const bool recordingServer = FServerConfig.UseVideoRecordingServer();
    const bool videoRecording = FServerConfig.VideoRecording();
    const bool videoConnected = FVideoClient && FVideoClient->Connected();
    const bool recordingConnected = FRecordingServer && FRecordingServer->Connected();
    if (left <= 0) {
        FMeasurementActivationTimer->SetEnabled(false);
        if (remote && FJEPState != startRunning)
            FServer->SendActivateMeasurementState(imsJEPServerFailed);
        if (videoServer && !videoConnected && !videoRecording)
            FServer->SendActivateMeasurementState(imsVideoServerFailed);
        if (recordingServer && !recordingConnected && videoRecording)
            FServer->SendActivateMeasurementState(imsRecordingServerFailed);
        SetFMeasurementStatus(imsIdle);
        return;
    }
    if (remote) {
        if (FJEPState <= startSendUPDReceiverIP)
            FServer->SendMessage(emtError, tx("JEP server not running (%1)").arg(left));
        else if (FJEPState <= startSendStart)
            FServer->SendMessage(emtInformation, tx("JEP server Initializing..."));
        else if (FJEPState == startStopping)
            FServer->SendMessage(emtWarning, tx("JEP server Stopping"));
        else if (FJEPState == startDisconnected)
            FServer->SendMessage(emtError, tx("JEP server Disconnected"));
    }
    const bool camera = cameraInMeasurement();
    if (videoServer && !videoConnected && !videoRecording && camera)
        FServer->SendMessage(emtWarning, tx("Not connected to video server (%1)").arg(left));
    if (recordingServer && !recordingConnected && videoRecording && camera)
        FServer->SendMessage(emtWarning, tx("Not connected to recording server (%1)").arg(left));
    FMeasurementActivationTimer->Tag = left - 1;
}

void ServerController::MeasurementControlStateChanged(std::int32_t, TyufStartupSequence state)
{
    if (state == FJEPState)
        return;
    FJEPState = state;
    if (state == startRunning) {
        if (FServer)
            FServer->SendMessage(emtInformation, tx("JEP Server measurement started"));
        CheckAllSystemsRunning();
    }
}

// ---- the video and recording servers' connections --------------------------------------------------

void ServerController::UMClientVideoStateChanged(TSocketState aState, std::int32_t aServer)
{
    if (aServer == 0 && aState != wsConnected)
        FVideoState = aState;
    FVideoStateTimer->SetEnabled(false);
    FState.VideoServerImage = videoServerImage(aState);
    if (aState == wsConnected && !FDestroyed && FGUITimerTag != -1)
        FVideoStateTimer->SetEnabled(true);
    changed();
}

void ServerController::onVideoStateTimer()
{
    FVideoStateTimer->SetEnabled(false);
    if (!FServer || !FVideoClient || !FRecordingServer)
        return;
    if (FVideoClient->Connected()) {
        FVideoState = FVideoClient->State();
        FServer->SendMessage(emtInformation, tx("Connection to video server established"));
        if (FServer->Recording())
            FVideoClient->StartRecording();
        CheckAllSystemsRunning();
    }
    if (FServerConfig.UseVideoRecordingServer() && FRecordingServer->Connected()) {
        FServer->SendMessage(emtInformation, tx("Connection to recording server established"));
        CheckAllSystemsRunning();
    }
}

// ---- deactivation --------------------------------------------------------------------------------

void ServerController::DeActivateMeasurement()
{
    DeactivateMeasurement();
}

bool ServerController::DeactivateMeasurement()
{
    LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: Begin"));
    bool ended = false;
    if (FServer && FServer->NumberClientsLiveData() == 0) {
        ended = true;
        LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: No Clients with Live data"));
        if (FServer->Recording())
            FServer->StopRecording();
        FPositionOutputs->StopNMEA();
        FPositionOutputs->StopPosiStageNet();
        if (!FManualActivated) {
            LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: Not manual activated"));
            for (const auto& panel : FCameras) {
                panel->FollowAntennasClear();
                panel->SetInUse(false);
            }
            SetFMeasurementStatus(imsIdle);
            LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: JEPControl.Stop"));
            FMeasurementControl->Stop();
            LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: BallTracking.RequestStop"));
            FBallTrackingClient->StopServer();
            LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: SendMeasurementState"));
            FServer->SendMeasurementState(FMeasurementStatus, 0);
        }
        CleanUpfiles();
    }
    LogServerMessage(QStringLiteral("TKelvaroServerMainForm.DeactivateMeasurement: End"));
    return ended;
}

// ---- the operator ----------------------------------------------------------------------------------

void ServerController::btnActivateFieldClick()
{
    const int index = FState.PitchIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= FState.PitchValues.size())
        return;
    SetSelectedField(FState.PitchValues[static_cast<std::size_t>(index)], FState.PreparationSelectorValue);
    FManualActivated = true;
}

void ServerController::btnDeactivateFieldClick()
{
    if (FServer && FServer->NumberClientsLiveData() > 0) {
        UserInteraction().ShowMessage(umkInformation,
                                      tx("Measuremnt can't be beactivated while there are clients getting live data"));
        return;
    }
    FManualActivated = false;
    DeactivateMeasurement();
}

void ServerController::btnPrepRefreshClick()
{
    const int index = FState.PitchIndex;
    RefreshPrepareRecording(index >= 0 && static_cast<std::size_t>(index) < FState.PitchValues.size()
                                ? FState.PitchValues[static_cast<std::size_t>(index)]
                                : 0);
    changed();
}

void ServerController::SelectPreparationIndex(int anIndex)
{
    if (anIndex < -1 || anIndex >= FState.PreparationItems.size())
        return;
    FState.PreparationIndex = anIndex;
    FState.PreparationSelectorValue = anIndex >= 0 ? FState.PreparationValues[static_cast<std::size_t>(anIndex)] : -1;
    changed();
}

void ServerController::RefreshPrepareRecording(std::int32_t aFieldID)
{
    FState.PreparationItems.clear();
    FState.PreparationValues.clear();
    if (FPrepareRec) {
        try {
            FPrepareRec->GetAll(true, true);
            // Those expected on a date first, then those of any day, each in load order.
            for (const bool dated : {true, false}) {
                for (int i = 0; i < FPrepareRec->Count(); ++i) {
                    const TyufPrepareRecording* p = FPrepareRec->PrepareRecording(i);
                    if (p->PitchID() != aFieldID || (p->ExpectDate() != 0) != dated)
                        continue;
                    FState.PreparationItems << p->Description();
                    FState.PreparationValues.push_back(p->PrcID());
                }
            }
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("RefreshPrepareRecording: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    FState.PreparationIndex = FState.PreparationItems.isEmpty() ? -1 : 0;
    FState.PreparationSelectorValue = FState.PreparationIndex >= 0 ? FState.PreparationValues.front() : -1;
}

} // namespace yuf
