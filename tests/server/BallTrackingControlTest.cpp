// The main window's ball-tracking group as the controller decides it, with the real ball-tracking
// client against the simulated ball-tracking server: the servers of a pitch, presets the server
// reports or the operator picks, measuring, the connection image and a post-processed file.
#include "ServerTestSupport.h"

#include "peers/balltracking/BallTrackingPeer.h"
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
        north = f.AddField("North");
        f.components.BallTrackingClient = [this](IyufBallTrackingCallbacks& callbacks) {
            auto b = std::make_unique<TyufBallTrackingClient>(&callbacks);
            client = b.get();
            return std::unique_ptr<IyufBallTrackingClient>(std::move(b));
        };
    }
    void addServer(std::int32_t id, const char* name, quint16 port)
    {
        TyufBallTrackingServer* s = f.server->BallTrackingServerAdd();
        s->SetID(id);
        s->SetDescription(name);
        s->SetIPAddress("127.0.0.1");
        s->SetPortNr(port);
    }
    void create()
    {
        c = f.Make();
        c->Create();
    }
    const TyufMainWindowState& state() const { return c->State(); }

    ControllerFixture f;
    BallTrackingPeer first, second;
    TyufFieldSettings* north = nullptr;
    TyufBallTrackingClient* client = nullptr;
    std::unique_ptr<ServerController> c;
};

} // namespace

TEST_F(BallTrackingControl, TheServersOfAPitchAndTheOneHandedToTheClient)
{
    north->EnableBTS(1);
    north->EnableBTS(2);
    TyufFieldSettings* south = f.AddField("South");
    south->EnableBTS(9); // no such server
    TyufFieldSettings* east = f.AddField("East");
    east->EnableBTS(2);
    TyufFieldSettings* west = f.AddField("West");
    create();

    c->RefreshBallTrackingServers(north->FieldID());
    EXPECT_EQ(state().BallTrackingServerItems, (QStringList{"First", "Second"}));
    EXPECT_EQ(state().BallTrackingServerValues, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(state().BallTrackingServerIndex, -1);
    EXPECT_TRUE(state().BallTrackingGroupVisible);

    c->RefreshBallTrackingServers(south->FieldID());
    EXPECT_TRUE(state().BallTrackingServerItems.isEmpty());
    EXPECT_TRUE(state().BallTrackingGroupVisible);

    c->RefreshBallTrackingServers(west->FieldID());
    EXPECT_FALSE(state().BallTrackingGroupVisible);
    c->RefreshBallTrackingServers(12345);
    EXPECT_FALSE(state().BallTrackingGroupVisible);

    // The operator picks the first server of North; East's only server is then selected at once
    // and the client moves to it.
    c->RefreshBallTrackingServers(north->FieldID());
    c->SelectBallTrackingServer(0);
    client->Connect(*f.server->BallTrackingServerByID(1));
    ASSERT_TRUE(waitUntil([&] { return first.connected() == 1 && client->Connected(); }));
    c->RefreshBallTrackingServers(east->FieldID());
    EXPECT_EQ(state().BallTrackingServerItems, QStringList{"Second"});
    EXPECT_EQ(state().BallTrackingServerIndex, 0);
    ASSERT_TRUE(waitUntil([&] { return first.connected() == 0 && second.connected() == 1 && client->Connected(); }));
}

TEST_F(BallTrackingControl, PresetsMeasuringAndTheButtons)
{
    north->EnableBTS(1);
    first.autoReply = true;
    first.presets = QStringList{"Match", "Training"};
    create();
    client->Connect(*f.server->BallTrackingServerByID(1));
    ASSERT_TRUE(waitUntil([&] { return state().BallTrackingPresetItems.size() == 2; }));
    EXPECT_EQ(state().BallTrackingPresetIndex, -1);
    EXPECT_TRUE(state().BallTrackingSelectorsEnabled);

    // The server reports measuring with its preset: shown, nothing sent back; the selectors lock.
    first.statusWord = 1;
    first.currentPreset = "Training";
    client->RequestStatus();
    ASSERT_TRUE(waitUntil([&] { return state().BallTrackingPresetIndex == 1; }));
    EXPECT_FALSE(state().BallTrackingSelectorsEnabled);
    EXPECT_TRUE(state().BallTrackingStopShown);
    EXPECT_TRUE(first.messages(10).empty());
    // The same preset again changes nothing.
    c->BallTrackingCurrentPreset("Training");
    c->BallTrackingCurrentPreset("Unknown");
    EXPECT_EQ(state().BallTrackingPresetIndex, 1);

    // The operator picks a preset: it is asked for, then the status.
    const std::size_t before = first.messages().size();
    c->SelectBallTrackingPreset(0);
    ASSERT_TRUE(waitUntil([&] { return first.messages().size() >= before + 2; }));
    const auto sent = first.messages();
    EXPECT_EQ(sent[before].id, 10);
    EXPECT_EQ(sent[before].payload.mid(4), "Match");
    EXPECT_EQ(sent[before + 1].id, 4);

    // "Stop" shows while measuring: the button stops, then "Start" starts again.
    c->BallTrackingStartStop();
    EXPECT_FALSE(state().BallTrackingStopShown);
    c->BallTrackingStartStop();
    EXPECT_TRUE(state().BallTrackingStopShown);
    c->BallTrackingVideoRecStartStop();
    EXPECT_TRUE(state().BallTrackingVideoStopShown);
    c->BallTrackingVideoRecStartStop();
    EXPECT_FALSE(state().BallTrackingVideoStopShown);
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
        c->BallTrackingserverStateChange(k.state);
        EXPECT_EQ(state().BallTrackingImage, k.image) << int(k.state);
    }
}

TEST_F(BallTrackingControl, APostProcessedFileGoesToEveryDesktopClient)
{
    create();
    auto one = f.Connect(*c);
    auto two = f.Connect(*c);
    c->BallTrackingPostProcessedFile("20260101_120000.processed");
    for (DesktopPeer* peer : {one.get(), two.get()}) {
        ASSERT_TRUE(peer->waitFor(msg_BalltrackingPostProcessFile));
        QString name;
        TyufProtocol::decodeBalltrackingPostProcessFile(peer->of(msg_BalltrackingPostProcessFile).front(), name);
        EXPECT_EQ(name, "20260101_120000.processed");
    }
    EXPECT_TRUE(ControllerFixture::Lines(c->BallTrackingLog())
                    .contains("Main.BallTrackingPostProcessedFile: 20260101_120000.processed"));
}
