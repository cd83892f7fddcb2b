#include "shared/ini/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <clocale>
#include <sys/stat.h>

using namespace yuf;

namespace {

QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const std::string& path, const QByteArray& data)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

unsigned fileMode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

IniFile fromText(const char* text)
{
    IniFile ini;
    ini.setText(QByteArray(text));
    return ini;
}

} // namespace

TEST(IniFile, NamesCompareWithoutCaseAndFirstKeyWins)
{
    IniFile ini = fromText("[Database]\n"
                           "Connectionstring = first\n"
                           "CONNECTIONSTRING=second\n"
                           "[database]\n"
                           "Other=x\n");
    EXPECT_EQ(ini.readString("DATABASE", "connectionString"), "first");
    EXPECT_EQ(ini.readString(" database ", "ConnectionString"), "first");
    // The first section of that name is the one read, as the profile functions do.
    EXPECT_EQ(ini.readString("Database", "Other", "none"), "none");
    EXPECT_EQ(ini.readSection("Database"), QStringList({"Connectionstring"}));
    EXPECT_EQ(ini.readSectionValues("Database").size(), 2);
    EXPECT_TRUE(ini.sectionExists("DATABASE"));
    EXPECT_FALSE(ini.sectionExists("Databases"));
    EXPECT_TRUE(ini.valueExists("database", "connectionstring"));
    EXPECT_FALSE(ini.valueExists("database", "missing"));
}

TEST(IniFile, ValuesAreRawTextToTheEndOfTheLine)
{
    const QString conn =
        R"(Provider=SQLOLEDB;Password="p;w=d""x";Persist Security Info=True;User ID=sa;Data Source=host\SQL # not a comment)";
    IniFile ini = fromText("; a comment\n[Database]\nConnectionstring=" + conn.toUtf8() + "  \nQuoted=\"abc\"\nEmpty=\n");
    EXPECT_EQ(ini.readString("Database", "Connectionstring"), conn);
    EXPECT_EQ(ini.readString("Database", "Quoted"), "\"abc\"");
    EXPECT_EQ(ini.readString("Database", "Empty", "def"), "");

    ini.writeString("Database", "Connectionstring", conn + ";Extra=1");
    IniFile back;
    back.setText(ini.text());
    EXPECT_EQ(back.readString("Database", "Connectionstring"), conn + ";Extra=1");
}

TEST(IniFile, WritesKeepOtherLinesAndOrder)
{
    IniFile ini = fromText("; header comment\n"
                           "[General]\n"
                           "IniFileVersion=2\n"
                           "loose line without equals\n"
                           "\n"
                           "; about the database\n"
                           "[Database]\n"
                           "Connectionstring=old\n"
                           "RequestPwd=0\n");
    ini.writeInteger("GENERAL", "iniFileVersion", 3);   // in place, spelling of the name kept
    ini.writeString("general", "NewKey", "v");          // behind the last key of the section
    ini.writeString("Kelvaro", "Key", "k");             // a new section at the end
    ini.writeBool("Database", "RequestPwd", true);
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(QString::fromUtf8(ini.text()),
              "; header comment\n"
              "[General]\n"
              "IniFileVersion=3\n"
              "NewKey=v\n"
              "loose line without equals\n"
              "\n"
              "; about the database\n"
              "[Database]\n"
              "Connectionstring=old\n"
              "RequestPwd=1\n"
              "\n"
              "[Kelvaro]\n"
              "Key=k\n");

    ini.eraseSection("general");
    ini.deleteKey("DATABASE", "connectionstring");
    EXPECT_EQ(QString::fromUtf8(ini.text()),
              "; header comment\n"
              "[Database]\n"
              "RequestPwd=1\n"
              "\n"
              "[Kelvaro]\n"
              "Key=k\n");
}

TEST(IniFile, WritingTheHeldValueChangesNothing)
{
    IniFile ini = fromText("[A]\nx = 1\n");
    ini.writeString("a", "X", "1");
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(ini.text(), QByteArray("[A]\nx = 1\n"));
}

TEST(IniFile, TypedValues)
{
    IniFile ini = fromText("[N]\nDec=-42\nHex=0x1F\nDollar=$10\nBad=12a\nBool=2\nZero=0\nF=1.5\nSci=1.50000000000000E+001\nComma=1,5\n");
    EXPECT_EQ(ini.readInteger("N", "Dec", 0), -42);
    EXPECT_EQ(ini.readInteger("N", "Hex", 0), 31);
    EXPECT_EQ(ini.readInteger("N", "Dollar", 0), 16);
    EXPECT_EQ(ini.readInteger("N", "Bad", 7), 7);
    EXPECT_EQ(ini.readInteger("N", "Missing", 9), 9);
    EXPECT_TRUE(ini.readBool("N", "Bool", false));
    EXPECT_FALSE(ini.readBool("N", "Zero", true));
    EXPECT_TRUE(ini.readBool("N", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "F", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "Sci", 0), 15.0);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "Comma", -1), -1);
}

TEST(IniFile, NumbersUseAPointUnderAGermanLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    IniFile ini;
    ini.writeFloat("F", "Half", 1.5);
    ini.writeFloat("F", "Small", 1e-7);
    ini.writeFloat("F", "Tenth", 0.1);
    EXPECT_EQ(ini.readString("F", "Half"), "1.5");
    EXPECT_EQ(ini.readString("F", "Small"), "1e-07");
    EXPECT_DOUBLE_EQ(ini.readFloat("F", "Tenth", 0), 0.1);
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
}

TEST(IniFile, ReadsOlderEncodingsAndKeepsLineEnds)
{
    test::TempDir dir;
    const std::string path = dir.file("old.ini");
    // Code page 1252: "Müller" with u-umlaut 0xFC and the euro sign 0x80.
    writeAll(path, QByteArray("[Users]\r\nName=M\xFCller \x80\r\n"));
    IniFile ini(QString::fromStdString(path));
    EXPECT_TRUE(ini.fileExists());
    EXPECT_EQ(ini.readString("users", "name"), QString::fromUtf8("Müller €"));
    ini.writeString("Users", "Other", "x");
    ini.save();
    EXPECT_EQ(readAll(path), QByteArray("[Users]\r\nName=M\xC3\xBCller \xE2\x82\xAC\r\nOther=x\r\n"));

    IniFile bom;
    bom.setText(QByteArray("\xEF\xBB\xBF[A]\nk=\xC3\xA4\n"));
    EXPECT_EQ(bom.readString("A", "k"), QString::fromUtf8("ä"));
}

TEST(IniFile, SaveIsAtomicAndSetsAccessRights)
{
    test::TempDir dir;
    const std::string path = dir.file("yufServer.ini");
    IniFile ini(QString::fromStdString(path), IniFile::Access::OwnerOnly);
    EXPECT_FALSE(ini.fileExists());
    ini.writeString("Database", "Connectionstring", "Password=\"x\"");
    ini.save();
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(readAll(path), QByteArray("[Database]\nConnectionstring=Password=\"x\"\n"));

    // A file with wider rights is narrowed when it is saved as owner-only.
    ::chmod(path.c_str(), 0644);
    ini.writeString("Database", "RequestPwd", "1");
    ini.save();
    EXPECT_EQ(fileMode(path), 0600u);

    // Keep: an existing file keeps its rights.
    const std::string other = dir.file("plain.ini");
    writeAll(other, "[A]\n");
    ::chmod(other.c_str(), 0640);
    IniFile plain(QString::fromStdString(other));
    plain.writeString("A", "b", "c");
    plain.save();
    EXPECT_EQ(fileMode(other), 0640u);

    // Keep: a new file gets 0644 less the process's mask.
    const mode_t oldMask = ::umask(027);
    IniFile fresh(QString::fromStdString(dir.file("fresh.ini")));
    fresh.writeString("A", "b", "c");
    fresh.save();
    ::umask(oldMask);
    EXPECT_EQ(fileMode(dir.file("fresh.ini")), 0640u);
    QFile::remove(QString::fromStdString(dir.file("fresh.ini")));

    // No temporary file is left behind, and a folder that does not exist fails without a trace.
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    IniFile lost(dir.qpath() + "/missing/x.ini");
    lost.writeString("A", "b", "c");
    EXPECT_THROW(lost.save(), EIniError);
}

TEST(IniFile, UnreadableFileRaises)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    test::TempDir dir;
    const std::string path = dir.file("locked.ini");
    writeAll(path, "[A]\n");
    ::chmod(path.c_str(), 0);
    EXPECT_THROW(IniFile(QString::fromStdString(path)), EIniError);
}

// An independent reader (crudini, else python's configparser) sees the values we wrote.
TEST(IniFile, IndependentReaderReadsTheSameValues)
{
    test::TempDir dir;
    const std::string path = dir.file("check.ini");
    const QString conn = R"(Provider=SQLOLEDB;Password="a;b=c";Data Source=db\inst;Initial Catalog=yuf)";
    {
        IniFile ini(QString::fromStdString(path));
        ini.writeInteger("General", "IniFileVersion", 3);
        ini.writeString("Database", "Connectionstring", conn);
        ini.writeBool("Database", "RequestPwd", false);
        ini.writeFloat("Numbers", "Rotation", 1.5707963267948966);
        ini.writeString("Numbers", "Name", QString::fromUtf8("Übung 1"));
        ini.save();
    }
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "c = configparser.RawConfigParser(strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s + '/' + k: v for s in c.sections() for k, v in c.items(s)}))\n");
    QByteArray out;
    ASSERT_EQ(test::runProgram("python3", {"-c", script, QString::fromStdString(path)}, &out), 0);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(o["General/IniFileVersion"].toString(), "3");
    EXPECT_EQ(o["Database/Connectionstring"].toString(), conn);
    EXPECT_EQ(o["Database/RequestPwd"].toString(), "0");
    EXPECT_EQ(o["Numbers/Rotation"].toString(), "1.5707963267948966");
    EXPECT_EQ(o["Numbers/Name"].toString(), QString::fromUtf8("Übung 1"));

    QByteArray crud;
    if (test::runProgram("crudini", {"--get", QString::fromStdString(path), "Database", "Connectionstring"}, &crud) == 0) {
        EXPECT_EQ(QString::fromUtf8(crud).trimmed(), conn);
    }
}
