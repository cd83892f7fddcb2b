// A session file being replaced survives a crash and a full disk: a child process that stores a
// session over the file is killed at several steps of the writing (by its own progress calls, no
// timing), and a write beyond a file-size limit fails; either way the previous file still reads,
// and the temporary files the killed writers left are found and removed.
#include "SessionFileTestSupport.h"

#include "shared/stream/FileStreams.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/resource.h>

namespace yuf::test {
namespace {

// The full session and some hours of four more athletes, so that the file passes several MB to
// the disk before it is complete.
void fillLargeSession(TyufDataset& ds)
{
    fillSession(ds);
    ds.SetDurationInMS(2 * 3600 * 1000);
    for (std::int32_t i = 0; i < 4; ++i) {
        TyufTransponderData* t = addTransponder(ds, 10 + i, static_cast<std::uint16_t>(2000 + i));
        t->SetVestID(QString::number(20 + i));
        trackTransponder(*t, 0, 2 * 3600 * 1000, [i](std::int32_t ms) { return std::pair{ms % 50000, 100 * i}; });
    }
}

// Run only as the child of the test below: stores the large session over the file and kills
// itself when the progress reaches the step named.
TEST(SessionFileCrash, DISABLED_StoreUntilKilled)
{
    const QString path = qEnvironmentVariable("YUF_SESSION_PATH");
    const QString step = qEnvironmentVariable("YUF_SESSION_KILL_AT");
    ASSERT_FALSE(path.isEmpty());
    TyufDataset ds;
    fillLargeSession(ds);
    RecordingProgress progress;
    progress.onMessage = [&step](const QString& message) {
        if (message == step)
            std::raise(SIGKILL);
    };
    progress.onPosition = [&step](std::int64_t position) {
        if (step == "complete" && position == 100)
            std::raise(SIGKILL); // every byte written, nothing yet in place
    };
    ds.store(path, &progress);
}

// Runs the child; true when it was killed.
bool storeInChild(const QString& path, const QString& step)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("YUF_SESSION_PATH", path);
    env.insert("YUF_SESSION_KILL_AT", step);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SessionFileCrash.DISABLED_StoreUntilKilled"});
    EXPECT_TRUE(child.waitForFinished(120000));
    return child.exitStatus() == QProcess::CrashExit;
}

TEST(SessionFileCrash, KilledStoreLeavesThePreviousFile)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("sessions/today.yuf"));

    // Killed before there was a file: still none.
    EXPECT_TRUE(storeInChild(path, "Writing groups"));
    EXPECT_FALSE(QFile::exists(path));

    TyufDataset previous;
    fillSession(previous);
    previous.store(path, nullptr);
    const QByteArray before = readFile(path);
    ASSERT_FALSE(before.isEmpty());

    for (const char* step : {"Writing transponder 0", "Writing transponder 5", "Writing groups", "Writing games",
                             "Writing camara data", "complete"}) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(storeInChild(path, step));
        EXPECT_EQ(readFile(path), before);
        TyufDataset ds;
        ASSERT_EQ(ds.retrieve(path, nullptr), rtrLoaded);
        expectFullSession(ds);
    }

    // Every killed store left its temporary file; no process holds them any more, so they go
    // (the session file stays).
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList left = QDir(folder).entryList({".today.yuf.*"}, QDir::Files | QDir::Hidden);
    EXPECT_GE(left.size(), 6);
    EXPECT_EQ(RemoveStaleReplacementFiles(folder, {"*.yuf"}, std::chrono::seconds(0)).size(), left.size());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"today.yuf"});
    EXPECT_EQ(readFile(path), before);

    // Not killed: the new session is in place.
    EXPECT_FALSE(storeInChild(path, "never"));
    TyufDataset ds;
    ASSERT_EQ(ds.retrieve(path, nullptr), rtrLoaded);
    EXPECT_EQ(ds.getTransponderCount(), 7);
}

// Lowers the file-size limit of the process for its lifetime (a write beyond it fails with EFBIG
// instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = FOld;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

TEST(SessionFileCrash, AFullDiskFailsTheStoreAndLeavesThePreviousFile)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("today.yuf"));
    TyufDataset previous;
    fillSession(previous);
    previous.store(path, nullptr);
    const QByteArray before = readFile(path);

    TyufDataset large;
    fillLargeSession(large);
    large.SetModified(true);
    RecordingProgress progress;
    {
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 4096);
        EXPECT_THROW(large.store(path, &progress), EFileStreamError);
    }
    EXPECT_EQ(progress.Level(), 0);
    EXPECT_TRUE(large.Modified());
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files | QDir::Hidden), QStringList{"today.yuf"}); // no remains
}

} // namespace
} // namespace yuf::test
