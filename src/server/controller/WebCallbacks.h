#pragma once
// What the window does for the commands of the web interface, and the "WebServer connection log"
// with the web server's image: it answers from the prepared recordings, the exercise types of the
// client database, the transponder grid, the camera panels and the session recorder behind the
// live server. Starting and stopping a recording are the measurement's business and go to the
// controller (IyufRecordingRequests); adding an exercise runs later on the main thread, after the
// command's answer. The controller owns the web interface server and the other components and
// hands over the slots they live in.

#include "outputs/web/WebInterfaceCallback.h"
#include "server/controller/CameraPanels.h"
#include "shared/log/LogWindowModel.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class IClock;
class IyufCurrentMeasurement;
class IyufDatabaseManager;
class IyufRecordingRequests;
class TransponderTableModel;
class TyufCameraSwitchboard;
class TyufJEPServer;
class TyufRecorder;
class TyufServerConfig;
class TyufWebInterfaceServer;
class TyufdbPrepareRecordings;

class TyufWebCallbacks : public QObject, public IyufWebInterfaceServerCallback {
    Q_OBJECT
public:
    struct Wiring {
        const TyufServerConfig& Config;
        IClock& Clock;
        IyufDatabaseManager& Databases;
        IyufCurrentMeasurement& Measurement;
        IyufRecordingRequests& Requests;
        TransponderTableModel& Grid;
        const TyufCameraPanels& Cameras;
        TyufCameraSwitchboard& Switchboard;
        const std::unique_ptr<TyufJEPServer>& Server;
        const std::unique_ptr<TyufWebInterfaceServer>& WebServer;
        const std::unique_ptr<TyufStateObject>& StateObject;
        const std::unique_ptr<TyufdbPrepareRecordings>& Preparations;
        TyufLogWindowModel& ServerLog;
    };
    explicit TyufWebCallbacks(const Wiring& aWiring, QObject* parent = nullptr);

    TyufLogWindowModel& Log() { return FLog; }
    // The web server's image (1 listening, 2 failed, 3 not started) and its hint.
    std::int32_t ServerImage() const { return FServerImage; }
    const QString& ServerHint() const { return FServerHint; }
    // No web port is configured: image 3, hint "WebServer not enabled".
    void ServerNotEnabled();

    // ---- IyufWebInterfaceServerCallback ------------------------------------------------------
    void WebInterfaceLogMessage(const QString& aText) override;
    // The image and hint follow whether the server listens.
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
    TyufStateObject* WebInterfaceGetState() override;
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
    TyufdbAnalyzeDef* WebInterfaceGetAnalDef() override;

signals:
    // Something the window shows changed (the web server's image and hint).
    void changed();

private:
    // The session recorder behind the live server (none for another kind of recorder), the
    // camera index of "Cam <n>" (-1 for none) and the queued addition of an exercise to a
    // preparation.
    TyufRecorder* sessionRecorder() const;
    int cameraIndexByName(const QString& aName) const;
    void addExerciseToPreparation(std::int32_t aPrepID, std::int32_t aExerciseID, QString aName,
                                  std::int32_t aNumberParts);

    const TyufServerConfig& FServerConfig;
    IyufDatabaseManager& FDatabases;
    IyufCurrentMeasurement& FMeasurement;
    IyufRecordingRequests& FRequests;
    TransponderTableModel& FGrid;
    const TyufCameraPanels& FCameras;
    TyufCameraSwitchboard& FSwitchboard;
    const std::unique_ptr<TyufJEPServer>& FServer;
    const std::unique_ptr<TyufWebInterfaceServer>& FWebServer;
    const std::unique_ptr<TyufStateObject>& FStateObject;
    const std::unique_ptr<TyufdbPrepareRecordings>& FPrepareRec;
    TyufLogWindowModel& FServerLog;
    TyufLogWindowModel FLog;
    std::int32_t FServerImage = 3;
    QString FServerHint;
};

} // namespace yuf
