/*
 * Checks a TyufField through its public calls alone: object lists and names, box tests, zones,
 * notifications to the owner, moving the whole field, and conversion to and from GPS. Each test
 * builds its own field, so no state passes between tests. Where the owner matters, a
 * RecordingDataset is declared before the field and so outlives it, and its counters are compared
 * after each step. Positions come in two units, whole millimetres in RyufFieldPosition and metres
 * in RyufCalculatedPosition, and several calls behave differently for the two forms.
 */
#include "model/field/Field.h"
#include "FieldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace yuf;
using yuf::test::RecordingDataset;

namespace {
// Takes metres, so at(55, -37) is the corner that the millimetre form writes as {55000, -37000}.
RyufCalculatedPosition at(double x, double y)
{
    RyufCalculatedPosition p;
    p.XinM = x;
    p.YinM = y;
    return p;
}
} // namespace

TEST(Field, NewFieldDefaults)
{
    TyufField f;
    // Y grows upwards, so the top of a box is its larger Y. The measure box starts at 110 x 74 m,
    // while the field box starts empty and has to be set by tests that depend on it.
    EXPECT_EQ(f.MeasureBox(), (RyufFieldBox{{-55000, 37000}, {55000, -37000}}));
    EXPECT_EQ(f.FieldBox(), RyufFieldBox{});
    EXPECT_EQ(f.Color(), 0x008000);
    EXPECT_EQ(f.Material(), matGrassLight);
    EXPECT_DOUBLE_EQ(f.PowerFactor(), 1.05);
    EXPECT_DOUBLE_EQ(f.FieldRotation3DViewer(), 3 * std::numbers::pi / 2);
    EXPECT_EQ(f.Version(), 27);
    EXPECT_EQ(f.SportType(), sportGeneric);
    EXPECT_EQ(f.TrackOrientation(), trackHorizontal);
    EXPECT_EQ(f.TrackFinishDirection1(), lcdPositiveX);
    EXPECT_FALSE(f.Modified());
    // Index -1 is what FieldObjectIndexOf returns for an unknown name, and it gives null here.
    // Other indexes outside the list throw, even 0 on an empty field.
    EXPECT_EQ(f.getFieldObject(-1), nullptr);
    EXPECT_THROW(f.getFieldObject(0), std::out_of_range);
    EXPECT_THROW(f.getFieldSector(0), std::out_of_range);
}

TEST(Field, OnFieldTests)
{
    TyufField f;
    // The field box is made smaller than the measure box, so that the points between the two show
    // which box a call uses.
    f.FieldBoxLeftTop() = {-52500, 34000};
    f.FieldBoxRightBottom() = {52500, -34000};
    EXPECT_TRUE(f.isOnField(RyufFieldPosition{55000, -37000})); // on the edge
    EXPECT_TRUE(f.isOnField(RyufFieldPosition{0, 0}));          // the record form has no zero test
    // With separate coordinates a zero in either one counts as no position, although (0, 100) lies
    // well inside the box.
    EXPECT_FALSE(f.isOnField(0, 100));
    EXPECT_FALSE(f.isOnField(100, 0));
    EXPECT_TRUE(f.isOnField(-55000, 37000));
    EXPECT_FALSE(f.isOnField(55001, 1));
    // The metres form has the zero test too, so a player exactly on the centre line is reported as
    // off the field.
    EXPECT_FALSE(f.isOnField(at(0, 1)));
    EXPECT_TRUE(f.isOnField(at(55, -37)));
    EXPECT_TRUE(f.InFieldBox(at(0, 0)));
    // 52.501 m is 52501 mm, one millimetre past the field box but still inside the measure box.
    // InFieldBox has no zero test, as the line before shows.
    EXPECT_FALSE(f.InFieldBox(at(52.501, 0)));
    RyufPositionRec rec;
    rec.XinMM = 55000;
    rec.YinMM = 0;
    // Only the coordinates count for the box test; a record marked invalid still passes.
    rec.Valid = false;
    EXPECT_TRUE(f.InMeasurementBox(rec));
}

TEST(Field, AutomaticObjectNames)
{
    TyufField f;
    // This only proposes a name and reserves nothing, so the next line can still be added as
    // "Line1".
    EXPECT_EQ(f.NewObjectName("line"), "line1");
    f.AddLine(0, 0, 1000, 0, "Line1");
    f.AddLine(0, 0, 1000, 0, "line2");
    // "Line1" and "line2" are both taken when case is ignored, so the first free number is 3.
    EXPECT_EQ(f.NewObjectName("line"), "line3");
    // A used or empty name gives an automatic one.
    EXPECT_EQ(f.AddLine(0, 0, 1000, 0, "LINE1")->Name(), "line3");
    EXPECT_EQ(f.AddLine(at(0, 0), at(1, 0), "")->Name(), "line4");
    // The argument does not become the name, although it is free.
    EXPECT_EQ(f.AddMultiLine("ignored")->Name(), "multiline1");
    EXPECT_EQ(f.AddPylon(5, 5)->Name(), "pylon1");
    EXPECT_EQ(f.AddPole(5, 5, clBlue)->Name(), "pole1");
    EXPECT_EQ(f.AddSoccerGoal()->Name(), "Goal1");
    EXPECT_EQ(f.AddText("x", 1, 1, clBlack)->Name(), "text1");
    EXPECT_EQ(f.AddRectangle({0, 1}, {1, 0})->Name(), "rect1");
    // Only ASCII letters compare without case.
    f.AddText("x", 1, 1, clBlack)->SetName(QString::fromUtf8("\xC3\xA4" "x"));
    // The stored name is a small a-umlaut and "x". The capital umlaut does not match it, while the
    // capital X in the next check does.
    EXPECT_EQ(f.FieldObjectByName(QString::fromUtf8("\xC3\x84" "X")), nullptr);
    EXPECT_NE(f.FieldObjectByName(QString::fromUtf8("\xC3\xA4" "X")), nullptr);
    EXPECT_EQ(f.FieldObjectIndexOf("LINE2"), 1);
    EXPECT_EQ(f.FieldObjectIndexOf("nothing"), -1);
}

TEST(Field, NameStartWithOnlyFindsAutoCreated)
{
    TyufField f;
    f.AddLine(0, 0, 1000, 0, "agility start");
    auto* auto2 = f.AddLine(0, 0, 1000, 0, "Agility end");
    auto2->SetAutoCreated(true);
    // "agility start" comes first and has the prefix, but it is passed over because it is not
    // marked as auto-created.
    EXPECT_EQ(f.FieldObjectNameStartWith("AGILITY", true), auto2);
    // Passing false does not select the manually added objects: "agility start" would fit and
    // still nothing is found.
    EXPECT_EQ(f.FieldObjectNameStartWith("AGILITY", false), nullptr);
    // The prefix is longer than "Agility end", so a partial match of the shorter name is not
    // enough.
    EXPECT_EQ(f.FieldObjectNameStartWith("agility endless", true), nullptr);
}

TEST(Field, LineStraightening)
{
    // The line's angle is rounded to whole degrees. If that gives a multiple of 90, both ends get
    // the mean of the coordinate that should be equal: from (0, 0) to (10000, 40) is about 0.23
    // degrees, so both Y become 40 / 2 = 20. At about 27 degrees the diagonal keeps its ends.
    struct Case {
        int fx, fy, tx, ty;
        RyufFieldPosition start, end;
        // The expected direction points to the left of the line as drawn from start to end: a line
        // towards +X is crossed towards +Y, and the same line drawn backwards towards -Y. Swapping
        // the ends therefore reverses the crossing direction.
        TyufLineCrossingDirection dir;
    } cases[] = {
        {0, 0, 10000, 40, {0, 20}, {10000, 20}, lcdPositiveY},        // angle rounds to 0
        {0, 0, 10000, 5000, {0, 0}, {10000, 5000}, lcdBottomRightToTopLeft}, // diagonal stays
        {0, 0, 41, 10000, {20, 0}, {20, 10000}, lcdNegativeX},        // 90 degrees
        {41, 10000, 0, 0, {20, 10000}, {20, 0}, lcdPositiveX},        // 270 degrees
        {10000, 3, 0, 0, {10000, 1}, {0, 1}, lcdNegativeY},           // 180, div truncates
        {0, 0, 10000, -40, {0, -20}, {10000, -20}, lcdPositiveY},     // 360 degrees
        {-3, 0, 0, 10000, {-1, 0}, {-1, 10000}, lcdNegativeX},        // (-3 + 0) div 2 = -1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy << " -> " << c.tx << "," << c.ty);
        TyufField f;
        auto* line = f.AddLine(c.fx, c.fy, c.tx, c.ty, "l");
        EXPECT_EQ(line->StartPoint(), c.start);
        EXPECT_EQ(line->EndPoint(), c.end);
        EXPECT_EQ(line->DefaultCrossingDirection(), c.dir);
        EXPECT_TRUE(line->CoefficientCalculated());
        EXPECT_TRUE(line->Visible());
    }
    TyufField f;
    // These are the ends of the first case above, given in metres. This form stores them as they
    // are and works out neither a direction nor the coefficient.
    auto* plain = f.AddLine(at(0, 0), at(10.0, 0.04), "m");
    EXPECT_EQ(plain->EndPoint(), (RyufFieldPosition{10000, 40})); // metres form: no straightening
    EXPECT_EQ(plain->DefaultCrossingDirection(), lcdNone);
    EXPECT_FALSE(plain->CoefficientCalculated());
}

TEST(Field, AddCameraReusesCamerasAndReplacesOtherKinds)
{
    RecordingDataset ds;
    TyufField f(&ds);
    // A camera needs a name. Unlike the other adds, an empty one is refused and nothing is added.
    EXPECT_EQ(f.AddCamera(1, 2, 3, 4, clRed, ""), nullptr);
    EXPECT_EQ(f.getFieldObjectCount(), 0);
    auto* line = f.AddLine(0, 0, 1000, 0, "Dome1");
    // Makes the field hold a second pointer to the line, which must be dropped when the camera of
    // the same name replaces it. From that call on, the local pointer is dangling too.
    f.SetTrackFinishLine1(line);
    auto* cam = f.AddCamera(100, 200, 9500, -7, clBlue, "Dome1");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(f.getFieldObjectCount(), 1);
    EXPECT_EQ(f.getFieldObject(0), cam);
    EXPECT_EQ(f.TrackFinishLine1(), nullptr); // the deleted line is no longer the finish line
    EXPECT_EQ(cam->Position(), (RyufFieldPosition{100, 200}));
    EXPECT_EQ(cam->ViewerPos(), (RyufFieldPosition{100, 200}));
    EXPECT_EQ(cam->Height(), 9500);
    EXPECT_EQ(cam->PanOffset(), -7);
    EXPECT_EQ(cam->Text(), "Dome1");
    EXPECT_EQ(cam->Color(), clBlue);
    EXPECT_TRUE(f.Modified());
    // The name matches without case and already belongs to a camera, so that object is returned
    // instead of being replaced, and earlier pointers to it stay usable.
    EXPECT_EQ(f.AddCamera(0, 0, 0, 0, clRed, "DOME1"), cam);
    EXPECT_EQ(f.getFieldObjectCount(), 1);
    cam->SetCameraIndex(4);
    EXPECT_EQ(f.FieldCameraObjectByCamIndex(4), cam);
    EXPECT_EQ(f.FieldCameraObjectByCamIndex(5), nullptr);
}

TEST(Field, SoccerGoalsByAlignmentAndSport)
{
    TyufField f;
    f.FieldBoxLeftTop() = {-52500, 34000};
    f.FieldBoxRightBottom() = {52500, -34000};
    EXPECT_EQ(f.GetSoccerGoal(igLeft), nullptr);
    // While there is just one goal, it is the answer for whichever alignment is asked, even though
    // it stands in the middle.
    auto* only = f.AddSoccerGoal();
    for (auto a : {igNone, igTop, igLeft, igRight, igCustom})
        EXPECT_EQ(f.GetSoccerGoal(a), only);
    EXPECT_EQ(only->Position(), (RyufFieldPosition{0, 0}));
    EXPECT_TRUE(only->CanMove());
    EXPECT_EQ(only->Width(), 7315);
    auto* west = f.AddSoccerGoal();
    west->setPosition(-52500, 0, 0);
    auto* east = f.AddSoccerGoal();
    east->setPosition(52500, 0, 180);
    auto* east2 = f.AddSoccerGoal();
    // Same X as the goal before it but a different Y, which shows that Y does not decide between
    // them.
    east2->setPosition(52500, 5, 180);
    EXPECT_EQ(f.GetSoccerGoal(igLeft), west);
    EXPECT_EQ(f.GetSoccerGoal(igRight), east); // the earlier of two at the same X

    // Tennis has no goal size of its own and falls back to the default of 7315 x 2438.
    struct Case {
        TyufSports sport;
        int w, h;
    } sizes[] = {{sportSoccer, 7315, 2438}, {sportHandball, 3000, 2000}, {sportHockey, 3660, 2140},
                 {sportIceHockey, 1830, 1230}, {sportUniHockey, 1400, 1050}, {sportTennis, 7315, 2438}};
    for (const auto& c : sizes) {
        RecordingDataset ds;
        ds.sport = c.sport;
        // The field's own sport stays generic here, so the expected size can only come from the
        // dataset.
        TyufField withDataset(&ds);
        auto* g = withDataset.AddSoccerGoal();
        EXPECT_EQ(g->Width(), c.w);
        EXPECT_EQ(g->Height(), c.h);
        TyufField alone;
        alone.SetSportType(c.sport);
        EXPECT_EQ(alone.AddSoccerGoal()->Width(), c.w); // without a dataset the field's sport counts
    }
}

TEST(Field, EighteenZones)
{
    TyufField f;
    f.FieldBoxLeftTop() = {-52500, 34000};
    f.FieldBoxRightBottom() = {52500, -34000};
    // Zones run top to bottom in threes, column by column from the left: column 5, middle row is 3
    // * 4 + 2 = 14. A point on a column border, such as X = -36, -18 or 0, belongs to the column
    // on its right. Playing right to left turns the field half round, so (-40, 20), otherwise zone
    // 1, becomes 19 - 1 = 18. Without a direction the count is as for left to right.
    struct Case {
        double x, y;
        TyufPlayDirection dir;
        int zone;
    } cases[] = {
        {-37, 0, pldLeftToRight, 2},  {-36, 0, pldLeftToRight, 5},  {-18, 0, pldLeftToRight, 8},
        {0, 0, pldLeftToRight, 11},   {35, 0, pldLeftToRight, 14},  {36, 0, pldLeftToRight, 17},
        {0, 12, pldNone, 10},         {0, 11, pldNone, 11},          {0, -10, pldNone, 11},
        {0, -11, pldNone, 12},        {-40, 20, pldRightToLeft, 18}, {40, -20, pldLeftToRight, 18},
        {-36.6, 11.4, pldNone, 2},    {-35.5, 0, pldNone, 5}, // rounding to whole metres: -36.6 -> -37; -35.5 -> -36
        {-52.5, 34, pldNone, 1},      {52.5, -34, pldNone, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.PositionToZone(c.x, c.y, c.dir), c.zone) << c.x << "," << c.y << " dir " << int(c.dir);
}

TEST(Field, PenaltyAreasFollowSetModified)
{
    RecordingDataset ds;
    TyufField f(&ds);
    f.FieldBoxLeftTop() = {-52500, 34001};
    f.FieldBoxRightBottom() = {52500, -34000};
    // Writing through the box references recalculates nothing. The areas stay at zero until
    // SetModified is called.
    EXPECT_EQ(f.LeftPenaltyArea(), (RyufFieldPosition{0, 0}));
    // Even with false this recalculates the areas and notifies the owner; the argument only sets
    // the flag.
    f.SetModified(false);
    EXPECT_EQ(ds.fieldChanged, 1);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.LeftPenaltyArea(), (RyufFieldPosition{-36040, 20115}));  // mid = 1 div 2 = 0
    EXPECT_EQ(f.RightPenaltyArea(), (RyufFieldPosition{36040, -20115}));
    f.FieldBoxLeftTop() = {-40000, 20003};
    f.FieldBoxRightBottom() = {40000, -20000};
    f.SetModified(true);
    // X is -40000 + 16460 = -23540. The middle is (20003 - 20000) div 2 = 1, giving 1 + 20115 =
    // 20116 here and 1 - 20115 = -20114 on the right.
    EXPECT_EQ(f.LeftPenaltyArea(), (RyufFieldPosition{-23540, 20116}));
    EXPECT_EQ(f.RightPenaltyArea(), (RyufFieldPosition{23540, -20114}));
}

TEST(Field, SettersMarkOnlyOnChangeAndSportReachesDataset)
{
    RecordingDataset ds;
    TyufField f(&ds);
    // These three calls pass the values a new field already has, so they must neither mark nor
    // notify.
    f.SetDrawBorder(false);
    f.SetBorderHeight(0);
    f.SetCustomMaterial("");
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(ds.fieldChanged, 0);
    f.SetBorderHeight(std::nan(""));
    EXPECT_TRUE(f.Modified());
    // Writing clears the flag without notifying, which SetModified(false) could not do.
    // Dereferencing the temporary pointer gives an lvalue to pass, and the writer lives until the
    // end of the statement.
    f.writeToStream(*std::make_unique<BinaryWriter>());
    EXPECT_FALSE(f.Modified());
    f.SetBorderHeight(std::nan("")); // NaN never equals: marks again
    EXPECT_TRUE(f.Modified());

    f.SetSportType(sportGeneric); // same value: not modified, but passed on
    EXPECT_EQ(ds.sportSet, 1);
    f.SetSportType(sportHandball);
    EXPECT_EQ(ds.sport, sportHandball);
    EXPECT_EQ(ds.sportSet, 2);
    // Plain stores neither mark nor notify.
    const int before = ds.fieldChanged;
    // The count was taken before this write, so the last check also proves that writing does not
    // notify.
    f.writeToStream(*std::make_unique<BinaryWriter>());
    f.SetColor(1);
    f.SetHasTrack(true);
    f.SetTransposeRotationdegrees(2);
    f.SetSurface("x");
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(ds.fieldChanged, before);
}

TEST(Field, NotificationsOfAddsAndNoneForMultiLineDeleteClear)
{
    RecordingDataset ds;
    TyufField f(&ds);
    f.AddLine(0, 0, 1, 1, "");
    EXPECT_EQ(ds.fieldChanged, 1);
    f.AddText("t", 0, 0, 0);
    EXPECT_EQ(ds.fieldChanged, 2);
    EXPECT_FALSE(f.Modified()); // lines and texts do not mark
    auto* ml = f.AddMultiLine("");
    // The counter is cumulative: still 2 means that the multi-line added nothing.
    EXPECT_EQ(ds.fieldChanged, 2);
    f.DeleteObject(ml);
    f.clearObjects();
    EXPECT_EQ(ds.fieldChanged, 2);
    f.AddPylon(0, 0);
    EXPECT_TRUE(f.Modified()); // setPosition marks, and the add notifies
    // The 2 from before, plus one from setting the pylon's position and one from adding it.
    EXPECT_EQ(ds.fieldChanged, 4);
}

TEST(Field, DeletingOrClearingForgetsFinishLines)
{
    TyufField f;
    auto* a = f.AddLine(0, 0, 1000, 0, "a");
    auto* b = f.AddLine(0, 0, 1000, 0, "b");
    f.SetTrackFinishLine1(a);
    f.SetTrackFinishLine2(b);
    // This object is on the stack, so DeleteObject has to look it up in the list before freeing
    // anything.
    TyufFieldLineObject foreign;
    f.DeleteObject(&foreign); // not in the list: nothing happens
    EXPECT_EQ(f.getFieldObjectCount(), 2);
    f.DeleteObject(a);
    EXPECT_EQ(f.TrackFinishLine1(), nullptr);
    // Only the pointer to the deleted line is cleared; the other finish line must survive.
    EXPECT_EQ(f.TrackFinishLine2(), b);
    EXPECT_EQ(f.getFieldObjectCount(), 1);
    f.clearObjects();
    EXPECT_EQ(f.TrackFinishLine2(), nullptr);
    // Writing after the deletion names no finish line.
    BinaryWriter w;
    EXPECT_NO_THROW(f.writeToStream(w));
}

TEST(Field, TransposeMovesObjectsBoxesSectorsAndTrack)
{
    RecordingDataset ds;
    TyufField f(&ds);
    f.FieldBoxLeftTop() = {-100, 100};
    f.FieldBoxRightBottom() = {100, -100};
    f.SetFieldSectors({RyufFieldSectorDef{1, {{0, 10}, {10, 0}}, "s"}});
    f.SetHasTrack(true);
    f.TrackDefinition().TrackCorner1 = {0, 40000};
    f.TrackDefinition().TrackCorner2 = {0, -40000};
    f.TrackFinishLeft() = {36000, -40000};
    f.TrackFinishRight() = {42000, -40000};
    auto* line = f.AddLine(0, 0, 0, 1000, "l");
    // Clears the flag and works out the penalty areas for the box before the move: X is -100 +
    // 16460 = 16360 and Y is 0 + 20115. The check after the move expects these old values.
    f.SetModified(false);
    f.GPSZeroPoint().Latitude = 52;
    const int notices = ds.fieldChanged;
    f.Transpose(1000, -2000);
    // One notification for the whole move, however many objects and boxes are shifted.
    EXPECT_EQ(ds.fieldChanged, notices + 1);
    EXPECT_EQ(line->StartPoint(), (RyufFieldPosition{1000, -2000}));
    EXPECT_EQ(f.MeasureBox().LeftTop, (RyufFieldPosition{-54000, 35000}));
    EXPECT_EQ(f.FieldBox().RightBottom, (RyufFieldPosition{1100, -2100}));
    EXPECT_EQ(f.getFieldSector(0).Box.LeftTop, (RyufFieldPosition{1000, -1990}));
    EXPECT_EQ(f.TrackDefinition().TrackCorner1, (RyufFieldPosition{1000, 38000}));
    EXPECT_EQ(f.TrackFinishRight(), (RyufFieldPosition{43000, -42000}));
    // Not moved: penalty areas (until the next SetModified), GPS, stored offsets, modified flag.
    EXPECT_EQ(f.LeftPenaltyArea(), (RyufFieldPosition{16360, 20115}));
    EXPECT_DOUBLE_EQ(f.GPSZeroPoint().Latitude, 52);
    EXPECT_EQ(f.TransposeXinMM(), 0);
    EXPECT_FALSE(f.Modified());

    // Without HasTrack the track corners are left where they are.
    TyufField noTrack;
    noTrack.TrackDefinition().TrackCorner1 = {5, 5};
    noTrack.Transpose(1, 1);
    EXPECT_EQ(noTrack.TrackDefinition().TrackCorner1, (RyufFieldPosition{5, 5}));
}

TEST(Field, LanesAndSectorsAreCopiesWithCheckedIndexes)
{
    TyufField f;
    f.addLaneDef({36000, 37220, "Lane 1"});
    f.addSectorDef({1, 0, 100000, "First 100"});
    EXPECT_EQ(f.getLaneCount(), 1);
    EXPECT_EQ(f.getLane(0).Description.Bytes, "Lane 1");
    EXPECT_THROW(f.getLane(1), std::out_of_range);
    // Unlike getFieldObject, -1 is not a permitted index here.
    EXPECT_THROW(f.getSector(-1), std::out_of_range);
    f.clearLanes();
    f.clearSectors();
    EXPECT_EQ(f.getLaneCount() + f.getSectorCount(), 0);
    EXPECT_FALSE(f.Modified());
}

TEST(FieldGPS, RoundTripWithinOneMillimetre)
{
    // Directions are in radians. The latitudes cover the equator and both hemispheres, because the
    // length of a degree of longitude depends on latitude.
    for (double direction : {0.0, 0.3, -1.2, std::numbers::pi / 2, 3.0}) {
        for (double lat : {0.0, 52.37, -33.9, 69.6}) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " lat " << lat);
            TyufField f;
            f.FieldBoxLeftTop() = {-52500, 34000};
            f.FieldBoxRightBottom() = {52500, -34000};
            RyufGPSPosition origin;
            origin.Latitude = lat;
            origin.Longitude = 4.89;
            origin.Direction = direction;
            f.SetGPSFieldLocation(origin);
            // Degrees of latitude per metre, about 111.2 km to a degree, and the same at each
            // latitude tried.
            EXPECT_DOUBLE_EQ(f.GPSLatDegM(), 8.993216059187306e-6);
            EXPECT_DOUBLE_EQ(f.GPSRotation(), direction);
            // The points include one a few millimetres from the zero point, where rounding shows
            // most, and one 500 m away, far outside the field box.
            for (auto [x, y] : {std::pair{12.345, -6.789}, {-52.5, 34.0}, {0.001, 0.002}, {400.0, -300.0}}) {
                const RyufGPSPosition g = f.calcGPSPosition(at(x, y));
                const RyufPositionRec back = f.GPStoMetric(g.Latitude, g.Longitude);
                // An invalid result has no usable coordinates, so the test stops here instead of
                // comparing them.
                ASSERT_TRUE(back.Valid);
                EXPECT_LE(std::abs(back.XinMM - x * 1000), 1.0);
                EXPECT_LE(std::abs(back.YinMM - y * 1000), 1.0);
                EXPECT_DOUBLE_EQ(back.Latitude, g.Latitude);
            }
            // Points 1 and 2 are the ends of the bottom edge.
            const RyufGPSPosition p1 = f.calcGPSPosition(at(-52.5, -34));
            EXPECT_DOUBLE_EQ(f.GetGPSPoint1().Longitude, p1.Longitude);
            EXPECT_FALSE(f.Modified());
        }
    }
}

TEST(FieldGPS, InvalidCasesStayInvalid)
{
    TyufField f;
    RyufGPSPosition origin;
    origin.Latitude = 52;
    origin.Longitude = 5;
    f.SetGPSFieldLocation(origin);
    EXPECT_FALSE(f.GPStoMetric(0, 0).Valid);
    // Coordinates this close to zero are refused as well, not just exact zeros.
    EXPECT_FALSE(f.GPStoMetric(1e-7, -1e-7).Valid);
    const RyufPositionRec zero = f.GPStoMetric(0, 0);
    EXPECT_EQ(zero.BatteryState, 0xFFFF);
    EXPECT_EQ(zero.Latitude, 0);
    // 600 m east of the zero point is out of range; 500 m is in.
    const RyufPositionRec far = f.GPStoMetric(52, 5 + 600 * f.GPSLongDegM());
    EXPECT_FALSE(far.Valid);
    EXPECT_EQ(far.XinMM, 0);
    // A rejected position keeps the GPS values it was given; only its metric coordinates stay
    // zero.
    EXPECT_DOUBLE_EQ(far.Latitude, 52);
    EXPECT_TRUE(f.GPStoMetric(52, 5 + 500 * f.GPSLongDegM()).Valid);
    // A field without GPS factors cannot convert (division by zero is caught).
    TyufField bare;
    EXPECT_FALSE(bare.GPStoMetric(52, 5).Valid);
    EXPECT_FALSE(bare.GPStoMetric(std::nan(""), 5).Valid);
    // The validity of a computed GPS position is the on-field test.
    EXPECT_FALSE(f.calcGPSPosition(at(0, 5)).Valid);
    EXPECT_TRUE(f.calcGPSPosition(at(1, 5)).Valid);
}
