/*
 * Holds the state behind a settings dialog for a TyufServerConfig and writes it back on request.
 * The constructor copies table fields, device rows and pitches into working data, which the dialog
 * then changes through index-based setters. The static field table ties each index to its
 * description, getter, setter and saving step, so the value and edit vectors run parallel to it.
 * Changing a value can trigger rules that alter other values, and group and page visibility
 * follows these unsaved values. Save pushes everything back in a fixed order and then has the
 * configuration store itself. A few settings, such as the password request flag and newly added
 * cameras, reach the configuration at once.
 */
#include "server/config/ServerConfigEditor.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ConfigServices.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Database.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"
#include "shared/system/NetUtils.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"
#include "measurement/asi/ASIAPI.h"
#include "video/panel/DomeSettingsModel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace yuf {

namespace {

using ConfigValueGetter = std::function<QVariant(const TyufServerConfig&)>;
using Setter = std::function<void(TyufServerConfig&, const QVariant&)>;

// One field of the configuration: what the dialog shows, how the value is read and written, and
// the step of the saving in which it is written (fields of a step are written in table order).
struct Entry {
    // The position of an entry in the table is its field index everywhere else, so the
    // description, the value and the edit flag of one field share a number.
    TyufConfigFieldInfo Info;
    // Save runs steps 2, 3, 5, 6 and 7. An entry with another number would be loaded and shown but
    // not written back.
    int Step;
    // Returns the value in the unit of the configuration, for example millimetres for a field of
    // kind Metres. Conversion for the screen happens in Shown.
    ConfigValueGetter Get;
    // Takes the same unit as Get returns. Range checks are done before, in SetShown, so the
    // setters of the table pass the value on without one.
    Setter Set;
};

// Short page names keep the rows of the table readable.
constexpr TyufConfigPage pgGen = TyufConfigPage::General;
constexpr TyufConfigPage pgCam = TyufConfigPage::Cameras;
constexpr TyufConfigPage pgRec = TyufConfigPage::RecordingServer;
constexpr TyufConfigPage pgBTS = TyufConfigPage::BallTracking;
constexpr TyufConfigPage pgCon = TyufConfigPage::ConnectedSystems;

// Group titles double as identifiers: GroupVisible compares its argument with some of these texts.
// Fields of one group must therefore use the same constant, and callers must pass the untranslated
// title.
const char* const gGeneral = "General server settings";
const char* const gRemote = "Remote control Radeveserver settings";
const char* const gRadu = "RaduZidivir settings";
const char* const gCamera = "General camera settings";
const char* const gOther = "Other settings";
const char* const gGameOn = "Game-on";
const char* const gOtherConn = "Other Connections";
const char* const gNokia = "Nokia Connection";
const char* const gSCG = "SCG Connection";
const char* const gStart = "Start signal";

// Each of these macros expands to two lambdas with a comma between them, which fill Get and Set of
// an Entry in that order. They are undefined again right after the table.
#define YUF_TEXT(getter, setter) \
    [](const TyufServerConfig& c) { return QVariant(c.getter()); }, \
    [](TyufServerConfig& c, const QVariant& v) { c.setter(v.toString()); }
// The cast to int brings ports and other integer types to one QVariant type. On the way back toInt
// gives 0 for text that is not a number.
#define YUF_INT(getter, setter) \
    [](const TyufServerConfig& c) { return QVariant(static_cast<int>(c.getter())); }, \
    [](TyufServerConfig& c, const QVariant& v) { c.setter(v.toInt()); }
#define YUF_BOOL(getter, setter) \
    [](const TyufServerConfig& c) { return QVariant(c.getter()); }, \
    [](TyufServerConfig& c, const QVariant& v) { c.setter(v.toBool()); }
// The enum travels as its number, so the numbers in the choices of a List field must equal the
// enumerator values; the cast back does not check them.
#define YUF_ENUM(getter, setter, type) \
    [](const TyufServerConfig& c) { return QVariant(static_cast<int>(c.getter())); }, \
    [](TyufServerConfig& c, const QVariant& v) { c.setter(static_cast<type>(v.toInt())); }

using K = TyufConfigKind;

// The table is built on the first call and stays unchanged afterwards, so references and indices
// into it remain valid for the life of the program. Moving rows changes field indices and the
// writing order inside a step, while lookups by key keep working.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table = {
        // Saving, step 2.
        {{"edtPostProcessingTool", pgBTS, "Post processing", "Post processing tool", "", K::File, 0, 0, 0, true,
          "Select post processing tool"},
         2, YUF_TEXT(BallTrackingPostProcessingTool, SetBallTrackingPostProcessingTool)},
        {{"edtPostProcessingLocation", pgBTS, "Post processing", "Output location", "", K::Folder, 0, 0, 0, true,
          "Select output location postprocessing tool"},
         2, YUF_TEXT(BallTrackingPostProcessingLocation, SetBallTrackingPostProcessingLocation)},
        {{"edtVideoDir", pgGen, gGeneral, "Video directory", "", K::Folder, 0, 0, 0, true, "Select video directory"},
         2, YUF_TEXT(GetVideoDir, SetVideoDir)},
        {{"edtGameOnDir", pgCon, gGameOn, "Data directory", "", K::Folder, 0, 0, 0, true,
          "Select Gameon data directory"},
         2, YUF_TEXT(GameOnDir, SetGameOnDir)},
        {{"edtGameOnUser", pgCon, gGameOn, "Username", "", K::Text}, 2, YUF_TEXT(GameOnDirUser, SetGameOnDirUser)},
        {{"edtGameOnPassword", pgCon, gGameOn, "password", "", K::Password},
         2, YUF_TEXT(GetGameOnDirPassword, SetGameOnDirPassword)},
        {{"edtGameOnHost", pgCon, gGameOn, "Game on Host", "", K::Text}, 2, YUF_TEXT(GameonHost, SetGameonHost)},
        {{"edtSCGDestination", pgCon, gSCG, "UDP Destination", "", K::Text, 0, 0, 0, false},
         2, YUF_TEXT(SCGUDPDestination, SetSCGUDPDestination)},
        {{"edtSCGLocal", pgCon, gSCG, "UDP Local Address", "", K::Text, 0, 0, 0, false},
         2, YUF_TEXT(SCGUDPLocal, SetSCGUDPLocal)},
        {{"edtSCGPort", pgCon, gSCG, "Send to Port", "", K::Integer, 0, 65535, 0, false},
         2, YUF_INT(SCGUDPPort, SetSCGUDPPort)},
        {{"edtNokiaHost", pgCon, gNokia, "Host", "", K::Text, 0, 0, 0, false}, 2, YUF_TEXT(NokiaHost, SetNokiaHost)},
        {{"edtNokiaPort", pgCon, gNokia, "Port", "", K::Integer, 0, 65535, 0, false},
         2, YUF_INT(NokiaPort, SetNokiaPort)},
        {{"edtNokiaUser", pgCon, gNokia, "Username", "", K::Text, 0, 0, 0, false},
         2, YUF_TEXT(NokiaUsername, SetNokiaUsername)},
        {{"edtNokiaPassword", pgCon, gNokia, "password", "", K::Password, 0, 0, 0, false},
         2, YUF_TEXT(NokiaPassword, SetNokiaPassword)},
        {{"edtNTPServer", pgCon, gOther, "NTP timeserver", "", K::Text}, 2, YUF_TEXT(NTPTimeServer, SetNTPTimeServer)},
        {{"edtQualogyServer", pgCon, gOtherConn, "Qualogy Server", "", K::Text, 0, 0, 0, false},
         2, YUF_TEXT(QualogyServer, SetQualogyServer)},
        {{"edtWebServerPort", pgCon, gOther, "WebServer listen on port ", "", K::Integer, 0, 65535},
         2, YUF_INT(WebServerInterfacePort, SetWebServerInterfacePort)},
        // Step 3.
        {{"edtRaduZidivirDir", pgGen, gGeneral, "RaduZidivir.exe", "", K::Folder, 0, 0, 0, true,
          "Select raduzidivir program directory"},
         3, YUF_TEXT(RaduZidivirDirectory, SetRaduZidivirDirectory)},
        {{"edtRaduZidivirIniDir", pgGen, gGeneral, "RaduZidivir.ini", "", K::Folder, 0, 0, 0, true,
          "Select raduzidivir ini-file directory"},
         3, YUF_TEXT(RaduZidivirIniDir, SetRaduZidivirIniDir)},
        {{"cbCleanupVideo", pgGen, gGeneral, "Clean up video files after recording (Client needs to copy files on attach!!!)",
          "", K::Check},
         3, YUF_BOOL(CleanupVideo, SetCleanupVideo)},
        {{"cbCleanupJEPFiles", pgGen, gGeneral, "Delete JEP-files after recording", "", K::Check},
         3, YUF_BOOL(CleanupJEPFiles, SetCleanupJEPFiles)},
        {{"edtStoreLiveDataInterval", pgCon, gOtherConn, "Store Live data every", "ms", K::Integer, 100, 3600000, 0, false},
         3, YUF_INT(StoreLiveDataInterval, SetStoreLiveDataInterval)},
        {{"edtPSNDestination", pgCon, gOtherConn, "PosiStage UDP Destination", "", K::Text, 0, 0, 0, false},
         3, YUF_TEXT(PosiStageNetUDPDestination, SetPosiStageNetUDPDestination)},
        {{"edtPSNPredict", pgCon, gOtherConn, "Predict", "ms", K::Integer, 0, 2000, 0, false},
         3, YUF_INT(PosiStageNetPredictTimeMS, SetPosiStageNetPredictTimeMS)},
        // Step 5 (the camera frames are saved before it).
        {{"cbAutoStartVideo", pgGen, gGeneral, "Auto start yufVideo on startup", "", K::Check},
         5, YUF_BOOL(AutoStartVideo, SetAutoStartVideo)},
        {{"edtPositionSensitivity", pgCam, gCamera, "Position sensitivity", "%", K::Integer, 0, 100},
         5, YUF_INT(PositionSensitivity, SetPositionSensitivity)},
        {{"cbSendPositionData", pgCam, gCamera, "Send Position data", "", K::Check},
         5, YUF_BOOL(SendPositionData, SetSendPositionData)},
        {{"edtMinMovement", pgCam, gCamera, "Minimal movement", "mm / interval", K::Integer, 0, 100000, 0, false},
         5, YUF_INT(MinMovementInMM, SetMinMovementInMM)},
        {{"edtTransponderHeight", pgCam, gCamera, "Transponder Height", "m", K::Metres, 0, 10, 1},
         5, YUF_INT(TransponderHeightinMM, SetTransponderHeightinMM)},
        {{"cbEnableRemoteControl", pgGen, gGeneral, "Enable remote control Radeve server", "", K::Check},
         5, YUF_BOOL(EnableRemoteControl, SetEnableRemoteControl)},
        {{"cbLogCommunication", pgGen, gRemote, "Log Communication", "", K::Check},
         5, YUF_BOOL(LogCommunication, SetLogCommunication)},
        {{"edtPauseTime", pgGen, gRemote, "TP Pause Time", "msec", K::Integer, 100, 10000},
         5, YUF_INT(JEPPauseTimeInMS, SetJEPPauseTimeInMS)},
        {{"edtInFieldMM", pgGen, gRemote, "TP minimal in field distance", "mm", K::Integer, 100, 10000},
         5, YUF_INT(JEPTPInFieldMM, SetJEPTPInFieldMM)},
        {{"edtOffFieldMM", pgGen, gRemote, "TP minimal off field distance", "mm", K::Integer, 100, 10000},
         5, YUF_INT(JEPTPOffFieldMM, SetJEPTPOffFieldMM)},
        {{"edtOffFieldTime", pgGen, gRemote, "TP min off field time", "msec", K::Integer, 100, 10000},
         5, YUF_INT(JEPTPOffFieldTimeMS, SetJEPTPOffFieldTimeMS)},
        {{"edtJEPSavePath", pgGen, gGeneral, "JEP-file location", "", K::Folder, 0, 0, 0, true,
          "Select JEP-file directory"},
         5, YUF_TEXT(JEPSavePath, SetJEPSavePath)},
        {{"cbAutoSelectFollowing", pgCam, gCamera, "Auto Select Following", "", K::Check},
         5, YUF_BOOL(AutoSelectFollowing, SetAutoSelectFollowing)},
        {{"cbStoreDataLog", pgGen, gGeneral, "Store data.log after measurment", "", K::Check},
         5, YUF_BOOL(JEPStoreDataLog, SetJEPStoreDataLog)},
        {{"edtServerPort", pgGen, gGeneral, "Port number sending TCP messages", "", K::Integer, 0, 65535},
         5, [](const TyufServerConfig& c) { return QVariant(static_cast<int>(c.ServerPortNumber())); },
         [](TyufServerConfig& c, const QVariant& v) { c.SetServerPort(QString::number(v.toInt())); }},
        {{"cb3D", pgGen, gGeneral, "3D", "", K::Check}, 5, YUF_BOOL(JEPTransponder3D, SetJEPTransponder3D)},
        {{"cbAllClientsCanBeMain", pgGen, gGeneral, "All clients can be main", "", K::Check},
         5, YUF_BOOL(AllClientsCanBeMain, SetAllClientsCanBeMain)},
        {{"cbRaduZidivirEnabled", pgGen, gGeneral, "Enable RaduZidivir Server", "", K::Check},
         5, YUF_BOOL(RaduZidivirEnabled, SetRaduZidivirEnabled)},
        {{"edtRaduZidivirIP", pgGen, gRadu, "IP RaduZidivir Server", "", K::Text},
         5, YUF_TEXT(RaduZidivirServerIP, SetRaduZidivirServerIP)},
        {{"edtRaduZidivirPort", pgGen, gRadu, "Port number", "", K::Integer, 0, 65535},
         5, YUF_INT(RaduZidivirServerPort, SetRaduZidivirServerPort)},
        // Step 6.
        {{"cbRecordingBy", pgGen, gGeneral, "Video Recording by", "", K::List, 0, 0, 0, true, "",
          {{"None", recNone}, {"RaduZidivir", recRaduZidivir}, {"yufServer", recYufServer},
           {"Recording server", recRecordingServer}, {"GameOn", recGameOn}}},
         6, [](const TyufServerConfig& c) { return QVariant(static_cast<int>(c.RecordingBy())); },
         [](TyufServerConfig& c, const QVariant& v) {
             // This setter has a side effect on a second setting, which is why it has a step of
             // its own after step 5, where cbRaduZidivirEnabled is written.
             const auto by = static_cast<TyufRecordingBy>(v.toInt());
             c.SetRecordingBy(by);
             // None switches the RaduZidivir server off and RaduZidivir switches it on, overriding
             // what step 5 wrote: a ticked box combined with None ends as false. The other three
             // recorders leave the value of step 5 alone. applyRule applies the same rule to the
             // values on screen.
             if (by == recNone || by == recRaduZidivir)
                 c.SetRaduZidivirEnabled(by == recRaduZidivir);
         }},
        // Step 7 (the connection string is written before it).
        {{"cbCreateYufFile", pgGen, gGeneral, "Create yuf-file", "", K::Check},
         7, YUF_BOOL(CreateYuffile, SetCreateYuffile)},
        {{"edtYufFileLocation", pgGen, gGeneral, "Yuf-file location", "", K::Folder, 0, 0, 0, true,
          "Select yuf-file directory"},
         7, YUF_TEXT(YufFileLocation, SetYufFileLocation)},
        {{"cbStartSignal", pgCon, gStart, "Enable start signal detection", "", K::Check, 0, 0, 0, false},
         7, YUF_BOOL(StartSignalEnabled, SetStartSignalEnabled)},
        {{"cbStartSignalPort", pgCon, gStart, "Com port", "", K::Text, 0, 0, 0, false},
         7, YUF_TEXT(StartSignalComPort, SetStartSignalComPort)},
        {{"cbStartSignalBaudRate", pgCon, gStart, "Baudrate", "", K::List, 0, 0, 0, false, "",
          {{"110", 1}, {"300", 2}, {"600", 3}, {"1.200", 4}, {"2.400", 5}, {"4.800", 6}, {"9.600", 7}, {"14.400", 8},
           {"19.200", 9}, {"38.400", 10}, {"56.000", 11}, {"57.600", 12}, {"115.200", 13}, {"128.000", 14},
           {"256.000", 15}}},
         7, YUF_ENUM(StartSignalBaudRate, SetStartSignalBaudRate, TBaudRate)},
        {{"cbStartSignalDataBits", pgCon, gStart, "Databits", "", K::List, 0, 0, 0, false, "",
          {{"5", 0}, {"6", 1}, {"7", 2}, {"8", 3}}},
         7, YUF_ENUM(StartSignalDataBits, SetStartSignalDataBits, TDataBits)},
        {{"cbStartSignalStopBits", pgCon, gStart, "Stopbits", "", K::List, 0, 0, 0, false, "",
          {{"One stopbit", 0}, {"One and a half stopbit", 1}, {"two stopbits", 2}}},
         7, YUF_ENUM(StartSignalStopBits, SetStartSignalStopBits, TStopBits)},
        {{"cbStartSignalParity", pgCon, gStart, "Parity bits", "", K::List, 0, 0, 0, false, "",
          {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}}},
         7, YUF_ENUM(StartSignalParity, SetStartSignalParity, TParityBits)},
        {{"edtRecServerIP", pgRec, "Connection settings", "IP Recording Server", "", K::Text},
         7, YUF_TEXT(RecordingServerIPAddress, SetRecordingServerIPAddress)},
        {{"edtRecServerPort", pgRec, "Connection settings", "Port number", "", K::Integer, 0, 65535},
         7, YUF_INT(RecordingServerPortNumber, SetRecordingServerPortNumber)},
        {{"cbRecServerMount", pgRec, "Drive mount", "Mount Drive", "", K::Check},
         7, YUF_BOOL(RecordingServerUNCMount, SetRecordingServerUNCMount)},
        {{"edtRecServerUNCPath", pgRec, "Drive mount", "UNC Path", "", K::Text},
         7, YUF_TEXT(RecordingServerUNCPath, SetRecordingServerUNCPath)},
        {{"edtRecServerUNCUser", pgRec, "Drive mount", "Username", "", K::Text},
         7, YUF_TEXT(RecordingServerUNCUsername, SetRecordingServerUNCUsername)},
        {{"edtRecServerUNCPassword", pgRec, "Drive mount", "Password", "", K::Password},
         7, YUF_TEXT(RecordingServerUNCPassword, SetRecordingServerUNCPassword)},
        {{"edtRecServerRecordingDir", pgRec, "Video directories (Path to be found by RecorderServer)",
          "Recording directory", "", K::Text},
         7, YUF_TEXT(RecordingServerRecordingDir, SetRecordingServerRecordingDir)},
        {{"edtRecServerTempDir", pgRec, "Video directories (Path to be found by RecorderServer)", "Temp directory", "",
          K::Text},
         7, YUF_TEXT(RecordingServerTempDir, SetRecordingServerTempDir)},
        {{"edtRecServerExportDir", pgRec, "Video directories (Path to be found by RecorderServer)", "Export directory",
          "", K::Text},
         7, YUF_TEXT(RecordingServerExportDir, SetRecordingServerExportDir)},
        {{"cbRecServerDeleteTemp", pgRec, "Video directories (Path to be found by RecorderServer)",
          "Delete temporary files", "", K::Check},
         7, YUF_BOOL(RecordingServerDeleteTemp, SetRecordingServerDeleteTemp)},
        {{"cbRecServerSubDirs", pgRec, "Video directories (Path to be found by RecorderServer)",
          "Create sub directories based on recording starttime", "", K::Check},
         7, YUF_BOOL(RecordingServerCreateSubDirs, SetRecordingServerCreateSubDirs)},
    };
    return table;
}

#undef YUF_TEXT
#undef YUF_INT
#undef YUF_BOOL
#undef YUF_ENUM

// The ffmpeg program of the configuration can be started (a bare name is looked up on PATH).
bool ffmpegFound(const QString& program)
{
    // A slash marks a path, which is tested directly: "/opt/ffmpeg" must be an executable file,
    // and a folder of that name does not count. A relative path is resolved against the current
    // directory.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo f(program);
        return f.isFile() && f.isExecutable();
    }
    // For a bare name such as "ffmpeg", findExecutable returns an empty string when none of the
    // search folders holds it.
    return !QStandardPaths::findExecutable(program).isEmpty();
}


} // namespace

// Exposes the descriptions without the getters, setters and steps, which stay private to this
// unit.
const std::vector<TyufConfigFieldInfo>& TyufServerConfigEditor::Fields()
{
    // The lambda copies the descriptions once, in table order, so that index i here and index i in
    // entries() mean the same field.
    static const std::vector<TyufConfigFieldInfo> infos = [] {
        std::vector<TyufConfigFieldInfo> v;
        for (const Entry& e : entries())
            v.push_back(e.Info);
        return v;
    }();
    return infos;
}

// Linear search by exact, case-sensitive key. An unknown key gives -1, which must not be used as
// an index.
int TyufServerConfigEditor::FieldIndex(const char* key)
{
    const auto& f = Fields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (std::strcmp(f[i].Key, key) == 0)
            return static_cast<int>(i);
    return -1;
}

int TyufServerConfigEditor::fieldOf(const char* key) const { return FieldIndex(key); }

// Keeps a reference to the configuration, so that object must outlive the editor. The order
// matters: the values come first, and the field definition names are read before the camera frames
// that use them are built.
TyufServerConfigEditor::TyufServerConfigEditor(TyufServerConfig& config, const QString& fieldFolder)
    : FConfig(config), FFieldFolder(fieldFolder)
{
    // An explicit folder wins; the service is asked only when none was given and one is
    // registered.
    if (FFieldFolder.isEmpty() && ServerConfigServices().FieldDir)
        FFieldFolder = ServerConfigServices().FieldDir();
    loadValues();

    // Database group.
    const QString ini = FConfig.IniFileName();
    // The model reports the outcome as text. The callback treats it as a success only if it equals
    // the translated success message exactly, so the spelling of that literal must match the text
    // the model sends, or a success appears as an error.
    FDatabase = std::make_unique<TyufDatabaseConnectionModel>(
        FConfig.Database(), ini, QFileInfo(ini).absolutePath(), [](const QString& text) {
            const bool ok = text == DialogText("Connected successfull");
            UserInteraction().ShowMessage(ok ? umkInformation : umkError, text);
        });
    // Brings the model in line when the connection string it came up with differs from the one in
    // the configuration.
    if (FDatabase->ConnectionString() != FConfig.DatabaseConnectionString())
        FDatabase->SetConnectionString(FConfig.DatabaseConnectionString());
    // Remembered connection strings are stored under the keys 1 to 10. Missing numbers are
    // skipped, so keys 1 and 3 give a list of two. Without an ini file the list starts empty.
    if (QFileInfo(ini).isFile()) {
        try {
            const IniFile file(ini);
            for (int i = 1; i <= 10; ++i)
                if (file.valueExists(QStringLiteral("DatabaseConnectionStrings"), QString::number(i)))
                    FConnectionStrings << file.readString(QStringLiteral("DatabaseConnectionStrings"), QString::number(i));
        } catch (const std::exception& e) {
            // A read error is logged and does not stop the editor from opening; strings read
            // before it stay in the list.
            Logger().error(QStringLiteral("Server settings: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // The string in use is offered even if it was not remembered, and then comes first. An empty
    // one is not added.
    const QString current = FConfig.DatabaseConnectionString();
    if (!current.isEmpty() && !FConnectionStrings.contains(current))
        FConnectionStrings.prepend(current);

    // Tables of the device pages.
    for (const auto& s : FConfig.ExpertPowerControls())
        FPowerRows.push_back({s->DeviceName(), s->IPAddress(), s->PortNumber(), s->AdminPassword(),
                              s->UserPassword(), s->UseOVhtml()});
    // Rows are plain copies. Adding, editing or deleting them leaves the device objects of the
    // configuration untouched until Save.
    for (const auto& s : FConfig.BallTrackingServers())
        FBTSRows.push_back({s->ID(), s->Description(), s->IPAddress(), s->PortNr(), s->RecordBallData(),
                            s->LPPLocation()});

    // Working copies of the pitches.
    for (const auto& p : FConfig.FieldSettings()) {
        // Edits go to these copies, one for each pitch of the configuration and in the same order,
        // so the originals are not changed while the dialog is open.
        auto copy = std::make_unique<TyufFieldSettings>();
        copy->SetOwner(&FConfig);
        copy->Assign(*p);
        FPitches.push_back(std::move(copy));
    }
    FPitch.SetOwner(&FConfig);
    QString host, address, error;
    // A failed lookup is not reported; the list of local addresses is then left without this
    // entry.
    if (GetIPFromHost(host, address, error) && !address.isEmpty())
        FLocalAddresses << address;
    rebuildPowerStates();
    rebuildBTSChoices();

    // Field definitions and cameras.
    if (!FFieldFolder.isEmpty()) {
        // Collects bare file names with the extension ifd; subfolders are not searched.
        // loadFieldDefLines joins the folder on again.
        const QDir dir(FFieldFolder);
        FFieldDefinitions = dir.entryList({QStringLiteral("*.ifd")}, QDir::Files, QDir::Unsorted);
    }
    if (!FFieldDefinitions.isEmpty()) {
        // The stored value may contain a folder, while the list holds bare names, so the folder is
        // cut off before the search.
        const QString stored = QFileInfo(FConfig.CamFieldDef()).fileName();
        FFieldDefinitionIndex = std::max<int>(0, FFieldDefinitions.indexOf(stored));
        FLoadedFieldDefinitionIndex = FFieldDefinitions.indexOf(stored);
        loadFieldDefLines();
    }
    FCameraCount = FConfig.CamCount();
    FCameraChoices.resize(FCameraCount);
    for (int i = 0; i < FCameraCount; ++i)
        FCameraChoices[i].Text = tx("Camera ") + QString::number(i + 1);
    // Must follow the reading of the camera count and of the line and area names, since both go
    // into the frames.
    rebuildFrames();

    // Pitch page.
    FCanChange = FConfig.MeasurementPitchCanChange();
    FSelectionRequired = FConfig.FieldSelectionRequired();
    tabRule();
    defaultPitchRule();
    // Building the lists above is not an edit by the user, so both change flags start cleared.
    FEPCChanged = FBTSChanged = false;
    // Cleared last, once everything above is filled in.
    FLoading = false;
}

TyufServerConfigEditor::~TyufServerConfigEditor() = default;

// Fills the values in the unit of the configuration and clears the edit flags. No rules run here,
// so a stored recorder choice is taken over without the ffmpeg check that applyRule makes.
void TyufServerConfigEditor::loadValues()
{
    const auto& e = entries();
    FValues.resize(e.size());
    FEdited.assign(e.size(), false);
    for (std::size_t i = 0; i < e.size(); ++i)
        FValues[i] = e[i].Get(FConfig);
}

// Gives the value as the dialog displays it. An index outside the table, including the -1 of
// FieldIndex, makes at() throw.
QVariant TyufServerConfigEditor::Shown(int field) const
{
    const TyufConfigFieldInfo& info = Fields().at(field);
    const QVariant& v = FValues.at(field);
    // Millimetres become metres with one decimal: 2345 / 100.0 is 23.45, rounded to 23, divided by
    // 10 gives 2.3. The stored 2345 is not touched, so a field that is merely displayed keeps its
    // full precision on Save.
    if (info.Kind == K::Metres)
        return std::round(v.toInt() / 100.0) / 10.0;
    return v;
}

// Entry point for changes from the dialog: converts the input to the type and unit of the field,
// marks it as edited and then applies the rules that depend on it.
void TyufServerConfigEditor::SetShown(int field, const QVariant& shown)
{
    const TyufConfigFieldInfo& info = Fields().at(field);
    QVariant v = shown;
    // Metres go back to millimetres, 2.3 becoming 2300; lround prevents the loss of a millimetre
    // when the product lands just below a whole number. Integer fields are clamped to their
    // limits: 150 for the position sensitivity becomes 100, and unreadable text counts as 0 before
    // clamping, so the pause time becomes 100.
    if (info.Kind == K::Metres)
        v = static_cast<int>(std::lround(shown.toDouble() * 1000.0));
    else if (info.Kind == K::Integer)
        v = std::clamp(shown.toInt(), static_cast<int>(info.Min), static_cast<int>(info.Max));
    else if (info.Kind == K::Check)
        v = shown.toBool();
    else if (info.Kind == K::List)
        v = shown.toInt();
    else
        v = shown.toString();
    FValues[field] = v;
    FEdited[field] = true;
    // Has to come after the assignment, because the rules read the new value from FValues.
    applyRule(field);
}

// Carries the consequences of one field over to others. Dependent values are written straight into
// FValues instead of through SetShown, so they do not trigger rules of their own.
void TyufServerConfigEditor::applyRule(int field)
{
    const QString key = QLatin1String(Fields().at(field).Key);
    // None and RaduZidivir fix the state of the RaduZidivir checkbox, marking it as edited too.
    // Recording server and GameOn leave it as it is.
    if (key == QLatin1String("cbRecordingBy")) {
        const int radu = fieldOf("cbRaduZidivirEnabled");
        switch (FValues[field].toInt()) {
        case recNone:
            FValues[radu] = false;
            FEdited[radu] = true;
            break;
        case recRaduZidivir:
            FValues[radu] = true;
            FEdited[radu] = true;
            break;
        case recYufServer:
            // Recording by yufServer needs a usable ffmpeg. Without one the user gets a message
            // and the choice falls back to RaduZidivir.
            if (!ffmpegFound(FConfig.FFMpegProgram())) {
                UserInteraction().ShowMessage(umkError, tx("Could not find FFmpeg.exe in the program directory."));
                FValues[field] = static_cast<int>(recRaduZidivir);
                // Runs the rule again for the replaced choice so that the RaduZidivir checkbox is
                // switched on as well. The recursion ends after one round, because that case does
                // not call back.
                applyRule(field);
            }
            break;
        default:
            break;
        }
    } else if (key == QLatin1String("cbAutoSelectFollowing")) {
        // The camera frames have their own following flag, so the general choice is passed to the
        // frames that exist now.
        for (auto& f : FFrames)
            f->SetAutoFollowing(FValues[field].toBool());
    }
}

// Reads the edited values, so a group appears or disappears as soon as its checkbox changes,
// before anything is saved.
bool TyufServerConfigEditor::GroupVisible(const QString& group) const
{
    if (group == QLatin1String(gRemote))
        return FValues[fieldOf("cbEnableRemoteControl")].toBool();
    if (group == QLatin1String(gRadu))
        return FValues[fieldOf("cbRaduZidivirEnabled")].toBool();
    // These groups are hidden regardless of the settings. Their fields still belong to the table,
    // so Save writes their loaded values back.
    for (const auto* hidden : {gOtherConn, gNokia, gSCG, gStart})
        if (group == QLatin1String(hidden))
            return false;
    return true;
}

// Pages that depend on a setting follow the unsaved state; pages not listed are visible.
bool TyufServerConfigEditor::PageVisible(TyufConfigPage page) const
{
    switch (page) {
    case TyufConfigPage::Cameras:
        return FCameraCount > 0;
    case TyufConfigPage::Pitch:
        return FValues[fieldOf("cbEnableRemoteControl")].toBool();
    case TyufConfigPage::PowerControl:
        return FSelectionRequired && FCanChange;
    case TyufConfigPage::RecordingServer:
        // The page appears with the choice "Recording server" and goes again with another one; its
        // values are kept and written either way.
        return FValues[fieldOf("cbRecordingBy")].toInt() == recRecordingServer;
    default:
        return true;
    }
}

QStringList TyufServerConfigEditor::StartSignalPorts()
{
    // The entry for no port comes first, so the list is not empty on a machine without serial
    // ports.
    return QStringList{QStringLiteral("<None>")} + SerialPortNames();
}

// ---- database -------------------------------------------------------------------------------------

void TyufServerConfigEditor::CreateConnectionString() { FDatabase->CreateString(); }

void TyufServerConfigEditor::TestConnection() { FDatabase->TestConnection(true); }

bool TyufServerConfigEditor::RequestPwd() const { return FConfig.RequestPwd(); }

// Goes straight to the configuration object, unlike the table fields, which wait in FValues until
// Save.
void TyufServerConfigEditor::SetRequestPwd(bool v) { FConfig.SetRequestPwd(v); }

// ---- cameras ---------------------------------------------------------------------------------------

void TyufServerConfigEditor::SetFieldDefinitionIndex(int index)
{
    // An index outside the list, such as the -1 of an empty selection, is ignored and the current
    // definition stays.
    if (index < 0 || index >= FFieldDefinitions.size())
        return;
    FFieldDefinitionIndex = index;
    loadFieldDefLines();
}

// Reads the line and area names of the chosen definition and hands them to the frames.
void TyufServerConfigEditor::loadFieldDefLines()
{
    // Cleared before reading, so a missing file, a missing service or a read error leaves empty
    // lists instead of the names of the previous definition.
    FLineNames.clear();
    FAreaNames.clear();
    const auto& services = ServerConfigServices();
    if (FFieldDefinitionIndex >= 0 && services.CreateCamField) {
        const QString file = QDir(FFieldFolder).filePath(FFieldDefinitions[FFieldDefinitionIndex]);
        if (QFileInfo(file).isFile()) {
            try {
                // Loading goes into local lists: if it throws halfway, no partly read names reach
                // the members.
                QStringList lines, areas;
                services.CreateCamField()->LoadFromFile(file, lines, areas);
                for (QStringList* l : {&lines, &areas}) {
                    // Names are offered alphabetically and once each: B, A, B becomes A, B.
                    l->sort();
                    l->removeDuplicates();
                }
                FLineNames = lines;
                FAreaNames = areas;
            } catch (const std::exception& e) {
                Logger().error(QStringLiteral("Server settings: field definition %1: %2")
                               .arg(file, QString::fromUtf8(e.what())));
            }
        }
    }
    // Done after a failure too, so that existing frames take over the emptied lists. During
    // construction there are no frames yet; they receive the lists in rebuildFrames.
    for (auto& f : FFrames) {
        f->AssignFieldLines(&FLineNames);
        f->AssignFieldRectangles(&FAreaNames);
    }
}

void TyufServerConfigEditor::SetNumberOfCameras(int n)
{
    // A negative number counts as zero cameras.
    n = std::max(0, n);
    // Leaving early matters, because rebuilding the frames would throw away their unsaved
    // settings.
    if (n == FCameraCount)
        return;
    FCameraCount = n;
    // Resizing keeps the choices of the cameras that remain; the loop below then renews the
    // numbered captions.
    FCameraChoices.resize(n);
    for (int i = 0; i < n; ++i)
        FCameraChoices[i].Text = tx("Camera ") + QString::number(i + 1);
    rebuildFrames();
}

// Replaces every frame by a new one, so pointers to old frames and unsaved changes in them are
// lost.
void TyufServerConfigEditor::rebuildFrames()
{
    FFrames.clear();
    // A configuration without a camera collection gets one here, from the registered service or
    // else the default type. This alters the configuration immediately, not at Save.
    if (FCameraCount > 0 && !FConfig.Cameras()) {
        const auto& services = ServerConfigServices();
        FConfig.SetCameras(services.CreateCameras ? services.CreateCameras()
                                                  : std::make_unique<TyufCamerasSettings>(&FConfig.Database()));
    }
    // If the collection is of another type the cast gives null, the loop does not run and there
    // are no frames.
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(FConfig.Cameras());
    for (int i = 0; i < FCameraCount && cameras; ++i) {
        // Frame i needs camera i to exist, so missing ones are appended: with one camera and a
        // count of three, two are added. Lowering the count does not delete cameras here.
        while (cameras->Count() <= i)
            cameras->Add();
        auto frame = std::make_unique<TyufDomeSettingsModel>(&FConfig);
        frame->Initialize(i, nullptr, &FLineNames, &FAreaNames);
        frame->SetAutoFollowing(false);
        FFrames.push_back(std::move(frame));
    }
    // Called after the new list is complete, so the listener can read the frames at once.
    if (FOnFramesChanged)
        FOnFramesChanged();
}

// Searches by the camera index of the frame; an index without a frame has no effect.
void TyufServerConfigEditor::UpdateCameraPosition(std::int32_t cameraIndex)
{
    for (auto& f : FFrames)
        if (f->CameraIndex() == cameraIndex)
            f->UpdatePosition();
}

// ---- device tables ---------------------------------------------------------------------------------

int TyufServerConfigEditor::AddPowerControl()
{
    // The new row goes to the end and its storage index is returned, which may differ from its
    // place in the sorted display.
    FPowerRows.push_back({});
    FEPCChanged = true;
    return static_cast<int>(FPowerRows.size()) - 1;
}

// Gives storage indices in display order, leaving the rows where they are. The names b, A, a give
// 1, 2, 0: case is ignored and the stable sort keeps A before a, as stored. Adding, deleting or
// renaming a row makes an earlier result out of date.
std::vector<int> TyufServerConfigEditor::PowerControlOrder() const
{
    std::vector<int> order(FPowerRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return FPowerRows[a].DeviceName.compare(FPowerRows[b].DeviceName, Qt::CaseInsensitive) < 0;
    });
    return order;
}

void TyufServerConfigEditor::SetPowerControl(int row, const TyufPowerControlRow& value)
{
    TyufPowerControlRow& r = FPowerRows.at(row);
    // Writing back an unchanged row must not count as a change.
    if (r == value)
        return;
    r = value;
    // The port number is limited to 1 to 4, so 0 becomes 1 and 9 becomes 4.
    r.PortNumber = std::clamp(r.PortNumber, 1, 4);
    FEPCChanged = true;
}

void TyufServerConfigEditor::DeletePowerControl(int row)
{
    // Expects a valid storage index, not a display position. Rows behind it move down by one, so
    // indices held by the caller must be renewed.
    FPowerRows.erase(FPowerRows.begin() + row);
    FEPCChanged = true;
}

int TyufServerConfigEditor::AddBallTrackingServer()
{
    // A new server gets the highest ID plus one: IDs 1 and 4 give 5, an empty table gives 1. After
    // the server with the highest ID is deleted, its number can be given out again.
    std::int32_t id = 0;
    for (const auto& r : FBTSRows)
        id = std::max(id, r.ID);
    TyufBallTrackingRow row;
    row.ID = id + 1;
    FBTSRows.push_back(row);
    FBTSChanged = true;
    return static_cast<int>(FBTSRows.size()) - 1;
}

void TyufServerConfigEditor::SetBallTrackingServer(int row, const TyufBallTrackingRow& value)
{
    TyufBallTrackingRow& r = FBTSRows.at(row);
    if (r == value)
        return;
    r = value;
    FBTSChanged = true;
}

void TyufServerConfigEditor::DeleteBallTrackingServer(int row)
{
    FBTSRows.erase(FBTSRows.begin() + row);
    FBTSChanged = true;
}

// Makes the device objects match the rows by position and tells whether anything changed.
bool TyufServerConfigEditor::savePowerControls()
{
    bool changed = false;
    while (FConfig.ExpertPowerControlCount() < static_cast<int>(FPowerRows.size())) {
        FConfig.AddPowerControl();
        changed = true;
    }
    // It does not matter which object is removed for the fields below, since the remaining ones
    // are overwritten from the rows. With three objects and two rows, the first object goes and
    // the other two take the values of rows 0 and 1.
    while (FConfig.ExpertPowerControlCount() > static_cast<int>(FPowerRows.size())) {
        FConfig.PowerControlDelete(0);
        changed = true;
    }
    for (std::size_t i = 0; i < FPowerRows.size(); ++i) {
        TyufEPCConfig* s = FConfig.GetExpertPowerControl(static_cast<int>(i));
        const TyufPowerControlRow& r = FPowerRows[i];
        // The flag is cleared first, so that after the setters it speaks for this save alone and
        // not for an earlier change.
        s->SetModified(false);
        s->SetDeviceName(r.DeviceName);
        s->SetIPAddress(r.IPAddress);
        s->SetPortNumber(r.PortNumber);
        s->SetAdminPassword(r.AdminPassword);
        s->SetUserPassword(r.UserPassword);
        s->SetUseOVhtml(r.UseOVhtml);
        changed = changed || s->Modified();
    }
    return changed;
}

// Works like savePowerControls. The ID is written with the other fields, so a server keeps its ID
// even if its row lands in a different object.
bool TyufServerConfigEditor::saveBallTrackingServers()
{
    bool changed = false;
    while (FConfig.GetBallTrackingServerCount() < static_cast<int>(FBTSRows.size())) {
        FConfig.BallTrackingServerAdd();
        changed = true;
    }
    while (FConfig.GetBallTrackingServerCount() > static_cast<int>(FBTSRows.size())) {
        FConfig.BallTrackingServerDelete(0);
        changed = true;
    }
    for (std::size_t i = 0; i < FBTSRows.size(); ++i) {
        TyufBallTrackingServer* s = FConfig.GetBallTrackingServer(static_cast<int>(i));
        const TyufBallTrackingRow& r = FBTSRows[i];
        s->SetModified(false);
        s->SetID(r.ID);
        s->SetDescription(r.Description);
        s->SetIPAddress(r.IPAddress);
        s->SetPortNr(r.PortNr);
        s->SetRecordBallData(r.RecordBallData);
        s->SetLPPLocation(r.LPPLocation);
        changed = changed || s->Modified();
    }
    return changed;
}

// ---- buttons ---------------------------------------------------------------------------------------

namespace {

// A folder or file choice for a field whose text is `current`; empty when cancelled.
QString choose(const TyufConfigFieldInfo& info, const QString& current)
{
    const QString title = tx(info.DialogTitle);
    // A Folder field opens a folder dialog; a field of another kind gets a file dialog that starts
    // in the folder of the current file, or with no start folder if the field is empty.
    if (info.Kind == K::Folder)
        return UserInteraction().SelectFolder(title, current);
    const QFileInfo file(current);
    return UserInteraction().OpenFileName(title, current.isEmpty() ? QString() : file.absolutePath(),
                                          tx("Applications (*);;All files (*)"));
}

} // namespace

void TyufServerConfigEditor::BrowseField(int field)
{
    const QString chosen = choose(Fields().at(field), Value(field).toString());
    // Going through SetShown marks the field as edited and applies the rules, as for typed input.
    // A cancelled dialog leaves the value alone.
    if (!chosen.isEmpty())
        SetShown(field, chosen);
}

void TyufServerConfigEditor::BrowsePitchField(int field)
{
    const QString chosen = choose(PitchFields().at(field), PitchShown(field).toString());
    if (!chosen.isEmpty())
        SetPitchShown(field, chosen);
}

void TyufServerConfigEditor::BrowseDatabaseFile()
{
    const TyufDatabaseConnectionModel::BrowseStart start = FDatabase->Browse();
    // The dialog starts at the current database file if the model knows one, otherwise in its
    // folder.
    const QString file = UserInteraction().OpenFileName(
        tx("Access database file"), start.FileName.isEmpty() ? start.Folder : start.FileName, start.Filter);
    if (!file.isEmpty())
        FDatabase->SetDatabaseFile(file);
}

void TyufServerConfigEditor::BrowseLPPLocation(int row)
{
    // Works on a copy, so that SetBallTrackingServer can compare it with the stored row; picking
    // the same folder again does not mark the table as changed.
    TyufBallTrackingRow r = FBTSRows.at(row);
    const QString chosen = UserInteraction().SelectFolder(tx("Select balltracking LPP-file location"), r.LPPLocation);
    if (chosen.isEmpty())
        return;
    r.LPPLocation = chosen;
    SetBallTrackingServer(row, r);
}

void TyufServerConfigEditor::LoginAsOtherUser(std::function<void(bool success)> done, TyufASIAPIOptions client)
{
    // Whatever settings the caller put into the options are replaced by those of the edited
    // configuration.
    client.Settings = FConfig.ASICloud();
    // Has no owner here: the object has to live until the login has answered, and is released in
    // the callback.
    auto* api = new TyufASIAPI(std::move(client));
    api->Logout();
    // The callback captures the api object and done, but not the editor.
    api->Login([api, done = std::move(done)](bool success) {
        if (done)
            done(success);
        // Deferred deletion, because the object is still running this callback and must not be
        // destroyed inside it.
        api->deleteLater();
    });
}

// ---- saving ----------------------------------------------------------------------------------------

void TyufServerConfigEditor::Save()
{
    const bool pitchesChanged = savePitches();
    const auto& e = entries();
    // Writes the fields of one step in table order, whether they were edited or not, using the
    // unrounded values in configuration units.
    auto writeStep = [&](int step) {
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].Step == step)
                e[i].Set(FConfig, FValues[i]);
    };
    writeStep(2);
    writeStep(3);
    // The field definition is written only when another one was chosen: a stored name with a
    // folder, or one whose file is gone, stays as it is.
    if (FFieldDefinitionIndex >= 0 && FFieldDefinitionIndex != FLoadedFieldDefinitionIndex)
        FConfig.SetCamFieldDef(FFieldDefinitions[FFieldDefinitionIndex]);
    for (auto& f : FFrames)
        f->SaveSettings();
    // Steps 5 and 6 must stay in this order: the recorder choice in step 6 may correct the
    // RaduZidivir switch written in step 5.
    writeStep(5);
    writeStep(6);
    FConfig.SetDatabaseConnectionString(FDatabase->ConnectionString());
    writeStep(7);
    // Both results are stored before they are combined. Calling the functions inside the || below
    // would skip the second one whenever the first reported a change.
    const bool powerChanged = savePowerControls();
    const bool btsChanged = saveBallTrackingServers();
    // Changes in pitches and devices are reported by their own save functions, so the
    // configuration is marked as modified here, before it is stored.
    if (pitchesChanged || powerChanged || btsChanged)
        FConfig.SetModified(true);
    FConfig.SaveSettings();
}

} // namespace yuf
