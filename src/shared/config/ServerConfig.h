#pragma once
// The server configuration: one object per process, reached through ServerConfig().
//
// It lives in two places: the small ini file "yufServer.ini" holds only how to reach the
// configuration database (its connection string, whether the database password is asked for at
// start, and the older list of named connection strings); every other value is a row of the
// settings table of that database, addressed by this computer's name (ServerConfigKeys.cpp lists
// every section and key).
//
// Passwords are plain text in memory; they are stored only in the stored-password form, and a
// password inside the connection string is never written to the ini file in clear text.

#include "shared/config/ASICloudSettings.h"
#include "shared/config/LiveFeedSettings.h"
#include "shared/config/BallTrackingServer.h"
#include "shared/config/ConfigServices.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/SerialPortTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class IniFile;
class TyufDatabase;
class TyufdbSettings;

// Which component records the video of a recording (derived from four flags, never stored).
enum TyufRecordingBy : std::uint8_t {
    recNone = 0,
    recRaduZidivir = 1,
    recYufServer = 2,
    recRecordingServer = 3,
    recGameOn = 4,
};

// An entry of the (unused) user list.
class TyufUser {
public:
    const QString& Password() const { return FPassword; }
    const QString& Username() const { return FUsername; }
    void SetPassword(const QString& v) { FPassword = v; }
    void SetUsername(const QString& v) { FUsername = v; }

private:
    QString FPassword;
    QString FUsername;
};

// How a start-up load ended.
enum class TyufConfigLoadResult {
    Loaded,    // the configuration is loaded (settings errors were logged and defaults kept)
    Cancelled, // the connection step was cancelled: the program must stop at once
};

inline constexpr char cServerIniFileName[] = "yufServer.ini";
inline constexpr int cServerIniFileVersion = 3;
// Ini files of this version on leave the settings to the database; older ones (and any that still
// has a "Control" section) hold them themselves.
inline constexpr int cServerIniFileVersionWithDatabaseSettings = 3;
inline constexpr int cServerIniFileVersionWithIniSettings = 2;

class TyufServerConfig {
public:
    // Fills the constructor values and locates the ini file: the program's folder, or the
    // common configuration folder "Kelvaro" (created when missing) when the program's folder
    // holds no ini file.
    TyufServerConfig();
    // As above, with the ini file named (tests and command lines).
    explicit TyufServerConfig(const QString& iniFileName);
    virtual ~TyufServerConfig();
    TyufServerConfig(const TyufServerConfig&) = delete;
    TyufServerConfig& operator=(const TyufServerConfig&) = delete;

    // ---- loading and saving -----------------------------------------------------------------
    // Loads the whole configuration: ini file, database connection (asking for one through the
    // services' AskForConnection when it cannot be opened or RequestPwd is set), settings. A
    // non-empty fileName first replaces IniFileName. With no connection string at all the
    // default database (the SQLite file "kelvaro.accdb" next to the ini file) is used and created.
    // Raises EIniError when the ini file exists but cannot be read.
    TyufConfigLoadResult LoadSettings(const QString& fileName = {});
    // Reads every stored value of this computer from the settings store on `database`. Errors
    // are logged; the values read so far stay.
    void LoadSettingsDatabase(TyufDatabase& database);
    // SaveToIni, then SaveToDatabase.
    void SaveSettings();
    void SaveToIni();
    void SaveToDatabase();
    // Called when the main window closes: with RequestPwd, the ini file's connection string is
    // written with every quoted password item emptied.
    void WriteToIniFile();

    // The two halves of the settings, on an open settings view (also used by the migration of
    // older ini files, which fills a view of its own).
    void ReadSettings(TyufdbSettings& serverView, TyufdbSettings* personalView);
    void WriteSettings(TyufdbSettings& serverView);

    // The view of this computer's server settings and of the installation user's personal ones.
    std::unique_ptr<TyufdbSettings> CreateServerView(TyufDatabase& database) const;
    std::unique_ptr<TyufdbSettings> CreatePersonalView(TyufDatabase& database) const;
    // Computer and user whose settings are read and written (the host name and the login name
    // unless set).
    const QString& ComputerName() const { return FComputerName; }
    void SetComputerName(const QString& v) { FComputerName = v; }
    const QString& InstallationUserName() const { return FInstallationUserName; }
    void SetInstallationUserName(const QString& v) { FInstallationUserName = v; }

    // ---- database --------------------------------------------------------------------------
    const QString& DatabaseConnectionString() const { return FDatabaseConnectionString; }
    void SetDatabaseConnectionString(const QString& v);
    TyufDatabase& Database() const { return *FDatabase; }
    bool RequestPwd() const { return FRequestPwd; }
    void SetFRequestPwd(bool v);
    void SetRequestPwd(bool v) { SetFRequestPwd(v); }
    const QString& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString& v) { FIniFileName = v; }
    // Version of the ini file found by LoadSettings (0 before).
    std::int32_t IniFileVersion() const { return FIniFileVersion; }

    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

    // ---- scalar settings -------------------------------------------------------------------
    QString ServerPort() const { return QString::number(FServerPort); }
    std::int32_t ServerPortNumber() const { return FServerPort; }
    // A text that is not a number stores 2378.
    void setServerPort(const QString& v);
    void SetServerPort(const QString& v) { setServerPort(v); }

    const QString& VideoDir() const { return FVideoDir; }
    QString GetVideoDir() const { return FVideoDir; }
    void setVideoDir(const QString& v);
    void SetVideoDir(const QString& v) { setVideoDir(v); }
    const QString& RaduZidivirDirectory() const { return FRaduZidivirDir; }
    void setRaduZidivirDirectory(const QString& v);
    void SetRaduZidivirDirectory(const QString& v) { setRaduZidivirDirectory(v); }
    const QString& RaduZidivirIniDir() const { return FRaduZidivirIniDir; }
    void SetRaduZidivirIniDir(const QString& v);

    std::int32_t PositionSensitivity() const { return FPositionSensitivity; }
    void SetPositionSensitivity(std::int32_t v) { FPositionSensitivity = v; }
    std::int32_t TransponderHeightinMM() const { return FTransponderHeightinMM; }
    void SetTransponderHeightinMM(std::int32_t v);
    std::int32_t MinMovementInMM() const { return FMinMovementInMM; }
    void SetMinMovementInMM(std::int32_t v) { FMinMovementInMM = v; }
    std::int32_t PositionIntervalIP() const { return FPositionIntervalIP; }
    void SetPositionIntervalIP(std::int32_t v) { FPositionIntervalIP = v; }
    std::int32_t PositionOffsetIP() const { return FPositionOffsetIP; }
    void SetPositionOffsetIP(std::int32_t v) { FPositionOffsetIP = v; }

    const QString& DefaultLanguage() const { return FDefaultLanguage; }
    void SetDefaultLanguage(const QString& v);
    // The command line's language, else DefaultLanguage, else "en".
    QString SelectedLanguage() const { return GetSelectedLanguage(); }
    QString GetSelectedLanguage() const;
    void SetSelectedLanguage(const QString& v);

    bool FieldSelectionRequired() const { return FFieldSelectionRequired; }
    void SetFieldSelectionRequired(bool v);
    bool EnableRemoteControl() const { return FEnableRemoteControl; }
    void SetEnableRemoteControl(bool v);
    bool AutoStartVideo() const { return FAutoStartVideo; }
    void SetAutoStartVideo(bool v);
    bool LogCommunication() const { return FLogCommunication; }
    void SetLogCommunication(bool v);
    bool SendPositionData() const { return FSendPositionData; }
    void SetSendPositionData(bool v);
    bool CleanupVideo() const { return FCleanupVideo; }
    void SetCleanupVideo(bool v);
    // The ffmpeg program that records the camera streams (a name without folder is looked up on
    // PATH; empty stores "ffmpeg").
    const QString& FFMpegProgram() const { return FFFMpegProgram; }
    void SetFFMpegProgram(const QString& v);

    const QString& RaduZidivirServerIP() const { return FRaduZidivirServerIP; }
    void SetRaduZidivirServerIP(const QString& v);
    bool RaduZidivirEnabled() const { return FRaduZidivirEnabled; }
    void SetRaduZidivirEnabled(bool v);
    std::int32_t RaduZidivirServerPort() const { return FRaduZidivirServerPort; }
    void SetRaduZidivirServerPort(std::int32_t v);

    std::int32_t JEPPauseTimeInMS() const { return FJEPPauseTimeInMS; }
    void SetJEPPauseTimeInMS(std::int32_t v);
    std::int32_t JEPTPOffFieldMM() const { return FJEPTPOffFieldMM; }
    void SetJEPTPOffFieldMM(std::int32_t v);
    std::int32_t JEPTPInFieldMM() const { return FJEPTPInFieldMM; }
    void SetJEPTPInFieldMM(std::int32_t v);
    std::int32_t JEPTPOffFieldTimeMS() const { return FJEPTPOffFieldTimeMS; }
    void SetJEPTPOffFieldTimeMS(std::int32_t v);
    bool JEPTransponder3D() const { return FJEPTransponder3D; }
    void SetJEPTransponder3D(bool v);
    bool JEPStoreDataLog() const { return FJEPStoreDataLog; }
    void SetJEPStoreDataLog(bool v);
    const QString& JEPSavePath() const { return FJEPSavePath; }
    void SetJEPSavePath(const QString& v);
    // The hub's login for its log copies (scp and ssh): user name, password (kept in the
    // stored-password form) and the hub's pinned host key (a fingerprint such as "SHA256:...";
    // empty: only keys the tools already trust are accepted).
    const QString& JEPHubUserName() const { return FJEPHubUserName; }
    void SetJEPHubUserName(const QString& v);
    const QString& JEPHubPassword() const { return FJEPHubPassword; }
    void SetJEPHubPassword(const QString& v);
    const QString& JEPHubHostKey() const { return FJEPHubHostKey; }
    void SetJEPHubHostKey(const QString& v);
    // The copy and remote-command programs: a bare name is looked up on PATH.
    const QString& PscpProgram() const { return FPscpProgram; }
    void SetPscpProgram(const QString& v);
    const QString& PlinkProgram() const { return FPlinkProgram; }
    void SetPlinkProgram(const QString& v);
    // The operator's login for the hub's terminal and reboot (password in the stored-password
    // form), and the terminal program the terminal opens in (a bare name is looked up on PATH).
    const QString& JEPHubMaintenanceUser() const { return FJEPHubMaintenanceUser; }
    void SetJEPHubMaintenanceUser(const QString& v);
    const QString& JEPHubMaintenancePassword() const { return FJEPHubMaintenancePassword; }
    void SetJEPHubMaintenancePassword(const QString& v);
    const QString& TerminalProgram() const { return FTerminalProgram; }
    void SetTerminalProgram(const QString& v);
    // The maker's web site the window opens in the browser (none when empty).
    const QString& AboutLink() const { return FAboutLink; }
    void SetAboutLink(const QString& v);

    TDataBits StartSignalDataBits() const { return FStartSignalDataBits; }
    void SetStartSignalDataBits(TDataBits v);
    const QString& StartSignalComPort() const { return FStartSignalComPort; }
    void SetStartSignalComPort(const QString& v);
    TBaudRate StartSignalBaudRate() const { return FStartSignalBaudRate; }
    void SetStartSignalBaudRate(TBaudRate v);
    TParityBits StartSignalParity() const { return FStartSignalParity; }
    void SetStartSignalParity(TParityBits v);
    TStopBits StartSignalStopBits() const { return FStartSignalStopBits; }
    void SetStartSignalStopBits(TStopBits v);
    bool StartSignalEnabled() const { return FStartSignalEnabled; }
    void SetStartSignalEnabled(bool v);

    const QString& DefaultMeasurementPitch() const { return FDefaultMeasurementPitch; }
    void SetDefaultMeasurementPitch(const QString& v);
    bool MeasurementPitchCanChange() const { return FMeasurementPitchCanChange; }
    void SetMeasurementPitchCanChange(bool v);
    bool CleanupJEPFiles() const { return FCleanupJEPFiles; }
    void SetCleanupJEPFiles(bool v);
    bool CreateYuffile() const { return FCreateYuffile; }
    void SetCreateYuffile(bool v);

    // The field definition file (in the client configuration's field folder) whose line and
    // rectangle objects the cameras use. Setting another name loads it.
    const QString& CamFieldDef() const { return FCamFieldDef; }
    void SetCamFieldDef(const QString& v);
    IyufCamField* CamField() const { return FCamField.get(); }
    const QStringList& CamFieldLines() const { return FCamFieldLines; }
    const QStringList& CamFieldAreas() const { return FCamFieldAreas; }

    bool AutoSelectFollowing() const { return FAutoSelectFollowing; }
    void SetAutoSelectFollowing(bool v);
    bool VideoRecording() const { return FVideoRecording; }
    void SetVideoRecording(bool v);

    const QString& RecordingServerIPAddress() const { return FRecordingServerIPAddress; }
    void SetRecordingServerIPAddress(const QString& v);
    bool UseVideoRecordingServer() const { return FUseVideoRecordingServer; }
    void SetUseVideoRecordingServer(bool v);
    bool RecordingServerCreateSubDirs() const { return FRecordingServerCreateSubDirs; }
    void SetRecordingServerCreateSubDirs(bool v);
    const QString& RecordingServerUNCPassword() const { return FRecordingServerUNCPassword; }
    void SetRecordingServerUNCPassword(const QString& v);
    bool RecordingServerDeleteTemp() const { return FRecordingServerDeleteTemp; }
    void SetRecordingServerDeleteTemp(bool v);
    std::int32_t RecordingServerPortNumber() const { return FRecordingServerPortNumber; }
    void SetRecordingServerPortNumber(std::int32_t v);
    const QString& RecordingServerUNCUsername() const { return FRecordingServerUNCUsername; }
    void SetRecordingServerUNCUsername(const QString& v);
    const QString& RecordingServerUNCPath() const { return FRecordingServerUNCPath; }
    void SetRecordingServerUNCPath(const QString& v);
    const QString& RecordingServerRecordingDir() const { return FRecordingServerRecordingDir; }
    void SetRecordingServerRecordingDir(const QString& v);
    const QString& RecordingServerTempDir() const { return FRecordingServerTempDir; }
    void SetRecordingServerTempDir(const QString& v);
    bool RecordingServerUNCMount() const { return FRecordingServerUNCMount; }
    void SetRecordingServerUNCMount(bool v);
    const QString& RecordingServerExportDir() const { return FRecordingServerExportDir; }
    void SetRecordingServerExportDir(const QString& v);

    const QString& GameOnDir() const { return FGameOnDir; }
    void SetGameOnDir(const QString& v);
    const QString& GameonHost() const { return FGameonHost; }
    // "http://" is put in front of a host given without a scheme.
    void SetGameonHost(const QString& v);
    const QString& GameOnDirPassword() const { return FGameOnDirPassword; }
    QString GetGameOnDirPassword() const { return FGameOnDirPassword; }
    void SetGameOnDirPassword(const QString& v);
    const QString& GameOnDirUser() const { return FGameOnDirUser; }
    void SetGameOnDirUser(const QString& v);
    bool UseGameOnVideoRecording() const { return FUseGameOnVideoRecording; }
    void SetUseGameOnVideoRecording(bool v);

    const QString& BallTrackingPostProcessingLocation() const { return FBallTrackingPostProcessingLocation; }
    void SetBallTrackingPostProcessingLocation(const QString& v);
    const QString& BallTrackingPostProcessingTool() const { return FBallTrackingPostProcessingTool; }
    void SetBallTrackingPostProcessingTool(const QString& v);
    const QString& BallTrackingPPLPassword() const { return FBallTrackingPPLPassword; }
    void SetBallTrackingPPLPassword(const QString& v);
    const QString& BallTrackingPPLUsername() const { return FBallTrackingPPLUsername; }
    void SetBallTrackingPPLUsername(const QString& v);

    const QString& YufFileLocation() const { return FYufFileLocation; }
    void SetYufFileLocation(const QString& v);
    std::int32_t StoreLiveDataInterval() const { return FStoreLiveDataInterval; }
    // Below 100 stores 100; otherwise the nearest multiple of 100, halves upwards.
    void SetStoreLiveDataInterval(std::int32_t v);
    // The interval the setter stores for `v`.
    static std::int32_t RoundedStoreLiveDataInterval(std::int32_t v);
    bool AllClientsCanBeMain() const { return FAllClientsCanBeMain; }
    void SetAllClientsCanBeMain(bool v);
    std::int32_t WebServerInterfacePort() const { return FWebServerInterfacePort; }
    void SetWebServerInterfacePort(std::int32_t v);

    const QString& PosiStageNetUDPDestination() const { return FPosiStageNetUDPDestination; }
    void SetPosiStageNetUDPDestination(const QString& v);
    std::int32_t PosiStageNetPredictTimeMS() const { return FPosiStageNetPredictTimeMS; }
    void SetPosiStageNetPredictTimeMS(std::int32_t v);
    std::int32_t SCGUDPPort() const { return FSCGUDPPort; }
    void SetSCGUDPPort(std::int32_t v);
    const QString& SCGUDPDestination() const { return FSCGUDPDestination; }
    void SetSCGUDPDestination(const QString& v);
    const QString& SCGUDPLocal() const { return FSCGUDPLocal; }
    void SetSCGUDPLocal(const QString& v);
    const QString& NTPTimeServer() const { return FNTPTimeServer; }
    void SetNTPTimeServer(const QString& v);
    // The version service asked at start for a newer build (HTTPS base address; empty: no check)
    // and the web page the new-version notice opens. Neither has a built-in value.
    const QString& VersionCheckURL() const { return FVersionCheckURL; }
    void SetVersionCheckURL(const QString& v);
    const QString& DownloadPageURL() const { return FDownloadPageURL; }
    void SetDownloadPageURL(const QString& v);

    const QString& NokiaHost() const { return FNokiaHost; }
    void SetNokiaHost(const QString& v);
    const QString& NokiaPassword() const { return FNokiaPassword; }
    void SetNokiaPassword(const QString& v);
    const QString& NokiaUsername() const { return FNokiaUsername; }
    void SetNokiaUsername(const QString& v);
    std::int32_t NokiaPort() const { return FNokiaPort; }
    void SetNokiaPort(std::int32_t v);
    // The Nokia feed's base URL: "http://" + host, plus ":" + port unless the port is 80. It never
    // holds the account: the feed sends NokiaCredentials() as HTTP authentication. Built on the
    // first call and kept (later changes of host or port do not change it); thread-safe.
    QString NokiaURL() const { return GetNokiaURL(); }
    QString GetNokiaURL() const;
    // User name and password for the feed's HTTP authentication, as cached with NokiaURL.
    struct TyufHttpCredentials {
        QString Username;
        QString Password;
    };
    TyufHttpCredentials NokiaCredentials() const;

    const QString& QualogyServer() const { return FQualogyServer; }
    void SetQualogyServer(const QString& v);

    // Ingress stream, cloud queue, weather and fatigue-service addresses of the live feeds.
    const TyufLiveFeedSettings& LiveFeeds() const { return FLiveFeeds; }
    void SetLiveFeeds(const TyufLiveFeedSettings& v);

    // The device cloud's account ([ASI]).
    const TyufASICloudSettings& ASICloud() const { return FASICloud; }
    void SetASICloud(const TyufASICloudSettings& v);

    TyufRecordingBy RecordingBy() const { return GetRecordingBy(); }
    TyufRecordingBy GetRecordingBy() const;
    // Sets the four flags directly; never marks Modified.
    void SetRecordingBy(TyufRecordingBy v);

    // ---- cameras ------------------------------------------------------------------------------
    // The camera list (none until the camera settings are registered, see ConfigServices.h).
    IyufCamerasSettings* Cameras() const { return FCameras.get(); }
    void SetCameras(std::unique_ptr<IyufCamerasSettings> cameras) { FCameras = std::move(cameras); }
    int CamCount() const { return FCameras ? FCameras->CamCount() : 0; }

    // ---- pitches, power switches, ball-tracking servers ------------------------------------
    const std::vector<std::unique_ptr<TyufFieldSettings>>& FieldSettings() const { return FFieldSettings; }
    int FieldSettingsCount() const { return static_cast<int>(FFieldSettings.size()); }
    TyufFieldSettings* AddFieldSetting();
    // Removes and frees the pitch at that list index; false for an invalid index.
    bool FieldSettingDelete(int index);
    TyufFieldSettings* GetFieldSettings(std::int32_t fieldID) const;
    // The first pitch without a name; a new one is appended when there is none.
    TyufFieldSettings* GetDefaultField();
    TyufFieldSettings* DefaultField() { return GetDefaultField(); }
    // Sorts the pitches by name, without regard to the case of A-Z.
    void SortFieldSettings();

    const std::vector<std::unique_ptr<TyufEPCConfig>>& ExpertPowerControls() const { return FExpertPowerControls; }
    int ExpertPowerControlCount() const { return static_cast<int>(FExpertPowerControls.size()); }
    // Raises std::out_of_range for an invalid index.
    TyufEPCConfig* GetExpertPowerControl(int index) const;
    TyufEPCConfig* ExpertPowerControl(int index) const { return GetExpertPowerControl(index); }
    TyufEPCConfig* AddPowerControl();
    bool PowerControlDelete(int index);
    // Exact name (case included) / name without regard to case.
    TyufEPCConfig* ExpertPowerControlByName(const QString& description) const;
    TyufEPCConfig* GetPowerControl(const QString& deviceName) const;

    const std::vector<std::unique_ptr<TyufBallTrackingServer>>& BallTrackingServers() const
    {
        return FBallTrackingServers;
    }
    // Raises std::out_of_range for an invalid index.
    TyufBallTrackingServer* GetBallTrackingServer(int index) const;
    TyufBallTrackingServer* BallTrackingServer(int index) const { return GetBallTrackingServer(index); }
    int GetBallTrackingServerCount() const { return static_cast<int>(FBallTrackingServers.size()); }
    int BallTrackingserverCount() const { return GetBallTrackingServerCount(); }
    // A new server whose ID is the largest ID in the list (at least 0) plus 1.
    TyufBallTrackingServer* BallTrackingServerAdd();
    TyufBallTrackingServer* BallTrackingServerByID(std::int32_t id) const;
    bool BallTrackingServerDelete(int index);

private:
    void init();
    void setFlag(bool& field, bool v);
    void setInt(std::int32_t& field, std::int32_t v);
    void setText(QString& field, const QString& v);
    void setFolder(QString& field, const QString& v);
    void applyRaduZidivirIniRule();
    // The default database connection string (SQLite file next to the ini file).
    QString defaultConnectionString() const;

    QString FDatabaseConnectionString;
    std::unique_ptr<TyufDatabase> FDatabase;
    bool FModified = false;
    std::int32_t FServerPort = 2378;
    QString FVideoDir;
    QString FRaduZidivirDir;
    std::unique_ptr<IyufCamerasSettings> FCameras;
    QString FIniFileName;
    std::int32_t FPositionSensitivity = 85;
    std::int32_t FTransponderHeightinMM = 1500;
    std::vector<std::unique_ptr<TyufFieldSettings>> FFieldSettings;
    std::vector<std::unique_ptr<TyufEPCConfig>> FExpertPowerControls;
    std::vector<std::unique_ptr<TyufBallTrackingServer>> FBallTrackingServers;
    QString FDefaultLanguage = QStringLiteral("EN");
    QString FSelectedLanguage;
    std::vector<TyufUser> FUsers;
    bool FFieldSelectionRequired = true;
    bool FEnableRemoteControl = true;
    bool FAutoStartVideo = false;
    bool FLogCommunication = true;
    std::int32_t FMinMovementInMM = 30;
    bool FSendPositionData = false;
    bool FCleanupVideo = false;
    QString FFFMpegProgram = QStringLiteral("ffmpeg");
    std::int32_t FPositionIntervalIP = 0;
    std::int32_t FPositionOffsetIP = 500;
    QString FRaduZidivirServerIP = QStringLiteral("127.0.0.1");
    bool FRaduZidivirEnabled = false;
    std::int32_t FRaduZidivirServerPort = 4000;
    std::int32_t FJEPPauseTimeInMS = 500;
    std::int32_t FJEPTPOffFieldMM = 500;
    std::int32_t FJEPTPInFieldMM = 500;
    TDataBits FStartSignalDataBits = dbFive;
    QString FStartSignalComPort;
    TBaudRate FStartSignalBaudRate = brCustom;
    TParityBits FStartSignalParity = prNone;
    TStopBits FStartSignalStopBits = sbOneStopBit;
    bool FStartSignalEnabled = false;
    bool FJEPTransponder3D = false;
    QString FDefaultMeasurementPitch;
    bool FMeasurementPitchCanChange = false;
    bool FCleanupJEPFiles = true;
    bool FCreateYuffile = false;
    QString FCamFieldDef;
    std::unique_ptr<IyufCamField> FCamField;
    QStringList FCamFieldLines;
    QStringList FCamFieldAreas;
    bool FAutoSelectFollowing = false;
    QString FRaduZidivirIniDir;
    bool FVideoRecording = false;
    QString FRecordingServerIPAddress = QStringLiteral("127.0.0.1");
    bool FUseVideoRecordingServer = false;
    bool FRecordingServerCreateSubDirs = true;
    QString FRecordingServerUNCPassword;
    bool FRecordingServerDeleteTemp = false;
    std::int32_t FRecordingServerPortNumber = 4001;
    QString FRecordingServerUNCUsername;
    QString FRecordingServerUNCPath;
    QString FRecordingServerRecordingDir;
    QString FRecordingServerTempDir;
    bool FRecordingServerUNCMount = false;
    QString FRecordingServerExportDir;
    QString FGameOnDir;
    QString FGameonHost;
    QString FGameOnDirPassword;
    QString FGameOnDirUser;
    std::int32_t FJEPTPOffFieldTimeMS = 1000;
    QString FBallTrackingPostProcessingLocation;
    QString FBallTrackingPostProcessingTool;
    QString FBallTrackingPPLPassword;
    QString FBallTrackingPPLUsername;
    QString FYufFileLocation;
    QString FJEPSavePath;
    QString FJEPHubUserName = QStringLiteral("jepuser");
    QString FJEPHubPassword;
    QString FJEPHubMaintenanceUser = QStringLiteral("llcibze");
    QString FJEPHubMaintenancePassword = QStringLiteral(":;dataman:;");
    QString FTerminalProgram = QStringLiteral("x-terminal-emulator");
    QString FAboutLink;
    QString FJEPHubHostKey;
    QString FPscpProgram = QStringLiteral("pscp");
    QString FPlinkProgram = QStringLiteral("plink");
    std::int32_t FStoreLiveDataInterval = 100;
    bool FAllClientsCanBeMain = false;
    std::int32_t FWebServerInterfacePort = 0;
    bool FJEPStoreDataLog = false;
    QString FPosiStageNetUDPDestination = QStringLiteral("236.10.10.10");
    std::int32_t FPosiStageNetPredictTimeMS = 0;
    std::int32_t FSCGUDPPort = 0;
    QString FSCGUDPDestination;
    QString FSCGUDPLocal;
    QString FNTPTimeServer;
    QString FVersionCheckURL;
    QString FDownloadPageURL;
    mutable std::mutex FNokiaMutex;
    mutable QString FNokiaBaseURL;
    mutable TyufHttpCredentials FNokiaCredentials;
    QString FNokiaHost;
    QString FNokiaPassword;
    QString FNokiaUsername;
    std::int32_t FNokiaPort = 9998;
    QString FQualogyServer;
    TyufASICloudSettings FASICloud;
    TyufLiveFeedSettings FLiveFeeds;
    bool FUseGameOnVideoRecording = false;
    std::int32_t FIniFileVersion = 0;
    bool FRequestPwd = false;

    QString FComputerName;
    QString FInstallationUserName;

};

// Name of the dated backup an older ini file is copied to before it is replaced
// ("yufServer_ini_20240105.bak" for a file last modified on 5 January 2024).
QString BackupNameOfOlderIni(const QString& iniFileName);

// The program-wide configuration: created on the first call (without loading), nullptr after
// FinalizeServerConfig().
TyufServerConfig* ServerConfig();
// Frees the program-wide configuration; ServerConfig() returns nullptr from then on.
void FinalizeServerConfig();

} // namespace yuf
