// Track mapping and zones run per transponder every 100 ms; the field definition is read with
// every session file and pitch selection.
#include "model/field/DefaultFields.h"
#include "model/field/TrackUtils.h"

#include <benchmark/benchmark.h>

using namespace yuf;

// The length fits the oval: two straights of 80000 mm plus a full circle of radius 36000 mm,
// 160000 + 226194 = 386194. Change corners, radius and length together.
static void verticalTrack(TyufField& f)
{
    f.SetHasTrack(true);
    f.SetTrackOrientation(trackVertical);
    f.TrackDefinition().TrackCorner1 = {0, 40000};
    f.TrackDefinition().TrackCorner2 = {0, -40000};
    f.SetTrackLeftRightRadius(36000);
    f.SetTrackLengthInMM(386194);
    f.TrackFinishLeft() = {36000, -40000};
}

static void BM_MapPositionToTrack(benchmark::State& state)
{
    TyufField f;
    verticalTrack(f);
    if (state.range(0) == 1) {
        f.SetTrackOrientation(trackHorizontal);
        f.TrackDefinition().TrackCorner1 = {-40000, 0};
        f.TrackDefinition().TrackCorner2 = {40000, 0};
    }
    // Unequal steps make x wrap after 325 passes and y after 227, so the points spread over the
    // square instead of retracing one diagonal.
    double x = -60, y = -60, sum = 0;
    for (auto _ : state) {
        sum += mapPositionToTrackInM(f, x, y) + mapSidewaysPositionInM(f, x, y);
        x += 0.37;
        y += 0.53;
        if (x > 60)
            x = -60;
        if (y > 60)
            y = -60;
    }
    // Using the sum keeps the compiler from dropping the mapping calls.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MapPositionToTrack)->Arg(0)->Arg(1);

static void BM_PositionToZone(benchmark::State& state)
{
    TyufField f;
    FieldSoccerDefault(f, 105000, 68000);
    double x = -55;
    int sum = 0;
    for (auto _ : state) {
        sum += f.PositionToZone(x, x / 2, pldRightToLeft);
        // The test precedes the step, so 55.6, reached after 158 steps, is still looked up before
        // x returns to -55.
        x = x > 55 ? -55 : x + 0.7;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PositionToZone);

static void BM_ReadSoccerFieldDefinition(benchmark::State& state)
{
    TyufField f;
    FieldSoccerDefault(f, 105000, 68000);
    BinaryWriter w;
    f.writeToStream(w);
    for (auto _ : state) {
        // A new field and reader each pass start from the buffer's beginning; constructing and
        // destroying them is timed too.
        TyufField g;
        BinaryReader r(w.buffer());
        g.readFromStream(r);
        benchmark::DoNotOptimize(g.getFieldObjectCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.size()));
}
BENCHMARK(BM_ReadSoccerFieldDefinition);
