/*
 * Pins down the field that FieldSoccerDefault builds: its boxes, its sport, and the order, kinds
 * and geometry of its 19 objects. The first test fills a field with a line, a lane, a sector, a
 * track flag and a GPS point beforehand, so one run shows both what the call replaces and what it
 * leaves alone, while an attached RecordingDataset takes the notifications. The second test covers
 * odd sizes and repeated calls. Lengths are whole millimetres around a centre at (0, 0), with x
 * growing to the east and y to the north.
 */
#include "model/field/DefaultFields.h"
#include "FieldTestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;
using yuf::test::RecordingDataset;

TEST(DefaultSoccerField, NineteenObjectsFor105By68)
{
    RecordingDataset ds;
    TyufField f(&ds);
    // This line must be gone afterwards: the exact count of 19 further down leaves no room for it.
    f.AddLine(0, 0, 1, 1, "old");
    f.addLaneDef({1, 2, "lane"});
    f.SetFieldSectors({RyufFieldSectorDef{}});
    f.SetHasTrack(true);
    f.GPSZeroPoint().Latitude = 52;
    FieldSoccerDefault(f, 105000, 68000);

    EXPECT_EQ(f.FieldBox(), (RyufFieldBox{{-52500, 34000}, {52500, -34000}}));
    // The measure box lies 4000 mm outside the field box on each side: 52500 + 4000 = 56500 and
    // 34000 + 4000 = 38000.
    EXPECT_EQ(f.MeasureBox(), (RyufFieldBox{{-56500, 38000}, {56500, -38000}}));
    EXPECT_EQ(f.LeftPenaltyArea(), (RyufFieldPosition{-36040, 20115}));
    EXPECT_EQ(f.SportType(), sportSoccer);
    EXPECT_EQ(ds.sport, sportSoccer);
    EXPECT_TRUE(f.Modified());
    EXPECT_GT(ds.fieldChanged, 0);
    // Untouched: lanes, field sectors, track, GPS.
    EXPECT_EQ(f.getLaneCount(), 1);
    EXPECT_EQ(f.getFieldSectorCount(), 1);
    EXPECT_TRUE(f.HasTrack());
    EXPECT_DOUBLE_EQ(f.GetGPSZeroPoint().Latitude, 52);

    const struct {
        const char* name;
        TyufFieldObjectType type;
    } expected[] = {
        {"BorderBox", fotMultiLine},        {"Midline", fotLine},
        {"MidCircle", fotCircle},           {"MidPoint", fotCircle},
        {"WestGoalArea", fotMultiLine},     {"EastGoalArea", fotMultiLine},
        {"EastPenaltyArea", fotMultiLine},  {"WestPenaltyArea", fotMultiLine},
        {"WestPenaltySpot", fotCircle},     {"WestPenaltyCircle1", fotCircle},
        {"WestPenaltyCircle2", fotCircle},  {"EastPenaltySpot", fotCircle},
        {"EastPenaltyCircle2", fotCircle},  {"NorthWestCorner", fotCircle},
        {"NorthEastCorner", fotCircle},     {"SouthWestCorner", fotCircle},
        {"SouthEastCorner", fotCircle},     {"WestGoal", fotSoccerGoal},
        {"EastGoal", fotSoccerGoal},
    };
    // A wrong count has to stop the test here, because the loop below fetches objects by index and
    // compares them in order.
    ASSERT_EQ(f.getFieldObjectCount(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(f.getFieldObject(i)->Name(), expected[i].name);
        EXPECT_EQ(f.getFieldObject(i)->ObjectType(), expected[i].type);
        EXPECT_EQ(f.getFieldObject(i)->Color(), clWhite);
        EXPECT_TRUE(f.getFieldObject(i)->Visible());
        EXPECT_FALSE(f.getFieldObject(i)->AutoCreated());
    }
    auto* spot = static_cast<TyufFieldCircleObject*>(f.FieldObjectByName("WestPenaltySpot"));
    // The spot lies 10970 mm inside the west goal line: -52500 + 10970 = -41530.
    EXPECT_EQ(spot->CenterPoint(), (RyufFieldPosition{-41530, 0}));
    EXPECT_EQ(spot->RadiusInMM(), 90);
    auto* eastGoalArea = static_cast<TyufFieldMultiLineObject*>(f.FieldObjectByName("EastGoalArea"));
    ASSERT_EQ(eastGoalArea->getPointCount(), 4);
    // Points 1 and 2 share one x, 52500 - 47010 = 5490 mm into the field from the east goal line.
    EXPECT_EQ(eastGoalArea->getPoint(1).XinMM, 47010);
    EXPECT_EQ(eastGoalArea->getPoint(2).XinMM, 47010);
    auto* border = static_cast<TyufFieldMultiLineObject*>(f.FieldObjectByName("BorderBox"));
    EXPECT_EQ(border->getPointCount(), 5);
    auto* mid = static_cast<TyufFieldLineObject*>(f.FieldObjectByName("Midline"));
    EXPECT_EQ(mid->DefaultCrossingDirection(), lcdNone);
    EXPECT_FALSE(mid->CoefficientCalculated());
    EXPECT_EQ(mid->EndPoint(), (RyufFieldPosition{0, -34000}));
    auto* arc = static_cast<TyufFieldCircleObject*>(f.FieldObjectByName("EastPenaltyCircle2"));
    // 127 to 233 degrees is 53 degrees to either side of 180, so the arc faces west, towards
    // midfield.
    EXPECT_EQ(arc->StartAngle(), 127);
    EXPECT_EQ(arc->EndAngle(), 233);
    EXPECT_EQ(arc->RadiusInMM(), 9140);
    auto* corner = static_cast<TyufFieldCircleObject*>(f.FieldObjectByName("NorthEastCorner"));
    EXPECT_EQ(corner->CenterPoint(), (RyufFieldPosition{52500, 34000}));
    EXPECT_EQ(corner->StartAngle(), 180);
    auto* east = static_cast<TyufFieldSoccerGoalObject*>(f.FieldObjectByName("EastGoal"));
    EXPECT_EQ(east->Position(), (RyufFieldPosition{52500, 0}));
    EXPECT_EQ(east->Angle(), 180);
    EXPECT_EQ(east->Width(), 7315);
    EXPECT_FALSE(east->CanMove());
    EXPECT_EQ(f.GetSoccerGoal(igLeft)->Name(), "WestGoal");
}

TEST(DefaultSoccerField, OddLengthTruncates)
{
    TyufField f;
    // Halving drops the remainder: 105001 / 2 gives 52500 and 68001 / 2 gives 34000, the same box
    // as for 105000 by 68000.
    FieldSoccerDefault(f, 105001, 68001);
    EXPECT_EQ(f.FieldBox(), (RyufFieldBox{{-52500, 34000}, {52500, -34000}}));
    FieldSoccerDefault(f, 90000, 45000);
    EXPECT_EQ(f.getFieldObjectCount(), 19); // a second call replaces, never adds
    EXPECT_EQ(f.FieldBox(), (RyufFieldBox{{-45000, 22500}, {45000, -22500}}));
}
