#include "video/recordingserver/RecordingServerMessages.h"

#include "shared/camera/CameraSettings.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <stdexcept>

namespace yuf {

namespace {

template <std::size_t N>
using Names = std::array<const char*, N>;

constexpr Names<13> cCommandNames{"Start", "Stop", "GetLog", "GetLogDetail", "ClearLog", "GetVersion",
                                  "SetLogLevel", "MountDrives", "GetRecorderByIP", "GetRecorderByGUID",
                                  "GetRecorderCount", "GetRecordingStatus", "VideoEdit"};
constexpr Names<3> cManufacturerNames{"Bosch", "Axis", "IDS"};
constexpr Names<4> cRecordingTypeNames{"AutoDome", "VlcVideo", "IDSuEye", "ffmpeg"};
constexpr Names<5> cProtocolNames{"UDP", "TCP", "UDPMulticast", "HTTP", "Default"};
constexpr Names<7> cMuxerNames{"mpeg1", "ts", "ps", "mp4", "avi", "asf", "ogg"};
constexpr Names<7> cAudioCodecNames{"mpga", "mp3", "mp4a", "a52", "vorb", "spx", "flac"};
constexpr Names<5> cResolutionNames{"R1920x1080", "R1600x900", "R1366x768", "R1280x720", "R720x480"};
constexpr Names<2> cDriveMountNames{"UNC", "Drive"};
constexpr Names<28> cVideoCodecNames{"mp1v", "mp2v", "mp4v", "SVQ1", "SVQ3", "DVDv", "WMV1", "WMV2", "WMV3", "DVSD",
                                     "MJPG", "H263", "h264", "theo", "IV20", "IV40", "RV10", "cvid", "VP31", "FLV1",
                                     "CYUV", "HFYU", "MSVC", "MRLE", "AASC", "FLIC", "QPEG", "VP8"};

template <class E, std::size_t N>
QString nameOf(const Names<N>& names, E value)
{
    return QString::fromLatin1(names.at(static_cast<std::size_t>(value)));
}

// The value named by aName; aValue stays as it is when no name matches.
template <class E, std::size_t N>
void byName(const Names<N>& names, const QString& aName, E& aValue)
{
    for (std::size_t i = 0; i < N; ++i)
        if (aName == QLatin1String(names[i])) {
            aValue = static_cast<E>(i);
            return;
        }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void writeCamera(QXmlStreamWriter& w, const TyufCameraObject& c)
{
    w.writeStartElement(QStringLiteral("Camera"));
    auto el = [&w](const char* name, const QString& text) { w.writeTextElement(QLatin1String(name), text); };
    auto num = [&el](const char* name, std::int64_t v) { el(name, QString::number(v)); };
    num("ID", c.ID);
    el("Manufacturer", nameOf(cManufacturerNames, c.Manufacturer));
    el("Type", nameOf(cRecordingTypeNames, c.RecordingType));
    el("IP", c.IP);
    num("IDSIndex", c.IDSIndex);
    el("Filename", c.FullFilename());
    el("Username", c.Username);
    el("Password", c.Password);
    num("StreamIndex", c.StreamIndex);
    num("Line", c.Line);
    num("IDSFPS", c.IDSFPS);
    num("IDSExposureTime", c.IDSExposureTime);
    el("IDSUndistortEnabled", boolText(c.IDSUndistortEnabled));
    el("EnableAudio", boolText(c.EnableAudio));
    el("Muxer", nameOf(cMuxerNames, c.Muxer));
    el("BoschPTZEnabled", boolText(c.BoschPTZEnabled));
    num("RecordingServerID", c.RecordingServerID);
    el("BoschPTZEnabled", boolText(c.BoschPTZEnabled));
    el("Record", boolText(c.Record));
    el("Show", boolText(c.Show));
    el("IsRecording", boolText(c.IsRecording));
    num("RecordingIndex", c.RecordingIndex);
    el("Name", c.Name);
    el("EnableTranscoding", boolText(c.EnableTranscoding));
    el("VideoCodec", nameOf(cVideoCodecNames, c.VideoCodec));
    el("AudioCodec", nameOf(cAudioCodecNames, c.AudioCodec));
    num("Bitrate", c.Bitrate);
    el("Resolution", nameOf(cResolutionNames, c.Resolution).mid(1));
    num("FPS", c.FPS);
    num("TimeoutInMS", c.TimeoutInMS);
    el("FragmentedHeader", boolText(c.FragmentedHeader));
    num("MinFragDuration", c.MinFragDuration);
    el("RTSPProtocol", nameOf(cProtocolNames, c.RTSPProtocol));
    num("ConnectionTimeout", c.ConnectionTimeout);
    w.writeEndElement();
}

void writeDriveMount(QXmlStreamWriter& w, const TyufDriveMountObject& d)
{
    w.writeStartElement(QStringLiteral("DriveMount"));
    w.writeTextElement(QStringLiteral("ID"), QString::number(d.ID));
    w.writeTextElement(QStringLiteral("Path"), d.Path);
    w.writeTextElement(QStringLiteral("Domain"), d.Domain);
    w.writeTextElement(QStringLiteral("Username"), d.Username);
    w.writeTextElement(QStringLiteral("Password"), d.Password);
    w.writeTextElement(QStringLiteral("DriveLetter"), QString(d.DriveLetter));
    w.writeTextElement(QStringLiteral("RecordingServerID"), QString::number(d.RecordingServerID));
    w.writeTextElement(QStringLiteral("Type"), nameOf(cDriveMountNames, d.DriveMountType));
    w.writeEndElement();
}

void writeJobs(QXmlStreamWriter& w, const TyufJobEntryObject& jobs)
{
    QStringList concat;
    QStringList remove;
    for (const TyufCutFileEntry& cut : jobs.Cuts()) {
        w.writeStartElement(QStringLiteral("Job"));
        w.writeAttribute(QStringLiteral("Type"), QStringLiteral("Cut"));
        w.writeAttribute(QStringLiteral("SourceFile"), cut.Filename);
        w.writeAttribute(QStringLiteral("DestinationFile"), cut.DestinationFile);
        w.writeAttribute(QStringLiteral("StartTimeInMS"), QString::number(cut.StartTimeInMS));
        w.writeAttribute(QStringLiteral("EndTimeInMS"), QString::number(cut.EndTimeInMS));
        w.writeEndElement();
        concat << cut.DestinationFile;
        if (jobs.DeleteTempFiles)
            remove << cut.Filename << cut.DestinationFile;
    }
    auto list = [&w](const QString& type, const QString* destination, const QStringList& files) {
        w.writeStartElement(QStringLiteral("Job"));
        w.writeAttribute(QStringLiteral("Type"), type);
        if (destination)
            w.writeAttribute(QStringLiteral("DestinationFile"), *destination);
        for (const QString& f : files)
            w.writeTextElement(QStringLiteral("SourceFile"), f);
        w.writeEndElement();
    };
    list(QStringLiteral("Concat"), &jobs.DestinationFile, concat);
    list(QStringLiteral("Delete"), nullptr, remove);
}

[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(why.toStdString());
}

std::int64_t number(const QStringView text, const char* what)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("%1 is not a number: \"%2\"").arg(QLatin1String(what), text.left(40)));
    return v;
}

std::int32_t number32(const QStringView text, const char* what)
{
    const std::int64_t v = number(text, what);
    if (v < INT32_MIN || v > INT32_MAX)
        fail(QStringLiteral("%1 is out of range: %2").arg(QLatin1String(what)).arg(v));
    return static_cast<std::int32_t>(v);
}

bool succeededText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return number(t, "Succeeded") != 0;
}

TyufRecorderEntryObject readRecorder(const QXmlStreamAttributes& a)
{
    TyufRecorderEntryObject r;
    auto text = [&a](const char* name, QString& field) {
        if (a.hasAttribute(QLatin1String(name)))
            field = a.value(QLatin1String(name)).toString();
    };
    auto int32 = [&a](const char* name, std::int32_t& field) {
        if (a.hasAttribute(QLatin1String(name)))
            field = number32(a.value(QLatin1String(name)), name);
    };
    text("SenderIP", r.SenderIP);
    text("CameraIP", r.CameraIP);
    int32("CameraID", r.CameraID);
    int32("RecorderID", r.RecorderID);
    int32("TimeRemaining", r.TimeRemaining);
    r.IsRecording = a.value(QLatin1String("IsRecording")) == QLatin1String("true");
    int32("Frame", r.Frame);
    int32("FPS", r.FPS);
    if (a.hasAttribute(QLatin1String("Size")))
        r.Size = number(a.value(QLatin1String("Size")), "Size");
    int32("Bitrate", r.Bitrate);
    text("FileName", r.Filename);
    int32("StartDelay", r.StartDelay);
    int32("Duration", r.Duration);
    return r;
}

} // namespace

QString CommandTypeName(TyufCommandType aType)
{
    return nameOf(cCommandNames, aType);
}

std::optional<TyufCommandType> CommandTypeByName(const QString& aName)
{
    for (std::size_t i = 0; i < cCommandNames.size(); ++i)
        if (aName == QLatin1String(cCommandNames[i]))
            return static_cast<TyufCommandType>(i);
    return std::nullopt;
}

QString RecordingServerFolder(const QString& aPath)
{
    if (aPath.endsWith(QLatin1Char('\\')) || aPath.endsWith(QLatin1Char('/')))
        return aPath;
    const bool slashes = aPath.contains(QLatin1Char('/')) && !aPath.contains(QLatin1Char('\\'));
    return aPath + (slashes ? QLatin1Char('/') : QLatin1Char('\\'));
}

TyufCameraObject TyufCameraObject::FromSetting(const TyufCameraSetting& s, const QString& aVideoDir)
{
    TyufCameraObject c;
    c.IP = s.IPAddress();
    c.ID = s.CameraIndex();
    byName(cManufacturerNames, s.Manufacturer(), c.Manufacturer);
    byName(cRecordingTypeNames, s.RecordingType(), c.RecordingType);
    byName(cMuxerNames, s.Muxer(), c.Muxer);
    c.Username = s.RTSPUsername();
    c.Password = s.RTSPPassword();
    c.StreamIndex = s.StreamIndex();
    c.EnableAudio = s.EnableAudio();
    c.EnableTranscoding = s.VLCEnableTranscoding();
    byName(cProtocolNames, s.FFMpegTransport(), c.RTSPProtocol);
    c.ConnectionTimeout = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t(s.FFMpegTimeoutMS()) * 1000, INT32_MIN, INT32_MAX));
    byName(cVideoCodecNames, s.VLCTranscodeVideoCodec(), c.VideoCodec);
    byName(cAudioCodecNames, s.VLCTranscodeAudioCodec(), c.AudioCodec);
    c.Bitrate = s.VLCTranscodeBitrate();
    byName(cResolutionNames, QLatin1Char('R') + s.VLCTranscodeResolution(), c.Resolution);
    c.FPS = s.VLCTranscodeFPS();
    c.Line = s.LineIndex();
    c.Name = QStringLiteral("Dome%1").arg(int(s.CameraIndex()) + 1);
    c.SetRecordingPath(aVideoDir);
    return c;
}

QString TyufCameraObject::FullFilename() const
{
    return FRecordingPath.isEmpty() ? Filename : RecordingServerFolder(FRecordingPath) + Filename;
}

QString TyufRecorderEntryObject::GetStatusMessage() const
{
    const QLocale locale;
    auto kb = [&locale](double v) { return locale.toString(v / 1024.0, 'g', 15); };
    return QStringLiteral("File: %1 | ID: %2 | IP: %3 | Frames: %4 | FPS: %5 | Size: %6 KB | Bitrate: %7 KB/s")
        .arg(Filename)
        .arg(CameraID)
        .arg(CameraIP)
        .arg(Frame)
        .arg(FPS)
        .arg(kb(double(Size)), kb(double(Bitrate)));
}

void TyufJobEntryObject::AddCutFile(const QString& aTempDir, const QString& aSource, std::int32_t aStartMS,
                                    std::int32_t anEndMS)
{
    // The source may be a path of the server's system: take the name after either delimiter.
    const QString name = aSource.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    TyufCutFileEntry cut;
    cut.Filename = aSource;
    cut.DestinationFile = RecordingServerFolder(aTempDir) + base + QLatin1Char('_')
                          + QString::number(FCuts.size() + 1) + ext;
    cut.StartTimeInMS = aStartMS;
    cut.EndTimeInMS = anEndMS;
    FCuts.push_back(cut);
}

QByteArray BuildCommandDocument(TyufCommandType aType, const QString& aSenderGUID, std::int32_t aTimeStamp,
                                const TyufCommandContent& aContent)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QXmlStreamWriter w(&out); // appends to the declaration
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("Command"));
    w.writeAttribute(QStringLiteral("Type"), CommandTypeName(aType));
    w.writeAttribute(QStringLiteral("SenderGUID"), aSenderGUID);
    w.writeAttribute(QStringLiteral("TimeStamp"), QString::number(aTimeStamp));
    switch (aType) {
    case TyufCommandType::Start:
    case TyufCommandType::MountDrives:
        if (aContent.DriveMounts)
            for (const auto& d : *aContent.DriveMounts)
                writeDriveMount(w, d);
        if (aType == TyufCommandType::Start && aContent.Cameras)
            for (const auto& c : *aContent.Cameras)
                writeCamera(w, c);
        break;
    case TyufCommandType::Stop:
        if (aContent.StopEntries)
            for (const auto& s : *aContent.StopEntries) {
                w.writeStartElement(QStringLiteral("Recorder"));
                w.writeAttribute(QStringLiteral("RecorderID"), QString::number(s.RecorderID));
                w.writeAttribute(QStringLiteral("CameraID"), QString::number(s.CameraID));
                w.writeEndElement();
            }
        break;
    case TyufCommandType::VideoEdit:
        if (aContent.Jobs)
            writeJobs(w, *aContent.Jobs);
        break;
    default:
        break;
    }
    w.writeEndElement();
    out.append(QLatin1Char('\n'));
    return out.toUtf8();
}

QByteArray MaskPasswords(const QByteArray& aDocument)
{
    static const QRegularExpression password(QStringLiteral("(<Password>)[^<]*(</Password>)"));
    return QString::fromUtf8(aDocument).replace(password, QStringLiteral("\\1***\\2")).toUtf8();
}

TyufRecordingServerAnswer ParseAnswerDocument(const QByteArray& aDocument)
{
    TyufRecordingServerAnswer answer;
    QXmlStreamReader r(aDocument);
    int depth = 0;
    bool rootSeen = false;
    bool hasVersion = false;
    bool hasCount = false;
    QString childName;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::DTD)
            fail(QStringLiteral("document type declarations are not accepted"));
        if (token == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("entity references are not accepted"));
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                rootSeen = true;
                const auto a = r.attributes();
                answer.Type = CommandTypeByName(a.value(QLatin1String("Type")).toString());
                if (a.hasAttribute(QLatin1String("Succeeded")))
                    answer.Succeeded = succeededText(a.value(QLatin1String("Succeeded")).toString());
            } else if (depth == 2) {
                childName = r.name().toString();
                if (childName == QLatin1String("Recorder"))
                    answer.Recorders.push_back(readRecorder(r.attributes()));
                if (childName == QLatin1String("Version") || childName == QLatin1String("RecorderCount")
                    || answer.Type == TyufCommandType::GetLog) {
                    const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    --depth;
                    if (childName == QLatin1String("Version") && !hasVersion) {
                        answer.Version = text;
                        hasVersion = true;
                    } else if (childName == QLatin1String("RecorderCount") && !hasCount) {
                        answer.RecorderCount = number32(text, "RecorderCount");
                        hasCount = true;
                    }
                    if (answer.Type == TyufCommandType::GetLog)
                        answer.Lines << text;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (r.hasError())
        fail(QStringLiteral("XML error at line %1: %2").arg(r.lineNumber()).arg(r.errorString()));
    if (!rootSeen)
        fail(QStringLiteral("no root element"));
    if (answer.Type == TyufCommandType::GetVersion && !hasVersion)
        fail(QStringLiteral("a version answer without \"Version\""));
    if (answer.Type == TyufCommandType::GetRecorderCount && !hasCount)
        fail(QStringLiteral("a recorder-count answer without \"RecorderCount\""));
    return answer;
}

} // namespace yuf
