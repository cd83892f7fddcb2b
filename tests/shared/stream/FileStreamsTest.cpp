// Temporary files of replaced files that a process left behind: only stale ones of our own
// naming go; a file another writer is filling stays.
#include "shared/stream/FileStreams.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace yuf;
using namespace yuf::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "left behind")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets the file's (or the link's own) modification time an hour back.
void makeOld(const QString& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(LeftBehindReplacements, OnlyStaleOnesOfOurNamingGo)
{
    TempDir dir;
    TempDir elsewhere;
    const QString f = dir.qpath();
    const QStringList stale = {".today.yuf.Ab3xYz", ".Match 2.yuf.000000"};
    const QStringList kept = {
        ".fresh.yuf.Qw12Er",   // changed a moment ago: perhaps a writer between creating and locking it
        ".today.yuf.Ab3xY",    // five characters
        ".today.yuf.Ab3-Yz",   // not a letter or digit
        "today.yuf.Ab3xYz",    // not hidden
        ".today.txt.Ab3xYz",   // another kind of file
        ".today.yuf.Ab3xYz.x", // more after the six
        "today.yuf",
    };
    for (const QString& name : stale + kept)
        writeFile(f + "/" + name);
    for (const QString& name : stale + kept)
        if (name != ".fresh.yuf.Qw12Er")
            makeOld(f + "/" + name);
    ASSERT_TRUE(QDir(f).mkdir(".folder.yuf.Ab3xYz"));
    makeOld(f + "/.folder.yuf.Ab3xYz");
    const QString outside = elsewhere.qpath() + "/keep.yuf";
    writeFile(outside);
    ASSERT_TRUE(QFile::link(outside, f + "/.link.yuf.Ab3xYz"));
    makeOld(f + "/.link.yuf.Ab3xYz");

    // A replacement being written now, its temporary file as old as the others: its lock keeps it.
    TyufFileReplacement busy(f + "/busy.yuf");
    busy.write(QByteArray("half"));
    QStringList busyTemp = QDir(f).entryList({".busy.yuf.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(busyTemp.size(), 1);
    makeOld(f + "/" + busyTemp.first());

    QStringList removed = RemoveStaleReplacementFiles(f, {"*.yuf"});
    removed.sort();
    QStringList expected;
    for (const QString& name : stale)
        expected << f + "/" + name;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(f + "/" + name)) << name.toStdString();
    for (const QString& name : kept + QStringList{".folder.yuf.Ab3xYz", busyTemp.first()})
        EXPECT_TRUE(QFileInfo::exists(f + "/" + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(f + "/.link.yuf.Ab3xYz").isSymLink());
    EXPECT_TRUE(QFile::exists(outside));

    // Names other than those asked for stay; once the writer is done, nothing of it is left.
    EXPECT_TRUE(RemoveStaleReplacementFiles(f, {"yufServer.ini"}).isEmpty());
    busy.commit();
    EXPECT_EQ(hiddenEntries(f).filter(".busy.yuf.").size(), 0);
}
