// A desktop client whose datagram header announces an impossible length is closed at once, with
// one log line naming it; datagrams before it are still handed on (real loopback sockets).

#include "outputs/protocol/Protocol.h"
#include "outputs/protocol/ProtocolConnection.h"
#include "shared/log/Logger.h"
#include "support/TestSupport.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// The most bytes a connection may hold back, and thereby the longest datagram: a length of 65536
// passes, 65537 closes the peer.
constexpr std::int64_t cCap = 64 * 1024;

class ProtocolConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is shared by the whole process, so its level is remembered here and put back
        // in TearDown.
        savedLevel = Logger().Level();
        Logger().SetLevel(llVerbose);
        Logger().SetOnLog([this](TjepLogLevel, TjepLogCategory, const QString& line) { log << line; });
        // Complete datagrams are moved into received; the connection class is the one whose own
        // header check is tested here.
        server = std::make_unique<TjepServerSocket>(
            [this](TjepPort&, ByteBuffer& d) { received.push_back(std::move(d)); }, P::BoundaryCheck,
            clientConnectionClass<TyufProtocolConnection>());
        server->SetClientMaxPendingBytes(cCap);
        server->OnClientDisconnected = [this](TjepClientConnection&) { ++disconnects; };
        // Port 0 lets the system choose a free one, which send() then asks the server for.
        server->start("127.0.0.1", "0");
    }
    void TearDown() override
    {
        // The server goes first because its callbacks and the log hook refer to members of this
        // fixture.
        server.reset();
        Logger().SetOnLog(nullptr);
        Logger().SetLevel(savedLevel);
    }

    // Connects, sends the bytes and waits until the server saw them or closed the peer.
    QTcpSocket& send(const ByteBuffer& bytes)
    {
        // Replaces the previous peer, so the returned reference holds until the next call. The
        // bytes are only handed to the socket here; the tests wait for the outcome themselves.
        peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, server->Port());
        EXPECT_TRUE(peer->waitForConnected(5000));
        peer->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return *peer;
    }

    TjepLogLevel savedLevel = llNormal;
    QStringList log;
    std::vector<ByteBuffer> received;
    int disconnects = 0;
    std::unique_ptr<TjepServerSocket> server;
    std::unique_ptr<QTcpSocket> peer;
};

// Just the 8 header bytes, so that the length can be one the regular encoders would not produce.
ByteBuffer header(std::uint32_t type, std::uint32_t length)
{
    BinaryWriter w;
    w.u32(type);
    w.u32(length);
    return w.take();
}

} // namespace

TEST_F(ProtocolConnectionTest, ImpossibleHeaderLengthClosesThePeerAtOnce)
{
    // Three lengths are shorter than the header itself, two are negative when read as signed
    // 32-bit numbers, and the last is one byte over the limit.
    const std::uint32_t lengths[] = {0, 4, 7, 0xFFFFFFFFu, 0x80000000u, static_cast<std::uint32_t>(cCap + 1)};
    for (std::uint32_t length : lengths) {
        SCOPED_TRACE(length);
        received.clear();
        log.clear();
        disconnects = 0;
        // A good datagram first, then the bad header followed by some bytes.
        ByteBuffer bytes = P::encodeCameraZoom(1, 2);
        const ByteBuffer bad = header(msg_Logout, length);
        bytes.insert(bytes.end(), bad.begin(), bad.end());
        bytes.resize(bytes.size() + 100, 0x55);
        QTcpSocket& s = send(bytes);
        // Both ends must notice: the server counts the disconnect, and the peer's socket ends up
        // unconnected.
        ASSERT_TRUE(waitUntil([&] { return disconnects == 1 && s.state() == QAbstractSocket::UnconnectedState; }));
        // The good datagram is handed on although the bad header arrives right behind it; nothing
        // of the filler follows.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], P::encodeCameraZoom(1, 2));
        ASSERT_EQ(log.filter(QStringLiteral("TyufProtocolConnection.BoundaryCheck")).size(), 1) << log.join('\n').toStdString();
        const QString line = log.filter(QStringLiteral("TyufProtocolConnection.BoundaryCheck")).front();
        EXPECT_TRUE(line.contains(QStringLiteral("client 127.0.0.1:"))) << line.toStdString();
        // The log shows the length as a signed number, for example -1 for 0xFFFFFFFF.
        EXPECT_TRUE(line.contains(QStringLiteral("length %1").arg(static_cast<std::int32_t>(length)))) << line.toStdString();
    }
}

TEST_F(ProtocolConnectionTest, LongestDatagramTheConnectionMayBufferStillPasses)
{
    BinaryWriter w = P::InitDatagram();
    // The header takes the other 8 bytes, which brings the datagram to exactly 65536.
    w.zeros(static_cast<std::size_t>(cCap) - 8);
    P::formatDatagram(w, msg_Logout);
    ByteBuffer bytes = w.take();
    // A short datagram behind the long one shows that the cut is at the right byte and the
    // connection goes on working.
    const ByteBuffer next = P::encodeLogout();
    bytes.insert(bytes.end(), next.begin(), next.end());
    send(bytes);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].size(), static_cast<std::size_t>(cCap));
    EXPECT_EQ(received[1], next);
    EXPECT_EQ(disconnects, 0);
}
