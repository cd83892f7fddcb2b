// The program's start: its names, the command line, the local socket that raises the window.
#include "server/ServerTestSupport.h"
#include "server/app/ProgramStart.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

TEST(ProgramStart, NamesComeFromTheProgramFile)
{
    EXPECT_EQ(ProgramBaseName("/opt/yuf/bin/yufServer"), "yufserver");
    EXPECT_EQ(ProgramBaseName("/opt/yuf/YufServer.bin"), "yufserver");
    EXPECT_EQ(AppMsgName("yufserver"), "yufserverMessage");
    EXPECT_EQ(AppMutexName("yufserver"), "yufservermutex");
}

TEST(ProgramStart, CommandLine)
{
    TempDir dir;
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.qpath()));
    for (const char* name : {"Site.ini", "other.INI", "notes.txt"}) {
        QFile file(dir.qpath() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkdir("conf");
    QFile(dir.qpath() + "/conf/Second.ini").open(QIODevice::WriteOnly);
    const QString programFolder = QStringLiteral("/opt/yuf");
    struct Case {
        QStringList args;
        QString language, ini;
    } cases[] = {
        {{"/de"}, "de", ""},
        {{"/NL"}, "nl", ""},
        {{"/ru", "/En"}, "en", ""},
        {{"/fr", "-de", "de"}, "", ""},
        // A bare name that exists here names the file of that name in the program's folder.
        {{"Site.ini"}, "", "/opt/yuf/Site.ini"},
        {{"other.INI"}, "", "/opt/yuf/other.INI"},
        // Paths keep their letter case; the last ini file wins.
        {{"./Site.ini", "conf/Second.ini"}, "", "conf/Second.ini"},
        {{dir.qpath() + "/Site.ini"}, "", dir.qpath() + "/Site.ini"},
        {{"missing.ini", "notes.txt", "conf"}, "", ""},
    };
    for (const Case& c : cases) {
        const TyufProgramParams line = ProcessParams(c.args, programFolder);
        EXPECT_EQ(line.Language, c.language) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.IniFile, c.ini) << c.args.join(' ').toStdString();
    }
    QDir::setCurrent(cwd);
}

TEST(ProgramStart, ALocalSocketClientRaisesTheWindowAndASecondCopyStartsAllTheSame)
{
    TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().c_str());
    ControllerFixture f;
    auto c = f.Make();
    TyufDetachedView view;
    c->Create(&view);

    auto first = std::make_unique<TyufProgramNames>("yufservertest");
    QObject::connect(first.get(), &TyufProgramNames::raiseRequested, c.get(), &ServerController::ApplicationMessage);
    ASSERT_TRUE(first->FirstCopy());
    ASSERT_TRUE(first->Listening());
    EXPECT_TRUE(first->NameTakenText().isEmpty());
    EXPECT_TRUE(QFile::exists(runtime.qpath() + "/yufservertestmutex"));

    QLocalSocket client;
    client.connectToServer(runtime.qpath() + "/yufservertestMessage");
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(waitUntil([&] { return view.RaiseCount == 1; }));

    // A second copy is not refused; it cannot be called and says so.
    TyufProgramNames second("yufservertest");
    EXPECT_FALSE(second.FirstCopy());
    EXPECT_FALSE(second.Listening());
    EXPECT_TRUE(second.NameTakenText().contains("yufservertestMessage")) << second.NameTakenText().toStdString();

    // When the first copy ends, the lock file goes and the next copy is the first again.
    first.reset();
    EXPECT_FALSE(QFile::exists(runtime.qpath() + "/yufservertestmutex"));
    TyufProgramNames third("yufservertest");
    EXPECT_TRUE(third.FirstCopy());
    EXPECT_TRUE(third.Listening());
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace yuf::test
