// Group figures of a match: two teams of 11 players (one keeper each) with 10 Hz samples and a
// filled 100 ms index over 90 minutes. One iteration is one frame: every figure the 3D viewer,
// the team calculation and the exports ask of both teams at one time. The frame time steps
// through the match, so the position caches miss as they do in a replay.

#include "GroupFakes.h"
#include "model/group/PassOptions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace yuf {
namespace {

constexpr std::int32_t cMatchMS = 90 * 60 * 1000;

struct MatchData {
    test::FakeGroupDataset ds;
    TyufGroup* home = nullptr;
    TyufGroup* away = nullptr;

    MatchData()
    {
        ds.ownField.FieldBox() = RyufFieldBox{{-52500, 34000}, {52500, -34000}};
        ds.ownField.RecalculatePenaltyArea();
        test::FakeGame* game = ds.addGame(0, cMatchMS);
        home = ds.addGroup(game, gtGame);
        away = ds.addGroup(game, gtGame);
        game->teams = {home, away};
        home->SetPlayDirection(pldLeftToRight);
        away->SetPlayDirection(pldRightToLeft);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> phase(0, 6.283185307179586);
        for (int id = 0; id < 22; ++id) {
            TyufGroup* team = id < 11 ? home : away;
            TyufTransponderData* tp = ds.addTransponder(id, id % 11 == 0 ? plrGoalkeeper : 0);
            const double side = id < 11 ? -1.0 : 1.0;
            const double baseX = side * (5.0 + 4.0 * (id % 11)), baseY = -30.0 + 6.0 * (id % 11);
            const double p = phase(rng);
            ds.track(tp, 0, cMatchMS, [=](std::int32_t t) {
                const double a = t / 30000.0 + p;
                return std::pair{static_cast<std::int32_t>((baseX + 15 * std::sin(a)) * 1000),
                                 static_cast<std::int32_t>((baseY + 3 * std::cos(a * 1.3)) * 1000) + 1};
            });
            team->NewMember(id);
        }
    }
};

MatchData& match()
{
    static MatchData data;
    return data;
}

void frame(TyufGroup& g, std::int32_t t, TyufCalculatedPositionArray& scratch)
{
    RyufCalculatedPosition lt, rb;
    benchmark::DoNotOptimize(g.calcPosition(t, grpTeam));
    benchmark::DoNotOptimize(g.calcPosition(t, grpOffSideLine));
    benchmark::DoNotOptimize(g.calcCentroid(t));
    benchmark::DoNotOptimize(g.calcGroupArea(t));
    benchmark::DoNotOptimize(g.calcGroupLength(t));
    benchmark::DoNotOptimize(g.calcGroupWidth(t));
    benchmark::DoNotOptimize(g.calcLengthPerWidthRatio(t));
    benchmark::DoNotOptimize(g.calcAverageDistanceFromCenterInM(t));
    g.calcEnclosingBox(t, lt, rb, true);
    benchmark::DoNotOptimize(g.indexCentroidSpeed(t, 1000, true));
    g.calcLinePositions(t, scratch);
    benchmark::DoNotOptimize(g.calcUncoveredArea(t, scratch));
    benchmark::DoNotOptimize(g.calcDefenseCounter(t, scratch, 22));
}

// Every figure of both teams at one 100 ms frame.
void BM_GroupFiguresPerFrame(benchmark::State& state)
{
    MatchData& m = match();
    TyufCalculatedPositionArray scratch;
    std::int32_t t = 1000;
    for (auto _ : state) {
        frame(*m.home, t, scratch);
        frame(*m.away, t, scratch);
        t += 100;
        if (t >= cMatchMS - 2000)
            t = 1000;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("2 x 11 players, one frame = every figure of both teams");
}
BENCHMARK(BM_GroupFiguresPerFrame)->Unit(benchmark::kMicrosecond);

// What the team calculation asks per step: area, length and width of one team.
void BM_TeamCalculationStep(benchmark::State& state)
{
    MatchData& m = match();
    std::int32_t t = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.home->calcGroupArea(t));
        benchmark::DoNotOptimize(m.home->calcGroupLength(t));
        benchmark::DoNotOptimize(m.home->calcGroupWidth(t));
        t += 100;
        if (t >= cMatchMS - 2000)
            t = 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TeamCalculationStep)->Unit(benchmark::kMicrosecond);

// Pass options of a player of the home team at one frame.
void BM_PassOptions(benchmark::State& state)
{
    MatchData& m = match();
    TyufTransponderData* passer = m.ds.GetTransponderByTP(5);
    std::int32_t t = 1000;
    for (auto _ : state) {
        TyufTransponderIdSet set;
        benchmark::DoNotOptimize(calcPassOptions(*passer, t, set));
        t += 100;
        if (t >= cMatchMS - 2000)
            t = 1000;
    }
}
BENCHMARK(BM_PassOptions)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace yuf
