// The client configuration without a database: ini location, folders, setters, the recent
// connection list, the rewriting of older ini files and the VLC folder.

#include "ClientTestSupport.h"

#include "shared/clientconfig/ClientConfig.h"
#include "shared/clientconfig/OlderPasswordForm.h"
#include "shared/ini/IniFile.h"
#include "shared/util/StrUtils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fixture for the tests below. GoogleTest builds a new one for each test, so every test gets its
// own temporary folder and no ini, key or backup file carries over to the next.
class ClientConfigTest : public ::testing::Test {
protected:
    // The key folder and the password protector are set through free functions and so outlast a
    // test. They must be set again each time, because the folder set before lay in the temporary
    // folder of another test.
    void SetUp() override { usePasswordKeysIn(dir); }
    // Just a path: no file exists there until a test writes one or the configuration saves to it.
    QString ini() const { return dir.qpath() + "/yufClient.ini"; }
    TempDir dir;
};

TEST_F(ClientConfigTest, IniFileIsBesideTheProgramOrInTheCommonFolder)
{
    TempDir program, common;
    // With no ini beside the program the result lies in the Kelvaro folder under the common one.
    // The call also creates that folder, so a later save has somewhere to write.
    const QString inCommon = TyufClientConfig::LocateIniFile(program.qpath(), common.qpath());
    EXPECT_EQ(inCommon, common.qpath() + "/Kelvaro/yufClient.ini");
    EXPECT_TRUE(QFileInfo(common.qpath() + "/Kelvaro").isDir());

    // Once an ini exists beside the program it wins, although the Kelvaro folder is still there
    // from the first call.
    writeFile(program.qpath() + "/yufClient.ini", "[General]\n");
    EXPECT_EQ(TyufClientConfig::LocateIniFile(program.qpath(), common.qpath()), program.qpath() + "/yufClient.ini");
    // The given common folder does not exist here, so the answer is the path beside the program,
    // even though that folder is missing too.
    EXPECT_EQ(TyufClientConfig::LocateIniFile(common.qpath() + "/none", common.qpath() + "/missing"),
              common.qpath() + "/none/yufClient.ini");
}

TEST_F(ClientConfigTest, MissingClientIniFallsBackToTheServerFile)
{
    const QString server = dir.qpath() + "/yufServer.ini";
    // The server file has not been written at this point: its name comes back unchanged because no
    // yufClient.ini lies in the same folder, not because the server file was found.
    EXPECT_EQ(ClientIniFileFor(server), server);
    writeFile(ini(), "[General]\nIniFileVersion=3\n");
    EXPECT_EQ(ClientIniFileFor(server), ini());
}

TEST_F(ClientConfigTest, ValuesAfterCreation)
{
    // The ini is placed in a bin subfolder so that defaults relative to it show up: data, Reports,
    // field and Stats are expected beside bin, while the video folder is bin itself.
    TyufClientConfig c(dir.qpath() + "/bin/yufClient.ini");
    EXPECT_EQ(c.ServerAddress(), "127.0.0.1");
    EXPECT_EQ(c.ServerPort(), "2378");
    EXPECT_TRUE(c.ServerAutoConnect());
    EXPECT_EQ(c.DatasetDir(), dir.qpath() + "/data/");
    EXPECT_EQ(c.ReportsDir(), dir.qpath() + "/Reports/");
    EXPECT_EQ(c.FieldDir(), dir.qpath() + "/field/");
    EXPECT_EQ(c.StatsFilesDir(), dir.qpath() + "/Stats/");
    EXPECT_EQ(c.VideoDir(), dir.qpath() + "/bin/");
    EXPECT_EQ(c.IniFilePath(), dir.qpath() + "/bin/");
    EXPECT_EQ(c.PositionAlgorithm(), posWeightedAverage);
    EXPECT_EQ(c.DefaultTransponderToString(), ttsNameAndShirtNumber);
    EXPECT_EQ(c.NameRepresenting(), nrpFirstLast);
    EXPECT_EQ(c.CopyVideoFileOnAttach(), coaCopyFiles);
    EXPECT_EQ(c.MediaSkipSize(), 30000);
    EXPECT_EQ(c.MouseWheelSensitivity(), 120);
    EXPECT_EQ(c.ProxyPort(), 8080);
    EXPECT_EQ(c.StatsLivePort(), 31151);
    EXPECT_EQ(c.CSVSeperator(), ",");
    EXPECT_EQ(c.CSVFrequency(), 10);
    EXPECT_EQ(c.CalcHeartbeatInterval(), 5000);
    EXPECT_EQ(c.HeartbeatSensitivity(), 75);
    EXPECT_EQ(c.Database().DBName(), "ClientConfig");
}

TEST_F(ClientConfigTest, FolderGettersAcceptBothDelimiters)
{
    const QString program = ProgramFolder();
    // Resolves the parent through the file system, since canonicalFilePath also follows links and
    // removes the "..". Appending ".." directly relies on ProgramFolder ending in a delimiter.
    const QString parent = QFileInfo(program + "..").canonicalFilePath() + "/";
    struct Case {
        QString held, want;
    };
    // Relative texts count from the program folder, not from the ini's folder: "..\data" becomes
    // data beside the program folder and "./videos" becomes videos inside it. Absolute paths stay
    // as they are, apart from a missing final delimiter.
    const Case cases[] = {
        {"..\\data\\", parent + "data/"},
        {"../data/", parent + "data/"},
        {"..\\data", parent + "data/"},
        {".\\videos\\", program + "videos/"},
        {"./videos", program + "videos/"},
        {"/srv/yuf/data", "/srv/yuf/data/"},
        {"/srv/yuf/data/", "/srv/yuf/data/"},
    };
    for (const Case& k : cases) {
        TyufClientConfig c(ini());
        c.SetDatasetDir(k.held);
        c.SetVideoDir(k.held);
        c.SetFieldDir(k.held);
        // cleanPath takes out ".." parts but also the final slash, so the slash is added again
        // before comparing with the wanted path.
        EXPECT_EQ(QDir::cleanPath(c.DatasetDir()) + "/", k.want) << k.held.toStdString();
        EXPECT_EQ(c.VideoDir(), c.DatasetDir());
        EXPECT_EQ(c.FieldDir(), c.DatasetDir());
        // The held text keeps the delimiter style it was given, so a final one of either kind is
        // accepted here. The getters are what turn it into a usable path.
        EXPECT_TRUE(c.HeldDatasetDir().endsWith('/') || c.HeldDatasetDir().endsWith('\\'));
    }
    TyufClientConfig c(ini());
    c.SetFieldDir("/srv/fields");
    // Just the file name is kept, whichever delimiter the path used, and the getter puts the
    // current field folder in front. "C:\old\pitches\Main.field" is held as "Main.field" and read
    // as "/srv/fields/Main.field".
    c.SetDefaultField("C:\\old\\pitches\\Main.field");
    EXPECT_EQ(c.HeldDefaultField(), "Main.field");
    EXPECT_EQ(c.DefaultField(), "/srv/fields/Main.field");
    c.SetDefaultField("/home/u/Other.field");
    EXPECT_EQ(c.DefaultField(), "/srv/fields/Other.field");
    c.SetBallPostProcessingPath("/opt/ball");
    EXPECT_EQ(c.BallPostProcessingPath(), "/opt/ball/");
    c.SetStatsLiveScheduleFile("schedule.xml");
    EXPECT_EQ(c.StatsLiveScheduleFile(), program + "schedule.xml");
}

TEST_F(ClientConfigTest, SettersOfTextsAndEventTimes)
{
    TyufClientConfig c(ini());
    c.SetIPCAPIBaseUrl("https://api.example.org/v1");
    EXPECT_EQ(c.IPCAPIBaseUrl(), "https://api.example.org/v1/");
    c.SetIPCAPIBaseUrl("https://api.example.org/v2/");
    EXPECT_EQ(c.IPCAPIBaseUrl(), "https://api.example.org/v2/");
    // An empty address must stay empty. Adding the final slash here too would give "/", which no
    // longer reads as not set.
    c.SetIPCAPIBaseUrl("");
    EXPECT_EQ(c.IPCAPIBaseUrl(), "");
    c.SetIPCAuthenticationBaseURL("https://auth");
    EXPECT_EQ(c.IPCAuthenticationBaseURL(), "https://auth/");
    c.SetDefaultLanguage("de");
    EXPECT_EQ(c.SelectedLanguage(), "de");

    c.SetEventTimeBeforeInMS(1000);
    c.SetEventTimeAfterInMS(2000);
    // EventTimes gives access to the held list itself, so the pushed entry is seen by the next
    // GetEventTime. Names are compared with letter case: "Goal" finds 5000 and 8000, while "goal"
    // finds no entry and gets the general times 1000 and 2000 under the name asked for.
    c.EventTimes().push_back({"Goal", 5000, 8000});
    EXPECT_EQ(c.GetEventTime("Goal"), (RyufEventTime{"Goal", 5000, 8000}));
    EXPECT_EQ(c.GetEventTime("goal"), (RyufEventTime{"goal", 1000, 2000}));
}

TEST_F(ClientConfigTest, RecentConnectionsKeepTenMostRecentFirst)
{
    TyufClientConfig c(ini());
    // Each new string goes to the front and pushes the others down. After twelve of them the list
    // runs from 12 to 3, and 1 and 2 have dropped off the end.
    for (int i = 1; i <= 12; ++i)
        c.SetDatabaseConnectionString(QString("Provider=SQLite;Data Source=/db/%1.db").arg(i));
    QStringList list = c.DatabaseConnectionStringHistoryList();
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list[0], "Provider=SQLite;Data Source=/db/12.db");
    EXPECT_EQ(list[1], "Provider=SQLite;Data Source=/db/11.db");
    EXPECT_EQ(list[9], "Provider=SQLite;Data Source=/db/3.db");

    // The third entry in other letter case becomes the first, the previous string the second.
    c.SetDatabaseConnectionString("PROVIDER=SQLITE;DATA SOURCE=/DB/10.DB");
    list = c.DatabaseConnectionStringHistoryList();
    // Still ten: the entry moved from third place to first instead of being added, so nothing fell
    // off the end.
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list[0], "PROVIDER=SQLITE;DATA SOURCE=/DB/10.DB");
    EXPECT_EQ(list[1], "Provider=SQLite;Data Source=/db/12.db");
    EXPECT_EQ(list[2], "Provider=SQLite;Data Source=/db/11.db");
    EXPECT_EQ(list.filter("10.db", Qt::CaseInsensitive).size(), 1);

    // A string differing from the previous one in letter case only stays first.
    c.SetDatabaseConnectionString("Provider=SQLite;Data Source=/db/10.db");
    list = c.DatabaseConnectionStringHistoryList();
    EXPECT_EQ(list[0], "Provider=SQLite;Data Source=/db/10.db");
    EXPECT_EQ(list.filter("10.db", Qt::CaseInsensitive).size(), 1);

    // Keys are renumbered 1..n with blank values skipped.
    IniFile f(ini());
    // Read from the file without a SaveToIni before it, so the setter itself has written the list.
    EXPECT_EQ(f.readSection("DatabaseConnectionStrings").size(), 10);
    EXPECT_EQ(f.readSection("DatabaseConnectionStrings").first(), "1");
}

TEST_F(ClientConfigTest, RecentListSkipsBlanksAndShowsTheCurrentStringFirst)
{
    // The second value is a single space, which counts as blank. The third and fourth hold a comma
    // and quotes, the characters that need quoting in a comma-separated text.
    writeFile(ini(), "[DatabaseConnectionStrings]\n1=a\n2= \n3=b,c\n4=say \"hi\"\n");
    TyufClientConfig c(ini());
    c.SetIniFileName({});
    c.SetDatabaseConnectionString("current"); // no ini file named: list untouched
    c.SetIniFileName(ini());
    // The current string is put in front of what the file holds. In this form the blank entry
    // still shows as an empty item between two commas, and quotes inside a text are doubled.
    EXPECT_EQ(c.GetDatabaseConnectionStringHistory(), "current,a,,\"b,c\",\"say \"\"hi\"\"\"");
    c.SetDatabaseConnectionString("new");
    // Setting a string writes the list anew: "current", which had not reached the file before, is
    // now second, and the blank entry is gone.
    EXPECT_EQ(c.DatabaseConnectionStringHistoryList(), (QStringList{"new", "current", "a", "b,c", "say \"hi\""}));
}

TEST_F(ClientConfigTest, PasswordsOfRecentConnectionsAreNeverWrittenInClear)
{
    TyufClientConfig c(ini());
    // The password contains a semicolon, which also separates the parts of a connection string, so
    // cutting at the first one would leave "Secret" behind in clear text.
    c.SetDatabaseConnectionString("Provider=PostgreSQL;Data Source=h;User ID=u;Password=\"Top;Secret\"");
    c.SetDatabaseConnectionString("Provider=PostgreSQL;Data Source=h2;User ID=u;Password=\"Other\"");
    const QByteArray text = readFile(ini());
    EXPECT_FALSE(text.contains("Top;Secret")) << text.toStdString();
    EXPECT_FALSE(text.contains("Other")) << text.toStdString();
    // Reading the list turns the protected form back into the password, so callers get a string
    // they can connect with.
    EXPECT_EQ(c.DatabaseConnectionStringHistoryList().at(1),
              "Provider=PostgreSQL;Data Source=h;User ID=u;Password=\"Top;Secret\"");
    // Neither the group nor others may read the file: both bits must be off, so the masked value
    // is empty.
    EXPECT_EQ(QFileInfo(ini()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(ClientConfigTest, OlderIniIsBackedUpByItsDateAndRewritten)
{
    // A version 2 file with Windows line ends, settings that version 3 no longer keeps in the ini,
    // and recent connections under names instead of numbers.
    writeFile(ini(), "[General]\r\nIniFileVersion=2\r\nLanguage=de\r\n[Database]\r\n"
                     "Connectionstring=Provider=SQLite;Data Source=/x/a.db\r\nRequestPwd=1\r\n"
                     "[DatabaseConnectionStrings]\r\nfirst=Provider=SQLite;Data Source=/x/b.db\r\n"
                     "second=Provider=SQLite;Data Source=/x/c.db\r\n");
    // The backup is named after the file's modification date, here 20190307. The date has to be
    // set after writing, because writing would move it to now.
    ASSERT_EQ(runProgram("touch", {"-d", "2019-03-07 10:00", ini()}), 0);
    // Opens the old file to group and others first, so that the check on the backup shows the
    // rights were narrowed and not just copied.
    ASSERT_TRUE(QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    TyufClientConfig c(ini());
    c.LoadSettings(); // version 2: nothing read from a store
    c.SaveToIni();
    const QString backup = dir.qpath() + "/yufClient_ini_20190307.bak";
    ASSERT_TRUE(QFileInfo::exists(backup));
    // The backup holds the connection strings: readable by the owner only, whatever the old file allowed.
    EXPECT_EQ(QFileInfo(backup).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_TRUE(readFile(backup).contains("Language=de"));
    const IniFile now(ini());
    // The rewrite raises the version to 3 and drops Language and RequestPwd, but keeps the
    // connection string and the recent ones under their old names.
    EXPECT_EQ(now.readInteger("General", "IniFileVersion", 0), 3);
    EXPECT_FALSE(now.valueExists("General", "Language"));
    EXPECT_FALSE(now.valueExists("Database", "RequestPwd"));
    EXPECT_EQ(now.readString("Database", "Connectionstring"), "Provider=SQLite;Data Source=/x/a.db");
    EXPECT_EQ(now.readString("DatabaseConnectionStrings", "second"), "Provider=SQLite;Data Source=/x/c.db");

    // A version-3 file with the same string is left alone.
    const QDateTime before = QFileInfo(ini()).lastModified();
    // Puts the date in the past so that a write shows: any save would set it to the present day.
    ASSERT_EQ(runProgram("touch", {"-d", "2020-01-01", ini()}), 0);
    c.SaveToIni();
    EXPECT_EQ(QFileInfo(ini()).lastModified().date(), QDate(2020, 1, 1));
    (void)before;
}

TEST_F(ClientConfigTest, OlderIniWhoseBackupCannotBeMadeIsKept)
{
    writeFile(ini(), "[General]\nIniFileVersion=1\nKeep=me\n");
    ASSERT_EQ(runProgram("touch", {"-d", "2018-05-01", ini()}), 0);
    // A folder in the way of the backup file makes the copy fail.
    ASSERT_TRUE(QDir().mkpath(dir.qpath() + "/yufClient_ini_20180501.bak/blocker"));
    TyufClientConfig c(ini());
    c.SaveToIni();
    const IniFile now(ini());
    // Without a backup the old entries must stay, since they would exist nowhere else. The version
    // still rises to 3.
    EXPECT_EQ(now.readString("General", "Keep"), "me");
    EXPECT_EQ(now.readInteger("General", "IniFileVersion", 0), 3);
}

TEST_F(ClientConfigTest, FailedConnectionIsReportedOrAskedFor)
{
    // An unknown provider makes the connection fail without needing a server.
    writeFile(ini(), "[General]\nIniFileVersion=3\n[Database]\nConnectionstring=Provider=Nothing;Data Source=x\n");
    TyufClientConfig c(ini());
    // The result is no success flag: it is true here with a failed connection and false below once
    // one is made. LoadError and LoadCancelled tell the outcome.
    EXPECT_TRUE(c.LoadSettings());
    EXPECT_FALSE(c.LoadError().isEmpty());
    EXPECT_FALSE(c.LoadCancelled());

    // With messages allowed the operator is asked until connected; Cancel ends the start.
    int asked = 0;
    // True means try again, false means Cancel. The first two answers are true but leave the
    // database unconnected, so the question returns; the third is false and ends it after three
    // calls.
    SetClientConfigServices({[&](TyufDatabase&, const QString& name) {
                                 EXPECT_EQ(name, ini());
                                 return ++asked < 3;
                             },
                             {}});
    TyufClientConfig d(ini());
    d.LoadSettings({}, false);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(d.LoadCancelled());

    // A working answer is taken and written to the ini file.
    const QString good = CreateDefaultDatabase(dir.qpath());
    // This answer connects the database it is handed, so one call is enough and the string in use
    // goes to the ini file.
    SetClientConfigServices({[&](TyufDatabase& db, const QString&) { return db.Initialize(good); }, {}});
    TyufClientConfig e(ini());
    EXPECT_FALSE(e.LoadSettings({}, false));
    EXPECT_TRUE(e.LoadError().isEmpty());
    EXPECT_TRUE(e.Database().Connected());
    EXPECT_EQ(IniFile(ini()).readString("Database", "Connectionstring"), good);
    // The services outlive this test, while the callbacks refer to its local variables, so they
    // must be taken out before it returns.
    SetClientConfigServices({});
}

TEST_F(ClientConfigTest, OlderPasswordFormUsesTheInstallationKey)
{
    // -1 drops a key held in memory, so the next request reads the key file in the folder chosen
    // by SetUp.
    SetOlderPasswordKey(-1);
    QDir().mkpath(dir.qpath() + "/keys");
    writeFile(dir.qpath() + "/keys/yufOlderPassword.key", "23\n");
    EXPECT_EQ(OlderPasswordKey(), 23);
    EXPECT_EQ(OlderPasswordForm("abc"), EncodePassword("abc", 23));
    // The form is its own inverse: applying it twice with the same key gives the text back, so one
    // function serves both directions.
    EXPECT_EQ(OlderPasswordForm(OlderPasswordForm("Pass word!")), "Pass word!");
    SetOlderPasswordKey(5);
    // A key set in code goes before the file, which still holds 23.
    EXPECT_EQ(OlderPasswordKey(), 5);
    SetOlderPasswordKey(-1);
}

TEST_F(ClientConfigTest, VLCFolderFromTheUserSettingOrPath)
{
    // The environment belongs to the whole process, so both values are kept and put back at the
    // end.
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Moves the user's settings folder into the temporary one, so the test neither reads nor
    // changes a real VLC setting.
    qputenv("XDG_CONFIG_HOME", (dir.qpath() + "/config").toUtf8());
    QDir().mkpath(dir.qpath() + "/vlcbin");
    writeFile(dir.qpath() + "/vlcbin/vlc", "#!/bin/sh\n");
    QFile::setPermissions(dir.qpath() + "/vlcbin/vlc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TyufClientConfig c(ini());
    // This folder is not created, so the search finds no vlc and the result is empty.
    qputenv("PATH", (dir.qpath() + "/empty").toUtf8());
    EXPECT_EQ(c.GetVLCInstallDirectory(), "");
    qputenv("PATH", (dir.qpath() + "/vlcbin").toUtf8());
    EXPECT_EQ(c.GetVLCInstallDirectory(), dir.qpath() + "/vlcbin/");

    c.SetVLCInstallDirectory("/opt/vlc/");
    // A folder set by the user goes before the one found through PATH.
    EXPECT_EQ(c.GetVLCInstallDirectory(), "/opt/vlc/");
    EXPECT_TRUE(TyufClientConfig::VLCUserStoreFile().startsWith(dir.qpath() + "/config/"));
    c.SetVLCInstallDirectory(dir.qpath() + "/vlcbin/"); // the PATH folder: the user setting is emptied
    // The default "x" tells an emptied value from a missing key: a missing key would give "x".
    EXPECT_EQ(IniFile(TyufClientConfig::VLCUserStoreFile()).readString("VLC", "InstallDir", "x"), "");
    EXPECT_EQ(c.GetVLCInstallDirectory(), dir.qpath() + "/vlcbin/");

    qputenv("PATH", oldPath);
    // A null value means the variable did not exist, which differs from an empty one, so it is
    // removed again instead of being set to nothing.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
