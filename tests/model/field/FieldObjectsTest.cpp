/*
 * Exercises the geometry of the single field objects: line coefficients and crossing directions,
 * turning by degrees and by quarter turns, shifting, box tests and the values a new object starts
 * with. Positions are whole millimetres, while line coefficients and view positions are in metres.
 * A line caches its coefficients: CalculateCoefficients fills them, and moving or turning the line
 * marks them as stale, so they have to be calculated again before they are used. Most tests run a
 * table of cases through one object kind; the quarter-turn test puts all kinds into one field.
 */
#include "model/field/Field.h"
#include "model/field/FieldObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace yuf;

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(FieldLine, CoefficientsAndDefaultDirection)
{
    // Angles run from 0 to 2 pi. For sloping lines a is the slope and c is -1 / a, so slope -1e-5
    // gives 1e5; horizontal, vertical and zero-length lines have 0 for both. The direction follows
    // from the angle in rounded degrees, which is why 359.9994 degrees counts as 360 and gets the
    // same direction as 0.
    struct Case {
        RyufFieldPosition from, to;
        double angle;
        TyufLineCrossingDirection dir;
        double a, c;
    } cases[] = {
        {{0, 0}, {0, 5000}, pi / 2, lcdNegativeX, 0, 0},
        {{0, 0}, {5000, 0}, 0, lcdPositiveY, 0, 0},
        {{5000, 0}, {0, 0}, pi, lcdNegativeY, 0, 0},
        {{0, 5000}, {0, 0}, 3 * pi / 2, lcdPositiveX, 0, 0},
        {{0, 0}, {1000, 1000}, pi / 4, lcdBottomRightToTopLeft, 1, -1},
        {{0, 0}, {-1000, 1000}, 3 * pi / 4, lcdTopRightToBottomLeft, -1, 1},
        {{0, 0}, {-1000, -1000}, 5 * pi / 4, lcdTopLeftToBottomRight, 1, -1},
        {{0, 0}, {1000, -1000}, 7 * pi / 4, lcdBottomLeftToTopRight, -1, 1},
        {{0, 0}, {100000, -1}, 2 * pi - std::atan(1e-5), lcdPositiveY, -1e-5, 1e5}, // rounds to 360
        {{7, 7}, {7, 7}, 0, lcdPositiveY, 0, 0},                                    // coinciding points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.XinMM << "," << c.from.YinMM << " -> " << c.to.XinMM << ","
                                        << c.to.YinMM);
        TyufFieldLineObject line;
        line.setStartPoint(c.from.XinMM, c.from.YinMM);
        line.setEndPoint(c.to.XinMM, c.to.YinMM);
        // Setting the end points does not calculate anything yet; the flag turns true with the
        // explicit call below.
        EXPECT_FALSE(line.CoefficientCalculated());
        line.CalculateCoefficients();
        EXPECT_TRUE(line.CoefficientCalculated());
        EXPECT_NEAR(line.Angle(), c.angle, 1e-9);
        EXPECT_NEAR(line.A(), c.a, 1e-9);
        EXPECT_NEAR(line.C(), c.c, 1e-3);
        EXPECT_EQ(line.CalcDefaultCrossingDirection(), c.dir);
        EXPECT_DOUBLE_EQ(line.LengthInM(), std::hypot((c.to.XinMM - c.from.XinMM) / 1000.0,
                                                      (c.to.YinMM - c.from.YinMM) / 1000.0));
    }
}

TEST(FieldLine, InterceptPositionsAndCacheInvalidation)
{
    TyufFieldLineObject line;
    // In metres the line runs from (1, 2) to (3, 6): slope A = 4 / 2 = 2, intercept B = 2 - 2 * 1
    // = 0 and C = -1 / 2.
    line.setStartPoint(1000, 2000);
    line.setEndPoint(3000, 6000);
    line.SetHeightInMM(1500);
    line.CalculateCoefficients();
    EXPECT_DOUBLE_EQ(line.A(), 2.0);
    EXPECT_DOUBLE_EQ(line.B(), 0.0); // y = 2x in metres
    EXPECT_DOUBLE_EQ(line.C(), -0.5);
    EXPECT_DOUBLE_EQ(line.StartPos().XinM, 1.0);
    EXPECT_DOUBLE_EQ(line.EndPos().YinM, 6.0);
    EXPECT_DOUBLE_EQ(line.EndPos().ZinM, 1.5);
    line.Transpose(1, 1);
    EXPECT_FALSE(line.CoefficientCalculated());
    // Each change needs a fresh calculation before it, or the flag would still be false from the
    // previous step and the next check would prove nothing.
    line.CalculateCoefficients();
    line.Rotate(90);
    EXPECT_FALSE(line.CoefficientCalculated());
    line.CalculateCoefficients();
    line.Rotate90Deg();
    EXPECT_FALSE(line.CoefficientCalculated());
}

TEST(FieldLine, AngleForTheOtherDirection)
{
    TyufFieldLineObject line;
    line.setStartPoint(0, 5000);
    line.setEndPoint(0, 0);
    line.CalculateCoefficients();
    // A new line has the direction lcdNone, so the computed one is set first; Angle(direction) is
    // measured against it.
    line.SetDefaultCrossingDirection(line.CalcDefaultCrossingDirection());
    ASSERT_EQ(line.DefaultCrossingDirection(), lcdPositiveX);
    // A direction other than the line's own gives the angle turned by half a circle: 270 - 180 =
    // 90 degrees. The direction asked for here is not even the exact opposite of lcdPositiveX.
    EXPECT_NEAR(line.Angle(lcdNegativeY), pi / 2, 1e-12);
    EXPECT_NEAR(line.Angle(lcdPositiveX), 3 * pi / 2, 1e-12);
    EXPECT_NEAR(line.Angle(), 3 * pi / 2, 1e-12);
}

TEST(FieldCircle, TurningArcsAndFullCircles)
{
    // Arc angles wrap at 360, so 300..350 turned by 90 becomes 390..440 and is kept as 30..80. A
    // full circle 0..360 must stay as it is, since wrapping its end would leave an empty arc 0..0.
    // Halves round to the even number: 10 + 0.5 stays 10, but 10 + 1.5 becomes 12. Where quarter
    // is true, degrees is not used.
    struct Case {
        int start, end;
        double degrees;
        bool quarter;
        int newStart, newEnd;
    } cases[] = {
        {0, 360, 90, false, 0, 360},  {0, 360, 0, true, 0, 360},    {300, 350, 90, false, 30, 80},
        {300, 350, -90, false, 210, 260}, {300, 350, 0, true, 30, 80}, {10, 20, 0.5, false, 10, 20},
        {10, 20, 1.5, false, 12, 22}, {270, 360, 0, true, 0, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " by " << c.degrees << " q=" << c.quarter);
        TyufFieldCircleObject circle;
        circle.setCenterPoint(1000, 0);
        circle.SetStartAngle(c.start);
        circle.SetEndAngle(c.end);
        if (c.quarter)
            circle.Rotate90Deg();
        else
            circle.Rotate(c.degrees);
        EXPECT_EQ(circle.StartAngle(), c.newStart);
        EXPECT_EQ(circle.EndAngle(), c.newEnd);
    }
}

TEST(FieldText, AngleTurnsModulo360KeepingSign)
{
    // 300 - 400 = -100 stays negative rather than becoming 260, and 359.5 rounds to 360 before the
    // wrap makes it 0.
    struct Case {
        int angle;
        double degrees;
        int expected;
    } cases[] = {{300, 90, 30}, {300, -400, -100}, {0, 359.5, 0}, {0, 360, 0}, {10, -10, 0}};
    for (const auto& c : cases) {
        TyufFieldTextObject t;
        t.SetAngle(c.angle);
        t.Rotate(c.degrees);
        EXPECT_EQ(t.Angle(), c.expected) << c.angle << " by " << c.degrees;
    }
    TyufFieldTextObject t;
    t.SetAngle(300);
    t.Rotate90Deg();
    EXPECT_EQ(t.Angle(), 30);
}

// Four quarter turns bring every kind back; one quarter turn maps (x, y) to (-y, x).
TEST(FieldObjects, QuarterTurnsOfEveryKind)
{
    TyufField field;
    for (int kind = fotLine; kind <= fotCamera; ++kind) {
        SCOPED_TRACE(kind);
        // Passing the field adds the new object to it, so the test reaches the objects through the
        // field later and never deletes them.
        TyufFieldObject* o = createFieldObject(kind, &field);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ObjectType(), kind);
        EXPECT_EQ(o->Field(), &field);
    }
    // The objects were added in the order of their kinds starting from fotLine, so the value of a
    // kind doubles as its index in the field.
    auto* line = static_cast<TyufFieldLineObject*>(field.getFieldObject(fotLine));
    line->setStartPoint(1000, 200);
    line->setEndPoint(3000, -400);
    auto* goal = static_cast<TyufFieldSoccerGoalObject*>(field.getFieldObject(fotSoccerGoal));
    goal->setPosition(-52500, 10, 350);
    auto* rect = static_cast<TyufFieldRectangleObject*>(field.getFieldObject(fotRectangle));
    rect->setLeftTopPoint(-5, 6);
    rect->setRightBottomPoint(7, -8);
    auto* ml = static_cast<TyufFieldMultiLineObject*>(field.getFieldObject(fotMultiLine));
    ml->addPoint(1, 2);
    ml->addPoint(-3, 4);
    auto* cam = static_cast<TyufFieldCameraObject*>(field.getFieldObject(fotCamera));
    cam->setViewerPos(5, 5);

    field.getFieldObject(fotLine)->Rotate90Deg();
    EXPECT_EQ(line->StartPoint(), (RyufFieldPosition{-200, 1000}));
    EXPECT_EQ(line->EndPoint(), (RyufFieldPosition{400, 3000}));
    goal->Rotate90Deg();
    EXPECT_EQ(goal->Position(), (RyufFieldPosition{-10, -52500}));
    // The goal's angle wraps as well: 350 + 90 = 440, kept as 80.
    EXPECT_EQ(goal->Angle(), 80);
    rect->Rotate90Deg();
    // After the turn the top edge (y = -5) lies below the bottom edge (y = 7), so code that uses
    // the corners must not rely on their order.
    EXPECT_EQ(rect->LeftTopPoint(), (RyufFieldPosition{-6, -5})); // corners not re-sorted
    EXPECT_EQ(rect->RightBottomPoint(), (RyufFieldPosition{8, 7}));
    ml->Rotate90Deg();
    EXPECT_EQ(ml->getPoint(1), (RyufFieldPosition{-4, -3}));
    cam->Rotate90Deg();
    // The camera was never placed, so it turns from its starting position (1000, 0).
    EXPECT_EQ(cam->Position(), (RyufFieldPosition{0, 1000}));
    EXPECT_EQ(cam->ViewerPos(), (RyufFieldPosition{5, 5})); // the viewer position stays

    // One quarter turn was made above, so three more complete the circle; the goal's angle goes
    // from 80 by 3 * 90 to 350.
    for (int turn = 0; turn < 3; ++turn)
        for (const auto& o : field.FieldObjects())
            if (o->ObjectType() == fotLine || o->ObjectType() == fotSoccerGoal || o->ObjectType() == fotRectangle
                || o->ObjectType() == fotMultiLine)
                o->Rotate90Deg();
    EXPECT_EQ(line->StartPoint(), (RyufFieldPosition{1000, 200}));
    EXPECT_EQ(goal->Position(), (RyufFieldPosition{-52500, 10}));
    EXPECT_EQ(goal->Angle(), 350);
    EXPECT_EQ(rect->LeftTopPoint(), (RyufFieldPosition{-5, 6}));
    EXPECT_EQ(ml->getPoint(0), (RyufFieldPosition{1, 2}));
}

TEST(FieldObjects, RotateByDegreesRoundsToWholeMillimetres)
{
    RyufFieldPosition p{1000, 0};
    p.Rotate(45);
    // 1000 * cos(45 degrees) is 707.1, which rounds to 707 on both axes.
    EXPECT_EQ(p, (RyufFieldPosition{707, 707}));
    p = {1000, 0};
    p.Rotate(90);
    EXPECT_EQ(p, (RyufFieldPosition{0, 1000}));
    p = {3, 1};
    // A negative angle turns the other way and maps (x, y) to (y, -x).
    p.Rotate(-90);
    EXPECT_EQ(p, (RyufFieldPosition{1, -3}));
}

TEST(FieldObjects, CameraViewerFollowsOnlyWhenItWasAtThePosition)
{
    TyufFieldCameraObject cam;
    EXPECT_EQ(cam.Color(), clRed);
    cam.setPosition(2000, 3000);
    // Viewer and camera still shared one point, so the viewer moved along. Once setViewerPos has
    // parted them, neither setPosition nor Transpose moves the viewer.
    EXPECT_EQ(cam.ViewerPos(), (RyufFieldPosition{2000, 3000}));
    cam.setViewerPos(0, 0);
    cam.setPosition(5000, 5000);
    EXPECT_EQ(cam.ViewerPos(), (RyufFieldPosition{0, 0}));
    cam.Transpose(10, 10);
    EXPECT_EQ(cam.Position(), (RyufFieldPosition{5010, 5010}));
    EXPECT_EQ(cam.ViewerPos(), (RyufFieldPosition{0, 0}));
    cam.SetHeight(12000);
    const auto view = cam.GetViewPos();
    // The height is set in millimetres and comes out in metres: 12000 / 1000 = 12.
    EXPECT_DOUBLE_EQ(view.ZinM, 12.0);
}

TEST(FieldObjects, RectangleEdgesAndFreeForm)
{
    TyufFieldRectangleObject r;
    r.setLeftTopPoint(-1000, 1000);
    r.setRightBottomPoint(1000, -1000);
    // Corners and edges belong to the box; a thousandth of a millimetre beyond the edge is already
    // outside.
    EXPECT_TRUE(r.IsInBox(1000, -1000));
    EXPECT_TRUE(r.IsInBox(-1000, 0));
    EXPECT_FALSE(r.IsInBox(1000.001, 0));

    TyufFieldFreeFormObject f;
    f.SetName("f");
    f.Rotate(45);
    f.Rotate90Deg();
    f.Transpose(5, 5);
    BinaryWriter w;
    f.writeToStream(w);
    // The name takes a 4-byte length plus 2 bytes for its one character, then come 4 bytes of
    // colour and 1 for visible. No geometry is stored, so turning and shifting leave nothing in
    // the record.
    EXPECT_EQ(w.size(), 4u + 2 + 4 + 1); // name, colour, visible only
}

TEST(FieldObjects, ConstructorDefaults)
{
    TyufFieldPylonObject pylon;
    EXPECT_EQ(pylon.Color(), clRed);
    EXPECT_EQ(pylon.Position(), (RyufFieldPosition{1000, 0}));
    // The sizes here are also what objects from older field records get, as those carry no sizes
    // of their own; changing a default changes how such records read.
    EXPECT_EQ(pylon.Height(), 640);
    EXPECT_EQ(pylon.Width(), 500);
    TyufFieldPoleObject pole;
    EXPECT_EQ(pole.Color(), clGreen);
    TyufFieldSoccerGoalObject goal;
    EXPECT_EQ(goal.Width(), 7315);
    EXPECT_EQ(goal.Height(), 2438);
    EXPECT_FALSE(goal.CanMove());
    TyufFieldNetObject net;
    EXPECT_TRUE(net.CanMove());
    EXPECT_EQ(net.MeshWidth(), 45);
    net.DefaultVolleyballNet();
    EXPECT_EQ(net.Width(), 9144);
    EXPECT_EQ(net.NetHeight(), 1000);
    TyufFieldLineObject line;
    EXPECT_EQ(line.LineWidth(), 2);
    EXPECT_EQ(line.DefaultCrossingDirection(), lcdNone);
    EXPECT_TRUE(line.Visible());
    EXPECT_EQ(line.Color(), clWhite);
    EXPECT_FALSE(line.AutoCreated());
}
