// Pass options, closest opponent, and a transponder's current team and team id.

#include "GroupFakes.h"
#include "model/group/PassOptions.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

struct Pitch {
    FakeGroupDataset ds;
    FakeGame* game = nullptr;
    TyufGroup* home = nullptr;
    TyufGroup* away = nullptr;
    TyufTransponderData* passer = nullptr;
    std::int32_t nextId = 1;
    static constexpr std::int32_t T = 5000;

    Pitch()
    {
        ds.ownField.FieldBox() = RyufFieldBox{{-52500, 34000}, {52500, -34000}};
        ds.ownField.RecalculatePenaltyArea();
        game = ds.addGame(0, 10000);
        home = ds.addGroup(game, gtGame);
        away = ds.addGroup(game, gtGame);
        game->teams = {home, away};
        home->SetPlayDirection(pldLeftToRight);
        passer = add(home, 0, 0);
    }
    // Positions relative to the passer's place (no coordinate lands exactly on an axis, which
    // counts as off the field).
    static constexpr double OX = -20.5, OY = 3.5;
    TyufTransponderData* add(TyufGroup* team, double x, double y, std::int32_t role = 0)
    {
        TyufTransponderData* tp = ds.addTransponder(nextId++, role);
        ds.stand(tp, OX + x, OY + y);
        team->NewMember(tp->TPid());
        return tp;
    }
    std::vector<std::int32_t> options(TyufTransponderData* who = nullptr)
    {
        TyufTransponderIdSet set;
        TyufGroup* team = nullptr;
        const std::int32_t n = calcPassOptions(who ? *who : *passer, T, set, team);
        std::vector<std::int32_t> ids;
        for (std::int32_t id = 0; id < 100; ++id)
            if (set.contains(id))
                ids.push_back(id);
        EXPECT_EQ(n, static_cast<std::int32_t>(ids.size()));
        if (n >= 0) {
            EXPECT_EQ(team, home);
        }
        return ids;
    }
};

} // namespace

TEST(PassOptions, NoRunningMatch)
{
    FakeGroupDataset ds;
    TyufTransponderData* tp = ds.addTransponder(1);
    TyufTransponderIdSet set;
    set.include(5);
    EXPECT_EQ(calcPassOptions(*tp, 1000, set), -1);
    EXPECT_TRUE(set.empty());

    Pitch p;
    p.game->teams = {p.home}; // only the player's own team
    TyufGroup* untouched = reinterpret_cast<TyufGroup*>(0x1);
    EXPECT_EQ(calcPassOptions(*p.passer, Pitch::T, set, untouched), -1);
    EXPECT_EQ(untouched, reinterpret_cast<TyufGroup*>(0x1));
    EXPECT_EQ(calcPassOptions(*p.passer, 20000, set), -1); // after the game
    EXPECT_FALSE(calcDistanceClosestOpponent(*p.passer, Pitch::T).OnField);
}

TEST(PassOptions, DistanceAndDirection)
{
    Pitch p;
    // The passer ran 3 m along +X in the last second.
    p.ds.transponders.front()->clearSamples();
    p.ds.track(p.passer, 0, 10000, [](std::int32_t t) {
        const std::int32_t x = t < 4000 ? -3000 : (t < 5000 ? -3000 + (t - 4000) * 3 : 0);
        return std::pair{x - 20500, 3500};
    });
    TyufTransponderData* close = p.add(p.home, 0.8, 0);
    TyufTransponderData* behind4 = p.add(p.home, -4, 0);
    TyufTransponderData* behind10 = p.add(p.home, -10, 0);
    TyufTransponderData* ahead = p.add(p.home, 10, 3);
    p.add(p.home, 5, 5, plrGoalkeeper);
    const auto ids = p.options();
    EXPECT_EQ(ids, (std::vector<std::int32_t>{behind4->TPid(), ahead->TPid()}));
    (void)close;
    (void)behind10;
}

TEST(PassOptions, PenaltyAreaMarking)
{
    // A striker in the attacked penalty area is marked by an opponent within 2 m, whatever the
    // pass line; the same opponent off the line 2.5 m away leaves him open.
    for (const auto& [gap, open] : {std::pair{1.5, false}, std::pair{2.5, true}}) {
        Pitch p;
        TyufTransponderData* striker = p.add(p.home, 45 - Pitch::OX, 1 - Pitch::OY);
        p.add(p.away, 45 - Pitch::OX, 1 + gap - Pitch::OY);
        EXPECT_EQ(p.options(), open ? std::vector<std::int32_t>{striker->TPid()} : std::vector<std::int32_t>{})
            << gap;
    }
}

TEST(PassOptions, OpponentsOnThePassLine)
{
    {
        Pitch p; // an opponent standing exactly on the middle of a diagonal 20 m pass
        TyufTransponderData* mate = p.add(p.home, 12, 16);
        p.add(p.away, 6, 8);
        EXPECT_TRUE(p.options().empty());
        (void)mate;
    }
    {
        Pitch p; // the same opponent 8 m off the line cannot reach it in time
        TyufTransponderData* mate = p.add(p.home, 12, 16);
        p.add(p.away, 6 + 6.4, 8 - 4.8);
        EXPECT_EQ(p.options(), std::vector<std::int32_t>{mate->TPid()});
    }
    {
        Pitch p; // equal Y: no foot point between passer and receiver
        TyufTransponderData* mate = p.add(p.home, 10, 0);
        p.add(p.away, 5, 0.5);
        EXPECT_EQ(p.options(), std::vector<std::int32_t>{mate->TPid()});
    }
    {
        Pitch p; // an offside team-mate is never an option
        p.add(p.away, 10, 8);
        p.add(p.away, 20, -8);
        TyufTransponderData* onside = p.add(p.home, 8, 2);
        p.add(p.home, 15, 2); // beyond the second-last opponent (x = 10)
        EXPECT_EQ(p.options(), std::vector<std::int32_t>{onside->TPid()});
    }
}

TEST(PassOptions, ClosestOpponent)
{
    Pitch p;
    p.add(p.away, 7, 0);
    TyufTransponderData* near = p.add(p.away, 0, 3.2004);
    const RyufCalculatedPosition c = calcDistanceClosestOpponent(*p.passer, Pitch::T);
    EXPECT_TRUE(c.OnField);
    EXPECT_EQ(c.TransponderID, near->TPid());
    EXPECT_EQ(c.SpikeLow, 3200);
}

TEST(PassOptions, CurrentTeamAndTeamID)
{
    Pitch p;
    TyufTransponderData* keeper = p.add(p.away, 40, 0, plrGoalkeeper);
    TyufTransponderData* awayPlayer = p.add(p.away, 30, 0);
    TyufTransponderData* ball = p.ds.addTransponder(90);
    ball->SetRole(roleBall);
    TyufTransponderData* referee = p.ds.addTransponder(91);
    referee->SetRole(roleReferee);
    TyufTransponderData* outsider = p.ds.addTransponder(92);
    EXPECT_EQ(GetTeamID(*p.passer, 1000), 0);
    EXPECT_EQ(GetTeamID(*awayPlayer, 1000), 1);
    EXPECT_EQ(GetTeamID(*keeper, 1000), 4);
    EXPECT_EQ(GetTeamID(*ball, 1000), -1);
    EXPECT_EQ(GetTeamID(*referee, 1000), 2);
    EXPECT_EQ(GetTeamID(*outsider, 1000), -2);
    EXPECT_EQ(GetTeamID(*p.passer, 20000), -2);
    EXPECT_EQ(getCurrentTeam(*awayPlayer, 10000), p.away);
    EXPECT_EQ(getCurrentTeam(*awayPlayer, 10001), nullptr);
    EXPECT_EQ(getCurrentTeam(*outsider, 1000), nullptr);
}

TEST(PassOptions, OffsideSetOfTheDataset)
{
    Pitch p; // positions relative to (-20.5, 3.5); home attacks towards +X
    p.add(p.away, 10, 8);
    p.add(p.away, 20, -8, plrGoalkeeper); // keepers count
    TyufTransponderData* beyondLine = p.add(p.home, 15, 2);
    TyufTransponderData* beyondBall = p.add(p.home, 25, 2);
    auto ids = [](const TyufTransponderIdSet& set) {
        std::vector<std::int32_t> v;
        for (std::int32_t id = 0; id < 100; ++id)
            if (set.contains(id))
                v.push_back(id);
        return v;
    };
    EXPECT_EQ(ids(OffsideSet(Pitch::T, p.home, p.away, nullptr)),
              (std::vector<std::int32_t>{beyondLine->TPid(), beyondBall->TPid()}));
    TyufTransponderData* ball = p.ds.addTransponder(60);
    p.ds.stand(ball, Pitch::OX + 22, Pitch::OY);
    EXPECT_EQ(ids(OffsideSet(Pitch::T, p.home, p.away, ball)), std::vector<std::int32_t>{beyondBall->TPid()});
    p.home->SetPlayDirection(pldNone);
    EXPECT_TRUE(OffsideSet(Pitch::T, p.home, p.away, nullptr).empty());
}
