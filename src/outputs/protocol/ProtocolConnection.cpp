/*
 * Turns away a client whose datagrams cannot be framed or read. The base class asks checkBoundary,
 * through the lambda given to its constructor, where a datagram ends, and reports unreadable ones
 * to doDatagramFailed. Both paths set FRejected, log one error and close; after that checkBoundary
 * answers -1 and doDatagramFailed returns at once.
 */
#include "outputs/protocol/ProtocolConnection.h"

#include "outputs/protocol/Protocol.h"
#include "shared/log/Logger.h"

namespace yuf {

TyufProtocolConnection::TyufProtocolConnection(QTcpSocket* aSocket, TjepProcessDatagramEvent aProcessDatagramEvent,
                                               TjepDatagramBoundaryCheckProc aBoundaryChecker,
                                               std::int32_t aPortId, bool aUseThreading)
    : TjepClientConnection(
          aSocket, std::move(aProcessDatagramEvent),
          // The frame loop only runs once this object is complete.
          [this, inner = std::move(aBoundaryChecker)](const std::uint8_t* data, std::int32_t size) {
              return checkBoundary(inner, data, size);
          },
          aPortId, aUseThreading)
{
}

std::int32_t TyufProtocolConnection::checkBoundary(const TjepDatagramBoundaryCheckProc& inner,
                                                   const std::uint8_t* data, std::int32_t size)
{
    if (FRejected)
        return -1;
    // The length can be judged only once the whole header has arrived; fewer bytes go to inner
    // unjudged.
    if (size >= cyufDatagramHeaderSize) {
        const std::int32_t total = TyufProtocol::HeaderLength(data);
        // Both limits are themselves allowed. The total is signed, so the lower test also catches
        // negative lengths.
        if (total < cyufDatagramHeaderSize || total > MaxPendingBytes()) {
            FRejected = true;
            Logger().error(QStringLiteral("TyufProtocolConnection.BoundaryCheck: client %1:%2 (port %3) sent a "
                                          "datagram header of length %4 (allowed %5 to %6); connection closed")
                               .arg(PeerAddr(), PeerPort())
                               .arg(PortId())
                               .arg(total)
                               .arg(cyufDatagramHeaderSize)
                               .arg(MaxPendingBytes()));
            close();
            return -1;
        }
    }
    return inner ? inner(data, size) : -1;
}

void TyufProtocolConnection::doDatagramFailed(const QString& className, const QString& message)
{
    if (FRejected)
        return;
    TjepClientConnection::doDatagramFailed(className, message);
    // The count runs over the whole connection and is not reset by readable datagrams: failures
    // one and two return here, the third closes.
    if (++FUnreadable < cMaxUnreadableDatagrams)
        return;
    FRejected = true;
    Logger().error(QStringLiteral("TyufProtocolConnection: client %1:%2 (port %3) sent %4 datagrams that could not be "
                                  "read; connection closed")
                       .arg(PeerAddr(), PeerPort())
                       .arg(PortId())
                       .arg(FUnreadable));
    stopReceiving();
    close();
}

} // namespace yuf
