// The per-user store: typed reads with write-back, strings, sections, deletes, and the file as an
// independent ini reader sees it.

#include "shared/registry/RegistryHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace yuf;

namespace {

// Gives each test a helper on an ini file in its own temporary folder. The tests can look at that
// file past the helper, as raw bytes or through another ini parser, so a mistake made alike in
// writing and reading still shows.
class RegistryHelperTest : public ::testing::Test {
protected:
    QString fileName() const { return dir.qpath() + "/Kelvaro Object Tracking/jep3D.ini"; }
    // A file that can't be opened reads as empty text, so a check that something is absent also
    // passes when there is no file.
    QByteArray fileText() const
    {
        QFile f(fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file behind the helper's back, so the next read through reg has to notice
    // the new content. The file is closed on return, which puts the text on disk before anyone
    // reads it.
    void setFileText(const QByteArray& text)
    {
        reg.WriteString("x", "x", "x"); // creates folder and file
        QFile f(fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The value of a key as python3's configparser reads the file.
    std::string independentRead(const QString& section, const QString& key)
    {
        QByteArray out;
        // The parser is set to change nothing: optionxform=str keeps the case of keys, no
        // interpolation leaves percent signs alone, and strict=False accepts duplicates. A missing
        // section or key raises in the script and comes back as "<error>".
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "c=configparser.RawConfigParser(strict=False,interpolation=None)\n"
            "c.optionxform=str\n"
            "c.read(sys.argv[1],encoding='utf-8')\n"
            "sys.stdout.write(c.get(sys.argv[2],sys.argv[3]))\n");
        const int rc = test::runProgram("python3", {"-c", script, fileName(), section, key}, &out);
        return rc == 0 ? out.toStdString() : "<error>";
    }

    // Must stay declared before reg, whose initializer calls fileName() and so needs the folder.
    // It is also destroyed after reg.
    test::TempDir dir;
    TRegistryHelper reg{fileName()};
};

TEST_F(RegistryHelperTest, NamesAndDefaultLocation)
{
    EXPECT_EQ(reg.AppKey(), "\\Software\\Kelvaro Object Tracking\\jep3D");
    EXPECT_FALSE(reg.AppName().isEmpty());
    EXPECT_FALSE(reg.AppName().contains('/'));
    EXPECT_TRUE(TRegistryHelper::DefaultFileName().endsWith("/Kelvaro Object Tracking/jep3D.ini"));
    EXPECT_TRUE(TRegistryHelper::DefaultFileName().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
}

TEST_F(RegistryHelperTest, TypedValuesRoundTripAndFileIsPrivate)
{
    // One value of each type, with section names holding a blank or a backslash, and backslashes
    // in a value, which must come back unescaped.
    reg.WriteBool("MainForm", "Maximized", true);
    reg.WriteInteger("MainForm", "Left", -120);
    reg.WriteFloat("MainForm", "Ratio", 0.1);
    reg.WriteDatetime("Dome 1", "LastHoming", 46000.75);
    reg.WriteCurrency("Shop", "Price", -12.3456);
    reg.WriteString("Tachymeter\\Import", "LastFile", "C:\\data\\points.txt");
    EXPECT_TRUE(reg.ReadBool("MainForm", "Maximized", false));
    EXPECT_EQ(reg.ReadInteger("MainForm", "Left", 0), -120);
    EXPECT_EQ(reg.ReadFloat("MainForm", "Ratio", 0), 0.1);
    EXPECT_EQ(reg.ReadDatetime("Dome 1", "LastHoming", 0), 46000.75);
    EXPECT_DOUBLE_EQ(reg.ReadCurrency("Shop", "Price", 0), -12.3456);
    EXPECT_EQ(reg.ReadString("Tachymeter\\Import", "LastFile", ""), "C:\\data\\points.txt");
    // Masks out the owner's bits: neither group nor others may read or write the file.
    EXPECT_EQ(QFileInfo(fileName()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                      QFile::WriteOther),
              QFile::Permissions());
    const QByteArray text = fileText();
    // Integers are stored as 32-bit two's complement in hex: -120 is 0x100000000 - 0x78 =
    // 0xffffff88.
    EXPECT_TRUE(text.contains("Left=dword:ffffff88")) << text.toStdString();
    // The eight bytes of the double, lowest first, so 0.1 comes back exactly and not as rounded
    // decimal text.
    EXPECT_TRUE(text.contains("Ratio=hex:9a,99,99,99,99,99,b9,3f")) << text.toStdString();
    // Currency is a 64-bit count of ten-thousandths, lowest byte first: -12.3456 becomes -123456,
    // which ends in fffe1dc0.
    EXPECT_TRUE(text.contains("Price=hex:c0,1d,fe,ff,ff,ff,ff,ff")) << text.toStdString();
}

// A typed read that finds nothing, another type or the wrong number of bytes returns the default
// and stores it in place of what was there. A fitting value is left untouched.
TEST_F(RegistryHelperTest, TypedReadsWriteBackTheDefault)
{
    // (stored raw text or none, read, default, expected result, raw text left in the file)
    struct Case {
        const char* stored; // nullptr: missing
        const char* read;
        double def;
        double want;
        const char* after;
    };
    // Some rows worth noting: a quoted "dword:..." is a string and no number; dword 5 reads as
    // true and is not normalized to 1; four bytes are too short for a float. Currency 2.5 is 25000
    // = 0x61a8, hence a8,61.
    const Case cases[] = {
        {nullptr, "int", 7, 7, "dword:00000007"},
        {"dword:0000002a", "int", 7, 42, "dword:0000002a"},
        {"text", "int", 7, 7, "dword:00000007"},
        {"hex:00,00,00,00,00,00,f0,3f", "int", 7, 7, "dword:00000007"},
        {"\"dword:00000001\"", "int", 3, 3, "dword:00000003"},
        {nullptr, "bool", 1, 1, "dword:00000001"},
        {"dword:00000005", "bool", 0, 1, "dword:00000005"},
        {"1", "bool", 0, 0, "dword:00000000"},
        {nullptr, "float", 1.5, 1.5, "hex:00,00,00,00,00,00,f8,3f"},
        {"hex:00,00,00,00,00,00,f0,3f", "float", 9, 1, "hex:00,00,00,00,00,00,f0,3f"},
        {"hex:00,00,f0,3f", "float", 1.5, 1.5, "hex:00,00,00,00,00,00,f8,3f"},
        {"dword:00000001", "float", 1.5, 1.5, "hex:00,00,00,00,00,00,f8,3f"},
        {"2.5", "float", 1.5, 1.5, "hex:00,00,00,00,00,00,f8,3f"},
        {nullptr, "currency", 2.5, 2.5, "hex:a8,61,00,00,00,00,00,00"},
        {"hex:10,27,00,00,00,00,00,00", "currency", 0, 1, "hex:10,27,00,00,00,00,00,00"},
        {nullptr, "datetime", 45000.5, 45000.5, "hex:00,00,00,00,10,f9,e5,40"},
    };
    for (const Case& k : cases) {
        if (k.stored)
            setFileText(QByteArray("[S]\nv=") + k.stored + "\n");
        else
            setFileText("[S]\n");
        const QString r = k.read;
        double got = 0;
        if (r == "int")
            got = reg.ReadInteger("S", "v", int(k.def));
        else if (r == "bool")
            got = reg.ReadBool("S", "v", k.def != 0) ? 1 : 0;
        else if (r == "float")
            got = reg.ReadFloat("S", "v", k.def);
        else if (r == "currency")
            got = reg.ReadCurrency("S", "v", k.def);
        else
            got = reg.ReadDatetime("S", "v", k.def);
        // Names the stored text and the type read, since all rows share the same two checks.
        const std::string label = std::string(k.stored ? k.stored : "(missing)") + " as " + k.read;
        EXPECT_DOUBLE_EQ(got, k.want) << label;
        EXPECT_EQ(independentRead("S", "v"), k.after) << label;
    }
}

TEST_F(RegistryHelperTest, MissingValueKeepsTheFirstDefault)
{
    // The first read stores 14, so the second finds a value and its own default of 30 no longer
    // counts. Changing a default in the program therefore doesn't reach users who already have the
    // entry.
    EXPECT_EQ(reg.ReadInteger("Version check", "Days", 14), 14);
    EXPECT_EQ(reg.ReadInteger("Version check", "Days", 30), 14);
}

TEST_F(RegistryHelperTest, StringReadsFallBackWithoutWritingBack)
{
    // For strings, an empty value and a typed value both count as absent. Unlike the typed reads,
    // nothing is written: num stays a dword and no entry for "missing" appears. The quotes keep
    // the outer blanks and are not part of the value.
    setFileText("[S]\nempty=\nnum=dword:00000004\nbin=hex:01,02\nquoted=\" padded \"\n");
    EXPECT_EQ(reg.ReadString("S", "empty", "def"), "def");
    EXPECT_EQ(reg.ReadString("S", "num", "def"), "def");
    EXPECT_EQ(reg.ReadString("S", "bin", "def"), "def");
    EXPECT_EQ(reg.ReadString("S", "missing", "def"), "def");
    EXPECT_EQ(reg.ReadString("S", "quoted", "def"), " padded ");
    EXPECT_EQ(independentRead("S", "num"), "dword:00000004");
    EXPECT_FALSE(fileText().contains("missing"));

    // Texts that look like typed values keep being strings.
    const QString tricky[] = {"dword:00000001", "hex:01", "\"quoted\"", "  blanks ", "a=b;c\"d", "ÄÖÜ €"};
    for (const QString& t : tricky) {
        // Each text has to be written so that it can't be taken for a typed value, lose its blanks
        // or be cut at a special character.
        reg.WriteString("T", "v", t);
        EXPECT_EQ(reg.ReadString("T", "v", "def"), t);
        EXPECT_EQ(reg.ReadInteger("T", "v", 9), 9); // replaced by the default, as for any string
    }
    // A value takes one line in the file, so a line break is stored as a blank and can't be
    // recovered.
    reg.WriteString("T", "lines", "one\ntwo");
    EXPECT_EQ(reg.ReadString("T", "lines", ""), "one two");
}

TEST_F(RegistryHelperTest, VariantReads)
{
    reg.WriteString("S", "present", "x");
    // A missing value in a usable section gives an empty string and not the passed default. The
    // default is returned only when the section can't be opened, as for the name with "]", and is
    // null if none was passed.
    EXPECT_EQ(reg.ReadVariant("S", "absent", Variant("def")), Variant(QString()));
    EXPECT_EQ(reg.ReadVariant("S", "present"), Variant("x"));
    EXPECT_TRUE(reg.ReadVariant("bad]section", "x").isNull());
    EXPECT_EQ(reg.ReadVariant("bad]section", "x", Variant(5)), Variant(5));
    // Variants are stored as text: 12.5 as "12.5", and null as an empty value that reads back as
    // an empty string, not as null.
    reg.WriteVariant("S", "num", Variant(12.5));
    EXPECT_EQ(reg.ReadString("S", "num", ""), "12.5");
    reg.WriteVariant("S", "null", Variant());
    EXPECT_EQ(reg.ReadVariant("S", "null"), Variant(QString()));
}

TEST_F(RegistryHelperTest, SectionsAndDeletes)
{
    // The order must survive unsorted, and a line is split at its first "=" only, so a has the
    // value "one=1".
    const QStringList lines = {"b=2", "a=one=1", "c="};
    reg.WriteSection("List\\Deep", lines);
    QStringList back;
    reg.ReadSection("List\\Deep", back);
    EXPECT_EQ(back, lines);
    EXPECT_EQ(independentRead("List\\Deep", "a"), "one=1");

    reg.WriteInteger("List\\Deep", "n", 1);
    // Whole-section reads deal in strings; a single typed value among them makes the call throw.
    EXPECT_THROW(reg.ReadSection("List\\Deep", back), ERegistryException);

    // The result tells whether the value was there to delete. The last argument is returned only
    // for a section that can't be opened, which is why true still gives false for a section never
    // written.
    EXPECT_TRUE(reg.Delete("List\\Deep", "n", false));
    EXPECT_FALSE(reg.Delete("List\\Deep", "n", true));
    EXPECT_FALSE(reg.Delete("Never written", "n", true));
    EXPECT_TRUE(reg.Delete("bad]section", "n", true));
    EXPECT_FALSE(reg.Delete("bad]section", "n", false));
    // Writes to a section that cannot be opened do nothing; reads give the default.
    reg.WriteInteger("bad]section", "n", 1);
    EXPECT_EQ(reg.ReadInteger("bad]section", "n", 5), 5);
    EXPECT_FALSE(fileText().contains("bad"));
}

TEST_F(RegistryHelperTest, UnwritableFileRaisesOnWriteAndReadsStillAnswer)
{
    reg.WriteInteger("S", "v", 1);
    // Creating the helper doesn't touch the disk yet, so an ordinary file can still take the name
    // of its folder. After that the folder can't be made and each write has to fail.
    TRegistryHelper blocked(dir.qpath() + "/file-not-folder/x.ini");
    QFile f(dir.qpath() + "/file-not-folder");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_THROW(blocked.WriteInteger("S", "v", 1), ERegistryException);
    // The default can't be written back here, but a read swallows that failure and still returns
    // it.
    EXPECT_EQ(blocked.ReadInteger("S", "v", 4), 4);
}

TEST_F(RegistryHelperTest, ProgramWideHelperIsCreatedOnce)
{
    UnitRegistryCreateActions();
    TRegistryHelper* first = gRegHelper;
    ASSERT_NE(first, nullptr);
    // A second call must keep the existing object, as others may already hold the pointer. After
    // the destroy call, first must no longer be used.
    UnitRegistryCreateActions();
    EXPECT_EQ(gRegHelper, first);
    UnitRegistryDestroyActions();
    EXPECT_EQ(gRegHelper, nullptr);
}

} // namespace
