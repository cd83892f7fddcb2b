#pragma once
// The server-side endpoint of one desktop client: a client connection of the socket layer that
// closes its peer as soon as a datagram header announces a length that can never be a datagram
// (below the 8-byte header, negative, or beyond what the connection may buffer), with one log
// line naming the peer, instead of waiting for bytes that never complete the datagram.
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

    // True once a bad header was seen; nothing more is framed and the connection is closing.
    bool Rejected() const { return FRejected; }

private:
    std::int32_t checkBoundary(const TjepDatagramBoundaryCheckProc& inner, const std::uint8_t* data,
                               std::int32_t size);

    bool FRejected = false;
};

} // namespace yuf
