#pragma once
// The client configuration that desktop clients and the server share: where the client database
// is, the folders of datasets, reports, pitch definitions, videos and statistics files, display
// and export preferences, the camera joystick settings and the addresses of outside services.
// One object per process, reached through ClientConfig() (or gConfig(), the same object).
//
// Its values live in two places: the small ini file "yufClient.ini" holds how to reach the
// database ([General] "IniFileVersion", [Database] "Connectionstring" and "RequestPwd", the
// recent connection strings [DatabaseConnectionStrings] "1".."10", the named connections);
// everything else is in the settings store in three views with analysis id 0: the computer view
// (stClientPC, this computer's name), the company view (stCompany, the installation company) and
// the personal view (stPersonal, the installation user).
//
// Folder values are held as set ("..\data\" or an absolute folder, "\" or "/") and resolved by
// their getters against the program's folder; resolved folders use "/" and end with "/".
// Passwords are plain in memory; a password inside a connection string never reaches the ini
// file in clear text (see ProtectConnectionStringPassword of the database layer).

#include "shared/db/Database.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/util/Utils.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabaseConnectionStrings;
class TyufdbSettings;

inline constexpr char cClientIniFileName[] = "yufClient.ini";
inline constexpr int cClientIniFileVersion = 3;
// Ini files of this version on leave the settings to the database.
inline constexpr int cClientIniFileVersionWithDatabaseSettings = 3;
// The installation company whose settings the company view holds, unless set.
inline constexpr char cDefaultInstallationCompany[] = "Kelvaro Object Tracking";

// How much video before and after an event of that description a clip takes.
struct RyufEventTime {
    QString Description;
    std::int32_t TimeBeforeInMS = 0;
    std::int32_t TimeAfterInMS = 0;
    bool operator==(const RyufEventTime&) const = default;
};

// What the loading needs of the operator, supplied by the program start (dialogs when there is a
// display). Every member may stay empty: then nothing is asked.
struct TyufClientConfigServices {
    // The connection dialog: true for OK (the database was initialised with the chosen string),
    // false for Cancel.
    std::function<bool(TyufDatabase& database, const QString& iniFileName)> AskForConnection;
    // The selection among the named connections: true for OK (the chosen one is made current).
    std::function<bool(TyufDatabaseConnectionStrings& connections)> SelectConnection;
};
void SetClientConfigServices(TyufClientConfigServices services);
const TyufClientConfigServices& ClientConfigServices();

// The client ini file the program start loads: "yufClient.ini" in the server configuration's
// folder when it exists, else the server configuration file itself.
QString ClientIniFileFor(const QString& serverIniFileName);

// Declares the getter and setter of a plain value.
#define YUF_CLIENT_PROPERTY(Type, Name, Field)                                                    \
    Type Name() const { return Field; }                                                           \
    void Set##Name(Type v) { Field = v; }

class TyufClientConfig {
public:
    // Locates the ini file (LocateIniFile with the program's folder and the common data folder)
    // and fills the values after creation.
    TyufClientConfig();
    // The same with the ini file named (tests, command lines); default folders are resolved
    // against its folder.
    explicit TyufClientConfig(const QString& iniFileName);
    virtual ~TyufClientConfig();
    TyufClientConfig(const TyufClientConfig&) = delete;
    TyufClientConfig& operator=(const TyufClientConfig&) = delete;

    // programFolder + "yufClient.ini"; when that file is missing and the common data folder
    // exists, that folder + "Kelvaro/" (created when missing) + "yufClient.ini".
    static QString LocateIniFile(const QString& programFolder, const QString& commonDataFolder);

    // ---- loading and saving -----------------------------------------------------------------
    // Loads the ini part, connects the database (asking through the services when allowed) and,
    // for a version-3 file, the settings store. Returns true when the database could not be
    // initialised (the text is in LoadError), false otherwise. When the operator cancels a
    // connection question, LoadCancelled() is true afterwards and the program must end.
    bool LoadSettings(const QString& iniFileName = {}, bool noMessages = true);
    bool LoadCancelled() const { return FLoadCancelled; }
    // Reads every stored value from the three views on `database`. Store errors propagate.
    void LoadSettingsDatabase(TyufDatabase& database);
    // SaveToIni, then SaveToDatabase.
    void SaveSettings();
    // Rewrites the ini file when it is older than version 3 (after a dated backup copy) or when
    // its connection string differs from DatabaseConnectionString. Raises EIniError.
    void SaveToIni();
    // Writes every stored value into the three views and commits them. Store errors propagate.
    void SaveToDatabase();

    TyufDatabase& Database() const { return *FDatabase; }
    const QString& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString& v) { FIniFileName = v; }
    // The folder of IniFileName with a trailing "/".
    QString IniFilePath() const;
    std::int32_t IniFileVersion() const { return FIniFileVersion; }
    const QString& LoadError() const { return FLoadError; }
    bool RequestPwd() const { return FRequestPwd; }

    // Groups of the three views.
    const QString& ComputerName() const { return FComputerName; }
    void SetComputerName(const QString& v) { FComputerName = v; }
    const QString& CompanyName() const { return FCompanyName; }
    void SetCompanyName(const QString& v) { FCompanyName = v; }
    const QString& InstallationUserName() const { return FInstallationUserName; }
    void SetInstallationUserName(const QString& v) { FInstallationUserName = v; }

    // ---- connection strings -------------------------------------------------------------------
    const QString& DatabaseConnectionString() const { return FDatabaseConnectionString; }
    // Stores the string; with an ini file and a changed string, puts it first and the previous one
    // second in the recent list (at most ten, compared without regard to letter case).
    void SetDatabaseConnectionString(const QString& v);
    // The recent strings (the current one first when missing from them) in the delimited form of
    // a string list: entries separated by ",", an entry with "," or '"' quoted.
    QString GetDatabaseConnectionStringHistory() const;
    QString DatabaseConnectionStringHistory() const { return GetDatabaseConnectionStringHistory(); }
    // The same entries as a list.
    QStringList DatabaseConnectionStringHistoryList() const;

    // ---- folders ----------------------------------------------------------------------------
    QString DatasetDir() const;
    void SetDatasetDir(const QString& v);
    QString ReportsDir() const;
    void SetReportsDir(const QString& v);
    QString FieldDir() const;
    void SetFieldDir(const QString& v);
    QString VideoDir() const;
    void SetVideoDir(const QString& v);
    QString StatsFilesDir() const;
    void SetStatsFilesDir(const QString& v);
    // The schedule file resolved against the program's folder.
    QString StatsLiveScheduleFile() const;
    void SetStatsLiveScheduleFile(const QString& v) { FStatsLiveScheduleFile = v; }
    // FieldDir followed by the held file name.
    QString DefaultField() const;
    // Keeps only the file-name part.
    void SetDefaultField(const QString& v);
    // The held text with a trailing delimiter.
    QString BallPostProcessingPath() const;
    void SetBallPostProcessingPath(const QString& v);
    // The held (possibly relative) forms that the settings store keeps.
    const QString& HeldDatasetDir() const { return FDatasetDir; }
    const QString& HeldReportsDir() const { return FReportsDir; }
    const QString& HeldFieldDir() const { return FFieldDir; }
    const QString& HeldVideoDir() const { return FVideoDir; }
    const QString& HeldStatsFilesDir() const { return FStatsFilesDir; }
    const QString& HeldDefaultField() const { return FDefaultField; }

    // The VLC folder: the user's setting, else the folder of the "vlc" program on PATH (the
    // result is also held). The user's setting is "InstallDir" in the per-user file
    // "<user configuration folder>/VideoLAN/VLC.ini".
    QString GetVLCInstallDirectory();
    QString VLCInstallDirectory() { return GetVLCInstallDirectory(); }
    // A changed folder is held and kept as the user's setting unless it is the folder found on
    // PATH (then an existing user setting is emptied).
    void SetVLCInstallDirectory(const QString& v);
    static QString VLCUserStoreFile();

    // ---- other values -----------------------------------------------------------------------
    const QString& DefaultLanguage() const { return FDefaultLanguage; }
    // Sets both DefaultLanguage and SelectedLanguage.
    void SetDefaultLanguage(const QString& v);
    YUF_CLIENT_PROPERTY(QString, SelectedLanguage, FSelectedLanguage)
    const QString& IPCAPIBaseUrl() const { return FIPCAPIBaseUrl; }
    // Appends "/" to a non-empty text without one.
    void SetIPCAPIBaseUrl(const QString& v);
    const QString& IPCAuthenticationBaseURL() const { return FIPCAuthenticationBaseURL; }
    void SetIPCAuthenticationBaseURL(const QString& v);

    // The event's clip times: the entry whose description equals it exactly, else the defaults.
    RyufEventTime GetEventTime(const QString& aDescription) const;
    RyufEventTime EventTime(const QString& aDescription) const { return GetEventTime(aDescription); }
    std::vector<RyufEventTime>& EventTimes() { return FEventTimes; }
    const std::vector<RyufEventTime>& EventTimes() const { return FEventTimes; }
    QStringList& CSVExportSelectedFields() { return FCSVExportSelectedFields; }
    const QStringList& CSVExportSelectedFields() const { return FCSVExportSelectedFields; }

    std::int32_t CalcHeartbeatInterval() const { return FCalcHeartbeatInterval; }
    std::int32_t CalcSpeedFrameInterval() const { return FCalcSpeedFrameInterval; }
    TyufPositionAlgorithm PositionAlgorithm() const { return FPositionAlgorithm; }
    std::int32_t PositionSensitivity() const { return FPositionSensitivity; }
    std::int32_t HeartbeatSensitivity() const { return FHeartbeatSensitivity; }

    YUF_CLIENT_PROPERTY(TyufSports, Sport, FSport)
    YUF_CLIENT_PROPERTY(QString, ServerAddress, FServerAddress)
    YUF_CLIENT_PROPERTY(QString, ServerPort, FServerPort)
    YUF_CLIENT_PROPERTY(bool, ServerAutoConnect, FServerAutoConnect)
    YUF_CLIENT_PROPERTY(std::int32_t, MediaSkipSize, FMediaSkipSize)
    YUF_CLIENT_PROPERTY(std::int32_t, MouseWheelSensitivity, FMouseWheelSensitivity)
    YUF_CLIENT_PROPERTY(TyufTransponderToStringType, DefaultTransponderToString, FDefaultTransponderToString)
    YUF_CLIENT_PROPERTY(QString, CSVSeperator, FCSVSeperator)
    YUF_CLIENT_PROPERTY(std::int32_t, CSVFrequency, FCSVFrequency)
    YUF_CLIENT_PROPERTY(TyufCopyfileOnAttach, CopyVideoFileOnAttach, FCopyVideoFileOnAttach)
    YUF_CLIENT_PROPERTY(std::int32_t, ProxyPort, FProxyPort)
    YUF_CLIENT_PROPERTY(QString, ProxyPassword, FProxyPassword)
    YUF_CLIENT_PROPERTY(QString, ProxyUsername, FProxyUsername)
    YUF_CLIENT_PROPERTY(QString, ProxyServer, FProxyServer)
    YUF_CLIENT_PROPERTY(QString, StatsPassword, FStatsPassword)
    YUF_CLIENT_PROPERTY(QString, StatsUsername, FStatsUsername)
    YUF_CLIENT_PROPERTY(QString, StatsWebAddress, FStatsWebAddress)
    YUF_CLIENT_PROPERTY(bool, CheckServerRunning, FCheckServerRunning)
    YUF_CLIENT_PROPERTY(bool, SpeedInKMH, FSpeedInKMH)
    YUF_CLIENT_PROPERTY(QString, StatsLiveUsername, FStatsLiveUsername)
    YUF_CLIENT_PROPERTY(std::int32_t, StatsLivePort, FStatsLivePort)
    YUF_CLIENT_PROPERTY(QString, StatsLivePassword, FStatsLivePassword)
    YUF_CLIENT_PROPERTY(QString, StatsLiveAddress, FStatsLiveAddress)
    YUF_CLIENT_PROPERTY(std::int32_t, EventTimeAfterInMS, FEventTimeAfterInMS)
    YUF_CLIENT_PROPERTY(std::int32_t, EventTimeBeforeInMS, FEventTimeBeforeInMS)
    YUF_CLIENT_PROPERTY(TyufNameRepresenting, NameRepresenting, FNameRepresenting)
    YUF_CLIENT_PROPERTY(QString, TimeOnIceClockUrl, FTimeOnIceClockUrl)
    YUF_CLIENT_PROPERTY(bool, TimeOnIceALGEDevice, FTimeOnIceALGEDevice)
    YUF_CLIENT_PROPERTY(bool, StatsLiveUseUnicode, FStatsLiveUseUnicode)
    YUF_CLIENT_PROPERTY(bool, IsMainClient, FIsMainClient)
    YUF_CLIENT_PROPERTY(QString, AgilityHTMLFile, FAgilityHTMLFile)
    YUF_CLIENT_PROPERTY(bool, TouchScreenMode, FTouchScreenMode)
    YUF_CLIENT_PROPERTY(bool, DataSetDirCreateSub, FDataSetDirCreateSub)
    YUF_CLIENT_PROPERTY(QString, DataSetDirSubFormat, FDataSetDirSubFormat)
    YUF_CLIENT_PROPERTY(bool, Canrecord, FCanrecord)
    YUF_CLIENT_PROPERTY(bool, PTZZoomInvert, FPTZZoomInvert)
    YUF_CLIENT_PROPERTY(TyufPTZMovements, PTZZoomDir, FPTZZoomDir)
    YUF_CLIENT_PROPERTY(bool, PTZTiltInvert, FPTZTiltInvert)
    YUF_CLIENT_PROPERTY(TyufPTZMovements, PTZTiltDir, FPTZTiltDir)
    YUF_CLIENT_PROPERTY(bool, PTZPanInvert, FPTZPanInvert)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZZoomSense, FPTZZoomSense)
    YUF_CLIENT_PROPERTY(TyufPTZMovements, PTZPanDir, FPTZPanDir)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZTiltSense, FPTZTiltSense)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZPanSense, FPTZPanSense)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZZoomThreshold, FPTZZoomThreshold)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZTiltThreshold, FPTZTiltThreshold)
    YUF_CLIENT_PROPERTY(std::int32_t, PTZPanThreshold, FPTZPanThreshold)
    YUF_CLIENT_PROPERTY(std::uint32_t, TimeOnIcePeriodDurationInSec, FTimeOnIcePeriodDurationInSec)
    YUF_CLIENT_PROPERTY(bool, NMEAEnabled, FNMEAEnabled)
    YUF_CLIENT_PROPERTY(QString, NMEAComPort, FNMEAComPort)
    YUF_CLIENT_PROPERTY(std::int32_t, NMEABaudRate, FNMEABaudRate)
    YUF_CLIENT_PROPERTY(std::int32_t, NMEAParity, FNMEAParity)
    YUF_CLIENT_PROPERTY(std::int32_t, NMEAStopBits, FNMEAStopBits)
    YUF_CLIENT_PROPERTY(std::int32_t, NMEADataBits, FNMEADataBits)
    YUF_CLIENT_PROPERTY(QString, BallPostProcessingTool, FBallPostProcessingTool)
    YUF_CLIENT_PROPERTY(bool, PieroEnabled, FPieroEnabled)
    YUF_CLIENT_PROPERTY(QString, PieroMachineAddress, FPieroMachineAddres)
    YUF_CLIENT_PROPERTY(std::int32_t, PieroClientPort, FPieroClientPort)
    YUF_CLIENT_PROPERTY(std::int32_t, PieroServerPort, FPieroServerPort)
    YUF_CLIENT_PROPERTY(bool, BeyondSportEnabled, FBeyondSportEnabled)
    YUF_CLIENT_PROPERTY(std::int32_t, BeyondSportPort, FBeyondSportPort)
    YUF_CLIENT_PROPERTY(QString, BeyondSportAddress, FBeyondSportAddress)
    YUF_CLIENT_PROPERTY(bool, UseUnicodeIn3DViewer, FUseUnicodeIn3DViewer)
    YUF_CLIENT_PROPERTY(QString, OpenWeatherMapsLocation, FOpenWeatherMapsLocation)
    YUF_CLIENT_PROPERTY(bool, OpenWeatherMapsEnabled, FOpenWeatherMapsEnabled)
    YUF_CLIENT_PROPERTY(QString, OpenWeatherMapsAPIKey, FOpenWeatherMapsAPIKey)
    YUF_CLIENT_PROPERTY(bool, ActivityBeginEndTimes, FActivityBeginEndTimes)
    YUF_CLIENT_PROPERTY(bool, AssignFakeNames, FAssignFakeNames)
    YUF_CLIENT_PROPERTY(bool, CheckAnalyzeDefinitions, FCheckAnalyzeDefinitions)
    YUF_CLIENT_PROPERTY(QString, PowerBIAuthUrl, FPowerBIAuthUrl)
    YUF_CLIENT_PROPERTY(QString, PowerBIGroupID, FPowerBIGroupID)
    YUF_CLIENT_PROPERTY(QString, PowerBIDatasetID, FPowerBIDatasetID)
    YUF_CLIENT_PROPERTY(QString, GameOnHTTPBaseURL, FGameOnHTTPBaseURL)

private:
    void initDefaults();
    void readKeys(TyufdbSettings& computer, TyufdbSettings& company, TyufdbSettings& personal);
    void writeKeys(TyufdbSettings& computer, TyufdbSettings& company, TyufdbSettings& personal);

    std::unique_ptr<TyufDatabase> FDatabase;
    QString FIniFileName;
    std::int32_t FIniFileVersion = 0;
    bool FRequestPwd = false;
    bool FLoadCancelled = false;
    QString FComputerName, FCompanyName, FInstallationUserName;

    TyufSports FSport = sportGeneric;
    QString FServerAddress;
    QString FServerPort;
    bool FServerAutoConnect = true;
    QString FDatasetDir;
    QString FReportsDir;
    QString FDefaultField;
    std::int32_t FCalcHeartbeatInterval = 5000;
    std::int32_t FCalcSpeedFrameInterval = 500;
    TyufPositionAlgorithm FPositionAlgorithm = posWeightedAverage;
    std::int32_t FPositionSensitivity = 100;
    std::int32_t FMediaSkipSize = 30000;
    QString FFieldDir;
    QString FVideoDir;
    std::int32_t FMouseWheelSensitivity = 120;
    TyufTransponderToStringType FDefaultTransponderToString = ttsNameAndShirtNumber;
    QStringList FCSVExportSelectedFields;
    QString FCSVSeperator;
    std::int32_t FCSVFrequency = 10;
    QString FDefaultLanguage, FSelectedLanguage;
    std::int32_t FHeartbeatSensitivity = 75;
    TyufCopyfileOnAttach FCopyVideoFileOnAttach = coaCopyFiles;
    std::int32_t FProxyPort = 8080;
    QString FProxyPassword, FProxyUsername, FProxyServer;
    QString FStatsPassword, FStatsUsername;
    QString FStatsFilesDir;
    QString FStatsWebAddress;
    bool FCheckServerRunning = false, FSpeedInKMH = false;
    QString FStatsLiveUsername;
    std::int32_t FStatsLivePort = 31151;
    QString FStatsLivePassword;
    QString FStatsLiveAddress;
    QString FStatsLiveScheduleFile;
    std::vector<RyufEventTime> FEventTimes;
    std::int32_t FEventTimeAfterInMS = 0, FEventTimeBeforeInMS = 0;
    QString FDatabaseFilename;
    QString FDatabaseConnectionString;
    TyufNameRepresenting FNameRepresenting = nrpFirstLast;
    QString FTimeOnIceClockUrl;
    bool FTimeOnIceALGEDevice = false, FStatsLiveUseUnicode = false, FIsMainClient = false;
    QString FBallPostProcessingPath;
    QString FAgilityHTMLFile;
    bool FTouchScreenMode = false, FDataSetDirCreateSub = false;
    QString FDataSetDirSubFormat;
    QString FVLCInstallDirectory;
    bool FCanrecord = false, FPTZZoomInvert = false;
    TyufPTZMovements FPTZZoomDir = ptzNone;
    bool FPTZTiltInvert = false;
    TyufPTZMovements FPTZTiltDir = ptzNone;
    bool FPTZPanInvert = false;
    std::int32_t FPTZZoomSense = 0;
    TyufPTZMovements FPTZPanDir = ptzNone;
    std::int32_t FPTZTiltSense = 0, FPTZPanSense = 0, FPTZZoomThreshold = 0, FPTZTiltThreshold = 0,
                 FPTZPanThreshold = 0;
    std::uint32_t FTimeOnIcePeriodDurationInSec = 0;
    bool FNMEAEnabled = false;
    QString FNMEAComPort;
    std::int32_t FNMEABaudRate = 0, FNMEAParity = 0, FNMEAStopBits = 0, FNMEADataBits = 0;
    QString FBallPostProcessingTool;
    bool FPieroEnabled = false;
    QString FPieroMachineAddres;
    std::int32_t FPieroClientPort = 0, FPieroServerPort = 0;
    bool FBeyondSportEnabled = false;
    std::int32_t FBeyondSportPort = 0;
    QString FBeyondSportAddress;
    bool FUseUnicodeIn3DViewer = false;
    QString FOpenWeatherMapsLocation;
    bool FOpenWeatherMapsEnabled = false;
    QString FOpenWeatherMapsAPIKey;
    QString FLoadError;
    QString FIPCAPIBaseUrl, FIPCAuthenticationBaseURL;
    bool FActivityBeginEndTimes = false, FAssignFakeNames = false, FCheckAnalyzeDefinitions = false;
    QString FPowerBIAuthUrl, FPowerBIGroupID, FPowerBIDatasetID;
    QString FGameOnHTTPBaseURL;
};

#undef YUF_CLIENT_PROPERTY

// The one client configuration of the process, created on the first call and freed at the end.
TyufClientConfig& ClientConfig();
TyufClientConfig& gConfig();

} // namespace yuf
