// The server configuration in the settings store, on real SQLite files and PostgreSQL.

#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Settings.h"

#include "ConfigDbSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace yuf;
using namespace yuf::test;
using yuf::cfg::CommonAppDataFolder;

namespace {

// Runs each test once per database kind. What a test saves is read back by a second configuration
// with its own connection, so no value can pass from one to the other in memory. Both share the
// computer and user names made in SetUp, which select the rows they see.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        usePasswordKeyIn(dir);
        // An empty connection string means that this database kind is not available here. Skipping
        // inside SetUp keeps the test body from running, so the helpers below can count on a
        // usable string.
        if (connectionStringFor(GetParam(), dir).isEmpty())
            GTEST_SKIP() << "no PostgreSQL server (YUF_TEST_PGHOST not set)";
        // The PostgreSQL database can be shared by several tests and runs, while an SQLite file
        // lies in the test's own folder. New names for each test keep its rows apart from the
        // others in both cases.
        computer = uniqueName("PC");
        user = uniqueName("USER");
    }

    // A configuration whose own database is the test database, for this test's computer.
    std::unique_ptr<TyufServerConfig> makeConfig()
    {
        // The tests go straight to the store with SaveToDatabase and LoadSettingsDatabase, so the
        // loading step of the ini file plays no part here.
        auto c = std::make_unique<TyufServerConfig>(dir.qpath() + "/yufServer.ini");
        c->SetComputerName(computer);
        // The personal view belongs to this user, so the name has to be set before anything is
        // loaded.
        c->SetInstallationUserName(user);
        QString error;
        // An ASSERT cannot stand in a function that returns a value. The exception ends the test
        // instead, and its text shows why the connection failed.
        if (!c->Database().Initialize(connectionStringFor(GetParam(), dir), false, true, error, nullptr, true))
            throw std::runtime_error(error.toStdString());
        // Only the PostgreSQL side asks for the schema explicitly. A test makes several
        // configurations on the same database, so this call also has to work when the tables are
        // already there.
        if (GetParam() != Backend::SQLite)
            c->Database().CreateSchema();
        return c;
    }

    // Stands for the next program start: a new object and a new connection, with nothing but the
    // stored rows to go by. Changes that were not saved do not show up in it.
    std::unique_ptr<TyufServerConfig> reload()
    {
        auto c = makeConfig();
        c->LoadSettingsDatabase(c->Database());
        return c;
    }

    // The rows of this computer as they are in the table now.
    std::unique_ptr<TyufdbSettings> storedRows(TyufServerConfig& c)
    {
        auto v = c.CreateServerView(c.Database());
        // The view is filled here and shows the table as it is at this moment. After another save
        // a new view has to be made, because one made earlier still holds the previous rows.
        v->LoadSettings();
        return v;
    }

    TempDir dir;
    QString computer;
    QString user;
};

// One key of the store: how to give it a value other than its default, and how to read it.
struct KeyCase {
    QString section;
    QString key;
    // Changes one setting of the configuration it is given. Some of these functions also add the
    // object they need, which makes the order of the list matter.
    std::function<void(TyufServerConfig&)> set;
    // Gives the value as text, so numbers, switches and strings can be compared in one loop
    // without knowing their types.
    std::function<QString(const TyufServerConfig&)> get;
    // Marks values that must not stand in the table in clear; the round-trip test makes extra
    // checks on their rows.
    bool password = false;
};

QString b(bool v) { return v ? "1" : "0"; }
// The wide parameter takes every integer type used here as well as the plain enumerations, such as
// data bits or system type, which convert to it without a cast.
QString n(std::int64_t v) { return QString::number(v); }
// Seventeen significant digits are enough to tell any two doubles apart. Equal texts therefore
// mean equal values, down to the last bit of a coordinate or angle.
QString f(double v) { return QString::number(v, 'g', 17); }

// Needs a configuration with at least one pitch. Getters that may meet one without a pitch check
// FieldSettingsCount first.
TyufFieldSettings& pitch(TyufServerConfig& c) { return *c.FieldSettings().at(0); }
const TyufFieldSettings& pitch(const TyufServerConfig& c) { return *c.FieldSettings().at(0); }

// Turns two expressions into a setting and a reading function. The expressions use the name c,
// which is the parameter of both lambdas; nothing is captured, so a case can be applied to any
// configuration.
#define SCALAR(sec, k, setter, getter) \
    KeyCase { sec, k, [](TyufServerConfig& c) { setter; }, [](const TyufServerConfig& c) { return getter; } }
// The same as SCALAR but with the password mark set, so the row must also pass the checks for the
// stored-password form.
#define PASSWORD(sec, k, setter, getter) \
    KeyCase { sec, k, [](TyufServerConfig& c) { setter; }, [](const TyufServerConfig& c) { return getter; }, true }
// Here the expressions use p, the first pitch, and the section is fixed. The getter does not check
// that a pitch exists. An argument with a comma must be wrapped in parentheses, as with the two
// EnableBTS calls at the end of the list, or the preprocessor would split it.
#define PITCH(k, setter, getter) \
    KeyCase { "Field 1", k, [](TyufServerConfig& c) { auto& p = pitch(c); setter; }, \
              [](const TyufServerConfig& c) { const auto& p = pitch(c); return getter; } }

// Every key that the server writes, with a value that is not its default.
std::vector<KeyCase> keyCases()
{
    // The order counts. The first case of a numbered section adds its object, and the following
    // ones change the object at index 0: "BallTracking server 1 / ID" adds the server that
    // "Description" then edits. A new case for such a section must come after the one that adds
    // it. The ASI and FEEDS cases copy the whole group, change one field and put it back, so
    // fields set by earlier cases survive.
    return {
        SCALAR("General", "TCP Server Port", c.setServerPort("2401"), c.ServerPort()),
        SCALAR("General", "Create YUF-file", c.SetCreateYuffile(true), b(c.CreateYuffile())),
        SCALAR("General", "Yuf File Location", c.SetYufFileLocation("/data/yuf/"), c.YufFileLocation()),
        SCALAR("General", "All Client Can Be Main", c.SetAllClientsCanBeMain(true), b(c.AllClientsCanBeMain())),
        SCALAR("General", "PosiStageNet UDP Destination", c.SetPosiStageNetUDPDestination("236.1.2.3"), c.PosiStageNetUDPDestination()),
        SCALAR("General", "PosiStageNetPredictionTimeMS", c.SetPosiStageNetPredictTimeMS(40), n(c.PosiStageNetPredictTimeMS())),
        SCALAR("General", "Send Position Data", c.SetSendPositionData(true), b(c.SendPositionData())),
        SCALAR("General", "Transponder height", c.SetTransponderHeightinMM(1200), n(c.TransponderHeightinMM())),
        SCALAR("General", "Recording Server IP", c.SetRecordingServerIPAddress("10.0.0.9"), c.RecordingServerIPAddress()),
        SCALAR("General", "Recording Server PortNumber", c.SetRecordingServerPortNumber(4555), n(c.RecordingServerPortNumber())),
        SCALAR("General", "Recording Server UNC Mount", c.SetRecordingServerUNCMount(true), b(c.RecordingServerUNCMount())),
        SCALAR("General", "Recording Server UNC Path", c.SetRecordingServerUNCPath("//nas/rec"), c.RecordingServerUNCPath()),
        SCALAR("General", "Recording Server UNC Username", c.SetRecordingServerUNCUsername("rec"), c.RecordingServerUNCUsername()),
        PASSWORD("General", "Recording Server UNC Password", c.SetRecordingServerUNCPassword("unc pw!"), c.RecordingServerUNCPassword()),
        SCALAR("General", "Recording Server Recording Dir", c.SetRecordingServerRecordingDir("/rec/a"), c.RecordingServerRecordingDir()),
        SCALAR("General", "Recording Server Temp Dir", c.SetRecordingServerTempDir("/rec/t"), c.RecordingServerTempDir()),
        SCALAR("General", "Recording Server Delete Temp", c.SetRecordingServerDeleteTemp(true), b(c.RecordingServerDeleteTemp())),
        SCALAR("General", "Recording Server Export Dir", c.SetRecordingServerExportDir("/rec/e"), c.RecordingServerExportDir()),
        SCALAR("General", "Recording Server Create Sub Dirs", c.SetRecordingServerCreateSubDirs(false), b(c.RecordingServerCreateSubDirs())),
        SCALAR("General", "Field selection required", c.SetFieldSelectionRequired(false), b(c.FieldSelectionRequired())),
        SCALAR("General", "Autostart yufVideo", c.SetAutoStartVideo(true), b(c.AutoStartVideo())),
        SCALAR("General", "WebServer Port", c.SetWebServerInterfacePort(8088), n(c.WebServerInterfacePort())),
        SCALAR("General", "NTP Timeserver", c.SetNTPTimeServer("ntp.local"), c.NTPTimeServer()),
        SCALAR("General", "Version Check URL", c.SetVersionCheckURL("https://versions.example"), c.VersionCheckURL()),
        SCALAR("General", "Download Page URL", c.SetDownloadPageURL("https://example/get"), c.DownloadPageURL()),
        SCALAR("General", "Qualogy Server", c.SetQualogyServer("http://q/feed"), c.QualogyServer()),
        SCALAR("General", "AutoSelectFollowing", c.SetAutoSelectFollowing(true), b(c.AutoSelectFollowing())),
        SCALAR("General", "Camera Field Definition Field", c.SetCamFieldDef("cams.fld"), c.CamFieldDef()),
        SCALAR("General", "Default MeasurementPitch", c.SetDefaultMeasurementPitch("Main"), c.DefaultMeasurementPitch()),
        SCALAR("General", "Measurement Pitch Can Change", c.SetMeasurementPitchCanChange(true), b(c.MeasurementPitchCanChange())),
        SCALAR("Control", "Enable remote control", c.SetEnableRemoteControl(false), b(c.EnableRemoteControl())),
        SCALAR("Control", "Log communication", c.SetLogCommunication(false), b(c.LogCommunication())),
        SCALAR("Control", "Transponder Pause Time in MS", c.SetJEPPauseTimeInMS(750), n(c.JEPPauseTimeInMS())),
        SCALAR("Control", "Transponder In Field mm", c.SetJEPTPInFieldMM(300), n(c.JEPTPInFieldMM())),
        SCALAR("Control", "Transponder Off Field mm", c.SetJEPTPOffFieldMM(800), n(c.JEPTPOffFieldMM())),
        SCALAR("Control", "Transponder off-field time ms", c.SetJEPTPOffFieldTimeMS(2500), n(c.JEPTPOffFieldTimeMS())),
        SCALAR("Control", "JEP Transponder 3D", c.SetJEPTransponder3D(true), b(c.JEPTransponder3D())),
        SCALAR("Control", "JEP Store Data.log", c.SetJEPStoreDataLog(true), b(c.JEPStoreDataLog())),
        SCALAR("Control", "JEP Save path", c.SetJEPSavePath("/data/jep/"), c.JEPSavePath()),
        SCALAR("Control", "JEP Hub User Name", c.SetJEPHubUserName("hubadmin"), c.JEPHubUserName()),
        PASSWORD("Control", "JEP Hub Password", c.SetJEPHubPassword("hub pw 1"), c.JEPHubPassword()),
        SCALAR("Control", "JEP Hub Host Key", c.SetJEPHubHostKey("SHA256:abc"), c.JEPHubHostKey()),
        SCALAR("Control", "PSCP Program", c.SetPscpProgram("/opt/putty/pscp"), c.PscpProgram()),
        SCALAR("Control", "Plink Program", c.SetPlinkProgram("/opt/putty/plink"), c.PlinkProgram()),
        SCALAR("Control", "RaduZidivir Enabled", c.SetRaduZidivirEnabled(true), b(c.RaduZidivirEnabled())),
        SCALAR("Control", "RaduZidivir server Port", c.SetRaduZidivirServerPort(4100), n(c.RaduZidivirServerPort())),
        SCALAR("Control", "RaduZidivir server IP", c.SetRaduZidivirServerIP("10.0.0.7"), c.RaduZidivirServerIP()),
        SCALAR("Control", "RaduZidivir Directory", c.setRaduZidivirDirectory("/opt/dome"), c.RaduZidivirDirectory()),
        SCALAR("Control", "RaduZidivir Ini Directory", c.SetRaduZidivirIniDir("/etc/dome"), c.RaduZidivirIniDir()),
        SCALAR("Control", "BallTracking PostProcessing Location", c.SetBallTrackingPostProcessingLocation("//bt/lpp"), c.BallTrackingPostProcessingLocation()),
        SCALAR("Control", "BallTracking PostProcessing Tool", c.SetBallTrackingPostProcessingTool("/opt/pp"), c.BallTrackingPostProcessingTool()),
        PASSWORD("Control", "BallTracking PP Location Password", c.SetBallTrackingPPLPassword("Pp#Lpp_2024"), c.BallTrackingPPLPassword()),
        SCALAR("Control", "BallTracking PP Location Username", c.SetBallTrackingPPLUsername("ppuser"), c.BallTrackingPPLUsername()),
        SCALAR("Files", "VideoDir", c.setVideoDir("/video"), c.VideoDir()),
        SCALAR("Files", "Cleanup after recording", c.SetCleanupVideo(true), b(c.CleanupVideo())),
        SCALAR("Files", "FFMpeg Program", c.SetFFMpegProgram("/opt/ffmpeg/bin/ffmpeg"), c.FFMpegProgram()),
        SCALAR("Files", "Cleanup JEP files", c.SetCleanupJEPFiles(false), b(c.CleanupJEPFiles())),
        SCALAR("Files", "Store Livedata Interval", c.SetStoreLiveDataInterval(500), n(c.StoreLiveDataInterval())),
        SCALAR("Files", "Video recording", c.SetVideoRecording(true), b(c.VideoRecording())),
        SCALAR("Files", "Use Video Recording Server", c.SetUseVideoRecordingServer(true), b(c.UseVideoRecordingServer())),
        SCALAR("Files", "Use GameOn Video Recording", c.SetUseGameOnVideoRecording(true), b(c.UseGameOnVideoRecording())),
        SCALAR("GameOn", "Directory", c.SetGameOnDir("/gameon"), c.GameOnDir()),
        SCALAR("GameOn", "Username", c.SetGameOnDirUser("go"), c.GameOnDirUser()),
        PASSWORD("GameOn", "Password", c.SetGameOnDirPassword("gameon-secret"), c.GameOnDirPassword()),
        SCALAR("GameOn", "Host", c.SetGameonHost("gameon.local"), c.GameonHost()),
        SCALAR("Nokia", "Host", c.SetNokiaHost("nokia.local"), c.NokiaHost()),
        PASSWORD("Nokia", "Password", c.SetNokiaPassword("a much longer nokia password"), c.NokiaPassword()),
        SCALAR("Nokia", "Username", c.SetNokiaUsername("feeduser"), c.NokiaUsername()),
        SCALAR("Nokia", "Port", c.SetNokiaPort(8443), n(c.NokiaPort())),
        SCALAR("SCG", "UDP Destination", c.SetSCGUDPDestination("10.1.1.1"), c.SCGUDPDestination()),
        SCALAR("SCG", "UDP Local", c.SetSCGUDPLocal("10.1.1.2"), c.SCGUDPLocal()),
        SCALAR("SCG", "UDP Port", c.SetSCGUDPPort(2999), n(c.SCGUDPPort())),
#define ASI(k, field, value, getter, password) \
    KeyCase { "ASI", k, [](TyufServerConfig& c) { auto a = c.ASICloud(); a.field = value; c.SetASICloud(a); }, \
              [](const TyufServerConfig& c) { return getter(c.ASICloud().field); }, password }
        ASI("API URL", BaseURL, "https://cloud.example/", QString, false),
        ASI("Client ID", ClientID, QString(40, 'k'), QString, false),
        ASI("Client Secret", ClientSecret, QString(128, 's'), QString, true),
        ASI("Redirect Port", RedirectPort, 7777, n, false),
        ASI("CA File", CAFile, "/etc/yuf/cloud-ca.pem", QString, false),
#undef ASI
#define FEEDS(sec, k, field, value, password) \
    KeyCase { sec, k, [](TyufServerConfig& c) { auto a = c.LiveFeeds(); a.field = value; c.SetLiveFeeds(a); }, \
              [](const TyufServerConfig& c) { return c.LiveFeeds().field; }, password }
        FEEDS("Nokia", "Ingress Project", NokiaIngressProject, "stadium", false),
        FEEDS("AMQP", "Queue URL", AMQPQueueURL, "https://queue.example/test/messages", false),
        FEEDS("AMQP", "Resource URI", AMQPResourceURI, "queue.example", false),
        FEEDS("AMQP", "Signature", AMQPSignature, QString(44, 'S') + "%3d", true),
        FEEDS("AMQP", "Key Name", AMQPKeyName, "SendKey", false),
        FEEDS("AMQP", "Expiry", AMQPExpiry, "1924992000", false),
        FEEDS("General", "OpenWeatherMaps URL", OpenWeatherMapsURL, "https://weather.example", false),
        FEEDS("Fatigue", "Service URL", FatigueServiceURL, "https://fatigue.example/api/match/1/measurements", false),
#undef FEEDS
        SCALAR("Start Signal", "Enabled", c.SetStartSignalEnabled(true), b(c.StartSignalEnabled())),
        SCALAR("Start Signal", "Comport", c.SetStartSignalComPort("/dev/ttyS1"), c.StartSignalComPort()),
        SCALAR("Start Signal", "Databits", c.SetStartSignalDataBits(dbSeven), n(c.StartSignalDataBits())),
        SCALAR("Start Signal", "BaudRate", c.SetStartSignalBaudRate(br115200), n(c.StartSignalBaudRate())),
        SCALAR("Start Signal", "PartityBits", c.SetStartSignalParity(prEven), n(c.StartSignalParity())),
        SCALAR("Start Signal", "StopBits", c.SetStartSignalStopBits(sbTwoStopBits), n(c.StartSignalStopBits())),
        // One ball-tracking server, one pitch and one power switch carry the numbered sections.
        KeyCase{"BallTracking server 1", "ID", [](TyufServerConfig& c) { c.BallTrackingServerAdd()->SetID(17); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? n(c.GetBallTrackingServer(0)->ID()) : QString(); }},
        KeyCase{"BallTracking server 1", "Description", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetDescription("BT A"); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? c.GetBallTrackingServer(0)->Description() : QString(); }},
        KeyCase{"BallTracking server 1", "IP Address", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetIPAddress("10.2.0.1"); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? c.GetBallTrackingServer(0)->IPAddress() : QString(); }},
        KeyCase{"BallTracking server 1", "PortNr", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetPortNr(4200); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? n(c.GetBallTrackingServer(0)->PortNr()) : QString(); }},
        KeyCase{"BallTracking server 1", "Record balldata", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetRecordBallData(true); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? b(c.GetBallTrackingServer(0)->RecordBallData()) : QString(); }},
        KeyCase{"BallTracking server 1", "LPP Location", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetLPPLocation("//bt/a"); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? c.GetBallTrackingServer(0)->LPPLocation() : QString(); }},
        KeyCase{"BallTracking server 1", "LPP Username", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetLPPUsername("lpp"); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? c.GetBallTrackingServer(0)->LPPUsername() : QString(); }},
        KeyCase{"BallTracking server 1", "LPP Password", [](TyufServerConfig& c) { c.GetBallTrackingServer(0)->SetLPPPassword("lpp-pw"); },
                [](const TyufServerConfig& c) { return c.BallTrackingserverCount() ? c.GetBallTrackingServer(0)->LPPPassword() : QString(); }, true},
        KeyCase{"Power control 1", "DeviceName", [](TyufServerConfig& c) { c.AddPowerControl()->SetDeviceName("HUB"); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? c.GetExpertPowerControl(0)->DeviceName() : QString(); }},
        KeyCase{"Power control 1", "IPAddress", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetIPAddress("10.3.0.1"); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? c.GetExpertPowerControl(0)->IPAddress() : QString(); }},
        KeyCase{"Power control 1", "Admin Password", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetAdminPassword("adm pw"); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? c.GetExpertPowerControl(0)->AdminPassword() : QString(); }, true},
        KeyCase{"Power control 1", "User password", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetUserPassword("usr pw"); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? c.GetExpertPowerControl(0)->UserPassword() : QString(); }, true},
        KeyCase{"Power control 1", "User name", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetUserName("operator"); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? c.GetExpertPowerControl(0)->UserName() : QString(); }},
        KeyCase{"Power control 1", "Use OV.html", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetUseOVhtml(true); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? b(c.GetExpertPowerControl(0)->UseOVhtml()) : QString(); }},
        KeyCase{"Power control 1", "Port number", [](TyufServerConfig& c) { c.GetExpertPowerControl(0)->SetPortNumber(3); },
                [](const TyufServerConfig& c) { return c.ExpertPowerControlCount() ? n(c.GetExpertPowerControl(0)->PortNumber()) : QString(); }},
        KeyCase{"Field 1", "FieldName", [](TyufServerConfig& c) { c.AddFieldSetting()->SetFieldName("Main pitch"); },
                [](const TyufServerConfig& c) { return c.FieldSettingsCount() ? pitch(c).FieldName() : QString(); }},
        PITCH("FieldID", p.SetFieldID(5), n(p.FieldID())),
        PITCH("Enabled powercontrols", p.SetEnabledPowerControls("'HUB=0;Light'"), p.GetEnabledPowerControls()),
        PITCH("Radeve settings Directory", p.SetRadeveSettingsDirectory("/etc/radeve"), p.RadeveSettingsDirectory()),
        PITCH("SystemType", p.SetSystemType(mstSTSP), n(p.SystemType())),
        PITCH("PosiStageEnabled", p.SetPosiStageNetEnabled(true), b(p.PosiStageNetEnabled())),
        PITCH("GameOnEnabled", p.SetGameOnEnabled(true), b(p.GameOnEnabled())),
        PITCH("StoreLiveData", p.SetStoreLiveData(true), b(p.StoreLiveData())),
        PITCH("SCGEnabled", p.SetSCGEnabled(true), b(p.SCGEnabled())),
        PITCH("NokiaEnabled", p.SetNokiaEnabled(true), b(p.NokiaEnabled())),
        PITCH("QualogyEnabled", p.SetQualogyEnabled(true), b(p.QualogyEnabled())),
        PITCH("AMQPEnabled", p.SetAMQPEnabled(true), b(p.AMQPEnabled())),
        PITCH("EPC HUB", p.SetEPCHUB("HUB"), p.EPCHUB()),
        PITCH("IP Radeve server", p.SetIPRadeveServer("10.19.0.3"), p.IPRadeveServer()),
        PITCH("IP Control PC", p.SetIPControlePC("10.19.0.4"), p.IPControlePC()),
        PITCH("JEP Port", p.SetJEPPort(1140), n(p.JEPPort())),
        PITCH("IP Data Receiver", p.SetIPDataReceiver("10.19.0.5"), p.IPDataReceiver()),
        PITCH("JEP Linux Path", p.SetJEPPathLinux("/home/jep"), p.JEPPathLinux()),
        PITCH("Number Of Basestations", p.SetNumberOfBaseStations(16), n(p.NumberOfBaseStations())),
        PITCH("UDP Listen Port", p.SetUDPListenPort(7070), n(p.UDPListenPort())),
        PITCH("JEP Data Protocol", p.SetJEPDataProtocol(dtpDebugDataFormat), n(p.JEPDataProtocol())),
        PITCH("FieldBox X Left", p.SetFieldBoxXLeft(-52500), n(p.FieldBoxXLeft())),
        PITCH("FieldBox Y Bottom", p.SetFieldBoxYBottom(-34000), n(p.FieldBoxYBottom())),
        PITCH("FieldBox X Right", p.SetFieldBoxXRight(52500), n(p.FieldBoxXRight())),
        PITCH("FieldBox Y Top", p.SetFieldBoxYTop(34000), n(p.FieldBoxYTop())),
        PITCH("MeasurementBox X Left", p.SetMeasurementBoxXLeft(-55000), n(p.MeasurementBoxXLeft())),
        PITCH("MeasurementBox Y Bottom", p.SetMeasurementBoxYBottom(-37000), n(p.MeasurementBoxYBottom())),
        PITCH("MeasurementBox X Right", p.SetMeasurementBoxXRight(55000), n(p.MeasurementBoxXRight())),
        PITCH("MeasurementBox Y Top", p.SetMeasurementBoxYTop(37000), n(p.MeasurementBoxYTop())),
        PITCH("GPS Zero Point Lat", p.SetGPSZeroPointLat(52.3731234567891), f(p.GPSZeroPointLat())),
        PITCH("GPS Zero Point Lon", p.SetGPSZeroPointLon(4.89123456789012), f(p.GPSZeroPointLon())),
        PITCH("GPS Point Neg X Lat", p.SetGPSPointNegXLat(52.3725), f(p.GPSPointNegXLat())),
        PITCH("GPS Point Neg X Lon", p.SetGPSPointNegXLon(-4.8905), f(p.GPSPointNegXLon())),
        PITCH("GPS Point Pos X Lat", p.SetGPSPointPosXLat(52.3737), f(p.GPSPointPosXLat())),
        PITCH("GPS Point Pos X Lon", p.SetGPSPointPosXLon(4.8919), f(p.GPSPointPosXLon())),
        PITCH("Field Transpose X", p.SetFieldTransposeXinMM(-1250), n(p.FieldTransposeXinMM())),
        PITCH("Field Transpose Y", p.SetFieldTransposeYinMM(830), n(p.FieldTransposeYinMM())),
        PITCH("Field Transpose RAD", p.SetFieldTransposeRotation(-0.0123456789012345), f(p.FieldTransposeRotation())),
        PITCH("ZXY Server IP Address", p.SetZXYServerIPAddress("10.20.0.1"), p.ZXYServerIPAddress()),
        PITCH("ZXY DataPort", p.SetZXYDataPort(7050), n(p.ZXYDataPort())),
        PITCH("ZXY ControlPort", p.SetZXYControlPort(1819), n(p.ZXYControlPort())),
        PITCH("ZXY Username", p.SetZXYUsername("zxy"), p.ZXYUsername()),
        KeyCase{"Field 1", "ZXY Password", [](TyufServerConfig& c) { pitch(c).SetZXYPassword("zxy pw"); },
                [](const TyufServerConfig& c) { return c.FieldSettingsCount() ? pitch(c).ZXYPassword() : QString(); }, true},
        PITCH("STSP Server IP Address", p.SetSTSPServerIPAddress("10.21.0.1"), p.STSPServerIPAddress()),
        PITCH("STSP DataPort", p.SetSTSPDataPort(40100), n(p.STSPDataPort())),
        PITCH("Enabled balltracking servers", (p.EnableBTS(17), p.EnableBTS(4)),
              [&] { QStringList l; for (auto id : p.EnabledBTSIdList()) l << n(id); return l.join(';'); }()),
    };
}

} // namespace

// Every key, saved and loaded again through the store, comes back with its value; each one is a
// row under exactly its section and key, and passwords are rows in the stored-password form.
TEST_P(StoreTest, EveryKeyRoundTrips)
{
    const auto cases = keyCases();
    auto saved = makeConfig();
    // Neither changed nor saved; it only supplies the default values for the comparison further
    // down.
    auto defaults = makeConfig();
    for (const KeyCase& k : cases)
        k.set(*saved);
    // All keys are saved in one go. If two settings shared a row, one of them would come back with
    // the other's value, which testing them one at a time would not show.
    saved->SaveToDatabase();
    EXPECT_FALSE(saved->Modified());

    auto loaded = reload();
    // Read through a separate view, so the names and the stored form of a value can be checked
    // without the code that loads a configuration.
    auto rows = storedRows(*saved);
    for (const KeyCase& k : cases) {
        SCOPED_TRACE((k.section + " / " + k.key).toStdString());
        // Compared with what the saving side returns and not with the text in the list, because
        // some setters complete their value: "/etc/radeve" gets a trailing slash, and "Light" in
        // the power-control list becomes "Light=1".
        EXPECT_EQ(k.get(*loaded), k.get(*saved));
        // A sample equal to the default would pass even if the key were never stored or read.
        // Numbered sections are left out, because the untouched configuration has no pitch, server
        // or switch to ask, and the pitch getters would reach for one that is not there.
        if (k.section.startsWith("General") || k.section.startsWith("Control") || k.section.startsWith("Files") ||
            k.section.startsWith("GameOn") || k.section.startsWith("Nokia") || k.section.startsWith("SCG") ||
            k.section.startsWith("Start") || k.section == "ASI") {
            EXPECT_NE(k.get(*saved), k.get(*defaults)) << "the sample value must differ from the default";
        }
        const TyufdbSetting* row = rows->Find(k.section, k.key);
        // Find gives a null pointer when there is no such row. The assertion has to stop here,
        // since the next lines use the row.
        ASSERT_NE(row, nullptr);
        // The names are compared once more as they stand in the row, so a different spelling
        // cannot go unnoticed, whatever the lookup accepts.
        EXPECT_EQ(row->Section(), k.section);
        EXPECT_EQ(row->Ident(), k.key);
        if (k.password) {
            // The stored text must neither be the password nor contain it, and decoding it must
            // give the password back. Together these rule out a value in clear as well as one that
            // is damaged.
            EXPECT_NE(row->Value(), k.get(*saved));
            EXPECT_FALSE(row->Value().contains(k.get(*saved)));
            EXPECT_EQ(DecriptPassword(row->Value()), k.get(*saved));
        }
    }
    // Filling the settings from the store must not count as a change by the user.
    EXPECT_FALSE(loaded->Modified());
    // Counts of the numbered sections.
    EXPECT_EQ(rows->ReadInteger("General", "Fieldcount", -1), 1);
    EXPECT_EQ(rows->ReadInteger("General", "Power Control count", -1), 1);
    EXPECT_EQ(rows->ReadInteger("General", "BallTrackingServers", -1), 1);
    // Read-only keys are never written.
    EXPECT_EQ(rows->Find("Control", "Radeve Inifiles location"), nullptr);
    // This switch and WirelessSystem below still have an effect when a store holds them, as
    // DerivedDefaultsAndGaps shows: they supply defaults for a pitch. What is saved instead are
    // the pitch's own GameOnEnabled and SystemType.
    EXPECT_EQ(rows->Find("GameOn", "Enabled"), nullptr);
    EXPECT_EQ(rows->Find("Field 1", "WirelessSystem"), nullptr);
    EXPECT_EQ(rows->Find("User Interface", "Language"), nullptr);
}

// An empty store gives the constructor values, with the exceptions of the key list.
TEST_P(StoreTest, EmptyStoreGivesConstructorValues)
{
    // Never loaded, so it shows the constructor values that the second half of the comparisons
    // needs.
    auto fresh = makeConfig();
    auto loaded = reload();
    // This group is compared with fixed values, because the fallback used when loading may differ
    // from what the constructor sets.
    EXPECT_EQ(loaded->NokiaUsername(), "");
    EXPECT_EQ(loaded->SelectedLanguage(), "EN");
    EXPECT_EQ(loaded->WebServerInterfacePort(), 12345);
    EXPECT_EQ(loaded->SCGUDPDestination(), "127.0.0.1");
    EXPECT_EQ(loaded->SCGUDPLocal(), "0.0.0.0");
    EXPECT_EQ(loaded->SCGUDPPort(), 2005);
    // The fallback depends on the machine, so it is compared with the function that finds the
    // folder and not with a fixed path.
    EXPECT_EQ(loaded->YufFileLocation(), CommonAppDataFolder());
    // A pitch choice is required by default, and in that case an empty store really gives an empty
    // list. The end of this test shows the other case.
    EXPECT_EQ(loaded->FieldSettingsCount(), 0);
    EXPECT_EQ(loaded->ExpertPowerControlCount(), 0);
    EXPECT_EQ(loaded->BallTrackingserverCount(), 0);
    // Everything else as constructed (the start-signal keys have defaults of their own).
    EXPECT_EQ(loaded->ServerPort(), fresh->ServerPort());
    EXPECT_EQ(loaded->NokiaPassword(), fresh->NokiaPassword());
    EXPECT_EQ(loaded->NokiaHost(), fresh->NokiaHost());
    EXPECT_EQ(loaded->NokiaPort(), fresh->NokiaPort());
    EXPECT_EQ(loaded->TransponderHeightinMM(), fresh->TransponderHeightinMM());
    EXPECT_EQ(loaded->RecordingServerIPAddress(), fresh->RecordingServerIPAddress());
    EXPECT_EQ(loaded->RecordingServerCreateSubDirs(), fresh->RecordingServerCreateSubDirs());
    EXPECT_EQ(loaded->StoreLiveDataInterval(), fresh->StoreLiveDataInterval());
    EXPECT_EQ(loaded->PosiStageNetUDPDestination(), fresh->PosiStageNetUDPDestination());
    EXPECT_EQ(loaded->JEPSavePath(), fresh->JEPSavePath());
    EXPECT_EQ(loaded->LogCommunication(), fresh->LogCommunication());
    EXPECT_EQ(loaded->FieldSelectionRequired(), fresh->FieldSelectionRequired());
    EXPECT_EQ(loaded->DefaultLanguage(), "EN");
    EXPECT_EQ(loaded->JEPHubUserName(), "jepuser");
    EXPECT_EQ(loaded->PscpProgram(), "pscp");
    EXPECT_EQ(loaded->PlinkProgram(), "plink");
    EXPECT_FALSE(loaded->Modified());

    // Without a required pitch choice one unnamed pitch is there.
    auto c = makeConfig();
    // Nothing but this switch is changed, and the list of pitches is still empty when it is saved.
    // The pitch found afterwards was therefore added while loading.
    c->SetFieldSelectionRequired(false);
    c->SaveToDatabase();
    auto again = reload();
    ASSERT_EQ(again->FieldSettingsCount(), 1);
    EXPECT_EQ(again->FieldSettings()[0]->FieldName(), "");
}

// Numbered sections are renumbered in list order at every save; pitch and power-switch sections
// above the new count are deleted.
TEST_P(StoreTest, NumberedSectionsAreRenumberedAndTheRestDeleted)
{
    auto c = makeConfig();
    // The names run backwards, so the list order differs from the alphabetical one. That makes it
    // visible that saving numbers by position, D in section 1 and A in section 4, while loading
    // sorts by name.
    for (const char* name : {"D", "C", "B", "A"}) {
        TyufFieldSettings* p = c->AddFieldSetting();
        p->SetFieldName(name);
        c->AddPowerControl()->SetDeviceName(QString("P") + name);
        c->BallTrackingServerAdd()->SetDescription(QString("S") + name);
    }
    c->SaveToDatabase();
    auto rows = storedRows(*c);
    EXPECT_EQ(rows->ReadString("Field 1", "FieldName", ""), "D");
    EXPECT_EQ(rows->ReadString("Field 4", "FieldName", ""), "A");

    c->FieldSettingDelete(0);  // D
    c->FieldSettingDelete(1);  // B (after D went, the list is C, B, A)
    // Deleting index 3 first removes PA and leaves the lower positions alone, so index 0 is still
    // PD. What remains is PC and PB.
    c->PowerControlDelete(3);
    c->PowerControlDelete(0);
    // The list moves up after each deletion, so index 0 is first SD and then SC. SB and SA remain,
    // and SB gets section 1.
    c->BallTrackingServerDelete(0);
    c->BallTrackingServerDelete(0);
    c->SaveToDatabase();

    // The view made before the deletions still shows four sections of each kind, so the rows have
    // to be read again.
    rows = storedRows(*c);
    EXPECT_EQ(rows->ReadString("Field 1", "FieldName", ""), "C");
    EXPECT_EQ(rows->ReadString("Field 2", "FieldName", ""), "A");
    // Without this deletion the rows of a removed pitch would stay behind and could return as soon
    // as the count grew again.
    EXPECT_FALSE(rows->SectionExists("Field 3"));
    EXPECT_FALSE(rows->SectionExists("Field 4"));
    EXPECT_EQ(rows->ReadString("Power control 1", "DeviceName", ""), "PC");
    EXPECT_EQ(rows->ReadString("Power control 2", "DeviceName", ""), "PB");
    EXPECT_FALSE(rows->SectionExists("Power control 3"));
    // Ball-tracking sections above the count stay in the store and are not read.
    EXPECT_EQ(rows->ReadString("BallTracking server 1", "Description", ""), "SB");
    // The section still exists, but the stored count is now 2, and it is the count that decides
    // how many servers are loaded.
    EXPECT_TRUE(rows->SectionExists("BallTracking server 4"));

    auto loaded = reload();
    ASSERT_EQ(loaded->FieldSettingsCount(), 2);
    // C was stored as section 1 and A as section 2, yet A comes first in the loaded list. As
    // saving numbers by list order, saving this configuration would swap the two sections, so a
    // section number is no lasting identity for a pitch.
    EXPECT_EQ(loaded->FieldSettings()[0]->FieldName(), "A"); // sorted by name after loading
    EXPECT_EQ(loaded->BallTrackingserverCount(), 2);
    EXPECT_EQ(loaded->ExpertPowerControlCount(), 2);
}

// Defaults that come from other stored values, gaps in the numbering, unrounded interval.
TEST_P(StoreTest, DerivedDefaultsAndGaps)
{
    auto c = makeConfig();
    // The rows are written through a view and not by a configuration, because saving one would
    // close the gap in the numbers and would not write the read-only keys used here.
    auto v = c->CreateServerView(c->Database());
    // Three pitches are announced but only sections 1 and 3 have rows. The empty number is skipped
    // and does not end the search, so two pitches are loaded.
    v->WriteInteger("General", "Fieldcount", 3);
    v->WriteString("Field 1", "FieldName", "One");
    // The pitch has no ZXY or STSP address of its own, so both fall back to this one.
    v->WriteString("Field 1", "IP Radeve server", "10.19.0.2");
    // With no ZXY data port stored, this port is used for it, which gives 71.
    v->WriteInteger("Field 1", "UDP Listen Port", 71);
    // This port fills in for two missing ones, the ZXY control port and the STSP data port, so
    // both become 1136.
    v->WriteInteger("Field 1", "JEP Port", 1136);
    // Consulted because the pitch has no SystemType row; true then leads to mstW_LAN.
    v->WriteBool("Field 1", "WirelessSystem", true);
    // A bad entry does not break off the list. Text that is no number counts as 0, and 300 keeps
    // only its low byte: 300 minus 256 is 44.
    v->WriteString("Field 1", "Enabled cameras", "1;x;300;2");
    v->WriteString("Field 3", "FieldName", "Three");
    // This switch for the whole server is the default for a pitch that has no GameOnEnabled row.
    v->WriteBool("GameOn", "Enabled", true);
    v->WriteInteger("General", "BallTrackingServers", 2);
    // Neither server has an ID row, so the id comes from the section number plus one: section 1
    // gets 2 and section 2 gets 3.
    v->WriteString("BallTracking server 1", "Description", "first");
    v->WriteString("BallTracking server 2", "Description", "second");
    v->WriteInteger("Files", "Store Livedata Interval", 150);
    // Nine is no valid number of data bits and 12345, below, no known baud rate. Loading does not
    // fail on them: the data bits remain dbFive and the baud rate ends as br57600.
    v->WriteInteger("Start Signal", "Databits", 9);
    v->WriteInteger("Start Signal", "BaudRate", 12345);
    // The new configuration reads through its own connection, so the rows have to be in the table
    // before it is made.
    v->SaveSettings();

    auto loaded = reload();
    ASSERT_EQ(loaded->FieldSettingsCount(), 2);
    // The list is sorted by name, and "One" comes before "Three". Index 0 is therefore section 1
    // and index 1 is section 3.
    const TyufFieldSettings& one = *loaded->FieldSettings()[0];
    EXPECT_EQ(one.FieldName(), "One");
    EXPECT_EQ(one.ZXYServerIPAddress(), "10.19.0.2");
    EXPECT_EQ(one.STSPServerIPAddress(), "10.19.0.2");
    EXPECT_EQ(one.ZXYDataPort(), 71);
    EXPECT_EQ(one.ZXYControlPort(), 1136);
    EXPECT_EQ(one.STSPDataPort(), 1136);
    EXPECT_EQ(one.SystemType(), mstW_LAN);
    EXPECT_TRUE(one.GameOnEnabled());
    EXPECT_TRUE(one.EnabledCameraIndexes().contains(0));  // "x" counts as 0
    EXPECT_TRUE(one.EnabledCameraIndexes().contains(44)); // 300 as one byte
    // A stored pitch without a port row gets 1134, not the 1135 that the constructor gives a new
    // pitch. The two defaults are separate and must not be merged carelessly.
    EXPECT_EQ(loaded->FieldSettings()[1]->JEPPort(), 1134);
    EXPECT_EQ(loaded->FieldSettings()[1]->NumberOfBaseStations(), 12);
    // No row sets this switch, so it follows from the announced count of 3, not from the two
    // pitches that were really found.
    EXPECT_TRUE(loaded->MeasurementPitchCanChange()); // Fieldcount above 1
    ASSERT_EQ(loaded->BallTrackingserverCount(), 2);
    EXPECT_EQ(loaded->GetBallTrackingServer(0)->ID(), 2);
    EXPECT_EQ(loaded->GetBallTrackingServer(1)->ID(), 3);
    EXPECT_EQ(loaded->StoreLiveDataInterval(), 150);
    EXPECT_EQ(loaded->StartSignalDataBits(), dbFive); // 9: unchanged
    EXPECT_EQ(loaded->StartSignalBaudRate(), br57600);
}

namespace {
// A camera list of fixed length that stores nothing but its count. It gives the configuration a
// limit for camera indexes, here 0 to 4, and records what it was given to read.
class FiveCameras : public IyufCamerasSettings {
public:
    int CamCount() const override { return 5; }
    // The fallback -1 shows that loading took place but found no row.
    void Load(TyufdbSettings& v) override { loaded = v.ReadInteger("General", "Camera count", -1); }
    void Save(TyufdbSettings& v) override { v.WriteInteger("General", "Camera count", 5); }
    // Keeps its start value of -2 if the configuration never calls Load, so that case can be told
    // from a missing row, which gives -1.
    int loaded = -2;
};
} // namespace

TEST_P(StoreTest, CameraIndexesBeyondTheCameraListAreDropped)
{
    auto c = makeConfig();
    c->SetCameras(std::make_unique<FiveCameras>());
    TyufFieldSettings* p = c->AddFieldSetting();
    p->EnableCamera(1);
    // Four is the last index that five cameras allow, so it must survive, while 7 below lies
    // beyond the list. Together they test the limit from both sides.
    p->EnableCamera(4);
    p->EnableCamera(7);
    c->SaveToDatabase();
    // The unusable index is dropped when saving already, so it does not reach the table at all.
    EXPECT_EQ(storedRows(*c)->ReadString("Field 1", "Enabled cameras", ""), "1;4");
    auto loaded = makeConfig();
    // The configuration takes ownership in the next line. The plain pointer is kept only to look
    // at the result and is valid as long as the configuration lives.
    auto* cams = new FiveCameras;
    // The cameras have to be attached before loading, both to be loaded themselves and to limit
    // the pitch's indexes. That is why reload cannot be used here: it returns a configuration that
    // is already loaded.
    loaded->SetCameras(std::unique_ptr<IyufCamerasSettings>(cams));
    loaded->LoadSettingsDatabase(loaded->Database());
    EXPECT_EQ(cams->loaded, 5);
    EXPECT_FALSE(loaded->FieldSettings()[0]->EnabledCameraIndexes().contains(7));
}

// The language is the installation user's personal setting.
TEST_P(StoreTest, LanguageComesFromThePersonalView)
{
    auto c = makeConfig();
    // This view holds the rows of the installation user, while CreateServerView holds those of the
    // computer. The fixture gives both configurations the same user name, so the second one finds
    // the language stored by the first.
    auto personal = c->CreatePersonalView(c->Database());
    personal->WriteString("User Interface", "Language", "DE");
    personal->SaveSettings();
    auto loaded = reload();
    EXPECT_EQ(loaded->DefaultLanguage(), "DE");
    // The selected language starts out as the default one, so both follow from this single row.
    EXPECT_EQ(loaded->SelectedLanguage(), "DE");
}

// Each test appears once per database kind, with the backend's name in place of a running number,
// so the tests of one kind can be picked with a filter. The PostgreSQL ones are listed even
// without a server and are then skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return backendName(info.param); });
