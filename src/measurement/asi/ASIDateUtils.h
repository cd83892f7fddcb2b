#pragma once
// Time conversions of the device cloud: it counts Unix time in milliseconds (UTC) and writes
// UTC texts; the system keeps local date-times (days since 30 December 1899).

#include <QString>

#include <cstdint>

namespace yuf {

// Unix milliseconds of a local date-time (by the local zone's offset at that moment); 0 for a
// value that is no date-time.
std::int64_t DateTimeToUnixTimeMS(double localDateTime);
// The local date-time of Unix milliseconds; 0 for a time outside the years 1..9999.
double UnixTimeMSToDateTime(std::int64_t unixMS);
// A UTC date-time text of the cloud ("2024-05-06T12:30:00.000Z") converted to a local
// date-time; 0 for a text that is no date-time.
double UTCTextToDateTime(const QString& text);
// The local date-time as the UTC text of the cloud's range queries, URL-encoded
// ("2024-05-06T12%3A30%3A00.000Z").
QString DateTimeToUTCQueryText(double localDateTime);

} // namespace yuf
