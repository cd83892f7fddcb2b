/*
 * Checks whether a step from one position to the next crosses a line in a given direction, and
 * where. Lines are given in millimetres, while the crossing point comes back in metres and the
 * ratio tells which part of the step was covered. Axis-parallel lines are tested by the sign of
 * the movement, sloped ones through coefficients that are stored in the line itself. Most checks
 * go through the cross helper, which also verifies the outputs belonging to a "no".
 */
#include "shared/geometry/LineCrossing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

namespace {

RyufCalculatedPosition P(double x, double y, bool valid = true)
{
    RyufCalculatedPosition p;
    p.XinM = x;
    p.YinM = y;
    p.OnField = valid;
    return p;
}

struct Result {
    bool crossed;
    double ratio;
    RyufCalculatedPosition at;
};

// The ratio starts at -1, so a call that reports no crossing but forgets to reset it to 0 is
// noticed. The crossing point's OnField must agree with the result in both cases. The line is not
// const because the call may store coefficients in it.
Result cross(RyufCrossingLine& line, TyufLineCrossingDirection dir, RyufCalculatedPosition s, RyufCalculatedPosition e)
{
    Result r{false, -1, {}};
    r.crossed = IsLineCrossed(&line, dir, s, e, r.ratio, r.at);
    EXPECT_EQ(r.crossed, r.at.OnField);
    if (!r.crossed) {
        EXPECT_EQ(r.ratio, 0.0);
    }
    return r;
}

} // namespace

TEST(LineCrossing, VerticalLineByDirection)
{
    // The ends are at -5 m and +5 m in the metres used by the positions.
    RyufCrossingLine line(0, -5000, 0, 5000);
    auto r = cross(line, lcdPositiveX, P(-1, 0), P(1, 0));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 0.5);
    EXPECT_DOUBLE_EQ(r.at.XinM, 0.0);
    EXPECT_DOUBLE_EQ(r.at.YinM, 0.0);

    r = cross(line, lcdNegativeX, P(1, 0), P(-1, 0));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 0.5);
    EXPECT_FALSE(cross(line, lcdNegativeX, P(-1, 0), P(1, 0)).crossed);
    EXPECT_FALSE(cross(line, lcdPositiveX, P(1, 0), P(-1, 0)).crossed);

    // Ends on the line: counts; starts on it: does not.
    r = cross(line, lcdPositiveX, P(-2, 1), P(0, 3));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 1.0);
    EXPECT_DOUBLE_EQ(r.at.YinM, 3.0);
    // Together with the case above, this makes two successive steps that share a position on the
    // line count as one crossing.
    EXPECT_FALSE(cross(line, lcdPositiveX, P(0, 0), P(1, 0)).crossed);
    EXPECT_TRUE(cross(line, lcdNegativeX, P(1, 0), P(0, 0)).crossed);
    EXPECT_FALSE(cross(line, lcdNegativeX, P(0, 0), P(-1, 0)).crossed);

    // Passing beside the line end, and the Y directions that a vertical line never meets.
    EXPECT_FALSE(cross(line, lcdPositiveX, P(-1, 6), P(1, 6)).crossed);
    // At X = 0 the step is halfway between Y 4 and Y 6, exactly on the line's end at 5, and the
    // end still belongs to the line.
    r = cross(line, lcdPositiveX, P(-1, 4), P(1, 6));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.at.YinM, 5.0);
    EXPECT_FALSE(cross(line, lcdPositiveY, P(-1, 0), P(1, 0)).crossed);
    EXPECT_FALSE(cross(line, lcdNone, P(-1, 0), P(1, 0)).crossed);
}

TEST(LineCrossing, HorizontalLineByDirection)
{
    RyufCrossingLine line(-10000, 2000, 10000, 2000);
    auto r = cross(line, lcdPositiveY, P(1, 0), P(3, 4));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 0.5);
    EXPECT_DOUBLE_EQ(r.at.XinM, 2.0);
    EXPECT_DOUBLE_EQ(r.at.YinM, 2.0);
    // Y falls from 4 to 1 and reaches 2 after two of the three metres.
    r = cross(line, lcdNegativeY, P(3, 4), P(1, 1));
    EXPECT_TRUE(r.crossed);
    EXPECT_NEAR(r.ratio, 2.0 / 3.0, 1e-15);
    EXPECT_FALSE(cross(line, lcdNegativeY, P(1, 0), P(3, 4)).crossed);
    EXPECT_FALSE(cross(line, lcdPositiveY, P(11, 0), P(11, 4)).crossed);
    // The diagonal directions on an axis-parallel line are mapped to the X tests.
    RyufCrossingLine vertical(0, -5000, 0, 5000);
    EXPECT_TRUE(cross(vertical, lcdBottomLeftToTopRight, P(-1, 0), P(1, 1)).crossed);
    EXPECT_TRUE(cross(vertical, lcdTopRightToBottomLeft, P(1, 0), P(-1, -1)).crossed);
    // This direction asks for growing X, but the step runs from 1 to -1.
    EXPECT_FALSE(cross(vertical, lcdTopLeftToBottomRight, P(1, 0), P(-1, -1)).crossed);
}

TEST(LineCrossing, DiagonalLine)
{
    // y = x from (-5, -5) to (5, 5).
    RyufCrossingLine line(-5000, -5000, 5000, 5000);
    auto r = cross(line, lcdBottomRightToTopLeft, P(1, -1), P(-1, 1));
    // The first call on a sloped line has filled the coefficients in as a side effect, so the
    // line's ends must not be changed afterwards without recalculating them.
    EXPECT_TRUE(line.CoefficientCalculated);
    EXPECT_DOUBLE_EQ(line.A, 1.0);
    EXPECT_DOUBLE_EQ(line.B, 0.0);
    EXPECT_DOUBLE_EQ(line.C, -1.0);
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 0.5);
    EXPECT_NEAR(r.at.XinM, 0.0, 1e-12);
    EXPECT_NEAR(r.at.YinM, 0.0, 1e-12);
    // Either way counts on a sloped line.
    EXPECT_TRUE(cross(line, lcdBottomRightToTopLeft, P(-1, 1), P(1, -1)).crossed);
    // A vertical step.
    r = cross(line, lcdBottomLeftToTopRight, P(2, 0), P(2, 4));
    EXPECT_TRUE(r.crossed);
    EXPECT_DOUBLE_EQ(r.ratio, 0.5);
    EXPECT_DOUBLE_EQ(r.at.YinM, 2.0);
    // Both positions on one side; the crossing beyond the line's end; invalid positions.
    EXPECT_FALSE(cross(line, lcdBottomRightToTopLeft, P(3, 0), P(2, 1)).crossed);
    // The step meets y = x at (6, 6), one metre beyond the line's end in both axes.
    EXPECT_FALSE(cross(line, lcdBottomRightToTopLeft, P(7, 5), P(5, 7)).crossed);
    EXPECT_FALSE(cross(line, lcdBottomRightToTopLeft, P(1, -1, false), P(-1, 1)).crossed);
    // A step parallel to the line divides by zero: no crossing, no error.
    EXPECT_FALSE(cross(line, lcdBottomRightToTopLeft, P(0, 1), P(1, 2)).crossed);
    // A step along the line itself is parallel as well and counts as no crossing.
    EXPECT_FALSE(cross(line, lcdBottomRightToTopLeft, P(0, 0), P(1, 1)).crossed);
    RyufCalculatedPosition at;
    double ratio = 0;
    // Called directly, the diagonal test raises for a parallel step; IsLineCrossed is what turns
    // this into a plain "no".
    EXPECT_THROW(IsLineCrossedDiagonal(line, lcdBottomRightToTopLeft, P(0, 1), P(1, 2), ratio, at), EyufMathError);
}

TEST(LineCrossing, NoLineAndPositionReports)
{
    // Recognisable values show that a null line leaves both outputs alone, unlike an ordinary
    // "no", which resets them.
    double ratio = 7;
    RyufCalculatedPosition at;
    at.XinM = 3;
    EXPECT_FALSE(IsLineCrossed(nullptr, lcdPositiveX, P(-1, 0), P(1, 0), ratio, at));
    EXPECT_EQ(ratio, 7); // untouched
    EXPECT_EQ(at.XinM, 3);

    RyufCrossingLine line(0, -5000, 0, 5000);
    RyufPositionRec s, e;
    s.XinMM = -1000;
    e.XinMM = 3000;
    e.YinMM = 4000;
    // The overload for millimetre reports gives its answer in metres too: X runs from -1 to 3 and
    // meets 0 after a quarter, where Y is 1.
    EXPECT_TRUE(IsLineCrossed(&line, lcdPositiveX, s, e, ratio, at));
    EXPECT_DOUBLE_EQ(ratio, 0.25);
    EXPECT_DOUBLE_EQ(at.YinM, 1.0);
}

TEST(LineCrossing, Coefficients)
{
    // A is the slope and B the height at X = 0, in metres: 1 - 0.5 * 1 = 0.5. C is -1 / A, the
    // slope of a perpendicular, here -2.
    const auto k = CalculateLineCoefficients(1000, 1000, 3000, 2000);
    EXPECT_DOUBLE_EQ(k.A, 0.5);
    EXPECT_DOUBLE_EQ(k.B, 0.5);
    EXPECT_DOUBLE_EQ(k.C, -2.0);
    EXPECT_DOUBLE_EQ(k.LengthInM, std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(k.Angle, std::atan2(1.0, 2.0));
    // An upright line has no slope, so A and C are 0 here and not infinite; the angle still gives
    // the quarter turn.
    const auto v = CalculateLineCoefficients(1000, 1000, 1000, 2000);
    EXPECT_EQ(v.A, 0.0);
    EXPECT_EQ(v.C, 0.0);
    EXPECT_DOUBLE_EQ(v.B, 1.0);
    EXPECT_DOUBLE_EQ(v.Angle, cPiHalf);
}
