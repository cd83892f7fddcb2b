#pragma once
// OLE DB connection strings ("Provider=...;Data Source=...;...") as they are kept in the ini files
// and typed by people, and how each maps onto a QtSql driver:
//   Access providers ("Microsoft.ACE.OLEDB.12.0", "Microsoft.Jet.OLEDB.*") -> SQLite file (QSQLITE),
//     the "Data Source" being the file;
//   SQL Server providers (SQLNCLI*, SQLOLEDB, MSOLEDBSQL*) -> ODBC (QODBC) with the FreeTDS driver;
//   "PostgreSQL" -> QPSQL.
// A "Data Source" may carry a port as "host,port" (or "host:port" for the PostgreSQL provider).

#include <QList>
#include <QString>
#include <QStringList>

namespace yuf {

enum TADOServerType { adostNone = 0, adostSQLServer = 1, adostMSAccess = 2, adostOLEDB = 3 };

enum TyufDBConnectionState {
    idbcsNone = 0,
    idbcsDisabled = 1,
    idbcsNotInitialized = 2,
    idbcsError = 3,
    idbcsDisconnected = 4,
    idbcsConnected = 5
};

inline constexpr const char* csProvide = "Provider";
inline constexpr const char* csPassword = "Password";
inline constexpr const char* csTrustedSecurity = "Integrated Security";
inline constexpr const char* csTrustedValue = "SSPI";
inline constexpr const char* csPersistSecurityInfo = "Persist Security Info";
inline constexpr const char* csUserName = "User ID";
inline constexpr const char* csInitialCatalog = "Initial Catalog";
inline constexpr const char* csServerName = "Data Source";
inline constexpr const char* csUseEncriptionForData = "Use Encryption for Data";
inline constexpr const char* csAccessProvider = "Microsoft.ACE.OLEDB.12.0";
inline constexpr const char* csPostgreSQLProvider = "PostgreSQL";

// One key=value entry of a connection string, key and value as written (value unquoted).
struct ConnectionStringEntry {
    QString key;
    QString value;
};

// Splits a connection string into its entries: entries are separated by ";"; a value may be
// enclosed in double or single quotes, a doubled quote inside standing for one; "==" inside a
// key stands for "="; blanks around keys and unquoted values are dropped. Malformed entries
// (no "=", text after a closing quote, an unclosed quote) are skipped and described in *error.
//
// This reader differs on purpose from one that looks for key texts inside the string: it reads
// whole entries, so a key matches only a whole key, without regard to letter case; values are
// never cut (no 255-character limit); quotes are honoured and removed from every value. The
// error text never shows any part of a password entry (segments without "=" right behind it are
// taken to belong to it), names at most five faults and cuts keys to 40 characters.
QList<ConnectionStringEntry> ParseConnectionString(const QString& text, QString* error = nullptr);
// The value of the first entry with that key (without regard to case); empty when missing.
QString ConnectionStringValue(const QList<ConnectionStringEntry>& entries, const QString& key,
                              bool* found = nullptr);
// The value as it must be written: quoted (double quotes, inner ones doubled) when it holds ";",
// a quote, white space at either end (any that reading would trim, non-breaking spaces included),
// begins with "=", or when `always` is set.
QString QuoteConnectionStringValue(const QString& value, bool always = false);
// Joins entries with ";", quoting every value that needs it.
QString ComposeConnectionString(const QList<ConnectionStringEntry>& entries);

// Builds a connection string from its parts (entries with empty values are left out).
QString CreateConectionString(const QString& aProvider, const QString& aServerName, const QString& aCatalogName,
                              const QString& aUserName, const QString& aPassword, bool aTrusted);
// Parses the parts out of a connection string; true when provider and server are both present.
bool ExtractConnectionString(const QString& aConnectionString, QString& aProvider, QString& aServerName,
                             QString& aCatalogName, QString& aUserName, QString& aPassword, bool& aTrusted);
// The known providers whose driver is available here, in the known order; the result is the
// index of the last one added (the Access provider when SQLite is available), -1 for none.
int FillProviderNames(QStringList& aSL);
// Every provider the system knows, in order.
const QStringList& KnownProviders();

// The text with every password value replaced by "*****", for logs and messages. It goes through
// the tokenizer of ParseConnectionString, so every entry that reading takes for a password is
// masked whole, whatever its length: quoted, single-quoted, ODBC-braced ("}}" inside) or unclosed
// values, text behind a closing quote, and segments without "=" right behind the entry.
QString MaskConnectionString(const QString& text);
// `text` with every occurrence of `secret` replaced by "*****" (nothing for an empty secret).
QString MaskSecret(const QString& text, const QString& secret);

enum class SqlDialect { SQLite, PostgreSQL, SQLServer };

// Which QtSql driver and settings a connection string leads to.
struct DriverTarget {
    QString qtDriver;      // "QSQLITE", "QPSQL", "QODBC"
    SqlDialect dialect = SqlDialect::SQLite;
    QString databaseName;  // SQLite: the file; QPSQL: the database; QODBC: the ODBC connection string
    QString host;
    int port = -1;
    QString user;
    QString password;
    bool trusted = false;
    QString error;         // why the string cannot be used (empty when it can)
    bool ok() const { return error.isEmpty(); }
};

// Maps the parts of a connection string to a driver; connectTimeout in seconds.
DriverTarget MapConnection(const QString& aProvider, const QString& aServerName, const QString& aCatalogName,
                           const QString& aUserName, const QString& aPassword, bool aTrusted);

// The ODBC driver used for the SQL Server providers ("FreeTDS" unless changed), process-wide.
// A driver whose name holds "PostgreSQL" makes the connection speak PostgreSQL's SQL.
void SetSqlServerOdbcDriver(const QString& driverName);
QString SqlServerOdbcDriver();

bool IsAccessProvider(const QString& provider);
bool IsSqlServerProvider(const QString& provider);
bool IsPostgreSQLProvider(const QString& provider);

} // namespace yuf
