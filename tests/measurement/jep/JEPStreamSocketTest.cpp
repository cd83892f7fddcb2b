// The position stream over real loopback UDP sockets.
#include "measurement/jep/JEPStreamSupport.h"
#include "shared/log/Logger.h"
#include "shared/net/JepConnections.h"
#include "support/TestSupport.h"

#include <QUdpSocket>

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

} // namespace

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
    ASSERT_TRUE(waitUntil([&] { return rig.stream.ForeignDatagrams() == 20; }));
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
