/*
 * Keeps the server's settings in memory and owns the pitches, power controls and ball-tracking
 * servers that belong to them. Plain setters pass through a few helpers that store a value and
 * raise FModified only when it differs from the current one. Cameras and the camera field come
 * from replaceable services, which must be installed before a configuration is constructed,
 * because init() asks for the cameras just once. ServerConfig() creates the shared object on first
 * use, and FinalizeServerConfig() destroys it and bars a new one.
 */
#include "shared/config/ServerConfig.h"

#include "shared/config/ConfigFolders.h"
#include "shared/config/IniPasswordProtection.h"
#include "shared/util/StrUtils.h"
#include "shared/db/Database.h"
#include "shared/log/Logger.h"
#include "shared/stream/FileStreams.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace yuf {

using namespace cfg;

namespace {

// The function-local static is built on the first call, so the services can be set from other
// static initialisers whatever their order. No lock guards the contents: set them before other
// threads read them.
TyufServerConfigServices& services()
{
    static TyufServerConfigServices s;
    return s;
}

// Default account of the Nokia feed: setting defaults of the installation, replaced by the
// stored [Nokia] values.
const QString kNokiaDefaultUsername = QStringLiteral("stream_bridge_user1");
const QString kNokiaDefaultPassword = QStringLiteral("QLT1987");
const QString kNokiaDefaultHost = QStringLiteral("localhost");
const QString kNTPDefaultServer = QStringLiteral("pool.ntp.org");

// An empty folder answers false before a path is built from it, so the bare file name is not
// looked up somewhere else.
bool fileExistsIn(const QString& folder, const char* name)
{
    return !folder.isEmpty() && QFileInfo::exists(IncludeTrailingPathDelimiter(folder) + QLatin1String(name));
}

} // namespace

void SetServerConfigServices(TyufServerConfigServices s)
{
    // The whole set is replaced. A configuration that already exists keeps the cameras it was
    // given, while SetCamFieldDef looks the services up again on each call.
    services() = std::move(s);
}

const TyufServerConfigServices& ServerConfigServices()
{
    return services();
}

// ---- life ------------------------------------------------------------------------------------

TyufServerConfig::TyufServerConfig()
{
    init();
    // Where the ini file lies: next to the program, else in the common data folder's "Kelvaro"
    // (the user's data folder, made when a fresh home has none yet), a folder of its owner's only.
    FIniFileName = ProgramFolder() + QLatin1String(cServerIniFileName);
    // When the data folder cannot be made, FIniFileName keeps the path next to the program
    // although no file exists there. In either place the file itself may still be missing.
    if (!QFileInfo::exists(FIniFileName)) {
        const QString folder = CommonAppDataFolder() + QLatin1String("Kelvaro/");
        if (MakeOwnerOnlyFolder(folder))
            FIniFileName = folder + QLatin1String(cServerIniFileName);
    }
}

TyufServerConfig::TyufServerConfig(const QString& iniFileName)
{
    // The defaults are the same as in the other constructor, but the given path is taken as it
    // stands: its existence is not checked and no folder is made.
    init();
    FIniFileName = iniFileName;
}

void TyufServerConfig::init()
{
    // Installed first, so that the password protection is in place before this object has a
    // database or a connection string to work with. Repeated construction does no harm, since the
    // installation runs once per process.
    InstallIniPasswordProtection();
    FDatabase = std::make_unique<TyufDatabase>(nullptr, QStringLiteral("ServerConfig"), dbctDefault);
    setRaduZidivirDirectory(ProgramFilesFolder() + QLatin1String("Radeve/RaduZidivir/"));
    FRaduZidivirIniDir = UserAppDataFolder() + QLatin1String("RaduZidivir/");
    FJEPSavePath = CommonAppDataFolder();
    FNTPTimeServer = kNTPDefaultServer;
    FNokiaHost = kNokiaDefaultHost;
    FNokiaPassword = kNokiaDefaultPassword;
    FNokiaUsername = kNokiaDefaultUsername;
    FComputerName = ComputerNameForSettings();
    FInstallationUserName = LoginUserName();
    // The camera service is optional. Without it FCameras is not filled here, so code that uses
    // the cameras must allow for their absence.
    if (services().CreateCameras)
        FCameras = services().CreateCameras();
}

TyufServerConfig::~TyufServerConfig()
{
    // The members are released in a chosen order instead of the reverse of their declaration: the
    // camera field goes after the lines and areas it loaded, and the database goes last, so it
    // still exists while the others are destroyed.
    FBallTrackingServers.clear();
    FExpertPowerControls.clear();
    FUsers.clear();
    FFieldSettings.clear();
    FCameras.reset();
    FCamFieldLines.clear();
    FCamFieldAreas.clear();
    FCamField.reset();
    FDatabase.reset();
}

// ---- setters ---------------------------------------------------------------------------------

void TyufServerConfig::setFlag(bool& field, bool v)
{
    // The comparison keeps FModified tied to real changes: setting true over true leaves it alone.
    // The helpers only raise the flag and never lower it, so an earlier change is not forgotten.
    if (field != v) {
        field = v;
        FModified = true;
    }
}

void TyufServerConfig::setInt(std::int32_t& field, std::int32_t v)
{
    if (field != v) {
        field = v;
        FModified = true;
    }
}

void TyufServerConfig::setText(QString& field, const QString& v)
{
    if (field != v) {
        field = v;
        FModified = true;
    }
}

void TyufServerConfig::setFolder(QString& field, const QString& v)
{
    if (field != v) {
        // The stored form ends with a delimiter, so a file name can be appended directly:
        // "/srv/video" is kept as "/srv/video/".
        field = IncludeTrailingPathDelimiter(v);
        FModified = true;
    }
}

void TyufServerConfig::SetDatabaseConnectionString(const QString& v) { setText(FDatabaseConnectionString, v); }
void TyufServerConfig::SetFRequestPwd(bool v) { setFlag(FRequestPwd, v); }

void TyufServerConfig::setServerPort(const QString& v)
{
    // Blanks around the number are allowed, so " 8080 " gives 8080. Empty text, other characters
    // or a number too large for an int make the conversion fail and select 2378.
    bool ok = false;
    int port = v.trimmed().toInt(&ok);
    if (!ok)
        port = 2378;
    setInt(FServerPort, port);
}

void TyufServerConfig::setVideoDir(const QString& v) { setFolder(FVideoDir, v); }

void TyufServerConfig::setRaduZidivirDirectory(const QString& v)
{
    setFolder(FRaduZidivirDir, v);
    // A folder that holds settings.ini also becomes the ini folder; otherwise the ini folder stays
    // as it was. The check runs even if the folder did not change, so a separately chosen ini
    // folder must be set after this call.
    if (fileExistsIn(FRaduZidivirDir, "settings.ini"))
        FRaduZidivirIniDir = FRaduZidivirDir;
}

void TyufServerConfig::SetRaduZidivirIniDir(const QString& v) { setFolder(FRaduZidivirIniDir, v); }
void TyufServerConfig::SetTransponderHeightinMM(std::int32_t v) { setInt(FTransponderHeightinMM, v); }
void TyufServerConfig::SetDefaultLanguage(const QString& v) { setText(FDefaultLanguage, v); }

QString TyufServerConfig::GetSelectedLanguage() const
{
    // The selected language wins over the default one, and "en" is the last resort, so callers
    // never get an empty text.
    if (!FSelectedLanguage.isEmpty())
        return FSelectedLanguage;
    if (!FDefaultLanguage.isEmpty())
        return FDefaultLanguage;
    return QStringLiteral("en");
}

void TyufServerConfig::SetSelectedLanguage(const QString& v) { setText(FSelectedLanguage, v); }
void TyufServerConfig::SetFieldSelectionRequired(bool v) { setFlag(FFieldSelectionRequired, v); }
void TyufServerConfig::SetEnableRemoteControl(bool v) { setFlag(FEnableRemoteControl, v); }
void TyufServerConfig::SetAutoStartVideo(bool v) { setFlag(FAutoStartVideo, v); }
void TyufServerConfig::SetLogCommunication(bool v) { setFlag(FLogCommunication, v); }
void TyufServerConfig::SetSendPositionData(bool v) { setFlag(FSendPositionData, v); }
void TyufServerConfig::SetCleanupVideo(bool v) { setFlag(FCleanupVideo, v); }
void TyufServerConfig::SetFFMpegProgram(const QString& v)
{
    // Blank input falls back to the bare program name, so clearing the setting cannot leave an
    // empty command.
    setText(FFFMpegProgram, v.trimmed().isEmpty() ? QStringLiteral("ffmpeg") : v.trimmed());
}
void TyufServerConfig::SetRaduZidivirServerIP(const QString& v) { setText(FRaduZidivirServerIP, v); }
void TyufServerConfig::SetRaduZidivirEnabled(bool v) { setFlag(FRaduZidivirEnabled, v); }
void TyufServerConfig::SetRaduZidivirServerPort(std::int32_t v) { setInt(FRaduZidivirServerPort, v); }
void TyufServerConfig::SetJEPPauseTimeInMS(std::int32_t v) { setInt(FJEPPauseTimeInMS, v); }
void TyufServerConfig::SetJEPTPOffFieldMM(std::int32_t v) { setInt(FJEPTPOffFieldMM, v); }
void TyufServerConfig::SetJEPTPInFieldMM(std::int32_t v) { setInt(FJEPTPInFieldMM, v); }
void TyufServerConfig::SetJEPTPOffFieldTimeMS(std::int32_t v) { setInt(FJEPTPOffFieldTimeMS, v); }
void TyufServerConfig::SetJEPTransponder3D(bool v) { setFlag(FJEPTransponder3D, v); }
void TyufServerConfig::SetJEPStoreDataLog(bool v) { setFlag(FJEPStoreDataLog, v); }
void TyufServerConfig::SetJEPSavePath(const QString& v) { setText(FJEPSavePath, v); }
void TyufServerConfig::SetJEPHubUserName(const QString& v) { setText(FJEPHubUserName, v); }
void TyufServerConfig::SetJEPHubPassword(const QString& v) { setText(FJEPHubPassword, v); }
void TyufServerConfig::SetJEPHubHostKey(const QString& v) { setText(FJEPHubHostKey, v); }
void TyufServerConfig::SetPscpProgram(const QString& v) { setText(FPscpProgram, v); }
void TyufServerConfig::SetPlinkProgram(const QString& v) { setText(FPlinkProgram, v); }
void TyufServerConfig::SetJEPHubMaintenanceUser(const QString& v) { setText(FJEPHubMaintenanceUser, v); }
void TyufServerConfig::SetJEPHubMaintenancePassword(const QString& v) { setText(FJEPHubMaintenancePassword, v); }
void TyufServerConfig::SetTerminalProgram(const QString& v) { setText(FTerminalProgram, v); }
void TyufServerConfig::SetAboutLink(const QString& v) { setText(FAboutLink, v); }

void TyufServerConfig::SetStartSignalDataBits(TDataBits v)
{
    if (FStartSignalDataBits != v) {
        FStartSignalDataBits = v;
        FModified = true;
    }
}
void TyufServerConfig::SetStartSignalComPort(const QString& v) { setText(FStartSignalComPort, v); }
void TyufServerConfig::SetStartSignalBaudRate(TBaudRate v)
{
    if (FStartSignalBaudRate != v) {
        FStartSignalBaudRate = v;
        FModified = true;
    }
}
void TyufServerConfig::SetStartSignalParity(TParityBits v)
{
    if (FStartSignalParity != v) {
        FStartSignalParity = v;
        FModified = true;
    }
}
void TyufServerConfig::SetStartSignalStopBits(TStopBits v)
{
    if (FStartSignalStopBits != v) {
        FStartSignalStopBits = v;
        FModified = true;
    }
}
void TyufServerConfig::SetStartSignalEnabled(bool v) { setFlag(FStartSignalEnabled, v); }
void TyufServerConfig::SetDefaultMeasurementPitch(const QString& v) { setText(FDefaultMeasurementPitch, v); }
void TyufServerConfig::SetMeasurementPitchCanChange(bool v) { setFlag(FMeasurementPitchCanChange, v); }
void TyufServerConfig::SetCleanupJEPFiles(bool v) { setFlag(FCleanupJEPFiles, v); }
void TyufServerConfig::SetCreateYuffile(bool v) { setFlag(FCreateYuffile, v); }

void TyufServerConfig::SetCamFieldDef(const QString& v)
{
    // The same name does not load again, so a field file edited on disk is not picked up by
    // setting its name once more.
    if (v == FCamFieldDef)
        return;
    // Cleared before the file is looked for, so that an empty name, a missing file or missing
    // services cannot leave the old field's geometry under the new name.
    FCamFieldLines.clear();
    FCamFieldAreas.clear();
    // The name is kept even when nothing can be loaded for it, so the setting survives a file that
    // is missing for a while.
    FCamFieldDef = v;
    const auto& s = services();
    if (!v.isEmpty() && s.FieldDir && s.CreateCamField) {
        const QString file = IncludeTrailingPathDelimiter(s.FieldDir()) + v;
        if (QFileInfo(file).isFile()) {
            // One loader is created on demand and reused for later field files. The service may
            // return none, hence the second check; the name is then stored without geometry.
            if (!FCamField)
                FCamField = s.CreateCamField();
            if (FCamField) {
                // A field file that cannot be read is reported; the rest of the configuration
                // loads on (an aborted load would later save the pitches away).
                try {
                    FCamField->LoadFromFile(file, FCamFieldLines, FCamFieldAreas);
                } catch (const std::exception& e) {
                    // The loader may have filled part of the lists before it threw; clearing both
                    // avoids working with half a field.
                    FCamFieldLines.clear();
                    FCamFieldAreas.clear();
                    Logger().error(QStringLiteral("TyufServerConfig.SetCamFieldDef: %1: %2")
                                       .arg(file, QString::fromLocal8Bit(e.what())));
                }
            }
        }
    }
    FModified = true;
}

void TyufServerConfig::SetAutoSelectFollowing(bool v) { setFlag(FAutoSelectFollowing, v); }
void TyufServerConfig::SetVideoRecording(bool v) { setFlag(FVideoRecording, v); }
void TyufServerConfig::SetRecordingServerIPAddress(const QString& v) { setText(FRecordingServerIPAddress, v); }
void TyufServerConfig::SetUseVideoRecordingServer(bool v) { setFlag(FUseVideoRecordingServer, v); }
void TyufServerConfig::SetRecordingServerCreateSubDirs(bool v) { setFlag(FRecordingServerCreateSubDirs, v); }
void TyufServerConfig::SetRecordingServerUNCPassword(const QString& v) { setText(FRecordingServerUNCPassword, v); }
void TyufServerConfig::SetRecordingServerDeleteTemp(bool v) { setFlag(FRecordingServerDeleteTemp, v); }
void TyufServerConfig::SetRecordingServerPortNumber(std::int32_t v) { setInt(FRecordingServerPortNumber, v); }
void TyufServerConfig::SetRecordingServerUNCUsername(const QString& v) { setText(FRecordingServerUNCUsername, v); }
void TyufServerConfig::SetRecordingServerUNCPath(const QString& v) { setText(FRecordingServerUNCPath, v); }
void TyufServerConfig::SetRecordingServerRecordingDir(const QString& v) { setFolder(FRecordingServerRecordingDir, v); }
void TyufServerConfig::SetRecordingServerTempDir(const QString& v) { setFolder(FRecordingServerTempDir, v); }
void TyufServerConfig::SetRecordingServerUNCMount(bool v) { setFlag(FRecordingServerUNCMount, v); }
void TyufServerConfig::SetRecordingServerExportDir(const QString& v) { setFolder(FRecordingServerExportDir, v); }
void TyufServerConfig::SetGameOnDir(const QString& v) { setFolder(FGameOnDir, v); }

void TyufServerConfig::SetGameonHost(const QString& v)
{
    QString host = v;
    if (!host.isEmpty() && !host.startsWith(QLatin1String("http")))
        host = QLatin1String("http://") + host;
    setText(FGameonHost, host);
}

void TyufServerConfig::SetGameOnDirPassword(const QString& v) { setText(FGameOnDirPassword, v); }
void TyufServerConfig::SetGameOnDirUser(const QString& v) { setText(FGameOnDirUser, v); }
void TyufServerConfig::SetUseGameOnVideoRecording(bool v) { setFlag(FUseGameOnVideoRecording, v); }
void TyufServerConfig::SetBallTrackingPostProcessingLocation(const QString& v) { setText(FBallTrackingPostProcessingLocation, v); }
void TyufServerConfig::SetBallTrackingPostProcessingTool(const QString& v) { setText(FBallTrackingPostProcessingTool, v); }
void TyufServerConfig::SetBallTrackingPPLPassword(const QString& v) { setText(FBallTrackingPPLPassword, v); }
void TyufServerConfig::SetBallTrackingPPLUsername(const QString& v) { setText(FBallTrackingPPLUsername, v); }
void TyufServerConfig::SetYufFileLocation(const QString& v) { setText(FYufFileLocation, v); }

std::int32_t TyufServerConfig::RoundedStoreLiveDataInterval(std::int32_t v)
{
    // Gives a multiple of 100, at least 100, with halves rounded up: 149 becomes 100 and 150
    // becomes 200. The lower limit also catches zero and negative values.
    if (v < 100)
        return 100;
    // The sum needs 64 bits, since adding 50 near INT32_MAX would overflow. INT32_MAX itself gives
    // 2147483600, the largest multiple of 100 that fits the return type.
    const std::int64_t rounded = (static_cast<std::int64_t>(v) + 50) / 100 * 100;
    return static_cast<std::int32_t>(std::min<std::int64_t>(rounded, INT32_MAX / 100 * 100));
}

void TyufServerConfig::SetStoreLiveDataInterval(std::int32_t v)
{
    if (v == FStoreLiveDataInterval)
        return;
    FStoreLiveDataInterval = RoundedStoreLiveDataInterval(v);
    FModified = true;
}

void TyufServerConfig::SetAllClientsCanBeMain(bool v) { setFlag(FAllClientsCanBeMain, v); }
void TyufServerConfig::SetWebServerInterfacePort(std::int32_t v) { setInt(FWebServerInterfacePort, v); }
void TyufServerConfig::SetPosiStageNetUDPDestination(const QString& v) { setText(FPosiStageNetUDPDestination, v); }
void TyufServerConfig::SetPosiStageNetPredictTimeMS(std::int32_t v) { setInt(FPosiStageNetPredictTimeMS, v); }
void TyufServerConfig::SetSCGUDPPort(std::int32_t v) { setInt(FSCGUDPPort, v); }
void TyufServerConfig::SetSCGUDPDestination(const QString& v) { setText(FSCGUDPDestination, v); }
void TyufServerConfig::SetSCGUDPLocal(const QString& v) { setText(FSCGUDPLocal, v); }
void TyufServerConfig::SetNTPTimeServer(const QString& v) { setText(FNTPTimeServer, v); }
void TyufServerConfig::SetVersionCheckURL(const QString& v) { setText(FVersionCheckURL, v.trimmed()); }
void TyufServerConfig::SetDownloadPageURL(const QString& v) { setText(FDownloadPageURL, v.trimmed()); }
void TyufServerConfig::SetNokiaHost(const QString& v) { setText(FNokiaHost, v); }
void TyufServerConfig::SetNokiaPassword(const QString& v) { setText(FNokiaPassword, v); }
void TyufServerConfig::SetNokiaUsername(const QString& v) { setText(FNokiaUsername, v); }
void TyufServerConfig::SetNokiaPort(std::int32_t v) { setInt(FNokiaPort, v); }
void TyufServerConfig::SetQualogyServer(const QString& v) { setText(FQualogyServer, v); }

void TyufServerConfig::SetASICloud(const TyufASICloudSettings& v)
{
    if (v == FASICloud)
        return;
    FASICloud = v;
    FModified = true;
}

void TyufServerConfig::SetLiveFeeds(const TyufLiveFeedSettings& v)
{
    // The comparison covers every field of the structure, so one changed text is enough to replace
    // the block and mark the configuration, while an identical block changes nothing.
    if (v == FLiveFeeds)
        return;
    FLiveFeeds = v;
    FModified = true;
}

QString TyufServerConfig::GetNokiaURL() const
{
    std::lock_guard lock(FNokiaMutex);
    // URL and credentials are built together while the URL is empty and reused after that, so
    // host, port and account must be set before the first call. The mutex keeps two threads from
    // building them at once.
    if (FNokiaBaseURL.isEmpty()) {
        FNokiaBaseURL = QLatin1String("http://") + FNokiaHost;
        if (FNokiaPort != 80)
            FNokiaBaseURL += QLatin1Char(':') + QString::number(FNokiaPort);
        // Without a user name the password is dropped too, so no password is handed out on its
        // own.
        FNokiaCredentials = {FNokiaUsername, FNokiaUsername.isEmpty() ? QString() : FNokiaPassword};
    }
    return FNokiaBaseURL;
}

TyufServerConfig::TyufHttpCredentials TyufServerConfig::NokiaCredentials() const
{
    // This call fills the credentials as a side effect. It must come before the lock, because it
    // takes the same mutex itself and holding it here would lock it twice in one thread.
    GetNokiaURL();
    std::lock_guard lock(FNokiaMutex);
    return FNokiaCredentials;
}

TyufRecordingBy TyufServerConfig::GetRecordingBy() const
{
    // The order settles which recorder counts when several flags are set: video recording first,
    // then GameOn, then RaduZidivir. FUseVideoRecordingServer matters only while FVideoRecording
    // is set.
    if (FVideoRecording)
        return FUseVideoRecordingServer ? recRecordingServer : recYufServer;
    if (FUseGameOnVideoRecording)
        return recGameOn;
    if (FRaduZidivirEnabled)
        return recRaduZidivir;
    return recNone;
}

void TyufServerConfig::SetRecordingBy(TyufRecordingBy v)
{
    // Only the first two cases write FRaduZidivirEnabled; the others leave it as it was.
    // GetRecordingBy still returns the value set here, because it tests that flag last: with the
    // flag on, recGameOn is answered before RaduZidivir is looked at.
    switch (v) {
    case recNone:
        FRaduZidivirEnabled = false;
        FVideoRecording = false;
        FUseVideoRecordingServer = false;
        FUseGameOnVideoRecording = false;
        break;
    case recRaduZidivir:
        FRaduZidivirEnabled = true;
        FVideoRecording = false;
        FUseVideoRecordingServer = false;
        FUseGameOnVideoRecording = false;
        break;
    case recYufServer:
        FVideoRecording = true;
        FUseVideoRecordingServer = false;
        FUseGameOnVideoRecording = false;
        break;
    case recRecordingServer:
        FVideoRecording = true;
        FUseVideoRecordingServer = true;
        FUseGameOnVideoRecording = false;
        break;
    case recGameOn:
        FVideoRecording = false;
        FUseVideoRecordingServer = false;
        FUseGameOnVideoRecording = true;
        break;
    }
}

// ---- lists -----------------------------------------------------------------------------------

TyufFieldSettings* TyufServerConfig::AddFieldSetting()
{
    FFieldSettings.push_back(std::make_unique<TyufFieldSettings>());
    // The owner is what lets the pitch find its ball-tracking servers in this configuration. The
    // list holds pointers, so the returned address stays valid when more pitches are added or the
    // list is sorted, until this pitch is deleted.
    FFieldSettings.back()->SetOwner(this);
    return FFieldSettings.back().get();
}

bool TyufServerConfig::FieldSettingDelete(int index)
{
    if (index < 0 || index >= FieldSettingsCount())
        return false;
    // Destroys the pitch, so pointers to it become invalid, and later pitches move down one index.
    // When deleting several, go from the highest index to the lowest.
    FFieldSettings.erase(FFieldSettings.begin() + index);
    return true;
}

TyufFieldSettings* TyufServerConfig::GetFieldSettings(std::int32_t fieldID) const
{
    for (const auto& f : FFieldSettings)
        if (f->FieldID() == fieldID)
            return f.get();
    return nullptr;
}

TyufFieldSettings* TyufServerConfig::GetDefaultField()
{
    // The default pitch is recognised by its empty name alone. If none is found a pitch is
    // appended, so the result is never null, but the call can lengthen the list.
    for (const auto& f : FFieldSettings)
        if (f->FieldName().isEmpty())
            return f.get();
    return AddFieldSetting();
}

void TyufServerConfig::SortFieldSettings()
{
    // Only A-Z fold to upper case; every other character compares by its code.
    auto key = [](const QString& s) {
        // Folding works on a copy, so the pitch names keep their spelling. An empty name sorts
        // before all others, which puts the default pitch first.
        QString k = s;
        for (QChar& c : k)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
        return k;
    };
    // The stable sort keeps names that differ only in A-Z case, such as "North" and "NORTH", in
    // their present order. Indexes taken before the call may afterwards mean another pitch.
    std::stable_sort(FFieldSettings.begin(), FFieldSettings.end(),
                     [&](const auto& a, const auto& b) { return key(a->FieldName()) < key(b->FieldName()); });
}

TyufEPCConfig* TyufServerConfig::GetExpertPowerControl(int index) const
{
    // Reading with a bad index throws, unlike the delete methods, which answer false; check
    // against the count first.
    if (index < 0 || index >= ExpertPowerControlCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FExpertPowerControls[static_cast<std::size_t>(index)].get();
}

TyufEPCConfig* TyufServerConfig::AddPowerControl()
{
    FExpertPowerControls.push_back(std::make_unique<TyufEPCConfig>());
    return FExpertPowerControls.back().get();
}

bool TyufServerConfig::PowerControlDelete(int index)
{
    if (index < 0 || index >= ExpertPowerControlCount())
        return false;
    FExpertPowerControls.erase(FExpertPowerControls.begin() + index);
    return true;
}

TyufEPCConfig* TyufServerConfig::ExpertPowerControlByName(const QString& description) const
{
    // The match is exact, so "pump" does not find "Pump"; GetPowerControl below ignores case. Of
    // several devices with one name the first is returned.
    for (const auto& p : FExpertPowerControls)
        if (p->DeviceName() == description)
            return p.get();
    return nullptr;
}

TyufEPCConfig* TyufServerConfig::GetPowerControl(const QString& deviceName) const
{
    for (const auto& p : FExpertPowerControls)
        if (p->DeviceName().compare(deviceName, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TyufBallTrackingServer* TyufServerConfig::GetBallTrackingServer(int index) const
{
    if (index < 0 || index >= GetBallTrackingServerCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FBallTrackingServers[static_cast<std::size_t>(index)].get();
}

TyufBallTrackingServer* TyufServerConfig::BallTrackingServerAdd()
{
    // The new ID is the highest one plus 1: 1, 2 and 5 give 6, and an empty list gives 1. Starting
    // at 0 keeps 0 from being handed out, which pitches refuse as an enabled id. Gaps are not
    // filled, but the ID of a deleted last server can come up again.
    std::int32_t maxID = 0;
    for (const auto& b : FBallTrackingServers)
        maxID = std::max(maxID, b->ID());
    FBallTrackingServers.push_back(std::make_unique<TyufBallTrackingServer>());
    FBallTrackingServers.back()->SetID(maxID + 1);
    return FBallTrackingServers.back().get();
}

TyufBallTrackingServer* TyufServerConfig::BallTrackingServerByID(std::int32_t id) const
{
    for (const auto& b : FBallTrackingServers)
        if (b->ID() == id)
            return b.get();
    return nullptr;
}

bool TyufServerConfig::BallTrackingServerDelete(int index)
{
    if (index < 0 || index >= GetBallTrackingServerCount())
        return false;
    // The pitches' lists of enabled ids are not touched. An id that pointed to this server stays
    // there, and looking it up then gives nullptr.
    FBallTrackingServers.erase(FBallTrackingServers.begin() + index);
    return true;
}

// ---- the program-wide object -------------------------------------------------------------------

namespace {
std::mutex gConfigMutex;
std::unique_ptr<TyufServerConfig> gConfig;
bool gCanInit = true;
} // namespace

TyufServerConfig* ServerConfig()
{
    // The object is constructed while the mutex is held, so neither its constructor nor the camera
    // service it calls may call ServerConfig(): that would lock the same mutex again. After
    // FinalizeServerConfig() the result is nullptr, which late callers must expect.
    std::lock_guard lock(gConfigMutex);
    if (!gConfig && gCanInit)
        gConfig = std::make_unique<TyufServerConfig>();
    return gConfig.get();
}

void FinalizeServerConfig()
{
    // Declared outside the locked block so that the configuration is destroyed after the mutex is
    // released. Code run by its destructor can then call ServerConfig() and gets nullptr instead
    // of blocking.
    std::unique_ptr<TyufServerConfig> old;
    {
        std::lock_guard lock(gConfigMutex);
        // Cleared under the same lock that empties gConfig, so no other thread can create a new
        // object in between. Pointers obtained earlier become invalid, so their users must have
        // finished by now.
        gCanInit = false;
        old = std::move(gConfig);
    }
}

} // namespace yuf
