// What the window does for the commands of the web interface: it answers from the prepared
// recordings, the exercise types of the client database, the transponder grid, the camera panels
// and the session recorder behind the live server. Adding an exercise runs later on the main
// thread, after the command's answer.

#include "server/controller/WebCallbacks.h"

#include "database/analysis/AnalyzeDefs.h"
#include "database/exercise/ExerciseTypes.h"
#include "database/prepare/PrepareRecordings.h"
#include "model/dataset/Dataset.h"
#include "model/dataset/Game.h"
#include "model/field/Field.h"
#include "model/recorder/Recorder.h"
#include "outputs/liveserver/RecorderAdapter.h"
#include "outputs/web/WebCallbackSupport.h"
#include "outputs/web/WebInfoAdapters.h"
#include "outputs/web/WebInfoObjects.h"
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebStateTree.h"
#include "server/controller/CameraSwitchboard.h"
#include "server/controller/CurrentMeasurement.h"
#include "server/controller/TransponderTableModel.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Database.h"
#include "shared/ui/Translate.h"

#include <QUuid>

#include <stdexcept>

namespace yuf {

namespace {

// The GUID of a text in braces; an invalid text fails the command that carries it.
QUuid guidOf(const QString& aText)
{
    // QUuid::fromString gives the null GUID for unreadable text, so null alone does not prove an
    // error. The null GUID's own text in braces is let through; the same digits without braces
    // fail, because the comparison is with the braced form.
    const QUuid guid = QUuid::fromString(aText);
    if (guid.isNull() && aText != QUuid().toString())
        throw std::runtime_error(QStringLiteral("'%1' is not a valid GUID").arg(aText).toStdString());
    return guid;
}

// Web commands reach a camera only when nothing is tracking or the joystick mode is set. In the
// other tracking modes the speed and preset commands are dropped without an error.
bool takesWebCameraCommands(const IyufCameraPanel& aPanel)
{
    return aPanel.TrackMode() == trkNone || aPanel.TrackMode() == trkJoystick;
}

} // namespace

// The server, web server, state object and preparations are kept as references to the owner's
// unique_ptr slots, not as the objects themselves. A slot may be empty or refilled between two
// commands, so the methods test it on each call and no object behind it is cached. The wired
// objects and the slots must outlive this one.
TyufWebCallbacks::TyufWebCallbacks(const Wiring& aWiring, QObject* parent)
    : QObject(parent), FServerConfig(aWiring.Config), FDatabases(aWiring.Databases),
      FMeasurement(aWiring.Measurement), FRequests(aWiring.Requests), FGrid(aWiring.Grid), FCameras(aWiring.Cameras),
      FSwitchboard(aWiring.Switchboard), FServer(aWiring.Server), FWebServer(aWiring.WebServer),
      FStateObject(aWiring.StateObject), FPrepareRec(aWiring.Preparations), FServerLog(aWiring.ServerLog),
      FLog(QStringLiteral("WebServer connection log"), &aWiring.Clock)
{
}

// Sets the fields without emitting changed(), unlike WebInterfaceStateChanged; a view already on
// screen has to be refreshed by the caller.
void TyufWebCallbacks::ServerNotEnabled()
{
    FServerImage = 3;
    FServerHint = tx("WebServer not enabled");
}

TyufRecorder* TyufWebCallbacks::sessionRecorder() const
{
    // A server without a recorder needs no test of its own: dynamic_cast of a null pointer yields
    // null, just as it does for another kind of recorder. The result is looked up anew for each
    // command, because the server behind the slot can change.
    auto* adapter = FServer ? dynamic_cast<TyufServerRecorderAdapter*>(FServer->Recorder()) : nullptr;
    return adapter ? &adapter->Recorder() : nullptr;
}

// Names count from 1 and indexes from 0: "Cam 3" gives 2 if there are at least three cameras. The
// match is exact, so "cam 3" and "Cam 03" give -1.
int TyufWebCallbacks::cameraIndexByName(const QString& aName) const
{
    for (int i = 0; i < FCameras.Count(); ++i)
        if (aName == QStringLiteral("Cam %1").arg(i + 1))
            return i;
    return -1;
}

QString TyufWebCallbacks::WebInterfaceStartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin)
{
    return FRequests.StartRecording(aPrepID, aDurationInMin);
}

void TyufWebCallbacks::WebInterfaceStopRecording()
{
    FRequests.StopRecording();
}

void TyufWebCallbacks::WebInterfaceLogMessage(const QString& aText)
{
    FLog.AddText(aText);
}

// The reported socket state is ignored; the server's own Running() decides. Any call that finds
// the server not running therefore shows image 2 with the port hint, and without a web server
// nothing changes and no signal is sent.
void TyufWebCallbacks::WebInterfaceStateChanged(TSocketState)
{
    if (!FWebServer)
        return;
    const std::int32_t port = FServerConfig.WebServerInterfacePort();
    if (FWebServer->Running()) {
        FServerImage = 1;
        FServerHint = tx("WebServer listening on port %1").arg(port);
    } else {
        FServerImage = 2;
        FServerHint = tx("WebServer: Error - Could not open port %1").arg(port);
    }
    emit changed();
}

// Appends to the caller's list without clearing it. The entries are pointers to the prepared
// recordings themselves, so a change made through them is seen by every other user of the table.
void TyufWebCallbacks::WebInterfaceGetPreparations(std::vector<TyufPrepareRecording*>& aPreparations)
{
    if (!FPrepareRec)
        return;
    for (int i = 0; i < FPrepareRec->Count(); ++i)
        aPreparations.push_back(FPrepareRec->PrepareRecording(i));
}

// Finds a preparation by id and, if it is the one being measured, first copies the transponder
// values from the live grid into it. The preparation object itself is changed, not a copy.
TyufPrepareRecording* TyufWebCallbacks::WebInterfaceGetPreparation(std::int32_t aPrepID)
{
    if (!FPrepareRec)
        return nullptr;
    // Id 0 stands for the preparation chosen in the current measurement.
    if (aPrepID == 0)
        aPrepID = FMeasurement.GetPrepareRecording();
    TyufPrepareRecording* preparation = FPrepareRec->PrepareRecordingByID(aPrepID);
    // All conditions must hold before the grid may overwrite anything: the preparation exists, it
    // is the one in the state object, and the status lies above imsIdle. Otherwise the grid may
    // belong to another preparation, and the stored values are returned as they are. The test
    // relies on the order of the status enumerators.
    if (!preparation || !FStateObject || preparation->PrcID() != FStateObject->PreparationID()
        || FMeasurement.MeasurementStatus() <= imsIdle)
        return preparation;
    // The measurement runs with this preparation: the live grid knows the current transponders.
    const int antennaColumn = FGrid.ColumnOf(tpcAntennaID1);
    const int idColumn = FGrid.ColumnOf(tpcID);
    const int activeColumn = FGrid.ColumnOf(tpcActive);
    const int nameColumn = FGrid.ColumnOf(tpcName);
    for (const auto& transponder : preparation->Transponders()) {
        for (int row = 0; row < FGrid.rowCount(); ++row) {
            // The first antenna id joins both sides, as it is the one value not overwritten here.
            // The first matching row wins, and a transponder without a row keeps its stored
            // values.
            if (FGrid.Cell(row, antennaColumn).toInt() != transponder->Antenna1ID())
                continue;
            transponder->SetTPid(FGrid.Cell(row, idColumn).toInt());
            transponder->SetEnabled(FGrid.Cell(row, activeColumn).toInt() != 0);
            transponder->SetAthleteName(FGrid.Cell(row, nameColumn).toString());
            break;
        }
    }
    return preparation;
}

// Builds an event from the browser's values and hands it to the live server. Without a server the
// command is silently ignored, while a server that is not recording makes it fail with an
// exception.
void TyufWebCallbacks::WebInterfaceEvent(TyufGamePartEventType aEventType, const QString& aGUID, double aTimestamp,
                                         const QString& aDescription, std::int32_t aSymbol)
{
    if (!FServer)
        return;
    RyufEventFromWeb event;
    event.EventType = aEventType;
    // Checked before the recording state, so a bad GUID is reported as such even when nothing is
    // recorded.
    event.EventGUID = guidOf(aGUID);
    event.EventText = aDescription;
    event.EventTime = aTimestamp;
    event.EventSymbol = aSymbol;
    // A timestamp of 0 means "now": the time of the last position is used, in tenths of a
    // millisecond. A last position at 12345 ms gives 123450. With an explicit timestamp this field
    // stays 0 and EventTime carries the time. The product is 32 bits wide and wraps above
    // 429496729 ms.
    event.EventJEPTime =
        aTimestamp == 0 ? static_cast<std::uint32_t>(FServer->TimestampLastPositionMS()) * 10U : 0U;
    if (!FServer->Recording())
        throw std::runtime_error("Not recording");
    FServer->handleEventFromWeb(event);
}

// Sends an event that carries just the GUID and the new time, with gpetAny as type; text and
// symbol keep the defaults of the structure. True means the change was passed to the server, not
// that an event with this GUID was found.
bool TyufWebCallbacks::WebInterfaceChangeEventTimestamp(const QString& aGUID, std::int32_t aTimestampMS)
{
    if (!FServer || !FServer->Recording())
        return false;
    RyufEventFromWeb event;
    event.EventGUID = guidOf(aGUID);
    const TyufRecorder* recorder = sessionRecorder();
    // The browser counts milliseconds within the dataset, while the event wants a date-time, so
    // the session recorder converts it.
    event.EventTime = recorder ? recorder->DatasetTimeToDateTime(aTimestampMS) : 0;
    event.EventJEPTime = 0;
    event.EventType = gpetAny;
    FServer->handleEventFromWeb(event);
    return true;
}

// Changes the game in the recorder's dataset. An unknown GUID has no effect, and since the GUID is
// parsed only once a dataset exists, an invalid one raises an error only then.
void TyufWebCallbacks::WebInterfaceSetExerciseRemark(const QString& aGUID, const QString& aRemark)
{
    const TyufRecorder* recorder = sessionRecorder();
    TyufDataset* dataset = recorder ? recorder->Dataset() : nullptr;
    if (!dataset)
        return;
    if (TyufGame* game = dataset->GameByGUID(guidOf(aGUID))) {
        game->SetRemark(aRemark);
        // Must follow SetRemark, so that whoever reacts to the notification reads the new remark.
        dataset->NotifyItemChanged(game, itemGame, game->ID());
    }
}

void TyufWebCallbacks::WebInterfaceGetPositions(std::vector<std::unique_ptr<TyufdbPosition>>& aPositions,
                                                std::int32_t aBeginTimeMS, std::int32_t aEndTimeMS, std::int64_t)
{
    // Cleared before the recorder is looked up, so the caller gets an empty list instead of old
    // positions when there is no session or dataset.
    aPositions.clear();
    const TyufRecorder* recorder = sessionRecorder();
    if (recorder && recorder->Dataset())
        CopyDatasetPositions(recorder->Dataset(), aBeginTimeMS, aEndTimeMS, aPositions);
}

// Brings the shared state object up to date on each call and returns it. The pointer is borrowed:
// the object stays in the owner's slot, and the caller must not delete it.
TyufStateObject* TyufWebCallbacks::WebInterfaceGetState()
{
    if (!FStateObject)
        return nullptr;
    // Without a recorder the recording fields keep the values of the last call. The three values
    // below come from any kind of recorder, but the dataset GUID only from a session recorder;
    // with another kind the previous GUID remains.
    if (const IyufServerRecorder* recorder = FServer ? FServer->Recorder() : nullptr) {
        TyufDataStateObject& data = FStateObject->Data();
        data.Recording = recorder->Recording();
        data.DurationInMS = recorder->GetRecordingDurationInMS();
        data.RemainingInMS = recorder->GetRemainingRecordingTimeInMS();
        if (const TyufRecorder* session = sessionRecorder())
            data.SetDatasetGUID(session->GetDatasetGUID());
    }
    return FStateObject.get();
}

// The adapter lets the recorder write straight into the caller's structure. Without a session
// recorder the structure stays as it was passed in.
void TyufWebCallbacks::WebInterfaceGetSpeedAndHeartbeat(TyufSpeedAndHeartbeatInfo& aData)
{
    if (TyufRecorder* recorder = sessionRecorder()) {
        TyufSpeedAndHeartbeatInfoAdapter adapter(aData);
        recorder->GetSpeedAndHeartbeat(adapter);
    }
}

// Reads the types from the client database on each call and appends one text per type as
// description, "=" and id, for example "Sprint=12". WebInterfaceAddExercise accepts either half to
// name the type.
void TyufWebCallbacks::WebInterfaceGetExerciseNames(QStringList& aExerciseNames)
{
    TyufdbExerciseTypes types(FDatabases.Database(dbctClient));
    types.GetExerciseTypes(gameExercise, true);
    for (int i = 0; i < types.Count(); ++i)
        aExerciseNames << QStringLiteral("%1=%2").arg(types.GetObjects(i)->Description()).arg(types.GetObjects(i)->ID());
}

// The GUID and the index go to the recorder by reference, so they can serve as input and as
// answer. Without a session recorder they keep the caller's values.
void TyufWebCallbacks::WebInterfaceGetExerciseInfo(TyufDataSetInfo& aDataSetInfo, bool aPlayerData,
                                                   QString& aExerciseGUID, std::int32_t& aPrtIdx)
{
    if (TyufRecorder* recorder = sessionRecorder()) {
        TyufDataSetInfoAdapter adapter(aDataSetInfo);
        recorder->GetExerciseInfo(adapter, aPlayerData, aExerciseGUID, aPrtIdx);
    }
}

// Translates vest names into antenna ids and lets the camera follow them. The ids keep the order
// of the request: for "7;12", if only vest 12 is in the grid, with antenna 305, the list is {0,
// 305}.
void TyufWebCallbacks::WebInterfaceFollowVests(const QString& aCamName, const QString& aVestIDs)
{
    const int camera = cameraIndexByName(aCamName);
    if (camera < 0)
        return;
    // Splitting an empty text would give one empty name, which would match grid rows without a
    // vest. The separate case gives an empty list instead.
    const QStringList vests = aVestIDs.isEmpty() ? QStringList() : aVestIDs.split(QLatin1Char(';'));
    TyufArrayOfWord antennas(static_cast<std::size_t>(vests.size()), 0);
    const int vestColumn = FGrid.ColumnOf(tpcVest);
    const int antennaColumn = FGrid.ColumnOf(tpcAntennaID1);
    for (int row = 0; row < FGrid.rowCount(); ++row) {
        const QString vest = FGrid.Cell(row, vestColumn).toString();
        // Looks the row's vest up in the request, not the other way round. If several rows carry
        // the same vest the last one counts; a vest named twice fills just its first place, and
        // the second stays 0.
        const auto found = std::find(vests.cbegin(), vests.cend(), vest);
        if (found != vests.cend())
            antennas[static_cast<std::size_t>(found - vests.cbegin())] =
                static_cast<std::uint16_t>(FGrid.Cell(row, antennaColumn).toInt());
    }
    FSwitchboard.FollowAntennaIDs(static_cast<std::uint8_t>(camera), antennas);
}

// Like the other recorder queries, leaves the caller's object untouched when there is no session
// recorder.
void TyufWebCallbacks::WebInterfaceGetEvents(TyufEventInfo& aEventInfo)
{
    if (TyufRecorder* recorder = sessionRecorder()) {
        TyufEventInfoAdapter adapter(aEventInfo);
        recorder->GetEventInfo(&adapter);
    }
}

// Swaps a vest either in the running recording or in the database. If preparation 5 is being
// recorded, ids 0 and 5 go to the live server and 8 goes to the table; if nothing is recorded, 5
// goes to the table too.
std::int32_t TyufWebCallbacks::WebInterfaceChangeAthletesVest(std::int32_t aPrepID, const QString& aOldVestId,
                                                              const QString& aNewVestId)
{
    const std::int32_t current = FMeasurement.GetPrepareRecording();
    if (FServer && FServer->Recording() && (aPrepID == 0 || aPrepID == current)) {
        FServer->ChangeAthletesVest(aOldVestId, aNewVestId);
        // The live path reports 0 as soon as the server has been told; the database is not written
        // here.
        return 0;
    }
    // Outside a recording, 0 is not replaced by the current preparation: the table needs a
    // definite id, and 3 reports its absence.
    if (aPrepID == 0)
        return 3;
    TyufdbPrepareRecordings table(FDatabases.Database(dbctClient));
    const std::int32_t result = table.ChangeAthletesVest(aPrepID, aOldVestId, aNewVestId);
    // The window shows this preparation, so it is reloaded after the table was changed, whatever
    // the result code says.
    if (aPrepID == current)
        FRequests.btnPrepRefreshClick();
    return result;
}

TyufTranspondersInfo* TyufWebCallbacks::WebInterfaceGetTransponderState()
{
    return FStateObject ? &FStateObject->TranspondersInfo() : nullptr;
}

void TyufWebCallbacks::WebInterfaceSetTransponderState(std::int32_t aTPid, bool anActive)
{
    // The browser names transponders by their TP id (the state tree's), not by antenna id.
    if (FServer)
        FServer->TransponderEnableByTPid(aTPid, anActive ? 1 : 0);
}

void TyufWebCallbacks::WebInterfaceAddExercise(std::int32_t aPrepID, std::int32_t aExerciseID,
                                               const QString& aDescription, std::int32_t aNumberParts)
{
    // The queued call runs in the event loop of this object's thread, after the command has
    // returned. The values are captured by copy because the caller's text may be gone by then, and
    // with this object as context Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, aPrepID, aExerciseID, aDescription, aNumberParts] {
            // An exception must not leave a call run by Qt's event loop, so errors such as a
            // failing database end here.
            try {
                addExerciseToPreparation(aPrepID, aExerciseID, aDescription, aNumberParts);
            } catch (const std::exception& e) {
                // The browser's command was answered already: only the log hears of it.
                FServerLog.AddText(QStringLiteral("WebInterfaceAddExercise: %1").arg(QString::fromUtf8(e.what())));
            }
        },
        Qt::QueuedConnection);
}

// Resolves the exercise type by id or by name, appends the exercise to the preparation and saves
// it. The name is taken by value because it may be replaced by the type's description. A missing
// preparation, an unknown name or an empty final name ends the call without a change.
void TyufWebCallbacks::addExerciseToPreparation(std::int32_t aPrepID, std::int32_t aExerciseID, QString aName,
                                                std::int32_t aNumberParts)
{
    TyufdbExerciseTypes types(FDatabases.Database(dbctClient));
    types.GetExerciseTypes(gameExercise, true);
    TyufPrepareRecording* preparation =
        FPrepareRec ? FPrepareRec->PrepareRecordingByID(aPrepID != 0 ? aPrepID : FMeasurement.GetPrepareRecording()) : nullptr;
    if (!preparation)
        return;
    // A given id takes precedence and its description replaces the passed name. If the id is not
    // among the types, the passed name is kept and used with that id.
    if (aExerciseID != 0) {
        for (int i = 0; i < types.Count(); ++i)
            if (types.GetObjects(i)->ID() == aExerciseID)
                aName = types.GetObjects(i)->Description();
    } else {
        // Without an id the first type with exactly this description supplies it, and the loop
        // condition then ends the search.
        for (int i = 0; i < types.Count() && aExerciseID == 0; ++i)
            if (types.GetObjects(i)->Description() == aName)
                aExerciseID = types.GetObjects(i)->ID();
        if (aExerciseID == 0)
            return;
    }
    if (aName.isEmpty())
        return;
    // The stored exercises are fetched before the new one is appended, so that it joins the
    // current list and SaveExercises gets both.
    FPrepareRec->GetExercises(preparation);
    // A part count of zero or less becomes 1.
    preparation->AddExercise(aExerciseID, aName, aNumberParts > 0 ? aNumberParts : 1, 0);
    if (FWebServer)
        FWebServer->StorePreparedExercises(*preparation);
    FPrepareRec->SaveExercises(preparation);
}

// Speeds arrive in percent and are passed on as fractions: 50 becomes 0.5 and -100 becomes -1.0.
// Dividing by 100.0 matters, as integer division would turn 50 into 0. Values beyond 100 are not
// clamped here.
void TyufWebCallbacks::WebInterfaceSetPanTiltZoomSpeed(const QString& aCamName, std::int32_t aPanSpeed,
                                                       std::int32_t aTiltSpeed, std::int32_t aZoomSpeed)
{
    if (IyufCameraPanel* panel = FCameras.Camera(cameraIndexByName(aCamName)); panel && takesWebCameraCommands(*panel))
        panel->PTZSpeed(aPanSpeed / 100.0, aTiltSpeed / 100.0, aZoomSpeed / 100.0);
}

void TyufWebCallbacks::WebInterfaceSetCameraPreset(const QString& aCamName, const QString& aPreset)
{
    // An empty preset name is ignored before any camera is looked up.
    if (aPreset.isEmpty())
        return;
    if (IyufCameraPanel* panel = FCameras.Camera(cameraIndexByName(aCamName)); panel && takesWebCameraCommands(*panel))
        panel->GotoPreset(aPreset);
}

// Fills the configuration from the analysis definition of the running recording. Outside a
// recording there is none, and the caller's object keeps its contents.
void TyufWebCallbacks::WebInterfaceGetConfig(TyufConfiguration* aConfig)
{
    if (!aConfig)
        return;
    if (TyufdbAnalyzeDef* definition = WebInterfaceGetAnalDef())
        FillWebConfiguration(*aConfig, *definition);
}

void TyufWebCallbacks::WebInterfaceGetFieldSize(std::int32_t& aFieldLengthInMM, std::int32_t& aFieldWidthInMM)
{
    if (const TyufField* definition = FMeasurement.FieldDef()) {
        aFieldLengthInMM = definition->FieldBox().LengthInMM();
        aFieldWidthInMM = definition->FieldBox().WidthInMM();
    } else {
        // Without a field definition a pitch of 105 m by 68 m is reported, so the browser gets a
        // usable size in either case.
        aFieldLengthInMM = 105000;
        aFieldWidthInMM = 68000;
    }
}

// Gives a definition only while the server records; a dataset left over from an earlier session
// does not count. WebInterfaceGetConfig relies on this check.
TyufdbAnalyzeDef* TyufWebCallbacks::WebInterfaceGetAnalDef()
{
    if (!FServer || !FServer->Recording())
        return nullptr;
    const TyufRecorder* recorder = sessionRecorder();
    TyufDataset* dataset = recorder ? recorder->Dataset() : nullptr;
    // The dataset reads the definition through a view of the tables; the browser gets the row.
    IyufdbAnalyzeDef* definition = dataset ? dataset->AnalyzeDef() : nullptr;
    return definition ? definition->GetAnalyzeDefObject() : nullptr;
}

} // namespace yuf
