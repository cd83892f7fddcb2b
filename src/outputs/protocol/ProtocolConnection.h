#pragma once
// The server-side endpoint of one desktop client: a client connection of the socket layer that
// closes its peer as soon as a datagram header announces a length that can never be a datagram
// (below the 8-byte header, negative, or beyond what the connection may buffer), with one log
// line naming the peer, instead of waiting for bytes that never complete the datagram. A peer
// whose datagrams cannot be read is closed the same way once cMaxUnreadableDatagrams of them
// have failed (each of those logged), and nothing it sends afterwards is read.
//
//   TjepServerSocket server(onDatagram, TyufProtocol::BoundaryCheck,
//                           clientConnectionClass<TyufProtocolConnection>());

#include "shared/net/JepConnections.h"

#include <cstdint>

namespace yuf {

class TyufProtocolConnection : public TjepClientConnection {
    Q_OBJECT
public:
    TyufProtocolConnection(QTcpSocket* aSocket, TjepProcessDatagramEvent aProcessDatagramEvent,
                           TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId = 0,
                           bool aUseThreading = false);

    // Datagrams a peer may send that its handler cannot read before the connection is closed.
    static constexpr int cMaxUnreadableDatagrams = 3;

    // True once a bad header was seen, or too many datagrams could not be read; nothing more is
    // framed and the connection is closing.
    bool Rejected() const { return FRejected; }

protected:
    void doDatagramFailed(const QString& className, const QString& message) override;

private:
    std::int32_t checkBoundary(const TjepDatagramBoundaryCheckProc& inner, const std::uint8_t* data,
                               std::int32_t size);

    bool FRejected = false;
    int FUnreadable = 0;
};

} // namespace yuf
