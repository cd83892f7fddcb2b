/*
 * Moves transponder rows between the database and memory, and carries a change of athlete into the
 * tables that refer to one. A row copies its fields from and to the current record of a query, and
 * its setters raise the modified flag through ChangeField and ChangeFloat. The table object has
 * one query, sql_, which gets its text first and its parameters next, so a later call replaces the
 * statement of an earlier one. Loads end in Retreive, while Save looks up a single record by key
 * and hands it to WriteFoundRow.
 */
#include "database/dataset/Transponders.h"

#include "database/dialect/RowFields.h"
#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"

namespace yuf {

// ---------------------------------------------------------------- one row

TyufdbTransponder::~TyufdbTransponder() = default;

// Removes the TRANSPONDERS record under the key the row holds now, which is not the loaded one if
// SetDtsID or SetTpID was called since. TP_ANALYZED is left to the table's own Delete.
void TyufdbTransponder::Delete(TyufQuery& aSQL)
{
    aSQL.SetText("delete from TRANSPONDERS where DTS_ID = :DTS_ID and TP_ID = :TP_ID");
    aSQL.SetParamAsInteger("DTS_ID", FDtsID);
    aSQL.SetParamAsInteger("TP_ID", FTpID);
    aSQL.ExecSQL();
}

// Fills the fields directly: the setters would mark the row modified, and SetPlrID could free the
// athlete object. State and the athlete object have no column here and keep what they held.
void TyufdbTransponder::DataSetToObject(TyufQuery& aSQL)
{
    FDtsID = aSQL.GetFieldAsInteger("DTS_ID");
    FTpID = aSQL.GetFieldAsInteger("TP_ID");
    FPlrIDValue = aSQL.GetFieldAsInteger("PLR_ID");
    FAthleteName = aSQL.GetFieldAsString("TP_ATHLETE_NAME");
    FExternalID = aSQL.GetFieldAsString("TP_EXTERNAL_ID");
    FSystemID = aSQL.GetFieldAsString("PLR_SYSTEM_ID");
    FVestID = aSQL.GetFieldAsString("TP_VEST_ID");
    FColor = aSQL.GetFieldAsInteger("TP_COLOR");
    FMaxHB = aSQL.GetFieldAsInteger("TP_MAX_HB");
    FMaxAccel = aSQL.GetFieldAsFloat("TP_MAX_ACCEL");
    FMaxDecel = aSQL.GetFieldAsFloat("TP_MAX_DECEL");
    FMaxSpeed = aSQL.GetFieldAsFloat("TP_MAX_SPEED");
    FSpeedFrameInterval = aSQL.GetFieldAsInteger("TP_SPEED_FRAME_INTERVAL");
    FPositionSensitivity = aSQL.GetFieldAsInteger("TP_POSITION_SENSITIVITY");
    FPositionAlgorithm = aSQL.GetFieldAsInteger("TP_POSITION_ALGORITHM");
    FUseSensorSpeed = aSQL.GetFieldAsBoolean("TP_USE_SENSOR_SPEED");
    FAccelFrameInterval = aSQL.GetFieldAsInteger("TP_ACCEL_FRAME_INTERVAL");
    // The row now equals its record, so edits made before a reload no longer count as changes.
    SetModified(false);
}

// The columns mirror DataSetToObject. A new column has to go into both, and into Assign if copies
// should carry it.
void TyufdbTransponder::ObjectToDataSet(TyufQuery& aSQL)
{
    // DTS_ID and TP_ID are the key (NOT NULL): always written as they are
    aSQL.SetFieldAsIntegerReq("DTS_ID", FDtsID);
    aSQL.SetFieldAsIntegerReq("TP_ID", FTpID);
    aSQL.SetFieldAsInteger("PLR_ID", FPlrIDValue);
    aSQL.SetFieldAsString("TP_ATHLETE_NAME", FAthleteName);
    aSQL.SetFieldAsString("TP_EXTERNAL_ID", FExternalID);
    aSQL.SetFieldAsString("PLR_SYSTEM_ID", FSystemID);
    aSQL.SetFieldAsString("TP_VEST_ID", FVestID);
    aSQL.SetFieldAsInteger("TP_COLOR", FColor);
    aSQL.SetFieldAsInteger("TP_MAX_HB", FMaxHB);
    aSQL.SetFieldAsFloat("TP_MAX_ACCEL", FMaxAccel);
    aSQL.SetFieldAsFloat("TP_MAX_DECEL", FMaxDecel);
    aSQL.SetFieldAsFloat("TP_MAX_SPEED", FMaxSpeed);
    aSQL.SetFieldAsInteger("TP_SPEED_FRAME_INTERVAL", FSpeedFrameInterval);
    aSQL.SetFieldAsInteger("TP_POSITION_SENSITIVITY", FPositionSensitivity);
    aSQL.SetFieldAsInteger("TP_POSITION_ALGORITHM", FPositionAlgorithm);
    aSQL.SetFieldAsBoolean("TP_USE_SENSOR_SPEED", FUseSensorSpeed);
    aSQL.SetFieldAsInteger("TP_ACCEL_FRAME_INTERVAL", FAccelFrameInterval);
}

void TyufdbTransponder::SetPlrID(std::int32_t v)
{
    ChangeField(*this, FPlrIDValue, v);
    // Tests the stored id, not whether it changed: a row already at 0 also loses an athlete object
    // that GetPlayer had made. Pointers from GetPlayer are dead after that.
    if (FPlrIDValue == 0)
        FPlayer.reset();
}

// DtsID and TpID form the key that Save and Delete search by. After a change from 3 to 4, Save
// looks for record 4 and no longer touches record 3.
void TyufdbTransponder::SetTpID(std::int32_t v) { ChangeField(*this, FTpID, v); }
void TyufdbTransponder::SetAthleteName(const QString& v) { ChangeField(*this, FAthleteName, v); }
void TyufdbTransponder::SetExternalID(const QString& v) { ChangeField(*this, FExternalID, v); }
void TyufdbTransponder::SetDtsID(std::int32_t v) { ChangeField(*this, FDtsID, v); }
void TyufdbTransponder::SetVestID(const QString& v) { ChangeField(*this, FVestID, v); }
void TyufdbTransponder::SetColor(std::int32_t v) { ChangeField(*this, FColor, v); }
void TyufdbTransponder::SetMaxHB(std::int32_t v) { ChangeField(*this, FMaxHB, v); }
// ChangeFloat treats NaN as a change, so storing NaN over NaN still marks the row modified.
void TyufdbTransponder::SetMaxAccel(double v) { ChangeFloat(*this, FMaxAccel, v); }
void TyufdbTransponder::SetMaxDecel(double v) { ChangeFloat(*this, FMaxDecel, v); }
void TyufdbTransponder::SetMaxSpeed(double v) { ChangeFloat(*this, FMaxSpeed, v); }
void TyufdbTransponder::SetSystemID(const QString& v) { ChangeField(*this, FSystemID, v); }
void TyufdbTransponder::SetSpeedFrameInterval(std::int32_t v) { ChangeField(*this, FSpeedFrameInterval, v); }
void TyufdbTransponder::SetPositionSensitivity(std::int32_t v) { ChangeField(*this, FPositionSensitivity, v); }
void TyufdbTransponder::SetPositionAlgorithm(std::int32_t v) { ChangeField(*this, FPositionAlgorithm, v); }
void TyufdbTransponder::SetUseSensorSpeed(bool v) { ChangeField(*this, FUseSensorSpeed, v); }
void TyufdbTransponder::SetAccelFrameInterval(std::int32_t v) { ChangeField(*this, FAccelFrameInterval, v); }

// The row owns the object. Making it changes neither PlrID nor the modified flag; PlayerAssigned
// tells whether one exists without creating it.
TyufdbPlayer* TyufdbTransponder::GetPlayer()
{
    if (!FPlayer)
        FPlayer = std::make_unique<TyufdbPlayer>();
    return FPlayer.get();
}

void TyufdbTransponder::AssignPlayer(const TyufdbPlayer& aPlayer)
{
    // The copy comes before the id because SetPlrID(0) frees the object: an athlete with id 0
    // leaves no copy behind. In the reverse order a copy would stay beside the id 0. The row's
    // AthleteName is not touched.
    GetPlayer()->Assign(aPlayer);
    SetPlrID(aPlayer.ID());
}

// The key is copied too, so saving the copy addresses the same record as aOther unless DtsID or
// TpID is changed first.
void TyufdbTransponder::Assign(const TyufdbTransponder& aOther)
{
    FPlrIDValue = aOther.FPlrIDValue;
    FTpID = aOther.FTpID;
    FAthleteName = aOther.FAthleteName;
    FColor = aOther.FColor;
    FVestID = aOther.FVestID;
    FDtsID = aOther.FDtsID;
    FMaxHB = aOther.FMaxHB;
    FMaxAccel = aOther.FMaxAccel;
    FMaxDecel = aOther.FMaxDecel;
    FMaxSpeed = aOther.FMaxSpeed;
    FExternalID = aOther.FExternalID;
    FSpeedFrameInterval = aOther.FSpeedFrameInterval;
    FPositionSensitivity = aOther.FPositionSensitivity;
    FPositionAlgorithm = aOther.FPositionAlgorithm;
    FUseSensorSpeed = aOther.FUseSensorSpeed;
    FAccelFrameInterval = aOther.FAccelFrameInterval;
}

// ---------------------------------------------------------------- the table

void TyufdbTransponders::Find(std::int32_t aDtsID, List* aList)
{
    // No order is requested, so the list follows whatever order the database returns.
    sql_->SetText("select * from TRANSPONDERS where DTS_ID = :DTS_ID");
    sql_->SetParamAsInteger("DTS_ID", aDtsID);
    Retreive(aList);
}

void TyufdbTransponders::FindPlrID(std::int32_t aPlrID)
{
    sql_->SetText("select * from TRANSPONDERS where PLR_ID = :PLR_ID");
    sql_->SetParamAsInteger("PLR_ID", aPlrID);
    Retreive();
}

// Goes by the name stored with the transponder, not the one in PLAYER. The join drops ids whose
// athlete is gone, and distinct gives one row for an athlete who wore several transponders.
void TyufdbTransponders::FindPlrID(const QString& aAthleteName)
{
    const TyufSqlDialect d = TyufSqlDialect::Of(*sql_);
    sql_->SetText("select distinct tp.PLR_ID ");
    sql_->AddLine("from TRANSPONDERS tp ");
    sql_->AddLine("inner join PLAYER plr ");
    sql_->AddLine("  on (tp.PLR_ID = plr.PLR_ID) ");
    sql_->AddLine("where " + d.NameEquals("tp.TP_ATHLETE_NAME", "TP_ATHLETE_NAME") + " and ");
    sql_->AddLine("  tp.PLR_ID<>0");
    // NameEquals compares the upper-cased column, so the bound text must be folded as well: "Team
    // b" is sent as "TEAM B". Unfolded lower-case letters would match nothing.
    sql_->SetParamAsString("TP_ATHLETE_NAME", TyufSqlDialect::FoldName(aAthleteName));
    Retreive();
}

// Compares TP_ID alone, which is unique only within one dataset. After FindPlrID the list can span
// datasets, and the first match wins.
TyufdbTransponder* TyufdbTransponders::Locate(std::int32_t aTpID) const
{
    for (const auto& t : objects_)
        if (t->TpID() == aTpID)
            return t.get();
    return nullptr;
}

void TyufdbTransponders::Save(TyufdbTransponder* aRow)
{
    if (!aRow)
        return;
    // Selects by the full key, so at most one record is found; WriteFoundRow then works on that
    // result.
    sql_->SetText("select * from TRANSPONDERS where DTS_ID = :DTS_ID and TP_ID = :TP_ID");
    sql_->SetParamAsInteger("DTS_ID", aRow->DtsID());
    sql_->SetParamAsInteger("TP_ID", aRow->TpID());
    WriteFoundRow(*sql_, *aRow);
}

// Both overloads share one path, and a null row object is skipped by the check there.
void TyufdbTransponders::Save(IyufdbTransponder& aRow) { Save(aRow.GetTransponderRowObject()); }

void TyufdbTransponders::ReplacePlrID(std::int32_t aOldPlrID, std::int32_t aNewPlrID,
                                      const QString& aNewAthleteName)
{
    // Both tables change in one transaction, so neither is committed with the new athlete while
    // the other still has the old one.
    TyufTransaction transaction(database_);
    if (aNewPlrID != 0) {
        sql_->SetText("update TRANSPONDERS set PLR_ID = :NEW_PLR_ID where PLR_ID = :OLD_PLR_ID");
        sql_->SetParamAsInteger("NEW_PLR_ID", aNewPlrID);
        sql_->SetParamAsInteger("OLD_PLR_ID", aOldPlrID);
        sql_->ExecSQL();
        // Only the prepared rows take the new name; TP_ATHLETE_NAME in TRANSPONDERS keeps the name
        // it was recorded with. Replacing 7 by 12 sets PLR_ID to 12 in both tables.
        sql_->SetText("update PREPARE_TRANSPONDER set PLR_ID = :NEW_PLR_ID, PRC_ATHLETE_NAME= :PRC_ATHLETE_NAME "
                      "where PLR_ID = :OLD_PLR_ID");
        sql_->SetParamAsInteger("NEW_PLR_ID", aNewPlrID);
        sql_->SetParamAsString("PRC_ATHLETE_NAME", aNewAthleteName);
        sql_->SetParamAsInteger("OLD_PLR_ID", aOldPlrID);
        sql_->ExecSQL();
    } else {
        // No athlete is stored as null rather than 0, and the prepared rows lose their name along
        // with the id.
        sql_->SetText("update TRANSPONDERS set PLR_ID = null where PLR_ID = :OLD_PLR_ID");
        sql_->SetParamAsInteger("OLD_PLR_ID", aOldPlrID);
        sql_->ExecSQL();
        sql_->SetText("update PREPARE_TRANSPONDER set PLR_ID = null, PRC_ATHLETE_NAME=null where PLR_ID = :OLD_PLR_ID");
        sql_->SetParamAsInteger("OLD_PLR_ID", aOldPlrID);
        sql_->ExecSQL();
    }
    transaction.Commit();
}

void TyufdbTransponders::Delete(std::int32_t aDtsID, std::int32_t aTpID)
{
    sql_->SetText("delete from TP_ANALYZED where DTS_ID=:DTS_ID and TP_ID=:TP_ID");
    sql_->SetParamAsInteger("DTS_ID", aDtsID);
    sql_->SetParamAsInteger("TP_ID", aTpID);
    sql_->ExecSQL();
}

} // namespace yuf
