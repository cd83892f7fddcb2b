// The live video compilation: the cuts of a run, and the recorders, stops and edit commands it
// drives through the real recording-server client against the simulated recording server.
#include "video/compilation/LiveVideoCompilation.h"

#include "database/prepare/PrepareRows.h"
#include "measurement/antennas/AntennaList.h"
#include "peers/recordingserver/RecordingServerPeer.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/Clock.h"
#include "support/TestSupport.h"
#include "video/recordingserver/RecordingServerClient.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

using Rec = TyufLiveVideoCompilation::Recording;

// Renders cuts as "file from-to" joined by commas, so a whole list is compared in one string and a
// mismatch prints readably. An empty list gives an empty string, which the last row of the cut
// table relies on.
QString cutsText(const std::vector<TyufCompilationCut>& cuts)
{
    QStringList out;
    for (const auto& c : cuts)
        out << QStringLiteral("%1 %2-%3").arg(c.Filename).arg(c.StartMS).arg(c.EndMS);
    return out.join(", ");
}

// Keeps the log lines for the tests to search. The playlist and clip messages are dropped, because
// the tests judge a clip by the command that reaches the simulated server.
struct Window final : IyufLiveVideoCompilationCallback {
    double GetRecordingStartedAt() override { return startedAt; }
    void SendPlaylistItem(std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {}
    void SendCreatedClip(const QString&, std::uint16_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void LiveVideoLogMessage(const QString& t) override { logs << t; }
    QStringList logs;
    // A day count from 30 December 1899 with the time as the fraction. It stays 0 unless a test
    // sets it.
    double startedAt = 0;
};

// The client needs a callback object, but no test looks at its answers. What the client sent is
// read from the peer instead.
struct RecorderSpy final : IyufRecordingServerCallback {
    void RecordingServerConnected(IyufRecordingServerInterface*) override {}
    void RecordingServerClosed(IyufRecordingServerInterface*) override {}
    void RecordingServerException(IyufRecordingServerInterface*, const QString&) override {}
    void RecordingServerStateChanged(TSocketState) override {}
    void RecordingServerStartRecording(IyufRecordingServerInterface*, bool, const TyufRecorderEntries&) override {}
    void RecordingServerStopRecording(IyufRecordingServerInterface*, bool, const TyufRecorderEntries&) override {}
    void RecordingServerGetLog(IyufRecordingServerInterface*, bool, const QStringList&) override {}
    void RecordingServerGetVersion(IyufRecordingServerInterface*, bool, const QString&) override {}
    void RecordingServerGetRecorderCount(IyufRecordingServerInterface*, bool, std::int32_t) override {}
    void RecordingServerGetRecorderStatus(IyufRecordingServerInterface*, bool, const TyufRecorderEntries&) override {}
};

// Two cameras of one section "Sprint" (follow order 1: camera 0, 2: camera 1), lead time 2000 ms.
struct Compilation : ::testing::Test {
    Compilation()
    {
        // The settings object moves into the config, so the pointer for adding cameras is fetched
        // back from there.
        config.SetCameras(std::make_unique<TyufCamerasSettings>());
        auto* cams = static_cast<TyufCamerasSettings*>(config.Cameras());
        // Three cameras are configured but only 0 and 1 join the section. Camera 2 thus stands for
        // a known camera that is not in use, and the follow order test puts it into a second
        // section.
        for (int i = 0; i < 3; ++i)
            cams->Add().SetCameraIndex(static_cast<std::uint8_t>(i));
        config.SetRecordingServerRecordingDir("/rec");
        config.SetRecordingServerExportDir("/export");
        config.SetRecordingServerTempDir("/tmp");
        config.SetRecordingServerDeleteTemp(true);
        config.SetRecordingServerCreateSubDirs(false);
        section = preparation.AddSection(5, "Sprint", 2000);
        addCamera(0, 1);
        addCamera(1, 2);
        // Listening comes before SetServer, which needs the port the peer got.
        EXPECT_TRUE(peer.listen());
        client.SetServer("127.0.0.1", peer.port());
        compilation.Init(&client);
        athlete.AntennaAdd(77);
        // The question mark is deliberate: the clip names expected below contain "Anna", so the
        // name has to pass through the path cleaning.
        athlete.SetAthleteName("An?na");
    }
    void addCamera(int index, int order)
    {
        TyufPrepareCamera c(nullptr);
        c.SetCamIndex(index);
        c.SetFollowOrder(order);
        section->AddCamera(c);
    }
    // Waiting for the first command as well as the connection puts GetVersion at the head of the
    // peer's list, before a test causes other commands. The exact command order checked later
    // depends on that.
    void connect()
    {
        client.Connect();
        ASSERT_TRUE(waitUntil([this] { return client.Connected() && !peer.commands().empty(); }));
    }
    // One athlete's pass: camera 0 follows from f0 to t0, camera 1 from f1 to t1; both recorders
    // were asked to start at `start` and the server answered with their files.
    void pass(std::int32_t start, std::int32_t f0, std::int32_t t0, std::int32_t f1, std::int32_t t1)
    {
        for (int c : {0, 1}) {
            compilation.CameraStartRecording(c, start);
            // Camera 0 gets recorder 10 and file run_dome1001.mp4, camera 1 gets recorder 11 and
            // run_dome1002.mp4. The stop command must later name the same recorder number.
            compilation.CameraStartedRecording(c, folder + QStringLiteral("run_dome%1.mp4").arg(c + 1001), 10 + c);
        }
        compilation.CameraStartedFollowing(0, &athlete, f0);
        compilation.CameraStoppedFollowing(0, &athlete, t0);
        compilation.CameraStartedFollowing(1, &athlete, f1);
        compilation.CameraStoppedFollowing(1, &athlete, t1);
        compilation.CameraStoppedRecording(1);
    }

    // Ends with a slash because pass() puts the file name straight behind it.
    QString folder = QStringLiteral("/rec/"); // of the compilation recorders' files
    FakeClock clock{1000, QDateTime(QDate(2024, 5, 7), QTime(14, 5, 9))};
    // Declared before the registry, whose file path is taken from it during construction.
    QTemporaryDir dir;
    TRegistryHelper registry{dir.filePath("r.ini")};
    TyufServerConfig config;
    TyufPrepareRecording preparation{nullptr};
    TyufPrepareSection* section = nullptr;
    peers::RecordingServerPeer peer;
    RecorderSpy spy;
    // The temp folder and the delete flag are handed over as functions that read the config when
    // called, so a test can still change them after the fixture is built. Config, registry, peer
    // and spy are declared earlier and therefore outlive the client.
    TyufRecordingServerObject client{&spy, registry,
                                     {[] { return QString(); }, [this] { return config.RecordingServerTempDir(); },
                                      [this] { return config.RecordingServerDeleteTemp(); }},
                                     {}};
    Window window;
    // Declared after the window, config, clock and client it works with, so it is destroyed before
    // them.
    TyufLiveVideoCompilation compilation{&window, config, clock};
    TyufAntennaData athlete{nullptr, nullptr, 77, 1, 0, 1, &clock};
};

} // namespace

TEST(CompilationCuts, HandOverHalfwayLeadTimeOnlyBeforeTheFirst)
{
    struct Row {
        // Each recording lists its file, the time of its first frame, and the start and end of
        // following. The cuts are counted from that file's own first frame.
        std::vector<Rec> recordings;
        std::int32_t lead;
        const char* cuts;
    };
    // In the first row the cameras overlap from 10000 to 12000, so they change at 11000: a ends at
    // 11000 - 1000 = 10000 and b begins at 11000 - 2000 = 9000. File a begins at 5000 - 1000 -
    // 2000 = 2000. The second row has a gap of 1001, whose half is rounded down to 500 on both
    // sides: a ends at 12500 - 1000 = 11500, b begins at 12501 - 2000 = 10501.
    const Row rows[] = {
        {{{"a", 1000, 5000, 12000}, {"b", 2000, 10000, 20000}}, 2000, "a 2000-10000, b 9000-18000"},
        {{{"a", 1000, 5000, 12000}, {"b", 2000, 13001, 20000}}, 2000, "a 2000-11500, b 10501-18000"},
        {{{"a", 1000, 2500, 9000}}, 2000, "a 0-8000"}, // follow start within the lead time of the first frame
        {{{"a", 0, 1000, 5000}, {"b", 0, 4000, 9000}, {"c", 0, 10000, 15000}}, 0,
         "a 1000-4500, b 4500-9500, c 9500-15000"},
        {{}, 0, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cutsText(TyufLiveVideoCompilation::Cuts(r.recordings, r.lead)).toStdString(), r.cuts);
}

// Separators, control characters and the question mark are dropped, while letters such as ë stay.
// A name that is empty or consists of one or two dots becomes "_", since it would otherwise name
// no file or another folder. Dots inside a longer name are kept: "a/../b" loses its slashes and is
// then one plain name.
TEST(CompilationCuts, PathComponentsStayInsideTheirFolder)
{
    const std::pair<QString, QString> rows[] = {
        {"An?na", "Anna"}, {"..", "_"}, {".", "_"}, {"", "_"}, {"a/../b", "a..b"}, {"x\\y", "xy"},
        {QStringLiteral("t\u0001ab\tc"), "tabc"}, {"Zoë", "Zoë"},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(CompilationPathComponent(in), out) << in.toStdString();
}

TEST_F(Compilation, ARunThroughBothCamerasIsCutJoinedAndItsRecordersRestarted)
{
    connect();
    compilation.SetPreparation(true, &preparation);
    EXPECT_TRUE(compilation.CameraInUse(0));
    EXPECT_TRUE(compilation.CameraInUse(1));
    // Camera 2 is configured but not in the section, and 7 is not configured at all. Both must
    // answer false.
    EXPECT_FALSE(compilation.CameraInUse(2));
    EXPECT_FALSE(compilation.CameraInUse(7));
    // Set before the pass, so that it counts when camera 1's recording is asked to start.
    static_cast<TyufCamerasSettings*>(config.Cameras())->GetCamera(1).SetVideoBufferInCam(1000);
    // 12 seconds after midnight is also the 12000 at which camera 0 stops following. The restarted
    // recorder's file name carries the seconds (000012), the clip name only the minute (0000).
    clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(0, 0, 12)));
    // Camera 1's first frame: asked at 1000 + 0 delay - 1000 buffered in the camera = 0.
    pass(1000, 5000, 12000, 10000, 20000);
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("VideoEdit"); }));
    // The whole list is compared: a stop and a start for each of the two recorders, then a single
    // edit command.
    EXPECT_EQ(peer.commandTypes(),
              (QStringList{"GetVersion", "Stop", "Start", "Stop", "Start", "VideoEdit"}));
    const QString stop = QString::fromUtf8(peer.commandsOf("Stop")[0]);
    EXPECT_TRUE(stop.contains("<Recorder RecorderID=\"10\" CameraID=\"1000\"/>")) << stop.toStdString();
    const QString restart = QString::fromUtf8(peer.commandsOf("Start")[0]);
    EXPECT_TRUE(restart.contains("<ID>1000</ID>"));
    EXPECT_TRUE(restart.contains("<Filename>/rec/20240507 000012_dome1001</Filename>"));
    // Camera 0's cut begins at 5000 - 1000 - 2000 = 2000. The change at (10000 + 12000) / 2 =
    // 11000 lies 10000 into its file.
    const QString edit = QString::fromUtf8(peer.commandsOf("VideoEdit")[0]);
    EXPECT_TRUE(edit.contains("SourceFile=\"/rec/run_dome1001.mp4\" DestinationFile=\"/tmp/run_dome1001_1.mp4\" "
                              "StartTimeInMS=\"2000\" EndTimeInMS=\"10000\""))
        << edit.toStdString();
    // Camera 1's file begins at time 0, so its cut equals the clock times: from the change at
    // 11000 to the end of following at 20000.
    EXPECT_TRUE(edit.contains("StartTimeInMS=\"11000\" EndTimeInMS=\"20000\"")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("DestinationFile=\"/export/Anna_Run1_Sprint_20240507 0000.mp4\""))
        << edit.toStdString();
    // The two pieces are named twice, once to be joined and once to be deleted, and the two
    // recordings once: 2 x 2 + 2 = 6.
    EXPECT_EQ(edit.count("<SourceFile>"), 6) << "two joined, four deleted";
    // The list search compares entire lines, so the missing space between the number and the name
    // is part of the expected text.
    EXPECT_TRUE(window.logs.contains("CreateCompilation - AntennaID: 77Anna_Run1_Sprint_20240507 0000.mp4"));

    // A second stop of recording with no finished run compiles nothing.
    compilation.CameraStoppedRecording(0);
    EXPECT_TRUE(window.logs.contains("LiveSection.CreateCompilation - No one finished"));
}

TEST_F(Compilation, ClipsWaitWholeForTheServerAndRunsAcrossMidnightCutRight)
{
    // With sub folders on, date and athlete become folders and leave the file name, as the
    // destination at the end of this test shows.
    config.SetRecordingServerCreateSubDirs(true);
    // 6 May 2024, 23:30. The clip's folder must take this start of the session, not the clock,
    // which already shows the next day.
    window.startedAt = QDate(2024, 5, 6).toJulianDay() - QDate(1899, 12, 30).toJulianDay() + 23.5 / 24;
    compilation.SetPreparation(true, &preparation);
    clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(0, 0, 4)));
    // Times of day start again at 0 after midnight, so the pass begins with larger numbers than it
    // ends with.
    const std::int32_t day = 86400000;
    // Recorders asked at 23:59:58; camera 0 follows 23:59:59 – 00:00:04, camera 1 00:00:03 – 00:00:09.
    pass(day - 2000, day - 1000, 4000, 3000, 9000);
    EXPECT_EQ(compilation.HeldClips(), 1u) << "held while the server is away";
    EXPECT_EQ(client.QueuedCuts(), 0u) << "nothing queued in the client under another clip's name";
    // Only now does the client get its server. The pass above ran without one, which is why its
    // clip was held.
    connect();
    compilation.CameraRecordingStatus(0, 0);
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("VideoEdit"); }));
    EXPECT_EQ(compilation.HeldClips(), 0u);
    const QString edit = QString::fromUtf8(peer.commandsOf("VideoEdit")[0]);
    // Camera 0: max(0, -1000 - (-2000) - 2000) = 0 to 4000 + 2000 - 500 = 5500; camera 1: 5000 + 500 to 11000.
    EXPECT_TRUE(edit.contains("StartTimeInMS=\"0\" EndTimeInMS=\"5500\"")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("StartTimeInMS=\"5500\" EndTimeInMS=\"11000\"")) << edit.toStdString();
    EXPECT_TRUE(edit.contains("DestinationFile=\"/export/20240506 2330/Anna/Run1_Sprint.mp4\"")) << edit.toStdString();
}

TEST_F(Compilation, WrongFollowOrdersAreLoggedAndUnknownCamerasIgnored)
{
    section->Cameras(); // two cameras in list order
    TyufPrepareSection* second = preparation.AddSection(6, "", 0);
    // The first camera added has order 2 and the second order 1, so neither matches its place in
    // the list and both are reported, hence two log lines.
    for (int order : {2, 1}) {
        TyufPrepareCamera c(nullptr);
        c.SetCamIndex(2);
        c.SetFollowOrder(order);
        second->AddCamera(c);
    }
    compilation.SetPreparation(true, &preparation);
    EXPECT_EQ(window.logs.filter("SetSection - 6 - Camera order not stored correct").size(), 2);
    // No recording was started for camera 0, so the stop finds nothing to end and is only logged.
    // The log counts cameras from 1.
    compilation.CameraStoppedFollowing(0, &athlete, 100);
    EXPECT_TRUE(window.logs.contains("TyufLiveSection - Cam: 1 Antenna: 77 No LiveRec Found"));
    compilation.SetPreparation(false, &preparation);
    EXPECT_FALSE(compilation.CameraInUse(0));
}

// The recording server's side of a VideoEdit command, done with ffmpeg: each Cut job re-encodes
// its stretch, the Concat job joins the pieces, the Delete job removes its files.
namespace {

// Cuts run while the command is being read. Joining and deleting wait until the end, because their
// file lists are complete only then.
void runVideoEdit(const QByteArray& command)
{
    QXmlStreamReader r(command);
    QString concatDestination;
    QString job;
    QStringList concat;
    QStringList remove;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("Job")) {
            // Kept beyond this element: the SourceFile elements that follow belong to the job read
            // last, and it decides which list they enter.
            job = a.value("Type").toString();
            if (job == "Cut") {
                const double from = a.value("StartTimeInMS").toInt() / 1000.0;
                const double to = a.value("EndTimeInMS").toInt() / 1000.0;
                // Both times stand before the input, so they are positions in the source file.
                // Encoding again lets a piece begin at a frame that is no key frame.
                EXPECT_EQ(runProgram("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(from), "-to", QString::number(to),
                                                "-i", a.value("SourceFile").toString(), "-c:v", "mpeg4",
                                                a.value("DestinationFile").toString()}),
                          0);
            } else if (job == "Concat") {
                concatDestination = a.value("DestinationFile").toString();
            }
        } else if (r.name() == QLatin1String("SourceFile")) {
            (job == "Concat" ? concat : remove) << r.readElementText();
        }
    }
    // A cut-off command also counts as an error here, and returning at this point leaves the
    // recordings undeleted.
    ASSERT_FALSE(r.hasError());
    QString list;
    for (const QString& f : concat)
        list += "file '" + f + "'\n";
    ASSERT_TRUE(writeTestFile(concatDestination + ".txt", list.toUtf8()));
    // The list holds absolute paths, which ffmpeg's concat reader accepts only with "-safe 0". The
    // streams can be copied because the pieces came from the same encoder and equal sources.
    EXPECT_EQ(runProgram("ffmpeg", {"-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", concatDestination + ".txt",
                                    "-c", "copy", concatDestination}),
              0);
    // Deleting comes last since the join still reads the pieces. Removing a missing file fails, so
    // a file listed twice would be noticed.
    for (const QString& f : remove)
        EXPECT_TRUE(QFile::remove(f)) << f.toStdString();
}

} // namespace

TEST_F(Compilation, TheEditCommandMakesTheClipOutOfRealRecordings)
{
    QTemporaryDir media;
    // The names are those pass() reports. 22 seconds reach beyond the latest cut end, 19 seconds.
    for (const char* name : {"run_dome1001.mp4", "run_dome1002.mp4"})
        ASSERT_EQ(runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=22",
                                        "-c:v", "mpeg4", media.filePath(name)}),
                  0);
    // Pieces, clip and recordings share one folder, so a single listing at the end shows what is
    // left.
    config.SetRecordingServerTempDir(media.path());
    config.SetRecordingServerExportDir(media.path());
    folder = media.path() + "/";
    connect();
    compilation.SetPreparation(true, &preparation);
    clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(0, 0, 20)));
    // Cuts 2–10 s of camera 0's file and 10–19 s of camera 1's.
    pass(1000, 5000, 12000, 10000, 20000);
    ASSERT_TRUE(waitUntil([this] { return peer.commandTypes().contains("VideoEdit"); }));
    runVideoEdit(peer.commandsOf("VideoEdit")[0]);
    const QString clip = media.filePath("Anna_Run1_Sprint_20240507 0000.mp4");
    QByteArray duration;
    ASSERT_EQ(runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip}, &duration), 0);
    // 8 seconds from camera 0 and 9 from camera 1. The tolerance is two and a half frames at 10
    // frames per second.
    EXPECT_NEAR(duration.trimmed().toDouble(), 17.0, 0.25);
    // Recordings and pieces have "dome" in their names. The clip and its list file do not, so they
    // may remain.
    EXPECT_EQ(QDir(media.path()).entryList({"*dome*"}), QStringList{}) << "sources and pieces deleted";
}
