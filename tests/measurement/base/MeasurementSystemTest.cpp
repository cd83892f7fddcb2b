/*
 * Tests how a measurement driver reports to its callback and keeps its base stations. Log, status,
 * error and state reports are stored in the driver at once but reach the callback through the main
 * thread's event loop, so the tests look before and after running it; positions and notifications
 * are passed on directly. The recorder turns each callback into one line of text, which lets a
 * single list show kind, content and order. The last part covers the base station list, the
 * averaging of station levels and the reset at startup.
 */
#include "measurement/base/MeasurementSystem.h"
#include "measurement/support/FakeSystem.h"
#include "shared/log/LogWindowModel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace yuf;
using yuf::test::FakeSystem;

namespace {

// Records every report with the thread it arrived on.
struct Recorder : IyufMeasurementSystemCallback {
    QStringList calls;
    std::vector<bool> onMainThread;
    TyufMeasurementSystem* lastSender = nullptr;

    void note(TyufMeasurementSystem* s, const QString& what)
    {
        lastSender = s;
        calls << what;
        // Compares with the thread the application object lives in, so that object must exist
        // before a report arrives.
        onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    }
    void MeasurementSystemLogMessage(TyufMeasurementSystem* s, const QString& m) override { note(s, "log|" + m); }
    void MeasurementSystemStatusMessage(TyufMeasurementSystem* s, std::int32_t id, const QString& m) override
    {
        note(s, QStringLiteral("status|%1|%2").arg(id).arg(m));
    }
    void MeasurementSystemErrorMessage(TyufMeasurementSystem* s, std::int32_t id, const QString& m) override
    {
        note(s, QStringLiteral("error|%1|%2").arg(id).arg(m));
    }
    void MeasurementSystemStateChanged(TyufMeasurementSystem* s, TyufStartupSequence st) override
    {
        // The state is kept as its number: startSendConnect is 3, startSendParameterIni 4 and
        // startRunning 9, and the expected texts rely on that.
        note(s, QStringLiteral("state|%1").arg(static_cast<int>(st)));
    }
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem* s, const RyufPositionRec& p) override
    {
        note(s, QStringLiteral("pos|%1").arg(p.AntennaID));
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem* s, std::int32_t id, const QString& m) override
    {
        note(s, QStringLiteral("notify|%1|%2").arg(id).arg(m));
    }
    TyufAntennaList* GetAntennaList() override { return nullptr; }
};

struct MeasurementSystemTest : ::testing::Test {
    MeasurementSystemTest()
    {
        field.SetFieldName("Main");
        driver->SetCallBack(&recorder);
        driver->SetField(&field);
    }
    // Log window lines without their time stamps, oldest first.
    QStringList logLines()
    {
        QCoreApplication::processEvents(); // the window model queues its own insert
        QStringList out;
        // The window lists the newest line first, so prepending puts the oldest in front. Cutting
        // at the first ": " removes the time stamp and leaves the one after "Msg" in place.
        for (const QString& l : driver->MeasurementSystemLog().lines())
            if (!l.startsWith(QStringLiteral("-- "))) // day separators
                out.prepend(l.section(QStringLiteral(": "), 1, -1));
        return out;
    }

    TyufFieldSettings field;
    Recorder recorder;
    // Declared last and so destroyed first, while the field and the recorder it points to still
    // exist. Held by pointer, so that a test can free the driver early.
    std::unique_ptr<FakeSystem> driver = std::make_unique<FakeSystem>();
};

} // namespace

TEST_F(MeasurementSystemTest, ReportsAreQueuedInOrderWithTheirPrefixes)
{
    driver->LogMessage("connecting");
    driver->StatusMessage(7, "running");
    driver->ErrorMessage(9, "hub lost");
    driver->StateChanged(startRunning);
    // Stored at once, delivered only after the caller has returned to the event loop.
    EXPECT_EQ(driver->LastMessage(), "connecting");
    EXPECT_EQ(driver->LastStatus(), "running");
    EXPECT_EQ(driver->LastError(), "hub lost");
    EXPECT_EQ(driver->LastState(), startRunning);
    EXPECT_TRUE(recorder.calls.isEmpty());

    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.calls, QStringList({"log|Main- connecting", "status|7|Main- running",
                                           "error|9|Main- hub lost", "state|9"}));
    EXPECT_EQ(recorder.lastSender, driver.get());
    // The window has the texts without the field prefix. The state change leaves no line here:
    // "State:" comes from the status message.
    EXPECT_EQ(logLines(), QStringList({"Msg: connecting", "State: running", "Err: hub lost"}));
}

TEST_F(MeasurementSystemTest, PositionsAndNotificationsGoDirect)
{
    driver->NotifyMessage(6, "tags");
    RyufPositionRec p;
    p.AntennaID = 33;
    driver->report(p);
    // No event loop has run, so both calls came straight through, and the notification came
    // without the field prefix.
    EXPECT_EQ(recorder.calls, QStringList({"notify|6|tags", "pos|33"}));
}

TEST_F(MeasurementSystemTest, WithoutFieldOrCallbackOnlyTheLogAndTheLastValuesRemain)
{
    FakeSystem bare;
    bare.SetCallBack(&recorder);
    // Without a field there is no name for the prefix, and the message does not reach the
    // callback.
    bare.LogMessage("no field");
    bare.StateChanged(startSendConnect); // a state change needs no field
    FakeSystem silent;
    silent.SetField(&field);
    silent.ErrorMessage(1, "nobody listens");
    silent.StateChanged(startRunning);
    silent.NotifyMessage(1, "dropped");
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.calls, QStringList({"state|3"}));
    EXPECT_EQ(silent.LastError(), "nobody listens");
    EXPECT_EQ(silent.LastState(), startRunning);
    QCoreApplication::processEvents();
    ASSERT_EQ(bare.MeasurementSystemLog().lineCount(), 2); // the day separator and the line
    EXPECT_TRUE(bare.MeasurementSystemLog().lines().front().endsWith("Msg: no field"));
}

TEST_F(MeasurementSystemTest, ReportsFromAWorkerThreadArriveOnTheMainThread)
{
    std::thread worker([&] {
        driver->LogMessage("from task");
        driver->StateChanged(startSendParameterIni);
    });
    worker.join();
    EXPECT_EQ(driver->LastMessage(), "from task");
    // The worker has ended, but its reports may still wait in the main thread's queue and need the
    // event loop to run.
    ASSERT_TRUE(yuf::test::waitUntil([&] { return recorder.calls.size() == 2; }));
    EXPECT_EQ(recorder.calls, QStringList({"log|Main- from task", "state|4"}));
    EXPECT_EQ(recorder.onMainThread, std::vector<bool>({true, true}));
}

TEST_F(MeasurementSystemTest, ReportsOfADriverFreedBeforeDeliveryAreDropped)
{
    driver->LogMessage("late");
    std::thread worker([&] { driver->StatusMessage(1, "later"); });
    worker.join();
    driver->StateChanged(startStopping);
    // Reports from both threads are still queued here; delivering them later would use a freed
    // driver.
    driver.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(MeasurementSystemTest, BaseStationPositionsCarryHubAndPortInTheTimeStamp)
{
    // Sized to 3 beforehand to show that the call sets the length itself instead of filling what
    // it finds.
    TyufArrayOfPositionRec positions(3);
    EXPECT_EQ(driver->GetBaseStationsPos(positions), 0);
    EXPECT_TRUE(positions.empty());

    for (auto [hub, port, x] : {std::tuple{1, 2, 1000}, std::tuple{12, 0, -2500}}) {
        auto bs = std::make_unique<TBaseStation>();
        bs->HUBid = hub;
        bs->PortID = port;
        bs->XinMM = x;
        bs->YinMM = 2 * x;
        bs->ZinMM = 4000;
        driver->BaseStationAdd(std::move(bs));
    }
    ASSERT_EQ(driver->GetBaseStationsPos(positions), 2);
    ASSERT_EQ(positions.size(), 2u);
    // Hub times 100 plus port: 1 and 2 give 102, 12 and 0 give 1200.
    EXPECT_EQ(positions[0].TimeStampInMS, 102);
    EXPECT_EQ(positions[1].TimeStampInMS, 1200);
    RyufPositionRec expected{};
    expected.BatteryState = 0; // everything but id and position is zero
    expected.TimeStampInMS = 1200;
    expected.XinMM = -2500;
    expected.YinMM = -5000;
    expected.ZinMM = 4000;
    EXPECT_EQ(positions[1], expected);

    EXPECT_EQ(driver->BaseStation(1).HUBid, 12);
    // Valid indexes are 0 and 1 here; the neighbours on both sides must throw.
    EXPECT_THROW(driver->BaseStation(2), std::out_of_range);
    EXPECT_THROW(driver->BaseStation(-1), std::out_of_range);
    driver->BaseStationsClear();
    EXPECT_EQ(driver->BaseStationCount(), 0);
}

TEST(BaseStationTest, LevelsAverageSinceTheNormAndStampOnlyNonZeroLevels)
{
    FakeClock clock;
    TBaseStation bs(&clock);
    EXPECT_EQ(bs.AvgDBValue(), 0);
    bs.SetDBValue(0);
    // A zero level counts in the average but sets no time.
    EXPECT_FALSE(bs.LastDBValueReceived().isValid());
    EXPECT_EQ(bs.FilterCount(), 1);
    bs.SetDBValue(5); // (0 + 5) / 2 = 2.5 -> 2, halves to even
    EXPECT_EQ(bs.AvgDBValue(), 2);
    EXPECT_EQ(bs.LastDBValueReceived(), clock.now());
    clock.advance(1000);
    bs.SetDBValue(0);
    // The stamp still belongs to the level 5 from one second before, although the current value is
    // now 0.
    EXPECT_EQ(bs.LastDBValueReceived(), clock.now().addMSecs(-1000));
    EXPECT_EQ(bs.DBValue(), 0);

    bs.SetNormValue(40);
    EXPECT_EQ(bs.NormValue(), 40);
    // The norm replaces the average built from the levels so far and then weighs like one earlier
    // level.
    EXPECT_EQ(bs.AvgDBValue(), 40);
    bs.SetDBValue(43); // (40 + 43) / 2 = 41.5 -> 42
    EXPECT_EQ(bs.AvgDBValue(), 42);
}

TEST_F(MeasurementSystemTest, StartupResetsTheFirstMeasurementTime)
{
    // Has to differ from 0, or the reset could not be seen.
    driver->SetFirstMeasurementTimestampMS(4711);
    driver->Startup(false);
    EXPECT_EQ(driver->FirstMeasurementTimestampMS(), 0);
}
