#pragma once
// The SQL forms that differ between the backends, written once for the table classes.
//
// Row limits: SelectTop(1, "DTS_ID from DATASETS where ... order by DTS_ID desc") gives
// "select top 1 ..." on SQL Server and "select ... limit 1" on SQLite and PostgreSQL; it also
// serves inside a sub-select.
//
// Names (descriptions, vest ids, athlete and team names) are compared and ordered without
// regard to the case of the ASCII letters A-Z, the same on every backend, as SQL Server's usual
// collations do; other letters compare as they are (SQLite folds no others, and PostgreSQL is
// told to fold none under the "C" collation). Ordering is by the folded name, then by the name
// itself in code-point order, so "TEAM" < "Team" < "team" < "TEAM B" everywhere. A prefix filter
// takes its text literally: "%", "_" and "!" in it match themselves.
//
//   TyufSqlDialect d = TyufSqlDialect::Of(q);
//   q.SetText("select * from TEAMS");
//   WhereName(q, "TEAM_NAME", name, true);          // prefix, any case
//   OrderByName(q, "TEAM_NAME");

#include "shared/db/ConnectionString.h"

#include <QString>

namespace yuf {

class TyufDatabase;
class TyufQuery;

class TyufSqlDialect {
public:
    explicit TyufSqlDialect(SqlDialect aDialect) : dialect_(aDialect) {}
    static TyufSqlDialect Of(TyufDatabase& aDatabase);
    static TyufSqlDialect Of(const TyufQuery& aQuery);
    SqlDialect Kind() const { return dialect_; }

    // "select" with at most aCount rows of aRest (the column list and everything after it).
    QString SelectTop(int aCount, const QString& aRest) const;
    // " as NAME" in the quoted form of the backend; the result column keeps the letters of aName.
    QString Alias(const QString& aName) const;

    // The expression a name column is compared and ordered by (aColumn from code only).
    QString NameKey(const QString& aColumn) const;
    // "<key> = :PARAM" and "<key> like :PARAM escape '!'"; bind FoldName / LikePrefix of the text.
    QString NameEquals(const QString& aColumn, const QString& aParam) const;
    QString NameLike(const QString& aColumn, const QString& aParam) const;
    // The terms of an ORDER BY on a name column.
    QString OrderByNameTerms(const QString& aColumn, bool aDescending = false) const;

    // The text with a-z turned into A-Z (nothing else changes).
    static QString FoldName(const QString& aText);
    // The pattern of a literal prefix: folded, "!", "%" and "_" escaped with "!", then "%".
    static QString LikePrefix(const QString& aPrefix);
    // Equal without regard to the case of ASCII letters.
    static bool SameName(const QString& a, const QString& b);
    // Order of the ORDER BY above: negative, 0 or positive.
    static int CompareNames(const QString& a, const QString& b);

private:
    SqlDialect dialect_;
};

// Adds the condition "aColumn equals aValue" (or "begins with aValue" with aPrefix) without
// regard to case to the query's condition list, like TyufQuery::Where: the parameter is named
// after the column; nothing is added for an empty text unless aRequired.
void WhereName(TyufQuery& aQuery, const QString& aColumn, const QString& aValue, bool aPrefix,
               bool aDoAnd = true, bool aRequired = false);
// Appends aColumn (a name column) to the query's "order by" line, like TyufQuery::OrderBy.
void OrderByName(TyufQuery& aQuery, const QString& aColumn, bool aDescending = false);

} // namespace yuf
