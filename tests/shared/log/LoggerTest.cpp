/*
 * Checks the logger from the call that logs a message to the hourly file it ends up in. A message
 * that passes the level filter is stamped from the fake clock, handed to the OnLog handler and put
 * in a memory buffer, which flush() or stop() writes to the file once start() has given a base
 * name. The tests read the handler's records, the buffer and the files in turn. They also pin down
 * what happens when the buffer is full or the file can't be written.
 */
#include "shared/log/Logger.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

using namespace yuf;

namespace {

// Gives an empty string when the file can't be opened, so an absent file shows up as a failed
// comparison. The file is read without text translation, which keeps the \r\n line ends visible to
// the tests.
QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

struct Seen {
    TjepLogLevel level;
    TjepLogCategory category;
    QString line;
};

class LoggerTest : public ::testing::Test {
protected:
    FakeClock clock{0, QDateTime(QDate(2024, 5, 6), QTime(14, 30, 0, 123))};
    TjepLogger logger{&clock};
    std::vector<Seen> seen;
    void SetUp() override
    {
        // The handler runs inside the log call, so tests can look at seen right after it without
        // waiting.
        logger.SetOnLog([this](TjepLogLevel l, TjepLogCategory c, const QString& s) { seen.push_back({l, c, s}); });
    }
};

} // namespace

TEST_F(LoggerTest, LevelFilterAndCategoryTags)
{
    struct Case {
        TjepLogLevel loggerLevel;
        std::function<void()> call;
        bool passes;
        QString line;
    };
    // A message passes when its level is within the logger's: llNormal lets llNormal through but
    // not llDetails. Errors and bugs still pass at llMinimal, where LogMessage is already held
    // back, and llOff stops errors too.
    const Case cases[] = {
        {llNormal, [&] { logger.log(lcSys, llDetails, "details"); }, false, {}},
        {llNormal, [&] { logger.log(lcSys, llNormal, "normal"); }, true, "2024/05/06 14:30:00.123: (SYS) normal"},
        {llVerbose, [&] { logger.log(lcLog, llVerbose, "verbose"); }, true, "2024/05/06 14:30:00.123: (LOG) verbose"},
        {llMinimal, [&] { logger.error("50% done"); }, true, "2024/05/06 14:30:00.123: (ERR) 50% done"},
        {llMinimal, [&] { logger.bug("bad"); }, true, "2024/05/06 14:30:00.123: (BUG) bad"},
        {llMinimal, [&] { logger.LogMessage("hidden"); }, false, {}},
        {llOff, [&] { logger.error("off"); }, false, {}},
    };
    for (const Case& c : cases) {
        seen.clear();
        logger.SetLevel(c.loggerLevel);
        // The buffer is not emptied between cases, so each case compares with the count before its
        // own call.
        const auto before = logger.bufferedLines();
        c.call();
        EXPECT_EQ(!seen.empty(), c.passes) << c.line.toStdString();
        EXPECT_EQ(logger.bufferedLines(), before + (c.passes ? 1 : 0));
        if (c.passes) {
            EXPECT_EQ(seen[0].line, c.line);
        }
    }
    logger.SetLevel(llMinimal);
    bool ended = false;
    // The handler only sets a flag, so fatal() comes back and the test can go on to check the
    // line.
    logger.SetOnFatal([&] { ended = true; });
    seen.clear();
    logger.fatal("the end");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].category, lcFat);
    EXPECT_EQ(seen[0].line, QStringLiteral("2024/05/06 14:30:00.123: the end")) << "no tag for fatal";
    EXPECT_TRUE(ended);
}

TEST_F(LoggerTest, MessagesAreTakenLiterally)
{
    // "%" never acts as a format: a lone %d is logged as it stands, "%%" stays doubled.
    logger.LogMessage(QStringLiteral("value %d of %s"));
    logger.LogMessage(QStringLiteral("50%% done"));
    logger.error(QStringLiteral("%n%n%n"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].line.endsWith(QStringLiteral("(SYS) value %d of %s")));
    EXPECT_TRUE(seen[1].line.endsWith(QStringLiteral("(SYS) 50%% done")));
    EXPECT_TRUE(seen[2].line.endsWith(QStringLiteral("(ERR) %n%n%n")));
}

TEST_F(LoggerTest, TrailingLineEndsAreRemovedAndTheBufferGetsOne)
{
    // Both line ends at the end of the text are taken off, and the buffer then adds exactly one to
    // each line.
    logger.LogMessage(QStringLiteral("first\r\n\r\n"));
    logger.LogMessage(QStringLiteral("second"));
    EXPECT_EQ(logger.bufferedText(),
              QStringLiteral("2024/05/06 14:30:00.123: (SYS) first\r\n2024/05/06 14:30:00.123: (SYS) second\r\n"));
}

TEST(LoggerFileName, HourlyNames)
{
    const QDateTime t(QDate(2024, 5, 6), QTime(14, 30));
    // The hour of the time gives the range, so 14:30 becomes 1400-1459, placed before the
    // extension.
    EXPECT_EQ(TjepLogger::hourlyFileName("/logs/server.log", t), "/logs/server_2024-05-06_1400-1459.log");
    EXPECT_EQ(TjepLogger::hourlyFileName("/logs/server", t), "/logs/server_2024-05-06_1400-1459");
    // A dot in a directory name doesn't count as the start of an extension.
    EXPECT_EQ(TjepLogger::hourlyFileName("/lo.gs/server", t), "/lo.gs/server_2024-05-06_1400-1459");
    // Only the last dot starts the extension, so "a.b" stays together; midnight gives 0000-0059.
    EXPECT_EQ(TjepLogger::hourlyFileName("a.b.txt", QDateTime(QDate(2023, 12, 31), QTime(0, 0))),
              "a.b_2023-12-31_0000-0059.txt");
}

TEST_F(LoggerTest, FlushWritesEachHourToItsOwnFile)
{
    yuf::test::TempDir dir;
    const QString base = dir.qpath() + "/server.log";
    logger.start(base);
    // FileName() is the base name as given, not the hourly name that is written to.
    EXPECT_EQ(logger.FileName(), base);
    EXPECT_EQ(logger.FlushInterval(), 5000);
    logger.LogMessage("one");
    logger.flush();
    EXPECT_EQ(logger.bufferedLines(), 0u);
    clock.advance(10 * 60 * 1000); // 14:40, same hour
    logger.LogMessage("two");
    // Opens the 14:00 file a second time and must add to it, as "one" is already there.
    logger.flush();
    clock.advance(30 * 60 * 1000); // 15:10
    logger.LogMessage("three");
    logger.stop(); // flushes
    EXPECT_TRUE(logger.FileName().isEmpty());
    EXPECT_EQ(readAll(dir.qpath() + "/server_2024-05-06_1400-1459.log"),
              "2024/05/06 14:30:00.123: (SYS) one\r\n2024/05/06 14:40:00.123: (SYS) two\r\n");
    EXPECT_EQ(readAll(dir.qpath() + "/server_2024-05-06_1500-1559.log"),
              "2024/05/06 15:10:00.123: (SYS) three\r\n");
    // Stopped: lines stay in memory.
    logger.LogMessage("four");
    // Without a file name flush() has nowhere to write and leaves the line in the buffer.
    logger.flush();
    EXPECT_EQ(logger.bufferedLines(), 1u);
}

TEST_F(LoggerTest, FailedFlushKeepsTheLinesForTheNextOne)
{
    yuf::test::TempDir dir;
    // The directory doesn't exist, so the hourly file can't be created and the flush fails.
    logger.start(dir.qpath() + "/missing/server.log");
    logger.LogMessage("kept");
    logger.flush();
    EXPECT_EQ(logger.bufferedLines(), 1u);
    // Calling start() again without stop() only changes the target; the line kept from the failed
    // flush goes to the new file.
    logger.start(dir.qpath() + "/server.log");
    logger.flush();
    EXPECT_EQ(logger.bufferedLines(), 0u);
    EXPECT_TRUE(readAll(dir.qpath() + "/server_2024-05-06_1400-1459.log").endsWith("(SYS) kept\r\n"));
    logger.stop();
}

TEST_F(LoggerTest, BufferStaysBoundedWhenNeverStarted)
{
    // 5000 more than the buffer holds, so numbers 0 to 4999 are let go and 5000 becomes the oldest
    // kept.
    const std::size_t total = TjepLogger::cMaxBufferedLines + 5000;
    for (std::size_t i = 0; i < total; ++i)
        logger.LogMessage(QString::number(i));
    // The note about dropped lines is not part of this count: the buffer holds a full set of real
    // lines and the note stands before them.
    EXPECT_EQ(logger.bufferedLines(), TjepLogger::cMaxBufferedLines);
    const QString text = logger.bufferedText();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": (SYS) %1\r\n").arg(total - 1))) << "newest lines kept";
    // The tag in front and the line end behind make this match the whole number, so a kept 14999
    // doesn't count as 4999.
    EXPECT_FALSE(text.contains(QStringLiteral(": (SYS) 4999\r\n")));
    // What was let go is said where it was.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2024/05/06 14:30:00.123: (ERR) 5000 log lines dropped here")))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2024/05/06 14:30:00.123: (SYS) 5000\r\n")));

    // Long lines: bounded by characters as well.
    const QString big(100000, QLatin1Char('x'));
    // Ten million characters in only 100 lines, far from the line limit, so the limit on
    // characters has to do the work.
    for (int i = 0; i < 100; ++i)
        logger.LogMessage(big);
    EXPECT_LE(static_cast<std::size_t>(logger.bufferedText().size()), TjepLogger::cMaxBufferedChars);
}

TEST_F(LoggerTest, ABurstBetweenTwoFlushesReachesTheFileWhole)
{
    yuf::test::TempDir dir;
    const QString file = dir.qpath() + "/server_2024-05-06_1400-1459.log";
    logger.start(dir.qpath() + "/server.log");
    // More than two full buffers without a flush in between. As a file can take them, the logger
    // has to move lines out before the buffer overflows instead of dropping the oldest.
    const std::size_t total = 2 * TjepLogger::cMaxBufferedLines + 1;
    for (std::size_t i = 0; i < total; ++i)
        logger.LogMessage(QString::number(i));
    EXPECT_LE(logger.bufferedLines(), TjepLogger::cMaxBufferedLines);
    logger.flush();
    // Skips the empty piece that splitting leaves after the last line end.
    QStringList lines = readAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Must stop the test on a wrong count, since the loop below indexes by total.
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), total);
    for (std::size_t i = 0; i < total; ++i)
        ASSERT_TRUE(lines[static_cast<qsizetype>(i)].endsWith(QStringLiteral("(SYS) %1").arg(i))) << i;

    // While no file can take them, the oldest lines go; the file says how many once it can be written.
    QFile::remove(file);
    logger.start(dir.qpath() + "/missing/server.log");
    // 300 more than fit: "late 0" to "late 299" go, and "late 300" is the oldest left.
    for (std::size_t i = 0; i < TjepLogger::cMaxBufferedLines + 300; ++i)
        logger.LogMessage(QStringLiteral("late %1").arg(i));
    logger.flush();
    EXPECT_EQ(logger.bufferedLines(), TjepLogger::cMaxBufferedLines);
    logger.start(dir.qpath() + "/server.log");
    logger.flush();
    lines = readAll(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The kept lines plus one line that tells how many were dropped.
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), TjepLogger::cMaxBufferedLines + 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(ERR) 300 log lines dropped here: more came than the log holds "
                                                 "before they could be written")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("(SYS) late 300")));
    // A further flush must not repeat the note, so the count of dropped lines has to be reset once
    // it is written.
    logger.LogMessage("after");
    logger.flush();
    EXPECT_TRUE(readAll(file).endsWith(QStringLiteral("(SYS) after\r\n")));
    EXPECT_EQ(readAll(file).count(QStringLiteral("dropped")), 1) << "the count is written once";
    logger.stop();
}

TEST(LoggerGlobal, ProgramWideLoggerIsNotStarted)
{
    // The logger is shared by the whole program, so this holds only as long as no test run before
    // it starts that logger or changes its level.
    TjepLogger& global = Logger();
    EXPECT_EQ(&global, &Logger());
    EXPECT_TRUE(global.FileName().isEmpty());
    EXPECT_EQ(global.Level(), llNormal);
}
