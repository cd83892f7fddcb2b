// The feed driver against the simulated feed over loopback: records in order, split and cut
// records, garbage, the log file, reconnects (through a time-out manager on a fake clock) and
// the reported states.
#include "measurement/stsp/STSPSystem.h"
#include "measurement/support/DriverSpy.h"
#include "measurement/support/TimeZoneGuard.h"
#include "peers/stsp/StspFeed.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/Logger.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::StspFeed;
using yuf::peers::stspRecord;

namespace {

// Z is fixed at "0" and speed at "3", so a test varies time, id, x and y alone. The speed comes
// out of the driver as 3000 in SpeedInMMS.
QByteArray rec(const char* time, int id, const char* x = "1.5", const char* y = "2")
{
    return stspRecord(QString::fromLatin1(time), QString::number(id), x, y, "0", "3");
}

// Members are built from top to bottom and destroyed in reverse. The driver stands last so that it
// goes first, while the clock, time-out manager, spy and field it was given pointers to still
// exist.
struct STSPDriverTest : ::testing::Test {
    STSPDriverTest()
    {
        ServerConfig()->SetJEPSavePath(dir.qpath());
        EXPECT_TRUE(feed.listen());
        field.SetFieldName("Main");
        field.SetSTSPServerIPAddress("127.0.0.1");
        // Has to follow listen(): the feed is listening by now, so the driver is given the port in
        // use.
        field.SetSTSPDataPort(feed.port());
        field.SetNumberOfBaseStations(4);
        // Reconnects are scheduled in this manager, which runs on the fake clock. A test therefore
        // decides with advance() when a retry falls due, without real waiting.
        driver.Socket().SetTimeOutManager(&timeOuts);
        driver.SetCallBack(&spy);
        driver.SetField(&field);
    }

    // Waits for both ends, because the feed can count the connection before the driver's socket
    // reports it, or the other way round. ASSERT_TRUE needs a function that returns void, so the
    // helper cannot return a result.
    void start()
    {
        driver.Initialize();
        ASSERT_TRUE(waitUntil([this] { return feed.connected() == 1 && driver.Socket().Connected(); }));
    }
    // Lets the fake clock move on and the time-out manager look at its list once.
    void advance(std::uint32_t ms)
    {
        // The clock moves first. A tick before the move would still see the old time and leave a
        // time-out that has just become due in the list.
        clock.advance(ms);
        timeOuts.tick();
    }
    // Compares the whole text after bare() has cut off the id and field prefix, so a longer
    // message with the same beginning does not count.
    bool hasStatus(const QString& text) const
    {
        for (const QString& s : spy.statuses)
            if (DriverSpy::bare(s) == text)
                return true;
        return false;
    }

    TimeZoneGuard zone{"UTC0"}; // first: the driver's threads start after it
    // The wall time shows up in results: it names the log file "20240501 101500 STSP.log" and
    // stands in for a record time without a date, 10:15:00 being 36900000 ms.
    FakeClock clock{1000, QDateTime(QDate(2024, 5, 1), QTime(10, 15, 0))};
    TjepTimeOutManager timeOuts{&clock, false};
    TempDir dir;
    StspFeed feed;
    DriverSpy spy;
    TyufFieldSettings field;
    TyufSTSPSystem driver{nullptr, &clock};
};

} // namespace

TEST_F(STSPDriverTest, RecordsArriveInOrderAndGoToTheLogFile)
{
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startNone);
    start();
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startRunning);
    const QByteArray first = rec("2024-05-01T10:15:30.250+00:00", 25, "12.5", "-3.25");
    const QByteArray second = rec("2024-05-01T10:15:30.300+00:00", 26);
    // Both records go out in one send, so they can reach the driver in a single read and it has to
    // split them at the end byte.
    feed.send(first + second);
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 2; }));
    EXPECT_EQ(spy.positions[0].AntennaID, 25);
    EXPECT_EQ(spy.positions[0].TimeStampInMS, 36930250);
    EXPECT_EQ(spy.positions[0].XinMM, 12500);
    EXPECT_EQ(spy.positions[0].NumberBS, 4);
    EXPECT_EQ(spy.positions[1].AntennaID, 26);

    feed.send(rec("2024-05-01T10:15:31.000+00:00", 27));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 3; }));
    // Three records have arrived but there is one such line, and it carries the length of the
    // first record.
    EXPECT_EQ(spy.logs.filter("DataReceived: ").size(), 1);
    EXPECT_TRUE(spy.logged(QStringLiteral("DataReceived: %1").arg(first.size())));

    const QString logFile = dir.qpath() + "/20240501 101500 STSP.log";
    EXPECT_EQ(driver.LogFileName(), logFile);
    // Stop() comes before the file is read: it ends the log, which the empty LogFileName() shows,
    // and the content can then be compared as a whole.
    driver.Stop();
    EXPECT_TRUE(driver.LogFileName().isEmpty());
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first + "\r\n" + second + "\r\n" + rec("2024-05-01T10:15:31.000+00:00", 27) + "\r\n");

    ASSERT_TRUE(waitUntil([this] { return hasStatus("Connection to SwissTiming system closed"); }));
    // The state asked for and the state reported differ after a stop: the driver answers
    // startDisconnected here, while the last entry in spy.states is startNone.
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startDisconnected);
    EXPECT_TRUE(hasStatus("Connecting to SwissTiming system"));
    EXPECT_TRUE(hasStatus("Connected to SwissTiming system"));
    // host look-up, connecting, connected, closed
    const std::vector<TyufStartupSequence> expected{startSendInitialize, startSendInitialize, startRunning,
                                                    startNone};
    EXPECT_EQ(spy.states, expected);
}

TEST_F(STSPDriverTest, ARecordSplitOverReadsIsJoinedAndACutOneIsLost)
{
    start();
    const QByteArray r = rec("2024-05-01T10:15:30.250+00:00", 25);
    feed.send(r.left(20));
    // Waiting until exactly 20 bytes are pending proves that the first part was read on its own.
    // Without it both parts could arrive in one read and nothing would need joining.
    ASSERT_TRUE(waitUntil([this] { return driver.Socket().PendingBytes() == 20; }));
    feed.send(r.mid(20));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 1; }));
    EXPECT_EQ(spy.positions[0].AntennaID, 25);
    EXPECT_EQ(spy.positions[0].SpeedInMMS, 3000);

    // The feed goes away in the middle of a record; the rest never comes.
    feed.sendAndDrop(rec("2024-05-01T10:15:30.300+00:00", 31), 25);
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 0 && !driver.Socket().Connected(); }));
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startSendInitialize) << "reconnecting";
    // The retry needs more than 1000 ms. At exactly 1000 the feed has still accepted one
    // connection; one millisecond later the attempt is made, which is why the other tests advance
    // by 1001.
    advance(1000);
    EXPECT_EQ(feed.accepted(), 1) << "no attempt before the retry time has passed";
    advance(1);
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 1 && driver.Socket().Connected(); }));
    feed.send(rec("2024-05-01T10:15:30.400+00:00", 32));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 2; }));
    EXPECT_EQ(spy.positions[1].AntennaID, 32) << "the cut record is not glued to the next one";
}

TEST_F(STSPDriverTest, GarbageIsDroppedAndAnEndlessRecordResetsTheConnection)
{
    QStringList logLines;
    // The logger is shared and the callback holds a reference to the local logLines, so it has to
    // be removed again before this test returns.
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { logLines << line; });
    start();
    // Two frames in one send. The first has no valid header and is dropped; the second has one,
    // and its undated time becomes the clock's 10:15:00, so it counts as a position.
    feed.send(QByteArray("\x01\xff garbage|||\x03STK|P|L|not a time|5|1|1|1|1\x03"));
    feed.send(rec("2024-05-01T10:15:30.250+00:00", 25));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 2; }));
    EXPECT_EQ(spy.positions[0].AntennaID, 5) << "a time text without a date takes the time now";
    EXPECT_EQ(spy.positions[0].TimeStampInMS, 36900000);
    EXPECT_EQ(spy.positions[1].AntennaID, 25);

    // Month 13 has the form of a date but is not one. The driver logs the error and delivers no
    // position: the count goes from 2 to 3 only with the record sent after the reconnect.
    feed.send(QByteArray("STK|P|L|2024-13-01T10:15:30.250+00:00|7|1|1|1|1\x03"));
    ASSERT_TRUE(waitUntil([this] { return spy.logged("ProcesData: Error: "); }));

    // Bytes without an end byte beyond the cap: the connection is reset with a log line.
    feed.send(QByteArray(TyufSTSPSystem::cMaxRecordBytes + 4096, 'x'));
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 0; }));
    EXPECT_EQ(logLines.filter("without a complete frame").size(), 1);
    Logger().SetOnLog(nullptr);
    advance(1001);
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 1 && driver.Socket().Connected(); }));
    feed.send(rec("2024-05-01T10:15:31.000+00:00", 9));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 3; }));
    EXPECT_EQ(spy.positions[2].AntennaID, 9);
}

TEST_F(STSPDriverTest, TimeStampsKeepGrowingPastMidnight)
{
    start();
    // The times of day are 86399900, 100, 0 and 1000. From the second on a day of 86400000 ms is
    // added, and the third, 100 ms older than the second, stays in the new day.
    feed.send(rec("2024-05-01T23:59:59.900+00:00", 1) + rec("2024-05-02T00:00:00.100+00:00", 1) +
              rec("2024-05-02T00:00:00.000+00:00", 1) + rec("2024-05-02T00:00:01.000+00:00", 1));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 4; }));
    EXPECT_EQ(spy.positions[0].TimeStampInMS, 86399900);
    EXPECT_EQ(spy.positions[1].TimeStampInMS, 86400100);
    EXPECT_EQ(spy.positions[2].TimeStampInMS, 86400000) << "exactly midnight is a time like any other";
    EXPECT_EQ(spy.positions[3].TimeStampInMS, 86401000);

    // A new start begins a new time line.
    driver.StopMeasurement();
    driver.Initialize();
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 1 && driver.Socket().Connected(); }));
    feed.send(rec("2024-05-02T00:00:02.000+00:00", 1));
    ASSERT_TRUE(waitUntil([this] { return spy.positions.size() == 5; }));
    // On the old time line this would be 86402000.
    EXPECT_EQ(spy.positions[4].TimeStampInMS, 2000);
}

TEST_F(STSPDriverTest, AFeedThatIsNotThereIsTriedEverySecond)
{
    feed.stopListening();
    driver.Initialize();
    // The retry has to be in the list before the clock moves, otherwise advance() would tick an
    // empty list and nothing would connect.
    ASSERT_TRUE(waitUntil([this] { return timeOuts.pendingCount() == 1; })) << "a retry is scheduled";
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startNone) << "no connection was ever made";
    // The same port again, because the driver's field settings still point to it.
    ASSERT_TRUE(feed.listen(feed.port()));
    advance(1001);
    ASSERT_TRUE(waitUntil([this] { return feed.connected() == 1 && driver.Socket().Connected(); }));
    EXPECT_EQ(driver.GetStartUpSequenceInternal(), startRunning);
}
