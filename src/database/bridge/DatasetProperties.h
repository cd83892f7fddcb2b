#pragma once
// The whole description of a session dataset in the database, written in one call: its DATASETS
// row with settings, weather and match data; its exercises (one per game, 0 for the whole
// dataset) with their parts; its groups with their link to a team; its transponders; and, when
// the dataset's events changed, all its events with their qualifiers. Rows are found by key and
// updated, missing ones inserted; exercises, groups and transponders the dataset no longer has
// are deleted (parts of a remaining game stay).
//
//   TyufdbDatasetProperties writer(db);
//   writer.Save(dataset, true);   // true: settle the id against other sessions' files
//
// Save runs in one transaction: a failure leaves the database and the dataset's id, GUID and
// events mark as they were, and reaches the caller. A stale row that cannot be deleted is
// reported (silent crash report) and kept; the rest goes on.
//
// The dataset's id: when another session's row holds it, the dataset moves to the next free id.
// With the file-location check, a row of another file name holds the id when that file exists,
// when its folder cannot be reached (an unmounted share), and when it is a live row (no folder)
// of another GUID; a row of another GUID whose file is gone from a reachable folder is a
// leftover: that session's stored data is removed (logged with its id and GUID) and the id taken
// over. Without the check an existing row of the id is updated whatever session it held.

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufDatabase;
class TyufDataset;
class TyufQuery;

class TyufdbDatasetProperties {
public:
    explicit TyufdbDatasetProperties(TyufDatabase* aDatabase);
    ~TyufdbDatasetProperties();
    TyufdbDatasetProperties(const TyufdbDatasetProperties&) = delete;
    TyufdbDatasetProperties& operator=(const TyufdbDatasetProperties&) = delete;

    void Save(TyufDataset& aDataset, bool aCheckFileLocation);

private:
    void saveDataset(TyufDataset& aDataset, bool aCheckFileLocation);
    void saveExercises(TyufDataset& aDataset);
    void saveGroups(TyufDataset& aDataset);
    void saveTransponders(TyufDataset& aDataset);
    void saveEvents(TyufDataset& aDataset);

    TyufDatabase* FDatabase;
    std::unique_ptr<TyufQuery> FSQL;
};

} // namespace yuf
