#include "model/field/TrackUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

namespace {

// The vertical track of the examples: bends around (0, 40000) and (0, -40000), measure line
// radius 36000, lap 386194 (S = 80000, B = 113097), finish at (36000, -40000).
void verticalTrack(TyufField& f)
{
    f.SetHasTrack(true);
    f.SetTrackOrientation(trackVertical);
    f.TrackDefinition().TrackCorner1 = {0, 40000};
    f.TrackDefinition().TrackCorner2 = {0, -40000};
    f.SetTrackLeftRightRadius(36000);
    f.SetTrackLengthInMM(386194);
    f.TrackFinishLeft() = {36000, -40000};
    f.TrackFinishRight() = {42000, -40000};
}

// The same oval turned a quarter clockwise: straights along X, first bend on the right.
void horizontalTrack(TyufField& f)
{
    f.SetHasTrack(true);
    f.SetTrackOrientation(trackHorizontal);
    f.TrackDefinition().TrackCorner1 = {-40000, 0};
    f.TrackDefinition().TrackCorner2 = {40000, 0};
    f.SetTrackLeftRightRadius(36000);
    f.SetTrackLengthInMM(386194);
    f.TrackFinishLeft() = {-40000, -36000};
    f.TrackFinishRight() = {-40000, -42000};
}

RyufCalculatedPosition at(double x, double y)
{
    RyufCalculatedPosition p;
    p.XinM = x;
    p.YinM = y;
    return p;
}

struct TrackCase {
    double x, y;
    TyufTrackPosition where;
    double along, sideways;
};

// Vertical-track positions with their expected figures.
const TrackCase cVerticalCases[] = {
    {36.0, 0.0, trpFrontStraight, 40.0, 0.0},
    {0.0, 76.0, trpFirstCorner, 136.548, 0.0},
    {-36.0, 0.0, trpBackStraight, 233.097, 0.0},
    {40.0, 0.0, trpFrontStraight, 40.0, 4.0},
    {32.0, 0.0, trpFrontStraight, 40.0, -4.0},
    {36.0, -40.0, trpFrontStraight, 0.0, 0.0},
    {36.0, -41.0, trpSecondCorner, 385.195, 0.013},
    {0.0, -76.0, trpSecondCorner, 329.646, 0.0},  // Floor(56548.5) = 56548
    {36.0, 39.9995, trpFrontStraight, 79.999, 0.0}, // Floor to whole mm
    {0.0, 40.001, trpFirstCorner, 136.548, -35.999}, // 1 mm above the bend centre
    {0.0, 40.0005, trpBackStraight, 193.097, -36.0},  // Floor: still level with the centre
};

} // namespace

TEST(Track, VerticalTrackFigures)
{
    TyufField f;
    verticalTrack(f);
    for (const auto& c : cVerticalCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(getTrackPosition(f, c.x, c.y), c.where);
        EXPECT_NEAR(mapPositionToTrackInM(f, c.x, c.y), c.along, 1e-9);
        EXPECT_NEAR(mapSidewaysPositionInM(f, c.x, c.y), c.sideways, 1e-9);
    }
}

// A horizontal track gives for each position what the vertical one gives for the position
// turned a quarter counter-clockwise.
TEST(Track, HorizontalTrackMirrorsTheVerticalOne)
{
    TyufField v, h;
    verticalTrack(v);
    horizontalTrack(h);
    for (const auto& c : cVerticalCases) {
        // vertical (x, y) is horizontal (y, -x) turned counter-clockwise
        const double hx = c.y, hy = -c.x;
        SCOPED_TRACE(testing::Message() << "horizontal " << hx << "," << hy);
        if (c.x == 0 && c.y == 40.0005)
            continue; // level with the bend centre: the two classifications differ only there
        EXPECT_EQ(getTrackPosition(h, hx, hy), c.where);
        EXPECT_NEAR(mapPositionToTrackInM(h, hx, hy), c.along, 1e-9);
        EXPECT_NEAR(mapSidewaysPositionInM(h, hx, hy), c.sideways, 1e-9);
    }
    // Straight along X, counted from the finish line towards +X.
    EXPECT_NEAR(mapPositionToTrackInM(h, 0, -36), 40.0, 1e-9);
    EXPECT_NEAR(mapPositionToTrackInM(h, 20, -36), 60.0, 1e-9);
    EXPECT_EQ(getTrackPosition(h, 50, 0), trpFirstCorner);
    EXPECT_EQ(getTrackPosition(h, -50, 0), trpSecondCorner);
    EXPECT_EQ(getTrackPosition(h, 0, 36), trpBackStraight);
    // Path lengths: along X on the straights, arcs in the bends.
    EXPECT_NEAR(CalcTrackDistanceInM(h, at(0, -36), at(10, -37)), 10.0, 1e-12);
    EXPECT_NEAR(CalcTrackDistanceInM(h, at(40, -36), at(76, 0)), std::numbers::pi / 2 * 36, 1e-9);
    EXPECT_NEAR(CalcTrackDistanceInM(v, at(36, 40), at(0, 76)), std::numbers::pi / 2 * 36, 1e-9);
    EXPECT_NEAR(CalcTrackDistanceInM(h, at(-40, 36), at(-76, 0)), std::numbers::pi / 2 * 36, 1e-9);
}

TEST(Track, DistanceAlongTheTrackIsMonotoneOverOneLap)
{
    for (bool horizontal : {false, true}) {
        TyufField f;
        horizontal ? horizontalTrack(f) : verticalTrack(f);
        double previous = -1;
        // Walk the measure line counter-clockwise from the finish line.
        for (int step = 0; step < 360; ++step) {
            const double s = step / 360.0 * 386.194;
            double x, y; // vertical frame
            if (s < 80) {
                x = 36;
                y = -40 + s;
            } else if (s < 80 + 113.097) {
                const double a = (s - 80) / 113.097 * std::numbers::pi;
                x = 36 * std::cos(a);
                y = 40 + 36 * std::sin(a);
            } else if (s < 80 + 113.097 + 80) {
                x = -36;
                y = 40 - (s - 193.097);
            } else {
                const double a = std::numbers::pi + (s - 273.097) / 113.097 * std::numbers::pi;
                x = 36 * std::cos(a);
                y = -40 + 36 * std::sin(a);
            }
            const double px = horizontal ? y : x, py = horizontal ? -x : y;
            const double d = mapPositionToTrackInM(f, px, py);
            EXPECT_GE(d, previous - 0.002) << "step " << step;
            EXPECT_LT(d, 386.194);
            EXPECT_NEAR(mapSidewaysPositionInM(f, px, py), 0.0, 0.002);
            previous = d;
        }
    }
}

TEST(Track, PathLength)
{
    TyufField f;
    verticalTrack(f);
    // On a straight whatever their X.
    EXPECT_NEAR(CalcTrackDistanceInM(f, at(36, 0), at(30, 10)), 10.0, 1e-12);
    EXPECT_NEAR(CalcTrackDistanceInM(f, at(-36, 10), at(-40, 0)), 10.0, 1e-12);
    // In a bend: the arc at the mean radius.
    const double a = 10 * std::numbers::pi / 180;
    const double arc = 160 * std::numbers::pi / 180;
    EXPECT_NEAR(CalcTrackDistanceInM(f, at(36 * std::cos(a), 40 + 36 * std::sin(a)),
                                     at(-38 * std::cos(a), 40 + 38 * std::sin(a))),
                arc * 37, 1e-9);
    EXPECT_NEAR(CalcTrackDistanceInM(f, at(36 * std::cos(a), -40 - 36 * std::sin(a)),
                                     at(-36 * std::cos(a), -40 - 36 * std::sin(a))),
                arc * 36, 1e-9);
}

TEST(Track, CoincidingPointsAndBendCentreGiveZeroNotNaN)
{
    TyufField f;
    verticalTrack(f);
    const double same = CalcTrackDistanceInM(f, at(30.1234567, 45.7654321), at(30.1234567, 45.7654321));
    EXPECT_EQ(same, 0.0);
    for (double x : {0.1, 1.0 / 3, 35.999999, 2e-7}) {
        const double d = CalcTrackDistanceInM(f, at(x, 41 + x), at(x, 41 + x));
        EXPECT_FALSE(std::isnan(d));
        EXPECT_EQ(d, 0.0) << x;
    }
    EXPECT_EQ(CalcTrackDistanceInM(f, at(0, 40), at(0, 40)), 0.0);   // on the bend centre
    EXPECT_EQ(CalcTrackDistanceInM(f, at(0, 40), at(10, 50)), 0.0);  // one position on it
    EXPECT_FALSE(std::isnan(mapPositionToTrackInM(f, std::nan(""), 50)));
}

TEST(Track, OtherOrientationsAndNoLength)
{
    TyufField f;
    verticalTrack(f);
    f.SetTrackOrientation(static_cast<TyufTrackOrientation>(7));
    EXPECT_EQ(getTrackPosition(f, 0, 100), trpFrontStraight);
    EXPECT_EQ(mapPositionToTrackInM(f, 36, 0), 0.0);
    EXPECT_EQ(mapSidewaysPositionInM(f, 40, 0), 0.0);
    TyufField g;
    verticalTrack(g);
    g.SetTrackLengthInMM(0);
    EXPECT_NEAR(mapPositionToTrackInM(g, 36, 0), 40.0, 1e-9); // no wrap, no finish offset
}
