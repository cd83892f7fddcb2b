// The database tables of a session dataset: made from the installed factory in a fixed order,
// loaded where the dataset reads them at once, freed in a fixed order.
#include "model/dataset/SessionTables.h"

#include "model/seams/SessionServices.h"
#include "shared/db/Database.h"

namespace yuf {

// Every table gets the same FDatabase, so the fallback has to be settled before the first create
// call. The prepared recordings and the markers are left null here.
TyufSessionTables::TyufSessionTables(TyufDatabase* aDatabase) : FDatabase(aDatabase)
{
    // A database passed in wins over the client one. With neither, FDatabase stays null and the
    // factory is called with null throughout.
    if (!FDatabase && gDatabaseManager)
        FDatabase = gDatabaseManager->Database(dbctClient);
    IyufDatasetTablesFactory& tables = DatasetTables();
    FDBDataset = tables.createDatasetRow(FDatabase);
    FDBPlayers = tables.createPlayers(FDatabase);
    FDBTransponders = tables.createTransponders(FDatabase);
    FDBMIPPlayers = tables.createMIPPlayers(FDatabase);
    FDBAnalyzeDefinitions = tables.createAnalyzeDefinitions(FDatabase);
    FDBAnalyzeDefinitions->Open();
    FDBDeviceTypes = tables.createDeviceTypes(FDatabase);
    FDBDeviceTypes->GetDeviceTypes();
    FDBTeams = tables.createTeams(FDatabase);
    FDBDeviceTypeSettings = tables.createDeviceTypeSettings(FDatabase);
    FDBDeviceTypeSettings->GetDeviceTypeSettings(false);
    // This table takes the connection instead of the database, so the null case must be caught
    // before the dereference.
    FAgilityDefs = tables.createAgilityDefinitions(FDatabase ? &FDatabase->Connection() : nullptr);
    FDBDts = tables.createDatasets(FDatabase);
}

// Without these resets the members would go in reverse order of declaration. A table added to the
// class needs its own line here to have a fixed place; resetting one that was never made does
// nothing.
TyufSessionTables::~TyufSessionTables()
{
    FDBDataset.reset();
    FDBPrepareRecordings.reset();
    FDBPlayers.reset();
    FDBMIPPlayers.reset();
    FDBTransponders.reset();
    FDBDts.reset();
    FDBDeviceTypes.reset();
    FDBDeviceTypeSettings.reset();
    FAgilityDefs.reset();
    FDBAnalyzeDefinitions.reset();
    FDBTeams.reset();
    FDBMarkers.reset();
}

std::unique_ptr<IyufdbTransponder> TyufSessionTables::MakeTransponderRow()
{
    return DatasetTables().createDBTransponder(FDatabase);
}

std::unique_ptr<IyufdbPosition> TyufSessionTables::MakePositionRow(std::int32_t aDtsID, std::int32_t aTPID)
{
    return DatasetTables().createDBPosition(FDatabase, aDtsID, aTPID);
}

IyufdbPrepareRecordings& TyufSessionTables::PrepareRecordings()
{
    // Made once and kept until the destructor, so later calls return the same object and its
    // reference must not outlive this one.
    if (!FDBPrepareRecordings)
        FDBPrepareRecordings = DatasetTables().createPrepareRecordings(FDatabase);
    return *FDBPrepareRecordings;
}

void TyufSessionTables::SaveMarkerRow(const RyufdbMarker& aRow, bool aGameMarker)
{
    // A session that saves no marker never creates this table.
    if (!FDBMarkers)
        FDBMarkers = DatasetTables().createMarkers(FDatabase);
    if (aGameMarker)
        FDBMarkers->SaveGameMarker(aRow);
    else
        FDBMarkers->SaveMarker(aRow);
}

} // namespace yuf
