/*
 * Starts two external video programs as detached processes, writes the settings they read and
 * finds dome recordings by their start time. No process handle is kept, so ProgramFileRuns
 * searches the process table before each start and a second instance is not launched.
 * StartVideoServer puts its settings file in place first, through CreateRaduZidivirSettings when
 * there is none yet, and only then looks at the program. StartYufVideo talks to a running program
 * through marker files in the video directory. Failures go to the log or an error text and come
 * back as false, not as exceptions from the ini code.
 */
#include "server/controller/VideoPrograms.h"

#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/ini/IniFile.h"
#include "shared/system/FileUtils.h"
#include "shared/system/ProcessUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

namespace yuf {

namespace {

// Section of the file CreateRaduZidivirSettings writes; cYufVideoSettings below is the section
// ConfigYufVideo edits in a different ini file.
const QString cSettings = QStringLiteral("SETTINGS");
const QString cYufVideoSettings = QStringLiteral("Settings");
const QString cDigitizers = QStringLiteral("Number Digitizers To Use");
const QString cFirstDevice = QStringLiteral("Number of First Device");
const QString cQuality = QStringLiteral("Quality To Use");
constexpr int cDefaultQuality = 8;

// The first two elements of a process's command line (an interpreter names its script second).
QStringList commandHead(std::int64_t aPid)
{
    // The kernel separates the arguments with NUL and also ends the last one with it. "/opt/x\0"
    // therefore splits into "/opt/x" and an empty part, so callers must expect empty elements.
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(aPid));
    // The process may have ended since it was listed; an empty list then simply matches nothing.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList head;
    for (const QByteArray& part : f.read(8192).split('\0')) {
        if (head.size() == 2)
            break;
        head << QFile::decodeName(part);
    }
    return head;
}

// A started program that must not be waited for; false when it cannot be started.
bool startProgram(const QString& aProgram, const QStringList& anArguments)
{
    // The program's own directory becomes its working directory, and the detached process lives on
    // when this one ends.
    return QProcess::startDetached(aProgram, anArguments, QFileInfo(aProgram).absolutePath());
}

} // namespace

// Compares canonical paths, so a program started through a symbolic link is still recognised.
bool ProgramFileRuns(const QString& aProgramFile)
{
    const QString target = QFileInfo(aProgramFile).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; without this return an empty
    // exePath would count as a match.
    if (target.isEmpty())
        return false;
    const auto me = static_cast<std::uint32_t>(::getuid());
    for (const TyufProcessEntry& p : runningProcesses()) {
        // Instances run by other users do not count.
        if (p.uid != me)
            continue;
        if (p.exePath == target)
            return true;
        // For a script, exePath is the interpreter, so the script is found as the second element
        // of the command line.
        for (const QString& part : commandHead(p.pid))
            if (!part.isEmpty() && QFileInfo(part).canonicalFilePath() == target)
                return true;
    }
    return false;
}

bool CreateRaduZidivirSettings(const QString& aFile, const TyufServerConfig& aConfig,
                               const TyufArrayOfCamSetting& aCameras, QString* anError)
{
    // The camera ID offset below is read from the first camera, so the list must not be empty from
    // here on.
    if (aCameras.empty()) {
        if (anError)
            *anError = QStringLiteral("no camera in use");
        return false;
    }
    IniFile ini;
    ini.setFileName(aFile);
    ini.setAccess(IniFile::Access::OwnerOnly); // camera passwords
    ini.writeInteger(cSettings, QStringLiteral("ListeningPort"), aConfig.RaduZidivirServerPort());
    ini.writeInteger(cSettings, QStringLiteral("NumberOfRecordingServer"), 0);
    ini.writeInteger(cSettings, QStringLiteral("NumberOfCameras"), static_cast<int>(aCameras.size()));
    ini.writeInteger(cSettings, QStringLiteral("NumberOfDriveMounts"), 0);
    ini.writeInteger(cSettings, QStringLiteral("CameraIdOffset"), aCameras.front().CameraID);
    ini.writeInteger(cSettings, QStringLiteral("ShowCameraIndex"), 0);
    ini.writeString(cSettings, QStringLiteral("RecordingPath"), cfg::IncludeTrailingPathDelimiter(aConfig.GetVideoDir()));
    ini.writeInteger(cSettings, QStringLiteral("HeightPercentage3Cameras"), 50);
    ini.writeInteger(cSettings, QStringLiteral("HeightPercentage5Cameras"), 60);
    ini.writeInteger(cSettings, QStringLiteral("AutoSendErrorReport"), 0);
    const bool record = aConfig.RecordingBy() == recRaduZidivir;
    for (const TyufCamSetting& c : aCameras) {
        // Sections and names count from 1 while CameraID counts from 0: camera 0 becomes section
        // CAMERA1 with the name Cam1.
        const QString section = QStringLiteral("CAMERA%1").arg(c.CameraID + 1);
        ini.writeString(section, QStringLiteral("Name"), QStringLiteral("Cam%1").arg(c.CameraID + 1));
        ini.writeString(section, QStringLiteral("Manufacturer"), c.Manufacturer);
        ini.writeString(section, QStringLiteral("Type"), c.RecordingType);
        ini.writeInteger(section, QStringLiteral("RecordingServerID"), -1);
        ini.writeInteger(section, QStringLiteral("Record"), record ? 1 : 0);
        ini.writeInteger(section, QStringLiteral("Show"), 1);
        ini.writeInteger(section, QStringLiteral("StreamIndex"), 1);
        ini.writeInteger(section, QStringLiteral("BoschPTZEnabled"), 1);
        ini.writeInteger(section, QStringLiteral("Line"), c.LineIndex);
        ini.writeInteger(section, QStringLiteral("EnableAudio"), c.EnableAudio ? 1 : 0);
        ini.writeString(section, QStringLiteral("IP"), c.IPAddress);
        ini.writeString(section, QStringLiteral("Username"), c.Username);
        ini.writeString(section, QStringLiteral("Password"), c.Password);
        ini.writeString(section, QStringLiteral("Muxer"), QStringLiteral("mp4"));
        ini.writeInteger(section, QStringLiteral("FragmentedHeader"), 0);
        ini.writeInteger(section, QStringLiteral("MinFragDuration"), -1);
        ini.writeString(section, QStringLiteral("RTSPProtocol"), QStringLiteral("tcp"));
        ini.writeInteger(section, QStringLiteral("ConnectionTimeout"), 2000000);
    }
    try {
        QDir().mkpath(QFileInfo(aFile).absolutePath());
        ini.save();
    } catch (const EIniError& e) {
        if (anError)
            *anError = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

TyufVideoPrograms::TyufVideoPrograms(const TyufServerConfig& aConfig, Log aLog)
    : FConfig(aConfig), FLog(std::move(aLog))
{
}

// Returns true only when this call started the program. A failure to write or copy the settings is
// logged but does not stop the start.
bool TyufVideoPrograms::StartVideoServer(const QString& aSettingsName, const TyufArrayOfCamSetting& aCameras)
{
    const QString program = cfg::IncludeTrailingPathDelimiter(FConfig.RaduZidivirDirectory()) + cRaduZidivirProgram;
    const QString iniDir = cfg::IncludeTrailingPathDelimiter(FConfig.RaduZidivirIniDir());
    QString file;
    if (!aSettingsName.isEmpty()) {
        file = aSettingsName + QStringLiteral(".ini");
        const QString source = iniDir + file;
        QString error;
        // An existing settings file is left as it is; aCameras matters only when the file has to
        // be created.
        if (!QFileInfo::exists(source) && !CreateRaduZidivirSettings(source, FConfig, aCameras, &error))
            FLog(QStringLiteral("StartVideoServer: %1 not written: %2").arg(source, error));
        const QString target = iniDir + cRaduZidivirSettingsFile;
        // Copied through a temporary file and renamed, so the program never reads half a file.
        const QString part = target + QStringLiteral(".part");
        // QFile::copy refuses to overwrite, so a leftover .part file would make every later copy
        // fail.
        QFile::remove(part);
        // The steps stop at the first failure, which leaves the previous target untouched. The
        // permissions are narrowed before the rename, so the target never appears with wider ones.
        if (!QFileInfo::exists(source) || !QFile::copy(source, part)
            || !QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner)
            || ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(part);
            FLog(QStringLiteral("StartVideoServer: %1 not copied to %2").arg(source, target));
        }
    } else {
        // Without a name the file of the last start attempt is used again, or the default file if
        // there was none.
        file = FRaduzidivirSettingFile.isEmpty() ? cRaduZidivirSettingsFile : FRaduzidivirSettingFile;
    }
    if (!QFileInfo(program).isFile() || ProgramFileRuns(program))
        return false;
    // Remembered only once a start is really attempted; a missing or already running program
    // leaves the earlier name in place.
    FRaduzidivirSettingFile = file;
    if (!startProgram(program, {QStringLiteral("/s:") + file})) {
        FLog(QStringLiteral("StartVideoServer: %1 cannot be started").arg(program));
        return false;
    }
    FLog(QStringLiteral("StartVideoServer: %1 /s:%2").arg(program, file));
    return true;
}

// True means the program was started now. A program that already runs gives false, even when a
// reload was requested.
bool TyufVideoPrograms::StartYufVideo(bool aReload)
{
    const QString videoDir = cfg::IncludeTrailingPathDelimiter(FConfig.GetVideoDir());
    const QString program = videoDir + cYufVideoProgram;
    if (!QFileInfo(program).isFile())
        return false;
    if (!ProgramFileRuns(program)) {
        // Markers left from an earlier run are removed while the program is not running, so the
        // new instance does not find them.
        for (const char* marker : {"video.quit", "video.on"})
            QFile::remove(videoDir + QLatin1String(marker));
        if (!startProgram(program, {})) {
            FLog(QStringLiteral("StartYufVideo: %1 cannot be started").arg(program));
            return false;
        }
        return true;
    }
    if (aReload) {
        // Opening for writing creates the file, or empties an existing one; its presence is the
        // whole message.
        QFile reload(videoDir + QStringLiteral("video.reload"));
        if (!reload.open(QIODevice::WriteOnly))
            FLog(QStringLiteral("StartYufVideo: %1: %2").arg(reload.fileName(), reload.errorString()));
    }
    return false;
}

// Returns whether the first device or the digitizer count was changed. With 0 and 4 already
// stored, a call with 0 and 4 returns false, even if the missing quality is added and saved.
bool TyufVideoPrograms::ConfigYufVideo(std::int32_t aFirstDevice, std::int32_t aDigitizers)
{
    const QString file = cfg::IncludeTrailingPathDelimiter(FConfig.GetVideoDir()) + cYufVideoIni;
    try {
        IniFile ini(file);
        bool changed = false;
        // A missing key reads as -1, so a requested -1 would look already stored; valueExists
        // makes sure it is written.
        if (ini.readInteger(cYufVideoSettings, cFirstDevice, -1) != aFirstDevice
            || !ini.valueExists(cYufVideoSettings, cFirstDevice)) {
            ini.writeInteger(cYufVideoSettings, cFirstDevice, aFirstDevice);
            changed = true;
        }
        if (ini.readInteger(cYufVideoSettings, cDigitizers, -1) != aDigitizers
            || !ini.valueExists(cYufVideoSettings, cDigitizers)) {
            ini.writeInteger(cYufVideoSettings, cDigitizers, aDigitizers);
            changed = true;
        }
        // Only fills a gap: a quality already set is kept, and adding the default does not count
        // as a change.
        if (!ini.valueExists(cYufVideoSettings, cQuality))
            ini.writeInteger(cYufVideoSettings, cQuality, cDefaultQuality);
        ini.saveIfModified();
        return changed;
    } catch (const EIniError& e) {
        FLog(QStringLiteral("ConfigYufVideo: %1: %2").arg(file, QString::fromUtf8(e.what())));
        return false;
    }
}

QString DomeRecordingPattern(const QDateTime& aStart)
{
    // Seconds are dropped, so a start at 14:07:30 gives "1407*dome?.*" after the day and matches
    // every recording begun in that minute. The "?" stands for the one character after "dome".
    return aStart.toString(QStringLiteral("yyyyMMdd hhmm")) + QStringLiteral("*dome?.*");
}

std::vector<TyufDomeRecordingFile> FindDomeRecordingFiles(const QString& aVideoDir, const QDateTime& aStart)
{
    std::vector<TyufDomeRecordingFile> result;
    const QDir dir(aVideoDir);
    for (const QFileInfo& info : dir.entryInfoList({DomeRecordingPattern(aStart)}, QDir::Files, QDir::Name)) {
        const QString name = info.fileName();
        if (info.suffix().toLower() == QLatin1String("asx"))
            continue;
        // QDir name filters ignore case but this search does not, so a file with "Dome1" passes
        // the filter and is skipped here.
        const qsizetype dome = name.indexOf(QLatin1String("dome"));
        if (dome < 0)
            continue;
        TyufDomeRecordingFile f;
        f.FileName = name;
        const QChar digit = dome + 4 < name.size() ? name.at(dome + 4) : QChar();
        // The digit counts from 1 and the index from 0: "dome3" gives 2. "dome0" and a character
        // that is no digit both give -1.
        f.CameraIndex = (digit >= QLatin1Char('0') && digit <= QLatin1Char('9') ? digit.unicode() - u'0' : 0) - 1;
        f.Size = FileSize(info.filePath());
        result.push_back(f);
    }
    return result;
}

} // namespace yuf
