#pragma once
// The description of the database's tables (column kinds, sizes and key columns), read from the
// embedded schema files (schema/sqlite.sql, schema/postgresql.sql). The row buffer of TyufQuery
// takes column sizes and key columns from here. A table is added by adding its CREATE TABLE
// statement to both files.

#include "shared/db/ConnectionString.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace yuf {
class TyufDatabaseConnection;
}

namespace yuf::db {

enum class FieldKind { Unknown, Integer, Int64, Float, Currency, String, Memo, DateTime, Blob };

struct ColumnDef {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;  // characters of a VARCHAR/CHAR column, 0 otherwise
    bool notNull = false;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList key;  // primary-key columns in declared order
    const ColumnDef* column(const QString& name) const;  // without regard to case
};

// The schema text of a dialect (SQL Server has none: its databases are set up by their owners).
const char* embeddedSchemaText(SqlDialect dialect);

// Reads the CREATE TABLE statements of a schema text; other statements are skipped.
std::vector<TableDef> ParseSchemaText(const QString& text, QString* error = nullptr);
// Splits a script into statements at ";" outside quotes, comments and $$ bodies.
QStringList SplitSqlStatements(const QString& script);

// The table description by name (without regard to case); nullptr when unknown. The registry is
// filled from the embedded SQLite schema on first use.
const TableDef* FindTable(const QString& name);
// Adds or replaces table descriptions, e.g. of tables that a program or test creates itself.
void RegisterTables(const std::vector<TableDef>& tables);

// Runs the dialect's schema script on an open connection (idempotent); raises EyufDatabaseError.
void ApplySchema(TyufDatabaseConnection& connection);
// Runs a script of several statements on an open connection; raises EyufDatabaseError.
void ExecScript(TyufDatabaseConnection& connection, const QString& script);

} // namespace yuf::db
