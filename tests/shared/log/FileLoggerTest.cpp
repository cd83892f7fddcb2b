/*
 * Checks a queueing file logger by reading back the exact bytes it wrote. Lines go in through Add,
 * and reach the file while the logger runs, when its file name changes or when it is destroyed.
 * Each test therefore waits for idle, changes the name or ends the logger's scope before it reads
 * a file. Lines that must be ignored are checked through the queue count, which has to stay at
 * zero.
 */
#include "shared/log/FileLogger.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>
#include <vector>

using namespace yuf;

namespace {

// Opened without the Text flag, so CR LF stays visible. A file that cannot be opened looks like an
// empty one.
QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FileLogger, EightThreadsKeepTheirOrderInTheFile)
{
    yuf::test::TempDir dir;
    const std::string path = dir.file("threads.log");
    constexpr int cThreads = 8, cLines = 10000;
    {
        TyufFileLogger logger;
        ASSERT_TRUE(logger.SetFilename(QString::fromStdString(path)));
        logger.Start();
        std::vector<std::thread> writers;
        for (int t = 0; t < cThreads; ++t) {
            writers.emplace_back([&logger, t] {
                for (int i = 0; i < cLines; ++i) {
                    logger.Add(QStringLiteral("T%1 %2").arg(t).arg(i));
                    // Adds 10 blank lines per thread, 80 in all; one that got through would fail
                    // the checks on parts or count.
                    if (i % 1000 == 0)
                        logger.Add(QStringLiteral("   ")); // blank: ignored
                }
            });
        }
        for (auto& w : writers)
            w.join();
    } // destruction writes what is still queued

    const QList<QByteArray> lines = readAll(path).split('\n');
    // Holds the number expected next from each thread. Threads may interleave freely, but within
    // one thread a lost, doubled or swapped line breaks the sequence.
    std::vector<int> next(cThreads, 0);
    int count = 0;
    for (const QByteArray& raw : lines) {
        if (raw.isEmpty())
            continue;
        ASSERT_TRUE(raw.endsWith('\r')) << "CR LF line ends";
        // Without its CR, a line such as "T3 42" splits into thread 3 and number 42.
        const QList<QByteArray> parts = raw.chopped(1).split(' ');
        ASSERT_EQ(parts.size(), 2) << raw.constData();
        const int t = parts[0].mid(1).toInt();
        const int i = parts[1].toInt();
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
        ++count;
    }
    EXPECT_EQ(count, cThreads * cLines);
}

TEST(FileLogger, IgnoredLinesAndFileHandling)
{
    yuf::test::TempDir dir;
    const std::string path = dir.file("a.log");
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("existing\r\n");
    }
    TyufFileLogger logger;
    logger.Start();
    logger.Add("before a file"); // no file yet: ignored
    EXPECT_EQ(logger.queuedCount(), 0u);
    ASSERT_TRUE(logger.SetFilename(QString::fromStdString(path)));
    logger.Add(" \t ");
    EXPECT_EQ(logger.queuedCount(), 0u) << "blank after trimming";
    logger.Add("  padded  ");
    logger.Add(QStringLiteral("Grüße"));
    ASSERT_TRUE(logger.waitIdle());
    // The file is appended to, not replaced. Trimming only decides whether a line is blank; the
    // padding itself is written.
    EXPECT_EQ(readAll(path), QByteArray("existing\r\n  padded  \r\n") + QStringLiteral("Grüße").toUtf8() + "\r\n");

    // A file that cannot be opened leaves the logger without a file.
    EXPECT_FALSE(logger.SetFilename(QString::fromStdString(dir.file("missing/x.log"))));
    // The previous file is given up too, so "lost" does not end up in a.log.
    EXPECT_TRUE(logger.Filename().isEmpty());
    EXPECT_FALSE(logger.ErrorString().isEmpty());
    logger.Add("lost");
    EXPECT_EQ(logger.queuedCount(), 0u);

    // An empty name stops writing.
    ASSERT_TRUE(logger.SetFilename(QString::fromStdString(dir.file("b.log"))));
    ASSERT_TRUE(logger.SetFilename(QString()));
    logger.Add("not written");
    EXPECT_EQ(logger.queuedCount(), 0u);
}

TEST(FileLogger, QueuedLinesAreWrittenWhenDestroyedEvenIfNeverStarted)
{
    yuf::test::TempDir dir;
    const std::string path = dir.file("c.log");
    {
        TyufFileLogger logger;
        ASSERT_TRUE(logger.SetFilename(QString::fromStdString(path)));
        logger.Add("one");
        logger.Add("two");
    }
    EXPECT_EQ(readAll(path), QByteArray("one\r\ntwo\r\n"));
}

TEST(FileLogger, LinesQueuedForAFileStayInItWhenTheNameChanges)
{
    yuf::test::TempDir dir;
    const std::string first = dir.file("first.log"), second = dir.file("second.log");
    TyufFileLogger logger; // not started: only a name change or the end writes
    ASSERT_TRUE(logger.SetFilename(QString::fromStdString(first)));
    logger.Add("for the first");
    // The change first writes the queue to the old file. Clearing the name below does the same for
    // the second, so both can be read while the logger still exists.
    ASSERT_TRUE(logger.SetFilename(QString::fromStdString(second)));
    logger.Add("for the second");
    ASSERT_TRUE(logger.SetFilename(QString()));
    EXPECT_EQ(readAll(first), QByteArray("for the first\r\n"));
    EXPECT_EQ(readAll(second), QByteArray("for the second\r\n"));
}
