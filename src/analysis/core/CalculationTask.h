#pragma once
// The base of the analysis tasks: the per-transponder calculation and the team calculation of a
// group. A task is restricted to a game (ExerciseID), one of its parts and a group, and reads its
// session through an IyufCalculationSource.

#include "analysis/core/CalculationSource.h"

#include <cstdint>
#include <memory>

namespace yuf {

class TyufCalculationTask {
public:
    TyufCalculationTask() = default;
    TyufCalculationTask(const TyufCalculationTask&) = delete;
    TyufCalculationTask& operator=(const TyufCalculationTask&) = delete;
    virtual ~TyufCalculationTask() = default;

    // Works through the task's range in steps of aTimeFrame ms; false when it failed.
    virtual bool Execute(std::int32_t aTimeFrame) = 0;
    virtual std::int32_t DurationInMS() const = 0;

    std::int32_t AnalyseID() const { return FAnalyseID; }
    std::int32_t ExerciseID() const { return FExerciseID; }
    std::int32_t GameID() const { return FExerciseID; }
    // Also looks the game up in the dataset (none without a dataset).
    void SetExerciseID(std::int32_t anID);
    std::int32_t PartID() const { return FPartID; }
    void SetPartID(std::int32_t anID) { FPartID = anID; }
    std::int32_t GroupID() const { return FGroupID; }
    std::int32_t TeamID() const { return FGroupID; }
    // Also looks the group up in the dataset (none without a dataset).
    void SetGroupID(std::int32_t anID);
    std::int32_t DtsID() const { return FDtsID; }
    void SetDtsID(std::int32_t anID) { FDtsID = anID; }

    // The session the task reads (nullptr when none), its database, the game and the group.
    IyufCalculationSource* Dataset() const { return FDataset.get(); }
    const std::shared_ptr<IyufCalculationSource>& SharedDataset() const { return FDataset; }
    TyufDatabase* Database() const { return FDataset ? FDataset->GetDatabase() : nullptr; }
    IyufGameServices* Game() const { return FGame; }
    IyufGroupData* Team() const { return FTeam; }

protected:
    // Ids stored as they are (a record read), the game and group not looked up: they are dropped
    // when the id changes.
    void StoreExerciseID(std::int32_t anID);
    void StoreGroupID(std::int32_t anID);

    std::int32_t FAnalyseID = 0;
    std::int32_t FExerciseID = 0;
    std::int32_t FPartID = 0;
    std::int32_t FGroupID = 0;
    std::int32_t FDtsID = 0;
    std::shared_ptr<IyufCalculationSource> FDataset;
    IyufGameServices* FGame = nullptr; // not owned
    IyufGroupData* FTeam = nullptr;    // not owned
};

} // namespace yuf
