// Running the outside post-processing tool and waiting for it, and the post-processing of a
// ball-data recording after the server's reply to a stop, with fake tool scripts.
#include "video/balltracking/BallTrackingClient.h"

#include "BallTrackingSpy.h"
#include "peers/balltracking/BallTrackingPeer.h"
#include "shared/config/BallTrackingServer.h"
#include "shared/config/ServerConfig.h"
#include "shared/system/ProcessUtils.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::peers;
using namespace yuf::test;

namespace {

// Writes a shell script and returns its path. The file is closed before it is used, as the system
// refuses to execute one still open for writing; executable = false makes one that cannot be
// started.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body, bool executable = true)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The text for a missing file keeps it apart from an empty one in comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(RunProgramAndWait, ExitCodesStartFailuresAndTimeOuts)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("done"));
    const QString detached = dir.filePath(QStringLiteral("detached"));
    // Expected results: the program's own exit code, -1 when it cannot be started (missing, no
    // execute permission, a folder), -2 when it runs past its time or dies from a signal, 0 when
    // the call does not wait. The "args" script exits with 0 just when "a b" and "$(x)" arrive as
    // two untouched arguments, so no shell may split or expand them.
    const struct {
        QString program;
        QStringList arguments;
        bool wait;
        std::int32_t timeOut;
        int expected;
    } cases[] = {
        {script(dir, QStringLiteral("exit5"), "exit 5\n"), {}, true, 60000, 5},
        {script(dir, QStringLiteral("args"), "[ \"$1\" = 'a b' ] && [ \"$2\" = '$(x)' ] && exit 0; exit 9\n"),
         {QStringLiteral("a b"), QStringLiteral("$(x)")}, true, 60000, 0},
        {dir.filePath(QStringLiteral("missing")), {}, true, 60000, -1},
        {script(dir, QStringLiteral("plain"), "exit 0\n", false), {}, true, 60000, -1},
        {dir.path(), {}, true, 60000, -1},
        {script(dir, QStringLiteral("slow"), "exec sleep 30\n"), {}, true, 50, -2},
        {script(dir, QStringLiteral("killed"), "kill -9 $$\n"), {}, true, 60000, -2},
        // No time-out: waits for the end, however long.
        {script(dir, QStringLiteral("late"), "sleep 1; touch \"$1\"; exit 4\n"), {marker}, true, 0, 4},
        {script(dir, QStringLiteral("nowait"), "sleep 1; touch \"$1\"\n"), {detached}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(RunProgramAndWait(c.program, c.arguments, QString(), c.wait, c.timeOut), c.expected);
    }
    // The call for "late" waited, so its file has to be there at once, unlike the one of "nowait".
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(detached); })); // ran on after the call returned
}

TEST(RunProgramAndWait, RunsInTheGivenFolderOrItsOwn)
{
    QTemporaryDir dir;
    QTemporaryDir work;
    // The first run gives no folder and expects the tool's own; the second names one. Paths are
    // made canonical because the temporary folder may lie behind a symbolic link.
    const QString tool = script(dir, QStringLiteral("pwd"), "pwd > \"$1\"\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(RunProgramAndWait(tool, {out}, QString(), true, 60000), 0);
    EXPECT_EQ(readAll(out).trimmed(), QDir(dir.path()).canonicalPath().toUtf8());
    ASSERT_EQ(RunProgramAndWait(tool, {out}, work.path(), true, 60000), 0);
    EXPECT_EQ(readAll(out).trimmed(), QDir(work.path()).canonicalPath().toUtf8());
}

namespace {

// A client connected to the simulated server, with a recording folder, a tool folder and an
// output folder of its own.
struct PostProcessing : ::testing::Test {
    PostProcessing()
    {
        EXPECT_TRUE(server.listen());
        settings.SetIPAddress(QStringLiteral("127.0.0.1"));
        settings.SetPortNr(server.port());
        settings.SetLPPLocation(recordings.path());
        config.SetBallTrackingPostProcessingLocation(output.path());
        client.SetServerConfig(&config);
        // Long enough for the quick scripts, short enough that the one sleeping 30 seconds ends in
        // a time-out.
        client.SetPostProcessTimeOut(2000);
        client.ChangeSettings(&settings); // not connected: only kept
    }
    void connect()
    {
        client.Connect(settings);
        ASSERT_TRUE(waitUntil([this] { return client.Connected() && server.messages().size() >= 2; }));
    }
    // The tool copies its input to its output and notes its arguments and folder.
    void tool(const QByteArray& tail)
    {
        // The name holds a space, so the path must be passed whole. The file args is written
        // relative to the working folder, one argument a line with the folder last; tail then does
        // the tool's work, such as the copying.
        config.SetBallTrackingPostProcessingTool(script(tools, QStringLiteral("post process"),
                                                        "printf '%s\\n' \"$@\" > args; pwd >> args\n" + tail));
    }
    QString recording(const QString& base, const QByteArray& content = "ball data")
    {
        QFile f(QDir(recordings.path()).filePath(base + QStringLiteral(".lpp")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    bool finished(const QString& logStart)
    {
        return waitUntil([&] {
            for (const QString& l : spy.lines)
                if (l.startsWith(logStart))
                    return true;
            return false;
        });
    }

    // Declared first and so removed last: the folders outlive the client, which works with files
    // in them.
    QTemporaryDir recordings, tools, output;
    BallTrackingPeer server;
    TyufBallTrackingServer settings;
    TyufServerConfig config;
    BallTrackingSpy spy;
    TyufBallTrackingClient client{&spy};
};

} // namespace

TEST_F(PostProcessing, OnlyTheReplyToAStopRunsTheToolAndAnnouncesItsFileOnce)
{
    tool("cp \"$1\" \"$2\"\n");
    connect();
    client.RequestBallRecordingStart();
    const QString base = client.BallPostProcessFile();
    // The test itself puts the recording in place under the name the client chose, before the
    // stop's reply makes the client look for it.
    const QString input = recording(base);
    // Type 19 answers both start and stop, so the client has to tell the two apart. Waiting for
    // the log line makes sure that this reply is handled before the stop is asked for.
    server.sendMessage(19, btInt(0)); // the reply to the start
    ASSERT_TRUE(finished(QStringLiteral("Reply Recording Balldata: Status=0")));
    client.RequestBallRecordingStop();
    // Asking for the stop does not end the recording yet; after the reply and the processing it
    // reads false.
    EXPECT_TRUE(client.BallRecording());
    // The stop's reply and a stray second one; status requests and replies go on meanwhile.
    server.autoReply = true;
    server.send(btMessage(19, btInt(0)) + btMessage(19));
    // The word swaps between 0 and 2, so status changes keep coming in while the tool runs; none
    // of them may start it again or hold up its result.
    ASSERT_TRUE(waitUntil([&] {
        client.RequestStatus();
        server.statusWord = server.statusWord == 0 ? 2 : 0;
        return spy.processed.size() == 1;
    }));
    client.WaitForPostProcessing();
    EXPECT_FALSE(client.BallRecording());
    EXPECT_EQ(spy.processed, QStringList{base + QStringLiteral(".processed")});
    // One run, though three messages of type 19 came in.
    EXPECT_EQ(spy.lines.filter(QStringLiteral("ProcessBallTrackingFile: Filename")).size(), 1);
    EXPECT_EQ(readAll(QDir(output.path()).filePath(base + QStringLiteral(".processed"))), "ball data");
    EXPECT_TRUE(QFile::exists(input));

    // The tool's arguments, one each, and its own folder as working folder.
    const QStringList args = QString::fromUtf8(readAll(tools.filePath(QStringLiteral("args")))).split('\n');
    // Five arguments and the folder; the last newline adds an empty entry, which the index checks
    // ignore.
    ASSERT_GE(args.size(), 6);
    EXPECT_EQ(args[0], input);
    EXPECT_TRUE(args[1].startsWith(QDir::tempPath()));
    EXPECT_EQ(args.mid(2, 3), QStringList({QStringLiteral("-s"), QStringLiteral("soccer"), QStringLiteral("-v2")}));
    EXPECT_EQ(args[5], QDir(tools.path()).canonicalPath());
    EXPECT_FALSE(QFile::exists(args[1])); // moved into place
}

TEST_F(PostProcessing, AnExistingResultIsReplaced)
{
    tool("echo new > \"$2\"\n");
    recording(QStringLiteral("20260101_120000"));
    const QString destination = QDir(output.path()).filePath(QStringLiteral("20260101_120000.processed"));
    {
        // The inner block closes the file, so the old content is on disk before the tool's result
        // replaces it.
        QFile old(destination);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    client.ProcessBallTrackingFileTest(QStringLiteral("20260101_120000"));
    ASSERT_TRUE(waitUntil([&] { return spy.processed.size() == 1; }));
    EXPECT_TRUE(spy.lines.contains(QStringLiteral("ProcessBallTrackingFile: overwriting destination: ") + destination));
    EXPECT_TRUE(spy.lines.contains(QStringLiteral("ProcessBallTrackingFile: File put to: ") + destination));
    EXPECT_EQ(readAll(destination), "new\n");
}

TEST_F(PostProcessing, FailuresAreLoggedAndAnnounceNothing)
{
    const QString base = QStringLiteral("20260101_130000");
    // One fixture serves the four cases: no input file, an exit code of 3 passed on as it is, 30
    // seconds of sleep against the limit of 2000 ms (-2), and no tool (-1).
    const struct {
        QByteArray tool; // empty: no tool configured
        bool input;
        QString logged;
    } cases[] = {
        {"cp \"$1\" \"$2\"\n", false, QStringLiteral("\" does not exist")},
        {"exit 3\n", true, QStringLiteral("ProcessBallTrackingFile: Error processing file. Error code: 3")},
        {"exec sleep 30\n", true, QStringLiteral("ProcessBallTrackingFile: Error processing file. Error code: -2")},
        {{}, true, QStringLiteral("ProcessBallTrackingFile: Error processing file. Error code: -1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged.toStdString());
        QFile::remove(QDir(recordings.path()).filePath(base + QStringLiteral(".lpp")));
        if (c.tool.isEmpty())
            config.SetBallTrackingPostProcessingTool(QString());
        else
            tool(c.tool);
        if (c.input)
            recording(base);
        spy.clear();
        client.ProcessBallTrackingFileTest(base);
        ASSERT_TRUE(waitUntil([&] { return !spy.lines.filter(c.logged).isEmpty(); }));
        // The log line can come before the work has ended. Waiting for the end and then running
        // the event loop delivers what is still queued, so a wrong announcement would show in the
        // next check.
        client.WaitForPostProcessing();
        QCoreApplication::processEvents();
        EXPECT_TRUE(spy.processed.isEmpty());
        EXPECT_EQ(QDir(output.path()).entryList(QDir::Files), QStringList());
        // A failed run leaves the recording where it was, so it can be processed again.
        EXPECT_EQ(QFile::exists(QDir(recordings.path()).filePath(base + QStringLiteral(".lpp"))), c.input);
    }
}

TEST_F(PostProcessing, NetworkSharesAreLeftToTheSystem)
{
    settings.SetLPPLocation(QStringLiteral("//fileserver/balls"));
    settings.SetLPPUsername(QStringLiteral("user"));
    settings.SetLPPPassword(QStringLiteral("secret"));
    client.Connect(settings);
    client.ProcessBallTrackingFileTest(QStringLiteral("20260101_140000"));
    ASSERT_TRUE(waitUntil([&] { return !spy.lines.filter(QStringLiteral("does not exist")).isEmpty(); }));
    // One line notes that the client does not log in; the file is then simply not found.
    EXPECT_EQ(spy.lines.filter(QStringLiteral("no log-in into share \"//fileserver/balls\"")).size(), 1);
    // The password must not turn up in any line collected.
    EXPECT_TRUE(spy.lines.filter(QStringLiteral("secret")).isEmpty());
}
