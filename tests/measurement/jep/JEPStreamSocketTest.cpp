// The position stream over real loopback UDP sockets.
#include "measurement/jep/JEPStreamSupport.h"
#include "shared/log/Logger.h"
#include "shared/net/JepConnections.h"
#include "support/TestSupport.h"

#include <QUdpSocket>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

peers::Bytes datagram(int first, int count)
{
    peers::Bytes out;
    for (int i = 0; i < count; ++i) {
        peers::HubRecord r;
        r.stamp = 10000 + 10 * static_cast<std::uint32_t>(first + i);
        r.antenna = static_cast<std::uint16_t>(first + i);
        r.x = 100;
        r.y = 200;
        peers::appendRecord(out, r, 56);
    }
    return out;
}

// The hub sends `count` datagrams of one record each (tag i % 100, a frame of all tags every
// 20 ms of hub time) from a thread of its own, while the test's main thread waits for it and so
// handles no event. At most 64 datagrams are on their way at any time, so nothing depends on the
// size of the system's socket buffer.
void sendWhileTheMainThreadWaits(TyufJEPPositionStream& stream, int count)
{
    const std::uint64_t before = stream.ReceivedDatagrams();
    const auto taken = [&stream, before] { return static_cast<int>(stream.ReceivedDatagrams() - before); };
    std::thread hub([&stream, count, taken] {
        peers::HubUdpSender udp(stream.LocalPort());
        for (int i = 0; i < count; ++i) {
            while (i - taken() >= 64)
                std::this_thread::yield();
            peers::HubRecord r;
            r.stamp = 10000 + 200 * static_cast<std::uint32_t>(i / 100);
            r.antenna = static_cast<std::uint16_t>(1 + i % 100);
            r.x = i;
            r.y = 200;
            udp.send(peers::encodeRecord(r, 56));
        }
        while (taken() < count)
            std::this_thread::yield();
    });
    hub.join();
}

} // namespace

// Ten seconds of 100 tags at 50 Hz arrive while the main thread is busy: the receive thread
// queues them all, and once the main thread turns again every report comes, in the order sent.
TEST(JEPStreamSocket, APausedMainThreadLosesNoPosition)
{
    StreamRig rig;
    rig.stream.Listen(0);
    const int total = 100 * 50 * 10;
    sendWhileTheMainThreadWaits(rig.stream, total);
    EXPECT_TRUE(rig.collector.reports.empty());
    ASSERT_TRUE(waitUntil([&] { return rig.collector.reports.size() >= static_cast<std::size_t>(total); }));
    ASSERT_EQ(rig.collector.reports.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(rig.collector.reports[static_cast<std::size_t>(i)].XinMM, i);
    EXPECT_EQ(rig.stream.DroppedDatagrams(), 0u);
    // They were reported a slice of the queue at a time, each slice as positions received
    // together: not one datagram at a time, and none on its own.
    EXPECT_EQ(rig.collector.alone, 0);
    EXPECT_EQ(rig.collector.begins, rig.collector.ends);
    EXPECT_GE(rig.collector.begins, 1);
    EXPECT_LT(rig.collector.begins, total / 100);
}

// A queue that is full drops what comes next: the datagrams queued before are reported, the
// dropped ones are counted and logged in one line, and further drops within 10 s are not logged
// until that time has passed.
TEST(JEPStreamSocket, AFullQueueDropsCountsAndLogsOnce)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    FakeClock clock(5000);
    StreamRig rig(&clock);
    rig.stream.SetQueueCapacity(100 * (56 + 8)); // 100 datagrams of one record
    rig.stream.Listen(0);
    const auto pause = [&](int count, std::size_t reportsAfter) {
        sendWhileTheMainThreadWaits(rig.stream, count);
        EXPECT_TRUE(waitUntil([&] { return rig.collector.reports.size() >= reportsAfter; }));
        EXPECT_EQ(rig.collector.reports.size(), reportsAfter);
    };
    pause(300, 100);
    EXPECT_EQ(rig.stream.DroppedDatagrams(), 200u);
    EXPECT_EQ(rig.collector.reports.back().XinMM, 99);
    pause(150, 200);
    clock.advance(TyufJEPPositionStream::cDropLogIntervalMs);
    pause(100, 300);
    Logger().SetOnLog({});
    EXPECT_EQ(logged.filter("position queue was full").size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.filter("position queue was full").value(0).contains("200 datagrams of the hub dropped (200 in all)"));
    EXPECT_TRUE(logged.filter("position queue was full").value(1).contains("50 datagrams of the hub dropped (250 in all)"));
}

TEST(JEPStreamSocket, EveryWaitingDatagramOfTheHubIsTaken)
{
    StreamRig rig;
    rig.stream.Listen(0);
    ASSERT_TRUE(rig.stream.Listening());
    peers::HubUdpSender hub(rig.stream.LocalPort());
    // 200 datagrams of 10 tags sent before the event loop runs: all wait in the socket.
    for (int d = 0; d < 200; ++d)
        ASSERT_TRUE(hub.send(datagram(d * 10 + 1, 10)));
    ASSERT_TRUE(waitUntil([&] { return rig.collector.reports.size() >= 2000; }));
    for (std::size_t i = 0; i < rig.collector.reports.size(); ++i)
        ASSERT_EQ(rig.collector.reports[i].AntennaID, i + 1);
    EXPECT_EQ(rig.stream.ForeignDatagrams(), 0);
}

TEST(JEPStreamSocket, DatagramsFromOtherHostsAreDroppedAndCounted)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    StreamRig rig;
    rig.stream.Listen(0);
    peers::HubUdpSender stranger(rig.stream.LocalPort(), "127.0.0.2");
    peers::HubUdpSender hub(rig.stream.LocalPort());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stranger.send(datagram(50, 1)));
    // A partial record of a stranger must not disturb the hub's records.
    ASSERT_TRUE(stranger.send(datagram(60, 1).data(), 30));
    ASSERT_TRUE(hub.send(datagram(7, 2)));
    ASSERT_TRUE(waitUntil([&] { return rig.collector.reports.size() >= 2 && rig.stream.ForeignDatagrams() == 4; }));
    Logger().SetOnLog({});
    EXPECT_EQ(antennas(rig.collector.reports), (std::vector<int>{7, 8}));
    EXPECT_EQ(rig.stream.PendingBytes(), 0);
    EXPECT_EQ(logged.filter("positions from 127.0.0.2 dropped").size(), 1);

    // Without a hub address in dotted form nothing is taken.
    rig.stream.SetHubAddress("hub.local");
    ASSERT_TRUE(hub.send(datagram(9, 1)));
    ASSERT_TRUE(waitUntil([&] { return rig.stream.ForeignDatagrams() == 5; }));
    EXPECT_EQ(rig.collector.reports.size(), 2u);
}

TEST(JEPStreamSocket, EachOtherSenderIsNamedOnceAndTheirNamesAreBounded)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    StreamRig rig;
    rig.stream.Listen(0);
    peers::HubUdpSender first(rig.stream.LocalPort(), "127.0.0.2");
    peers::HubUdpSender second(rig.stream.LocalPort(), "127.0.0.3");
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(first.send(datagram(50, 1)));
        ASSERT_TRUE(second.send(datagram(50, 1)));
    }
    // The receive thread counts them; the main thread names their senders when it drains the queue.
    ASSERT_TRUE(waitUntil([&] {
        return rig.stream.ForeignDatagrams() == 20 && logged.filter("positions from 127.0.0.2 dropped").size() >= 1 &&
               logged.filter("positions from 127.0.0.3 dropped").size() >= 1;
    }));
    EXPECT_EQ(logged.filter("positions from 127.0.0.2 dropped").size(), 1);
    EXPECT_EQ(logged.filter("positions from 127.0.0.3 dropped").size(), 1);

    // A flood of senders: the names kept are bounded, and one line says that no more are named.
    logged.clear();
    const int senders = 3 * TyufJEPPositionStream::cForeignSendersNamed;
    for (int i = 0; i < senders; ++i)
        rig.feed(datagram(50, 1), 0x0A000000u + static_cast<std::uint32_t>(i));
    Logger().SetOnLog({});
    EXPECT_EQ(logged.filter("dropped, they do not come from the hub").size(),
              TyufJEPPositionStream::cForeignSendersNamed - 2);
    EXPECT_EQ(logged.filter("further senders are not named").size(), 1);
    EXPECT_EQ(rig.stream.ForeignDatagrams(), 20 + senders);
}

// Many foreign senders while the main thread is busy: each is counted, a few are named in the
// log, and their datagrams take no room in the queue.
TEST(JEPStreamSocket, ManyForeignSendersAreCountedAndAFewNamed)
{
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });
    StreamRig rig;
    rig.stream.SetQueueCapacity(8 * 8 + 3 * (56 + 8)); // the markers naming senders and three datagrams
    rig.stream.Listen(0);
    for (int i = 0; i < 12; ++i)
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(peers::HubUdpSender(rig.stream.LocalPort(), "127.0.0." + std::to_string(2 + i)).send(datagram(50, 1)));
    while (rig.stream.ForeignDatagrams() < 36)
        std::this_thread::yield(); // the main thread handles no event meanwhile
    peers::HubUdpSender hub(rig.stream.LocalPort());
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(hub.send(datagram(7 + n, 1)));
    ASSERT_TRUE(waitUntil([&] { return rig.collector.reports.size() >= 3; }));
    Logger().SetOnLog({});
    EXPECT_EQ(antennas(rig.collector.reports), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(rig.stream.DroppedDatagrams(), 0u);
    EXPECT_EQ(logged.filter("do not come from the hub").size(), 8) << logged.join('\n').toStdString();
}

TEST(JEPStreamSocket, ATakenPortIsReportedAndAnotherCanBeUsed)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    StreamRig rig;
    EXPECT_THROW(rig.stream.Listen(holder.localPort()), ESocketError);
    EXPECT_FALSE(rig.stream.Listening());
    rig.stream.Listen(0);
    EXPECT_TRUE(rig.stream.Listening());
    rig.stream.Close();
    EXPECT_FALSE(rig.stream.Listening());
}
