// The ball-possession analysis over scripted sessions: a ball rolling at 10 m/s past players who
// dribble with it, let it roll through or touch it for one step; a ball that stops and rolls on;
// a game of one team; the event-feed analysis; cancel, refusal while recording and the position
// settings given back; the analysis on a worker while the main thread reads the dataset.
#include "analysis/possession/BallPossession.h"

#include "DatasetTestSupport.h"
#include "model/transponder/TransponderTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

using Path = std::function<std::pair<double, double>(std::int32_t)>;

// The measurement area holds every path of these tests (distances count only inside it).
void widenField(TyufDataset& ds)
{
    ASSERT_NE(ds.GetField(), nullptr);
    ds.GetField()->MeasureBox() = RyufFieldBox{{-1000, 100000}, {300000, -100000}};
}

// Samples every 10 ms from 0 to `to` at the path's position (m).
void walk(TyufTransponderData& tp, std::int32_t to, const Path& path)
{
    for (std::int32_t t = 0; t <= to; t += 10) {
        const auto [x, y] = path(t);
        tp.appendSample(t, static_cast<std::int32_t>(std::lround(x * 1000)), static_cast<std::int32_t>(std::lround(y * 1000)),
                        0, 1, 0, 0, 0, 0);
    }
    tp.rebuildIndexes(false);
}

// Standing at a, going with the ball (0.3 m beside it) from `from` to `until`, then standing where
// that left him.
Path dribble(double xFrom, std::int32_t from, std::int32_t until, const std::function<double(std::int32_t)>& ballX)
{
    return [=](std::int32_t t) {
        const std::int32_t at = std::clamp(t, from, until);
        return std::pair{t < from ? xFrom : ballX(at), 5.3};
    };
}

struct Expected {
    const char* text;
    TyufEventKind kind;
    std::int32_t start, end, athlete, target;
    double x, y;
    double endX = 0, endY = 0;
    std::int32_t team = -1; // -1: not checked
};

std::vector<const TyufEvent*> generated(TyufDataset& ds)
{
    std::vector<const TyufEvent*> out;
    for (std::int32_t i = 0; i < ds.GetEventCount(); ++i)
        if (ds.GetEvent(i)->EventSource() == eveGenerated)
            out.push_back(ds.GetEvent(i));
    return out;
}

void expectEvents(TyufDataset& ds, const std::vector<Expected>& want)
{
    const std::vector<const TyufEvent*> got = generated(ds);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + want[i].text);
        const TyufEvent& e = *got[i];
        EXPECT_EQ(e.Labels().join("\n").toStdString(), want[i].text);
        EXPECT_EQ(e.EventKind(), want[i].kind);
        EXPECT_EQ(e.TimeStart(), want[i].start);
        EXPECT_EQ(e.TimeEnd(), want[i].end);
        EXPECT_EQ(e.AthleteID(), want[i].athlete);
        EXPECT_EQ(e.TargetID(), want[i].target);
        EXPECT_NEAR(e.XinM(), want[i].x, 1e-6);
        EXPECT_NEAR(e.YinM(), want[i].y, 1e-6);
        EXPECT_NEAR(e.EndXinM(), want[i].endX, 1e-6);
        EXPECT_NEAR(e.EndYinM(), want[i].endY, 1e-6);
        if (want[i].team >= 0) {
            EXPECT_EQ(e.TeamID(), want[i].team);
        }
    }
}

// A match from 1 s to 15 s: the ball (TPid 9) rolls along y = 5 m at 10 m/s from x = 0 at 0 ms.
// Home: A (1) dribbles from x 20 to 40 between 2 and 4 s, B (2) lets it roll through at x 60.
// Away: C (3) touches it for one step at x 80, D (4) dribbles from x 100 to 110 between 10 and
// 11 s, E (5) is near it for 140 ms at x 130.
struct RollingMatch {
    TyufDataset ds;
    TyufGame* game = nullptr;
    TyufTransponderData* ball = nullptr;
    std::int32_t home = 0, away = 0;

    RollingMatch()
    {
        widenField(ds);
        ds.SetDurationInMS(20000);
        const auto ballX = [](std::int32_t t) { return t / 100.0; };
        ball = addTransponder(ds, 9, 109);
        ball->SetRole(roleBall);
        walk(*ball, 20000, [=](std::int32_t t) { return std::pair{ballX(t), 5.0}; });
        std::vector<TyufTransponderData*> p;
        for (std::int32_t k = 1; k <= 5; ++k)
            p.push_back(addTransponder(ds, k, static_cast<std::uint16_t>(100 + k)));
        walk(*p[0], 20000, dribble(20, 2000, 4000, ballX));
        walk(*p[1], 20000, [](std::int32_t) { return std::pair{60.0, 5.3}; });
        walk(*p[2], 20000, [](std::int32_t) { return std::pair{80.0, 6.499}; });
        walk(*p[3], 20000, dribble(100, 10000, 11000, ballX));
        walk(*p[4], 20000, [](std::int32_t) { return std::pair{130.0, 7.9}; });
        game = ds.addGame(1000, gameMatch, -1, "Match");
        game->SetEndTimeInMS(15000);
        game->GetTeam(0)->NewMember(1);
        game->GetTeam(0)->NewMember(2);
        for (std::int32_t k : {3, 4, 5})
            game->GetTeam(1)->NewMember(k);
        home = game->GetTeam(0)->ID();
        away = game->GetTeam(1)->ID();
    }
};

TEST(BallPossession, DribblesContactsAndOneStepTouchesOfARollingBall)
{
    RollingMatch m;
    TyufDataset& ds = m.ds;
    ds.AddEvent(eveGenerated, 5000, 0, 1, 0, "old", 0, 0, evkPass); // replaced
    ds.AddEvent(eveGenerated, 16000, 0, 1, 0, "after the game", 0, 0, evkPass);
    m.ball->SetPositionSensitivity(40);
    m.ball->SetPositionAlgorithm(posLastKnown);
    ds.SetPositionSensitivity(55);

    TyufBallPossesion bp(*m.game);
    ASSERT_EQ(bp.Ball(), m.ball);
    bp.Analyse();

    const std::int32_t h = m.home, a = m.away;
    const std::int32_t none = -1;
    // (An event without end ends at its start.)
    expectEvents(ds, {
      {"Near ball", evkNearball, 1710, 4290, 1, 0, 20, 5.3, 0, 0, none},
      // A's dribble counts (the ball went 22.8 m with him): his run, and at the interception his
      // team's spell ends with its transition and spell event.
      {"[Running with ball]", evkRunningWithball, 1860, 4140, 1, 0, 18.6, 5, 41.4, 5, h},
      {"[Transition A-H]", evkTransitionA2H, 1860, 4140, 1, 0, 18.6, 5, 0, 0, h},
      {"[BP Home]", evkBPH, 1860, 4140, 1, 1, 0, 0, 0, 0, h},
      // B let it roll through (2.8 m, no turn, no speed change): no possession, so the pass runs
      // from A to C's one-step touch.
      {"[Pass]", evkPass, 4140, 8000, 1, 3, 41.4, 5, 80, 5, h},
      {"Near ball", evkNearball, 5710, 6290, 2, 0, 60, 5.3, 0, 0, none},
      {"Near ball", evkNearball, 7750, 8250, 3, 0, 80, 6.499, 0, 0, none},
      {"[Interception]", evkInterception, 8000, 8000, 3, 1, 80, 5, 0, 0, a},
      {"[Pass]", evkPass, 8000, 9860, 3, 4, 80, 5, 98.6, 5, a},
      // D's episode is still open at the game's end; E was near for 140 ms only.
      {"Near ball", evkNearball, 9710, 11290, 4, 0, 100, 5.3, 0, 0, none},
      {"[Reception]", evkReception, 9860, 9860, 4, 3, 98.6, 5, 0, 0, a},
      {"[Running with ball]", evkRunningWithball, 9860, 11140, 4, 0, 98.6, 5, 111.4, 5, a},
      {"after the game", evkPass, 16000, 16000, 1, 0, 0, 0, 0, 0, none},
    });
    for (const TyufEvent* e : generated(ds))
        if (e->TimeStart() < 15000 && e->EventKind() != evkNearball) {
            EXPECT_EQ(e->ExerciseID(), m.game->GetGameID());
        }

    ASSERT_EQ(m.game->PassCount(), 2);
    const TyufPasses* first = m.game->PassByIndex(0);
    EXPECT_EQ(first->TimeBeginInMS, 4140);
    EXPECT_EQ(first->TimeEndInMS, 8000);
    EXPECT_EQ(ds.PlayerWithBall(1860)->TPid(), 1);
    EXPECT_EQ(ds.PlayerWithBall(4140)->TPid(), 1);
    EXPECT_EQ(ds.PlayerWithBall(6000), nullptr);
    EXPECT_EQ(ds.PlayerWithBall(8000)->TPid(), 3);
    EXPECT_EQ(ds.PlayerWithBall(11140)->TPid(), 4);
    EXPECT_EQ(ds.BallPossesionData(300)->TeamID, h);

    // The ball's and the dataset's own settings are back.
    EXPECT_EQ(m.ball->PositionSensitivity(), 40);
    EXPECT_EQ(m.ball->PositionAlgorithm(), posLastKnown);
    EXPECT_EQ(ds.PositionSensitivity(), 55);
}

// One team, the ball rolls from x 0 at 10 m/s, stops at x 50 at 5 s and rolls on at 8 s. A
// dribbles 20 -> 30, B touches it for one step at 4 s, C stands 2.5 m beyond the stop and then
// goes with the ball.
TEST(BallPossession, AStoppedBallEndsThePassAndARestartJumpsToTheNextPlayer)
{
    TyufDataset ds;
    widenField(ds);
    ds.SetDurationInMS(20000);
    const auto ballX = [](std::int32_t t) {
        return t <= 5000 ? t / 100.0 : t <= 8000 ? 50.0 : 50.0 + (t - 8000) / 100.0;
    };
    TyufTransponderData* ball = addTransponder(ds, 9, 109);
    walk(*ball, 20000, [=](std::int32_t t) { return std::pair{ballX(t), 5.0}; });
    TyufTransponderData* a = addTransponder(ds, 1, 101);
    TyufTransponderData* b = addTransponder(ds, 2, 102);
    TyufTransponderData* c = addTransponder(ds, 3, 103);
    walk(*a, 20000, dribble(20, 2000, 3000, ballX));
    walk(*b, 20000, [](std::int32_t) { return std::pair{40.0, 6.499}; });
    walk(*c, 20000, [=](std::int32_t t) {
        return t < 8500 ? std::pair{52.5, 5.3} : std::pair{ballX(std::min(t, 10000)), 5.3};
    });
    TyufGame* game = ds.addGame(1000, gameMatch, 1, "Drill");
    game->SetEndTimeInMS(12000);
    game->SetBallID(9);
    for (std::int32_t k : {1, 2, 3})
        game->GetTeam(0)->NewMember(k);
    TyufBallPossesion bp(*game);
    ASSERT_EQ(bp.Ball(), ball);
    bp.Analyse();

    std::vector<const TyufEvent*> ev;
    for (const TyufEvent* e : generated(ds))
        if (e->EventKind() != evkNearball)
            ev.push_back(e);
    ASSERT_EQ(ev.size(), 7u);
    // A's run, then the transition of the spell at its third possession, at most 4 s long.
    EXPECT_EQ(ev[0]->EventKind(), evkRunningWithball);
    EXPECT_EQ(ev[0]->TimeStart(), 1860);
    EXPECT_EQ(ev[1]->Labels().join(""), "[Transition H-A]"); // no home team in a game of one team
    EXPECT_EQ(ev[1]->TimeStart(), 1860);
    EXPECT_EQ(ev[1]->TimeEnd(), 5860);
    EXPECT_EQ(ev[1]->AthleteID(), 1);
    // The pass from A goes to nobody and ends where and when the ball stopped.
    const TyufEvent* pass = ev[2];
    EXPECT_EQ(pass->EventKind(), evkPass);
    EXPECT_EQ(pass->TimeStart(), 3140);
    EXPECT_EQ(pass->AthleteID(), 1);
    EXPECT_EQ(pass->TargetID(), 0);
    EXPECT_GE(pass->TimeEnd(), 4800);
    EXPECT_LE(pass->TimeEnd(), 5600);
    EXPECT_NEAR(pass->EndXinM(), 50, 1.0);
    EXPECT_NEAR(pass->EndYinM(), 5, 1e-6);
    // B's one-step touch is received without passer.
    EXPECT_EQ(ev[3]->EventKind(), evkReception);
    EXPECT_EQ(ev[3]->TimeStart(), 4000);
    EXPECT_EQ(ev[3]->AthleteID(), 2);
    EXPECT_EQ(ev[3]->TargetID(), 0);
    // B's pass reaches C when the ball rolls on: the analysis jumped 400 ms past the restart.
    EXPECT_EQ(ev[4]->EventKind(), evkPass);
    EXPECT_EQ(ev[4]->TimeStart(), 4000);
    EXPECT_EQ(ev[4]->AthleteID(), 2);
    EXPECT_EQ(ev[4]->TargetID(), 3);
    const std::int32_t jumped = ev[4]->TimeEnd();
    EXPECT_GE(jumped, 7800);
    EXPECT_LE(jumped, 8600);
    EXPECT_EQ(ev[5]->EventKind(), evkReception);
    EXPECT_EQ(ev[5]->TimeStart(), jumped);
    EXPECT_EQ(ev[5]->TargetID(), 2);
    EXPECT_EQ(ev[6]->EventKind(), evkRunningWithball);
    EXPECT_EQ(ev[6]->TimeStart(), jumped);
    EXPECT_EQ(ev[6]->TimeEnd(), 10140);
    EXPECT_EQ(game->PassCount(), 2);
    // The ball ends with its own settings.
    EXPECT_EQ(ball->PositionAlgorithm(), posLastKnown);
}

// The players are placed by the weighted average of their sensitivity, whatever the dataset's
// algorithm; only the near-ball step reads them by that algorithm. The ball rolls along y = 5 m
// at 10 m/s; A (home) dribbles from x 20 to 40. Of the away players, S stands 10 m off the ball's
// line but reports one stray sample on the ball at 6 s; N stands 20 m off and reports 300 ms of
// stray samples on the ball from 7 s.
TEST(BallPossession, PlayersArePlacedByTheWeightedAverageAndNearBallByTheirAlgorithm)
{
    TyufDataset ds;
    widenField(ds);
    ds.SetDurationInMS(12000);
    ds.SetPositionAlgorithm(posLastKnown);
    ds.SetPositionSensitivity(50);
    const auto ballX = [](std::int32_t t) { return t / 100.0; };
    TyufTransponderData* ball = addTransponder(ds, 9, 109);
    ball->SetRole(roleBall);
    walk(*ball, 12000, [=](std::int32_t t) { return std::pair{ballX(t), 5.0}; });
    walk(*addTransponder(ds, 1, 101), 12000, dribble(20, 2000, 4000, ballX));
    walk(*addTransponder(ds, 2, 102), 12000,
         [=](std::int32_t t) { return t == 6000 ? std::pair{ballX(t), 5.2} : std::pair{60.0, 15.0}; });
    walk(*addTransponder(ds, 3, 103), 12000, [=](std::int32_t t) {
        return t >= 7000 && t < 7300 ? std::pair{ballX(t), 5.2} : std::pair{70.0, 25.0};
    });
    TyufGame* game = ds.addGame(1000, gameMatch, -1, "Match");
    game->SetEndTimeInMS(10000);
    game->SetBallID(9);
    game->GetTeam(0)->NewMember(1);
    game->GetTeam(1)->NewMember(2);
    game->GetTeam(1)->NewMember(3);
    ASSERT_EQ(ds.GetTransponderByTP(2)->PositionAlgorithm(), posLastKnown);
    ASSERT_DOUBLE_EQ(ds.GetTransponderByTP(2)->calcPosition(6000).YinM, 5.2);

    TyufBallPossesion bp(*game);
    bp.Analyse();
    std::vector<const TyufEvent*> near;
    for (const TyufEvent* e : generated(ds)) {
        SCOPED_TRACE(e->Labels().join("").toStdString() + " at " + std::to_string(e->TimeStart()));
        if (e->EventKind() == evkNearball) {
            near.push_back(e);
            continue;
        }
        // The stray samples give neither a touch nor a pass to S or N.
        EXPECT_EQ(e->AthleteID(), 1);
        EXPECT_EQ(e->TargetID(), e->EventKind() == evkBPH ? 1 : 0);
    }
    EXPECT_EQ(ds.PlayerWithBall(6000), nullptr);
    EXPECT_EQ(game->PassCount(), 0);
    // N was near the ball by his own algorithm for 290 ms; S's single step is too short.
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0]->AthleteID(), 1);
    EXPECT_EQ(near[1]->AthleteID(), 3);
    EXPECT_EQ(near[1]->TimeStart(), 7000);
    EXPECT_EQ(near[1]->TimeEnd(), 7290);
    EXPECT_NEAR(near[1]->YinM(), 5.2, 1e-9);
}

TEST(BallPossession, EventFeedTouchesGivePassesReceptionsAndSpells)
{
    TyufDataset ds;
    widenField(ds);
    ds.SetDurationInMS(12000);
    TyufTransponderData* ball = addTransponder(ds, 9, 109);
    ball->SetRole(roleBall);
    walk(*ball, 12000, [](std::int32_t) { return std::pair{90.0, 60.0}; });
    for (std::int32_t k : {1, 2, 3})
        walk(*addTransponder(ds, k, static_cast<std::uint16_t>(100 + k)), 12000,
             [k](std::int32_t) { return std::pair{10.0 + 10 * k, 5.0}; });
    TyufGame* game = ds.addGame(0, gameMatch, 1, "Drill");
    game->SetEndTimeInMS(12000);
    for (std::int32_t k : {1, 2, 3})
        game->GetTeam(0)->NewMember(k);
    const std::int32_t t = game->GetTeam(0)->ID();
    ds.AddEvent(eveGenerated, 11000, 0, 1, 0, "old", 0, 0, evkPass);
    const auto feed = [&](std::int32_t at, std::int32_t athlete, std::int32_t type) {
        ds.AddEvent(eveOpta, at, 0, athlete, 0, "feed", 0, 0, evkUnknown)->SetEventType(type);
    };
    feed(3000, 1, 1);
    feed(4500, 7, 1); // no such transponder
    feed(5000, 2, 3); // not a touch
    feed(6000, 2, 8);
    feed(7000, 0, 4); // possession ends
    feed(9000, 3, 61);
    ds.analyseOptaData(); // the null engine of the data core: nothing
    EXPECT_EQ(generated(ds).size(), 1u);
    TyufBallPossesion(*game).AnalyseOptaEvents();
    const std::int32_t none = -1;
    (void)none;
    expectEvents(ds, {
      {"[Reception]", evkReception, 0, 0, 1, 0, 20, 5, 0, 0, t}, // the first touch is received at 0
      {"[Transition H-A]", evkTransitionH2A, 0, 4000, 1, 0, 20, 5, 0, 0, t},
      {"[BP Away]", evkBPA, 0, 6000, 1, 0, 0, 0, 0, 0, t},
      {"[Pass]", evkPass, 3000, 6000, 1, 2, 20, 5, 30, 5, t},
      {"[Reception]", evkReception, 6000, 6000, 2, 1, 30, 5, 0, 0, t},
      {"[Pass]", evkPass, 6000, 6000, 2, 0, 30, 5, 0, 0, t},
      {"[Reception]", evkReception, 9000, 9000, 3, 0, 40, 5, 0, 0, t},
      {"[Pass]", evkPass, 9000, 9000, 3, 0, 40, 5, 0, 0, t},
    });
    EXPECT_EQ(ds.PlayerWithBall(100)->TPid(), 1);
    EXPECT_EQ(game->PassCount(), 0);
}

TEST(BallPossession, RefusedWhileRecordingCancelledAndRestored)
{
    RollingMatch m;
    m.ball->SetPositionSensitivity(40);
    m.ds.AddEvent(eveGenerated, 5000, 0, 1, 0, "kept", 0, 0, evkPass);
    {
        m.ds.SetRecording(true);
        TyufBallPossesion bp(*m.game);
        EXPECT_FALSE(bp.Prepare());
        bp.Analyse();
        m.ds.SetRecording(false);
        EXPECT_EQ(generated(m.ds).size(), 1u);
        EXPECT_EQ(m.ball->PositionSensitivity(), 40);
    }
    TyufBallPossesion bp(*m.game);
    ASSERT_TRUE(bp.Prepare());
    EXPECT_EQ(m.ball->PositionAlgorithm(), posWeightedAverage);
    EXPECT_EQ(m.ds.PositionSensitivity(), 10);
    std::vector<std::int64_t> progress;
    bp.Run([&](std::int64_t position, std::int64_t size) {
        progress.push_back(position);
        EXPECT_EQ(size, 1400);
        if (position >= 600)
            bp.Cancel(); // at 7 s of session time
    });
    EXPECT_TRUE(bp.Canceled());
    bp.Finish();
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress[1], 100) << "once per second of game time";
    EXPECT_EQ(progress.back(), 1400);
    EXPECT_EQ(m.ds.PlayerWithBall(2000)->TPid(), 1);
    EXPECT_EQ(m.ds.PlayerWithBall(10000), nullptr) << "the game after the cancel is not analysed";
    EXPECT_EQ(m.ball->PositionSensitivity(), 40);
    EXPECT_EQ(m.ball->PositionAlgorithm(), posLastKnown);
    EXPECT_EQ(m.ds.PositionSensitivity(), 0);
}

TEST(BallPossession, RunsOnAWorkerWhileTheMainThreadReads)
{
    RollingMatch m;
    TyufBallPossesion bp(*m.game);
    ASSERT_TRUE(bp.Prepare());
    std::atomic<bool> done{false};
    std::thread worker([&] {
        bp.Run();
        done = true;
    });
    std::int64_t reads = 0;
    while (!done) {
        TyufDatasetReadGuard g(m.ds.Lock());
        for (std::int32_t i = 0; i < m.ds.GetEventCount(); ++i)
            reads += m.ds.GetEvent(i)->TimeStart() + m.ds.GetEvent(i)->TeamID() + m.ds.GetEvent(i)->AthleteID();
        reads += m.ds.BallPossesion(2000);
        if (TyufTransponderData* p = m.ds.PlayerWithBall(2000))
            reads += p->TPid();
    }
    worker.join();
    bp.Finish();
    EXPECT_GE(reads, 0);
    EXPECT_EQ(generated(m.ds).size(), 12u);
}

} // namespace
