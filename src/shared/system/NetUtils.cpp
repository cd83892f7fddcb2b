/*
 * Sends a single ICMP echo request and waits for its outcome, and looks up the local host name and
 * address. A ping resolves the target, opens an unprivileged or raw socket, sends the packet, then
 * polls until a fixed deadline. Received packets go through a classifier that does no I/O and
 * either gives a verdict or tells the loop to keep waiting. The kind of socket matters throughout:
 * it decides whether an IP header precedes the ICMP data, who chooses the identifier and how ICMP
 * errors arrive.
 */
#include "shared/system/NetUtils.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yuf {

QString pingResultText(TyufPingResult result)
{
    switch (result) {
    case TyufPingResult::Reply: return QStringLiteral("reply");
    case TyufPingResult::TimedOut: return QStringLiteral("no reply in time");
    case TyufPingResult::Unreachable: return QStringLiteral("destination unreachable");
    case TyufPingResult::CannotPing: return QStringLiteral("cannot ping: ICMP sockets are not permitted");
    case TyufPingResult::BadAddress: return QStringLiteral("address cannot be resolved");
    case TyufPingResult::Error: break;
    }
    return QStringLiteral("ping failed");
}

namespace {

// Computes the Internet checksum: the one's complement of the one's complement sum of big-endian
// 16-bit words. The bytes 08 00 alone give 0xF7FF.
std::uint16_t checksum(const unsigned char* data, std::size_t len)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < len; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (len & 1)
        sum += static_cast<std::uint32_t>(data[len - 1] << 8);
    // Folds the carries back in. One pass may not be enough: 0x1FFFF becomes 0x10000, and only the
    // second pass gives 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Errors that mean this kind of socket is not available to the process. In PingHost they lead to
// the raw socket or to CannotPing instead of a general error.
bool notPermitted(int err)
{
    return err == EACCES || err == EPERM || err == EPROTONOSUPPORT || err == ESOCKTNOSUPPORT;
}

// Owns the socket, so every return path in PingHost closes it. It must not be copied, as each copy
// would close the same descriptor.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// A literal address is used as it is, without a lookup. For a name the first IPv4 address wins,
// then the first address of another kind; a null address means nothing was found.
QHostAddress resolve(const QString& address)
{
    QHostAddress addr;
    if (addr.setAddress(address))
        return addr;
    const QHostInfo info = QHostInfo::fromName(address);
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}

} // namespace

std::optional<TyufPingResult> classifyIcmpPacket(const unsigned char* buf, std::size_t len, bool raw, bool v6,
                                                 std::uint16_t id, std::uint16_t seq)
{
    const unsigned char* icmp = buf;
    if (raw && !v6) {
        // A raw IPv4 socket delivers the IP header first.
        if (len < 20)
            return std::nullopt;
        // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes. Less
        // than 20 is malformed, and 8 more bytes are needed for the ICMP header.
        const std::size_t ihl = static_cast<std::size_t>(buf[0] & 0x0F) * 4;
        if (ihl < 20 || len < ihl + 8)
            return std::nullopt;
        icmp += ihl;
        len -= ihl;
    }
    if (len < 8)
        return std::nullopt;
    const int type = icmp[0];
    const auto gotId = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    const auto gotSeq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    const int echoReply = v6 ? int{ICMP6_ECHO_REPLY} : int{ICMP_ECHOREPLY};
    if (type == echoReply) {
        // An unprivileged socket only sees replies to itself; a raw one sees everyone's.
        if (gotSeq == seq && (gotId == id || !raw))
            return TyufPingResult::Reply;
        return std::nullopt;
    }
    const bool error = v6 ? (type == ICMP6_DST_UNREACH || type == ICMP6_TIME_EXCEEDED)
                          : (type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED);
    if (!error || len < 8 + 1)
        return std::nullopt;
    // The error quotes the request that caused it: its IP header, then its ICMP header.
    const unsigned char* quoted = icmp + 8;
    // The IPv6 header has a fixed size of 40 bytes, while the IPv4 one states its own length. With
    // a 20-byte quoted header, len must be at least 8 + 20 + 8 = 36.
    const std::size_t qihl = v6 ? 40 : static_cast<std::size_t>(quoted[0] & 0x0F) * 4;
    if (len < 8 + qihl + 8)
        return std::nullopt;
    const unsigned char* q = quoted + qihl;
    const int requestType = v6 ? int{ICMP6_ECHO_REQUEST} : int{ICMP_ECHO};
    if (q[0] == requestType && static_cast<std::uint16_t>(q[6] << 8 | q[7]) == seq)
        return TyufPingResult::Unreachable;
    return std::nullopt;
}

TyufPingResult PingHost(const QString& address, int timeoutMs, bool allowRaw)
{
    // The lookup can block and comes before the deadline is set, so timeoutMs limits only the wait
    // for the answer.
    const QHostAddress target = resolve(address.trimmed());
    if (target.isNull())
        return TyufPingResult::BadAddress;
    const bool v6 = target.protocol() == QAbstractSocket::IPv6Protocol;
    const int family = v6 ? AF_INET6 : AF_INET;
    const int protocol = v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};

    bool raw = false;
    int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        // Only a permission-type failure leads on to the raw socket; any other failure would not
        // be cured by it.
        if (!notPermitted(errno))
            return TyufPingResult::Error;
        if (!allowRaw)
            return TyufPingResult::CannotPing;
        fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
        if (fd < 0)
            return notPermitted(errno) ? TyufPingResult::CannotPing : TyufPingResult::Error;
        raw = true;
    }
    Fd sock(fd);
    if (!raw && !v6) {
        // Asks the kernel to report ICMP errors on this socket, which the loop below sees as
        // POLLERR. Without it an unreachable host would just run into the time-out.
        int on = 1;
        ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof(on));
    } else if (!raw && v6) {
        int on = 1;
        ::setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof(on));
    }

    // Random values make it unlikely that a late answer to an earlier ping, or another process's
    // traffic, matches this request.
    const auto id = static_cast<std::uint16_t>(QRandomGenerator::global()->generate());
    const auto seq = static_cast<std::uint16_t>(QRandomGenerator::global()->generate());
    // An 8-byte header and 32 bytes of payload. The zeros matter: the checksum field must be 0
    // while the sum is computed.
    unsigned char packet[8 + 32] = {};
    packet[0] = static_cast<unsigned char>(v6 ? int{ICMP6_ECHO_REQUEST} : int{ICMP_ECHO});
    packet[1] = 0;
    packet[4] = static_cast<unsigned char>(id >> 8);
    packet[5] = static_cast<unsigned char>(id & 0xFF);
    packet[6] = static_cast<unsigned char>(seq >> 8);
    packet[7] = static_cast<unsigned char>(seq & 0xFF);
    // Fills the payload with the letters a to w, repeating: index 30 gets "w" and index 31 "a"
    // again.
    for (std::size_t i = 8; i < sizeof(packet); ++i)
        packet[i] = static_cast<unsigned char>('a' + (i - 8) % 23);
    // The ICMPv6 checksum also covers the IP addresses, so the kernel fills it in.
    if (!v6) {
        const std::uint16_t sum = checksum(packet, sizeof(packet));
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum & 0xFF);
    }

    sockaddr_storage to{};
    socklen_t toLen;
    if (v6) {
        auto* s6 = reinterpret_cast<sockaddr_in6*>(&to);
        s6->sin6_family = AF_INET6;
        const Q_IPV6ADDR a = target.toIPv6Address();
        std::memcpy(&s6->sin6_addr, a.c, 16);
        s6->sin6_scope_id = target.scopeId().toUInt();
        toLen = sizeof(sockaddr_in6);
    } else {
        auto* s4 = reinterpret_cast<sockaddr_in*>(&to);
        s4->sin_family = AF_INET;
        s4->sin_addr.s_addr = htonl(target.toIPv4Address());
        toLen = sizeof(sockaddr_in);
    }
    if (::sendto(fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&to), toLen) < 0) {
        // Saves errno at once, before another call can change it.
        const int err = errno;
        if (err == ENETUNREACH || err == EHOSTUNREACH || err == EADDRNOTAVAIL)
            return TyufPingResult::Unreachable;
        return notPermitted(err) ? TyufPingResult::CannotPing : TyufPingResult::Error;
    }
    // With an unprivileged socket the kernel chooses the identifier: read it back.
    std::uint16_t expectId = id;
    if (!raw) {
        sockaddr_storage local{};
        socklen_t localLen = sizeof(local);
        // For such a socket the identifier stands in the port field of the local address, in
        // network byte order.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0)
            expectId = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    }

    // One fixed deadline on a clock that is not adjusted, so foreign packets and interrupted calls
    // do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Truncated to whole milliseconds: less than 1 ms left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return TyufPingResult::TimedOut;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return TyufPingResult::Error;
        }
        if (ready == 0)
            return TyufPingResult::TimedOut;
        if (pfd.revents & POLLERR)
            return TyufPingResult::Unreachable; // an ICMP error on the unprivileged socket
        unsigned char buf[1500];
        sockaddr_storage from{};
        socklen_t fromLen = sizeof(from);
        const ssize_t n = ::recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == EHOSTUNREACH || errno == ENETUNREACH || errno == ECONNREFUSED)
                return TyufPingResult::Unreachable;
            return TyufPingResult::Error;
        }
        // No verdict means the packet was not about this request; the loop goes on with the time
        // that is left.
        const auto verdict = classifyIcmpPacket(buf, static_cast<std::size_t>(n), raw, v6, expectId, seq);
        if (verdict)
            return *verdict;
    }
}

bool Ping(const QString& address)
{
    return PingHost(address, 200) == TyufPingResult::Reply;
}

bool GetIPFromHost(QString& hostName, QString& address, QString& errorText)
{
    hostName.clear();
    address.clear();
    errorText.clear();
    // The last byte is kept out of the call and stays zero, so a truncated name is still
    // terminated.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        errorText = QStringLiteral("Host name not available: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    hostName = QString::fromLocal8Bit(name).left(100);
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            return true;
        }
    }
    // The name was read but has no IPv4 address; errorText stays empty, which tells this case from
    // the one above.
    return false;
}

QString GetW32ComputerName()
{
    return QSysInfo::machineHostName().left(255);
}

} // namespace yuf
