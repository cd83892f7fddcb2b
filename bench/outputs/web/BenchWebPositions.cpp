// Cost of a "GetPositions" answer at minute 90 of a recording of 100 athletes at 10 Hz: the
// snapshot list refreshed for the window and copied (what the main window does), and the whole
// command with its JSON answer. The recording is made once, before the first measurement (it
// takes a while: 5.4 million samples and their live figures).
//
//   build/bench/bench_web_positions
#include "WebPositionsSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace yuf;

namespace {

bench::RecordingAtMinute90& recording()
{
    static bench::RecordingAtMinute90 session;
    return session;
}

void BM_GetPositionsAtMinute90(benchmark::State& state)
{
    bench::RecordingAtMinute90& session = recording();
    const bool command = state.range(0) != 0;
    std::size_t count = 0, bytes = 0;
    for (auto _ : state) {
        if (command) {
            bytes = session.Poll();
        } else {
            TyufdbPositionList positions;
            CopyDatasetPositions(&session.Dataset(), 0, 0, positions);
            count = positions.size();
        }
    }
    if (command) {
        state.counters["answer_bytes"] = static_cast<double>(bytes);
    } else {
        // How much the window holds: the actions each athlete's figures count.
        TyufDataset& ds = session.Dataset();
        double actions = 0;
        for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i) {
            TyufTransponderData* tp = ds.getTransponder(i);
            actions += tp->calcNumberAccelerations(0, ds.DurationInMS(), 0) +
                       tp->calcNumberDecelerations(0, ds.DurationInMS(), 0);
        }
        state.counters["positions"] = static_cast<double>(count);
        state.counters["actions_per_athlete"] = actions / std::max(1, ds.getTransponderCount());
    }
    state.SetLabel(command ? "whole command" : "refresh and copy");
}
BENCHMARK(BM_GetPositionsAtMinute90)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
