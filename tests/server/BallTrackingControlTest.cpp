// The window's ball-tracking group as its own class decides it, with the real ball-tracking
// client against the simulated ball-tracking server: the servers of a pitch, presets the server
// reports or the operator picks, measuring, the connection image and a post-processed file.
#include "ServerTestSupport.h"

#include "peers/balltracking/BallTrackingPeer.h"
#include "server/controller/BallTrackingControl.h"
#include "shared/config/BallTrackingServer.h"
#include "video/balltracking/BallTrackingClient.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

namespace {

struct BallTrackingControl : ::testing::Test {
    BallTrackingControl()
    {
        EXPECT_TRUE(first.listen());
        EXPECT_TRUE(second.listen());
        addServer(1, "First", first.port());
        addServer(2, "Second", second.port());
        north = addField("North");
    }
    void addServer(std::int32_t id, const char* name, quint16 port)
    {
        TyufBallTrackingServer* s = f.server->BallTrackingServerAdd();
        s->SetID(id);
        s->SetDescription(name);
        s->SetIPAddress("127.0.0.1");
        s->SetPortNr(port);
    }
    // A pitch with an id of its own.
    TyufFieldSettings* addField(const QString& name)
    {
        TyufFieldSettings* field = f.AddField(name);
        field->SetFieldID(static_cast<std::int32_t>(f.server->FieldSettings().size()));
        return field;
    }
    // The group with the real client, as the controller wires it.
    void create()
    {
        control = std::make_unique<TyufBallTrackingControl>(*f.server, clientSlot, server, &f.clock);
        clientSlot = std::make_unique<TyufBallTrackingClient>(control.get());
        client = dynamic_cast<TyufBallTrackingClient*>(clientSlot.get());
    }
    const TyufBallTrackingGroup& state() const { return control->Group(); }

    ControllerFixture f;
    BallTrackingPeer first, second;
    TyufFieldSettings* north = nullptr;
    std::unique_ptr<TyufJEPServer> server;
    std::unique_ptr<TyufBallTrackingControl> control;
    // Freed before the group it reports to.
    std::unique_ptr<IyufBallTrackingClient> clientSlot;
    TyufBallTrackingClient* client = nullptr;
};

} // namespace

TEST_F(BallTrackingControl, TheServersOfAPitchAndTheOneHandedToTheClient)
{
    north->EnableBTS(1);
    north->EnableBTS(2);
    TyufFieldSettings* south = addField("South");
    south->EnableBTS(9); // no such server
    TyufFieldSettings* east = addField("East");
    east->EnableBTS(2);
    TyufFieldSettings* west = addField("West");
    create();

    control->RefreshBallTrackingServers(north->FieldID());
    EXPECT_EQ(state().ServerItems, (QStringList{"First", "Second"}));
    EXPECT_EQ(state().ServerValues, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(state().ServerIndex, -1);
    EXPECT_TRUE(state().Visible);

    control->RefreshBallTrackingServers(south->FieldID());
    EXPECT_TRUE(state().ServerItems.isEmpty());
    EXPECT_TRUE(state().Visible);

    control->RefreshBallTrackingServers(west->FieldID());
    EXPECT_FALSE(state().Visible);
    control->RefreshBallTrackingServers(12345);
    EXPECT_FALSE(state().Visible);

    // The operator picks the first server of North; East's only server is then selected at once
    // and the client moves to it.
    control->RefreshBallTrackingServers(north->FieldID());
    control->SelectBallTrackingServer(0);
    client->Connect(*f.server->BallTrackingServerByID(1));
    ASSERT_TRUE(waitUntil([&] { return first.connected() == 1 && client->Connected(); }));
    control->RefreshBallTrackingServers(east->FieldID());
    EXPECT_EQ(state().ServerItems, QStringList{"Second"});
    EXPECT_EQ(state().ServerIndex, 0);
    ASSERT_TRUE(waitUntil([&] { return first.connected() == 0 && second.connected() == 1 && client->Connected(); }));
}

TEST_F(BallTrackingControl, PresetsMeasuringAndTheButtons)
{
    north->EnableBTS(1);
    first.autoReply = true;
    first.presets = QStringList{"Match", "Training"};
    create();
    client->Connect(*f.server->BallTrackingServerByID(1));
    ASSERT_TRUE(waitUntil([&] { return state().PresetItems.size() == 2; }));
    EXPECT_EQ(state().PresetIndex, -1);
    EXPECT_TRUE(state().SelectorsEnabled);

    // The server reports measuring with its preset: shown, nothing sent back; the selectors lock.
    first.statusWord = 1;
    first.currentPreset = "Training";
    client->RequestStatus();
    ASSERT_TRUE(waitUntil([&] { return state().PresetIndex == 1; }));
    EXPECT_FALSE(state().SelectorsEnabled);
    EXPECT_TRUE(state().StopShown);
    EXPECT_TRUE(first.messages(10).empty());
    // The same preset again changes nothing.
    control->BallTrackingCurrentPreset("Training");
    control->BallTrackingCurrentPreset("Unknown");
    EXPECT_EQ(state().PresetIndex, 1);

    // The operator picks a preset: it is asked for, then the status.
    const std::size_t before = first.messages().size();
    control->SelectBallTrackingPreset(0);
    ASSERT_TRUE(waitUntil([&] { return first.messages().size() >= before + 2; }));
    const auto sent = first.messages();
    EXPECT_EQ(sent[before].id, 10);
    EXPECT_EQ(sent[before].payload.mid(4), "Match");
    EXPECT_EQ(sent[before + 1].id, 4);

    // "Stop" shows while measuring: the button stops, then "Start" starts again.
    control->BallTrackingStartStop();
    EXPECT_FALSE(state().StopShown);
    control->BallTrackingStartStop();
    EXPECT_TRUE(state().StopShown);
    control->BallTrackingVideoRecStartStop();
    EXPECT_TRUE(state().VideoStopShown);
    control->BallTrackingVideoRecStartStop();
    EXPECT_FALSE(state().VideoStopShown);
    ASSERT_TRUE(waitUntil([&] { return first.messages(24).size() == 2; }));
    EXPECT_EQ(first.messages(8).size(), 1U);
    EXPECT_EQ(first.messages(6).size(), 1U);
    EXPECT_EQ(first.messages(24)[0].intAt(0), 1);
    EXPECT_EQ(first.messages(24)[1].intAt(0), 0);
}

TEST_F(BallTrackingControl, ConnectionImages)
{
    create();
    const struct {
        TSocketState state;
        std::int32_t image;
    } cases[] = {
        {wsInvalidState, 4}, {wsConnecting, 3}, {wsClosed, 2}, {wsListening, 1},
        {wsDnsLookup, 1}, // unchanged
        {wsConnected, 1},  {wsClosed, 2},     {wsDnsLookup, 2},
    };
    for (const auto& k : cases) {
        control->BallTrackingserverStateChange(k.state);
        EXPECT_EQ(state().Image, k.image) << int(k.state);
    }
}

TEST_F(BallTrackingControl, APostProcessedFileGoesToEveryDesktopClient)
{
    server = std::make_unique<TyufJEPServer>();
    server->start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    create();
    auto one = std::make_unique<DesktopPeer>(server->Port());
    auto two = std::make_unique<DesktopPeer>(server->Port());
    ASSERT_TRUE(one->waitFor(msg_ProtocolVersion) && two->waitFor(msg_ProtocolVersion));
    control->BallTrackingPostProcessedFile("20260101_120000.processed");
    for (DesktopPeer* peer : {one.get(), two.get()}) {
        ASSERT_TRUE(peer->waitFor(msg_BalltrackingPostProcessFile));
        QString name;
        TyufProtocol::decodeBalltrackingPostProcessFile(peer->of(msg_BalltrackingPostProcessFile).front(), name);
        EXPECT_EQ(name, "20260101_120000.processed");
    }
    EXPECT_TRUE(ControllerFixture::Lines(&control->Log())
                    .contains("Main.BallTrackingPostProcessedFile: 20260101_120000.processed"));
}
