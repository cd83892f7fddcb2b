// The HTTP camera's speed steps, unit conversions, request bodies, answer readers and stream
// addresses.
#include "shared/camera/CameraSettings.h"
#include "shared/types/MathSupport.h"
#include "video/hikvision/HikvisionCommands.h"

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// The functions under test take radians per second, so speeds written in degrees pass through here
// first.
double degPerS(double d) { return d * cPi / 180; }

// The brace list follows the field order of the struct (zoom, proportional pan, manual class,
// keyboard class), not the order of the parameters. Zoom is in tenths: the default 10 is zoom 1.
RyufHikSpeedState state(THikManualControlSpeed m, THikKeyboardControlSpeed k = hikkcsMedium, bool prop = false,
                        std::int32_t zoom = 10)
{
    return {zoom, prop, m, k};
}

} // namespace

// The speed is rounded to whole degrees, scaled by the keyboard class and the proportional pan
// factor, and then interpolated between table rows. The sign is carried through and the step stays
// within -100 to 100. Three cases with step 35 belong together: 1 degree per second with factor 13
// must match 13 with factor 1 and 13 without proportional pan.
TEST(HikvisionSpeed, StepsFromTheTable)
{
    struct Case {
        double degrees;
        // A lower keyboard class needs a larger step for the same speed: 10 degrees per second
        // gives 36 at low, 30 at medium and 26 at high.
        RyufHikSpeedState state;
        std::int32_t step;
    } cases[] = {
        {0, state(hikmcsCompatible), 0},
        {16.5, state(hikmcsCompatible), 10}, // rounds to 16 whole degrees: 16 / 16.5 of a row
        {-16.5, state(hikmcsCompatible), -10},
        {282, state(hikmcsCompatible), 100},
        {300, state(hikmcsCompatible), 100}, // beyond the last row
        {-500, state(hikmcsSelfAdaptive), -100},
        {10, state(hikmcsSelfAdaptive), 30},              // 20 + 6.8 / 6.9 of a row
        {10, state(hikmcsSelfAdaptive, hikkcsLow), 36},   // counts as 13.7
        {10, state(hikmcsSelfAdaptive, hikkcsHigh), 26},  // counts as 7.3
        {1, state(hikmcsSelfAdaptive, hikkcsMedium, true, 180), 35}, // factor 13 at zoom 18
        {13, state(hikmcsSelfAdaptive, hikkcsMedium, true, 10), 35}, // factor 1 at zoom 1
        {13, state(hikmcsSelfAdaptive), 35},
        {1, state(hikmcsSelfAdaptive, hikkcsMedium, true, 260), 38}, // factor 15 at zoom 26
        {30, state(hikmcsPedestrian), 93},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HikSpeedStep(degPerS(c.degrees), c.state), c.step) << c.degrees << " deg/s";
}

TEST(HikvisionSpeed, ZoomStepsAndBodies)
{
    // A tenth of 10 would be 1, yet the step is 0: so small a speed does not move the zoom in
    // either direction.
    EXPECT_EQ(HikZoomStep(10), 0);
    EXPECT_EQ(HikZoomStep(-10), 0);
    // The step is a tenth of the speed with its sign turned. 2.5 goes down to 2 and 3.5 up to 4,
    // so neither plain rounding up nor cutting off would pass both lines.
    EXPECT_EQ(HikZoomStep(25), -2); // halves to even
    EXPECT_EQ(HikZoomStep(35), -4);
    EXPECT_EQ(HikZoomStep(-25), 2);

    TyufPTZRad s;
    // Pan and tilt get opposite speeds and still both come out as -10, because the body keeps the
    // sign of pan and turns that of tilt.
    s.Pan = degPerS(-16.5);
    s.Tilt = degPerS(16.5);
    s.Zoom = 25;
    EXPECT_EQ(HikSpeedBody(s, state(hikmcsCompatible)), "<PTZData><pan>-10</pan><tilt>-10</tilt><zoom>-2</zoom></PTZData>");
    // Fractions of full speed become percent, with the same signs as above: pan kept, tilt and
    // zoom turned.
    EXPECT_EQ(HikSpeedPercBody(0.5, 0.25, -1), "<PTZData><pan>50</pan><tilt>-25</tilt><zoom>100</zoom></PTZData>");
    EXPECT_EQ(HikProportionalPanBody(true), "<proportionalpan><enabled>true</enabled></proportionalpan>");
    EXPECT_EQ(HikProportionalPanBody(false), "<proportionalpan><enabled>false</enabled></proportionalpan>");
    EXPECT_EQ(HikTimeBody(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "2024-03-05T14:07:09");
    // The values are elevation, azimuth and zoom in that order. Angles are in tenths of a degree,
    // so 3599 is 359.9 degrees.
    EXPECT_EQ(HikAbsoluteBody({450, 3599, 12}),
              "<PTZData><AbsoluteHigh><elevation>450</elevation><azimuth>3599</azimuth>"
              "<absoluteZoom>12</absoluteZoom></AbsoluteHigh></PTZData>");
}

// Tilt is 90 degrees less the elevation, and pan is 360 degrees less the azimuth: azimuth 900 is
// 90 degrees and gives 270, which is 1.5 pi.
TEST(HikvisionPosition, ConversionBothWays)
{
    TyufCameraSetting s;
    const TyufPTZRad zero = HikPositionToPTZ({900, 0, 0}, s);
    EXPECT_DOUBLE_EQ(zero.Pan, 0); // 2pi brought into 0 .. 2pi
    EXPECT_DOUBLE_EQ(zero.Tilt, 0);
    const TyufPTZRad quarter = HikPositionToPTZ({0, 900, 35}, s);
    EXPECT_NEAR(quarter.Pan, 1.5 * cPi, 1e-12); // clockwise at the camera
    EXPECT_NEAR(quarter.Tilt, cPi / 2, 1e-12);
    EXPECT_EQ(quarter.Zoom, 35);

    s.SetPanOffset(10);
    s.SetTiltOffset(2);
    // The position holds whole tenths of a degree, so the way there and back may lose up to 0.05
    // degrees. That is the tolerance below.
    for (const double pan : {0.0, 0.3, 3.0, 6.2}) {
        TyufPTZRad p;
        p.Pan = pan;
        p.Tilt = 0.8;
        p.Zoom = 42;
        const TyufPTZRad back = HikPositionToPTZ(HikPTZToPosition(p, s), s);
        // The difference is taken on the circle, since a pan of 0 may come back just below 2 pi.
        EXPECT_NEAR(std::remainder(back.Pan - pan, c2Pi), 0, 0.05 * cPi / 180) << pan;
        EXPECT_NEAR(back.Tilt, 0.8, 0.05 * cPi / 180);
        EXPECT_EQ(back.Zoom, 42);
    }
}

// Elevation, azimuth and zoom are searched in this order, each from behind the last one found. A
// missing azimuth therefore leaves the zoom readable, but an azimuth standing before the elevation
// is passed over. Text that is no number, or too large for 32 bits, gives 0.
TEST(HikvisionAnswers, Readers)
{
    struct Case {
        QByteArray answer;
        RyufHikPosition position;
    } cases[] = {
        {"<PTZStatus><AbsoluteHigh><elevation>450</elevation><azimuth>1234</azimuth><absoluteZoom>17</absoluteZoom>"
         "</AbsoluteHigh></PTZStatus>",
         {450, 1234, 17}},
        {"<elevation>-5</elevation><absoluteZoom>17</absoluteZoom>", {-5, 0, 17}}, // after the last one found
        {"<elevation>4x5</elevation><azimuth>12</azimuth><absoluteZoom>3</absoluteZoom>", {0, 12, 3}},
        {"<azimuth>12</azimuth><elevation>9</elevation>", {9, 0, 0}},
        {"<elevation>99999999999</elevation><azimuth>", {0, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RyufHikPosition p = HikParsePosition(c.answer);
        EXPECT_EQ(p.Elevation, c.position.Elevation) << c.answer.constData();
        EXPECT_EQ(p.Azimuth, c.position.Azimuth) << c.answer.constData();
        EXPECT_EQ(p.Zoom, c.position.Zoom) << c.answer.constData();
    }

    // One configuration is carried through the calls below, so each check also depends on what
    // earlier answers left in it.
    RyufHikConfig c;
    HikParseProportionalPan("<ProportionalPan/>", c);
    EXPECT_FALSE(c.ProportionalPan);
    HikParseProportionalPan("<proportionalpan version=\"2.0\"><enabled>true</enabled></proportionalpan>", c);
    EXPECT_EQ(c.ProportionalPan, true);
    // Just the lower-case word counts as true; any other spelling here replaces the earlier true
    // by false.
    HikParseProportionalPan("<proportionalpan><enabled>TRUE</enabled></proportionalpan>", c);
    EXPECT_EQ(c.ProportionalPan, false);

    HikParsePTZChannel("<keyBoardControlSpeed>high</keyBoardControlSpeed>", c); // not a PTZ channel
    EXPECT_FALSE(c.KeyboardSpeed);
    // The two speeds are read independently: the keyboard speed is taken although the manual one
    // is missing.
    HikParsePTZChannel("<PTZChannel><keyBoardControlSpeed>low</keyBoardControlSpeed></PTZChannel>", c);
    EXPECT_EQ(c.KeyboardSpeed, hikkcsLow);
    EXPECT_FALSE(c.ManualSpeed);
    // An unknown class falls back to self adaptive, and the unknown keyboard speed "x" below to
    // medium, replacing the low read before.
    const std::pair<QByteArray, THikManualControlSpeed> classes[] = {
        {"compatible", hikmcsCompatible}, {"pedestrian", hikmcsPedestrian},
        {"nonMotorVehicle", hikmcsNonMotorVehicle}, {"motorVehicle", hikmcsMotorVehicle},
        {"selfadaptive", hikmcsSelfAdaptive}, {"odd", hikmcsSelfAdaptive}};
    for (const auto& [text, value] : classes) {
        HikParsePTZChannel("<PTZChannel><keyBoardControlSpeed>x</keyBoardControlSpeed><manualControlSpeed>" + text +
                               "</manualControlSpeed></PTZChannel>",
                           c);
        EXPECT_EQ(c.ManualSpeed, value) << text.constData();
        EXPECT_EQ(c.KeyboardSpeed, hikkcsMedium);
    }
}

// The settings build up from step to step. A stream number of -1 means the stored index, here 102,
// while 101 takes precedence over it. The login appears as far as it is set.
TEST(HikvisionStream, Addresses)
{
    TyufCameraSetting s;
    s.SetIPAddress(QStringLiteral("10.0.0.5"));
    s.SetStreamIndex(102);
    EXPECT_EQ(HikStreamAddress(s, {}, -1), QStringLiteral("rtsp://10.0.0.5/Streaming/channels/102"));
    s.SetRTSPUsername(QStringLiteral("op"));
    EXPECT_EQ(HikStreamAddress(s, {}, 101), QStringLiteral("rtsp://op@10.0.0.5/Streaming/channels/101"));
    s.SetRTSPPassword(QStringLiteral("pw"));
    EXPECT_EQ(HikStreamAddress(s, {}, 101), QStringLiteral("rtsp://op:pw@10.0.0.5/Streaming/channels/101"));
    // With this recording type the address comes from the given base and the camera's ID; stream
    // number and login, though still set, no longer appear in it.
    s.SetRecordingType(QStringLiteral("GameOn"));
    s.SetGameOnID(QStringLiteral("cam7"));
    EXPECT_EQ(HikStreamAddress(s, QStringLiteral("https://go.example"), 101),
              QStringLiteral("https://go.example/spool/live_hls/cam7.m3u8"));
}
