#pragma once
// NMEA 0183 sentences of a position on the pitch: the pitch's GPS geometry, the GPS position of a
// pitch position, course and speed over the recent track, and the texts of the GGA and VTG
// sentences. Numbers always use "." as decimal separator.

#include "shared/types/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace yuf {

// The earth as a sphere of radius 6 371 000 m.
inline constexpr double cEarthCircumferenceM = 40030173.59204114;

// How pitch millimetres become degrees.
struct RyufNMEAGeometry {
    double FieldAngle = 0;  // radians, the pitch's X axis counter-clockwise from east
    double LatDegM = 360.0 / cEarthCircumferenceM;  // degrees of latitude per metre north
    double LongDegM = 360.0 / cEarthCircumferenceM; // degrees of longitude per metre east
    double ZeroLatitude = 0;
    double ZeroLongitude = 0;
};

// The geometry of a pitch from its GPS origin and the two points whose line is its X axis.
RyufNMEAGeometry NMEAGeometry(const RyufGPSPosition& aZero, const RyufGPSPosition& aPoint1,
                              const RyufGPSPosition& aPoint2);

// The GPS position of a report in pitch millimetres (valid as the report is; direction 0).
RyufGPSPosition NMEAPosition(const RyufNMEAGeometry& aGeometry, const RyufPositionRec& aReport);

// Course (degrees, 0 north, clockwise) and speed (m/s) from the oldest to the newest report of a
// track: speed is their distance over the time between them (times of day in ms; a pair that
// spans midnight counts across it). Without two valid reports, or below 0.278 m/s, the course is
// the last one; otherwise it becomes the last one.
struct RyufNMEAMotion {
    double CourseDeg = 0;
    double SpeedMS = 0;
};
RyufNMEAMotion NMEAMotion(const RyufNMEAGeometry& aGeometry, const RyufPositionRec& aFirst,
                          const RyufPositionRec& aLast, double& aLastCourseDeg);

// |degrees| as whole degrees (aDegreeDigits digits) followed by minutes with two whole digits and
// eight decimals: 52.5 -> "5230.00000000" (2 digits), 6.25 -> "00615.00000000" (3 digits).
QString NMEADegreesMinutes(double aDegrees, int aDegreeDigits);
// hhmmss.ss of the time converted to UTC (hundredths cut, not rounded).
QString NMEATime(const QDateTime& aTime);
QString GGABody(const QDateTime& aTime, double aLatitude, double aLongitude);
// Course and speeds are left empty when they are 0 or less.
QString VTGBody(double aCourseDeg, double aSpeedMS);
// "$" + body + "*" + the XOR of the body's characters as two upper-case hex digits (+ CR LF).
QByteArray NMEASentence(const QString& aBody, bool aWithLineEnd = true);

} // namespace yuf
