#pragma once
// The two outside video programs that run beside the server on the same computer: the
// dome-control program (the video server, reached through the video-server client) and the video
// capture program (steered only through files in the video folder). TyufVideoPrograms writes
// their settings files and starts them; the recording-file helpers find what the dome-control
// program records.
//
// Programs are started from an argument list, never through a shell, and only when no process of
// the current user runs that very file. The dome-control settings file holds the cameras'
// passwords: it is replaced atomically and readable by its owner only.

#include "shared/types/Records.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace yuf {

class TyufServerConfig;

inline const QString cRaduZidivirProgram = QStringLiteral("RaduZidivir.exe");
inline const QString cRaduZidivirSettingsFile = QStringLiteral("settings.ini");
inline const QString cYufVideoProgram = QStringLiteral("yufVideo.exe");
inline const QString cYufVideoIni = QStringLiteral("yufvideo.ini");

// Whether a process of the current user runs that program file: as its executable, or as the
// script its interpreter was started with.
bool ProgramFileRuns(const QString& aProgramFile);

// Writes the dome-control program's settings for the cameras in use (the entries of the main
// window's camera list, in order). Nothing is written without a camera; false with the reason
// in *anError when nothing was written.
bool CreateRaduZidivirSettings(const QString& aFile, const TyufServerConfig& aConfig,
                               const TyufArrayOfCamSetting& aCameras, QString* anError = nullptr);

class TyufVideoPrograms {
public:
    using Log = std::function<void(const QString&)>;
    TyufVideoPrograms(const TyufServerConfig& aConfig, Log aLog);

    // Starts the dome-control program with the settings of that name ("<name>.ini" in the ini
    // folder, written when missing and copied over "settings.ini"); an empty name uses the file
    // it was started with last ("settings.ini" at first). A running program is left alone.
    // Answers whether it was started.
    bool StartVideoServer(const QString& aSettingsName, const TyufArrayOfCamSetting& aCameras);
    // Starts the capture program (its stop and "on" markers removed first) or, when it runs and
    // aReload is set, asks it to reload its settings ("video.reload"). Answers whether it was
    // started.
    bool StartYufVideo(bool aReload);
    // Stores the capture program's first device and number of digitisers; answers whether either
    // changed. A missing "Quality To Use" is written as 8, which is no change.
    bool ConfigYufVideo(std::int32_t aFirstDevice, std::int32_t aDigitizers);
    // The settings file the dome-control program was last started with.
    const QString& RaduzidivirSettingFile() const { return FRaduzidivirSettingFile; }

private:
    const TyufServerConfig& FConfig;
    Log FLog;
    QString FRaduzidivirSettingFile;
};

// ---- the dome-control program's recordings ---------------------------------------------------
// The file-name pattern of a recording started at aStart: "yyyymmdd hhnn*dome?.*".
QString DomeRecordingPattern(const QDateTime& aStart);

struct TyufDomeRecordingFile {
    QString FileName;            // without folder
    std::int32_t CameraIndex = -1; // the digit after "dome", minus one
    std::int64_t Size = -1;
};
// The recordings of that start in the video folder (normal files; ".asx" and names without
// "dome" left out), by name.
std::vector<TyufDomeRecordingFile> FindDomeRecordingFiles(const QString& aVideoDir, const QDateTime& aStart);

} // namespace yuf
