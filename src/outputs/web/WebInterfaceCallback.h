#pragma once
// Everything the web interface server asks of the rest of the system. The main window implements
// it and hands itself to the server, which keeps it as a non-owning reference. Every operation is
// called on the main thread, from inside a command or from the server's own events. Objects passed
// in belong to the server; objects handed back stay the main window's and are only read during the
// command. A failure raised by an operation travels into the calling command (guarded commands
// answer it as "State": "Failed", the others as their "Error" answer).

#include "shared/net/JepConnections.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

// Tables of the database layer (prepared recordings, live figures snapshots, analysis definitions).
class TyufPrepareRecording;
class TyufdbPosition;
class TyufdbAnalyzeDef;

class TyufStateObject;
class TyufTranspondersInfo;
class TyufSpeedAndHeartbeatInfo;
class TyufDataSetInfo;
class TyufEventInfo;
class TyufConfiguration;

class IyufWebInterfaceServerCallback {
public:
    virtual ~IyufWebInterfaceServerCallback() = default;

    // 1. One log line of the web interface (the web-server connection log).
    virtual void WebInterfaceLogMessage(const QString& aText) = 0;
    // 2. The listening socket's state changed.
    virtual void WebInterfaceStateChanged(TSocketState aState) = 0;
    // 3. Appends the prepared recordings of the preparation table (owned by that table).
    virtual void WebInterfaceGetPreparations(std::vector<TyufPrepareRecording*>& aPreparations) = 0;
    // 4. The prepared recording with that id (0: the one selected in the main window), or none.
    virtual TyufPrepareRecording* WebInterfaceGetPreparation(std::int32_t aPrepID) = 0;
    // 5. A preparation that a command changed in memory.
    virtual void WebInterfaceSavePreparation(TyufPrepareRecording& aPrep) = 0;
    // 6. Starts a recording of that preparation for 1..480 minutes (possibly queued); an empty
    //    text, or "Preparation not found".
    virtual QString WebInterfaceStartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin) = 0;
    // 7. Stops the recording.
    virtual void WebInterfaceStopRecording() = 0;
    // 8. Adds an event to the running recording; raises "Not recording" when none runs.
    //    aTimestamp is a date-time (0: the live server's last position time).
    virtual void WebInterfaceEvent(TyufGamePartEventType aEventType, const QString& aGUID, double aTimestamp,
                                   const QString& aDescription, std::int32_t aSymbol) = 0;
    // 9. Moves the event with that GUID to that dataset time; false when no recording runs.
    virtual bool WebInterfaceChangeEventTimestamp(const QString& aGUID, std::int32_t aTimestampMS) = 0;
    // 10. Sets the remark of the game or exercise with that GUID (nothing without a recording).
    virtual void WebInterfaceSetExerciseRemark(const QString& aGUID, const QString& aRemark) = 0;
    // 11. Fills the list with copies of the recording dataset's live position snapshots.
    virtual void WebInterfaceGetPositions(std::vector<std::unique_ptr<TyufdbPosition>>& aPositions,
                                          std::int32_t aBeginTimeMS, std::int32_t aEndTimeMS,
                                          std::int64_t aRequestID) = 0;
    // 12. The state tree, its data state refreshed from the recorder first; none makes "Ping"
    //     and "GetState" fail.
    virtual TyufStateObject* WebInterfaceGetState() = 0;
    // 13. Fills the series of the transponder and time range it names (empties it without a
    //     recording).
    virtual void WebInterfaceGetSpeedAndHeartbeat(TyufSpeedAndHeartbeatInfo& aData) = 0;
    // 14. Appends "name=id" for every active exercise type, by name.
    virtual void WebInterfaceGetExerciseNames(QStringList& aExerciseNames) = 0;
    // 15. Fills the dataset summary (with one part's player figures when aPlayerData); with an
    //     empty GUID or part -1 the latest begun exercise and part are chosen and handed back.
    virtual void WebInterfaceGetExerciseInfo(TyufDataSetInfo& aDataSetInfo, bool aPlayerData,
                                             QString& aExerciseGUID, std::int32_t& aPrtIdx) = 0;
    // 16. The camera "Cam <id>" follows the vests listed (";"-separated).
    virtual void WebInterfaceFollowVests(const QString& aCamName, const QString& aVestIDs) = 0;
    // 17. Fills the events of the running recording (nothing without one).
    virtual void WebInterfaceGetEvents(TyufEventInfo& aEventInfo) = 0;
    // 18. Moves an athlete to another vest: 0 changed, 1 saving failed, 2 a vest not found,
    //     3 preparation not found, -1 any other failure.
    virtual std::int32_t WebInterfaceChangeAthletesVest(std::int32_t aPrepID, const QString& aOldVestId,
                                                        const QString& aNewVestId) = 0;
    // 19. The state tree's transponder states (owned by the main window), or none.
    virtual TyufTranspondersInfo* WebInterfaceGetTransponderState() = 0;
    // 20. Enables or disables the transponder with that TP id.
    virtual void WebInterfaceSetTransponderState(std::int32_t aTPid, bool anActive) = 0;
    // 21. Adds an exercise to a preparation (0: the current one); queued.
    virtual void WebInterfaceAddExercise(std::int32_t aPrepID, std::int32_t aExerciseID, const QString& aDescription,
                                         std::int32_t aNumberParts) = 0;
    // 22. Pan, tilt and zoom speeds in percent for the camera "Cam <id>".
    virtual void WebInterfaceSetPanTiltZoomSpeed(const QString& aCamName, std::int32_t aPanSpeed,
                                                 std::int32_t aTiltSpeed, std::int32_t aZoomSpeed) = 0;
    // 23. Moves the camera "Cam <id>" to the named preset.
    virtual void WebInterfaceSetCameraPreset(const QString& aCamName, const QString& aPreset) = 0;
    // 24. Refills the zone and category sets from the running recording's analysis definition
    //     (unchanged without one, or when aConfig is none).
    virtual void WebInterfaceGetConfig(TyufConfiguration* aConfig) = 0;
    // 25. Length and width of the current pitch's field box in mm (105000 x 68000 without one).
    virtual void WebInterfaceGetFieldSize(std::int32_t& aFieldLengthInMM, std::int32_t& aFieldWidthInMM) = 0;
    // 26. The analysis definition of the running recording's dataset, or none.
    virtual TyufdbAnalyzeDef* WebInterfaceGetAnalDef() = 0;
};

} // namespace yuf
