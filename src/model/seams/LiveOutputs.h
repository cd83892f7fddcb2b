#pragma once
// What the recorder and the dataset's web summaries use of the live outputs: the outside live
// feeds a recording starts, the weather query, file downloads over HTTP, and the web interface's
// info objects that the summaries fill.
//
// The outputs live in a higher layer and implement IyufLiveOutputs (installed through
// SetSessionServices); without them the recorder gets the null outputs of NullServices.h: feeds
// that send nothing, no weather, failed downloads. The info objects are owned by the web
// interface's state tree; the dataset only fills the ones it is handed.

#include "shared/types/Enums.h"
#include "shared/types/SummaryTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufDataset;

// One outside live feed of a recording. It follows the dataset through an embedded
// TyufDatasetSignals and sends on its own thread; freeing it stops it.
class IyufLiveFeed {
public:
    virtual ~IyufLiveFeed() = default;
    virtual void SetOnLogMessage(TyufLogMessageEvent handler) = 0;
    virtual void Start() = 0;
};

// The SCG timing feed also sends a test line on request.
class IyufSCGFeed : public IyufLiveFeed {
public:
    virtual void TestMessage() = 0;
};

// The GameOn feed writes its exercise list into the GameOn share folder.
class IyufGameOnFeed : public IyufLiveFeed {
public:
    virtual void SetDirectory(const QString& folder) = 0;
};

class IyufWeatherApi {
public:
    virtual ~IyufWeatherApi() = default;
    // True when the query succeeded; the values below hold its answer then.
    virtual bool GetWeatherInfo() = 0;
    virtual double Temperature() const = 0; // degrees Celsius
    virtual std::int32_t Humidity() const = 0;
    virtual QString Weather() const = 0;
    virtual double WindSpeed() const = 0;
    virtual std::int32_t WindDirection() const = 0;
    virtual std::int32_t Clouds() const = 0;
};

// ---- web interface info objects ------------------------------------------------------------------

class IyufExercisePlayerData {
public:
    virtual ~IyufExercisePlayerData() = default;
    virtual void SetTpID(std::int32_t v) = 0;
    virtual void SetPlayerID(std::int32_t v) = 0;
    virtual void SetAthletename(const QString& v) = 0;
    virtual void SetValue(TyufSummaryValuesEnum summaryValue, double value) = 0;
};

class IyufExercisePartData {
public:
    virtual ~IyufExercisePartData() = default;
    virtual void SetPartName(const QString& v) = 0;
    virtual void SetBeginTimeInMS(std::int32_t v) = 0;
    virtual void SetEndTimeInMS(std::int32_t v) = 0;
    virtual void SetDurationInMS(std::int32_t v) = 0;
    virtual void SetRestTimeInMS(std::int32_t v) = 0;
    virtual bool Exists() const = 0;
    virtual void SetExists(bool v) = 0;
    virtual void PlayerDataClear() = 0;
    virtual IyufExercisePlayerData* PlayerDataAdd() = 0;
    virtual void CalculateAverages() = 0;
    virtual void SetModified(bool v) = 0;
};

class IyufExerciseInfo {
public:
    virtual ~IyufExerciseInfo() = default;
    virtual void SetID(std::int32_t v) = 0;
    virtual void SetBeginTimeInMS(std::int32_t v) = 0;
    virtual void SetEndTimeInMS(std::int32_t v) = 0;
    virtual void SetRemark(const QString& v) = 0;
    virtual void SetExerciseName(const QString& v) = 0;
    virtual void SetModified(bool v) = 0;
    virtual bool Exists() const = 0;
    virtual void SetExists(bool v) = 0;
    virtual std::int32_t PartCount() const = 0;
    virtual IyufExercisePartData* GetPart(std::int32_t index) = 0;
    // The part with that id, or a new one appended; marked existing.
    virtual IyufExercisePartData* PartAdd(std::int32_t partID) = 0;
    virtual void PartDelete(std::int32_t index) = 0;
};

class IyufDataSetInfo {
public:
    virtual ~IyufDataSetInfo() = default;
    // Both clear the whole info when the value changes.
    virtual void SetDatasetGUID(const QString& v) = 0;
    virtual void SetRecordingDate(double dateTime) = 0;
    virtual void ExerciseInfoClear() = 0;
    virtual std::int32_t ExerciseInfoCount() const = 0;
    virtual IyufExerciseInfo* GetExerciseInfo(std::int32_t index) = 0;
    // The exercise with that GUID text, or a new one appended; marked existing.
    virtual IyufExerciseInfo* ExerciseInfoAdd(const QString& guid) = 0;
    virtual void ExerciseInfoDelete(std::int32_t index) = 0;
    virtual std::int32_t DurationInMS() const = 0;
    virtual void SetDurationInMS(std::int32_t v) = 0;
    virtual void SetTemperature(double v) = 0;
    virtual void SetHumidity(std::int32_t v) = 0;
    virtual void SetSurface(const QString& v) = 0;
};

struct RyufEventInfoData {
    TyufEventTypes EventType = evtNone;
    std::int32_t ID = 0;
    QString GUID;
    QString Description;
    std::int32_t BeginTimeMS = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t Symbol = 0;
};

class IyufEventInfo {
public:
    virtual ~IyufEventInfo() = default;
    virtual void DataClear() = 0;
    virtual void DataAdd(const RyufEventInfoData& data) = 0;
};

class IyufSpeedAndHeartbeatInfo {
public:
    virtual ~IyufSpeedAndHeartbeatInfo() = default;
    virtual std::int32_t TransponderID() const = 0;
    virtual std::int32_t BeginTimeMS() const = 0;
    virtual std::int32_t EndTimeMS() const = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool v) = 0;
    virtual void DataClear() = 0;
    virtual void DataAdd(std::int32_t timeInMS, double speed, double heartRate) = 0;
    virtual void SetMaxSpeed(double v) = 0;
    virtual void SetMaxHeartbeat(double v) = 0;
};

// ---- the outputs -----------------------------------------------------------------------------------

class IyufLiveOutputs {
public:
    virtual ~IyufLiveOutputs() = default;
    virtual std::unique_ptr<IyufSCGFeed> createSCGConnection(TyufDataset& dataset, const QString& destination,
                                                             const QString& localAddress, std::int32_t port) = 0;
    virtual std::unique_ptr<IyufGameOnFeed> createGameOnConnection(TyufDataset& dataset) = 0;
    virtual std::unique_ptr<IyufLiveFeed> createNokiaConnection(TyufDataset& dataset) = 0;
    virtual std::unique_ptr<IyufLiveFeed> createQualogyConnection(TyufDataset& dataset) = 0;
    virtual std::unique_ptr<IyufLiveFeed> createAMQPConnection(TyufDataset& dataset) = 0;
    // The fatigue-service feed; nullptr when no service is configured.
    virtual std::unique_ptr<IyufLiveFeed> createFatigueConnection(TyufDataset& dataset)
    {
        (void)dataset;
        return nullptr;
    }
    virtual std::unique_ptr<IyufWeatherApi> createWeatherApi(const QString& apiKey, const QString& location) = 0;
    // Downloads the address into the file; errorText is empty on success. Returns a status text.
    virtual QString HTTPGetFile(const QString& address, const QString& targetFile, QString& errorText) = 0;
};

} // namespace yuf
