// Dynamic values of a transponder: the dispatch table over every quantity, empty versus 0, unit
// conversion, and the quantities that read teams, groups and the ball.

#include "GroupFakes.h"
#include "model/group/TransponderDynamicValues.h"

#include <gtest/gtest.h>

#include <set>

using namespace yuf;
using namespace yuf::test;

namespace {

struct Session {
    FakeGroupDataset ds;
    TyufDynaValueCollection defs;
    TyufTransponderData* tp = nullptr;

    Session()
    {
        tp = ds.addTransponder(4);
        tp->SetAthleteName("Ann");
        tp->SetVestID("V4");
        tp->SetShirtNumber(10);
        // Walking along X at 2 m/s for 10 s, at Y = 5 m.
        ds.track(tp, 0, 10000, [](std::int32_t t) { return std::pair{-20000 + t * 2, 5000}; });
    }
    const TyufDynaValueDef* def(TyufDynaValueType type, TyufDynaValueUnitType unit = dvutNone)
    {
        return defs.add(type, {dvscopeGraphs}, "c", "s", "l", dvatNone, unit, "cap", {dvotTransponder});
    }
    Variant value(TyufDynaValueType type, std::int32_t t, TyufDynaValueUnitType unitType = dvutNone, int unit = 0,
                  std::int32_t rangeStart = 0, std::int32_t argument = 0, TyufTransponderData* who = nullptr)
    {
        return calcDynamicValue(who ? *who : *tp, def(type, unitType), unit, t, rangeStart, 0, argument);
    }
};

// The quantities a transponder computes, as the table of the quantities lists them.
const std::set<int> cListed = {
    1, 2, 3, 4, 10, 11, 12, 13, 15, 18, 19, 20, 21, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
    45, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 72, 73, 80, 81, 82, 83, 84, 85, 86, 87,
    88, 89, 90, 91, 130, 131, 132, 133, 134, 135, 136, 137, 141, 142, 143, 151, 152, 153, 161, 162, 163, 164};

} // namespace

TEST(TransponderDynamicValues, DispatchTableCoversEveryListedQuantity)
{
    Session s;
    s.ds.timestamp = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    // Values that may be empty here: no running track, no other transponder or group with the
    // argument's id, no heart-rate samples, no home or visitor players.
    const std::set<int> mayBeEmpty = {21, 41, 42, 50, 51, 56, 72, 73};
    for (int k = 0; k < cDynaValueSlots; ++k) {
        SCOPED_TRACE(k);
        const auto type = static_cast<TyufDynaValueType>(k);
        const bool listed = cListed.count(k) > 0;
        EXPECT_EQ(TransponderComputesDynamicValue(type), listed);
        const Variant v = s.value(type, 5000, dvutNone, 0, 1000, 0);
        if (!listed) {
            EXPECT_TRUE(v.isNull());
        } else if (!mayBeEmpty.count(k)) {
            EXPECT_FALSE(v.isNull());
        }
    }
    EXPECT_TRUE(calcDynamicValue(*s.tp, nullptr, 0, 0, 0, 0, 0).isNull());
}

TEST(TransponderDynamicValues, EmptyVersusZero)
{
    Session s;
    // No position at 20 s: X is empty, Z is 0 (converted).
    EXPECT_TRUE(s.value(dvAbsoluteXPosition, 20000, dvutCoordinate).isNull());
    EXPECT_EQ(s.value(dvAbsoluteZPosition, 20000, dvutCoordinate), Variant(0.0));
    EXPECT_EQ(s.value(dvAbsoluteXPosition, 5000, dvutCoordinate), Variant(-10.0));
    // No heart-rate samples: empty, not 0; the index speed without a computed index is 0.
    EXPECT_TRUE(s.value(dvHeartbeat, 5000).isNull());
    EXPECT_TRUE(s.value(dvHeartbeatUnfiltered, 5000).isNull());
    EXPECT_TRUE(s.value(dvHeartbeatRelative, 5000).isNull());
    EXPECT_EQ(s.value(dvSpeed, 5000), Variant(0.0));
    // A stored maximum of 0 leaves the relative values empty.
    EXPECT_FALSE(s.value(dvSpeedRelative, 5000).isNull());
    s.tp->SetAthleteMaxSpeed(0);
    EXPECT_TRUE(s.value(dvSpeedRelative, 5000).isNull());
    s.tp->SetAthleteMaxHeartbeat(0);
    EXPECT_EQ(s.tp->StoredAthleteMaxHeartbeat(), 0);
    // Arguments out of their range.
    EXPECT_TRUE(s.value(dvBMLQ, 5000, dvutNone, 0, 0, 16).isNull());
    EXPECT_FALSE(s.value(dvBMLQ, 5000, dvutNone, 0, 0, 5).isNull());
    EXPECT_TRUE(s.value(dvDistanceWithTransponder, 5000, dvutDistance, 0, 0, 77).isNull());
    EXPECT_TRUE(s.value(dvDistanceWithGroup, 5000, dvutDistance, 0, 0, 77).isNull());
    EXPECT_EQ(s.value(dvRelativeTimestamp, 4000, dvutTimestamp, 0, 5000), Variant(-1000));

    EXPECT_EQ(BMLQChannels(0), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(BMLQChannels(1), std::vector<std::int32_t>{0});
    EXPECT_EQ(BMLQChannels(4), (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_EQ(BMLQChannels(5), std::vector<std::int32_t>{3});
    EXPECT_EQ(BMLQChannels(15), std::vector<std::int32_t>{11});
    EXPECT_TRUE(BMLQChannels(-1).empty());

    // The last marker strictly before t (the first in the list among equal times); empty text
    // when there is none.
    s.ds.markers = {{1000, 0, "A", "text A"}, {3000, 0, "B", "text B"}, {3000, 0, "C", "text C"}};
    EXPECT_EQ(s.value(dvLastMarkerName, 2000), Variant(QString("text A")));
    EXPECT_EQ(s.value(dvLastMarkerName, 3000), Variant(QString("text A")));
    EXPECT_EQ(s.value(dvLastMarkerName, 3001), Variant(QString("text B")));
    EXPECT_EQ(s.value(dvLastMarkerName, 1000), Variant(QString()));
}

TEST(TransponderDynamicValues, UnitConversion)
{
    Session s;
    EXPECT_EQ(s.value(dvAbsoluteYPosition, 5000, dvutCoordinate, coordInCentimers), Variant(500.0));
    EXPECT_EQ(s.value(dvAbsoluteXPosition, 5000, dvutCoordinate, coordInMillimeters), Variant(-10000.0));
    EXPECT_EQ(s.value(dvAbsoluteXPosition, 5000, dvutCoordinate, coordInKilometers), Variant(-0.01));
    EXPECT_EQ(s.value(dvDistanceCumulativeRAW, 5000, dvutDistance, distInMeters, 1000), Variant(0.0));
    const Variant kmh = s.value(dvSpeedRelative, 5000, dvutPercentage);
    ASSERT_TRUE(kmh.isNumber());
    EXPECT_EQ(kmh, Variant(std::round(s.tp->calcSpeed(5000, 0) * 100 / 7.0 * 10) / 10));
    s.ds.firstSampleTick = 0xFFFFFF00u;
    EXPECT_EQ(s.value(dvJEPTimestamp, 0x200, dvutTimestamp), Variant(0x100LL));
    s.ds.timestamp = QDateTime(QDate(1899, 12, 31), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(s.value(dvDatetime, 12 * 3600 * 1000, dvutDateTime), Variant(1.5));
    EXPECT_EQ(s.value(dvAthleteName, 0), Variant(QString("Ann")));
    EXPECT_EQ(s.value(dvAthleteID, 0), Variant(QString("V4")));
    EXPECT_EQ(s.value(dvAthleteShirtNumber, 0, dvutInteger), Variant(10));
    EXPECT_EQ(s.value(dvAthleteMaxHeartbeat, 0, dvutHeartbeat), Variant(220));
}

TEST(TransponderDynamicValues, TeamsGroupsAndTheBall)
{
    Session s;
    FakeGame* game = s.ds.addGame(0, 10000);
    TyufGroup* home = s.ds.addGroup(game, gtGame);
    TyufGroup* away = s.ds.addGroup(game, gtGame);
    game->teams = {home, away};
    home->setGroupName("Home");
    home->SetPlayDirection(pldLeftToRight);
    home->NewMember(4);
    TyufTransponderData* mate = s.ds.addTransponder(6);
    s.ds.stand(mate, -5, 5);
    mate->SetRole(rolePlayerHome);
    home->NewMember(6);
    TyufTransponderData* rival = s.ds.addTransponder(8, plrGoalkeeper);
    s.ds.stand(rival, 45, -5);
    rival->SetRole(rolePlayerVisitor);
    away->NewMember(8);
    TyufTransponderData* striker = s.ds.addTransponder(9);
    s.ds.stand(striker, 40, -5);
    striker->SetRole(rolePlayerVisitor);
    away->NewMember(9);

    EXPECT_EQ(s.value(dvGroupName, 5000), Variant(QString("Home")));
    EXPECT_EQ(s.value(dvGroupName, 20000), Variant(QString()));
    EXPECT_EQ(s.value(dvTeamID, 5000, dvutInteger), Variant(0));
    EXPECT_EQ(s.value(dvTeamID, 5000, dvutInteger, 0, 0, 0, rival), Variant(4));
    EXPECT_EQ(s.value(dvAthleteRoleID, 0, dvutInteger, 0, 0, 0, rival), Variant(static_cast<int>(rolePlayerVisitor)));

    // Player 4 stands at (-10, 5) at 5 s.
    EXPECT_EQ(s.value(dvDistanceWithTransponder, 5000, dvutDistance, 0, 0, 6), Variant(5.0));
    EXPECT_EQ(s.value(dvDistanceWithGroup, 5000, dvutDistance, 0, 0, away->ID()), Variant(std::round(std::hypot(50.0, 10.0) * 1000) / 1000));
    EXPECT_EQ(s.value(dvDistanceToClosestHome, 5000, dvutDistance), Variant(5.0));
    EXPECT_EQ(s.value(dvDistanceToClosestVisitor, 5000, dvutDistance), Variant(std::round(std::hypot(50.0, 10.0) * 1000) / 1000));

    // Nobody has the ball: 0; player 6 has it and passes to 4.
    EXPECT_EQ(s.value(dvPlayerBallPossession, 5000, dvutInteger), Variant(0));
    EXPECT_EQ(s.value(dvPlayerPassoption, 5000, dvutInteger), Variant(0));
    s.ds.playerWithBall = [mate](std::int32_t) { return mate; };
    EXPECT_EQ(s.value(dvPlayerBallPossession, 5000, dvutInteger, 0, 0, 0, mate), Variant(1));
    EXPECT_EQ(s.value(dvPlayerBallPossession, 5000, dvutInteger), Variant(0));
    EXPECT_EQ(s.value(dvPlayerPassoption, 5000, dvutInteger), Variant(1));
    EXPECT_EQ(s.value(dvPlayerPassoption, 5000, dvutInteger, 0, 0, 0, mate), Variant(0)); // the passer himself

    // The game's view of the same frame: the passer's options as text.
    TyufDynaValueCollection defs;
    const auto* options = defs.add(dvGamePlayersPassoption, {dvscopeGraphs}, "c", "s", "l", dvatNone, dvutNone, "cap",
                                   {dvotGroup});
    // Options are listed up to the dataset's transponder count - 1 (4 transponders: none).
    EXPECT_EQ(home->calcDynamicValue(options, 0, 5000, 0, 0), Variant(QString("")));
    s.ds.addTransponder(30);
    EXPECT_EQ(home->calcDynamicValue(options, 0, 5000, 0, 0), Variant(QString("4")));
    const auto* possession = defs.add(dvGamePlayerBallPossession, {dvscopeGraphs}, "c", "s", "l", dvatNone, dvutInteger,
                                      "cap", {dvotGroup});
    EXPECT_EQ(home->calcDynamicValue(possession, 0, 5000, 0, 0), Variant(6));
}
