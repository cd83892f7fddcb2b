#pragma once
// The base of every measurement-system driver. One driver serves one field (pitch); it reports
// everything through IyufMeasurementSystemCallback, which the measurement control implements.
//
// Log, status and error texts and start-up state changes may come from any thread (start-up tasks
// of the drivers); they are stored at once and delivered later on the main thread, always through
// the event queue, in the order they were made. A driver destroyed before its reports are
// delivered takes them with it. Positions and notifications are made on the main thread and go
// to the callback directly.
//
//   class TyufMySystem : public TyufMeasurementSystem { ... overrides ... };
//   auto driver = std::make_unique<TyufMySystem>();
//   driver->SetCallBack(control);
//   driver->SetField(&field);
//   driver->Initialize();

#include "shared/config/FieldSettings.h"
#include "shared/thread/Clock.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class TyufAntennaList;
class TyufLogWindowModel;
class TyufMeasurementSystem;
// A prepared recording of the database tables; the base only keeps it for its driver.
class TyufPrepareRecording;

// What a driver reports to its owner. `sender` is always the reporting driver.
class IyufMeasurementSystemCallback {
public:
    virtual ~IyufMeasurementSystemCallback() = default;
    virtual void MeasurementSystemLogMessage(TyufMeasurementSystem* sender, const QString& message) = 0;
    virtual void MeasurementSystemStatusMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                                const QString& message) = 0;
    virtual void MeasurementSystemErrorMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                               const QString& message) = 0;
    virtual void MeasurementSystemStateChanged(TyufMeasurementSystem* sender, TyufStartupSequence state) = 0;
    // One position report; the receiver reads it only.
    virtual void MeasurementSystemPositionDataReceived(TyufMeasurementSystem* sender,
                                                       const RyufPositionRec& position) = 0;
    // The reports between these two calls were received together (one datagram, or one slice of
    // a receive queue drained at once): a receiver may take their time of reception once for all
    // of them. Pairs may nest; reports outside any pair stand alone.
    virtual void MeasurementSystemPositionsBegin(TyufMeasurementSystem* sender) { (void)sender; }
    virtual void MeasurementSystemPositionsEnd(TyufMeasurementSystem* sender) { (void)sender; }
    virtual void MeasurementSystemNotifyEvent(TyufMeasurementSystem* sender, std::int32_t notifyId,
                                              const QString& message) = 0;
    // The live antenna list, or nullptr.
    virtual TyufAntennaList* GetAntennaList() = 0;
};

// One base station (antenna mast) of a measurement system, created and filled by its driver.
class TBaseStation {
public:
    // clock: source of the local time of the last level received (the system clock when null).
    explicit TBaseStation(IClock* clock = nullptr);

    // Last level received. A level other than 0 also stamps LastDBValueReceived; every level,
    // 0 included, counts into the running average.
    std::uint8_t DBValue() const { return FDBValue; }
    void SetDBValue(std::uint8_t level);
    std::int32_t FilterCount() const { return FFilterCount; }
    // The norm level; setting it restarts the running average with that level.
    std::uint8_t NormValue() const { return FNormValue; }
    void SetNormValue(std::uint8_t level);
    // Local time of the last non-zero level (invalid before the first one).
    const QDateTime& LastDBValueReceived() const { return FLastDBReceived; }
    // Running average of the levels since the last norm, rounded; 0 without levels.
    std::int32_t AvgDBValue() const;

    std::int32_t HUBid = 0;
    std::int32_t PortID = 0;
    QString IPAddress; // wireless systems
    std::int32_t XinMM = 0;
    std::int32_t YinMM = 0;
    std::int32_t ZinMM = 0;
    bool Failed = false;
    bool NormValueSet = false;

private:
    IClock* FClock;
    std::uint8_t FDBValue = 0;
    double FFilterdDBValue = 0;
    std::int32_t FFilterCount = 0;
    std::uint8_t FNormValue = 0;
    QDateTime FLastDBReceived;
};

class TyufMeasurementSystem : public QObject {
    Q_OBJECT
public:
    // Created on the main thread (its reports are delivered on the thread it lives in).
    explicit TyufMeasurementSystem(QObject* parent = nullptr);
    ~TyufMeasurementSystem() override;
    TyufMeasurementSystem(const TyufMeasurementSystem&) = delete;
    TyufMeasurementSystem& operator=(const TyufMeasurementSystem&) = delete;

    // Receiver of every report (not owned); set by the owner before the driver starts.
    IyufMeasurementSystemCallback* CallBack() const { return FCallback; }
    void SetCallBack(IyufMeasurementSystemCallback* callback) { FCallback = callback; }
    // The field this driver measures (not owned). An override calls the base first and then takes
    // its connection values from the field.
    TyufFieldSettings* Field() const { return FField; }
    virtual void SetField(TyufFieldSettings* field);
    // The prepared recording (not owned).
    virtual void SetPreparation(TyufPrepareRecording* preparation);

    // A driver's own event for the main window, passed on at once on the calling thread.
    virtual void NotifyMessage(std::int32_t notifyId, const QString& message);
    // Switch one antenna on or off in the measurement system (nothing where no switching exists).
    virtual void ActivateTransponder(std::uint16_t antennaId) = 0;
    virtual void DeactivateTransponder(std::uint16_t antennaId) = 0;
    // Takes the current base-station levels as their norm (only where the system has norms).
    virtual void BaseStationsSetNormValues() {}
    // Ends the connection and everything running.
    virtual void Stop() = 0;
    // Resizes `positions` to the base stations and fills record i from station i: TimeStampInMS :=
    // hub * 100 + port, X, Y, Z := its position, everything else cleared. Returns the count.
    virtual std::int32_t GetBaseStationsPos(TyufArrayOfPositionRec& positions);
    // The driver's current state; startRunning means positions are delivered.
    virtual TyufStartupSequence GetStartUpSequenceInternal() = 0;
    // The transponder file text built for the prepared recording (ignored by drivers without one).
    virtual void SetTransponderIni(const QStringList& text);
    // Start and end the driver's own raw data or log file while a recording runs.
    virtual void StartDataLogging() = 0;
    virtual void StopDataLogging() = 0;
    // Opens the connection and starts measuring (the control calls it when the measurement starts).
    virtual void Initialize() = 0;
    // Start of measuring; an override calls the base first (it resets the first measurement time).
    virtual void Startup(bool aSendTransponderStateAfterStart);
    // Ends the measurement at the end of a recording.
    virtual void StopMeasurement() = 0;
    // Counters shown by the main window; 0 where a driver has no such count.
    virtual std::int32_t MeasurementFrequency() = 0;
    virtual std::int32_t ReceivingError() = 0;
    virtual std::int32_t PacketLengthDifferent() = 0;
    virtual std::int32_t MissedPackets() = 0;
    virtual std::int32_t NotWholePackedReaded() = 0;

    TyufStartupSequence StartUpSequence() { return GetStartUpSequenceInternal(); }

    // Reports from any thread: the value is stored at once, the delivery is queued to the main
    // thread (see the header comment). Log window lines: "Msg: ", "State: ", "Err: " + text;
    // callback texts: FieldName + "- " + text (only when a field is set).
    void LogMessage(const QString& text);
    void StatusMessage(std::int32_t messageId, const QString& text);
    void ErrorMessage(std::int32_t messageId, const QString& text);
    void StateChanged(TyufStartupSequence state);

    // The last values given to the report operations (any thread).
    QString LastMessage() const;
    QString LastStatus() const;
    QString LastError() const;
    TyufStartupSequence LastState() const;

    std::int32_t BaseStationsFailed() const { return FBaseStationsFailed; }
    void SetBaseStationsFailed(std::int32_t v) { FBaseStationsFailed = v; }
    std::int32_t FirstMeasurementTimestampMS() const { return FFirstMeasurementTimestampMS; }
    void SetFirstMeasurementTimestampMS(std::int32_t v) { FFirstMeasurementTimestampMS = v; }

    // Base stations; the list owns them. BaseStation raises std::out_of_range outside the list.
    void BaseStationAdd(std::unique_ptr<TBaseStation> station);
    std::int32_t BaseStationCount() const { return static_cast<std::int32_t>(FBaseStations.size()); }
    TBaseStation& BaseStation(std::int32_t index) const;
    void BaseStationsClear() { FBaseStations.clear(); }

    // The driver's connection log ("Field Connection log") and showing it.
    TyufLogWindowModel& MeasurementSystemLog() const { return *FMeasurementSystemLog; }
    void ShowLog();
    // How ShowLog shows a log (installed by the views; without it ShowLog does nothing).
    static void SetShowLogHandler(std::function<void(TyufLogWindowModel&)> handler);

protected:
    TyufPrepareRecording* Preparation() const { return FPreparation; }

private:
    enum class ReportKind : std::uint8_t { Log, Status, Error };
    void postReport(ReportKind kind, std::int32_t messageId, const QString& text);
    void deliverReport(ReportKind kind, std::int32_t messageId, const QString& text);

    IyufMeasurementSystemCallback* FCallback = nullptr;
    TyufFieldSettings* FField = nullptr;
    std::vector<std::unique_ptr<TBaseStation>> FBaseStations;
    std::int32_t FBaseStationsFailed = 0;
    std::int32_t FFirstMeasurementTimestampMS = 0;
    mutable std::mutex FLastLock; // the last values are set on any thread
    QString FLastMessage;
    QString FLastStatus;
    QString FLastError;
    TyufStartupSequence FLastState = startNone;
    TyufPrepareRecording* FPreparation = nullptr;
    std::unique_ptr<TyufLogWindowModel> FMeasurementSystemLog;
};

} // namespace yuf
