/*
 * Sends datagrams through an unconnected socket. Open resolves the destination once and keeps it
 * as raw address bytes, which Send hands to the system with each datagram, so no name lookup
 * happens while sending. A descriptor of -1 means closed. Opening, sending, closing and the
 * queries all take FLock, so the descriptor cannot be closed or replaced in the middle of a send.
 */
#include "outputs/feeds/UdpSender.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace yuf {

namespace {

// The first datagram address of the name (numeric or resolved), or raises.
sockaddr_storage resolve(const QString& host, std::uint16_t port, int family, socklen_t& length)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (rc != 0 || !found)
        throw std::runtime_error("Unknown UDP address " + host.toStdString() + ": " + gai_strerror(rc));
    // Copied out because freeaddrinfo releases the list; sockaddr_storage has room for an address
    // of either IP family.
    sockaddr_storage out{};
    std::memcpy(&out, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return out;
}

} // namespace

TyufUdpSender::~TyufUdpSender()
{
    Close();
}

void TyufUdpSender::Open(const QString& aDestination, std::uint16_t aPort, const QString& aLocalAddress)
{
    std::lock_guard<std::mutex> g(FLock);
    // The old socket goes first and the members are set only at the very end, so an Open that
    // raises leaves the sender closed rather than on its former destination.
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
    socklen_t destLength = 0;
    const sockaddr_storage dest = resolve(aDestination, aPort, AF_UNSPEC, destLength);
    const int fd = ::socket(dest.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("UDP socket: ") + std::strerror(errno));
    const QString local = aLocalAddress.isEmpty() ? QStringLiteral("0.0.0.0") : aLocalAddress;
    // A local IPv4 address for an IPv6 destination (or the other way round) is left to the system.
    socklen_t localLength = 0;
    sockaddr_storage localAddress{};
    try {
        localAddress = resolve(local, 0, dest.ss_family, localLength);
    } catch (const std::exception&) {
        // A length of 0 skips the bind below; the system then picks the source address and port at
        // the first send.
        localLength = 0;
    }
    if (localLength > 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&localAddress), localLength) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw std::runtime_error("Cannot bind UDP to " + local.toStdString() + ": " + std::strerror(error));
    }
    std::memcpy(FAddress, &dest, destLength);
    FAddressLength = destLength;
    FSocket = fd;
}

bool TyufUdpSender::IsOpen() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FSocket >= 0;
}

bool TyufUdpSender::Send(const QByteArray& aDatagram, QString* anError)
{
    std::lock_guard<std::mutex> g(FLock);
    if (FSocket < 0) {
        if (anError)
            *anError = QStringLiteral("UDP socket not open");
        return false;
    }
    const ssize_t n = ::sendto(FSocket, aDatagram.constData(), static_cast<size_t>(aDatagram.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(FAddress), FAddressLength);
    // An empty datagram is valid: 0 bytes sent equals its size and counts as success.
    if (n == aDatagram.size())
        return true;
    if (anError)
        *anError = QString::fromLocal8Bit(n < 0 ? std::strerror(errno) : "datagram cut short");
    return false;
}

void TyufUdpSender::Close()
{
    std::lock_guard<std::mutex> g(FLock);
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
}

std::uint16_t TyufUdpSender::LocalPort() const
{
    std::lock_guard<std::mutex> g(FLock);
    if (FSocket < 0)
        return 0;
    // Large enough for both families; the port comes back in network byte order. If Open skipped
    // the bind, it reads 0 until something has been sent.
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return 0;
}

} // namespace yuf
