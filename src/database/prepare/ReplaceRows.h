#pragma once
// Saving a child list of a preparation: every row of the preparation in that table is replaced
// by the list, in one transaction, so a failure part-way leaves the stored rows as they were.

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "shared/db/DBComponent.h"

#include <QString>

#include <cstdint>

namespace yuf {

// aRows: a list of owning pointers to rows of aTable; with aTakePrcID each row takes aPrcID first.
template <class List>
void ReplacePreparationRows(TyufDatabase* aDatabase, TyufQuery& aSQL, const char* aTable, std::int32_t aPrcID,
                            List& aRows, bool aTakePrcID)
{
    TyufTransaction transaction(aDatabase);
    DeleteWhere(aSQL, {aTable}, "PRC_ID", aPrcID);
    if (!aRows.empty()) {
        TyufQueryCloser closer(aSQL);
        // opened on the (now empty) rows of the preparation: only inserts follow
        aSQL.SetText(QStringLiteral("select * from %1 where PRC_ID = :PRC_ID").arg(QLatin1String(aTable)));
        aSQL.SetParamAsInteger("PRC_ID", aPrcID);
        OpenOrRaise(aSQL);
        for (auto& row : aRows) {
            if (aTakePrcID)
                row->SetPrcID(aPrcID);
            detail::insertRow(aSQL, *row, true);
        }
    }
    transaction.Commit();
}

} // namespace yuf
