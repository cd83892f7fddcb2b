// The dataset's possession time line: writing frames, possession codes, the outside frames, the
// preparation for a game, and the team-possession walk with its transition events.
#include "DatasetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

// Collects the indexes of the frames that satisfy pred. It stops one short of the frame count
// because BallPossesionData returns an empty optional for the last frame, and dereferencing that
// would be undefined behaviour.
std::vector<std::int32_t> framesWith(TyufDataset& ds, const std::function<bool(const RyufBallData&)>& pred)
{
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < ds.BallPossesionFrameCount() - 1; ++i)
        if (pred(*ds.BallPossesionData(i)))
            out.push_back(i);
    return out;
}

} // namespace

TEST(DatasetPossession, SpansWriteTheirFramesWithTheTeamsEndFrameLeftOut)
{
    TyufDataset ds;
    ds.SetDurationInMS(100);
    // With frames of 10 ms, 100 ms need 100 / 10 + 2 = 12 frames.
    ds.PlayerWithBallData().assign(12, RyufBallData{});
    ds.SetPlayerWithBall(0, 30, 7);
    ds.SetTeamWithBall(0, 30, 1);
    ds.SetTransition(0, 30, 1);
    using V = std::vector<std::int32_t>;
    // The span 0 to 30 ms touches frames 0 to 3. Player and transition fill all four, while the
    // team leaves out frame 3, so that back-to-back team spans don't overwrite each other's first
    // frame.
    EXPECT_EQ(framesWith(ds, [](const RyufBallData& d) { return d.TransponderID == 7; }), (V{0, 1, 2, 3}));
    EXPECT_EQ(framesWith(ds, [](const RyufBallData& d) { return d.TeamID == 1; }), (V{0, 1, 2}));
    EXPECT_EQ(framesWith(ds, [](const RyufBallData& d) { return d.Transition == 1; }), (V{0, 1, 2, 3}));

    // A span from inside a frame starts at that frame; one past the frames grows them.
    ds.SetTeamWithBall(55, 200, 2);
    // 200 / 10 = 20 is the highest frame index needed, which makes 21 frames.
    EXPECT_EQ(ds.BallPossesionFrameCount(), 21);
    EXPECT_EQ(ds.BallPossesionData(5)->TeamID, 2);
    // Frame 20 is the team's end frame and stays unwritten, so 19 is the last one with team 2.
    EXPECT_EQ(ds.BallPossesionData(19)->TeamID, 2);
    EXPECT_EQ(ds.BallPossesionData(20), std::nullopt) << "the last frame is not handed out";

    ds.SetTransition(100, 100, 2);
    // The code is the team id, or the transition plus 2 where there is one: transition 2 in frame
    // 10 gives 4 and transition 1 in frame 0 gives 3. A time beyond the frames gives 0.
    EXPECT_EQ(ds.BallPossesion(105), 4) << "a transition wins over the team";
    EXPECT_EQ(ds.BallPossesion(5), 3);
    EXPECT_EQ(ds.BallPossesion(95), 2);
    EXPECT_EQ(ds.BallPossesion(5000), 0);
}

TEST(DatasetPossession, GameFramesAreClearedAndTheOutsideLineFollowsItsRate)
{
    TyufDataset ds;
    ds.SetDurationInMS(1000);
    TyufGame* game = ds.addGame(200, gameMatch, -1, "Match");
    game->SetEndTimeInMS(400);
    ds.SetPlayerWithBall(0, 600, 4);
    // A frame length of 0 would make the division by it impossible; the preparation below puts it
    // back to 10.
    ds.SetBallPossesionTimeFrame(0);
    ds.InitPlayerWithBallData(*game);
    EXPECT_EQ(ds.BallPossesionTimeFrame(), 10);
    EXPECT_EQ(ds.BallPossesionFrameCount(), 1000 / 10 + 2);
    EXPECT_EQ(ds.BallPossesionData(19)->TransponderID, 4);
    // The game runs from 200 to 400 ms, so frames 20 to 40 are cleared with both ends included.
    // Frames 19 and 41 keep the player written before.
    EXPECT_EQ(ds.BallPossesionData(20), RyufBallData{});
    EXPECT_EQ(ds.BallPossesionData(40), RyufBallData{});
    EXPECT_EQ(ds.BallPossesionData(41)->TransponderID, 4);

    // The outside line has three answers for the ball: -1 where there is no frame, 0 for a frame
    // that says not alive or was never written, and 1 for alive.
    EXPECT_EQ(ds.BallAliveExtern(0), -1);
    EXPECT_EQ(ds.BallPossTeamExtern(0), 0);
    ds.BallPossessionExternal(40, 2, 1); // no rate yet: nothing
    ds.SetBallPossessionExternalFramerate(0);
    EXPECT_EQ(ds.BallAliveExtern(40), -1);
    ds.SetBallPossessionExternalFramerate(25);
    // The rate goes in as frames per second and comes out as the length of a frame: 1000 / 25 = 40
    // ms.
    EXPECT_EQ(ds.BallPossessionExternalFramerate(), 40);
    EXPECT_EQ(ds.PlayerWithBallExternalData().size(), 1000u / 40 + 1);
    ds.BallPossessionExternal(1500, 2, 1); // grows to hold it
    // 1500 / 40 is frame 37, which covers 1480 to 1519 ms. 1520 falls into frame 38, which doesn't
    // exist, and 1479 into frame 36, which was added by the growth but never written.
    EXPECT_EQ(ds.BallPossTeamExtern(1519), 2);
    EXPECT_EQ(ds.BallAliveExtern(1519), 1);
    EXPECT_EQ(ds.BallAliveExtern(1520), -1);
    EXPECT_EQ(ds.BallAliveExtern(1479), 0);
}

TEST(DatasetPossession, TeamWalkGivesFramesTheirSideAndAddsTransitionsBetweenTheTeams)
{
    TyufDataset ds;
    ds.SetDurationInMS(1000);
    for (std::int32_t k : {1, 2, 3, 4})
        addTransponder(ds, k, static_cast<std::uint16_t>(100 + k));
    TyufGame* game = ds.addGame(0, gameMatch, -1, "Match");
    game->SetEndTimeInMS(1000);
    TyufGroup* home = game->GetTeam(0);
    TyufGroup* away = game->GetTeam(1);
    home->NewMember(1);
    home->NewMember(2);
    away->NewMember(3);
    away->NewMember(4);
    // The frames must be prepared before spans are written, since the preparation clears those
    // inside the game.
    ds.InitPlayerWithBallData(*game);
    ds.SetPlayerWithBall(100, 190, 1);  // home
    ds.SetPlayerWithBall(300, 390, 2);  // home again: no transition, the gap keeps the side
    ds.SetPlayerWithBall(500, 590, 3);  // away wins it
    ds.SetPlayerWithBall(700, 790, 1);  // home wins it back
    // The walk reads the players written above, finds each one's team through the game, and fills
    // in the team of each frame.
    ds.AnalyseTeamPossession(*game);

    const std::int32_t h = home->ID();
    const std::int32_t a = away->ID();
    EXPECT_EQ(ds.BallPossesionData(9)->TeamID, 0) << "before the first possession";
    // Home keeps the ball through the gap from 190 to 300 ms. Its last frame with a player is 39,
    // and that one already belongs to away.
    for (std::int32_t i = 10; i < 39; ++i)
        ASSERT_EQ(ds.BallPossesionData(i)->TeamID, h) << i;
    for (std::int32_t i = 39; i < 59; ++i)
        ASSERT_EQ(ds.BallPossesionData(i)->TeamID, a) << i;
    // The last side runs on to the end of the game, long after the final touch at 790 ms.
    for (std::int32_t i = 59; i < 101; ++i)
        ASSERT_EQ(ds.BallPossesionData(i)->TeamID, h) << i;

    ASSERT_EQ(ds.GetEventCount(), 2);
    const TyufEvent* first = ds.GetEvent(0);
    // The transition is placed at the end of the last home possession, 390 ms, and not at 500 ms
    // where away first has the ball. Athlete 2 is the one who lost it and target 3 the one who won
    // it.
    EXPECT_EQ(first->TimeStart(), 390);
    EXPECT_EQ(first->EventSource(), eveGenerated);
    EXPECT_EQ(first->EventKind(), evkTransitionH2A);
    EXPECT_EQ(first->AthleteID(), 2);
    EXPECT_EQ(first->TargetID(), 3);
    EXPECT_EQ(first->Labels().join("\n"), "[Transition H-A]");
    const TyufEvent* second = ds.GetEvent(1);
    EXPECT_EQ(second->TimeStart(), 590);
    EXPECT_EQ(second->EventKind(), evkTransitionA2H);
    EXPECT_EQ(second->Labels().join("\n"), "[Transition A-H]");
}

TEST(DatasetPossession, AWorkerWritesFramesWhileOtherThreadsReadThem)
{
    TyufDataset ds;
    ds.SetDurationInMS(100000);
    addTransponder(ds, 7, 107);
    std::atomic<bool> done{false};
    // The possession analysis on its worker: spans that grow the frames as it goes.
    std::thread worker([&] {
        for (std::int32_t t = 0; t < 100000; t += 500) {
            ds.SetPlayerWithBall(t, t + 490, 7);
            // The team alternates with each step of 500 ms, so the last span, from 99500, has 1 +
            // 199 % 2 = 2.
            ds.SetTeamWithBall(t, t + 500, 1 + (t / 500) % 2);
            ds.BallPossessionExternal(t, 2, 1);
        }
        done = true;
    });
    // The rate is set while the worker already runs. Outside frames it writes before this moment
    // are dropped, so no exact outside value is checked at the end.
    ds.SetBallPossessionExternalFramerate(25);
    std::int64_t seen = 0;
    while (!done.load()) {
        // The step of 997 ms doesn't divide evenly into the worker's 500, so the reads fall on
        // changing places within its spans.
        for (std::int32_t t = 0; t < 100000; t += 997) {
            seen += ds.BallPossesion(t) + ds.BallPossTeamExtern(t);
            if (ds.PlayerWithBall(t))
                ++seen;
            // The optional holds a copy of the frame, so d stays valid even if the worker grows
            // the frames right after the call.
            if (const auto d = ds.BallPossesionData(t / 10))
                seen += d->TeamID;
        }
    }
    // No ASSERT may stand between the start of the thread and this join: it would return early,
    // and destroying a thread that was not joined ends the program.
    worker.join();
    // None of the values added is negative, so the sum only puts the reads to use. What is tested
    // is that the reads and writes can overlap.
    EXPECT_GE(seen, 0);
    EXPECT_EQ(ds.PlayerWithBall(99000)->TPid(), 7);
    EXPECT_EQ(ds.BallPossesion(99600), 2);
}
