/*
 * Wraps one database connection, opens it from a connection string, reports its state to a manager
 * callback and hands out integer keys. Initialize opens the connection and then looks for two
 * stored procedures; the resulting flags decide how keys are drawn. GetNextValue and GetNextRange
 * try the procedure first and fall back to the SEQUENCES table when it is absent or fails. Drawing
 * a key or creating the schema connects on demand if the connection is not active.
 */
#include "shared/db/Database.h"

#include "shared/db/DatabaseError.h"
#include "shared/db/DbLog.h"
#include "shared/db/Query.h"
#include "shared/db/Schema.h"

#include <QSqlQuery>

namespace yuf {

IyufDatabaseManager* gDatabaseManager = nullptr;

TyufDatabase::TyufDatabase(IyufDatabaseManager* aCallback, const QString& aDBName,
                           TyufDatabaseConnectionType aDBConnectionType)
    : callback_(aCallback),
      connection_(std::make_unique<TyufDatabaseConnection>(this)),
      dbName_(aDBName),
      dbConnectionType_(aDBConnectionType)
{
}

// The callback is cleared before the connection is destroyed, so a state change raised while
// closing is not passed to a manager that may itself be shutting down.
TyufDatabase::~TyufDatabase()
{
    callback_ = nullptr;
    connection_.reset();
}

// The error text returned by the full overload is dropped here, but connectionError_ keeps the
// same text.
bool TyufDatabase::Initialize(const QString& aConnectionString)
{
    QString error;
    return Initialize(aConnectionString, false, false, error, nullptr, true);
}

bool TyufDatabase::Initialize(const QString& aConnectionString, bool aOpenDelayed, bool /*aDontShowMessages*/,
                              QString& anErrorMsg, IjepProgress* /*lProgress*/, bool /*aDoUpdateDB*/)
{
    // Results of an earlier call are cleared first, so the result set and error describe this
    // attempt only.
    connectionString_ = aConnectionString;
    connectResult_.clear();
    connectionError_.clear();
    if (aConnectionString.trimmed().isEmpty()) {
        connectResult_.add(dbinitError);
        connectionError_ = QStringLiteral("No database connection string");
        anErrorMsg = connectionError_;
        return false;
    }
    connection_->SetServerType(adostOLEDB);
    connection_->SetProvider(QString());
    // The whole connection string is handed over as the server name, with the provider left empty.
    connection_->SetServerName(aConnectionString);
    if (connection_->Active()) {
        connectResult_.add(dbinitConneted);
    } else {
        connectResult_.add(dbinitChangedDB);
        // With aOpenDelayed no attempt is made and the call still returns true, so true does not
        // prove that a connection is open; Connected tells that.
        if (!aOpenDelayed) {
            try {
                connection_->Connect();
            } catch (const std::exception& e) {
                // The driver's message goes through Mask before it is stored, returned or logged,
                // since such texts can repeat parts of the connection string.
                connectionError_ = connection_->Mask(QString::fromUtf8(e.what()));
                anErrorMsg = connectionError_;
                connectResult_.add(dbinitError);
                db::log(QStringLiteral("TyufDatabase.Initialize: %1: cannot connect to \"%2\": %3")
                            .arg(dbName_, MaskConnectionString(aConnectionString), connectionError_));
                return false;
            }
        }
        if (connection_->Active())
            connectResult_.add(dbinitConneted);
    }
    procNextValue_ = lookUpProcedure("sp_NextValue");
    procNextRange_ = lookUpProcedure("sp_NEXTRANGE");
    return true;
}

// Answers false for an inactive connection and when the query fails, so a failed lookup does not
// make Initialize fail; keys then come from the SEQUENCES table.
bool TyufDatabase::lookUpProcedure(const QString& name)
{
    if (!connection_->Active())
        return false;
    try {
        switch (connection_->Dialect()) {
        case SqlDialect::SQLite:
            // SQLite has no stored procedures, so there is nothing to query.
            return false;
        case SqlDialect::PostgreSQL: {
            // PostgreSQL folds unquoted names to lower case, hence toLower: sp_NEXTRANGE is stored
            // as sp_nextrange. The search is limited to schemas on the current search path, where
            // the unqualified call will look too.
            auto q = connection_->Execute(
                QStringLiteral("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                               "WHERE p.proname = ? AND n.nspname = ANY (current_schemas(false))"),
                {name.toLower()}, false);
            return q->next() && q->value(0).toInt() > 0;
        }
        case SqlDialect::SQLServer: {
            // OBJECT_ID gives NULL when no stored procedure of that name exists, so the test is
            // for null and not for a missing row.
            auto q = connection_->Execute(QStringLiteral("SELECT OBJECT_ID(?, 'P')"), {name}, false);
            return q->next() && !q->value(0).isNull();
        }
        }
    } catch (const EyufDatabaseError& e) {
        db::log(QStringLiteral("TyufDatabase.Initialize: %1: %2").arg(name, e.message()));
    }
    return false;
}

int TyufDatabase::GetNextValue(const QString& aSequence)
{
    if (!connection_->Active())
        connection_->Connect();
    if (procNextValue_) {
        try {
            const bool pg = connection_->Dialect() == SqlDialect::PostgreSQL;
            // PostgreSQL calls a function, while on SQL Server the key is the procedure's return
            // code, caught in @r and selected as a row. NOCOUNT suppresses row-count results that
            // could come ahead of that SELECT.
            auto q = connection_->Execute(
                pg ? QStringLiteral("SELECT sp_NextValue(?)")
                   : QStringLiteral("SET NOCOUNT ON; DECLARE @r INT; EXEC @r = sp_NextValue ?; SELECT @r"),
                {aSequence}, true);
            if (q->next() && !q->value(0).isNull())
                return q->value(0).toInt();
            // Thrown to reach the handler just below, so a missing or null value is logged and
            // takes the same fallback as a failed call.
            throw EyufDatabaseError(QStringLiteral("sp_NextValue returned no value"));
        } catch (const EyufDatabaseError& e) {
            db::log(QStringLiteral("TyufDatabase.GetNextValue: %1: %2").arg(aSequence, e.message()));
        }
    }
    return drawFromTable(aSequence, 1);
}

// Returns the first value of the range; the caller owns that value and the ones following it,
// aNumberOfValues in total.
int TyufDatabase::GetNextRange(const QString& aSequence, int aNumberOfValues)
{
    if (!connection_->Active())
        connection_->Connect();
    if (procNextRange_) {
        try {
            const bool pg = connection_->Dialect() == SqlDialect::PostgreSQL;
            auto q = connection_->Execute(
                pg ? QStringLiteral("SELECT sp_NEXTRANGE(?, ?)")
                   : QStringLiteral("SET NOCOUNT ON; DECLARE @r INT; EXEC @r = sp_NEXTRANGE ?, ?; SELECT @r"),
                {aSequence, aNumberOfValues}, true);
            if (q->next() && !q->value(0).isNull())
                return q->value(0).toInt();
            throw EyufDatabaseError(QStringLiteral("sp_NEXTRANGE returned no value"));
        } catch (const EyufDatabaseError& e) {
            db::log(QStringLiteral("TyufDatabase.GetNextRange: %1: %2").arg(aSequence, e.message()));
        }
    }
    return drawFromTable(aSequence, aNumberOfValues);
}

// One atomic statement per draw: the sequence row is created or advanced and the new last value
// returned, so two connections never receive the same key.
int TyufDatabase::drawFromTable(const QString& aSequence, int count)
{
    // A count below 1 is treated as 1, so a draw always moves the sequence forward.
    const int n = count < 1 ? 1 : count;
    if (connection_->Dialect() != SqlDialect::SQLServer) {
        auto q = connection_->Execute(
            QStringLiteral("INSERT INTO SEQUENCES (SQ_TABLE, SQ_VALUE) VALUES (?, ?) "
                           "ON CONFLICT (SQ_TABLE) DO UPDATE SET SQ_VALUE = SEQUENCES.SQ_VALUE + excluded.SQ_VALUE "
                           "RETURNING SQ_VALUE"),
            {aSequence, n}, true);
        if (!q->next())
            throw EyufDatabaseError(QStringLiteral("No key drawn for sequence %1").arg(aSequence));
        // SQ_VALUE holds the last value given out. With 10 stored and n = 5 the row becomes 15 and
        // the result is 15 - 5 + 1 = 11, for keys 11 to 15. A new row starts at n, so its first
        // key is 1.
        return q->value(0).toInt() - n + 1;
    }
    // Two rounds cover the race on a new sequence: the first update finds no row, the insert fails
    // because another connection was quicker, and the second update advances that row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto q = connection_->Execute(
            QStringLiteral("UPDATE SEQUENCES SET SQ_VALUE = SQ_VALUE + ? OUTPUT inserted.SQ_VALUE WHERE SQ_TABLE = ?"),
            {n, aSequence}, true);
        if (q->next())
            return q->value(0).toInt() - n + 1;
        try {
            connection_->Execute(QStringLiteral("INSERT INTO SEQUENCES (SQ_TABLE, SQ_VALUE) VALUES (?, ?)"),
                                 {aSequence, n}, true);
            // The inserted row already records n as the last value, so this range is 1 to n.
            return 1;
        } catch (const EyufDatabaseError&) {
            // created by another connection meanwhile: advance it
        }
    }
    throw EyufDatabaseError(QStringLiteral("No key drawn for sequence %1").arg(aSequence));
}

// Only a record in insert state draws a new key; otherwise the key it already has is returned and
// the sequence stays untouched.
int TyufDatabase::GetPrimaryKey(TyufQuery& aQuery, const QString& aField, const QString& aSequence)
{
    if (aQuery.State() == TyufDataSetState::dsInsert)
        aQuery.SetFieldAsIntegerReq(aField, GetNextValue(aSequence));
    return aQuery.GetFieldAsInteger(aField);
}

void TyufDatabase::StartTransaction() { connection_->StartTransaction(); }
void TyufDatabase::Commit() { connection_->Commit(); }
void TyufDatabase::Rollback() { connection_->Rollback(); }

bool TyufDatabase::Connected() const { return connection_->Active(); }

// Decided by the text given to Initialize, with exact letter case, not by the dialect of the open
// connection.
bool TyufDatabase::IsAccessDB() const { return connectionString_.contains("Microsoft.ACE.OLEDB.12"); }

// A new manager is told the present state at once, as it would otherwise learn it only at the next
// change. Passing nullptr stops the notifications.
void TyufDatabase::SetCallback(IyufDatabaseManager* value)
{
    callback_ = value;
    if (callback_)
        callback_->DatabaseConnectionStateChanged(dbName_, connection_->ConnectionState());
}

void TyufDatabase::OnConnectionStateChanged(TyufDBConnectionState aState)
{
    // Set on the first connect and not reset here on a disconnect, so it records that a connection
    // was once made.
    if (aState == idbcsConnected)
        didConnect_ = true;
    if (callback_)
        callback_->DatabaseConnectionStateChanged(dbName_, aState);
}

void TyufDatabase::LogMessage(int EventID, int MessageID, const QString& sMessage)
{
    if (callback_)
        callback_->DatabaseLogMessage(dbName_, EventID, MessageID, connection_->Mask(sMessage));
}

void TyufDatabase::CreateSchema()
{
    if (!connection_->Active())
        connection_->Connect();
    db::ApplySchema(*connection_);
    // Looked up again because applying the schema may have added the procedures since Initialize
    // ran.
    procNextValue_ = lookUpProcedure("sp_NextValue");
    procNextRange_ = lookUpProcedure("sp_NEXTRANGE");
}

} // namespace yuf
