#include "video/recording/FFMpegCommands.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace yuf {
namespace {

TEST(FFMpegCommands, RecordingArgumentsKeepEachValueWhole)
{
    TyufFFMpegRecordJob job;
    job.StreamAddress = QStringLiteral("rtsp://user:p w\"d@10.0.0.5/rtsp_tunnel?h26x=4&line=1");
    job.TimeoutMS = 30000;
    job.Transport = QStringLiteral("TCP");
    job.Title = QStringLiteral("20240506 140500_dome1");
    job.Muxer = QStringLiteral("mp4");
    job.OutputFile = QStringLiteral("/video folder/20240506 140500_dome1.mp4");
    EXPECT_EQ(FFMpegRecordArguments(job).join(QLatin1Char('|')),
              QStringLiteral("-timeout|30000000|-rtsp_transport|tcp|-loglevel|repeat|-i|"
                             "rtsp://user:p w\"d@10.0.0.5/rtsp_tunnel?h26x=4&line=1|-c|copy|-metadata|"
                             "title=20240506 140500_dome1|/video folder/20240506 140500_dome1.mp4|-y"));

    job.TimeoutMS = 0;
    job.Transport = QStringLiteral("udp");
    job.EnableAudio = true;
    job.Muxer = QStringLiteral("ts");
    job.OutputFile = QStringLiteral("/v/a.m3u8");
    EXPECT_EQ(FFMpegRecordArguments(job).join(QLatin1Char(' ')),
              QStringLiteral("-loglevel repeat -i rtsp://user:p w\"d@10.0.0.5/rtsp_tunnel?h26x=4&line=1 -c:v copy "
                             "-c:a aac -ac 1 -ar 44100 -b:a 64k -bufsize 14000 -metadata title=20240506 140500_dome1 "
                             "-hls_list_size 0 -flags -global_header+low_delay -hls_time 1 -hls_flags single_file "
                             "-start_number 1 /v/a.m3u8 -y"));

    // The log shows the command with the password masked and values with blanks quoted.
    job.EnableAudio = false;
    job.Muxer.clear();
    EXPECT_EQ(FFMpegCommandText(QStringLiteral("ffmpeg"), FFMpegRecordArguments(job)),
              QStringLiteral("ffmpeg -loglevel repeat -i rtsp://user:***@10.0.0.5/rtsp_tunnel?h26x=4&line=1 -c copy "
                             "-metadata \"title=20240506 140500_dome1\" /v/a.m3u8 -y"));
    EXPECT_EQ(FFMpegRemuxArguments(QStringLiteral("/v/a.ts"), QStringLiteral("/s/a.mp4")).join(QLatin1Char(' ')),
              QStringLiteral("-i /v/a.ts -c: copy /s/a.mp4 -y"));
}

TEST(FFMpegCommands, TransportAndMuxerTables)
{
    const struct {
        const char* setting;
        const char* option;
        bool known;
    } transports[] = {
        {"UDP", "", true},         {"udp", "", true},           {"Udp", "", true},
        {"TCP", "tcp", true},      {"tcp", "tcp", true},        {"UDPMulticast", "udp_multicast", true},
        {"HTTP", "http", true},    {"Default", "", true},       {"", "", true},
        {"carrier pigeon", "", false},
    };
    for (const auto& c : transports) {
        bool known = !c.known;
        EXPECT_EQ(FFMpegTransportOption(QLatin1String(c.setting), &known), QLatin1String(c.option)) << c.setting;
        EXPECT_EQ(known, c.known) << c.setting;
    }

    EXPECT_EQ(FFMpegRecordingFilename(QStringLiteral("x 1.mp4"), QStringLiteral("ts")), QStringLiteral("x 1.m3u8"));
    EXPECT_EQ(FFMpegRecordingFilename(QStringLiteral("x 1.mp4"), QStringLiteral("TS")), QStringLiteral("x 1.mp4"));
    EXPECT_EQ(FFMpegRecordingFilename(QStringLiteral("x"), QStringLiteral("ts")), QStringLiteral("x.m3u8"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("a.b/c"), QStringLiteral(".ts")), QStringLiteral("a.b/c.ts"));

    for (const char* bad : {"", ".", "..", "../x.mp4", "a/b.mp4", "a\\b.mp4", "a\nb.mp4"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"20240506 140500_dome1.mp4", "..mp4", "ä.ts"})
        EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(good))) << good;
}

TEST(FFMpegCommands, ProgressTimes)
{
    const struct {
        const char* text;
        std::int32_t ms; // -1: none
    } cases[] = {
        {"frame=  151 fps= 25 q=-1.0 size=  1024kB time=00:00:06.04 bitrate=1388.9kbits/s speed=1x", 6040},
        {"frame= 9 time=01:02:03.45", 3723450},
        {"frame=    1 fps=0.0 q=-1.0 size=0kB time=-00:00:00.03 bitrate=N/A", -1},
        {"frame=    1 time=N/A bitrate=N/A", -1},
        {"frame=    1 time=00:00:0", -1},
        {"frame=    1 fps=0.0", -1},
        // Two progress lines read at once: the newer one counts.
        {"frame= 150 time=00:00:05.98 bitrate=1\rframe= 163 time=00:00:06.50 bitrate=1", 6500},
    };
    for (const auto& c : cases) {
        const std::optional<std::int32_t> ms = FFMpegProgressTimeMS(QString::fromUtf8(c.text));
        EXPECT_EQ(ms.value_or(-1), c.ms) << c.text;
    }
}

TEST(FFMpegCommands, MissedPacketsAndVersion)
{
    EXPECT_EQ(FFMpegRTPMissed(QStringLiteral("[rtsp @ 0x55d] RTP: missed 12 packets")), 12);
    EXPECT_EQ(FFMpegRTPMissed(QStringLiteral("RTP: missed 3 packets\n[rtsp @ 0x1] RTP: missed 4 packets")), 7);
    EXPECT_EQ(FFMpegRTPMissed(QStringLiteral("RTP: missed packets")), 0);

    const QString banner = QStringLiteral("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
                                          "  built with gcc 12");
    EXPECT_EQ(FFMpegVersionText(banner), QStringLiteral("ffmpeg version 5.1.9-0+deb12u1 "));
    EXPECT_EQ(FFMpegVersionText(QStringLiteral("ffmpeg version 4 Copyright")), QStringLiteral("ffmpeg version 4 "));
    EXPECT_EQ(FFMpegVersionText(QStringLiteral("Copyright: ffmpeg version")), QString());
    EXPECT_EQ(FFMpegVersionText(QStringLiteral("no banner")), QString());
    const struct {
        const char* version;
        std::int32_t major;
    } versions[] = {{"ffmpeg version 4.4.2", 4},   {"ffmpeg version 3.4", 3}, {"ffmpeg version 10.0 ", 10},
                    {"ffmpeg version n6.1", 0},     {"ffmpeg version", 0}};
    for (const auto& v : versions)
        EXPECT_EQ(FFMpegMajorVersion(QLatin1String(v.version)), v.major) << v.version;
}

} // namespace
} // namespace yuf
