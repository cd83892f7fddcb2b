#include "video/recordingserver/RecordingServerMessages.h"

#include "shared/camera/CameraSettings.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <functional>
#include <stdexcept>
#include <utility>

namespace yuf {

namespace {

template <std::size_t N>
using Names = std::array<const char*, N>;

constexpr Names<13> cCommandNames{"Start", "Stop", "GetLog", "GetLogDetail", "ClearLog", "GetVersion",
                                  "SetLogLevel", "MountDrives", "GetRecorderByIP", "GetRecorderByGUID",
                                  "GetRecorderCount", "GetRecordingStatus", "VideoEdit"};

// The names of each element enumeration, in the order of its values: the one table that writing,
// the name properties and the look-up of camera settings use.
template <class E>
struct TypeNames;
template <>
struct TypeNames<TyufCameraManufacturerType> {
    static constexpr auto names = std::to_array<const char*>({"Bosch", "Axis", "IDS"});
};
template <>
struct TypeNames<TyufRecordingType> {
    static constexpr auto names = std::to_array<const char*>({"AutoDome", "VlcVideo", "IDSuEye", "ffmpeg"});
};
template <>
struct TypeNames<TyufRTSPProtocolType> {
    static constexpr auto names = std::to_array<const char*>({"UDP", "TCP", "UDPMulticast", "HTTP", "Default"});
};
template <>
struct TypeNames<TyufMuxerType> {
    static constexpr auto names = std::to_array<const char*>({"mpeg1", "ts", "ps", "mp4", "avi", "asf", "ogg"});
};
template <>
struct TypeNames<TyufAudioCodecType> {
    static constexpr auto names = std::to_array<const char*>({"mpga", "mp3", "mp4a", "a52", "vorb", "spx", "flac"});
};
template <>
struct TypeNames<TyufResolutionType> {
    static constexpr auto names =
        std::to_array<const char*>({"R1920x1080", "R1600x900", "R1366x768", "R1280x720", "R720x480"});
};
template <>
struct TypeNames<TyufDriveMountType> {
    static constexpr auto names = std::to_array<const char*>({"UNC", "Drive"});
};
template <>
struct TypeNames<TyufLogLevelType> {
    static constexpr auto names = std::to_array<const char*>({"None", "Error", "Warning", "Info", "Comment"});
};
template <>
struct TypeNames<TyufVideoCodecType> {
    static constexpr auto names = std::to_array<const char*>(
        {"mp1v", "mp2v", "mp4v", "SVQ1", "SVQ3", "DVDv", "WMV1", "WMV2", "WMV3", "DVSD", "MJPG", "H263", "h264", "theo",
         "IV20", "IV40", "RV10", "cvid", "VP31", "FLV1", "CYUV", "HFYU", "MSVC", "MRLE", "AASC", "FLIC", "QPEG", "VP8"});
};

// Sets aValue to the value aName stands for; false (aValue kept) for a name that is no value.
template <class E>
bool setByName(QStringView aName, E& aValue)
{
    const std::optional<E> v = RecordingServerTypeByName<E>(aName);
    if (v)
        aValue = *v;
    return v.has_value();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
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

// The fields of one element by the names of its child elements or attributes; a name that is
// present sets its field, the others stay as they are.
class ElementFields {
public:
    using Setter = std::function<void(const QString&)>;

    void text(const char* aName, QString& aField)
    {
        add(aName, [&aField](const QString& v) { aField = v; });
    }
    void int32(const char* aName, std::int32_t& aField)
    {
        add(aName, [&aField, aName](const QString& v) { aField = number32(v, aName); });
    }
    void int64(const char* aName, std::int64_t& aField)
    {
        add(aName, [&aField, aName](const QString& v) { aField = number(v, aName); });
    }
    // Only the text "true" is true.
    void boolean(const char* aName, bool& aField)
    {
        add(aName, [&aField](const QString& v) { aField = v == QLatin1String("true"); });
    }
    // A name that is no value keeps the field.
    template <class E>
    void type(const char* aName, E& aField)
    {
        add(aName, [&aField](const QString& v) { setByName(v, aField); });
    }
    void add(const char* aName, Setter aSetter) { FFields.push_back({aName, std::move(aSetter)}); }

    void readAttributes(const QXmlStreamAttributes& a) const
    {
        for (const auto& [name, set] : FFields)
            if (a.hasAttribute(QLatin1String(name)))
                set(a.value(QLatin1String(name)).toString());
    }

    // The child elements of the element whose start tag r stands on, up to its end tag.
    void readChildren(QXmlStreamReader& r) const
    {
        if (!r.isStartElement())
            fail(QStringLiteral("no element to read"));
        const QString element = r.name().toString();
        while (r.readNextStartElement()) {
            const QString name = r.name().toString();
            const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
            if (r.hasError())
                break;
            for (const auto& [field, set] : FFields)
                if (name == QLatin1String(field))
                    set(value);
        }
        if (r.hasError())
            fail(QStringLiteral("element \"%1\": XML error at line %2: %3")
                     .arg(element)
                     .arg(r.lineNumber())
                     .arg(r.errorString()));
    }

private:
    std::vector<std::pair<const char*, Setter>> FFields;
};

void writeJobs(QXmlStreamWriter& w, const TyufJobEntryObject& jobs)
{
    QStringList concat = jobs.ConcatFiles();
    QStringList remove = jobs.DeleteFiles();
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

// The fields of a recorder entry, as attributes of an answer or child elements of its own element.
ElementFields recorderFields(TyufRecorderEntryObject& r)
{
    ElementFields f;
    f.text("SenderIP", r.SenderIP);
    f.text("CameraIP", r.CameraIP);
    f.int32("CameraID", r.CameraID);
    f.int32("RecorderID", r.RecorderID);
    f.int32("TimeRemaining", r.TimeRemaining);
    f.boolean("IsRecording", r.IsRecording);
    f.int32("Frame", r.Frame);
    f.int32("FPS", r.FPS);
    f.int64("Size", r.Size);
    f.int32("Bitrate", r.Bitrate);
    f.text("FileName", r.Filename);
    f.int32("StartDelay", r.StartDelay);
    f.int32("Duration", r.Duration);
    return f;
}

TyufRecorderEntryObject readRecorder(const QXmlStreamAttributes& a)
{
    TyufRecorderEntryObject r;
    recorderFields(r).readAttributes(a);
    return r;
}

} // namespace

template <class E>
QString RecordingServerTypeName(E aValue)
{
    return QString::fromLatin1(TypeNames<E>::names.at(static_cast<std::size_t>(aValue)));
}

template <class E>
std::optional<E> RecordingServerTypeByName(QStringView aName)
{
    const auto& names = TypeNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (aName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<E>(i);
    return std::nullopt;
}

#define YUF_TYPE_NAMES(E)                                                                                              \
    template QString RecordingServerTypeName<E>(E);                                                                    \
    template std::optional<E> RecordingServerTypeByName<E>(QStringView);
YUF_TYPE_NAMES(TyufCameraManufacturerType)
YUF_TYPE_NAMES(TyufRecordingType)
YUF_TYPE_NAMES(TyufRTSPProtocolType)
YUF_TYPE_NAMES(TyufMuxerType)
YUF_TYPE_NAMES(TyufAudioCodecType)
YUF_TYPE_NAMES(TyufResolutionType)
YUF_TYPE_NAMES(TyufDriveMountType)
YUF_TYPE_NAMES(TyufLogLevelType)
YUF_TYPE_NAMES(TyufVideoCodecType)
#undef YUF_TYPE_NAMES

QString CommandTypeName(TyufCommandType aType)
{
    return QString::fromLatin1(cCommandNames.at(static_cast<std::size_t>(aType)));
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
    c.SetManufacturerTypeName(s.Manufacturer());
    c.SetRecordingTypeName(s.RecordingType());
    c.SetMuxerTypeName(s.Muxer());
    c.Username = s.RTSPUsername();
    c.Password = s.RTSPPassword();
    c.StreamIndex = s.StreamIndex();
    c.EnableAudio = s.EnableAudio();
    c.EnableTranscoding = s.VLCEnableTranscoding();
    c.SetRTSPProtocolTypeName(s.FFMpegTransport());
    c.ConnectionTimeout = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t(s.FFMpegTimeoutMS()) * 1000, INT32_MIN, INT32_MAX));
    c.SetVideoCodecTypeName(s.VLCTranscodeVideoCodec());
    c.SetAudioCodecTypeName(s.VLCTranscodeAudioCodec());
    c.Bitrate = s.VLCTranscodeBitrate();
    c.SetResolutionTypeName(s.VLCTranscodeResolution());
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

QString TyufCameraObject::RecordingTypeName() const { return RecordingServerTypeName(RecordingType); }
bool TyufCameraObject::SetRecordingTypeName(QStringView aName) { return setByName(aName, RecordingType); }
QString TyufCameraObject::ManufacturerTypeName() const { return RecordingServerTypeName(Manufacturer); }
bool TyufCameraObject::SetManufacturerTypeName(QStringView aName) { return setByName(aName, Manufacturer); }
QString TyufCameraObject::RTSPProtocolTypeName() const { return RecordingServerTypeName(RTSPProtocol); }
bool TyufCameraObject::SetRTSPProtocolTypeName(QStringView aName) { return setByName(aName, RTSPProtocol); }
QString TyufCameraObject::VideoCodecTypeName() const { return RecordingServerTypeName(VideoCodec); }
bool TyufCameraObject::SetVideoCodecTypeName(QStringView aName) { return setByName(aName, VideoCodec); }
QString TyufCameraObject::AudioCodecTypeName() const { return RecordingServerTypeName(AudioCodec); }
bool TyufCameraObject::SetAudioCodecTypeName(QStringView aName) { return setByName(aName, AudioCodec); }
QString TyufCameraObject::MuxerTypeName() const { return RecordingServerTypeName(Muxer); }
bool TyufCameraObject::SetMuxerTypeName(QStringView aName) { return setByName(aName, Muxer); }
QString TyufCameraObject::ResolutionTypeName() const { return RecordingServerTypeName(Resolution).mid(1); }
bool TyufCameraObject::SetResolutionTypeName(QStringView aName)
{
    return setByName(QString(QLatin1Char('R') + aName.toString()), Resolution);
}

void TyufCameraObject::ToXmlNode(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("Camera"));
    auto el = [&w](const char* name, const QString& text) { w.writeTextElement(QLatin1String(name), text); };
    auto num = [&el](const char* name, std::int64_t v) { el(name, QString::number(v)); };
    num("ID", ID);
    el("Manufacturer", ManufacturerTypeName());
    el("Type", RecordingTypeName());
    el("IP", IP);
    num("IDSIndex", IDSIndex);
    el("Filename", FullFilename());
    el("Username", Username);
    el("Password", Password);
    num("StreamIndex", StreamIndex);
    num("Line", Line);
    num("IDSFPS", IDSFPS);
    num("IDSExposureTime", IDSExposureTime);
    el("IDSUndistortEnabled", boolText(IDSUndistortEnabled));
    el("EnableAudio", boolText(EnableAudio));
    el("Muxer", MuxerTypeName());
    el("BoschPTZEnabled", boolText(BoschPTZEnabled));
    num("RecordingServerID", RecordingServerID);
    el("BoschPTZEnabled", boolText(BoschPTZEnabled));
    el("Record", boolText(Record));
    el("Show", boolText(Show));
    el("IsRecording", boolText(IsRecording));
    num("RecordingIndex", RecordingIndex);
    el("Name", Name);
    el("EnableTranscoding", boolText(EnableTranscoding));
    el("VideoCodec", VideoCodecTypeName());
    el("AudioCodec", AudioCodecTypeName());
    num("Bitrate", Bitrate);
    el("Resolution", ResolutionTypeName());
    num("FPS", FPS);
    num("TimeoutInMS", TimeoutInMS);
    el("FragmentedHeader", boolText(FragmentedHeader));
    num("MinFragDuration", MinFragDuration);
    el("RTSPProtocol", RTSPProtocolTypeName());
    num("ConnectionTimeout", ConnectionTimeout);
    w.writeEndElement();
}

void TyufCameraObject::FromXmlNode(QXmlStreamReader& r)
{
    ElementFields f;
    f.int32("ID", ID);
    f.type("Manufacturer", Manufacturer);
    f.type("Type", RecordingType);
    f.text("IP", IP);
    f.int32("IDSIndex", IDSIndex);
    f.add("RecordingPath", [this](const QString& v) { SetRecordingPath(v); });
    f.text("Filename", Filename);
    f.text("Username", Username);
    f.text("Password", Password);
    f.int32("StreamIndex", StreamIndex);
    f.int32("Line", Line);
    f.int32("IDSFPS", IDSFPS);
    f.int32("IDSExposureTime", IDSExposureTime);
    f.boolean("IDSUndistortEnabled", IDSUndistortEnabled);
    f.boolean("EnableAudio", EnableAudio);
    f.type("Muxer", Muxer);
    f.boolean("BoschPTZEnabled", BoschPTZEnabled);
    f.int32("RecordingServerID", RecordingServerID);
    f.boolean("Record", Record);
    f.boolean("Show", Show);
    f.boolean("IsRecording", IsRecording);
    f.int32("RecordingIndex", RecordingIndex);
    f.text("Name", Name);
    f.boolean("EnableTranscoding", EnableTranscoding);
    f.type("VideoCodec", VideoCodec);
    f.type("AudioCodec", AudioCodec);
    f.int32("Bitrate", Bitrate);
    f.add("Resolution", [this](const QString& v) { SetResolutionTypeName(v); });
    f.int32("FPS", FPS);
    f.int32("TimeoutInMS", TimeoutInMS);
    f.boolean("FragmentedHeader", FragmentedHeader);
    f.int32("MinFragDuration", MinFragDuration);
    f.type("RTSPProtocol", RTSPProtocol);
    f.int32("ConnectionTimeout", ConnectionTimeout);
    f.readChildren(r);
}

void TyufDriveMountObject::ToXmlNode(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("DriveMount"));
    w.writeTextElement(QStringLiteral("ID"), QString::number(ID));
    w.writeTextElement(QStringLiteral("Path"), Path);
    w.writeTextElement(QStringLiteral("Domain"), Domain);
    w.writeTextElement(QStringLiteral("Username"), Username);
    w.writeTextElement(QStringLiteral("Password"), Password);
    w.writeTextElement(QStringLiteral("DriveLetter"), QString(DriveLetter));
    w.writeTextElement(QStringLiteral("RecordingServerID"), QString::number(RecordingServerID));
    w.writeTextElement(QStringLiteral("Type"), RecordingServerTypeName(DriveMountType));
    w.writeEndElement();
}

void TyufDriveMountObject::FromXmlNode(QXmlStreamReader& r)
{
    ElementFields f;
    f.int32("ID", ID);
    f.text("Path", Path);
    f.text("Domain", Domain);
    f.text("Username", Username);
    f.text("Password", Password);
    f.add("DriveLetter", [this](const QString& v) {
        if (!v.isEmpty())
            DriveLetter = v.front();
    });
    f.int32("RecordingServerID", RecordingServerID);
    f.type("Type", DriveMountType);
    f.readChildren(r);
}

void TyufStopRecordingEntryObject::ToXmlNode(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("Recorder"));
    w.writeAttribute(QStringLiteral("RecorderID"), QString::number(RecorderID));
    w.writeAttribute(QStringLiteral("CameraID"), QString::number(CameraID));
    w.writeEndElement();
}

void TyufStopRecordingEntryObject::FromXmlNode(QXmlStreamReader& r)
{
    ElementFields f;
    f.int32("RecorderID", RecorderID);
    f.int32("CameraID", CameraID);
    f.int32("StartDelay", StartDelayInMS);
    f.text("FileName", Filename);
    f.int32("Duration", DurationInMS);
    if (!r.isStartElement())
        fail(QStringLiteral("no element to read"));
    f.readAttributes(r.attributes());
    ElementFields{}.readChildren(r);
}

void TyufRecordingServerEntry::ToXmlNode(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("RecordingServer"));
    w.writeTextElement(QStringLiteral("ID"), QString::number(ID));
    w.writeTextElement(QStringLiteral("IP"), IP);
    w.writeTextElement(QStringLiteral("Port"), QString::number(Port));
    w.writeEndElement();
}

void TyufRecordingServerEntry::FromXmlNode(QXmlStreamReader& r)
{
    ElementFields f;
    f.int32("ID", ID);
    f.text("IP", IP);
    f.int32("Port", Port);
    f.readChildren(r);
}

void TyufRecorderEntryObject::ToXmlNode(QXmlStreamWriter& w) const
{
    w.writeStartElement(QStringLiteral("Recorder"));
    w.writeTextElement(QStringLiteral("SenderIP"), SenderIP);
    w.writeTextElement(QStringLiteral("CameraIP"), CameraIP);
    w.writeTextElement(QStringLiteral("CameraID"), QString::number(CameraID));
    w.writeTextElement(QStringLiteral("RecorderID"), QString::number(RecorderID));
    w.writeTextElement(QStringLiteral("TimeRemaining"), QString::number(TimeRemaining));
    w.writeTextElement(QStringLiteral("IsRecording"), boolText(IsRecording));
    w.writeTextElement(QStringLiteral("Frame"), QString::number(Frame));
    w.writeTextElement(QStringLiteral("FPS"), QString::number(FPS));
    w.writeTextElement(QStringLiteral("Size"), QString::number(Size));
    w.writeTextElement(QStringLiteral("Bitrate"), QString::number(Bitrate));
    w.writeTextElement(QStringLiteral("FileName"), Filename);
    w.writeTextElement(QStringLiteral("StartDelay"), QString::number(StartDelay));
    w.writeEndElement();
}

void TyufRecorderEntryObject::FromXmlNode(QXmlStreamReader& r)
{
    if (!r.isStartElement())
        fail(QStringLiteral("no element to read"));
    const ElementFields f = recorderFields(*this);
    f.readAttributes(r.attributes());
    f.readChildren(r);
}

QString TyufRecorderEntryObject::GetStatusMessage() const
{
    QLocale locale; // the system's decimal separator, without digit grouping
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    auto kb = [&locale](double v) { return locale.toString(v / 1024.0, 'g', 15); };
    return QStringLiteral("File: %1 | ID: %2 | IP: %3 | Frames: %4 | FPS: %5 | Size: %6 KB | Bitrate: %7 KB/s")
        .arg(Filename)
        .arg(CameraID)
        .arg(CameraIP)
        .arg(Frame)
        .arg(FPS)
        .arg(kb(double(Size)), kb(double(Bitrate)));
}

void TyufJobEntryObject::ToXML(QXmlStreamWriter& w) const
{
    writeJobs(w, *this);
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
                d.ToXmlNode(w);
        if (aType == TyufCommandType::Start && aContent.Cameras)
            for (const auto& c : *aContent.Cameras)
                c.ToXmlNode(w);
        break;
    case TyufCommandType::Stop:
        if (aContent.StopEntries)
            for (const auto& s : *aContent.StopEntries)
                s.ToXmlNode(w);
        break;
    case TyufCommandType::VideoEdit:
        if (aContent.Jobs)
            aContent.Jobs->ToXML(w);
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
