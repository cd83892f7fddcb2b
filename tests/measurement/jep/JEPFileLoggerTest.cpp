/*
 * Checks the raw recording of hub datagrams: file naming, the 13-byte header, the fixed record
 * size, and what happens when the disk or the folder refuses. Some tests feed datagrams through a
 * stream rig whose DataLogger writes what the stream accepted, others call the logger directly.
 * StartLogging opens a file, records are appended to it, and StopLogging comes before the file is
 * read back, since written records may still sit in a buffer.
 */
#include "measurement/jep/JEPStreamSupport.h"
#include "shared/log/Logger.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// A file that cannot be opened reads as empty, so the comparison with the expected bytes fails.
QByteArray readAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Antennas count up from 30 and the stamps lie 400 apart, so that no two records are equal; size
// selects the record format.
peers::Bytes hubRecords(int count, int size)
{
    peers::Bytes out;
    for (int i = 0; i < count; ++i) {
        peers::HubRecord r;
        r.stamp = 50000 + 400 * static_cast<std::uint32_t>(i);
        r.antenna = static_cast<std::uint16_t>(30 + i);
        r.x = 4000;
        r.y = 5000;
        peers::appendRecord(out, r, size);
    }
    return out;
}

} // namespace

TEST(JEPFileLogger, FileNameHeaderAndRecords)
{
    TempDir dir;
    FakeClock clock(0, QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)));
    StreamRig rig(&clock);
    TyufJEPFileLogger& file = rig.stream.DataLogger();
    file.SetSaveFolder(dir.qpath() + "/raw/sub"); // made when missing
    ASSERT_TRUE(file.StartLogging(56, "A/B: test"));
    // The stamp in the name is the fake clock's time, and the slash and the colon of the title are
    // dropped: A/B: test becomes AB test.
    EXPECT_EQ(file.FileName(), dir.qpath() + "/raw/sub/20240309 070503 AB test Recording.jep");

    const peers::Bytes hub = hubRecords(3, 56);
    rig.feed(hub);
    rig.feed(hubRecords(2, 56), 0x7F000002); // another sender: dropped, not written
    file.StopLogging();
    EXPECT_EQ(rig.collector.reports.size(), 3u);

    const QByteArray bytes = readAll(file.FileName());
    // The last four header bytes are the record size given to StartLogging, little-endian: 0x38 =
    // 56.
    EXPECT_EQ(hex(peers::Bytes(bytes.begin(), bytes.begin() + 13)), "4a 45 50 46 4c 01 00 00 00 38 00 00 00");
    EXPECT_EQ(bytes.mid(13), QByteArray(reinterpret_cast<const char*>(hub.data()), static_cast<qsizetype>(hub.size())));
}

TEST(JEPFileLogger, RecordsOfAnotherSizeKeepTheFileFramed)
{
    TempDir dir;
    StreamRig rig(nullptr, 56);
    TyufJEPFileLogger& file = rig.stream.DataLogger();
    file.SetSaveFolder(dir.qpath());
    ASSERT_TRUE(file.StartLogging(56, "F"));
    const peers::Bytes longRecord = hubRecords(1, 304);
    rig.feed(longRecord); // read at 304 bytes, written as the file's first 56 bytes
    file.StopLogging();
    // Records have no length of their own in the file, so one of another size must be cut or
    // padded, or the later ones would start at the wrong offset.
    EXPECT_EQ(readAll(file.FileName()).mid(13),
              QByteArray(reinterpret_cast<const char*>(longRecord.data()), 56));

    StreamRig big(nullptr, 304);
    TyufJEPFileLogger& file2 = big.stream.DataLogger();
    file2.SetSaveFolder(dir.qpath());
    ASSERT_TRUE(file2.StartLogging(304, "G"));
    const peers::Bytes midRecord = hubRecords(1, 56);
    big.feed(midRecord); // a 56-byte record in a file of 304-byte records is padded with zeros
    file2.StopLogging();
    QByteArray expected(reinterpret_cast<const char*>(midRecord.data()), 56);
    // 304 - 56 = 248 zero bytes complete the record.
    expected.append(QByteArray(304 - 56, '\0'));
    EXPECT_EQ(readAll(file2.FileName()).mid(13), expected);
}

TEST(JEPFileLogger, RunsInTheSameSecondGetTheirOwnFiles)
{
    TempDir dir;
    FakeClock clock(0, QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)));
    TyufJEPFileLogger file(&clock);
    file.SetSaveFolder(dir.qpath());
    QStringList names;
    for (int run = 0; run < 3; ++run) {
        // From the second round on, the file of the round before is still open: a new start ends
        // it and opens the next.
        ASSERT_TRUE(file.StartLogging(24, "Pitch 1"));
        names << QFileInfo(file.FileName()).fileName();
        const std::uint8_t b[24] = {static_cast<std::uint8_t>(run)};
        file.WriteJEPData(b, 24);
    }
    file.StopLogging();
    EXPECT_EQ(names, (QStringList{"20240309 070503 Pitch 1 Recording.jep", "20240309 070503 Pitch 1 (2) Recording.jep",
                                  "20240309 070503 Pitch 1 (3) Recording.jep"}));
    // 13 header bytes and one record of 24 make 37, so each run's record went into its own file
    // and nothing was overwritten.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(readAll(dir.qpath() + "/" + names[run]).size(), 13 + 24) << run;
}

TEST(JEPFileLogger, WriteErrorsAreCountedAndLoggedOnce)
{
    TempDir dir;
    TyufJEPFileLogger file;
    file.SetSaveFolder(dir.qpath());
    ASSERT_TRUE(file.StartLogging(56, "Full"));
    QStringList logged;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logged << line; });

    // The file may not grow beyond 40 KiB: later buffers fail to be written.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. It is ignored
    // before the limit is lowered, so that the write returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard limit untouched the process may raise it again
    // afterwards.
    small.rlim_cur = 40 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::uint8_t record[56] = {};
    // 5000 records of 56 bytes are 280000 bytes against a limit of 40960, so most of them cannot
    // be stored.
    for (int i = 0; i < 5000; ++i)
        file.WriteJEPData(record, 56);
    // Stopping while the limit still holds makes the last flush meet it too. The limit covers the
    // whole process and is lifted before anything else is written.
    file.StopLogging();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The handler refers to the local list and must not outlive it.
    Logger().SetOnLog({});

    EXPECT_GE(file.WriteErrors(), 5);
    EXPECT_EQ(logged.filter("TyufJEPFileLogger.WriteJEPData: records lost in").size(), 1);
    EXPECT_LE(QFileInfo(file.FileName()).size(), 40 * 1024);
}

TEST(JEPFileLogger, AFolderThatCannotBeMadeFallsBackToTheProgramFolder)
{
    TempDir dir;
    // A plain file stands where the path needs a folder, so raw cannot be created below it.
    QFile blocker(dir.qpath() + "/notafolder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TyufJEPFileLogger file;
    file.SetSaveFolder(dir.qpath() + "/notafolder/raw");
    ASSERT_TRUE(file.StartLogging(56, "Fallback"));
    file.StopLogging();
    EXPECT_EQ(QFileInfo(file.FileName()).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    // The file lies outside the temporary folder, so the test removes it itself.
    EXPECT_TRUE(QFile::remove(file.FileName()));
}
