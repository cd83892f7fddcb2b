// The camera panel's own stream recording: the ffmpeg command it starts (a fake program records
// its arguments), the stop by "q", the copy of a transport stream, and what it reads from
// ffmpeg's console output.
#include "video/panel/PanelTestSupport.h"

#include "shared/config/ServerConfig.h"
#include "shared/log/LogWindowModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace yuf;
using namespace yuf::test;

namespace {

const QString cStream = QStringLiteral("rtsp://admin:secret@10.0.0.5/rtsp_tunnel?line=1");

// A driver with a stream address.
class StreamCamera final : public RecordingCamera {
public:
    using RecordingCamera::RecordingCamera;

protected:
    QString _DoGetRTSPString(std::int32_t, std::int32_t) const override { return cStream; }
};

struct Recording : ::testing::Test {
    Recording()
    {
        p.services.createDriver = [this](TyufCameraType, IyufDomeCameraCallback* owner, std::int32_t followIndex,
                                         const TyufDomeCameraServices& s) {
            auto d = std::make_unique<StreamCamera>(owner, followIndex, s);
            p.driver = d.get();
            return std::unique_ptr<TyufDomeCamera>(std::move(d));
        };
        QDir(dir()).mkpath("video");
        QDir(dir()).mkpath("sessions");
        p.rig.config.SetVideoRecording(true);
        p.rig.config.SetVideoDir(dir() + "/video/");
        p.camera().SetVideoBufferInCam(500);
    }
    QString dir() const { return p.rig.dir.path(); }

    // A fake ffmpeg: every run appends its arguments (one a line, "--" after the run) to
    // "<script>.runs"; `body` follows.
    QString fakeProgram(const QString& body)
    {
        const QString path = dir() + "/ffmpeg-fake";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> \"$0.runs\"\n");
        f.write(body.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        p.rig.config.SetFFMpegProgram(path);
        return path;
    }
    // The runs the fake program recorded.
    std::vector<QStringList> runs() const
    {
        QFile f(dir() + "/ffmpeg-fake.runs");
        std::vector<QStringList> result;
        if (!f.open(QIODevice::ReadOnly))
            return result;
        QStringList run;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            if (line == "--") {
                result.push_back(run);
                run.clear();
            } else {
                run << line;
            }
        }
        return result;
    }
    // The panel's log (its lines arrive through queued calls).
    static QString log(CameraController& cam)
    {
        QCoreApplication::processEvents();
        return cam.Log().lines().join('\n');
    }

    PanelRig p;
};

QString progress(const char* time)
{
    return QStringLiteral("frame=  151 fps= 25 q=-1.0 size=    1024kB time=%1 bitrate=1388.9kbits/s speed=   1x")
        .arg(QLatin1String(time));
}

} // namespace

TEST_F(Recording, RecordsTheStreamAndCopiesTheTransportStreamAfterTheStop)
{
    const QString program = fakeProgram(
        "[ \"$1\" = -i ] && exit 0\n"
        "out=; last=; for a in \"$@\"; do out=$last; last=$a; done\n"
        ": > \"${out%.m3u8}.ts\"\n"
        "echo 'ffmpeg version 6.0 Copyright (c) 2000-2023 the FFmpeg developers' >&2\n"
        "read line; echo \"[q] command received. Exiting.\" >&2\n");
    p.rig.config.SetCreateYuffile(true);
    p.rig.config.SetYufFileLocation(dir() + "/sessions");
    p.camera().SetMuxer("ts");
    p.camera().SetFFMpegTransport("TCP");
    p.camera().SetFFMpegTimeoutMS(5);
    auto cam = p.make();

    cam->StartRecording("20240506 140500_dome1.mp4");
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }));
    const QString video = dir() + "/video/";
    EXPECT_EQ(runs()[0], (QStringList{"-timeout", "5000", "-rtsp_transport", "tcp", "-loglevel", "repeat", "-i",
                                      cStream, "-c", "copy", "-metadata", "title=20240506 140500_dome1",
                                      "-hls_list_size", "0", "-flags", "-global_header+low_delay", "-hls_time", "1",
                                      "-hls_flags", "single_file", "-start_number", "1",
                                      video + "20240506 140500_dome1.m3u8", "-y"}));
    EXPECT_EQ(cam->RecordingFilename(), "20240506 140500_dome1.ts");
    EXPECT_TRUE(log(*cam).contains("Recording started: " + program + " -timeout 5000 -rtsp_transport tcp -loglevel "
                                   "repeat -i rtsp://admin:***@10.0.0.5/rtsp_tunnel?line=1 -c copy"));
    EXPECT_FALSE(log(*cam).contains("secret"));

    // The banner is read; the sixth progress line gives the start and slows the reading down.
    ASSERT_TRUE(waitUntil([&] { return !cam->FFMpegVersion().isEmpty(); }));
    EXPECT_EQ(cam->FFMpegVersion(), "ffmpeg version 6.0 ");
    EXPECT_FALSE(cam->Diagnostics().FFMpegVersionOld);
    ASSERT_NE(cam->RecordingRunner(), nullptr);
    EXPECT_EQ(cam->RecordingRunner()->ReadInterval(), 1);
    EXPECT_EQ(cam->RecordingRunner()->objectName(), "TyufCommandLine: FFMPEG cam 1");
    p.window.lastPos = 100000;
    for (int i = 0; i < 6; ++i)
        cam->CmdOnLineText(progress("00:00:06.04"));
    EXPECT_EQ(cam->RecordingRunner()->ReadInterval(), 40);

    cam->StopRecording();
    EXPECT_EQ(cam->RecordingRunner(), nullptr);
    EXPECT_TRUE(log(*cam).contains("Recording: Stop FFMpeg by sending \"q\""));
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 2; }));
    EXPECT_EQ(runs()[1], (QStringList{"-i", video + "20240506 140500_dome1.ts", "-c:", "copy",
                                      dir() + "/sessions/20240506 140500_dome1.mp4", "-y"}));
    EXPECT_TRUE(waitUntil([&] { return log(*cam).contains("Recording: Process Finished"); }));
    EXPECT_TRUE(log(*cam).contains("[q] command received. Exiting."));
    EXPECT_EQ(TyufCommandLine::EndAll(60000), 0);
}

TEST_F(Recording, NothingIsStartedWhenAnotherComponentRecordsOrTheNameLeavesTheFolder)
{
    fakeProgram("exit 0\n");
    auto cam = p.make();
    p.rig.config.SetVideoRecording(false);
    cam->StartRecording("a.mp4");
    p.rig.config.SetVideoRecording(true);
    p.rig.config.SetUseVideoRecordingServer(true);
    cam->StartRecording("b.mp4");
    p.rig.config.SetUseVideoRecordingServer(false);
    cam->StartRecording("../c.mp4");
    EXPECT_EQ(cam->RecordingRunner(), nullptr);
    EXPECT_TRUE(log(*cam).contains("Recording: refused file name \"../c.mp4\""));
    spin(200);
    EXPECT_TRUE(runs().empty());
}

TEST_F(Recording, AnFFMpegThatEndsByItselfNoLongerRecords)
{
    fakeProgram("echo 'frame=    1 fps=0.0 q=-1.0 size=0kB time=00:00:00.00 bitrate=N/A' >&2\n"
                "echo 'rtsp://10.0.0.5: Connection timed out' >&2\n");
    p.window.measurement = imsRecording;
    auto cam = p.make();
    cam->SetInUse(true);
    cam->StartRecording("x.mp4");
    ASSERT_TRUE(waitUntil([&] { return log(*cam).contains("Recording: Process Finished"); }));
    EXPECT_FALSE(cam->Recording());
    EXPECT_NE(std::find(p.window.states.begin(), p.window.states.end(), comRecording), p.window.states.end());
    EXPECT_EQ(p.window.states.back(), comConnected);
    EXPECT_TRUE(log(*cam).contains("Connection timed out"));
    cam->StopRecording();
}

TEST_F(Recording, TheSixthProgressLineWithATimeGivesTheStart)
{
    struct Case {
        const char* name;
        std::int32_t lastPos;
        std::vector<const char*> times; // one progress line each; "" = a line without a time
        std::int32_t start;             // 0: not set
    };
    const Case cases[] = {
        {"sixth line", 100000, {"00:00:01.00", "00:00:02.00", "", "00:00:03.00", "00:00:04.00", "00:00:05.00",
                                "00:00:06.04", "00:00:07.00"}, 934600},
        {"five lines", 100000, {"00:00:01.00", "00:00:02.00", "00:00:03.00", "00:00:04.00", "00:00:05.00"}, 0},
        {"unreadable sixth", 100000, {"00:00:01.00", "00:00:02.00", "00:00:03.00", "00:00:04.00", "00:00:05.00",
                                      "N/A", "-00:00:00.03", "00:00:06.54"}, 100000 * 10 - (6540 + 500) * 10},
        {"no measurement time", 0, {"00:00:01.00", "00:00:02.00", "00:00:03.00", "00:00:04.00", "00:00:05.00",
                                    "00:00:06.00"}, 0},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        rig.camera().SetVideoBufferInCam(500);
        rig.window.lastPos = c.lastPos;
        rig.window.measurement = imsRecording;
        auto cam = rig.make();
        for (const char* time : c.times)
            cam->CmdOnLineText(*time ? progress(time) : QStringLiteral("frame=  151 fps= 25 q=-1.0 size=1024kB"));
        EXPECT_TRUE(cam->Recording()) << c.name;
        cam->StopRecording();
        EXPECT_FALSE(cam->Recording()) << c.name;
        EXPECT_EQ(cam->RecordingStartAtJEPTime(), c.start) << c.name;
        EXPECT_EQ(rig.window.jepStarts, c.start ? std::vector<std::int32_t>{c.start} : std::vector<std::int32_t>{})
            << c.name;
    }

    // Outside a recording a progress line marks the camera not recording.
    auto cam = p.make();
    cam->SetRecording(true);
    cam->CmdOnLineText(progress("00:00:01.00"));
    EXPECT_FALSE(cam->Recording());
}

TEST_F(Recording, MissedPacketsAreCountedAndTheVersionIsJudgedByItsMajorNumber)
{
    auto cam = p.make();
    cam->CmdOnLineText("[rtsp @ 0x55d5c] RTP: missed 12 packets");
    cam->CmdOnLineText("[rtsp @ 0x55d5c] RTP: missed 3 packets");
    EXPECT_EQ(cam->RTPPacketsMissed(), 15);
    EXPECT_EQ(cam->Diagnostics().RTSPPacketsMissed, "15");
    EXPECT_TRUE(log(*cam).contains("RTP: missed packets 12"));

    const struct {
        const char* banner;
        bool old;
    } versions[] = {{"ffmpeg version 4.4.2-0ubuntu0.22.04.1 Copyright (c) 2000-2021", false},
                    {"ffmpeg version 3.4.8 Copyright (c) 2000-2020", true},
                    {"ffmpeg version N-109012-g1234 Copyright (c) 2000-2022", true},
                    {"ffmpeg version 10.0 Copyright (c) 2000-2030", false}};
    for (const auto& v : versions) {
        cam->CmdOnLineText(QLatin1String(v.banner));
        EXPECT_EQ(cam->Diagnostics().FFMpegVersionOld, v.old) << v.banner;
        EXPECT_EQ(cam->Diagnostics().FFMpegVersionHint.isEmpty(), !v.old) << v.banner;
    }
    EXPECT_TRUE(log(*cam).contains("You are using a very old verion of FFMPEG"));
    cam->CmdOnLineText("[h264 @ 0x1] non-existing PPS 0 referenced");
    EXPECT_TRUE(log(*cam).contains("non-existing PPS 0 referenced"));
}
