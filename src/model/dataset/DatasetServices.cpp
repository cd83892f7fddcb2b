// What the dataset offers the objects it owns (transponders, groups, games): factories of the
// higher layers' objects, group services and the part rest times.
#include "model/dataset/Dataset.h"

#include "model/group/GroupItems.h"
#include "model/laps/GroupLapRace.h"

#include <algorithm>
#include <cmath>

namespace yuf {

std::unique_ptr<IyufCalculation> TyufDataset::createCalculation(IyufTransponderData& aTransponder,
                                                                IyufdbAnalyzeDef* anAnalyzeDef,
                                                                TyufCheckIsCanceled aCheckIsCanceled,
                                                                bool aReadingFromStream)
{
    // The engine's factory is thread-safe: parallel rebuild tasks call this at once.
    return AnalysisEngine().createCalculation(aTransponder, anAnalyzeDef, std::move(aCheckIsCanceled),
                                              aReadingFromStream);
}

std::unique_ptr<IyufdbTransponder> TyufDataset::createDBTransponder()
{
    return FTables.MakeTransponderRow();
}

std::unique_ptr<IyufdbPosition> TyufDataset::createDBPosition(std::int32_t aDtsID, std::int32_t aTPID)
{
    return FTables.MakePositionRow(aDtsID, aTPID);
}

// An engine that returns no group calculation does not leave the caller empty-handed: the stored
// calculation takes its place, so the result is never null.
std::unique_ptr<IyufGroupCalculation> TyufDataset::createGroupCalculation()
{
    if (auto calc = AnalysisEngine().createGroupCalculation(*this))
        return calc;
    return std::make_unique<TyufStoredGroupCalculation>();
}

void TyufDataset::LapClosed(TyufTransponderData& aTransponder, TyufLap& aLap)
{
    // The race reads the dataset's start markers under its group's lock: the dataset lock comes first.
    TyufDatasetReadGuard g(FLock);
    TyufGroupLapRace::HandOver(aTransponder, aLap);
}

void TyufDataset::NewSector(TyufSector* aSector)
{
    if (FOnNewSector)
        FOnNewSector(aSector);
}

// aRole is written only together with a true result; a null team or a transponder that is not a
// member returns false and leaves the caller's value alone.
bool TyufDataset::GroupMemberRole(TyufGroup* aTeam, std::int32_t aTPID, std::int32_t& aRole)
{
    if (!aTeam)
        return false;
    TyufDatasetReadGuard g(FLock);
    if (TyufGroupMember* m = aTeam->GetMemberByTransponderID(aTPID)) {
        aRole = m->Role();
        return true;
    }
    return false;
}

RyufMarkerInfo TyufDataset::getMarker(std::int32_t anIndex)
{
    // The guard spans both the look-up and the copying; the caller gets values and holds no
    // pointer to the marker once the lock is released.
    TyufDatasetReadGuard g(FLock);
    TyufMarker* m = getMarkerPtr(anIndex);
    RyufMarkerInfo info;
    info.TimeposInMS = m->TimeposInMS();
    info.MarkerType = m->MarkerType();
    info.Description = m->Description();
    info.Text = m->GetAsText();
    return info;
}

TyufTransponderIdSet TyufDataset::CalcOffSide(std::int32_t aTimeInMS, TyufTransponderData*, IyufGameServices*,
                                              TyufGroup* aTeamWithBall, TyufGroup* aTeamOpponent, std::int32_t aBallId)
{
    // A negative ball id stands for no ball: OffsideSet then gets nullptr, without a look-up.
    TyufTransponderData* ball = aBallId >= 0 ? GetTransponderByTP(aBallId) : nullptr;
    return OffsideSet(aTimeInMS, aTeamWithBall, aTeamOpponent, ball);
}

void TyufDataset::RecalculatePartsRestTime()
{
    std::vector<TyufGamePart*> parts;
    {
        TyufDatasetReadGuard g(FLock);
        for (auto& game : FGames) {
            // A game's only part is taken as it is; with several, the one at index 0 is left out,
            // so a game with parts 0, 1 and 2 adds 1 and 2.
            if (game->FParts.size() == 1)
                parts.push_back(game->FParts.front().get());
            else
                for (std::size_t i = 1; i < game->FParts.size(); ++i)
                    parts.push_back(game->FParts[i].get());
        }
    }
    // Without parts, the last part and the end of training stay as they were.
    if (parts.empty())
        return;
    // Rest times run across games, so the parts are first put in order of their start. A part from
    // 0 to 2700000 ms followed by one starting at 3600000 ms gets 900000 ms of rest.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const TyufGamePart* a, const TyufGamePart* b) { return a->BeginTimeInMS() < b->BeginTimeInMS(); });
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parts[i]->SetRestTimeInMS(parts[i + 1]->BeginTimeInMS() - parts[i]->EndTimeInMS());
    TyufGamePart* last = parts.back();
    {
        TyufDatasetWriteGuard g(FLock);
        FLastPart = last;
    }
    // The last part has no successor to measure against: outside a recording its rest is 0, during
    // one it keeps the value it had.
    if (!Recording())
        last->SetRestTimeInMS(0);
    SetEndTraining(FTimes.TimeOfDay(last->EndTimeInMS()));
}

} // namespace yuf
