// What bad or slow peers cannot do to the live server: a client that stops reading is dropped
// without holding up the others, every datagram of the codec's fuzz corpus (whole, cut short and
// damaged) leaves it serving its other clients, a client that sends datagrams it cannot read is
// closed after a few, connections beyond the limit are refused, silent clients that never gave a
// user name are closed, and a port that stays taken is reported to the caller after one retry.
#include "LiveServerSupport.h"

#include "shared/net/NetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// Reads a live client's stream and checks that its time stamps run on without a gap.
struct StreamChecker {
    Peer& peer;
    std::uint32_t next = 10; // first time stamp expected
    std::size_t received = 0;
    bool gap = false;

    void drain()
    {
        for (const ByteBuffer& d : peer.of(msg_Update)) {
            TyufArrayOfJEPSamples samples;
            P::decodeUpdate(d, samples);
            for (const auto& s : samples) {
                gap = gap || s.Timestamp != next;
                next = s.Timestamp + 10;
                ++received;
            }
        }
        peer.datagrams.clear();
    }
    bool waitFor(std::size_t total)
    {
        return waitUntil([&] {
            drain();
            return received >= total;
        }, 20000);
    }
};

} // namespace

TEST_F(LiveServerTest, AClientThatStopsReadingIsDroppedAndTheOthersKeepTheirStream)
{
    server->SetMaxUnsentBytes(256 * 1024);
    StreamChecker reader{liveClient(QStringLiteral("ann"))};
    Peer& stalled = connect(4096);
    stalled.send(P::encodeLiveData(1));
    ASSERT_TRUE(waitUntil([&] { return server->NumberClientsLiveData() == 2; }));

    // The stalled client never reads again; its unsent bytes grow until it passes the cap.
    std::int32_t ms = 1;
    std::size_t fed = 0;
    for (int round = 0; round < 400 && server->ClientCount() == 2; ++round) {
        for (int i = 0; i < 5000; ++i)
            feed(static_cast<std::uint16_t>(1 + i % 100), ms++);
        fed += 5000;
        server->onUpdateTimer();
        ASSERT_TRUE(reader.waitFor(fed)) << "round " << round;
        if (server->ClientCount() == 2) {
            EXPECT_LE(client(1).getSocket()->bytesToWrite(), server->MaxUnsentBytes());
        }
    }
    ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 1; }));
    EXPECT_EQ(callbacks.logged(QStringLiteral("does not read its data")), 1);
    EXPECT_EQ(callbacks.count(QStringLiteral("DeActivateMeasurement")), 0);

    feed(5, ms++);
    ASSERT_TRUE(reader.waitFor(fed + 1));
    EXPECT_FALSE(reader.gap);
    EXPECT_EQ(reader.received, fed + 1);
}

TEST_F(LiveServerTest, TheFuzzCorpusLeavesTheServerServingItsOtherClients)
{
    StreamChecker reader{liveClient(QStringLiteral("ann"))};
    const QDir corpus(QString::fromStdString(sourceDir()) + QStringLiteral("/fuzz/outputs/protocol/corpus/protocol"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_GE(files.size(), 30);

    std::int32_t ms = 1;
    std::size_t fed = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const ByteBuffer seed(bytes.begin(), bytes.end());
        // The seed as it is, every datagram cut short (header adjusted), and one with its payload
        // bytes inverted.
        std::vector<ByteBuffer> inputs{seed};
        if (seed.size() > 8) {
            ByteBuffer shorter(seed.begin(), seed.end() - 1);
            shorter[4] = static_cast<std::uint8_t>(shorter.size());
            shorter[5] = static_cast<std::uint8_t>(shorter.size() >> 8);
            inputs.push_back(shorter);
            ByteBuffer inverted = seed;
            for (std::size_t i = 8; i < inverted.size(); ++i)
                inverted[i] = static_cast<std::uint8_t>(~inverted[i]);
            inputs.push_back(inverted);
        }
        Peer& attacker = connect();
        for (const ByteBuffer& input : inputs)
            attacker.send(input);
        for (int i = 0; i < 10; ++i)
            feed(static_cast<std::uint16_t>(1 + i), ms++);
        fed += 10;
        ASSERT_TRUE(reader.waitFor(fed));
        peers.pop_back();
    }
    EXPECT_FALSE(reader.gap);
    EXPECT_EQ(reader.received, fed);
    ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 1; }));
    Peer& fresh = connect();
    EXPECT_EQ(fresh.of(msg_ProtocolVersion).size(), 1u);
}

TEST_F(LiveServerTest, ATakenPortIsTriedOnceMoreThenReported)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    FakeServerCallbacks otherWindow;
    TyufJEPServer other(nullptr, &clock);
    other.SetCallback(&otherWindow);
    EXPECT_THROW(other.start(QStringLiteral("127.0.0.1"), QString::number(holder.serverPort())), ESocketError);
    EXPECT_EQ(otherWindow.logged(QStringLiteral("TyufJEPServer.start: Cannot listen on 127.0.0.1:")), 1);
    EXPECT_EQ(otherWindow.logged(QStringLiteral("trying once more")), 1);

    // Free again: the same server listens.
    holder.close();
    other.start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    EXPECT_EQ(other.ServerSocket().State(), wsListening);
}

// Datagrams too short for what their code announces: each fails to be read.
TEST_F(LiveServerTest, AClientSendingUnreadableDatagramsIsClosedAfterAFew)
{
    LogCatcher logs;
    StreamChecker reader{liveClient(QStringLiteral("ann"))};
    Peer& attacker = connect();
    const ByteBuffer bad{msg_LiveData, 0, 0, 0, 8, 0, 0, 0};
    ByteBuffer burst;
    for (int i = 0; i < 10000; ++i)
        burst.insert(burst.end(), bad.begin(), bad.end());
    attacker.send(burst);
    ASSERT_TRUE(waitUntil([&] { return attacker.socket().state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 1; }));
    EXPECT_EQ(logs.countContaining(QStringLiteral("Problem in processDatagram")), TyufProtocolConnection::cMaxUnreadableDatagrams);
    EXPECT_EQ(logs.countContaining(QStringLiteral("datagrams that could not be read; connection closed")), 1);

    // The others are served on.
    feed(7, 1);
    ASSERT_TRUE(reader.waitFor(1));
    EXPECT_EQ(connect().of(msg_ProtocolVersion).size(), 1u);
}

TEST_F(LiveServerTest, ConnectionsBeyondTheLimitAreRefusedAndSilentOnesWithoutUserNameClosed)
{
    LogCatcher logs;
    Peer& named = connect();
    named.send(P::encodeAuthenticatedUser(QStringLiteral("ann")));
    ASSERT_TRUE(named.waitFor(msg_CurrentStatus));
    for (int i = 1; i < TyufJEPServer::cMaxClients; ++i)
        connect();
    ASSERT_EQ(server->ClientCount(), TyufJEPServer::cMaxClients);
    std::vector<std::unique_ptr<Peer>> refused;
    for (int i = 0; i < 10; ++i) {
        refused.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(waitUntil([&] { return refused.back()->socket().state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(refused.back()->of(msg_ProtocolVersion).empty());
    }
    EXPECT_EQ(logs.countContaining(QStringLiteral("clients connected, the limit; refusing")), 1);

    // After a minute of silence only the client that gave its user name is left.
    EXPECT_FALSE(runOnFakeTime(ticks, timeOuts, [&] { return server->ClientCount() < TyufJEPServer::cMaxClients; },
                               TyufJEPServer::cIdleTimeOutMS - 100));
    ASSERT_TRUE(runOnFakeTime(ticks, timeOuts, [&] { return server->ClientCount() == 1; }, 2000));
    EXPECT_EQ(logs.countContaining(QStringLiteral("connection(s) closed that did not identify themselves")), 1);
    EXPECT_TRUE(named.connected());

    // A normal client gets in again.
    Peer& next = connect();
    next.send(P::encodeAuthenticatedUser(QStringLiteral("bob")));
    EXPECT_TRUE(next.waitFor(msg_CurrentStatus));
}
