/*
 * Converts between the follow control's radians and the camera's XML texts, without network access
 * or state of its own. Answers are read by plain text search rather than an XML parser, so tag
 * spelling and, for positions, element order matter. The position conversions are inverse to each
 * other, apart from rounding to tenths of a degree. Speeds go through HikSpeedStep, which depends
 * on the zoom and configuration that the caller collected from earlier answers.
 */
#include "video/hikvision/HikvisionCommands.h"

#include "shared/camera/CameraSettings.h"
#include "shared/types/MathSupport.h"
#include "video/camera/CameraNet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace yuf {

// Rows are the steps 0 to 100 in tens, columns follow the order of THikManualControlSpeed. Each
// column must rise strictly from row to row: HikSpeedStep takes the first row that reaches the
// speed and divides by the difference to the row before.
const std::array<std::array<double, 5>, 11> cHikSpeedArray = {{
    {0, 0, 0, 0, 0},
    {16.5, 0.1, 0.1, 0.1, 0.1},
    {33, 1.1, 1.1, 2.1, 3.2},
    {51, 3.2, 4.3, 5.6, 10.1},
    {72, 5.7, 7, 10.1, 16.1},
    {126, 8.5, 11.6, 14.6, 23.7},
    {139, 10.1, 14.7, 20.8, 31.3},
    {173, 14.7, 20.9, 29.8, 45},
    {202.5, 19.2, 28.3, 39, 58.6},
    {235, 25.3, 35.9, 51.3, 77.2},
    {282, 39, 58.6, 77.2, 118.1},
}};

namespace {

// An angle brought into 0 .. 2pi.
double normalised(double a)
{
    // fmod keeps the sign of its input, so -0.5 stays -0.5 and needs a full turn added, giving
    // about 5.78.
    a = std::fmod(a, c2Pi);
    return a < 0 ? a + c2Pi : a;
}

// Nearest integer, halves to even; 0 for a value that is not finite or out of range.
std::int32_t roundEven(double v)
{
    // The limit lies below the largest 32-bit integer (2147483647), so the cast cannot overflow.
    // Halves go to the even side: 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9)
        return 0;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// The text between anOpen and aClose, searched from aFrom; aFrom moves past the element's end.
std::optional<QByteArray> between(const QByteArray& aText, const char* anOpen, const char* aClose,
                                  qsizetype* aFrom = nullptr)
{
    // aFrom moves only when both tags are found. After a missing element the next search therefore
    // starts at the same place and can still succeed.
    const qsizetype start = aText.indexOf(anOpen, aFrom ? *aFrom : 0);
    if (start < 0)
        return std::nullopt;
    const qsizetype begin = start + qsizetype(std::strlen(anOpen));
    const qsizetype end = aText.indexOf(aClose, begin);
    if (end < 0)
        return std::nullopt;
    if (aFrom)
        *aFrom = end + qsizetype(std::strlen(aClose));
    return aText.mid(begin, end - begin);
}

std::int32_t number(const std::optional<QByteArray>& aText)
{
    if (!aText)
        return 0;
    bool ok = false;
    const int v = aText->toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// The order elevation, azimuth, zoom is part of the reading: an azimuth standing before the
// elevation would be skipped and read as 0.
RyufHikPosition HikParsePosition(const QByteArray& anAnswer)
{
    RyufHikPosition p;
    qsizetype from = 0;
    p.Elevation = number(between(anAnswer, "<elevation>", "</elevation>", &from));
    p.Azimuth = number(between(anAnswer, "<azimuth>", "</azimuth>", &from));
    p.Zoom = number(between(anAnswer, "<absoluteZoom>", "</absoluteZoom>", &from));
    return p;
}

void HikParseProportionalPan(const QByteArray& anAnswer, RyufHikConfig& aConfig)
{
    const qsizetype start = anAnswer.indexOf("<proportionalpan");
    if (start < 0)
        return;
    // 16 is the length of "<proportionalpan". The tag is matched without its ">" so that
    // attributes in it do no harm.
    const qsizetype begin = start + 16;
    const qsizetype end = anAnswer.indexOf("</proportionalpan>", begin);
    // Without a closing tag the rest of the answer is searched.
    const QByteArray inner = anAnswer.mid(begin, end < 0 ? -1 : end - begin);
    const auto enabled = between(inner, "<enabled>", "</enabled>");
    // Once the element is there the field is always set: a missing "enabled" or any text other
    // than "true" counts as off.
    aConfig.ProportionalPan = enabled && *enabled == "true";
}

void HikParsePTZChannel(const QByteArray& anAnswer, RyufHikConfig& aConfig)
{
    // An answer about something else, such as an error page, leaves both fields unset and so the
    // driver's present values in force.
    if (!anAnswer.contains("PTZChannel"))
        return;
    // A text that is present but unknown falls back to medium here, and to self-adaptive below.
    if (const auto k = between(anAnswer, "<keyBoardControlSpeed>", "</keyBoardControlSpeed>"))
        aConfig.KeyboardSpeed = *k == "high" ? hikkcsHigh : *k == "low" ? hikkcsLow : hikkcsMedium;
    if (const auto m = between(anAnswer, "<manualControlSpeed>", "</manualControlSpeed>")) {
        THikManualControlSpeed s = hikmcsSelfAdaptive;
        if (*m == "motorVehicle")
            s = hikmcsMotorVehicle;
        else if (*m == "nonMotorVehicle")
            s = hikmcsNonMotorVehicle;
        else if (*m == "pedestrian")
            s = hikmcsPedestrian;
        else if (*m == "compatible")
            s = hikmcsCompatible;
        aConfig.ManualSpeed = s;
    }
}

// Azimuth grows clockwise and pan the other way, hence 3600 minus azimuth: 900 becomes 270
// degrees, and a pan offset of 10 makes it 280. Tilt is 90 degrees at the horizon (elevation 0)
// and 0 at elevation 900, before its offset.
TyufPTZRad HikPositionToPTZ(const RyufHikPosition& aPosition, const TyufCameraSetting& aSettings)
{
    TyufPTZRad r;
    r.Pan = normalised((3600 - aPosition.Azimuth) * cPi / 1800 + aSettings.PanOffset() * cPi / 180);
    r.Tilt = (900 - aPosition.Elevation) * cPi / 1800 + aSettings.TiltOffset() * cPi / 180;
    r.Zoom = aPosition.Zoom;
    return r;
}

RyufHikPosition HikPTZToPosition(const TyufPTZRad& aPosition, const TyufCameraSetting& aSettings)
{
    // The offsets come off before the direction is reversed: a pan of 280 degrees with offset 10
    // gives 270, thus azimuth 3600 - 2700 = 900. A pan of exactly 0 is sent as 3600.
    const double p = normalised(aPosition.Pan - aSettings.PanOffset() * cPi / 180);
    const double q = normalised(aPosition.Tilt - aSettings.TiltOffset() * cPi / 180);
    RyufHikPosition r;
    r.Azimuth = 3600 - roundEven(p * 1800 / cPi);
    r.Elevation = 900 - roundEven(q * 1800 / cPi);
    r.Zoom = roundEven(aPosition.Zoom);
    return r;
}

// Example with medium keyboard speed, self-adaptive class and zoom 10: 0.5 rad/s is 28.6 degrees,
// rounded to 29. That lies between 23.7 (step 50) and 31.3 (step 60), so the step is 50 + 5.3 * 10
// / 7.6, rounded to 57. Speeds under half a degree per second round to 0 and give step 0.
std::int32_t HikSpeedStep(double aSpeed, const RyufHikSpeedState& aState)
{
    double c = roundEven(std::fabs(aSpeed) * 180 / cPi);
    // The table holds for medium. At low the wanted speed is raised before the lookup and at high
    // it is reduced: 29 becomes 39.7 or 21.2.
    if (aState.KeyboardSpeed == hikkcsLow)
        c = c / 0.73;
    else if (aState.KeyboardSpeed == hikkcsHigh)
        c = c * 0.73;
    if (aState.ProportionalPan) {
        const std::int32_t z = roundEven(aState.CurrentZoom / 10.0);
        // The factor is 1 at z = 1 and climbs by 0.75 per zoom factor to 13 at z = 17; from z =
        // 18, again 13, it climbs by 0.25.
        c *= z < 18 ? (z - 1) * 0.75 + 1 : (z - 18) * 0.25 + 13;
    }
    const std::size_t column = aState.ManualSpeed;
    // Stays at 100 when the speed exceeds the last row of the column.
    std::int32_t step = 100;
    for (std::size_t i = 1; i < cHikSpeedArray.size(); ++i) {
        const double v = cHikSpeedArray[i][column];
        if (v >= std::fabs(c)) {
            const double low = cHikSpeedArray[i - 1][column];
            step = std::int32_t(i - 1) * 10 + roundEven((c - low) * 10 / (v - low));
            break;
        }
    }
    return aSpeed < 0 ? -step : step;
}

std::int32_t HikZoomStep(double aZoomSpeed)
{
    // A speed of exactly 10 still gives 0; 25 gives -2 and 35 gives -4, since halves round to
    // even.
    return std::fabs(aZoomSpeed) > 10 ? -roundEven(aZoomSpeed / 10) : 0;
}

QByteArray HikAbsoluteBody(const RyufHikPosition& aPosition)
{
    return "<PTZData><AbsoluteHigh><elevation>" + QByteArray::number(aPosition.Elevation) + "</elevation><azimuth>" +
           QByteArray::number(aPosition.Azimuth) + "</azimuth><absoluteZoom>" + QByteArray::number(aPosition.Zoom) +
           "</absoluteZoom></AbsoluteHigh></PTZData>";
}

QByteArray HikSpeedBody(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom)
{
    return "<PTZData><pan>" + QByteArray::number(aPan) + "</pan><tilt>" + QByteArray::number(aTilt) +
           "</tilt><zoom>" + QByteArray::number(aZoom) + "</zoom></PTZData>";
}

// The tilt step is negated because tilt falls as elevation rises, see HikPositionToPTZ.
QByteArray HikSpeedBody(const TyufPTZRad& aSpeed, const RyufHikSpeedState& aState)
{
    return HikSpeedBody(HikSpeedStep(aSpeed.Pan, aState), -HikSpeedStep(aSpeed.Tilt, aState),
                        HikZoomStep(aSpeed.Zoom));
}

// Nothing is clamped here: 0.5 becomes 50 for pan and -50 for tilt and zoom, so callers must keep
// the fractions within -1 to 1.
QByteArray HikSpeedPercBody(double aPan, double aTilt, double aZoom)
{
    return HikSpeedBody(roundEven(aPan * 100), roundEven(aTilt * -100), roundEven(aZoom * -100));
}

QByteArray HikProportionalPanBody(bool anEnabled)
{
    return QByteArray("<proportionalpan><enabled>") + (anEnabled ? "true" : "false") + "</enabled></proportionalpan>";
}

QByteArray HikTimeBody(const QDateTime& aLocalTime)
{
    return aLocalTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

QString HikStreamAddress(const TyufCameraSetting& aSettings, const QString& aGameonHost, std::int32_t aStreamIndex)
{
    // The playlist does not depend on aStreamIndex.
    if (aSettings.RecordingType() == QLatin1String("GameOn"))
        return aGameonHost + QStringLiteral("/spool/live_hls/") + aSettings.GameOnID() + QStringLiteral(".m3u8");
    const std::int32_t stream = aStreamIndex == -1 ? aSettings.StreamIndex() : aStreamIndex;
    return QStringLiteral("rtsp://") + StreamUserInfo(aSettings) + aSettings.IPAddress() + QStringLiteral("/Streaming/channels/") + QString::number(stream);
}

} // namespace yuf
