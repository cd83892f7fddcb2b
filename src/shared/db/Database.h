#pragma once
// One database (the system's TyufDatabase): owns its connection, is initialised from one
// connection string, reports its connection state, hands out new keys from named sequences and
// runs transactions. Every thread that works with the database creates its own TyufDatabase.
//
//   TyufDatabase db(nullptr, "ServerConfig");
//   QString error;
//   if (!db.Initialize("Provider=PostgreSQL;Data Source=dbhost,5432;Initial Catalog=yuf;"
//                      "User ID=yuf;Password=\"secret\"", false, true, error, nullptr, true))
//       ... error (password masked) ...
//   int key = db.GetNextValue("ATHLETES");

#include "shared/db/DatabaseConnection.h"

#include <QString>

#include <memory>

namespace yuf {

class IjepProgress;  // progress reporting; accepted by Initialize, not used there
class TyufQuery;
class TyufDatabase;

enum TyufDatabaseConnectionType { dbctDefault = 0, dbctClient = 1, dbctServer = 2 };

enum TyufDBInitResult {
    dbinitError = 0,
    dbinitConneted = 1,
    dbinitConnectionStringCreated = 2,
    dbinitChangedDB = 3,
    dbinitDBNewer = 4,
    dbinitDBOlder = 5
};

// A set of TyufDBInitResult, one bit each (bit 1 << value).
class TSetOfyufDBInitResult {
public:
    void clear() { bits_ = 0; }
    void add(TyufDBInitResult r) { bits_ |= 1u << unsigned(r); }
    bool has(TyufDBInitResult r) const { return (bits_ & (1u << unsigned(r))) != 0; }
    unsigned bits() const { return bits_; }
    bool operator==(const TSetOfyufDBInitResult&) const = default;

private:
    unsigned bits_ = 0;
};

// The database service of the program (implemented by the main window).
class IyufDatabaseManager {
public:
    virtual ~IyufDatabaseManager() = default;
    virtual TyufDatabase* Database(TyufDatabaseConnectionType aDBConnectionType) = 0;
    virtual void DatabaseLogMessage(const QString& aDBName, int aEventID, int aMessageID, const QString& aMessage) = 0;
    virtual void DatabaseConnectionStateChanged(const QString& aDBName, TyufDBConnectionState aState) = 0;
};

// Set by the main window when it is created; non-owning.
extern IyufDatabaseManager* gDatabaseManager;

class TyufDatabase {
public:
    // aCallback: optional, non-owning.
    TyufDatabase(IyufDatabaseManager* aCallback, const QString& aDBName,
                 TyufDatabaseConnectionType aDBConnectionType = dbctDefault);
    ~TyufDatabase();
    TyufDatabase(const TyufDatabase&) = delete;
    TyufDatabase& operator=(const TyufDatabase&) = delete;

    // Keeps the string and connects (unless aOpenDelayed). False when the string is empty or the
    // connect failed; anErrorMsg and ConnectionError() then say why (passwords masked).
    bool Initialize(const QString& aConnectionString, bool aOpenDelayed, bool aDontShowMessages, QString& anErrorMsg,
                    IjepProgress* lProgress, bool aDoUpdateDB);
    bool Initialize(const QString& aConnectionString);

    // Keys: the next value of a sequence (a new sequence starts at 1), and the first of a range of
    // aNumberOfValues keys (at least one). Drawing is atomic across connections and processes.
    int GetNextValue(const QString& aSequence);
    int GetNextRange(const QString& aSequence, int aNumberOfValues);
    // In insert state the field receives the next value of aSequence; the field's value is returned.
    int GetPrimaryKey(TyufQuery& aQuery, const QString& aField, const QString& aSequence);

    void StartTransaction();
    void Commit();
    void Rollback();

    bool Connected() const;
    bool IsAccessDB() const;
    TyufDatabaseConnection& Connection() { return *connection_; }
    QString ConnectionString() const { return connectionString_; }
    TSetOfyufDBInitResult ConnectResult() const { return connectResult_; }
    QString ConnectionError() const { return connectionError_; }
    int ConnectionTimeout() const { return connection_->ConnectionTimeout(); }
    void SetConnectionTimeout(int seconds) { connection_->SetConnectionTimeout(seconds); }
    QString Catalogus() { return connection_->GetCatalogus(); }
    QString DBName() const { return dbName_; }
    TyufDatabaseConnectionType DBConnectionType() const { return dbConnectionType_; }
    // Whether the key procedures sp_NextValue / sp_NEXTRANGE are in use.
    bool HasNextValueProcedure() const { return procNextValue_; }
    bool HasNextRangeProcedure() const { return procNextRange_; }

    IyufDatabaseManager* Callback() const { return callback_; }
    void SetCallback(IyufDatabaseManager* value);
    void OnConnectionStateChanged(TyufDBConnectionState aState);
    void LogMessage(int EventID, int MessageID, const QString& sMessage);

    // Runs the schema script of the database's dialect (CREATE ... IF NOT EXISTS); raises.
    void CreateSchema();

private:
    bool lookUpProcedure(const QString& name);
    int drawFromTable(const QString& aSequence, int count);

    IyufDatabaseManager* callback_ = nullptr;
    std::unique_ptr<TyufDatabaseConnection> connection_;
    bool procNextValue_ = false;
    bool procNextRange_ = false;
    QString connectionError_;
    bool didConnect_ = false;
    TSetOfyufDBInitResult connectResult_;
    QString connectionString_;
    QString dbName_;
    TyufDatabaseConnectionType dbConnectionType_;
};

} // namespace yuf
