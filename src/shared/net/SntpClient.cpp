/*
 * Measures how far the local clock is from a server's with a single UDP exchange. The server text
 * is split into host and port, resolved to one address and sent a request carrying the local send
 * time. The receive loop then drops datagrams until one echoes that time or the timeout passes.
 * Averaging the differences of the outward and return trips cancels the network delay as far as
 * both take equally long. The socket and buffers are local to the call, and the answer is filled
 * only on success.
 */
#include "shared/net/SntpClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <array>
#include <cmath>

namespace yuf {

namespace {

// From 1900 to 1970 there are 70 years with 17 leap days: 25567 days of 86400 seconds.
constexpr std::int64_t cNtpToUnixSeconds = 2208988800LL;

std::uint64_t readStamp(const char* p)
{
    std::uint64_t v = 0;
    // Network byte order, highest byte first. The cast to unsigned matters where char is signed: a
    // byte of 0x80 or more would otherwise set all the higher bits.
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

void writeStamp(char* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

bool splitServer(const QString& server, QString& host, quint16& port)
{
    host = server.trimmed();
    port = cSntpPort;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // Only a single colon separates a port. Text with several colons, such as the IPv6 address
    // "::1", stays whole and keeps port 123.
    if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint p = host.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return false;
        port = static_cast<quint16>(p);
        host.truncate(colon);
    }
    return !host.isEmpty();
}

QHostAddress resolve(const QString& host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address;
    const QHostInfo info = QHostInfo::fromName(host);
    // IPv4 is preferred, then the first address of another kind. A failed lookup gives a null
    // address. The lookup blocks and is not counted in the caller's timeout.
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}

} // namespace

std::uint64_t NtpTimestampFromMs(std::int64_t msSinceEpoch)
{
    const std::int64_t seconds = msSinceEpoch / 1000 + cNtpToUnixSeconds;
    const std::int64_t ms = msSinceEpoch % 1000;
    const auto fraction = static_cast<std::uint64_t>((static_cast<std::uint64_t>(ms) << 32) / 1000);
    // The shift drops seconds beyond 32 bits, so times from 2036 on wrap; MsFromNtpTimestamp adds
    // the lost 2^32 back.
    return (static_cast<std::uint64_t>(seconds) << 32) | fraction;
}

std::int64_t MsFromNtpTimestamp(std::uint64_t ntp)
{
    // Stamps with the top bit clear lie in the era after 7 February 2036 (RFC 4330).
    auto ntpSeconds = static_cast<std::int64_t>(ntp >> 32);
    if ((ntpSeconds & 0x80000000LL) == 0)
        ntpSeconds += 0x100000000LL;
    const std::int64_t seconds = ntpSeconds - cNtpToUnixSeconds;
    const std::uint64_t fraction = ntp & 0xFFFFFFFFu;
    // Rounding undoes the truncation in NtpTimestampFromMs: 1 ms becomes the fraction 4294967,
    // which is 0.9999999 ms here and must return as 1.
    const auto ms = static_cast<std::int64_t>(std::llround(static_cast<double>(fraction) * 1000.0 / 4294967296.0));
    return seconds * 1000 + ms;
}

bool QuerySntpTime(const QString& server, int timeoutMs, TyufSntpAnswer& answer)
{
    QString host;
    quint16 port = 0;
    if (!splitServer(server, host, port))
        return false;
    const QHostAddress address = resolve(host);
    if (address.isNull())
        return false;

    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy); // a time server is asked directly
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (!socket.bind(v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4), 0))
        return false;

    std::array<char, cSntpPacketSize> request{};
    request[0] = 0x23; // no leap warning, version 4, mode 3 (client)
    const std::int64_t t1 = QDateTime::currentMSecsSinceEpoch();
    const std::uint64_t t1Stamp = NtpTimestampFromMs(t1);
    // Bytes 40 to 47 hold the transmit time. A server copies them to bytes 24 to 31 of its answer,
    // which ties the answer to this request.
    writeStamp(request.data() + 40, t1Stamp);
    if (socket.writeDatagram(request.data(), cSntpPacketSize, address, port) != cSntpPacketSize)
        return false;

    QElapsedTimer waited;
    waited.start();
    std::array<char, 512> reply{};
    while (waited.elapsed() < timeoutMs) {
        // The time may run out between the loop test and this call, and a wait of -1 would block
        // without limit, hence at least 1 ms.
        if (!socket.hasPendingDatagrams()
            && !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - waited.elapsed()))))
            continue;
        while (socket.hasPendingDatagrams()) {
            QHostAddress from;
            const qint64 size = socket.readDatagram(reply.data(), reply.size(), &from);
            // Read directly after the datagram, since any delay here would shift the offset by
            // half its length.
            const std::int64_t t4 = QDateTime::currentMSecsSinceEpoch();
            if (size < cSntpPacketSize || !from.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            const int mode = reply[0] & 0x07;
            const int stratum = static_cast<std::uint8_t>(reply[1]);
            if (mode != 4 || stratum == 0 || readStamp(reply.data() + 24) != t1Stamp)
                continue;
            const std::uint64_t t2Stamp = readStamp(reply.data() + 32);
            const std::uint64_t t3Stamp = readStamp(reply.data() + 40);
            if (t3Stamp == 0)
                continue;
            const double t2 = static_cast<double>(MsFromNtpTimestamp(t2Stamp));
            const double t3 = static_cast<double>(MsFromNtpTimestamp(t3Stamp));
            // Example: t1 = 1000, t2 = t3 = 1550, t4 = 1100 gives (550 + 450) / 2 = 500, so the
            // server is 500 ms ahead and LocalMinusServerMs is -500.
            const double offset = ((t2 - static_cast<double>(t1)) + (t3 - static_cast<double>(t4))) / 2.0;
            answer.LocalMinusServerMs = -offset;
            answer.ServerTime = QDateTime::fromMSecsSinceEpoch(t4 + std::llround(offset)).toLocalTime();
            return true;
        }
    }
    return false;
}

} // namespace yuf
