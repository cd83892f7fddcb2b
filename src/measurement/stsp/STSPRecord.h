#pragma once
// The position feed's wire format. The feed sends text records, each ended by the byte 0x03:
//
//   STK|P|L|2024-05-01T10:15:30.250+02:00|25|12.5|-3.25|0|4.2<03>
//
// fields: kind "STK", "P", "L"; the time (fixed-position ISO 8601 with milliseconds and offset);
// the transponder id; X, Y, Z in metres; the speed in m/s. Numbers use "." whatever the locale.

#include "shared/types/Records.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace yuf {

inline constexpr std::uint8_t cSTSPFrameEnd = 0x03;

// Length of the first complete record in data[0..size) (the end byte belongs to it); 0 while no
// record is complete yet.
std::int32_t STSPFrameLength(const std::uint8_t* data, std::int32_t size);

// A time text whose date or time values are out of range.
class EyufSTSPTimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's local time of day, in ms since midnight, of a time text read at fixed character
// positions (year 1-4, month 6-7, day 9-10, hour 12-13, minute 15-16, second 18-19, ms 21-23, the
// zone at 24: "+" or "-" with the offset's hours at 25-26 and minutes at 28-29, or "Z"; a missing
// or non-numeric value reads 0). A time with a zone is the written time minus its offset in UTC,
// then in local time ("+00:00" and "Z" are UTC); a time without a zone is taken as a local time.
// Without a date (year, month or day 0) the time of `now` is the answer. Raises
// EyufSTSPTimeError for a value out of range (month 13, hour 25, ...).
std::int32_t STSPTimeOfDayMS(QStringView text, const QDateTime& now);

// One record (the frame's text as received) as a position report whose TimeStampInMS is the time
// of day; none when the record is dropped: not a "STK|P|L" record with a time, id, X, Y, Z and
// speed, an id of 0, or a number that does not fit. X and Y both 0 give a report
// with ldsAllZeroCoords that is not valid; otherwise it is valid with `numberOfBaseStations`.
// Time values out of range raise EyufSTSPTimeError.
std::optional<RyufPositionRec> ParseSTSPRecord(QStringView frameText, std::uint16_t numberOfBaseStations,
                                               const QDateTime& now);

// Turns times of day into a time line that keeps growing past midnight: a time more than half a
// day before the newest one starts the next day; one more than half a day after it belongs to
// the day before (a late report from before midnight).
class TyufTimeOfDayUnwrapper {
public:
    static constexpr std::int64_t cDayMS = 86400000;

    void Reset() { *this = TyufTimeOfDayUnwrapper(); }
    std::int64_t Unwrap(std::int32_t timeOfDayMS);

private:
    bool FHasNewest = false;
    std::int64_t FDayStart = 0; // start of the newest report's day on the time line
    std::int64_t FNewest = 0;
};

} // namespace yuf
