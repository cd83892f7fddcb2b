// The frame loop of a port, over a real loopback connection: a raw QTcpSocket peer writes bytes,
// a TjepServerSocket's client object cuts them into frames.

#include "NetTestSupport.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include <sys/ioctl.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fixture with one server and one raw peer. startServer() connects them and sets conn to the
// server's object for that peer; the tests then send bytes and look at the frames in rec, the size
// of each read in rec.chunks and what is still pending in conn.
class FrameLoop : public ::testing::Test {
protected:
    // Ends the server while the other members still exist, because its handlers write to conn,
    // disconnects and rec.
    void TearDown() override { server.reset(); }
    void startServer(TjepDatagramBoundaryCheckProc check = lengthPrefixedCheck,
                     TjepProcessDatagramEvent handler = {})
    {
        // An empty handler stands for the recorder. When called again, this frees the server of
        // the call before.
        server = std::make_unique<TjepServerSocket>(handler ? handler : rec.handler(), check);
        server->OnClientConnected = [this](TjepClientConnection& c) {
            // A plain pointer to an object the server owns; the disconnect handler clears it
            // again.
            conn = &c;
            c.OnRawInput = [this](TjepPort& p, std::uint32_t, const std::uint8_t*, std::int32_t n) {
                rec.chunks.push_back(n);
                // Sampled at each raw read, so it shows the largest size the buffer had at those
                // moments, not only its size at the end.
                maxBuffer = std::max(maxBuffer, p.BufferSize());
            };
        };
        server->OnClientDisconnected = [this](TjepClientConnection&) {
            conn = nullptr;
            ++disconnects;
        };
        // Port "0" lets the system choose, and Port() then gives the real number for the peer.
        server->start("127.0.0.1", "0");
        peer.connectToHost(QHostAddress::LocalHost, server->Port());
        ASSERT_TRUE(waitUntil([this] { return conn != nullptr; }));
    }
    void send(const ByteBuffer& bytes)
    {
        peer.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        // Hands the bytes to the system now, without waiting for the event loop.
        peer.flush();
    }
    // Sends bytes that the server side reads at once: they all wait in its socket before the
    // event loop runs again and lets it read (a few kilobytes at most).
    void sendAsOneRead(const ByteBuffer& bytes)
    {
        send(bytes);
        const auto fd = static_cast<int>(conn->getSocket()->socketDescriptor());
        QDeadlineTimer cap(10000);
        int unread = 0;
        // Asks the system how many bytes wait unread in the server's socket. It yields instead of
        // running the event loop, as that would let the server read a part too early.
        while (::ioctl(fd, FIONREAD, &unread) == 0 && unread < static_cast<int>(bytes.size()) && !cap.hasExpired())
            std::this_thread::yield();
        ASSERT_EQ(unread, static_cast<int>(bytes.size()));
    }

    FrameRecorder rec;
    std::unique_ptr<TjepServerSocket> server;
    TjepClientConnection* conn = nullptr;
    int disconnects = 0;
    std::int32_t maxBuffer = 0;
    QTcpSocket peer;
};

TEST_F(FrameLoop, TwoFramesInOneReadGiveTwoCallsInOrder)
{
    startServer();
    sendAsOneRead(concat({makeFrame("first"), makeFrame("second")}));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    // One read and two frames prove that the loop goes on cutting after the first frame instead of
    // waiting for more data.
    ASSERT_EQ(rec.chunks.size(), 1u);
    EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(conn->PendingBytes(), 0);
}

TEST_F(FrameLoop, SplitFrameIsHandedOutOnceWhenComplete)
{
    startServer();
    const ByteBuffer f = makeFrame("0123456789");
    // 6 of 14 bytes: the 4 of length and 2 of the text.
    sendAsOneRead(ByteBuffer(f.begin(), f.begin() + 6));
    ASSERT_TRUE(waitUntil([&] { return rec.chunks.size() == 1; }));
    spin(20);
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_EQ(conn->PendingBytes(), 6);
    send(ByteBuffer(f.begin() + 6, f.end()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    // Leaves time for a wrong second call before the count is checked again.
    spin(20);
    EXPECT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0], f);
    EXPECT_EQ(conn->PendingBytes(), 0);
}

TEST_F(FrameLoop, ReadEndingInsideTheSecondFrameKeepsItsBytes)
{
    startServer();
    const ByteBuffer a = makeFrame("alpha"), b = makeFrame("bravo-bravo");
    ByteBuffer first = a;
    // 9 bytes of the first frame and 7 of the second one's 15; after the first is handed out,
    // those 7 must stay.
    first.insert(first.end(), b.begin(), b.begin() + 7);
    sendAsOneRead(first);
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    EXPECT_EQ(conn->PendingBytes(), 7);
    send(ByteBuffer(b.begin() + 7, b.end()));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"alpha", "bravo-bravo"}));
}

TEST_F(FrameLoop, BoundaryCheckAnsweringZeroOrLessMeansIncomplete)
{
    for (std::int32_t answer : {0, -1, -7}) {
        SCOPED_TRACE(answer);
        rec = {};
        // Must be cleared, or startServer() would see the old pointer and return before the new
        // connection is there.
        conn = nullptr;
        // Drops the old connection so that the same socket can connect again.
        peer.abort();
        startServer([answer](const std::uint8_t*, std::int32_t) { return answer; });
        sendAsOneRead(makeFrame("never"));
        ASSERT_TRUE(waitUntil([&] { return !rec.chunks.empty(); }));
        spin(20);
        EXPECT_TRUE(rec.frames.empty());
        // The whole frame, 4 bytes of length and 5 of text, stays pending.
        EXPECT_EQ(conn->PendingBytes(), 9);
    }
}

TEST_F(FrameLoop, AnswerBeyondTheBytesAtHandIsIncomplete)
{
    // Claims a frame of 10 bytes when 9 are there; handing it out would read past the received
    // bytes.
    startServer([](const std::uint8_t*, std::int32_t size) { return size + 1; });
    sendAsOneRead(makeFrame("short"));
    ASSERT_TRUE(waitUntil([&] { return !rec.chunks.empty(); }));
    spin(20);
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_EQ(conn->PendingBytes(), 9);
}

TEST_F(FrameLoop, HandlerThatThrowsIsLoggedAndTheLoopGoesOn)
{
    LogCatcher log;
    std::vector<std::string> handled;
    startServer(lengthPrefixedCheck, [&](TjepPort&, ByteBuffer& frame) {
        const std::string p = payloadOf(frame);
        if (p == "boom")
            throw std::runtime_error("boom");
        if (p == "int")
            throw 42;
        handled.push_back(p);
    });
    send(concat({makeFrame("a"), makeFrame("boom"), makeFrame("b"), makeFrame("int"), makeFrame("boom"),
                 makeFrame("c")}));
    ASSERT_TRUE(waitUntil([&] { return handled.size() == 3; }));
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(log.countEndingWith("(ERR) Problem in processDatagram event (std::runtime_error - boom)"), 2);
    EXPECT_EQ(log.countEndingWith("(ERR) Problem in processDatagram event (unknown exception - )"), 1);
    // A frame whose handler throws is used up like any other; it is not offered again.
    EXPECT_EQ(conn->PendingBytes(), 0);
    EXPECT_EQ(disconnects, 0) << "the connection stays open";
}

TEST_F(FrameLoop, BoundaryCheckThatThrowsKeepsTheBytes)
{
    LogCatcher log;
    bool fail = true;
    startServer([&](const std::uint8_t* d, std::int32_t n) {
        // A throwing check ends the pass before any byte is taken, unlike a throwing handler,
        // which costs only its own frame.
        if (fail)
            throw std::logic_error("bad check");
        return lengthPrefixedCheck(d, n);
    });
    sendAsOneRead(makeFrame("kept"));
    ASSERT_TRUE(waitUntil([&] { return log.countContaining("Problem in onDataAvailable(..)") == 1; }));
    EXPECT_EQ(log.countEndingWith("(BUG) Problem in onDataAvailable(..): (std::logic_error - bad check)"), 1);
    EXPECT_EQ(conn->PendingBytes(), 8);
    fail = false;
    // New data is what starts the next pass, and it then finds both frames in the buffer.
    send(makeFrame("next"));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"kept", "next"}));
}

TEST_F(FrameLoop, FramesArriveAsTheirOwnBuffersFromTheirClientObject)
{
    startServer();
    send(concat({makeFrame("one"), makeFrame("two!")}));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 2; }));
    // The handler moved the buffers out; later traffic does not touch them.
    send(concat({makeFrame("three"), makeFrame(std::string(40000, 'x'))}));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 4; }));
    EXPECT_EQ(rec.frames[0], makeFrame("one"));
    EXPECT_EQ(rec.frames[1], makeFrame("two!"));
    EXPECT_EQ(rec.frames[3].size(), 40004u);
    // The sender given to the handler is the object for this client, not the server.
    for (TjepPort* s : rec.senders)
        EXPECT_EQ(s, server->Client(0));
}

TEST_F(FrameLoop, FirstDataEventDoublesTheBuffer)
{
    startServer();
    EXPECT_EQ(conn->BufferSize(), 16384);
    send(makeFrame("x"));
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == 1; }));
    // The buffer doubles from 16384 to 32768 although only 5 bytes came in, so growth doesn't wait
    // until it is full.
    EXPECT_EQ(conn->BufferSize(), 32768);
    EXPECT_EQ(conn->PendingBytes(), 0);
    EXPECT_NE(conn->LastReceiveTick(), 0u);
}

TEST_F(FrameLoop, BufferIsCompactedSoReadsEndingMidFrameDoNotGrowIt)
{
    // 8 MB of 100-byte frames: nearly every read ends inside a frame. Without compaction the
    // buffer would have to grow past the whole volume.
    startServer();
    constexpr int cFrames = 80000;
    ByteBuffer all;
    all.reserve(cFrames * 100);
    for (int i = 0; i < cFrames; ++i) {
        std::string p(96, ' ');
        // Writes 8 digits and a zero byte over the first 9 spaces, so only the first 8 characters
        // are compared later.
        std::snprintf(p.data(), p.size(), "%08d", i);
        const ByteBuffer f = makeFrame(p);
        all.insert(all.end(), f.begin(), f.end());
    }
    send(all);
    ASSERT_TRUE(waitUntil([&] { return rec.frames.size() == cFrames; }, 30000));
    // Looks at 11 frames spread over the whole run, from 0 to 79190; a lost or doubled frame would
    // shift the numbers.
    for (int i = 0; i < cFrames; i += 7919)
        EXPECT_EQ(payloadOf(rec.frames[static_cast<std::size_t>(i)]).substr(0, 8),
                  QString::asprintf("%08d", i).toStdString());
    EXPECT_GT(rec.chunks.size(), 1u);
    // About half of the 8,000,000 bytes sent, which a buffer that only grew would exceed.
    EXPECT_LE(maxBuffer, 4 * 1024 * 1024);
    EXPECT_EQ(conn->PendingBytes(), 0);
}

// Feeds bytes straight into a port that has no connection. injectRawData() does its work before it
// returns, so no event loop is needed and the size of each piece is exact.
TEST(FrameLoopInjected, OneMegabyteOfSmallFramesInOnePass)
{
    FrameRecorder rec;
    TjepClientSocket port(rec.handler(), lengthPrefixedCheck);
    ByteBuffer all;
    for (int i = 0; i < 32768; ++i) {
        std::string p(28, 'a' + static_cast<char>(i % 26));
        const ByteBuffer f = makeFrame(p);
        all.insert(all.end(), f.begin(), f.end());
    }
    // 32768 frames of 32 bytes, 4 of length and 28 of text, make exactly 1 MiB.
    ASSERT_EQ(all.size(), 1u << 20);
    int rawCalls = 0;
    std::uint32_t rawTick = 0;
    port.OnRawInput = [&](TjepPort&, std::uint32_t tick, const std::uint8_t*, std::int32_t n) {
        ++rawCalls;
        rawTick = tick;
        EXPECT_EQ(n, 1 << 20);
    };
    port.injectRawData(4711, all.data(), static_cast<std::int32_t>(all.size()));
    EXPECT_EQ(rawCalls, 1);
    EXPECT_EQ(rawTick, 4711u);
    // The injected tick goes to OnRawInput only; the time of the last real receive stays at 0.
    EXPECT_EQ(port.LastReceiveTick(), 0u);
    ASSERT_EQ(rec.frames.size(), 32768u);
    // The letters repeat after 26 frames, so 25 is the last "z" and 26 starts again at "a".
    EXPECT_EQ(payloadOf(rec.frames[25]), std::string(28, 'z'));
    EXPECT_EQ(payloadOf(rec.frames[26]), std::string(28, 'a'));
    EXPECT_EQ(port.PendingBytes(), 0);
}

TEST(FrameLoopInjected, ArbitraryChunkingKeepsEveryFrameIntact)
{
    // Frames of random sizes cut into random pieces: every frame comes out whole and in order,
    // whatever the pieces, also when frames are larger than the initial buffer.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rnd(seed);
        std::vector<ByteBuffer> sent;
        ByteBuffer stream;
        for (int i = 0; i < 200; ++i) {
            // Frames 0, 50, 100 and 150 may have up to 70000 bytes of text, the others up to 300.
            // Size 0 is allowed too and gives a frame of only its length.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, i % 50 == 0 ? 70000 : 300)(rnd);
            std::string payload(size, '\0');
            for (char& c : payload)
                c = static_cast<char>(rnd());
            sent.push_back(makeFrame(payload));
            stream.insert(stream.end(), sent.back().begin(), sent.back().end());
        }
        FrameRecorder rec;
        TjepClientSocket port(rec.handler(), lengthPrefixedCheck);
        std::size_t at = 0;
        while (at < stream.size()) {
            // Pieces have 1 to 40000 bytes, so one can end inside a length field or hold many
            // frames; the minimum of 1 keeps the loop moving.
            const std::size_t n = std::min(stream.size() - at,
                                           std::uniform_int_distribution<std::size_t>(1, 40000)(rnd));
            port.injectRawData(0, stream.data() + at, static_cast<std::int32_t>(n));
            at += n;
        }
        EXPECT_EQ(rec.frames, sent);
        EXPECT_EQ(port.PendingBytes(), 0);
        // Pending bytes stay below one large frame plus one piece, about 110000, so the buffer has
        // no reason to grow with the stream.
        EXPECT_LE(port.BufferSize(), 256 * 1024);
    }
}

// Each constructor must refuse an empty callback with its own message. The texts are compared
// letter by letter, and FAIL() returns from the test, so the first constructor that doesn't throw
// ends it.
TEST(FrameLoopInjected, MissingCallbacksFailConstruction)
{
    auto check = [](const std::uint8_t*, std::int32_t) { return -1; };
    auto handler = [](TjepPort&, ByteBuffer&) {};
    try {
        TjepClientSocket s(nullptr, check);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A TjepPort can only be created with a valid ProcessDatagramEvent.");
    }
    try {
        // Takes the other port class for the second check, as both give the TjepPort message.
        TjepUDPSocket s(handler, nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A TjepPort can only be created with a valid BoundaryCheckProc.");
    }
    try {
        TjepServerSocket s(nullptr, check);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "An TjepServerSocket can only be created with a valid processDatagram event.");
    }
    try {
        TjepServerSocket s(handler, nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "An TjepServerSocket can only be created with a valid BoundaryChecker.");
    }
}

TEST(FrameLoopInjected, HandlerMayFreeItsPortInsideThePass)
{
    std::unique_ptr<TjepClientSocket> port;
    // Assigned after its declaration because the handler captures port by reference and frees it.
    // The second frame is still in the buffer at that moment, so after the handler returns the
    // pass must find out that the port is gone before it uses any member.
    port = std::make_unique<TjepClientSocket>([&](TjepPort&, ByteBuffer&) { port.reset(); },
                                              lengthPrefixedCheck);
    const ByteBuffer two = concat({makeFrame("a"), makeFrame("b")});
    port->injectRawData(0, two.data(), static_cast<std::int32_t>(two.size()));
    EXPECT_EQ(port, nullptr);
}

} // namespace
