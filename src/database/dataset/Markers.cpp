/*
 * Moves markers and game clock segments between their objects and the rows of MARKERS and CLOCK. A
 * save first prepares a select on the key that identifies the row, then passes the query and the
 * object to WriteFoundRow, so the where clause decides which row is overwritten. The list classes
 * run their statements through one shared query, so each call replaces the text and parameters of
 * the one before. Clock segments also depend on a running number that DeleteClockData resets and
 * NewClockData advances.
 */
#include "database/dataset/Markers.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/Statements.h"

namespace yuf {

// ---------------------------------------------------------------- markers

void TyufdbMarker::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from MARKERS where MRK_GUID = :MRK_GUID"); }

// Uses the same select by GUID as PrepareOpen; the text is set first because the parameter belongs
// to that statement.
void TyufdbMarker::PrepareSave(TyufQuery& aSQL)
{
    PrepareOpen(aSQL);
    PrepareParams(aSQL);
}

void TyufdbMarker::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsString("MRK_GUID", GUIDToText(GUID())); }

void TyufdbMarker::Delete(TyufQuery& aSQL)
{
    aSQL.SetText("delete from MARKERS where MRK_GUID = :MRK_GUID");
    PrepareParams(aSQL);
    aSQL.ExecSQL();
}

void TyufdbMarker::DataSetToObject(TyufQuery& aSQL)
{
    const QString text = aSQL.GetFieldAsString("MRK_GUID");
    const QUuid guid(text);
    // QUuid turns malformed text into the null GUID, so an all-zero GUID is refused too. The throw
    // comes before the first assignment and leaves the object as it was.
    if (guid.isNull())
        throw EyufDatabaseError(QStringLiteral("'%1' is not a valid GUID").arg(text));
    SetGUID(guid);
    FDtsID = aSQL.GetFieldAsInteger("DTS_ID");
    FExrID = aSQL.GetFieldAsInteger("EXR_ID");
    FPrtID = aSQL.GetFieldAsInteger("PRT_ID");
    FTimestampMS = aSQL.GetFieldAsInteger("MRK_TIMESTAMP_MS");
    FJEPTimeMS = aSQL.GetFieldAsInteger("MRK_JEP_TIME_MS");
    FMarkerType = aSQL.GetFieldAsInteger("MRK_TYPE");
    FDescription = aSQL.GetFieldAsString("MRK_DESCRIPTION");
}

void TyufdbMarker::ObjectToDataSet(TyufQuery& aSQL)
{
    // The GUID is written as well, so a row found by SaveGameMarker takes over the identity of the
    // marker being saved.
    aSQL.SetFieldAsString("MRK_GUID", GUIDToText(GUID()));
    aSQL.SetFieldAsInteger("DTS_ID", FDtsID);
    aSQL.SetFieldAsIntegerReq("EXR_ID", FExrID);
    aSQL.SetFieldAsIntegerReq("PRT_ID", FPrtID);
    aSQL.SetFieldAsInteger("MRK_TIMESTAMP_MS", FTimestampMS);
    aSQL.SetFieldAsInteger("MRK_JEP_TIME_MS", FJEPTimeMS);
    aSQL.SetFieldAsIntegerReq("MRK_TYPE", FMarkerType);
    aSQL.SetFieldAsString("MRK_DESCRIPTION", FDescription);
}

void TyufdbMarkers::GetMarkers(std::int32_t aDtsID)
{
    // Markers with equal timestamps come in no fixed order.
    sql_->SetText("select * from MARKERS where DTS_ID = :DTS_ID order by MRK_TIMESTAMP_MS");
    sql_->SetParamAsInteger("DTS_ID", aDtsID);
    Retreive();
}

void TyufdbMarkers::SaveMarker(TyufdbMarker* aMarker)
{
    if (!aMarker)
        return;
    aMarker->PrepareSave(*sql_);
    WriteFoundRow(*sql_, *aMarker);
}

void TyufdbMarkers::SaveGameMarker(TyufdbMarker* aMarker)
{
    if (!aMarker)
        return;
    // The GUID is left out of the key: saving dataset 5, game 2, part 1, type 1 at 1000 ms and
    // again at 4000 ms with a new marker keeps one row, now at 4000.
    sql_->SetText("select * from MARKERS where DTS_ID=:DTS_ID and EXR_ID = :EXR_ID and PRT_ID = :PRT_ID "
                  "and MRK_TYPE = :MRK_TYPE");
    sql_->SetParamAsInteger("DTS_ID", aMarker->DtsID());
    sql_->SetParamAsInteger("EXR_ID", aMarker->ExrID());
    sql_->SetParamAsInteger("PRT_ID", aMarker->PrtID());
    sql_->SetParamAsInteger("MRK_TYPE", aMarker->MarkerType());
    WriteFoundRow(*sql_, *aMarker);
}

// ---------------------------------------------------------------- game clock

void TyufdbClockData::SetHomeScore(std::int32_t v) { ChangeField(*this, FHomeScore, v); }
void TyufdbClockData::SetRunning(bool v) { ChangeField(*this, FRunning, v); }
void TyufdbClockData::SetPeriod(std::int32_t v) { ChangeField(*this, FPeriod, v); }
void TyufdbClockData::SetGuestScore(std::int32_t v) { ChangeField(*this, FGuestScore, v); }

void TyufdbClockData::DataSetToObject(TyufQuery& aSQL)
{
    FDtsID = aSQL.GetFieldAsInteger("DTS_ID");
    FClkID = aSQL.GetFieldAsInteger("CLK_ID");
    FPeriod = aSQL.GetFieldAsInteger("CLK_PERIOD");
    FDtsTimeStartMS = aSQL.GetFieldAsInteger("CLK_DTSTIME_START_MS");
    FDtsTimeEndMS = aSQL.GetFieldAsInteger("CLK_DTSTIME_END_MS");
    FGameTimeStartSec = aSQL.GetFieldAsInteger("CLK_GAMETIME_START_SEC");
    FGameTimeEndSec = aSQL.GetFieldAsInteger("CLK_GAMETIME_END_SEC");
    FRunning = aSQL.GetFieldAsBoolean("CLK_RUNNING");
    FHomeScore = aSQL.GetFieldAsInteger("CLK_HOME_SCORE");
    FGuestScore = aSQL.GetFieldAsInteger("CLK_GUEST_SCORE");
}

void TyufdbClockData::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("DTS_ID", FDtsID);
    aSQL.SetFieldAsInteger("CLK_ID", FClkID);
    aSQL.SetFieldAsIntegerReq("CLK_PERIOD", FPeriod);
    aSQL.SetFieldAsIntegerReq("CLK_DTSTIME_START_MS", FDtsTimeStartMS);
    aSQL.SetFieldAsIntegerReq("CLK_DTSTIME_END_MS", FDtsTimeEndMS);
    aSQL.SetFieldAsIntegerReq("CLK_GAMETIME_START_SEC", FGameTimeStartSec);
    aSQL.SetFieldAsIntegerReq("CLK_GAMETIME_END_SEC", FGameTimeEndSec);
    aSQL.SetFieldAsBoolean("CLK_RUNNING", FRunning);
    aSQL.SetFieldAsIntegerReq("CLK_HOME_SCORE", FHomeScore);
    aSQL.SetFieldAsIntegerReq("CLK_GUEST_SCORE", FGuestScore);
}

void TyufdbClock::DeleteClockData(std::int32_t aDtsID)
{
    // Passing 0 keeps the current dataset; another id also applies to the segments NewClockData
    // creates later.
    if (aDtsID != 0)
        FDtsID = aDtsID;
    sql_->SetText("delete from CLOCK where DTS_ID = :DTS_ID");
    sql_->SetParamAsInteger("DTS_ID", FDtsID);
    sql_->ExecSQL();
    // With the rows gone, numbering can start at 1 again without meeting a stored segment.
    FLastClkID = 0;
    ClearList();
}

TyufdbClockData* TyufdbClock::NewClockData()
{
    TyufdbClockData* row = AddObject();
    // Increments before use, so the first segment after a reset gets 1 and the next 2. A new
    // TyufdbClock also starts from 0 without looking at the table, so call DeleteClockData before
    // recording, or segment 1 is saved over a stored one.
    row->SetClkID(++FLastClkID);
    row->SetDtsID(FDtsID);
    return row;
}

void TyufdbClock::SaveClockData(TyufdbClockData* aRow)
{
    // A new segment has period 0, so it is skipped silently until SetPeriod is called.
    if (!aRow || aRow->DtsID() == 0 || aRow->Period() == 0)
        return;
    sql_->SetText("select * from CLOCK where DTS_ID = :DTS_ID and CLK_ID = :CLK_ID");
    sql_->SetParamAsInteger("DTS_ID", aRow->DtsID());
    sql_->SetParamAsInteger("CLK_ID", aRow->ClkID());
    WriteFoundRow(*sql_, *aRow);
    // Reached only when the write did not throw, so a failed save leaves the mark set.
    aRow->SetModified(false);
}

} // namespace yuf
