#pragma once
// Exercise types (EXERCISE_TYPES): the named kinds of drill an operator chooses per game type.
// Planned exercises of a preparation take their names from here.
//
//   TyufdbExerciseTypes types(db);
//   types.GetExerciseTypes(gameExercise, true);   // the active ones, by name

#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufdbExerciseType : public TyufDBComponent {
public:
    explicit TyufdbExerciseType(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    // Removes the type's specifications, then the type.
    void Delete(TyufQuery& aSQL) override;
    // A type with ID -1 takes the next key of the sequence; any other ID is stored as it is.
    void AfterInsert(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    // Raises when the result lacks one of the four columns.
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    TyufGameType GameType() const { return FGameType; }
    void SetGameType(TyufGameType v) { FGameType = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }

private:
    std::int32_t FID = -1;
    TyufGameType FGameType = gameNone;
    QString FDescription;
    bool FActive = false;
};

class TyufdbExerciseTypes : public TyufGenericDatabaseObject<TyufdbExerciseType> {
public:
    explicit TyufdbExerciseTypes(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Replaces the list with the types of aGameType (every type for gameNone), by name; with
    // aActiveOnly only those offered for selection.
    void GetExerciseTypes(TyufGameType aGameType, bool aActiveOnly);
};

} // namespace yuf
