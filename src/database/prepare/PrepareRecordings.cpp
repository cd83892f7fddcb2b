/*
 * Loads and saves preparations and their child rows. GetAll or OpenPrc fills the list of
 * preparations; the other loaders then complete one preparation, found by its PrcID, with
 * transponders, agility tests, cameras, sections and exercises. Transponders and agility tests run
 * through the shared query sql_, so one select has to be finished before the next begins, while
 * cameras, sections and exercises are left to their own collections. Child lists are written back
 * as whole sets; only SaveTransponder updates a single row.
 */
#include "database/prepare/PrepareRecordings.h"

#include "database/dialect/SqlDialect.h"
#include "database/prepare/ReplaceRows.h"
#include "shared/db/DbLog.h"

#include <QDate>
#include <QDateTime>

namespace yuf {

namespace {

} // namespace

// The helper collections get the same database as this object, so their deletes and saves in
// SaveCameraSetup fall under the transaction opened there.
TyufdbPrepareRecordings::TyufdbPrepareRecordings(TyufDatabase* aDatabase)
    : TyufGenericDatabaseObject(aDatabase),
      FAvailableTP(std::make_unique<TyufdbAvailableTransponders>(aDatabase)),
      FSections(std::make_unique<TyufPrepareSections>(aDatabase)),
      FCameras(std::make_unique<TyufPrepareCameras>(aDatabase)),
      FExercises(std::make_unique<TyufDBPrepareExercises>(aDatabase))
{
}

TyufdbPrepareRecordings::~TyufdbPrepareRecordings() = default;

TyufPrepareRecording* TyufdbPrepareRecordings::AddPrepareRecording()
{
    TyufPrepareRecording* prep = AddObject();
    prep->SetActive(true);
    return prep;
}

void TyufdbPrepareRecordings::Clear()
{
    ClearList();
    FAvailableTP->Clear();
}

// A preparation dated today counts whatever time of day its date carries.
void TyufdbPrepareRecordings::GetAll(bool aActiveOnly, bool aOnlyToday)
{
    sql_->SetText("select * from PREPARE_RECORDING");
    if (aOnlyToday) {
        const QDate today = QDate::currentDate();
        // The range includes its start and excludes its end: on 5 March it runs from 5 March 00:00
        // up to, but not including, 6 March 00:00, so 23:59 still counts. Undated rows need their
        // own test because a comparison with null is never true. The outer brackets make the
        // active condition added below apply to undated rows too.
        sql_->AddLine("where ((PRC_DATE is null) or (PRC_DATE >= :PRC_DATE and PRC_DATE < :PRC_DATE_END))");
        sql_->SetParamAsDatetime("PRC_DATE", DaysFromDateTime(QDateTime(today, QTime(0, 0))));
        sql_->SetParamAsDatetime("PRC_DATE_END", DaysFromDateTime(QDateTime(today.addDays(1), QTime(0, 0))));
        if (aActiveOnly)
            sql_->AddLine("and PRC_ACTIVE<>0");
    } else if (aActiveOnly) {
        sql_->AddLine("where PRC_ACTIVE<>0");
    }
    OrderByName(*sql_, "PRC_DESCRIPTION");
    Retreive();
    // Reloaded with the list because GetAvailableByAntenna searches this inventory.
    FAvailableTP->GetAll();
}

TyufPrepareRecording* TyufdbPrepareRecordings::OpenPrc(std::int32_t aPrcID)
{
    TyufPrepareRecording::PrepareOpen(*sql_);
    sql_->SetParamAsInteger("PRC_ID", aPrcID);
    Retreive();
    // The list owns the returned preparation; the pointer must not be kept beyond the next call
    // that replaces the list.
    return objects_.empty() ? nullptr : objects_.front().get();
}

TyufPrepareRecording* TyufdbPrepareRecordings::PrepareRecordingByID(std::int32_t aPrcID) const
{
    for (const auto& p : objects_)
        if (p->PrcID() == aPrcID)
            return p.get();
    return nullptr;
}

void TyufdbPrepareRecordings::DeleteByID(std::int32_t aPrcID)
{
    if (TyufPrepareRecording* prep = PrepareRecordingByID(aPrcID))
        Delete(prep);
}

void TyufdbPrepareRecordings::GetPrepareRecordingAndAntennas(std::int32_t aPrcID, TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    {
        // The inner block ends the use of sql_ before GetTPAndAntennaIDs sets another select on
        // the same query.
        TyufQueryCloser closer(*sql_);
        TyufPrepareRecording::PrepareOpen(*sql_);
        sql_->SetParamAsInteger("PRC_ID", aPrcID);
        OpenOrRaise(*sql_);
        // When the row is missing, aPrep keeps its values, and the transponders are then read for
        // the id it already holds, not for aPrcID.
        if (!sql_->IsEmpty()) {
            aPrep->DataSetToObject(*sql_);
            aPrep->SetModified(false);
        }
    }
    GetTPAndAntennaIDs(aPrep);
}

void TyufdbPrepareRecordings::loadTransponderRow(TyufPrepareRecording* aPrep)
{
    // The entry is obtained by TP_ID first and then filled from the row. The flag is cleared last,
    // so that filling it does not count as a change.
    TyufPrepareTransponder* tp = aPrep->AddTranponder(sql_->GetFieldAsInteger("TP_ID"));
    tp->DataSetToObject(*sql_);
    tp->SetModified(false);
}

void TyufdbPrepareRecordings::GetTransponders(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    TyufQueryCloser closer(*sql_);
    sql_->SetText("select * from PREPARE_TRANSPONDER where PRC_ID = :PRC_ID");
    sql_->SetParamAsInteger("PRC_ID", aPrep->PrcID());
    OpenOrRaise(*sql_);
    for (sql_->First(); !sql_->Eof(); sql_->Next())
        loadTransponderRow(aPrep);
    aPrep->GetMaxTransponderID();  // numbers handed out later follow the largest loaded one
}

void TyufdbPrepareRecordings::GetTPAndAntennaIDs(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    // Cleared first so that vests no longer stored disappear from the list. If the query fails
    // afterwards, the list stays empty.
    aPrep->ClearTransponders();
    TyufQueryCloser closer(*sql_);
    // The outer join keeps a transponder that has no matching player; its heartbeat and shirt
    // number columns are then null.
    sql_->SetText("select prt.*, atp.*, plr.PLR_MAX_HEARTBEAT, plr.PLR_SHIRTNUMBER ");
    for (const char* line : {"from ", "  (PREPARE_TRANSPONDER prt ", "inner join ", "  AVAILABLE_TRANSPONDERS atp ",
                             "  on (prt.ATP_ID = atp.ATP_ID) )", "left outer join ", "  PLAYER plr",
                             "  on (prt.PLR_ID = plr.PLR_ID)", "where ", "  prt.PRC_ID = :PRC_ID"})
        sql_->AddLine(QLatin1String(line));
    OrderByName(*sql_, "atp.ATP_DESCRIPTION");
    sql_->SetParamAsInteger("PRC_ID", aPrep->PrcID());
    OpenOrRaise(*sql_);
    for (sql_->First(); !sql_->Eof(); sql_->Next())
        loadTransponderRow(aPrep);
    aPrep->GetMaxTransponderID();
    aPrep->SetAntennaIDsReceived(true);
}

void TyufdbPrepareRecordings::SaveTransponders(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    ReplacePreparationRows(database_, *sql_, "PREPARE_TRANSPONDER", aPrep->PrcID(), aPrep->Transponders(), false);
}

int TyufdbPrepareRecordings::SaveTransponder(TyufPrepareTransponder* aTransponder)
{
    if (!aTransponder)
        return 1;
    TyufQueryCloser closer(*sql_);
    // The select has to be set before PrepareParams supplies its key.
    aTransponder->PrepareSave(*sql_);
    aTransponder->PrepareParams(*sql_);
    // Opening lies outside the try block: an exception here reaches the caller, while one between
    // Edit and Post becomes result 1.
    OpenOrRaise(*sql_);
    try {
        sql_->Edit();
        aTransponder->ObjectToDataSet(*sql_);
        sql_->Post();
        // Reached only after Post succeeded, so a failed write does not clear the modified flag.
        aTransponder->SetModified(false);
        return 0;
    } catch (const std::exception& e) {
        // Drops the unfinished edit before the query is used again.
        sql_->Cancel();
        db::log(QStringLiteral("TyufdbPrepareRecordings.SaveTransponder: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

TyufAvailableTransponder* TyufdbPrepareRecordings::GetAvailableByAntenna(std::int32_t aAntennaID) const
{
    // The loop runs on after a match, so with matches at positions 1 and 4 the one at 4 is
    // returned.
    TyufAvailableTransponder* found = nullptr;
    for (const auto& atp : FAvailableTP->ObjectList())
        if (atp->HasAntenna(aAntennaID))
            found = atp.get();
    return found;
}

void TyufdbPrepareRecordings::GetConnectedAgilityTests(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    TyufQueryCloser closer(*sql_);
    sql_->SetText("select * from PREPARE_AGILITY where PRC_ID = :PRC_ID");
    sql_->SetParamAsInteger("PRC_ID", aPrep->PrcID());
    OpenOrRaise(*sql_);
    for (sql_->First(); !sql_->Eof(); sql_->Next()) {
        // A test already in the list is reused and refreshed, so loading twice adds no duplicates.
        TyufConnectedAgilityTest* test = aPrep->AddConnectedAgilityTest(sql_->GetFieldAsInteger("AGL_ID"));
        test->DataSetToObject(*sql_);
        test->SetModified(false);
    }
}

void TyufdbPrepareRecordings::SaveConnectedAgilityTests(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    ReplacePreparationRows(database_, *sql_, "PREPARE_AGILITY", aPrep->PrcID(), aPrep->AgilityTests(), false);
}

void TyufdbPrepareRecordings::GetCameraSetup(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    // Cameras end up in two places: the preparation's own list and, as separate copies, inside its
    // sections. SaveCameraSetup passes the first list to FCameras, so changes meant to be stored
    // belong there.
    FCameras->RetreiveByPreparation(aPrep->PrcID(), &aPrep->Cameras());
    FSections->RetreiveByPreparation(aPrep->PrcID(), &aPrep->Sections());
}

void TyufdbPrepareRecordings::SaveCameraSetup(TyufPrepareRecording* aPrep)
{
    if (!aPrep)
        return;
    // Covers both deletes and all the saves; without it, a failing save would leave the
    // preparation with its old rows gone and only part of the new ones written.
    TyufTransaction transaction(database_);
    FCameras->DeleteByPreparation(aPrep->PrcID());
    FSections->DeleteByPreparation(aPrep->PrcID());
    for (auto& section : aPrep->Sections())
        FSections->Save(section.get());
    for (auto& camera : aPrep->Cameras())
        FCameras->Save(camera.get());
    transaction.Commit();
}

void TyufdbPrepareRecordings::GetExercises(TyufPrepareRecording* aPrep)
{
    if (aPrep)
        FExercises->RetreiveByPreparation(aPrep->PrcID(), &aPrep->Exercises());
}

void TyufdbPrepareRecordings::SaveExercises(TyufPrepareRecording* aPrep)
{
    if (aPrep)
        FExercises->SaveAll(aPrep->PrcID(), aPrep->Exercises());
}

} // namespace yuf
