#include "shared/db/ConnectionString.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>

namespace yuf {

namespace {

bool isBlank(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isPasswordKey(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare("Password", Qt::CaseInsensitive) == 0 || k.compare("Pwd", Qt::CaseInsensitive) == 0;
}

QMutex& odbcMutex()
{
    static QMutex m;
    return m;
}
QString& odbcDriverRef()
{
    static QString d = QStringLiteral("FreeTDS");
    return d;
}

// Splits "host,port" / "host:port" into host and port; port -1 when none.
void splitHostPort(const QString& server, bool allowColon, QString& host, int& port)
{
    host = server.trimmed();
    port = -1;
    int sep = host.lastIndexOf(',');
    if (sep < 0 && allowColon && !host.startsWith('[') && host.count(':') == 1)
        sep = host.indexOf(':');
    if (sep >= 0) {
        bool ok = false;
        const int p = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(sep).trimmed();
        }
    }
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
}

// An ODBC attribute value: braced when it holds characters that end or open a value.
QString odbcValue(const QString& v, bool always = false)
{
    if (!always && !v.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))))
        return v;
    QString out = v;
    out.replace("}", "}}");
    return "{" + out + "}";
}

} // namespace

QList<ConnectionStringEntry> ParseConnectionString(const QString& text, QString* error)
{
    QList<ConnectionStringEntry> out;
    QStringList problems;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && (isBlank(text[i]) || text[i] == ';'))
            ++i;
        if (i >= n)
            break;
        // Key: up to the first single "="; "==" is a literal "=".
        QString key;
        bool haveEq = false;
        while (i < n) {
            const QChar c = text[i];
            if (c == '=') {
                if (i + 1 < n && text[i + 1] == '=') {
                    key += '=';
                    i += 2;
                    continue;
                }
                haveEq = true;
                ++i;
                break;
            }
            if (c == ';')
                break;
            key += c;
            ++i;
        }
        key = key.trimmed();
        if (!haveEq) {
            problems << QStringLiteral("entry without \"=\": \"%1\"").arg(isPasswordKey(key) ? "*****" : key);
            continue;
        }
        while (i < n && isBlank(text[i]))
            ++i;
        QString value;
        bool bad = false;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const QChar q = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && isBlank(text[i]))
                ++i;
            if (!closed) {
                problems << QStringLiteral("unclosed quote in the value of \"%1\"").arg(key);
                bad = true;
            } else if (i < n && text[i] != ';') {
                problems << QStringLiteral("text after the quoted value of \"%1\"").arg(key);
                bad = true;
                while (i < n && text[i] != ';')
                    ++i;
            }
        } else {
            while (i < n && text[i] != ';')
                value += text[i++];
            value = value.trimmed();
        }
        if (!bad && !key.isEmpty())
            out.append({key, value});
        else if (!bad)
            problems << QStringLiteral("entry without a key");
    }
    if (error)
        *error = problems.join("; ");
    return out;
}

QString ConnectionStringValue(const QList<ConnectionStringEntry>& entries, const QString& key, bool* found)
{
    for (const auto& e : entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return e.value;
        }
    }
    if (found)
        *found = false;
    return {};
}

QString QuoteConnectionStringValue(const QString& value, bool always)
{
    const bool needs = always || value.contains(';') || value.contains('"') || value.contains('\'') ||
                       value.startsWith('=') ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    QString v = value;
    v.replace("\"", "\"\"");
    return "\"" + v + "\"";
}

QString ComposeConnectionString(const QList<ConnectionStringEntry>& entries)
{
    QStringList parts;
    for (const auto& e : entries) {
        QString key = e.key;
        key.replace("=", "==");
        parts << key + "=" + QuoteConnectionStringValue(e.value, isPasswordKey(e.key));
    }
    return parts.join(';');
}

QString CreateConectionString(const QString& aProvider, const QString& aServerName, const QString& aCatalogName,
                              const QString& aUserName, const QString& aPassword, bool aTrusted)
{
    QList<ConnectionStringEntry> entries;
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            entries.append({QString::fromLatin1(key), value});
    };
    add(csProvide, aProvider);
    if (aProvider.contains("MSOLEDBSQL19"))
        add(csUseEncriptionForData, "Optional");
    if (!aUserName.isEmpty()) {
        if (!aPassword.isEmpty()) {
            add(csPassword, aPassword);
            add(csPersistSecurityInfo, "True");
        } else {
            add(csPersistSecurityInfo, "False");
        }
        add(csUserName, aUserName);
        add(csInitialCatalog, aCatalogName);
    } else if (aTrusted) {
        add(csTrustedSecurity, csTrustedValue);
        add(csPersistSecurityInfo, "False");
        add(csInitialCatalog, aCatalogName);
    } else {
        add(csPersistSecurityInfo, "False");
    }
    add(csServerName, aServerName);
    return ComposeConnectionString(entries);
}

bool ExtractConnectionString(const QString& aConnectionString, QString& aProvider, QString& aServerName,
                             QString& aCatalogName, QString& aUserName, QString& aPassword, bool& aTrusted)
{
    aProvider.clear();
    aServerName.clear();
    aCatalogName.clear();
    aUserName.clear();
    aPassword.clear();
    aTrusted = false;
    const auto entries = ParseConnectionString(aConnectionString);
    aProvider = ConnectionStringValue(entries, csProvide);
    if (aProvider.count('.') == 1)
        aProvider = aProvider.left(aProvider.indexOf('.'));
    aServerName = ConnectionStringValue(entries, csServerName);
    aCatalogName = ConnectionStringValue(entries, csInitialCatalog);
    aUserName = ConnectionStringValue(entries, csUserName);
    aPassword = ConnectionStringValue(entries, csPassword);
    aTrusted = ConnectionStringValue(entries, csTrustedSecurity) == QLatin1String(csTrustedValue);
    return !aProvider.isEmpty() && !aServerName.isEmpty();
}

const QStringList& KnownProviders()
{
    static const QStringList list{"SQLNCLI11", "SQLNCLI10",  "SQLOLEDB", "MSOLEDBSQL",
                                  "MSOLEDBSQL19", "PostgreSQL", csAccessProvider};
    return list;
}

bool IsAccessProvider(const QString& provider)
{
    return provider.startsWith("Microsoft.ACE.OLEDB", Qt::CaseInsensitive) ||
           provider.startsWith("Microsoft.Jet.OLEDB", Qt::CaseInsensitive);
}

bool IsSqlServerProvider(const QString& provider)
{
    return provider.startsWith("SQLNCLI", Qt::CaseInsensitive) ||
           provider.startsWith("SQLOLEDB", Qt::CaseInsensitive) ||
           provider.startsWith("MSOLEDBSQL", Qt::CaseInsensitive);
}

bool IsPostgreSQLProvider(const QString& provider)
{
    return provider.compare(csPostgreSQLProvider, Qt::CaseInsensitive) == 0;
}

int FillProviderNames(QStringList& aSL)
{
    aSL.clear();
    const QStringList drivers = QSqlDatabase::drivers();
    int last = -1;
    for (const QString& p : KnownProviders()) {
        bool installed = false;
        if (IsAccessProvider(p))
            installed = drivers.contains("QSQLITE");
        else if (IsPostgreSQLProvider(p))
            installed = drivers.contains("QPSQL");
        else
            installed = drivers.contains("QODBC");
        if (installed) {
            aSL << p;
            last = int(aSL.size()) - 1;
        }
    }
    return last;
}

QString MaskConnectionString(const QString& text)
{
    // Done on the text itself so that a string the tokenizer rejects is masked as well: a quoted
    // value runs to its closing quote (a doubled quote inside), an ODBC braced one to its closing
    // brace ("}}" inside), an unquoted one to the next ";"; whatever follows a closing quote or
    // brace up to the next ";" is hidden with it. Blanks are those of the tokenizer's trimming
    // (Unicode spaces included), so every key it takes for a password is found here.
    static const QRegularExpression re(
        QStringLiteral("((?:^|;)\\s*(?:Password|Pwd)\\s*=\\s*)"
                       "(\"(?:[^\"]|\"\")*(?:\"|$)[^;]*|'(?:[^']|'')*(?:'|$)[^;]*|\\{(?:[^}]|\\}\\})*(?:\\}|$)[^;]*|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1*****"));
    return out;
}

QString MaskSecret(const QString& text, const QString& secret)
{
    if (secret.isEmpty())
        return text;
    QString out = text;
    out.replace(secret, QStringLiteral("*****"));
    return out;
}

void SetSqlServerOdbcDriver(const QString& driverName)
{
    QMutexLocker lock(&odbcMutex());
    odbcDriverRef() = driverName;
}

QString SqlServerOdbcDriver()
{
    QMutexLocker lock(&odbcMutex());
    return odbcDriverRef();
}

DriverTarget MapConnection(const QString& aProvider, const QString& aServerName, const QString& aCatalogName,
                           const QString& aUserName, const QString& aPassword, bool aTrusted)
{
    DriverTarget t;
    t.user = aUserName;
    t.password = aPassword;
    t.trusted = aTrusted;
    if (aServerName.trimmed().isEmpty()) {
        t.error = QStringLiteral("The connection string names no \"Data Source\"");
        return t;
    }
    if (IsAccessProvider(aProvider)) {
        t.qtDriver = "QSQLITE";
        t.dialect = SqlDialect::SQLite;
        t.databaseName = aServerName.trimmed();
        return t;
    }
    if (IsPostgreSQLProvider(aProvider)) {
        t.qtDriver = "QPSQL";
        t.dialect = SqlDialect::PostgreSQL;
        splitHostPort(aServerName, true, t.host, t.port);
        t.databaseName = aCatalogName;
        return t;
    }
    if (IsSqlServerProvider(aProvider)) {
        const QString driver = SqlServerOdbcDriver();
        t.qtDriver = "QODBC";
        t.dialect = driver.contains("PostgreSQL", Qt::CaseInsensitive) ? SqlDialect::PostgreSQL : SqlDialect::SQLServer;
        splitHostPort(aServerName, false, t.host, t.port);
        QStringList parts;
        parts << "DRIVER=" + odbcValue(driver, true) << "SERVER=" + odbcValue(t.host);
        if (t.port > 0)
            parts << "PORT=" + QString::number(t.port);
        if (!aCatalogName.isEmpty())
            parts << "DATABASE=" + odbcValue(aCatalogName);
        if (!aUserName.isEmpty()) {
            parts << "UID=" + odbcValue(aUserName);
            parts << "PWD=" + odbcValue(aPassword, true);
        } else if (aTrusted) {
            parts << "Trusted_Connection=Yes";
        }
        if (t.dialect == SqlDialect::SQLServer)
            parts << "ClientCharset=UTF-8";
        t.databaseName = parts.join(';') + ";";
        return t;
    }
    t.error = aProvider.isEmpty() ? QStringLiteral("The connection string names no \"Provider\"")
                                  : QStringLiteral("Unknown provider \"%1\"").arg(aProvider);
    return t;
}

} // namespace yuf
