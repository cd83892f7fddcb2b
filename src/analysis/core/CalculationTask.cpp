/*
 * Keeps the exercise and group ids in step with the objects found for them: the Set methods look
 * them up in the dataset.
 */
#include "analysis/core/CalculationTask.h"

namespace yuf {

void TyufCalculationTask::SetExerciseID(std::int32_t anID)
{
    FExerciseID = anID;
    FGame = FDataset ? FDataset->GameByID(anID) : nullptr;
}

void TyufCalculationTask::SetGroupID(std::int32_t anID)
{
    FGroupID = anID;
    FTeam = FDataset ? FDataset->GroupByID(anID) : nullptr;
}

void TyufCalculationTask::StoreExerciseID(std::int32_t anID)
{
    // Dropped without a new lookup; an unchanged id keeps its game.
    if (anID != FExerciseID)
        FGame = nullptr;
    FExerciseID = anID;
}

void TyufCalculationTask::StoreGroupID(std::int32_t anID)
{
    if (anID != FGroupID)
        FTeam = nullptr;
    FGroupID = anID;
}

} // namespace yuf
