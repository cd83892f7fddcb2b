// The camera panel records loopback streams with the real ffmpeg: an HTTP transport stream that
// ffmpeg itself serves, and an RTSP camera stream from GStreamer's RTSP server
// (tests/peers/rtsp). ffprobe checks what was written.
#include "video/panel/PanelTestSupport.h"

#include "shared/config/ServerConfig.h"
#include "shared/log/LogWindowModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr int cRecordMS = 8000; // from the measured start to the "q"

// A driver whose stream address the test sets.
class AddressCamera final : public RecordingCamera {
public:
    using RecordingCamera::RecordingCamera;
    QString address;

protected:
    QString _DoGetRTSPString(std::int32_t, std::int32_t) const override { return address; }
};

// The main window with a measurement clock that runs in real time.
struct ClockedWindow final : MainWindowSpy {
    using MainWindowSpy::MainWindowSpy;
    std::int32_t GetTimeStampLastPos() override { return now(); }
    std::int32_t now() const { return 1000 + static_cast<std::int32_t>(clock.elapsed()); }
    QElapsedTimer clock;
};

// What ffprobe reads from a file.
struct Probe {
    double duration = -1;
    QStringList codecs; // in stream order
};

Probe probe(const QString& file)
{
    QByteArray out;
    Probe p;
    if (runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration:stream=codec_name", "-of", "json", file},
                   &out) != 0)
        return p;
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    p.duration = doc["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue s : doc["streams"].toArray())
        p.codecs << s.toObject()["codec_name"].toString();
    return p;
}

class FFMpegRecording : public ::testing::Test {
protected:
    FFMpegRecording() : window(&p.rig.owner.list)
    {
        window.clock.start();
        window.measurement = imsRecording;
        p.services.createDriver = [this](TyufCameraType, IyufDomeCameraCallback* owner, std::int32_t followIndex,
                                         const TyufDomeCameraServices& s) {
            auto d = std::make_unique<AddressCamera>(owner, followIndex, s);
            d->address = address;
            return std::unique_ptr<TyufDomeCamera>(std::move(d));
        };
        QDir(dir()).mkpath("video");
        QDir(dir()).mkpath("sessions");
        TyufServerConfig& config = p.rig.config;
        config.SetVideoRecording(true);
        config.SetVideoDir(dir() + "/video/");
        config.SetFFMpegProgram("ffmpeg");
        p.camera().SetVideoBufferInCam(0);
        p.camera().SetMuxer("mp4");
        p.camera().SetFFMpegTransport("Default");
    }
    ~FFMpegRecording() override
    {
        TyufCommandLine::EndAll(60000);
        for (QProcess* peer : {&source, &rtsp})
            if (peer->state() != QProcess::NotRunning) {
                peer->kill();
                peer->waitForFinished();
            }
    }
    QString dir() const { return p.rig.dir.path(); }

    // ffmpeg serves a live transport stream of a test picture (and a tone) over HTTP. A port found
    // free can be taken by another program before ffmpeg binds it: ffmpeg then ends, and the source
    // starts again on another port.
    void serveHttp(bool withAudio)
    {
        QByteArray errors;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const quint16 port = freeProgramPort();
            QStringList args{"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                             "testsrc=rate=25:size=320x240"};
            if (withAudio)
                args << "-re" << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100";
            args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-tune" << "zerolatency" << "-g" << "25";
            if (withAudio)
                args << "-c:a" << "mp2";
            const QString url = QStringLiteral("http://127.0.0.1:%1/s.ts").arg(port);
            args << "-f" << "mpegts" << "-listen" << "1" << url;
            source.start("ffmpeg", args);
            ASSERT_TRUE(source.waitForStarted());
            ASSERT_TRUE(
                waitUntil([&] { return listening(port) || source.state() == QProcess::NotRunning; }, 120000));
            if (source.state() == QProcess::Running) {
                address = url;
                return;
            }
            errors += source.readAllStandardError();
        }
        FAIL() << "the stream source did not start: " << errors.toStdString();
    }
    // GStreamer's RTSP server with an H.264 picture and a PCMA tone.
    void serveRtsp()
    {
        const quint16 port = freeProgramPort();
        const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        rtsp.start(python, {QString::fromStdString(sourceDir()) + "/tests/peers/rtsp/rtsp_server.py",
                            QString::number(port), "--audio"});
        ASSERT_TRUE(waitUntil([&] { return rtsp.canReadLine() || rtsp.state() == QProcess::NotRunning; }));
        ASSERT_EQ(rtsp.readLine().trimmed(), "ready") << rtsp.readAllStandardError().toStdString();
        address = QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port);
    }
    // Whether a socket listens on the port, read from the kernel's table: the source takes one
    // client only, so the test must not connect, and binding the port to look could take it from
    // the source while it starts.
    static bool listening(quint16 port)
    {
        QFile table("/proc/net/tcp");
        if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == "0A") // 0A: listening
                return true;
        }
        return false;
    }
    QString log() const
    {
        QCoreApplication::processEvents();
        return cam->Log().lines().join('\n');
    }

    // Records until cRecordMS after the measured start, then stops; answers the measured span
    // from the start to the "q" in seconds.
    double record(const QString& fileName)
    {
        cam = std::make_unique<CameraController>(0, &window, p.services);
        cam->InitializeRaduzidivir(0);
        cam->SetInUse(true);
        cam->StartRecording(fileName);
        EXPECT_TRUE(waitUntil([&] { return cam->Recording(); })) << log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return cam->RecordingJEPTimeSet(); })) << log().toStdString();
        const std::int32_t startMS = cam->RecordingStartAtJEPTime() / 10;
        EXPECT_TRUE(waitUntil([&] { return window.now() - startMS >= cRecordMS; }));
        const std::int32_t quitMS = window.now();
        cam->StopRecording();
        EXPECT_FALSE(cam->Recording());
        EXPECT_TRUE(waitUntil([&] { return log().contains("Recording: Process Finished"); }));
        EXPECT_TRUE(waitUntil([&] { return TyufCommandLine::RunningCount() == 0; })); // a copy included
        EXPECT_TRUE(log().contains("[q] command received")) << log().toStdString();
        return (quitMS - startMS) / 1000.0;
    }

    PanelRig p;
    ClockedWindow window;
    QString address;
    QProcess source;
    QProcess rtsp;
    std::unique_ptr<CameraController> cam;
};

} // namespace

TEST_F(FFMpegRecording, HttpStreamIsRecordedFromTheMeasuredStartToTheQuit)
{
    serveHttp(false);
    const double span = record("rec1.mp4");
    const Probe file = probe(dir() + "/video/rec1.mp4");
    EXPECT_EQ(file.codecs, QStringList{"h264"});
    EXPECT_NEAR(file.duration, span, 1.5);
    EXPECT_TRUE(cam->FFMpegVersion().startsWith("ffmpeg version ")) << cam->FFMpegVersion().toStdString();
    EXPECT_FALSE(cam->Diagnostics().FFMpegVersionOld);
}

TEST_F(FFMpegRecording, SegmentedRecordingWithAudioIsCopiedIntoTheSessionFolder)
{
    serveHttp(true);
    p.camera().SetMuxer("ts");
    p.camera().SetEnableAudio(true);
    p.rig.config.SetCreateYuffile(true);
    p.rig.config.SetYufFileLocation(dir() + "/sessions/");
    const double span = record("rec2.mp4");
    EXPECT_TRUE(QFileInfo::exists(dir() + "/video/rec2.m3u8"));
    const Probe segments = probe(dir() + "/video/rec2.ts");
    const Probe copy = probe(dir() + "/sessions/rec2.mp4");
    EXPECT_EQ(copy.codecs, (QStringList{"h264", "aac"}));
    EXPECT_NEAR(copy.duration, span, 1.5);
    EXPECT_NEAR(copy.duration, segments.duration, 0.2);
    EXPECT_TRUE(log().contains("Recording: copy started: ffmpeg -i"));
}

TEST_F(FFMpegRecording, RtspCameraOverTcpWithItsToneReEncoded)
{
    serveRtsp();
    p.camera().SetFFMpegTransport("TCP");
    p.camera().SetFFMpegTimeoutMS(5000);
    p.camera().SetEnableAudio(true);
    const double span = record("rec3.mp4");
    EXPECT_TRUE(log().contains("-timeout 5000000 -rtsp_transport tcp"));
    const Probe file = probe(dir() + "/video/rec3.mp4");
    EXPECT_EQ(file.codecs, (QStringList{"h264", "aac"}));
    EXPECT_NEAR(file.duration, span, 1.5);
}

TEST_F(FFMpegRecording, ACameraThatNeverAnswersEndsTheRecordingAfterItsTimeout)
{
    QTcpServer mute; // accepts and never answers
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, freeProgramPort()));
    address = QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(mute.serverPort());
    p.camera().SetFFMpegTransport("TCP");
    p.camera().SetFFMpegTimeoutMS(2000);
    cam = std::make_unique<CameraController>(0, &window, p.services);
    cam->InitializeRaduzidivir(0);
    cam->StartRecording("rec4.mp4");
    ASSERT_TRUE(waitUntil([&] { return log().contains("Recording: Process Finished"); })) << log().toStdString();
    EXPECT_TRUE(mute.hasPendingConnections()); // ffmpeg did connect
    EXPECT_FALSE(cam->Recording());
    EXPECT_FALSE(cam->RecordingJEPTimeSet());
    EXPECT_TRUE(log().contains("rtsp://127.0.0.1")) << log().toStdString(); // ffmpeg's error is logged
}
