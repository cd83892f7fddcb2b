// The ball-possession time line of the session (own and outside frames), the analyses that fill
// it, the transition events of a game's team possession, and the calls the analysis makes on the
// whole dataset (agility tests, summaries).
#include "model/dataset/Dataset.h"

#include "model/seams/AnalysisEngine.h"
#include "model/seams/SessionServices.h"

#include <QString>

#include <algorithm>

namespace yuf {

namespace {

// Grows the frames to hold index n.
void growTo(std::vector<RyufBallData>& frames, std::int64_t n)
{
    if (n >= 0 && static_cast<std::int64_t>(frames.size()) <= n)
        frames.resize(static_cast<std::size_t>(n + 1));
}

// The frames of begin..end (frame length L), the end frame included or not, handed to the writer.
template <typename Write>
void writeSpan(std::vector<RyufBallData>& frames, std::int32_t L, std::int32_t begin, std::int32_t end,
               bool endIncluded, bool beginFromZero, Write write)
{
    if (L <= 0 || end < 0)
        return;
    growTo(frames, end / L);
    std::int64_t t = std::int64_t{L} * (begin / L);
    if (beginFromZero && t < 1)
        t = 0;
    for (; endIncluded ? t <= end : t < end; t += L)
        if (t >= 0)
            write(frames[static_cast<std::size_t>(t / L)]);
}

} // namespace

// ---- own possession frames ---------------------------------------------------------------------------

void TyufDataset::InitPlayerWithBallData(TyufGame& aGame)
{
    const std::int32_t begin = aGame.BeginTimeInMS();
    const std::int32_t end = aGame.EndTimeInMS();
    std::lock_guard<std::mutex> lock(FPossessionLock);
    FBallPossesionTimeFrame = 10;
    const std::int64_t count = std::int64_t{std::max(DurationInMS(), 0)} / 10 + 2;
    if (static_cast<std::int64_t>(FPlayerWithBallData.size()) < count)
        FPlayerWithBallData.resize(static_cast<std::size_t>(count));
    const std::int64_t last = std::min<std::int64_t>(end / 10, static_cast<std::int64_t>(FPlayerWithBallData.size()) - 1);
    for (std::int64_t i = std::max(0, begin / 10); i <= last; ++i)
        FPlayerWithBallData[static_cast<std::size_t>(i)].Clear();
}

void TyufDataset::SetPlayerWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTPID)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, true, true,
              [aTPID](RyufBallData& d) { d.TransponderID = static_cast<std::uint8_t>(aTPID); });
}

void TyufDataset::SetTeamWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aGroupID)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, false, false,
              [aGroupID](RyufBallData& d) { d.TeamID = static_cast<std::uint8_t>(aGroupID); });
}

void TyufDataset::SetTransition(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTransition)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    writeSpan(FPlayerWithBallData, FBallPossesionTimeFrame, aBeginInMS, anEndInMS, true, false,
              [aTransition](RyufBallData& d) { d.Transition = static_cast<std::uint8_t>(aTransition); });
}

std::optional<RyufBallData> TyufDataset::BallPossesionData(std::int32_t anIndex)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    if (anIndex < 0 || anIndex + std::int64_t{1} >= static_cast<std::int64_t>(FPlayerWithBallData.size()))
        return std::nullopt;
    return FPlayerWithBallData[static_cast<std::size_t>(anIndex)];
}

std::int32_t TyufDataset::BallPossesionFrameCount()
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    return static_cast<std::int32_t>(FPlayerWithBallData.size());
}

TyufTransponderData* TyufDataset::PlayerWithBall(std::int32_t aTimeInMS)
{
    std::int32_t tpid = 0;
    {
        std::lock_guard<std::mutex> lock(FPossessionLock);
        const std::int32_t L = FBallPossesionTimeFrame;
        if (L <= 0 || aTimeInMS < 0)
            return nullptr;
        const std::size_t frame = static_cast<std::size_t>(aTimeInMS / L);
        if (frame >= FPlayerWithBallData.size())
            return nullptr;
        tpid = FPlayerWithBallData[frame].TransponderID;
    }
    return GetTransponderByTP(tpid);
}

std::int32_t TyufDataset::BallPossesion(std::int32_t aTimeInMS)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    const std::int32_t L = FBallPossesionTimeFrame;
    if (L <= 0 || aTimeInMS < 0)
        return 0;
    const std::size_t frame = static_cast<std::size_t>(aTimeInMS / L);
    if (frame >= FPlayerWithBallData.size())
        return 0;
    const RyufBallData& d = FPlayerWithBallData[frame];
    if (d.Transition != 0)
        return d.Transition == 1 ? 3 : d.Transition == 2 ? 4 : 0;
    return d.TeamID == 1 || d.TeamID == 2 ? d.TeamID : 0;
}

// ---- outside possession frames -----------------------------------------------------------------------

void TyufDataset::SetBallPossessionExternalFramerate(std::int32_t aFramesPerSecond)
{
    if (aFramesPerSecond < 1)
        return;
    std::lock_guard<std::mutex> lock(FPossessionLock);
    const std::int32_t L = std::max(1, 1000 / aFramesPerSecond);
    FBallPossessionExternalFramerate = L;
    FPlayerWithBallExternal.resize(static_cast<std::size_t>(std::max(DurationInMS(), 0) / L + 1));
}

void TyufDataset::BallPossessionExternal(std::int32_t aTimeInMS, std::int32_t aTeamID, std::int32_t aBallAlive)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    const std::int32_t L = FBallPossessionExternalFramerate;
    if (L <= 0 || aTimeInMS < 0)
        return;
    const std::int64_t frame = aTimeInMS / L;
    growTo(FPlayerWithBallExternal, frame);
    RyufBallData& d = FPlayerWithBallExternal[static_cast<std::size_t>(frame)];
    d.TeamID = static_cast<std::uint8_t>(aTeamID);
    d.BallAlive = static_cast<std::uint8_t>(aBallAlive);
}

std::optional<RyufBallData> TyufDataset::PlayerWithBallExternal(std::int32_t aTimeInMS)
{
    std::lock_guard<std::mutex> lock(FPossessionLock);
    const std::int32_t L = FBallPossessionExternalFramerate;
    if (L <= 0 || aTimeInMS < 0)
        return std::nullopt;
    const std::int64_t frame = aTimeInMS / L;
    if (frame >= static_cast<std::int64_t>(FPlayerWithBallExternal.size()))
        return std::nullopt;
    return FPlayerWithBallExternal[static_cast<std::size_t>(frame)];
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
    std::vector<RyufBallData> frames;
    std::int32_t L = 0;
    {
        std::lock_guard<std::mutex> lock(FPossessionLock);
        frames = FPlayerWithBallData;
        L = FBallPossesionTimeFrame;
    }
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
    {
        std::lock_guard<std::mutex> lock(FPossessionLock);
        // The analysis may have grown the frames meanwhile: only the walked ones take their side.
        const std::size_t m = std::min(n, FPlayerWithBallData.size());
        for (std::size_t k = 0; k < m; ++k)
            FPlayerWithBallData[k].TeamID = frames[k].TeamID;
    }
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
