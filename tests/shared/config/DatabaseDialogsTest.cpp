// The logic of the database dialogs, without widgets, on real SQLite files and PostgreSQL.

#include "shared/config/DatabaseDialogs.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"

#include "ConfigDbSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace yuf;
using namespace yuf::test;

TEST(SelectDatabase, CountsDownFromTenAndKeepsThePreselectedConnection)
{
    TempDir dir;
    TyufDatabaseConnectionStrings list(dir.qpath() + "/yufClient.ini");
    list.Add(1, "first", "Provider=A;Data Source=a");
    list.Add(2, "second", "Provider=B;Data Source=b");
    list.Add(3, "third", "Provider=C;Data Source=c");
    // Connections are chosen by ID but shown by position: ID 2 is the second item, hence index 1
    // below.
    list.SetCurrentConnectionID(2);

    TyufSelectDatabaseModel m(list, "yufServer.ini");
    EXPECT_EQ(m.Caption(), "Select database to connect (yufServer.ini)");
    ASSERT_EQ(m.Items().size(), 3u);
    EXPECT_EQ(m.Items()[2].Caption, "third");
    EXPECT_EQ(m.SelectedIndex(), 1);
    EXPECT_TRUE(m.TimerRunning());
    EXPECT_EQ(m.OkCaption(), "OK 10");
    // The countdown starts at 10. Nine ticks show 9 down to 1 and close nothing; the tenth returns
    // mrOk, as if the button had been pressed.
    for (int left = 9; left >= 1; --left) {
        EXPECT_EQ(m.Tick(), mrNone);
        EXPECT_EQ(m.OkCaption(), "OK " + QString::number(left));
    }
    EXPECT_EQ(m.Tick(), mrOk);
    // Tick just reports the result. It is Finish that writes the selected connection back to the
    // list, so the caller has to pass the result on.
    EXPECT_EQ(m.Finish(mrOk), mrOk);
    EXPECT_EQ(list.GetCurrentConnectionID(), 2);
}

TEST(SelectDatabase, ChoiceChangesDoNotStopTheCountdown)
{
    TempDir dir;
    TyufDatabaseConnectionStrings list(dir.qpath() + "/yufClient.ini");
    list.Add(1, "first", "Provider=A;Data Source=a");
    // The ID 7 differs from both the position and the count, so mixing up an ID with an index
    // would show.
    list.Add(7, "second", "Provider=B;Data Source=b");
    list.SetCurrentConnectionID(1);
    TyufSelectDatabaseModel m(list, "x");
    for (int i = 0; i < 4; ++i)
        m.Tick();
    // Four ticks have brought the count from 10 to 6. Selecting another item must not start it
    // again at 10, so six more ticks end it.
    m.Select(1);
    EXPECT_EQ(m.OkCaption(), "OK 6");
    TyufModalResult r = mrNone;
    for (int i = 0; i < 6 && r == mrNone; ++i)
        r = m.Tick();
    EXPECT_EQ(r, mrOk);
    m.Finish(r);
    EXPECT_EQ(list.GetCurrentConnectionID(), 7);

    // Cancel leaves the list as it was.
    TyufSelectDatabaseModel again(list, "x");
    // The selection lives in the model until Finish. With mrCancel it is dropped and ID 7 stays
    // current.
    again.Select(0);
    again.Finish(mrCancel);
    EXPECT_EQ(list.GetCurrentConnectionID(), 7);
}

TEST(SelectDatabase, NothingSelectedMeansNoCountdown)
{
    TempDir dir;
    TyufDatabaseConnectionStrings list(dir.qpath() + "/yufClient.ini");
    list.Add(1, "first", "Provider=A;Data Source=a");
    TyufSelectDatabaseModel m(list, "x");
    // No current connection was set, so there is nothing to confirm: the button shows no number
    // and a tick has no effect, however many entries the list has.
    EXPECT_EQ(m.SelectedIndex(), -1);
    EXPECT_FALSE(m.TimerRunning());
    EXPECT_EQ(m.OkCaption(), "OK");
    EXPECT_EQ(m.Tick(), mrNone);
}

namespace {
// Collects the messages a dialog would show. The sink holds a pointer to this object, so it must
// outlive the model using it and must not be moved; the tests declare it before the model.
struct Messages {
    QStringList lines;
    TyufDatabaseConnectionModel::MessageSink sink()
    {
        return [this](const QString& t) { lines << t; };
    }
};
} // namespace

TEST(DatabaseConnection, EmptyDatabaseProposesTheDefaultFileAndCreatesIt)
{
    TempDir dir;
    usePasswordKeyIn(dir);
    // No connection string is set, which makes the model propose the default Access file in the
    // given folder.
    TyufDatabase db(nullptr, "ServerConfig");
    Messages msgs;
    TyufDatabaseConnectionModel m(db, "yufServer.ini", dir.qpath(), msgs.sink());
    EXPECT_EQ(m.Caption(), "Make database connection (yufServer.ini)");
    EXPECT_EQ(m.Provider(), csAccessProvider);
    EXPECT_TRUE(m.Providers().contains(csAccessProvider));
    EXPECT_TRUE(m.FilePanelShown());
    EXPECT_EQ(m.DatabaseFile(), dir.qpath() + "/kelvaro.accdb");
    // The file is already there before CreateString is called, while the connection string is
    // still empty.
    EXPECT_TRUE(QFileInfo::exists(dir.qpath() + "/kelvaro.accdb"));
    EXPECT_EQ(m.ConnectionString(), "");

    // "create string" for a database file gives Provider, Persist Security Info and Data Source only.
    m.SetServer("ignored");
    m.SetUsername("ignored");
    // Builds the string from the fields and tries it, which gives the one message checked below. A
    // file provider has no use for server and user, so they are left out, and Server reads empty
    // afterwards.
    m.CreateString();
    QList<ConnectionStringEntry> entries = ParseConnectionString(m.ConnectionString());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].key, "Provider");
    EXPECT_EQ(entries[1].key, "Persist Security Info");
    EXPECT_EQ(entries[2].key, "Data Source");
    EXPECT_EQ(m.Server(), "");
    EXPECT_EQ(msgs.lines, QStringList({"Connected successfull"}));

    // Ok hands the string over to the database object; the checks after it look at that object and
    // no longer at the model.
    EXPECT_TRUE(m.Ok());
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.ConnectionString(), m.ConnectionString());
}

TEST(DatabaseConnection, ProviderChoosesThePanel)
{
    TempDir dir;
    TyufDatabase db(nullptr, "ServerConfig");
    TyufDatabaseConnectionModel m(db, "x", dir.qpath());
    m.SetProvider("MSOLEDBSQL");
    EXPECT_FALSE(m.FilePanelShown());
    m.SetProvider("microsoft.ace.oledb.12.0"); // "Microsoft" in any letter case
    EXPECT_TRUE(m.FilePanelShown());
    m.SetProvider("Microsoft.Jet.OLEDB.4.0");
    // The filter follows the provider: Jet offers mdb files and ACE offers accdb files.
    EXPECT_EQ(m.Browse().Filter, "Access database (*.mdb)");
    EXPECT_EQ(m.Browse().Folder, dir.qpath()); // the proposed file exists: its folder
    // A file that does not exist gives no folder or name to start from, so browsing begins in the
    // configuration's folder with an empty name.
    m.SetDatabaseFile(dir.qpath() + "/missing.accdb");
    EXPECT_EQ(m.Browse().Folder, dir.qpath() + "/"); // else the configuration's folder
    EXPECT_EQ(m.Browse().FileName, "");
    m.SetDatabaseFile(dir.qpath() + "/kelvaro.accdb");
    m.SetProvider("MICROSOFT.ACE.OLEDB.12.0");
    EXPECT_TRUE(m.FilePanelShown());
    EXPECT_EQ(m.Browse().Filter, "Access database (*.accdb)");
    EXPECT_EQ(m.Browse().FileName, "kelvaro.accdb");
    m.SetProvider(csPostgreSQLProvider);
    EXPECT_FALSE(m.FilePanelShown());
}

TEST(DatabaseConnection, StartsFromTheDatabasesStringAndReportsFailuresWithoutPassword)
{
    TempDir dir;
    const QString secret = "Dlg-secret-99";
    // Port 1 on the local machine normally has no server behind it, so the connection attempt
    // fails without any setup.
    const QString cs = CreateConectionString("SQLOLEDB", "127.0.0.1,1", "yuf", "sa", secret, false);
    TyufDatabase db(nullptr, "ServerConfig");
    QString error;
    // The result is ignored because failure is expected. The call is needed so that the database
    // holds the string from which the model fills its fields.
    db.Initialize(cs, true, true, error, nullptr, true);
    Messages msgs;
    TyufDatabaseConnectionModel m(db, "x", dir.qpath(), msgs.sink());
    EXPECT_EQ(m.Provider(), "SQLOLEDB");
    EXPECT_FALSE(m.FilePanelShown());
    EXPECT_EQ(m.Server(), "127.0.0.1,1");
    EXPECT_EQ(m.Catalog(), "yuf");
    EXPECT_EQ(m.Username(), "sa");
    EXPECT_EQ(m.Password(), secret);
    // A server provider has no database file, so no default file is proposed here.
    EXPECT_EQ(m.DatabaseFile(), "");

    EXPECT_FALSE(m.TestConnection(true));
    ASSERT_EQ(msgs.lines.size(), 1);
    // The error text follows this prefix. It may reach the screen, so the password must not be in
    // it.
    EXPECT_TRUE(msgs.lines[0].startsWith("Not connected: "));
    EXPECT_FALSE(msgs.lines[0].contains(secret));
    EXPECT_FALSE(m.Ok()); // the dialog stays open
    EXPECT_FALSE(db.Connected());
}

TEST(DatabaseConnection, TestsAndAppliesAPostgreSQLString)
{
    TempDir dir;
    const QString cs = connectionStringFor(Backend::PostgreSQL, dir);
    // An empty string means that no server is set up for this run, so the test is skipped instead
    // of failing.
    if (cs.isEmpty())
        GTEST_SKIP() << "no PostgreSQL server (YUF_TEST_PGHOST not set)";
    TyufDatabase db(nullptr, "ServerConfig");
    Messages msgs;
    TyufDatabaseConnectionModel m(db, "x", dir.qpath(), msgs.sink());
    m.SetConnectionString(cs);
    // Testing also brings the fields in line with the string given as text: provider and panel are
    // right afterwards without SetProvider being called.
    EXPECT_TRUE(m.TestConnection(true));
    EXPECT_EQ(m.Provider(), csPostgreSQLProvider);
    EXPECT_FALSE(m.FilePanelShown());
    EXPECT_EQ(msgs.lines, QStringList({"Connected successfull"}));
    EXPECT_TRUE(m.Ok());
    EXPECT_TRUE(db.Connected());
}
