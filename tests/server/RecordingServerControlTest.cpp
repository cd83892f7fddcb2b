// The main window and the outside recording server over loopback: the real client against the
// simulated server, the window's fake panels and compilation. Which cameras a start registers and
// under which names, and how answers become the panels' and the compilation's recording state.
#include "server/ServerTestSupport.h"

#include "peers/recordingserver/RecordingServerPeer.h"
#include "database/prepare/PrepareRows.h"
#include "measurement/antennas/AntennaList.h"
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
    }
    void make()
    {
        c = f.Make();
        c->Create();
        c->AfterLoadConfig();
        EXPECT_TRUE(waitUntil([this] { return c->RecordingServer()->Connected() && peer.commands().size() == 1; }));
    }
    ~RecordingServerControl() override
    {
        if (c)
            c->Destroy();
    }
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
    make();
    f.panels[0]->inUse = true;
    f.panels[2]->inUse = true;
    c->VideoServerControl().VideoServerStartRecordingClick();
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
    c->VideoServerControl().VideoServerStartRecordingClick();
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
    make();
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

TEST_F(RecordingServerControl, ASessionWithTheCompilationCutsTheClipOfAnAthleteWhoPassedBothCameras)
{
    // The program's own compilation on a section of cameras 0 and 1.
    TyufPrepareRecording preparation(nullptr);
    TyufPrepareSection* section = preparation.AddSection(3, "Lane", 1000);
    for (int i : {0, 1}) {
        TyufPrepareCamera camera(nullptr);
        camera.SetCamIndex(i);
        camera.SetFollowOrder(i + 1);
        section->AddCamera(camera);
    }
    f.server->SetAutoSelectFollowing(true);
    f.server->SetRecordingServerExportDir(QStringLiteral("/srv/export"));
    f.server->SetRecordingServerTempDir(QStringLiteral("/srv/tmp"));
    f.server->SetRecordingServerCreateSubDirs(false);
    f.components.VideoCompilation = {}; // the program's own compilation
    make();
    c->VideoCompilation()->SetPreparation(true, &preparation);
    for (int i : {0, 1}) {
        f.panels[i]->inUse = true;
        f.panels[i]->autoFollowPossible = true;
    }
    f.recorder->recording = true;
    c->VideoServerControl().VideoServerStartRecordingClick();
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("Start"); }));
    EXPECT_EQ(QString::fromUtf8(peer.commandsOf("Start")[0]).count("<Camera>"), 4);
    const auto recorder = [](int camera, int id, const QString& file, qint64 size) {
        return peers::RecorderAttributes{{"CameraID", QString::number(camera)}, {"RecorderID", QString::number(id)},
                                         {"FileName", file}, {"Size", QString::number(size)}, {"StartDelay", "0"}};
    };
    answer(answerDocument("Start", "true",
                          {recorder(0, 1, "/srv/video/s_dome1.mp4", 0), recorder(1000, 2, "/srv/compilation/s_dome1001.mp4", 0),
                           recorder(1, 3, "/srv/video/s_dome2.mp4", 0), recorder(1001, 4, "/srv/compilation/s_dome1002.mp4", 0)}),
           "video recording started");
    for (int i = 0; i < 2; ++i)
        f.panels[i]->recording = true;
    for (int n = 1; n <= 3; ++n) {
        peer.sendDocument(answerDocument("GetRecordingStatus", {},
                                         {recorder(0, 1, "/srv/video/s_dome1.mp4", n * 1000),
                                          recorder(1, 3, "/srv/video/s_dome2.mp4", n * 2000)}));
        answer(QStringLiteral("<A Type=\"GetVersion\"><Version>status %1</Version></A>").arg(n).toUtf8(),
               QStringLiteral("recording server version: status %1").arg(n));
    }
    EXPECT_EQ(f.panels[1]->fileSize, 6000);

    TyufAntennaData athlete(nullptr, nullptr, 42, 1, 0, 1, &f.clock);
    athlete.AntennaAdd(42);
    athlete.SetAthleteName("Kim");
    for (std::uint8_t camera : {0, 1}) {
        f.clock.advance(2000);
        c->CameraStartedFollowing(camera, &athlete);
        f.clock.advance(5000);
        c->CameraStoppedFollowing(camera, &athlete);
    }
    ASSERT_TRUE(waitUntil([this] { return peer.commandsOf("Stop").size() == 2; }));
    c->VideoServerControl().VideoServerStopRecordingClick();
    ASSERT_TRUE(waitUntil([this] { return peer.commandsOf("Stop").size() == 3; }));
    answer(answerDocument("Stop", {},
                          {recorder(0, 1, "s_dome1.mp4", 9000), recorder(1, 3, "s_dome2.mp4", 9000),
                           recorder(1000, 5, "s_dome1001.mp4", 1), recorder(1001, 6, "s_dome1002.mp4", 1)}),
           "video recording stopped");
    EXPECT_FALSE(f.panels[0]->recording);
    EXPECT_FALSE(f.panels[1]->recording);
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("VideoEdit"); }));
    spin(100);
    ASSERT_EQ(peer.commandsOf("VideoEdit").size(), 1u);
    const QString edit = QString::fromUtf8(peer.commandsOf("VideoEdit")[0]);
    EXPECT_EQ(edit.count("Type=\"Cut\""), 2);
    // Camera 0 follows 2–7 s into its file, camera 1 9–14 s into its own: the hand-over is at 8 s.
    EXPECT_TRUE(edit.contains("SourceFile=\"/srv/compilation/s_dome1001.mp4\" DestinationFile=\"/srv/tmp/s_dome1001_1.mp4\" "
                              "StartTimeInMS=\"1000\" EndTimeInMS=\"8000\"")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("StartTimeInMS=\"8000\" EndTimeInMS=\"14000\"")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("SourceFile=\"/srv/compilation/s_dome1002.mp4\""));
    EXPECT_TRUE(edit.contains("DestinationFile=\"/srv/export/Kim_Run1_Lane_20240507 1405.mp4\"")) << edit.toStdString();
}

} // namespace yuf::test
