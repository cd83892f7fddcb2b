// The set-up of a measurement for a pitch and a prepared recording. Its steps run in a fixed
// order; where a step waits (power switches on a pool task, a socket that closes or connects) the
// next steps follow on the main thread once the wait ends, and a newer set-up drops the rest of
// an older one.

#include "server/controller/ServerController.h"

#include "database/prepare/PrepareRecordings.h"
#include "model/field/Field.h"
#include "server/controller/TaskGuard.h"
#include "shared/camera/CameraSettings.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/BallTrackingServer.h"
#include "shared/config/ServerConfig.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/PoolTask.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>

namespace yuf {

// A wait of the set-up: what ends it, what follows, and when it began.
struct TyufSetupWait {
    // The value of FSetupGeneration the wait began under; setupPoll drops the wait without calling
    // Next once the two differ.
    int Generation = 0;
    // Tested at the first poll already, so a condition that holds from the start costs no time.
    std::function<bool()> Reached;
    // Runs when Reached holds and also when the time is up, so it must not take the awaited state
    // for granted.
    std::function<void()> Next;
    std::uint32_t StartTick = 0;
};

namespace {

// The limit counts for each wait on its own: a set-up that runs out of time closing the video
// client, closing the ball tracking client and connecting it again takes about three seconds
// longer.
constexpr std::uint32_t cSocketWaitMs = 1000;
constexpr std::int32_t cSocketPollMs = 10;
constexpr std::uint16_t cPosiStageNetPort = 56565;

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Null when the configuration has no cameras or they are of another class; the callers test for it
// before they read a camera.
TyufCamerasSettings* camerasOf(const TyufServerConfig& config)
{
    return dynamic_cast<TyufCamerasSettings*>(config.Cameras());
}

// One network power switch to set and what it answered.
struct PowerJob {
    QString DeviceName;
    // Only 0 and 1 get into the job list, so the -1 never reaches the pool task.
    std::int32_t State = -1; // 0 off, 1 on
    std::unique_ptr<IyufPowerSwitch> Switch;
    TyufSwitchResult Result = swrNone;
    // Filled on the pool task and read on the main thread afterwards; a text here takes precedence
    // over Result.
    QString Error;
};

} // namespace

// ---- the set-up ----------------------------------------------------------------------------------

QString ServerController::SetSelectedField(std::int32_t aFieldID, std::int32_t aPrepID, bool aRemote,
                                           std::function<void()> aDone)
{
    // The empty text returned here is the same as for a set-up that started; aDone is not called.
    if (FDestroyed || FGUITimerTag == -1 || !FServer || !FMeasurementControl)
        return {};
    // 1. A running measurement that records or serves live data stays as it is.
    if (MeasurementStarted() && (FServer->Recording() || FServer->NumberClientsLiveData() > 0)) {
        // This refusal comes before cancelSetup, so neither the running measurement nor a set-up
        // still in progress is touched.
        const QString text = tx("Cannot change field while recording or clients get live data");
        FServer->SendMessage(emtWarning, text);
        LogServerMessage(QStringLiteral("SetSelectedField: Cannot change field while recording or clients get live data"));
        return text;
    }
    // 2.
    cancelSetup();
    // cancelSetup has just raised the generation, and this copy travels through all later steps.
    // If set-up 4 still waits for a socket when this call makes the number 5, its next
    // setupStep(4) returns false and its chain ends there.
    const int generation = FSetupGeneration;
    FSetupRemote = aRemote;
    // The timer rests while the pitch is exchanged. The paths that end the set-up, with success or
    // failure, have to start it again through enableGUITimer.
    FGUITimer.stop();
    // This part runs before the call returns, so its errors go back to the caller as text. Errors
    // of the later steps can only be reported by setupFailed.
    try {
        FMeasurementControl->Clear();
        FJEPState = startNone; // its drivers are gone
        FServer->Clear();
        FStateObject->Clear();
        LogServerMessage(QStringLiteral("SetSelectedField: Start Selecting Field \"%1\" preparation: \"%2\"")
                             .arg(aFieldID)
                             .arg(aPrepID));
        // 3.
        SetFMeasurementStatus(imsInitializing);
        LogServerMessage(QStringLiteral("SetSelectedField: ServerConfig.GetFieldSettings(aFieldID)"));
        FField = FServerConfig.GetFieldSettings(aFieldID);
        // The previous measurement is cleared by now. This path does not come to setupEnded, so it
        // starts the timer itself.
        if (!FField) {
            LogServerMessage(QStringLiteral("SetSelectedField: Field is not assigned"));
            enableGUITimer();
            return tx("Field is not assigned");
        }
        setupStart(aFieldID, aPrepID);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        setupFailed(text);
        return text;
    }
    // Pending and done are set before the first step because the chain can run to its end inside
    // this call: with no switch to set and the sockets already closed, setupFinish runs and calls
    // aDone before the empty text is returned.
    FSetupPending = true;
    FSetupDone = std::move(aDone);
    setupPowerSwitches(generation);
    return {};
}

// Steps 4 to 14, the part that never waits. The order matters: the measurement systems are added
// in steps 5 and 9 before step 10 counts them, and the drawing is loaded in step 12 before step 14
// hands it to the camera panels. Exceptions pass up to SetSelectedField, which ends the set-up.
void ServerController::setupStart(std::int32_t aFieldID, std::int32_t aPrepID)
{
    // 4. Outputs and panels that read the field definition let go of it before it is freed.
    LogServerMessage(QStringLiteral("SetSelectedField: Field assigned"));
    FPositionOutputs->StopNMEA();
    for (const auto& panel : FCameras)
        panel->SetFieldDefinition(nullptr);
    FFieldDef.reset();
    const TyufMeasurementSystemType type = FField->SystemType();
    FState.SelectedStateTab = 0;
    FState.PageTabsVisible = FField->JEPDataProtocol() == dtpLongDataFormat || type == mstZXY;
    FServer->SetField(FField);
    FState.ZXYPanelVisible = type == mstZXY;
    FState.BaseStationBoxVisible = type == mstPremium || type == mstW_LAN;
    FState.BaseStationIPColumnVisible = type == mstW_LAN;

    // 5. The pitch selector shows the pitch, and its preparations when it showed another.
    FSelectedFieldID = aFieldID;
    for (std::size_t i = 0; i < FState.PitchValues.size(); ++i) {
        if (FState.PitchValues[i] == aFieldID && FState.PitchIndex != static_cast<int>(i)) {
            FState.PitchIndex = static_cast<int>(i);
            RefreshPrepareRecording(aFieldID);
            FBallTracking->RefreshBallTrackingServers(aFieldID);
        }
    }
    // An error here ends the whole set-up, whereas an EyufMeasurementControlError from a roaming
    // pitch in step 9 is logged and only leaves that pitch out.
    FMeasurementControl->MeasurementSystemAdd(FField);
    if (FMeasurementControl->SystemType() == mstZXY) {
        FState.TransposeXinMM = FField->TransposeXinMM();
        FState.TransposeYinMM = FField->TransposeYinMM();
    }

    // 6. Grid columns of the measurement system.
    const auto showColumn = [this](const char* name, bool visible) {
        // A name the grid does not have gives a negative index and is passed over.
        const int column = FGrid->ColumnIndex(QString::fromLatin1(name));
        if (column >= 0)
            FGrid->SetColumnVisible(column, visible);
    };
    // The columns are set for every system type, shown or hidden, so that none stays visible from
    // the pitch before.
    showColumn("tvTPFirmware", type == mstZXY || type == mstASI);
    showColumn("tvTPMacAddress", type == mstZXY);
    showColumn("tvTPLastBeaconSeen", type == mstZXY);
    showColumn("tvTPUpsideDown", type == mstZXY);
    showColumn("tvTPLatitude", type == mstASI);
    showColumn("tvTPLongitude", type == mstASI);

    // 7. The selector shows the preparation (listed afresh when it is not listed yet).
    FSelectedPreparationID = aPrepID;
    if (std::find(FState.PreparationValues.begin(), FState.PreparationValues.end(), aPrepID)
        == FState.PreparationValues.end())
        RefreshPrepareRecording(aFieldID);
    // If the ID is missing even from the refreshed list, nothing matches and the selector's index
    // stays as it was, while FSelectedPreparationID holds the requested ID all the same.
    for (std::size_t i = 0; i < FState.PreparationValues.size(); ++i) {
        if (FState.PreparationValues[i] == aPrepID) {
            FState.PreparationIndex = static_cast<int>(i);
            FState.PreparationSelectorValue = aPrepID;
        }
    }
    // With nothing selected the index can lie outside the list; the text is then empty and no item
    // is read.
    const QString preparationText = FState.PreparationIndex >= 0 && FState.PreparationIndex < FState.PreparationItems.size()
                                        ? FState.PreparationItems[FState.PreparationIndex]
                                        : QString();
    const QString pitchText = FState.PitchIndex >= 0 && FState.PitchIndex < FState.PitchItems.size()
                                  ? FState.PitchItems[FState.PitchIndex]
                                  : QString();
    FStateObject->SetPreparationID(aPrepID);
    TyufJEPStateObject* system = FStateObject->JEPSytems().AddJEPSystem(aFieldID, preparationText);
    system->PreparationID = aPrepID;
    system->Preparation = preparationText;
    system->Pitch = pitchText;
    FStateObject->TranspondersInfo().ClearTransponders();
    FStateObject->TranspondersInfo().SetPreparationID(aPrepID);

    // 8. The prepared recording, in a table of its own that replaces the previous one once the
    // live server and the measurement control hold the new one.
    LogServerMessage(QStringLiteral("SetSelectedField: Get preparation by ID"));
    auto table = std::make_unique<TyufdbPrepareRecordings>(Database(dbctClient));
    // ID 0 means no preparation and is not looked up. From here on a null preparation is a regular
    // case that the following steps have to allow for.
    TyufPrepareRecording* preparation = aPrepID != 0 ? table->OpenPrc(aPrepID) : nullptr;
    if (!preparation)
        LogServerMessage(tx("SetSelectedField: Preparation not found"));

    // 9. Roaming pitches.
    FServer->ClearRoamingFields();
    for (int i = 0; preparation && i < preparation->RoamingPitchCount(); ++i) {
        TyufFieldSettings* roaming = FServerConfig.GetFieldSettings(preparation->RoamingPitch(i));
        if (!roaming)
            continue;
        // A pitch whose system cannot be added must not reach AddRoamingField either, so the live
        // server gets only roaming pitches that the measurement control accepted.
        try {
            FMeasurementControl->MeasurementSystemAdd(roaming);
        } catch (const EyufMeasurementControlError& e) {
            LogServerMessage(QStringLiteral("SetSelectedField: %1").arg(e.message()));
            continue;
        }
        FServer->AddRoamingField(roaming);
    }

    // 10. One entry per measurement system.
    const int systems = FMeasurementControl->Count();
    FState.FieldChoices.clear();
    for (int i = 0; i < systems; ++i) {
        const TyufMeasurementSystem* driver = FMeasurementControl->GetMeasurementSystem(i);
        // A system without a pitch gets an empty entry, which keeps the position in the list equal
        // to the index of the system.
        FState.FieldChoices << (driver && driver->Field() ? driver->Field()->FieldName() : QString());
    }
    // With systems at 2 the pitch column and the state tabs show and the hub menu is hidden; with
    // 1 it is the other way round.
    FState.FieldColumnVisible = systems > 1;
    showColumn("tvTPField", systems > 1);
    FState.StateTabsVisible = systems != 1;
    FState.HubMenuVisible = systems == 1;

    // 11.
    LogServerMessage(QStringLiteral("SetSelectedField: Store live data=") + boolText(FField->StoreLiveData()));
    FServer->SetStoreLiveData(FField->StoreLiveData());

    // 12.
    if (preparation) {
        // Transponders and cameras are loaded before the preparation goes to the measurement
        // control and the live server below, so both receive it filled.
        LogServerMessage(QStringLiteral("SetSelectedField: Get Preparation Transponders"));
        table->GetTPAndAntennaIDs(preparation);
        LogServerMessage(QStringLiteral("TransponderCount: %1").arg(preparation->TPCount()));
        LogServerMessage(QStringLiteral("SetSelectedField: Load camera setup"));
        table->GetCameraSetup(preparation);
        LogServerMessage(QStringLiteral("SetSelectedField: Create Transponder.ini"));
    }
    // Also called with null: the previous preparation has to be replaced here before its table is
    // freed below.
    FMeasurementControl->SetPrepareRecording(preparation);
    if (preparation)
        LogServerMessage(QStringLiteral("SetSelectedField: Load Transponders"));
    FServer->SetPreparation(FMeasurementControl.get(), preparation);
    // Without a prepared recording the next recording is made from the live data alone, never
    // with the preparation of a pitch set up before.
    if (!preparation && FServer->Recorder())
        FServer->Recorder()->SetPreparationID(0);
    FPreparation = preparation;
    // The previous table is freed by this assignment, so it has to follow the lines that replace
    // the pointers into it. Moving the unique_ptr leaves the new table object where it is, and
    // preparation stays valid.
    FSelectedPrepTable = std::move(table);
    loadTransponders();
    if (preparation) {
        // A drawing that is no plain file name of the field folder, or missing there, gives way
        // to the configured camera field definition.
        const QString folder = FClientConfig.FieldDir();
        const QString name = preparation->FieldName();
        // For "a/b.txt" fileName() gives "b.txt", which differs from the name, so a name with a
        // folder part is never looked up outside the field folder.
        const bool plainName = !name.isEmpty() && QFileInfo(name).fileName() == name;
        if (!plainName || !QFileInfo(QDir(folder).filePath(name)).isFile())
            preparation->SetFieldName(FServerConfig.CamFieldDef());
        // Goes through the member because table was moved from above and is null now.
        FSelectedPrepTable->GetExercises(preparation);
        TyufPreparedExerciseInfo& exercises = FWebServer->PreparedExercises();
        exercises.Clear();
        for (const auto& exercise : preparation->Exercises()) {
            TyufPreparedExercise* entry = exercises.Add(exercise->ExnID());
            entry->Order = exercise->Order();
            entry->Parts = exercise->ExpectedParts();
            entry->Description = exercise->Description();
        }
        // Set even when the loop added nothing, so a preparation without exercises also counts as
        // received.
        exercises.SetReceived(true);
        const QString file = QDir(folder).filePath(preparation->FieldName());
        LogServerMessage(QStringLiteral("SetSelectedField: Load FieldDefinition File \"%1\"").arg(file));
        // Checked once more, because the name may have been replaced by the configured one, which
        // was not tested for existence.
        if (!preparation->FieldName().isEmpty() && QFileInfo(file).isFile()) {
            try {
                // Loaded into a local object first: if the file cannot be read, FFieldDef stays
                // null and no half-read drawing is seen. The set-up then goes on without a
                // drawing.
                auto definition = std::make_unique<TyufField>();
                definition->LoadFromFile(file);
                FFieldDef = std::move(definition);
                LogServerMessage(QStringLiteral("SetSelectedField: FieldDefinition loaded"));
            } catch (const std::exception& e) {
                LogServerMessage(QStringLiteral("SetSelectedField: FieldDefinition not loaded: %1").arg(QString::fromUtf8(e.what())));
            }
        } else {
            LogServerMessage(QStringLiteral("SetSelectedField: FieldDefinition not found"));
        }
        LogServerMessage(QStringLiteral("SetSelectedField: LiveCompilation=") + boolText(preparation->LiveVideoCompilation()));
        FVideoCompilation->SetPreparation(preparation->LiveVideoCompilation(), preparation);
    } else {
        FVideoCompilation->SetPreparation(false, nullptr);
    }

    // 13.
    FState.BaseStationsMaximum = FField->NumberOfBaseStations();

    // 14.
    setupCameras();
    changed();
}

// Gives each camera panel its pitch and drawing, and derives the camera tabs, switchboard columns
// and state entries from that. FPreparation and FFieldDef must be final before the call. The
// panels get a plain pointer to the drawing, which is why step 4 of the next set-up sets it to
// null in them before it frees the drawing.
void ServerController::setupCameras()
{
    FCameraStateObject->Clear();
    TyufCamerasSettings* settings = camerasOf(FServerConfig);
    const int previousTab = FState.ActiveCameraTab;
    // Starts with every tab hidden. The camera index is used as the position in this list, hence
    // the size checks further down.
    FState.CameraTabVisible.assign(static_cast<std::size_t>(FCameras.Count()), false);
    int active = 0;
    for (const auto& panel : FCameras) {
        const int index = panel->CameraIndex();
        // The first measurement system whose pitch enables the camera gives it its pitch.
        TyufFieldSettings* field = nullptr;
        for (int i = 0; !field && i < FMeasurementControl->Count(); ++i) {
            TyufMeasurementSystem* driver = FMeasurementControl->GetMeasurementSystem(i);
            if (driver && driver->Field() && driver->Field()->EnabledCameraIndexes().contains(index))
                field = driver->Field();
        }
        const bool inUse = field != nullptr;
        panel->SetInUse(inUse);
        // A panel that is not in use keeps the null drawing that step 4 gave it.
        if (inUse) {
            panel->SetField(field);
            panel->SetFieldDefinition(FFieldDef.get());
        }
        const bool ptz = settings && index < settings->Count() && settings->Camera(index).PTZCamera();
        FCameraSwitchboard->ShowCameraColumn(index, inUse && ptz);
        if (static_cast<std::size_t>(index) < FState.CameraTabVisible.size())
            FState.CameraTabVisible[static_cast<std::size_t>(index)] = inUse;
        panel->FollowAntennasClear();
        if (!inUse)
            continue;
        ++active;
        // The caption counts from one: camera index 0 becomes "Cam 1".
        FCameraStateObject->AddCamera(index, QStringLiteral("Cam %1").arg(index + 1), ptz);
        // Automatic following needs both the camera's prepared lines and the drawing they refer
        // to; if either is missing, the track mode is not changed here.
        if (const TyufPrepareCamera* setup = FPreparation ? FPreparation->CameraByIndex(index) : nullptr;
            setup && FFieldDef) {
            panel->AutoFollowSettings(FFieldDef.get(), setup->LineStart(), setup->LineFinish(), setup->StartDirection(),
                                      setup->FinishDirection());
            panel->SetTrackMode(trkAuto);
        }
    }
    const auto visible = [this](int tab) {
        return tab >= 0 && static_cast<std::size_t>(tab) < FState.CameraTabVisible.size()
               && FState.CameraTabVisible[static_cast<std::size_t>(tab)];
    };
    // The tab that was open stays open if its camera is still in use, otherwise the first visible
    // one is taken. With tabs hidden, visible, visible a previous tab 2 stays and a previous tab 0
    // becomes 1; with none visible the result is -1.
    if (!visible(previousTab)) {
        FState.ActiveCameraTab = -1;
        for (std::size_t i = 0; i < FState.CameraTabVisible.size() && FState.ActiveCameraTab < 0; ++i)
            if (FState.CameraTabVisible[i])
                FState.ActiveCameraTab = static_cast<int>(i);
    }
    LogServerMessage(QStringLiteral("SetSelectedField: Number of active cameras: %1").arg(active));
    FState.CameraPageVisible = active > 0;
}

void ServerController::setupPowerSwitches(int aGeneration)
{
    // The step only logs; its result is what counts, as it stops an outdated set-up before any
    // switch is touched.
    if (!setupStep(aGeneration, [this] { LogServerMessage(QStringLiteral("SetSelectedField: Check PowerControls")); }))
        return;
    // 15. Each switch the pitch names is turned off (0) or on (1); switching is a blocking
    // request, so the switches are asked on a pool task and the set-up goes on afterwards.
    auto jobs = std::make_shared<std::vector<PowerJob>>();
    for (const auto& config : FServerConfig.ExpertPowerControls()) {
        const std::int32_t state = FField->GetPowerControlState(config->DeviceName());
        // Any other value means that this pitch leaves the switch as it is.
        if (state != 0 && state != 1)
            continue;
        if (!FComponents.PowerSwitch) {
            notAvailable(QStringLiteral("Power switch \"%1\"").arg(config->DeviceName()));
            continue;
        }
        PowerJob job;
        job.DeviceName = config->DeviceName();
        job.State = state;
        job.Switch = FComponents.PowerSwitch(*config);
        jobs->push_back(std::move(job));
    }
    // Nothing to switch, so the set-up goes on directly without a pool task.
    if (jobs->empty()) {
        setupVideoServer(aGeneration);
        return;
    }
    // The task holds the guard and the jobs, not the controller, which may be gone before the
    // switches have answered.
    std::shared_ptr<ServerControllerTaskGuard> guard = FTaskGuard;
    startPoolTask(nullptr, [guard, jobs, aGeneration] {
        for (PowerJob& job : *jobs) {
            // Caught for each switch, so one that fails does not keep the others from being set.
            try {
                job.Result = job.State == 0 ? job.Switch->SwitchOff() : job.Switch->SwitchOn();
            } catch (const std::exception& e) {
                job.Error = QString::fromUtf8(e.what());
            } catch (...) {
                job.Error = QStringLiteral("unknown error");
            }
        }
        // The lock is held from reading Owner until the call is queued, so no other holder of the
        // lock can change Owner in between. A null Owner ends the task and its results are
        // dropped.
        std::lock_guard<std::mutex> hold(guard->Lock);
        ServerController* owner = guard->Owner;
        if (!owner)
            return;
        postQueuedCall(owner, [owner, jobs, aGeneration] {
            // Back on the main thread. A newer set-up may have begun during the switching; the
            // results then go unreported and the older chain stops.
            if (aGeneration != owner->FSetupGeneration)
                return;
            for (const PowerJob& job : *jobs) {
                QString text;
                // An exception text comes first, since Result still has its initial value then. A
                // failed switch is reported but does not end the set-up.
                if (!job.Error.isEmpty())
                    text = tx("Error switching power device \"%1\", %2").arg(job.DeviceName, job.Error);
                else if (job.State == 0 && job.Result != swrPowerOff)
                    text = tx("Power switch \"%1\" is not switched OFF").arg(job.DeviceName);
                else if (job.State == 1 && job.Result != swrPowerOn)
                    text = tx("Power switch \"%1\" is not switched ON").arg(job.DeviceName);
                if (!text.isEmpty()) {
                    owner->LogServerMessage(QStringLiteral("SetSelectedField: ") + text);
                    owner->reportSetupError(text);
                }
            }
            owner->setupVideoServer(aGeneration);
        });
    });
}

void ServerController::setupVideoServer(int aGeneration)
{
    // Tells whether the continuation of the wait takes over the call of setupBallTracking. It is
    // captured by reference only in the step that runs right here; the continuation may run after
    // this function has returned and must not use it.
    bool waits = false;
    const bool ran = setupStep(aGeneration, [this, aGeneration, &waits] {
        // 16.
        LogServerMessage(QStringLiteral("SetSelectedField: RaduZidivirEnabled=") + boolText(FServerConfig.RaduZidivirEnabled()));
        bool cameraInUse = false;
        for (const auto& panel : FCameras)
            cameraInUse = cameraInUse || panel->InUse();
        FState.VideoServerGroupVisible = cameraInUse;
        if (!FServerConfig.RaduZidivirEnabled() || !cameraInUse)
            return;
        // The capture program records the range of the pitch's cameras that are no IP cameras.
        TyufCamerasSettings* settings = camerasOf(FServerConfig);
        // The range runs from the lowest to the highest matching index and includes what lies
        // between. With cameras 1, 2 and 4 enabled and 2 an IP camera, first is 1 and last is 4,
        // so ConfigYufVideo gets 1 and a count of 4.
        int first = -1;
        int last = -1;
        for (int index = 0; settings && index < settings->Count(); ++index) {
            if (!FField->EnabledCameraIndexes().contains(index) || settings->Camera(index).IsIPCamera())
                continue;
            first = first < 0 ? index : std::min<int>(first, index);
            last = std::max<int>(last, index);
        }
        // With IP cameras alone first stays -1: no capture program is started, but the video
        // client still reconnects below.
        if (first >= 0) {
            FVideoServerControl->StartYufVideo(FVideoServerControl->ConfigYufVideo(first, last - first + 1));
        }
        FVideoClient->Disconnect();
        // Set before setupWait, which can run the continuation at once when the client is closed
        // already. Otherwise setupBallTracking would be called a second time at the end of this
        // function.
        waits = true;
        setupWait(aGeneration, [this] { return FVideoClient->State() == wsClosed; },
                  [this, aGeneration] {
                      const bool connected = setupStep(aGeneration, [this] {
                          FVideoState = wsClosed;
                          FVideoServerControl->StartVideoServer(RemoveInvalidFileChar(FField->FieldName()));
                          FVideoClient->Connect(FServerConfig.RaduZidivirServerIP(), FServerConfig.RaduZidivirServerPort());
                      });
                      // True says only that the step ran without an error and is still current,
                      // not that the client is connected; the set-up does not wait for this
                      // connection.
                      if (connected)
                          setupBallTracking(aGeneration);
                  });
    });
    if (ran && !waits)
        setupBallTracking(aGeneration);
}

// Ends the old ball tracking connection whether or not the new pitch uses ball tracking, then
// connects and requests the start if it does. Each continuation has a setupStep of its own,
// because it can run after the step that began the wait has returned, out of reach of that step's
// exception handling and generation check.
void ServerController::setupBallTracking(int aGeneration)
{
    setupStep(aGeneration, [this, aGeneration] {
        // 17.
        LogServerMessage(QStringLiteral("SetSelectedField: Disconnection Balltracking server"));
        FBallTrackingClient->StopServer();
        FBallTrackingClient->Disconnect();
        setupWait(aGeneration, [this] { return FBallTrackingClient->State() == wsClosed; }, [this, aGeneration] {
            // Same pattern as in setupVideoServer: either the second wait or the end of this
            // continuation calls setupFinish, never both.
            bool waits = false;
            const bool ran = setupStep(aGeneration, [this, aGeneration, &waits] {
                FBallTracking->ClearConnectionImage();
                FStateObject->BallTracking().Clear();
                if (!FField->BallTrackingEnabled())
                    return;
                LogServerMessage(QStringLiteral("SetSelectedField: Balltracking is enabled"));
                // With exactly one enabled server it is named in the state tree and asked to start.
                const auto startServer = [this] {
                    LogServerMessage(QStringLiteral("SetSelectedField: EnabledBTSIDCount %1").arg(FField->EnabledBTSIDCount()));
                    if (FField->EnabledBTSIDCount() != 1)
                        return;
                    if (const TyufBallTrackingServer* server = FField->GetBallTrackingServer(0))
                        FStateObject->BallTracking().AddBallTracking(server->ID(), server->Description());
                    LogServerMessage(QStringLiteral("SetSelectedField: Balltracking Request Start"));
                    FBallTrackingClient->RequestStart(0, 0, 0, 0);
                };
                const TyufBallTrackingServer* server = FField->GetBallTrackingServer(0);
                // The client may still be open when the wait ran out of time, or the pitch may
                // name no server. No connection is opened then, and setupFinish follows without a
                // second wait.
                if (FBallTrackingClient->State() != wsClosed || !server) {
                    startServer();
                    return;
                }
                FBallTrackingClient->Connect(*server);
                waits = true;
                // startServer is copied into the continuation, since the local one is gone when
                // the wait ends later. It also runs after a timeout; the logged state shows which
                // case it was.
                setupWait(aGeneration, [this] { return FBallTrackingClient->State() == wsConnected; },
                          [this, aGeneration, startServer] {
                              const bool started = setupStep(aGeneration, [this, startServer] {
                                  LogServerMessage(QStringLiteral("SetSelectedField: BallTrackingClient state %1")
                                                       .arg(static_cast<int>(FBallTrackingClient->State())));
                                  startServer();
                              });
                              if (started)
                                  setupFinish(aGeneration);
                          });
            });
            if (ran && !waits)
                setupFinish(aGeneration);
        });
    });
}

// The last step, reached once the ball tracking client has settled or its wait has run out. It
// starts the outputs and measurement systems for the new pitch, informs the clients and only then
// closes the set-up.
void ServerController::setupFinish(int aGeneration)
{
    const bool ran = setupStep(aGeneration, [this] {
        // 18.
        FPositionOutputs->StopNMEA();
        if (FFieldDef && FPreparation)
            FPositionOutputs->InitializeNMEATransponders(FFieldDef.get(), FPreparation);
        // 19.
        LogServerMessage(QStringLiteral("SetSelectedField: JEP Controller stopping"));
        FMeasurementControl->Stop();
        FJEPState = startNone;
        // An ID of -1 leaves the systems stopped. An ID of 0, which step 8 takes as no
        // preparation, still starts them.
        if (FServerConfig.EnableRemoteControl() && FSelectedPreparationID != -1) {
            LogServerMessage(QStringLiteral("SetSelectedField: Data collector Clear"));
            LogServerMessage(QStringLiteral("SetSelectedField: Starting JEP Controller"));
            FMeasurementControl->Startup();
        }
        // 20.
        LogServerMessage(QStringLiteral("SetSelectedField: Send current field settings to connected clients"));
        FServer->SendCurrentField(FSelectedFieldID, FSelectedPreparationID, FMeasurementStatus,
                                  FServer->RemainingRecordingTimeInMS(), FState.MeasurementErrorText);
        // 21.
        FPositionOutputs->StopPosiStageNet();
        if (FField->PosiStageNetEnabled()) {
            std::vector<TyufPosiStageNetTracker> trackers;
            // Reads the rows that loadTransponders put into the grid in step 12.
            for (int row = 0; row < FGrid->rowCount(); ++row) {
                QString name = FGrid->Cell(row, QStringLiteral("tvTPName")).toString();
                // A transponder without a name is announced by its vest text, which may be empty
                // too.
                if (name.isEmpty())
                    name = FGrid->Cell(row, QStringLiteral("tvTPVest")).toString();
                trackers.push_back({name, FGrid->RowAntennaID(row)});
            }
            FPositionOutputs->StartPosiStageNet(FServerConfig.PosiStageNetUDPDestination(), cPosiStageNetPort,
                                                FServerConfig.PosiStageNetPredictTimeMS(), trackers);
        }
    });
    // After an error setupFailed has already ended the set-up and dropped the callback; after a
    // newer set-up began, the ending belongs to that one.
    if (!ran)
        return;
    // 22.
    setupEnded();
    LogServerMessage(QStringLiteral("SetSelectedField: Finished"));
    // Taken out of the member before the call, because the callback may start another set-up that
    // stores its own. The member is set to null explicitly since a moved-from std::function has no
    // specified content.
    std::function<void()> done = std::move(FSetupDone);
    FSetupDone = nullptr;
    changed();
    if (done)
        done();
}

// ---- waits, errors and the end -------------------------------------------------------------------

void ServerController::setupWait(int aGeneration, std::function<bool()> aReached, std::function<void()> aNext)
{
    // Shared, because each poll passes the same wait on to the next one through the timer
    // callback.
    auto wait = std::make_shared<TyufSetupWait>();
    wait->Generation = aGeneration;
    wait->Reached = std::move(aReached);
    wait->Next = std::move(aNext);
    wait->StartTick = FTimeOuts->clock().tickCount();
    // The first poll runs directly, so aNext may be called before setupWait returns. Callers must
    // have set all that the continuation relies on beforehand.
    setupPoll(wait);
}

void ServerController::setupPoll(const std::shared_ptr<TyufSetupWait>& aWait)
{
    // An outdated wait is not booked again, so it ends here by itself.
    if (aWait->Generation != FSetupGeneration)
        return;
    // Whatever the socket did, the set-up goes on after a second; the socket keeps trying.
    if (aWait->Reached() || FTimeOuts->clock().tickCount() - aWait->StartTick >= cSocketWaitMs) {
        aWait->Next();
        return;
    }
    FTimeOuts->addTimeOut(this, [this, aWait](std::uint32_t, std::uint32_t) { setupPoll(aWait); }, cSocketPollMs);
}

// Runs one step of the set-up under its two rules: an outdated set-up does nothing more, and no
// exception leaves the step. The caller may go on only when the result is true.
bool ServerController::setupStep(int aGeneration, const std::function<void()>& aStep)
{
    if (aGeneration != FSetupGeneration || FDestroyed)
        return false;
    try {
        aStep();
        // Compared again because the step itself can end the set-up. If a continuation nested in
        // it fails, setupFailed raises the generation, this returns false, and the outer function
        // does not go on with the next step.
        return aGeneration == FSetupGeneration;
    } catch (const std::exception& e) {
        setupFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        setupFailed(QStringLiteral("unknown error"));
    }
    return false;
}

// Ends the set-up after an error. Raising the generation in cancelSetup makes waits and enclosing
// steps drop out, and the done callback is discarded without a call, so it runs only after a
// complete set-up.
void ServerController::setupFailed(const QString& aText)
{
    LogServerMessage(QStringLiteral("SetSelectedField: ") + aText);
    reportSetupError(aText);
    cancelSetup();
    setupEnded();
    changed();
}

// Only reports and leaves the set-up running, which lets the power switch step go on after an
// error.
void ServerController::reportSetupError(const QString& aText)
{
    // A client or the web asked: the clients hear of it; the operator gets a message box.
    if (FSetupRemote) {
        if (FServer)
            FServer->SendMessage(emtError, aText);
    } else {
        UserInteraction().ShowMessage(umkError, aText);
    }
}

// Does not stop waits or a pool task that are under way; they find the changed generation at their
// next check. Restarting the GUI timer is left to the caller.
void ServerController::cancelSetup()
{
    ++FSetupGeneration;
    FSetupPending = false;
    FSetupDone = nullptr;
}

// The common end of success and failure. It leaves the generation alone, which only cancelSetup
// raises.
void ServerController::setupEnded()
{
    FSetupPending = false;
    enableGUITimer();
}

void ServerController::enableGUITimer()
{
    // A tag of -1 keeps the timer off for good as far as the set-up is concerned; SetSelectedField
    // refuses a new set-up under the same condition.
    if (FGUITimerTag != -1 && !FDestroyed)
        FGUITimer.start();
}

// ---- the grid ---------------------------------------------------------------------------

void ServerController::loadTransponders()
{
    const int name = FGrid->ColumnIndex(QStringLiteral("tvTPName"));
    FGrid->SetColumnVisible(name, true);
    FGrid->Column(FGrid->ColumnIndex(QStringLiteral("tvTPVest"))).Caption = tx("Vest");
    FGrid->SetColumnVisible(FGrid->ColumnIndex(QStringLiteral("tvTPRole")), false);
    // The list comes from the live server, so FServer->SetPreparation must have run before this
    // call.
    FGrid->LoadTransponders(FServer->AntennaList());
}

} // namespace yuf
