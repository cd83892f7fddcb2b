// Keys drawn by two processes at the same time are never shared; an open query survives a
// restart of the PostgreSQL server.
#include "DbTestSupport.h"

#include "shared/db/DbLog.h"
#include "shared/db/Query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <set>
#include <unistd.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// The fixture holds nothing itself; it only carries the backend, which the test reads with
// GetParam().
class Keys : public ::testing::TestWithParam<Backend> {};

} // namespace

// Both processes get the same connection string and sequence name and print one key per line. The
// test merges the two outputs and compares the number of lines with the number of distinct keys.
TEST_P(Keys, TwoProcessesDrawingAThousandKeysEachGetNoDuplicate)
{
    TempDir dir;
    std::string reason;
    auto db = openDatabase(GetParam(), dir, &reason);
    if (!db)
        GTEST_SKIP() << reason;
    // The checks at the end expect the keys 1 to 2000, so the sequence must be one that nobody has
    // drawn from before.
    const QString seq = uniqueName("PAR");
    const QString cs = connectionStringFor(GetParam(), dir);
    QStringList args{cs, seq, "1000"};
    if (GetParam() == Backend::ODBC)
        args << "PostgreSQL Unicode";
    QProcess a, b;
    // Both processes are started before either is waited for. Waiting for a before starting b
    // would run them one after the other, and no two draws could collide.
    a.start(YUF_KEY_DRAWER, args);
    b.start(YUF_KEY_DRAWER, args);
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
    std::set<int> keys;
    int total = 0;
    for (QProcess* p : {&a, &b}) {
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            // Output that ends in a line break leaves an empty last piece after the split. Without
            // this check it would count as a further key with the value 0.
            if (line.isEmpty())
                continue;
            keys.insert(line.toInt());
            ++total;
        }
    }
    // 2000 lines with 2000 distinct values rule out a duplicate. With 1 as the smallest and 2000
    // as the largest there is also no gap. A line that is not a number would become 0 and show up
    // as the smallest key.
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(keys.size(), 2000u);
    EXPECT_EQ(*keys.begin(), 1);
    EXPECT_EQ(*keys.rbegin(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Backends, Keys, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return backendName(info.param); });

namespace {

// A PostgreSQL cluster of this test alone (created the way scripts/test creates its own), so it
// can be restarted without disturbing other tests.
class PrivateCluster {
public:
    // Runs the steps in order and stops at the first that fails, with its cause in reason.
    // started_ is set only after the server is up, so the destructor does not try to stop one that
    // never ran.
    bool start(std::string* reason)
    {
        // The folders are named after the server versions and sorted by name; the last one is
        // taken, for example 16 when 14 and 16 are installed.
        const QStringList bins = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (bins.isEmpty()) {
            *reason = "no PostgreSQL binaries";
            return false;
        }
        bin_ = "/usr/lib/postgresql/" + bins.last() + "/bin/";
        if (!dir_.isValid()) {
            *reason = "no temporary folder";
            return false;
        }
        // QTemporaryDir creates a folder that only its owner may enter. The wider rights let
        // another account, such as postgres, pass through it.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (getuid() == 0 && runProgram("chown", {"postgres", dir_.path()}) != 0) {
            *reason = "cannot hand the folder to postgres";
            return false;
        }
        // Listening on port 0 lets the system choose a free port. The number must be read before
        // close(), and the probe must be closed before the server can bind the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        // "-A trust" sets up logins without a password, which is why the connection string in the
        // test below has none.
        if (run("initdb", {"-D", data(), "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8"}) != 0) {
            *reason = "initdb failed";
            return false;
        }
        if (!ctl("start")) {
            *reason = "pg_ctl start failed";
            return false;
        }
        started_ = true;
        return true;
    }
    bool ctl(const QString& action)
    {
        // "-w" makes pg_ctl wait until the action is complete, for up to 60 seconds. "-m fast"
        // cuts off connected clients on a restart; a mode that waits for them would hang on the
        // test's own open connection.
        QStringList args{"-D", data(), "-l", dir_.path() + "/server.log", "-w", "-t", "60", "-m", "fast"};
        // The port is the same at start and at restart, so the connection string stays valid. The
        // socket goes into the private folder because the usual one may not be writable for this
        // account, and fsync is off since the data is thrown away.
        args << "-o" << QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 -c fsync=off")
                            .arg(port_)
                            .arg(dir_.path());
        args << action;
        return run("pg_ctl", args) == 0;
    }
    ~PrivateCluster()
    {
        // An immediate stop skips the orderly shutdown, as the data is not needed again. The body
        // of a destructor runs before the members are destroyed, so the server is down before dir_
        // removes its files.
        if (started_)
            run("pg_ctl", {"-D", data(), "-m", "immediate", "stop"});
    }
    int port() const { return port_; }

private:
    QString data() const { return dir_.path() + "/data"; }
    int run(const QString& tool, const QStringList& args)
    {
        // The PostgreSQL tools refuse to run as root, so a root process starts them as postgres.
        // This goes together with start() handing the folder to that account.
        if (getuid() == 0)
            return runProgram("runuser", QStringList{"-u", "postgres", "--", bin_ + tool} + args, nullptr, {}, 120000);
        return runProgram(bin_ + tool, args, nullptr, {}, 120000);
    }
    QTemporaryDir dir_{QDir::tempPath() + "/yuf-pg-restart-XXXXXX"};
    QString bin_;
    int port_ = 0;
    bool started_ = false;
};

} // namespace

TEST(Reconnect, OpenReconnectsOnceAfterThePostgreSQLServerRestarts)
{
    // Although the test has a cluster of its own, it is also skipped when no shared test server is
    // configured.
    if (!postgres().available())
        GTEST_SKIP() << "no PostgreSQL server (YUF_TEST_PGHOST not set)";
    // Locals are destroyed in reverse order: q and db go first, and the cluster stops after them.
    PrivateCluster cluster;
    std::string reason;
    if (!cluster.start(&reason))
        GTEST_SKIP() << reason;
    TyufDatabase db(nullptr, "Restart");
    const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1,%1;Initial Catalog=postgres;"
                                      "User ID=postgres")
                           .arg(cluster.port());
    QString error;
    ASSERT_TRUE(db.Initialize(cs, false, true, error, nullptr, true)) << error.toStdString();
    db.CreateSchema();
    // This draw puts the sequence R at 1 in SEQUENCES, the row that q reads before and after the
    // restart.
    EXPECT_EQ(db.GetNextValue("R"), 1);
    TyufQuery q(&db.Connection());
    q.SetText("select SQ_VALUE from SEQUENCES where SQ_TABLE = :SQ_TABLE");
    q.SetParamAsString("SQ_TABLE", "R");
    ASSERT_TRUE(q.Open());
    EXPECT_FALSE(q.InErrorState());

    QStringList logged;
    // The sink is set after the first open, so logged holds only what the restart causes. It
    // refers to a local list and is therefore taken out again before the test ends.
    db::setLogSink([&](const QString& l) { logged << l; });
    ASSERT_TRUE(cluster.ctl("restart"));
    ASSERT_TRUE(q.Open()) << "one reconnect, no error to the caller";
    EXPECT_EQ(q.GetFieldAsInteger("SQ_VALUE"), 1);
    // The order of these checks matters: InErrorState() is asked first, then the first LastError()
    // returns the text and clears it, so the second call gets an empty one.
    EXPECT_TRUE(q.InErrorState()) << "the first error stays readable";
    EXPECT_FALSE(q.LastError().isEmpty());
    EXPECT_TRUE(q.LastError().isEmpty()) << "read once";
    EXPECT_TRUE(db.Connected());
    // Key 2 shows that the sequence kept its value over the restart and that drawing keys works on
    // the renewed connection.
    EXPECT_EQ(db.GetNextValue("R"), 2);
    db::setLogSink({});
    // Only the reopen is logged: the key procedure kept working after the reconnect.
    for (const QString& l : logged)
        EXPECT_FALSE(l.contains("GetNextValue")) << l.toStdString();
}
