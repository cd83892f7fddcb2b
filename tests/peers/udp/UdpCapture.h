#pragma once
// A receiver of the UDP outputs on loopback: keeps every datagram that reaches its port (on the
// thread that made it, while that thread's event loop runs).

#include "support/TestSupport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>

#include <vector>

namespace yuf::test {

class UdpCapture {
public:
    UdpCapture()
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            while (socket_.hasPendingDatagrams()) {
                QByteArray d(static_cast<qsizetype>(socket_.pendingDatagramSize()), '\0');
                socket_.readDatagram(d.data(), d.size());
                datagrams_.push_back(d);
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    const std::vector<QByteArray>& datagrams() const { return datagrams_; }
    void clear() { datagrams_.clear(); }
    // Spins the event loop until n datagrams arrived (or the time passed).
    bool waitFor(std::size_t n, int timeoutMs = 10000)
    {
        return waitUntil([&] { return datagrams_.size() >= n; }, timeoutMs);
    }

private:
    QUdpSocket socket_;
    std::vector<QByteArray> datagrams_;
};

} // namespace yuf::test
