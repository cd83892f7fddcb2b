#pragma once
// A TCP listener on 127.0.0.1 for simulated peers: it accepts any number of clients, hands their
// bytes to a handler and sends to all of them, whole, in pieces, or cut off in the middle.
// Everything runs on the thread's event loop; nothing blocks.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace yuf::peers {

class LoopbackServer : public QObject {
    Q_OBJECT
public:
    // Bytes a client sent (any chunking).
    using Handler = std::function<void(QTcpSocket& client, const QByteArray& bytes)>;

    explicit LoopbackServer(QObject* parent = nullptr);
    ~LoopbackServer() override;

    // Listens on 127.0.0.1 (port 0: a free one); false when the port is taken.
    bool listen(quint16 port = 0);
    // Stops listening (connected clients stay).
    void stopListening();
    quint16 port() const { return FPort; }
    QString portText() const { return QString::number(FPort); }

    void setHandler(Handler handler) { FHandler = std::move(handler); }
    // Clients accepted since the start, and those still connected.
    int accepted() const { return FAccepted; }
    int connected() const;
    // Every byte received from all clients, in order.
    const QByteArray& received() const { return FReceived; }

    // Sends to every connected client.
    void send(const QByteArray& bytes);
    // Sends the first `cut` bytes and closes every client: a frame lost in the middle.
    void sendAndDrop(const QByteArray& bytes, int cut);
    // Closes every client at once.
    void dropClients();

private:
    QTcpServer FServer;
    std::vector<QTcpSocket*> FClients;
    Handler FHandler;
    QByteArray FReceived;
    quint16 FPort = 0;
    int FAccepted = 0;
};

} // namespace yuf::peers
