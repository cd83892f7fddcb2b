// Battery readings: the bulk writer on each backend (statements of 250 rows, one transaction, the
// list kept on a failure) and the writer thread with its own connection (one waiting reading per
// antenna, storing off, failed passes tried again, freeing during the wait, log delivery).
#include "database/battery/BatteryStatus.h"
#include "database/support/ScratchDatabase.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

class BatteryTest : public DatabaseTest {
protected:
    void TearDown() override
    {
        writer.reset();
        qunsetenv("PGOPTIONS");
        qunsetenv("PGAPPNAME");
        DatabaseTest::TearDown();
    }

    // A writer on the test's database; on PostgreSQL its connections carry a name of their own.
    TyufDBBatteryStatusThread& makeWriter(std::int32_t intervalMs)
    {
        if (GetParam() == Backend::PostgreSQL) {
            qputenv("PGOPTIONS", Scratch().SearchPathOptions().toUtf8());
            appName = "yt_battery_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
            qputenv("PGAPPNAME", appName.toUtf8());
        }
        writer = std::make_unique<TyufDBBatteryStatusThread>(Scratch().ConnectionString(), intervalMs);
        writer->SetOnLogMessage([this](const QString& line) {
            logs << line;
            offMainThread += QThread::currentThread() != QCoreApplication::instance()->thread() ? 1 : 0;
        });
        return *writer;
    }

    QStringList rows()
    {
        return Scratch().Cli("select TBS_ANTENNA_ID, TBS_DATETIME_S, TBS_VOLTAGE_MV, TBS_STATE from TP_BATTERY_STATE "
                             "order by TBS_ANTENNA_ID, TBS_DATETIME_S");
    }

    // Runs one pass now and waits for its end.
    void pass()
    {
        const std::uint64_t before = writer->Passes();
        writer->UpdateNow();
        ASSERT_TRUE(waitUntil([&] { return writer->Passes() > before; }, 20000));
        QCoreApplication::processEvents(); // the pass's log lines
    }

    int logged(const QString& text) const
    {
        int n = 0;
        for (const QString& l : logs)
            n += l.contains(text) ? 1 : 0;
        return n;
    }

    std::unique_ptr<TyufDBBatteryStatusThread> writer;
    QStringList logs;
    int offMainThread = 0;
    QString appName;
};

std::unique_ptr<TyufTPBatteryState> reading(std::int32_t antenna, std::int32_t time)
{
    return std::make_unique<TyufTPBatteryState>(antenna, time, 3000 + antenna, antenna % 4);
}

} // namespace

TEST_P(BatteryTest, SaveAllWritesStatementsOfAtMost250RowsInOneTransaction)
{
    TyufDBTPBatteryState table(Db());
    for (int i = 0; i < 600; ++i)
        table.Add(reading(i, 1700000000 + i));
    const auto writes = Db()->Connection().WriteStatementCount();
    table.SaveAll();
    EXPECT_EQ(Db()->Connection().WriteStatementCount() - writes, 3u);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_BATTERY_STATE"), "600");
    EXPECT_EQ(Scratch().CliScalar("select TBS_ANTENNA_ID || '|' || TBS_DATETIME_S || '|' || TBS_VOLTAGE_MV || '|' || "
                                  "TBS_STATE from TP_BATTERY_STATE where TBS_ANTENNA_ID = 599"),
              "599|1700000599|3599|3");

    // A key clash in the third statement: nothing of the call stays, the readings stay listed.
    for (int i = 0; i < 600; ++i)
        table.Add(reading(1000 + i, 5));
    table.Add(reading(599, 1700000599));
    EXPECT_ANY_THROW(table.SaveAll());
    EXPECT_EQ(table.Count(), 601);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_BATTERY_STATE"), "600");

    // An empty list executes nothing; the rows read back through the row class.
    TyufDBTPBatteryState empty(Db());
    const auto statements = Db()->Connection().StatementCount();
    empty.SaveAll();
    EXPECT_EQ(Db()->Connection().StatementCount(), statements);
    empty.RetrieveAll();
    ASSERT_EQ(empty.Count(), 600);
    EXPECT_EQ(empty.Objects(7)->Voltage_mV, 3007);
    EXPECT_EQ(empty.Objects(7)->State, 3);
}

TEST_P(BatteryTest, OneWaitingReadingPerAntennaTheNewestWinsAndTheConnectionClosesAfterThePass)
{
    auto& w = makeWriter(3600000);
    w.Add(7, 100, 3900, 1); // storing is off at first
    EXPECT_EQ(w.PendingCount(), 0u);
    w.SetStoreData(true);
    w.Add(7, 100, 3900, 1);
    w.Add(8, 100, 3700, 1);
    w.Add(7, 130, 3850, 2);
    EXPECT_EQ(w.PendingCount(), 2u);
    w.Start();
    pass();
    EXPECT_EQ(rows(), (QStringList{"7|130|3850|2", "8|100|3700|1"}));
    EXPECT_EQ(w.PendingCount(), 0u);
    if (GetParam() == Backend::PostgreSQL) { // not kept open between passes
        EXPECT_TRUE(waitUntil([&] {
            // psql inherits the name: its own session does not count
            return Scratch().CliScalar("select count(*) from pg_stat_activity where application_name = '" + appName +
                                       "' and pid <> pg_backend_pid()") == "0";
        }, 10000));
    }

    // Storing switched off before the pass: the waiting reading is dropped, nothing written.
    w.Add(9, 100, 3600, 1);
    w.SetStoreData(false);
    pass();
    EXPECT_EQ(w.PendingCount(), 0u);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(logged("Error"), 0);
}

TEST_P(BatteryTest, AFailedPassKeepsItsReadingsForTheNextANewerOneWinningUpToThreeAttempts)
{
    Scratch().Exec("insert into TP_BATTERY_STATE (TBS_ANTENNA_ID, TBS_DATETIME_S, TBS_VOLTAGE_MV, TBS_STATE) "
                   "values (7, 100, 1, 1)");
    auto& w = makeWriter(3600000);
    w.SetStoreData(true);
    w.Start();
    w.Add(7, 100, 3900, 1); // clashes with the stored row
    w.Add(8, 100, 3700, 1);
    pass();
    EXPECT_EQ(logged("TyufDBBatteryStatusThread.Execute: Error - "), 1);
    EXPECT_EQ(rows(), (QStringList{"7|100|1|1"}));

    w.Add(8, 101, 3650, 2); // replaces the kept reading of antenna 8
    pass();
    pass(); // the third failure drops the reading of antenna 7
    EXPECT_EQ(logged("TyufDBBatteryStatusThread.Execute: 1 readings dropped after 3 failed writes"), 1);
    pass();
    EXPECT_EQ(rows(), (QStringList{"7|100|1|1", "8|101|3650|2"}));
    EXPECT_EQ(offMainThread, 0);
}

TEST_P(BatteryTest, FreeingDuringTheWaitReturnsAtOnceWithoutAFinalWrite)
{
    auto& w = makeWriter(TyufDBBatteryStatusThread::cDefaultIntervalMs);
    w.SetStoreData(true);
    w.Start();
    ASSERT_TRUE(waitUntil([&] { return logged("TyufDBBatteryStatusThread.Execute: started") == 1; }));
    w.Add(7, 100, 3900, 1);
    const auto begin = std::chrono::steady_clock::now();
    writer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20)); // the wait is 30 s
    EXPECT_TRUE(rows().isEmpty());
}

TEST_P(BatteryTest, LogLinesReachTheMainThreadQueuedAndNoneAfterTermination)
{
    auto& w = makeWriter(3600000);
    w.Start();
    w.UpdateNow();
    // The start line is queued, not yet delivered: the main thread has not run its events.
    while (w.Passes() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(logs.isEmpty());
    w.Terminate();
    w.WaitFor();
    QCoreApplication::processEvents();
    EXPECT_TRUE(logs.isEmpty());

    // A connection string that names no database ends the run with an error line.
    writer = std::make_unique<TyufDBBatteryStatusThread>(QString(), 3600000);
    writer->SetOnLogMessage([this](const QString& line) {
        logs << line;
        offMainThread += QThread::currentThread() != QCoreApplication::instance()->thread() ? 1 : 0;
    });
    writer->Start();
    writer->WaitFor();
    QCoreApplication::processEvents();
    EXPECT_EQ(logs, (QStringList{"TyufDBBatteryStatusThread.Execute: started",
                                 "TyufDBBatteryStatusThread.Execute: Error - No database connection string"}));
    EXPECT_EQ(offMainThread, 0);
}

// Four threads offer 10,000 readings each while passes run every 50 ms: every antenna ends with
// its newest reading in the table, each reading written at most once (a second write would break
// the key and be logged).
TEST_P(BatteryTest, ConcurrentReadersAndPasses)
{
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "one backend is enough for the threads";
    auto& w = makeWriter(50);
    w.SetStoreData(true);
    w.Start();
    std::vector<std::thread> adders;
    for (int k = 0; k < 4; ++k)
        adders.emplace_back([&w, k] {
            for (int i = 0; i < 10000; ++i)
                w.Add(k * 100 + i % 100, 1000 + i, 3000 + i % 1000, k);
        });
    for (auto& t : adders)
        t.join();
    pass(); // a pass that ran while the last readings came may have missed them
    pass();
    EXPECT_EQ(w.PendingCount(), 0u);
    EXPECT_EQ(logged("Error"), 0);
    const int stored = Scratch().CliScalar("select count(*) from TP_BATTERY_STATE").toInt();
    EXPECT_GE(stored, 400);
    EXPECT_LE(stored, 40000);
    // The newest reading of each antenna is 9900 + its number.
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_BATTERY_STATE where TBS_DATETIME_S = "
                                  "1000 + 9900 + TBS_ANTENNA_ID % 100"),
              "400");
}

YUF_DATABASE_BACKENDS(BatteryTest);
