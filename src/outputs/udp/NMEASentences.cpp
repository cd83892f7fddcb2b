/*
 * Converts pitch positions in millimetres into GPS positions, course and speed, and formats these
 * as checksummed NMEA text. NMEAGeometry is computed once per pitch and feeds NMEAPosition and
 * NMEAMotion; their results go through GGABody and VTGBody, and NMEASentence frames either body.
 * The functions keep no state: the last course belongs to the caller and is passed in and out of
 * NMEAMotion.
 */
#include "outputs/udp/NMEASentences.h"

#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include <cmath>

namespace yuf {

namespace {

constexpr double cDegToRad = cPi / 180.0;
constexpr double cMinimumSpeedMS = 0.278; // 1 km/h
constexpr std::int32_t cDayMS = 86400000;

// QString::number ignores the system locale, so the decimal separator cannot turn into a comma,
// which separates fields here.
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

RyufNMEAGeometry NMEAGeometry(const RyufGPSPosition& aZero, const RyufGPSPosition& aPoint1,
                              const RyufGPSPosition& aPoint2)
{
    RyufNMEAGeometry g;
    g.ZeroLatitude = aZero.Latitude;
    g.ZeroLongitude = aZero.Longitude;
    const double cosLat = std::cos(aZero.Latitude * cDegToRad);
    // Meridians draw together away from the equator, so a metre east spans more degrees: at
    // latitude 60 the cosine is 0.5 and the value is twice that at the equator.
    g.LongDegM = 360.0 / (cosLat * cEarthCircumferenceM);
    const double dx = (aPoint2.Longitude - aPoint1.Longitude) * (cEarthCircumferenceM / 2) / 180.0 * cosLat;
    const double dy = (aPoint2.Latitude - aPoint1.Latitude) * (cEarthCircumferenceM / 2) / 180.0;
    // atan covers only the eastern half circle, so a line pointing west gets half a turn added.
    // The separate case for dx = 0 avoids the division; coinciding points end there too and give
    // +cPiHalf.
    if (dx > 0)
        g.FieldAngle = std::atan(dy / dx);
    else if (dx < 0)
        g.FieldAngle = std::atan(dy / dx) + cPi;
    else
        g.FieldAngle = dy < 0 ? -cPiHalf : cPiHalf;
    return g;
}

RyufGPSPosition NMEAPosition(const RyufNMEAGeometry& aGeometry, const RyufPositionRec& aReport)
{
    RyufGPSPosition p;
    // Rotation works on copies, because the result also carries the unrotated pitch coordinates.
    // After it x points east and y north, in whole millimetres.
    std::int32_t x = aReport.XinMM, y = aReport.YinMM;
    RotateRAD(aGeometry.FieldAngle, x, y);
    p.TimeInMS = aReport.TimeStampInMS;
    p.XinMM = aReport.XinMM;
    p.YinMM = aReport.YinMM;
    p.ZinMM = aReport.ZinMM;
    p.Longitude = aGeometry.ZeroLongitude + x / 1000.0 * aGeometry.LongDegM;
    p.Latitude = aGeometry.ZeroLatitude + y / 1000.0 * aGeometry.LatDegM;
    p.Valid = aReport.Valid;
    return p;
}

RyufNMEAMotion NMEAMotion(const RyufNMEAGeometry& aGeometry, const RyufPositionRec& aFirst,
                          const RyufPositionRec& aLast, double& aLastCourseDeg)
{
    RyufNMEAMotion m{aLastCourseDeg, 0};
    if (aFirst.Valid && aLast.Valid) {
        const double a = AngleOfLineBetweenPoints(aFirst, aLast);
        if (a >= 0) {
            // Changes an angle counter-clockwise from east into a course clockwise from north. The
            // loops allow for more than one turn: a = 270 and FieldAngle = 200 degrees give 90 -
            // 470 = -380, which becomes 340.
            double course = cPiHalf - (a + aGeometry.FieldAngle);
            while (course < 0)
                course += c2Pi;
            while (course >= c2Pi)
                course -= c2Pi;
            m.CourseDeg = course / cDegToRad;
        }
        std::int32_t spanMS = aLast.TimeStampInMS - aFirst.TimeStampInMS;
        // From 86399500 to 500 the difference is -86399000, and adding a day gives the true 1000
        // ms.
        if (spanMS < 0)
            spanMS += cDayMS; // the track runs across midnight
        if (spanMS > 0)
            m.SpeedMS = DistanceBetweenPos(aFirst, aLast) / 1000.0 / (spanMS / 1000.0);
    }
    // Below the minimum speed the direction just computed is dropped, so the course holds still
    // for a standing transponder. The speed is returned as measured, and a zero time span leaves
    // it 0 and ends here too.
    if (m.SpeedMS < cMinimumSpeedMS)
        m.CourseDeg = aLastCourseDeg;
    else
        aLastCourseDeg = m.CourseDeg;
    return m;
}

QString NMEADegreesMinutes(double aDegrees, int aDegreeDigits)
{
    // In units of 1e-8 minute, so that a value just below a whole degree never shows 60 minutes.
    const auto total = static_cast<std::int64_t>(std::llround(std::fabs(aDegrees) * 60.0 * 1e8));
    // 180 degrees are 1.08e12 units, far beyond 32 bits, so the arithmetic stays in 64 bits. The
    // sign is already gone; GGABody expresses it by the hemisphere letter.
    constexpr std::int64_t perDegree = 60LL * 100000000LL;
    const std::int64_t degrees = total / perDegree;
    const std::int64_t minuteUnits = total % perDegree;
    return QString::number(degrees).rightJustified(aDegreeDigits, QLatin1Char('0')) +
           QString::number(minuteUnits / 100000000LL).rightJustified(2, QLatin1Char('0')) + QLatin1Char('.') +
           QString::number(minuteUnits % 100000000LL).rightJustified(8, QLatin1Char('0'));
}

QString NMEATime(const QDateTime& aTime)
{
    const QTime t = aTime.toUTC().time();
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // Cutting keeps the hundredths at two digits: 999 ms gives 99, where rounding would give 100.
    return two(t.hour()) + two(t.minute()) + two(t.second()) + QLatin1Char('.') + two(t.msec() / 10);
}

QString GGABody(const QDateTime& aTime, double aLatitude, double aLongitude)
{
    return QStringLiteral("GPGGA,") + NMEATime(aTime) + QLatin1Char(',') + NMEADegreesMinutes(aLatitude, 2) +
           (aLatitude > 0 ? QStringLiteral(",N,") : QStringLiteral(",S,")) + NMEADegreesMinutes(aLongitude, 3) +
           (aLongitude > 0 ? QStringLiteral(",E,") : QStringLiteral(",W,")) +
           QStringLiteral("4,10,1.00,22.64,M,43.00,M,0.00,0000");
}

QString VTGBody(double aCourseDeg, double aSpeedMS)
{
    // Padding to seven characters gives three digits before the point: 5.25 becomes 005.250. The
    // same text fills both the T and the M field.
    const QString course = aCourseDeg > 0 ? fixed(aCourseDeg, 3).rightJustified(7, QLatin1Char('0')) : QString();
    const QString knots = aSpeedMS > 0 ? fixed(aSpeedMS * 3.6 / 1.852, 3) : QString();
    const QString kmh = aSpeedMS > 0 ? fixed(aSpeedMS * 3.6, 3) : QString();
    return QStringLiteral("GPVTG,") + course + QStringLiteral(",T,") + course + QStringLiteral(",M,") + knots +
           QStringLiteral(",N,") + kmh + QStringLiteral(",K,D");
}

QByteArray NMEASentence(const QString& aBody, bool aWithLineEnd)
{
    const QByteArray body = aBody.toLatin1();
    std::uint8_t sum = 0;
    // The checksum excludes "$" and "*": the body "GP" gives 0x47 xor 0x50 = 0x17, so "$GP*17".
    for (const char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    QByteArray out = '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
    if (aWithLineEnd)
        out += "\r\n";
    return out;
}

} // namespace yuf
