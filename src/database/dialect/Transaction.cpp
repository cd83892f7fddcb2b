#include "database/dialect/Transaction.h"

#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/DbLog.h"

namespace yuf {

TyufTransaction::TyufTransaction(TyufDatabase* aDatabase) : database_(aDatabase)
{
    if (!database_)
        throw EyufDatabaseError(QStringLiteral("No database for the transaction"));
    own_ = !database_->Connection().InTransaction();
    if (own_)
        database_->StartTransaction();
}

TyufTransaction::~TyufTransaction()
{
    if (done_ || !own_)
        return;
    try {
        database_->Rollback();
    } catch (const std::exception& e) {
        db::log(QStringLiteral("TyufTransaction: rollback failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TyufTransaction::Commit()
{
    if (done_)
        return;
    done_ = true;
    if (own_)
        database_->Commit();
}

void TyufTransaction::Rollback()
{
    if (done_)
        return;
    done_ = true;
    if (own_)
        database_->Rollback();
}

} // namespace yuf
