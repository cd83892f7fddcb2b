/*
 * Pins down the results of the plane geometry functions for two kinds of position: floating-point
 * metres and whole millimetres. The two small builders P and R make these positions, and the
 * overloads for each kind are checked side by side where they differ. Much of the checking
 * concerns degenerate input, where the answer depends on the function: some return 0, -1 or NaN,
 * others raise. Callers depend on these differences, so they can't be unified without looking at
 * the callers.
 */
#include "shared/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

namespace {

// Positions in metres are marked as on the field, which the centre point test below expects to
// find in its result too.
RyufCalculatedPosition P(double x, double y, double z = 0)
{
    RyufCalculatedPosition p;
    p.XinM = x;
    p.YinM = y;
    p.ZinM = z;
    p.OnField = true;
    return p;
}

RyufPositionRec R(std::int32_t x, std::int32_t y)
{
    RyufPositionRec p;
    p.XinMM = x;
    p.YinMM = y;
    return p;
}

double rad(double deg) { return deg * cPi / 180.0; }

} // namespace

TEST(Geometry, RoundedAngleSnapsNearQuarterTurns)
{
    // Where unchanged is true, the angle must come back as it went in and the expected field is
    // ignored.
    struct Case { double deg; double expected; bool unchanged; };
    // The snapping window is not symmetric: 84.6 is 5.4 degrees below a quarter turn and snaps,
    // while 4.6 degrees above one does not. Snapped results land in the range from 0 up to a full
    // turn, so -90 becomes three quarters and 450 one quarter.
    for (const Case& c : {Case{4.4, 0, false}, Case{4.6, 0, true}, Case{355, 0, false}, Case{354.4, 0, true},
                          Case{94.4, cPiHalf, false}, Case{95, 0, true}, Case{84.6, cPiHalf, false},
                          Case{180, cPi, false}, Case{270, c3PiHalf, false}, Case{-90, c3PiHalf, false},
                          Case{-2, 0, false}, Case{450, cPiHalf, false}, Case{45, 0, true}}) {
        const double a = rad(c.deg);
        EXPECT_DOUBLE_EQ(RoundedAngle(a), c.unchanged ? a : c.expected) << c.deg;
    }
    EXPECT_THROW(RoundedAngle(std::nan("")), EyufMathError);
}

TEST(Geometry, AnglesOfLines)
{
    // Downward gives three quarters of a turn, not minus one quarter: these angles count from 0 up
    // to a full turn.
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(P(0, 0), P(0, -1)), c3PiHalf);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(P(0, 0), P(-1, 0)), cPi);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(P(0, 0), P(1, 1)), cPi / 4);
    EXPECT_EQ(AngleOfLineBetweenPoints(P(3, 4), P(3, 4)), 0.0);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(R(0, 0), R(0, -1000)), c3PiHalf);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(R(0, 0), R(-1000, 0)), cPi);
    // For coinciding points the millimetre overload answers -1, a value outside its angle range,
    // whereas the metre overload above answers 0.
    EXPECT_EQ(AngleOfLineBetweenPoints(R(5, 5), R(5, 5)), -1.0);
    // Far beyond single precision: the ratio is held within [-1, 1].
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPoints(R(-2000000000, 0), R(2000000001, 0)), 0.0);

    // Here angles are signed, and playing right to left turns them by half a turn: straight down
    // is -cPiHalf one way and +cPiHalf the other.
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPointsInPlayDirection(0, 0, 1, 0, pldLeftToRight), 0.0);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPointsInPlayDirection(0, 0, 1, 0, pldRightToLeft), cPi);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPointsInPlayDirection(0, 0, 0, -1, pldLeftToRight), -cPiHalf);
    EXPECT_DOUBLE_EQ(AngleOfLineBetweenPointsInPlayDirection(0, 0, 0, -1, pldRightToLeft), cPiHalf);
    EXPECT_EQ(AngleOfLineBetweenPointsInPlayDirection(1, 1, 1, 1, pldLeftToRight), 0.0);

    // The difference is second minus first, taken the short way round: 6.2 - 0.1 = 6.1 is more
    // than half a turn, so a full turn is subtracted, leaving about -0.183.
    EXPECT_NEAR(AngleDifferenceRad(0.1, 6.2), 6.1 - c2Pi, 1e-12);
    EXPECT_NEAR(AngleDifferenceRad(6.2, 0.1), c2Pi - 6.1, 1e-12);
    EXPECT_DOUBLE_EQ(AngleDifferenceRad(1, 2), 1);
    // Sums are brought back into one turn: 7.0 loses a full turn and -0.5 gains one.
    EXPECT_DOUBLE_EQ(AddAnglesRAD(6.0, 1.0), 7.0 - c2Pi);
    EXPECT_DOUBLE_EQ(AddAnglesRAD(0.5, -1.0), c2Pi - 0.5);

    EXPECT_DOUBLE_EQ(AngleBetweenVectors({1, 0, 0}, {0, 5, 0}), cPiHalf);
    EXPECT_EQ(AngleBetweenVectors({3, 7, 11}, {6, 14, 22}), 0.0); // parallel: ratio rounded above 1
    EXPECT_THROW(AngleBetweenVectors({0, 0, 0}, {1, 0, 0}), EyufMathError);
    // The product INT64_MAX * 2 doesn't fit in 64 bits and must raise instead of wrapping to a
    // wrong angle.
    EXPECT_THROW(AngleBetweenVectors({INT64_MAX, 0, 0}, {2, 0, 0}), EyufOverflow);
    // This one answers in degrees, unlike the functions above, and takes the corner point first.
    EXPECT_DOUBLE_EQ(AngleBetweenPoints(P(1, 1), P(2, 1), P(1, 3)), 90.0);
    EXPECT_THROW(AngleBetweenPoints(P(1, 1), P(1, 1), P(1, 3)), EyufMathError);
    EXPECT_DOUBLE_EQ(RCOfLineBetweenPoints(P(0, 0), P(2, 1)), 0.5);
    EXPECT_THROW(RCOfLineBetweenPoints(P(1, 0), P(1, 1)), EyufZeroDivide);
}

TEST(Geometry, Distances)
{
    EXPECT_DOUBLE_EQ(DistanceBetweenPos(P(0, 0), P(3, 4)), 5.0);
    EXPECT_EQ(DistanceBetweenPos(P(0, 0), P(std::nan(""), 4)), 0.0); // failure gives 0
    EXPECT_DOUBLE_EQ(DistanceBetweenPos(R(0, 0), R(3000, -4000)), 5000.0);
    // Single precision: 16777217 mm is not representable and comes back as 16777216.
    EXPECT_EQ(DistanceBetweenPos(R(0, 0), R(16777217, 0)), 16777216.0);
    EXPECT_DOUBLE_EQ(DistanceBetweenPos3D(P(0, 0, 0), P(1, 2, 2)), 3.0);

    // The two bounds come first, in either order, and both belong to the range; the tested value
    // is the third argument.
    EXPECT_TRUE(ValueBetween(5, 1, 1));
    EXPECT_TRUE(ValueBetween(1, 5, 5));
    EXPECT_FALSE(ValueBetween(1, 5, 5.0001));
    EXPECT_FALSE(ValueBetween(5, 1, 0.9999));
}

TEST(Geometry, DistanceOfPointToLine)
{
    // The point lies 2 beyond the end of the segment and 3 beside it. The first flag limits the
    // line to the segment, and the second then allows the nearest end as a substitute: the root of
    // 2² + 3². Without the second flag the answer is NaN.
    const auto a = P(0, 0), b = P(10, 0), p = P(12, 3);
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(a, b, p, false, false), 3.0);
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(a, b, p, true, true), std::sqrt(13.0));
    EXPECT_TRUE(std::isnan(DistanceOfPoint3ToLineThroughPoint1and2(a, b, p, true, false)));
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(a, b, P(5, -2), true, false), 2.0);
    // Sloped line y = x: the foot of (2, 0) is (1, 1).
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(P(0, 0), P(4, 4), P(2, 0), true, false), std::sqrt(2.0));
    // The foot of (10, 0) on y = x is (5, 5), beyond the end at (4, 4).
    EXPECT_TRUE(std::isnan(DistanceOfPoint3ToLineThroughPoint1and2(P(0, 0), P(4, 4), P(10, 0), true, false)));
    // Vertical line (X equal within 0.0001).
    const auto v1 = P(1, 0), v2 = P(1.00005, 10);
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(v1, v2, P(4, 5), true, false), 3.0);
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(v1, v2, P(4, 14), false, false), 3.0);
    // The point lies on the endless line, so only the limit to the segment makes the distance 4
    // instead of 0.
    EXPECT_DOUBLE_EQ(DistanceOfPoint3ToLineThroughPoint1and2(v1, v2, P(1, 14), true, true),
                     DistanceBetweenPos(v2, P(1, 14)));
    EXPECT_TRUE(std::isnan(DistanceOfPoint3ToLineThroughPoint1and2(v1, v2, P(4, -1), true, false)));
}

TEST(Geometry, AreasAndCentre)
{
    EXPECT_DOUBLE_EQ(ConvexHullAreaInM2({P(0, 0), P(2, 0), P(2, 2), P(0, 2)}), 4.0);
    EXPECT_EQ(ConvexHullAreaInM2({P(0, 0), P(2, 0)}), 0.0);
    EXPECT_EQ(ConvexHullAreaInM2({}), 0.0);
    // Despite its name the function gives the area of the triangle through the three points: 4 * 3
    // / 2 = 6.
    EXPECT_DOUBLE_EQ(AreaRectangle(P(0, 0), P(4, 0), P(1, 3)), 6.0);
    EXPECT_DOUBLE_EQ(ConvexHullAreaInM2({P(0, 0), P(4, 0), P(4, 3)}), 6.0);

    // One corner has a height of 7, yet the centre's height stays 0: only X and Y are averaged.
    const auto c = CalcCenterPoint({P(0, 0), P(2, 0), P(2, 2), P(0, 2, 7)});
    EXPECT_DOUBLE_EQ(c.XinM, 1.0);
    EXPECT_DOUBLE_EQ(c.YinM, 1.0);
    EXPECT_EQ(c.ZinM, 0.0);
    EXPECT_TRUE(c.OnField);
    const auto none = CalcCenterPoint({});
    EXPECT_EQ(none, RyufCalculatedPosition{});
}

TEST(Geometry, PointBesideALine)
{
    // The step from p2 is at right angles to p1 -> p2. For a direction (dx, dy), left = true goes
    // along (dy, -dx) and false along the opposite. With (1000, 1000) and d = 1000 that is (707,
    // -707), so p2 moves to (1707, 293).
    struct Case { RyufPositionRec p1, p2; std::int32_t d; bool left; std::int32_t x, y; };
    for (const Case& c : {
             Case{R(0, 0), R(0, 1000), 500, true, 500, 1000},
             Case{R(0, 0), R(0, 1000), 500, false, -500, 1000},
             Case{R(0, 1000), R(0, 0), 500, true, -500, 0},
             Case{R(0, 0), R(1000, 0), 500, true, 1000, -500},
             Case{R(1000, 0), R(0, 0), 500, true, 0, 500},
             Case{R(0, 0), R(1000, 1000), 1000, true, 1707, 293},
             Case{R(0, 0), R(1000, 1000), 1000, false, 293, 1707},
             Case{R(1000, 1000), R(0, 0), 1000, true, -707, 707},
             // Beyond 46340 mm the squared distance needs 64 bits.
             Case{R(0, 0), R(1000, 1000), 50000, true, 36355, -34355},
             Case{R(0, 0), R(3000, 4000), 100000, false, -77000, 64000},
         }) {
        const auto r = PosAtDistanceFromPoint2(c.p1, c.p2, c.d, c.left);
        EXPECT_EQ(r.XinMM, c.x) << c.p1.XinMM << "," << c.p1.YinMM << " -> " << c.p2.XinMM << "," << c.p2.YinMM;
        EXPECT_EQ(r.YinMM, c.y) << c.p1.XinMM << "," << c.p1.YinMM << " -> " << c.p2.XinMM << "," << c.p2.YinMM;
        // The result lies at the distance from pos2 (within rounding) on the perpendicular.
        const double dist = std::hypot(double(r.XinMM) - c.p2.XinMM, double(r.YinMM) - c.p2.YinMM);
        // Each coordinate is rounded by at most half a millimetre, which shifts the distance by
        // less than 1.
        EXPECT_NEAR(dist, c.d, 1.0);
    }
}
