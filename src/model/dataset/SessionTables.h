#pragma once
// The database tables of a session dataset: its own DATASETS row and the DATASETS table, the
// athletes with their game-speed reference values, the TRANSPONDERS table, the teams, the data
// sources with their processing settings, the analysis and agility definitions, and (made on first
// use) the prepared recordings with the transponder inventory and the markers. They come from the
// installed tables factory (SetSessionServices; the null tables without one, which hold nothing
// and find nothing), so a test installs a factory that overrides only the tables it looks at.
//
// Threads: made, used and freed on the dataset's thread (a table's connection belongs to the
// thread that made it).

#include "model/seams/DatasetTables.h"

#include <memory>

namespace yuf {

class TyufDatabase;

class TyufSessionTables {
public:
    // The tables on the database (nullptr: the client database of the program's database service
    // when one is set, else none): made in a fixed order; the analysis definitions, the data
    // sources and the processing settings are loaded.
    explicit TyufSessionTables(TyufDatabase* aDatabase);
    // Frees the tables in a fixed order: the dataset's row, the prepared recordings, the athletes
    // and their reference values, TRANSPONDERS, DATASETS, the data sources and their processing
    // settings, the agility and then the analysis definitions, the teams, the markers.
    ~TyufSessionTables();
    TyufSessionTables(const TyufSessionTables&) = delete;
    TyufSessionTables& operator=(const TyufSessionTables&) = delete;

    TyufDatabase* Database() const { return FDatabase; }

    // ---- the dataset's own row ----------------------------------------------------------------
    IyufdbDataset& DatasetRow() { return *FDBDataset; }
    IyufdbDatasets& Datasets() { return *FDBDts; }
    // Writes the dataset's row as it stands.
    void SaveDatasetRow() { FDBDts->Save(*FDBDataset); }

    // ---- athletes, teams, transponders ----------------------------------------------------------
    IyufdbPlayers& Players() { return *FDBPlayers; }
    IyufdbMIPPlayers* MIPPlayers() const { return FDBMIPPlayers.get(); }
    IyufdbTeams& Teams() { return *FDBTeams; }
    IyufdbTransponders* Transponders() const { return FDBTransponders.get(); }
    // A TRANSPONDERS row and a live position row of one transponder (nullptr without a database).
    std::unique_ptr<IyufdbTransponder> MakeTransponderRow();
    std::unique_ptr<IyufdbPosition> MakePositionRow(std::int32_t aDtsID, std::int32_t aTPID);

    // ---- processing settings and definitions ----------------------------------------------------
    IyufdbDeviceTypes& DeviceTypes() { return *FDBDeviceTypes; }
    IyufdbDeviceTypeSettingsTable* DeviceTypeSettings() const { return FDBDeviceTypeSettings.get(); }
    IyufdbAnalyzeDefinitionsTable* AnalyzeDefinitions() const { return FDBAnalyzeDefinitions.get(); }
    IyufdbAgilityDefinitionList& AgilityDefinitions() { return *FAgilityDefs; }
    IyufdbAgilityDefinitionList* AgilityDefinitionsIfAny() const { return FAgilityDefs.get(); }

    // ---- made on first use ----------------------------------------------------------------------
    // The prepared-recording tables (nullptr until made).
    IyufdbPrepareRecordings* PrepareRecordingsIfMade() const { return FDBPrepareRecordings.get(); }
    IyufdbPrepareRecordings& PrepareRecordings();
    // Saves a marker row (game markers: one row per game, part and kind).
    void SaveMarkerRow(const RyufdbMarker& aRow, bool aGameMarker);

private:
    TyufDatabase* FDatabase = nullptr;
    std::unique_ptr<IyufdbDataset> FDBDataset;
    std::unique_ptr<IyufdbDatasets> FDBDts;
    std::unique_ptr<IyufdbPlayers> FDBPlayers;
    std::unique_ptr<IyufdbMIPPlayers> FDBMIPPlayers;
    std::unique_ptr<IyufdbTransponders> FDBTransponders;
    std::unique_ptr<IyufdbTeams> FDBTeams;
    std::unique_ptr<IyufdbDeviceTypes> FDBDeviceTypes;
    std::unique_ptr<IyufdbDeviceTypeSettingsTable> FDBDeviceTypeSettings;
    std::unique_ptr<IyufdbAnalyzeDefinitionsTable> FDBAnalyzeDefinitions;
    std::unique_ptr<IyufdbAgilityDefinitionList> FAgilityDefs;
    std::unique_ptr<IyufdbPrepareRecordings> FDBPrepareRecordings;
    std::unique_ptr<IyufdbMarkers> FDBMarkers;
};

} // namespace yuf
