// The hub driver against the simulated hub over loopback, on a fake clock.
#include "measurement/jep/JEPHubRig.h"
#include "shared/system/FileUtils.h"
#include "shared/util/StrUtils.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;
namespace hm = yuf::peers::hubmsg;
using peers::HubFrame;

namespace {

std::vector<TyufStartupSequence> tail(const std::vector<TyufStartupSequence>& states, std::size_t n)
{
    return states.size() < n ? states : std::vector<TyufStartupSequence>(states.end() - static_cast<long>(n), states.end());
}

peers::Bytes positions(std::initializer_list<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> tags, std::uint32_t stamp)
{
    peers::Bytes out;
    for (auto [id, x, y] : tags) {
        peers::HubRecord r;
        r.stamp = stamp;
        r.antenna = id;
        r.x = x;
        r.y = y;
        peers::appendRecord(out, r, 56);
    }
    return out;
}

} // namespace

TEST(JEPSystem, FromStartUpToRunningAndBack)
{
    HubRig rig;
    ASSERT_TRUE(rig.bringUp());

    // Two short start-up connections: the control PC, then the data receiver.
    ASSERT_EQ(rig.hub.startupPackets.size(), 2u);
    EXPECT_EQ(hex({rig.hub.startupPackets[0].begin(), rig.hub.startupPackets[0].end()}), "7f 00 00 01 00");
    EXPECT_EQ(hex({rig.hub.startupPackets[1].begin(), rig.hub.startupPackets[1].end()}), "7f 00 00 01 01");
    EXPECT_EQ(rig.hub.startupConnections, 2);

    // Parameter, system and transponder file, byte for byte, then initialise and start.
    EXPECT_EQ(rig.hub.frameIds(), (std::vector<std::uint32_t>{hm::Connect, hm::SendFile, hm::SendFile, hm::SendFile,
                                                               hm::Initialize, hm::Start}));
    ASSERT_EQ(rig.hub.files.size(), 3u);
    EXPECT_EQ(rig.hub.files[0].id, 1u);
    EXPECT_EQ(rig.hub.files[0].bytes, rig.file("parameter.ini"));
    EXPECT_EQ(rig.hub.files[1].id, 2u);
    EXPECT_EQ(rig.hub.files[1].bytes, rig.file("system.ini"));
    EXPECT_EQ(rig.hub.files[2].id, 3u);
    EXPECT_EQ(rig.hub.files[2].bytes, rig.file("transponder.ini"));
    ASSERT_TRUE(rig.run([&] { return rig.spy.states.size() >= 9; }));
    EXPECT_EQ(tail(rig.spy.states, 9),
              (std::vector<TyufStartupSequence>{startSendControlPCIP, startSendUPDReceiverIP, startSendConnect,
                                                startSendParameterIni, startSendSystemINI, startSendTransponderIni,
                                                startSendInitialize, startSendStart, startRunning}));
    EXPECT_TRUE(rig.spy.logged("127.0.0.1:0 | IP control PC"));
    EXPECT_TRUE(rig.spy.logged("127.0.0.1:1 | IP data receiver"));
    EXPECT_TRUE(rig.spy.logged("Pitch- 100002:0:0 | MSG_TCP_CONNECT | Establish connection"));
    EXPECT_TRUE(rig.spy.logged("Pitch- 200006:0:0 | RSP_TCP_START | JEP server has been started"));
    ASSERT_TRUE(rig.run([&] { return rig.count(hm::DatalogDisable) == 1; })); // no data logging was asked for
    EXPECT_EQ(rig.driver->JEPStatusIconID(), 1);

    // Positions from the hub arrive; the raw position file records them.
    peers::HubUdpSender udp(static_cast<quint16>(rig.field.UDPListenPort()));
    ASSERT_TRUE(udp.send(positions({{20, 1000, 2000}, {21, -500, 300}}, 500000)));
    ASSERT_TRUE(rig.run([&] { return rig.spy.positions.size() == 2; }));
    EXPECT_EQ(rig.spy.positions[1].AntennaID, 21);
    EXPECT_TRUE(rig.driver->PositionStream().DataLogger().Logging());
    const QString rawFile = rig.driver->PositionStream().DataLogger().FileName();

    // Stop: stop, disconnect, and the connection closes; the raw file is complete.
    const std::size_t before = rig.hub.frames.size();
    rig.driver->Stop();
    ASSERT_TRUE(rig.run([&] { return !rig.hub.controlConnected(); }, 1000));
    EXPECT_EQ(rig.state(), startNone);
    const std::vector<std::uint32_t> ids = rig.hub.frameIds();
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + static_cast<long>(before), ids.end()),
              (std::vector<std::uint32_t>{hm::Stop, hm::Disconnect}));
    EXPECT_EQ(FileSize(rawFile), 13 + 2 * 56);
    EXPECT_FALSE(rig.driver->PositionStream().Listening());
}
