#include "measurement/stsp/STSPRecord.h"

#include "shared/types/MathSupport.h"
#include "shared/util/DateTime.h"
#include "shared/util/NumberText.h"
#include "shared/util/StrUtils.h"

#include <QList>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace yuf {

std::int32_t STSPFrameLength(const std::uint8_t* data, std::int32_t size)
{
    if (size <= 0)
        return 0;
    const void* end = std::memchr(data, cSTSPFrameEnd, static_cast<std::size_t>(size));
    return end ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - data) + 1 : 0;
}

namespace {

// The decimal value at character positions first..last (counted from 1); 0 when missing or not
// a number.
int valueAt(QStringView text, qsizetype first, qsizetype last)
{
    if (first > text.size())
        return 0;
    const QStringView digits = text.mid(first - 1, last - first + 1);
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') // blanks, signs, anything else: the general reading
            return TextToInt32(digits).value_or(0);
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

constexpr std::int64_t cHourMS = 3600000;
constexpr std::int64_t cUnixEpochJulianDay = 2440588; // 1 January 1970

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Milliseconds since 1 January 1970 of a date and a time of day.
std::int64_t epochMS(const QDate& date, std::int32_t msOfDay)
{
    return (date.toJulianDay() - cUnixEpochJulianDay) * cMsPerDay + msOfDay;
}

// The local time of day of a UTC instant, as the system's local time converts it.
std::int32_t localTimeOfDay(std::int64_t utcMS)
{
    return QDateTime::fromMSecsSinceEpoch(utcMS, Qt::UTC).toLocalTime().time().msecsSinceStartOfDay();
}

// The local zone's offset from UTC in the UTC hour last asked for, so records of the same hour are
// converted without asking the system for each one. The system is asked again for another hour,
// when the zone setting (TZ) has changed, and for every record of an hour in which the offset
// itself changes (the offsets at its first and last millisecond differ). Only for years in which
// the system's conversion is an offset from UTC (1971 to 2099).
class TyufLocalOffsetCache {
public:
    std::int32_t timeOfDay(std::int64_t utcMS)
    {
        if (utcMS < cFirstCachedMS || utcMS >= cEndCachedMS)
            return localTimeOfDay(utcMS);
        const char* zone = std::getenv("TZ");
        const std::int64_t hour = floorDiv(utcMS, cHourMS);
        if (hour != FHour || (zone != nullptr) != FZoneSet || (zone && FZone != zone)) {
            FHour = hour;
            FZoneSet = zone != nullptr;
            FZone = zone ? zone : "";
            const std::int64_t first = offsetAt(hour * cHourMS);
            FUniform = first == offsetAt(hour * cHourMS + cHourMS - 1);
            FOffset = first;
        }
        if (!FUniform)
            return localTimeOfDay(utcMS);
        const std::int64_t local = utcMS + FOffset;
        return static_cast<std::int32_t>(local - floorDiv(local, cMsPerDay) * cMsPerDay);
    }

private:
    static constexpr std::int64_t cFirstCachedMS = 365 * cMsPerDay; // 1971-01-01
    static constexpr std::int64_t cEndCachedMS = 4102444800000;     // 2100-01-01
    // Local wall-clock time minus UTC at an instant.
    static std::int64_t offsetAt(std::int64_t utcMS)
    {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMS, Qt::UTC).toLocalTime();
        return epochMS(local.date(), local.time().msecsSinceStartOfDay()) - utcMS;
    }

    std::int64_t FHour = std::numeric_limits<std::int64_t>::min();
    bool FZoneSet = false;
    std::string FZone;
    bool FUniform = false;
    std::int64_t FOffset = 0;
};

double numberOrZero(QStringView text)
{
    return TextToFloat(text).value_or(0.0);
}

} // namespace

std::int32_t STSPTimeOfDayMS(QStringView text, const QDateTime& now)
{
    DateTimeParts p;
    p.year = valueAt(text, 1, 4);
    p.month = valueAt(text, 6, 7);
    p.day = valueAt(text, 9, 10);
    if (p.year == 0 || p.month == 0 || p.day == 0)
        return now.time().msecsSinceStartOfDay();
    p.hour = valueAt(text, 12, 13);
    p.minute = valueAt(text, 15, 16);
    p.second = valueAt(text, 18, 19);
    p.msec = valueAt(text, 21, 23);
    if (!TryEncodeDateTime(p))
        throw EyufSTSPTimeError("Invalid date-time \"" + text.left(29).toString().toStdString() + "\"");
    const std::int32_t msOfDay = ((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.msec;
    const QChar zone = text.size() >= 24 ? text[23] : QChar();
    if (zone != u'+' && zone != u'-' && zone != u'Z')
        return msOfDay; // no zone: a local time as written
    // The written time is UTC plus the offset ("Z": no offset).
    const std::int64_t offsetMS =
        std::int64_t{valueAt(text, 25, 26)} * 3600000 + std::int64_t{valueAt(text, 28, 29)} * 60000;
    const std::int64_t utcMS =
        epochMS(QDate(p.year, p.month, p.day), msOfDay) + (zone == u'-' ? offsetMS : -offsetMS);
    thread_local TyufLocalOffsetCache offsets;
    return offsets.timeOfDay(utcMS);
}

std::optional<RyufPositionRec> ParseSTSPRecord(QStringView frameText, std::uint16_t numberOfBaseStations,
                                               const QDateTime& now)
{
    const QString trimmed = TrimBlanks(frameText.toString());
    const QList<QStringView> fields = QStringView(trimmed).split(u'|');
    if (fields.size() < 8 || fields[0] != u"STK" || fields[1] != u"P" || fields[2] != u"L")
        return std::nullopt;
    RyufPositionRec r;
    r.TimeStampInMS = STSPTimeOfDayMS(fields[3], now);
    r.AntennaID = static_cast<std::uint16_t>(TextToInt32(fields[4]).value_or(0));
    if (r.AntennaID == 0 || fields.size() < 9)
        return std::nullopt;
    try {
        r.XinMM = RoundInt32(numberOrZero(fields[5]) * 1000);
        r.YinMM = RoundInt32(numberOrZero(fields[6]) * 1000);
        r.ZinMM = RoundInt32(numberOrZero(fields[7]) * 1000);
        r.SpeedInMMS = static_cast<std::uint16_t>(Round(numberOrZero(fields[8]) * 1000));
    } catch (const EyufMathError&) {
        return std::nullopt;
    }
    if (r.XinMM != 0 || r.YinMM != 0) {
        r.DataState = ldsOK;
        r.NumberBS = numberOfBaseStations;
        r.Valid = true;
    } else {
        r.DataState = ldsAllZeroCoords;
        r.NumberBS = 0;
        r.Valid = false;
    }
    return r;
}

std::int64_t TyufTimeOfDayUnwrapper::Unwrap(std::int32_t timeOfDayMS)
{
    constexpr std::int64_t half = cDayMS / 2;
    std::int64_t t = FDayStart + timeOfDayMS;
    if (!FHasNewest) {
        FHasNewest = true;
    } else if (t < FNewest - half) {
        FDayStart += cDayMS;
        t += cDayMS;
    } else if (t > FNewest + half && FDayStart >= cDayMS) {
        return t - cDayMS;
    }
    if (t > FNewest)
        FNewest = t;
    return t;
}

} // namespace yuf
