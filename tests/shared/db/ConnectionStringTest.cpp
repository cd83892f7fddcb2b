// Connection strings: building, parsing, quoting, masking, the driver each one leads to, and the
// connection's parts. No database needed.
#include "shared/db/ConnectionString.h"
#include "shared/db/DatabaseConnection.h"

#include <gtest/gtest.h>

#include <random>

using namespace yuf;

// Each case lists the arguments in call order and the exact text expected, so a changed entry
// order fails as well as a changed value.
TEST(ConnectionString, BuildsEntriesInThePartsOrder)
{
    struct Case {
        QString provider, server, catalog, user, password;
        bool trusted;
        QString expected;
    } cases[] = {
        {csAccessProvider, "C:\\data\\k.accdb", "", "", "", false,
         "Provider=Microsoft.ACE.OLEDB.12.0;Persist Security Info=False;Data Source=C:\\data\\k.accdb"},
        {"MSOLEDBSQL19", "srv", "db", "", "", true,
         "Provider=MSOLEDBSQL19;Use Encryption for Data=Optional;Integrated Security=SSPI;"
         "Persist Security Info=False;Initial Catalog=db;Data Source=srv"},
        {"SQLOLEDB", "srv\\inst", "db", "sa", "", false,
         "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;Initial Catalog=db;Data Source=srv\\inst"},
        {"SQLOLEDB", "srv", "db", "sa", "pw", false,
         "Provider=SQLOLEDB;Password=\"pw\";Persist Security Info=True;User ID=sa;Initial Catalog=db;Data Source=srv"},
    };
    // The cases show which argument brings which entry: trusted adds Integrated Security=SSPI and
    // no User ID, the password "pw" is written in quotes and turns Persist Security Info to True,
    // and MSOLEDBSQL19 alone gets an entry for encryption.
    for (const auto& c : cases)
        EXPECT_EQ(CreateConectionString(c.provider, c.server, c.catalog, c.user, c.password, c.trusted), c.expected);
}

TEST(ConnectionString, ValuesThatNeedItAreQuotedSoNoEntryCanBeSmuggledIn)
{
    // A server name typed with ";Provider=..." stays one value.
    const QString cs = CreateConectionString("SQLOLEDB", "srv;Provider=Evil", "d;b", "u'ser", "p\"w;x", false);
    QString p, s, c, u, pw;
    // The flag starts as true so that the check for false below proves that
    // ExtractConnectionString() has written it.
    bool t = true;
    ASSERT_TRUE(ExtractConnectionString(cs, p, s, c, u, pw, t));
    EXPECT_EQ(p, "SQLOLEDB");
    EXPECT_EQ(s, "srv;Provider=Evil");
    EXPECT_EQ(c, "d;b");
    EXPECT_EQ(u, "u'ser");
    EXPECT_EQ(pw, "p\"w;x");
    EXPECT_FALSE(t);
    // The six entries are Provider, Password, Persist Security Info, User ID, Initial Catalog and
    // Data Source. If the text behind ";" in the server or catalog had broken out of its value,
    // the count would differ.
    EXPECT_EQ(ParseConnectionString(cs).size(), 6);
}

TEST(ConnectionString, AnyValuesSurviveComposingAndParsing)
{
    // Random keys and values over the characters that matter to the syntax, with white space
    // that reading trims at a value's ends (vertical tab, non-breaking space).
    const QString alphabet = QStringLiteral("ab =;\"'{} \tx\u00e9\v\u00a0");
    // The fixed seed gives the same strings in each run, so a failure can be repeated. Taking
    // remainders of the raw numbers also avoids the library's distributions, whose results may
    // differ between platforms.
    std::mt19937 rng(12345);
    // The remainder runs from 0 to maxLen - 1 and a key gets one more. Keys therefore start out
    // with 1 to 6 characters and values have 0 to 7.
    auto text = [&](int maxLen, bool key) {
        QString s;
        const int n = int(rng() % maxLen) + (key ? 1 : 0);
        for (int i = 0; i < n; ++i)
            s += alphabet[int(rng() % alphabet.size())];
        // Keys are brought into a form that can come back unchanged: the reader trims their ends,
        // and ";" ends an entry. For example " ;=" is trimmed to ";=" and becomes "k=". Values are
        // left as drawn, because quoting must preserve their blanks and separators.
        if (key) {
            s = s.trimmed();
            s.replace(';', 'k');
            if (s.isEmpty())
                s = "k";
        }
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        QList<ConnectionStringEntry> entries;
        const int n = int(rng() % 4) + 1;
        // The braces guarantee that the key is drawn before the value, which keeps the sequence of
        // random numbers fixed.
        for (int i = 0; i < n; ++i)
            entries.append({text(6, true), text(8, false)});
        const QString cs = ComposeConnectionString(entries);
        QString err;
        const auto back = ParseConnectionString(cs, &err);
        // The assertions stop at the first bad round and print its string, instead of repeating a
        // failure through up to 2000 rounds.
        ASSERT_TRUE(err.isEmpty()) << cs.toStdString() << ": " << err.toStdString();
        ASSERT_EQ(back.size(), entries.size()) << cs.toStdString();
        // Entries are compared by position, not looked up by key, since short random keys can
        // occur twice in one string and both must survive in order.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(back[i].key, entries[i].key) << cs.toStdString();
            EXPECT_EQ(back[i].value, entries[i].value) << cs.toStdString();
        }
    }
}

TEST(ConnectionString, ParsesQuotesBlanksAndMalformedEntries)
{
    QString err;
    // One string covers several rules: blanks around a key and its value are dropped, a doubled
    // quote inside quotes stands for one, the empty piece in ";;" yields no entry, and User
    // ID=\"\" counts as an entry. That makes four.
    auto e = ParseConnectionString(" Provider = SQLOLEDB.1 ; Password='a''b' ;Data Source=\"x\"\"y\";;User ID=\"\"", &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    ASSERT_EQ(e.size(), 4);
    // The keys are asked for in other spellings than the text uses, so the lookup must ignore
    // case.
    EXPECT_EQ(ConnectionStringValue(e, "provider"), "SQLOLEDB.1");
    EXPECT_EQ(ConnectionStringValue(e, "PASSWORD"), "a'b");
    EXPECT_EQ(ConnectionStringValue(e, "Data Source"), "x\"y");
    EXPECT_EQ(ConnectionStringValue(e, "User ID"), "");

    // Only Provider survives. "garbage" has no "=", and the quote opened after Password= is never
    // closed, so it takes the rest of the text with it, Data Source included.
    e = ParseConnectionString("Provider=X;garbage;Password=\"open;Data Source=s", &err);
    EXPECT_EQ(e.size(), 1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(err.contains("open")) << "a password must not reach the error text";
    // "==" in a key is a literal "=".
    e = ParseConnectionString("a==b=c");
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].key, "a=b");
    // Composing doubles the "=" of the key again, so the text comes back as it was read.
    EXPECT_EQ(ComposeConnectionString(e), "a==b=c");
}

TEST(ConnectionString, ExtractsTheParts)
{
    QString p, s, c, u, pw;
    bool t = false;
    EXPECT_TRUE(ExtractConnectionString("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=yuf;Data Source=h",
                                        p, s, c, u, pw, t));
    // The version suffix ".1" is dropped from the provider name, while the digits of the Access
    // provider further down belong to its name and stay.
    EXPECT_EQ(p, "SQLOLEDB");
    EXPECT_TRUE(t);
    EXPECT_EQ(c, "yuf");
    EXPECT_TRUE(ExtractConnectionString("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=f.accdb", p, s, c, u, pw, t));
    EXPECT_EQ(p, csAccessProvider);
    // A string without a Data Source is refused even though provider and catalog are there.
    EXPECT_FALSE(ExtractConnectionString("Provider=SQLOLEDB;Initial Catalog=yuf", p, s, c, u, pw, t));
    // The password as the last, quoted entry.
    EXPECT_TRUE(ExtractConnectionString("Provider=P;Data Source=s;Password=\"a;b\"\"c\"", p, s, c, u, pw, t));
    // The ";" inside the quotes does not end the entry, and the doubled quote is read as one.
    EXPECT_EQ(pw, "a;b\"c");
}

TEST(ConnectionString, PasswordsAreMaskedInEveryForm)
{
    const QString cases[] = {
        "Provider=P;Password=\"se;cr\"\"et\";Data Source=s",
        "Provider=P;password=secret;Data Source=s",
        "Provider=P;Pwd={secret};Data Source=s",
        "Provider=P;Password='secret",
        "DRIVER={FreeTDS};PWD={secret};SERVER=x",
        // Text behind a closing quote or brace belongs to the entry, and "}}" is a brace inside an
        // ODBC value: no part of the password may stay visible.
        "Provider=P;Password=\"sec\"ret;Data Source=s",
        "Provider=P;Pwd={se}cret};Data Source=s",
        "DRIVER={FreeTDS};PWD={se}}cr;et};SERVER=x",
        // The tokenizer takes a key with Unicode blanks around it for the password key.
        QStringLiteral("Provider=P;\u00A0Password\u2003=secret;Data Source=s"),
    };
    for (const QString& c : cases) {
        const QString m = MaskConnectionString(c);
        // These three pieces cover "secret" even where a quote or brace splits it. The rest of the
        // texts must not contain them in this spelling, or the check would fail on harmless words.
        for (const char* part : {"se", "cr", "et"})
            EXPECT_FALSE(m.contains(part)) << m.toStdString();
        EXPECT_TRUE(m.contains("*****")) << m.toStdString();
        // The end of the text shows where masking stopped: the entry behind the password must
        // survive, SERVER=x or Data Source=s. In the case with the open quote nothing follows, so
        // the mask itself is last.
        EXPECT_TRUE(m.endsWith(c.endsWith("x") ? ";SERVER=x" : c.endsWith("s") ? ";Data Source=s" : "*****"))
            << m.toStdString();
    }
    // The ODBC form the server builds for a password with braces and ";" is masked whole.
    const QString odbc = MapConnection("SQLNCLI11", "sql1,1433", "yuf", "sa", "qz}vk;wj", false).databaseName;
    // This makes sure that the password really is in the text, with its brace doubled. Otherwise
    // the checks below would pass without anything having been masked.
    ASSERT_TRUE(odbc.contains("qz}}vk;wj"));
    const QString masked = MaskConnectionString(odbc);
    for (const char* part : {"qz", "vk", "wj"})
        EXPECT_FALSE(masked.contains(part)) << masked.toStdString();
    // MaskSecret() is given the secret and replaces it in free text, where no key marks the place.
    EXPECT_EQ(MaskSecret("login failed for pw123 at x", "pw123"), "login failed for ***** at x");
}

// Masking has no length limit: a password of any length in any form is masked whole, and a text
// without a password comes back unchanged.
TEST(ConnectionString, PasswordsOfAnyLengthAreMaskedWhole)
{
    const QString secret(100000, u'x');
    QString doubled = secret;
    // One character in the middle is replaced by two quotes, which inside a quoted value stand for
    // a single one. Masking that took the first of them for the end would leave about 50000
    // characters visible.
    doubled.replace(50000, 1, "\"\"");
    struct Case {
        QString text, masked;
    } cases[] = {
        {"Provider=P;Password=\"" + doubled + "\";Data Source=s", "Provider=P;Password=*****;Data Source=s"},
        {"Provider=P;Password='" + secret + "';Data Source=s", "Provider=P;Password=*****;Data Source=s"},
        {"DRIVER={FreeTDS};PWD={" + secret + "}}" + secret + "};SERVER=x", "DRIVER={FreeTDS};PWD=*****;SERVER=x"},
        {"Provider=P;Password=" + secret + ";Data Source=s", "Provider=P;Password=*****;Data Source=s"},
        {"Provider=P;Password=\"" + secret.left(40000), "Provider=P;Password=*****"},
        {"Provider=P;Pwd='open;" + secret.left(40000), "Provider=P;Pwd=*****"},
        // A password with ";" written without quotes: the segments without "=" behind it go with it.
        {"Provider=P;Password=Top;Secret;Data Source=s", "Provider=P;Password=*****;Data Source=s"},
        {"Provider=P;Password=a;" + secret + ";b;Data Source=s", "Provider=P;Password=*****;Data Source=s"},
        {"Provider=P;Data Source=" + secret, "Provider=P;Data Source=" + secret},
    };
    // The whole result is compared, so the key keeps its spelling (Password, Pwd or PWD), quotes
    // and braces vanish with the value, and neighbouring entries stay. A failure prints just 80
    // characters of the text because the inputs are very long.
    for (const Case& c : cases)
        EXPECT_EQ(MaskConnectionString(c.text), c.masked) << c.text.left(80).toStdString();
}

// A parse error names what is wrong but never shows any part of a password entry, and stays short
// however many faults the text has.
TEST(ConnectionString, ParseErrorsNeverShowAPassword)
{
    QString err;
    auto e = ParseConnectionString("Provider=P;Password=Top;Secret;Data Source=s", &err);
    // The unquoted ";" ends the password after "Top". "Secret" is then an entry without "=", which
    // is reported as a fault but must not be quoted in the message.
    EXPECT_EQ(ConnectionStringValue(e, "Password"), "Top");
    EXPECT_EQ(ConnectionStringValue(e, "Data Source"), "s");
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(err.contains("Secret")) << err.toStdString();

    // Four ways in which part of a password can end up in a faulty piece: text behind the closing
    // quote, a quote left open, a piece behind a quoted password, and "Sec==ret", where "==" is a
    // literal "=" and so separates no key from a value.
    for (const QString& text : {QString("Password=\"Top\"Secret;x=1"), QString("Pwd='Top;Secret"),
                                QString("Password=\"Top\";Secret"), QString("Password=Top;Sec==ret")}) {
        ParseConnectionString(text, &err);
        EXPECT_FALSE(err.isEmpty()) << text.toStdString();
        EXPECT_FALSE(err.contains("Top") || err.contains("Secret") || err.contains("ret")) << err.toStdString();
    }
    // Other faults are still named.
    ParseConnectionString("Provider=P;garbage;Data Source=s", &err);
    // Here "garbage" follows the provider and not a password, so the message may show it.
    EXPECT_TRUE(err.contains("garbage")) << err.toStdString();

    QString many;
    for (int i = 0; i < 50000; ++i)
        many += QStringLiteral("junk%1;").arg(i);
    // The text has 50000 faulty entries and one more with a key of over 100000 characters. The
    // message must therefore limit both the number of faults it lists and the length of each name
    // it shows.
    ParseConnectionString(many + "k" + QString(100000, u'y') + "='open", &err);
    EXPECT_LT(err.size(), 1000);
    EXPECT_TRUE(err.contains("more")) << err.left(200).toStdString();
}

TEST(ConnectionString, ProvidersMapToDrivers)
{
    DriverTarget t = MapConnection(csAccessProvider, "/tmp/x.accdb", "", "", "", false);
    // The Access provider leads to the SQLite driver, with the server argument as the path of the
    // database file.
    EXPECT_EQ(t.qtDriver, "QSQLITE");
    EXPECT_EQ(t.databaseName, "/tmp/x.accdb");
    t = MapConnection("PostgreSQL", "db.example.org:5433", "yuf", "u", "p", false);
    EXPECT_EQ(t.qtDriver, "QPSQL");
    // The port may follow the host after ":" as here or after "," as in the SQL Server case below;
    // both times it is split off from the name.
    EXPECT_EQ(t.host, "db.example.org");  // a name stays a name
    EXPECT_EQ(t.port, 5433);
    EXPECT_EQ(t.dialect, SqlDialect::PostgreSQL);
    t = MapConnection("SQLNCLI11", "sql1,1433", "yuf", "sa", "p}w", false);
    EXPECT_EQ(t.qtDriver, "QODBC");
    EXPECT_EQ(t.dialect, SqlDialect::SQLServer);
    // The ODBC text puts the password in braces and doubles a closing brace inside it: "p}w"
    // becomes "{p}}w}". A single "}" would end the value early.
    EXPECT_EQ(t.databaseName,
              "DRIVER={FreeTDS};SERVER=sql1;PORT=1433;DATABASE=yuf;UID=sa;PWD={p}}w};ClientCharset=UTF-8;");
    t = MapConnection("SQLOLEDB", "srv\\INST", "yuf", "", "", true);
    // Either way of writing the server is accepted, since the braces make no difference to the
    // value.
    EXPECT_TRUE(t.databaseName.contains("SERVER={srv\\INST}") || t.databaseName.contains("SERVER=srv\\INST"));
    EXPECT_TRUE(t.databaseName.contains("Trusted_Connection=Yes"));
    // A target that cannot be used is reported through ok(): here for an unknown provider, below
    // for a missing server.
    EXPECT_FALSE(MapConnection("Foo", "x", "", "", "", false).ok());
    EXPECT_FALSE(MapConnection("PostgreSQL", "", "", "", "", false).ok());
}

TEST(ConnectionString, ProviderListEndsWithTheAccessProvider)
{
    QStringList names;
    const int idx = FillProviderNames(names);
    // The index is checked first, because at() must not be called with a negative one.
    ASSERT_GE(idx, 0);
    EXPECT_EQ(names.at(idx), csAccessProvider);
    EXPECT_TRUE(names.contains("PostgreSQL"));
    EXPECT_TRUE(names.contains("SQLOLEDB"));
}

TEST(DatabaseConnection, PartsBuildAndParseTheString)
{
    TyufDatabaseConnection c;
    EXPECT_EQ(c.ConnectionState(), idbcsNotInitialized);
    // A whole string given as server name is parsed on first use.
    c.SetServerType(adostOLEDB);
    c.SetServerName("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/tmp/none.accdb");
    // The first call parses the string and changes the type from adostOLEDB to the one that the
    // provider stands for. The second call shows that the answer is stable once parsing is done.
    EXPECT_EQ(c.GetServerType(), adostMSAccess);
    EXPECT_EQ(c.GetServerType(), adostMSAccess);
    EXPECT_EQ(c.Provider(), csAccessProvider);
    EXPECT_EQ(c.ServerName(), "/tmp/none.accdb");
    // For a file the catalogue is its path; for a server, as further down, it is the server and
    // the database joined by ":".
    EXPECT_EQ(c.GetCatalogus(), "/tmp/none.accdb");

    TyufDatabaseConnection d;
    d.SetServerType(adostSQLServer);
    // The type alone is enough to supply a provider; none was set here.
    EXPECT_EQ(d.Provider(), "SQLOLEDB");
    d.SetServerName("localhost");
    d.SetDatabaseName("yuf");
    d.SetUserName("sa");
    d.SetPassword("x");
    EXPECT_EQ(d.ServerName(), "localhost");  // never replaced by an address
    EXPECT_EQ(d.GetConnectionString(),
              "Provider=SQLOLEDB;Password=\"x\";Persist Security Info=True;User ID=sa;Initial Catalog=yuf;"
              "Data Source=localhost");
    EXPECT_EQ(d.GetCatalogus(), "localhost:yuf");
    d.SetDatabaseName("other");
    // GetConnectionString() above has filled the cache. FConnectionString() shows the cached text
    // as it is and does not build a new one, so the emptying can be seen.
    EXPECT_TRUE(d.FConnectionString().isEmpty()) << "a changed part empties the cache";

    // The lower-case name is accepted, so reading a type ignores case; an unknown name gives
    // adostNone.
    EXPECT_EQ(TyufDatabaseConnection::StrToServerType("msaccess"), adostMSAccess);
    EXPECT_EQ(TyufDatabaseConnection::StrToServerType("nonsense"), adostNone);
    EXPECT_EQ(TyufDatabaseConnection::ServerTypeToStr(adostOLEDB), "OLEDB");
}
