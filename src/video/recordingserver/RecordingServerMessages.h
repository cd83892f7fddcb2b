#pragma once
// The XML documents exchanged with the outside recording server and the element classes they are
// made of. Commands go out as "Command" documents (framed by the client: int32 little-endian total
// length + UTF-8 text); answers come back as a root element with "Type", optional "Succeeded" and
// "Recorder" children (or "Version", "RecorderCount", log lines).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace yuf {

class TyufCameraSetting;

enum class TyufCommandType {
    Start, Stop, GetLog, GetLogDetail, ClearLog, GetVersion, SetLogLevel, MountDrives, GetRecorderByIP,
    GetRecorderByGUID, GetRecorderCount, GetRecordingStatus, VideoEdit
};
enum class TyufCameraManufacturerType { Bosch, Axis, IDS };
enum class TyufRecordingType { AutoDome, VlcVideo, IDSuEye, ffmpeg };
enum class TyufRTSPProtocolType { UDP, TCP, UDPMulticast, HTTP, Default };
enum class TyufMuxerType { mpeg1, ts, ps, mp4, avi, asf, ogg };
enum class TyufAudioCodecType { mpga, mp3, mp4a, a52, vorb, spx, flac };
enum class TyufResolutionType { R1920x1080, R1600x900, R1366x768, R1280x720, R720x480 };
enum class TyufDriveMountType { UNC, Drive };
enum class TyufVideoCodecType {
    mp1v, mp2v, mp4v, SVQ1, SVQ3, DVDv, WMV1, WMV2, WMV3, DVSD, MJPG, H263, h264, theo, IV20, IV40, RV10, cvid,
    VP31, FLV1, CYUV, HFYU, MSVC, MRLE, AASC, FLIC, QPEG, VP8
};

// Names on the wire, and the value of a name (none for an unknown one; exact letter case).
QString CommandTypeName(TyufCommandType aType);
std::optional<TyufCommandType> CommandTypeByName(const QString& aName);

enum class TyufLogLevelType { None, Error, Warning, Info, Comment }; // of SetLogLevel, which no caller sends

// The wire name of an element enumeration's value, and the value a name stands for, without
// regard to letter case (the camera settings store "Autodome", "FFMpeg" and "H264" for AutoDome,
// ffmpeg and h264); none for a name that is no value. Each enumeration has one table of names,
// which the name properties and the look-up of camera settings share. For TyufCameraManufacturerType,
// TyufRecordingType, TyufRTSPProtocolType, TyufMuxerType, TyufAudioCodecType, TyufResolutionType,
// TyufDriveMountType, TyufLogLevelType and TyufVideoCodecType.
template <class E>
QString RecordingServerTypeName(E aValue);
template <class E>
std::optional<E> RecordingServerTypeByName(QStringView aName);

// A folder as the server expects it: ending with its path delimiter ("\" unless the path already
// uses "/" only); empty becomes a single "\".
QString RecordingServerFolder(const QString& aPath);

// One camera for the server to record.
class TyufCameraObject {
public:
    // Filled from a camera setting; texts that name no value keep the default. aVideoDir is the
    // configured video folder.
    static TyufCameraObject FromSetting(const TyufCameraSetting& aSetting, const QString& aVideoDir);

    std::int32_t ID = 0;
    QString IP = QStringLiteral("127.0.0.1");
    std::int32_t IDSIndex = 0;
    TyufRecordingType RecordingType = TyufRecordingType::ffmpeg;
    QString Filename;
    QString Username;
    QString Password;
    std::int32_t StreamIndex = 1;
    std::int32_t Line = 1;
    bool BoschPTZEnabled = false;
    bool IDSUndistortEnabled = false;
    std::int32_t IDSFPS = 30;
    std::int32_t IDSExposureTime = -1;
    std::int32_t RecordingServerID = -1;
    TyufCameraManufacturerType Manufacturer = TyufCameraManufacturerType::Bosch;
    bool Record = true;
    bool Show = false;
    bool IsRecording = false;
    std::int32_t RecordingIndex = 0;
    std::int32_t RecorderID = 0;
    bool EnableAudio = false;
    QString Name;
    TyufMuxerType Muxer = TyufMuxerType::mp4;
    bool EnableTranscoding = false;
    TyufVideoCodecType VideoCodec = TyufVideoCodecType::h264;
    TyufAudioCodecType AudioCodec = TyufAudioCodecType::mp3;
    std::int32_t Bitrate = 3500;
    TyufResolutionType Resolution = TyufResolutionType::R1280x720;
    std::int32_t FPS = 30;
    std::int32_t TimeoutInMS = 18000000;
    bool FragmentedHeader = false;
    std::int32_t MinFragDuration = -1;
    TyufRTSPProtocolType RTSPProtocol = TyufRTSPProtocolType::TCP;
    std::int32_t ConnectionTimeout = 2000000;

    const QString& RecordingPath() const { return FRecordingPath; }
    // Stored with a trailing delimiter (see RecordingServerFolder).
    void SetRecordingPath(const QString& aPath) { FRecordingPath = RecordingServerFolder(aPath); }
    // The "Filename" element: folder + name, or the name alone without a folder.
    QString FullFilename() const;

    // The enumeration fields by name. A setter answers false and keeps the value for a name that
    // is no value; letter case does not count. The resolution's name leaves out the leading "R"
    // ("1280x720").
    QString RecordingTypeName() const;
    bool SetRecordingTypeName(QStringView aName);
    QString ManufacturerTypeName() const;
    bool SetManufacturerTypeName(QStringView aName);
    QString RTSPProtocolTypeName() const;
    bool SetRTSPProtocolTypeName(QStringView aName);
    QString VideoCodecTypeName() const;
    bool SetVideoCodecTypeName(QStringView aName);
    QString AudioCodecTypeName() const;
    bool SetAudioCodecTypeName(QStringView aName);
    QString MuxerTypeName() const;
    bool SetMuxerTypeName(QStringView aName);
    QString ResolutionTypeName() const;
    bool SetResolutionTypeName(QStringView aName);

    // The "Camera" element with one child element per field (RecorderID is not sent).
    void ToXmlNode(QXmlStreamWriter& w) const;
    // Reads the element whose start tag the reader stands on, up to its end tag: each known child
    // element that is present sets its field ("RecordingPath" too), others are skipped. A boolean
    // is true only for the text "true"; an enumeration name that is no value keeps the field.
    // Raises std::runtime_error for a number that does not read or XML that is not well-formed.
    void FromXmlNode(QXmlStreamReader& r);

private:
    QString FRecordingPath;
};

// One network drive for the server to mount.
struct TyufDriveMountObject {
    std::int32_t ID = 0;
    QString Path;
    QString Domain;
    QString Username;
    QString Password;
    QChar DriveLetter = QLatin1Char('S');
    std::int32_t RecordingServerID = 0;
    TyufDriveMountType DriveMountType = TyufDriveMountType::UNC;

    // The "DriveMount" element with one child element per field.
    void ToXmlNode(QXmlStreamWriter& w) const;
    // As TyufCameraObject::FromXmlNode; "DriveLetter" takes the text's first character.
    void FromXmlNode(QXmlStreamReader& r);
};

// One recorder for the server to stop. The server's side also reads the file, duration and start
// delay of the recorder.
struct TyufStopRecordingEntryObject {
    std::int32_t RecorderID = 0;
    std::int32_t CameraID = 0;
    QString Filename;
    std::int32_t DurationInMS = 0;
    std::int32_t StartDelayInMS = 0;

    // The "Recorder" element of a Stop command: attributes "RecorderID" and "CameraID".
    void ToXmlNode(QXmlStreamWriter& w) const;
    // Reads the attributes "RecorderID", "CameraID", "StartDelay", "FileName" and "Duration" that
    // are present and skips the element's content; errors as TyufCameraObject::FromXmlNode.
    void FromXmlNode(QXmlStreamReader& r);
};

// The server itself as its side describes it: element "RecordingServer".
struct TyufRecordingServerEntry {
    std::int32_t ID = 0;
    QString IP;
    std::int32_t Port = 0;

    // Child elements "ID", "IP" and "Port".
    void ToXmlNode(QXmlStreamWriter& w) const;
    // As TyufCameraObject::FromXmlNode.
    void FromXmlNode(QXmlStreamReader& r);
};

// One recorder as the server reports it.
struct TyufRecorderEntryObject {
    QString SenderIP;
    QString CameraIP;
    std::int32_t CameraID = 0;
    std::int32_t RecorderID = 0;
    std::int32_t TimeRemaining = 0;
    bool IsRecording = false;
    std::int32_t Frame = 0;
    std::int32_t FPS = 0;
    std::int64_t Size = 0;
    std::int32_t Bitrate = 0;
    QString Filename;
    std::int32_t StartDelay = 0;
    std::int32_t Duration = 0;

    // "File: … | ID: … | IP: … | Frames: … | FPS: … | Size: … KB | Bitrate: … KB/s", the sizes
    // with the system's decimal separator and without digit grouping.
    QString GetStatusMessage() const;

    // The "Recorder" element as the server's side writes it for itself: the fields from SenderIP
    // to StartDelay as child elements ("FileName" for Filename), not as attributes.
    void ToXmlNode(QXmlStreamWriter& w) const;
    // Reads the attributes that are present, as an answer carries them, then the child elements
    // of the same names that are present; otherwise as TyufCameraObject::FromXmlNode.
    void FromXmlNode(QXmlStreamReader& r);
};

class TyufRecorderEntries : public std::vector<TyufRecorderEntryObject> {
public:
    using std::vector<TyufRecorderEntryObject>::vector;
};

struct TyufCutFileEntry {
    QString Filename;
    QString DestinationFile;
    std::int32_t StartTimeInMS = 0;
    std::int32_t EndTimeInMS = 0;
};

// The editing jobs of the next VideoEdit command: cuts, then one join of the concat files and the
// cut pieces into DestinationFile, then one deletion of the delete files (and, with
// DeleteTempFiles, of each cut's source and piece).
class TyufJobEntryObject {
public:
    // A cut of aSource into the temporary folder as "<name>_<n><extension>", n counting this
    // list's cuts from 1.
    void AddCutFile(const QString& aTempDir, const QString& aSource, std::int32_t aStartMS, std::int32_t anEndMS);
    // A file joined before the cut pieces.
    void AddConcatFile(const QString& aFile) { FConcat << aFile; }
    // A file deleted before the cut files.
    void AddDeleteFile(const QString& aFile) { FDelete << aFile; }
    // Empties the cuts, the concat and the delete files (the destination and the deletion switch
    // stay).
    void Clear()
    {
        FCuts.clear();
        FConcat.clear();
        FDelete.clear();
    }
    const std::vector<TyufCutFileEntry>& Cuts() const { return FCuts; }
    const QStringList& ConcatFiles() const { return FConcat; }
    const QStringList& DeleteFiles() const { return FDelete; }

    // The "Job" elements: one "Cut" per cut, then "Concat" and "Delete" (both also when empty).
    void ToXML(QXmlStreamWriter& w) const;

    QString DestinationFile;
    bool DeleteTempFiles = true;

private:
    std::vector<TyufCutFileEntry> FCuts;
    QStringList FConcat;
    QStringList FDelete;
};

// What a command carries; the lists are read, never changed.
struct TyufCommandContent {
    const std::vector<TyufDriveMountObject>* DriveMounts = nullptr;
    const std::vector<TyufCameraObject>* Cameras = nullptr;
    const std::vector<TyufStopRecordingEntryObject>* StopEntries = nullptr;
    const TyufJobEntryObject* Jobs = nullptr;
};

// The command document as UTF-8 text (declaration, indented). aTimeStamp: ms since local midnight.
QByteArray BuildCommandDocument(TyufCommandType aType, const QString& aSenderGUID, std::int32_t aTimeStamp,
                                const TyufCommandContent& aContent);

// A document with the text of every "Password" element replaced by "***" (for log lines).
QByteArray MaskPasswords(const QByteArray& aDocument);

// One answer read from the server.
struct TyufRecordingServerAnswer {
    std::optional<TyufCommandType> Type; // none: a type name this system does not know
    bool Succeeded = true;
    TyufRecorderEntries Recorders;
    QString Version;
    std::int32_t RecorderCount = 0;
    QStringList Lines;
};

// Reads an answer. Raises std::runtime_error (with the reason) for text that is not well-formed
// XML, holds a document type declaration, has an unreadable "Succeeded" or number, or lacks the
// element its type needs.
TyufRecordingServerAnswer ParseAnswerDocument(const QByteArray& aDocument);

} // namespace yuf
