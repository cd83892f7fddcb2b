#pragma once
// Network helpers: ICMP echo, the local host name and its IPv4 address.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace yuf {

enum class TyufPingResult : std::uint8_t {
    Reply,       // an echo reply arrived
    TimedOut,    // nothing arrived in time
    Unreachable, // an error reply (destination unreachable, time exceeded) or no route
    CannotPing,  // this process may not send ICMP echo requests here
    BadAddress,  // the address cannot be resolved
    Error,       // any other failure
};

QString pingResultText(TyufPingResult result);

// One ICMP echo request (IPv4 or IPv6) with a reply time-out. Uses an unprivileged ICMP socket
// and, when those are not permitted, a raw socket if `allowRaw`.
TyufPingResult PingHost(const QString& address, int timeoutMs = 200, bool allowRaw = true);
// What one received ICMP packet means for an echo request (id, seq): a reply, an error reply
// about it (unreachable, time exceeded), or nothing (someone else's packet: keep waiting).
// `raw`: the packet starts with the IPv4 header.
std::optional<TyufPingResult> classifyIcmpPacket(const unsigned char* packet, std::size_t length, bool raw,
                                                 bool v6, std::uint16_t id, std::uint16_t seq);

// True only when an echo reply arrived within 200 ms.
bool Ping(const QString& address);

// This computer's host name and the dotted form of its first IPv4 address. False when the name
// cannot be read (error text set) or resolved to an IPv4 address (host name filled in, address
// empty).
bool GetIPFromHost(QString& hostName, QString& address, QString& errorText);

// The computer's network name (at most 255 characters); empty on failure.
QString GetW32ComputerName();

} // namespace yuf
