#pragma once
// The main window without its display: it creates, wires and frees every run-time component in a
// fixed order, applies the server configuration, runs the 500 ms refresh and holds the decisions
// of the measurement (activation, set-up of a pitch, recording). It serves the live server
// (IyufServerCallbacks), the measurement control (IyufMeasurementControlCallBack) and the database
// layer (IyufDatabaseManager) itself; the other components call desks of their own, which the
// controller makes with it and wires to the components it creates:
//   TyufCameraSwitchboard   camera requests, the camera panels' callbacks, the cameras' grid columns
//   TyufVideoServerControl  the outside video programs, the video-server menu and client
//   TyufVideoRecording      the cameras' recordings, the recording server and the live compilation
//   TyufBallTrackingControl the "Ball Tracking" group and the ball-tracking client
//   TyufWebCallbacks        the web interface's commands, its log and the web server's image
//   TyufPositionOutputs     the NMEA and PosiStageNet senders of a measurement
//   TyufHubMenus            the two hub menus and the tracking server's advanced settings
// A desk keeps its own state and reaches what several share (the live server and the other
// components, the camera panels, the grid, the log windows) through the references the controller
// hands it, and the measurement through IyufCurrentMeasurement. The window (views/MainWindow.h)
// only shows what the controller and its desks compute and forwards the operator's actions; tests
// drive it without a window.
//
//   ServerController controller(*ServerConfig(), ClientConfig(), DefaultServerComponents());
//   controller.Create(&window);          // creation steps, ends with the listener and the timers
//   ...                                  // event loop
//   if (controller.CloseQuery(shift)) controller.Close();
//   controller.Destroy();                // (also done by the destructor)
//
// Everything runs on the main thread, except LogServerMessage (any thread) and the time-server
// query (a pool task).

#include "measurement/control/MeasurementControl.h"
#include "outputs/liveserver/JEPServer.h"
#include "outputs/liveserver/ServerCallbacks.h"
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebStateTree.h"
#include "server/controller/BallTrackingControl.h"
#include "server/controller/BaseStationTableModel.h"
#include "server/controller/CameraPanels.h"
#include "server/controller/CameraSwitchboard.h"
#include "server/controller/CurrentMeasurement.h"
#include "server/controller/GuiRefresh.h"
#include "server/controller/HubMenus.h"
#include "server/controller/MainView.h"
#include "server/controller/PositionOutputs.h"
#include "server/controller/ServerComponents.h"
#include "server/controller/TransponderTableModel.h"
#include "server/controller/VideoRecording.h"
#include "server/controller/VideoServerControl.h"
#include "server/controller/WebCallbacks.h"
#include "server/controller/WindowActions.h"
#include "shared/db/Database.h"
#include "shared/log/LogWindowModel.h"
#include "shared/thread/Clock.h"
#include "shared/thread/ManagedTimer.h"
#include "video/seams/BallTrackingClient.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"
#include "video/seams/VideoServerClient.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class IyufUserInteraction;
class TyufClientConfig;
class TyufDBMeasurementPitches;
class TyufdbPrepareRecordings;
class TyufField;
class TyufMeasurementSystem;
class TyufFieldSettings;
class TyufPrepareRecording;
class TyufRecorder;
class TyufServerConfig;
class TjepTimeOutManager;
struct ServerControllerTaskGuard;
struct TyufSetupWait;

// Everything the window shows that the controller decides.
struct TyufMainWindowState {
    QString Caption;
    QString MeasurementStatusText;  // the measurement-system status label
    QString MeasurementErrorText;   // the measurement-system error label (the last error)
    QString FieldStatusText;        // the field labels of the selected state tab
    QString FieldErrorText;
    std::int32_t DatabaseImage = 0;  // the server database's connection state
    QString DatabaseHint;
    bool StatusPanel2Visible = false;
    bool MeasurementSelectionVisible = true;
    bool MeasurementSelectionEnabled = true;
    bool PitchSelectorEnabled = true;
    QStringList PitchItems;               // descriptions
    std::vector<std::int32_t> PitchValues; // field ids
    int PitchIndex = -1;
    std::int32_t TransposeXinMM = 0; // of the selected pitch
    std::int32_t TransposeYinMM = 0;
    std::int32_t PreparationSelectorValue = -1;
    bool CameraPageVisible = false;
    bool VideoServerGroupVisible = false;
    bool RecordButtonVisible = false;
    int SelectedStateTab = 0;

    // Measurement selection: Activate is shown for no or an idle measurement, Deactivate
    // otherwise; the pitch and prepared-recording selectors can be changed while Activate shows.
    bool ActivateVisible = true;
    bool DeactivateVisible = false;
    bool SelectorsEnabled = true;
    // Activate, record and Deactivate while the record button's action runs.
    bool MeasurementButtonsEnabled = true;
    QString RecordButtonText;
    QStringList PreparationItems;               // descriptions
    std::vector<std::int32_t> PreparationValues; // preparation ids
    int PreparationIndex = -1;
    // 0 none, 1 connected or idle, 2 closed, 3 connecting, 4 invalid.
    std::int32_t VideoServerImage = 0;
    // What the selected measurement shows.
    bool PageTabsVisible = false;      // long JEP records or a ZXY system
    bool ZXYPanelVisible = false;
    bool BaseStationBoxVisible = false;
    bool BaseStationIPColumnVisible = false; // wireless JEP hubs
    bool FieldColumnVisible = false;   // more than one measurement system
    bool StateTabsVisible = true;      // the state tabs of the measurement systems
    bool HubMenuVisible = false;       // hub menu entries (exactly one system)
    QStringList FieldChoices;          // field name per measurement system
    std::int32_t BaseStationsMaximum = 0;
    std::vector<bool> CameraTabVisible; // per camera index
    int ActiveCameraTab = -1;
};

// Settings of the controller itself.
struct TyufControllerOptions {
    QString ServerLogFile;       // mirror of the "Server log" window; none when empty
    int NtpTimeoutMs = 5000;     // wait for the time server's answer
    int DestroyDrainRounds = 101; // rounds of 10 ms with pending events processed at the end
    QString ProgramTitle = QStringLiteral("yufServer");
    // The time-outs of the activation watchdog and the measurement set-up (the program-wide
    // manager when none).
    TjepTimeOutManager* TimeOuts = nullptr;
};

class ServerController : public QObject,
                         public IyufDatabaseManager,
                         public IyufMeasurementControlCallBack,
                         public IyufServerCallbacks,
                         public IyufCurrentMeasurement,
                         public IyufRecordingRequests {
    Q_OBJECT
public:
    static constexpr int cGUIUpdateIntervalMs = 500;
    static constexpr int cMeasurementActivationMs = 1000;
    static constexpr int cVideoStateMs = 100;
    static constexpr int cCloseMs = 300000;
    static constexpr char cPlacementSection[] = "TKelvaroServerMainForm";

    ServerController(TyufServerConfig& aServerConfig, TyufClientConfig& aClientConfig,
                     TyufServerComponents aComponents, TyufControllerOptions anOptions = {},
                     IClock* aClock = nullptr, QObject* parent = nullptr);
    ~ServerController() override;
    ServerController(const ServerController&) = delete;
    ServerController& operator=(const ServerController&) = delete;

    // ---- life cycle ----------------------------------------------------------------------------
    // The creation steps, in order. aView: the window (none: a detached stand-in).
    void Create(IyufMainView* aView = nullptr);
    // Brings the window and the components in line with the server configuration; after
    // creation and after every change of the configuration.
    void AfterLoadConfig();
    // "Configuration": unsaved camera settings are saved first, then `runDialog` shows the settings
    // dialog (true for OK); after OK a changed connection string is connected (an error box and
    // nothing applied when that fails), the client configuration that shares the file is read
    // again, and the configuration is applied. True when it was applied.
    bool ConfigurationClick(const std::function<bool()>& runDialog);
    // Whether the window may close: not while recording or while a client has live data, unless
    // Shift is held or a forced close was asked for (the operator then sees a warning).
    bool CloseQuery(bool aShiftHeld);
    // The closing steps (placement to the registry, components stopped). Once.
    void Close();
    // The destruction steps (components stopped and freed in order). Once; also by the destructor.
    void Destroy();
    // A close that no recording or client refuses (SIGTERM, SIGINT).
    void SetForcedClose(bool aForced) { FForcedClose = aForced; }
    bool ForcedClose() const { return FForcedClose; }
    bool Created() const { return FCreated; }
    bool Closed() const { return FClosed; }
    // Another process asked for the window (the program's named local socket).
    void ApplicationMessage();

    // The time-server query on the pool (result through the queued log path).
    void CheckNTPTimeDifference();
    const QString& NTPHost() const { return FNTPHost; }

    // ---- what the window shows -------------------------------------------------------------
    const TyufMainWindowState& State() const { return FState; }
    TransponderTableModel& Grid() { return *FGrid; }
    // Log windows (null before creation).
    TyufLogWindowModel* DatabasesLog() const { return FDatabasesLog.get(); }
    TyufLogWindowModel* MeasurementSystemLog() const { return FMeasurementSystemLog.get(); }
    TyufLogWindowModel* VideoServerLog() const { return FVideoServerLog.get(); }
    TyufLogWindowModel* JEPServerLog() const { return FJEPServerLog.get(); }
    // Camera panels, in camera-index order.
    const TyufCameraPanels& CameraPanels() const { return FCameras; }
    bool GUITimerActive() const { return FGUITimer.isActive(); }
    int GUITimerTag() const { return FGUITimerTag; }
    void SetSelectedStateTab(int aTab) { FState.SelectedStateTab = aTab; }
    // The operator chose a pitch in the selector.
    void SelectPitchIndex(int anIndex);

    // ---- the GUI refresh, the grids and the system-state page (Refresh.cpp) -----------------------
    // The 500 ms refresh (skipped while one runs and once the window is being destroyed).
    void timGUIUpdateTimer();
    // What the last refresh computed for the window besides the grids.
    const TyufRefreshSnapshot& LastRefresh() const { return FRefresh; }
    BaseStationTableModel& BaseStationGrid() { return *FBaseStationGrid; }
    // The operator's buttons and menus of the two pages.
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnDeselectOffFieldClick();
    void SetNormValuesClick();
    // A double click on a grid cell; true when it was handled (the "Field" cell moves the
    // transponder to the next measurement system).
    bool GridCellDoubleClick(int aRow, int aColumn);
    // The state tab changed: its system's texts are shown and the refresh runs at once.
    void StateTabChanged(int aTab);
    // The "System state" page came to the front: its system's texts are shown.
    void SystemStatePageShown();
    // The transposition editors of a ZXY pitch.
    void TransposeXChanged(std::int32_t aMM);
    void TransposeYChanged(std::int32_t aMM);

    // ---- the desks (see above) -------------------------------------------------------------------
    TyufCameraSwitchboard& CameraSwitchboard() { return *FCameraSwitchboard; }
    TyufVideoServerControl& VideoServerControl() { return *FVideoServerControl; }
    TyufVideoRecording& VideoRecording() { return *FVideoRecording; }
    TyufBallTrackingControl& BallTracking() { return *FBallTracking; }
    TyufWebCallbacks& WebCallbacks() { return *FWebCallbacks; }
    TyufPositionOutputs& PositionOutputs() { return *FPositionOutputs; }
    TyufHubMenus& HubMenus() { return *FHubMenus; }

    // ---- components ----------------------------------------------------------------------------
    TyufJEPServer* Server() const { return FServer.get(); }
    TyufMeasurementControl* MeasurementControl() const { return FMeasurementControl.get(); }
    TyufWebInterfaceServer* WebServer() const { return FWebServer.get(); }
    TyufStateObject* StateObject() const { return FStateObject.get(); }
    IyufVideoServerClient* VideoClient() const { return FVideoClient.get(); }
    IyufRecordingServerClient* RecordingServer() const { return FRecordingServer.get(); }
    IyufBallTrackingClient* BallTrackingClient() const { return FBallTrackingClient.get(); }
    IyufLiveVideoCompilation* VideoCompilation() const { return FVideoCompilation.get(); }
    TyufDBMeasurementPitches* MeasurementPitches() const { return FMeasurementPitches.get(); }
    TyufdbPrepareRecordings* PrepareRecordings() const { return FPrepareRec.get(); }
    TyufServerConfig& ServerConfiguration() const { return FServerConfig; }
    TyufClientConfig& ClientConfiguration() const { return FClientConfig; }

    // ---- measurement ---------------------------------------------------------------------------
    TyufMeasurementStatus MeasurementStatus() const override { return FMeasurementStatus; }
    // Stores the status, sends it to every client with the remaining recording time and shows
    // what the operator may do in it.
    void SetFMeasurementStatus(TyufMeasurementStatus aStatus);
    bool ManualActivated() const { return FManualActivated; }
    std::int32_t SelectedFieldID() const { return FSelectedFieldID; }
    std::int32_t PrepareRecordingID() const { return FSelectedPreparationID; }
    bool MeasurementStarted();
    TyufField* FieldDef() const override { return FFieldDef.get(); }
    TyufFieldSettings* Field() const override { return FField; }
    // The prepared recording of the measurement (none without one).
    TyufPrepareRecording* Preparation() const { return FPreparation; }
    TyufStartupSequence JEPState() const override { return FJEPState; }
    TyufFieldSettings* ChosenPitch() const override;
    int SelectedStateTab() const override { return FState.SelectedStateTab; }
    // The measurement system of the selected state tab (none beyond the systems).
    TyufMeasurementSystem* StateTabSystem() const;
    TSocketState VideoState() const { return FVideoState; }

    // Sets up the measurement of a pitch with a prepared recording: the measurement systems, the
    // live server's pitch and transponders, cameras, power switches, video and ball-tracking
    // servers, NMEA and PosiStageNet outputs, then starts the measurement control and tells the
    // clients. Returns the empty text, or why nothing was set up ("Field is not assigned", or
    // the refusal while recording or while clients get live data). Waits for power switches and
    // sockets continue later on the main thread; aDone runs once the whole set-up has ended
    // (only after an empty result). Errors of a set-up a client or the web asked for (aRemote)
    // go to the clients and the log, never into a message box.
    QString SetSelectedField(std::int32_t aFieldID, std::int32_t aPrepID, bool aRemote = false,
                             std::function<void()> aDone = {});
    // A set-up waits for a power switch or a socket.
    bool SetupPending() const { return FSetupPending; }
    // imsInitializing becomes imsActivated once every required part runs.
    void CheckAllSystemsRunning();
    // The activation watchdog: every 1000 ms while a client's activation waits.
    bool ActivationTimerEnabled() const { return FMeasurementActivationTimer->Enabled(); }
    std::int32_t ActivationChecksLeft() const { return FMeasurementActivationTimer->Tag; }
    // Ends the measurement unless a client has live data; true when it did.
    bool DeactivateMeasurement();
    // Old raw measurement files, logs and videos to the trash (after a deactivation).
    void CleanUpfiles();
    // Every regular file of the folder (not below it, no link followed) matching the filter whose
    // time stamp lies before today's midnight minus the days goes to the trash. Only a non-empty
    // absolute folder is walked.
    void CleanDirectory(const QString& aFolder, const QString& aFilter, std::int32_t aDays);
    // The prepared-recording selector for a pitch: active preparations of today and without date,
    // dated ones first.
    void RefreshPrepareRecording(std::int32_t aFieldID);

    // ---- the operator's controls -------------------------------------------------------------
    void btnActivateFieldClick();
    void btnDeactivateFieldClick();
    void btnRecordClick();
    void btnPrepRefreshClick() override;
    // The start and stop of the web interface and the record button.
    QString StartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin) override;
    void StopRecording() override;
    void SelectPreparationIndex(int anIndex);
    // Every camera is rebooted, which ends its recording (the operator confirms first).
    void Forcestoprecording1Click();

    // ---- window actions and state images (WindowActions.cpp) --------------------------------
    // The maker's site in the browser (nothing when none is configured).
    void actAboutExecute();
    // The log window a double click on the image opens (none: nothing to show, or the image's
    // measurement system showed its own log).
    TyufLogWindowModel* LogWindowOfImage(TyufLogImage anImage);
    // A double click on the first status-bar panel: a message lists the peer addresses of the
    // connected desktop clients, one per line.
    void ClientsPanelDoubleClick();

    // ---- IyufServerCallbacks -----------------------------------------------------------------
    void ActivateMeasurement(std::int32_t pitchId, std::int32_t preparationId) override;
    void DeActivateMeasurement() override;
    void GetCameraConfig(TyufArrayOfCamSetting& cameras) override;
    std::int32_t GetFieldID() override;
    std::int32_t GetPrepareRecording() override;
    TyufMeasurementStatus GetMeasurementState() override { return FMeasurementStatus; }
    std::int32_t GetRemainingRecordingTimeInMS() override;
    QString GetLastJEPError() override { return FState.MeasurementErrorText; }
    void FollowAntennaIDs(std::uint8_t cameraIndex, const TyufArrayOfWord& antennaIds) override;
    void CameraGotoPreset(std::uint8_t cameraIndex, const QString& presetName) override;
    void CameraPTZSpeed(std::uint8_t cameraIndex, std::int32_t pan, std::int32_t tilt, std::int32_t zoom) override;
    void CameraChangeZoom(std::uint8_t cameraIndex, std::int32_t zoom) override;
    void CameraStoppedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna) override;
    void CameraStartedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna) override;
    void ServerRecordingStarted(bool started) override;
    void ServerLiveClientsCount(std::int32_t count) override;
    // Any thread: the "Server log" window; lines from other threads end with " *".
    void LogServerMessage(const QString& text) override;
    void TransponderNameChanged(std::int32_t antennaId, const QString& athleteName) override;
    double NTPTimeDifference() override { return FNTPTimeDifference.load(); }

    // ---- IyufMeasurementControlCallBack ------------------------------------------------------
    void MeasurementControlLogMessage(std::int32_t systemIndex, const QString& message) override;
    void MeasurementControlStatusMessage(std::int32_t systemIndex, std::int32_t messageId,
                                         const QString& message) override;
    void MeasurementControlErrorMessage(std::int32_t systemIndex, std::int32_t messageId,
                                        const QString& message) override;
    void MeasurementControlStateChanged(std::int32_t systemIndex, TyufStartupSequence state) override;
    void MeasurementControlNotifyEvent(TyufMeasurementSystem* system, std::int32_t notifyId,
                                       const QString& message) override;
    void MeasurementControlPositionDataReceived(IyufMeasurementControl* control,
                                                const RyufPositionRec& position) override;
    void MeasurementControlPositionsBegin() override;
    void MeasurementControlPositionsEnd() override;
    // The live server's antenna list.
    TyufAntennaList* GetAntennaList() override;

    // ---- IyufDatabaseManager -----------------------------------------------------------------
    TyufDatabase* Database(TyufDatabaseConnectionType aDBConnectionType) override;
    void DatabaseLogMessage(const QString& aDBName, int aEventID, int aMessageID, const QString& aMessage) override;
    void DatabaseConnectionStateChanged(const QString& aDBName, TyufDBConnectionState aState) override;

signals:
    // Something the window shows changed (State(), what a desk shows, the camera panels or the
    // grid columns).
    void stateChanged();
    // The GUI refresh ran (every 500 ms while the window lives).
    void refreshed();

private:
    // The desks, each wired to what it serves and reads (with the controller).
    void makeDesks();
    // Creation steps that make one component each.
    void createMeasurementControl();
    void createLiveServer();
    void createStateTree();
    void createVideoComponents();
    void createTables();
    void createWebServer();
    void startWebServer(std::int32_t aPort);
    void readPlacement();
    void writePlacement();
    void logDatabaseNames();

    // Configuration steps.
    void synchronisePitches();
    void fillPitchSelector();
    void rebuildCameraPanels();
    void reinitialiseCameraPanels();
    void applyVideoServer();
    void applyRecordingServer();
    void applyTimeServer();
    void applyWebServer();

    // Measurement activation.
    void UMClientMessageReceived(std::int32_t aParam);
    void UMClientVideoStateChanged(TSocketState aState, std::int32_t aServer);
    void onMeasurementActivationTimer();
    void onVideoStateTimer();
    bool systemsRunning() const;
    bool cameraInMeasurement() const;
    void enableGUITimer();

    // The set-up of a pitch, in its steps; a later set-up drops the steps of an earlier one.
    void setupStart(std::int32_t aFieldID, std::int32_t aPrepID);
    void setupCameras();
    void setupPowerSwitches(int aGeneration);
    void setupVideoServer(int aGeneration);
    void setupBallTracking(int aGeneration);
    void setupFinish(int aGeneration);
    // Runs `next` once `reached` holds or after one second (checked every 10 ms); at once when it
    // holds now.
    void setupWait(int aGeneration, std::function<bool()> aReached, std::function<void()> aNext);
    void setupPoll(const std::shared_ptr<TyufSetupWait>& aWait);
    // Runs one step of the current set-up; an error ends the set-up with its text reported.
    // False when the step did not run or failed.
    bool setupStep(int aGeneration, const std::function<void()>& aStep);
    void cancelSetup();
    void setupFailed(const QString& aText);
    void setupEnded();
    void reportSetupError(const QString& aText);
    void loadTransponders();

    void notAvailable(const QString& anOperation);
    void logWindow(TyufLogWindowModel* aWindow, const QString& aText);
    void changed() { emit stateChanged(); }
    void connectGridEdits();
    TyufRefreshInputs gatherRefreshInputs();
    void applyRefresh(TyufRefreshSnapshot aSnapshot, const std::vector<RyufTransponderRow>& aRows);

    TyufServerConfig& FServerConfig;
    TyufClientConfig& FClientConfig;
    TyufServerComponents FComponents;
    TyufControllerOptions FOptions;
    IClock* FClock;
    IyufMainView* FView = nullptr;
    TyufDetachedView FDetachedView;

    TyufMainWindowState FState;
    std::unique_ptr<TransponderTableModel> FGrid;

    std::unique_ptr<TyufLogWindowModel> FDatabasesLog;
    std::unique_ptr<TyufLogWindowModel> FMeasurementSystemLog;
    std::unique_ptr<TyufLogWindowModel> FVideoServerLog;
    std::unique_ptr<TyufLogWindowModel> FJEPServerLog;

    std::unique_ptr<TyufJEPServer> FServer;
    std::atomic<double> FNTPTimeDifference{0.0};
    QString FNTPHost;
    std::unique_ptr<TyufWebInterfaceServer> FWebServer;
    std::unique_ptr<TyufStateObject> FStateObject;
    TyufCamerasStateObject* FCameraStateObject = nullptr;
    TyufCameraPanels FCameras;
    std::unique_ptr<TyufMeasurementControl> FMeasurementControl;
    TyufStartupSequence FJEPState = startNone;
    std::unique_ptr<IyufVideoServerClient> FVideoClient;
    TSocketState FVideoState = wsClosed;
    std::unique_ptr<IyufBallTrackingClient> FBallTrackingClient;
    std::int32_t FSelectedFieldID = -1;
    std::int32_t FSelectedPreparationID = -1;
    TyufFieldSettings* FField = nullptr;
    std::unique_ptr<TyufField> FFieldDef;
    std::unique_ptr<IyufLiveVideoCompilation> FVideoCompilation;
    QString FLastGUIError;
    // The refresh and the grids (Refresh.cpp).
    std::unique_ptr<BaseStationTableModel> FBaseStationGrid;
    TyufRefreshSnapshot FRefresh;
    std::unique_ptr<IyufRecordingServerClient> FRecordingServer;
    std::unique_ptr<TyufDBMeasurementPitches> FMeasurementPitches;
    std::unique_ptr<TyufdbPrepareRecordings> FPrepareRec;
    // The prepared recording of the measurement lives in a table of its own, so refreshing the
    // selector never frees what the live server and the measurement control hold.
    std::unique_ptr<TyufdbPrepareRecordings> FSelectedPrepTable;
    TyufPrepareRecording* FPreparation = nullptr;
    // The set-up in progress.
    int FSetupGeneration = 0;
    bool FSetupPending = false;
    bool FSetupRemote = false;
    std::function<void()> FSetupDone;
    std::int32_t FRequestedFieldID = -1;
    std::int32_t FRequestedPreparationID = -1;
    TyufMeasurementStatus FMeasurementStatus = imsNone;
    bool FManualActivated = false;
    std::int32_t FNumberMissedPackages = 0;

    QTimer FGUITimer;
    int FGUITimerTag = 0;
    TjepTimeOutManager* FTimeOuts;
    // Tag: the checks left.
    std::unique_ptr<TjepManagedTimer> FMeasurementActivationTimer;
    std::unique_ptr<TjepManagedTimer> FVideoStateTimer;
    QTimer FCloseTimer;

    bool FCreated = false;
    bool FClosed = false;
    bool FDestroyed = false;
    bool FForcedClose = false;
    // Pool tasks report through it only while the controller exists.
    std::shared_ptr<ServerControllerTaskGuard> FTaskGuard;

    // The desks (see the top of this file): made with the controller, they live as long as it
    // does; the components they serve are freed before them.
    std::unique_ptr<TyufCameraSwitchboard> FCameraSwitchboard;
    std::unique_ptr<TyufVideoRecording> FVideoRecording;
    std::unique_ptr<TyufVideoServerControl> FVideoServerControl;
    std::unique_ptr<TyufBallTrackingControl> FBallTracking;
    std::unique_ptr<TyufWebCallbacks> FWebCallbacks;
    std::unique_ptr<TyufPositionOutputs> FPositionOutputs;
    std::unique_ptr<TyufHubMenus> FHubMenus;
};

} // namespace yuf
