/*
 * Answers SNTP requests on a thread that the constructor starts and the destructor joins. The
 * socket and the held requests are locals of run(), so they need no lock; the other threads meet
 * it only in atomics, with the port, the ready flag and the request count going out and the stop
 * and release flags coming in. A full-size datagram is stamped with its arrival time, counted, and
 * then dropped, kept or answered as the mode says.
 */
#include "peers/sntp/SntpResponder.h"

#include "shared/net/SntpClient.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <array>
#include <chrono>
#include <vector>

namespace yuf::test {

namespace {

// Big-endian, as NTP stamps are: the lowest byte is written last in the field, so 0x0102 gives
// p[6] = 1 and p[7] = 2.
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
    // run() stores the port before it sets ready_, so port() and server() are usable as soon as
    // the constructor returns.
    while (!ready_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SntpResponder::~SntpResponder()
{
    stop_.store(true);
    // The loop waits at most 20 ms for a datagram before it looks at stop_ again. Requests still
    // held then stay unanswered.
    thread_.join();
}

QString SntpResponder::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void SntpResponder::run()
{
    struct Request {
        std::array<char, cSntpPacketSize> bytes;
        std::int64_t receivedMs;
        QHostAddress from;
        quint16 fromPort;
    };
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    port_.store(socket.localPort());
    ready_.store(true);

    const auto answer = [&](const Request& r) {
        std::array<char, cSntpPacketSize> reply{};
        reply[0] = 0x24; // version 4, mode 4 (server)
        reply[1] = 1;    // stratum 1
        // The request's transmit stamp (bytes 40 to 47) returns as the originate stamp (24 to 31),
        // by which a client matches a reply to its request.
        std::copy(r.bytes.begin() + 40, r.bytes.end(), reply.begin() + 24);
        if (mode_ == Mode::WrongOriginate)
            reply[31] = static_cast<char>(reply[31] ^ 0x5A);
        writeStamp(reply.data() + 32, NtpTimestampFromMs(r.receivedMs + offsetMs_));
        writeStamp(reply.data() + 40, NtpTimestampFromMs(QDateTime::currentMSecsSinceEpoch() + offsetMs_));
        // 40 bytes end just before the transmit stamp.
        const qint64 length = mode_ == Mode::Short ? 40 : cSntpPacketSize;
        socket.writeDatagram(reply.data(), length, r.from, r.fromPort);
    };

    std::vector<Request> held;
    std::array<char, 512> datagram{};
    while (!stop_.load()) {
        if (mode_ == Mode::Held && released_.load()) {
            for (const Request& r : held)
                answer(r);
            held.clear();
        }
        if (!socket.waitForReadyRead(20))
            continue;
        while (socket.hasPendingDatagrams()) {
            Request r{};
            const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), &r.from, &r.fromPort);
            r.receivedMs = QDateTime::currentMSecsSinceEpoch();
            // Too short for a request: neither counted nor answered. A longer datagram is cut to
            // the packet size below.
            if (size < cSntpPacketSize)
                continue;
            ++requests_;
            std::copy(datagram.begin(), datagram.begin() + cSntpPacketSize, r.bytes.begin());
            if (mode_ == Mode::Silent)
                continue;
            if (mode_ == Mode::Held && !released_.load())
                held.push_back(r);
            else
                answer(r);
        }
    }
}

} // namespace yuf::test
