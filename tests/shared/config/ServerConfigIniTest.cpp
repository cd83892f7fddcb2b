// The ini half of the server configuration: first start, the connection step, migration backup,
// protected passwords and WriteToIniFile, checked with the file as an independent reader sees it.

#include "shared/config/HeadlessConnection.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/DbLog.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"

#include "ConfigDbSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// instead of stopping the program.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE needs a void function and leaves only this helper. A failure to open is recorded,
// but the calling test goes on.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The ini file as python's configparser reads it: "section/key" -> value.
QJsonObject readWithPython(const QString& path)
{
    // RawConfigParser leaves percent signs alone, and optionxform keeps the case of the keys,
    // which configparser would otherwise turn to lower case. Without that, lookups such as
    // "Database/RequestPwd" would find nothing.
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "c = configparser.RawConfigParser(strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s + '/' + k: v for s in c.sections() for k, v in c.items(s)}))\n");
    QByteArray out;
    // If Python cannot run the script, the result is an empty object. Lookups then give empty
    // strings, and the tests expecting a value fail.
    if (runProgram("python3", {"-c", script, path}, &out) != 0)
        return {};
    return QJsonDocument::fromJson(out).object();
}

// Every log line of the logger and of the database layer during the test.
class LogCapture {
public:
    LogCapture()
    {
        // Both hooks hold a pointer to this object, so the destructor has to take them out again.
        // Otherwise the next log line would be written to a list that no longer exists.
        Logger().SetOnLog([this](TjepLogLevel, TjepLogCategory, const QString& line) { lines << line; });
        db::setLogSink([this](const QString& line) { lines << line; });
    }
    ~LogCapture()
    {
        Logger().SetOnLog({});
        db::setLogSink({});
    }
    bool mentions(const QString& text) const
    {
        for (const QString& l : lines)
            if (l.contains(text))
                return true;
        return false;
    }
    QStringList lines;
};

// Gives each test its own folder and ini name and a connection step that counts its calls. The
// services are global to the process, so SetUp installs them and TearDown clears them, which also
// drops the lambda pointing at this fixture. A test that needs other services replaces the whole
// set.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usePasswordKeyIn(dir);
        iniName = dir.qpath() + "/yufServer.ini";
        TyufServerConfigServices s;
        s.AskForConnection = [this](TyufDatabase& db, const QString& ini) {
            // The count goes up before the answer runs, so an answer that looks at it sees 1 on
            // the first call.
            ++asked;
            askedFor = ini;
            // Calling an empty std::function throws, hence the check. A test that sets no answer
            // thereby acts as a user who cancels.
            return answer ? answer(db) : false;
        };
        SetServerConfigServices(s);
    }
    void TearDown() override { SetServerConfigServices({}); }

    std::unique_ptr<TyufServerConfig> makeConfig()
    {
        auto c = std::make_unique<TyufServerConfig>(iniName);
        // Stored settings belong to a computer name, and each call here takes a new one. A test
        // that wants a second start to find the first one's settings must copy the name over.
        c->SetComputerName(uniqueName("PC"));
        return c;
    }

    TempDir dir;
    QString iniName;
    int asked = 0;
    QString askedFor;
    std::function<bool(TyufDatabase&)> answer;
};

} // namespace

TEST_F(IniTest, FirstStartInAnEmptyFolderCreatesIniAndDatabaseWithoutAsking)
{
    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(c->Database().Connected());
    EXPECT_EQ(c->IniFileVersion(), 3);

    const IniFile ini(iniName);
    EXPECT_EQ(ini.readInteger("General", "IniFileVersion", 0), 3);
    EXPECT_TRUE(ini.readString("Database", "Connectionstring").contains("kelvaro.accdb"));
    EXPECT_EQ(ini.readString("Database", "RequestPwd"), "0");
    // The mask 0777 drops the file type bits from the mode and leaves the permissions. The file
    // holds the connection string, so only its owner may read or write it.
    struct stat st {};
    ::stat(QFile::encodeName(iniName).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The default database is an SQLite file with the full schema, readable by its owner only.
    const QString dbFile = dir.qpath() + "/kelvaro.accdb";
    ASSERT_TRUE(QFile::exists(dbFile));
    ::stat(QFile::encodeName(dbFile).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        // The connection has a name of its own, so Qt's default connection is not touched. The
        // inner block ends the life of the database and query objects before removeDatabase, which
        // warns about a connection still in use.
        QSqlDatabase sqlite = QSqlDatabase::addDatabase("QSQLITE", "config-first-start");
        sqlite.setDatabaseName(dbFile);
        ASSERT_TRUE(sqlite.open());
        QSqlQuery q(sqlite);
        ASSERT_TRUE(q.exec("select count(*) from sqlite_master where type = 'table' and upper(name) in ('SETTINGS', 'SEQUENCES')"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
    }
    QSqlDatabase::removeDatabase("config-first-start");

    // Settings saved now are there at the next start, again without a question.
    c->SetTransponderHeightinMM(1234);
    c->SaveSettings();
    // Taken after the save, so the comparison at the end covers the second start alone: loading a
    // current ini must not change a single byte.
    const QByteArray before = readAll(iniName);
    auto next = std::make_unique<TyufServerConfig>(iniName);
    next->SetComputerName(c->ComputerName());
    ASSERT_EQ(next->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(next->TransponderHeightinMM(), 1234);
    EXPECT_EQ(readAll(iniName), before); // nothing to rewrite
}

TEST_F(IniTest, IniFolderDefaultsToTheCommonDataFolder)
{
    // Returns 0 for a path that is missing or not a folder, so comparing with 0 also tests for
    // existence.
    const auto folderMode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? st.st_mode & 0777 : 0u;
    };
    // The constructor works out the ini name, so the variable is needed only around that one line.
    // It is removed at once to keep later tests from using this folder.
    qputenv("YUF_COMMON_APPDATA", dir.qpath().toLocal8Bit());
    TyufServerConfig c;
    qunsetenv("YUF_COMMON_APPDATA");
    EXPECT_EQ(c.IniFileName(), dir.qpath() + "/Kelvaro/yufServer.ini");
    EXPECT_EQ(folderMode(dir.qpath() + "/Kelvaro"), 0700u) << "it holds the configuration: its owner's only";

    // A fresh home without its data folder: that folder is made, and the configuration goes there
    // rather than beside the program.
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString freshHome = dir.qpath() + "/fresh-home";
    ASSERT_TRUE(QDir().mkpath(freshHome));
    qputenv("HOME", QFile::encodeName(freshHome));
    // A set XDG_DATA_HOME would take precedence over the folder below HOME, so it has to go for
    // the fresh home to count.
    qunsetenv("XDG_DATA_HOME");
    TyufServerConfig fresh;
    qputenv("HOME", home);
    // qgetenv returns an empty value both for an unset and for an empty variable. In that case it
    // is left unset.
    if (!dataHome.isEmpty())
        qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(fresh.IniFileName(), freshHome + "/.local/share/Kelvaro/yufServer.ini");
    EXPECT_EQ(folderMode(freshHome + "/.local/share/Kelvaro"), 0700u);
    EXPECT_NE(folderMode(freshHome + "/.local/share"), 0u);
}

// A database that cannot be reached: the connection step is asked again and again until the
// database is connected; the chosen string is written back. No password reaches a log.
TEST_F(IniTest, UnreachableDatabaseAsksUntilConnected)
{
    const QString secret = "Xy7-secret-Pw";
    // The address is the test machine itself, so the failing connect does not depend on a network.
    const QString unreachable =
        CreateConectionString(csPostgreSQLProvider, "127.0.0.1,1", "yuf", "yuf", secret, false);
    writeAll(iniName, "[General]\nIniFileVersion=3\n[Database]\nConnectionstring=" + unreachable.toUtf8() + "\nRequestPwd=0\n");
    const QString good = CreateDefaultDatabase(dir.qpath() + "");
    // The first answer agrees without connecting, which must lead to a second question. The second
    // one opens the good database, and the loop ends.
    answer = [&](TyufDatabase& db) {
        if (asked == 1)
            return true; // OK, but still not connected: asked again
        QString error;
        return db.Initialize(good, false, true, error, nullptr, true);
    };

    // Made before loading, so the lines of the failed connect are caught as well.
    LogCapture log;
    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(askedFor, iniName);
    EXPECT_EQ(c->DatabaseConnectionString(), good);
    // The string in memory is in clear, while the file may hold a protected password, so the
    // stored text is converted back before comparing.
    EXPECT_EQ(UnprotectConnectionStringPassword(IniFile(iniName).readString("Database", "Connectionstring")), good);
    // The next check would pass trivially on an empty log, so this one makes sure that something
    // was written.
    EXPECT_FALSE(log.lines.isEmpty()); // the failed connect was logged ...
    EXPECT_FALSE(log.mentions(secret)); // ... without its password
}

TEST_F(IniTest, HeadlessStartEndsWithAClearMessageAndLeavesTheIniAlone)
{
    const QString secret = "Hd-secret-77";
    const QString unreachable =
        CreateConectionString(csPostgreSQLProvider, "127.0.0.1,1", "yuf", "yuf", secret, false);
    const QByteArray content = "[Database]\nConnectionstring=" + unreachable.toUtf8() + "\n";
    writeAll(iniName, content);
    QStringList reported;
    TyufServerConfigServices s;
    // This asker reports a text and refuses, so loading ends as cancelled instead of asking again.
    s.AskForConnection = MakeHeadlessConnectionAsker([&](const QString& t) { reported << t; });
    SetServerConfigServices(s);

    LogCapture log;
    auto c = makeConfig();
    EXPECT_EQ(c->LoadSettings(), TyufConfigLoadResult::Cancelled);
    // Exactly one report shows that the step was not repeated, and the assertion also guards the
    // index used below.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(iniName));
    EXPECT_TRUE(reported[0].contains("Connectionstring"));
    EXPECT_FALSE(reported[0].contains(secret));
    EXPECT_FALSE(log.mentions(secret));
    // A cancelled start must not rewrite the file, not even to add the missing version number.
    EXPECT_EQ(readAll(iniName), content);
    EXPECT_EQ(cExitNoDatabase, 3);
}

TEST_F(IniTest, RequestPwdAsksOnceEvenWhenConnected)
{
    const QString good = CreateDefaultDatabase(dir.qpath());
    writeAll(iniName, "[General]\nIniFileVersion=3\n[Database]\nConnectionstring=" + good.toUtf8() + "\nRequestPwd=1\n");
    // Agrees without touching the database. It is connected already, so one question is enough,
    // unlike with an unreachable database, where the same answer is asked for again.
    answer = [](TyufDatabase&) { return true; };
    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(c->RequestPwd());
    EXPECT_EQ(c->DatabaseConnectionString(), good);

    // With no answer set, the step refuses. Loading is then cancelled even though the stored
    // connection string works.
    answer = {};
    asked = 0;
    auto cancelled = makeConfig();
    EXPECT_EQ(cancelled->LoadSettings(), TyufConfigLoadResult::Cancelled);
    EXPECT_EQ(asked, 1);
}

TEST_F(IniTest, OlderIniIsBackedUpWithItsDateAndReplaced)
{
    const QString good = CreateDefaultDatabase(dir.qpath());
    const QString older = CreateConectionString("SQLOLEDB", "db\\inst", "yuf", "sa", "Pa55word-x", false);
    // The Windows line ends are there to show that the backup is a copy byte for byte and not a
    // file written anew. The second connection string carries a clear password, so the named list
    // is tested as well as the main connection.
    const QByteArray content = "[General]\r\nIniFileVersion=3\r\nTCP Server Port=2401\r\n"
                               "[Control]\r\nEnable remote control=0\r\n"
                               "[Database]\r\nConnectionstring=" + good.toUtf8() + "\r\n"
                               "[DatabaseConnectionStrings]\r\nOld server=" + older.toUtf8() + "\r\n";
    writeAll(iniName, content);
    QFile f(iniName);
    // Qt sets a file time through an open file. It comes after the content is written, because
    // writing would move the time on again, and the backup takes its name from this date.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 1, 5), QTime(12, 0)), QFileDevice::FileModificationTime));
    f.close();
    ::chmod(QFile::encodeName(iniName).constData(), 0644);

    const QString backup = dir.qpath() + "/yufServer_ini_20240105.bak";
    // Asked before loading, because the migration replaces the file and with it the date that the
    // name is built from.
    EXPECT_EQ(BackupNameOfOlderIni(iniName), backup);
    int legacyReads = 0;
    TyufServerConfigServices s;
    // The reader only copies old values into the configuration. Loading then stores them in the
    // database and writes the ini in the new layout. The counter shows that this happens once.
    s.ReadLegacyIni = [&](TyufServerConfig& config, const IniFile& ini) {
        ++legacyReads;
        config.setServerPort(ini.readString("General", "TCP Server Port"));
    };
    SetServerConfigServices(s);

    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(c->IniFileVersion(), 2); // [Control] marks the older layout whatever the version says
    EXPECT_EQ(legacyReads, 1);
    EXPECT_EQ(c->ServerPort(), "2401");

    EXPECT_EQ(readAll(backup), content);
    struct stat st {};
    ::stat(QFile::encodeName(backup).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds a clear-text password, whatever the old file allowed
    const IniFile ini(iniName);
    // The port and the remote-control switch are gone from the ini. The connection strings stay,
    // as they are needed before any database is open.
    EXPECT_EQ(ini.sections(), QStringList({"General", "Database", "DatabaseConnectionStrings"}));
    EXPECT_EQ(ini.readSection("General"), QStringList({"IniFileVersion"}));
    EXPECT_EQ(ini.readInteger("General", "IniFileVersion", 0), 3);
    EXPECT_EQ(UnprotectConnectionStringPassword(ini.readString("DatabaseConnectionStrings", "Old server")), older);
    EXPECT_FALSE(readAll(iniName).contains("Pa55word-x"));

    // The migrated values are in the database: the next start reads them from there.
    auto next = std::make_unique<TyufServerConfig>(iniName);
    next->SetComputerName(c->ComputerName());
    // The second start runs without a reader, so the port it finds can only come from the
    // database.
    SetServerConfigServices({});
    ASSERT_EQ(next->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(next->IniFileVersion(), 3);
    EXPECT_EQ(next->ServerPort(), "2401");
}

TEST_F(IniTest, OlderIniWithoutAReaderIsLeftAlone)
{
    const QString good = CreateDefaultDatabase(dir.qpath());
    // Here the version number alone marks the older layout. The fixture's services have no reader
    // for it, so loading succeeds but leaves no backup and no rewritten file.
    const QByteArray content = "[General]\nIniFileVersion=2\n[Database]\nConnectionstring=" + good.toUtf8() + "\n";
    writeAll(iniName, content);
    LogCapture log;
    auto c = makeConfig();
    ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(readAll(iniName), content);
    EXPECT_EQ(QDir(dir.qpath()).entryList({"*.bak"}).size(), 0);
    EXPECT_TRUE(log.mentions("older layout"));
}

// The database password never stands in the ini file in clear text; loading restores it.
TEST_F(IniTest, ConnectionPasswordIsProtectedInTheIniFile)
{
    // Semicolon, equals sign and double quote have a meaning of their own in a connection string,
    // so this password tests quoting and protection together.
    const QString password = "Pa55;w=rd\"q";
    const QString withPassword =
        CreateConectionString(csAccessProvider, dir.qpath() + "/kelvaro.accdb", "", "admin", password, false);
    auto c = makeConfig();
    c->SetDatabaseConnectionString(withPassword);
    c->SaveToIni();

    const QByteArray text = readAll(iniName);
    // Only the first four characters are searched for, since quoting could change the rest of the
    // password but not these.
    EXPECT_FALSE(text.contains("Pa55"));
    const QJsonObject py = readWithPython(iniName);
    EXPECT_EQ(py["General/IniFileVersion"].toString(), "3");
    EXPECT_EQ(py["Database/RequestPwd"].toString(), "0");
    // Just the password is replaced, inside its quotes and marked with "enc:". The other items,
    // such as the user, stay readable.
    EXPECT_TRUE(py["Database/Connectionstring"].toString().contains("Password=\"enc:"));
    EXPECT_TRUE(py["Database/Connectionstring"].toString().contains("User ID=admin"));

    auto loaded = makeConfig();
    ASSERT_EQ(loaded->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(loaded->DatabaseConnectionString(), withPassword);
    EXPECT_EQ(asked, 0);

    // A clear-text password of an older file is read as it is and protected at the next write.
    writeAll(iniName, "[General]\nIniFileVersion=3\n[Database]\nConnectionstring=" + withPassword.toUtf8() + "\n");
    auto plain = makeConfig();
    ASSERT_EQ(plain->LoadSettings(), TyufConfigLoadResult::Loaded);
    EXPECT_EQ(plain->DatabaseConnectionString(), withPassword);
    plain->SetRequestPwd(true);
    plain->SaveToIni();
    EXPECT_FALSE(readAll(iniName).contains("Pa55"));
}

// A clear-text password of an older file, in every form reading takes for one, is protected by
// the start itself, not only at the next save.
TEST_F(IniTest, AClearPasswordInAnyFormIsProtectedAtStart)
{
    const QString file = QDir::toNativeSeparators(dir.qpath() + "/kelvaro.accdb");
    // The same password in double quotes, bare, under a lower-case key with blanks around the
    // equals sign and the value, and in single quotes.
    const QString forms[] = {
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";User ID=admin;Password=\"secret77\"",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";User ID=admin;Password=secret77",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";password = secret77 ;User ID=admin",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";User ID=admin;Password='secret77'",
    };
    // Only the password is compared, because protecting it may change the quotes or blanks around
    // it and so the string as a whole.
    const auto passwordOf = [](const QString& connection) {
        QString provider, server, catalog, user, password;
        bool trusted = false;
        ExtractConnectionString(connection, provider, server, catalog, user, password, trusted);
        return password;
    };
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        writeAll(iniName, "[General]\nIniFileVersion=3\n[Database]\nRequestPwd=0\nConnectionstring=" + form.toUtf8() + "\n");
        auto c = makeConfig();
        ASSERT_EQ(c->LoadSettings(), TyufConfigLoadResult::Loaded);
        EXPECT_EQ(passwordOf(c->DatabaseConnectionString()), "secret77");
        // Nothing was saved in this test, so the file can only have been rewritten by the load
        // itself.
        EXPECT_FALSE(readAll(iniName).contains("secret77")) << readAll(iniName).toStdString();
        // The key may keep the spelling it had, as in the third form, so the case is ignored here.
        EXPECT_TRUE(readWithPython(iniName)["Database/Connectionstring"].toString().contains("Password=\"enc:",
                                                                                              Qt::CaseInsensitive));

        auto again = makeConfig();
        ASSERT_EQ(again->LoadSettings(), TyufConfigLoadResult::Loaded);
        EXPECT_EQ(passwordOf(again->DatabaseConnectionString()), "secret77");
        EXPECT_EQ(asked, 0);
    }
}

TEST_F(IniTest, WriteToIniFileBlanksQuotedPasswordsOnlyWithRequestPwd)
{
    auto c = makeConfig();
    // The password is quoted and holds no semicolon, which is the form that WriteToIniFile
    // replaces by an empty one.
    c->SetDatabaseConnectionString(R"(Provider=SQLOLEDB;Password="top-secret";Persist Security Info=True;User ID=sa;Data Source=db)");
    c->SaveToIni();
    const QByteArray before = readAll(iniName);
    c->WriteToIniFile(); // RequestPwd false: untouched
    EXPECT_EQ(readAll(iniName), before);

    c->SetRequestPwd(true);
    c->WriteToIniFile();
    EXPECT_EQ(IniFile(iniName).readString("Database", "Connectionstring"),
              R"(Provider=SQLOLEDB;Password="";Persist Security Info=True;User ID=sa;Data Source=db)");
    // Only the file loses the password; the running configuration keeps it.
    EXPECT_EQ(c->DatabaseConnectionString(),
              R"(Provider=SQLOLEDB;Password="top-secret";Persist Security Info=True;User ID=sa;Data Source=db)");

    // Password items the rule does not match (unquoted, or holding ";") are not blanked, but they
    // are not written in clear either.
    const QString forms[] = {"Provider=SQLOLEDB;Password=plainpw77;User ID=sa;Data Source=db",
                             R"(Provider=SQLOLEDB;Password="plain;pw77";User ID=sa;Data Source=db)"};
    for (const QString& form : forms) {
        c->SetDatabaseConnectionString(form);
        c->WriteToIniFile();
        const QString stored = IniFile(iniName).readString("Database", "Connectionstring");
        // Both passwords end in pw77, and the second has a semicolon before it. Looking for the
        // ending also catches a string that was cut at the semicolon with the rest left in clear.
        EXPECT_FALSE(stored.contains("pw77")) << stored.toStdString();
        QString provider, server, catalog, user, password;
        bool trusted = false;
        ExtractConnectionString(UnprotectConnectionStringPassword(stored), provider, server, catalog, user, password, trusted);
        // The stored text still yields the password, which shows that it was protected and not
        // blanked.
        EXPECT_TRUE(password.endsWith("pw77"));
        EXPECT_TRUE(readWithPython(iniName)["Database/Connectionstring"].toString().startsWith("Provider=SQLOLEDB;"));
    }
}
