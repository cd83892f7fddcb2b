// The server socket over real loopback connections: one client object per accepted client,
// freed after its disconnect event; port ids; hostile peers that never complete a frame.

#include "NetTestSupport.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// A protocol's own client class, as the live server derives one.
class CountingConnection : public TjepClientConnection {
    Q_OBJECT
public:
    CountingConnection(QTcpSocket* socket, TjepProcessDatagramEvent handler,
                       TjepDatagramBoundaryCheckProc check, std::int32_t portId, bool useThreading)
        : TjepClientConnection(socket, std::move(handler), std::move(check), portId, useThreading)
    {
        // Counts constructions over all objects of the class; the tests use it to prove that a
        // refused connection gets no client object at all.
        ++created;
    }
    ~CountingConnection() override { ++destroyed; }
    // Static, because the server owns and frees the objects: a count has to outlive them to be
    // read afterwards. SetUp zeroes both counters, as they would otherwise carry over from one
    // test to the next.
    static inline int created = 0;
    static inline int destroyed = 0;
    // Raised by the fixture's frame handler, not by this class, so it also shows that the sender
    // passed to the handler is this very object.
    int framesSeen = 0;
};

// The pointers in `connected` and `disconnected` are not owned and dangle once the server has
// freed a client. After a disconnect they may be compared as addresses but not dereferenced.
class ServerSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        CountingConnection::created = 0;
        CountingConnection::destroyed = 0;
    }
    // Destroying the server fires disconnect events for clients it still holds, and those
    // callbacks write into the vectors declared after `server`. Members die in reverse order, so
    // leaving this to the fixture's destructor would let the callbacks write into vectors that are
    // already gone.
    void TearDown() override { server.reset(); }

    // An empty `cls` makes the server fall back to its own client class; the default argument
    // makes it build CountingConnection objects.
    void start(TjepClientConnectionClass cls = clientConnectionClass<CountingConnection>())
    {
        server = std::make_unique<TjepServerSocket>(
            [this](TjepPort& sender, ByteBuffer& frame) {
                // The cast gives null for clients of the default class, which have no frame
                // counter; their frames are still recorded below.
                if (auto* c = dynamic_cast<CountingConnection*>(&sender))
                    ++c->framesSeen;
                // Sender and frame are pushed together, so senders[i] belongs to frames[i].
                rec.senders.push_back(&sender);
                rec.frames.push_back(std::move(frame));
            },
            lengthPrefixedCheck, std::move(cls));
        server->OnClientConnected = [this](TjepClientConnection& c) { connected.push_back(&c); };
        // Takes the raw server pointer because unique_ptr::reset() clears `server` before it
        // deletes the object. A disconnect event fired by the destructor would find `server` null,
        // while `s` still points to the object being destroyed.
        server->OnClientDisconnected = [this, s = server.get()](TjepClientConnection& c) {
            disconnected.push_back(&c);
            // Both values are sampled inside the event, as they change soon after it: the object
            // is freed and leaves the client list.
            destroyedAtEvent.push_back(CountingConnection::destroyed);
            countAtEvent.push_back(s->ClientCount());
        };
        // Port 0 lets the system pick a free port, so tests do not collide; Port() tells which one
        // it was. The callbacks are set before this call so that no client can arrive unobserved.
        server->start("127.0.0.1", "0");
    }

    // Returns while the connection is still being made; the caller has to wait for `connected` to
    // grow. The sockets are held by unique_ptr, so a returned pointer stays valid when `peers`
    // reallocates.
    QTcpSocket* newPeer()
    {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, server->Port());
        return peers.back().get();
    }

    FrameRecorder rec;
    std::unique_ptr<TjepServerSocket> server;
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    std::vector<TjepClientConnection*> connected, disconnected;
    std::vector<int> destroyedAtEvent, countAtEvent;
};

TEST_F(ServerSocket, AcceptCreatesOneObjectOfTheGivenClass)
{
    start();
    EXPECT_EQ(server->State(), wsListening);
    QTcpSocket* peer = newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    // Leaves some time after the first event, so that a surplus client object would show up in the
    // count.
    spin(20);
    EXPECT_EQ(CountingConnection::created, 1);
    ASSERT_EQ(server->ClientCount(), 1);
    auto* c = dynamic_cast<CountingConnection*>(server->Client(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, connected[0]);
    EXPECT_EQ(c->PeerAddr(), "127.0.0.1");
    EXPECT_EQ(c->LocalAddr(), "127.0.0.1");
    EXPECT_EQ(c->PeerPort(), QString::number(peer->localPort()));
    EXPECT_EQ(c->ServerPort(), QString::number(server->Port()));
    EXPECT_EQ(c->DisplayName(), "CountingConnection");
    EXPECT_FALSE(c->UseThreading());
    EXPECT_TRUE(c->getSocket()->socketOption(QAbstractSocket::LowDelayOption).toInt() != 0);
    EXPECT_TRUE(c->getSocket()->socketOption(QAbstractSocket::KeepAliveOption).toInt() != 0);
    // The keep-alive times are read from the system through the native descriptor, which proves
    // that they reached the kernel and were not merely requested.
    const int fd = static_cast<int>(c->getSocket()->socketDescriptor());
    int idle = 0, interval = 0;
    socklen_t len = sizeof idle;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &len), 0);
    // getsockopt overwrites the length with the size it returned, so it is set again before the
    // second call.
    len = sizeof interval;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &len), 0);
    // Both values are in seconds: the first probe goes out after 30 s of silence, further ones at
    // intervals of 5 s.
    EXPECT_EQ(idle, 30);
    EXPECT_EQ(interval, 5);

    // Two frames of 9 bytes (4 header, 5 payload) go out in one write of 18 bytes, so the
    // connection has to split them itself.
    const ByteBuffer f = concat({makeFrame("hello"), makeFrame("world")});
    peer->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(c->framesSeen, 2);

    c->sendToClient(makeFrame("answer"));
    // 4 header bytes and the 6 of "answer" make 10, which is also the first byte of the header.
    ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() == 10; }));
    // The explicit length is needed because the header contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(peer->readAll(), QByteArray("\x0a\0\0\0answer", 10));
}

TEST_F(ServerSocket, DefaultClassIsThePlainClientConnection)
{
    start({});
    newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    EXPECT_EQ(CountingConnection::created, 0);
    EXPECT_EQ(connected[0]->DisplayName(), "TjepClientConnection");
}

TEST_F(ServerSocket, DisconnectEventComesBeforeTheObjectIsFreed)
{
    start();
    QTcpSocket* a = newPeer();
    newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 2; }));
    a->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 1; }));
    // Compares addresses only: the object behind both pointers has been freed by now.
    EXPECT_EQ(disconnected[0], connected[0]);
    EXPECT_EQ(destroyedAtEvent[0], 0) << "still alive inside the event";
    // Inside the event the leaving client is still in the list, so a handler that walks the
    // clients will meet it and must skip it itself.
    EXPECT_EQ(countAtEvent[0], 2);
    EXPECT_EQ(CountingConnection::destroyed, 1);
    ASSERT_EQ(server->ClientCount(), 1);
    // The list closes the gap: the second client moves from index 1 to 0. An index is therefore no
    // lasting handle to a client; the port id is.
    EXPECT_EQ(server->Client(0), connected[1]);
    // abort() drops the connection without the orderly shutdown used for the first peer; both ways
    // must end in one event and one freed object.
    peers[1]->abort();
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 2; }));
    EXPECT_EQ(server->ClientCount(), 0);
    EXPECT_EQ(CountingConnection::destroyed, 2);
}

TEST_F(ServerSocket, CloseFromInsideTheHandlerSendsTheAnswerFirst)
{
    // Built by hand instead of through start(), since the handler must answer and close. No client
    // class is given, so the static_cast relies on every sender here being a client of this
    // server.
    server = std::make_unique<TjepServerSocket>(
        [](TjepPort& sender, ByteBuffer&) {
            auto& c = static_cast<TjepClientConnection&>(sender);
            c.sendToClient(makeFrame("bye"));
            // Closes while the frame loop of this connection is still on the call stack. The
            // queued answer must still reach the peer, and the object must survive until the
            // handler has returned.
            c.close();
        },
        lengthPrefixedCheck);
    int gone = 0;
    server->OnClientDisconnected = [&](TjepClientConnection&) { ++gone; };
    server->start("127.0.0.1", "0");
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server->Port());
    // Blocks without running the server's event loop. That works because the kernel completes the
    // handshake for a listening socket before the server accepts.
    ASSERT_TRUE(peer.waitForConnected(5000));
    const ByteBuffer f = makeFrame("quit");
    peer.write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
    QByteArray got;
    // Reads while waiting, because the answer may arrive well before the close is noticed.
    ASSERT_TRUE(waitUntil([&] {
        got += peer.readAll();
        return peer.state() == QAbstractSocket::UnconnectedState;
    }));
    // Picks up bytes that came in between the last read and the change of state.
    got += peer.readAll();
    EXPECT_EQ(got, QByteArray("\x07\0\0\0bye", 7));
    ASSERT_TRUE(waitUntil([&] { return gone == 1; }));
    EXPECT_EQ(server->ClientCount(), 0);
}

TEST_F(ServerSocket, PortIdsComeFromOneCounter)
{
    start();
    newPeer();
    newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 2; }));
    // Satisfies the constructors; no data reaches these sockets, so neither function has a frame
    // to judge.
    auto check = [](const std::uint8_t*, std::int32_t) { return -1; };
    auto handler = [](TjepPort&, ByteBuffer&) {};
    // The order of the next constructions is part of the test, as each draws an id when it is
    // built. If the first client has id 5, the second has 6, this socket 7, the UDP socket 8 and
    // the third client 9.
    TjepClientSocket client(handler, check);
    TjepUDPSocket udp(handler, check);
    // An id given by the caller does not use up a number of the counter: built between the UDP
    // socket and the third client, it leaves no gap between their ids.
    TjepClientSocket fixedId(handler, check, 900000);
    newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 3; }));

    const std::vector<std::int32_t> ids{connected[0]->PortId(), connected[1]->PortId(), client.PortId(),
                                        udp.PortId(), connected[2]->PortId()};
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << "ids are drawn in creation order";
    // Only a lower bound can be checked, since ports made by earlier tests in the same process
    // have already drawn numbers.
    EXPECT_GE(ids[0], 1);
    EXPECT_EQ(fixedId.PortId(), 900000);
    EXPECT_EQ(server->ClientByPortId(connected[1]->PortId()), connected[1]);
    // The id is valid but belongs to a socket outside the server, and the lookup covers accepted
    // clients only.
    EXPECT_EQ(server->ClientByPortId(client.PortId()), nullptr);
    EXPECT_EQ(server->ClientByPortId(0), nullptr);
    // Three clients are connected, so 0 to 2 are the valid indexes.
    EXPECT_THROW(server->Client(3), std::out_of_range);
    EXPECT_THROW(server->Client(-1), std::out_of_range);
}

TEST_F(ServerSocket, StartOnAPortInUseRaisesAndStaysClosed)
{
    start();
    TjepServerSocket second([](TjepPort&, ByteBuffer&) {}, lengthPrefixedCheck);
    std::vector<TSocketState> states;
    // Set before the first attempt, so that a state change reported by a failing start would be
    // recorded too.
    second.OnServerStateChange = [&](TjepServerSocket&, TSocketState s) { states.push_back(s); };
    EXPECT_THROW(second.start("127.0.0.1", QString::number(server->Port())), ESocketError);
    EXPECT_EQ(second.State(), wsClosed);
    EXPECT_THROW(second.start("not an address", "0"), ESocketError);
    // The same object is used again: a failed start must leave nothing behind that blocks a later
    // one.
    second.start("127.0.0.1", "0");
    EXPECT_EQ(second.State(), wsListening);
    second.stop();
    EXPECT_EQ(second.State(), wsClosed);
    // Two entries for three starts: the two that failed reported no state change.
    EXPECT_EQ(states, (std::vector<TSocketState>{wsListening, wsClosed}));
}

TEST_F(ServerSocket, StopKeepsAcceptedClientsAndDestructionFreesThem)
{
    start();
    QTcpSocket* peer = newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    // Ends listening only. The frame sent afterwards must still be received and handed to the
    // handler.
    server->stop();
    EXPECT_EQ(server->State(), wsClosed);
    const ByteBuffer f = makeFrame("still here");
    peer->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    server.reset();
    // Checked without waiting: the destructor itself fires the event and frees the client before
    // reset() returns.
    EXPECT_EQ(disconnected.size(), 1u);
    EXPECT_EQ(CountingConnection::destroyed, 1);
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ServerSocket, PeerOverTheLimitWithoutAFrameIsLoggedAndClosed)
{
    LogCatcher log;
    start();
    server->SetClientMaxPendingBytes(256 * 1024);
    QTcpSocket* peer = newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    std::int32_t maxBuffer = 0;
    connected[0]->OnRawInput = [&](TjepPort& p, std::uint32_t, const std::uint8_t*, std::int32_t) {
        // Samples the buffer size at every raw chunk, since the peak could not be read once the
        // client is freed.
        maxBuffer = std::max(maxBuffer, p.BufferSize());
    };
    // A header that announces 1 GB, then bytes that never finish it.
    ByteBuffer f{0x00, 0x00, 0x00, 0x40};
    // 1 MiB is four times the limit set above, yet far below the announced length, so the boundary
    // check keeps answering -1.
    f.resize(1024 * 1024, 0x55);
    peer->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 1; }));
    EXPECT_EQ(log.countContaining("more than 262144 bytes received without a complete frame"), 1);
    EXPECT_LE(maxBuffer, 256 * 1024);
    EXPECT_TRUE(rec.frames.empty());
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ServerSocket, FrameExactlyAtTheLimitIsStillHandedOut)
{
    start();
    server->SetClientMaxPendingBytes(64 * 1024);
    QTcpSocket* peer = newPeer();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    // 65532 payload bytes and the header make exactly 65536, the limit. The second frame follows
    // directly, so more than the limit may be waiting in total although no single frame exceeds
    // it.
    const ByteBuffer f = concat({makeFrame(std::string(64 * 1024 - 4, 'q')), makeFrame("after")});
    peer->write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(rec.frames[0].size(), 64u * 1024u);
    EXPECT_TRUE(disconnected.empty());
}

TEST_F(ServerSocket, HundredMegabytesWithoutABoundaryFromSocat)
{
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty())
        GTEST_SKIP() << "socat not installed";
    LogCatcher log;
    start();
    std::int32_t maxBuffer = 0;
    std::int64_t received = 0;
    // Replaces the fixture's callback so that the raw hook is in place before the client's first
    // byte; it still has to fill `connected` itself.
    server->OnClientConnected = [&](TjepClientConnection& c) {
        connected.push_back(&c);
        c.OnRawInput = [&](TjepPort& p, std::uint32_t, const std::uint8_t*, std::int32_t n) {
            maxBuffer = std::max(maxBuffer, p.BufferSize());
            received += n;
        };
    };
    QProcess peer;
    // The stream consists of zeros, so its first four bytes read as length 0. That is below the
    // minimum of 4, and no frame is ever found.
    peer.start(socat, {"-u", "OPEN:/dev/zero,readbytes=100000000",
                       QStringLiteral("TCP:127.0.0.1:%1").arg(server->Port())});
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 1; }, 60000));
    // No limit is set in this test, so this is the default of 16 MiB.
    EXPECT_EQ(log.countContaining("more than 16777216 bytes received without a complete frame"), 1);
    EXPECT_LE(maxBuffer, 16 * 1024 * 1024);
    EXPECT_GE(received, 16 * 1024 * 1024);
    EXPECT_TRUE(rec.frames.empty());
    // Lets socat end by itself; the destructor of QProcess would kill a process that is still
    // running.
    peer.waitForFinished(20000);
}

TEST(UdpSocket, DatagramsRunThroughTheFrameLoop)
{
    FrameRecorder rec;
    TjepUDPSocket udp(rec.handler(), lengthPrefixedCheck, 0, true);
    EXPECT_TRUE(udp.UseThreading());
    udp.start("127.0.0.1", "0");
    QUdpSocket sender;
    // Both frames travel in one datagram, which shows that a datagram is not taken for a frame but
    // searched for boundaries like a stream.
    const ByteBuffer two = concat({makeFrame("u1"), makeFrame("u2")});
    sender.writeDatagram(reinterpret_cast<const char*>(two.data()), static_cast<qint64>(two.size()),
                         QHostAddress::LocalHost, udp.LocalPort());
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_NE(udp.LastReceiveTick(), 0u);
}

// ---- limits of the clients together ---------------------------------------------------------------

void write(QTcpSocket& peer, const ByteBuffer& bytes)
{
    peer.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The start of a frame of `total` bytes, `have` bytes of it.
ByteBuffer frameStart(std::uint32_t total, std::size_t have)
{
    // Room for a whole header is made first, even if fewer bytes are wanted; the final resize cuts
    // it back. With total 100 and have 3 the result is 64 00 00 in hex, a header that is itself
    // incomplete.
    ByteBuffer f(std::max<std::size_t>(have, 4), 0x55);
    for (int i = 0; i < 4; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    f.resize(have);
    return f;
}

class ServerSocketLimits : public ServerSocket {
protected:
    // A peer that is accepted; its client object is connected.back().
    QTcpSocket* acceptedPeer()
    {
        // Peers are accepted one at a time, so the n-th call matches connected[n]; the tests rely
        // on this when they use fixed indexes.
        const std::size_t before = connected.size();
        QTcpSocket* peer = newPeer();
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(waitUntil([&] { return connected.size() == before + 1; }));
        return peer;
    }
    static bool closed(QTcpSocket* peer) { return peer->state() == QAbstractSocket::UnconnectedState; }

    LogCatcher log;
    FakeClock clock{0};
    // Keeps a pointer to `clock`, which therefore has to be declared before it. The server uses
    // both until TearDown destroys it.
    TjepTimeOutManager timeOuts{&clock, false};
};

TEST_F(ServerSocketLimits, ConnectionsBeyondTheLimitAreRefusedWithOneLogLine)
{
    start();
    TjepServerLimits limits;
    limits.MaxClients = 3;
    server->SetLimits(limits);
    for (int i = 0; i < 3; ++i)
        acceptedPeer();
    std::vector<QTcpSocket*> extra;
    for (int i = 0; i < 20; ++i)
        extra.push_back(newPeer());
    // A refused peer may first see itself connected, as the kernel completes the handshake; the
    // server's close then brings it to the unconnected state.
    ASSERT_TRUE(waitUntil([&] { return std::all_of(extra.begin(), extra.end(), closed); }));
    EXPECT_EQ(server->ClientCount(), 3);
    EXPECT_EQ(CountingConnection::created, 3);
    // Twenty refusals in a row produce a single line, so a flood of connections cannot flood the
    // log as well.
    EXPECT_EQ(log.countContaining(QStringLiteral("3 clients connected, the limit; refusing the connection of 127.0.0.1:")), 1);

    // Once a client has gone, the next one gets in and is served.
    peers[0]->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return disconnected.size() == 1; }));
    QTcpSocket* next = acceptedPeer();
    write(*next, makeFrame("in"));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    EXPECT_EQ(rec.senders[0], connected.back());
    // The number refused is reported once, when a client gets in again.
    EXPECT_EQ(log.countContaining(QStringLiteral("accepting connections again (20 refused meanwhile)")), 1);
}

TEST_F(ServerSocketLimits, ReceiveBuffersOfAllClientsAreCappedTogether)
{
    start();
    server->SetClientMaxPendingBytes(256 * 1024);
    TjepServerLimits limits;
    limits.MaxBufferedBytes = 512 * 1024;
    server->SetLimits(limits);
    const std::uint32_t total = 200 * 1024;
    const std::size_t part = 190 * 1024;
    // Two clients each hold most of a large frame: 256 KiB of buffer each.
    QTcpSocket* a = acceptedPeer();
    write(*a, frameStart(total, part));
    // Waits until the first client holds its bytes, so that it is certain who takes the shared
    // room and who comes too late.
    ASSERT_TRUE(waitUntil([&] { return connected[0]->PendingBytes() == std::int32_t(part); }));
    QTcpSocket* b = acceptedPeer();
    write(*b, frameStart(total, part));
    ASSERT_TRUE(waitUntil([&] { return connected[1]->PendingBytes() == std::int32_t(part); }));
    EXPECT_LE(server->BufferedBytes(), 512 * 1024);

    // A third one finds no room to grow: it alone is closed.
    QTcpSocket* c = acceptedPeer();
    write(*c, frameStart(total, part));
    ASSERT_TRUE(waitUntil([&] { return closed(c); }));
    EXPECT_EQ(log.countContaining(QStringLiteral("the receive buffers of all connections of its server are full "
                                                 "(524288 bytes)")),
              1);
    EXPECT_FALSE(closed(a));
    EXPECT_FALSE(closed(b));
    // The bound allows one initial buffer on top of the shared limit.
    EXPECT_LE(server->BufferedBytes(), 512 * 1024 + TjepPort::cInitialBufferSize);

    // The first completes its frame; its buffer shrinks, and a new client has room again.
    write(*a, ByteBuffer(total - part, 0x66));
    // The missing 10240 bytes complete the frame of 204800.
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    EXPECT_EQ(rec.frames[0].size(), total);
    EXPECT_EQ(connected[0]->BufferSize(), 2 * TjepPort::cInitialBufferSize);
    QTcpSocket* d = acceptedPeer();
    write(*d, frameStart(total, part));
    ASSERT_TRUE(waitUntil([&] { return connected.back()->PendingBytes() == std::int32_t(part); }));
    EXPECT_FALSE(closed(d));
    // Still the single line from the third client: the new one was given its room without
    // complaint.
    EXPECT_EQ(log.countContaining(QStringLiteral("receive buffers")), 1);
}

TEST_F(ServerSocketLimits, AMessageMustArriveWithinTheHeaderTimeOut)
{
    start();
    server->SetTimeOutManager(&timeOuts);
    TjepServerLimits limits;
    limits.HeaderTimeOutMS = 10000;
    server->SetLimits(limits);
    QTcpSocket* silent = acceptedPeer();
    QTcpSocket* half = acceptedPeer();
    // Three bytes are less than a header, so not even the length is known; the time-out must not
    // depend on it.
    write(*half, frameStart(100, 3));
    QTcpSocket* done = acceptedPeer();
    write(*done, makeFrame("complete"));
    // Socket data travels in real time while the time-outs run on the fake clock. Everything must
    // have arrived before the clock is moved, or the order of events would be left to chance.
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1 && connected[1]->PendingBytes() == 3; }));

    EXPECT_FALSE(runOnFakeTime(clock, timeOuts, [&] { return !disconnected.empty(); }, 9900));
    // Adds up to 2000 ms to the 9900 already run, which carries the clock past 10000 and leaves
    // slack for the check to come round.
    ASSERT_TRUE(runOnFakeTime(clock, timeOuts, [&] { return disconnected.size() == 2; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return closed(silent) && closed(half); }));
    EXPECT_FALSE(closed(done));
    // Both clients are reported in one line with their number, not in a line each.
    EXPECT_EQ(log.countContaining(QStringLiteral("2 connection(s) closed without a complete message within 10000 ms")), 1);

    // After a complete message a client may wait as long as it likes; a message it begins has
    // its own time from its first byte.
    EXPECT_FALSE(runOnFakeTime(clock, timeOuts, [&] { return disconnected.size() == 3; }, 30000));
    write(*done, frameStart(100, 3));
    ASSERT_TRUE(waitUntil([&] { return connected[2]->PendingBytes() == 3; }));
    // Taken once the first bytes have arrived, so the difference below measures the time of this
    // message and not that of the connection.
    const std::uint32_t begun = clock.tickCount();
    ASSERT_TRUE(runOnFakeTime(clock, timeOuts, [&] { return disconnected.size() == 3; }, 12000));
    EXPECT_GE(clock.tickCount() - begun, 10000u);
    EXPECT_EQ(log.countContaining(QStringLiteral("1 connection(s) closed without a complete message")), 1);
}

TEST_F(ServerSocketLimits, SilentClientsThatDidNotIdentifyThemselvesAreClosed)
{
    start();
    server->SetTimeOutManager(&timeOuts);
    TjepServerLimits limits;
    limits.IdleTimeOutMS = 30000;
    server->SetLimits(limits);
    QTcpSocket* quiet = acceptedPeer();
    QTcpSocket* known = acceptedPeer();
    // Exempts this client from the idle limit; it sends nothing during the whole test.
    connected[1]->SetIdentified(true);
    QTcpSocket* talking = acceptedPeer();

    ASSERT_FALSE(runOnFakeTime(clock, timeOuts, [&] { return !disconnected.empty(); }, 20000));
    write(*talking, makeFrame("still here"));
    // The frame must be in before the clock moves on, so that the new idle period is counted from
    // about 20 s.
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    ASSERT_TRUE(runOnFakeTime(clock, timeOuts, [&] { return !disconnected.empty(); }, 11000));
    EXPECT_GE(clock.tickCount(), 30000u);
    ASSERT_TRUE(waitUntil([&] { return closed(quiet); }));
    EXPECT_EQ(disconnected.size(), 1u);
    EXPECT_EQ(log.countContaining(QStringLiteral("1 connection(s) closed that did not identify themselves and stayed "
                                                 "silent for 30000 ms: 127.0.0.1:")),
              1);
    // The one that spoke 20 s in goes 30 s after that; the identified one stays.
    ASSERT_TRUE(runOnFakeTime(clock, timeOuts, [&] { return disconnected.size() == 2; }, 25000));
    // 20000 ms before the frame and 30000 ms of silence after it.
    EXPECT_GE(clock.tickCount(), 50000u);
    ASSERT_TRUE(waitUntil([&] { return closed(talking); }));
    EXPECT_FALSE(closed(known));
}

// With no file descriptor left, accepting fails: that is logged once, and the server accepts again
// once descriptors are free, without a restart.
TEST_F(ServerSocketLimits, AcceptingResumesAfterFileDescriptorsRanOut)
{
    start();
    server->SetTimeOutManager(&timeOuts);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number, so every number below it is in use. It is
    // closed at once, as only the number is wanted.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    // One descriptor left: the peer's socket takes it, and the server's accept finds none.
    rlimit tight = saved;
    // The limit is one above the highest number allowed, so `lowestFree` itself is the last one
    // that can still be opened.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    newPeer();
    // The result is kept and asserted later: a failing ASSERT here would leave the test with the
    // tight limit still in force for the whole process.
    const bool logged = waitUntil([&] { return log.countContaining(QStringLiteral("cannot accept connections")) == 1; });
    // Retries while the descriptors are still short are not logged again.
    runOnFakeTime(clock, timeOuts, [] { return false; }, 2500);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(logged);
    EXPECT_EQ(log.countContaining(QStringLiteral("cannot accept connections")), 1);
    EXPECT_TRUE(connected.empty());

    // No new peer is needed: the first connection was completed by the kernel and has been waiting
    // in the listen queue, where the server's next retry finds it.
    ASSERT_TRUE(runOnFakeTime(clock, timeOuts, [&] { return connected.size() == 1; }, 1500));
    EXPECT_EQ(log.countContaining(QStringLiteral("accepting connections again")), 1);
    write(*peers[0], makeFrame("late"));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
}

} // namespace

#include "ServerSocketTest.moc"
