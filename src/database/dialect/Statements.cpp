#include "database/dialect/Statements.h"

#include "database/dialect/Transaction.h"
#include "shared/db/DBComponent.h"
#include "shared/db/DatabaseError.h"

namespace yuf {

void OpenOrRaise(TyufQuery& aQuery)
{
    if (!aQuery.Open())
        throw EyufDatabaseError(QStringLiteral("Cannot open: ") + aQuery.LastError());
}

void WriteFoundRow(TyufQuery& aQuery, TyufDBComponent& aRow)
{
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
        aQuery.SetText(QStringLiteral("delete from %1 where %2 = :%2").arg(QLatin1String(table), column));
        aQuery.SetParamAsInteger(column, aValue);
        aQuery.ExecSQL();
    }
    transaction.Commit();
}

} // namespace yuf
