// The client configuration's values in the three views of the settings store, on a real SQLite
// file and on the PostgreSQL server of the test run.

#include "ClientTestSupport.h"

#include "shared/clientconfig/ClientConfig.h"
#include "shared/clientconfig/OlderPasswordForm.h"
#include "shared/db/Settings.h"
#include "shared/ini/IniFile.h"
#include "shared/util/StrUtils.h"

#include <gtest/gtest.h>

#include <memory>

using namespace yuf;
using namespace yuf::test;

namespace {

// The two databases each test in this file runs on. The value reaches a test through GetParam and
// chooses the connection in SetUp.
enum class Backend { SQLite, PostgreSQL };

// Opens the chosen database and makes up a computer, a company and a user name for each test.
// Client settings are spread over three views, one for each of these names. make() builds a
// configuration that carries all three, so a second one finds what the first has saved.
class ClientConfigStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        usePasswordKeysIn(dir);
        // SQLite gets a new file in the temporary folder. PostgreSQL uses the server set up for
        // the test run, and an empty string means there is none.
        connection = GetParam() == Backend::SQLite ? CreateDefaultDatabase(dir.qpath()) : postgresConnectionString();
        // The skip returns from SetUp at once, and the test body is then not run, so no test meets
        // the db pointer while it is still null.
        if (connection.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server for this test run (YUF_TEST_PG*)";
        db = std::make_unique<TyufDatabase>(nullptr, "ClientStore");
        QString error;
        ASSERT_TRUE(db->Initialize(connection, false, true, error, nullptr, true)) << error.toStdString();
        // Done for the PostgreSQL database alone; the SQLite branch goes on without this call.
        if (GetParam() == Backend::PostgreSQL)
            db->CreateSchema();
        // The PostgreSQL database is not made anew for each test, so unique names keep a test from
        // finding rows that another test or an earlier run has left.
        computer = uniqueName("PC");
        company = uniqueName("CO");
        user = uniqueName("ME");
    }
    // The ini path is a name in the temporary folder, and no file is written here. Two
    // configurations from this method share the three names but no values in memory, so anything
    // the second one shows must have come from the store.
    std::unique_ptr<TyufClientConfig> make()
    {
        auto c = std::make_unique<TyufClientConfig>(dir.qpath() + "/bin/yufClient.ini");
        c->SetComputerName(computer);
        c->SetCompanyName(company);
        c->SetInstallationUserName(user);
        return c;
    }
    // Loads the rows as they are at the time of the call. A view taken before a save does not show
    // that save.
    std::unique_ptr<TyufdbSettings> view(TyufSettingsType type, const QString& group)
    {
        auto v = std::make_unique<TyufdbSettings>(db.get(), type, 0, group);
        v->LoadSettings();
        return v;
    }
    // A config saved through its own database, which points at the test database.
    void saveThroughIni(TyufClientConfig& c)
    {
        QString error;
        // A failed assertion leaves this helper and not the test that called it: the save is
        // skipped and the test goes on to its own checks.
        ASSERT_TRUE(c.Database().Initialize(connection, false, true, error, nullptr, false)) << error.toStdString();
        c.SaveToDatabase();
    }

    // Declared before db, so the database object is destroyed while the folder still exists.
    TempDir dir;
    QString connection;
    std::unique_ptr<TyufDatabase> db;
    QString computer, company, user;
};

// Sets the values on one configuration, saves it, checks the raw rows in the three views, then
// loads a second configuration and compares. Some values are meant to come back changed: folders
// gain a closing slash, the default field takes the field folder, and the schedule file takes the
// program folder.
TEST_P(ClientConfigStoreTest, EveryStoredValueRoundTripsThroughItsView)
{
    auto c = make();
    c->SetSport(sportHockey);
    c->SetCheckServerRunning(true);
    c->SetNameRepresenting(nrpLastFirst);
    c->SetIsMainClient(true);
    c->SetCanrecord(true);
    c->SetAgilityHTMLFile("agility.html");
    c->SetBallPostProcessingPath("/opt/ball");
    c->SetBallPostProcessingTool("tool.sh");
    c->SetServerAddress("10.0.0.2");
    c->SetServerPort("2400");
    c->SetServerAutoConnect(false);
    c->SetDatasetDir("..\\sessions");
    c->SetReportsDir("/srv/reports");
    c->SetDataSetDirCreateSub(true);
    c->SetDataSetDirSubFormat("yyyy-mm");
    c->SetFieldDir("/srv/fields/");
    // The folder /x/ is dropped on purpose: the store keeps Main.field, and loading puts
    // /srv/fields/ in front.
    c->SetDefaultField("/x/Main.field");
    c->SetVideoDir("..\\video");
    c->SetCopyVideoFileOnAttach(coaMoveFiles);
    c->SetPTZPanDir(ptzXMove);
    c->SetPTZPanSense(3);
    c->SetPTZPanThreshold(4);
    c->SetPTZPanInvert(true);
    c->SetPTZTiltDir(ptzYMove);
    c->SetPTZTiltSense(5);
    c->SetPTZTiltThreshold(6);
    c->SetPTZTiltInvert(true);
    c->SetPTZZoomDir(ptzZYaw);
    c->SetPTZZoomSense(7);
    c->SetPTZZoomThreshold(8);
    c->SetPTZZoomInvert(true);
    c->SetMouseWheelSensitivity(90);
    c->SetDefaultLanguage("nl");
    c->SetUseUnicodeIn3DViewer(true);
    c->SetSpeedInKMH(true);
    c->SetTouchScreenMode(true);
    c->SetMediaSkipSize(15000);
    c->SetActivityBeginEndTimes(true);
    c->SetAssignFakeNames(true);
    c->SetDefaultTransponderToString(ttsName);
    c->SetStatsWebAddress("https://stats");
    c->SetStatsUsername("su");
    c->SetStatsPassword("old-form pw");
    c->SetStatsFilesDir("..\\st");
    c->SetStatsLiveAddress("live.example");
    c->SetStatsLivePort(4000);
    c->SetStatsLiveUsername("lu");
    c->SetStatsLivePassword("live secret");
    // Given without a folder, so that the load can be seen to resolve it against the program
    // folder.
    c->SetStatsLiveScheduleFile("sched.xml");
    c->SetStatsLiveUseUnicode(true);
    c->SetProxyServer("proxy");
    c->SetProxyPort(3128);
    c->SetProxyUsername("pu");
    c->SetProxyPassword("proxy secret");
    c->SetTimeOnIceClockUrl("http://clock");
    c->SetTimeOnIceALGEDevice(true);
    c->SetTimeOnIcePeriodDurationInSec(1200);
    // The getter hands out the list itself, so assigning to it changes the configuration; the
    // event times below work the same way.
    c->CSVExportSelectedFields() = {"Distance", "Speed"};
    c->SetCSVSeperator(";");
    c->SetCSVFrequency(25);
    c->SetEventTimeBeforeInMS(100);
    c->SetEventTimeAfterInMS(200);
    c->EventTimes() = {{"Goal", 5000, 8000}, {"Corner", 3000, 4000}};
    c->SetPieroEnabled(true);
    c->SetPieroMachineAddress("piero");
    c->SetPieroServerPort(11);
    c->SetPieroClientPort(12);
    c->SetBeyondSportEnabled(true);
    c->SetBeyondSportPort(13);
    c->SetBeyondSportAddress("bs");
    c->SetOpenWeatherMapsLocation("Utrecht");
    c->SetOpenWeatherMapsEnabled(true);
    c->SetOpenWeatherMapsAPIKey("0123456789abcdef0123");
    c->SetPowerBIAuthUrl("https://pbi");
    c->SetPowerBIGroupID("g");
    c->SetPowerBIDatasetID("d");
    c->SetGameOnHTTPBaseURL("https://gameon");
    // Set away from its default to show that the save leaves it out: no row is found for it, and
    // the loaded configuration has true again.
    c->SetCheckAnalyzeDefinitions(false);
    saveThroughIni(*c);

    // Each key is in its own view, secrets not in clear.
    auto pc = view(stClientPC, computer);
    auto co = view(stCompany, company);
    auto me = view(stPersonal, user);
    EXPECT_EQ(co->ReadInteger("General", "Default Sporttype", -1), int(sportHockey));
    EXPECT_EQ(pc->ReadString("Server", "Address", ""), "10.0.0.2");
    // The closing slash is added on save, while the backslash already in the path is kept as it
    // is.
    EXPECT_EQ(pc->ReadString("Dataset", "Directory", ""), "..\\sessions/");
    EXPECT_EQ(pc->ReadString("Field", "Default", ""), "Main.field");
    EXPECT_EQ(me->ReadString("User Interface", "Language", ""), "nl");
    // Entries are numbered from 0, so EventTimes1 is the second event and Number1 the second
    // export field.
    EXPECT_EQ(me->ReadString("EventTimes1", "Description", ""), "Corner");
    EXPECT_EQ(me->ReadString("Export Fields", "Number1", ""), "Speed");
    // This password must be stored exactly in the older form. For the live statistics, the proxy
    // and the weather key the checks ask that the stored text is not the clear one.
    EXPECT_EQ(co->ReadString("Stats", "Password", ""), OlderPasswordForm("old-form pw"));
    EXPECT_NE(co->ReadString("StatsLive", "Password", ""), "live secret");
    EXPECT_NE(co->ReadString("Proxy", "Password", ""), "proxy secret");
    EXPECT_NE(co->ReadString("Weather", "APIKey", ""), "0123456789abcdef0123");
    // Find returns null for a key without a row, which tells it apart from a key stored as false.
    EXPECT_EQ(co->Find("Database", "Check analyze definitions"), nullptr);

    auto l = make();
    l->LoadSettingsDatabase(*db);
    // A load that added to the lists without emptying them would give 4 events here, and the size
    // check below expects 2.
    l->LoadSettingsDatabase(*db); // twice: the lists hold the stored entries once
    EXPECT_EQ(l->Sport(), sportHockey);
    EXPECT_TRUE(l->CheckServerRunning());
    EXPECT_EQ(l->NameRepresenting(), nrpLastFirst);
    EXPECT_TRUE(l->IsMainClient());
    EXPECT_TRUE(l->Canrecord());
    EXPECT_EQ(l->AgilityHTMLFile(), "agility.html");
    EXPECT_EQ(l->BallPostProcessingPath(), "/opt/ball/");
    EXPECT_EQ(l->BallPostProcessingTool(), "tool.sh");
    EXPECT_EQ(l->ServerAddress(), "10.0.0.2");
    EXPECT_EQ(l->ServerPort(), "2400");
    EXPECT_FALSE(l->ServerAutoConnect());
    // The path comes back as it was stored, still relative and not resolved against any folder.
    EXPECT_EQ(l->HeldDatasetDir(), "..\\sessions/");
    EXPECT_EQ(l->ReportsDir(), "/srv/reports/");
    EXPECT_TRUE(l->DataSetDirCreateSub());
    EXPECT_EQ(l->DataSetDirSubFormat(), "yyyy-mm");
    EXPECT_EQ(l->DefaultField(), "/srv/fields/Main.field");
    EXPECT_EQ(l->HeldVideoDir(), "..\\video/");
    EXPECT_EQ(l->CopyVideoFileOnAttach(), coaMoveFiles);
    EXPECT_EQ(l->PTZPanDir(), ptzXMove);
    EXPECT_EQ(l->PTZPanSense(), 3);
    EXPECT_EQ(l->PTZPanThreshold(), 4);
    EXPECT_TRUE(l->PTZPanInvert());
    EXPECT_EQ(l->PTZTiltDir(), ptzYMove);
    EXPECT_EQ(l->PTZTiltSense(), 5);
    EXPECT_EQ(l->PTZTiltThreshold(), 6);
    EXPECT_TRUE(l->PTZTiltInvert());
    EXPECT_EQ(l->PTZZoomDir(), ptzZYaw);
    EXPECT_EQ(l->PTZZoomSense(), 7);
    EXPECT_EQ(l->PTZZoomThreshold(), 8);
    EXPECT_TRUE(l->PTZZoomInvert());
    EXPECT_EQ(l->MouseWheelSensitivity(), 90);
    EXPECT_EQ(l->DefaultLanguage(), "nl");
    // Loading also sets the selected language from the stored default, although the test did not
    // set it.
    EXPECT_EQ(l->SelectedLanguage(), "nl");
    EXPECT_TRUE(l->UseUnicodeIn3DViewer());
    EXPECT_TRUE(l->SpeedInKMH());
    EXPECT_TRUE(l->TouchScreenMode());
    EXPECT_EQ(l->MediaSkipSize(), 15000);
    EXPECT_TRUE(l->ActivityBeginEndTimes());
    EXPECT_TRUE(l->AssignFakeNames());
    EXPECT_EQ(l->DefaultTransponderToString(), ttsName);
    EXPECT_EQ(l->StatsWebAddress(), "https://stats");
    EXPECT_EQ(l->StatsUsername(), "su");
    EXPECT_EQ(l->StatsPassword(), "old-form pw");
    EXPECT_EQ(l->HeldStatsFilesDir(), "..\\st/");
    EXPECT_EQ(l->StatsLiveAddress(), "live.example");
    EXPECT_EQ(l->StatsLivePort(), 4000);
    EXPECT_EQ(l->StatsLiveUsername(), "lu");
    EXPECT_EQ(l->StatsLivePassword(), "live secret");
    EXPECT_EQ(l->StatsLiveScheduleFile(), ProgramFolder() + "sched.xml");
    EXPECT_TRUE(l->StatsLiveUseUnicode());
    EXPECT_EQ(l->ProxyServer(), "proxy");
    EXPECT_EQ(l->ProxyPort(), 3128);
    EXPECT_EQ(l->ProxyUsername(), "pu");
    EXPECT_EQ(l->ProxyPassword(), "proxy secret");
    EXPECT_TRUE(l->CheckAnalyzeDefinitions()); // never written: its default
    EXPECT_EQ(l->TimeOnIceClockUrl(), "http://clock");
    EXPECT_TRUE(l->TimeOnIceALGEDevice());
    EXPECT_EQ(l->TimeOnIcePeriodDurationInSec(), 1200u);
    EXPECT_EQ(l->CSVExportSelectedFields(), (QStringList{"Distance", "Speed"}));
    EXPECT_EQ(l->CSVSeperator(), ";");
    EXPECT_EQ(l->CSVFrequency(), 25);
    EXPECT_EQ(l->EventTimeBeforeInMS(), 100);
    EXPECT_EQ(l->EventTimeAfterInMS(), 200);
    ASSERT_EQ(l->EventTimes().size(), 2u);
    EXPECT_EQ(l->EventTimes()[1], (RyufEventTime{"Corner", 3000, 4000}));
    EXPECT_TRUE(l->PieroEnabled());
    EXPECT_EQ(l->PieroMachineAddress(), "piero");
    EXPECT_EQ(l->PieroServerPort(), 11);
    EXPECT_EQ(l->PieroClientPort(), 12);
    EXPECT_TRUE(l->BeyondSportEnabled());
    EXPECT_EQ(l->BeyondSportPort(), 13);
    EXPECT_EQ(l->BeyondSportAddress(), "bs");
    EXPECT_EQ(l->OpenWeatherMapsLocation(), "Utrecht");
    EXPECT_TRUE(l->OpenWeatherMapsEnabled());
    EXPECT_EQ(l->OpenWeatherMapsAPIKey(), "0123456789abcdef0123");
    EXPECT_EQ(l->PowerBIAuthUrl(), "https://pbi");
    EXPECT_EQ(l->PowerBIGroupID(), "g");
    EXPECT_EQ(l->PowerBIDatasetID(), "d");
    EXPECT_EQ(l->GameOnHTTPBaseURL(), "https://gameon");

    // Loaded and saved again, the stored live-statistics password is unchanged.
    const QString storedLive = co->ReadString("StatsLive", "Password", "");
    // The configuration just loaded is saved under the same names, so it writes over the rows it
    // came from.
    saveThroughIni(*l);
    // Needs a new view, because co still holds the rows from before this second save.
    EXPECT_EQ(view(stCompany, company)->ReadString("StatsLive", "Password", ""), storedLive);
}

// A key without a row leaves the value the configuration already has, whether set by the caller or
// by the constructor. It is not reset to a default.
TEST_P(ClientConfigStoreTest, MissingKeysKeepCurrentValuesAndClearTextWeatherKeyIsRead)
{
    {
        auto co = std::make_unique<TyufdbSettings>(db.get(), stCompany, 0, company);
        // Written straight through the view, so the key lies in the store unprotected. Loading
        // must then return the text as it stands and not fail on it or empty it.
        co->WriteString("Weather", "APIKey", "clear-text-key-of-older-data");
        co->SaveSettings();
    }
    auto c = make();
    // Differs from the usual value, so the check after the load shows that this setting was left
    // alone.
    c->SetServerPort("9999");
    c->LoadSettingsDatabase(*db);
    EXPECT_EQ(c->ServerPort(), "9999");
    // The language has no row either, so this is the value from construction.
    EXPECT_EQ(c->DefaultLanguage(), "en");
    EXPECT_EQ(c->OpenWeatherMapsAPIKey(), "clear-text-key-of-older-data");
}

TEST_P(ClientConfigStoreTest, LoadSettingsFromTheServerIniWhenNoClientIniExists)
{
    {
        auto pc = std::make_unique<TyufdbSettings>(db.get(), stClientPC, 0, computer);
        pc->WriteString("Server", "Address", "from-store");
        pc->SaveSettings();
    }
    const QString server = dir.qpath() + "/yufServer.ini";
    writeFile(server, "[General]\nIniFileVersion=3\n[Database]\nConnectionstring=" +
                          ProtectConnectionStringPassword(connection).toUtf8() + "\nRequestPwd=0\n");
    // There is no client ini in the folder, so the server's own file name comes back and the
    // client takes its connection from there.
    const QString name = ClientIniFileFor(server);
    ASSERT_EQ(name, server);
    auto c = make();
    // False is returned although the values below were loaded, so a caller must not take it to
    // mean that nothing was read.
    EXPECT_FALSE(c->LoadSettings(name));
    EXPECT_EQ(c->IniFileName(), server);
    // The file holds the connection string with its password protected; the configuration must
    // give it back in its original form.
    EXPECT_EQ(c->DatabaseConnectionString(), connection);
    // Loading leaves the configuration's own database connected, with no separate Initialize call
    // as in saveThroughIni.
    EXPECT_TRUE(c->Database().Connected());
    EXPECT_EQ(c->ServerAddress(), "from-store");

    // An ini file of version 2 reads nothing from the store.
    writeFile(server, "[General]\nIniFileVersion=2\n[Database]\nConnectionstring=" + connection.toUtf8() + "\n");
    // A new configuration, because the earlier one already holds the stored address and would keep
    // it when nothing is read.
    auto old = make();
    EXPECT_FALSE(old->LoadSettings(server));
    // The row with from-store is still in the database under the same computer name, so the
    // built-in address shows that the ini version alone kept the store from being read.
    EXPECT_EQ(old->ServerAddress(), "127.0.0.1");
}

// Runs each test once per database. The names become part of the test names, so a failure shows
// which one it happened on.
INSTANTIATE_TEST_SUITE_P(Backends, ClientConfigStoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
