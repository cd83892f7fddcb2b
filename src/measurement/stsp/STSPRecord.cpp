#include "measurement/stsp/STSPRecord.h"

#include "shared/types/MathSupport.h"
#include "shared/util/DateTime.h"
#include "shared/util/NumberText.h"
#include "shared/util/StrUtils.h"

#include <QList>

#include <cstring>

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
    return TextToInt32(text.mid(first - 1, last - first + 1)).value_or(0);
}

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
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second, p.msec);
    const QChar zone = text.size() >= 24 ? text[23] : QChar();
    if (zone != u'+' && zone != u'-' && zone != u'Z')
        return time.msecsSinceStartOfDay(); // no zone: a local time as written
    // The written time is UTC plus the offset ("Z": no offset).
    const std::int64_t offsetMS =
        std::int64_t{valueAt(text, 25, 26)} * 3600000 + std::int64_t{valueAt(text, 28, 29)} * 60000;
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addMSecs(zone == u'-' ? offsetMS : -offsetMS);
    return utc.toLocalTime().time().msecsSinceStartOfDay();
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
