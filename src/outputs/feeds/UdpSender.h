#pragma once
// One UDP destination for the sender threads (NMEA, PosiStageNet, SCG): a datagram socket bound to
// a local address (any port) that sends to one address and port. Send may be called from any
// thread; calls are serialised. Nothing is ever received.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

namespace yuf {

class TyufUdpSender {
public:
    TyufUdpSender() = default;
    ~TyufUdpSender();
    TyufUdpSender(const TyufUdpSender&) = delete;
    TyufUdpSender& operator=(const TyufUdpSender&) = delete;

    // Numeric addresses or host names (IPv4 or IPv6); a multicast group is sent to with the system's
    // defaults (one hop). Raises std::runtime_error naming the address when it cannot be resolved
    // or bound.
    void Open(const QString& aDestination, std::uint16_t aPort, const QString& aLocalAddress = QStringLiteral("0.0.0.0"));
    bool IsOpen() const;
    // Sends the bytes as one datagram; false (with the system's reason) when it could not go out.
    bool Send(const QByteArray& aDatagram, QString* anError = nullptr);
    void Close();
    // The local port the socket was bound to (0 when closed).
    std::uint16_t LocalPort() const;

private:
    mutable std::mutex FLock;
    int FSocket = -1;
    alignas(8) std::uint8_t FAddress[128] = {}; // the destination (sockaddr_storage)
    unsigned FAddressLength = 0;
};

} // namespace yuf
