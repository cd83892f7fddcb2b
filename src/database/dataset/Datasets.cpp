/*
 * Loads rows of the DATASETS table into objects and writes them back. Setters pass through a
 * change check tied to a modified flag; ReadRow fills an object through them and then clears the
 * flag, so a freshly read row counts as unchanged. The table class owns the loaded objects and
 * shares one query among its methods: list methods set the SQL text and call load, which replaces
 * the whole list and ends the life of pointers handed out before. Save refuses an id held by a row
 * of another GUID, while the Update methods change one column in the database and leave loaded
 * objects as they are.
 */
#include "database/dataset/Datasets.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "shared/db/Database.h"

#include <QFileInfo>

#include <cmath>
#include <stdexcept>

namespace yuf {

// The message names both sessions; the id is also kept as a number, so a handler need not parse it
// out of the text.
EyufDatasetIDTaken::EyufDatasetIDTaken(std::int32_t aDtsID, const QUuid& aStored, const QUuid& aOwn)
    : EyufDatabaseError(QStringLiteral("The dataset id %1 is taken: its DATASETS row belongs to the session %2, "
                                       "not to the session %3")
                            .arg(aDtsID)
                            .arg(GUIDToText(aStored), GUIDToText(aOwn))),
      FDtsID(aDtsID)
{
}

// ---------------------------------------------------------------- one dataset row

namespace {
// The lower-case name of a file without its folder (either separator).
QString fileNameOnly(const QString& aPath)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name has cut = -1 and is taken
    // whole from position 0. For C:\data/Match1.yuf the separators are at 2 and 7, the later one
    // wins, and the result is match1.yuf. A path ending in a separator gives an empty name.
    const qsizetype cut = std::max(aPath.lastIndexOf('/'), aPath.lastIndexOf('\\'));
    return aPath.mid(cut + 1).toLower();
}
} // namespace

// Passes the modified flag along with the field, so the setters do not handle it themselves.
// Floating-point fields and the record date use ChangeFloat instead.
template <class T>
void TyufdbDataset::change(T& aField, const T& aValue)
{
    ChangeField(FModified, aField, aValue);
}

// Fills the cached name on first use if nothing has set it yet, which is why the method is not
// const. The reference points to the member, so its text changes with the next SetFileName.
const QString& TyufdbDataset::FilenameOnly()
{
    if (FFilenameOnly.isEmpty() && !FFileName.isEmpty())
        FFilenameOnly = fileNameOnly(FFileName);
    return FFilenameOnly;
}

void TyufdbDataset::SetFileName(const QString& v)
{
    change(FFileName, v);
    // Renewed at once because FilenameOnly fills only an empty cache; without this line a renamed
    // dataset would go on reporting its old name.
    FFilenameOnly = fileNameOnly(FFileName);
}

// An id that differs is passed on to the linked session dataset, if there is one, so both carry
// the same number. Setting the id the row already has returns early and does not touch the linked
// dataset.
void TyufdbDataset::SetDtsID(std::int32_t v)
{
    if (FDtsID == v)
        return;
    FDtsID = v;
    FModified = true;
    if (FDataset && FDataset->GetDtsID() != v)
        FDataset->SetDBDtsID(v);
}

void TyufdbDataset::SetRecordDate(TDateTime v) { ChangeFloat(FModified, FRecordDate, v); }
void TyufdbDataset::SetTeamID(std::int32_t v) { change(FTeamID, v); }
void TyufdbDataset::SetDatasetType(std::int32_t v) { change(FDatasetType, v); }
void TyufdbDataset::SetPowerFactor(double v) { ChangeFloat(FModified, FPowerFactor, v); }
void TyufdbDataset::SetExertion(std::int32_t v) { change(FExertion, v); }
void TyufdbDataset::SetAgility(std::int32_t v) { change(FAgility, v); }
void TyufdbDataset::SetDataSetTypeText(const QString& v) { change(FDataSetTypeText, v); }
void TyufdbDataset::SetTeamName(const QString& v) { change(FTeamName, v); }
void TyufdbDataset::SetMaxPowerWKG(double v) { ChangeFloat(FModified, FMaxPowerWKG, v); }
void TyufdbDataset::SetSpeedFrameInterval(std::int32_t v) { change(FSpeedFrameInterval, v); }
void TyufdbDataset::SetPositionSensitivity(std::int32_t v) { change(FPositionSensitivity, v); }
void TyufdbDataset::SetPositionfilter(std::int32_t v) { change(FPositionfilter, v); }
void TyufdbDataset::SetHeartbeatSensitivity(std::int32_t v) { change(FHeartbeatSensitivity, v); }
void TyufdbDataset::SetHeartbeatFrameInterval(std::int32_t v) { change(FHeartbeatFrameInterval, v); }
void TyufdbDataset::SetAccelFrameInterval(std::int32_t v) { change(FAccelFrameInterval, v); }
void TyufdbDataset::SetLiveData(bool v) { change(FLiveData, v); }
void TyufdbDataset::SetFirstJEPtime(std::int32_t v) { change(FFirstJEPtime, v); }
void TyufdbDataset::SetRecording(bool v) { change(FRecording, v); }
void TyufdbDataset::SetGUID(const QUuid& v) { change(FGUID, v); }
void TyufdbDataset::SetDatasource(std::int32_t v) { change(FDatasource, v); }
void TyufdbDataset::SetTeamExternalID(const QString& v) { change(FTeamExternalID, v); }

// Copies the fields directly, not through the setters, so the modified flag is not raised and a
// linked session dataset is not told of the new id. The GUID, dataset type, type text, team name
// and the two counts are not copied: the target keeps its own, and a later Save checks the id
// against that GUID.
void TyufdbDataset::Assign(const TyufdbDataset& aOther)
{
    FFileName = aOther.FFileName;
    FFilenameOnly = fileNameOnly(FFileName);
    FDtsID = aOther.FDtsID;
    FRecordDate = aOther.FRecordDate;
    FLiveData = aOther.FLiveData;
    FRecording = aOther.FRecording;
    FStorePositionInterval = aOther.FStorePositionInterval;
    FFirstJEPtime = aOther.FFirstJEPtime;
    FTeamID = aOther.FTeamID;
    FTeamExternalID = aOther.FTeamExternalID;
    FPowerFactor = aOther.FPowerFactor;
    FMaxPowerWKG = aOther.FMaxPowerWKG;
    FSpeedFrameInterval = aOther.FSpeedFrameInterval;
    FPositionSensitivity = aOther.FPositionSensitivity;
    FPositionfilter = aOther.FPositionfilter;
    FHeartbeatSensitivity = aOther.FHeartbeatSensitivity;
    FHeartbeatFrameInterval = aOther.FHeartbeatFrameInterval;
    FAccelFrameInterval = aOther.FAccelFrameInterval;
    FDatasource = aOther.FDatasource;
}

void TyufdbDataset::ReadRow(TyufQuery& aSQL)
{
    // Going through the setter means that reading a row also hands its id to a linked session
    // dataset.
    SetDtsID(aSQL.GetFieldAsInteger("DTS_ID"));
    const QString guid = aSQL.GetFieldAsString("DTS_GUID");
    if (!guid.isEmpty()) {
        const QUuid parsed(guid);
        if (!parsed.isNull())  // a text that is no GUID leaves the GUID as it was
            SetGUID(parsed);
    }
    SetRecordDate(aSQL.GetFieldAsDateTime("DTS_RECORD_DATE"));
    SetFileName(aSQL.GetFieldAsString("DTS_FILE_LOCATION"));
    SetTeamID(aSQL.GetFieldAsInteger("TEAM_ID"));
    SetTeamExternalID(aSQL.GetFieldAsString("TEAM_EXTERNAL_ID"));
    SetDatasetType(aSQL.GetFieldAsInteger("DT_ID"));
    SetTeamName(aSQL.GetFieldAsString("TEAM_NAME"));
    SetDatasource(aSQL.GetFieldAsInteger("DSC_ID"));
    SetPositionfilter(aSQL.GetFieldAsInteger("DTS_POSITION_FILTER"));
    SetPositionSensitivity(aSQL.GetFieldAsInteger("DTS_POSITION_SENSETIVITY"));
    SetSpeedFrameInterval(aSQL.GetFieldAsInteger("DTS_SPEED_FRAME_INTERVAL_MS"));
    SetMaxPowerWKG(aSQL.GetFieldAsFloat("DTS_MAX_POWER_WKG"));
    SetAccelFrameInterval(aSQL.GetFieldAsInteger("DTS_ACCEL_FRAME_INTERVAL_MS"));
    SetHeartbeatFrameInterval(aSQL.GetFieldAsInteger("DTS_HB_FRAME_INTERVAL_MS"));
    SetHeartbeatSensitivity(aSQL.GetFieldAsInteger("DTS_HB_SENSETIVITY"));
    SetLiveData(aSQL.GetFieldAsBoolean("DTS_LIVEDATA"));
    SetRecording(aSQL.GetFieldAsBoolean("DTS_RECORDING"));
    SetStorePositionInterval(aSQL.GetFieldAsInteger("DTS_POSITION_INTERVAL"));
    SetFirstJEPtime(aSQL.GetFieldAsInteger("DTS_FIRST_JEP_TIME_MS"));
    // Has to follow the setters above, since each of them may have raised the flag for a value
    // that merely came from the database.
    FModified = false;
    // the counts and the type text of the list of all datasets are no changes of the row
    FAgility = aSQL.GetFieldAsInteger("HasAgility");
    FExertion = aSQL.GetFieldAsInteger("HasExertion");
    FDataSetTypeText = aSQL.GetFieldAsString("DT_DESCRIPTION");
}

// ---------------------------------------------------------------- the table

TyufdbDatasets::TyufdbDatasets(TyufDatabase* aDatabase)
    : FSQL(std::make_unique<TyufQuery>(&aDatabase->Connection())), FDatabase(aDatabase)
{
}

TyufdbDatasets::~TyufdbDatasets() = default;

TyufdbDataset* TyufdbDatasets::Dataset(int aIndex) const
{
    // A bad index raises, whereas Locate and Open answer an unknown id with null.
    if (aIndex < 0 || aIndex >= Count())
        throw std::out_of_range("Argument out of range");
    return FDatasets[aIndex].get();
}

// The list owns the new object. It is allocated separately, so the returned pointer stays valid
// while the list grows, until the object is deleted or the list is loaded again.
TyufdbDataset* TyufdbDatasets::AddDataset()
{
    FDatasets.push_back(std::make_unique<TyufdbDataset>());
    return FDatasets.back().get();
}

void TyufdbDatasets::load()
{
    // Guards the whole scope, so the query is closed on an exception as well as at the normal end.
    TyufQueryCloser closer(*FSQL);
    // The old rows go before the query is opened, so a failed load leaves an empty list rather
    // than outdated rows.
    FDatasets.clear();
    OpenOrRaise(*FSQL);
    for (FSQL->First(); !FSQL->Eof(); FSQL->Next())
        AddDataset()->ReadRow(*FSQL);
}

void TyufdbDatasets::Find(std::int32_t aDtsID)
{
    // Selects the same row as Open but returns nothing; the caller finds the result in the list,
    // which is empty for an unknown id.
    FSQL->SetText("select * from DATASETS ");
    FSQL->Where("DTS_ID", aDtsID);
    load();
}

void TyufdbDatasets::GetAllDatasets()
{
    // The two counts and the type text that ReadRow looks for last are supplied by this select;
    // the other queries here read DATASETS alone. The counts are worked out for each dataset, so
    // they are non-zero when such results exist.
    FSQL->SetText("select dts.*, dt.DT_DESCRIPTION,  ");
    FSQL->AddLine(" (select count(*) from TP_AGILITY tg where tg.DTS_ID = dts.DTS_ID) as HasAgility,");
    FSQL->AddLine(" (select count(*) from TP_ANALYZED ta where ta.DTS_ID = dts.DTS_ID) as HasExertion, ");
    FSQL->AddLine("  team.TEAM_NAME");
    FSQL->AddLine("from ");
    FSQL->AddLine("( DATASETS dts ");
    // Outer joins keep datasets that have no matching type or team; an inner join would drop them
    // from the list.
    FSQL->AddLine("  left outer join DATASET_TYPES dt on (dts.DT_ID = dt.DT_ID) )");
    FSQL->AddLine("left outer join TEAMS team on (dts.TEAM_ID = team.TEAM_ID)");
    load();
}

TyufdbDataset* TyufdbDatasets::Open(std::int32_t aDtsID)
{
    FSQL->SetText("select * from DATASETS where DTS_ID = :DTS_ID");
    FSQL->SetParamAsInteger("DTS_ID", aDtsID);
    load();
    // The list keeps ownership, so the pointer is good only until the next load or the deletion of
    // that row.
    return FDatasets.empty() ? nullptr : FDatasets.back().get();
}

std::int32_t TyufdbDatasets::LastDatasetID(std::unique_ptr<TyufdbDataset>& aRow)
{
    // Cleared first, so the caller holds null both when there is no live dataset and when the
    // query fails.
    aRow.reset();
    TyufQueryCloser closer(*FSQL);
    // The text starts after the word select because the dialect helper builds the statement around
    // it, including the limit to one row. Descending order makes that row the highest live id, not
    // the latest record date.
    FSQL->SetText(TyufSqlDialect::Of(*FSQL).SelectTop(1, "* from DATASETS where DTS_LIVEDATA<>0 order by DTS_ID desc"));
    OpenOrRaise(*FSQL);
    if (FSQL->IsEmpty())
        return 0;
    // Given to the caller and not added to the loaded list, so the row outlives later loads.
    aRow = std::make_unique<TyufdbDataset>();
    aRow->ReadRow(*FSQL);
    return FSQL->GetFieldAsInteger("DTS_ID");
}

std::int32_t TyufdbDatasets::LastDatasetID()
{
    TyufQueryCloser closer(*FSQL);
    // Same choice as the overload with a row, but only the id column is fetched. The result is 0
    // when no dataset is marked live.
    FSQL->SetText(
        TyufSqlDialect::Of(*FSQL).SelectTop(1, "DTS_ID from DATASETS where DTS_LIVEDATA<>0 order by DTS_ID desc"));
    OpenOrRaise(*FSQL);
    return FSQL->IsEmpty() ? 0 : FSQL->GetFieldAsInteger("DTS_ID");
}

TyufdbDataset* TyufdbDatasets::Locate(std::int32_t aDtsID) const
{
    // Looks only at rows already loaded; an id that exists in the database but not in the list
    // gives null.
    for (const auto& d : FDatasets)
        if (d->DtsID() == aDtsID)
            return d.get();
    return nullptr;
}

bool TyufdbDatasets::DuplicatedFilename(std::int32_t aOwnDtsID, const QString& aFilenameOnly) const
{
    if (aFilenameOnly.isEmpty())
        return false;
    // The name passed in must be lower case and without a folder, as FilenameOnly is: Match1.yuf
    // would not match a stored match1.yuf. The disk is asked last, only for rows whose id differs
    // and whose name matches, and a row whose file is gone does not count as a duplicate.
    for (const auto& d : FDatasets)
        if (d->DtsID() != aOwnDtsID && d->FilenameOnly() == aFilenameOnly && QFileInfo::exists(d->FileName()))
            return true;
    return false;
}

void TyufdbDatasets::Save(TyufdbDataset* aRow)
{
    if (!aRow)
        return;
    TyufQuery& q = *FSQL;
    TyufQueryCloser closer(q);
    // The opened result decides between the two cases: an empty one leads to a new row, otherwise
    // the row found is updated.
    q.SetText("select * from DATASETS where DTS_ID = :DTS_ID");
    q.SetParamAsInteger("DTS_ID", aRow->DtsID());
    OpenOrRaise(q);
    if (!q.IsEmpty()) {
        // An empty or unreadable text gives a null GUID. A conflict needs two known and different
        // GUIDs, so a row without one on either side may be overwritten. The check stands before
        // the try because no field has been changed yet and there is nothing to cancel.
        const QUuid stored(q.GetFieldAsString("DTS_GUID"));
        if (!stored.isNull() && !aRow->GUID().isNull() && stored != aRow->GUID())
            throw EyufDatasetIDTaken(aRow->DtsID(), stored, aRow->GUID());
    }
    try {
        if (q.IsEmpty() || q.GetFieldAsInteger("DTS_ID") == 0)
            q.SetFieldAsInteger("DTS_ID", aRow->DtsID());
        // A row without a GUID leaves the stored one in place instead of erasing it.
        if (!aRow->GUID().isNull())
            q.SetFieldAsString("DTS_GUID", GUIDToText(aRow->GUID()));
        q.SetFieldAsDateTime("DTS_RECORD_DATE", aRow->RecordDate());
        q.SetFieldAsString("DTS_FILE_LOCATION", aRow->FileName());
        q.SetFieldAsInteger("TEAM_ID", aRow->TeamID());
        q.SetFieldAsString("TEAM_EXTERNAL_ID", aRow->TeamExternalID());
        q.SetFieldAsIntegerReq("DT_ID", aRow->DatasetType());
        q.SetFieldAsFloatReq("DTS_POWERFACTOR", aRow->PowerFactor());
        q.SetFieldAsIntegerReq("DSC_ID", aRow->Datasource());
        q.SetFieldAsInteger("DTS_POSITION_FILTER", aRow->Positionfilter());
        q.SetFieldAsInteger("DTS_POSITION_SENSETIVITY", aRow->PositionSensitivity());
        q.SetFieldAsInteger("DTS_SPEED_FRAME_INTERVAL_MS", aRow->SpeedFrameInterval());
        q.SetFieldAsFloatReq("DTS_MAX_POWER_WKG", aRow->MaxPowerWKG());
        q.SetFieldAsInteger("DTS_ACCEL_FRAME_INTERVAL_MS", aRow->AccelFrameInterval());
        q.SetFieldAsInteger("DTS_HB_FRAME_INTERVAL_MS", aRow->HeartbeatFrameInterval());
        q.SetFieldAsInteger("DTS_HB_SENSETIVITY", aRow->HeartbeatSensitivity());
        q.SetFieldAsBoolean("DTS_LIVEDATA", aRow->LiveData());
        q.SetFieldAsBoolean("DTS_RECORDING", aRow->Recording());
        q.SetFieldAsInteger("DTS_POSITION_INTERVAL", aRow->StorePositionInterval());
        q.SetFieldAsInteger("DTS_FIRST_JEP_TIME_MS", aRow->FirstJEPtime());
        q.Post();
    } catch (...) {
        // Drops the half-filled row from the shared query before the same exception goes on to the
        // caller.
        q.Cancel();
        throw;
    }
}

void TyufdbDatasets::Delete(TyufdbDataset* aRow)
{
    if (!aRow)
        return;
    FSQL->SetText("delete from DATASETS where DTS_ID = :DTS_ID");
    FSQL->SetParamAsInteger("DTS_ID", aRow->DtsID());
    // The database row goes first: if this raises, the object stays in the list and the pointer
    // remains usable.
    FSQL->ExecSQL();
    // Compares addresses, not ids, so only this very object is destroyed, and aRow must not be
    // used afterwards. An object that was never in the list stays with its owner.
    std::erase_if(FDatasets, [&](const auto& d) { return d.get() == aRow; });
}

bool TyufdbDatasets::UpdateFileLocation(std::int32_t aDtsID, const QString& aFileName)
{
    FSQL->SetText("update DATASETS set DTS_FILE_LOCATION =:DTS_FILE_LOCATION where DTS_ID = :DTS_ID");
    FSQL->SetParamAsString("DTS_FILE_LOCATION", aFileName);
    FSQL->SetParamAsInteger("DTS_ID", aDtsID);
    // True when a row was changed, false for an unknown id. A loaded object with this id keeps its
    // old file name until it is read again.
    return FSQL->ExecSQL() > 0;
}

bool TyufdbDatasets::UpdateFirstJEPTime(std::int32_t aDtsID, std::int32_t aTimeMS)
{
    FSQL->SetText("update DATASETS set DTS_FIRST_JEP_TIME_MS = :DTS_FIRST_JEP_TIME_MS where DTS_ID = :DTS_ID");
    FSQL->SetParamAsInteger("DTS_FIRST_JEP_TIME_MS", aTimeMS);
    FSQL->SetParamAsInteger("DTS_ID", aDtsID);
    return FSQL->ExecSQL() > 0;
}

bool TyufdbDatasets::UpdateRecording(std::int32_t aDtsID, bool aRecording)
{
    FSQL->SetText("update DATASETS set DTS_RECORDING = :DTS_RECORDING where DTS_ID = :DTS_ID");
    // The flag goes in as the number 1 or 0, which fits the numeric comparison used for the live
    // flag elsewhere in this table.
    FSQL->SetParamAsInteger("DTS_RECORDING", aRecording ? 1 : 0);
    FSQL->SetParamAsInteger("DTS_ID", aDtsID);
    return FSQL->ExecSQL() > 0;
}

} // namespace yuf
