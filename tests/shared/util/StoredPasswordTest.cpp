#include "shared/stream/StreamStrings.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace yuf;

namespace {

const QByteArray kKey("0123456789abcdefghijklmnopqrstuv");
const QByteArray kOtherKey("vutsrqponmlkjihgfedcba9876543210");

// What the openssl command line makes of the same bytes: the first block through
// "openssl enc -aes-256-ecb -nopad -K <hex key>", the rest as it is, all of it as Base64.
QString opensslStoredForm(const QString& text, const QByteArray& key)
{
    QByteArray plain = toCP1252(text);
    const qsizetype padded = plain.isEmpty() ? 16 : (plain.size() + 15) / 16 * 16;
    plain.append(padded - plain.size(), '\0');
    QByteArray cipher;
    const int rc = test::runProgram(QStringLiteral("openssl"),
                                    {QStringLiteral("enc"), QStringLiteral("-aes-256-ecb"), QStringLiteral("-nopad"),
                                     QStringLiteral("-K"), QString::fromLatin1(key.toHex())},
                                    &cipher, plain.left(16));
    if (rc != 0 || cipher.size() != 16)
        return QStringLiteral("<openssl failed>");
    return QString::fromLatin1((cipher + plain.mid(16)).toBase64());
}

mode_t fileMode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST(StoredPassword, MatchesTheOpensslCommandLine)
{
    const QString texts[] = {QString(), QStringLiteral("secret"), QStringLiteral("exactly16chars!!"),
                             QStringLiteral("a twenty char pass!!"), QStringLiteral("M\u00FCnchen\u20AC 2024 key with tail")};
    for (const QString& text : texts)
        EXPECT_EQ(EncriptPassword(text, kKey), opensslStoredForm(text, kKey)) << text.toStdString();
}

TEST(StoredPassword, KeepsTheStoredLayout)
{
    const QString empty = EncriptPassword(QString(), kKey);
    EXPECT_EQ(empty.size(), 24);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("==")));
    EXPECT_EQ(DecriptPassword(empty, kKey), QString());

    // 20 characters: 32 bytes, only the first 16 enciphered.
    const QString pw = QStringLiteral("abcdefghijklmnopqrst");
    const QString stored = EncriptPassword(pw, kKey);
    EXPECT_EQ(stored.size(), 44);
    const QByteArray raw = QByteArray::fromBase64(stored.toLatin1());
    ASSERT_EQ(raw.size(), 32);
    EXPECT_NE(raw.left(16), QByteArray("abcdefghijklmnop"));
    EXPECT_EQ(raw.mid(16), QByteArray("qrst") + QByteArray(12, '\0'));
    EXPECT_EQ(DecriptPassword(stored, kKey), pw);
}

TEST(StoredPassword, RoundTripsWesternTextAndTrimsBlanks)
{
    const QString cases[][2] = {
        {QStringLiteral("p\u00E4ss\u20AC"), QStringLiteral("p\u00E4ss\u20AC")},
        {QStringLiteral("  padded  "), QStringLiteral("padded")},
        {QStringLiteral("{\"auth\": {\r\n  \"x\": 1\r\n} }\r\n"), QStringLiteral("{\"auth\": {\r\n  \"x\": 1\r\n} }")},
        {QStringLiteral("\u4E2D"), QStringLiteral("?")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecriptPassword(EncriptPassword(c[0], kKey), kKey), c[1]);
}

TEST(StoredPassword, BadDataOrAWrongKeyGiveTheEmptyText)
{
    const QString bad[] = {QString(), QStringLiteral("   "), QStringLiteral("not base64 at all!"),
                           QStringLiteral("QUJD"), /* 3 bytes: no whole block */
                           QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="), QStringLiteral("\u00E9\u00E9\u00E9\u00E9")};
    for (const QString& s : bad)
        EXPECT_EQ(DecriptPassword(s, kKey), QString()) << s.toStdString();

    // Under a wrong key the first block deciphers to random bytes. They are refused wherever the
    // writer could not have made them (bytes after the zero padding, control characters); the rest,
    // about one wrong key in eleven, reads as some text. No key ever gives the real password.
    const QString passwords[] = {QString(), QStringLiteral("a"), QStringLiteral("secret"),
                                 QStringLiteral("exactly16chars!!"), QStringLiteral("a twenty char pass!!")};
    int accepted = 0;
    int tries = 0;
    for (const QString& pw : passwords) {
        const QString stored = EncriptPassword(pw, kKey);
        if (!pw.isEmpty()) {
            EXPECT_NE(DecriptPassword(stored, kOtherKey), pw);
        }
        for (int i = 0; i < 400; ++i) {
            QByteArray key = kKey;
            key[i % 32] = static_cast<char>(key[i % 32] ^ (1 + i / 32));
            key[(i * 7 + 3) % 32] = static_cast<char>(key[(i * 7 + 3) % 32] + 1);
            ++tries;
            const QString text = DecriptPassword(stored, key);
            if (!text.isEmpty())
                ++accepted;
            if (!pw.isEmpty()) {
                EXPECT_NE(text, pw);
            }
        }
    }
    EXPECT_LE(accepted, tries * 15 / 100) << accepted << " of " << tries << " wrong keys gave a text";
    EXPECT_THROW(EncriptPassword(QStringLiteral("x"), QByteArray("short")), std::invalid_argument);
}

TEST(StoredPassword, EveryWesternTextReadsAndWrites)
{
    // Written by another program exactly in the stored form: the text in the single-byte code page,
    // zero-padded, the first block enciphered. Any number of characters beyond ASCII reads back.
    const QString texts[] = {
        QStringLiteral("Gr\u00FC\u00DFe\u20AC\u00E4\u00F6\u00FC"),
        QStringLiteral("\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030"),
        QStringLiteral("\u00A0\u00FF\u00E9\u00E8\u00EA\u00EB\u00C0\u00C1x\ty\r\nz\u0178\u017E\u0153\u203A\u2122"),
    };
    for (const QString& text : texts) {
        const QString stored = opensslStoredForm(text, kKey);
        EXPECT_EQ(DecriptPassword(stored, kKey), text) << text.toStdString();
        EXPECT_EQ(EncriptPassword(text, kKey), stored) << text.toStdString();
    }
    // The text ends at its first NUL, as the zero padding does.
    EXPECT_EQ(DecriptPassword(EncriptPassword(QStringLiteral("ab\u0000cd"), kKey), kKey), QStringLiteral("ab"));
}

TEST(StoredPassword, RefusesPasswordsTheReaderWouldTakeForAWrongKey)
{
    // Control characters other than tab and line ends cannot be told from a wrong key's bytes.
    for (const char16_t c : {u'\u0001', u'\u001B', u'\u007F', u'\u0081', u'\u009D'}) {
        const QString text = QStringLiteral("ab") + QChar(c) + QStringLiteral("cd");
        EXPECT_THROW(EncriptPassword(text, kKey), EyufPasswordText) << int(c);
        EXPECT_EQ(DecriptPassword(opensslStoredForm(text, kKey), kKey), QString()) << int(c);
    }
}

TEST(PasswordKeyFile, IsCreatedOnceWithOwnerOnlyAccess)
{
    test::TempDir dir;
    const QString folder = dir.qpath() + QStringLiteral("/conf");
    const QByteArray key = LoadOrCreatePasswordKey(folder);
    ASSERT_EQ(key.size(), KeySize);
    for (char c : key)
        EXPECT_TRUE(c > 0x20 && c < 0x7F);
    const QString path = folder + QStringLiteral("/yufPasswords.key");
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(fileMode(folder), 0700u); // the folder it made for it, too
    EXPECT_EQ(LoadOrCreatePasswordKey(folder), key);
    EXPECT_EQ(LoadPasswordKey(folder), key);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    test::TempDir other;
    EXPECT_NE(LoadOrCreatePasswordKey(other.qpath()), key);
}

TEST(PasswordKeyFile, TakesAnInstallationKeyAndNeverReplacesABadFile)
{
    test::TempDir dir;
    const QString path = dir.qpath() + QStringLiteral("/yufPasswords.key");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kKey + "\r\n");
    }
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(LoadOrCreatePasswordKey(dir.qpath()), kKey);
    EXPECT_EQ(fileMode(path), 0600u); // restricted to the owner on reading

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("tooShortSecretValue");
    }
    try {
        LoadOrCreatePasswordKey(dir.qpath());
        ADD_FAILURE() << "a short key was accepted";
    } catch (const EyufPasswordKey& e) {
        EXPECT_EQ(std::string(e.what()).find("tooShort"), std::string::npos); // the key is never shown
    }
    EXPECT_TRUE(LoadPasswordKey(dir.qpath()).isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("tooShortSecretValue"));
}

TEST(PasswordKeyFile, ServesTheProgramWideCipher)
{
    test::TempDir dir;
    SetPasswordKeyFolder(dir.qpath());
    // Reading creates nothing: without a key file nothing can have been stored.
    EXPECT_EQ(DecriptPassword(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==")), QString());
    EXPECT_FALSE(QFile::exists(dir.qpath() + QStringLiteral("/yufPasswords.key")));

    const QString stored = EncriptPassword(QStringLiteral("db password"));
    EXPECT_TRUE(QFile::exists(dir.qpath() + QStringLiteral("/yufPasswords.key")));
    EXPECT_EQ(DecriptPassword(stored), QStringLiteral("db password"));
    EXPECT_EQ(DecriptPassword(stored, LoadPasswordKey(dir.qpath())), QStringLiteral("db password"));

    test::TempDir other;
    SetPasswordKeyFolder(other.qpath()); // another installation: another key
    EXPECT_NE(DecriptPassword(stored), QStringLiteral("db password"));
    SetPasswordKeyFolder(QString());
    EXPECT_EQ(PasswordKeyFolder(), DefaultConfigFolder());
}
