/*
 * Opens, closes and drives one QtSql connection from either a whole connection string or its
 * separate parts. A changed part closes the driver and empties the cached string; connecting then
 * rebuilds the string, maps the parts to a Qt driver and opens it. Statements go through Execute,
 * which reuses prepared queries by their SQL text and turns driver errors into EyufDatabaseError
 * with masked text. State changes are passed on to the owning TyufDatabase, if there is one.
 * Prepared queries belong to the open driver, so they are dropped before it is closed or replaced.
 */
#include "shared/db/DatabaseConnection.h"

#include "shared/db/Database.h"
#include "shared/db/DatabaseError.h"
#include "shared/db/DbLog.h"
#include "shared/db/Schema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace yuf {

namespace {

// QtSql connection names are global to the process, so they are numbered; atomic because each
// thread makes its own connections.
QAtomicInteger<quint64> connectionCounter;

// The explicit length keeps the zero byte that ends the 16-byte header. Built from the literal
// alone the array would hold 15 bytes and never equal the 16 bytes read from a file.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

// Creates a missing (or empty) SQLite database file with the full schema. The file is written
// under a temporary name in the same folder and renamed into place, so nobody ever opens a
// half-created database; when another program created it meanwhile, its file is kept. A new
// file is its owner's only (0600; SQLite gives its journals the same rights).
void createSqliteFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw EyufDatabaseError(QStringLiteral("The folder of the database file \"%1\" does not exist").arg(path));
    // A fresh UUID gives two creators of the same path a temporary file each.
    const QString tmp = info.absoluteFilePath() + ".new-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString name = "yufdb-create-" + QString::number(++connectionCounter);
    QString error;
    {
        // Handle and query live in this inner block because removeDatabase below must run when
        // neither is left; otherwise Qt reports the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(tmp);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // After a failing statement the transaction is left uncommitted and the temporary file
            // is deleted further down.
            db.transaction();
            for (const QString& stmt :
                 db::SplitSqlStatements(QString::fromUtf8(db::embeddedSchemaText(SqlDialect::SQLite)))) {
                if (!q.exec(stmt)) {
                    error = q.lastError().text();
                    break;
                }
            }
            if (error.isEmpty())
                db.commit();
            // Drops the last statement so that none is still open when the database is closed.
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (error.isEmpty() && !QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        error = QStringLiteral("its access rights cannot be set");
    // QFile::rename does not overwrite, so an empty file has to be out of the way first.
    if (error.isEmpty() && QFile::exists(path) && QFileInfo(path).size() == 0)
        QFile::remove(path);  // an empty file counts as missing
    if (!error.isEmpty() || !QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        if (!error.isEmpty())
            throw EyufDatabaseError(QStringLiteral("Cannot create the database file \"%1\": %2").arg(path, error));
        // Here the error text is empty and only the rename failed, which is fatal only when
        // nothing stands at the path now.
        if (!QFile::exists(path))
            throw EyufDatabaseError(QStringLiteral("Cannot create the database file \"%1\"").arg(path));
    }
    db::log(QStringLiteral("TyufDatabaseConnection.Connect: created the database file \"%1\"").arg(path));
}

// Returns with a usable file at the path or throws. SQLite would take a zero-length file as a
// database without tables, so size 0 is sent the same way as a missing file.
void prepareSqliteFile(const QString& path)
{
    QFile f(path);
    if (!f.exists() || f.size() == 0) {
        createSqliteFile(path);
        return;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw EyufDatabaseError(QStringLiteral("Cannot read the database file \"%1\": %2").arg(path, f.errorString()));
    if (f.read(16) != kSqliteMagic)
        throw EyufDatabaseError(QStringLiteral("\"%1\" is not an SQLite database file").arg(path));
}

} // namespace

namespace db {
void EnsureSqliteDatabaseFile(const QString& path) { prepareSqliteFile(path); }
} // namespace db

// Only the name is fixed here, for example yufdb-7 when the counter goes from 6 to 7; the driver
// is registered on the first open.
TyufDatabaseConnection::TyufDatabaseConnection(TyufDatabase* owner)
    : owner_(owner), qtName_("yufdb-" + QString::number(++connectionCounter))
{
}

TyufDatabaseConnection::~TyufDatabaseConnection()
{
    // Only a connection that registered a driver asks QtSql's registry: one that never opened
    // (the configuration's, a program-wide object) may go at exit, after that registry.
    const bool registered = db_.isValid();
    closeDriver();
    // removeDatabase wants the last handle gone, so db_ becomes an invalid one first.
    db_ = QSqlDatabase();
    if (registered && QSqlDatabase::contains(qtName_))
        QSqlDatabase::removeDatabase(qtName_);
}

bool TyufDatabaseConnection::Active() const { return db_.isValid() && db_.isOpen(); }

void TyufDatabaseConnection::SetActive(bool value)
{
    if (!value) {
        // The driver may already count a connection that the server dropped as closed; its
        // prepared statements are released all the same.
        const bool wasActive = Active();
        closeDriver();
        if (wasActive)
            setConnectionState(idbcsDisconnected);
        return;
    }
    // Must come before openDriver: it may split a whole string held in serverName_ into the parts,
    // and openDriver maps the parts, not the string.
    const QString cs = GetConnectionString();
    if (Active() && openString_ != cs) {
        closeDriver();
        setConnectionState(idbcsDisconnected);
    }
    if (Active())
        return;
    openDriver(cs);
    setConnectionState(idbcsConnected);
}

// Throws when the mapping, the driver, the SQLite file or the login fails. dialect_ and
// openString_ are set only after a successful open, and SetActive reports the connected state only
// once this returns.
void TyufDatabaseConnection::openDriver(const QString& connectionString)
{
    const DriverTarget t = MapConnection(provider_, serverName_, databaseName_, userName_, password_, trusted_);
    if (!t.ok())
        throw EyufDatabaseError(Mask(t.error));
    if (!QSqlDatabase::isDriverAvailable(t.qtDriver))
        throw EyufDatabaseError(QStringLiteral("The database driver %1 is not available").arg(t.qtDriver));
    // Has to precede db_.open(), which would create a missing file without any tables.
    if (t.dialect == SqlDialect::SQLite)
        prepareSqliteFile(t.databaseName);
    prepared_.clear();
    if (db_.isValid() && db_.driverName() != t.qtDriver) {
        // A registered name is tied to one driver, so a change of driver removes the old entry,
        // again after letting go of the handle.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName_);
    }
    if (!db_.isValid())
        db_ = QSqlDatabase::addDatabase(t.qtDriver, qtName_);
    db_.setDatabaseName(t.databaseName);
    db_.setHostName(t.host);
    db_.setPort(t.port);
    // ODBC gets neither user nor password through these fields; with the other drivers a trusted
    // login leaves out the password only.
    db_.setUserName(t.qtDriver == "QODBC" ? QString() : t.user);
    db_.setPassword(t.qtDriver == "QODBC" || t.trusted ? QString() : t.password);
    // Zero or less falls back to 15 seconds. SQLite has no login, so there the value is the wait
    // on a locked database in milliseconds, 15 giving 15000; the other drivers take seconds.
    const int timeout = timeoutSeconds_ > 0 ? timeoutSeconds_ : 15;
    if (t.qtDriver == "QSQLITE")
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeout * 1000));
    else if (t.qtDriver == "QPSQL")
        db_.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(timeout));
    else
        db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeout));
    if (!db_.open()) {
        const QString err = Mask(db_.lastError().text());
        throw EyufDatabaseError(err.isEmpty() ? QStringLiteral("Cannot open the database") : err);
    }
    dialect_ = t.dialect;
    openString_ = connectionString;
    // Keeps out PostgreSQL notices below warning level, such as those for tables that already
    // exist. The result is not checked, as the connection works without this setting.
    if (dialect_ == SqlDialect::PostgreSQL) {
        QSqlQuery quiet(db_);
        quiet.exec(QStringLiteral("SET client_min_messages = warning"));
    }
    inTransaction_ = false;
}

// Reports no state change; the callers that need one do so themselves. A second call has no
// further effect.
void TyufDatabaseConnection::closeDriver()
{
    prepared_.clear();
    if (db_.isValid() && db_.isOpen())
        db_.close();
    openString_.clear();
    inTransaction_ = false;
}

void TyufDatabaseConnection::StartTransaction()
{
    if (!Active())
        Connect();
    ++statements_;
    if (!db_.transaction()) {
        // A begin that fails may mean a lost connection, so it is closed and the next use opens a
        // new one. The error text is read first, while the driver still holds it.
        const QString err = Mask(db_.lastError().text());
        SetActive(false);
        throw EyufDatabaseError(err);
    }
    inTransaction_ = true;
}

// The transaction flag falls even when the commit fails, and Rollback does the same; from then on
// TyufQuery::Open may reconnect again after an error.
void TyufDatabaseConnection::Commit()
{
    ++statements_;
    const bool ok = db_.commit();
    inTransaction_ = false;
    if (!ok)
        throw EyufDatabaseError(Mask(db_.lastError().text()));
}

void TyufDatabaseConnection::Rollback()
{
    ++statements_;
    const bool ok = db_.rollback();
    inTransaction_ = false;
    if (!ok)
        throw EyufDatabaseError(Mask(db_.lastError().text()));
}

// Works in two directions: parts are joined into a string, or a lone server name is split into
// parts. The second way overwrites serverName_ and the other fields, so code that reads the parts
// calls this first.
QString TyufDatabaseConnection::GetConnectionString()
{
    if (cache_.isEmpty()) {
        if (!provider_.isEmpty() || serverName_.isEmpty()) {
            cache_ = CreateConectionString(provider_, serverName_, databaseName_, userName_, password_, trusted_);
        } else {
            // No provider but a server name: the server name is a complete connection string.
            cache_ = serverName_;
            ExtractConnectionString(cache_, provider_, serverName_, databaseName_, userName_, password_, trusted_);
        }
    }
    return cache_;
}

// The setters of the parts end here, but only for a value that differs; setting an equal one
// leaves the connection open.
void TyufDatabaseConnection::invalidate()
{
    if (Active()) {
        closeDriver();
        setConnectionState(idbcsDisconnected);
    }
    cache_.clear();
}

void TyufDatabaseConnection::SetConnectionString(const QString&) { invalidate(); }

void TyufDatabaseConnection::SetProvider(const QString& value)
{
    if (value != provider_) {
        provider_ = value;
        invalidate();
    }
}

void TyufDatabaseConnection::SetServerName(const QString& value)
{
    // The name is kept as typed: host names are resolved by the driver at connect time.
    if (value != serverName_) {
        serverName_ = value;
        invalidate();
    }
}

void TyufDatabaseConnection::SetDatabaseName(const QString& value)
{
    if (value != databaseName_) {
        databaseName_ = value;
        invalidate();
    }
}

void TyufDatabaseConnection::SetUserName(const QString& value)
{
    if (value != userName_) {
        userName_ = value;
        invalidate();
    }
}

void TyufDatabaseConnection::SetPassword(const QString& value)
{
    if (value != password_) {
        password_ = value;
        invalidate();
    }
}

void TyufDatabaseConnection::SetTrusted(bool value)
{
    if (value != trusted_) {
        trusted_ = value;
        invalidate();
    }
}

// For SQL Server and Access the provider follows the type; the other types leave it alone. The
// field is set directly, so invalidate runs once.
void TyufDatabaseConnection::SetServerType(TADOServerType value)
{
    if (value == serverType_)
        return;
    serverType_ = value;
    if (value == adostSQLServer)
        provider_ = "SQLOLEDB";
    else if (value == adostMSAccess)
        provider_ = csAccessProvider;
    invalidate();
}

// adostOLEDB is settled on the first call: the Access provider gives adostMSAccess, any other
// adostSQLServer. The answer is stored, so later calls do not look at the provider again.
TADOServerType TyufDatabaseConnection::GetServerType()
{
    if (serverType_ == adostOLEDB) {
        if (provider_.isEmpty())
            GetConnectionString();  // a whole string given as server name: parse its parts first
        serverType_ = provider_ == QLatin1String(csAccessProvider) ? adostMSAccess : adostSQLServer;
    }
    return serverType_;
}

// Reads the cached string without building it, so the result is empty until something has filled
// the cache. Server dbhost and catalogue yuf give dbhost:yuf.
QString TyufDatabaseConnection::GetCatalogus()
{
    if (cache_.isEmpty())
        return {};
    QString p, s, c, u, pw;
    bool t = false;
    ExtractConnectionString(cache_, p, s, c, u, pw, t);
    return c.isEmpty() ? s : s + ":" + c;
}

QString TyufDatabaseConnection::ServerTypeToStr(TADOServerType value)
{
    switch (value) {
    case adostNone: return "None";
    case adostSQLServer: return "SQLServer";
    case adostMSAccess: return "MSAccess";
    case adostOLEDB: return "OLEDB";
    }
    return "None";
}

TADOServerType TyufDatabaseConnection::StrToServerType(const QString& text)
{
    for (TADOServerType t : {adostNone, adostSQLServer, adostMSAccess, adostOLEDB})
        if (text.compare(ServerTypeToStr(t), Qt::CaseInsensitive) == 0)
            return t;
    return adostNone;
}

// On success the connection stays open. The database name is demanded only if serverType_ already
// says SQL Server; the field is read as it stands, without the lookup in GetServerType.
int TyufDatabaseConnection::CheckSettings(QString& sError)
{
    sError.clear();
    if (serverName_.isEmpty()) {
        sError = "Servername is not specified. Check section '" + sectionName_ + "' key 'SERVERNAME'";
        return 1;
    }
    if (databaseName_.isEmpty() && serverType_ == adostSQLServer) {
        sError = "Databasename is not specified. Check section '" + sectionName_ + "' key 'DATABASENAME'";
        return 2;
    }
    // Built before connecting, because Connect may split a whole string in serverName_ and the
    // message should show the setting as given.
    const QString where = "[\\\\" + Mask(serverName_) + "\\" + databaseName_ + "]";
    try {
        Connect();
    } catch (const std::exception& e) {
        sError = "Could not connect to database " + where + ", " + Mask(QString::fromStdString(e.what()));
        return 4;
    }
    if (!Active()) {
        sError = "Could not connect to database " + where + ", reason unknown";
        return 3;
    }
    return 0;
}

// An open connection answers with the dialect it was opened with; a closed one works it out from
// the parts, so SQL can be prepared for the database without connecting.
SqlDialect TyufDatabaseConnection::Dialect()
{
    if (Active())
        return dialect_;
    GetConnectionString();
    const DriverTarget t = MapConnection(provider_, serverName_, databaseName_, userName_, password_, trusted_);
    return t.dialect;
}

// A moved-from result holds no query, hence the test. finish releases the cursor but keeps the
// statement prepared for the cache.
TyufStatementResult::~TyufStatementResult()
{
    if (q_)
        q_->finish();
}

// Statements without values run directly and are not kept. A cached query is shared, so running
// the same text again ends an earlier result of it that is still being read.
TyufStatementResult TyufDatabaseConnection::Execute(const QString& sql, const QVariantList& values, bool write)
{
    std::shared_ptr<QSqlQuery> q;
    bool ok;
    if (values.isEmpty()) {
        q = std::make_shared<QSqlQuery>(db_);
        q->setForwardOnly(true);
        ok = q->exec(sql);
    } else {
        auto it = prepared_.find(sql);
        if (it != prepared_.end()) {
            q = it->second;
            ok = true;
        } else {
            q = std::make_shared<QSqlQuery>(db_);
            q->setForwardOnly(true);
            ok = q->prepare(sql);
            if (ok) {
                // The 65th different text empties the whole cache. A query still held by a result
                // lives on through its shared_ptr.
                if (prepared_.size() >= 64)
                    prepared_.clear();
                prepared_.emplace(sql, q);
            }
        }
        if (ok) {
            q->finish();
            for (int i = 0; i < int(values.size()); ++i)
                q->bindValue(i, values[i]);
            ok = q->exec();
            if (!ok)
                prepared_.erase(sql);  // prepared again next time (the server may have lost it)
        }
    }
    // Failed statements are counted too.
    ++statements_;
    if (write)
        ++writes_;
    if (!ok) {
        QString err = Mask(q->lastError().text());
        if (err.trimmed().isEmpty())
            err = QStringLiteral("The statement failed");
        q->finish();
        throw EyufDatabaseError(err);
    }
    return TyufStatementResult(q);
}

void TyufDatabaseConnection::ExecDirect(const QString& sql) { Execute(sql, {}, true); }

QString TyufDatabaseConnection::Mask(const QString& text) const
{
    return MaskConnectionString(MaskSecret(text, password_));
}

// The state is stored before the owner is told, so a handler that asks ConnectionState sees the
// new one.
void TyufDatabaseConnection::setConnectionState(TyufDBConnectionState state)
{
    state_ = state;
    if (owner_)
        owner_->OnConnectionStateChanged(state);
}

} // namespace yuf
