/*
 * Builds the SQL fragments that depend on the backend and folds names the same way in SQL and in
 * memory. NameKey is the base of the name conditions and of the ordering, and its counterpart for
 * bound text is FoldName, so a change to one needs the same change in the other. WhereName and
 * OrderByName take the dialect from the query's connection and add the finished fragments to that
 * query.
 */
#include "database/dialect/SqlDialect.h"

#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/Query.h"

namespace yuf {

TyufSqlDialect TyufSqlDialect::Of(TyufDatabase& aDatabase) { return TyufSqlDialect(aDatabase.Connection().Dialect()); }

TyufSqlDialect TyufSqlDialect::Of(const TyufQuery& aQuery)
{
    if (!aQuery.DatabaseConnection())
        throw EyufDatabaseError(QStringLiteral("The query has no connection"));
    return TyufSqlDialect(aQuery.DatabaseConnection()->Dialect());
}

QString TyufSqlDialect::SelectTop(int aCount, const QString& aRest) const
{
    // A count below 1 becomes 1, so a request for 0 rows still returns one.
    const int n = aCount < 1 ? 1 : aCount;
    if (dialect_ == SqlDialect::SQLServer)
        return QStringLiteral("select top %1 %2").arg(n).arg(aRest);
    return QStringLiteral("select %1 limit %2").arg(aRest).arg(n);
}

QString TyufSqlDialect::Alias(const QString& aName) const
{
    if (dialect_ == SqlDialect::SQLServer)
        return QStringLiteral(" as [%1]").arg(aName);
    // Without quotes PostgreSQL would turn the alias into lower case.
    return QStringLiteral(" as \"%1\"").arg(aName);
}

QString TyufSqlDialect::NameKey(const QString& aColumn) const
{
    if (dialect_ == SqlDialect::PostgreSQL)
        return QStringLiteral("upper(%1 collate \"C\")").arg(aColumn);
    return QStringLiteral("upper(%1)").arg(aColumn);
}

QString TyufSqlDialect::NameEquals(const QString& aColumn, const QString& aParam) const
{
    return NameKey(aColumn) + " = :" + aParam;
}

QString TyufSqlDialect::NameLike(const QString& aColumn, const QString& aParam) const
{
    return NameKey(aColumn) + " like :" + aParam + " escape '!'";
}

// The direction is repeated because SQL applies "desc" to one term only. On SQLite a descending
// TEAM_NAME gives "upper(TEAM_NAME) desc, TEAM_NAME desc".
QString TyufSqlDialect::OrderByNameTerms(const QString& aColumn, bool aDescending) const
{
    const QString dir = aDescending ? QStringLiteral(" desc") : QString();
    QString exact = aColumn;
    if (dialect_ == SqlDialect::PostgreSQL)
        exact += QStringLiteral(" collate \"C\"");
    else if (dialect_ == SqlDialect::SQLServer)
        exact += QStringLiteral(" collate Latin1_General_BIN2");
    return NameKey(aColumn) + dir + ", " + exact + dir;
}

QString TyufSqlDialect::FoldName(const QString& aText)
{
    QString out = aText;
    // QString::toUpper would also change letters such as é, which the column side leaves alone,
    // and the two would no longer match.
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

QString TyufSqlDialect::LikePrefix(const QString& aPrefix)
{
    QString out;
    out.reserve(aPrefix.size() + 1);
    // "a_b%" becomes "A!_B!%%": both wildcards are escaped and the last "%" is the open end. An
    // empty prefix gives "%".
    for (QChar c : FoldName(aPrefix)) {
        if (c == '!' || c == '%' || c == '_')
            out += '!';
        out += c;
    }
    return out + '%';
}

bool TyufSqlDialect::SameName(const QString& a, const QString& b) { return FoldName(a) == FoldName(b); }

int TyufSqlDialect::CompareNames(const QString& a, const QString& b)
{
    // Code-point order (UTF-16 code units sort surrogates below U+E000..U+FFFF, so compare
    // code points explicitly to agree with the byte order of UTF-8).
    auto cmp = [](const QString& x, const QString& y) {
        const auto ux = x.toUcs4();
        const auto uy = y.toUcs4();
        return ux < uy ? -1 : (uy < ux ? 1 : 0);
    };
    // "Team" and "team" fold alike, so the second comparison decides and T (84) sorts before t
    // (116). The result is 0 only for identical texts, even where SameName is true.
    const int folded = cmp(FoldName(a), FoldName(b));
    return folded != 0 ? folded : cmp(a, b);
}

void WhereName(TyufQuery& aQuery, const QString& aColumn, const QString& aValue, bool aPrefix, bool aDoAnd,
               bool aRequired)
{
    // The parameter is named after the column's last part ("atp.ATP_DESCRIPTION" -> ATP_DESCRIPTION).
    const QString param = aColumn.mid(aColumn.lastIndexOf('.') + 1);
    const QString value = aPrefix ? TyufSqlDialect::LikePrefix(aValue) : TyufSqlDialect::FoldName(aValue);
    // A repeated call just binds a new value. This comes before the empty check, so an empty text
    // replaces the old filter value instead of leaving it in force.
    if (aQuery.ParamExists(param)) {
        aQuery.SetParamAsString(param, value);
        return;
    }
    if (!aRequired && aValue.isEmpty())
        return;
    const TyufSqlDialect d = TyufSqlDialect::Of(aQuery);
    // The first condition opens the "where", whatever aDoAnd says. The count must go up with it,
    // or the next condition would open a second one.
    aQuery.AddLine(aQuery.WhereCount() == 0 ? " where " : (aDoAnd ? " and " : " or "));
    aQuery.SetWhereCount(aQuery.WhereCount() + 1);
    aQuery.AddLine(aPrefix ? d.NameLike(aColumn, param) : d.NameEquals(aColumn, param));
    aQuery.SetParamAsString(param, value);
}

void OrderByName(TyufQuery& aQuery, const QString& aColumn, bool aDescending)
{
    aQuery.OrderByTerm(TyufSqlDialect::Of(aQuery).OrderByNameTerms(aColumn, aDescending));
}

} // namespace yuf
