/*
 * Ties transactions and savepoints to a C++ scope. Each constructor decides whether its guard has
 * anything to end (own_ or active_), and the first Commit, Release or Rollback settles it, so
 * later calls and the destructor do nothing more. A std::exception from a rollback in a destructor
 * is logged, while errors of explicit calls reach the caller.
 */
#include "database/dialect/Transaction.h"

#include "shared/db/Database.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/DbLog.h"

namespace yuf {

TyufTransaction::TyufTransaction(TyufDatabase* aDatabase) : database_(aDatabase)
{
    if (!database_)
        throw EyufDatabaseError(QStringLiteral("No database for the transaction"));
    // A joined guard sends neither its Commit nor its Rollback to the database, so after an error
    // the outer owner must be the one to roll back.
    own_ = !database_->Connection().InTransaction();
    if (own_)
        database_->StartTransaction();
}

TyufTransaction::~TyufTransaction()
{
    if (done_ || !own_)
        return;
    // Destructors are noexcept by default: an exception leaving this one would terminate the
    // program.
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
    // Set before the database call, so the destructor does not roll back after a commit that
    // threw.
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

namespace {
int gSavepoints = 0;  // names only need to differ within one connection's transaction
}

TyufSavepoint::TyufSavepoint(TyufDatabase* aDatabase) : database_(aDatabase)
{
    if (!database_ || !database_->Connection().InTransaction())
        return;
    name_ = QStringLiteral("yuf_step_%1").arg(++gSavepoints);
    const bool sqlServer = database_->Connection().Dialect() == SqlDialect::SQLServer;
    database_->Connection().ExecDirect((sqlServer ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) +
                                       name_);
    active_ = true;
}

TyufSavepoint::~TyufSavepoint()
{
    try {
        Rollback();
    } catch (const std::exception& e) {
        db::log(QStringLiteral("TyufSavepoint: rollback failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TyufSavepoint::Release()
{
    if (!active_)
        return;
    active_ = false;
    // SQL Server has no release statement; there the savepoint lasts until the transaction ends.
    if (database_->Connection().Dialect() != SqlDialect::SQLServer)
        database_->Connection().ExecDirect(QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

void TyufSavepoint::Rollback()
{
    if (!active_)
        return;
    active_ = false;
    TyufDatabaseConnection& c = database_->Connection();
    if (c.Dialect() == SqlDialect::SQLServer) {
        c.ExecDirect(QStringLiteral("ROLLBACK TRANSACTION ") + name_);
        return;
    }
    c.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    // ROLLBACK TO leaves the savepoint itself in place, so it is dropped separately.
    c.ExecDirect(QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

} // namespace yuf
