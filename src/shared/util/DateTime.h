#pragma once
// Date-times as the system stores them: a double counting days since 30 December 1899, the
// fraction being the time of day (the form of stored files, frames and database columns).
//
// The whole days count from that day in either direction; the fraction is always the time since
// that day's midnight, also before it: -1.25 is 29 December 1899 06:00 (18 hours before the start,
// not 30 hours). Every conversion of the system goes through the two functions below, so files,
// frames, JSON texts and database columns agree on every date-time.

#include <cstdint>
#include <optional>

namespace yuf {

inline constexpr std::int64_t cMsPerDay = 86400000;

// The day-count form of a signed count of milliseconds since 30 December 1899 00:00.
double DaysFromMilliseconds(std::int64_t ms);
// The milliseconds since 30 December 1899 00:00 of a day-count value (the time rounded to whole
// milliseconds); none for a value that is not finite or lies far outside the years 1..9999.
std::optional<std::int64_t> MillisecondsFromDays(double days);

struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
    bool operator==(const DateTimeParts&) const = default;
};

// The date-time of the parts; none when a part is out of its range (year 1..9999, a real day of
// the month, hour 0..23, minute and second 0..59, milliseconds 0..999).
std::optional<double> TryEncodeDateTime(const DateTimeParts& p);
// The parts of a date-time (the time rounded to whole milliseconds; before 30 December 1899 the
// fraction still counts forward from midnight). A value outside the years 1..9999, infinite or
// not a number gives all parts 0 (year 0 marks it).
DateTimeParts DecodeDateTime(double dateTime);

} // namespace yuf
