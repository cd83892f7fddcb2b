/*
 * Checks an INI document that is edited in memory as text and written back with its other lines
 * intact. Text comes from a string or a file, lookups and edits work on the held lines, and only
 * save touches the disk. The tests cover name matching, typed values, encodings, access rights and
 * limits. A random edit run compares the live document with a fresh parse of its own text, and an
 * outside parser confirms the format. Helpers read and write raw bytes beside the class, so file
 * contents are judged independently of it.
 */
#include "shared/ini/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace yuf;

namespace {

// A file that can't be opened reads as empty, so the comparison in the calling test fails.
QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The assertion needs a void function and leaves only this helper; the calling test goes on. The
// data is on disk once f is closed at the end.
void writeAll(const std::string& path, const QByteArray& data)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Only the nine permission bits are compared. The structure starts zeroed, so a missing file gives
// 0.
unsigned fileMode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The document has no file name, so it serves for tests that never save.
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
    // Blanks around a section name are ignored in the lookup.
    EXPECT_EQ(ini.readString(" database ", "ConnectionString"), "first");
    // The first section of that name is the one read, as the profile functions do.
    EXPECT_EQ(ini.readString("Database", "Other", "none"), "none");
    // The key list names a repeated key once, in its first spelling, while the values list on the
    // next line keeps both lines.
    EXPECT_EQ(ini.readSection("Database"), QStringList({"Connectionstring"}));
    EXPECT_EQ(ini.readSectionValues("Database").size(), 2);
    EXPECT_TRUE(ini.sectionExists("DATABASE"));
    EXPECT_FALSE(ini.sectionExists("Databases"));
    EXPECT_TRUE(ini.valueExists("database", "connectionstring"));
    EXPECT_FALSE(ini.valueExists("database", "missing"));
}

TEST(IniFile, ValuesAreRawTextToTheEndOfTheLine)
{
    // The value holds the characters a parser might stumble over: semicolons, equals signs,
    // doubled quotes, a backslash and a number sign. Only the first equals sign may split the
    // line.
    const QString conn =
        R"(Provider=SQLOLEDB;Password="p;w=d""x";Persist Security Info=True;User ID=sa;Data Source=host\SQL # not a comment)";
    // The two blanks behind the connection string are not part of the value, whereas the quotes
    // around abc are.
    IniFile ini = fromText("; a comment\n[Database]\nConnectionstring=" + conn.toUtf8() + "  \nQuoted=\"abc\"\nEmpty=\n");
    EXPECT_EQ(ini.readString("Database", "Connectionstring"), conn);
    EXPECT_EQ(ini.readString("Database", "Quoted"), "\"abc\"");
    // A key with an empty value exists, so the default is not used.
    EXPECT_EQ(ini.readString("Database", "Empty", "def"), "");

    ini.writeString("Database", "Connectionstring", conn + ";Extra=1");
    // The written text is parsed by a second document, which shows that writing needs no escaping
    // to be read back.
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
    // Booleans are stored as 1 and 0.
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

    // A section reaches to the next header, so the loose line, the empty line and the comment
    // about the database go with it. The comment before the first header belongs to no section and
    // stays.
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
    // The value is compared without the blanks around it, so the line keeps its spacing and the
    // document needs no saving.
    ini.writeString("a", "X", "1");
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(ini.text(), QByteArray("[A]\nx = 1\n"));
}

TEST(IniFile, TypedValues)
{
    // Integers may be decimal or hexadecimal with 0x or $. The whole text must be a number: 12a
    // gives the default and not 12. For booleans any of these numbers other than 0 is true. A
    // decimal comma, NaN and infinity all give the default of a float.
    IniFile ini = fromText("[N]\nDec=-42\nHex=0x1F\nDollar=$10\nBad=12a\nBool=2\nZero=0\nF=1.5\nSci=1.50000000000000E+001\nComma=1,5\nNaN=nAn\nInf=-inf\n");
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
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "NaN", -2), -2);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "Inf", -3), -3);
}

TEST(IniFile, NumbersUseAPointUnderAGermanLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the pointer from setlocale may refer to storage that the next
    // call overwrites.
    const std::string saved = old ? old : "C";
    // Where this locale isn't installed, the call changes nothing and only the Qt default below
    // puts the test under German rules.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    IniFile ini;
    ini.writeFloat("F", "Half", 1.5);
    // The exponent form is part of the format: the shortest digits that identify the value, with a
    // point in any locale.
    ini.writeFloat("F", "Small", 1e-7);
    ini.writeFloat("F", "Tenth", 0.1);
    EXPECT_EQ(ini.readString("F", "Half"), "1.5");
    EXPECT_EQ(ini.readString("F", "Small"), "1e-07");
    EXPECT_DOUBLE_EQ(ini.readFloat("F", "Tenth", 0), 0.1);
    // Both settings hold for the whole process and would otherwise reach later tests. The checks
    // above are EXPECT, not ASSERT, so a failing one still gets here.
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
    // The added line has to take over the file's CRLF ends.
    ini.writeString("Users", "Other", "x");
    ini.save();
    // Saving always converts to UTF-8 here: 0xFC becomes two bytes and the euro sign three.
    EXPECT_EQ(readAll(path), QByteArray("[Users]\r\nName=M\xC3\xBCller \xE2\x82\xAC\r\nOther=x\r\n"));

    IniFile bom;
    // The byte order mark must be skipped, or the first line would not begin with a bracket and
    // the section would be lost.
    bom.setText(QByteArray("\xEF\xBB\xBF[A]\nk=\xC3\xA4\n"));
    EXPECT_EQ(bom.readString("A", "k"), QString::fromUtf8("ä"));
}

TEST(IniFile, SaveIsAtomicAndSetsAccessRights)
{
    test::TempDir dir;
    const std::string path = dir.file("yufServer.ini");
    IniFile ini(QString::fromStdString(path), IniFile::Access::OwnerOnly);
    // A missing file is no error on construction; the document is simply empty until the first
    // save creates it.
    EXPECT_FALSE(ini.fileExists());
    ini.writeString("Database", "Connectionstring", "Password=\"x\"");
    ini.save();
    EXPECT_EQ(fileMode(path), 0600u);
    // In an empty document the first section gets no empty line before it, unlike one added behind
    // others.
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
    // Without an access argument the document works in Keep mode.
    IniFile plain(QString::fromStdString(other));
    plain.writeString("A", "b", "c");
    plain.save();
    EXPECT_EQ(fileMode(other), 0640u);

    // Keep: a new file gets 0644 less the process's mask.
    const mode_t oldMask = ::umask(027);
    // 0644 without the bits in 027 is 0640. The mask belongs to the process, so it is put back
    // before the result is checked.
    IniFile fresh(QString::fromStdString(dir.file("fresh.ini")));
    fresh.writeString("A", "b", "c");
    fresh.save();
    ::umask(oldMask);
    EXPECT_EQ(fileMode(dir.file("fresh.ini")), 0640u);
    // Removed so that exactly two files, yufServer.ini and plain.ini, should remain for the count
    // below.
    QFile::remove(QString::fromStdString(dir.file("fresh.ini")));

    // No temporary file is left behind, and a folder that does not exist fails without a trace.
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    IniFile lost(dir.qpath() + "/missing/x.ini");
    lost.writeString("A", "b", "c");
    EXPECT_THROW(lost.save(), EIniError);
}

TEST(IniFile, UnreadableFileRaises)
{
    // Permission bits don't hold root back, so the file would open and the test would fail for no
    // reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    test::TempDir dir;
    const std::string path = dir.file("locked.ini");
    writeAll(path, "[A]\n");
    ::chmod(path.c_str(), 0);
    EXPECT_THROW(IniFile(QString::fromStdString(path)), EIniError);
}

// Only regular files are read: a FIFO is refused at once (never waited on), a device or a folder
// likewise; the error names the file.
TEST(IniFile, RefusesWhatIsNoRegularFile)
{
    test::TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. The attempt runs in its own thread
    // so that a loader that does wait is reported instead of hanging the whole run.
    auto refused = std::async(std::launch::async, [&] {
        try {
            IniFile ini(QString::fromStdString(fifo));
            // An empty text means no error was raised, and the searches below then fail.
            return std::string();
        } catch (const EIniError& e) {
            return std::string(e.what());
        }
    });
    if (refused.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        // FAIL leaves the function, and the destructor of a future from std::async waits for its
        // thread. Without a writer to release the reader, that wait would never end. O_NONBLOCK
        // keeps this open from waiting in turn if the reader is already gone.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // let the blocked reader go
        if (fd >= 0)
            ::close(fd);
        FAIL() << "loading a FIFO blocks";
    }
    const std::string why = refused.get();
    EXPECT_NE(why.find("fifo.ini"), std::string::npos) << why;
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;

    EXPECT_THROW(IniFile(QStringLiteral("/dev/null")), EIniError);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("folder.ini"))));
    EXPECT_THROW(IniFile(QString::fromStdString(dir.file("folder.ini"))), EIniError);
    // The copy function must apply the same rule to its source, and must do so before it creates
    // the target.
    EXPECT_THROW(copyFileOwnerOnly(QString::fromStdString(fifo), QString::fromStdString(dir.file("copy.bak"))), EIniError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("copy.bak"))));
}

// Files beyond the size or line limit give a clear error before they take memory, and a document
// that fails to load keeps what it held.
TEST(IniFile, SizeAndLineLimitsGiveAClearError)
{
    test::TempDir dir;
    const QString big = QString::fromStdString(dir.file("big.ini"));
    {
        // The inner block closes the file before it is loaded. One byte over the limit is enough.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(cMaxIniFileBytes + 1)); // sparse: nothing is written
    }
    IniFile ini = fromText("[Kept]\nk=v\n");
    // A plain try block is used here because the message is examined, not only the exception's
    // type.
    try {
        ini.load(big);
        ADD_FAILURE() << "a file beyond the size limit was read";
    } catch (const EIniError& e) {
        EXPECT_NE(std::string(e.what()).find("big.ini\" is larger than 16 MB"), std::string::npos) << e.what();
    }
    // The value from before the failed load is still there, so the new content must not replace
    // the old until it has been accepted.
    EXPECT_EQ(ini.readString("kept", "K"), "v");

    // Exactly the permitted number of line ends must still load; an exception from atLimit would
    // fail the test. The appended header then goes one line beyond.
    QByteArray lines(cMaxIniFileLines, '\n');
    IniFile atLimit;
    atLimit.setText(lines);
    lines.append("[S]\n");
    try {
        ini.setText(lines);
        ADD_FAILURE() << "a text beyond the line limit was read";
    } catch (const EIniError& e) {
        EXPECT_NE(std::string(e.what()).find("more than 1000000 lines"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ini.readString("kept", "K"), "v");
}

// Sections are found through an index that follows every edit: after any sequence of writes,
// deletions and erasures the document reads as the same text read afresh would.
TEST(IniFile, LookupsFollowEveryEdit)
{
    // The start already contains repeated sections in different case. Each is listed once, in the
    // spelling of its first header.
    IniFile ini = fromText("[A]\nk=1\n[b]\nk=2\n[a]\nx=3\n; c\n[B]\ny=4\n");
    EXPECT_EQ(ini.sections(), QStringList({"A", "b"}));
    // "A" and "a" must act as one section, and the last three names don't exist at the start, so
    // writes also create sections.
    const QStringList names = {"A", "a", "B", "C", "d", "Dup"};
    // The fixed seed repeats the same edits on every run, so the step number printed by a failure
    // leads back to the same state.
    std::uint32_t seed = 7;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are shifted out.
        // The unsigned multiplication is meant to wrap.
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const QString section = names[static_cast<int>(next(names.size()))];
        const QString key = QStringLiteral("k%1").arg(next(4));
        // Of ten equally likely draws, one erases, one deletes, one reloads and seven write, so
        // the document keeps growing again after erasures.
        switch (next(10)) {
        case 0: ini.eraseSection(section); break;
        case 1: ini.deleteKey(section, key); break;
        // Appending a header by text creates repeated sections, which writeInteger alone would not
        // do. Erasing the first one must then bring the next into view.
        case 2: ini.setText(ini.text() + "[" + section.toUtf8() + "]\nk0=again\n"); break;
        // The step number is a new value each time, so an outdated lookup can't pass by
        // coincidence.
        default: ini.writeInteger(section, key, step); break;
        }
        // The fresh document has no editing history and serves as the reference for the live one.
        IniFile fresh;
        fresh.setText(ini.text());
        ASSERT_EQ(ini.sections(), fresh.sections()) << step;
        for (const QString& s : names) {
            ASSERT_EQ(ini.readSection(s), fresh.readSection(s)) << step;
            ASSERT_EQ(ini.readSectionValues(s), fresh.readSectionValues(s)) << step;
            // The default "-" tells a missing key from an empty value.
            ASSERT_EQ(ini.readString(s, key, "-"), fresh.readString(s, key, "-")) << step;
        }
    }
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
        // The value needs all its digits to be read back as the same double, and the check below
        // compares the text itself.
        ini.writeFloat("Numbers", "Rotation", 1.5707963267948966);
        ini.writeString("Numbers", "Name", QString::fromUtf8("Übung 1"));
        ini.save();
    }
    // RawConfigParser leaves percent signs alone, strict=False accepts repeated names, and
    // optionxform = str keeps the case of keys, which would otherwise be lowered. The result is
    // one flat object with names of the form section/key.
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "c = configparser.RawConfigParser(strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s + '/' + k: v for s in c.sections() for k, v in c.items(s)}))\n");
    QByteArray out;
    // With -c, Python puts the first argument after the script into sys.argv[1], which is where
    // the script looks for the path.
    ASSERT_EQ(test::runProgram("python3", {"-c", script, QString::fromStdString(path)}, &out), 0);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(o["General/IniFileVersion"].toString(), "3");
    EXPECT_EQ(o["Database/Connectionstring"].toString(), conn);
    EXPECT_EQ(o["Database/RequestPwd"].toString(), "0");
    EXPECT_EQ(o["Numbers/Rotation"].toString(), "1.5707963267948966");
    EXPECT_EQ(o["Numbers/Name"].toString(), QString::fromUtf8("Übung 1"));

    QByteArray crud;
    // This second reader is optional: if it isn't installed or fails, the check is skipped. Its
    // output ends with a line break, hence the trimming.
    if (test::runProgram("crudini", {"--get", QString::fromStdString(path), "Database", "Connectionstring"}, &crud) == 0) {
        EXPECT_EQ(QString::fromUtf8(crud).trimmed(), conn);
    }
}
