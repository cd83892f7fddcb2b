/*
 * Formats one position as a Latin-1 text record with its end byte and hands it to the listener's
 * send().
 */
#include "peers/stsp/StspFeed.h"

namespace yuf::peers {

QByteArray stspRecord(const QString& isoTime, const QString& id, const QString& x, const QString& y,
                      const QString& z, const QString& speed)
{
    return QStringLiteral("STK|P|L|%1|%2|%3|%4|%5|%6").arg(isoTime, id, x, y, z, speed).toLatin1() + '\x03';
}

void StspFeed::sendRecord(const QString& isoTime, int id, double x, double y, double z, double speed)
{
    // QString::number keeps six significant digits of a double, so 1234.5678 goes out as 1234.57.
    send(stspRecord(isoTime, QString::number(id), QString::number(x), QString::number(y), QString::number(z),
                    QString::number(speed)));
}

} // namespace yuf::peers
