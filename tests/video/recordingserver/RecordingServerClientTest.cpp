// The recording-server client over loopback against the simulated recording server: the command
// documents (also read back by python3's XML reader), the queues, the framing of answers, hostile
// input, and the sender identity.
#include "video/recordingserver/RecordingServerClient.h"

#include "peers/recordingserver/RecordingServerPeer.h"
#include "shared/camera/CameraSettings.h"
#include "shared/registry/RegistryHelper.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

namespace {

struct WindowSpy final : IyufRecordingServerCallback {
    void RecordingServerConnected(IyufRecordingServerInterface*) override { events << "connected"; }
    void RecordingServerClosed(IyufRecordingServerInterface*) override { events << "closed"; }
    void RecordingServerException(IyufRecordingServerInterface*, const QString& m) override { events << "exception " + m; }
    void RecordingServerStateChanged(TSocketState s) override { states.push_back(s); }
    void RecordingServerStartRecording(IyufRecordingServerInterface*, bool ok, const TyufRecorderEntries& r) override
    {
        answer("Start", ok, r);
    }
    void RecordingServerStopRecording(IyufRecordingServerInterface*, bool ok, const TyufRecorderEntries& r) override
    {
        answer("Stop", ok, r);
    }
    void RecordingServerGetLog(IyufRecordingServerInterface*, bool, const QStringList& lines) override
    {
        events << "log " + lines.join('|');
    }
    void RecordingServerGetVersion(IyufRecordingServerInterface*, bool ok, const QString& v) override
    {
        events << QStringLiteral("version %1 %2").arg(v).arg(ok);
    }
    void RecordingServerGetRecorderCount(IyufRecordingServerInterface*, bool, std::int32_t n) override
    {
        events << QStringLiteral("count %1").arg(n);
    }
    void RecordingServerGetRecorderStatus(IyufRecordingServerInterface*, bool ok, const TyufRecorderEntries& r) override
    {
        answer("Status", ok, r);
    }
    void answer(const char* type, bool ok, const TyufRecorderEntries& r)
    {
        events << QStringLiteral("%1 %2 %3").arg(QLatin1String(type)).arg(ok).arg(r.size());
        recorders = r;
    }
    QStringList events;
    std::vector<TSocketState> states;
    TyufRecorderEntries recorders;
};

std::unique_ptr<TyufCameraSetting> cameraSetting(int index)
{
    auto p = std::make_unique<TyufCameraSetting>();
    TyufCameraSetting& s = *p;
    s.SetCameraIndex(static_cast<std::uint8_t>(index));
    s.SetIPAddress(QStringLiteral("10.0.0.%1").arg(index + 10));
    s.SetRTSPUsername(QStringLiteral("user%1").arg(index));
    s.SetRTSPPassword(QStringLiteral("camera-secret-%1").arg(index));
    s.SetVLCTranscodeResolution(QStringLiteral("1920x1080"));
    s.SetFFMpegTimeoutMS(5000);
    return p;
}

// Element names of each document, as python3's XML reader sees them: one line per document,
// "root[attr,attr] child child ...", children of a Camera/DriveMount/Job in brackets.
QStringList pythonOutline(const std::vector<QByteArray>& documents)
{
    QTemporaryDir dir;
    for (std::size_t i = 0; i < documents.size(); ++i)
        EXPECT_TRUE(writeTestFile(dir.filePath(QString::number(i) + ".xml"), documents[i]));
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "for i in range(int(sys.argv[2])):\n"
        "    r = ET.parse(f'{sys.argv[1]}/{i}.xml').getroot()\n"
        "    parts = [r.tag + '[' + ','.join(r.attrib) + ']']\n"
        "    for c in r:\n"
        "        kids = ' '.join(k.tag for k in c)\n"
        "        parts.append(c.tag + ('(' + kids + ')' if kids else ''))\n"
        "    print(' '.join(parts))\n");
    QByteArray out;
    EXPECT_EQ(runProgram("python3", {"-c", script, dir.path(), QString::number(documents.size())}, &out), 0);
    return QString::fromUtf8(out).trimmed().split('\n');
}

struct RecordingServerClient : ::testing::Test {
    RecordingServerClient()
    {
        EXPECT_TRUE(server.listen());
        server.answer("GetVersion", "<A Type=\"GetVersion\"><Version>7.1</Version></A>");
        client.SetServer("127.0.0.1", server.port());
    }
    void connect()
    {
        client.Connect();
        ASSERT_TRUE(waitUntil([this] { return client.Connected() && spy.events.contains("version 7.1 1"); }));
    }
    bool commandsArrive(std::size_t n)
    {
        return waitUntil([&] { return server.commands().size() >= n; });
    }

    QTemporaryDir dir;
    TRegistryHelper registry{dir.filePath("registry.ini")};
    RecordingServerPeer server;
    WindowSpy spy;
    QStringList logs;
    TyufRecordingServerObject client{&spy, registry,
                                     {[] { return QStringLiteral("D:\\Video"); }, [] { return QStringLiteral("T:\\tmp\\"); },
                                      [this] { return deleteTemp; }},
                                     [this](const QString& l) { logs << l; }};
    bool deleteTemp = true;
};

} // namespace

TEST_F(RecordingServerClient, StartCarriesTheMountThenTheCamerasAndEmptiesBothQueues)
{
    client.AddNetworkDriveMount("\\\\nas\\video", "nasuser", "nas-secret");
    for (int i : {0, 1, 2})
        client.AddCamera(*cameraSetting(i)).Filename = QStringLiteral("20260101 140509_dome%1").arg(i + 1);
    client.AddCamera(*cameraSetting(3)).SetRecordingPath(QString());
    client.StartRecording();
    EXPECT_EQ(logs, QStringList{"TyufRecordingServerObject.StartRecording: Initiated"}) << "nothing sent offline";
    EXPECT_EQ(client.QueuedCameras(), 4u);

    connect();
    client.StartRecording();
    client.StartRecording();
    client.StopRecording();
    client.AddStopRecordingEntry(1001, 17);
    client.StopRecording();
    ASSERT_TRUE(commandsArrive(5));
    EXPECT_EQ(server.commandTypes(), (QStringList{"GetVersion", "Start", "Start", "Stop", "Stop"}))
        << "every session starts with GetVersion";
    EXPECT_EQ(client.QueuedCameras(), 0u);
    EXPECT_EQ(client.QueuedDriveMounts(), 0u);
    EXPECT_EQ(logs.count("TyufRecordingServerObject.StartRecording: Finished"), 2);

    const QString cam = "Camera(ID Manufacturer Type IP IDSIndex Filename Username Password StreamIndex Line IDSFPS "
                        "IDSExposureTime IDSUndistortEnabled EnableAudio Muxer BoschPTZEnabled RecordingServerID "
                        "BoschPTZEnabled Record Show IsRecording RecordingIndex Name EnableTranscoding VideoCodec "
                        "AudioCodec Bitrate Resolution FPS TimeoutInMS FragmentedHeader MinFragDuration RTSPProtocol "
                        "ConnectionTimeout)";
    const QStringList outline = pythonOutline(server.commands());
    ASSERT_EQ(outline.size(), 5);
    EXPECT_EQ(outline[0], "Command[Type,SenderGUID,TimeStamp]");
    EXPECT_EQ(outline[1], "Command[Type,SenderGUID,TimeStamp] DriveMount(ID Path Domain Username Password DriveLetter "
                          "RecordingServerID Type) "
                              + cam + " " + cam + " " + cam + " " + cam);
    EXPECT_EQ(outline[2], "Command[Type,SenderGUID,TimeStamp]") << "a second Start without new cameras is empty";
    EXPECT_EQ(outline[3], "Command[Type,SenderGUID,TimeStamp]") << "a Stop with no entries has no children";
    EXPECT_EQ(outline[4], "Command[Type,SenderGUID,TimeStamp] Recorder");

    const QString start = QString::fromUtf8(server.commands()[1]);
    EXPECT_TRUE(start.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(start.contains("SenderGUID=\"" + client.SenderGUID() + "\""));
    EXPECT_TRUE(start.contains("<Filename>D:\\Video\\20260101 140509_dome1</Filename>"));
    EXPECT_TRUE(start.contains("<Filename>D:\\Video\\20260101 140509_dome3</Filename>"));
    EXPECT_TRUE(start.contains("<Filename>\\</Filename>")) << "an empty folder is a single delimiter";
    EXPECT_TRUE(start.contains("<Resolution>1920x1080</Resolution>"));
    EXPECT_TRUE(start.contains("<ConnectionTimeout>5000000</ConnectionTimeout>"));
    EXPECT_TRUE(start.contains("<Name>Dome2</Name>"));
    EXPECT_TRUE(start.indexOf("<IP>10.0.0.10</IP>") < start.indexOf("<IP>10.0.0.11</IP>"));
    EXPECT_TRUE(QString::fromUtf8(server.commands()[4]).contains("<Recorder RecorderID=\"17\" CameraID=\"1001\"/>"));
    for (const QString& l : logs)
        EXPECT_FALSE(l.contains("secret")) << l.toStdString();
}

TEST_F(RecordingServerClient, VideoEditCutsJoinsAndDeletesAndWaitsForTheServer)
{
    client.JobAddCut("D:\\Video\\x_dome1001.mp4", 2000, 10000);
    client.JobAddCut("D:\\Video\\x_dome1002.mp4", 9000, 18000);
    client.SetJobConcatFilename("E:\\Export\\Anna.mp4");
    EXPECT_FALSE(client.ExecuteJobs());
    EXPECT_EQ(client.QueuedCuts(), 2u) << "jobs stay queued while the server is away";
    connect();
    EXPECT_TRUE(client.ExecuteJobs());
    EXPECT_EQ(client.QueuedCuts(), 0u);
    deleteTemp = false;
    client.JobAddCut("D:\\Video\\y.mp4", 0, 5);
    client.ExecuteJobs();
    ASSERT_TRUE(commandsArrive(3));
    const QStringList outline = pythonOutline(server.commands());
    EXPECT_EQ(outline[1], "Command[Type,SenderGUID,TimeStamp] Job Job Job(SourceFile SourceFile) "
                          "Job(SourceFile SourceFile SourceFile SourceFile)");
    EXPECT_EQ(outline[2], "Command[Type,SenderGUID,TimeStamp] Job Job(SourceFile) Job") << "deletion follows the setting";
    const QString edit = QString::fromUtf8(server.commands()[1]);
    EXPECT_TRUE(edit.contains("<Job Type=\"Cut\" SourceFile=\"D:\\Video\\x_dome1001.mp4\" "
                              "DestinationFile=\"T:\\tmp\\x_dome1001_1.mp4\" StartTimeInMS=\"2000\" EndTimeInMS=\"10000\"/>"));
    EXPECT_TRUE(edit.contains("DestinationFile=\"T:\\tmp\\x_dome1002_2.mp4\""));
    EXPECT_TRUE(edit.contains("<Job Type=\"Concat\" DestinationFile=\"E:\\Export\\Anna.mp4\">"));
    const QString deletes = edit.mid(edit.indexOf("Type=\"Delete\""));
    EXPECT_LT(deletes.indexOf("x_dome1001.mp4"), deletes.indexOf("x_dome1001_1.mp4"));
    EXPECT_LT(deletes.indexOf("x_dome1001_1.mp4"), deletes.indexOf("x_dome1002.mp4"));
}

TEST_F(RecordingServerClient, AnswersReachTheWindowWithTheirRecorders)
{
    connect();
    // Each row: the answer document and the event it must give.
    const std::vector<std::pair<QByteArray, QString>> rows{
        {answerDocument("Stop", {}, {{{"CameraID", "2"}, {"RecorderID", "5"}}}), "Stop 1 1"},
        {answerDocument("Stop", "False", {{{"CameraID", "2"}}}), "Stop 0 1"},
        {answerDocument("Start", "0"), "Start 0 0"},
        {answerDocument("Start", "TRUE", {{{"CameraID", "1"}}, {{"CameraID", "1001"}}}, "<Version>9</Version><X/>"),
         "Start 1 2"},
        {"<R Type=\"GetRecorderCount\"><RecorderCount>4</RecorderCount></R>", "count 4"},
        {"<R Type=\"GetLog\"><L>one</L><L>two</L></R>", "log one|two"},
        {answerDocument("GetRecordingStatus", "1",
                        {{{"CameraID", "0"}, {"IsRecording", "True"}, {"Size", "5000000000"}, {"FileName", "a.mp4"},
                          {"StartDelay", "-40"}, {"Frame", "250"}}}),
         "Status 1 1"},
    };
    for (const auto& [document, event] : rows) {
        server.sendDocument(document);
        ASSERT_TRUE(waitUntil([&, e = event] { return spy.events.contains(e); })) << event.toStdString();
    }
    ASSERT_EQ(spy.recorders.size(), 1u);
    const TyufRecorderEntryObject& r = spy.recorders[0];
    EXPECT_FALSE(r.IsRecording) << "only \"true\" counts";
    EXPECT_EQ(r.Size, 5000000000LL);
    EXPECT_EQ(r.Filename, "a.mp4");
    EXPECT_EQ(r.StartDelay, -40);
    EXPECT_EQ(r.RecorderID, 0);
    EXPECT_TRUE(r.CameraIP.isEmpty());
}

TEST_F(RecordingServerClient, FramesAreDispatchedWhenWholeWhateverTheSegments)
{
    connect();
    const QByteArray one = recordingServerFrame(answerDocument("Stop", "1", {{{"CameraID", "1"}}}));
    const QByteArray two = recordingServerFrame(answerDocument("Start", "1", {{{"CameraID", "2"}}, {{"CameraID", "3"}}}));
    server.send(one.left(one.size() - 1));
    ASSERT_TRUE(waitUntil([&] { return client.Socket().PendingBytes() == one.size() - 1; }));
    EXPECT_FALSE(spy.events.contains("Stop 1 1"));
    server.send(one.right(1) + two);
    ASSERT_TRUE(waitUntil([this] { return spy.events.contains("Start 1 2"); }));
    EXPECT_EQ(spy.events.filter(QRegularExpression("^(Start|Stop) ")), (QStringList{"Stop 1 1", "Start 1 2"}));
}

TEST_F(RecordingServerClient, HostileInputIsSkippedOrDropsTheSession)
{
    connect();
    // Documents that do not parse are logged and skipped; the next frame is read.
    const QByteArray bad[] = {
        "<A Type=\"Stop\"><Recorder",                                                  // cut off
        "<!DOCTYPE A [<!ENTITY e \"x\">]><A Type=\"Stop\" Succeeded=\"&e;\"/>",       // declarations
        "<A Type=\"Stop\" Succeeded=\"maybe\"/>",                                      // not a boolean
        "<A Type=\"Stop\"><Recorder CameraID=\"two\"/></A>",                           // not a number
        "<A Type=\"GetVersion\"/>",                                                    // no version
    };
    for (const QByteArray& d : bad)
        server.sendDocument(d);
    server.sendDocument(answerDocument("Stop", "1"));
    ASSERT_TRUE(waitUntil([this] { return spy.events.contains("Stop 1 0"); }));
    EXPECT_EQ(logs.filter("an answer was skipped").size(), 5) << logs.join('\n').toStdString();
    EXPECT_EQ(spy.events.filter("Stop").size(), 1);

    // A length field below 4 or above 16 MiB drops the session; the client connects again.
    for (const qint32 length : {2, 16 * 1024 * 1024 + 1}) {
        const int accepted = server.accepted();
        QByteArray frame(8, 'x');
        qToLittleEndian<qint32>(length, frame.data());
        server.send(frame);
        ASSERT_TRUE(waitUntil([&] { return server.accepted() == accepted + 1 && client.Connected(); })) << length;
    }
    EXPECT_EQ(logs.filter("is not accepted; the connection is dropped").size(), 2);
    EXPECT_EQ(server.commandTypes().count("GetVersion"), 3);
}

TEST_F(RecordingServerClient, QueuesSurviveALostSession)
{
    connect();
    client.AddCamera(*cameraSetting(0)).Filename = "f";
    client.JobAddCut("a.mp4", 0, 1);
    client.AddStopRecordingEntry(0, 1);
    server.dropClients();
    ASSERT_TRUE(waitUntil([this] { return spy.events.contains("closed"); }));
    client.StartRecording();
    client.StopRecording();
    client.ExecuteJobs();
    EXPECT_EQ(client.QueuedCameras(), 1u);
    EXPECT_EQ(client.QueuedStopEntries(), 1u);
    EXPECT_EQ(client.QueuedCuts(), 1u);
    ASSERT_TRUE(waitUntil([this] { return server.accepted() == 2 && client.Connected(); }));
    client.StartRecording();
    ASSERT_TRUE(waitUntil([this] { return server.commandTypes().contains("Start"); }));
    EXPECT_TRUE(server.commandsOf("Start")[0].contains("<Filename>D:\\Video\\f</Filename>"));
    client.Disconnect();
    ASSERT_TRUE(waitUntil([this] { return server.connected() == 0; }));
}

TEST(RecordingServerSenderGuid, IsKeptPerUserAndReplacedWhenUnreadable)
{
    QTemporaryDir dir;
    TRegistryHelper registry(dir.filePath("r.ini"));
    QStringList logs;
    auto log = [&logs](const QString& l) { logs << l; };
    const QString first = RecordingServerSenderGuid(registry, log);
    EXPECT_EQ(first.size(), 38);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_EQ(RecordingServerSenderGuid(registry, log), first) << "a second instance sends the same GUID";
    EXPECT_TRUE(logs.isEmpty());
    registry.WriteString("RecordingServer", "SenderGuid", "not a guid");
    const QString replaced = RecordingServerSenderGuid(registry, log);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(logs.size(), 1);
    EXPECT_EQ(RecordingServerSenderGuid(registry, log), replaced);
}

TEST(RecordingServerMessages, StatusLineAndMaskedPasswords)
{
    TyufRecorderEntryObject r;
    r.Filename = "a.mp4";
    r.CameraID = 3;
    r.CameraIP = "10.0.0.3";
    r.Frame = 250;
    r.FPS = 25;
    r.Size = 1536;
    r.Bitrate = 2048;
    // The quotients in the system's number format.
    EXPECT_EQ(r.GetStatusMessage(), QStringLiteral("File: a.mp4 | ID: 3 | IP: 10.0.0.3 | Frames: 250 | FPS: 25 | Size: %1 KB | "
                                                   "Bitrate: 2 KB/s")
                                        .arg(QLocale().toString(1.5)));
    TyufCameraObject c;
    c.Filename = "rec_dome1";
    EXPECT_EQ(c.FullFilename(), "rec_dome1") << "no folder given";
    c.SetRecordingPath("D:\\Video\\");
    EXPECT_EQ(c.FullFilename(), "D:\\Video\\rec_dome1");
    c.SetRecordingPath("/srv/video");
    EXPECT_EQ(c.FullFilename(), "/srv/video/rec_dome1");
    EXPECT_EQ(MaskPasswords("<a><Password>s3</Password><Password></Password></a>"),
              "<a><Password>***</Password><Password>***</Password></a>");
}
