// A session with ball tracking from set-up to the post-processed file: the controller with the
// real ball-tracking client against the simulated ball-tracking server, a fake post-processing
// tool and a desktop client.
#include "ServerTestSupport.h"

#include "peers/balltracking/BallTrackingPeer.h"
#include "shared/config/BallTrackingServer.h"
#include "video/balltracking/BallTrackingClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

TEST(BallTrackingRoad, SetUpStartRecordStopAndTheProcessedFileReachesTheDesktop)
{
    ControllerFixture f;
    BallTrackingPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.autoReply = true;
    QTemporaryDir recordings, tools, output;
    const QString tool = tools.filePath("post");
    {
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncp \"$1\" \"$2\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    f.server->SetEnableRemoteControl(true);
    f.server->SetBallTrackingPostProcessingTool(tool);
    f.server->SetBallTrackingPostProcessingLocation(output.path());
    TyufBallTrackingServer* bts = f.server->BallTrackingServerAdd();
    bts->SetID(1);
    bts->SetDescription("Ball cam");
    bts->SetIPAddress("127.0.0.1");
    bts->SetPortNr(peer.port());
    bts->SetLPPLocation(recordings.path());
    TyufFieldSettings* north = f.AddField("North");
    north->SetSystemType(mstPremium);
    north->EnableBTS(1);
    TyufBallTrackingClient* ball = nullptr;
    f.components.BallTrackingClient = [&](IyufBallTrackingCallbacks& callbacks) {
        auto b = std::make_unique<TyufBallTrackingClient>(&callbacks);
        b->SetServerConfig(f.server.get());
        b->SetPostProcessTimeOut(10000);
        ball = b.get();
        return std::unique_ptr<IyufBallTrackingClient>(std::move(b));
    };
    auto c = f.Make();
    c->Create();
    const std::int32_t morning = f.AddPreparation(north->FieldID(), "Morning", {{"V1", 101, "Ann", {}}});
    auto desktop = f.Connect(*c);

    // Set-up connects to the ball-tracking server and starts it.
    c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
    c->SelectPreparationIndex(c->State().PreparationValues.empty() ? -1 : 0);
    c->btnActivateFieldClick();
    ASSERT_TRUE(waitUntil([&] {
        f.Advance(20);
        return peer.messages(6).size() == 1;
    }));
    EXPECT_EQ(peer.messages(6)[0].raw.size(), 16);
    c->MeasurementControlStateChanged(0, startRunning);
    ASSERT_EQ(c->MeasurementStatus(), imsActivated);

    // A recording starts and stops the server's ball-data recording; the stop's reply runs the tool.
    c->Server()->StartRecording(morning, true);
    ASSERT_TRUE(waitUntil([&] { return peer.messages(18).size() == 1; }));
    const QString base = ball->BallPostProcessFile();
    QFile lpp(QDir(recordings.path()).filePath(base + ".lpp"));
    ASSERT_TRUE(lpp.open(QIODevice::WriteOnly));
    lpp.write("ball data");
    lpp.close();
    c->Server()->StopRecording();
    // The live server records the server's video too: started and stopped with the session.
    ASSERT_TRUE(waitUntil([&] { return peer.messages(18).size() == 2 && peer.messages(24).size() == 2; }));
    EXPECT_EQ(peer.messages(24)[1].intAt(0), 0);
    EXPECT_EQ(peer.messages(18)[1].intAt(0), 0);
    ASSERT_TRUE(desktop->waitFor(msg_BalltrackingPostProcessFile));
    QString name;
    TyufProtocol::decodeBalltrackingPostProcessFile(desktop->of(msg_BalltrackingPostProcessFile).front(), name);
    EXPECT_EQ(name, base + ".processed");
    EXPECT_TRUE(QFile::exists(QDir(output.path()).filePath(base + ".processed")));
    ball->WaitForPostProcessing();
}
