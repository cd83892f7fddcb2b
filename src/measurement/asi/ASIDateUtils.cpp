/*
 * Converts between local day counts, Unix milliseconds and UTC texts by way of QDateTime, which
 * applies the zone offset. A failed conversion yields 0 or an empty text instead of an exception.
 */
#include "measurement/asi/ASIDateUtils.h"

#include "shared/db/Query.h"
#include "shared/util/JSONUtils.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

namespace yuf {

namespace {

// The wall-clock fields of a day count, read in the given time spec.
QDateTime fromDays(double days, Qt::TimeSpec spec)
{
    // Relabels the fields without shifting them: 12:30 stays 12:30, now in the given spec.
    const QDateTime naive = DateTimeFromDays(days);
    return naive.isValid() ? QDateTime(naive.date(), naive.time(), spec) : QDateTime();
}

} // namespace

std::int64_t DateTimeToUnixTimeMS(double localDateTime)
{
    const QDateTime local = fromDays(localDateTime, Qt::LocalTime);
    return local.isValid() ? local.toMSecsSinceEpoch() : 0;
}

double UnixTimeMSToDateTime(std::int64_t unixMS)
{
    // Years 1..9999 only: the day count has no other dates.
    constexpr std::int64_t cFirst = -62135596800000LL, cLast = 253402300799999LL;
    if (unixMS < cFirst || unixMS > cLast)
        return 0;
    return DaysFromDateTime(QDateTime::fromMSecsSinceEpoch(unixMS, Qt::UTC).toLocalTime());
}

double UTCTextToDateTime(const QString& text)
{
    const double utc = JSONToDateTime(text, 0);
    // 0 is also the fallback for unreadable text, so the day count's own zero date reads as no
    // date.
    if (utc == 0)
        return 0;
    const QDateTime t = fromDays(utc, Qt::UTC);
    return t.isValid() ? DaysFromDateTime(t.toLocalTime()) : 0;
}

QString DateTimeToUTCQueryText(double localDateTime)
{
    const QDateTime local = fromDays(localDateTime, Qt::LocalTime);
    if (!local.isValid())
        return {};
    const QString text = DateTimeToJson(DaysFromDateTime(local.toUTC()));
    // Encoding turns each ":" into "%3A", as the text goes into a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace yuf
