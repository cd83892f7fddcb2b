// One follow step of the dome camera driver as a position answer runs it: the followed
// transponders' positions from full tracks of the live antenna list (255 reports each, 40 ms
// apart), the target (group window or single transponder with its dead band), the speed command
// and its conversion to camera steps (the connection is down, so nothing is sent).
#include "measurement/antennas/FollowData.h"
#include "video/bosch/BoschIPCamera.h"
#include "video/support/CameraTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace yuf;
using namespace yuf::test;

namespace {

struct FollowRig {
    explicit FollowRig(int followed)
    {
        preCalculatePositionWeights(100);
        rig.camera().SetMinPosOffset(1);
        rig.camera().SetMaxZoomSpeed(7);
        cam = std::make_unique<TyufBoschIPCamera>(&rig.owner, rig.followIndex, rig.services());
        cam->InitializeCam(0);
        TyufArrayOfWord ids;
        for (int a = 0; a < followed; ++a)
            ids.push_back(static_cast<std::uint16_t>(20 + a));
        for (int r = 0; r < 255; ++r) {
            for (int a = 0; a < followed; ++a)
                rig.report(ids[static_cast<std::size_t>(a)], -8000 + a * 800 + r, 1000 + (a % 5) * 3000);
            rig.clock.advance(40);
        }
        cam->SetFollowAntennasIDs(ids);
    }
    CameraRig rig;
    std::unique_ptr<TyufBoschIPCamera> cam;
};

void step(benchmark::State& state, int followed)
{
    FollowRig f(followed);
    const TyufPTZRad answer{0, 1.5, 1.2, 3};
    for (auto _ : state)
        f.cam->PositionReceived(answer);
    benchmark::DoNotOptimize(f.cam->LastCamSpeed());
    if (f.cam->GetFollowingAntennas().Count() != followed || f.rig.owner.sentPositions == 0)
        state.SkipWithError("the follow step did not run");
}

void BM_FollowStepGroupOf20(benchmark::State& state)
{
    step(state, 20);
}
BENCHMARK(BM_FollowStepGroupOf20);

void BM_FollowStepSingle(benchmark::State& state)
{
    step(state, 1);
}
BENCHMARK(BM_FollowStepSingle);

} // namespace
