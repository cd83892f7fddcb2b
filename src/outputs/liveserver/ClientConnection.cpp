#include "outputs/liveserver/ClientConnection.h"

#include <QPointer>
#include <QTcpSocket>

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
    FDropped = true;
    // Not at once: aborting raises the disconnect event, which frees this object, and the caller
    // may be walking the client list.
    QPointer<QAbstractSocket> socket = getSocket();
    QMetaObject::invokeMethod(
        this,
        [socket] {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        },
        Qt::QueuedConnection);
}

} // namespace yuf
