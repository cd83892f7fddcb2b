/*
 * Gives the hub driver a base-station table backed by a database that each table opens and owns. A
 * factory call opens the database and wraps it; GetBS then loads a pitch, AddBS hands out rows
 * through which the driver changes stations, and SaveAll writes through the same table. Rows only
 * point at stations, so they depend on the table, and the table on its database.
 */
#include "measurement/jep/JEPBaseStationTable.h"

#include "database/basestation/BaseStations.h"
#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"

#include <map>

namespace yuf {

namespace {

// The driver's view of one listed station.
class TBaseStationRow final : public IyufBaseStationRow {
public:
    explicit TBaseStationRow(TyufBaseStation* aStation) : FStation(aStation) {}
    QDate NormDate() const override
    {
        // A stored day count of 0 stands for no date and becomes an invalid QDate; SetNormDate
        // maps an invalid date back to 0.
        return FStation->NormDate() == 0 ? QDate() : DateTimeFromDays(FStation->NormDate()).date();
    }
    std::int32_t NormValue() const override { return FStation->NormValue(); }
    void SetNormDate(const QDate& date) override
    {
        FStation->SetNormDate(date.isValid() ? DaysFromDateTime(QDateTime(date, QTime(0, 0))) : 0);
    }
    void SetNormValue(std::int32_t value) override { FStation->SetNormValue(value); }
    void SetState(const QDateTime& now, std::int32_t dbValue, bool failed) override
    {
        FStation->SetState(DaysFromDateTime(now), dbValue, failed);
    }

private:
    TyufBaseStation* FStation;
};

class TBaseStationTable final : public IyufBaseStationTable {
public:
    explicit TBaseStationTable(std::unique_ptr<TyufDatabase> aDatabase)
        : FDatabase(std::move(aDatabase)), FTable(std::make_unique<TyufDBBaseStation>(FDatabase.get()))
    {
    }
    ~TBaseStationTable() override
    {
        FRows.clear();
        FTable.reset();  // before its database
    }
    void GetBS(std::int32_t pitchId) override
    {
        // Destroys the rows of the previous load, so references that AddBS returned earlier must
        // not be used after this call.
        FRows.clear();
        FTable->GetBS(pitchId);
    }
    IyufBaseStationRow& AddBS(std::int32_t pitchId, std::int32_t hubId, std::int32_t portId, const QString& ipAddress,
                              std::int32_t x, std::int32_t y, std::int32_t z) override
    {
        TyufBaseStation* bs = FTable->AddBS(pitchId, hubId, portId, ipAddress, x, y, z);
        // A new station gets a null entry here, filled below; a station seen before keeps its row.
        // Rows live on the heap, so references stay valid as the map grows.
        auto& row = FRows[bs];
        if (!row)
            row = std::make_unique<TBaseStationRow>(bs);
        return *row;
    }
    void SaveAll(std::int32_t pitchId) override { FTable->SaveAll(pitchId); }

private:
    std::unique_ptr<TyufDatabase> FDatabase;
    std::unique_ptr<TyufDBBaseStation> FTable;
    std::map<TyufBaseStation*, std::unique_ptr<TBaseStationRow>> FRows;
};

} // namespace

TyufBaseStationTableFactory BaseStationTablesOn(TyufDatabaseOpener aOpen)
{
    return [open = std::move(aOpen)]() -> std::unique_ptr<IyufBaseStationTable> {
        std::unique_ptr<TyufDatabase> db = open();
        if (!db)
            throw EyufDatabaseError(QStringLiteral("No database for the base stations"));
        return std::make_unique<TBaseStationTable>(std::move(db));
    };
}

TyufBaseStationTableFactory BaseStationTablesFor(const QString& aConnectionString)
{
    // The string is captured by value because the factory may run long after this call. Connection
    // errors are therefore raised when a table is requested, not when the factory is made.
    return BaseStationTablesOn([aConnectionString] {
        auto db = std::make_unique<TyufDatabase>(nullptr, QStringLiteral("BaseStations"), dbctServer);
        QString error;
        if (!db->Initialize(aConnectionString, false, true, error, nullptr, false))
            throw EyufDatabaseError(error);
        return db;
    });
}

} // namespace yuf
