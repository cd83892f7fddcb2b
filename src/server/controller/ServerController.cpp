/*
 * Builds the server's run-time components in a fixed order, applies the configuration to them,
 * passes their callbacks on to the desks and takes everything down again. Create makes the
 * components and then calls AfterLoadConfig, which compares the settings with what is running and
 * so can be called again later. Close stops the activity and stores the window placement, Destroy
 * frees the components, and the destructor calls Destroy. What the window shows is collected in
 * FState. The time query runs in a pool task that reaches the controller through FTaskGuard, whose
 * lock and Owner pointer tell it whether the controller is still there.
 */
#include "server/controller/ServerController.h"

#include "server/controller/TaskGuard.h"

#include "database/pitch/MeasurementPitches.h"
#include "database/prepare/PrepareRecordings.h"
#include "measurement/antennas/AntennaList.h"
#include "measurement/zxy/ZXYSystem.h"
#include "model/field/Field.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionString.h"
#include "shared/log/Logger.h"
#include "shared/net/SntpClient.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/system/VersionInfo.h"
#include "shared/thread/PoolTask.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "video/compilation/LiveVideoCompilation.h"
#include "video/recordingserver/RecordingServerClient.h"
#include "video/seams/NullVideoComponents.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>

#include <cmath>
#include <mutex>
#include <stdexcept>

#include <sys/resource.h>

namespace yuf {

namespace {

// Code that runs while the object is being destroyed may call back into the controller. It then
// finds a null field and takes the branch for an absent component; while the live server goes, for
// example, GetAntennaList returns nullptr instead of a list that is half destroyed.
template <class T>
void freeField(std::unique_ptr<T>& field)
{
    auto object = std::move(field); // the field is empty before the object goes
    object.reset();
}

// The names stand in the order of the enum's values, because the state is the index; a new state
// needs its name at the same position and a higher limit below.
const char* connectionStateName(TyufDBConnectionState state)
{
    static const char* const names[] = {"idbcsNone",         "idbcsDisabled", "idbcsNotInitialized",
                                        "idbcsError",        "idbcsDisconnected", "idbcsConnected"};
    // The unsigned cast turns a negative value into a very large one, so the single comparison
    // rejects both ends: 5 gives "idbcsConnected", while 6 and -1 both give "idbcsNone".
    const auto i = static_cast<unsigned>(state);
    return i < 6 ? names[i] : "idbcsNone";
}

// Tells for which processor the program was built, which can differ from the machine it runs on.
// Only x86_64 is renamed; another name, such as arm64, is shown as Qt gives it.
QString architectureText()
{
    const QString arch = QSysInfo::buildCpuArchitecture();
    return arch == QLatin1String("x86_64") ? QStringLiteral("x64") : arch;
}

} // namespace

// Sets up timers, table models, log windows and desks; the components themselves come with Create.
// A null clock means the system clock, and without a time-out manager in the options the global
// one is used.
ServerController::ServerController(TyufServerConfig& aServerConfig, TyufClientConfig& aClientConfig,
                                   TyufServerComponents aComponents, TyufControllerOptions anOptions,
                                   IClock* aClock, QObject* parent)
    : QObject(parent), FServerConfig(aServerConfig), FClientConfig(aClientConfig),
      FComponents(std::move(aComponents)), FOptions(std::move(anOptions)), FClock(aClock ? aClock : &systemClock()),
      FGrid(std::make_unique<TransponderTableModel>()), FBaseStationGrid(std::make_unique<BaseStationTableModel>()),
      FTimeOuts(FOptions.TimeOuts ? FOptions.TimeOuts : &TimeOutManager())
{
    FGUITimer.setInterval(cGUIUpdateIntervalMs);
    FMeasurementActivationTimer = std::make_unique<TjepManagedTimer>(
        this, [this] { onMeasurementActivationTimer(); }, cMeasurementActivationMs, FTimeOuts);
    FVideoStateTimer =
        std::make_unique<TjepManagedTimer>(this, [this] { onVideoStateTimer(); }, cVideoStateMs, FTimeOuts);
    FCloseTimer.setInterval(cCloseMs);
    connect(&FGUITimer, &QTimer::timeout, this, &ServerController::timGUIUpdateTimer);
    // The close timer is never enabled; when it fires the window is closed.
    connect(&FCloseTimer, &QTimer::timeout, this, [this] {
        // With true as its argument CloseQuery agrees at once, so a recording or clients with live
        // data do not hold this close back.
        if (CloseQuery(true))
            Close();
    });
    connectGridEdits();
    // A pool task holds its own reference to the guard, so the lock and the Owner pointer outlive
    // the controller and a late task can still look whether there is anyone to report to.
    FTaskGuard = std::make_shared<ServerControllerTaskGuard>();
    FTaskGuard->Owner = this;
    // The log windows exist before anything can write to them from another thread; they are
    // freed only after the pool tasks have let go of the controller.
    FDatabasesLog = std::make_unique<TyufLogWindowModel>(QStringLiteral("DatabaseLog"), FClock);
    FMeasurementSystemLog = std::make_unique<TyufLogWindowModel>(QStringLiteral("Measurement System log"), FClock);
    FVideoServerLog = std::make_unique<TyufLogWindowModel>(QStringLiteral("Video server log"), FClock);
    FJEPServerLog = std::make_unique<TyufLogWindowModel>(QStringLiteral("Server log"), FClock);

    // Comes last because the desks are handed the log windows by dereferencing them, so those must
    // exist.
    makeDesks();
}

// For a controller whose Create never finished, Destroy returns before it clears Owner, so that is
// done here as well. Taking the lock also waits for a task that is just using the controller.
ServerController::~ServerController()
{
    Destroy();
    std::lock_guard<std::mutex> hold(FTaskGuard->Lock);
    FTaskGuard->Owner = nullptr;
}

// The desks get the owning pointers of the components, not the objects, since none exists yet. A
// desk therefore sees a component from the moment Create makes it and finds null again once
// Destroy has freed it. The order matters too: the switchboard and the recording desk are
// dereferenced for the video server desk, so they are made before it.
void ServerController::makeDesks()
{
    FCameraSwitchboard = std::make_unique<TyufCameraSwitchboard>(TyufCameraSwitchboard::Wiring{
        .Config = FServerConfig,
        .Clock = *FClock,
        .Measurement = *this,
        .Grid = *FGrid,
        .Cameras = FCameras,
        .Server = FServer,
        .StateObject = FStateObject,
        .VideoCompilation = FVideoCompilation,
        .MeasurementControl = FMeasurementControl,
        .VideoServerLog = *FVideoServerLog,
    });
    connect(FCameraSwitchboard.get(), &TyufCameraSwitchboard::changed, this, &ServerController::stateChanged);
    FVideoRecording = std::make_unique<TyufVideoRecording>(TyufVideoRecording::Wiring{
        .Config = FServerConfig,
        .Clock = *FClock,
        .Cameras = FCameras,
        .Server = FServer,
        .RecordingServer = FRecordingServer,
        .VideoCompilation = FVideoCompilation,
        .VideoServerLog = *FVideoServerLog,
        .ServerLog = *FJEPServerLog,
    });
    // The video server's and the recording server's connections decide the activation.
    connect(FVideoRecording.get(), &TyufVideoRecording::serverStateChanged, this,
            [this](TSocketState aState) { UMClientVideoStateChanged(aState, 1); });
    FVideoServerControl = std::make_unique<TyufVideoServerControl>(TyufVideoServerControl::Wiring{
        .Config = FServerConfig,
        .Clock = *FClock,
        .Measurement = *this,
        .Cameras = FCameras,
        .Switchboard = *FCameraSwitchboard,
        .Recording = *FVideoRecording,
        .VideoClient = FVideoClient,
        .RecordingServer = FRecordingServer,
        .Server = FServer,
        .VideoServerLog = *FVideoServerLog,
        .ServerLog = *FJEPServerLog,
    });
    // The second argument keeps the two connections apart: 0 for this desk, 1 for the recording
    // desk above.
    connect(FVideoServerControl.get(), &TyufVideoServerControl::serverStateChanged, this,
            [this](TSocketState aState) { UMClientVideoStateChanged(aState, 0); });
    FBallTracking = std::make_unique<TyufBallTrackingControl>(FServerConfig, FBallTrackingClient, FServer, FClock);
    connect(FBallTracking.get(), &TyufBallTrackingControl::changed, this, &ServerController::stateChanged);
    FWebCallbacks = std::make_unique<TyufWebCallbacks>(TyufWebCallbacks::Wiring{
        .Config = FServerConfig,
        .Clock = *FClock,
        .Databases = *this,
        .Measurement = *this,
        .Requests = *this,
        .Grid = *FGrid,
        .Cameras = FCameras,
        .Switchboard = *FCameraSwitchboard,
        .Server = FServer,
        .WebServer = FWebServer,
        .StateObject = FStateObject,
        .Preparations = FPrepareRec,
        .ServerLog = *FJEPServerLog,
    });
    connect(FWebCallbacks.get(), &TyufWebCallbacks::changed, this, &ServerController::stateChanged);
    // Receives the two creators and not finished senders, because a sender starts sending as soon
    // as it is created.
    FPositionOutputs = std::make_unique<TyufPositionOutputs>(FComponents.NMEASender, FComponents.PosiStageNetSender,
                                                             FServer, *FJEPServerLog);
    FHubMenus = std::make_unique<TyufHubMenus>(TyufHubMenus::Wiring{
        .Config = FServerConfig,
        .Measurement = *this,
        .Owner = *this,
        .MeasurementControl = FMeasurementControl,
        .ServerLog = *FJEPServerLog,
    });
}

// ---- creation ------------------------------------------------------------------------------------

void ServerController::Create(IyufMainView* aView)
{
    // FCreated is set only at the very end. A second call after that does nothing, and until then
    // Close is ignored and Destroy takes its short path.
    if (FCreated)
        return;
    // Without a view the detached one is used, so the later calls through FView need no null test.
    FView = aView ? aView : &FDetachedView;

    // 1. The database manager (its log window exists from the start).
    gDatabaseManager = this;

    // 2. The time server.
    FNTPHost = FServerConfig.NTPTimeServer();
    FNTPTimeDifference = 0;
    // Returns at once; the difference stays 0 until the answer arrives from the pool task.
    CheckNTPTimeDifference();

    // 3. The position senders of a measurement (none yet).
    FPositionOutputs->StopNMEA();
    FPositionOutputs->StopPosiStageNet();

    // 4. Priorities: a raised process priority needs the privilege to raise it.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        Logger().LogMessage(QStringLiteral("FormCreate: process priority not raised (no permission)"));
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);

    // 5. (The ball-tracking status text and the cameras' grid columns start empty.)

    // 8., 9. and 10.
    FMeasurementStatus = imsNone;
    FState.RecordButtonText = tx("Start Rec");
    FState.MeasurementStatusText = tx("Measurement selection not activated");
    FState.MeasurementErrorText.clear();
    FField = nullptr;
    FSelectedFieldID = -1;
    FSelectedPreparationID = -1;
    // -1 means that nothing is chosen; GetPrepareRecording reports it to the outside as 0.
    FState.PreparationSelectorValue = -1;

    // 11. The server log is mirrored into its file.
    if (!FOptions.ServerLogFile.isEmpty())
        FJEPServerLog->SetLogToFile(FOptions.ServerLogFile);
    FLastGUIError.clear();

    // 12. Roles of the transponder grid.
    FGrid->SetRoleChoices({tx("Transponder"), tx("Ball"), tx("Object")});

    // 13., 14. The camera panel list (empty until the configuration is applied) and the caption
    // with the version.
    const TVersionInfo& version = globVersionInfo();
    FState.Caption = FOptions.ProgramTitle + QStringLiteral(" - v%1.%2.%3.%4")
                                                  .arg(version.Major())
                                                  .arg(version.Minor())
                                                  .arg(version.Release())
                                                  .arg(version.Build());

    // 15. The measurement control.
    createMeasurementControl();

    // 16.
    FState.Caption += QLatin1Char(' ') + tx("RELEASE") + QStringLiteral(" (%1)").arg(architectureText());

    // 17. The live server.
    createLiveServer();

    // 18. The web state tree.
    createStateTree();

    // 19. Video server, ball tracking, recording server and the live video compilation.
    createVideoComponents();

    // 20. Pitch and prepared-recording tables.
    createTables();

    // 21. The web interface server.
    createWebServer();

    // 22. The configuration.
    AfterLoadConfig();

    // 23. The live server's listener.
    try {
        // Listens on all IPv4 interfaces of the machine, and only now that AfterLoadConfig has
        // applied the configuration, so that clients do not meet a half-prepared server. A start
        // that throws is logged and the program carries on without the listener.
        FServer->start(QStringLiteral("0.0.0.0"), QString::number(FServerConfig.ServerPortNumber()));
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("FormCreate: Live server not listening: %1").arg(QString::fromUtf8(e.what())));
    }
    FState.StatusPanel2Visible = true;

    // 24. Placement and grid columns.
    readPlacement();

    // 25. The GUI refresh.
    FGUITimerTag = 0;
    FGUITimer.start();

    // 26. Video programs started with the server.
    if (FServerConfig.AutoStartVideo() && !FServerConfig.FieldSelectionRequired()) {
        // As long as a pitch still has to be chosen, neither program is started from here.
        FVideoServerControl->StartYufVideo(false);
        FVideoServerControl->StartVideoServer(QString());
    }

    // 27. The time-out manager.
    TimeOutManager().start();
    FCloseTimer.stop();

    // 28. The version check.
    if (FComponents.VersionCheck)
        FComponents.VersionCheck(*this);
    else
        notAvailable(QStringLiteral("CheckNewVersion"));

    // 29. Databases and configuration files.
    logDatabaseNames();

    // From here on Close and Destroy do their full work.
    FCreated = true;
    changed();
}

// An empty creator gives the standard control. The controller registers itself as callback, so
// messages and positions arrive in the MeasurementControl methods further down.
void ServerController::createMeasurementControl()
{
    FMeasurementControl = FComponents.MeasurementControl ? FComponents.MeasurementControl()
                                                          : std::make_unique<TyufMeasurementControl>();
    FMeasurementControl->SetCallback(this);
    // The measurement systems get the prepared recording's transponders as the client database
    // lists them.
    FMeasurementControl->SetTransponderIniBuilder([this](TyufPrepareRecording* preparation, bool allDisabled) {
        // The control is created before the prepared-recording table and freed after it, so this
        // function can be called while there is no table. It then returns an empty list.
        QStringList text;
        if (FPrepareRec)
            FPrepareRec->CreateRadeveTPIni(preparation, &text, allDisabled);
        return text;
    });
}

void ServerController::createLiveServer()
{
    // The recorder is made here, for the live server that owns it; without one the live server
    // serves clients and records nothing.
    std::unique_ptr<IyufServerRecorder> recorder = FComponents.Recorder ? FComponents.Recorder() : nullptr;
    // Just one of the two branches runs, so the recorder is moved once; a null recorder is passed
    // on as it is.
    FServer = FComponents.LiveServer ? FComponents.LiveServer(std::move(recorder))
                                     : std::make_unique<TyufJEPServer>(std::move(recorder));
    FServer->SetCallback(this);
}

void ServerController::createStateTree()
{
    FStateObject = std::make_unique<TyufStateObject>();
    FStateObject->JEPSytems().AddJEPSystem(0, QString());
    // Points into the object owned by FStateObject and has no life of its own; Destroy clears it
    // before that object is freed.
    FCameraStateObject = &FStateObject->Cameras();
}

// The callback objects handed over here are desks, which the constructor has already made, so they
// can be dereferenced. The recording server must come before the compilation, whose Init receives
// a pointer to it.
void ServerController::createVideoComponents()
{
    const TyufComponentLog log = [this](const QString& line) { LogServerMessage(line); };
    FVideoClient = FComponents.VideoClient ? FComponents.VideoClient(*FVideoServerControl)
                                           : std::make_unique<TyufNullVideoServerClient>(log);
    FBallTrackingClient = FComponents.BallTrackingClient ? FComponents.BallTrackingClient(*FBallTracking)
                                                         : std::make_unique<TyufNullBallTrackingClient>(log);
    if (FComponents.RecordingServer) {
        FRecordingServer = FComponents.RecordingServer(*FVideoRecording);
    } else {
        // Used when there is no global registry helper. It is static so that it stays valid for as
        // long as the recording-server client may refer to it.
        static TRegistryHelper fallbackRegistry;
        // The folders are handed over as functions, not as values: each call reads the
        // configuration as it is at that moment, so changed settings take effect without building
        // the client anew.
        TyufRecordingServerObject::Folders folders{
            [this] { return FServerConfig.GetVideoDir(); }, [this] { return FServerConfig.RecordingServerTempDir(); },
            [this] { return FServerConfig.RecordingServerDeleteTemp(); }};
        FRecordingServer = std::make_unique<TyufRecordingServerObject>(
            FVideoRecording.get(), gRegHelper ? *gRegHelper : fallbackRegistry, std::move(folders),
            [this](const QString& line) { logWindow(FVideoServerLog.get(), line); });
    }
    FVideoCompilation = FComponents.VideoCompilation
                            ? FComponents.VideoCompilation(*FVideoRecording)
                            : std::make_unique<TyufLiveVideoCompilation>(FVideoRecording.get(), FServerConfig, *FClock);
    // The pointer is only lent. Destroy therefore frees the compilation before the recording
    // server.
    FVideoCompilation->Init(FRecordingServer.get());
}

void ServerController::createTables()
{
    // Both tables work on the client database, not on the one of the server configuration.
    TyufDatabase* database = Database(dbctClient);
    FMeasurementPitches = std::make_unique<TyufDBMeasurementPitches>(database);
    FPrepareRec = std::make_unique<TyufdbPrepareRecordings>(database);
}

void ServerController::createWebServer()
{
    // The web server's image shows 3 (not started) until the server listens or fails.
    FWebServer = FComponents.WebServer ? FComponents.WebServer(*FWebCallbacks)
                                       : std::make_unique<TyufWebInterfaceServer>(FWebCallbacks.get(), false, FClock);
    const std::int32_t port = FServerConfig.WebServerInterfacePort();
    // Port 0 switches the web interface off. The server object is made all the same, so that
    // applyWebServer can start it later when a port is configured.
    if (port != 0) {
        startWebServer(port);
    } else {
        FWebCallbacks->ServerNotEnabled();
    }
}

// Passes on the state it finds after Start, so that the display shows the outcome of this very
// attempt.
void ServerController::startWebServer(std::int32_t aPort)
{
    FWebServer->Start(aPort, true);
    FWebCallbacks->WebInterfaceStateChanged(FWebServer->State());
}

// Each value that is read has the current one as its default, so an entry that was never stored
// changes nothing. It runs after AfterLoadConfig because that decides which columns are hideable;
// before it, a stored value could override a column that follows the configuration.
void ServerController::readPlacement()
{
    TRegistryHelper* reg = gRegHelper;
    if (!reg)
        return;
    const QString section = QString::fromLatin1(cPlacementSection);
    for (int i = 0; i < FGrid->columnCount(); ++i) {
        const TyufGridColumn& column = FGrid->Column(i);
        if (column.Hideable)
            FGrid->SetColumnVisible(i, reg->ReadBool(section, column.Name, column.Visible));
    }
    QRect placement = FView->Placement();
    const QRect desktop = FView->DesktopRect();
    const int top = reg->ReadInteger(section, QStringLiteral("Top"), placement.top());
    // The left edge may not lie before the desktop's: a stored -1500 on a desktop that starts at 0
    // becomes 0. KeepOnDesktop then judges the rectangle as a whole.
    const int left = std::max(reg->ReadInteger(section, QStringLiteral("Left"), placement.left()), desktop.left());
    const int width = reg->ReadInteger(section, QStringLiteral("Width"), placement.width());
    const int height = reg->ReadInteger(section, QStringLiteral("Height"), placement.height());
    placement = QRect(left, top, width, height);
    FView->SetPlacement(KeepOnDesktop(placement, desktop));
}

// Writes the same section and names that readPlacement reads, so both must be changed together.
// Columns that are not hideable are left out on both sides.
void ServerController::writePlacement()
{
    TRegistryHelper* reg = gRegHelper;
    if (!reg)
        return;
    const QString section = QString::fromLatin1(cPlacementSection);
    // A store that fails is only logged; otherwise the exception would break off Close before the
    // servers and cameras are stopped.
    try {
        for (int i = 0; i < FGrid->columnCount(); ++i) {
            const TyufGridColumn& column = FGrid->Column(i);
            if (column.Hideable)
                reg->WriteBool(section, column.Name, column.Visible);
        }
        const QRect placement = FView->Placement();
        reg->WriteInteger(section, QStringLiteral("Top"), placement.top());
        reg->WriteInteger(section, QStringLiteral("Left"), placement.left());
        reg->WriteInteger(section, QStringLiteral("Width"), placement.width());
        reg->WriteInteger(section, QStringLiteral("Height"), placement.height());
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("FormClose: placement not stored: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ServerController::logDatabaseNames()
{
    TyufDatabase& server = FServerConfig.Database();
    TyufDatabase& client = FClientConfig.Database();
    // Event and message number are 0 for these lines, so the log shows the database name followed
    // by ": 0.0 - " and the text.
    DatabaseLogMessage(server.DBName(), 0, 0, FServerConfig.IniFileName());
    // Connection strings can contain a password, so they go through MaskConnectionString before
    // they reach the log.
    DatabaseLogMessage(server.DBName(), 0, 0, MaskConnectionString(server.ConnectionString()));
    DatabaseLogMessage(client.DBName(), 0, 0, FClientConfig.IniFileName());
    DatabaseLogMessage(client.DBName(), 0, 0, MaskConnectionString(client.ConnectionString()));
}

// ---- the time server -----------------------------------------------------------------------------

void ServerController::CheckNTPTimeDifference()
{
    // The task captures this guard and copies of host and time-out, never the controller itself,
    // which may be gone by the time the answer comes.
    std::shared_ptr<ServerControllerTaskGuard> guard = FTaskGuard;
    int generation = 0;
    {
        std::lock_guard<std::mutex> hold(guard->Lock);
        // Numbers the queries so that an old answer can be recognised. If the host changes while
        // query 1 is still waiting, query 2 starts; when the answer to 1 arrives late it is
        // logged, but it no longer touches the difference.
        generation = ++guard->NtpGeneration;
    }
    const QString host = FNTPHost;
    const int timeout = FOptions.NtpTimeoutMs;
    startPoolTask(nullptr, [guard, generation, host, timeout] {
        TyufSntpAnswer answer;
        // The wait for the time server happens without the lock. Holding it here could keep
        // Destroy waiting for the whole time-out.
        const bool received = QuerySntpTime(host, timeout, answer);
        // Held until the task ends. Destroy needs the same lock to clear Owner, so the controller
        // cannot disappear between the test below and the last use of the pointer.
        std::lock_guard<std::mutex> hold(guard->Lock);
        ServerController* owner = guard->Owner;
        if (!owner)
            return;
        const bool newest = generation == guard->NtpGeneration;
        if (received) {
            // Converts milliseconds to days, of 86400000 ms each: a local clock that is 864 ms
            // ahead gives 0.00001, and one that is behind gives a negative number.
            if (newest)
                owner->FNTPTimeDifference = answer.LocalMinusServerMs / 86400000.0;
            owner->LogServerMessage(
                QStringLiteral("CheckNTPTimeDifference: NTP server: %1 Time: %2 - Time difference: %3 msec")
                    .arg(host, answer.ServerTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                    .arg(static_cast<qint64>(std::nearbyint(answer.LocalMinusServerMs))));
        } else {
            // After a failed query the clock counts as correct; a difference measured earlier is
            // not kept.
            if (newest)
                owner->FNTPTimeDifference = 0;
            owner->LogServerMessage(QStringLiteral("CheckNTPTimeDifference: %1 Time not received").arg(host));
        }
    });
}

// ---- configuration ------------------------------------------------------------------------------

void ServerController::AfterLoadConfig()
{
    // 1. The database hint.
    try {
        // A failure here costs only the hint and the image; the steps that follow still run.
        if (TyufDatabase* db = Database(dbctServer)) {
            FState.DatabaseImage = static_cast<std::int32_t>(db->Connection().ConnectionState());
            if (db->Connected())
                FState.DatabaseHint = db->Catalogus();
        }
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("AfterLoadConfig: %1").arg(QString::fromUtf8(e.what())));
    }
    // 2., 3. Grid columns.
    FCameraSwitchboard->ApplyCameraColumns();
    // This column follows AutoSelectFollowing and not the user. Taking it out of the hideable ones
    // makes readPlacement and writePlacement pass over it.
    const int dnas = FGrid->ColumnIndex(QStringLiteral("tvTPDNAS"));
    FGrid->Column(dnas).Hideable = false;
    FGrid->SetColumnVisible(dnas, FServerConfig.AutoSelectFollowing());
    // 4., 5. Pitches.
    try {
        // When the database cannot be used, the fields keep the IDs they have in the
        // configuration, and the selector is filled with those.
        synchronisePitches();
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("AfterLoadConfig: pitches not synchronised: %1").arg(QString::fromUtf8(e.what())));
    }
    // Must follow the synchronisation, because the selector copies the field IDs, which may just
    // have been corrected.
    fillPitchSelector();
    // 6.
    FState.MeasurementSelectionVisible = FServerConfig.EnableRemoteControl();
    FState.PitchSelectorEnabled = FServerConfig.MeasurementPitchCanChange() && FServerConfig.FieldSelectionRequired();
    // 7., 8., 9., 10. Camera panels.
    rebuildCameraPanels();
    // Covers the panels that rebuildCameraPanels left in place because their number had not
    // changed; panels made just now are initialised a second time.
    reinitialiseCameraPanels();
    FState.CameraPageVisible = !FCameras.Empty();
    preCalculatePositionWeights(FServerConfig.PositionSensitivity());
    FCameraSwitchboard->ShowCameraColumns();
    // 11., 12., 13., 14.
    applyVideoServer();
    FState.RecordButtonVisible = FServerConfig.CreateYuffile();
    applyRecordingServer();
    applyTimeServer();
    // 15.
    FGrid->SetColumnVisible(FGrid->ColumnOf(tpcVisibleTo), false);
    FGrid->SetVisibleToChoices({TyufJEPServer::AllClientsText(), tx("none")});
    // 16.
    applyWebServer();
    changed();
}

// Matches each configured field with a pitch in the client database, by description or, for a
// field without a name, by ID 0. The database decides about the ID: it is copied into the field,
// and the configuration is saved once at the end if at least one ID changed.
void ServerController::synchronisePitches()
{
    if (!FMeasurementPitches)
        return;
    FMeasurementPitches->GetAll(false);
    LogServerMessage(QStringLiteral("AfterloadConfig: Number of MeasurementPitches in database = %1")
                         .arg(FMeasurementPitches->Count()));
    bool idChanged = false;
    for (const auto& field : FServerConfig.FieldSettings()) {
        const QString name = field->FieldName();
        TyufMeasurementPitch* pitch =
            name.isEmpty() ? FMeasurementPitches->PitchByID(0) : FMeasurementPitches->PitchByDescription(name);
        bool modified = false;
        if (!pitch) {
            pitch = FMeasurementPitches->AddMeasurementPitch();
            pitch->SetDescription(name);
            // A new pitch starts inactive; the rules below decide whether it becomes active and
            // with that whether it is saved at all.
            pitch->SetActive(false);
            modified = true;
            LogServerMessage(QStringLiteral("AfterLoadConfig: Adding Pitch \"%1\" to database").arg(name));
            if (name.isEmpty()) {
                // The field without a name is the default pitch. It has the fixed ID 0, by which
                // the next run finds it again although its description is no longer empty.
                pitch->SetMPTid(0);
                pitch->SetDescription(tx("Default"));
            }
        } else if (pitch->Description().isEmpty() && pitch->MPTid() != 0) {
            pitch->SetMPTid(0);
            modified = true;
        }
        // Set before the save test, which also looks at the pitch's own modified mark.
        pitch->SetSystemType(field->SystemType());
        // Pitches are only switched on here, never off, and only with remote control. Without
        // field selection just the pitch with ID 0 qualifies. With field selection the others do:
        // all of them if the pitch can change, otherwise the default one alone. With the default
        // "North", a pitch "north" becomes active because case is ignored, and "South" stays as it
        // is.
        if (!pitch->Active() && FServerConfig.EnableRemoteControl()) {
            if (!FServerConfig.FieldSelectionRequired()) {
                if (pitch->MPTid() == 0)
                    pitch->SetActive(true);
            } else if (pitch->MPTid() != 0) {
                if (FServerConfig.MeasurementPitchCanChange()
                    || pitch->Description().compare(FServerConfig.DefaultMeasurementPitch(), Qt::CaseInsensitive) == 0)
                    pitch->SetActive(true);
            }
        }
        // Inactive pitches are not written, even when they were changed or added a moment ago.
        if ((modified || pitch->Modified()) && pitch->Active()) {
            LogServerMessage(QStringLiteral("AfterLoadConfig: Save Pitch \"%1\" to database").arg(pitch->Description()));
            FMeasurementPitches->Save(pitch);
        }
        // Compared after the save, since saving may give a new pitch its ID.
        if (field->FieldID() != pitch->MPTid()) {
            LogServerMessage(QStringLiteral("AfterLoadConfig: Pitch ID Changed from %1 to %2")
                                 .arg(field->FieldID())
                                 .arg(pitch->MPTid()));
            field->SetFieldID(pitch->MPTid());
            idChanged = true;
        }
    }
    if (idChanged) {
        // Saved once after the loop, however many IDs changed.
        FServerConfig.SaveSettings();
        LogServerMessage(QStringLiteral("AfterLoadConfig: Save ServerConfig"));
    }
}

void ServerController::fillPitchSelector()
{
    // The selection is remembered by its text, because positions can shift. With "South" at index
    // 1 and a new field placed before it, "South" is found again at index 2. On the first call the
    // list is still empty and the configured default pitch is looked for instead.
    const QString remembered = FState.PitchIndex >= 0 && FState.PitchIndex < FState.PitchItems.size()
                                   ? FState.PitchItems[FState.PitchIndex]
                                   : FServerConfig.DefaultMeasurementPitch();
    FState.PitchItems.clear();
    FState.PitchValues.clear();
    // Runs parallel to PitchItems and PitchValues: the same index means the same field in all
    // three. A field that is skipped must therefore be skipped before anything is added to one of
    // them.
    std::vector<TyufFieldSettings*> fields;
    for (const auto& field : FServerConfig.FieldSettings()) {
        if (field->FieldName().isEmpty()) {
            // When a pitch has to be chosen, the default field without a name is no valid choice
            // and is not offered.
            if (FServerConfig.FieldSelectionRequired())
                continue;
            FState.PitchItems << tx("Default");
        } else {
            FState.PitchItems << field->FieldName();
        }
        FState.PitchValues.push_back(field->FieldID());
        fields.push_back(field.get());
    }
    FState.PitchIndex = static_cast<int>(FState.PitchItems.indexOf(remembered));
    if (FState.PitchIndex >= 0) {
        FState.TransposeXinMM = fields[static_cast<std::size_t>(FState.PitchIndex)]->TransposeXinMM();
        FState.TransposeYinMM = fields[static_cast<std::size_t>(FState.PitchIndex)]->TransposeYinMM();
    } else {
        // indexOf gives -1 for a name that is no longer there. The first entry then takes its
        // place, and -1 remains only for an empty list.
        FState.PitchIndex = FState.PitchItems.isEmpty() ? -1 : 0;
    }
    // The prepared-recording selector and the ball-tracking servers follow the pitch shown.
    if (FState.PitchIndex >= 0) {
        RefreshPrepareRecording(FState.PitchValues[static_cast<std::size_t>(FState.PitchIndex)]);
        FBallTracking->RefreshBallTrackingServers(FState.PitchValues[static_cast<std::size_t>(FState.PitchIndex)]);
    }
}

// Takes -1 for no selection up to the last item, so -1 to 2 with three items; other values are
// ignored. With -1 only the index changes, and nothing is refreshed.
void ServerController::SelectPitchIndex(int anIndex)
{
    if (anIndex < -1 || anIndex >= FState.PitchItems.size())
        return;
    FState.PitchIndex = anIndex;
    if (anIndex >= 0) {
        FBallTracking->RefreshBallTrackingServers(FState.PitchValues[static_cast<std::size_t>(anIndex)]);
        // Looked up by field ID and not by position, because fillPitchSelector may have left out
        // the field without a name, which shifts the positions against the configuration's list.
        const TyufFieldSettings* field = FServerConfig.GetFieldSettings(FState.PitchValues[static_cast<std::size_t>(anIndex)]);
        if (field) {
            FState.TransposeXinMM = field->TransposeXinMM();
            FState.TransposeYinMM = field->TransposeYinMM();
        }
        RefreshPrepareRecording(FState.PitchValues[static_cast<std::size_t>(anIndex)]);
    }
    changed();
}

// Acts only when the number of cameras differs. Then all panels are replaced, even if just one was
// added, so that panel i always belongs to camera i.
void ServerController::rebuildCameraPanels()
{
    const int count = FServerConfig.CamCount();
    if (count == FCameras.Count())
        return;
    // Goes on until the list is empty, which relies on RemoveLast shortening the list even when it
    // throws.
    while (!FCameras.Empty()) {
        try {
            FCameras.RemoveLast();
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("AfterLoadConfig: camera panel: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    const TyufComponentLog log = [this](const QString& line) { LogServerMessage(line); };
    for (int i = 0; i < count; ++i) {
        FCameras.Add(FComponents.CameraPanel ? FComponents.CameraPanel(i, *FCameraSwitchboard)
                                             : std::make_unique<TyufNullCameraPanel>(i, log));
        try {
            // The panel is already in the list at this point. One that fails to initialise stays
            // there, so the panels after it keep their camera numbers.
            FCameras.Last().Initialize();
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("AfterLoadConfig: Cam %1: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
        }
    }
}

void ServerController::reinitialiseCameraPanels()
{
    for (const auto& panel : FCameras) {
        // Read before Initialize, which may change the mode, so that the operator's setting can be
        // put back afterwards.
        const TyufTrackingMode mode = panel->TrackMode();
        try {
            panel->Initialize();
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("AfterLoadConfig: Cam %1: %2")
                                 .arg(panel->CameraIndex() + 1)
                                 .arg(QString::fromUtf8(e.what())));
        }
        // Passing through trkNone makes the saved mode a change again, even if it was still in
        // force. The pause blocks the calling thread for 10 ms per panel, about 40 ms with four
        // cameras.
        panel->SetTrackMode(trkNone);
        QThread::msleep(10);
        panel->SetTrackMode(mode);
    }
}

void ServerController::applyVideoServer()
{
    const QString address = FServerConfig.RaduZidivirServerIP();
    const std::int32_t port = FServerConfig.RaduZidivirServerPort();
    // A connection to the address and port that are still configured is left alone; only a changed
    // target breaks it off.
    if (FVideoClient->Connected() && (FVideoClient->Address() != address || FVideoClient->Port() != port)) {
        FVideoClient->Disconnect();
        // Waits at most 100 times 10 ms, about one second, for the connection to close. Events are
        // processed in between because the closing may be reported through the event loop, which
        // this loop holds up. Other handlers can run here as well.
        for (int i = 0; i < 100 && FVideoClient->State() != wsClosed; ++i) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
    }
    FState.VideoServerGroupVisible = FServerConfig.CamCount() > 0;
    // While a pitch still has to be chosen, no connection is made from here. The last test keeps a
    // connection that was left standing above from being opened twice.
    if (FServerConfig.RaduZidivirEnabled() && !FServerConfig.FieldSelectionRequired() && !FVideoClient->Connected())
        FVideoClient->Connect(address, port);
}

void ServerController::applyRecordingServer()
{
    if (FServerConfig.UseVideoRecordingServer()) {
        // The network drive is requested before the connection, so the folder is on its way before
        // recordings can be asked for. This happens on each call, also when the server is already
        // connected.
        if (FServerConfig.RecordingServerUNCMount())
            FRecordingServer->AddNetworkDriveMount(FServerConfig.RecordingServerUNCPath(),
                                                   FServerConfig.RecordingServerUNCUsername(),
                                                   FServerConfig.RecordingServerUNCPassword());
        if (!FRecordingServer->Connected()) {
            FRecordingServer->SetServer(FServerConfig.RecordingServerIPAddress(),
                                        FServerConfig.RecordingServerPortNumber());
            FRecordingServer->Connect();
        }
    } else if (FRecordingServer->Connected()) {
        FRecordingServer->Disconnect();
    }
}

void ServerController::applyTimeServer()
{
    // The host was already set in Create, so the first call ends here and does not send a second
    // query.
    if (FNTPHost == FServerConfig.NTPTimeServer())
        return;
    // The old difference belongs to the old host and is dropped at once. The new query also raises
    // the generation, so a late answer from the old host cannot bring it back.
    FNTPTimeDifference = 0;
    FNTPHost = FServerConfig.NTPTimeServer();
    CheckNTPTimeDifference();
}

void ServerController::applyWebServer()
{
    const std::int32_t port = FServerConfig.WebServerInterfacePort();
    if (port != 0) {
        // Restarts only when the server is down or its port changed. An unchanged, running server
        // keeps its browser connections, which also makes the first call after createWebServer
        // harmless.
        if (!FWebServer->Running() || FWebServer->Port() != port) {
            FWebServer->Stop();
            startWebServer(port);
        }
    } else if (FWebServer->Running()) {
        FWebServer->Stop();
        FWebCallbacks->ServerNotEnabled();
    }
    // The browser's zone sets follow the configuration as it is now.
    FWebServer->AfterConfigChanged();
}

// ---- closing ------------------------------------------------------------------------------------

bool ServerController::CloseQuery(bool aShiftHeld)
{
    // Shift and a forced close skip the question altogether; without a live server there is
    // nothing to interrupt.
    if (aShiftHeld || FForcedClose || !FServer)
        return true;
    // One client that receives live data is enough to refuse, also when nothing is being recorded.
    if (FServer->Recording() || FServer->NumberClientsLiveData() > 0) {
        UserInteraction().ShowMessage(umkWarning, tx("You can't close while recording or clients with live data"));
        return false;
    }
    return true;
}

void ServerController::Close()
{
    // Ignored before Create has finished and after the first close. FClosed is set before the work
    // starts, so a call that comes in during the shutdown ends here too.
    if (!FCreated || FClosed)
        return;
    FClosed = true;
    // Both desks are closed first, while the clients and panels they work with still exist.
    FVideoRecording->Close();
    FVideoServerControl->Close();
    LogServerMessage(QStringLiteral("FormClose: Start"));
    writePlacement();
    FGUITimer.stop();
    LogServerMessage(QStringLiteral("FormClose: Stop data collector"));
    if (FServer)
        FServer->stop();
    LogServerMessage(QStringLiteral("FormClose: Stop RecordingServer"));
    if (FRecordingServer) {
        FRecordingServer->ClearCameras();
        FRecordingServer->StopRecording();
        FRecordingServer->Disconnect();
    }
    if (FBallTrackingClient) {
        LogServerMessage(QStringLiteral("FormClose: Stop BallTracking"));
        FBallTrackingClient->StopServer();
    }
    LogServerMessage(QStringLiteral("FormClose: Finalize Cameras"));
    // Two passes: each panel is finalised before the first one is freed. A panel that throws is
    // logged and does not keep the others from their turn.
    for (const auto& panel : FCameras) {
        try {
            panel->Finalize();
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("FormClose: Cam %1: %2").arg(panel->CameraIndex() + 1).arg(QString::fromUtf8(e.what())));
        }
    }
    while (!FCameras.Empty()) {
        try {
            FCameras.RemoveLast();
        } catch (...) {
            // A panel that fails while it is freed is skipped.
        }
    }
    if (FVideoClient) {
        LogServerMessage(QStringLiteral("FormClose: Stop VideoClient"));
        FVideoClient->StopRecording();
    }
    LogServerMessage(QStringLiteral("FormClose: Finished"));
    if (FServerConfig.RequestPwd()) {
        try {
            FServerConfig.WriteToIniFile();
        } catch (const std::exception& e) {
            LogServerMessage(QStringLiteral("FormClose: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    LogServerMessage(QStringLiteral("FormClose: Writing to ini file"));
}

void ServerController::Destroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    // Create did not finish, so there is no ordered shutdown to run. The global pointer is taken
    // back in both paths, and only if it still points to this controller.
    if (!FCreated) {
        if (gDatabaseManager == this)
            gDatabaseManager = nullptr;
        return;
    }
    LogServerMessage(QStringLiteral("FormDestroy: Start"));
    FGUITimerTag = -1;
    FGUITimer.stop();
    // The timers go first, because their handlers use the components that are freed below.
    FMeasurementActivationTimer->SetEnabled(false);
    FVideoStateTimer->SetEnabled(false);
    FVideoRecording->StopWatcher();
    ++FSetupGeneration; // a set-up that waits ends here
    FSetupPending = false;
    // The waiting set-up's completion function is dropped without being called.
    FSetupDone = nullptr;
    // Stopped early so that it delivers no more positions while the live server is taken down; the
    // object itself is freed much later.
    if (FMeasurementControl)
        FMeasurementControl->Stop();
    LogServerMessage(QStringLiteral("FormDestroy: JEPControl stopped"));
    TimeOutManager().stop();
    LogServerMessage(QStringLiteral("FormDestroy: TimeoutManager Stopped"));
    // Freed before the recording server, whose pointer it received in Init.
    freeField(FVideoCompilation);
    LogServerMessage(QStringLiteral("FormDestroy: VideoCompilation Freed"));
    freeField(FMeasurementPitches);
    LogServerMessage(QStringLiteral("FormDestroy: FMeasurementPitches Freed"));
    freeField(FPrepareRec);
    LogServerMessage(QStringLiteral("FormDestroy: FPrepareRec Freed"));
    freeField(FBallTrackingClient);
    LogServerMessage(QStringLiteral("FormDestroy: FBallTrackingClient Freed"));
    freeField(FVideoClient);
    LogServerMessage(QStringLiteral("FormDestroy: FVideoClient Freed"));
    // The position senders read the live server's antenna list until they are freed.
    FPositionOutputs->Free();
    // From here on the measurement callbacks find no server and drop what they receive.
    freeField(FServer);
    LogServerMessage(QStringLiteral("FormDestroy: FServer Freed"));
    // Close normally leaves the list empty; this covers a Destroy without a Close before it.
    while (!FCameras.Empty())
        FCameras.RemoveLast();
    LogServerMessage(QStringLiteral("FormDestroy: FCameras Freed"));
    freeField(FRecordingServer);
    LogServerMessage(QStringLiteral("FormDestroy: FRecordingServer Freed"));
    if (FFieldDef) {
        freeField(FFieldDef);
        LogServerMessage(QStringLiteral("FormDestroy: FFieldDef Freed"));
    }
    LogServerMessage(QStringLiteral("FormDestroy: Finished"));
    freeField(FWebServer);
    FCameraStateObject = nullptr;
    freeField(FStateObject);
    freeField(FMeasurementControl);
    FPreparation = nullptr;
    freeField(FSelectedPrepTable);
    // Gives calls that are already queued, such as those of DatabaseConnectionStateChanged, the
    // chance to run while the controller still exists. Each round takes about 10 ms, so 20 rounds
    // take some 200 ms. The handlers meet freed components here and must test for null.
    for (int i = 0; i < FOptions.DestroyDrainRounds; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    {
        // Waits for a task that is in its locked part. Tasks that come later see a null Owner and
        // leave without touching the controller.
        std::lock_guard<std::mutex> hold(FTaskGuard->Lock);
        FTaskGuard->Owner = nullptr;
    }
    if (gDatabaseManager == this)
        gDatabaseManager = nullptr;
    // The log windows go with the controller itself, the database log last of all.
}

void ServerController::ApplicationMessage()
{
    FView->RestoreAndRaise();
}

// ---- small helpers -------------------------------------------------------------------------------

void ServerController::notAvailable(const QString& anOperation)
{
    LogServerMessage(QStringLiteral("%1: not available").arg(anOperation));
}

// Lines for a window that does not exist are dropped, so callers can log at any moment.
void ServerController::logWindow(TyufLogWindowModel* aWindow, const QString& aText)
{
    if (aWindow)
        aWindow->AddText(aText);
}


// Any start-up sequence other than startNone counts as started; without a measurement control
// nothing has started.
bool ServerController::MeasurementStarted()
{
    return FMeasurementControl && FMeasurementControl->GetStartUpSequence() != startNone;
}

// ---- IyufServerCallbacks -----------------------------------------------------------------------



void ServerController::GetCameraConfig(TyufArrayOfCamSetting& cameras)
{
    // This and the other camera callbacks pass their arguments on unchanged. The switchboard is
    // made in the constructor, before any component that could call, so it is not tested for null.
    FCameraSwitchboard->GetCameraConfig(cameras);
}

void ServerController::FollowAntennaIDs(std::uint8_t cameraIndex, const TyufArrayOfWord& antennaIds)
{
    FCameraSwitchboard->FollowAntennaIDs(cameraIndex, antennaIds);
}

void ServerController::CameraGotoPreset(std::uint8_t cameraIndex, const QString& presetName)
{
    FCameraSwitchboard->CameraGotoPreset(cameraIndex, presetName);
}

void ServerController::CameraPTZSpeed(std::uint8_t cameraIndex, std::int32_t pan, std::int32_t tilt, std::int32_t zoom)
{
    FCameraSwitchboard->CameraPTZSpeed(cameraIndex, pan, tilt, zoom);
}

void ServerController::CameraChangeZoom(std::uint8_t cameraIndex, std::int32_t zoom)
{
    FCameraSwitchboard->CameraChangeZoom(cameraIndex, zoom);
}

void ServerController::CameraStoppedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna)
{
    FCameraSwitchboard->CameraStoppedFollowing(cameraIndex, antenna);
}

void ServerController::CameraStartedFollowing(std::uint8_t cameraIndex, TyufAntennaData* antenna)
{
    FCameraSwitchboard->CameraStartedFollowing(cameraIndex, antenna);
}

// Gives the ID of the pitch that is selected, or 0 when none is, which is also the ID of the
// default pitch. The sign is tested before the cast, since -1 would become a huge index.
std::int32_t ServerController::GetFieldID()
{
    const int index = FState.PitchIndex;
    return index >= 0 && static_cast<std::size_t>(index) < FState.PitchValues.size()
               ? FState.PitchValues[static_cast<std::size_t>(index)]
               : 0;
}

// During a measurement the answer is the preparation it was started with, whatever the selector
// shows meanwhile. Otherwise it is the selector's value, with -1 for no choice turned into 0.
std::int32_t ServerController::GetPrepareRecording()
{
    if (MeasurementStarted())
        return FSelectedPreparationID;
    return std::max(0, FState.PreparationSelectorValue);
}

std::int32_t ServerController::GetRemainingRecordingTimeInMS()
{
    return FServer ? FServer->RemainingRecordingTimeInMS() : 0;
}


// The selection is locked only while both hold: clients are connected and a measurement has
// started. Two clients without a measurement leave it enabled, and so does a measurement without
// clients.
void ServerController::ServerLiveClientsCount(std::int32_t count)
{
    FState.MeasurementSelectionEnabled = !(count != 0 && MeasurementStarted());
    changed();
}

void ServerController::LogServerMessage(const QString& text)
{
    // The log window time-stamps the line and marks lines of other threads with " *".
    logWindow(FJEPServerLog.get(), text);
}

void ServerController::TransponderNameChanged(std::int32_t antennaId, const QString& athleteName)
{
    // Tested before the number is narrowed to 16 bits; 65537 would otherwise become 1 and rename
    // another transponder.
    if (antennaId < 0 || antennaId > 0xFFFF)
        return;
    const int row = FGrid->RowByAntennaID(static_cast<std::uint16_t>(antennaId));
    if (row < 0)
        return;
    FGrid->SetCell(row, QStringLiteral("tvTPName"), athleteName);
    const int column = FGrid->ColumnIndex(QStringLiteral("tvTPName"));
    // A name that has been set should be seen, so a hidden name column is shown again.
    if (!FGrid->Column(column).Visible)
        FGrid->SetColumnVisible(column, true);
}

// ---- IyufMeasurementControlCallBack -----------------------------------------------------------

void ServerController::MeasurementControlLogMessage(std::int32_t, const QString& message)
{
    if (FServerConfig.LogCommunication())
        logWindow(FMeasurementSystemLog.get(), message);
}

void ServerController::MeasurementControlStatusMessage(std::int32_t systemIndex, std::int32_t, const QString& message)
{
    FState.MeasurementStatusText = message;
    // The general text follows every measurement system, the field text only the one whose tab is
    // selected.
    if (systemIndex == FState.SelectedStateTab)
        FState.FieldStatusText = message;
    changed();
}

void ServerController::MeasurementControlErrorMessage(std::int32_t systemIndex, std::int32_t messageId,
                                                      const QString& message)
{
    // Errors also go to the live server's clients, with the number in front: ID 12 and the text
    // "No signal" are sent as "12: No signal". The window shows the text without the number.
    if (FServer)
        FServer->SendMessage(emtError, QStringLiteral("%1: %2").arg(messageId).arg(message));
    FState.MeasurementErrorText = message;
    if (systemIndex == FState.SelectedStateTab)
        FState.FieldErrorText = message;
    changed();
}


void ServerController::MeasurementControlNotifyEvent(TyufMeasurementSystem* system, std::int32_t notifyId,
                                                     const QString&)
{
    // The tracking server's tag list with the MAC addresses arrived.
    if (notifyId != 6 || !dynamic_cast<TyufZXYSystem*>(system) || !FServer)
        return;
    // A failure ends in the log, so it does not travel back into the measurement system that sent
    // the notification.
    try {
        const std::int32_t count = FServer->SaveTranspondersMacAddress();
        UserInteraction().ShowMessage(umkInformation, tx("%1 transponders created or modified").arg(count));
    } catch (const std::exception& e) {
        LogServerMessage(QStringLiteral("MeasurementControlNotifyEvent: the MAC addresses could not be stored: ") +
                         QString::fromUtf8(e.what()));
    }
}

void ServerController::MeasurementControlPositionDataReceived(IyufMeasurementControl* control,
                                                              const RyufPositionRec& position)
{
    if (!FServer)
        return;
    // The server gets a record of its own to work on; the caller's is const and stays as it was.
    RyufPositionRec report = position;
    FServer->PositionDataRecevied(control, report);
}

void ServerController::MeasurementControlPositionsBegin()
{
    // Begin and End enclose a group of positions, so both must be passed on or neither; without a
    // live server both are dropped.
    if (FServer)
        FServer->BeginPositions();
}

void ServerController::MeasurementControlPositionsEnd()
{
    if (FServer)
        FServer->EndPositions();
}

// The list belongs to the live server and is only lent: callers must expect nullptr and may not
// keep the pointer beyond the server's life.
TyufAntennaList* ServerController::GetAntennaList()
{
    return FServer ? &FServer->AntennaList() : nullptr;
}

// ---- IyufDatabaseManager ---------------------------------------------------------------------

TyufDatabase* ServerController::Database(TyufDatabaseConnectionType aDBConnectionType)
{
    // Never null; any type other than dbctClient gives the server configuration's database.
    return aDBConnectionType == dbctClient ? &FClientConfig.Database() : &FServerConfig.Database();
}

void ServerController::DatabaseLogMessage(const QString& aDBName, int aEventID, int aMessageID, const QString& aMessage)
{
    // Event 3 with message 12 of a database called Main is written as "Main: 3.12 - " and the
    // text.
    logWindow(FDatabasesLog.get(), QStringLiteral("%1: %2.%3 - %4").arg(aDBName).arg(aEventID).arg(aMessageID).arg(aMessage));
}

void ServerController::DatabaseConnectionStateChanged(const QString& aDBName, TyufDBConnectionState aState)
{
    // FState belongs to the controller's thread, so a call from another thread posts itself there
    // with copies of its arguments and returns. The controller is the context of the queued call,
    // so Qt discards it if the controller is destroyed first.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, aDBName, aState] { DatabaseConnectionStateChanged(aDBName, aState); },
                                  Qt::QueuedConnection);
        return;
    }
    // Only this connection drives the image in the window; a change of another database is just
    // logged.
    if (aDBName == QLatin1String("ServerConfig")) {
        FState.DatabaseImage = static_cast<std::int32_t>(aState);
        changed();
    }
    logWindow(FDatabasesLog.get(),
              QStringLiteral("%1: Connection state: %2").arg(aDBName, QLatin1String(connectionStateName(aState))));
}

} // namespace yuf
