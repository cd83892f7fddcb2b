/*
 * Turns date-times and GUIDs into JSON text and back, and quotes strings. Date texts are cut at
 * fixed positions, and the range checks are left to TryEncodeDateTime. The writer pads its parts
 * to the widths the reader expects, so the two layouts must change together.
 */
#include "shared/util/JSONUtils.h"

#include "shared/util/DateTime.h"

namespace yuf {

namespace {

// The number in characters [pos, pos + len) (1-based, as far as the text reaches); 0 when the part
// is missing or not a number.
int partAt(const QString& text, int pos, int len)
{
    // A part beyond the end of the text comes out short or empty, which TextToInt32 refuses, hence
    // 0.
    const QString part = text.mid(pos - 1, len);
    return TextToInt32(part).value_or(0);
}

} // namespace

double JSONToDateTime(const QString& text, double defaultValue)
{
    if (text.size() < 10)
        return defaultValue;
    DateTimeParts p;
    // A 0 from an unreadable year, month or day fails the encoding and gives the default, while a
    // 0 hour is simply midnight. Separators are not looked at.
    p.year = partAt(text, 1, 4);
    p.month = partAt(text, 6, 2);
    p.day = partAt(text, 9, 2);
    if (text.size() >= 11) {
        p.hour = partAt(text, 12, 2);
        p.minute = partAt(text, 15, 2);
        p.second = partAt(text, 18, 2);
        p.msec = partAt(text, 21, 3);
    }
    return TryEncodeDateTime(p).value_or(defaultValue);
}

QString DateTimeToJson(double dateTime)
{
    // Zero stands for no date, so midnight of 30 December 1899 itself has no JSON text.
    if (dateTime == 0)
        return {};
    const DateTimeParts p = DecodeDateTime(dateTime);
    if (p.year == 0)
        return {};
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'))
        .arg(p.msec, 3, 10, QLatin1Char('0'));
}

QString GUIDToJson(const QString& guid)
{
    if (guid.contains(QLatin1Char('{')))
        return guid.mid(1, guid.size() - 2);
    return guid;
}

QString JSONToGUID(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QLatin1Char('{') + text + QLatin1Char('}');
}

QString JSONQuotedText(const QString& text)
{
    return QString::fromStdString(Json(text.toStdString()).dump());
}

} // namespace yuf
