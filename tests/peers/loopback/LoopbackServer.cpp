/*
 * Accepted sockets are kept in FClients, which the send and drop methods walk through. A socket
 * leaves the list through its disconnected signal, and that can fire while such a method is still
 * running. Incoming bytes are added to one record for all clients before the handler sees them.
 */
#include "peers/loopback/LoopbackServer.h"

namespace yuf::peers {

LoopbackServer::LoopbackServer(QObject* parent) : QObject(parent)
{
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FAccepted;
            FClients.push_back(s);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                const QByteArray bytes = s->readAll();
                FReceived += bytes;
                if (FHandler)
                    FHandler(*s, bytes);
            });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                std::erase(FClients, s);
                s->deleteLater();
            });
        }
    });
}

LoopbackServer::~LoopbackServer()
{
    for (QTcpSocket* s : FClients) {
        // Disconnecting the signals first keeps abort from running the lambda that erases from
        // FClients during this loop.
        QObject::disconnect(s, nullptr, this, nullptr);
        s->abort();
        delete s;
    }
}

bool LoopbackServer::listen(quint16 port)
{
    if (!FServer.listen(QHostAddress::LocalHost, port))
        return false;
    FPort = FServer.serverPort();
    return true;
}

void LoopbackServer::stopListening()
{
    FServer.close();
}

int LoopbackServer::connected() const
{
    return static_cast<int>(FClients.size());
}

void LoopbackServer::send(const QByteArray& bytes)
{
    for (QTcpSocket* s : FClients) {
        s->write(bytes);
        s->flush();
    }
}

void LoopbackServer::sendAndDrop(const QByteArray& bytes, int cut)
{
    send(bytes.left(cut));
    // The loop runs over a copy because closing a socket can erase it from FClients at once, which
    // would invalidate the iterators.
    for (QTcpSocket* s : std::vector<QTcpSocket*>(FClients))
        s->disconnectFromHost(); // sends what is written, then closes
}

void LoopbackServer::dropClients()
{
    for (QTcpSocket* s : std::vector<QTcpSocket*>(FClients))
        s->abort();
}

} // namespace yuf::peers
