/*
 * Checks the model behind a log window through its public calls. Text passed to AddText reaches
 * the lines through the event loop, so the tests wait until the line count or the newest line
 * shows it. Each line is stamped from a fake clock, newest first, and a day's first line brings a
 * separator with it. Further tests cover the length and line limits, marking of other threads, the
 * file copy and the end of the model's life.
 */
#include "shared/log/LogWindowModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <thread>

using namespace yuf;
using yuf::test::waitUntil;

namespace {

class LogWindowModelTest : public ::testing::Test {
protected:
    // Starts 1.75 s before midnight, so advancing 2000 ms gives 00:00:00.250 on the next day.
    FakeClock clock{0, QDateTime(QDate(2024, 5, 6), QTime(23, 59, 58, 250))};
    TyufLogWindowModel model{QStringLiteral("Server log"), &clock};

    // Waits for the line count to grow, so it can't be used once the list is full, unless a new
    // day adds a separator too. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void add(const QString& text)
    {
        const int before = model.lineCount();
        model.AddText(text);
        ASSERT_TRUE(waitUntil([&] { return model.lineCount() > before; }));
    }
};

const QString cDashes(61, QLatin1Char('-'));

} // namespace

TEST_F(LogWindowModelTest, NewestFirstWithDaySeparators)
{
    model.AddText(QStringLiteral("first"));
    EXPECT_TRUE(model.IsEmpty()) << "lines arrive through the event loop, also on the main thread";
    // Two lines for one text: the day separator goes in first, then the line itself.
    ASSERT_TRUE(waitUntil([&] { return model.lineCount() == 2; }));
    add(QStringLiteral("second"));
    clock.advance(2000); // past midnight
    add(QStringLiteral("third"));
    EXPECT_EQ(model.lines(), QStringList({
                                 "00:00:00.250: third",
                                 "-- 2024-05-07 00:00:00.250 " + cDashes,
                                 "23:59:58.250: second",
                                 "23:59:58.250: first",
                                 "-- 2024-05-06 23:59:58.250 " + cDashes,
                             }));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("00:00:00.250: third"));
}

TEST_F(LogWindowModelTest, TextIsCutAndTakenLiterally)
{
    add(QString(300, QLatin1Char('a')));
    // The limit of 255 counts the text alone; the 14 characters of time stamp come on top.
    EXPECT_EQ(model.lines().front(), "23:59:58.250: " + QString(255, QLatin1Char('a')));
    add(QStringLiteral("got %d items, 100%"));
    EXPECT_EQ(model.lines().front(), QStringLiteral("23:59:58.250: got %d items, 100%"));
}

TEST_F(LogWindowModelTest, KeepsAtMost1200OlderLines)
{
    for (int i = 0; i < 1500; ++i)
        model.AddText(QString::number(i));
    ASSERT_TRUE(waitUntil([&] { return !model.IsEmpty() && model.lines().front().endsWith(": 1499"); }));
    // 1200 kept plus the new line; the separator has been pushed out long ago.
    EXPECT_EQ(model.lineCount(), 1201);
    // The newest line is 1499 and the 1200 older ones run from 1498 down to 299.
    EXPECT_TRUE(model.lines().back().endsWith(": 299"));
    clock.advance(5000); // new day: separator and line on top of 1200 kept
    add(QStringLiteral("tomorrow"));
    EXPECT_EQ(model.lineCount(), 1202);
}

TEST_F(LogWindowModelTest, LinesFromOtherThreadsAreMarked)
{
    add(QStringLiteral("main"));
    std::thread worker([&] { model.AddText(QStringLiteral("worker")); });
    worker.join();
    // Separator, "main" and "worker". Joining the thread first only ends its AddText call; the
    // line still needs this thread's event loop.
    ASSERT_TRUE(waitUntil([&] { return model.lineCount() == 3; }));
    EXPECT_EQ(model.lines()[0], QStringLiteral("23:59:58.250: worker *"));
    EXPECT_EQ(model.lines()[1], QStringLiteral("23:59:58.250: main"));
}

TEST_F(LogWindowModelTest, MirrorsEveryLineToItsFile)
{
    yuf::test::TempDir dir;
    const QString path = dir.qpath() + "/server_JEP.log";
    ASSERT_TRUE(model.SetLogToFile(path));
    // Turning the file on adds a start line by itself, and as the first line of the day it brings
    // the separator.
    ASSERT_TRUE(waitUntil([&] { return model.lineCount() == 2; }));
    add(QStringLiteral("hello"));
    // Changes the newest line in the window, but the file is only added to, so there the whole
    // line appears a second time.
    model.AppendLine(0, QStringLiteral(" world"));
    EXPECT_EQ(model.lines().front(), QStringLiteral("23:59:58.250: hello world"));
    // An index past the end changes neither the window nor the file.
    model.AppendLine(99, QStringLiteral("ignored"));
    ASSERT_TRUE(model.fileLogger().waitIdle());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "-- 2024-05-06 23:59:58.250 " + cDashes + "\r\n"
              "23:59:58.250: ---------------- Application started ------------------------\r\n"
              "23:59:58.250: hello\r\n"
              "23:59:58.250: hello world\r\n");

    // Clear empties the lines, not the file; SaveToFile writes them newest first.
    const QString saved = dir.qpath() + "/saved.txt";
    ASSERT_TRUE(model.SaveToFile(saved));
    model.Clear();
    EXPECT_TRUE(model.IsEmpty());
    QFile s(saved);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_TRUE(s.readAll().startsWith("23:59:58.250: hello world\r\n23:59:58.250: ---"));
}

TEST(LogWindowModel, LinesQueuedForADestroyedWindowAreDropped)
{
    auto model = std::make_unique<TyufLogWindowModel>(QStringLiteral("Gone"));
    model->AddText(QStringLiteral("late"));
    model.reset();
    // Runs the event loop so that a call still queued for the freed model would be delivered now.
    yuf::test::spin(10); // must not crash
    SUCCEED();
}
