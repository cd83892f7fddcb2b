#pragma once
// Battery readings of transponder antennas (table TP_BATTERY_STATE) and the worker thread that
// collects them and writes them every 30 s over a database connection of its own.
//
//   TyufDBBatteryStatusThread writer(ServerConfig()->DatabaseConnectionString());
//   writer.SetOnLogMessage([this](const QString& s) { LogMessage(s); });   // main thread
//   writer.Start();
//   writer.SetStoreData(true);
//   writer.Add(2101, QDateTime::currentSecsSinceEpoch(), 3900, 1);         // any thread
//   ...                                                                     // freeing ends the thread
//
// TBS_DATETIME_S holds the time of the reading in Unix seconds (UTC); TBS_STATE is the state code
// as the transponder reported it.
//
// Threads: Add and SetStoreData from any thread; the writer's own thread opens its connection,
// writes and closes it again at the end of each pass; log lines reach OnLogMessage queued on the
// main thread (the thread that owns this object), never after Terminate.
// At most one reading per antenna waits: a newer one replaces it. A pass takes the waiting
// readings out under the lock and writes them outside it, so Add never waits for the database.
// Readings of a pass whose write failed wait for the next pass (a newer reading of the same
// antenna replacing them); a reading whose write failed cMaxWriteAttempts times is dropped.

#include "shared/db/DBComponent.h"
#include "shared/thread/ProcessThread.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace yuf {

// One battery reading.
class TyufTPBatteryState : public TyufDBComponent {
public:
    explicit TyufTPBatteryState(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}
    TyufTPBatteryState(std::int32_t anAntennaID, std::int32_t aDateTimeS, std::int32_t aVoltage_mV,
                       std::int32_t aState);

    static void PrepareOpen(TyufQuery& aSQL);
    static void OrderBy(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    // Antenna id and time as nullable columns (0 is NULL), voltage and state never NULL.
    void ObjectToDataSet(TyufQuery& aSQL) override;

    // The four values in column order as the bulk writer binds them (numbers as they are).
    QVariantList Values() const;
    void Assign(std::int32_t aDateTimeS, std::int32_t aVoltage_mV, std::int32_t aState);

    std::int32_t AntennaID = 0;
    std::int32_t DateTimeS = 0;
    std::int32_t Voltage_mV = 0;
    std::int32_t State = 0;
    // Passes whose write of this reading failed (the writer thread's own count).
    std::int32_t FailedWrites = 0;
};

// The bulk writer of readings.
class TyufDBTPBatteryState : public TyufGenericDatabaseObject<TyufTPBatteryState> {
public:
    static constexpr int cRowsPerStatement = 250;

    explicit TyufDBTPBatteryState(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Appends the reading; the list owns it.
    void Add(std::unique_ptr<TyufTPBatteryState> aReading);
    // Inserts every listed reading in statements of at most 250 rows with bound values, all in
    // one transaction, then empties the list. On an error nothing of them is written, the list
    // stays as it was and the error is passed on. Nothing happens for an empty list.
    void SaveAll();
};

class TyufDBBatteryStatusThread : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t cDefaultIntervalMs = 30000;
    static constexpr std::int32_t cMaxWriteAttempts = 3;

    // Created suspended (Start runs it). intervalMs: the wait between two passes.
    explicit TyufDBBatteryStatusThread(const QString& aConnectionString,
                                       std::int32_t anIntervalMs = cDefaultIntervalMs, QObject* parent = nullptr);
    // Terminates the thread, waits for it and drops the readings that wait.
    ~TyufDBBatteryStatusThread() override;
    TyufDBBatteryStatusThread(const TyufDBBatteryStatusThread&) = delete;
    TyufDBBatteryStatusThread& operator=(const TyufDBBatteryStatusThread&) = delete;

    void Start();
    // Asks the thread to end: no reading is accepted and no log line delivered from now on, and
    // the thread wakes from its wait at once (without writing what waits).
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Waits until the thread has ended (nothing when it never ran).
    void WaitFor();
    // Ends the current wait, so a pass runs now.
    void UpdateNow() { FTerminateEvent.set(); }

    // Offers one reading; nothing while storing is off or after Terminate.
    void Add(std::int32_t anAntennaID, std::int32_t aDateTimeS, std::int32_t aVoltage_mV, std::int32_t aState);
    bool StoreData() const { return FStoreData.load(); }
    // Storing off also drops the waiting readings at the next pass.
    void SetStoreData(bool aValue) { FStoreData.store(aValue); }
    void SetOnLogMessage(std::function<void(const QString&)> aHandler);

    // Readings that wait for a pass (not counting those a failed pass kept).
    std::size_t PendingCount() const;
    // Passes run so far (published at the end of each).
    std::uint64_t Passes() const { return FPasses.load(); }

private:
    using Reading = std::unique_ptr<TyufTPBatteryState>;
    void Execute();
    // One pass on the writer's own thread over its database.
    void Pass(TyufDBTPBatteryState& aWriter);
    void LogMessage(const QString& aText);
    void DeliverLog(const QString& aText);

    const QString FConnectionString;
    const std::int32_t FIntervalMs;
    TyufWakeEvent FTerminateEvent;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStoreData{false};
    std::atomic<std::uint64_t> FPasses{0};

    mutable std::mutex FListLock; // the waiting readings and their index
    std::vector<Reading> FPending;
    std::unordered_map<std::int32_t, TyufTPBatteryState*> FPendingByAntenna;

    // Readings of failed passes; the writer's thread only.
    std::vector<Reading> FUnwritten;

    std::mutex FLogLock;
    std::function<void(const QString&)> FOnLogMessage;

    std::thread FThread;
};

} // namespace yuf
