// The dome camera's commands and conversions: registration, speed bytes and steps, absolute
// positions against their answers, stream addresses, and the answers the driver reacts to.
#include "shared/camera/CameraSettings.h"
#include "shared/types/MathSupport.h"
#include "support/TestSupport.h"
#include "video/bosch/BoschCommands.h"
#include "video/bosch/BoschIPCamera.h"
#include "video/support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;
using yuf::test::hex;

namespace {

constexpr double cDeg = cPi / 180;

std::string payloadHex(const RyufRCPPacket& p)
{
    return hex(ByteBuffer(p.GetPayLoad().begin(), p.GetPayLoad().begin() + p.GetPayloadLength()));
}

RyufRCPPacket positionAnswer(const RyufBoschPosition& v)
{
    RyufRCPPacket p;
    p.SetTag(cnfrcpBicomCommand);
    p.SetAction(rcpactReply);
    const std::uint8_t payload[] = {0x87, 0x00, 0x06, 0x01, 0xD0, 0x01,
                                    static_cast<std::uint8_t>(v.Pan >> 8), static_cast<std::uint8_t>(v.Pan),
                                    static_cast<std::uint8_t>(v.Tilt >> 8), static_cast<std::uint8_t>(v.Tilt),
                                    static_cast<std::uint8_t>(v.Zoom >> 8), static_cast<std::uint8_t>(v.Zoom)};
    p.SetPayload(payload, sizeof payload);
    return p;
}

} // namespace

TEST(BoschCommands, RegistrationCarriesUserAndPassword)
{
    const auto live = RCPClientRegistration({}, {});
    ASSERT_TRUE(live);
    EXPECT_EQ(payloadHex(*live), "01 00 00 00 00 07 00 01 ff 03 2b 6c 69 76 65 3a 2b"); // +live:+
    EXPECT_EQ(live->GetTag(), cnfRCPClientRegistration);
    EXPECT_EQ(live->GetNumericDescriptor(), 0);

    const auto two = RCPClientRegistration(QStringLiteral("ab"), QStringLiteral("xyz"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->GetPayloadLength(), 18);
    EXPECT_EQ(two->GetPayLoad()[5], 8);
    EXPECT_EQ(payloadHex(*two), "01 00 00 00 00 08 00 01 ff 03 2b 61 62 3a 78 79 7a 2b");

    // The user in the single-byte code page, the password by the low byte of each character.
    const auto latin = RCPClientRegistration(QStringLiteral("\u00e9"), QStringLiteral("\u20ac"));
    EXPECT_EQ(payloadHex(*latin).substr(33), "e9 3a ac 2b");
    EXPECT_FALSE(RCPClientRegistration(QString(200, 'u'), QString(44, 'p')));
}

TEST(BoschCommands, CommandPayloads)
{
    EXPECT_EQ(payloadHex(RCPGetPosition()), "87 00 06 01 d0 01");
    EXPECT_EQ(RCPGetPosition().GetNumericDescriptor(), 0);
    EXPECT_EQ(payloadHex(RCPSetPosition(0x1234, 0x0102, 0xA0B0)), "87 00 06 01 d0 03 12 34 01 02 a0 b0 00 00");
    EXPECT_EQ(payloadHex(RCPAuxCommand(auxSet, 110)), "80 00 02 01 b0 80 07 04 6e");
    EXPECT_EQ(payloadHex(RCPPropSpeedStatus()), "87 00 06 01 90 01");
    const RyufRCPPacket reboot = RCPReboot();
    EXPECT_EQ(reboot.GetTag(), cnfrcpReboot);
    EXPECT_EQ(reboot.GetDataTypeCode(), 0x00);
    EXPECT_EQ(payloadHex(reboot), "01");
    const RyufRCPPacket time = RCPSetTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 7)));
    EXPECT_EQ(time.GetTag(), cnfrcpSetTime);
    EXPECT_EQ(payloadHex(time), "07 e8 05 06 0e 1e 07 00");
}

TEST(BoschCommands, SpeedBytes)
{
    struct Row {
        std::int32_t pan, tilt, zoom;
        const char* bytes;
    };
    const Row rows[] = {
        {5, 5, 0, "85 05 00"}, {-5, -5, -3, "05 85 83"}, {0, 0, 3, "80 00 03"}, {200, -200, 0, "ff ff 00"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(payloadHex(RCPSpeed(r.pan, r.tilt, r.zoom)).substr(18), r.bytes) << r.bytes;
}

TEST(BoschCommands, SpeedStepsFollowTheZoomCurve)
{
    // 30 deg/s: below z10 3465 the -0.608 curve, from it on the -0.87 curve.
    EXPECT_EQ(BoschSpeedStep(30, 3464, false), std::lround(30 / (42.131 * std::pow(3464.0, -0.608))));
    EXPECT_EQ(BoschSpeedStep(30, 3465, false), std::lround(30 / ((336589 * std::pow(3465.0, -0.87) + 2) / 1000)));
    EXPECT_EQ(BoschSpeedStep(30, 3464, false), 101);
    EXPECT_EQ(BoschSpeedStep(30, 3465, false), 106);
    EXPECT_EQ(BoschSpeedStep(30, 3464, true), 30); // proportional speed off: not scaled
    EXPECT_EQ(BoschSpeedStep(-30.5, 0, false), -30);
    EXPECT_EQ(BoschSpeedStep(500, 100, false), 127);
    EXPECT_EQ(BoschSpeedStep(std::nan(""), 100, false), 0);

    TyufCameraSetting s;
    s.SetMaxZoomSpeed(7);
    struct Row {
        double currentZoom, zoomSpeed;
        std::int32_t step;
    };
    const Row rows[] = {{5, 3, 3}, {15, 5, 2}, {50, 4, 0}, {50, -12, -2}, {150, 90, 7}, {700, 250, 2}, {700, -99, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(BoschSpeedSteps({0, 0, 0, r.zoomSpeed}, r.currentZoom, false, s).Zoom, r.step)
            << r.currentZoom << " " << r.zoomSpeed;

    s.SetInversePicture(true);
    const RyufBoschSpeed inverted = BoschSpeedSteps({0, 10 * cDeg, 5 * cDeg, 0}, 0, false, s);
    EXPECT_EQ(inverted, (RyufBoschSpeed{-10, 5, 0}));
}

TEST(BoschCommands, AbsolutePositionComesBackAsTheSameAnswer)
{
    for (bool inverse : {false, true}) {
        TyufCameraSetting s;
        s.SetPanOffset(10);
        s.SetTiltOffset(2);
        s.SetInversePicture(inverse);
        for (const TyufPTZRad& p : {TyufPTZRad{0, 1.0, 1.2, 3.5}, TyufPTZRad{0, 6.1, 0.3, 20},
                                    TyufPTZRad{0, 0.05, 2.9, 0}, TyufPTZRad{0, 10 * cDeg, cPi / 2, 655}}) {
            const TyufPTZRad back = BoschAnswerToPTZ(positionAnswer(BoschPositionValues(p, s)), s, false);
            EXPECT_NEAR(back.Pan, p.Pan, 1e-4) << inverse << " " << p.Pan;
            EXPECT_NEAR(back.Tilt, p.Tilt, 1e-4) << inverse << " " << p.Tilt;
            EXPECT_NEAR(back.Zoom, p.Zoom, 1e-9) << inverse << " " << p.Zoom;
        }
    }
    TyufCameraSetting s;
    s.SetPanOffset(10);
    const TyufPTZRad zero = BoschAnswerToPTZ(positionAnswer({0, 9000, 250}), s, false);
    EXPECT_NEAR(zero.Pan, 10 * cDeg, 1e-12);
    EXPECT_NEAR(zero.Tilt, cPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(zero.Zoom, 2.5);
    EXPECT_EQ(BoschAnswerToPTZ(positionAnswer({0, 9000, 250}), s, true).Zoom, 0.0); // zooming by hand
}

TEST(BoschCommands, StreamAddresses)
{
    TyufCameraSetting s;
    s.SetIPAddress(QStringLiteral("10.1.2.3"));
    s.SetStreamIndex(1);
    s.SetLineIndex(1);
    const QString host = QStringLiteral("http://gameon.example");
    EXPECT_EQ(BoschStreamAddress(s, host, -1, -1), QStringLiteral("rtsp://10.1.2.3"));
    EXPECT_EQ(BoschStreamAddress(s, host, 2, -1), QStringLiteral("rtsp://10.1.2.3/?inst=2"));
    EXPECT_EQ(BoschStreamAddress(s, host, -1, 2), QStringLiteral("rtsp://10.1.2.3/?line=2"));
    s.SetEnableAudio(true);
    EXPECT_EQ(BoschStreamAddress(s, host, 2, 3), QStringLiteral("rtsp://10.1.2.3/?inst=2&line=3&enableaudio=1&audio_line=1"));
    EXPECT_EQ(BoschStreamAddress(s, host, -1, -1), QStringLiteral("rtsp://10.1.2.3/?enableaudio=1&audio_line=1"));
    s.SetRTSPUsername(QStringLiteral("op"));
    s.SetEnableAudio(false);
    EXPECT_EQ(BoschStreamAddress(s, host, -1, -1), QStringLiteral("rtsp://op@10.1.2.3"));
    s.SetRTSPPassword(QStringLiteral("pw"));
    EXPECT_EQ(BoschStreamAddress(s, host, -1, -1), QStringLiteral("rtsp://op:pw@10.1.2.3"));
    s.SetRecordingType(QStringLiteral("GameOn"));
    s.SetGameOnID(QStringLiteral("g7"));
    EXPECT_EQ(BoschStreamAddress(s, host, 2, 3), QStringLiteral("http://gameon.example/spool/live_hls/g7.m3u8"));
}

TEST(BoschCommands, ViewAngleToZoom)
{
    EXPECT_NEAR(BoschViewAngleToZoom(40 * cDeg), 1436.5 * std::pow(40.0, -0.919) / 10, 1e-9);
    EXPECT_DOUBLE_EQ(BoschViewAngleToZoom(1 * cDeg), BoschViewAngleToZoom(4 * cDeg)); // at least 4 degrees
}

TEST(BoschAnswers, ProportionalSpeedStatusNeedsEightBytes)
{
    yuf::test::CameraRig rig;
    TyufBoschIPCamera cam(&rig.owner, rig.followIndex, rig.services());
    const auto status = [&](std::initializer_list<std::uint8_t> payload) {
        RyufRCPPacket p;
        p.SetTag(cnfrcpBicomCommand);
        p.SetAction(rcpactReply);
        const std::vector<std::uint8_t> bytes(payload);
        p.SetPayload(bytes.data(), bytes.size());
        const ByteBuffer f = p.ToFrame();
        cam.ProcessFrame(f.data(), f.size());
    };
    EXPECT_FALSE(cam.UseMaxDomeSpeed());
    status({0x87, 0x00, 0x06, 0x01, 0x90, 0x01, 0x00, 0x00});
    EXPECT_TRUE(cam.UseMaxDomeSpeed());
    status({0x87, 0x00, 0x06, 0x01, 0x90, 0x01, 0x00, 0x01, 0x00}); // nine bytes: ignored
    EXPECT_TRUE(cam.UseMaxDomeSpeed());
    status({0x87, 0x00, 0x06, 0x01, 0x90, 0x01, 0x00, 0x01});
    EXPECT_FALSE(cam.UseMaxDomeSpeed());

    // An error packet is logged with its text; a registration answer gives the client id.
    RyufRCPPacket error;
    error.SetTag(cnfrcpBicomCommand);
    error.SetAction(rcpactError);
    const std::uint8_t code = 0x21;
    error.SetPayload(&code, 1);
    const ByteBuffer f = error.ToFrame();
    cam.ProcessFrame(f.data(), f.size());
    EXPECT_EQ(rig.owner.logs.last(), QStringLiteral("Error - RCP_ERROR_INVALID_CLIENT_ID"));
    EXPECT_EQ(cam.GetLastError(), QStringLiteral("RCP_ERROR_INVALID_CLIENT_ID"));
}
