// The ball-possession time line of the session (own and outside frames), the analyses that fill
// it, the transition events of a game's team possession, and the calls the analysis makes on the
// whole dataset (agility tests, summaries).
#include "model/dataset/Dataset.h"

#include "model/seams/AnalysisEngine.h"
#include "model/seams/SessionServices.h"

#include <QString>

#include <algorithm>

namespace yuf {

// ---- own possession frames ---------------------------------------------------------------------------

void TyufDataset::InitPlayerWithBallData(TyufGame& aGame)
{
    FPossession.InitPlayerWithBallData(aGame.BeginTimeInMS(), aGame.EndTimeInMS(), DurationInMS());
}

TyufTransponderData* TyufDataset::PlayerWithBall(std::int32_t aTimeInMS)
{
    const std::optional<std::int32_t> tpid = FPossession.PlayerWithBallID(aTimeInMS);
    return tpid ? GetTransponderByTP(*tpid) : nullptr;
}

std::int32_t TyufDataset::BallPossTeamExtern(std::int32_t aTimeInMS)
{
    const std::optional<RyufBallData> frame = PlayerWithBallExternal(aTimeInMS);
    return frame ? frame->TeamID : 0;
}

std::int32_t TyufDataset::BallAliveExtern(std::int32_t aTimeInMS)
{
    const std::optional<RyufBallData> frame = PlayerWithBallExternal(aTimeInMS);
    return frame ? frame->BallAlive : -1;
}

// ---- analyses -------------------------------------------------------------------------------------------

void TyufDataset::AnalysePositionData(TyufGame& aGame)
{
    if (std::unique_ptr<IyufBallPossession> analysis = AnalysisEngine().createBallPossession(aGame))
        analysis->Analyse();
}

void TyufDataset::analyseOptaData()
{
    TyufGame* game = getGamePtr(0);
    if (!game)
        return;
    if (std::unique_ptr<IyufBallPossession> analysis = AnalysisEngine().createBallPossession(*game))
        analysis->AnalyseOptaEvents();
}

bool TyufDataset::HasOptaEvents()
{
    TyufDatasetReadGuard guard(FLock);
    return std::any_of(FEvents.begin(), FEvents.end(), [](const auto& e) { return e->EventSource() == eveOpta; });
}

void TyufDataset::AnalyseTeamPossession(TyufGame& aGame)
{
    // The walk works on a copy of the frames: it looks up teams and positions, which take other
    // locks, and the events are added after the team ids are back in place.
    std::int32_t L = 0;
    std::vector<RyufBallData> frames = FPossession.CopyOfPlayerWithBallData(L);
    if (L <= 0)
        return;
    const std::size_t n = frames.size();
    std::size_t i = static_cast<std::size_t>(std::max(0, aGame.BeginTimeInMS() / L));
    while (i < n && frames[i].TransponderID == 0)
        ++i;
    if (i >= n)
        return;

    const auto sideOf = [&aGame](std::int32_t tpid) {
        TyufGroup* team = aGame.GetTeamByMember(tpid);
        return team ? team->ID() : 0;
    };
    TyufGroup* first = aGame.GetTeam(0);
    const std::int32_t firstSide = first ? first->ID() : 0;

    struct Transition {
        std::int32_t timeInMS;
        std::int32_t from;
        std::int32_t to;
        bool fromFirstTeam;
    };
    std::vector<Transition> transitions;
    std::int32_t player = frames[i].TransponderID;
    std::int32_t side = sideOf(player);
    std::size_t lastSeen = i; // the last frame of the current player
    for (std::size_t j = i; j < n; ++j) {
        const std::int32_t p = frames[j].TransponderID;
        if (p != 0 && p != player) {
            const std::int32_t newSide = sideOf(p);
            if (newSide != side && side != 0 && newSide != 0) {
                transitions.push_back({static_cast<std::int32_t>(lastSeen) * L, player, p, side == firstSide});
                // From the previous player's last frame on the ball belongs to the new side.
                for (std::size_t k = lastSeen; k < j; ++k)
                    frames[k].TeamID = static_cast<std::uint8_t>(newSide);
            }
            player = p;
            side = newSide;
        }
        if (p != 0)
            lastSeen = j;
        if (side != 0)
            frames[j].TeamID = static_cast<std::uint8_t>(side);
    }
    // The analysis may have grown the frames meanwhile: only the walked ones take their side.
    FPossession.TakeTeams(frames);
    for (const Transition& t : transitions) {
        RyufCalculatedPosition pos;
        if (TyufTransponderData* from = GetTransponderByTP(t.from))
            pos = from->calcPosition(t.timeInMS);
        AddEvent(eveGenerated, t.timeInMS, 0, t.from, t.to,
                 t.fromFirstTeam ? QStringLiteral("[Transition H-A]") : QStringLiteral("[Transition A-H]"), pos.XinM,
                 pos.YinM, t.fromFirstTeam ? evkTransitionH2A : evkTransitionA2H);
    }
}

bool TyufDataset::StartMarkerPassed(std::int32_t aTimeInMS)
{
    TyufDatasetReadGuard guard(FLock);
    return std::any_of(FMarkers.begin(), FMarkers.end(), [aTimeInMS](const auto& m) {
        return m->MarkerType() == mktStart && m->TimeposInMS() < aTimeInMS;
    });
}

// ---- agility tests and summaries ------------------------------------------------------------------------

void TyufDataset::StopAllRunningTestes(std::int32_t aLeaveOutTPID, std::int32_t anAgilityID)
{
    IyufAnalysisEngine& engine = AnalysisEngine();
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders) {
        IyufCalculation* calc = t->Calculation();
        if (t->TPid() == aLeaveOutTPID || !calc)
            continue;
        for (std::int32_t k = 0; k < engine.AgilityCalcCount(*calc); ++k)
            if (IyufAgilityCalc* agility = engine.AgilityCalc(*calc, k); agility && agility->GetAgilityID() == anAgilityID)
                agility->MarkRunningTestsAsInvalid();
    }
}

void TyufDataset::RemoveAgilityDef(std::int32_t anAgilityID)
{
    IyufAnalysisEngine& engine = AnalysisEngine();
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            if (IyufCalculation* calc = t->Calculation())
                engine.RemoveAgility(*calc, anAgilityID);
    }
    if (IyufdbAgilityDefinitionList* defs = FTables.AgilityDefinitionsIfAny())
        defs->RemoveDefinitionByID(anAgilityID);
}

void TyufDataset::SendSummaryData()
{
    TyufDatasetReadGuard guard(FLock);
    for (auto& t : FTransponders)
        t->SendSummaryData();
}

} // namespace yuf
