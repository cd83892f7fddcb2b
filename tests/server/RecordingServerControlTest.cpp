// The main window and the outside recording server over loopback: the real client against the
// simulated server, the window's fake panels and compilation. Which cameras a start registers and
// under which names, and how answers become the panels' and the compilation's recording state.
#include "server/ServerTestSupport.h"

#include "peers/recordingserver/RecordingServerPeer.h"
#include "shared/camera/CameraSettings.h"
#include "video/recordingserver/RecordingServerClient.h"

#include <gtest/gtest.h>

namespace yuf::test {

namespace {

using peers::answerDocument;

struct RecordingServerControl : ::testing::Test {
    RecordingServerControl()
    {
        EXPECT_TRUE(peer.listen());
        f.SetCameras(3);
        auto* cameras = dynamic_cast<TyufCamerasSettings*>(f.server->Cameras());
        for (int i = 0; i < 3; ++i) {
            cameras->Camera(i).SetCameraIndex(static_cast<std::uint8_t>(i));
            cameras->Camera(i).SetRTSPPassword(QStringLiteral("cam-secret"));
        }
        f.server->SetVideoRecording(true);
        f.server->SetUseVideoRecordingServer(true);
        f.server->SetRecordingServerIPAddress(QStringLiteral("127.0.0.1"));
        f.server->SetRecordingServerPortNumber(peer.port());
        f.server->SetRecordingServerRecordingDir(QStringLiteral("/srv/compilation"));
        f.server->SetVideoDir(f.dir.qpath() + QStringLiteral("/video"));
        f.components.RecordingServer = {}; // the program's own client
        // 14:05:09 the next day.
        f.clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(14, 5, 9)));
        c = f.Make();
        c->Create();
        c->AfterLoadConfig();
        EXPECT_TRUE(waitUntil([this] { return c->RecordingServer()->Connected() && peer.commands().size() == 1; }));
    }
    ~RecordingServerControl() override { c->Destroy(); }
    QStringList videoLog() { return ControllerFixture::Lines(c->VideoServerLog()); }
    void answer(const QByteArray& document, const QString& logLine)
    {
        peer.sendDocument(document);
        ASSERT_TRUE(waitUntil([&] { return videoLog().contains(logLine); })) << logLine.toStdString();
    }

    peers::RecordingServerPeer peer;
    ControllerFixture f;
    std::unique_ptr<ServerController> c;
};

} // namespace

TEST_F(RecordingServerControl, AStartAsksForTheFilesOfThePanelsInUseAndTheCompilationsRecorder)
{
    f.panels[0]->inUse = true;
    f.panels[2]->inUse = true;
    c->VideoServerStartRecordingClick();
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("Start"); }));
    QString start = QString::fromUtf8(peer.commandsOf("Start")[0]);
    EXPECT_EQ(start.count("<Camera>"), 2);
    EXPECT_TRUE(start.contains("20240507 140509_dome1</Filename>"));
    EXPECT_TRUE(start.contains("20240507 140509_dome3</Filename>"));
    EXPECT_FALSE(start.contains("_dome2"));
    EXPECT_EQ(f.panels[0]->initiatedAt, QTime(14, 5, 9).msecsSinceStartOfDay());

    // Camera 1 also records for the compilation when it can follow by itself.
    f.server->SetAutoSelectFollowing(true);
    f.panels[1]->inUse = true;
    f.panels[1]->autoFollowPossible = true;
    f.compilation->camerasInUse = {1};
    f.panels[2]->autoFollowPossible = true; // not used by the compilation
    c->VideoServerStartRecordingClick();
    ASSERT_TRUE(waitUntil([this] { return peer.commandsOf("Start").size() == 2; }));
    start = QString::fromUtf8(peer.commandsOf("Start")[1]);
    EXPECT_EQ(start.count("<Camera>"), 4);
    const QString second = start.mid(start.indexOf("<ID>1001</ID>"));
    ASSERT_NE(second.size(), start.size() + 1) << start.toStdString();
    EXPECT_TRUE(second.contains("<Filename>/srv/compilation/20240507 140509_dome1002</Filename>")) << second.left(400).toStdString();
    EXPECT_TRUE(second.contains("<StreamIndex>1</StreamIndex>"));
    EXPECT_TRUE(f.calls->contains("compilation: Cam 2 start recording"));
    for (const QString& line : videoLog())
        EXPECT_FALSE(line.contains("cam-secret"));
}

TEST_F(RecordingServerControl, AnswersBecomeThePanelsAndTheCompilationsRecordingState)
{
    f.panels[1]->fileName = "untouched";
    answer(answerDocument("Start", "1",
                          {{{"CameraID", "0"}, {"RecorderID", "4"}, {"FileName", "D:\\Video\\x_dome1.mp4"}, {"Size", "10"}},
                           {{"CameraID", "1001"}, {"RecorderID", "5"}, {"FileName", "R:\\c\\x_dome1002.mp4"}},
                           {{"CameraID", "7"}}}),
           "video recording started");
    EXPECT_EQ(f.panels[0]->fileName, "x_dome1.mp4");
    EXPECT_EQ(f.panels[0]->fileSize, 10);
    EXPECT_EQ(f.panels[1]->fileName, "untouched");
    EXPECT_TRUE(f.calls->contains("compilation: Cam 2 started recording R:\\c\\x_dome1002.mp4 recorder 5"));
    EXPECT_EQ(videoLog().filter("start recording camera offset:").size(), 3);

    peer.sendDocument(answerDocument("GetRecordingStatus", {},
                          {{{"CameraID", "2"}, {"FileName", "D:\\Video\\x_dome3.mp4"}, {"Size", "2048"}, {"StartDelay", "120"}},
                           {{"CameraID", "1001"}, {"StartDelay", "80"}},
                           {{"CameraID", "9"}, {"Size", "1"}}}));
    answer("<A Type=\"GetVersion\"><Version>after-status</Version></A>", "recording server version: after-status");
    EXPECT_EQ(f.panels[2]->fileName, "x_dome3.mp4");
    EXPECT_EQ(f.panels[2]->fileSize, 2048);
    EXPECT_EQ(f.panels[2]->startDelay, 120);
    EXPECT_TRUE(f.calls->contains("compilation: Cam 2 start delay 80"));

    f.panels[0]->recording = true;
    answer(answerDocument("Stop", "false", {{{"CameraID", "0"}}}), "stop video recording failed");
    EXPECT_TRUE(f.panels[0]->recording) << "a failed stop is only logged";
    answer(answerDocument("Start", "0", {{{"CameraID", "2"}, {"Size", "99"}}}), "start video recording failed");
    EXPECT_EQ(f.panels[2]->fileSize, 2048);
    answer(answerDocument("Stop", {}, {{{"CameraID", "0"}, {"Size", "500"}}, {{"CameraID", "1001"}}}),
           "video recording stopped");
    EXPECT_FALSE(f.panels[0]->recording);
    EXPECT_EQ(f.panels[0]->fileSize, 500);
    EXPECT_TRUE(f.calls->contains("compilation: Cam 2 stopped recording"));
}

} // namespace yuf::test
