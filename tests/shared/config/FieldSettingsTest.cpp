/*
 * Checks one pitch's settings object through its public methods: moving positions and back, the
 * measurement box, GPS conversion, the power-control text, ball-tracking and camera ids, and
 * copying. Tests fill a TyufFieldSettings through setters and compare what its calculations
 * return, with input positions and rotated pitches built by two small helpers. GPS conversion
 * needs a fixed order: zero point and both axis points, then InitiateGPSOrientation, then
 * GPStoMetric. A whole server configuration is built only where a pitch has to look up its
 * ball-tracking servers.
 */
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace yuf;

namespace {

// Height and antenna get fixed nonzero values, so a test can see whether a calculation touches
// more than X and Y. Valid is set because the measurement box rejects a position without it.
RyufPositionRec at(std::int32_t x, std::int32_t y)
{
    RyufPositionRec p;
    p.XinMM = x;
    p.YinMM = y;
    p.ZinMM = 1500;
    p.AntennaID = 42;
    p.Valid = true;
    return p;
}

// The rotation is in radians and the shift in millimetres. The roaming transposition stays as
// constructed; a test that needs it calls SetRoamingTranspose itself.
TyufFieldSettings transposed(double rotation, std::int32_t dx, std::int32_t dy)
{
    TyufFieldSettings f;
    f.SetFieldTransposeRotation(rotation);
    f.SetFieldTransposeXinMM(dx);
    f.SetFieldTransposeYinMM(dy);
    return f;
}

} // namespace

TEST(FieldSettings, ConstructorValues)
{
    TyufFieldSettings f;
    EXPECT_EQ(f.UDPListenPort(), 70);
    EXPECT_EQ(f.JEPPort(), 1135);
    EXPECT_EQ(f.JEPDataProtocol(), dtpLongDataFormat);
    EXPECT_EQ(f.ZXYServerIPAddress(), "10.19.0.2");
    EXPECT_EQ(f.ZXYControlPort(), 1818);
    EXPECT_EQ(f.ZXYDataPort(), 7049);
    EXPECT_EQ(f.STSPDataPort(), 40013);
    EXPECT_EQ(f.SystemType(), mstPremium);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.GetEnabledPowerControls(), "''");
}

TEST(FieldSettings, TransposeRotatesThenShiftsAndKeepsOrigin)
{
    // A quarter turn takes (100,0) to (0,100), and the shift then gives (1000,100). Shifting first
    // would give (1100,0) and, after the turn, (0,1100), so the expected values pin the order.
    const TyufFieldSettings f = transposed(cPiHalf, 1000, 0);
    const RyufPositionRec moved = f.TransposePos(at(100, 0));
    EXPECT_EQ(moved.XinMM, 1000);
    EXPECT_EQ(moved.YinMM, 100);
    EXPECT_EQ(moved.ZinMM, 1500);  // only X and Y change
    EXPECT_EQ(moved.AntennaID, 42);
    // The inverse works backwards: the shift comes off first, (1000,100) to (0,100), and the turn
    // back gives (100,0).
    const RyufPositionRec back = f.RevertePos(moved);
    EXPECT_EQ(back.XinMM, 100);
    EXPECT_EQ(back.YinMM, 0);

    // (0,0) means "no position" and stays so, whatever the transposition; (0,1) is moved.
    EXPECT_EQ(f.TransposePos(at(0, 0)), at(0, 0));
    // The quarter turn takes (0,1) to (-1,0), and the shift of 1000 makes X 999.
    EXPECT_EQ(f.TransposePos(at(0, 1)).XinMM, 999);
    TyufFieldSettings roaming;
    roaming.SetRoamingTranspose(500, 500, 1.0);
    EXPECT_EQ(roaming.TransposePosRoaming(at(0, 0)), at(0, 0));
    EXPECT_NE(roaming.TransposePosRoaming(at(0, 1)), at(0, 1));
    // RevertePos has no exception for (0,0).
    EXPECT_EQ(f.RevertePos(at(0, 0)).YinMM, 1000);
}

TEST(FieldSettings, RotationRoundsHalvesToEven)
{
    // 0.7071 rounds to 1.
    EXPECT_EQ(transposed(cPi / 4, 0, 0).TransposePos(at(1, 0)).XinMM, 1);
    EXPECT_EQ(transposed(cPi / 4, 0, 0).TransposePos(at(1, 0)).YinMM, 1);
    // An angle whose cosine is exactly 1/4 turns (x, 0) into x/4 along X: exact halves.
    const double a = std::acos(0.25);
    // The cases below are exact halves only if the cosine is exactly 0.25. With a neighbouring
    // double the products would lie just beside the half and say nothing about ties, so the test
    // stops here.
    ASSERT_EQ(std::cos(a), 0.25);
    const TyufFieldSettings f = transposed(a, 0, 0);
    // Divided by four these give 0.5, 2.5, 1.5, 3.5, -2.5 and -1.5, each going to the even
    // neighbour. Rounding halves away from zero would turn 2 into 1 and 10 into 3. The last pair,
    // 4 to 1, is no tie and acts as a control.
    const std::pair<int, int> cases[] = {{2, 0}, {10, 2}, {6, 2}, {14, 4}, {-10, -2}, {-6, -2}, {4, 1}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(f.TransposePos(at(x, 0)).XinMM, expected) << x;
}

// Property: RevertePos undoes TransposePos. Exact for quarter turns with any shift; for any other
// angle the two roundings leave at most one millimetre per coordinate.
TEST(FieldSettings, RevertePosUndoesTransposePos)
{
    // The fixed seed repeats the same sequence with the same standard library, so a failing round
    // can be run again.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-120000, 120000);
    std::uniform_int_distribution<int> shift(-60000, 60000);
    std::uniform_int_distribution<int> quarter(-4, 4);
    // Ten radians is more than one and a half turns either way, so angles outside a single turn
    // are covered too.
    std::uniform_real_distribution<double> angle(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        const bool exact = i % 2 == 0;
        const double rot = exact ? quarter(rng) * cPiHalf : angle(rng);
        TyufFieldSettings f = transposed(rot, shift(rng), shift(rng));
        // Three and two share no factor, so roaming shifts meet both the exact and the inexact
        // rounds. In an exact round the roaming angle is a quarter turn as well, or the strict
        // comparison below could not hold.
        if (i % 3 == 0)
            f.SetRoamingTranspose(shift(rng), shift(rng), exact ? quarter(rng) * cPiHalf : angle(rng));
        RyufPositionRec p = at(coord(rng), coord(rng));
        // TransposePos leaves (0,0) in place but RevertePos would move it, so the round trip does
        // not hold for this one position.
        if (p.XinMM == 0 && p.YinMM == 0)
            continue;
        const RyufPositionRec back = f.RevertePos(f.TransposePos(p));
        if (exact) {
            ASSERT_EQ(back, p) << "rotation " << rot << " at (" << p.XinMM << ", " << p.YinMM << ")";
        } else {
            // The first rounding is off by at most 0.5 per coordinate, an error vector no longer
            // than 0.7071. Turned back, it shifts a coordinate by no more than that, and rounding
            // to whole millimetres makes it 0 or 1.
            ASSERT_LE(std::abs(back.XinMM - p.XinMM), 1) << rot;
            ASSERT_LE(std::abs(back.YinMM - p.YinMM), 1) << rot;
        }
    }
    // Why not exact for every angle: (5,0) at pi/4 becomes (4,4), which turns back to (6,0).
    const TyufFieldSettings f45 = transposed(cPi / 4, 0, 0);
    // 5 times 0.7071 is 3.54, rounded to 4. Turning (4,4) back gives 5.66 along X, rounded to 6.
    EXPECT_EQ(f45.RevertePos(f45.TransposePos(at(5, 0))).XinMM, 6);
}

TEST(FieldSettings, InMeasurementBoxIncludesEdgesAndNeedsValid)
{
    TyufFieldSettings f;
    RyufPositionRec origin = at(0, 0);
    EXPECT_TRUE(f.InMeasurementBox(origin)); // all bounds 0: only a valid (0,0)
    EXPECT_FALSE(f.InMeasurementBox(at(1, 0)));
    f.SetMeasurementBoxXLeft(-100);
    f.SetMeasurementBoxXRight(100);
    f.SetMeasurementBoxYBottom(-50);
    f.SetMeasurementBoxYTop(50);
    // These two opposite corners touch all four edges between them, so each bound is shown to be
    // inclusive.
    EXPECT_TRUE(f.InMeasurementBox(at(-100, 50)));
    EXPECT_TRUE(f.InMeasurementBox(at(100, -50)));
    EXPECT_FALSE(f.InMeasurementBox(at(101, 0)));
    RyufPositionRec invalid = at(10, 10);
    // The point (10,10) lies well inside the box, so only the flag can make the check fail.
    invalid.Valid = false;
    EXPECT_FALSE(f.InMeasurementBox(invalid));
}

TEST(FieldSettings, GPSOrientationTable)
{
    struct Case {
        const char* name;
        double negLat, negLon, posLat, posLon;
        double angle;
    };
    // The angle runs counterclockwise from east, from the negative to the positive X point. Equal
    // points have no direction and give a quarter turn. The north-east case lies on the equator,
    // where a degree of longitude is as long as a degree of latitude; at 52 degrees equal steps
    // would not give 45 degrees.
    const Case cases[] = {
        {"north", 52.0, 5.0, 52.001, 5.0, cPiHalf},
        {"south", 52.001, 5.0, 52.0, 5.0, -cPiHalf},
        {"west", 52.0, 5.001, 52.0, 5.0, cPi},
        {"east", 52.0, 5.0, 52.0, 5.001, 0.0},
        {"equal", 52.0, 5.0, 52.0, 5.0, cPiHalf},
        {"north-east", 0.0, 0.0, 0.001, 0.001, cPi / 4},
    };
    for (const Case& c : cases) {
        TyufFieldSettings f;
        f.SetGPSZeroPointLat(c.negLat);
        f.SetGPSZeroPointLon(c.negLon);
        f.SetGPSPointNegXLat(c.negLat);
        f.SetGPSPointNegXLon(c.negLon);
        f.SetGPSPointPosXLat(c.posLat);
        f.SetGPSPointPosXLon(c.posLon);
        f.InitiateGPSOrientation();
        EXPECT_NEAR(f.GPSFieldAngle(), c.angle, 1e-9) << c.name;
        // The range is half open: south is minus a quarter turn, not three quarters, and west is
        // plus half a turn.
        EXPECT_GE(f.GPSFieldAngle(), -cPiHalf) << c.name;
        EXPECT_LT(f.GPSFieldAngle(), c3PiHalf) << c.name;
    }
}

TEST(FieldSettings, GPStoMetric)
{
    TyufFieldSettings f;
    f.SetGPSZeroPointLat(52.0);
    f.SetGPSZeroPointLon(5.0);
    f.SetGPSPointNegXLat(52.0);
    f.SetGPSPointNegXLon(4.999);
    f.SetGPSPointPosXLat(52.0);
    f.SetGPSPointPosXLon(5.001);
    f.InitiateGPSOrientation();
    // The zero point itself converts to (0,0), the value that stands for no position, so the
    // result is marked invalid.
    const RyufPositionRec zero = f.GPStoMetric(52.0, 5.0);
    EXPECT_EQ(zero.XinMM, 0);
    EXPECT_EQ(zero.YinMM, 0);
    EXPECT_FALSE(zero.Valid);
    // 0.001 degrees of latitude north is about 111.2 m along +Y (the X axis points east).
    const RyufPositionRec north = f.GPStoMetric(52.001, 5.0);
    EXPECT_NEAR(north.YinMM, 0.001 / 8.993216059187306e-6 * 1000, 1);
    EXPECT_EQ(north.XinMM, 0);

    // Pitch turned a quarter (its X axis points north): north becomes +X.
    TyufFieldSettings turned = f;
    // The copied zero point stays and only the axis points change, so the orientation has to be
    // computed again before converting.
    turned.SetGPSPointNegXLat(51.999);
    turned.SetGPSPointNegXLon(5.0);
    turned.SetGPSPointPosXLat(52.001);
    turned.SetGPSPointPosXLon(5.0);
    turned.InitiateGPSOrientation();
    const RyufPositionRec n2 = turned.GPStoMetric(52.001, 5.0);
    EXPECT_NEAR(n2.XinMM, north.YinMM, 1);
    EXPECT_NEAR(n2.YinMM, 0, 1);

    TyufFieldSettings fresh;
    EXPECT_EQ(fresh.GPStoMetric(52.0, 5.0), RyufPositionRec{}); // not initiated: no position
}

TEST(FieldSettings, PowerControlListText)
{
    struct Case {
        QString text;
        QStringList entries;
        QString readBack;
    };
    // A missing state becomes 1, and the empty piece after a trailing semicolon counts as an entry
    // with an empty name. Text of blanks alone gives no entries, yet blanks around a name are
    // kept. A doubled quote inside the outer quotes stands for one quote.
    const Case cases[] = {
        {"'A;B=0'", {"A=1", "B=0"}, "'A=1;B=0'"},
        {"A;", {"A=1", "=1"}, "'A=1;=1'"},
        {"''", {}, "''"},
        {"   ", {}, "''"},
        {"", {}, "''"},
        {"HUB=2", {"HUB=2"}, "'HUB=2'"},
        {"'O''Neil=0'", {"O'Neil=0"}, "'O''Neil=0'"},
        {" A ; B", {" A =1", " B=1"}, "' A =1; B=1'"},
    };
    for (const Case& c : cases) {
        TyufFieldSettings f;
        f.SetEnabledPowerControls(c.text);
        EXPECT_EQ(f.PowerControlEntries(), c.entries) << c.text.toStdString();
        EXPECT_EQ(f.GetEnabledPowerControls(), c.readBack) << c.text.toStdString();
        // The text read back must parse to the same entries, so saving and loading repeatedly
        // cannot change the list.
        TyufFieldSettings again;
        again.SetEnabledPowerControls(f.GetEnabledPowerControls());
        EXPECT_EQ(again.PowerControlEntries(), c.entries) << c.text.toStdString();
    }
}

TEST(FieldSettings, PowerControlState)
{
    TyufFieldSettings f;
    f.SetEnabledPowerControls("'A=1;B=x'");
    EXPECT_EQ(f.GetPowerControlState("a"), 1);
    EXPECT_EQ(f.GetPowerControlState("B"), -1); // not a number
    EXPECT_EQ(f.GetPowerControlState("C"), -1); // missing
    // The name is matched without regard to case: B keeps its spelling and place and only its
    // state changes. The unknown C is appended, and its state of 7 shows that values are not
    // limited to 0 and 1.
    f.SetPowerControlState("b", 0);
    f.SetPowerControlState("C", 7);
    EXPECT_EQ(f.GetEnabledPowerControls(), "'A=1;B=0;C=7'");
}

TEST(FieldSettings, BallTrackingIdsAndCameras)
{
    TyufFieldSettings f;
    // Id 0 is refused and the second 5 ignored, which leaves 5 and 3 in the order they were added.
    // Because 0 is never stored, EnabledBTSID can return it for an index past the end.
    f.EnableBTS(0);
    f.EnableBTS(5);
    f.EnableBTS(3);
    f.EnableBTS(5);
    EXPECT_EQ(f.EnabledBTSIDCount(), 2);
    EXPECT_EQ(f.EnabledBTSID(0), 5);
    EXPECT_EQ(f.EnabledBTSID(1), 3);
    EXPECT_EQ(f.EnabledBTSID(2), 0);
    EXPECT_TRUE(f.BallTrackingEnabled());
    EXPECT_TRUE(f.GetEnabledBTSIds().contains(3));

    TyufServerConfig config(QStringLiteral("/nonexistent/yufServer.ini"));
    TyufFieldSettings* pitch = config.AddFieldSetting();
    pitch->EnableBTS(2);
    pitch->EnableBTS(9);
    config.BallTrackingServerAdd();
    config.BallTrackingServerAdd();
    ASSERT_NE(pitch->GetBallTrackingServer(0), nullptr);
    // The index counts the pitch's enabled ids, not the configuration's servers: index 0 is id 2,
    // which one of the two added servers received by default.
    EXPECT_EQ(pitch->GetBallTrackingServer(0)->ID(), 2);
    EXPECT_EQ(pitch->GetBallTrackingServer(1), nullptr); // id 9 is not configured

    f.EnableCamera(7);
    f.EnableCamera(255);
    EXPECT_TRUE(f.EnabledCameraIndexes().contains(255));
    f.ClearBTS();
    EXPECT_FALSE(f.BallTrackingEnabled());
}

TEST(FieldSettings, SettersAndModified)
{
    TyufFieldSettings f;
    // A missing trailing separator is added, a backslash counts as one, and an empty path stays
    // empty instead of becoming the root folder. None of these calls sets the modified mark.
    f.SetRadeveSettingsDirectory("/srv/radeve");
    EXPECT_EQ(f.RadeveSettingsDirectory(), "/srv/radeve/");
    f.SetRadeveSettingsDirectory("C:\\Radeve\\");
    EXPECT_EQ(f.RadeveSettingsDirectory(), "C:\\Radeve\\");
    f.SetRadeveSettingsDirectory("");
    EXPECT_EQ(f.RadeveSettingsDirectory(), "");
    EXPECT_FALSE(f.Modified());
    f.SetFieldName("");
    EXPECT_FALSE(f.Modified());
    f.SetFieldName("Main");
    EXPECT_TRUE(f.Modified());
    f.SetModified(false);
    f.SetFieldTransposeXinMM(0); // same value, marks anyway
    EXPECT_TRUE(f.Modified());
}

TEST(FieldSettings, JEPDataSize)
{
    EXPECT_EQ(JEPDataSize(dtpDisabled), 0);
    EXPECT_EQ(JEPDataSize(dtpShortDataformat), 24);
    EXPECT_EQ(JEPDataSize(dtpMiddleDataFormat), 56);
    EXPECT_EQ(JEPDataSize(dtpLongDataFormat), 304);
    EXPECT_EQ(JEPDataSize(dtpDebugDataFormat), 368);
    EXPECT_EQ(JEPDataSize(dtpOldShortDataformat), 56);
    // A value outside the known protocols falls back to 56, the size of the middle format, not to
    // 0.
    EXPECT_EQ(JEPDataSize(static_cast<TjepDataProtocol>(77)), 56);
}

TEST(FieldSettings, AssignCopiesAllButRoamingAndGPSResults)
{
    TyufFieldSettings a;
    a.SetFieldName("North");
    a.SetFieldID(4);
    a.SetEnabledPowerControls("'HUB=0;Light=1'");
    a.SetFieldTransposeRotation(0.5);
    a.SetFieldTransposeXinMM(10);
    a.SetFieldTransposeYinMM(-20);
    a.SetRoamingTranspose(1, 2, 0.1);
    a.EnableBTS(3);
    a.EnableBTS(1);
    a.EnableCamera(2);
    a.SetZXYPassword("secret");
    a.SetSystemType(mstZXY);
    a.SetNokiaEnabled(true);
    // Assign takes over the GPS points but not the angle computed from them. After copying,
    // InitiateGPSOrientation has to run on the target before GPStoMetric can be used.
    a.SetGPSPointPosXLat(1.0);
    a.InitiateGPSOrientation();

    TyufFieldSettings b;
    EXPECT_TRUE(b.Assign(a));
    EXPECT_EQ(b.FieldName(), "North");
    EXPECT_EQ(b.FieldID(), 4);
    EXPECT_EQ(b.GetEnabledPowerControls(), a.GetEnabledPowerControls());
    EXPECT_EQ(b.TransposeRotation(), 0.5); // roaming not copied
    EXPECT_EQ(b.TransposeXinMM(), 10);
    // The ids keep the order in which they were enabled, 3 before 1, since EnabledBTSID addresses
    // them by position.
    EXPECT_EQ(b.EnabledBTSIdList(), (std::vector<std::uint8_t>{3, 1}));
    EXPECT_TRUE(b.EnabledCameraIndexes().contains(2));
    EXPECT_EQ(b.ZXYPassword(), "secret");
    EXPECT_EQ(b.SystemType(), mstZXY);
    EXPECT_TRUE(b.NokiaEnabled());
    EXPECT_EQ(b.GPSPointPosXLat(), 1.0);
    EXPECT_EQ(b.GPSFieldAngle(), 0.0);
}
