#pragma once
// Recorded sessions (table DATASETS, keyed by DTS_ID, the session's MS-DOS date-time id) and the
// dataset types they name (DATASET_TYPES, read only).
//
// While a live recording stores its positions the session keeps its row current through
// TyufdbDatasets::Save; the full row of a finished session is written by the dataset properties
// writer. Two sessions can draw the same id (created in one 2-second tick, or after the clock went
// back): Save then refuses to write over the other session's row (EyufDatasetIDTaken) and the
// session moves on to a free id.
//
//   TyufdbDatasets datasets(db);
//   TyufdbDataset* row = datasets.AddDataset();
//   row->SetDtsID(id); row->SetGUID(guid); row->SetLiveData(true); row->SetRecording(true);
//   datasets.Save(row);

#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabase;

// What a row needs of the session it belongs to: the session's id, and taking a new one.
class IyufdbDatasetLink {
public:
    virtual ~IyufdbDatasetLink() = default;
    virtual std::int32_t GetDtsID() const = 0;
    virtual void SetDBDtsID(std::int32_t aDtsID) = 0;
};

// Raised by Save when the row's id belongs to another session.
class EyufDatasetIDTaken : public EyufDatabaseError {
public:
    EyufDatasetIDTaken(std::int32_t aDtsID, const QUuid& aStored, const QUuid& aOwn);
    std::int32_t DtsID() const { return FDtsID; }

private:
    std::int32_t FDtsID;
};

class TyufdbDataset {
public:
    // Setters mark the row modified when the value changes, except SetStorePositionInterval,
    // SetFileExists, SetDuplicatedFile and SetModified, which only store.
    const QString& FilenameOnly();
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& v);
    std::int32_t DtsID() const { return FDtsID; }
    // Also gives a new id to the linked session.
    void SetDtsID(std::int32_t v);
    TDateTime RecordDate() const { return FRecordDate; }
    void SetRecordDate(TDateTime v);
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t v);
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    std::int32_t DatasetType() const { return FDatasetType; }
    void SetDatasetType(std::int32_t v);
    double PowerFactor() const { return FPowerFactor; }
    void SetPowerFactor(double v);
    // Filled by GetAllDatasets only: analysis rows and agility runs of the dataset.
    std::int32_t Exertion() const { return FExertion; }
    void SetExertion(std::int32_t v);
    std::int32_t Agility() const { return FAgility; }
    void SetAgility(std::int32_t v);
    const QString& DataSetTypeText() const { return FDataSetTypeText; }
    void SetDataSetTypeText(const QString& v);
    const QString& TeamName() const { return FTeamName; }
    void SetTeamName(const QString& v);
    double MaxPowerWKG() const { return FMaxPowerWKG; }
    void SetMaxPowerWKG(double v);
    std::int32_t SpeedFrameInterval() const { return FSpeedFrameInterval; }
    void SetSpeedFrameInterval(std::int32_t v);
    std::int32_t PositionSensitivity() const { return FPositionSensitivity; }
    void SetPositionSensitivity(std::int32_t v);
    std::int32_t Positionfilter() const { return FPositionfilter; }
    void SetPositionfilter(std::int32_t v);
    std::int32_t HeartbeatSensitivity() const { return FHeartbeatSensitivity; }
    void SetHeartbeatSensitivity(std::int32_t v);
    std::int32_t HeartbeatFrameInterval() const { return FHeartbeatFrameInterval; }
    void SetHeartbeatFrameInterval(std::int32_t v);
    std::int32_t AccelFrameInterval() const { return FAccelFrameInterval; }
    void SetAccelFrameInterval(std::int32_t v);
    bool LiveData() const { return FLiveData; }
    void SetLiveData(bool v);
    std::int32_t FirstJEPtime() const { return FFirstJEPtime; }
    void SetFirstJEPtime(std::int32_t v);
    bool Recording() const { return FRecording; }
    void SetRecording(bool v);
    std::int32_t StorePositionInterval() const { return FStorePositionInterval; }
    void SetStorePositionInterval(std::int32_t v) { FStorePositionInterval = v; }
    const QUuid& GUID() const { return FGUID; }
    void SetGUID(const QUuid& v);
    IyufdbDatasetLink* Dataset() const { return FDataset; }
    void SetDataset(IyufdbDatasetLink* v) { FDataset = v; }
    std::int32_t Datasource() const { return FDatasource; }
    void SetDatasource(std::int32_t v);
    std::int32_t FileExists() const { return FFileExists; }
    void SetFileExists(std::int32_t v) { FFileExists = v; }
    std::int32_t DuplicatedFile() const { return FDuplicatedFile; }
    void SetDuplicatedFile(std::int32_t v) { FDuplicatedFile = v; }
    const QString& TeamExternalID() const { return FTeamExternalID; }
    void SetTeamExternalID(const QString& v);

    // Plain copies of the stored settings; GUID, type, team name, counts, link and markers stay.
    void Assign(const TyufdbDataset& aOther);

    // Reads the current row of a DATASETS query (setters, Modified cleared, then the counts).
    void ReadRow(TyufQuery& aSQL);

private:
    template <class T>
    void change(T& aField, const T& aValue);

    QString FFilenameOnly;
    QString FFileName;
    std::int32_t FDtsID = 0;
    TDateTime FRecordDate = 0;
    std::int32_t FTeamID = 0;
    bool FModified = false;
    std::int32_t FDatasetType = 0;
    double FPowerFactor = 0;
    std::int32_t FExertion = 0;
    std::int32_t FAgility = 0;
    QString FDataSetTypeText;
    QString FTeamName;
    double FMaxPowerWKG = 0;
    std::int32_t FSpeedFrameInterval = 0;
    std::int32_t FPositionSensitivity = 0;
    std::int32_t FPositionfilter = 0;
    std::int32_t FHeartbeatSensitivity = 0;
    std::int32_t FHeartbeatFrameInterval = 0;
    std::int32_t FAccelFrameInterval = 0;
    bool FLiveData = false;
    std::int32_t FFirstJEPtime = 0;
    bool FRecording = false;
    std::int32_t FStorePositionInterval = 0;
    QUuid FGUID;
    IyufdbDatasetLink* FDataset = nullptr;
    std::int32_t FDatasource = 0;
    std::int32_t FFileExists = 0;
    std::int32_t FDuplicatedFile = 0;
    QString FTeamExternalID;
};

class TyufdbDatasets {
public:
    explicit TyufdbDatasets(TyufDatabase* aDatabase);
    ~TyufdbDatasets();
    TyufdbDatasets(const TyufdbDatasets&) = delete;
    TyufdbDatasets& operator=(const TyufdbDatasets&) = delete;

    std::vector<std::unique_ptr<TyufdbDataset>>& Datasets() { return FDatasets; }
    // Range-checked (std::out_of_range).
    TyufdbDataset* Dataset(int aIndex) const;
    TyufdbDataset* GetDataSet(int aIndex) const { return Dataset(aIndex); }
    int Count() const { return int(FDatasets.size()); }
    int GetDataSetCount() const { return Count(); }
    TyufdbDataset* AddDataset();
    void Close() { FDatasets.clear(); }
    TyufQuery& SQL() { return *FSQL; }

    // Every loader empties the list first. Find(0) loads every dataset.
    void Find(std::int32_t aDtsID);
    // Every dataset with its type text, team name and counts of analyses and agility runs.
    void GetAllDatasets();
    // The loaded row, or nullptr.
    TyufdbDataset* Open(std::int32_t aDtsID);
    // The highest id of a live dataset (0 when none), with its row for the caller (not listed).
    std::int32_t LastDatasetID(std::unique_ptr<TyufdbDataset>& aRow);
    std::int32_t LastDatasetID();
    // Listed rows only.
    TyufdbDataset* Locate(std::int32_t aDtsID) const;
    // True when a listed row of another id has that file name (exactly) and its file exists.
    bool DuplicatedFilename(std::int32_t aOwnDtsID, const QString& aFilenameOnly) const;

    // Writes the changed columns of the row (inserting it under its id when missing). Raises
    // EyufDatasetIDTaken when the stored row carries another session's GUID. Modified stays.
    void Save(TyufdbDataset* aRow);
    // Deletes the DATASETS row only, and takes the row out of the list when it is listed.
    void Delete(TyufdbDataset* aRow);

    // Single-column updates; true when a row was changed.
    bool UpdateFileLocation(std::int32_t aDtsID, const QString& aFileName);
    bool UpdateFirstJEPTime(std::int32_t aDtsID, std::int32_t aTimeMS);
    bool UpdateRecording(std::int32_t aDtsID, bool aRecording);

private:
    void load();

    std::unique_ptr<TyufQuery> FSQL;
    TyufDatabase* FDatabase;
    std::vector<std::unique_ptr<TyufdbDataset>> FDatasets;
};

} // namespace yuf
