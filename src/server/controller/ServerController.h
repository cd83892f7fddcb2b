#pragma once
// The main window without its display: it creates, wires and frees every run-time component in a
// fixed order, implements the callback interfaces of all of them, applies the server
// configuration and holds every decision. The window (views/MainWindow.h) only shows what this
// object computes and forwards the operator's actions; tests drive it without a window.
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
#include "outputs/nmea/PositionSenders.h"
#include "outputs/web/WebInterfaceCallback.h"
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebStateTree.h"
#include "server/controller/MainView.h"
#include "server/controller/ServerComponents.h"
#include "server/controller/TransponderGrid.h"
#include "shared/db/Database.h"
#include "shared/log/LogWindowModel.h"
#include "shared/thread/Clock.h"
#include "video/seams/BallTrackingClient.h"
#include "video/seams/CameraPanel.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"
#include "video/seams/VideoServerClient.h"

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
class TyufFieldSettings;
class TyufServerConfig;
struct ServerControllerTaskGuard;

// Everything the window shows that the controller decides.
struct TyufMainWindowState {
    QString Caption;
    QString MeasurementStatusText;  // the measurement-system status label
    QString MeasurementErrorText;   // the measurement-system error label (the last error)
    QString FieldStatusText;        // the field labels of the selected state tab
    QString FieldErrorText;
    QString BallTrackingStatusText;
    std::int32_t WebServerImage = 3; // 1 listening, 2 failed, 3 not started
    QString WebServerHint;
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
};

// Settings of the controller itself.
struct TyufControllerOptions {
    QString ServerLogFile;       // mirror of the "Server log" window; none when empty
    int NtpTimeoutMs = 5000;     // wait for the time server's answer
    int DestroyDrainRounds = 101; // rounds of 10 ms with pending events processed at the end
    QString ProgramTitle = QStringLiteral("yufServer");
};

class ServerController : public QObject,
                         public IyufPosiStageNetCallback,
                         public IyufNMEACallback,
                         public IyufWebInterfaceServerCallback,
                         public IyufLiveVideoCompilationCallback,
                         public IyufRecordingServerCallback,
                         public IyufDatabaseManager,
                         public IyufBallTrackingCallbacks,
                         public IyufVideoCallbacks,
                         public IyufMeasurementControlCallBack,
                         public IyufRaduZidivirCallbacks,
                         public IyufServerCallbacks {
    Q_OBJECT
public:
    static constexpr int cGUIUpdateIntervalMs = 500;
    static constexpr int cMeasurementActivationMs = 1000;
    static constexpr int cVideoStateMs = 100;
    static constexpr int cVideoRecordingMs = 10000;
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
    TyufTransponderGridModel& Grid() { return *FGrid; }
    // Log windows (null before creation).
    TyufLogWindowModel* DatabasesLog() const { return FDatabasesLog.get(); }
    TyufLogWindowModel* WebServerLog() const { return FWebServerLog.get(); }
    TyufLogWindowModel* MeasurementSystemLog() const { return FMeasurementSystemLog.get(); }
    TyufLogWindowModel* BallTrackingLog() const { return FBallTrackingLog.get(); }
    TyufLogWindowModel* VideoServerLog() const { return FVideoServerLog.get(); }
    TyufLogWindowModel* JEPServerLog() const { return FJEPServerLog.get(); }
    // Camera panels, in camera-index order.
    int CameraCount() const { return static_cast<int>(FCameras.size()); }
    IyufCameraPanel* Camera(int anIndex) const;
    // Camera index -> grid column name ("" for none).
    const std::vector<QString>& TPCamCols() const { return FTPCamCols; }
    int TPCamColCount() const { return FTPCamColCount; }
    bool GUITimerActive() const { return FGUITimer.isActive(); }
    int GUITimerTag() const { return FGUITimerTag; }
    void SetSelectedStateTab(int aTab) { FState.SelectedStateTab = aTab; }
    // The operator chose a pitch in the selector.
    void SelectPitchIndex(int anIndex);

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
    TyufMeasurementStatus MeasurementStatus() const { return FMeasurementStatus; }
    void SetFMeasurementStatus(TyufMeasurementStatus aStatus);
    bool ManualActivated() const { return FManualActivated; }
    std::int32_t SelectedFieldID() const { return FSelectedFieldID; }
    std::int32_t PrepareRecordingID() const { return FSelectedPreparationID; }
    bool MeasurementStarted();
    TyufField* FieldDef() const { return FFieldDef.get(); }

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
    // The live server's antenna list (measurement control, NMEA, PosiStageNet, camera panels).
    TyufAntennaList* GetAntennaList() override;

    // ---- IyufDatabaseManager -----------------------------------------------------------------
    TyufDatabase* Database(TyufDatabaseConnectionType aDBConnectionType) override;
    void DatabaseLogMessage(const QString& aDBName, int aEventID, int aMessageID, const QString& aMessage) override;
    void DatabaseConnectionStateChanged(const QString& aDBName, TyufDBConnectionState aState) override;

    // ---- IyufRaduZidivirCallbacks --------------------------------------------------------------
    void CameraFollowingAntennaIDs(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs,
                                   TyufTrackingMode aMode) override;
    void CameraZoomChanged(std::int32_t aCameraIndex, std::int32_t aZoomPercent) override;
    void CameraStateChange(std::int32_t aCameraIndex, TyufCamConnection aState) override;
    void CameraJEPStartSet(std::int32_t aCameraIndex, std::int32_t aStartMS) override;
    void SendCamPosition(const RyufCamPosCommunication& aPosition) override;
    TyufField* GetFieldDef() override { return FFieldDef.get(); }
    std::int32_t GetTimeStampLastPos() override;
    std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) override;

    // ---- IyufVideoCallbacks --------------------------------------------------------------------
    void CameraVideoServerStateChange(TSocketState aState) override;
    void CameraTrackmodeManual(std::int32_t aCameraID) override;
    void CameraRecordingFilename(std::int32_t aCameraIndex, const QString& aFileName) override;
    void CameraVideoServerLogMessage(const QString& aText) override;

    // ---- IyufBallTrackingCallbacks -----------------------------------------------------------
    void BallTrackingserverStateChange(TSocketState aState) override;
    void BallTrackingServerLogMessage(const QString& aText) override;
    void BallTrackingServerListOfPresets(const QStringList& aPresets) override;
    void BallTrackingStatusString(const QString& aStatus) override;
    void BallTrackingCurrentPreset(const QString& aPreset) override;
    void BallTrackingMeasuring(bool aMeasuring) override;
    void BallTrackingPostProcessedFile(const QString& aFileName) override;

    // ---- IyufRecordingServerCallback ---------------------------------------------------------
    void RecordingServerConnected(IyufRecordingServerInterface* aSender) override;
    void RecordingServerClosed(IyufRecordingServerInterface* aSender) override;
    void RecordingServerException(IyufRecordingServerInterface* aSender, const QString& aMessage) override;
    void RecordingServerStateChanged(TSocketState aState) override;
    void RecordingServerStartRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                       const TyufRecorderEntries& aRecorders) override;
    void RecordingServerStopRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                      const TyufRecorderEntries& aRecorders) override;
    void RecordingServerGetLog(IyufRecordingServerInterface*, bool, const QStringList&) override {}
    void RecordingServerGetVersion(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                   const QString& aVersion) override;
    void RecordingServerGetRecorderCount(IyufRecordingServerInterface*, bool, std::int32_t) override {}
    void RecordingServerGetRecorderStatus(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                          const TyufRecorderEntries& aRecorders) override;

    // ---- IyufLiveVideoCompilationCallback ----------------------------------------------------
    double GetRecordingStartedAt() override;
    void SendPlaylistItem(std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {}
    void SendCreatedClip(const QString&, std::uint16_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void LiveVideoLogMessage(const QString& aText) override;

    // ---- IyufWebInterfaceServerCallback ------------------------------------------------------
    void WebInterfaceLogMessage(const QString& aText) override;
    void WebInterfaceStateChanged(TSocketState aState) override;
    void WebInterfaceGetPreparations(std::vector<TyufPrepareRecording*>& aPreparations) override;
    TyufPrepareRecording* WebInterfaceGetPreparation(std::int32_t aPrepID) override;
    void WebInterfaceSavePreparation(TyufPrepareRecording&) override {}
    QString WebInterfaceStartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin) override;
    void WebInterfaceStopRecording() override;
    void WebInterfaceEvent(TyufGamePartEventType aEventType, const QString& aGUID, double aTimestamp,
                           const QString& aDescription, std::int32_t aSymbol) override;
    bool WebInterfaceChangeEventTimestamp(const QString& aGUID, std::int32_t aTimestampMS) override;
    void WebInterfaceSetExerciseRemark(const QString& aGUID, const QString& aRemark) override;
    void WebInterfaceGetPositions(std::vector<std::unique_ptr<TyufdbPosition>>& aPositions,
                                  std::int32_t aBeginTimeMS, std::int32_t aEndTimeMS,
                                  std::int64_t aRequestID) override;
    TyufStateObject* WebInterfaceGetState() override { return FStateObject.get(); }
    void WebInterfaceGetSpeedAndHeartbeat(TyufSpeedAndHeartbeatInfo& aData) override;
    void WebInterfaceGetExerciseNames(QStringList& aExerciseNames) override;
    void WebInterfaceGetExerciseInfo(TyufDataSetInfo& aDataSetInfo, bool aPlayerData, QString& aExerciseGUID,
                                     std::int32_t& aPrtIdx) override;
    void WebInterfaceFollowVests(const QString& aCamName, const QString& aVestIDs) override;
    void WebInterfaceGetEvents(TyufEventInfo& aEventInfo) override;
    std::int32_t WebInterfaceChangeAthletesVest(std::int32_t aPrepID, const QString& aOldVestId,
                                                const QString& aNewVestId) override;
    TyufTranspondersInfo* WebInterfaceGetTransponderState() override;
    void WebInterfaceSetTransponderState(std::int32_t aTPid, bool anActive) override;
    void WebInterfaceAddExercise(std::int32_t aPrepID, std::int32_t aExerciseID, const QString& aDescription,
                                 std::int32_t aNumberParts) override;
    void WebInterfaceSetPanTiltZoomSpeed(const QString& aCamName, std::int32_t aPanSpeed, std::int32_t aTiltSpeed,
                                         std::int32_t aZoomSpeed) override;
    void WebInterfaceSetCameraPreset(const QString& aCamName, const QString& aPreset) override;
    void WebInterfaceGetConfig(TyufConfiguration* aConfig) override;
    void WebInterfaceGetFieldSize(std::int32_t& aFieldLengthInMM, std::int32_t& aFieldWidthInMM) override;
    TyufdbAnalyzeDef* WebInterfaceGetAnalDef() override { return nullptr; }

signals:
    // Something the window shows changed (State(), the camera panels or the grid columns).
    void stateChanged();
    // The GUI refresh ran (every 500 ms while the window lives).
    void refreshed();

private:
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
    void applyCameraColumns();
    void synchronisePitches();
    void fillPitchSelector();
    void rebuildCameraPanels();
    void reinitialiseCameraPanels();
    void applyVideoServer();
    void applyRecordingServer();
    void applyTimeServer();
    void applyWebServer();

    void onGUIUpdateTimer();
    void notAvailable(const QString& anOperation);
    void logWindow(TyufLogWindowModel* aWindow, const QString& aText);
    void changed() { emit stateChanged(); }

    TyufServerConfig& FServerConfig;
    TyufClientConfig& FClientConfig;
    TyufServerComponents FComponents;
    TyufControllerOptions FOptions;
    IClock* FClock;
    IyufMainView* FView = nullptr;
    TyufDetachedView FDetachedView;

    TyufMainWindowState FState;
    std::unique_ptr<TyufTransponderGridModel> FGrid;

    std::unique_ptr<TyufLogWindowModel> FDatabasesLog;
    std::unique_ptr<TyufLogWindowModel> FWebServerLog;
    std::unique_ptr<TyufLogWindowModel> FMeasurementSystemLog;
    std::unique_ptr<TyufLogWindowModel> FBallTrackingLog;
    std::unique_ptr<TyufLogWindowModel> FVideoServerLog;
    std::unique_ptr<TyufLogWindowModel> FJEPServerLog;

    std::unique_ptr<TyufJEPServer> FServer;
    std::atomic<double> FNTPTimeDifference{0.0};
    QString FNTPHost;
    std::unique_ptr<TyufWebInterfaceServer> FWebServer;
    std::unique_ptr<TyufStateObject> FStateObject;
    TyufCamerasStateObject* FCameraStateObject = nullptr;
    std::vector<std::unique_ptr<IyufCameraPanel>> FCameras;
    std::unique_ptr<TyufMeasurementControl> FMeasurementControl;
    TyufStartupSequence FJEPState = startNone;
    std::unique_ptr<IyufVideoServerClient> FVideoClient;
    TSocketState FVideoState = wsClosed;
    std::unique_ptr<IyufBallTrackingClient> FBallTrackingClient;
    std::vector<QString> FTPCamCols;
    int FTPCamColCount = 0;
    std::int32_t FSelectedFieldID = -1;
    std::int32_t FSelectedPreparationID = -1;
    TyufFieldSettings* FField = nullptr;
    std::unique_ptr<TyufField> FFieldDef;
    std::unique_ptr<IyufLiveVideoCompilation> FVideoCompilation;
    QString FLastGUIError;
    std::vector<std::unique_ptr<IyufPositionSender>> FNMEAThreads;
    std::unique_ptr<IyufPositionSender> FPSN;
    std::unique_ptr<IyufRecordingServerClient> FRecordingServer;
    std::unique_ptr<TyufDBMeasurementPitches> FMeasurementPitches;
    std::unique_ptr<TyufdbPrepareRecordings> FPrepareRec;
    std::int32_t FRequestedFieldID = -1;
    std::int32_t FRequestedPreparationID = -1;
    TyufMeasurementStatus FMeasurementStatus = imsNone;
    bool FManualActivated = false;
    std::int32_t FNumberMissedPackages = 0;

    QTimer FGUITimer;
    int FGUITimerTag = 0;
    QTimer FMeasurementActivationTimer;
    QTimer FVideoStateTimer;
    QTimer FVideoRecordingTimer;
    QTimer FCloseTimer;

    bool FCreated = false;
    bool FClosed = false;
    bool FDestroyed = false;
    bool FForcedClose = false;
    // Pool tasks report through it only while the controller exists.
    std::shared_ptr<ServerControllerTaskGuard> FTaskGuard;
};

} // namespace yuf
