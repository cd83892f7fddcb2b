#pragma once
// One database connection (the system's TyufDatabaseConnection) over a QtSql connection. It is
// set up from a complete OLE DB connection string (given as the server name, see
// GetConnectionString) or part by part, and opens the driver the string maps to
// (ConnectionString.h). A missing SQLite database file is created with the full schema when it
// is opened. Used by one thread at a time: the thread that created it.

#include "shared/db/ConnectionString.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <map>
#include <memory>

class QSqlQuery;

namespace yuf {

class TyufDatabase;

// The result of one executed statement. Prepared statements are kept for reuse, so the result
// is finished (its cursor released) when this object goes.
class TyufStatementResult {
public:
    explicit TyufStatementResult(std::shared_ptr<QSqlQuery> q) : q_(std::move(q)) {}
    TyufStatementResult(TyufStatementResult&&) = default;
    TyufStatementResult& operator=(TyufStatementResult&&) = default;
    ~TyufStatementResult();
    QSqlQuery* operator->() const { return q_.get(); }
    QSqlQuery& operator*() const { return *q_; }

private:
    std::shared_ptr<QSqlQuery> q_;
};

class TyufDatabaseConnection {
public:
    explicit TyufDatabaseConnection(TyufDatabase* owner = nullptr);
    ~TyufDatabaseConnection();
    TyufDatabaseConnection(const TyufDatabaseConnection&) = delete;
    TyufDatabaseConnection& operator=(const TyufDatabaseConnection&) = delete;

    // Opening and closing; Connect raises EyufDatabaseError with the provider's (masked) text.
    void Connect() { SetActive(true); }
    void Disconnect() { SetActive(false); }
    void SetActive(bool value);
    bool Active() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // The connection string in use, built from the parts or parsed into them (see the .cpp).
    QString GetConnectionString();
    // Closes the connection and empties the cached string (the value itself is not kept).
    void SetConnectionString(const QString& value);
    // Direct access to the cached string.
    QString FConnectionString() const { return cache_; }
    void SetFConnectionString(const QString& value) { cache_ = value; }

    QString Provider() const { return provider_; }
    QString ServerName() const { return serverName_; }
    QString DatabaseName() const { return databaseName_; }
    QString UserName() const { return userName_; }
    QString Password() const { return password_; }
    bool Trusted() const { return trusted_; }
    QString SectionName() const { return sectionName_; }
    void SetSectionName(const QString& value) { sectionName_ = value; }
    void SetProvider(const QString& value);
    void SetServerName(const QString& value);
    void SetDatabaseName(const QString& value);
    void SetUserName(const QString& value);
    void SetPassword(const QString& value);
    void SetTrusted(bool value);
    TADOServerType GetServerType();
    void SetServerType(TADOServerType value);
    QString GetCatalogus();

    int ConnectionTimeout() const { return timeoutSeconds_; }
    void SetConnectionTimeout(int seconds) { timeoutSeconds_ = seconds; }

    TyufDBConnectionState ConnectionState() const { return state_; }
    TyufDatabase* Database() const { return owner_; }

    static QString ServerTypeToStr(TADOServerType value);
    // A text that names no server type gives adostNone.
    static TADOServerType StrToServerType(const QString& text);

    // 0 connected; 1 no server name; 2 no database name for SQL Server; 3/4 connect failed.
    int CheckSettings(QString& sError);

    // ---- the QtSql side, for TyufQuery and the key generator ----
    SqlDialect Dialect();
    QSqlDatabase& SqlDatabase() { return db_; }
    // Prepares, binds positional values and executes one statement; raises EyufDatabaseError.
    // `write` counts the statement as a write in WriteStatementCount.
    TyufStatementResult Execute(const QString& sql, const QVariantList& values, bool write);
    // Executes one statement without parameters.
    void ExecDirect(const QString& sql);
    // Every statement run on this connection, and those of them that write.
    std::uint64_t StatementCount() const { return statements_; }
    std::uint64_t WriteStatementCount() const { return writes_; }
    // `text` with this connection's password and every connection-string password masked.
    QString Mask(const QString& text) const;

private:
    void invalidate();
    void setConnectionState(TyufDBConnectionState state);
    void openDriver(const QString& connectionString);
    void closeDriver();

    TyufDatabase* owner_ = nullptr;
    QSqlDatabase db_;
    QString qtName_;
    QString openString_;  // the string the driver was opened with
    QString databaseName_, password_, userName_, serverName_, sectionName_, provider_;
    TADOServerType serverType_ = adostNone;
    bool trusted_ = false;
    TyufDBConnectionState state_ = idbcsNotInitialized;
    QString cache_;
    int timeoutSeconds_ = 15;
    bool inTransaction_ = false;
    SqlDialect dialect_ = SqlDialect::SQLite;
    // Prepared statements by SQL text, reused while the connection stays open.
    std::map<QString, std::shared_ptr<QSqlQuery>> prepared_;
    std::uint64_t statements_ = 0;
    std::uint64_t writes_ = 0;
};

} // namespace yuf
