/*
 * Runs the string and path helpers on fixed inputs and compares them with literal results, partly
 * as case tables whose loop prints the failing case. The tests share no state. Path cases mix both
 * kinds of slash on input but expect forward slashes and, for folders, a closing slash. The plain
 * path functions may climb out of the base folder, while the Inside variants throw EyufPathError
 * there.
 */
#include "shared/util/StrUtils.h"

#include <gtest/gtest.h>

using namespace yuf;

TEST(PadWithZeros, FillsToWholeBlocks)
{
    // Empty input still gives one whole block, whereas 16 bytes already fill one and gain nothing;
    // 17 bytes need 15 zeros to reach 32.
    EXPECT_EQ(PadWithZeros(QByteArray(), 16), QByteArray(16, '\0'));
    EXPECT_EQ(PadWithZeros(QByteArray(16, 'a'), 16), QByteArray(16, 'a'));
    EXPECT_EQ(PadWithZeros(QByteArray(17, 'a'), 16), QByteArray(17, 'a') + QByteArray(15, '\0'));
    EXPECT_EQ(PadWithZeros(QByteArray("abc"), 4), QByteArray("abc\0", 4));
}

TEST(IntToNBase, GivesExactlyTheAskedDigits)
{
    // Short numbers are filled with zeros on the left and long ones lose their leading digits: 255
    // is FF, so one digit leaves F. INT64_MAX has 63 bits; twelve base-32 digits take 60 of them
    // and the remaining three give the leading 7.
    struct Case {
        std::int64_t value;
        int digits, base;
        const char* text;
    } cases[] = {
        {255, 4, 16, "00FF"}, {255, 1, 16, "F"},          {0, 3, 2, "000"},
        {5, 7, 10, "0000005"}, {1234567, 7, 10, "1234567"}, {12345678, 7, 10, "2345678"},
        {31, 2, 32, "0V"},      {1024, 3, 32, "100"},         {7, 0, 10, ""},
        {INT64_MAX, 13, 32, "7VVVVVVVVVVVV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToNBase(c.value, c.digits, c.base), QString::fromLatin1(c.text)) << c.value << " " << c.base;
    EXPECT_THROW(IntToNBase(5, 2, 33), std::invalid_argument);
    EXPECT_THROW(IntToNBase(5, 2, 1), std::invalid_argument);
    EXPECT_THROW(IntToNBase(-1, 2, 10), std::invalid_argument);
}

TEST(TrimBlanks, RemovesControlCharactersAndBlanksAtBothEnds)
{
    // The explicit length 10 keeps the two closing zeros in the input; without it fromLatin1 would
    // stop at the first one.
    EXPECT_EQ(TrimBlanks(QString::fromLatin1(" \t\r\nab c\0\0", 10)), QStringLiteral("ab c"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0")); // no-break space stays
}

TEST(GetAbsoluteFilePath, ResolvesLeadingDotPartsAgainstTheBase)
{
    // A name with no leading dot part stays relative, as "Data" shows, and an empty one yields the
    // base itself. Each ".." removes one folder: "..\\..\\x" against /opt/yuf/bin drops bin and
    // yuf, leaving /opt/x/.
    struct Case {
        const char* rel;
        const char* base;
        const char* result;
    } cases[] = {
        {"..\\Data", "C:\\Prog\\Bin\\", "C:/Prog/Data/"},
        {"Data", "C:\\Prog\\", "Data/"}, // not made absolute
        {"", "C:\\Prog", "C:/Prog/"},
        {"../Data", "/opt/yuf/bin/", "/opt/yuf/Data/"},
        {"..\\..\\x", "/opt/yuf/bin", "/opt/x/"},
        {".\\Logs\\", "/opt/yuf", "/opt/yuf/Logs/"},
        {".", "/opt/yuf/", "/opt/yuf/"},
        {"/var/data", "/opt/yuf", "/var/data/"},
        {"..", "/opt/yuf/", "/opt/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAbsoluteFilePath(QString::fromLatin1(c.rel), QString::fromLatin1(c.base)),
                  QString::fromLatin1(c.result))
            << c.rel << " against " << c.base;
    EXPECT_EQ(GetAbsoluteFilePath(QString()), ProgramFolder());
    EXPECT_EQ(GetAbsoluteFilename(QStringLiteral("..\\Data\\a.ini"), QStringLiteral("/opt/yuf/bin")),
              QStringLiteral("/opt/yuf/Data/a.ini"));
    // Unlike a bare folder name above, a bare file name is joined to the base.
    EXPECT_EQ(GetAbsoluteFilename(QStringLiteral("a.ini"), QStringLiteral("/opt/yuf")), QStringLiteral("/opt/yuf/a.ini"));
}

TEST(GetAbsoluteFilePathInside, KeepsOutsideNamesBelowTheBase)
{
    struct Case {
        const char* rel;
        const char* result;
    } cases[] = {
        {"", "/srv/yuf/"},
        {"Data", "/srv/yuf/Data/"},
        {"Data\\2024/", "/srv/yuf/Data/2024/"},
        {".\\Data\\..\\Logs", "/srv/yuf/Logs/"},
        {"a/./b//c", "/srv/yuf/a/b/c/"},
        {"a\\..", "/srv/yuf/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAbsoluteFilePathInside(QString::fromLatin1(c.rel), QStringLiteral("/srv/yuf")),
                  QString::fromLatin1(c.result))
            << c.rel;

    // Rooted names and drive prefixes are refused, as is a path that climbs above the base midway:
    // "Data\\..\\..\\etc" goes one level down, back to the base, then above it.
    const char* refused[] = {"..", "..\\Data", "Data\\..\\..\\etc", "/etc", "\\etc", "C:\\Windows", "c:x",
                             "a/../../b"};
    for (const char* rel : refused) {
        try {
            GetAbsoluteFilePathInside(QString::fromLatin1(rel), QStringLiteral("/srv/yuf"));
            ADD_FAILURE() << rel << " was accepted";
        } catch (const EyufPathError& e) {
            // The message must quote the name as the caller wrote it, backslashes included.
            EXPECT_NE(std::string(e.what()).find(rel), std::string::npos) << e.what();
        }
    }

    EXPECT_EQ(GetAbsoluteFilenameInside(QStringLiteral("Data\\x.ini"), QStringLiteral("/srv/yuf/")),
              QStringLiteral("/srv/yuf/Data/x.ini"));
    EXPECT_THROW(GetAbsoluteFilenameInside(QStringLiteral("..\\x.ini"), QStringLiteral("/srv/yuf")), EyufPathError);
    // This resolves to the base folder itself, which the folder variant accepts but which names no
    // file.
    EXPECT_THROW(GetAbsoluteFilenameInside(QStringLiteral("Data/.."), QStringLiteral("/srv/yuf")), EyufPathError);
}

TEST(EncodePassword, IsItsOwnInverseForSevenBitText)
{
    const QString text = QStringLiteral("Secret 123!");
    const QString encoded = EncodePassword(text, 0x5A);
    ASSERT_EQ(encoded.size(), text.size());
    EXPECT_EQ(encoded[0].unicode(), u'S' ^ 0x5A);
    EXPECT_NE(encoded, text);
    // XOR with the same key cancels out: 0x53 becomes 0x09 and then 0x53 again. For U+00E9 only
    // the low seven bits of 0xE9 survive, 0x69, which is "i".
    EXPECT_EQ(EncodePassword(encoded, 0x5A), text);
    // Characters beyond 7 bits lose their high bits.
    EXPECT_EQ(EncodePassword(EncodePassword(QStringLiteral("\u00E9"), 0x11), 0x11), QStringLiteral("i"));
}
