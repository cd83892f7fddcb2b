/*
 * Drives the worker loop through its pacing, pausing, waking, synchronised calls, error reports
 * and shutdown. Most tests count runs in an atomic that the work increments on the worker, while
 * the main thread polls until enough have happened. A subclass records the waits the loop
 * requests, so pacing is judged by the requested numbers and not by measured time. Objects
 * captured by the work are declared before the thread, so they outlive it.
 */
#include "shared/thread/CrashReport.h"
#include "shared/thread/ProcessThread.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace yuf;
using yuf::test::waitUntil;

namespace {

// Records the waits the loop asks for instead of sleeping them.
class RecordingThread : public TyufProcessThread {
public:
    using TyufProcessThread::TyufProcessThread;
    // The worker must end here, not in the base destructor: its loop calls the override below,
    // which uses the mutex and the vector, and both are gone once this destructor has finished.
    ~RecordingThread() override
    {
        Terminate();
        WaitFor();
    }
    // Returns a copy made under the lock, since the worker may append while the caller looks at
    // the result.
    std::vector<std::int32_t> waits()
    {
        std::lock_guard<std::mutex> guard(lock);
        return waits_;
    }
    void clearWaits()
    {
        std::lock_guard<std::mutex> guard(lock);
        waits_.clear();
    }

protected:
    // Records the requested time, then really waits only 1 ms unless realWaits is set, so a
    // requested 100 ms costs the test almost nothing. The lock is released before the wait,
    // otherwise waits() would block for its whole length. Calling the base keeps wake-ups and
    // termination working.
    bool waitForWake(std::int32_t ms) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            waits_.push_back(ms);
        }
        return TyufProcessThread::waitForWake(realWaits ? ms : 1);
    }

public:
    // Waits what the loop asks for (the paced tests need real time to pass).
    std::atomic<bool> realWaits{false};

private:
    std::mutex lock;
    std::vector<std::int32_t> waits_;
};

// An empty list counts as a failure, so a check cannot pass merely because nothing was recorded.
bool allEqual(const std::vector<std::int32_t>& v, std::int32_t value)
{
    for (auto x : v)
        if (x != value)
            return false;
    return !v.empty();
}

} // namespace

TEST(ProcessThread, WaitsTheIntervalAndTenTimesItWhilePaused)
{
    std::atomic<int> runs{0};
    RecordingThread t([&] { ++runs; }, 10, QStringLiteral("Waits"));
    t.SetSynchronized(false);
    EXPECT_EQ(t.UpdateInterval(), 10);
    t.Start();
    ASSERT_TRUE(waitUntil([&] { return runs.load() > 3; }));
    EXPECT_TRUE(allEqual(t.waits(), 10));

    t.DoPause();
    EXPECT_TRUE(t.Paused());
    // Ten times the creation interval: 10 * 10 = 100.
    EXPECT_EQ(t.UpdateInterval(), 100);
    t.clearWaits();
    const int before = runs.load();
    ASSERT_TRUE(waitUntil([&] { return runs.load() > before + 3; })) << "paused work still runs";
    auto w = t.waits();
    ASSERT_FALSE(w.empty());
    w.erase(w.begin()); // the wait that was in progress when pausing may have had either value
    EXPECT_TRUE(allEqual(w, 100));

    // A value set while paused is forgotten by DoContinue: the creation interval returns.
    t.SetUpdateInterval(50);
    t.DoContinue();
    EXPECT_FALSE(t.Paused());
    EXPECT_EQ(t.UpdateInterval(), 10);
    t.DoContinue(); // not paused: no change
    EXPECT_EQ(t.UpdateInterval(), 10);
}

TEST(ProcessThread, DeadlinePacingSubtractsTheRunTimeAndGoesOnAtOnceAfterAnOverrun)
{
    // Each run takes at least 6 ms of a 10 ms slot, every fifth at least 15 ms (an overrun).
    std::atomic<int> runs{0};
    RecordingThread t(
        [&] {
            const int n = ++runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(n % 5 == 0 ? 15 : 6));
        },
        10, QStringLiteral("Deadline"));
    t.SetSynchronized(false);
    t.SetDeadlinePacing(true);
    // Must be set before Start, since the run times only leave the expected remainders if the
    // slots pass in real time.
    t.realWaits = true;
    t.Start();
    ASSERT_TRUE(waitUntil([&] { return runs.load() > 12; }));
    t.Terminate();
    // After this the worker records nothing more. Thirteen runs have begun by now, which gives
    // more than the ten waits required below.
    t.WaitFor();
    const auto w = t.waits();
    ASSERT_GE(w.size(), 10u);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // A run of at least 6 ms leaves at most 10 - 6 = 4 ms of its slot.
        EXPECT_LE(w[i], 4) << "wait " << i << " did not subtract the run time";
        // Wait i follows run i + 1, so index 4 belongs to run 5, which sleeps 15 ms. The remainder
        // of 10 - 15 = -5 must be requested as 0, not as a negative time.
        if ((i + 1) % 5 == 0) {
            EXPECT_EQ(w[i], 0) << "wait " << i << " follows an overrun";
        }
    }
}

TEST(ProcessThread, UpdateNowEndsALongWaitAtOnce)
{
    std::atomic<int> runs{0};
    // With ten minutes between runs, a second run within the polling time can only come from
    // UpdateNow.
    TyufProcessThread t([&] { ++runs; }, 600000, QStringLiteral("Long"));
    t.SetSynchronized(false);
    t.Start();
    ASSERT_TRUE(waitUntil([&] { return runs.load() == 1; }));
    // The count changes inside the work, so this call may arrive before the worker has begun to
    // wait. The wake-up must be kept for that wait, or the loop would sleep the full interval.
    t.UpdateNow();
    ASSERT_TRUE(waitUntil([&] { return runs.load() == 2; }));
    t.UpdateNow();
    ASSERT_TRUE(waitUntil([&] { return runs.load() == 3; }));
}

TEST(ProcessThread, SynchronisedWorkRunsOnTheMainThreadOtherwiseOnTheWorker)
{
    for (bool synchronised : {true, false}) {
        std::atomic<int> runs{0};
        // Two flags instead of one, so that a mixture of both threads is noticed as well.
        std::atomic<bool> onMain{false}, offMain{false};
        QThread* main = QCoreApplication::instance()->thread();
        TyufProcessThread t(
            [&] {
                (QThread::currentThread() == main ? onMain : offMain) = true;
                ++runs;
            },
            1, QStringLiteral("Sync"));
        EXPECT_TRUE(t.Synchronized()) << "synchronised after creation";
        t.SetSynchronized(synchronised);
        t.Start();
        ASSERT_TRUE(waitUntil([&] { return runs.load() > 2; }));
        EXPECT_EQ(onMain.load(), synchronised);
        EXPECT_EQ(offMain.load(), !synchronised);
    }
}

TEST(ProcessThread, DestroyingASynchronisedThreadDoesNotDeadlock)
{
    // The worker waits for the main thread while the main thread waits for the worker.
    std::atomic<int> runs{0};
    auto t = std::make_unique<TyufProcessThread>([&] { ++runs; }, 0, QStringLiteral("Dead"));
    t->Start();
    // The event loop does not run here, so the call the worker posts stays queued.
    QDeadlineTimer cap(10000);
    // Yields instead of using waitUntil, because handling events here would deliver the queued
    // call and end the situation under test.
    while (!t->WaitsForMainThread() && !cap.hasExpired())
        std::this_thread::yield();
    ASSERT_TRUE(t->WaitsForMainThread());
    // Destroys the thread while its worker is blocked on the main thread. The destructor has to
    // release that worker before joining it, or this line would never return.
    t.reset();
    EXPECT_EQ(runs.load(), 0);
    // The abandoned call is delivered now and must not run.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs.load(), 0);
}

TEST(ProcessThread, ErrorsAreLoggedOncePerDistinctMessageAndTheLoopGoesOn)
{
    std::vector<QString> reports;
    auto previous = setCrashReportHandler([&](const QString& r) { reports.push_back(r); });
    std::atomic<int> runs{0};
    // Filled and read on the main thread only, as the check at the end confirms, so it needs no
    // lock.
    std::vector<QString> log;
    std::vector<bool> logOnMain;
    {
        RecordingThread t(
            [&] {
                // Runs 1 to 4 throw one message and runs 5 and 6 another. Getting past run 10
                // shows that the loop survives the errors.
                const int n = ++runs;
                if (n <= 4)
                    throw std::runtime_error("same failure");
                if (n <= 6)
                    throw std::runtime_error("other failure");
            },
            1, QStringLiteral("Failing"));
        t.SetSynchronized(false);
        t.SetOnLogMessage([&](const QString& line) {
            log.push_back(line);
            logOnMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        t.Start();
        ASSERT_TRUE(waitUntil([&] { return runs.load() > 10 && log.size() >= 3; }));
    }
    // Put back after the inner scope has ended the thread, because the handler writes to a local
    // vector.
    setCrashReportHandler(previous);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], QStringLiteral("Failing.Execute: Begin"));
    EXPECT_EQ(log[1], QStringLiteral("Failing.Execute: same failure"));
    EXPECT_EQ(log[2], QStringLiteral("Failing.Execute: other failure"));
    // The closing line may be dropped when the thread is destroyed, so none is required, but
    // nothing else may follow the three lines above.
    for (std::size_t i = 3; i < log.size(); ++i)
        EXPECT_EQ(log[i], QStringLiteral("Failing.Execute: End")) << "no repeated error lines";
    // Six exceptions, but two distinct messages, hence two reports.
    EXPECT_EQ(reports.size(), 2u);
    for (bool b : logOnMain)
        EXPECT_TRUE(b) << "log lines reach the owner on the main thread";
}

TEST(ProcessThread, LinesQueuedAfterTerminateAreDropped)
{
    std::vector<QString> log;
    {
        TyufProcessThread t([] {}, 1, QStringLiteral("Quiet"));
        t.SetSynchronized(false);
        t.SetOnLogMessage([&](const QString& line) { log.push_back(line); });
        t.Start();
        ASSERT_TRUE(waitUntil([&] { return !log.empty(); }));
        t.Terminate();
        t.WaitFor();
        EXPECT_FALSE(t.Running());
        // Gives the event loop time to deliver the closing line the worker may have queued.
        // Without it the test could pass just because nothing had been delivered yet.
        yuf::test::spin(20);
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], QStringLiteral("Quiet.Execute: Begin"));
}
