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

private:
    QString FRecordingPath;
};

struct TyufDriveMountObject {
    std::int32_t ID = 0;
    QString Path;
    QString Domain;
    QString Username;
    QString Password;
    QChar DriveLetter = QLatin1Char('S');
    std::int32_t RecordingServerID = 0;
    TyufDriveMountType DriveMountType = TyufDriveMountType::UNC;
};

struct TyufStopRecordingEntryObject {
    std::int32_t RecorderID = 0;
    std::int32_t CameraID = 0;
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

    // "File: … | ID: … | IP: … | Frames: … | FPS: … | Size: … KB | Bitrate: … KB/s".
    QString GetStatusMessage() const;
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

// The editing jobs of the next VideoEdit command.
class TyufJobEntryObject {
public:
    // A cut of aSource into the temporary folder as "<name>_<n><extension>", n counting this
    // list's cuts from 1.
    void AddCutFile(const QString& aTempDir, const QString& aSource, std::int32_t aStartMS, std::int32_t anEndMS);
    // Empties the cuts (the destination and the deletion switch stay).
    void Clear() { FCuts.clear(); }
    bool Empty() const { return FCuts.empty(); }
    const std::vector<TyufCutFileEntry>& Cuts() const { return FCuts; }

    QString DestinationFile;
    bool DeleteTempFiles = true;

private:
    std::vector<TyufCutFileEntry> FCuts;
    friend class TyufCommandWriter;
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
