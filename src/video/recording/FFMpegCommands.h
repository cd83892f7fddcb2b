#pragma once
// ffmpeg as the camera recordings use it: the argument lists of a stream recording and of the copy
// of a transport-stream file into MP4, and the readers of ffmpeg's console output (progress
// lines, missed RTP packets, the version banner). Pure functions, no process here.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace yuf {

// One recording of a camera stream.
struct TyufFFMpegRecordJob {
    QString StreamAddress;     // the camera's stream (may hold its credentials)
    std::int32_t TimeoutMS = 0; // socket time-out of the input; 0 or below: ffmpeg's default
    QString Transport;         // the camera setting's transport protocol
    bool EnableAudio = false;
    QString Title;             // the "title" metadata
    QString Muxer;             // "ts": segmented output into one transport-stream file
    QString OutputFile;        // full path of the file ffmpeg writes
};

// The value of ffmpeg's "-rtsp_transport" for the camera setting's transport (letter case
// ignored): "TCP" tcp, "UDPMulticast" udp_multicast, "HTTP" http, "HTTPS" https; empty for
// "UDP" (ffmpeg's own choice), "Default", an empty and an unknown text. *aKnown tells whether the
// text was one of these.
QString FFMpegTransportOption(const QString& aTransport, bool* aKnown = nullptr);

// Whether the muxer writes the segmented playlist with one transport-stream file: exactly "ts".
bool FFMpegSegmentedMuxer(const QString& aMuxer);

// The name ffmpeg writes for a recording into aFileName: with the segmented muxer the name with
// the extension ".m3u8" (the transport stream beside it gets ".ts"), otherwise unchanged.
QString FFMpegRecordingFilename(const QString& aFileName, const QString& aMuxer);

// The name with its extension (the text after the last "." of the name part) replaced; appended
// when there is none.
QString ChangeFileExt(const QString& aFileName, const QString& anExtension);

// A file name without folder that stays inside its folder: not empty, no "/" or "\", not "." or
// "..", no control characters.
bool IsPlainFileName(const QString& aFileName);

// Arguments of a stream recording (after the program): input time-out in microseconds and
// transport, "-loglevel repeat -i <address>", stream copy (audio re-encoded to AAC when
// enabled), the title, the segmented-output options, the output file and "-y".
QStringList FFMpegRecordArguments(const TyufFFMpegRecordJob& aJob);

// Arguments of the copy of a finished transport-stream file into an MP4 file.
QStringList FFMpegRemuxArguments(const QString& aSource, const QString& aTarget);

// The command as one line for logs: arguments with blanks or quotes in double quotes, stream
// passwords masked ("rtsp://user:***@host").
QString FFMpegCommandText(const QString& aProgram, const QStringList& anArguments);

// ---- console output ---------------------------------------------------------------------------
// ffmpeg's progress lines hold "frame=" and "time=" followed by the stream time as
// hh:mm:ss.hh. The time of the last "time=" in the text in ms; none when it is not such a time
// (negative, "N/A", cut off).
std::optional<std::int32_t> FFMpegProgressTimeMS(const QString& aText);

// Packets counted in the text's "RTP: missed <n>" warnings (a warning without number counts 0).
std::int32_t FFMpegRTPMissed(const QString& aText);

// The version banner's text from "ffmpeg version" up to "Copyright" (which must begin at least
// 15 characters behind "ffmpeg version"); empty when the text holds none.
QString FFMpegVersionText(const QString& aText);

// The major version number at the 16th character of a version text ("ffmpeg version 5.1" -> 5,
// "ffmpeg version 10.0" -> 10); 0 when no digit stands there.
std::int32_t FFMpegMajorVersion(const QString& aVersionText);

// Versions up to this major number are reported as very old.
inline constexpr std::int32_t cFFMpegOldMajorVersion = 3;

} // namespace yuf
