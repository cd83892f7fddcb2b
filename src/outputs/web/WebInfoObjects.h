#pragma once
// The request-driven answers of the web interface as plain data: the summary of the dataset being
// recorded with its exercises, parts and per-player figures, the speed and heart-rate series of one
// transponder, the events of the recording, the exercises of the selected preparation and the zone
// and category sets. The web interface server owns one object of each kind for its lifetime and
// hands it to the main window (which passes it to the recording dataset) to be filled; because the
// objects live on between requests, the dataset summary is refreshed in place and its entries keep
// their identity and flags. Times are ms from the start of the recording; date-times count days
// since 30 December 1899. Every list owns its entries. Main thread only, no lock.

#include "shared/types/SummaryTypes.h"
#include "shared/zones/Zones.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

// Display hints for clients; the server itself uses only JSONName.
struct TyufSummaryValueDescription {
    const char* ShortCaption;
    const char* LongCaption;
    const char* JSONName;
    bool BarGraph;
    bool PerMinute;
};
extern const std::array<TyufSummaryValueDescription, cSummaryValueCount> cSummaryValue;

using TyufSummaryValues = std::array<double, cSummaryValueCount>;

// One player's figures in one exercise part.
class TyufExercisePlayerData {
public:
    explicit TyufExercisePlayerData(std::int32_t exercisePartID) : FExercisePartID(exercisePartID) {}

    QString Athletename;
    std::int32_t PlayerID = 0;
    std::int32_t TpID = 0;

    std::int32_t ExercisePartID() const { return FExercisePartID; }
    double Value(TyufSummaryValuesEnum v) const { return FValues[v]; }
    void SetValue(TyufSummaryValuesEnum v, double value) { FValues[v] = value; }

private:
    std::int32_t FExercisePartID;
    TyufSummaryValues FValues{};
};

// Base of an object a client of the summary may hang on a part.
class TyufPartTagObject {
public:
    virtual ~TyufPartTagObject() = default;
};

// One part of an exercise.
class TyufExercisePartData {
public:
    explicit TyufExercisePartData(std::int32_t exerciseID) : FExerciseID(exerciseID) {}
    TyufExercisePartData(const TyufExercisePartData&) = delete;
    TyufExercisePartData& operator=(const TyufExercisePartData&) = delete;

    QString Dimensions;
    std::int32_t RestTimeInMS = 0;
    QString PartName;
    bool Exists = false;
    std::int32_t DataReceived = 0;
    bool DataChanged = false;

    std::int32_t PartID() const { return FPartID; }
    // Always stores and marks the part modified.
    void SetPartID(std::int32_t v);
    std::int32_t ExerciseID() const { return FExerciseID; }
    // Exercise id x 10000 + part id.
    std::int32_t ExercisePartID() const { return FExerciseID * 10000 + FPartID; }

    // The writers store a changed value and mark the part modified.
    std::int32_t BeginTimeInMS() const { return FBeginTimeInMS; }
    void SetBeginTimeInMS(std::int32_t v);
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; } // 0 while the part runs
    void SetEndTimeInMS(std::int32_t v);
    std::int32_t DurationInMS() const { return FDurationInMS; }
    void SetDurationInMS(std::int32_t v);

    bool Modified() const { return FModified; }
    // A true flag also sets DataChanged (which only its own writer clears).
    void SetModified(bool flag);

    TyufPartTagObject* TagObject() const { return FTagObject.get(); }
    // Frees the previous tag object and keeps the new one.
    void SetTagObject(std::unique_ptr<TyufPartTagObject> object) { FTagObject = std::move(object); }

    // A new player entry with this part's exercise-part id, appended.
    TyufExercisePlayerData* PlayerDataAdd();
    TyufExercisePlayerData* PlayerDataByTPid(std::int32_t tpID) const;
    void PlayerDataClear() { FPlayersData.clear(); }
    int PlayerdataCount() const { return static_cast<int>(FPlayersData.size()); }
    // None for a position outside the list.
    TyufExercisePlayerData* PlayerData(int index) const;

    double Average(TyufSummaryValuesEnum v) const { return FAverage[v]; }
    void SetAverage(TyufSummaryValuesEnum v, double value) { FAverage[v] = value; }
    double StdDev(TyufSummaryValuesEnum v) const { return FStdDev[v]; }
    void SetStdDev(TyufSummaryValuesEnum v, double value) { FStdDev[v] = value; }
    // Mean and sample standard deviation over the players of every figure from soeDistance to
    // soeHeartbeatMax, leaving out values within 0.0001 of zero.
    void CalculateAverages();

private:
    std::int32_t FPartID = 0;
    std::vector<std::unique_ptr<TyufExercisePlayerData>> FPlayersData;
    std::int32_t FEndTimeInMS = 0;
    std::int32_t FBeginTimeInMS = 0;
    std::int32_t FDurationInMS = 0;
    bool FModified = false;
    std::int32_t FExerciseID;
    TyufSummaryValues FAverage{};
    TyufSummaryValues FStdDev{};
    std::unique_ptr<TyufPartTagObject> FTagObject;
};

// One exercise (a game of the dataset) with its parts.
class TyufExerciseInfo {
public:
    TyufExerciseInfo() = default;
    TyufExerciseInfo(const TyufExerciseInfo&) = delete;
    TyufExerciseInfo& operator=(const TyufExerciseInfo&) = delete;

    QString ExerciseName;
    bool Exists = false;
    bool Visible = true;
    bool DetailDataSet = false;
    bool DataChanged = false;

    // The writers store a changed value and mark the exercise modified.
    const QString& GUID() const { return FGUID; }
    void SetGUID(const QString& v);
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v);
    std::int32_t BeginTimeInMS() const { return FBeginTimeInMS; }
    void SetBeginTimeInMS(std::int32_t v);
    std::int32_t EndTimeInMS() const { return FEndTimeInMS; }
    void SetEndTimeInMS(std::int32_t v);
    const QString& Remark() const { return FRemark; }
    void SetRemark(const QString& v);

    bool Modified() const { return FModified; }
    // A true flag also sets DataChanged (which only its own writer clears).
    void SetModified(bool flag);

    // The part with that id, marked existing; else a new part of this exercise's current id,
    // marked modified and existing, appended.
    TyufExercisePartData* PartAdd(std::int32_t partID);
    TyufExercisePartData* PartByID(std::int32_t partID) const;
    bool PartExists(std::int32_t partID) const { return PartByID(partID) != nullptr; }
    // Removes the first part with that id.
    void PartDelete(std::int32_t partID);
    // Empties the list and sets DataChanged.
    void PartClear();
    // Removes the parts whose Exists mark is false.
    void PartRemoveNotExisting();
    int PartCount() const { return static_cast<int>(FParts.size()); }
    // Raises std::out_of_range outside the list.
    TyufExercisePartData* Part(int index) const;

private:
    QString FGUID;
    bool FModified = false;
    std::vector<std::unique_ptr<TyufExercisePartData>> FParts;
    std::int32_t FEndTimeInMS = 0;
    std::int32_t FBeginTimeInMS = 0;
    std::int32_t FID = 0;
    QString FRemark;
};

// The summary of the dataset being recorded.
class TyufDataSetInfo {
public:
    TyufDataSetInfo();
    TyufDataSetInfo(const TyufDataSetInfo&) = delete;
    TyufDataSetInfo& operator=(const TyufDataSetInfo&) = delete;

    std::int32_t Humidity = -1; // -1 when not known
    std::int32_t DurationInMS = 0;
    QString DatasetType;
    QString Surface;
    std::int32_t Temperature = 0;
    bool RecordingChanged = true; // set whenever the summary is emptied or the date changes

    // Emptied exercise list, type and surface, humidity -1, recording date 0, RecordingChanged.
    void Clear();

    const QString& DatasetGUID() const { return FDatasetGUID; }
    // Another GUID empties the summary (Clear) before it is stored.
    void SetDatasetGUID(const QString& guid);
    double RecordingDate() const { return FRecordingDate; }
    // Another date (NaN never equals) empties the summary before it is stored.
    void SetRecordingDate(double value);
    // Time of day of the recording date, and that plus the duration.
    double BeginTime() const;
    double EndTime() const;

    // The exercise with exactly that GUID, marked existing; else a new one with the GUID
    // (modified) and marked existing, appended.
    TyufExerciseInfo* ExerciseInfoAdd(const QString& guid);
    TyufExerciseInfo* ExerciseInfoByID(std::int32_t id) const;
    // Exercise id x 10000 + part id → that part; none when either is missing.
    TyufExercisePartData* ExercisePartByID(std::int32_t exercisePartID) const;
    // Empties the list and sets RecordingChanged.
    void ExerciseInfoClear();
    // Removes the exercises whose Exists mark is false.
    void ExerciseInfoRemoveNotExisting();
    // Removes the exercise at the position (std::out_of_range outside the list).
    void ExerciseInfoDelete(int index);
    int ExerciseInfoCount() const { return static_cast<int>(FExercisesInfo.size()); }
    // Raises std::out_of_range outside the list.
    TyufExerciseInfo* ExerciseInfo(int index) const;

private:
    std::vector<std::unique_ptr<TyufExerciseInfo>> FExercisesInfo;
    double FRecordingDate = 0;
    QString FDatasetGUID;
};

// One point of a speed and heart-rate series.
struct TyufSpeedAndHeartbeatData {
    double Heartbeat = 0; // bpm
    std::int32_t TimeStampInMS = 0;
    double Speed = 0; // m/s
};

// The speed and heart-rate series of one transponder. The request values mark the series
// modified when they change; the dataset rebuilds it when it is modified or has no end time.
class TyufSpeedAndHeartbeatInfo {
public:
    std::int32_t TransponderID() const { return FTransponderID; }
    void SetTransponderID(std::int32_t v);
    std::int32_t BeginTimeMS() const { return FBeginTimeMS; }
    void SetBeginTimeMS(std::int32_t v);
    std::int32_t EndTimeMS() const { return FEndTimeMS; } // 0: up to the current time
    void SetEndTimeMS(std::int32_t v);
    std::int32_t MaxHeartbeat() const { return FMaxHeartbeat; }
    void SetMaxHeartbeat(std::int32_t v);
    double MaxSpeed() const { return FMaxSpeed; }
    void SetMaxSpeed(double v);
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    bool Loading = false;

    TyufSpeedAndHeartbeatData& DataAdd(std::int32_t timeMS, double speed, double heartbeat);
    void DataClear() { FData.clear(); }
    int DataCount() const { return static_cast<int>(FData.size()); }
    // Raises std::out_of_range outside the list.
    const TyufSpeedAndHeartbeatData& Data(int index) const;

private:
    std::vector<TyufSpeedAndHeartbeatData> FData;
    std::int32_t FTransponderID = 0;
    std::int32_t FEndTimeMS = 0;
    std::int32_t FBeginTimeMS = 0;
    bool FModified = false;
    std::int32_t FMaxHeartbeat = 0;
    double FMaxSpeed = 0;
};

// The type names the web interface writes ("" for evtNone).
extern const std::array<const char*, evtEndExercise + 1> cEventTypes;

struct TyufEventData {
    TyufEventTypes EventType = evtNone;
    std::int32_t EndTimeMS = 0;
    std::int32_t ID = 0;
    QString Description;
    std::int32_t BeginTimeMS = 0;
    QString GUID;
    std::int32_t Symbol = 0;
};

// The events of the recording (rebuilt on every fill).
class TyufEventInfo {
public:
    bool Loading = false;

    // A new event (type evtNone, everything 0 or empty), appended.
    TyufEventData& DataAdd();
    void DataClear() { FEventData.clear(); }
    int DataCount() const { return static_cast<int>(FEventData.size()); }
    // Raises std::out_of_range outside the list.
    TyufEventData& Data(int index);
    const TyufEventData& Data(int index) const;
    // The first event that begins at that time; none when there is none.
    TyufEventData* EventOnTimestamp(std::int32_t timeMS);
    // The first event with that GUID begins at the time (its end stays); nothing when none has it.
    void ChangeEventTimestamp(const QString& guid, std::int32_t timeMS);
    // By begin time, ascending (equal times keep their order).
    void SortOnTime();

private:
    std::vector<TyufEventData> FEventData;
};

// One planned exercise of the selected preparation.
class TyufPreparedExercise {
public:
    explicit TyufPreparedExercise(std::int32_t exnID) : FExnID(exnID) {}
    std::int32_t Order = 0;
    std::int32_t Parts = 0; // expected number of parts
    QString Description;
    std::int32_t ExnID() const { return FExnID; } // the exercise type id

private:
    std::int32_t FExnID;
};

class TyufPreparedExerciseInfo {
public:
    // The entry with that exercise type id, else a new one appended.
    TyufPreparedExercise* Add(std::int32_t exnID);
    // Empties the list and sets Received false.
    void Clear();
    int Count() const { return static_cast<int>(FPreparedExercises.size()); }
    // Raises std::out_of_range outside the list.
    TyufPreparedExercise* Item(int index) const;
    bool Received() const { return FReceived; }
    void SetReceived(bool v) { FReceived = v; }

private:
    std::vector<std::unique_ptr<TyufPreparedExercise>> FPreparedExercises;
    bool FReceived = false;
};

// The zone and category sets of the current analysis definition.
class TyufConfiguration {
public:
    TyufConfiguration();
    TyufZones SpeedZones;
    TyufZones HeartZones;
    TyufZones AccelZones;
    TyufZones DecelZones;
    TyufZones SprintCategories;
    TyufZones AccelCategories;
    TyufZones DecelCategories;
};

} // namespace yuf
