#pragma once
// A desktop client of the live server on a loopback socket, driven by the test: it sends the
// protocol's datagrams and cuts what arrives with the protocol's framing.

#include "outputs/protocol/Protocol.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace yuf::test {

class DesktopPeer {
public:
    explicit DesktopPeer(quint16 port, int readBufferSize = 0)
        : socket_(std::make_unique<QTcpSocket>())
    {
        if (readBufferSize > 0) {
            socket_->setReadBufferSize(readBufferSize);
            socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, readBufferSize);
        }
        socket_->connectToHost(QHostAddress::LocalHost, port);
    }

    QTcpSocket& socket() { return *socket_; }
    bool connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }
    void send(const ByteBuffer& d) { socket_->write(reinterpret_cast<const char*>(d.data()), qint64(d.size())); }

    // Reads what has arrived and cuts it into datagrams.
    void pump()
    {
        const QByteArray bytes = socket_->readAll();
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        for (;;) {
            const auto n = TyufProtocol::BoundaryCheck(pending_.data(), std::int32_t(pending_.size()));
            if (n <= 0)
                break;
            datagrams.emplace_back(pending_.begin(), pending_.begin() + n);
            pending_.erase(pending_.begin(), pending_.begin() + n);
        }
    }
    std::vector<ByteBuffer> of(TyufClientServerProtocol type)
    {
        pump();
        std::vector<ByteBuffer> out;
        for (const auto& d : datagrams)
            if (TyufProtocol::DatagramType(d) == type)
                out.push_back(d);
        return out;
    }
    bool waitFor(TyufClientServerProtocol type, std::size_t count = 1)
    {
        return waitUntil([&] { return of(type).size() >= count; });
    }
    // Every sample of every msg_Update received so far.
    std::vector<RyufJEPSample> samples()
    {
        std::vector<RyufJEPSample> all;
        for (const auto& d : of(msg_Update)) {
            TyufArrayOfJEPSamples s;
            TyufProtocol::decodeUpdate(d, s);
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }
    // A round trip: everything the server sent before its answer has arrived afterwards.
    bool sync()
    {
        const std::size_t before = of(msg_LastSendJEPTimestamp).size();
        send(TyufProtocol::encodeGetLastSendJEPTimestamp());
        return waitFor(msg_LastSendJEPTimestamp, before + 1);
    }
    void clear()
    {
        pump();
        datagrams.clear();
    }

    std::vector<ByteBuffer> datagrams;

private:
    std::unique_ptr<QTcpSocket> socket_;
    ByteBuffer pending_;
};

} // namespace yuf::test
