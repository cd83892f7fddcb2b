/*
 * Turns recording jobs into ffmpeg argument lists and reads facts back out of the text ffmpeg
 * prints. The functions keep no results between calls, so each text is judged alone and a line
 * split over two texts is not joined. FFMpegRecordArguments combines the transport and muxer
 * rules, FFMpegCommandText makes a list readable, and FFMpegMajorVersion reads what
 * FFMpegVersionText cut out.
 */
#include "video/recording/FFMpegCommands.h"

#include "video/camera/DomeCamera.h"

#include <QRegularExpression>

#include <limits>

namespace yuf {

QString FFMpegTransportOption(const QString& aTransport, bool* aKnown)
{
    static const struct {
        const char* setting;
        const char* option;
    } table[] = {
        {"udp", ""}, {"default", ""}, {"", ""}, {"tcp", "tcp"}, {"udpmulticast", "udp_multicast"},
        {"udp_multicast", "udp_multicast"}, {"http", "http"}, {"https", "https"},
    };
    const QString key = aTransport.trimmed().toLower();
    for (const auto& row : table) {
        if (key == QLatin1String(row.setting)) {
            if (aKnown)
                *aKnown = true;
            return QLatin1String(row.option);
        }
    }
    // An unknown setting also gives an empty option; only aKnown tells it from a setting in the
    // table.
    if (aKnown)
        *aKnown = false;
    return {};
}

bool FFMpegSegmentedMuxer(const QString& aMuxer)
{
    // The match is exact, so "TS" does not count. The playlist name and the HLS options both hang
    // on this answer and must agree.
    return aMuxer == QLatin1String("ts");
}

QString ChangeFileExt(const QString& aFileName, const QString& anExtension)
{
    const qsizetype slash = std::max(aFileName.lastIndexOf(QLatin1Char('/')), aFileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = aFileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: rec.d/cam1 gets the extension added, while
    // rec/cam1.mp4 has its own replaced. anExtension brings its own dot.
    if (dot > slash)
        return aFileName.left(dot) + anExtension;
    return aFileName + anExtension;
}

QString FFMpegRecordingFilename(const QString& aFileName, const QString& aMuxer)
{
    return FFMpegSegmentedMuxer(aMuxer) ? ChangeFileExt(aFileName, QStringLiteral(".m3u8")) : aFileName;
}

bool IsPlainFileName(const QString& aFileName)
{
    if (aFileName.isEmpty() || aFileName == QLatin1String(".") || aFileName == QLatin1String(".."))
        return false;
    for (const QChar c : aFileName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QStringList FFMpegRecordArguments(const TyufFFMpegRecordJob& aJob)
{
    QStringList args;
    // Widened before the multiplication, since 3000000 ms is 3000000000 microseconds, beyond 32
    // bits. ffmpeg applies options placed before -i to the input and later ones to the output, so
    // the order of these blocks matters.
    if (aJob.TimeoutMS > 0) // ffmpeg takes the socket time-out in microseconds
        args << QStringLiteral("-timeout") << QString::number(static_cast<qint64>(aJob.TimeoutMS) * 1000);
    const QString transport = FFMpegTransportOption(aJob.Transport);
    if (!transport.isEmpty())
        args << QStringLiteral("-rtsp_transport") << transport;
    // The repeat flag keeps ffmpeg from folding equal log lines into one, so FFMpegRTPMissed can
    // count each.
    args << QStringLiteral("-loglevel") << QStringLiteral("repeat") << QStringLiteral("-i") << aJob.StreamAddress;
    if (aJob.EnableAudio)
        args << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-c:a") << QStringLiteral("aac")
             << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QStringLiteral("44100")
             << QStringLiteral("-b:a") << QStringLiteral("64k") << QStringLiteral("-bufsize") << QStringLiteral("14000");
    else
        args << QStringLiteral("-c") << QStringLiteral("copy");
    args << QStringLiteral("-metadata") << QStringLiteral("title=") + aJob.Title;
    // List size 0 keeps every segment in the playlist, and single_file puts them all into one
    // media file addressed by byte ranges.
    if (FFMpegSegmentedMuxer(aJob.Muxer))
        args << QStringLiteral("-hls_list_size") << QStringLiteral("0") << QStringLiteral("-flags")
             << QStringLiteral("-global_header+low_delay") << QStringLiteral("-hls_time") << QStringLiteral("1")
             << QStringLiteral("-hls_flags") << QStringLiteral("single_file") << QStringLiteral("-start_number")
             << QStringLiteral("1");
    args << aJob.OutputFile << QStringLiteral("-y");
    return args;
}

QStringList FFMpegRemuxArguments(const QString& aSource, const QString& aTarget)
{
    return {QStringLiteral("-i"), aSource, QStringLiteral("-c:"), QStringLiteral("copy"), aTarget, QStringLiteral("-y")};
}

QString FFMpegCommandText(const QString& aProgram, const QStringList& anArguments)
{
    QStringList parts;
    for (const QString& a : QStringList{aProgram} + anArguments) {
        // Masking comes before quoting, so the quoting fits the text that is shown. An argument
        // title=Field "A" appears as "title=Field ""A""", and an empty one as a pair of quotes.
        const QString shown = MaskStreamCredentials(a);
        if (shown.isEmpty() || shown.contains(QLatin1Char(' ')) || shown.contains(QLatin1Char('"')))
            parts << QLatin1Char('"') + QString(shown).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        else
            parts << shown;
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<std::int32_t> FFMpegProgressTimeMS(const QString& aText)
{
    // The last time= is the newest progress; if its value is no time, such as N/A, no earlier one
    // is tried.
    const qsizetype at = aText.lastIndexOf(QLatin1String("time="));
    if (at < 0)
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^([0-9]{2,6}):([0-9]{2}):([0-9]{2})\\.([0-9]{2})"));
    const QRegularExpressionMatch m = re.match(QStringView(aText).mid(at + 5));
    if (!m.hasMatch())
        return std::nullopt;
    // 00:01:05.50 gives 60000 + 5000 + 500 = 65500. The 32-bit limit lies a little over 596 hours;
    // longer times give no value.
    const qint64 ms = m.capturedView(1).toLongLong() * 3600000 + m.capturedView(2).toLongLong() * 60000
                      + m.capturedView(3).toLongLong() * 1000 + m.capturedView(4).toLongLong() * 10;
    if (ms > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(ms);
}

std::int32_t FFMpegRTPMissed(const QString& aText)
{
    static const QRegularExpression re(QStringLiteral("RTP: missed( ([0-9]{1,9}))?"));
    qint64 sum = 0;
    auto it = re.globalMatch(aText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A message without a number has an empty capture, which adds 0; missed 12 and missed 3 in
        // one text give 15.
        sum += m.capturedView(2).toLongLong();
    }
    return static_cast<std::int32_t>(std::min<qint64>(sum, std::numeric_limits<std::int32_t>::max()));
}

QString FFMpegVersionText(const QString& aText)
{
    static const QLatin1String banner("ffmpeg version");
    const qsizetype begin = aText.indexOf(banner);
    if (begin < 0)
        return {};
    const qsizetype copyright = aText.indexOf(QLatin1String("Copyright"), begin + 15);
    if (copyright < 0)
        return {};
    return aText.mid(begin, copyright - begin);
}

std::int32_t FFMpegMajorVersion(const QString& aVersionText)
{
    std::int32_t major = 0;
    // Index 15 is the first character after "ffmpeg version" and its blank: "ffmpeg version 6.1"
    // gives 6, and a version starting with a letter gives 0. Stopping before index 24 allows nine
    // digits, which fit 32 bits.
    for (qsizetype i = 15; i < aVersionText.size() && i < 24; ++i) {
        const char16_t c = aVersionText.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        major = major * 10 + (c - u'0');
    }
    return major;
}

} // namespace yuf
