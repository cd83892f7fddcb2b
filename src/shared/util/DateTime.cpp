#include "shared/util/DateTime.h"

#include <QDate>

#include <cmath>

namespace yuf {

namespace {
constexpr qint64 kJulianDayOfZero = 2415019; // 30 December 1899
constexpr double kMsPerDay = 86400000.0;
constexpr double kMaxAbsDays = 3000000.0; // beyond both ends of the years 1..9999
} // namespace

std::optional<double> TryEncodeDateTime(const DateTimeParts& p)
{
    if (p.year < 1 || p.year > 9999 || !QDate::isValid(p.year, p.month, p.day))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59
        || p.msec < 0 || p.msec > 999)
        return std::nullopt;
    const double date = static_cast<double>(QDate(p.year, p.month, p.day).toJulianDay() - kJulianDayOfZero);
    const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.msec) / kMsPerDay;
    return date < 0 ? date - time : date + time;
}

DateTimeParts DecodeDateTime(double dateTime)
{
    // Far outside the years 1..9999 (or not a number at all): no date, and no conversion of a
    // value that an integer cannot hold.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > kMaxAbsDays)
        return {};
    double whole = std::trunc(dateTime);
    auto ms = static_cast<qint64>(std::llround(std::fabs(dateTime - whole) * kMsPerDay));
    if (ms >= static_cast<qint64>(kMsPerDay)) { // rounding reached the next midnight
        ms -= static_cast<qint64>(kMsPerDay);
        whole += dateTime < 0 ? -1 : 1;
    }
    const QDate d = QDate::fromJulianDay(static_cast<qint64>(whole) + kJulianDayOfZero);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return {};
    DateTimeParts p;
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

} // namespace yuf
