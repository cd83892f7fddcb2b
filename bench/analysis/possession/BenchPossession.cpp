// The ball-possession analysis of a synthetic 90-minute game: 22 players wandering over the pitch
// and a ball at 25 Hz that stays with one player for 1.5 s and then travels to the next in 0.5 s.
// Reports the seconds of one whole analysis (one core, the session's own preparation included)
// and how often progress was reported (once per second of game time: 5400).

#include "analysis/possession/BallPossession.h"
#include "model/dataset/Dataset.h"
#include "model/transponder/TransponderTypes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace yuf {
namespace {

constexpr std::int32_t cGameMS = 90 * 60 * 1000;
constexpr int cPlayers = 22;

std::pair<double, double> player(int i, std::int32_t t)
{
    return {52.5 + 40 * std::sin(t / 7000.0 + i), 34 + 25 * std::cos(t / 9000.0 + 2 * i)};
}

std::pair<double, double> ballAt(std::int32_t t)
{
    const std::int32_t k = t / 2000;
    const std::int32_t in = t % 2000;
    const auto [x0, y0] = player(k % cPlayers, t);
    if (in < 1500)
        return {x0 + 0.3, y0 + 0.3};
    const auto [x1, y1] = player((k * 7 + 3) % cPlayers, t);
    const double f = (in - 1500) / 500.0;
    return {x0 + (x1 - x0) * f, y0 + (y1 - y0) * f};
}

TyufTransponderData* add(TyufDataset& ds, std::int32_t tpid, const std::function<std::pair<double, double>(std::int32_t)>& path)
{
    auto t = std::make_unique<TyufTransponderData>(&ds, false);
    t->SetTPid(tpid);
    t->SetAntenna1ID(static_cast<std::uint16_t>(0x1000 + tpid));
    t->SetInitialized(true);
    TyufTransponderData* tp = ds.AppendTransponder(std::move(t));
    for (std::int32_t ms = 0; ms <= cGameMS; ms += 40) {
        const auto [x, y] = path(ms);
        tp->appendSample(ms, static_cast<std::int32_t>(x * 1000), static_cast<std::int32_t>(y * 1000), 0, 1, 0, 0, 0, 0);
    }
    tp->rebuildIndexes(false);
    return tp;
}

void BM_PossessionNinetyMinutes(benchmark::State& state)
{
    TyufDataset ds;
    if (TyufField* field = ds.GetField())
        field->MeasureBox() = RyufFieldBox{{-1000, 100000}, {120000, -1000}};
    ds.SetDurationInMS(cGameMS);
    TyufGame* game = ds.addGame(0, gameMatch, -1, "Match");
    game->SetEndTimeInMS(cGameMS);
    for (int i = 0; i < cPlayers; ++i) {
        add(ds, i + 1, [i](std::int32_t t) { return player(i, t); });
        game->GetTeam(i % 2)->NewMember(i + 1);
    }
    add(ds, 50, ballAt)->SetRole(roleBall);
    std::int64_t progress = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        TyufBallPossesion bp(*game);
        progress = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!bp.Prepare())
            state.SkipWithError("refused");
        bp.Run([&](std::int64_t, std::int64_t) { ++progress; });
        bp.Finish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        events = static_cast<std::size_t>(ds.GetEventCount());
    }
    state.counters["progress_reports"] = static_cast<double>(progress);
    state.counters["events"] = static_cast<double>(events);
    state.counters["passes"] = game->PassCount();
}
BENCHMARK(BM_PossessionNinetyMinutes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace yuf
