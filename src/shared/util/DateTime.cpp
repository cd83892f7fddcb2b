/*
 * Converts between day-count doubles, signed millisecond counts and calendar parts. Milliseconds
 * are the middle form: encoding goes from parts through the Julian day to milliseconds and then to
 * the double, and decoding runs that path backwards. Before day zero the double is not a plain
 * linear count, so arithmetic belongs on the milliseconds.
 */
#include "shared/util/DateTime.h"

#include <QDate>

#include <cmath>

namespace yuf {

namespace {
constexpr qint64 kJulianDayOfZero = 2415019; // 30 December 1899
constexpr double kMaxAbsDays = 3000000.0;    // beyond both ends of the years 1..9999

// Whole days below `ms` (rounded towards minus infinity) and the milliseconds since that midnight.
void splitDays(std::int64_t ms, std::int64_t& day, std::int64_t& msOfDay)
{
    day = ms / cMsPerDay;
    msOfDay = ms % cMsPerDay;
    // Integer division truncates towards zero, so -1 ms first gives day 0 and remainder -1; this
    // step makes it day -1 and 86399999 ms.
    if (msOfDay < 0) {
        msOfDay += cMsPerDay;
        --day;
    }
}
} // namespace

double DaysFromMilliseconds(std::int64_t ms)
{
    std::int64_t day = 0;
    std::int64_t msOfDay = 0;
    splitDays(ms, day, msOfDay);
    const double time = static_cast<double>(msOfDay) / static_cast<double>(cMsPerDay);
    // Before day zero the fraction is subtracted to keep it a forward time of day: -21600000 ms
    // splits into day -1 and 0.75, giving -1.75, where a plain division would give -0.25.
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

std::optional<std::int64_t> MillisecondsFromDays(double days)
{
    // Far outside the years 1..9999 (or not a number at all): no conversion of a value that an
    // integer cannot hold.
    if (!std::isfinite(days) || std::fabs(days) > kMaxAbsDays)
        return std::nullopt;
    double whole = std::trunc(days);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(days - whole) * static_cast<double>(cMsPerDay)));
    if (ms >= cMsPerDay) { // rounding reached the next midnight
        ms -= cMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    // The time is added for negative days too: -1.75 gives -86400000 + 64800000 = -21600000. With
    // a whole part of zero the sign is lost, so -0.5 reads like 0.5.
    return static_cast<std::int64_t>(whole) * cMsPerDay + ms;
}

std::optional<double> TryEncodeDateTime(const DateTimeParts& p)
{
    if (p.year < 1 || p.year > 9999 || !QDate::isValid(p.year, p.month, p.day))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59
        || p.msec < 0 || p.msec > 999)
        return std::nullopt;
    const std::int64_t date = QDate(p.year, p.month, p.day).toJulianDay() - kJulianDayOfZero;
    const std::int64_t time = ((p.hour * 60LL + p.minute) * 60LL + p.second) * 1000LL + p.msec;
    return DaysFromMilliseconds(date * cMsPerDay + time);
}

DateTimeParts DecodeDateTime(double dateTime)
{
    const auto ms = MillisecondsFromDays(dateTime);
    if (!ms)
        return {};
    std::int64_t day = 0;
    std::int64_t msOfDay = 0;
    splitDays(*ms, day, msOfDay);
    const QDate d = QDate::fromJulianDay(day + kJulianDayOfZero);
    // The day limit above is wider than the calendar range: 3000000 days reach past the year
    // 10000, so the year still needs its own test.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return {};
    DateTimeParts p;
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.msec = static_cast<int>(msOfDay % 1000);
    return p;
}

} // namespace yuf
