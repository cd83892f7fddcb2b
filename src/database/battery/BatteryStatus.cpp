/*
 * Collects battery readings in memory and writes them in batches from a worker thread. Add puts a
 * reading into the pending list; Execute wakes after its interval or when the event is set and
 * calls Pass, which takes the list over and hands it to the bulk writer's SaveAll. FListLock
 * guards the pending list together with its antenna index and FLogLock guards the log handler,
 * while FUnwritten has no lock because only the worker uses it. Terminate has to come before
 * WaitFor, since the worker's loop ends only on the flag it sets.
 */
#include "database/battery/BatteryStatus.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"

#include <QStringList>
#include <QThread>

#include <exception>
#include <pthread.h>

namespace yuf {

namespace {

// Must keep the order of Values(), because the bulk insert pairs columns and values by position.
const QStringList kColumns = {"TBS_ANTENNA_ID", "TBS_DATETIME_S", "TBS_VOLTAGE_MV", "TBS_STATE"};

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

// ---- one reading ---------------------------------------------------------------------------------

TyufTPBatteryState::TyufTPBatteryState(std::int32_t anAntennaID, std::int32_t aDateTimeS, std::int32_t aVoltage_mV,
                                       std::int32_t aState)
    : TyufDBComponent(nullptr), AntennaID(anAntennaID), DateTimeS(aDateTimeS), Voltage_mV(aVoltage_mV), State(aState)
{
}

void TyufTPBatteryState::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from TP_BATTERY_STATE"); }

void TyufTPBatteryState::OrderBy(TyufQuery& aSQL) { aSQL.OrderByTerm("TBS_ANTENNA_ID, TBS_DATETIME_S"); }

// Selects by antenna and time together, so readings of one antenna at different times are separate
// rows. PrepareParams fills the two parameters.
void TyufTPBatteryState::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from TP_BATTERY_STATE where TBS_ANTENNA_ID = :TBS_ANTENNA_ID and "
                 "TBS_DATETIME_S = :TBS_DATETIME_S");
}

void TyufTPBatteryState::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("TBS_ANTENNA_ID", AntennaID);
    aSQL.SetParamAsInteger("TBS_DATETIME_S", DateTimeS);
}

void TyufTPBatteryState::DataSetToObject(TyufQuery& aSQL)
{
    AntennaID = aSQL.GetFieldAsInteger("TBS_ANTENNA_ID");
    DateTimeS = aSQL.GetFieldAsInteger("TBS_DATETIME_S");
    Voltage_mV = aSQL.GetFieldAsInteger("TBS_VOLTAGE_MV");
    State = aSQL.GetFieldAsInteger("TBS_STATE");
}

void TyufTPBatteryState::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("TBS_ANTENNA_ID", AntennaID);
    aSQL.SetFieldAsInteger("TBS_DATETIME_S", DateTimeS);
    aSQL.SetFieldAsIntegerReq("TBS_VOLTAGE_MV", Voltage_mV);
    aSQL.SetFieldAsIntegerReq("TBS_STATE", State);
}

QVariantList TyufTPBatteryState::Values() const { return {AntennaID, DateTimeS, Voltage_mV, State}; }

// Leaves AntennaID alone: the pending index is keyed by it and would point to the wrong reading if
// it changed here.
void TyufTPBatteryState::Assign(std::int32_t aDateTimeS, std::int32_t aVoltage_mV, std::int32_t aState)
{
    DateTimeS = aDateTimeS;
    Voltage_mV = aVoltage_mV;
    State = aState;
    // The new values have not been through a write yet, so they get the full number of attempts.
    FailedWrites = 0;
}

// ---- the bulk writer -----------------------------------------------------------------------------

void TyufDBTPBatteryState::Add(std::unique_ptr<TyufTPBatteryState> aReading)
{
    if (aReading)
        objects_.push_back(std::move(aReading));
}

void TyufDBTPBatteryState::SaveAll()
{
    if (objects_.empty())
        return;
    TyufTransaction transaction(Database());
    // 600 readings become three statements of 250, 250 and 100 rows.
    InsertRows(Database()->Connection(), QStringLiteral("TP_BATTERY_STATE"), kColumns, objects_.size(),
               cRowsPerStatement, [this](std::size_t i) { return objects_[i]->Values(); });
    // The list is cleared only after Commit, so if that throws, Pass still finds the readings and
    // can keep them for another try.
    transaction.Commit();
    objects_.clear();
}

// ---- the writer thread ---------------------------------------------------------------------------

TyufDBBatteryStatusThread::TyufDBBatteryStatusThread(const QString& aConnectionString, std::int32_t anIntervalMs,
                                                     QObject* parent)
    : QObject(parent), FConnectionString(aConnectionString), FIntervalMs(anIntervalMs)
{
}

TyufDBBatteryStatusThread::~TyufDBBatteryStatusThread()
{
    // The worker uses the members of this object, so it must have ended before any of them are
    // cleared or destroyed.
    Terminate();
    WaitFor();
    std::lock_guard lock(FListLock);
    FPendingByAntenna.clear();
    FPending.clear();
}

void TyufDBBatteryStatusThread::Start()
{
    // FThread stays joinable until WaitFor joins it, even when Execute has already returned, so a
    // second Start does nothing.
    if (FThread.joinable() || FTerminated.load())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TyufDBBatteryStatusThread::Terminate()
{
    {
        // With the handler gone, log lines still queued for the owner's thread find nothing to
        // call when they run.
        std::lock_guard lock(FLogLock);
        FOnLogMessage = nullptr;
    }
    // The flag is set before the event, so the worker sees it as soon as it wakes.
    FTerminated.store(true);
    FTerminateEvent.set();
}

void TyufDBBatteryStatusThread::WaitFor()
{
    // A thread cannot join itself, so a call from the worker returns at once.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TyufDBBatteryStatusThread::SetOnLogMessage(std::function<void(const QString&)> aHandler)
{
    std::lock_guard lock(FLogLock);
    FOnLogMessage = std::move(aHandler);
}

std::size_t TyufDBBatteryStatusThread::PendingCount() const
{
    std::lock_guard lock(FListLock);
    return FPending.size();
}

void TyufDBBatteryStatusThread::Add(std::int32_t anAntennaID, std::int32_t aDateTimeS, std::int32_t aVoltage_mV,
                                    std::int32_t aState)
{
    if (!FStoreData.load() || FTerminated.load())
        return;
    try {
        std::lock_guard lock(FListLock);
        const auto found = FPendingByAntenna.find(anAntennaID);
        if (found != FPendingByAntenna.end()) {
            // Updates the waiting reading in place, so it keeps its position in the list and the
            // index entry stays valid.
            found->second->Assign(aDateTimeS, aVoltage_mV, aState);
            return;
        }
        auto reading = std::make_unique<TyufTPBatteryState>(anAntennaID, aDateTimeS, aVoltage_mV, aState);
        // The index holds a plain pointer to a reading owned by FPending. Growth of the vector
        // moves the owners, not the readings, so the pointer stays good.
        FPendingByAntenna.emplace(anAntennaID, reading.get());
        FPending.push_back(std::move(reading));
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Add: Error: ") + errorText(e));
    }
}

void TyufDBBatteryStatusThread::Execute()
{
    pthread_setname_np(pthread_self(), "yufBatteryState");
    LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: started"));
    std::unique_ptr<TyufDatabase> database;
    std::unique_ptr<TyufDBTPBatteryState> writer;
    try {
        database = std::make_unique<TyufDatabase>(nullptr, QStringLiteral("BateryState"), dbctDefault);
        // Opened by the first write of a pass and closed again at its end.
        QString error;
        // Initialize reports failure by its result and a text; throwing sends it through the same
        // cleanup as an exception.
        if (!database->Initialize(FConnectionString, true, true, error, nullptr, false))
            throw EyufDatabaseError(error);
        writer = std::make_unique<TyufDBTPBatteryState>(database.get());
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: Error - ") + errorText(e));
        writer.reset();
        database.reset();
        return;
    }
    while (!FTerminated.load()) {
        // UpdateNow and Terminate set the same event. It is reset here so the next wait lasts its
        // full interval, and the flag below tells which of the two it was.
        if (FTerminateEvent.wait(FIntervalMs))
            FTerminateEvent.reset();
        if (FTerminated.load())
            break;
        try {
            Pass(*writer);
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: Error - ") + errorText(e));
        }
        try {
            // Runs after a failed pass too. It has its own try, so an error here is logged and the
            // loop goes on.
            database->Connection().Disconnect();
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: Error - ") + errorText(e));
        }
        FPasses.fetch_add(1);
    }
    FUnwritten.clear();
    // The writer was built on the database pointer, so it goes first.
    writer.reset();
    database.reset();
    LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: Finished"));
}

void TyufDBBatteryStatusThread::Pass(TyufDBTPBatteryState& aWriter)
{
    std::vector<Reading> batch;
    {
        // List and index are emptied under one lock. An index entry left behind would let Add
        // change a reading that this pass is already writing.
        std::lock_guard lock(FListLock);
        batch.swap(FPending);
        FPendingByAntenna.clear();
    }
    if (!FStoreData.load()) {
        FUnwritten.clear();
        return;
    }
    // Readings a failed pass kept go first; a newer reading of the same antenna replaces them.
    if (!FUnwritten.empty()) {
        // Maps each antenna to its slot in FUnwritten. With antennas 7 and 9 kept and 9 and 12
        // new, slot 1 takes the new 9 and 12 is appended, giving 7, 9, 12.
        std::unordered_map<std::int32_t, std::size_t> kept;
        for (std::size_t i = 0; i < FUnwritten.size(); ++i)
            kept.emplace(FUnwritten[i]->AntennaID, i);
        for (Reading& reading : batch) {
            const auto found = kept.find(reading->AntennaID);
            if (found != kept.end())
                FUnwritten[found->second] = std::move(reading);
            else
                FUnwritten.push_back(std::move(reading));
        }
        batch.swap(FUnwritten);
        FUnwritten.clear();
    }
    if (batch.empty())
        return;
    for (Reading& reading : batch)
        aWriter.Add(std::move(reading));
    try {
        aWriter.SaveAll();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: Error - ") + errorText(e));
        std::int32_t dropped = 0;
        for (Reading& reading : aWriter.ObjectList()) {
            // With a limit of 3, the first and second failures keep the reading and the third
            // drops it.
            if (++reading->FailedWrites < cMaxWriteAttempts)
                FUnwritten.push_back(std::move(reading));
            else
                ++dropped;
        }
        // The kept readings were moved out and left null pointers behind, which the next SaveAll
        // would dereference.
        aWriter.ObjectList().clear();
        if (dropped > 0)
            LogMessage(QStringLiteral("TyufDBBatteryStatusThread.Execute: %1 readings dropped after %2 failed writes")
                           .arg(dropped)
                           .arg(cMaxWriteAttempts));
    }
}

void TyufDBBatteryStatusThread::DeliverLog(const QString& aText)
{
    // The handler is copied so that it runs without FLogLock; it may then call SetOnLogMessage
    // without a deadlock.
    std::function<void(const QString&)> handler;
    {
        std::lock_guard lock(FLogLock);
        handler = FOnLogMessage;
    }
    if (handler)
        handler(aText);
}

void TyufDBBatteryStatusThread::LogMessage(const QString& aText)
{
    // A caller already on the owner's thread, such as Add called there, gets its line delivered
    // before this returns.
    if (QThread::currentThread() == thread()) {
        DeliverLog(aText);
        return;
    }
    // Looked at when the queued call runs: nothing is delivered after Terminate, nor once this
    // object is gone.
    QMetaObject::invokeMethod(this, [this, aText] { DeliverLog(aText); }, Qt::QueuedConnection);
}

} // namespace yuf
