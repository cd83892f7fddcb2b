/*
 * Runs the SQL that table classes have in common: writing one row through an open query, deleting
 * by one key from several tables, and inserting many rows. DeleteWhere brings its own transaction
 * guard, while InsertRows leaves that to its caller. Table and column names become part of the SQL
 * text; values are bound.
 */
#include "database/dialect/Statements.h"

#include "database/dialect/Transaction.h"
#include "shared/db/DBComponent.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"

#include <algorithm>

namespace yuf {

void OpenOrRaise(TyufQuery& aQuery)
{
    if (!aQuery.Open())
        throw EyufDatabaseError(QStringLiteral("Cannot open: ") + aQuery.LastError());
}

void WriteFoundRow(TyufQuery& aQuery, TyufDBComponent& aRow)
{
    // Made before the open, so the query is closed even when opening fails.
    TyufQueryCloser closer(aQuery);
    OpenOrRaise(aQuery);
    try {
        aRow.ObjectToDataSet(aQuery);
        aQuery.Post();
    } catch (...) {
        aQuery.Cancel();
        throw;
    }
}

void DeleteWhere(TyufQuery& aQuery, std::initializer_list<const char*> aTables, const char* aColumn,
                 std::int32_t aValue)
{
    TyufTransaction transaction(aQuery.Database());
    const QString column = QLatin1String(aColumn);
    for (const char* table : aTables) {
        // The column also names the parameter: EVENTDATA and DTS_ID give "delete from EVENTDATA
        // where DTS_ID = :DTS_ID".
        aQuery.SetText(QStringLiteral("delete from %1 where %2 = :%2").arg(QLatin1String(table), column));
        aQuery.SetParamAsInteger(column, aValue);
        aQuery.ExecSQL();
    }
    transaction.Commit();
}

void InsertRows(TyufDatabaseConnection& aConnection, const QString& aTable, const QStringList& aColumns,
                std::size_t aCount, int aRowsPerStatement, const std::function<QVariantList(std::size_t)>& aValues)
{
    // At least 1, since a step of 0 would keep the loop below on the same rows forever.
    const std::size_t perStatement = std::size_t(std::max(1, aRowsPerStatement));
    const QString head =
        QStringLiteral("insert into %1 (\n  %2\n)\nVALUES\n").arg(aTable, aColumns.join(QStringLiteral(",\n  ")));
    QString tuple = QStringLiteral("(?");
    for (qsizetype i = 1; i < aColumns.size(); ++i)
        tuple += QStringLiteral(", ?");
    tuple += ')';
    for (std::size_t first = 0; first < aCount; first += perStatement) {
        // 60 rows at 25 per statement give the ranges 0-24, 25-49 and 50-59.
        const std::size_t last = std::min(aCount, first + perStatement);
        QString sql = head;
        QVariantList values;
        values.reserve(qsizetype((last - first) * std::size_t(aColumns.size())));
        for (std::size_t i = first; i < last; ++i) {
            sql += (i == first ? QString() : QStringLiteral("\n,")) + tuple;
            values += aValues(i);
        }
        aConnection.Execute(sql, values, true);
    }
}

} // namespace yuf
