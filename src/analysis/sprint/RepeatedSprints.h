#pragma once
// Repeated-sprint bouts, built from the finished sprint list after a range: consecutive sprints of
// at least the definition's minimum category that each start less than the maximum gap after the
// previous one ended, when there are at least the minimum number of them. Every sprint of a bout
// carries the bout's number. Bouts are not stored with the record (they are rebuilt).

#include "analysis/core/CalculationObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufSprints;
struct RSprintBin;

// One bout: the sprints it holds (by their index in the sprint list) and its figures.
class TyufRepeatedSprint {
public:
    TyufRepeatedSprint(TyufSprints* aSprints, std::int32_t aNumber) : FSprintList(aSprints), FNumber(aNumber) {}

    // Adds the sprint of the list's index i: sets its bout number and the bout's figures.
    void AddSprint(std::int32_t i);
    // Frees the sprints of the bout (bout number 0) and zeroes the figures; the number stays.
    void Clear();

    std::int32_t SprintCount() const { return static_cast<std::int32_t>(FSprints.size()); }
    // Index in the sprint list of the bout's k-th sprint.
    std::int32_t SprintIndex(std::int32_t k) const { return FSprints.at(static_cast<std::size_t>(k)); }
    std::int32_t TimeSprintsAvgMS() const { return FTimeSprintsAvgMS; }
    double SpeedMaxAvg() const { return FSpeedMaxAvg; }
    std::int32_t EndTimeMS() const { return FEndTimeMS; }
    std::int32_t DurationMS() const { return FDurationMS; }
    std::int32_t Number() const { return FNumber; }
    void SetNumber(std::int32_t v) { FNumber = v; }
    std::int32_t BeginTimeMS() const { return FBeginTimeMS; }
    std::int32_t TimeBetweenAvgMS() const { return FTimeBetweenAvgMS; }

private:
    TyufSprints* FSprintList; // not owned
    std::vector<std::int32_t> FSprints;
    std::int32_t FTimeSprintsAvgMS = 0;
    double FSpeedMaxAvg = 0;
    std::int32_t FEndTimeMS = 0;
    std::int32_t FDurationMS = 0;
    std::int32_t FNumber = 0;
    std::int32_t FBeginTimeMS = 0;
    std::int32_t FTimeBetweenAvgMS = 0;
};

class TyufRepeatedSprints final : public TyufCalculationObject {
public:
    // aSprints: the calculation's sprint figure (not owned; may be none).
    TyufRepeatedSprints(TyufCalculationCore* aCalculation, TyufSprints* aSprints)
        : TyufCalculationObject(aCalculation), FSprints(aSprints)
    {
    }

    TyufFigureKind Kind() const override { return fkRepeatedSprints; }
    // Forgets the bouts of the previous range (the sprint list starts again).
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam&) override {}
    // Builds the bouts from the sprint list (after the sprints were finalised).
    void Finalize() override;
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}

    TyufSprints* Sprints() const { return FSprints; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FList.size()); }
    // Bout i; std::out_of_range outside the list.
    const TyufRepeatedSprint& Items(std::int32_t i) const;

private:
    TyufSprints* FSprints;
    std::vector<std::unique_ptr<TyufRepeatedSprint>> FList;
};

} // namespace yuf
