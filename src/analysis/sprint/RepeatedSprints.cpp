/*
 * Groups finished sprints into numbered bouts. Finalize walks the sprint list once with one open
 * bout, which AddSprint extends and a long enough gap closes. A closed bout is kept or, if too
 * small, cleared. Bouts hold indices into the sprint list and write their number back to it, so
 * the list must outlive them.
 */
#include "analysis/sprint/RepeatedSprints.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/sprint/Sprints.h"
#include "model/seams/DatabaseRows.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace yuf {

void TyufRepeatedSprint::AddSprint(std::int32_t i)
{
    const RSprintBin s = FSprintList->Sprint(i);
    if (FSprints.empty())
        FBeginTimeMS = s.StartTimeInMS;
    FSprints.push_back(i);
    FSprintList->SetRepeatedSprintNr(i, FNumber);
    FEndTimeMS = s.EndTimeInMS;
    FDurationMS = FEndTimeMS - FBeginTimeMS;
    const std::int32_t n = SprintCount();
    // A single sprint leaves the averages at 0; the gap average divides by n - 1 and needs two.
    // Gaps of 20000 and 10000 ms among three sprints average 15000.
    if (n < 2)
        return;
    std::int64_t durations = 0, between = 0;
    double speeds = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const RSprintBin b = FSprintList->Sprint(FSprints[static_cast<std::size_t>(k)]);
        durations += b.DurationInMS();
        speeds += b.MaxSpeedMS;
        if (k > 0)
            between += b.StartTimeInMS - FSprintList->Sprint(FSprints[static_cast<std::size_t>(k - 1)]).EndTimeInMS;
    }
    FTimeSprintsAvgMS = static_cast<std::int32_t>(durations / n);
    FSpeedMaxAvg = speeds / n;
    FTimeBetweenAvgMS = static_cast<std::int32_t>(between / (n - 1));
}

void TyufRepeatedSprint::Clear()
{
    // Indices past the end are skipped in case the sprint list has become shorter since the bout
    // was built.
    for (std::int32_t i : FSprints)
        if (i < FSprintList->SprintCount())
            FSprintList->SetRepeatedSprintNr(i, 0);
    FSprints.clear();
    FTimeSprintsAvgMS = 0;
    FSpeedMaxAvg = 0;
    FEndTimeMS = 0;
    FDurationMS = 0;
    FBeginTimeMS = 0;
    FTimeBetweenAvgMS = 0;
}

bool TyufRepeatedSprints::Init()
{
    FList.clear();
    return true;
}

const TyufRepeatedSprint& TyufRepeatedSprints::Items(std::int32_t i) const
{
    if (i < 0 || i >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
    return *FList[static_cast<std::size_t>(i)];
}

void TyufRepeatedSprints::Finalize()
{
    for (auto& bout : FList) // the sprints of earlier bouts belong to none until placed again
        bout->Clear();
    FList.clear();
    if (!FSprints)
        return;
    RyufAnalyzeDefThresholds d;
    if (FCalculation && FCalculation->AnalDef())
        d = FCalculation->AnalDef()->AnalysisThresholds();

    // A bout holds at least one sprint, whatever the definition asks.
    const std::int32_t minSprints = std::max(1, d.RSMinNumberSprints);
    auto current = std::make_unique<TyufRepeatedSprint>(FSprints, 1);
    const std::int32_t n = FSprints->SprintCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const RSprintBin s = FSprints->Sprint(i);
        // A sprint below the category is passed over without closing the bout; the next gap still
        // runs from the last sprint added.
        if (s.SprintCategory < d.RSMinSprintCat)
            continue;
        // With a bout ending at 100000 and a gap of 21000, a start at 120999 joins and 121000
        // closes it. The sum is 64-bit so that it cannot overflow.
        if (std::int64_t{s.StartTimeInMS} >= std::int64_t{current->EndTimeMS()} + d.RSMaxTimeBetweenMS) {
            // An empty bout has end time 0, so the first sprint can get here too; the minimum of
            // at least 1 keeps that empty bout out of the list. Clear keeps the number, which the
            // next bout then reuses.
            if (current->SprintCount() < minSprints) {
                current->Clear();
            } else {
                FList.push_back(std::move(current));
                current = std::make_unique<TyufRepeatedSprint>(FSprints, Count() + 1);
            }
        }
        current->AddSprint(i);
    }
    if (current->SprintCount() >= minSprints)
        FList.push_back(std::move(current));
    else
        current->Clear();
}

} // namespace yuf
