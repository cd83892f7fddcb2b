// Tactical figures of a group: positions per visualisation type, spread, hull and area (checked
// against qconvex), speeds, the connecting line, the uncovered area, the defense counter and the
// group's dynamic values.

#include "GroupFakes.h"
#include "model/group/PassOptions.h"
#include "shared/dyna/DynaValue.h"
#include "shared/geometry/Geometry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

using namespace yuf;
using namespace yuf::test;

namespace {

RyufCalculatedPosition at(double x, double y)
{
    RyufCalculatedPosition p;
    p.XinM = x;
    p.YinM = y;
    p.OnField = true;
    return p;
}

struct Team {
    FakeGroupDataset ds;
    TyufGroup* group = nullptr;
    explicit Team(TyufGroupType type = gtGame) { group = ds.addGroup(nullptr, type); }
    // A member standing at (x, y) m from 0 to 10 s.
    TyufTransponderData* player(std::int32_t id, double x, double y, std::int32_t role = 0)
    {
        TyufTransponderData* tp = ds.addTransponder(id, role);
        ds.stand(tp, x, y);
        group->NewMember(id);
        return tp;
    }
};

// Area of the hull of the points as qconvex computes it ("FA" computes the total area and volume,
// "FS" prints them with full precision: "2 <perimeter> <area>").
double qconvexArea(const std::vector<RyufCalculatedPosition>& points)
{
    QByteArray input = "2\n" + QByteArray::number(static_cast<int>(points.size())) + "\n";
    for (const auto& p : points)
        input += QByteArray::number(p.XinM, 'g', 17) + " " + QByteArray::number(p.YinM, 'g', 17) + "\n";
    QByteArray out;
    const int rc = runProgram("qconvex", {"FA", "FS"}, &out, input);
    EXPECT_EQ(rc, 0) << out.toStdString();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    const QList<QByteArray> fields = lines.last().simplified().split(' ');
    EXPECT_EQ(fields.size(), 3) << out.toStdString();
    return fields.size() == 3 ? fields[2].toDouble() : -1;
}

} // namespace

TEST(GroupFigures, ConvexHullCases)
{
    TyufCalculatedPositionArray three = {at(0, 0), at(5, 1), at(2, 4)};
    const auto copy = three;
    EXPECT_TRUE(FindConvexHull(three));
    EXPECT_EQ(three, copy); // not reordered, no pivot appended
    TyufCalculatedPositionArray two = {at(0, 0), at(1, 1)};
    EXPECT_FALSE(FindConvexHull(two));
    EXPECT_EQ(two.size(), 2u);

    // A square: the three other corners counter-clockwise, then the pivot (lowest Y, largest X).
    TyufCalculatedPositionArray square = {at(0, 0), at(0, 2), at(2, 2), at(2, 0)};
    EXPECT_TRUE(FindConvexHull(square));
    ASSERT_EQ(square.size(), 4u);
    EXPECT_EQ(std::pair(square[0].XinM, square[0].YinM), std::pair(2.0, 2.0));
    EXPECT_EQ(std::pair(square[1].XinM, square[1].YinM), std::pair(0.0, 2.0));
    EXPECT_EQ(std::pair(square[2].XinM, square[2].YinM), std::pair(0.0, 0.0));
    EXPECT_EQ(std::pair(square[3].XinM, square[3].YinM), std::pair(2.0, 0.0));
    EXPECT_DOUBLE_EQ(ConvexHullAreaInM2(square), 4.0);

    // A point on an edge and an inner point are removed.
    TyufCalculatedPositionArray edge = {at(0, 0), at(1, 2), at(2, 0), at(2, 2), at(0, 2), at(1, 1)};
    FindConvexHull(edge);
    EXPECT_EQ(edge.size(), 4u);
    EXPECT_DOUBLE_EQ(ConvexHullAreaInM2(edge), 4.0);
    // Two points at the same lowest Y: the one with the larger X is the pivot (last).
    TyufCalculatedPositionArray low = {at(0, -1), at(3, 5), at(4, -1), at(-2, 4)};
    FindConvexHull(low);
    EXPECT_EQ(std::pair(low.back().XinM, low.back().YinM), std::pair(4.0, -1.0));
}

TEST(GroupFigures, HullAreasMatchQconvex)
{
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> x(-52.5, 52.5), y(-34.0, 34.0);
    for (int round = 0; round < 40; ++round) {
        const int n = 4 + round * 5;
        TyufCalculatedPositionArray points;
        for (int i = 0; i < n; ++i)
            points.push_back(at(x(rng), y(rng)));
        const double expected = qconvexArea(points);
        TyufCalculatedPositionArray hull = points;
        ASSERT_TRUE(FindConvexHull(hull));
        const double area = ConvexHullAreaInM2(hull);
        EXPECT_NEAR(area, expected, 1e-9 * expected) << "points " << n;
    }

    // Through a group: members on whole millimetres, keepers left out of a team's area.
    std::uniform_int_distribution<int> mmX(-52000, 52000), mmY(-33000, 33000);
    for (int round = 0; round < 5; ++round) {
        Team team;
        TyufCalculatedPositionArray points;
        for (int id = 0; id < 22; ++id) {
            const double px = mmX(rng) / 1000.0, py = mmY(rng) / 1000.0;
            team.player(id, px, py, id == 0 ? plrGoalkeeper : 0);
            if (id != 0)
                points.push_back(at(px, py));
        }
        const double expected = qconvexArea(points);
        EXPECT_NEAR(team.group->calcGroupArea(5000), expected, 1e-9 * expected);
        EXPECT_NEAR(team.group->calcConvexHullAreaInM2(5000, true), expected, 1e-9 * expected);
        EXPECT_GT(team.group->calcConvexHullAreaInM2(5000, false), 0);
    }
}

TEST(GroupFigures, PositionsSpreadAndBox)
{
    Team team;
    team.player(1, -10, 5);
    team.player(2, 10, -5);
    team.player(3, 20, 15);
    team.player(4, -40, 0, plrGoalkeeper);

    TyufCalculatedPositionArray a;
    EXPECT_EQ(team.group->calcMemberPositions(1000, a, true), 3);
    EXPECT_EQ(team.group->calcMemberPositions(1000, a, false), 4);
    EXPECT_EQ(team.group->IndexMemberPositions(1000, a, true), 3);

    const auto centre = team.group->calcPosition(1000, grpTeam);
    EXPECT_TRUE(centre.OnField);
    EXPECT_NEAR(centre.XinM, 20.0 / 3, 1e-12);
    EXPECT_NEAR(centre.YinM, 5.0, 1e-12);
    EXPECT_NEAR(team.group->calcPosition(1000, grpHorAvgLine).YinM, 5.0, 1e-12);
    EXPECT_EQ(team.group->calcPosition(1000, grpHorAvgLine).XinM, 0);
    EXPECT_DOUBLE_EQ(team.group->calcPosition(1000, grpLeftLine).XinM, -10);
    EXPECT_DOUBLE_EQ(team.group->calcPosition(1000, grpRightLine).XinM, 20);
    // The offside line counts the keeper: second in X order (ascending without a direction).
    EXPECT_DOUBLE_EQ(team.group->calcPosition(1000, grpOffSideLine).XinM, -10);
    team.group->SetPlayDirection(pldRightToLeft);
    EXPECT_DOUBLE_EQ(team.group->calcPosition(1000, grpOffSideLine).XinM, 10);
    EXPECT_DOUBLE_EQ(team.group->IndexPosition(1000, grpRightLine, false).XinM, 20);

    EXPECT_DOUBLE_EQ(team.group->calcGroupLength(1000), 30);
    EXPECT_DOUBLE_EQ(team.group->calcGroupWidth(1000), 20);
    EXPECT_DOUBLE_EQ(team.group->calcLengthPerWidthRatio(1000), 1.5);
    EXPECT_EQ(team.group->calcPerimeter(1000), 0);
    const auto centroid = team.group->calcCentroid(1000);
    EXPECT_NEAR(centroid.XinM, 20.0 / 3, 1e-12);

    RyufCalculatedPosition c;
    const double avg = team.group->calcAverageDistanceFromCenterInM(1000, c);
    double expected = 0;
    for (auto p : {at(-10, 5), at(10, -5), at(20, 15)})
        expected += DistanceBetweenPos(p, c);
    EXPECT_NEAR(avg, expected / 3, 1e-12);

    RyufCalculatedPosition lt, rb;
    lt.ZinM = 7;
    team.group->calcEnclosingBox(1000, lt, rb, false);
    EXPECT_EQ(std::tuple(lt.XinM, lt.YinM, rb.XinM, rb.YinM), std::tuple(-40.0, 15.0, 20.0, -5.0));
    EXPECT_EQ(lt.ZinM, 7); // only X and Y are written

    // One valid member: length, width and ratio 0; centroid there; offside X 0 but valid.
    Team one;
    one.player(1, 3, 4);
    EXPECT_EQ(one.group->calcGroupLength(1000), 0);
    EXPECT_EQ(one.group->calcGroupWidth(1000), 0);
    EXPECT_EQ(one.group->calcLengthPerWidthRatio(1000), 0);
    EXPECT_EQ(one.group->calcAverageDistanceFromCenterInM(1000), 0);
    EXPECT_EQ(one.group->calcCentroid(1000).XinM, 3);
    const auto offside = one.group->calcPosition(1000, grpOffSideLine);
    EXPECT_TRUE(offside.OnField);
    EXPECT_EQ(offside.XinM, 0);
    // No member: an invalid box as initialised.
    Team none;
    none.group->calcEnclosingBox(1000, lt, rb, true);
    EXPECT_EQ(std::tuple(lt.XinM, lt.YinM, rb.XinM, rb.YinM), std::tuple(55.0, -37.0, -55.0, 37.0));
    EXPECT_FALSE(none.group->calcPosition(1000, grpTeam).OnField);
}

TEST(GroupFigures, ConnectingLineSortsOnTheLongerExtent)
{
    Team wide;
    wide.player(1, 30, 1);
    wide.player(2, -30, 10);
    wide.player(3, 1, 5);
    wide.player(4, 0, 5);  // on the halfway line: a valid position like any other
    wide.player(5, 80, 5); // outside the measurement area
    TyufCalculatedPositionArray a;
    wide.group->calcLinePositions(1000, a);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(std::vector<double>({a[0].XinM, a[1].XinM, a[2].XinM, a[3].XinM}), std::vector<double>({-30, 0, 1, 30}));
    Team tall;
    tall.player(1, 1, 20);
    tall.player(2, 10, -10);
    tall.player(3, 5, 1);
    tall.group->calcLinePositions(1000, a);
    EXPECT_EQ(std::vector<double>({a[0].YinM, a[1].YinM, a[2].YinM}), std::vector<double>({-10, 1, 20}));
}

TEST(GroupFigures, Speeds)
{
    Team team;
    team.ds.positionAlgorithm = posLastKnown; // a position also at the last sample
    // Two players walking along X at 2 m/s for 10 s.
    for (int id : {1, 2}) {
        TyufTransponderData* tp = team.ds.addTransponder(id);
        team.ds.track(tp, 0, 10000, [id](std::int32_t t) { return std::pair{t * 2, id * 1000}; });
        team.group->NewMember(id);
    }
    EXPECT_NEAR(team.group->calcSpeed(5000, 1000), 2.0, 1e-9);
    EXPECT_EQ(team.group->calcSpeed(5000, 20000), 0); // interval longer than the data
    EXPECT_NEAR(team.group->calcSpeed(9900, 1000), 2.0, 1e-9); // window ends at the last sample
    team.ds.speedFrameInterval = 0;
    EXPECT_NEAR(team.group->indexCentroidSpeed(5000, 1000, true), 2.0, 1e-9);

    // At t = 5050 with 1000 ms the index positions at 4500 and 5500 are compared: a player who
    // stands still until 5400 and then jumps shows the jump.
    Team jump;
    TyufTransponderData* tp = jump.ds.addTransponder(1);
    jump.ds.track(tp, 0, 10000, [](std::int32_t t) { return std::pair{t < 5500 ? 0 + 1000 : 3000, 1000}; });
    jump.group->NewMember(1);
    jump.ds.speedFrameInterval = 0;
    EXPECT_NEAR(jump.group->indexCentroidSpeed(5050, 1000, true), 2.0, 1e-9);
    EXPECT_NEAR(jump.group->indexCentroidSpeed(3050, 1000, true), 0.0, 1e-9);
}

TEST(GroupFigures, UncoveredArea)
{
    struct Case {
        double x2;
        std::vector<std::pair<double, double>> polygon;
    };
    const double t30 = 0.577350269;
    const std::vector<Case> cases = {
        {-20, {{-30, 0}, {-30 + 34 * t30, 34}, {-30, 34}, {-30, 0}, {-30 + 34 * t30, -34}, {-30, -34}, {-30, 0}}},
        {-28,
         {{-30, 0}, {-26.113248655, 6.732050808}, {-28, 10}, {-28 + 24 * t30, 34}, {-30, 34}, {-30, 0},
          {-30 + 34 * t30, -34}, {-30, -34}, {-30, 0}}},
    };
    EXPECT_NEAR(-30 + 34 * t30, -10.370090854, 1e-9);
    EXPECT_NEAR(-28 + 24 * t30, -14.143593544, 1e-9);
    for (const Case& c : cases) {
        Team team;
        team.ds.ownField.FieldBox() = RyufFieldBox{{-52500, 34000}, {52500, -34000}};
        team.group->SetPlayDirection(pldLeftToRight);
        team.player(1, -30, 0);
        team.player(2, c.x2, 10);
        team.player(3, -20, -10);
        team.player(4, -50, 0, plrGoalkeeper); // keepers never count
        TyufCalculatedPositionArray a;
        const double k = team.group->calcUncoveredArea(1000, a);
        ASSERT_EQ(k, static_cast<double>(c.polygon.size()));
        ASSERT_EQ(a.size(), c.polygon.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].XinM, c.polygon[i].first, 1e-9) << i;
            EXPECT_NEAR(a[i].YinM, c.polygon[i].second, 1e-9) << i;
        }
    }
    // Two valid non-keepers: 0 and the array as it was.
    Team two;
    two.player(1, -30, 0);
    two.player(2, -20, 10);
    TyufCalculatedPositionArray a = {at(1, 1)};
    EXPECT_EQ(two.group->calcUncoveredArea(1000, a), 0);
    EXPECT_EQ(a.size(), 1u);
}

TEST(GroupFigures, DefenseCounter)
{
    FakeGroupDataset ds;
    FakeGame* game = ds.addGame(0, 10000);
    TyufGroup* own = ds.addGroup(game, gtGame);
    TyufGroup* opp = ds.addGroup(game, gtGame);
    game->teams = {own, opp};
    own->SetPlayDirection(pldLeftToRight);
    auto place = [&](TyufGroup* g, int id, double x, std::int32_t role = 0) {
        TyufTransponderData* tp = ds.addTransponder(id, role);
        ds.stand(tp, x, 1);
        g->NewMember(id);
    };
    place(opp, 10, -40); // the opponent nearest to our goal
    place(own, 1, -30);
    place(own, 2, -20);
    place(opp, 11, -10);
    place(opp, 12, -5);
    place(own, 3, 0);
    place(own, 4, -50, plrGoalkeeper); // keepers left out
    TyufCalculatedPositionArray a;
    // Order: opp(-40) c=-2, own(-30) -1, own(-20) 0, opp(-10) -1, opp(-5) -2, own(0) -1.
    EXPECT_EQ(own->calcDefenseCounter(1000, a, 100), -2 - 1 - 1 - 2 - 1);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].SpikeLow, 1);
    EXPECT_EQ(a[0].SpikeHigh, -2);
    EXPECT_EQ(std::vector<std::int32_t>({a[1].SpikeHigh, a[2].SpikeHigh, a[3].SpikeHigh}),
              std::vector<std::int32_t>({-1, 0, -1}));
    // Cut to the first three entries.
    EXPECT_EQ(own->calcDefenseCounter(1000, a, 3), -2 - 1);
    EXPECT_EQ(a.size(), 3u);
    // Without an opponent: emptied, 0.
    game->teams = {own};
    EXPECT_EQ(own->calcDefenseCounter(1000, a, 100), 0);
    EXPECT_TRUE(a.empty());
}

TEST(GroupFigures, DynamicValues)
{
    TyufDynaValueCollection defs;
    auto def = [&](TyufDynaValueType type, TyufDynaValueUnitType unit) {
        return defs.add(type, {dvscopeGraphs}, "c", "s", "l", dvatNone, unit, "cap", {dvotGroup});
    };
    Team team(gtGroup);
    team.player(1, -10, 5);
    team.player(2, 10, -5);
    TyufGroup& g = *team.group;
    team.ds.firstSampleTick = 4000000000u;
    EXPECT_TRUE(g.calcDynamicValue(nullptr, 0, 0, 0, 0).isNull());
    EXPECT_EQ(g.calcDynamicValue(def(dvRelativeTimestamp, dvutTimestamp), 0, 4000, 5000, 0), Variant(-1000));
    EXPECT_EQ(g.calcDynamicValue(def(dvJEPTimestamp, dvutTimestamp), 0, 300000000, 0, 0),
              Variant(static_cast<long long>((4000000000ull + 300000000ull) & 0xFFFFFFFFull)));
    EXPECT_EQ(g.calcDynamicValue(def(dvGroupLength, dvutDistance), distInCentimers, 1000, 0, 0), Variant(2000.0));
    EXPECT_EQ(g.calcDynamicValue(def(dvGroupPerimeter, dvutDistance), 0, 1000, 0, 0), Variant(0.0));
    EXPECT_EQ(g.calcDynamicValue(def(dvGroupName, dvutNone), 0, 1000, 0, 0), Variant(QString("New group")));
    EXPECT_TRUE(g.calcDynamicValue(def(dvAthleteName, dvutNone), 0, 1000, 0, 0).isNull());
    team.ds.markers = {{1000, 0, "A", "text A"}, {3000, 0, "B", "text B"}, {3000, 0, "C", "text C"}};
    const auto* marker = def(dvLastMarkerName, dvutNone);
    EXPECT_EQ(g.calcDynamicValue(marker, 0, 3000, 0, 0), Variant(QString("A")));
    EXPECT_EQ(g.calcDynamicValue(marker, 0, 3001, 0, 0), Variant(QString("B")));
    EXPECT_EQ(g.calcDynamicValue(marker, 0, 500, 0, 0), Variant(QString()));
    team.ds.possessionTeam = g.ID();
    EXPECT_EQ(g.calcDynamicValue(def(dvGameTeamInPossession, dvutInteger), 0, 0, 0, 0), Variant(1));
    EXPECT_EQ(g.calcDynamicValue(def(dvGameBallAlive, dvutInteger), 0, 0, 0, 0), Variant(-1));
    EXPECT_TRUE(g.calcDynamicValue(def(dvGamePlayerBallPossession, dvutInteger), 0, 0, 0, 0).isNull());

    // A group speed above 100 m/s is no value.
    Team fast(gtGroup);
    TyufTransponderData* tp = fast.ds.addTransponder(1);
    fast.ds.track(tp, 0, 5000, [](std::int32_t t) { return std::pair{t < 2500 ? -50000 : 50000, 0}; });
    fast.group->NewMember(1);
    fast.ds.speedFrameInterval = 500;
    const auto* speed = def(dvSpeed, dvutSpeed);
    EXPECT_TRUE(fast.group->calcDynamicValue(speed, 0, 2500, 0, 0).isNull());
    EXPECT_EQ(fast.group->calcDynamicValue(speed, 0, 1000, 0, 0), Variant(0.0));
}
