/*
 * Builds the RCP+ packets for the dome cameras and converts between their hundredths of a degree
 * and the follow control's radians. The packet builders fill a byte payload and hand it to one
 * helper that sets the shared header fields, while answers are read back from fixed payload
 * offsets. Speeds pass through two stages: physical speeds become whole steps scaled by zoom, and
 * the steps become sign-and-magnitude bytes. The functions keep no state, so results depend only
 * on the arguments and the camera settings.
 */
#include "video/bosch/BoschCommands.h"

#include "shared/camera/CameraSettings.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/MathSupport.h"
#include "video/camera/CameraNet.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace yuf {

namespace {

constexpr double cDegToRad = 0.017453292519943295;

// The client id is not set here; it is known only to the connection that sends the packet.
RyufRCPPacket command(TRCPTag aTag, std::uint16_t aDescriptor, const std::vector<std::uint8_t>& aPayload,
                      TRCPDataType aType = rcpdtP_OCTET)
{
    RyufRCPPacket p;
    p.SetTag(aTag);
    p.SetDataType(aType);
    p.SetReadWrite(rcpopWrite);
    p.SetAction(rcpactRequest);
    p.SetNumericDescriptor(aDescriptor);
    p.SetPayload(aPayload.data(), aPayload.size());
    return p;
}

std::uint8_t hi(std::int64_t v)
{
    return static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t lo(std::int64_t v)
{
    return static_cast<std::uint8_t>(v);
}

std::uint16_t be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// An angle brought into 0 .. 2pi.
double normalised(double a)
{
    // fmod keeps the sign of its argument, so -90 degrees stays negative and needs the full turn
    // added to become 270.
    a = std::fmod(a, c2Pi);
    return a < 0 ? a + c2Pi : a;
}

// Nearest integer (halves to even) of a value that may not be finite: 0 then.
std::int64_t safeRound(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The bounds lie just below 2^53, so the rounded value fits the 64-bit result and later
    // narrowing starts from a defined integer.
    return Round(std::clamp(v, -9.0e15, 9.0e15));
}

} // namespace

std::optional<RyufRCPPacket> RCPClientRegistration(const QString& aUser, const QString& aPassword)
{
    const QByteArray user = toCP1252(aUser.isEmpty() ? QStringLiteral("live") : aUser);
    QByteArray password;
    password.reserve(aPassword.size());
    // Unlike the user name, the password is not converted to a code page: U+20AC goes out as its
    // low byte 0xAC.
    for (const QChar c : aPassword)
        password.append(static_cast<char>(c.unicode() & 0xFF));
    // The 13 extra bytes are the 11 leading ones up to the first '+', the ':' and the closing '+'.
    // The length byte counts only the text "+user:password+", hence credentials + 3: "live" with
    // "abc" gives 7 credentials, a length byte of 10 and a payload of 20 bytes.
    const auto credentials = static_cast<std::size_t>(user.size() + password.size());
    if (credentials + 13 > static_cast<std::size_t>(cRCPMaxPayload))
        return std::nullopt;
    std::vector<std::uint8_t> payload{0x01, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(credentials + 3),
                                      0x00, 0x01, 0xFF, 0x03, '+'};
    payload.insert(payload.end(), user.begin(), user.end());
    payload.push_back(':');
    payload.insert(payload.end(), password.begin(), password.end());
    payload.push_back('+');
    return command(cnfRCPClientRegistration, 0, payload);
}

RyufRCPPacket RCPGetPosition()
{
    // Bytes 3 and 4 (0x01, 0xD0) are the code that BicomAnswerCode finds again in the answer and
    // that equals cBicomPositionCode.
    return command(cnfrcpBicomCommand, 0, {0x87, 0x00, 0x06, 0x01, 0xD0, 0x01});
}

RyufRCPPacket RCPSetPosition(std::uint16_t aPan, std::uint16_t aTilt, std::uint16_t aZoom)
{
    return command(cnfrcpBicomCommand, 1,
                   {0x87, 0x00, 0x06, 0x01, 0xD0, 0x03, hi(aPan), lo(aPan), hi(aTilt), lo(aTilt), hi(aZoom), lo(aZoom),
                    0x00, 0x00});
}

std::uint8_t BoschPanSpeedByte(std::int32_t aStep)
{
    // The cut to 127 keeps the magnitude out of the sign bit. Step 5 gives 0x85, -5 gives 0x05 and
    // a standstill gives 0x80, not 0.
    const std::int32_t s = std::clamp(aStep, -127, 127);
    return static_cast<std::uint8_t>(s >= 0 ? 0x80 + s : -s);
}

std::uint8_t BoschTiltZoomSpeedByte(std::int32_t aStep)
{
    // The sign bit is the reverse of the pan byte: step 5 gives 0x05, -5 gives 0x85 and a
    // standstill gives 0. Swapping the two functions would reverse the motion.
    const std::int32_t s = std::clamp(aStep, -127, 127);
    return static_cast<std::uint8_t>(s >= 0 ? s : 0x80 - s);
}

RyufRCPPacket RCPSpeed(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom)
{
    return command(cnfrcpBicomCommand, 1,
                   {0x81, 0x00, 0x06, 0x01, 0x10, 0x89, BoschPanSpeedByte(aPan), BoschTiltZoomSpeedByte(aTilt),
                    BoschTiltZoomSpeedByte(aZoom)});
}

RyufRCPPacket RCPAuxCommand(TyufAUXType aType, std::int32_t aNumber)
{
    return command(cnfrcpBicomCommand, 1,
                   {0x80, 0x00, 0x02, 0x01, 0xB0, 0x80, 0x07, static_cast<std::uint8_t>(aType),
                    static_cast<std::uint8_t>(aNumber)});
}

RyufRCPPacket RCPPropSpeedStatus()
{
    return command(cnfrcpBicomCommand, 1, {0x87, 0x00, 0x06, 0x01, 0x90, 0x01});
}

RyufRCPPacket RCPReboot()
{
    // The one command here that is sent as a flag and not as octets.
    return command(cnfrcpReboot, 1, {0x01}, rcpdtF_FLAG);
}

RyufRCPPacket RCPSetTime(const QDateTime& aLocalTime)
{
    const QDate d = aLocalTime.date();
    const QTime t = aLocalTime.time();
    // The year takes two bytes, high byte first: 2024 is 0x07, 0xE8.
    return command(cnfrcpSetTime, 0,
                   {hi(d.year()), lo(d.year()), static_cast<std::uint8_t>(d.month()), static_cast<std::uint8_t>(d.day()),
                    static_cast<std::uint8_t>(t.hour()), static_cast<std::uint8_t>(t.minute()),
                    static_cast<std::uint8_t>(t.second()), 0x00});
}

std::uint16_t BicomAnswerCode(const RyufRCPPacket& aPacket)
{
    return be16(&aPacket.GetPayLoad()[3]);
}

TyufPTZRad BoschAnswerToPTZ(const RyufRCPPacket& aPacket, const TyufCameraSetting& aSettings, bool aManualZooming)
{
    const auto& payload = aPacket.GetPayLoad();
    TyufPTZRad r;
    // The camera counts pan the other way round, so the angle is taken from a full turn before the
    // offset is added. With no offset, 9000 (90 degrees) becomes 270 degrees.
    r.Pan = normalised(c2Pi - be16(&payload[6]) / 100.0 * cDegToRad + aSettings.PanOffset() * cPi / 180);
    // A picture that is not inverted mirrors the tilt about the half turn: 3000 (30 degrees)
    // becomes 150 degrees before the offset.
    double tilt = be16(&payload[8]) / 100.0 * cDegToRad;
    if (!aSettings.InversePicture())
        tilt = cPi - tilt;
    r.Tilt = tilt + aSettings.TiltOffset() * cPi / 180;
    r.Zoom = aManualZooming ? 0.0 : be16(&payload[10]) / 100.0;
    return r;
}

RyufBoschPosition BoschPositionValues(const TyufPTZRad& aPosition, const TyufCameraSetting& aSettings)
{
    // Offsets come off first, then the directions are mirrored, the reverse order of
    // BoschAnswerToPTZ. A pan of 270 degrees without offset gives 9000 again; a pan of 0 gives
    // 36000, which still fits 16 bits.
    const double p = normalised(aPosition.Pan - aSettings.PanOffset() * cPi / 180);
    const double tilt = aPosition.Tilt - aSettings.TiltOffset() * cPi / 180;
    const double tiltDeg = (aSettings.InversePicture() ? tilt : cPi - tilt) * 180 / cPi;
    RyufBoschPosition v;
    v.Pan = static_cast<std::uint16_t>(safeRound((c2Pi - p) * 18000 / cPi));
    v.Tilt = static_cast<std::uint16_t>(safeRound(tiltDeg * 100));
    v.Zoom = static_cast<std::uint16_t>(safeRound(aPosition.Zoom * 100));
    return v;
}

std::int32_t BoschSpeedStep(double aDegPerSec, std::int32_t aZ10, bool aUseMaxDomeSpeed)
{
    if (!std::isfinite(aDegPerSec))
        return 0;
    double v = aDegPerSec;
    // The factor k shrinks as the zoom grows, so the same angular speed needs a larger step when
    // zoomed in. For 20 degrees per second, zoom 1 (z10 = 10) has k of about 10.4 and gives step
    // 2, while zoom 10 (z10 = 100) has k of about 2.56 and gives step 8. The curve has two
    // branches, changing at z10 = 3465.
    if (!aUseMaxDomeSpeed && aZ10 > 0) {
        const double z = aZ10;
        const double k = aZ10 < 3465 ? 42.131 * std::pow(z, -0.608) : (336589 * std::pow(z, -0.87) + 2) / 1000;
        v /= k;
    }
    return static_cast<std::int32_t>(safeRound(std::clamp(v, -127.0, 127.0)));
}

RyufBoschSpeed BoschSpeedSteps(const TyufPTZRad& aSpeed, double aCurrentZoom, bool aUseMaxDomeSpeed,
                               const TyufCameraSetting& aSettings)
{
    // The clamp before the multiplication keeps the tenths within 32 bits. A zoom of 0 or less
    // gives z10 = 0, which leaves pan and tilt unscaled.
    const auto z10 = static_cast<std::int32_t>(safeRound(std::clamp(aCurrentZoom, 0.0, 1.0e6) * 10));
    RyufBoschSpeed s;
    s.Pan = BoschSpeedStep(aSpeed.Pan * 180 / cPi, z10, aUseMaxDomeSpeed);
    s.Tilt = BoschSpeedStep(aSpeed.Tilt * 180 / cPi, z10, aUseMaxDomeSpeed);
    if (aSettings.InversePicture())
        s.Pan = -s.Pan;

    const double z = aCurrentZoom;
    // Zoom speed is divided more strongly at higher zoom, and results below one step count as
    // standstill. At zoom 15 the divisor is 2: a speed of 6 gives step 3, a speed of 1.5 gives
    // 0.75 and so no motion.
    const double divisor = z < 10 ? 1 : z < 20 ? 2 : z < 100 ? 5 : z < 200 ? 10 : z < 350 ? 25 : z < 600 ? 50 : 100;
    double d = std::isfinite(aSpeed.Zoom) ? aSpeed.Zoom / divisor : 0.0;
    if (std::abs(d) < 1)
        d = 0;
    const double maxZoom = std::clamp(aSettings.MaxZoomSpeed(), 0, 127);
    s.Zoom = static_cast<std::int32_t>(safeRound(std::clamp(d, -maxZoom, maxZoom)));
    return s;
}

QString BoschStreamAddress(const TyufCameraSetting& aSettings, const QString& aGameonHost, std::int32_t aStreamIndex,
                           std::int32_t aLineIndex)
{
    if (aSettings.RecordingType() == QLatin1String("GameOn"))
        return aGameonHost + QStringLiteral("/spool/live_hls/") + aSettings.GameOnID() + QStringLiteral(".m3u8");
    QString a = QStringLiteral("rtsp://") + StreamUserInfo(aSettings) + aSettings.IPAddress();
    bool query = false;
    const auto part = [&](const QString& text) {
        a += query ? QStringLiteral("&") : QStringLiteral("/?");
        a += text;
        query = true;
    };
    const std::int32_t stream = aStreamIndex == -1 ? aSettings.StreamIndex() : aStreamIndex;
    if (stream >= 2)
        part(QStringLiteral("inst=") + QString::number(stream));
    const std::int32_t line = aLineIndex == -1 ? aSettings.LineIndex() : aLineIndex;
    if (line >= 2)
        part(QStringLiteral("line=") + QString::number(line));
    if (aSettings.EnableAudio())
        part(QStringLiteral("enableaudio=1&audio_line=1"));
    return a;
}

double BoschViewAngleToZoom(double anAngle)
{
    // The floor of 4 degrees limits the zoom to about 40 and keeps zero or negative angles out of
    // the power function.
    const double degrees = std::max(anAngle * 180 / cPi, 4.0);
    return 1436.5 * std::pow(degrees, -0.919) / 10;
}

double BoschZoomToViewAngle(std::int32_t aZoom)
{
    return std::pow(static_cast<double>(aZoom), -1.078) * 8.166884262272026 / 180;
}

} // namespace yuf
