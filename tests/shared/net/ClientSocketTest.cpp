// The client socket's state machine over real loopback connections; reconnects run through a
// time-out manager driven by a fake clock, so the retry time is exact and nothing sleeps for it.

#include "NetTestSupport.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fixture with one client socket under test and a plain QTcpServer as its peer. The socket's
// events only count or record, and the tests compare those records after running the event loop.
// Connections go through real sockets, but retries wait in timeOuts until a test calls advance().
class ClientSocket : public ::testing::Test {
protected:
    ClientSocket()
        : clock(100000)
        , timeOuts(&clock, false)
    {
        makeSocket();
    }

    // Replaces the current socket with a fresh one in the new state. The counters and lists of the
    // fixture carry on, so a test that calls this again must clear them or compare with earlier
    // values.
    void makeSocket()
    {
        sock = std::make_unique<TjepClientSocket>(rec.handler(), lengthPrefixedCheck);
        sock->SetTimeOutManager(&timeOuts);
        sock->OnConnect = [this](TjepClientSocket&) { ++connects; };
        sock->OnDisconnect = [this](TjepClientSocket& s) {
            ++disconnects;
            // Keeps the state as the handler sees it, which shows that the state has already
            // changed when OnDisconnect is raised.
            statesAtDisconnect.push_back(s.State());
        };
        sock->OnConnectRetry = [this](TjepClientSocket&) { ++retries; };
        sock->OnConnectError = [this](TjepClientSocket&, const QString& m) { errors.push_back(m); };
        sock->OnStateChange = [this](TjepClientSocket&, TSocketState o, TSocketState n) {
            socketStates.emplace_back(o, n);
        };
    }

    // Lets the fake clock move on and the time-out manager look at its list once.
    void advance(std::uint32_t ms)
    {
        clock.advance(ms);
        timeOuts.tick();
    }

    // Port 0 lets the system pick a free port; a given port brings a closed server back where the
    // client looks for it. A second call connects the lambda a second time, but the first one to
    // run empties the queue, so no connection is recorded twice.
    void listen(quint16 port = 0)
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port)) << server.errorString().toStdString();
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                accepted.push_back(s);
        });
    }
    // Holds only while the server listens; after close() the port is 0, so a test that needs it
    // later must save it first.
    QString port() const { return QString::number(server.serverPort()); }

    void connectAndWait()
    {
        sock->connect("127.0.0.1", port(), 1000);
        // Waits for both ends: the client may be connected before the server's event has put its
        // socket into accepted, and the tests use accepted[0] right away.
        ASSERT_TRUE(waitUntil([this] { return sock->Connected() && !accepted.empty(); }));
    }

    FakeClock clock;
    // Declared before sock, so it is destroyed after it: a socket being freed still takes its
    // retry off this manager.
    TjepTimeOutManager timeOuts;
    FrameRecorder rec;
    std::unique_ptr<TjepClientSocket> sock;
    QTcpServer server;
    // Plain pointers; the sockets belong to the server and go with it.
    std::vector<QTcpSocket*> accepted;
    int connects = 0, disconnects = 0, retries = 0;
    std::vector<TjepPortState> statesAtDisconnect;
    QStringList errors;
    std::vector<std::pair<TSocketState, TSocketState>> socketStates;
};

TEST_F(ClientSocket, NeverConnectedSocketStaysNew)
{
    EXPECT_EQ(sock->State(), ipsNew);
    EXPECT_FALSE(sock->Connected());
    EXPECT_EQ(sock->SocketState(), wsClosed);
    EXPECT_EQ(sock->DisplayName(), "TjepClientSocket");
    sock->sendToServer(makeFrame("nobody listens")); // dropped, nothing raised
    spin(20);
    EXPECT_EQ(sock->State(), ipsNew);
    sock->disconnect();
    // With no connection to close, the state goes straight to closed, without ipsClosing and
    // without an OnDisconnect event.
    EXPECT_EQ(sock->State(), ipsClosed);
    spin(20);
    EXPECT_EQ(disconnects, 0);
}

TEST_F(ClientSocket, RefusedFirstAttemptIsReportedAndRetriedAfterTheRetryTime)
{
    LogCatcher log;
    const quint16 p = unusedPort();
    sock->connect("127.0.0.1", QString::number(p), 1000);
    EXPECT_TRUE(errors.empty()) << "no event inside connect()";
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    // 111 is the Linux number for a refused connection, so the expected text is tied to that
    // platform.
    const QString expected =
        "Could not connect TjepClientSocket because of socket error 111 (Connection refused), retrying in 1000 ms.";
    EXPECT_EQ(errors[0], expected);
    EXPECT_EQ(log.countEndingWith("(SYS) " + expected), 1);
    // A socket that has not been connected yet goes back to new, not to reconnecting, and its
    // failure raises OnConnectError without OnDisconnect.
    EXPECT_EQ(sock->State(), ipsNew);
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(timeOuts.pendingCount(), 1);

    advance(1000); // exactly the retry time is not yet due
    EXPECT_EQ(retries, 0);
    // Makes 1001 ms in all; the retry is due only when more than the retry time has passed.
    advance(1);
    EXPECT_EQ(retries, 1);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }));
    // The second failure reads the same and puts the next retry in the list, so attempts go on at
    // the same interval.
    EXPECT_EQ(errors[1], expected);
    EXPECT_EQ(sock->State(), ipsNew);
    EXPECT_EQ(timeOuts.pendingCount(), 1);
}

TEST_F(ClientSocket, ImmediateFailuresAreReportedAndRetried)
{
    struct Case {
        const char* address;
        const char* port;
        const char* text;
    };
    // One name that can't be resolved, one port that is not a number and one above the highest
    // port, 65535. All of them take the same path as a refused connection: report, back to new,
    // retry.
    const Case cases[] = {
        {"no-such-host.invalid", "80", "because of socket error 10002 ("},
        {"127.0.0.1", "http", "because of socket error 22 (invalid port \"http\")"},
        {"127.0.0.1", "70000", "because of socket error 22 (invalid port \"70000\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + std::string(":") + c.port);
        makeSocket();
        errors.clear();
        sock->connect(c.address, c.port, 1000);
        // Even a port text that can be turned down at once is reported later through the event
        // loop, so owners get no event inside connect().
        EXPECT_TRUE(errors.empty());
        // The longer limit leaves time for a slow name lookup.
        ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }, 15000));
        EXPECT_TRUE(errors[0].contains(c.text)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith(", retrying in 1000 ms.")) << errors[0].toStdString();
        EXPECT_EQ(sock->State(), ipsNew);
        // retries is not reset by makeSocket(), so each case counts from the value it finds.
        const int before = retries;
        advance(1001);
        EXPECT_EQ(retries, before + 1);
        ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }, 15000));
    }
}

TEST_F(ClientSocket, RetryTimeZeroFailsOnceWithoutRetry)
{
    sock->connect("127.0.0.1", QString::number(unusedPort()), 0);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_TRUE(errors[0].endsWith("(Connection refused), not retrying.")) << errors[0].toStdString();
    EXPECT_EQ(timeOuts.pendingCount(), 0);
    // Far more time than any retry in these tests takes, to show that a retry time of 0 means none
    // rather than at once.
    advance(100000);
    spin(20);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(sock->State(), ipsNew);
}

TEST_F(ClientSocket, ConnectReportsConnectedAndSocketStates)
{
    listen();
    connectAndWait();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(sock->State(), ipsConnected);
    EXPECT_EQ(sock->SocketState(), wsConnected);
    EXPECT_EQ(sock->ServerAddress(), "127.0.0.1");
    EXPECT_EQ(sock->ServerPort(), port());
    ASSERT_FALSE(socketStates.empty());
    // Only the first and the last change are fixed; steps in between, such as a name lookup, are
    // left open.
    EXPECT_EQ(socketStates.front().first, wsClosed);
    EXPECT_EQ(socketStates.back(), std::make_pair(wsConnecting, wsConnected));
    EXPECT_TRUE(sock->getSocket()->socketOption(QAbstractSocket::LowDelayOption).toInt() != 0);
    EXPECT_TRUE(sock->getSocket()->socketOption(QAbstractSocket::KeepAliveOption).toInt() != 0);
}

TEST_F(ClientSocket, EventHandlerThatThrowsIsLoggedAndTheSocketGoesOn)
{
    LogCatcher log;
    listen();
    // Replaces the counting handler of the fixture, so it has to count by itself before it throws.
    sock->OnConnect = [this](TjepClientSocket&) {
        ++connects;
        throw std::runtime_error("owner failed");
    };
    connectAndWait();
    EXPECT_EQ(log.countEndingWith("(BUG) Background exception occurred in TjepClientSocket: std::runtime_error: owner failed"), 1);
    EXPECT_EQ(sock->State(), ipsConnected);
    accepted[0]->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    // The exception must not stop later events: the drop is still noticed and a reconnect is
    // scheduled.
    EXPECT_EQ(timeOuts.pendingCount(), 1);
}

TEST_F(ClientSocket, DropGivesOneDisconnectThenRetriesUntilThePeerIsBack)
{
    LogCatcher log;
    listen();
    const quint16 p = server.serverPort();
    connectAndWait();

    // Closing the server only ends listening; the accepted connection stays open and has to be
    // closed on its own. With nobody listening, the retry that follows is refused.
    server.close();
    accepted[0]->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(sock->State(), ipsReconnecting);
    EXPECT_EQ(statesAtDisconnect, std::vector<TjepPortState>{ipsReconnecting});
    EXPECT_EQ(timeOuts.pendingCount(), 1);
    spin(20);
    EXPECT_EQ(disconnects, 1);

    // While attempts fail: logged without a retry suffix, each close raises OnDisconnect again.
    advance(1001);
    EXPECT_EQ(retries, 1);
    // Unlike a first attempt, a failed attempt while reconnecting closes with OnDisconnect, so
    // owners can see more disconnects than connects.
    ASSERT_TRUE(waitUntil([&] { return disconnects == 2; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Could not connect TjepClientSocket because of socket error 111 (Connection refused)");
    EXPECT_EQ(log.countEndingWith(errors[0]), 1);
    EXPECT_EQ(sock->State(), ipsReconnecting);
    EXPECT_EQ(timeOuts.pendingCount(), 1);

    // Uses the saved port, since the client keeps trying the address it was first given.
    listen(p);
    advance(1001);
    ASSERT_TRUE(waitUntil([&] { return connects == 2; }));
    EXPECT_EQ(sock->State(), ipsConnected);
    EXPECT_EQ(disconnects, 2);
    // A successful connection leaves no retry in the list.
    EXPECT_EQ(timeOuts.pendingCount(), 0);
}

TEST_F(ClientSocket, DisconnectGivesOneEventAndStaysClosed)
{
    listen();
    connectAndWait();
    sock->disconnect();
    // An open connection is closed through the event loop, so the state is closing until the close
    // is done, and OnDisconnect then sees ipsClosed.
    EXPECT_EQ(sock->State(), ipsClosing);
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(sock->State(), ipsClosed);
    EXPECT_EQ(statesAtDisconnect, std::vector<TjepPortState>{ipsClosed});
    EXPECT_EQ(timeOuts.pendingCount(), 0);
    advance(60000);
    spin(50);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(accepted.size(), 1u);
}

TEST_F(ClientSocket, DisconnectCancelsAScheduledReconnect)
{
    listen();
    connectAndWait();
    accepted[0]->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(timeOuts.pendingCount(), 1);
    // The server still listens, so only the cancelled retry keeps the socket from coming back. As
    // the drop has already been reported, disconnecting now raises no second event.
    sock->disconnect();
    EXPECT_EQ(sock->State(), ipsClosed);
    EXPECT_EQ(timeOuts.pendingCount(), 0);
    advance(60000);
    spin(50);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(disconnects, 1);
}

TEST_F(ClientSocket, ReconnectClosesAndConnectsAgainAfterTheRetryTime)
{
    listen();
    connectAndWait();
    // Closes now but connects only after the retry time, the same way as after a drop by the peer.
    sock->Reconnect();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(sock->State(), ipsReconnecting);
    advance(1001);
    ASSERT_TRUE(waitUntil([&] { return connects == 2 && accepted.size() == 2; }));
    EXPECT_EQ(sock->State(), ipsConnected);
}

TEST_F(ClientSocket, FramesInBothDirections)
{
    listen();
    connectAndWait();
    const ByteBuffer out = concat({makeFrame("to server"), makeFrame("again")});
    sock->sendToServer(out);
    ASSERT_TRUE(waitUntil([&] { return accepted[0]->bytesAvailable() >= static_cast<qint64>(out.size()); }));
    const QByteArray got = accepted[0]->readAll();
    EXPECT_EQ(ByteBuffer(got.begin(), got.end()), out);

    // The euro sign becomes the single byte 0x80 and the digit follows, two bytes in all, with no
    // length in front and no end mark behind.
    sock->sendStr(QString::fromUtf8("\u20ac5")); // legacy code page, nothing added
    ASSERT_TRUE(waitUntil([&] { return accepted[0]->bytesAvailable() == 2; }));
    // The literal is in two parts because "\x805" would be read as one hex escape.
    EXPECT_EQ(accepted[0]->readAll(), QByteArray("\x80" "5"));

    const ByteBuffer in = concat({makeFrame("to client"), makeFrame("two")});
    accepted[0]->write(reinterpret_cast<const char*>(in.data()), static_cast<qint64>(in.size()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"to client", "two"}));
    EXPECT_EQ(rec.senders[0], sock.get());
}

TEST_F(ClientSocket, NewSessionDoesNotContinueAFrameTheOldOneLeftIncomplete)
{
    listen();
    connectAndWait();
    const ByteBuffer half = makeFrame("left incomplete");
    // The frame has 19 bytes, 4 of length and 15 of text; 7 of them are the length and "lef".
    accepted[0]->write(reinterpret_cast<const char*>(half.data()), 7);
    ASSERT_TRUE(waitUntil([&] { return sock->PendingBytes() == 7; }));
    accepted[0]->close();
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    advance(1001);
    ASSERT_TRUE(waitUntil([&] { return connects == 2 && accepted.size() == 2; }));
    const ByteBuffer whole = makeFrame("fresh");
    accepted[1]->write(reinterpret_cast<const char*>(whole.data()), static_cast<qint64>(whole.size()));
    // Had the 7 old bytes stayed, the 9 new ones would make 16 of the 19 the old frame asks for,
    // and no frame would come out.
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    EXPECT_EQ(payloadOf(rec.frames[0]), "fresh");
}

TEST_F(ClientSocket, FreeingTheSocketCancelsItsReconnect)
{
    sock->connect("127.0.0.1", QString::number(unusedPort()), 1000);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(timeOuts.pendingCount(), 1);
    // Destroying the socket must take its entry off the list, or the manager would later call into
    // a freed object.
    sock.reset();
    EXPECT_EQ(timeOuts.pendingCount(), 0);
    advance(5000);
    EXPECT_EQ(retries, 0);
}

TEST_F(ClientSocket, OwnersMayRenameTheSocketForTheirMessages)
{
    sock->SetDisplayName("");
    sock->connect("127.0.0.1", QString::number(unusedPort()), 0);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    // The empty name leaves two spaces in a row in the message.
    EXPECT_TRUE(errors[0].startsWith("Could not connect  because of socket error 111")) << errors[0].toStdString();
}

} // namespace
