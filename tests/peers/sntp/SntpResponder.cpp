#include "peers/sntp/SntpResponder.h"

#include "shared/net/SntpClient.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUdpSocket>

#include <array>
#include <chrono>

namespace yuf::test {

namespace {

void writeStamp(char* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

} // namespace

SntpResponder::SntpResponder(Mode mode, std::int64_t offsetMs) : mode_(mode), offsetMs_(offsetMs)
{
    thread_ = std::thread([this] { run(); });
    while (!ready_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SntpResponder::~SntpResponder()
{
    stop_.store(true);
    thread_.join();
}

QString SntpResponder::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void SntpResponder::run()
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    port_.store(socket.localPort());
    ready_.store(true);
    std::array<char, 512> request{};
    while (!stop_.load()) {
        if (!socket.waitForReadyRead(20))
            continue;
        while (socket.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            const qint64 size = socket.readDatagram(request.data(), request.size(), &from, &fromPort);
            if (size < cSntpPacketSize)
                continue;
            ++requests_;
            if (mode_ == Mode::Silent)
                continue;
            std::array<char, cSntpPacketSize> reply{};
            reply[0] = 0x24; // version 4, mode 4 (server)
            reply[1] = 1;    // stratum 1
            std::copy(request.begin() + 40, request.begin() + 48, reply.begin() + 24);
            if (mode_ == Mode::WrongOriginate)
                reply[31] = static_cast<char>(reply[31] ^ 0x5A);
            const std::uint64_t now = NtpTimestampFromMs(QDateTime::currentMSecsSinceEpoch() + offsetMs_);
            writeStamp(reply.data() + 32, now);
            writeStamp(reply.data() + 40, now);
            const qint64 length = mode_ == Mode::Short ? 40 : cSntpPacketSize;
            socket.writeDatagram(reply.data(), length, from, fromPort);
        }
    }
}

} // namespace yuf::test
