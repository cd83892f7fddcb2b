#pragma once
// Asks a time server for its time over SNTP (RFC 4330): one 48-byte request over UDP, one 48-byte
// answer. Blocking, for pool tasks; each call opens its own socket.
//
//   TyufSntpAnswer answer;
//   if (QuerySntpTime(QStringLiteral("pool.example"), 5000, answer))
//       difference = answer.LocalMinusServerMs;

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace yuf {

inline constexpr std::uint16_t cSntpPort = 123;
inline constexpr int cSntpPacketSize = 48;

struct TyufSntpAnswer {
    QDateTime ServerTime;          // the server's time when the answer arrived, local time
    double LocalMinusServerMs = 0; // local clock minus the server's clock, ms
};

// server: "host" or "host:port" (port 123 when none is given). False when the name cannot be
// resolved, nothing valid arrives within timeoutMs, or the answer is not a server's answer to this
// request (shorter than 48 bytes, from another address, another mode, stratum 0, or an originate
// time that is not this request's transmit time).
bool QuerySntpTime(const QString& server, int timeoutMs, TyufSntpAnswer& answer);

// NTP time stamps (seconds since 1 January 1900 in the high 32 bits, fraction in the low ones) and
// milliseconds since the Unix epoch, for times from 1968 to 2104.
std::uint64_t NtpTimestampFromMs(std::int64_t msSinceEpoch);
std::int64_t MsFromNtpTimestamp(std::uint64_t ntp);

} // namespace yuf
