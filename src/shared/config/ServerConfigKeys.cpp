// Every value of the server configuration in the settings store: its section, key, stored form
// and the default the loader uses when it is absent. Reading and writing follow the same order.

#include "shared/config/ServerConfig.h"

#include "shared/config/ConfigFolders.h"
#include "shared/db/Database.h"
#include "shared/db/Settings.h"
#include "shared/log/Logger.h"
#include "shared/util/StoredPassword.h"

#include <QFileInfo>

#include <exception>

namespace yuf {

using namespace cfg;

namespace {

// These texts are the section names in the settings store itself, shared by ReadSettings and
// WriteSettings through the constants. Changing one leaves the values already stored under the old
// name unread, so the loader would fall back to its defaults for them.
const QString sGeneral = QStringLiteral("General");
const QString sControl = QStringLiteral("Control");
const QString sFiles = QStringLiteral("Files");
const QString sGameOn = QStringLiteral("GameOn");
const QString sNokia = QStringLiteral("Nokia");
const QString sSCG = QStringLiteral("SCG");
const QString sStartSignal = QStringLiteral("Start Signal");
const QString sUserInterface = QStringLiteral("User Interface");
const QString sASI = QStringLiteral("ASI");
const QString sAMQP = QStringLiteral("AMQP");
const QString sFatigue = QStringLiteral("Fatigue");

// Numbered sections count from 1 while the lists in memory count from 0, so the writers pass the
// index plus one: the pitch at index 0 goes to "Field 1". Loading, saving and erasing build the
// names through these three helpers and so agree on them.
QString fieldSection(int n) { return QStringLiteral("Field %1").arg(n); }
QString powerSection(int n) { return QStringLiteral("Power control %1").arg(n); }
QString btsSection(int n) { return QStringLiteral("BallTracking server %1").arg(n); }

// Highest numbered section that saving looks at when it deletes sections above the count.
constexpr int cMaxNumberedSections = 100;

// The counterpart of writePassword: a password is kept in the store in the form EncriptPassword
// gives it and is turned back only here, on its way into a setter. An absent key hands an empty
// text to DecriptPassword, so a caller that must tell "absent" from "stored" has to read the raw
// text itself, as the [Nokia] block does.
QString readPassword(const TyufdbSettings& v, const QString& section, const QString& key)
{
    return DecriptPassword(v.ReadString(section, key, QString()));
}

// Takes the password in clear and encodes it just before it reaches the view. A password written
// with plain WriteString would be put through DecriptPassword on the next load without ever having
// been encoded.
void writePassword(TyufdbSettings& v, const QString& section, const QString& key, const QString& password)
{
    v.WriteString(section, key, EncriptPassword(password));
}

// List items separated by ";", each an integer (0 when it is none) handed on as one byte.
template <class F>
void parseByteList(const QString& text, F each)
{
    // Empty parts are dropped before the conversion, so "3;;5" gives 3 and 5. A part holding only
    // blanks is not empty at this point: it is trimmed afterwards, fails to convert and is handed
    // on as 0.
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        // The cast keeps the low eight bits, so a stored 300 arrives as 44. WriteSettings keeps to
        // what fits: it writes camera indexes below 256 and ids that are bytes already.
        each(static_cast<std::uint8_t>(ok ? n : 0));
    }
}

// For failures the load survives: the callers log here and carry on with what has been read so
// far, and nothing is rethrown.
void logSilently(const QString& where, const QString& what)
{
    Logger().bug(QStringLiteral("TyufServerConfig.%1: %2").arg(where, what));
}

} // namespace

// The view addresses the server settings by FComputerName, so that name has to be set before
// loading or saving; with another name the view is opened for another computer's entry. The caller
// owns the view, which is given a plain pointer to the database, so the database has to outlive
// it.
std::unique_ptr<TyufdbSettings> TyufServerConfig::CreateServerView(TyufDatabase& database) const
{
    return std::make_unique<TyufdbSettings>(&database, stServerPC, 0, FComputerName);
}

// The same kind of view, but addressed by the installation's user name. Loading uses it for the
// language alone; SaveToDatabase opens just the server view, so personal settings are not touched
// by a save.
std::unique_ptr<TyufdbSettings> TyufServerConfig::CreatePersonalView(TyufDatabase& database) const
{
    return std::make_unique<TyufdbSettings>(&database, stPersonal, 0, FInstallationUserName);
}

// Fills both views from the database first and then lets ReadSettings pick the values out of them.
// An exception from any of these steps ends the load here and is only logged, so the caller gets
// no sign of it: values taken over before the exception stay in place, the later ones keep what
// they had, and FModified is not reset.
void TyufServerConfig::LoadSettingsDatabase(TyufDatabase& database)
{
    try {
        auto server = CreateServerView(database);
        auto personal = CreatePersonalView(database);
        server->LoadSettings();
        personal->LoadSettings();
        ReadSettings(*server, personal.get());
    } catch (const std::exception& e) {
        logSilently(QStringLiteral("LoadSettingsDatabase"), QString::fromLocal8Bit(e.what()));
    }
}

// Copies the values from a loaded view into the members, through the setters where possible. The
// order matters in several places, because a value read early serves as the default of a later
// one: the video folder for the recording folders, the [GameOn] switch for the pitches, and a
// pitch's own addresses and ports for its ZXY and STSP ones. A null personal view is allowed and
// leaves the language as it is.
void TyufServerConfig::ReadSettings(TyufdbSettings& v, TyufdbSettings* personal)
{
    // [General]
    setServerPort(QString::number(v.ReadInteger(sGeneral, "TCP Server Port", 2378)));
    SetCreateYuffile(v.ReadBool(sGeneral, "Create YUF-file", false));
    SetYufFileLocation(v.ReadString(sGeneral, "Yuf File Location", CommonAppDataFolder()));
    // Two kinds of default are used in this method, and they differ on a reload. Where the current
    // member is the default, as here, an absent key keeps the present value; where it is a
    // literal, as for "Create YUF-file", an absent key sets the value back to that literal.
    SetAllClientsCanBeMain(v.ReadBool(sGeneral, "All Client Can Be Main", FAllClientsCanBeMain));
    SetPosiStageNetUDPDestination(v.ReadString(sGeneral, "PosiStageNet UDP Destination", FPosiStageNetUDPDestination));
    SetPosiStageNetPredictTimeMS(v.ReadInteger(sGeneral, "PosiStageNetPredictionTimeMS", FPosiStageNetPredictTimeMS));
    SetSendPositionData(v.ReadBool(sGeneral, "Send Position Data", FSendPositionData));
    SetTransponderHeightinMM(v.ReadInteger(sGeneral, "Transponder height", FTransponderHeightinMM));
    SetRecordingServerIPAddress(v.ReadString(sGeneral, "Recording Server IP", FRecordingServerIPAddress));
    SetRecordingServerPortNumber(v.ReadInteger(sGeneral, "Recording Server PortNumber", FRecordingServerPortNumber));
    SetRecordingServerUNCMount(v.ReadBool(sGeneral, "Recording Server UNC Mount", FRecordingServerUNCMount));
    SetRecordingServerUNCPath(v.ReadString(sGeneral, "Recording Server UNC Path", FRecordingServerUNCPath));
    SetRecordingServerUNCUsername(v.ReadString(sGeneral, "Recording Server UNC Username", FRecordingServerUNCUsername));
    SetRecordingServerUNCPassword(readPassword(v, sGeneral, "Recording Server UNC Password"));
    SetRecordingServerDeleteTemp(v.ReadBool(sGeneral, "Recording Server Delete Temp", FRecordingServerDeleteTemp));
    SetRecordingServerCreateSubDirs(v.ReadBool(sGeneral, "Recording Server Create Sub Dirs", FRecordingServerCreateSubDirs));
    SetFieldSelectionRequired(v.ReadBool(sGeneral, "Field selection required", true));
    SetAutoStartVideo(v.ReadBool(sGeneral, "Autostart yufVideo", false));
    SetWebServerInterfacePort(v.ReadInteger(sGeneral, "WebServer Port", 12345));
    SetNTPTimeServer(v.ReadString(sGeneral, "NTP Timeserver", FNTPTimeServer));
    SetVersionCheckURL(v.ReadString(sGeneral, "Version Check URL", FVersionCheckURL));
    SetDownloadPageURL(v.ReadString(sGeneral, "Download Page URL", FDownloadPageURL));
    SetQualogyServer(v.ReadString(sGeneral, "Qualogy Server", FQualogyServer));
    SetAutoSelectFollowing(v.ReadBool(sGeneral, "AutoSelectFollowing", false));

    // [Control]
    SetEnableRemoteControl(v.ReadBool(sControl, "Enable remote control", FEnableRemoteControl));
    SetLogCommunication(v.ReadBool(sControl, "Log communication", FLogCommunication));
    SetJEPPauseTimeInMS(v.ReadInteger(sControl, "Transponder Pause Time in MS", FJEPPauseTimeInMS));
    SetJEPTPInFieldMM(v.ReadInteger(sControl, "Transponder In Field mm", FJEPTPInFieldMM));
    SetJEPTPOffFieldMM(v.ReadInteger(sControl, "Transponder Off Field mm", FJEPTPOffFieldMM));
    SetJEPTPOffFieldTimeMS(v.ReadInteger(sControl, "Transponder off-field time ms", FJEPTPOffFieldTimeMS));
    SetJEPTransponder3D(v.ReadBool(sControl, "JEP Transponder 3D", false));
    SetJEPStoreDataLog(v.ReadBool(sControl, "JEP Store Data.log", false));
    SetJEPSavePath(v.ReadString(sControl, "JEP Save path", CommonAppDataFolder()));
    SetJEPHubUserName(v.ReadString(sControl, "JEP Hub User Name", QStringLiteral("jepuser")));
    SetJEPHubPassword(readPassword(v, sControl, "JEP Hub Password"));
    SetJEPHubHostKey(v.ReadString(sControl, "JEP Hub Host Key", QString()));
    SetPscpProgram(v.ReadString(sControl, "PSCP Program", QStringLiteral("pscp")));
    SetPlinkProgram(v.ReadString(sControl, "Plink Program", QStringLiteral("plink")));
    SetJEPHubMaintenanceUser(v.ReadString(sControl, "JEP Hub Maintenance User", QStringLiteral("llcibze")));
    SetJEPHubMaintenancePassword(DecriptPassword(
        v.ReadString(sControl, "JEP Hub Maintenance Password", EncriptPassword(QStringLiteral(":;dataman:;")))));
    SetTerminalProgram(v.ReadString(sControl, "Terminal Program", QStringLiteral("x-terminal-emulator")));
    SetAboutLink(v.ReadString(sControl, "About Link", QString()));
    SetRaduZidivirEnabled(v.ReadBool(sControl, "RaduZidivir Enabled", FRaduZidivirEnabled));
    SetRaduZidivirServerPort(v.ReadInteger(sControl, "RaduZidivir server Port", FRaduZidivirServerPort));
    SetRaduZidivirServerIP(v.ReadString(sControl, "RaduZidivir server IP", FRaduZidivirServerIP));

    // [Files]; the recording-server folders default to the video folder, so they come after it.
    setVideoDir(v.ReadString(sFiles, "VideoDir", FVideoDir));
    SetCleanupVideo(v.ReadBool(sFiles, "Cleanup after recording", FCleanupVideo));
    SetFFMpegProgram(v.ReadString(sFiles, "FFMpeg Program", FFFMpegProgram));
    SetCleanupJEPFiles(v.ReadBool(sFiles, "Cleanup JEP files", FCleanupJEPFiles));
    {
        // The interval is assigned directly, so a stored number the setter would round comes back
        // exactly as saved. Going around the setter means the change has to be flagged by hand;
        // the flag lasts until the end of this method, which clears it.
        const std::int32_t interval = v.ReadInteger(sFiles, "Store Livedata Interval", FStoreLiveDataInterval);
        if (interval != FStoreLiveDataInterval) { // stored as it is, without the setter's rounding
            FStoreLiveDataInterval = interval;
            FModified = true;
        }
    }
    SetVideoRecording(v.ReadBool(sFiles, "Video recording", false));
    SetUseVideoRecordingServer(v.ReadBool(sFiles, "Use Video Recording Server", false));
    SetUseGameOnVideoRecording(v.ReadBool(sFiles, "Use GameOn Video Recording", false));
    // These three keys live in [General] although they are read here, after the video folder.
    // FVideoDir already holds the value just loaded, so a store with a "VideoDir" but no recording
    // folders points all three at that new folder; read any earlier, they would get the previous
    // one.
    SetRecordingServerRecordingDir(v.ReadString(sGeneral, "Recording Server Recording Dir", FVideoDir));
    SetRecordingServerTempDir(v.ReadString(sGeneral, "Recording Server Temp Dir", FVideoDir));
    SetRecordingServerExportDir(v.ReadString(sGeneral, "Recording Server Export Dir", FVideoDir));

    // [GameOn]
    const bool gameOnEnabled = v.ReadBool(sGameOn, "Enabled", false);
    // The "Enabled" value read above is not kept in a member. It only serves further down as the
    // default for a pitch without its own "GameOnEnabled" key, and as WriteSettings stores that
    // key for each pitch, the general switch no longer counts for pitches that have been saved
    // once.
    SetGameOnDir(v.ReadString(sGameOn, "Directory", FGameOnDir));
    SetGameOnDirUser(v.ReadString(sGameOn, "Username", QString()));
    SetGameOnDirPassword(readPassword(v, sGameOn, "Password"));
    SetGameonHost(v.ReadString(sGameOn, "Host", FGameonHost));

    // [Nokia]: an absent password keeps the current one; an absent user name empties it.
    SetNokiaHost(v.ReadString(sNokia, "Host", FNokiaHost));
    {
        // The raw text is looked at before decoding, because an absent key must not reach the
        // setter: it would replace the password in use. A stored empty text is treated like an
        // absent key.
        const QString stored = v.ReadString(sNokia, "Password", QString());
        if (!stored.isEmpty())
            SetNokiaPassword(DecriptPassword(stored));
    }
    SetNokiaUsername(v.ReadString(sNokia, "Username", QString()));
    SetNokiaPort(v.ReadInteger(sNokia, "Port", FNokiaPort));

    // [SCG]
    SetSCGUDPDestination(v.ReadString(sSCG, "UDP Destination", QStringLiteral("127.0.0.1")));
    SetSCGUDPLocal(v.ReadString(sSCG, "UDP Local", QStringLiteral("0.0.0.0")));
    SetSCGUDPPort(v.ReadInteger(sSCG, "UDP Port", 2005));

    // [ASI]
    {
        // Starts from a fresh object instead of the current FASICloud, so absent keys fall back to
        // empty texts, and the port to the initial value of the type, whatever was set before. The
        // group is then handed over in a single call once it is complete.
        TyufASICloudSettings asi;
        asi.BaseURL = v.ReadString(sASI, "API URL", QString());
        asi.ClientID = v.ReadString(sASI, "Client ID", QString());
        asi.ClientSecret = readPassword(v, sASI, "Client Secret");
        asi.RedirectPort = v.ReadInteger(sASI, "Redirect Port", asi.RedirectPort);
        asi.CAFile = v.ReadString(sASI, "CA File", QString());
        SetASICloud(asi);
    }

    // Live feed addresses: [Nokia], [AMQP], [General], [Fatigue]
    {
        // Built from a fresh object like the cloud settings above. "Key Name" and "OpenWeatherMaps
        // URL" fall back to the initial values of the type, the others to an empty text.
        TyufLiveFeedSettings feeds;
        feeds.NokiaIngressProject = v.ReadString(sNokia, "Ingress Project", QString());
        feeds.AMQPQueueURL = v.ReadString(sAMQP, "Queue URL", QString());
        feeds.AMQPResourceURI = v.ReadString(sAMQP, "Resource URI", QString());
        feeds.AMQPSignature = readPassword(v, sAMQP, "Signature");
        feeds.AMQPKeyName = v.ReadString(sAMQP, "Key Name", feeds.AMQPKeyName);
        feeds.AMQPExpiry = v.ReadString(sAMQP, "Expiry", QString());
        feeds.OpenWeatherMapsURL = v.ReadString(sGeneral, "OpenWeatherMaps URL", feeds.OpenWeatherMapsURL);
        feeds.FatigueServiceURL = v.ReadString(sFatigue, "Service URL", QString());
        SetLiveFeeds(feeds);
    }

    // [Start Signal]
    SetStartSignalEnabled(v.ReadBool(sStartSignal, "Enabled", false));
    SetStartSignalComPort(v.ReadString(sStartSignal, "Comport", QString()));
    // Stored as the real number of data bits, not as an ordinal, which is why it is translated
    // case by case; WriteSettings does the reverse by adding 5 to the ordinal.
    switch (v.ReadInteger(sStartSignal, "Databits", 8)) {
    case 5: SetStartSignalDataBits(dbFive); break;
    case 6: SetStartSignalDataBits(dbSix); break;
    case 7: SetStartSignalDataBits(dbSeven); break;
    case 8: SetStartSignalDataBits(dbEight); break;
    default: break; // another number leaves the setting as it was
    }
    // The store holds the speed itself, 57600 when absent, and NumberToBaudRate turns it into the
    // enumeration. BaudRateToNumber is its counterpart when saving.
    SetStartSignalBaudRate(NumberToBaudRate(v.ReadInteger(sStartSignal, "BaudRate", 57600)));
    // The ordinals are taken as stored (values outside the enumerations included).
    SetStartSignalParity(static_cast<TParityBits>(v.ReadInteger(sStartSignal, "PartityBits", 0)));
    SetStartSignalStopBits(static_cast<TStopBits>(v.ReadInteger(sStartSignal, "StopBits", 0)));

    // The dome-control folders, then the "settings.ini" rule.
    setRaduZidivirDirectory(v.ReadString(sControl, "RaduZidivir Directory", FRaduZidivirDir));
    SetRaduZidivirIniDir(v.ReadString(sControl, "RaduZidivir Ini Directory", FRaduZidivirIniDir));
    // Must come after both folders are set, since it compares them and may replace the ini folder
    // that was just read.
    applyRaduZidivirIniRule();

    // The language: a personal setting.
    if (personal) {
        // FDefaultLanguage follows the stored value, but FSelectedLanguage is only filled while it
        // is empty. A language already chosen in this run therefore survives a reload.
        SetDefaultLanguage(personal->ReadString(sUserInterface, "Language", FDefaultLanguage));
        if (FSelectedLanguage.isEmpty())
            FSelectedLanguage = FDefaultLanguage;
    }

    // The camera list is optional. When there is one it reads its own values from the same server
    // view, and WriteSettings lets it save them under the same condition.
    if (FCameras)
        FCameras->Load(v);

    SetCamFieldDef(v.ReadString(sGeneral, "Camera Field Definition Field", QString()));

    // Ball-tracking servers.
    FBallTrackingServers.clear();
    SetBallTrackingPostProcessingLocation(v.ReadString(sControl, "BallTracking PostProcessing Location", QString()));
    SetBallTrackingPostProcessingTool(v.ReadString(sControl, "BallTracking PostProcessing Tool", QString()));
    SetBallTrackingPPLPassword(readPassword(v, sControl, "BallTracking PP Location Password"));
    SetBallTrackingPPLUsername(v.ReadString(sControl, "BallTracking PP Location Username", QString()));
    const int btsCount = v.ReadInteger(sGeneral, "BallTrackingServers", 0);
    for (int n = 1; n <= btsCount; ++n) {
        const QString s = btsSection(n);
        // The count is only the upper bound of the section numbers. A number without a section is
        // skipped rather than turned into an empty entry, so the list can end up shorter than the
        // count.
        if (!v.SectionExists(s))
            continue;
        // The list owns the servers through unique pointers, so the reference taken below stays
        // valid even when the vector grows. Emptying the list at the start of a reload destroys
        // the earlier objects; pointers to them must not be kept across a load.
        FBallTrackingServers.push_back(std::make_unique<TyufBallTrackingServer>());
        TyufBallTrackingServer& b = *FBallTrackingServers.back();
        b.SetID(v.ReadInteger(s, "ID", static_cast<int>(FBallTrackingServers.size()) + 1));
        b.SetDescription(v.ReadString(s, "Description", QString()));
        b.SetIPAddress(v.ReadString(s, "IP Address", QString()));
        b.SetPortNr(v.ReadInteger(s, "PortNr", 0));
        b.SetRecordBallData(v.ReadBool(s, "Record balldata", false));
        b.SetLPPLocation(v.ReadString(s, "LPP Location", QString()));
        b.SetLPPUsername(v.ReadString(s, "LPP Username", QString()));
        b.SetLPPPassword(readPassword(v, s, "LPP Password"));
    }

    // Pitches.
    SetDefaultMeasurementPitch(v.ReadString(sGeneral, "Default MeasurementPitch", QString()));
    const int fieldCount = v.ReadInteger(sGeneral, "Fieldcount", 0);
    // Without a stored choice the measurement pitch may be changed only when the stored count is
    // above one: a count of 1 gives false, a count of 2 gives true. The count is used as stored,
    // before missing sections are skipped.
    SetMeasurementPitchCanChange(v.ReadBool(sGeneral, "Measurement Pitch Can Change", fieldCount > 1));
    FFieldSettings.clear();
    for (int n = 1; n <= fieldCount; ++n) {
        const QString s = fieldSection(n);
        // Gaps in the numbering are tolerated. With a count of 3 and no "Field 2", two pitches are
        // loaded; if nothing else is added, the next save writes them as "Field 1" and "Field 2",
        // sets the count to 2 and erases "Field 3".
        if (!v.SectionExists(s))
            continue;
        TyufFieldSettings& f = *AddFieldSetting();
        f.SetFieldName(v.ReadString(s, "FieldName", QString()));
        f.SetFieldID(v.ReadInteger(s, "FieldID", 0));
        f.SetEnabledPowerControls(v.ReadString(s, "Enabled powercontrols", QString()));
        f.SetRadeveSettingsDirectory(v.ReadString(s, "Radeve settings Directory", QString()));
        // "WirelessSystem" only supplies the default for "SystemType": true stands for 1, false or
        // absent for 0. A stored "SystemType" takes precedence, and since saving writes just that
        // key, the wireless flag has no more effect on a pitch that has been saved.
        const bool wireless = v.ReadBool(s, "WirelessSystem", false);
        f.SetSystemType(static_cast<TyufMeasurementSystemType>(v.ReadInteger(s, "SystemType", wireless ? 1 : 0)));
        f.SetPosiStageNetEnabled(v.ReadBool(s, "PosiStageEnabled", false));
        // A pitch without its own key inherits the general [GameOn] switch read earlier.
        f.SetGameOnEnabled(v.ReadBool(s, "GameOnEnabled", gameOnEnabled));
        f.SetStoreLiveData(v.ReadBool(s, "StoreLiveData", false));
        f.SetSCGEnabled(v.ReadBool(s, "SCGEnabled", false));
        f.SetNokiaEnabled(v.ReadBool(s, "NokiaEnabled", false));
        f.SetQualogyEnabled(v.ReadBool(s, "QualogyEnabled", false));
        f.SetAMQPEnabled(v.ReadBool(s, "AMQPEnabled", false));
        f.SetEPCHUB(v.ReadString(s, "EPC HUB", QString()));
        f.SetIPRadeveServer(v.ReadString(s, "IP Radeve server", QString()));
        f.SetIPControlePC(v.ReadString(s, "IP Control PC", QString()));
        f.SetJEPPort(v.ReadInteger(s, "JEP Port", 1134));
        f.SetIPDataReceiver(v.ReadString(s, "IP Data Receiver", QString()));
        f.SetJEPPathLinux(v.ReadString(s, "JEP Linux Path", QString()));
        f.SetNumberOfBaseStations(v.ReadInteger(s, "Number Of Basestations", 12));
        f.SetUDPListenPort(v.ReadInteger(s, "UDP Listen Port", 70));
        // The stored ordinal is cast without a range check, so a number outside the enumeration is
        // handed to the setter as it is.
        f.SetJEPDataProtocol(static_cast<TjepDataProtocol>(v.ReadInteger(s, "JEP Data Protocol", dtpLongDataFormat)));
        f.SetFieldBoxXLeft(v.ReadInteger(s, "FieldBox X Left", 0));
        f.SetFieldBoxYBottom(v.ReadInteger(s, "FieldBox Y Bottom", 0));
        f.SetFieldBoxXRight(v.ReadInteger(s, "FieldBox X Right", 0));
        f.SetFieldBoxYTop(v.ReadInteger(s, "FieldBox Y Top", 0));
        f.SetMeasurementBoxXLeft(v.ReadInteger(s, "MeasurementBox X Left", 0));
        f.SetMeasurementBoxYBottom(v.ReadInteger(s, "MeasurementBox Y Bottom", 0));
        f.SetMeasurementBoxXRight(v.ReadInteger(s, "MeasurementBox X Right", 0));
        f.SetMeasurementBoxYTop(v.ReadInteger(s, "MeasurementBox Y Top", 0));
        f.SetGPSZeroPointLat(v.ReadFloat(s, "GPS Zero Point Lat", 0));
        f.SetGPSZeroPointLon(v.ReadFloat(s, "GPS Zero Point Lon", 0));
        f.SetGPSPointNegXLat(v.ReadFloat(s, "GPS Point Neg X Lat", 0));
        f.SetGPSPointNegXLon(v.ReadFloat(s, "GPS Point Neg X Lon", 0));
        f.SetGPSPointPosXLat(v.ReadFloat(s, "GPS Point Pos X Lat", 0));
        f.SetGPSPointPosXLon(v.ReadFloat(s, "GPS Point Pos X Lon", 0));
        f.SetFieldTransposeXinMM(v.ReadInteger(s, "Field Transpose X", 0));
        f.SetFieldTransposeYinMM(v.ReadInteger(s, "Field Transpose Y", 0));
        f.SetFieldTransposeRotation(v.ReadFloat(s, "Field Transpose RAD", 0));
        // From here on the defaults come from values of the same pitch that were set above, so
        // these lines must stay below the server address, the JEP port and the UDP port. In a
        // section with none of the port keys, the ZXY data port becomes 70 from the UDP port, and
        // the ZXY control port and the STSP data port both become 1134 from the JEP port.
        f.SetZXYServerIPAddress(v.ReadString(s, "ZXY Server IP Address", f.IPRadeveServer()));
        f.SetZXYDataPort(v.ReadInteger(s, "ZXY DataPort", f.UDPListenPort()));
        f.SetZXYControlPort(v.ReadInteger(s, "ZXY ControlPort", f.JEPPort()));
        f.SetZXYUsername(v.ReadString(s, "ZXY Username", QString()));
        f.SetZXYPassword(readPassword(v, s, "ZXY Password"));
        f.SetSTSPServerIPAddress(v.ReadString(s, "STSP Server IP Address", f.IPRadeveServer()));
        f.SetSTSPDataPort(v.ReadInteger(s, "STSP DataPort", f.JEPPort()));
        // Each list has its own try block, so an exception while enabling one camera costs only
        // the rest of that list. The pitch stays in the configuration, its ball-tracking servers
        // are still read and the following pitches are loaded as usual.
        try {
            parseByteList(v.ReadString(s, "Enabled cameras", QString()), [&](std::uint8_t i) { f.EnableCamera(i); });
        } catch (const std::exception& e) {
            logSilently(QStringLiteral("LoadSettingsDatabase"), QString::fromLocal8Bit(e.what()));
        }
        try {
            // These numbers are the ids of the servers and not their positions in the list, so the
            // links do not depend on the section numbers, which a save may change.
            parseByteList(v.ReadString(s, "Enabled balltracking servers", QString()),
                          [&](std::uint8_t id) { f.EnableBTS(id); });
        } catch (const std::exception& e) {
            logSilently(QStringLiteral("LoadSettingsDatabase"), QString::fromLocal8Bit(e.what()));
        }
    }
    // Sorting waits until the sections have been read. The resulting order is also what a save
    // numbers the sections by, so a pitch may move to another "Field n" section after a load and a
    // save.
    SortFieldSettings();

    // Without a required pitch choice there is always an unnamed default pitch.
    if (!FFieldSelectionRequired) {
        // An unnamed pitch is recognised by its empty field name. One that came from a numbered
        // section counts too, which keeps repeated loads from adding a second.
        bool hasUnnamed = false;
        for (const auto& f : FFieldSettings)
            hasUnnamed = hasUnnamed || f->FieldName().isEmpty();
        // The added pitch takes only its settings folder from [Control]; the rest stays as
        // AddFieldSetting creates it. It is an ordinary list entry from then on: starting from a
        // count of 0, the next save writes a count of 1 and a "Field 1" with an empty name, and
        // the load after that finds this pitch and adds none.
        if (!hasUnnamed)
            AddFieldSetting()->SetRadeveSettingsDirectory(v.ReadString(sControl, "Radeve Inifiles location", QString()));
    }

    // Power switches.
    FExpertPowerControls.clear();
    // Power switches follow the same scheme as the pitches: the count bounds the numbers tried,
    // and missing sections are skipped.
    const int powerCount = v.ReadInteger(sGeneral, "Power Control count", 0);
    for (int n = 1; n <= powerCount; ++n) {
        const QString s = powerSection(n);
        if (!v.SectionExists(s))
            continue;
        TyufEPCConfig& p = *AddPowerControl();
        p.SetDeviceName(v.ReadString(s, "DeviceName", QString()));
        p.SetIPAddress(v.ReadString(s, "IPAddress", QString()));
        p.SetAdminPassword(readPassword(v, s, "Admin Password"));
        p.SetUserPassword(readPassword(v, s, "User password"));
        p.SetUserName(v.ReadString(s, "User name", QStringLiteral("User")));
        p.SetUseOVhtml(v.ReadBool(s, "Use OV.html", false));
        p.SetPortNumber(v.ReadInteger(s, "Port number", 0));
    }

    // The members now match the store, so what the load itself changed is not left marked as
    // unsaved. This must stay the last step, and it is not reached when something above throws.
    FModified = false;
}

// Decides which folder the dome-control ini file is taken from. An ini folder that already has a
// "settings.ini" wins. Otherwise, if the two configured folders differ, the program folder is
// tried; if they are the same, the user's own folder is tried. With ini folder "/a", program
// folder "/b" and the file only in "/b", the ini folder becomes "/b". When the folder tried has no
// such file either, the setting is left unchanged.
void TyufServerConfig::applyRaduZidivirIniRule()
{
    // An empty folder name counts as having no settings file, so no path is ever built from it.
    auto hasSettings = [](const QString& folder) {
        return !folder.isEmpty() && QFileInfo::exists(IncludeTrailingPathDelimiter(folder) + QLatin1String("settings.ini"));
    };
    if (hasSettings(FRaduZidivirIniDir))
        return;
    // Two empty settings are equal as well, so a configuration that names no folder at all goes to
    // the user's folder below. When the settings differ, the user's folder is not tried, even if
    // the program folder has no file.
    if (FRaduZidivirDir != FRaduZidivirIniDir) {
        if (hasSettings(FRaduZidivirDir))
            SetRaduZidivirIniDir(FRaduZidivirDir);
    } else {
        const QString user = UserAppDataFolder() + QLatin1String("RaduZidivir/");
        if (hasSettings(user))
            SetRaduZidivirIniDir(user);
    }
}

// Writes the whole server configuration into a new view, removes the sections that are no longer
// in use and only then has the view saved, so the erasures belong to the same save. Exceptions are
// not caught here: they reach the caller, and FModified then keeps its value. FDatabase must be
// set.
void TyufServerConfig::SaveToDatabase()
{
    auto view = CreateServerView(*FDatabase);
    WriteSettings(*view);
    // Pitches and power switches above the new count are deleted (ball-tracking sections above
    // the count are never read and stay).
    for (int n = FieldSettingsCount() + 1; n <= cMaxNumberedSections; ++n)
        view->EraseSection(fieldSection(n));
    // With 3 switches, sections 4 to 100 are erased; with 100 or more the loop does nothing.
    // Without this, passwords and addresses of removed switches would stay in the store although
    // the smaller count keeps them from being loaded.
    for (int n = ExpertPowerControlCount() + 1; n <= cMaxNumberedSections; ++n)
        view->EraseSection(powerSection(n));
    view->SaveSettings();
    // Cleared only after the view has been saved, so a failed save does not make the changes look
    // stored.
    FModified = false;
}

// The mirror of ReadSettings: each value has to go to the section and key the loader reads, in the
// same stored form. It only fills the view; erasing surplus sections and the final save are left
// to SaveToDatabase. Values are written even when they equal their defaults, so after one save the
// loader's defaults no longer apply to these keys.
void TyufServerConfig::WriteSettings(TyufdbSettings& v)
{
    // [General]
    v.WriteInteger(sGeneral, "TCP Server Port", FServerPort);
    v.WriteBool(sGeneral, "Create YUF-file", FCreateYuffile);
    v.WriteString(sGeneral, "Yuf File Location", FYufFileLocation);
    v.WriteBool(sGeneral, "All Client Can Be Main", FAllClientsCanBeMain);
    v.WriteString(sGeneral, "PosiStageNet UDP Destination", FPosiStageNetUDPDestination);
    v.WriteInteger(sGeneral, "PosiStageNetPredictionTimeMS", FPosiStageNetPredictTimeMS);
    v.WriteBool(sGeneral, "Send Position Data", FSendPositionData);
    v.WriteInteger(sGeneral, "Transponder height", FTransponderHeightinMM);
    v.WriteString(sGeneral, "Recording Server IP", FRecordingServerIPAddress);
    v.WriteInteger(sGeneral, "Recording Server PortNumber", FRecordingServerPortNumber);
    v.WriteBool(sGeneral, "Recording Server UNC Mount", FRecordingServerUNCMount);
    v.WriteString(sGeneral, "Recording Server UNC Path", FRecordingServerUNCPath);
    v.WriteString(sGeneral, "Recording Server UNC Username", FRecordingServerUNCUsername);
    writePassword(v, sGeneral, "Recording Server UNC Password", FRecordingServerUNCPassword);
    // Once written, the recording folders stand on their own: a later change of the video folder
    // no longer carries them along, because the loader falls back to it only while these keys are
    // absent.
    v.WriteString(sGeneral, "Recording Server Recording Dir", FRecordingServerRecordingDir);
    v.WriteString(sGeneral, "Recording Server Temp Dir", FRecordingServerTempDir);
    v.WriteBool(sGeneral, "Recording Server Delete Temp", FRecordingServerDeleteTemp);
    v.WriteString(sGeneral, "Recording Server Export Dir", FRecordingServerExportDir);
    v.WriteBool(sGeneral, "Recording Server Create Sub Dirs", FRecordingServerCreateSubDirs);
    v.WriteBool(sGeneral, "Field selection required", FFieldSelectionRequired);
    v.WriteBool(sGeneral, "Autostart yufVideo", FAutoStartVideo);
    v.WriteInteger(sGeneral, "WebServer Port", FWebServerInterfacePort);
    v.WriteString(sGeneral, "NTP Timeserver", FNTPTimeServer);
    v.WriteString(sGeneral, "Version Check URL", FVersionCheckURL);
    v.WriteString(sGeneral, "Download Page URL", FDownloadPageURL);
    v.WriteString(sGeneral, "Qualogy Server", FQualogyServer);
    v.WriteBool(sGeneral, "AutoSelectFollowing", FAutoSelectFollowing);

    // [Control]
    v.WriteBool(sControl, "Enable remote control", FEnableRemoteControl);
    v.WriteBool(sControl, "Log communication", FLogCommunication);
    v.WriteInteger(sControl, "Transponder Pause Time in MS", FJEPPauseTimeInMS);
    v.WriteInteger(sControl, "Transponder In Field mm", FJEPTPInFieldMM);
    v.WriteInteger(sControl, "Transponder Off Field mm", FJEPTPOffFieldMM);
    v.WriteInteger(sControl, "Transponder off-field time ms", FJEPTPOffFieldTimeMS);
    v.WriteBool(sControl, "JEP Transponder 3D", FJEPTransponder3D);
    v.WriteBool(sControl, "JEP Store Data.log", FJEPStoreDataLog);
    v.WriteString(sControl, "JEP Save path", FJEPSavePath);
    v.WriteString(sControl, "JEP Hub User Name", FJEPHubUserName);
    writePassword(v, sControl, "JEP Hub Password", FJEPHubPassword);
    v.WriteString(sControl, "JEP Hub Host Key", FJEPHubHostKey);
    v.WriteString(sControl, "PSCP Program", FPscpProgram);
    v.WriteString(sControl, "Plink Program", FPlinkProgram);
    v.WriteString(sControl, "JEP Hub Maintenance User", FJEPHubMaintenanceUser);
    writePassword(v, sControl, "JEP Hub Maintenance Password", FJEPHubMaintenancePassword);
    v.WriteString(sControl, "Terminal Program", FTerminalProgram);
    v.WriteString(sControl, "About Link", FAboutLink);
    v.WriteBool(sControl, "RaduZidivir Enabled", FRaduZidivirEnabled);
    v.WriteInteger(sControl, "RaduZidivir server Port", FRaduZidivirServerPort);
    v.WriteString(sControl, "RaduZidivir server IP", FRaduZidivirServerIP);
    v.WriteString(sControl, "RaduZidivir Directory", FRaduZidivirDir);
    v.WriteString(sControl, "RaduZidivir Ini Directory", FRaduZidivirIniDir);
    v.WriteString(sControl, "BallTracking PostProcessing Location", FBallTrackingPostProcessingLocation);
    v.WriteString(sControl, "BallTracking PostProcessing Tool", FBallTrackingPostProcessingTool);
    writePassword(v, sControl, "BallTracking PP Location Password", FBallTrackingPPLPassword);
    v.WriteString(sControl, "BallTracking PP Location Username", FBallTrackingPPLUsername);

    // [Files]
    v.WriteString(sFiles, "VideoDir", FVideoDir);
    v.WriteBool(sFiles, "Cleanup after recording", FCleanupVideo);
    v.WriteString(sFiles, "FFMpeg Program", FFFMpegProgram);
    v.WriteBool(sFiles, "Cleanup JEP files", FCleanupJEPFiles);
    // Written straight from the member, to match the loader, which also goes around the setter.
    v.WriteInteger(sFiles, "Store Livedata Interval", FStoreLiveDataInterval);
    v.WriteBool(sFiles, "Video recording", FVideoRecording);
    v.WriteBool(sFiles, "Use Video Recording Server", FUseVideoRecordingServer);
    v.WriteBool(sFiles, "Use GameOn Video Recording", FUseGameOnVideoRecording);

    // [GameOn]
    v.WriteString(sGameOn, "Directory", FGameOnDir);
    v.WriteString(sGameOn, "Username", FGameOnDirUser);
    writePassword(v, sGameOn, "Password", FGameOnDirPassword);
    v.WriteString(sGameOn, "Host", FGameonHost);

    // [Nokia]
    v.WriteString(sNokia, "Host", FNokiaHost);
    writePassword(v, sNokia, "Password", FNokiaPassword);
    v.WriteString(sNokia, "Username", FNokiaUsername);
    v.WriteInteger(sNokia, "Port", FNokiaPort);

    // [SCG]
    v.WriteString(sSCG, "UDP Destination", FSCGUDPDestination);
    v.WriteString(sSCG, "UDP Local", FSCGUDPLocal);
    v.WriteInteger(sSCG, "UDP Port", FSCGUDPPort);

    // [ASI]
    v.WriteString(sASI, "API URL", FASICloud.BaseURL);
    v.WriteString(sASI, "Client ID", FASICloud.ClientID);
    writePassword(v, sASI, "Client Secret", FASICloud.ClientSecret);
    v.WriteInteger(sASI, "Redirect Port", FASICloud.RedirectPort);
    v.WriteString(sASI, "CA File", FASICloud.CAFile);

    // Live feed addresses
    v.WriteString(sNokia, "Ingress Project", FLiveFeeds.NokiaIngressProject);
    v.WriteString(sAMQP, "Queue URL", FLiveFeeds.AMQPQueueURL);
    v.WriteString(sAMQP, "Resource URI", FLiveFeeds.AMQPResourceURI);
    writePassword(v, sAMQP, "Signature", FLiveFeeds.AMQPSignature);
    v.WriteString(sAMQP, "Key Name", FLiveFeeds.AMQPKeyName);
    v.WriteString(sAMQP, "Expiry", FLiveFeeds.AMQPExpiry);
    v.WriteString(sGeneral, "OpenWeatherMaps URL", FLiveFeeds.OpenWeatherMapsURL);
    v.WriteString(sFatigue, "Service URL", FLiveFeeds.FatigueServiceURL);

    // [Start Signal]
    v.WriteBool(sStartSignal, "Enabled", FStartSignalEnabled);
    v.WriteString(sStartSignal, "Comport", FStartSignalComPort);
    // Turns the ordinal into the number of bits, so ordinal 3 is stored as 8. This relies on the
    // enumeration running from dbFive to dbEight without gaps, starting at 0; a change to it would
    // make the loader select another setting.
    v.WriteInteger(sStartSignal, "Databits", 5 + static_cast<int>(FStartSignalDataBits));
    v.WriteInteger(sStartSignal, "BaudRate", BaudRateToNumber(FStartSignalBaudRate));
    // The key is spelled "PartityBits" in ReadSettings as well. The two must stay alike, and
    // correcting the spelling in both would still leave parities stored earlier unread, giving the
    // default 0.
    v.WriteInteger(sStartSignal, "PartityBits", static_cast<int>(FStartSignalParity));
    v.WriteInteger(sStartSignal, "StopBits", static_cast<int>(FStartSignalStopBits));

    // Ball-tracking servers, renumbered from 1 in list order.
    v.WriteInteger(sGeneral, "BallTrackingServers", GetBallTrackingServerCount());
    // The section number comes from the position in the list, while the server's identity is kept
    // in its "ID" value. Removing a server shifts the sections of those after it but not the ids
    // the pitches refer to.
    for (int i = 0; i < GetBallTrackingServerCount(); ++i) {
        const QString s = btsSection(i + 1);
        const TyufBallTrackingServer& b = *FBallTrackingServers[static_cast<std::size_t>(i)];
        v.WriteInteger(s, "ID", b.ID());
        v.WriteString(s, "Description", b.Description());
        v.WriteString(s, "IP Address", b.IPAddress());
        v.WriteInteger(s, "PortNr", b.PortNr());
        v.WriteBool(s, "Record balldata", b.RecordBallData());
        v.WriteString(s, "LPP Location", b.LPPLocation());
        v.WriteString(s, "LPP Username", b.LPPUsername());
        writePassword(v, s, "LPP Password", b.LPPPassword());
    }

    if (FCameras)
        FCameras->Save(v);
    v.WriteString(sGeneral, "Camera Field Definition Field", FCamFieldDef);
    v.WriteString(sGeneral, "Default MeasurementPitch", FDefaultMeasurementPitch);
    v.WriteBool(sGeneral, "Measurement Pitch Can Change", FMeasurementPitchCanChange);

    // Pitches, renumbered from 1 in list order.
    v.WriteInteger(sGeneral, "Fieldcount", FieldSettingsCount());
    // Camera indexes are read back as single bytes, so only 0 to 255 can be stored; an index of
    // 256 would come back as 0.
    const int camCount = std::min(CamCount(), 256);
    for (int i = 0; i < FieldSettingsCount(); ++i) {
        const QString s = fieldSection(i + 1);
        const TyufFieldSettings& f = *FFieldSettings[static_cast<std::size_t>(i)];
        v.WriteString(s, "FieldName", f.FieldName());
        v.WriteInteger(s, "FieldID", f.FieldID());
        // The pitch hands over its power switches as one text, in the form SetEnabledPowerControls
        // takes back when loading.
        v.WriteString(s, "Enabled powercontrols", f.GetEnabledPowerControls());
        v.WriteString(s, "Radeve settings Directory", f.RadeveSettingsDirectory());
        v.WriteInteger(s, "SystemType", static_cast<int>(f.SystemType()));
        v.WriteBool(s, "PosiStageEnabled", f.PosiStageNetEnabled());
        v.WriteBool(s, "GameOnEnabled", f.GameOnEnabled());
        v.WriteBool(s, "StoreLiveData", f.StoreLiveData());
        v.WriteBool(s, "SCGEnabled", f.SCGEnabled());
        v.WriteBool(s, "NokiaEnabled", f.NokiaEnabled());
        v.WriteBool(s, "QualogyEnabled", f.QualogyEnabled());
        v.WriteBool(s, "AMQPEnabled", f.AMQPEnabled());
        v.WriteString(s, "EPC HUB", f.EPCHUB());
        v.WriteString(s, "IP Radeve server", f.IPRadeveServer());
        v.WriteString(s, "IP Control PC", f.IPControlePC());
        v.WriteInteger(s, "JEP Port", f.JEPPort());
        v.WriteString(s, "IP Data Receiver", f.IPDataReceiver());
        v.WriteString(s, "JEP Linux Path", f.JEPPathLinux());
        v.WriteInteger(s, "Number Of Basestations", f.NumberOfBaseStations());
        v.WriteInteger(s, "UDP Listen Port", f.UDPListenPort());
        v.WriteInteger(s, "JEP Data Protocol", static_cast<int>(f.JEPDataProtocol()));
        v.WriteInteger(s, "FieldBox X Left", f.FieldBoxXLeft());
        v.WriteInteger(s, "FieldBox Y Bottom", f.FieldBoxYBottom());
        v.WriteInteger(s, "FieldBox X Right", f.FieldBoxXRight());
        v.WriteInteger(s, "FieldBox Y Top", f.FieldBoxYTop());
        v.WriteInteger(s, "MeasurementBox X Left", f.MeasurementBoxXLeft());
        v.WriteInteger(s, "MeasurementBox Y Bottom", f.MeasurementBoxYBottom());
        v.WriteInteger(s, "MeasurementBox X Right", f.MeasurementBoxXRight());
        v.WriteInteger(s, "MeasurementBox Y Top", f.MeasurementBoxYTop());
        v.WriteFloat(s, "GPS Zero Point Lat", f.GPSZeroPointLat());
        v.WriteFloat(s, "GPS Zero Point Lon", f.GPSZeroPointLon());
        v.WriteFloat(s, "GPS Point Neg X Lat", f.GPSPointNegXLat());
        v.WriteFloat(s, "GPS Point Neg X Lon", f.GPSPointNegXLon());
        v.WriteFloat(s, "GPS Point Pos X Lat", f.GPSPointPosXLat());
        v.WriteFloat(s, "GPS Point Pos X Lon", f.GPSPointPosXLon());
        v.WriteInteger(s, "Field Transpose X", f.FieldTransposeXinMM());
        v.WriteInteger(s, "Field Transpose Y", f.FieldTransposeYinMM());
        v.WriteFloat(s, "Field Transpose RAD", f.FieldTransposeRotation());
        v.WriteString(s, "ZXY Server IP Address", f.ZXYServerIPAddress());
        v.WriteInteger(s, "ZXY DataPort", f.ZXYDataPort());
        v.WriteInteger(s, "ZXY ControlPort", f.ZXYControlPort());
        v.WriteString(s, "ZXY Username", f.ZXYUsername());
        writePassword(v, s, "ZXY Password", f.ZXYPassword());
        v.WriteString(s, "STSP Server IP Address", f.STSPServerIPAddress());
        v.WriteInteger(s, "STSP DataPort", f.STSPDataPort());
        // Running through the indexes in ascending order gives the text a fixed order, whatever
        // order the cameras were enabled in: 4 and 1 become "1;4". An enabled index at or above
        // camCount is left out, so a camera that no longer exists drops out of the stored list
        // here.
        QStringList cams;
        for (int c = 0; c < camCount; ++c)
            if (f.EnabledCameraIndexes().contains(c))
                cams << QString::number(c);
        v.WriteString(s, "Enabled cameras", cams.join(QLatin1Char(';')));
        QStringList bts;
        // The ids are written in the order the pitch lists them and, unlike the cameras, are not
        // checked against the servers that exist.
        for (std::uint8_t id : f.EnabledBTSIdList())
            bts << QString::number(id);
        v.WriteString(s, "Enabled balltracking servers", bts.join(QLatin1Char(';')));
    }

    // Power switches, renumbered from 1 in list order.
    v.WriteInteger(sGeneral, "Power Control count", ExpertPowerControlCount());
    // Numbering starts at 1 again, so the sections stay without gaps after a switch is removed;
    // SaveToDatabase erases the ones left over above the new count.
    for (int i = 0; i < ExpertPowerControlCount(); ++i) {
        const QString s = powerSection(i + 1);
        const TyufEPCConfig& p = *FExpertPowerControls[static_cast<std::size_t>(i)];
        v.WriteString(s, "DeviceName", p.DeviceName());
        v.WriteString(s, "IPAddress", p.IPAddress());
        // Both device passwords go through writePassword, because the loader decodes them with
        // readPassword.
        writePassword(v, s, "Admin Password", p.AdminPassword());
        writePassword(v, s, "User password", p.UserPassword());
        v.WriteString(s, "User name", p.UserName());
        v.WriteBool(s, "Use OV.html", p.UseOVhtml());
        v.WriteInteger(s, "Port number", p.PortNumber());
    }
}

} // namespace yuf
