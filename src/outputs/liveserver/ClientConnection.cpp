/*
 * Names the connection for display and lets the server drop a client once, with the socket work
 * left to the protocol connection.
 */
#include "outputs/liveserver/ClientConnection.h"

namespace yuf {

TyufClientConnection::TyufClientConnection(QTcpSocket* aSocket, TjepProcessDatagramEvent aProcessDatagramEvent,
                                           TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId,
                                           bool aUseThreading)
    : TyufProtocolConnection(aSocket, std::move(aProcessDatagramEvent), std::move(aBoundaryChecker), aPortId,
                             aUseThreading)
{
    SetDisplayName(QStringLiteral("TyufClientConnection"));
}

void TyufClientConnection::Drop()
{
    if (FDropped)
        return;
    // Set before the abort is scheduled, so Dropped() is already true while the abort is pending.
    FDropped = true;
    abortLater();
}

} // namespace yuf
