/*
 * Gives each test a database of its own and two ways to look at it: through the program's
 * connection, and through the backend's command-line tool in a separate process. The constructor
 * ends with an open database, with a reason to skip, or with an exception, and the fixture's SetUp
 * turns the reason into a skipped test. On PostgreSQL the isolation rests on the schema name,
 * which has to be put on the search path of every connection and every psql call. As the tool is a
 * process of its own, it sees only what the connection has committed.
 */
#include "database/support/ScratchDatabase.h"

#include "shared/db/DatabaseConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace yuf::test {

namespace {

QString pgConnectionString()
{
    const PgSettings pg = postgres();
    const QString server = QString::fromStdString(pg.host) + "," + QString::fromStdString(pg.port);
    return CreateConectionString(csPostgreSQLProvider, server, QString::fromStdString(pg.database),
                                 QString::fromStdString(pg.user), "", false);
}

// A failed Initialize becomes an exception that carries its error text, so a backend that is
// present but broken fails the test instead of skipping it.
std::unique_ptr<TyufDatabase> connectTo(const QString& cs, const QString& name)
{
    auto db = std::make_unique<TyufDatabase>(nullptr, name);
    QString error;
    if (!db->Initialize(cs, false, true, error, nullptr, true))
        throw std::runtime_error("cannot open the test database: " + error.toStdString());
    return db;
}

} // namespace

ScratchDatabase::ScratchDatabase(Backend aBackend) : backend_(aBackend)
{
    if (aBackend == Backend::SQLite) {
        // The schema name stays empty on SQLite, which tells the destructor that there is nothing
        // to drop.
        db_ = connectTo(connectionStringFor(aBackend, dir_), "SQLite");
        return;
    }
    if (aBackend != Backend::PostgreSQL || !postgres().available()) {
        skipReason_ = "no PostgreSQL server (YUF_TEST_PGHOST not set)";
        return;
    }
    // The name is "yt_" and 16 hexadecimal digits, 19 characters in all: it begins with a letter,
    // is all lower case and so needs no quotes in the statements below.
    schema_ = "yt_" + QUuid::createUuid().toString(QUuid::Id128).left(16).toLower();
    db_ = connectTo(pgConnectionString(), "PostgreSQL");
    auto& c = db_->Connection();
    // The order matters: the schema must exist and lead the search path before CreateSchema runs,
    // or the tables would be created in the server's default schema and shared between tests.
    c.ExecDirect("CREATE SCHEMA " + schema_);
    c.ExecDirect("SET search_path TO " + schema_);
    db_->CreateSchema();
}

ScratchDatabase::~ScratchDatabase()
{
    if (!db_ || schema_.isEmpty())
        return;
    try {
        auto& c = db_->Connection();
        // A test may end inside a transaction. After an error PostgreSQL refuses further
        // statements until the rollback, and a DROP inside an open transaction would not last.
        if (c.InTransaction())
            c.Rollback();
        // A new connection has lost the search path, which does no harm here because the DROP
        // names the schema itself.
        if (!c.Active())
            c.Connect();
        c.ExecDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    } catch (const std::exception& e) {
        // An exception must not leave a destructor, so the failure is reported to the running test
        // instead.
        ADD_FAILURE() << "cannot drop the test schema: " << e.what();
    }
}

std::unique_ptr<TyufDatabase> ScratchDatabase::OpenAnother()
{
    if (backend_ == Backend::SQLite)
        return connectTo(connectionStringFor(backend_, dir_), "SQLite 2");
    // connected as the first connection was, then pointed at the test's schema (initialising it
    // again would connect anew and lose the search path)
    auto db = connectTo(pgConnectionString(), "PostgreSQL 2");
    db->Connection().ExecDirect("SET search_path TO " + schema_);
    return db;
}

QString ScratchDatabase::ConnectionString() const
{
    return backend_ == Backend::SQLite ? connectionStringFor(backend_, dir_) : pgConnectionString();
}

QString ScratchDatabase::SearchPathOptions() const
{
    return schema_.isEmpty() ? QString() : "-c search_path=" + schema_;
}

// Throws when the tool returns an error. Empty lines are dropped, so a row made of a single NULL
// or empty text is missing from the result, and a value with a line break would be split into two
// rows.
QStringList ScratchDatabase::Cli(const QString& aSql)
{
    QByteArray out;
    int rc;
    if (backend_ == Backend::SQLite) {
        rc = runProgram("sqlite3", {dir_.qpath() + "/test.accdb", aSql}, &out);
    } else {
        const PgSettings pg = postgres();
        // The options leave bare rows: no command tags, headers, alignment or personal start-up
        // file. ON_ERROR_STOP makes a failed statement end psql with an error code. Both -c
        // commands share one session, so the search path holds for the query.
        rc = runProgram("psql", {"-h", QString::fromStdString(pg.host), "-p", QString::fromStdString(pg.port), "-U",
                                 QString::fromStdString(pg.user), "-d", QString::fromStdString(pg.database), "-qtAX",
                                 "-v", "ON_ERROR_STOP=1", "-c", "SET search_path TO " + schema_, "-c", aSql},
                        &out);
    }
    if (rc != 0)
        throw std::runtime_error("the command-line tool failed for: " + aSql.toStdString());
    QStringList rows = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    for (QString& r : rows)
        r = r.trimmed();
    return rows;
}

// Gives the whole first row, so several columns come back joined, as in "28|-1|26". No row at all
// gives an empty string.
QString ScratchDatabase::CliScalar(const QString& aSql)
{
    const QStringList rows = Cli(aSql);
    return rows.isEmpty() ? QString() : rows.first();
}

void ScratchDatabase::Exec(const QString& aSql) { db_->Connection().ExecDirect(aSql); }

QVariant ScratchDatabase::Scalar(const QString& aSql, const QVariantList& aValues)
{
    return scalar(*db_, aSql, aValues);
}

void ScratchDatabase::FailWritesOf(const QString& aTable, const QString& aColumn)
{
    const QString name = "yt_fail_" + aTable.toLower();
    if (backend_ == Backend::SQLite) {
        // An SQLite trigger handles a single event, so two are made: for MARKERS
        // yt_fail_markers_insert and yt_fail_markers_update. ABORT undoes the refused statement
        // but leaves an open transaction open.
        for (const QString& event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")})
            Exec(QStringLiteral("CREATE TRIGGER %1_%2 BEFORE %3 ON %4 WHEN NEW.%5 = 'FAIL' "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                     .arg(name, event.toLower(), event, aTable, aColumn));
        return;
    }
    // One function serves every table: the column arrives as a trigger argument and is looked up
    // by name in the row turned into JSON, in lower case as PostgreSQL stores unquoted names. OR
    // REPLACE allows a call for a second table.
    Exec("CREATE OR REPLACE FUNCTION yt_fail() RETURNS trigger AS $$ BEGIN "
         "IF to_jsonb(NEW) ->> lower(TG_ARGV[0]) = 'FAIL' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
         "RETURN NEW; END $$ LANGUAGE plpgsql");
    Exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION yt_fail('%3')")
             .arg(name, aTable, aColumn));
}

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); }

void DatabaseTest::SetUp()
{
    scratch_ = std::make_unique<ScratchDatabase>(GetParam());
    // A skip in SetUp keeps the test body from running, so Scratch().Db() is not reached without a
    // database.
    if (!scratch_->Available())
        GTEST_SKIP() << scratch_->SkipReason();
}

} // namespace yuf::test
