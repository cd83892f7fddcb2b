#pragma once
// Backends the database tests run on: a real SQLite file, the PostgreSQL server that scripts/test
// starts, and the same server reached over ODBC (unixODBC + the PostgreSQL ODBC driver).

#include "shared/db/Database.h"
#include "support/TestSupport.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <string>

namespace yuf::test {

enum class Backend { SQLite, PostgreSQL, ODBC };

inline std::string backendName(Backend b)
{
    switch (b) {
    case Backend::SQLite: return "SQLite";
    case Backend::PostgreSQL: return "PostgreSQL";
    case Backend::ODBC: return "ODBC";
    }
    return "?";
}

// A fresh unique name (sequences, groups) so that tests running at the same time on one
// PostgreSQL database never meet.
inline QString uniqueName(const QString& prefix)
{
    return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// The connection string of a backend; empty when it is not available here.
QString connectionStringFor(Backend b, const TempDir& dir);

// An initialised database on the backend with the schema in place; nullptr (and a reason) when
// the backend is not available.
std::unique_ptr<TyufDatabase> openDatabase(Backend b, const TempDir& dir, std::string* skipReason);

// Runs one statement directly on the database's QtSql connection and returns the first column
// of the first row (an independent look at what the row buffer wrote).
QVariant scalar(TyufDatabase& db, const QString& sql, const QVariantList& values = {});

// The same through the database's own command-line tool (sqlite3 or psql), as an outside check;
// the text it prints for the first row, trimmed.
QString cliScalar(Backend b, const TempDir& dir, const QString& sql);

} // namespace yuf::test
