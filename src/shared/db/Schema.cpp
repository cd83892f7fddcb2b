/*
 * Turns SQL schema text into table descriptions and runs such text against a database.
 * SplitSqlStatements feeds both paths: ParseSchemaText reads columns and keys out of the
 * statements it returns, and ExecScript sends them to the connection one by one. Table
 * descriptions live in one process-wide registry behind a mutex, which FindTable and
 * RegisterTables fill from the SQLite text before they use it. ApplySchema picks the script by
 * dialect and wraps ExecScript in a transaction unless the caller already has one open.
 */
#include "shared/db/Schema.h"

#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

namespace yuf::db {

// The result points into columns, so it holds only until that vector is changed.
const ColumnDef* TableDef::column(const QString& n) const
{
    for (const auto& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Walks the script once, collecting text in cur; the ";" itself is dropped and blank statements
// are left out, so "a;;b" gives "a" and "b".
QStringList SplitSqlStatements(const QString& script)
{
    QStringList out;
    QString cur;
    const int n = script.size();
    int i = 0;
    auto flush = [&] {
        const QString s = cur.trimmed();
        if (!s.isEmpty())
            out << s;
        cur.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            // Stops at the line break without consuming it, so the break is copied in the next
            // round and keeps the words on both sides of the comment apart.
            while (i < n && script[i] != '\n')
                ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            cur += c;
            ++i;
            while (i < n) {
                cur += script[i];
                if (script[i] == c) {
                    // A doubled quote is an escaped one and does not end the text: 'it''s; x'
                    // stays in one piece, with its ";" inside.
                    if (i + 1 < n && script[i + 1] == c) {
                        cur += script[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == '$') {
            // Dollar quoting: $tag$ ... $tag$
            static const QRegularExpression tagRe(QStringLiteral("\\$[A-Za-z_]*\\$"));
            // The match must start exactly at i; otherwise a tag further on would be taken for
            // this "$". Something like "$1" does not match and is copied as ordinary text.
            const auto m = tagRe.match(script, i, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const QString tag = m.captured();
                const int end = script.indexOf(tag, i + tag.size());
                // Without a closing tag, the rest of the script belongs to this statement.
                const int stop = end < 0 ? n : end + int(tag.size());
                cur += script.mid(i, stop - i);
                i = stop;
                continue;
            }
        }
        if (c == ';') {
            flush();
            ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    // The last statement may come without a closing ";".
    flush();
    return out;
}

namespace {

// Expects upper-case text, since the prefixes are compared exactly. The size is set for character
// types only: NUMERIC(18,4) becomes Currency with size 0.
FieldKind kindOf(const QString& typeUpper, int& size)
{
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    size = 0;
    const auto m = sizeRe.match(typeUpper);
    if (typeUpper.startsWith("VARCHAR") || typeUpper.startsWith("CHAR") || typeUpper.startsWith("NVARCHAR") ||
        typeUpper.startsWith("NCHAR") || typeUpper.startsWith("CHARACTER")) {
        if (m.hasMatch())
            size = m.captured(1).toInt();
        // VARCHAR(50) is a String of 50, while a character type without a length has no limit to
        // report and counts as Memo.
        return size > 0 ? FieldKind::String : FieldKind::Memo;
    }
    if (typeUpper.startsWith("TEXT"))
        return FieldKind::Memo;
    if (typeUpper.startsWith("BIGINT"))
        return FieldKind::Int64;
    if (typeUpper.startsWith("INT") || typeUpper.startsWith("SMALLINT"))
        return FieldKind::Integer;
    if (typeUpper.startsWith("NUMERIC") || typeUpper.startsWith("DECIMAL") || typeUpper.startsWith("MONEY"))
        return FieldKind::Currency;
    if (typeUpper.startsWith("DOUBLE") || typeUpper.startsWith("REAL") || typeUpper.startsWith("FLOAT"))
        return FieldKind::Float;
    if (typeUpper.startsWith("TIMESTAMP") || typeUpper.startsWith("DATETIME") || typeUpper.startsWith("DATE"))
        return FieldKind::DateTime;
    if (typeUpper.startsWith("BLOB") || typeUpper.startsWith("BYTEA") || typeUpper.startsWith("VARBINARY"))
        return FieldKind::Blob;
    return FieldKind::Unknown;
}

// Splits the body of a CREATE TABLE at commas outside parentheses.
QStringList splitTopLevel(const QString& body)
{
    QStringList parts;
    int depth = 0;
    QString cur;
    for (QChar c : body) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        // In "ID INT, PRICE NUMERIC(18,4)" the first comma splits at depth 0; the one in "(18,4)"
        // is seen at depth 1 and stays in its part.
        if (c == ',' && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        parts << cur.trimmed();
    return parts;
}

} // namespace

std::vector<TableDef> ParseSchemaText(const QString& text, QString* error)
{
    static const QRegularExpression createRe(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pkRe(QStringLiteral("^PRIMARY\\s+KEY\\s*\\((.*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The type is matched lazily and the remainder must start with a blank: "NAME VARCHAR(50) NOT
    // NULL" gives NAME, VARCHAR(50) and " NOT NULL". DOUBLE PRECISION gives only DOUBLE as type,
    // which is enough for the prefix test in kindOf.
    static const QRegularExpression colRe(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s+([A-Za-z ]+?(?:\\s*\\([0-9 ,]+\\))?)(\\s+.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    std::vector<TableDef> out;
    QStringList problems;
    for (const QString& stmt : SplitSqlStatements(text)) {
        const auto m = createRe.match(stmt);
        if (!m.hasMatch())
            continue;
        TableDef t;
        t.name = m.captured(1);
        for (const QString& part : splitTopLevel(m.captured(2))) {
            const auto pk = pkRe.match(part);
            if (pk.hasMatch()) {
                // Key columns are appended in the order of the list, and TableDef::key keeps that
                // order.
                for (const QString& k : pk.captured(1).split(','))
                    t.key << k.trimmed();
                continue;
            }
            if (part.startsWith("UNIQUE", Qt::CaseInsensitive) || part.startsWith("CONSTRAINT", Qt::CaseInsensitive) ||
                part.startsWith("FOREIGN", Qt::CaseInsensitive) || part.startsWith("CHECK", Qt::CaseInsensitive))
                continue;
            const auto cm = colRe.match(part);
            // An unreadable part costs only that column; the table is still returned with the
            // others.
            if (!cm.hasMatch()) {
                problems << t.name + ": cannot read \"" + part + "\"";
                continue;
            }
            ColumnDef c;
            c.name = cm.captured(1);
            const QString type = cm.captured(2).trimmed().toUpper();
            const QString rest = cm.captured(3).toUpper();
            c.kind = kindOf(type, c.size);
            c.notNull = rest.contains("NOT NULL") || rest.contains("PRIMARY KEY");
            if (rest.contains("PRIMARY KEY"))
                t.key << c.name;
            // A column of unknown type is reported but kept, with kind Unknown.
            if (c.kind == FieldKind::Unknown)
                problems << t.name + "." + c.name + ": unknown type " + type;
            t.columns.push_back(c);
        }
        out.push_back(std::move(t));
    }
    // Set on success too, so an empty text means that nothing was reported.
    if (error)
        *error = problems.join("\n");
    return out;
}

namespace {

struct Registry {
    QMutex mutex;
    bool loaded = false;
    // A std::map leaves its nodes in place when others are inserted, which the pointers handed out
    // by FindTable depend on.
    std::map<QString, TableDef> tables;  // by upper-case name
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The caller must hold r.mutex. Parse problems are not collected here.
void loadLocked(Registry& r)
{
    if (r.loaded)
        return;
    r.loaded = true;
    for (auto& t : ParseSchemaText(QString::fromUtf8(embeddedSchemaText(SqlDialect::SQLite))))
        r.tables[t.name.toUpper()] = t;
}

} // namespace

const TableDef* FindTable(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    loadLocked(r);
    auto it = r.tables.find(name.toUpper());
    // Entries are never erased, only replaced in place; the pointer stays valid.
    return it == r.tables.end() ? nullptr : &it->second;
}

void RegisterTables(const std::vector<TableDef>& tables)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // The embedded tables must go in first; loaded later, they would overwrite a registered table
    // of the same name.
    loadLocked(r);
    for (const auto& t : tables)
        r.tables[t.name.toUpper()] = t;
}

// Opens no transaction: if a statement throws, the ones after it do not run, and undoing the
// earlier ones is up to the caller.
void ExecScript(TyufDatabaseConnection& connection, const QString& script)
{
    for (const QString& stmt : SplitSqlStatements(script))
        connection.ExecDirect(stmt);
}

void ApplySchema(TyufDatabaseConnection& connection)
{
    const SqlDialect d = connection.Dialect();
    if (d == SqlDialect::SQLServer)
        throw EyufDatabaseError(QStringLiteral("There is no schema script for SQL Server databases"));
    const QString script = QString::fromUtf8(embeddedSchemaText(d));
    // Inside a caller's transaction nothing is committed or rolled back here; the caller decides.
    const bool ownTransaction = !connection.InTransaction();
    if (ownTransaction)
        connection.StartTransaction();
    // The advisory lock comes before the script and lasts until the transaction ends, so a second
    // program waits there until the first has finished. Commit is inside the block so that a
    // failed commit is rolled back as well.
    try {
        // Serialises schema set-up of several programs on one PostgreSQL database.
        if (d == SqlDialect::PostgreSQL)
            connection.ExecDirect(QStringLiteral("SELECT pg_advisory_xact_lock(734001)"));
        ExecScript(connection, script);
        if (ownTransaction)
            connection.Commit();
    } catch (...) {
        if (ownTransaction) {
            try {
                // An error from the rollback is swallowed so that the caller gets the one that
                // caused it.
                connection.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace yuf::db
