/*
 * Runs the process helpers against real child processes and files in a temporary folder. Copies of
 * the system's sleep program act as targets for lookup and killing, because a private copy has a
 * path that no other process shares. Starting and ending a process takes effect with a delay, so
 * the tests poll or wait before they check the outcome.
 */
#include "shared/system/ProcessUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace yuf;
using yuf::test::waitUntil;

TEST(ProcessUtils, ProcessExistsByNameOrPathIgnoringCase)
{
    // A program of a name no other process has, so the answer is exactly its pid.
    yuf::test::TempDir dir;
    const QString sleepPath = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleepPath.isEmpty());
    const QString name = QString("YufProbe%1").arg(::getpid());
    const QString copy = dir.qpath() + "/" + name;
    ASSERT_TRUE(QFile::copy(sleepPath, copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeUser);
    // Declared after the folder, so it is destroyed first: if an assertion returns early, the
    // QProcess destructor kills the child before its executable's folder goes. The 30 seconds only
    // have to outlast the checks.
    QProcess probe;
    probe.start(copy, {"30"});
    ASSERT_TRUE(probe.waitForStarted());
    // Resolves links in the temporary folder's own path, so the lookup gets the real location of
    // the file.
    const QString canonical = QFileInfo(copy).canonicalFilePath();
    ASSERT_TRUE(waitUntil([&] { return processExists(name) == probe.processId(); }));
    EXPECT_EQ(processExists(name.toUpper()), probe.processId());
    EXPECT_EQ(processExists(name.toLower()), probe.processId());
    EXPECT_EQ(processExists(canonical), probe.processId());
    EXPECT_EQ(processExists(canonical.toUpper()), probe.processId());
    EXPECT_EQ(processExists("no-such-program-yuf.exe"), 0);
    EXPECT_EQ(processExists(""), 0);
    probe.kill();
    probe.waitForFinished(5000);
}

TEST(ProcessUtils, KillTaskEndsOnlyTheExactExecutable)
{
    yuf::test::TempDir dir;
    const QString sleepPath = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleepPath.isEmpty());
    const QString copy = dir.qpath() + "/yufsleep";
    ASSERT_TRUE(QFile::copy(sleepPath, copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeUser);
    ASSERT_TRUE(QFile::link(copy, dir.qpath() + "/alias"));

    QProcess mine, other;
    mine.start(copy, {"30"});
    other.start(sleepPath, {"30"}); // same program name "sleep" family, different file
    ASSERT_TRUE(mine.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return processExists(copy) == mine.processId(); }));

    EXPECT_EQ(KillTask("no-such-program-yuf"), 0);
    // Asked while the process still runs, so the 0 comes from the differing case and not from a
    // missing process. The lookup by processExists, in contrast, ignores case.
    EXPECT_EQ(KillTask(copy.toUpper()), 0) << "paths compare exactly";
    EXPECT_EQ(KillTask(dir.qpath() + "/alias"), 1) << "a link names the same file";
    // Waiting also collects the ended child; until then it could still be listed, and the later
    // KillTask that expects 0 would be unreliable.
    EXPECT_TRUE(mine.waitForFinished(5000));
    EXPECT_EQ(other.state(), QProcess::Running) << "a different executable is left alone";
    EXPECT_EQ(KillTask(copy), 0);
    other.kill();
    other.waitForFinished();
}

TEST(ProcessUtils, ExecuteProgramPassesArgumentsWithoutAShell)
{
    yuf::test::TempDir dir;
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    EXPECT_EQ(ExecuteProgram(dir.qpath() + "/missing", QString()), 2);
    // One argument with a blank; one with shell syntax that must stay a plain name.
    EXPECT_GT(ExecuteProgram(touch, QString("\"%1/a b.txt\" \"%1/x;touch y\"").arg(dir.qpath())), 32);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(dir.qpath() + "/a b.txt"); }));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(dir.qpath() + "/x;touch y"); }));
    EXPECT_FALSE(QFile::exists(dir.qpath() + "/y"));
}

TEST(ProcessUtils, WinExecAndWaitReturnsTheExitCode)
{
    struct Case {
        QString commandLine;
        int expected;
    };
    // A program that cannot start, an empty line and an overlong line all give -1. The last case
    // has 5 + 600 = 605 characters and would exit with 0 if it ran, so -1 shows it was refused.
    const Case cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 7\"", 7},
        {"/no/such/program", -1},
        {"", -1},
        {"true " + QString(600, 'x'), -1}, // longer than 512 characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinExecAndWait32V2(c.commandLine), c.expected) << c.commandLine.left(40).toStdString();
    // The shell replaces $$ with its own process id and so kills itself, ending by a signal
    // without an exit code.
    EXPECT_EQ(WinExecAndWait32V2("sh", {"-c", "kill -9 $$"}), -1) << "a crash is not an exit code";
}

TEST(ProcessUtils, ExtractFileFromResource)
{
    yuf::test::TempDir dir;
    const QString out = dir.qpath() + "/sample.bin";
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Longer than the 18 bytes of the resource, so a write that did not truncate the file
        // would leave a tail behind.
        f.write("old contents that are longer than the new ones");
    }
    ASSERT_TRUE(ExtractFileFromResource("sample.bin", out));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The length is given because the data holds a zero byte after 8 characters, where a plain
    // string conversion would stop.
    EXPECT_EQ(written.readAll(), QByteArray("embedded\x00\x01\x02 bytes\n", 18)) << "data/sample.bin";
    EXPECT_FALSE(ExtractFileFromResource("missing.bin", dir.qpath() + "/m.bin"));
    EXPECT_FALSE(QFile::exists(dir.qpath() + "/m.bin"));
    EXPECT_FALSE(ExtractFileFromResource("sample.bin", dir.qpath() + "/no/folder/x.bin"));
}
