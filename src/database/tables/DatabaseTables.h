#pragma once
// The table objects of a session dataset on a database: what the model's table seams ask for,
// served by the table classes of this layer. The program installs one at start-up:
//
//   static TyufDatabaseTables tables;
//   SetSessionServices({&tables, &engine, &outputs});
//
// Tables this factory does not serve yet are the null tables of the model (they hold and find
// nothing): the live snapshot list (which needs the dataset's position read-out).
// Each object is created and used on one thread, with the database of that thread.

#include "model/seams/NullServices.h"

namespace yuf {

class TyufDatabaseTables : public IyufDatasetTablesFactory {
public:
    std::unique_ptr<IyufdbDataset> createDatasetRow(TyufDatabase* db) override;
    std::unique_ptr<IyufdbDatasets> createDatasets(TyufDatabase* db) override;
    std::unique_ptr<IyufDatasetToDatabase> createDatasetToDatabase(TyufDatabase* db) override;
    std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase* db) override;
    std::unique_ptr<IyufdbMIPPlayers> createMIPPlayers(TyufDatabase* db) override;
    std::unique_ptr<IyufdbTransponders> createTransponders(TyufDatabase* db) override;
    std::unique_ptr<IyufdbTeams> createTeams(TyufDatabase* db) override;
    std::unique_ptr<IyufdbDeviceTypes> createDeviceTypes(TyufDatabase* db) override;
    std::unique_ptr<IyufdbDeviceTypeSettingsTable> createDeviceTypeSettings(TyufDatabase* db) override;
    std::unique_ptr<IyufdbAnalyzeDefinitionsTable> createAnalyzeDefinitions(TyufDatabase* db) override;
    std::unique_ptr<IyufdbAgilityDefinitionList> createAgilityDefinitions(TyufDatabaseConnection* connection) override;
    std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase* db) override;
    std::unique_ptr<IyufdbMarkers> createMarkers(TyufDatabase* db) override;
    std::unique_ptr<IyufdbClock> createClock(TyufDatabase* db, std::int32_t dtsID) override;
    std::unique_ptr<IyufDBMeasurementPitches> createMeasurementPitches(TyufDatabase* db) override;
    std::unique_ptr<IyufTransponderPositions> createTransponderPositions(TyufDataset& dataset) override;
    std::unique_ptr<IyufdbTransponder> createDBTransponder(TyufDatabase* db) override;
    std::unique_ptr<IyufdbPosition> createDBPosition(TyufDatabase* db, std::int32_t dtsID, std::int32_t tpID) override;

private:
    TyufNullDatasetTables FNull;
};

} // namespace yuf
