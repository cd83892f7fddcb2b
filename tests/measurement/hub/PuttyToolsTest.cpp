// How the putty tools are run: the checks of every text that reaches their arguments, the
// argument vectors, the owner-only password file and the PATH look-up; the real tools of the
// system accept the options as built.
#include "measurement/hub/PuttyTools.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace yuf;
using namespace yuf::test;

// One refused character is enough for a text to fail, so each refused entry carries a single kind
// of fault: a leading dash a tool would take for an option, a blank, a shell character or a
// separator.
TEST(PuttyTools, OnlyPlainTextsReachTheToolsOrTheHubsShell)
{
    for (const char* host : {"10.0.0.5", "hub", "hub-1.example.org"})
        EXPECT_TRUE(IsPlainSshHost(host)) << host;
    // In this list a colon or an at sign also fails, because host:path and user@host have meanings
    // of their own on a putty command line. The last entry needs fromUtf8, since its letter takes
    // two bytes in the literal.
    for (const char* host : {"", "-oProxyCommand=x", "hub 2", "10.0.0.5;reboot", "hub:22", "user@hub", "hub-", "h\u00fcb"})
        EXPECT_FALSE(IsPlainSshHost(QString::fromUtf8(host))) << host;
    // The letters themselves are allowed, so this refusal comes from the length of 254 alone.
    EXPECT_FALSE(IsPlainSshHost(QString(254, 'a')));

    for (const char* user : {"jepuser", "root", "a.b_c-d"})
        EXPECT_TRUE(IsPlainSshUserName(user)) << user;
    for (const char* user : {"", "-x", "a b", "a;b", "$(id)"})
        EXPECT_FALSE(IsPlainSshUserName(user)) << user;

    // An empty path passes here, unlike an empty host, user or file name, and the slash at the end
    // is optional.
    for (const char* path : {"", "/", "logs/", "logs", "/var/log/", "a/b.c/d_e-f/"})
        EXPECT_TRUE(IsPlainHubPath(path)) << path;
    // Dots are fine inside a part, as in b.c above, but a part made only of dots is refused, as is
    // a doubled slash at the end.
    for (const char* path : {"../etc/", "logs/../", "./", "logs//", "a b/", "$(reboot)/", "a;b/", "`id`/", "-r/", "logs/*"})
        EXPECT_FALSE(IsPlainHubPath(path)) << path;

    for (const char* name : {"data.log", "jep.log", "x_1-2"})
        EXPECT_TRUE(IsPlainHubFileName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "-rf", "a b", "*", "a;b"})
        EXPECT_FALSE(IsPlainHubFileName(name)) << name;

    // A key text may hold colons, slashes and an at sign, while quotes, backslashes, blanks and a
    // leading dash are refused.
    EXPECT_TRUE(IsPlainHostKey("SHA256:kvyCZfmJq9IkcM8vxTuG7oPjR/4QsPdaZoCwjMTTD4Q"));
    EXPECT_TRUE(IsPlainHostKey("ssh-ed25519@22:10.0.0.5"));
    for (const char* key : {"", "-batch", "a b", "a\"b", "a'b", "a\\b"})
        EXPECT_FALSE(IsPlainHostKey(key)) << key;
    // The fields are host, user, password and key. The password may hold any text because it
    // travels in a file, and an empty key passes here although IsPlainHostKey refuses it: it means
    // that no key is pinned.
    EXPECT_TRUE(IsPlainSshLogin({"10.0.0.5", "jepuser", "any ; text $(x)", ""}));
    EXPECT_FALSE(IsPlainSshLogin({"10.0.0.5", "jepuser", "", "bad key"}));
}

TEST(PuttyTools, ArgumentVectorsCarryThePasswordFileAndThePinnedKeyNeverThePassword)
{
    const TyufSshLogin login{"10.0.0.5", "jepuser", "s3cret", "SHA256:abc"};
    // Host and remote path are joined by a colon into one argument, and the local target comes
    // last. The password s3cret appears nowhere in the list, only the name of its file.
    EXPECT_EQ(PscpCopyArguments(login, "/tmp/pw", "//jep/logs/data.log", "/data/x_data.log"),
              QStringList({"-batch", "-hostkey", "SHA256:abc", "-l", "jepuser", "-pwfile", "/tmp/pw",
                           "10.0.0.5://jep/logs/data.log", "/data/x_data.log"}));
    // The whole remote command is one argument after the host. The shell of the hub splits it
    // again, which is why paths and names are checked beforehand.
    EXPECT_EQ(PlinkCommandArguments(login, "/tmp/pw", "rm //jep/logs/data.log"),
              QStringList({"-ssh", "-batch", "-hostkey", "SHA256:abc", "-l", "jepuser", "-pwfile", "/tmp/pw", "10.0.0.5",
                           "rm //jep/logs/data.log"}));
    // Without a pinned key or a password those options are left out.
    EXPECT_EQ(PuttyLoginArguments({"hub", "u", "", ""}, ""), QStringList({"-batch", "-l", "u"}));
}

TEST(PuttyTools, ThePasswordFileIsTheOwnersAloneAndGoesWithTheRun)
{
    // The name is kept outside the inner block so that it can still be looked up once the password
    // object is gone.
    QString name;
    {
        TyufPuttyPasswordFile pw(QString::fromUtf8("p\u00e4ss word;$x"));
        ASSERT_TRUE(pw.Ok());
        name = pw.FileName();
        ASSERT_FALSE(name.isEmpty());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions: read and write
        // for the owner, nothing for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is read while the object still lives, so its bytes must already be written by
        // then. The comparison is exact: UTF-8, no quoting and no line end added.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8("p\u00e4ss word;$x"));
    }
    EXPECT_FALSE(QFileInfo::exists(name));
    // No password is not a failure: Ok holds and the file name is empty, which is the value that
    // makes the argument builders leave out -pwfile.
    TyufPuttyPasswordFile none{QString()};
    EXPECT_TRUE(none.Ok());
    EXPECT_TRUE(none.FileName().isEmpty());
}

TEST(PuttyTools, ToolsAreFoundOnThePathOrWhereTheSettingSays)
{
    TempDir dir;
    const QString tool = dir.qpath() + "/mytool";
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 3\n");
    // The script must be closed before it is run: Linux refuses to execute a file that is still
    // open for writing.
    f.close();
    EXPECT_EQ(FindPuttyTool(tool), QString()); // not executable yet
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FindPuttyTool(tool), tool);
    // The exit code of the program comes back unchanged, so 3 here is the script's own.
    EXPECT_EQ(RunPuttyTool(tool, {}), 3);
    EXPECT_EQ(FindPuttyTool("sh"), QStandardPaths::findExecutable("sh"));
    EXPECT_EQ(FindPuttyTool("no-such-tool-here"), QString());
    EXPECT_EQ(FindPuttyTool(""), QString());
    // A tool that cannot be started gives -1, which no exit code of a finished program on this
    // platform equals.
    EXPECT_EQ(RunPuttyTool("", {}), -1);
    EXPECT_EQ(RunPuttyTool(dir.qpath() + "/missing", {}), -1);
}

// The system's pscp and plink take the options as they are built: against a port where no hub
// listens they fail on the connection (or the host key), not on their command line.
TEST(PuttyTools, TheSystemsToolsAcceptTheOptions)
{
    const QString pscp = FindPuttyTool("pscp");
    const QString plink = FindPuttyTool("plink");
    if (pscp.isEmpty() || plink.isEmpty())
        GTEST_SKIP() << "putty-tools are not installed";
    TempDir dir;
    // This object has to outlive both runs, because its file is removed with it.
    TyufPuttyPasswordFile pw("pw");
    const TyufSshLogin login{"127.0.0.1", "jepuser", "pw", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
    for (const auto& [program, args] :
         {std::pair{pscp, PscpCopyArguments(login, pw.FileName(), "//jep/logs/data.log", dir.qpath() + "/copy")},
          std::pair{plink, PlinkCommandArguments(login, pw.FileName(), "rm //jep/logs/data.log")}}) {
        QProcess p;
        // Error output is merged in, so that the checks below see the complaints a tool writes
        // there.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A tool that asked a question would meet the end of input instead of waiting for someone
        // at the terminal.
        p.setStandardInputFile(QProcess::nullDevice());
        // Port 1 on loopback: refused at once, whatever runs on the ssh port of this machine.
        p.start(program, QStringList{"-P", "1"} + args);
        // A program that never started fails here as well as one that hangs for 60 seconds.
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_NE(p.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains("unknown option", Qt::CaseInsensitive)) << out.toStdString();
        EXPECT_FALSE(out.contains("Usage:")) << out.toStdString();
        // A refused connection shows that the tool got past its own options and as far as the
        // network.
        EXPECT_TRUE(out.contains("refused", Qt::CaseInsensitive)) << out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.qpath() + "/copy"));
    }
}
