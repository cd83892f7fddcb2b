/*
 * Loads, saves and deletes rows of EXERCISE_TYPES, one object for each row. The list method builds
 * its query on the inherited sql_ and Retreive then runs it, while the row class supplies the
 * statements and copies values between columns and fields.
 */
#include "database/exercise/ExerciseTypes.h"

#include "database/dialect/SqlDialect.h"
#include "database/dialect/Statements.h"
#include "shared/db/DatabaseError.h"

namespace yuf {

void TyufdbExerciseType::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from EXERCISE_TYPES"); }

void TyufdbExerciseType::PrepareSave(TyufQuery& aSQL)
{
    aSQL.SetText("select * from EXERCISE_TYPES where EXT_ID = :EXT_ID");
    aSQL.SetParamAsInteger("EXT_ID", FID);
}

void TyufdbExerciseType::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("EXT_ID", FID); }

void TyufdbExerciseType::Delete(TyufQuery& aSQL)
{
    // The tables stand in deletion order: the rows that carry the type's EXT_ID go first, so none
    // is left pointing at a missing type.
    DeleteWhere(aSQL, {"EXERCISE_SPECIFICATION", "EXERCISE_TYPES"}, "EXT_ID", FID);
}

void TyufdbExerciseType::AfterInsert(TyufQuery& aSQL)
{
    if (FID == -1)
        FID = GetPrimaryKey(aSQL, "EXT_ID", "EXERCISE_TYPES");
    else
        aSQL.SetFieldAsIntegerReq("EXT_ID", FID);
}

void TyufdbExerciseType::DataSetToObject(TyufQuery& aSQL)
{
    // The columns are checked before the first assignment, so a result that lacks one leaves the
    // object unchanged.
    for (const char* column : {"EXT_ID", "ACT_ID", "EXT_NAME", "EXT_ACTIVE"})
        if (!aSQL.FieldExists(column))
            throw EyufDatabaseError(QStringLiteral("Field '%1' not found").arg(QLatin1String(column)));
    FID = aSQL.GetFieldAsInteger("EXT_ID");
    const int type = aSQL.GetFieldAsInteger("ACT_ID");
    // A number outside the enum's range becomes gameNone, and saving the object then writes
    // gameNone to ACT_ID.
    FGameType = type >= gameNone && type <= gameSession ? TyufGameType(type) : gameNone;
    FDescription = aSQL.GetFieldAsString("EXT_NAME");
    FActive = aSQL.GetFieldAsInteger("EXT_ACTIVE") != 0;
}

void TyufdbExerciseType::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("EXT_ID", FID);
    aSQL.SetFieldAsIntegerReq("ACT_ID", int(FGameType));
    aSQL.SetFieldAsString("EXT_NAME", FDescription);
    aSQL.SetFieldAsBoolean("EXT_ACTIVE", FActive);
}

void TyufdbExerciseTypes::GetExerciseTypes(TyufGameType aGameType, bool aActiveOnly)
{
    TyufdbExerciseType::PrepareOpen(*sql_);
    sql_->Where("ACT_ID", int(aGameType), true, false);
    if (aActiveOnly)
        sql_->Where("EXT_ACTIVE", true);
    // The ordering comes last because SQL wants the conditions ahead of it.
    OrderByName(*sql_, "EXT_NAME");
    Retreive();
}

} // namespace yuf
