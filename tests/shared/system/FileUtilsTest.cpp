/*
 * Exercises the file and folder helpers, the choice of crossing directions for a line, and the
 * program's version data. The file tests work in temporary folders and redirect the XDG variables
 * through EnvOverride, so the user's own data and trash stay untouched. The version test sets
 * process-wide data that stays set afterwards.
 */
#include "shared/system/FileUtils.h"
#include "shared/system/LineCrossing.h"
#include "shared/system/VersionInfo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <QThreadPool>

#include <condition_variable>
#include <mutex>

using namespace yuf;

namespace {

// Sets an environment variable for the life of the object.
class EnvOverride {
public:
    // Keeps the pointer and not a copy, so name must outlive the object, as a string literal does.
    EnvOverride(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        // The old value has to be read before it is overwritten. had_ is kept as well because an
        // unset variable and an empty one both read as empty, yet must be restored differently.
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvOverride()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FileUtils, RemoveInvalidFileChar)
{
    EXPECT_EQ(RemoveInvalidFileChar("a:b*c?d"), "abcd");
    // A name made only of forbidden characters becomes empty, so callers must be ready for an
    // empty result.
    EXPECT_EQ(RemoveInvalidFileChar(QStringLiteral("\"&*/:<>?\\|")), "");
    EXPECT_EQ(RemoveInvalidFileChar(QStringLiteral("Grüße €/ok")), QStringLiteral("Grüße €ok"));
}

TEST(FileUtils, FileSize)
{
    yuf::test::TempDir dir;
    writeFile(dir.qpath() + "/empty", {});
    writeFile(dir.qpath() + "/five", "12345");
    // -1 keeps "no such file" apart from a file of 0 bytes.
    EXPECT_EQ(FileSize(dir.qpath() + "/missing"), -1);
    EXPECT_EQ(FileSize(dir.qpath() + "/empty"), 0);
    EXPECT_EQ(FileSize(dir.qpath() + "/five"), 5);
    EXPECT_EQ(FileSize(dir.qpath()), -1) << "a folder has no file size";
}

TEST(FileUtils, SpecialFoldersFollowXdg)
{
    yuf::test::TempDir dir;
    // Declared after dir, so the variables are restored before the folder they point to is
    // removed.
    EnvOverride data("XDG_DATA_HOME", dir.qpath().toUtf8() + "/data");
    EnvOverride config("XDG_CONFIG_HOME", dir.qpath().toUtf8() + "/config");
    // Folder paths come with a closing slash, so a file name can be appended directly.
    EXPECT_EQ(CommonAppDataFolder(), dir.qpath() + "/data/");
    EXPECT_EQ(GetSpecialFolderPath(TyufSpecialFolder::AppData), dir.qpath() + "/config/");
    EXPECT_TRUE(GetSpecialFolderPath(TyufSpecialFolder::Home).endsWith('/'));
    EXPECT_FALSE(GetSpecialFolderPath(TyufSpecialFolder::Temp).isEmpty());
}

TEST(FileUtils, DeleteFileRBMovesToTheTrash)
{
    yuf::test::TempDir dir;
    EnvOverride data("XDG_DATA_HOME", dir.qpath().toUtf8() + "/data");
    // The data folder must exist for the trash to be set up in it. It lies beside the file, so the
    // move stays within one file system.
    QDir().mkpath(dir.qpath() + "/data");
    const QString file = dir.qpath() + "/old.log";
    writeFile(file, "old");
    EXPECT_FALSE(DeleteFileRB(dir.qpath() + "/missing.log"));
    EXPECT_TRUE(DeleteFileRB(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(dir.qpath() + "/data/Trash/files/old.log"));
}

TEST(FileUtils, ShareIsAMountedFolder)
{
    yuf::test::TempDir dir;
    // Nothing gets mounted: an existing folder is accepted, and drive letter, user and password
    // have no bearing on it. A folder that doesn't exist and a UNC name both give
    // cConnectShareBadNetName.
    EXPECT_EQ(ConnectShare("Z:", dir.qpath() + "/", "user", "secret"), cConnectShareOK);
    EXPECT_EQ(ConnectShare("", dir.qpath() + "/not-mounted", "user", "secret"), cConnectShareBadNetName);
    EXPECT_EQ(ConnectShare("", "\\\\server\\share", "", ""), cConnectShareBadNetName);

    // A check that hangs (a dead mount) is given up on; the task finishes in the background.
    std::mutex lock;
    std::condition_variable cond;
    bool release = false;
    // The task blocks until release is set, so it can't finish within the timeout, and the call
    // has to return the fallback value instead of the task's 0.
    const int r = runWithTimeout(
        [&] {
            std::unique_lock<std::mutex> guard(lock);
            cond.wait(guard, [&] { return release; });
            return 0;
        },
        20, cConnectShareTimedOut);
    EXPECT_EQ(r, cConnectShareTimedOut);
    {
        // Set under the mutex, so the waiting task can't miss the change between testing release
        // and going to sleep.
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cond.notify_all();
    // The task refers to lock, cond and release on this stack, so the test must not return while
    // it still runs.
    QThreadPool::globalInstance()->waitForDone();
}

TEST(LineCrossing, DirectionsThatSuitTheLine)
{
    // Reduces the choices to their values, in the order in which they are offered.
    auto values = [](bool check, int sx, int sy, int ex, int ey) {
        std::vector<int> v;
        for (const auto& c : LineCrossingDirectionChoices(check, sx, sy, ex, ey))
            v.push_back(c.value);
        return v;
    };
    // -1 is the entry for "nothing chosen yet" and comes first. Two opposite directions follow,
    // picked by the slope of the line: 0 and 1 for a vertical one, 2 and 3 for a horizontal one.
    EXPECT_EQ(values(true, 0, 0, 0, 5000), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(values(true, 0, 0, 1000, 1000), (std::vector<int>{-1, 4, 6}));
    // Swapping start and end leaves the slope and so the choices unchanged.
    EXPECT_EQ(values(true, 1000, 1000, 0, 0), (std::vector<int>{-1, 4, 6}));
    EXPECT_EQ(values(true, 0, 1000, 1000, 0), (std::vector<int>{-1, 5, 7}));
    EXPECT_EQ(values(true, 0, 0, 3000, 0), (std::vector<int>{-1, 2, 3}));
    // Without the check the line doesn't matter, and all eight directions are offered.
    EXPECT_EQ(values(false, 0, 0, 0, 5000), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7}));
    const auto choices = LineCrossingDirectionChoices(true, 0, 0, 1000, 1000);
    EXPECT_EQ(choices[0].description, "Select direction");
    // With y growing upwards this line rises from bottom left to top right, so both directions run
    // across it and not along it.
    EXPECT_EQ(choices[1].description, "Bottom Right to Top Left");
    EXPECT_EQ(choices[2].description, "Top Left to Bottom Right");
}

TEST(VersionInfo, ProgramVersion)
{
    TyufProgramVersion v;
    v.major = 4;
    v.minor = 2;
    v.release = 0;
    v.build = 17;
    // The index decides the meaning: 0 comes back as BuildInfo and 7 as ProductName. Texts left
    // unset stay empty, but the list keeps its 13 entries.
    v.texts[0] = "4.2.0.17";
    v.texts[7] = "yufServer";
    SetProgramVersion(v);
    std::uint16_t major, minor, release, build;
    GetBuildInfo(major, minor, release, build);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(build, 17);
    const QStringList texts = GetProjectVersionInfo();
    ASSERT_EQ(texts.size(), 13);
    EXPECT_EQ(texts[0], "4.2.0.17");
    EXPECT_EQ(texts[7], "yufServer");
    EXPECT_TRUE(texts[1].isEmpty());
    const TVersionInfo& info = globVersionInfo();
    EXPECT_EQ(info.BuildInfo(), "4.2.0.17");
    EXPECT_EQ(info.ProductName(), "yufServer");
    // These times depend on the test program itself, so only their plausibility can be checked.
    EXPECT_TRUE(info.LinkerTimeStamp().isValid());
    EXPECT_LE(GetExeBuildTime(), QDateTime::currentDateTime());
}
