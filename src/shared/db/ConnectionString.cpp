#include "shared/db/ConnectionString.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>

namespace yuf {

namespace {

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

namespace {

// One entry of a connection string as the tokenizer finds it, with its place in the text.
struct Token {
    enum Problem { None, NoEquals, NoKey, UnclosedQuote, TextAfterQuote };
    QString key;               // trimmed, "==" read as "="
    QString value;             // unquoted (only when the caller wants values)
    qsizetype valueStart = 0;  // first character of the value (quote included)
    qsizetype valueEnd = 0;    // at the ";" that ends the entry, or the text's end
    qsizetype hiddenEnd = 0;   // password entries: the end of the segments without "=" behind
    int hiddenSegments = 0;    // how many such segments
    Problem problem = None;
    bool password = false;
};

// The one tokenizer of connection strings, for parsing and for masking.
//
// Entries are separated by ";"; a key runs to the first single "=" ("==" stands for "="); a value
// may be enclosed in double or single quotes (a doubled quote inside stands for one) and then
// runs to its closing quote, whatever follows up to the next ";" being a fault of the entry;
// otherwise it runs to the next ";". For masking (`braces`), a password value that begins with
// "{" runs to its closing brace ("}}" inside stands for a brace), as ODBC strings write it, so
// that no part of it stays visible.
//
// Segments without "=" right behind a password entry are taken to belong to it (a password with
// ";" written without quotes): they are masked with it and never shown in an error text.
class Tokenizer {
public:
    Tokenizer(const QString& text, bool wantValues, bool braces)
        : t_(text), n_(text.size()), wantValues_(wantValues), braces_(braces)
    {
    }

    bool next(Token& tok)
    {
        while (i_ < n_ && (isBlank(t_[i_]) || t_[i_] == u';'))
            ++i_;
        if (i_ >= n_)
            return false;
        tok = Token();
        bool haveEq = false;
        i_ = scanKey(i_, &tok.key, &haveEq);
        tok.key = tok.key.trimmed();
        tok.password = isPasswordKey(tok.key);
        if (!haveEq) {
            tok.problem = Token::NoEquals;
            tok.valueStart = tok.valueEnd = tok.hiddenEnd = i_;
            return true;
        }
        while (i_ < n_ && isBlank(t_[i_]))
            ++i_;
        tok.valueStart = i_;
        const QChar first = i_ < n_ ? t_[i_] : QChar();
        if (tok.password && braces_ && first == u'{') {
            i_ = scanClosed(i_, u'}', nullptr, nullptr);
            i_ = toSeparator(i_);
        } else if (first == u'"' || first == u'\'') {
            bool closed = false;
            i_ = scanClosed(i_, first, wantValues_ ? &tok.value : nullptr, &closed);
            qsizetype j = i_;
            while (j < n_ && isBlank(t_[j]))
                ++j;
            if (!closed)
                tok.problem = Token::UnclosedQuote;
            else if (j < n_ && t_[j] != u';')
                tok.problem = Token::TextAfterQuote;
            i_ = toSeparator(i_);
        } else {
            const qsizetype end = toSeparator(i_);
            if (wantValues_)
                tok.value = t_.mid(i_, end - i_).trimmed();
            i_ = end;
        }
        tok.valueEnd = tok.hiddenEnd = i_;
        if (tok.problem == Token::None && tok.key.isEmpty())
            tok.problem = Token::NoKey;
        if (tok.password)
            hideSegmentsWithoutEquals(tok);
        return true;
    }

private:
    static bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

    qsizetype toSeparator(qsizetype i) const
    {
        const qsizetype end = t_.indexOf(u';', i);
        return end < 0 ? n_ : end;
    }

    // The key from `i` up to its "=" (skipped) or the ";" or end that comes first.
    qsizetype scanKey(qsizetype i, QString* key, bool* haveEq) const
    {
        *haveEq = false;
        while (i < n_) {
            const QChar c = t_[i];
            if (c == u'=') {
                if (i + 1 < n_ && t_[i + 1] == u'=') {
                    if (key)
                        *key += u'=';
                    i += 2;
                    continue;
                }
                *haveEq = true;
                return i + 1;
            }
            if (c == u';')
                return i;
            if (key)
                *key += c;
            ++i;
        }
        return i;
    }

    // A value enclosed from `i` (the opening character) to `close`; a doubled `close` stands for
    // one. Returns the position behind the closing character, or the end when it is missing.
    qsizetype scanClosed(qsizetype i, QChar close, QString* value, bool* closed) const
    {
        ++i;
        while (i < n_) {
            if (t_[i] == close) {
                if (i + 1 < n_ && t_[i + 1] == close) {
                    if (value)
                        *value += close;
                    i += 2;
                    continue;
                }
                if (closed)
                    *closed = true;
                return i + 1;
            }
            const qsizetype run = i;
            while (i < n_ && t_[i] != close)
                ++i;
            if (value)
                value->append(QStringView(t_).mid(run, i - run));
        }
        return i;
    }

    void hideSegmentsWithoutEquals(Token& tok)
    {
        for (;;) {
            qsizetype j = i_;
            while (j < n_ && (isBlank(t_[j]) || t_[j] == u';'))
                ++j;
            if (j >= n_)
                return;
            bool haveEq = false;
            const qsizetype end = scanKey(j, nullptr, &haveEq);
            if (haveEq)
                return;
            i_ = tok.hiddenEnd = end;
            ++tok.hiddenSegments;
        }
    }

    const QString& t_;
    const qsizetype n_;
    const bool wantValues_;
    const bool braces_;
    qsizetype i_ = 0;
};

// A key as an error text shows it: cut to a sane length.
QString shownKey(const QString& key)
{
    constexpr qsizetype cMaxShown = 40;
    return key.size() <= cMaxShown ? key : key.left(cMaxShown) + QStringLiteral("...");
}

} // namespace

QList<ConnectionStringEntry> ParseConnectionString(const QString& text, QString* error)
{
    constexpr int cMaxProblemsShown = 5;
    QList<ConnectionStringEntry> out;
    QStringList problems;
    int moreProblems = 0;
    const auto problem = [&](const QString& what) {
        if (problems.size() < cMaxProblemsShown)
            problems << what;
        else
            ++moreProblems;
    };
    Tokenizer tokens(text, true, false);
    Token tok;
    while (tokens.next(tok)) {
        switch (tok.problem) {
        case Token::None:
            out.append({tok.key, tok.value});
            break;
        case Token::NoEquals:
            problem(tok.password ? QStringLiteral("entry \"%1\" without \"=\"").arg(shownKey(tok.key))
                                 : QStringLiteral("entry without \"=\": \"%1\"").arg(shownKey(tok.key)));
            break;
        case Token::NoKey:
            problem(QStringLiteral("entry without a key"));
            break;
        case Token::UnclosedQuote:
            problem(QStringLiteral("unclosed quote in the value of \"%1\"").arg(shownKey(tok.key)));
            break;
        case Token::TextAfterQuote:
            problem(QStringLiteral("text after the quoted value of \"%1\"").arg(shownKey(tok.key)));
            break;
        }
        if (tok.hiddenSegments > 0)
            problem(QStringLiteral("%1 entries without \"=\" behind \"%2\" (not shown: they may belong to the "
                                   "password, which needs quotes when it holds \";\")")
                        .arg(tok.hiddenSegments)
                        .arg(shownKey(tok.key)));
    }
    if (moreProblems > 0)
        problems << QStringLiteral("%1 more").arg(moreProblems);
    if (error)
        *error = problems.join(QStringLiteral("; "));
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
    // Through the tokenizer that parses the string, so that every entry it takes for a password
    // is masked whole whatever its length: a quoted value to its closing quote and whatever
    // follows up to the next ";", an ODBC braced one to its closing brace, an unclosed one to the
    // end, with the segments without "=" behind it.
    Tokenizer tokens(text, false, true);
    Token tok;
    QString out;
    qsizetype copied = 0;
    while (tokens.next(tok)) {
        if (!tok.password || tok.problem == Token::NoEquals)
            continue;
        out.append(QStringView(text).mid(copied, tok.valueStart - copied));
        out.append(QStringLiteral("*****"));
        copied = tok.hiddenEnd;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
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
