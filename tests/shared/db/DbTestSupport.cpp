/*
 * Builds the connection string for a backend, opens a database from it, and reads single values
 * back two ways: through the open QtSql connection or through an outside command-line tool. An
 * empty connection string is the signal that the backend is not available, which becomes a skip
 * reason, while every failure after that point throws.
 */
#include "DbTestSupport.h"

#include "shared/db/ConnectionString.h"
#include "shared/db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace yuf::test {

QString connectionStringFor(Backend b, const TempDir& dir)
{
    // Decided before the server settings are read, so SQLite runs without a PostgreSQL server.
    if (b == Backend::SQLite)
        return CreateConectionString(csAccessProvider, dir.qpath() + "/test.accdb", "", "", "", false);
    const PgSettings pg = postgres();
    if (!pg.available())
        return {};
    const QString server = QString::fromStdString(pg.host) + "," + QString::fromStdString(pg.port);
    const QString provider = b == Backend::ODBC ? "SQLOLEDB" : csPostgreSQLProvider;
    return CreateConectionString(provider, server, QString::fromStdString(pg.database),
                                 QString::fromStdString(pg.user), "", false);
}

std::unique_ptr<TyufDatabase> openDatabase(Backend b, const TempDir& dir, std::string* skipReason)
{
    const QString cs = connectionStringFor(b, dir);
    if (cs.isEmpty()) {
        *skipReason = "no PostgreSQL server (YUF_TEST_PGHOST not set)";
        return nullptr;
    }
    // Must come before Initialize, which opens the connection: the SQLOLEDB provider string then
    // reaches PostgreSQL through this ODBC driver.
    if (b == Backend::ODBC)
        SetSqlServerOdbcDriver("PostgreSQL Unicode");
    auto db = std::make_unique<TyufDatabase>(nullptr, QString::fromStdString(backendName(b)));
    QString error;
    if (!db->Initialize(cs, false, true, error, nullptr, true))
        throw std::runtime_error("cannot open " + backendName(b) + ": " + error.toStdString());
    if (b != Backend::SQLite)
        db->CreateSchema();
    return db;
}

QVariant scalar(TyufDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db.Connection().SqlDatabase());
    q.prepare(sql);
    // Values bind by position, so their order must match the placeholders in the SQL.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error("scalar: " + q.lastError().text().toStdString());
    // No row gives an invalid QVariant, which differs from a row holding NULL.
    return q.next() ? q.value(0) : QVariant();
}

QString cliScalar(Backend b, const TempDir& dir, const QString& sql)
{
    QByteArray out;
    int rc;
    if (b == Backend::SQLite) {
        rc = runProgram("sqlite3", {dir.qpath() + "/test.accdb", sql}, &out);
    } else {
        const PgSettings pg = postgres();
        // -t drops headers and footers, -A the column padding, and -X ignores the user's psqlrc,
        // leaving bare values.
        rc = runProgram("psql", {"-h", QString::fromStdString(pg.host), "-p", QString::fromStdString(pg.port), "-U",
                                 QString::fromStdString(pg.user), "-d", QString::fromStdString(pg.database), "-tAX",
                                 "-c", sql},
                        &out);
    }
    if (rc != 0)
        throw std::runtime_error("cliScalar: the tool failed for " + sql.toStdString());
    return QString::fromUtf8(out).trimmed();
}

} // namespace yuf::test
