/*
 * Loads, searches and saves teams together with their ids in outside data sources. Find builds a
 * select on TEAMS, joins TEAM_EXTERNAL_IDS when source and external id are both given, and refills
 * the list that the lookup methods scan in memory. Saving has two steps: the team row first, which
 * gives a new team its key, then a separate external id row if its own flag is set.
 */
#include "database/athlete/Teams.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"

namespace yuf {

namespace {
// Narrows to eight bits before the enum cast, so column values from -128 to 127 come through
// unchanged.
TyufDataSource toDataSource(int aValue) { return static_cast<TyufDataSource>(static_cast<std::int8_t>(aValue)); }
} // namespace

// ---------------------------------------------------------------- one team

void TyufdbTeam::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from TEAMS "); }

void TyufdbTeam::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from TEAMS where TEAM_ID = :TEAM_ID");
    aSQL.SetParamAsInteger("TEAM_ID", FID);
}

void TyufdbTeam::Delete(TyufQuery& aSQL)
{
    // All three tables carry TEAM_ID; TEAMS stands last so that no dependent row is left pointing
    // at a removed team.
    DeleteWhere(aSQL, {"TEAM_PLR", "TEAM_EXTERNAL_IDS", "TEAMS"}, "TEAM_ID", FID);
}

void TyufdbTeam::AfterInsert(TyufQuery& aSQL)
{
    // An id that was set beforehand is kept; 0 means the team has no key yet.
    if (FID == 0)
        FID = GetPrimaryKey(aSQL, "TEAM_ID", "TEAMS");
}

void TyufdbTeam::DataSetToObject(TyufQuery& aSQL)
{
    FID = aSQL.GetFieldAsInteger("TEAM_ID");
    FTeamName = aSQL.GetFieldAsString("TEAM_NAME");
    FClubID = aSQL.GetFieldAsInteger("CLB_ID");
    FDescription = aSQL.GetFieldAsString("TEAM_DESCRIPTION");
    FActive = aSQL.GetFieldAsBoolean("TEAM_ACTIVE");
    FSystemID = aSQL.GetFieldAsString("TEAM_SYSTEM_ID");
    FExternalID = aSQL.GetFieldAsString("TEAM_EXTERNAL_ID");
    FDatasource = toDataSource(aSQL.GetFieldAsInteger("DSC_ID"));
    FMutationDate = aSQL.GetFieldAsDateTime("TEAM_MUT_DATE");
    FSynchronisationDate = aSQL.GetFieldAsDateTime("TEAM_SYNC_DATE");
    // The fields above are assigned directly, not through the setters, and the flag is cleared, so
    // a freshly loaded team does not write its external id back on the next Save.
    FExternalIDModified = false;
}

// The external id and its source are left out on purpose of this row: TyufdbTeams::Save writes
// them to TEAM_EXTERNAL_IDS.
void TyufdbTeam::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("TEAM_ID", FID);
    aSQL.SetFieldAsString("TEAM_NAME", FTeamName);
    aSQL.SetFieldAsString("TEAM_DESCRIPTION", FDescription);
    aSQL.SetFieldAsInteger("CLB_ID", FClubID);
    aSQL.SetFieldAsBoolean("TEAM_ACTIVE", FActive);
    aSQL.SetFieldAsString("TEAM_SYSTEM_ID", FSystemID);
    aSQL.SetFieldAsDateTime("TEAM_MUT_DATE", FMutationDate);
    aSQL.SetFieldAsDateTime("TEAM_SYNC_DATE", FSynchronisationDate);
}

void TyufdbTeam::SetTeamName(const QString& v) { ChangeField(*this, FTeamName, v); }
void TyufdbTeam::SetID(std::int32_t v) { ChangeField(*this, FID, v); }
void TyufdbTeam::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufdbTeam::SetClubID(std::int32_t v) { ChangeField(*this, FClubID, v); }
void TyufdbTeam::SetActive(bool v) { ChangeField(*this, FActive, v); }
void TyufdbTeam::SetSystemID(const QString& v) { ChangeField(*this, FSystemID, v); }
// Passing the flag in place of *this makes a changed id mark the external id row, not the team
// row.
void TyufdbTeam::SetExternalID(const QString& v) { ChangeField(FExternalIDModified, FExternalID, v); }
void TyufdbTeam::SetDatasource(TyufDataSource v) { ChangeField(FExternalIDModified, FDatasource, v); }

// ---------------------------------------------------------------- a team's external id

void TyufdbTeamExternalID::PrepareOpen(TyufQuery& aSQL)
{
    aSQL.SetText("select * from TEAM_EXTERNAL_IDS where TEAM_ID = :TEAM_ID and DSC_ID =:DSC_ID");
}

void TyufdbTeamExternalID::PrepareSave(TyufQuery& aSQL)
{
    PrepareOpen(aSQL);
    PrepareParams(aSQL);
}

void TyufdbTeamExternalID::PrepareParams(TyufQuery& aSQL)
{
    // Binds the select and the delete alike, so both texts must keep these two parameter names.
    aSQL.SetParamAsInteger("TEAM_ID", FTeamID);
    aSQL.SetParamAsInteger("DSC_ID", FDatasource);
}

void TyufdbTeamExternalID::Delete(TyufQuery& aSQL)
{
    aSQL.SetText("delete from TEAM_EXTERNAL_IDS where TEAM_ID = :TEAM_ID and DSC_ID =:DSC_ID");
    PrepareParams(aSQL);
    aSQL.ExecSQL();
}

void TyufdbTeamExternalID::DataSetToObject(TyufQuery& aSQL)
{
    FTeamID = aSQL.GetFieldAsInteger("TEAM_ID");
    FDatasource = toDataSource(aSQL.GetFieldAsInteger("DSC_ID"));
    FExternalID = aSQL.GetFieldAsString("TEAM_EXTERNAL_ID");
}

void TyufdbTeamExternalID::ObjectToDataSet(TyufQuery& aSQL)
{
    // the key columns are NOT NULL: the "unknown" source 0 is stored as 0
    aSQL.SetFieldAsIntegerReq("TEAM_ID", FTeamID);
    aSQL.SetFieldAsIntegerReq("DSC_ID", FDatasource);
    aSQL.SetFieldAsString("TEAM_EXTERNAL_ID", FExternalID);
}

// ---------------------------------------------------------------- the team table

void TyufdbTeams::Find(std::int32_t aTeamID, const QString& aTeamName, std::int32_t aClubID, bool aActiveOnly,
                       const QString& aSystemID, TyufDataSource aDataSource, const QString& aExternalID,
                       bool aExactTeamName)
{
    TyufQuery& q = *sql_;
    TyufdbTeam::PrepareOpen(q);
    if (aDataSource != dscUnknown && !aExternalID.isEmpty()) {
        // The join has to be added before any condition, since it belongs ahead of the "where".
        // Its DSC_ID test limits the match to one source.
        q.AddLine(" inner join TEAM_EXTERNAL_IDS tei on (TEAMS.TEAM_ID = tei.TEAM_ID and tei.DSC_ID = :DSC_ID)");
        q.SetParamAsInteger("DSC_ID", aDataSource);
        WhereName(q, "tei.TEAM_EXTERNAL_ID", aExternalID, true);
    }
    if (aTeamID != 0) {  // qualified: the joined table has a TEAM_ID too
        q.AddLine(q.WhereCount() == 0 ? " where " : " and ");
        // This condition is written by hand, so the count must be raised here too; otherwise the
        // next filter would start a second "where". With team id 7 and no external id the count
        // goes from 0 to 1, and a name filter then continues with "and".
        q.SetWhereCount(q.WhereCount() + 1);
        q.AddLine("TEAMS.TEAM_ID = :TEAM_ID");
        q.SetParamAsInteger("TEAM_ID", aTeamID);
    }
    WhereName(q, "TEAM_NAME", aTeamName, !aExactTeamName);
    WhereName(q, "TEAM_SYSTEM_ID", aSystemID, true);
    q.Where("CLB_ID", aClubID);
    q.Where("TEAM_ACTIVE", aActiveOnly);
    OrderByName(q, "TEAM_NAME");
    Retreive();
}

namespace {
template <class List, class Pred>
TyufdbTeam* firstTeam(const List& list, Pred pred)
{
    // Takes the first match in list order, which is name order after Find. The list keeps
    // ownership of the returned team.
    for (const auto& t : list)
        if (pred(*t))
            return t.get();
    return nullptr;
}
} // namespace

TyufdbTeam* TyufdbTeams::TeamByName(const QString& aName) const
{
    return firstTeam(objects_, [&](const TyufdbTeam& t) { return TyufSqlDialect::SameName(t.TeamName(), aName); });
}

std::int32_t TyufdbTeams::IDByName(const QString& aName) const
{
    const TyufdbTeam* t = TeamByName(aName);
    // 0 stands for "not listed", but a listed team that has not been saved yet also has id 0.
    return t ? t->ID() : 0;
}

TyufdbTeam* TyufdbTeams::TeamBySystemID(const QString& aSystemID) const
{
    return firstTeam(objects_,
                     [&](const TyufdbTeam& t) { return TyufSqlDialect::SameName(t.SystemID(), aSystemID); });
}

TyufdbTeam* TyufdbTeams::TeamByID(std::int32_t aID) const
{
    // Searching from the end decides between duplicates: for id 0, shared by unsaved teams, the
    // last one in the list is returned.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if ((*it)->ID() == aID)
            return it->get();
    return nullptr;
}

TyufdbTeam* TyufdbTeams::TeamByExternalID(TyufDataSource aDataSource, const QString& aExternalID)
{
    if (aExternalID.isEmpty())
        return nullptr;
    // Replaces the current list even when the result is null; an empty id returns earlier and
    // leaves the list alone.
    Find(0, QString(), 0, false, QString(), aDataSource, aExternalID, false);
    // The id is matched as a prefix: for "12", rows "120" and "125" give a count of 2 and so null.
    return Count() == 1 ? objects_.front().get() : nullptr;
}

void TyufdbTeams::Save(TyufdbTeam* aTeam)
{
    if (!aTeam)
        return;
    // Must run first: a new team has id 0 until it is inserted, and the external id row below
    // copies that id.
    TyufGenericDatabaseObject::Save(aTeam);
    if (!aTeam->ExternalIDModified())
        return;
    TyufGenericDatabaseObject<TyufdbTeamExternalID> externalIDs(database_);
    TyufdbTeamExternalID row(database_);
    row.SetTeamID(aTeam->ID());
    row.SetDatasource(aTeam->Datasource());
    row.SetExternalID(aTeam->ExternalID());
    externalIDs.Save(&row);
    // Cleared last, so if saving the row throws, the flag stays set and the next Save tries again.
    aTeam->SetExternalIDModified(false);
}

} // namespace yuf
