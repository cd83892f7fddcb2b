// Opening a database from a connection string on a real SQLite file: the default database is
// created with the full schema, failures are reported (with passwords masked), state changes
// reach the callback. Also the connection-string list of the client ini file.
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/DbLog.h"
#include "shared/db/Schema.h"
#include "shared/ini/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace yuf;
using yuf::test::TempDir;

namespace {

// Keeps the state changes in the order they arrive, so a test can compare the whole sequence. The
// name check ties it to databases constructed as "ServerConfig"; another name fails the
// expectation.
struct StateRecorder : IyufDatabaseManager {
    std::vector<TyufDBConnectionState> states;
    TyufDatabase* Database(TyufDatabaseConnectionType) override { return nullptr; }
    void DatabaseLogMessage(const QString&, int, int, const QString&) override {}
    void DatabaseConnectionStateChanged(const QString& name, TyufDBConnectionState s) override
    {
        EXPECT_EQ(name, "ServerConfig");
        states.push_back(s);
    }
};

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// destructor has to remove it. It installs an empty sink instead of restoring an earlier one, so
// captures should not be nested.
struct LogCapture {
    QStringList lines;
    LogCapture() { db::setLogSink([this](const QString& l) { lines << l; }); }
    ~LogCapture() { db::setLogSink({}); }
};

} // namespace

TEST(Initialize, AnEmptyConnectionStringFails)
{
    TyufDatabase db(nullptr, "ServerConfig");
    QString err;
    EXPECT_FALSE(db.Initialize("", false, true, err, nullptr, true));
    EXPECT_EQ(err, "No database connection string");
    EXPECT_EQ(db.ConnectionError(), "No database connection string");
    EXPECT_TRUE(db.ConnectResult().has(dbinitError));
    // The whole mask is compared, so no other result flag may accompany dbinitError.
    EXPECT_EQ(db.ConnectResult().bits(), 1u);
    EXPECT_FALSE(db.Connected());
}

TEST(Initialize, AMissingDefaultDatabaseIsCreatedWithTheFullSchema)
{
    TempDir dir;
    const QString cs = CreateDefaultDatabase(dir.qpath());
    const QString file = dir.qpath() + "/kelvaro.accdb";
    EXPECT_EQ(cs, "Provider=Microsoft.ACE.OLEDB.12.0;Persist Security Info=False;Data Source=" + file);
    ASSERT_TRUE(QFile::exists(file));
    // The sqlite3 tool sees the tables and their key columns.
    QByteArray out;
    ASSERT_EQ(test::runProgram("sqlite3", {file, ".schema SETTINGS"}, &out), 0);
    EXPECT_TRUE(out.contains("PRIMARY KEY (SET_TYPE, SET_GROUP, ANL_ID, SET_SECTION, SET_IDENT)")) << out.constData();
    // Sorted by name because the result is compared as an ordered list with the sorted names from
    // the embedded schema. A missing table and an extra one both fail.
    ASSERT_EQ(test::runProgram("sqlite3", {file, "select name from sqlite_master where type='table' order by name"}, &out), 0);
    QStringList described;
    for (const auto& t : db::ParseSchemaText(QString::fromUtf8(db::embeddedSchemaText(SqlDialect::SQLite))))
        described << t.name;
    described.sort();
    EXPECT_EQ(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts), described);
    // Guards the comparison above, which would also pass if both lists were empty.
    EXPECT_TRUE(described.contains("SETTINGS") && described.contains("SEQUENCES"));

    // Declared before the database that holds its address, so it outlives it.
    StateRecorder rec;
    TyufDatabase db(&rec, "ServerConfig");
    // Before Initialize no connection string has been parsed, so the database does not yet count
    // as Access; the same call returns true afterwards.
    EXPECT_TRUE(db.IsAccessDB() == false);
    EXPECT_TRUE(db.Initialize(cs));
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(db.IsAccessDB());
    EXPECT_TRUE(db.ConnectResult().has(dbinitChangedDB));
    EXPECT_TRUE(db.ConnectResult().has(dbinitConneted));
    EXPECT_FALSE(db.HasNextValueProcedure());
    // A sequence name not used before starts at 1, even though the database reports no next-value
    // procedure.
    EXPECT_EQ(db.GetNextValue("X"), 1);
    // The same string again: the connection's parts were replaced by the parsed ones, so it
    // closes and opens again.
    EXPECT_TRUE(db.Initialize(cs));
    EXPECT_TRUE(db.ConnectResult().has(dbinitChangedDB));
    EXPECT_TRUE(db.ConnectResult().has(dbinitConneted));
    // The first Initialize adds Connected; the second adds Disconnected and then Connected. The
    // check runs while db is still alive, so nothing from its destruction can be in the list.
    EXPECT_EQ(rec.states, (std::vector<TyufDBConnectionState>{idbcsConnected, idbcsDisconnected, idbcsConnected}));
    // Gets 2 and not 1, which shows the counter outlived the close and reopen.
    EXPECT_EQ(db.GetNextValue("X"), 2);
}

TEST(Initialize, FailuresAreReportedWithPasswordsMasked)
{
    TempDir dir;
    LogCapture log;
    // A file that is not an SQLite database is refused and left as it is.
    const QString file = dir.qpath() + "/old.accdb";
    {
        // The inner scope closes the file, so its bytes are flushed before Initialize looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is explicit because the text holds NUL bytes: 15 characters, 4 NULs and 11
        // more characters make 30. Without it the write would stop at the first NUL, after 15.
        f.write("Standard ACE DB\0\0\0\0 not sqlite", 30);
    }
    TyufDatabase a(nullptr, "ClientConfig");
    QString err;
    EXPECT_FALSE(a.Initialize("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + ";Password=\"TopSecret1\"",
                              false, true, err, nullptr, true));
    EXPECT_TRUE(err.contains("not an SQLite database")) << err.toStdString();
    EXPECT_TRUE(a.ConnectResult().has(dbinitError));
    // Still the 30 bytes written above, so the refused open neither grew nor truncated the file.
    EXPECT_EQ(QFile(file).size(), 30);

    // A server that does not answer; an unknown provider; a missing folder.
    const QString cases[] = {
        "Provider=PostgreSQL;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=u;Password=\"TopSecret1\"",
        "Provider=Foo;Data Source=x;Password=TopSecret1",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/nonexistent/dir/x.accdb;Password=TopSecret1",
    };
    // The password is quoted in the first string and bare in the other two, so masking has to cope
    // with both forms. Each case gets its own database, so no error or state carries over.
    for (const QString& cs : cases) {
        TyufDatabase db(nullptr, "ClientConfig");
        QString e;
        EXPECT_FALSE(db.Initialize(cs, false, true, e, nullptr, true)) << cs.toStdString();
        EXPECT_FALSE(e.isEmpty());
        EXPECT_FALSE(e.contains("TopSecret1")) << e.toStdString();
        EXPECT_FALSE(db.Connected());
    }
    // Without a captured line the loop below would check nothing and still pass. The capture began
    // before the first database was made, so its messages are covered too.
    ASSERT_FALSE(log.lines.isEmpty());
    for (const QString& l : log.lines)
        EXPECT_FALSE(l.contains("TopSecret1")) << l.toStdString();
}

TEST(ConnectionStringList, AConnectionStringAloneBecomesMyConnection)
{
    TempDir dir;
    const QString ini = dir.qpath() + "/yufClient.ini";
    {
        IniFile f(ini);
        f.writeString("Database", "Connectionstring", "Provider=SQLOLEDB;Data Source=s;Initial Catalog=c");
        f.save();
    }
    TyufDatabaseConnectionStrings list(ini);
    list.ReadFromIni();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->Description(), "MyConnection");
    EXPECT_EQ(list.Item(0)->ID(), 1);
    EXPECT_TRUE(list.Item(0)->CurrentConnection());
    // Item takes a zero-based index, unlike the ID, so 1 is already past the end of a one-entry
    // list.
    EXPECT_THROW(list.Item(1), std::out_of_range);
}

TEST(ConnectionStringList, WritingDropsOldEntriesAndNeverStoresPlainPasswords)
{
    TempDir dir;
    const QString ini = dir.qpath() + "/yufClient.ini";
    {
        IniFile f(ini);
        // The string in use is identical to entry 2 below. That is why the list later reports 2 as
        // the current ID and stays at three entries, with no "MyConnection" added.
        f.writeString("Database", "Connectionstring", "Provider=PostgreSQL;Data Source=b;Password=\"pb\"");
        f.writeString("Databases", "1", "A");
        f.writeString("Databases", "2", "B");
        f.writeString("Databases", "3", "C");
        f.writeString("DBConnectionString_1", "Connectionstring", "Provider=SQLOLEDB;Data Source=a;Password=pa");
        f.writeString("DBConnectionString_2", "Connectionstring", "Provider=PostgreSQL;Data Source=b;Password=\"pb\"");
        f.writeString("DBConnectionString_3", "Connectionstring", "Provider=SQLOLEDB;Data Source=c");
        f.writeString("Other", "Keep", "me");
        f.save();
    }
    // A reversible stand-in for the stored-password cipher.
    SetConnectionStringPasswordProtector(
        {[](const QString& p) { return QString::fromLatin1(p.toUtf8().toBase64()); },
         [](const QString& s) { return QString::fromUtf8(QByteArray::fromBase64(s.toLatin1())); }});
    TyufDatabaseConnectionStrings list(ini);
    list.ReadFromIni();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetCurrentConnectionID(), 2);
    list.Delete(3);
    // An ID of 0 asks the list to assign one. With 1 and 2 taken and 3 just deleted, the new entry
    // gets 3.
    EXPECT_EQ(list.Add(0, "D", "Provider=SQLOLEDB;Data Source=d")->ID(), 3);
    // Deleted again, so the section for ID 3 that is still in the file has no entry behind it when
    // the list is written.
    list.Delete(3);
    list.WriteToIniFile();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("DBConnectionString_3")) << text.constData();
    // The search is case-sensitive, so the key "Password" does not match. Base64 turns "pa" into
    // "cGE=" and "pb" into "cGI=", so neither plain value can appear through the encoded form.
    EXPECT_FALSE(text.contains("pa")) << text.constData();
    EXPECT_FALSE(text.contains("\"pb\"")) << text.constData();
    EXPECT_TRUE(text.contains("enc:")) << text.constData();
    // Sections that do not belong to the connection list must survive the rewrite.
    EXPECT_TRUE(text.contains("Keep=me"));
    // The mask keeps just the group and other read bits; an empty result means neither is set.
    EXPECT_EQ(QFile(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

    // A second list reads the file afresh, so the IDs, the current entry and the decoded password
    // come from what was stored, not from memory.
    TyufDatabaseConnectionStrings back(ini);
    back.ReadFromIni();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetCurrentConnectionID(), 2);
    EXPECT_EQ(back.CurrentConnection(), "Provider=PostgreSQL;Data Source=b;Password=\"pb\"");

    // RequestPwd: passwords are blanked, in the file and in the list.
    back.SetRequestPwd(true);
    back.WriteToIniFile();
    // Writing also changes the list in memory: the bare "Password=pa" becomes an empty quoted
    // value, and the key itself stays.
    EXPECT_EQ(back.Item(0)->ConnectionString(), "Provider=SQLOLEDB;Data Source=a;Password=\"\"");
    IniFile check(ini);
    EXPECT_EQ(check.readString("Database", "Connectionstring"), "Provider=PostgreSQL;Data Source=b;Password=\"\"");
    EXPECT_EQ(check.readString("Database", "RequestPwd"), "1");

    // Without a protector a password is not written at all.
    SetConnectionStringPasswordProtector({});
    TyufDatabaseConnectionStrings plain(dir.qpath() + "/other.ini");
    // The first ID assigned in an empty list is 1, hence the section DBConnectionString_1 read
    // below.
    plain.Add(0, "X", "Provider=SQLOLEDB;Data Source=x;Password=\"secret\"");
    {
        // Takes in whatever the write logs; the lines themselves are not checked.
        LogCapture log;
        plain.WriteToIniFile();
    }
    IniFile other(dir.qpath() + "/other.ini");
    EXPECT_EQ(other.readString("DBConnectionString_1", "Connectionstring"), "Provider=SQLOLEDB;Data Source=x;Password=\"\"");
}

TEST(ConnectionStringList, TheOlderListSkipsIncompleteLines)
{
    TempDir dir;
    const QString ini = dir.qpath() + "/yufClient.ini";
    {
        IniFile f(ini);
        f.writeString("DatabaseConnectionStrings", "a", "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=yuf");
        // Has no provider, so it is skipped, yet it still uses up ID 2. The next line therefore
        // gets ID 3 while sitting at index 1.
        f.writeString("DatabaseConnectionStrings", "b", "Data Source=nothing");
        f.writeString("DatabaseConnectionStrings", "c", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\k.accdb");
        f.save();
    }
    TyufDatabaseConnectionStrings list(ini);
    list.ReadFromIni();
    ASSERT_EQ(list.Count(), 3);  // two read, plus the (empty) string in use as "MyConnection"
    EXPECT_EQ(list.Item(0)->ID(), 1);
    // With a server, the description is the data source and the catalog joined by a backslash; the
    // file-based entry below is described by its path alone.
    EXPECT_EQ(list.Item(0)->Description(), "srv\\yuf");
    EXPECT_EQ(list.Item(1)->ID(), 3);
    EXPECT_EQ(list.Item(1)->Description(), "C:\\k.accdb");
    EXPECT_EQ(list.Item(2)->Description(), "MyConnection");
    // Both lookups return the very object held in the list, and the search by ID uses 3, not the
    // index 1.
    EXPECT_EQ(list.ConnectionByName("srv\\yuf"), list.Item(0));
    EXPECT_EQ(list.ConnectionByID(3), list.Item(1));
}
