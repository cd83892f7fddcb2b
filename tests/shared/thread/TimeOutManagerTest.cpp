/*
 * Tests one-shot timeouts with a clock that moves only when told to. Most tests register entries,
 * advance the clock and call tick() by hand, then look at what was fired and what is still
 * pending, so no real time passes. The entries are walked from newest to oldest, and several tests
 * depend on that order. Only the test of the global manager uses a running timer and a second
 * thread.
 */
#include "shared/thread/CrashReport.h"
#include "shared/thread/TimeOutManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace yuf;

namespace {

// One call as the callback received it, kept in firing order.
struct Fired {
    std::uint32_t handle;
    std::uint32_t param;
};

class TimeOutManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, which holds a pointer to it, so the clock is destroyed after
    // the manager.
    FakeClock clock{1000};
    TjepTimeOutManager manager{&clock, false};
    std::vector<Fired> fired;

    // The returned callback writes into this fixture, so it must not be called after the test has
    // ended.
    TjepTimeOutEvent record()
    {
        return [this](std::uint32_t h, std::uint32_t p) { fired.push_back({h, p}); };
    }
};

} // namespace

TEST_F(TimeOutManagerTest, SeveralDueAtOnceFireNewestFirstAndOnce)
{
    const auto h1 = manager.addTimeOut(record(), 100, 1);
    const auto h2 = manager.addTimeOut(record(), 50, 2);
    const auto h3 = manager.addTimeOut(record(), 10, 3);
    EXPECT_LT(h1, h2);
    EXPECT_LT(h2, h3);
    // 200 exceeds all three delays of 100, 50 and 10, so a single tick has to fire them all.
    clock.advance(200);
    manager.tick();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].handle, h3);
    EXPECT_EQ(fired[0].param, 3u);
    EXPECT_EQ(fired[1].handle, h2);
    EXPECT_EQ(fired[2].handle, h1);
    // A long further advance shows that fired entries are gone and do not repeat.
    clock.advance(1000);
    manager.tick();
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(manager.pendingCount(), 0);
}

TEST_F(TimeOutManagerTest, DueOnlyWhenMoreThanTheDelayHasPassed)
{
    manager.addTimeOut(record(), 100, 7);
    // The comparison is strict. Registered at 1000 with a delay of 100, the entry sees 1100 - 1000
    // = 100 here, which is not more than 100; at 1101 the elapsed time is 101 and it fires.
    clock.advance(100);
    manager.tick();
    EXPECT_TRUE(fired.empty()) << "a delay of exactly the elapsed time is not yet due";
    clock.advance(1);
    manager.tick();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].param, 7u);
}

TEST_F(TimeOutManagerTest, RemovedEntryNeverFiresAndHandleRules)
{
    auto handle = manager.addTimeOut(record(), 10);
    auto other = manager.addTimeOut(record(), 10);
    // The handle is passed by reference and set to 0 when its entry is removed, so the caller's
    // variable cannot name a dead entry.
    manager.removeTimeOut(handle);
    EXPECT_EQ(handle, 0u);
    manager.removeTimeOut(handle); // 0: nothing happens
    EXPECT_EQ(handle, 0u);
    clock.advance(50);
    manager.tick();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].handle, other);
    // A handle that already fired is unknown: the caller's variable keeps its value.
    auto firedHandle = other;
    manager.removeTimeOut(firedHandle);
    EXPECT_EQ(firedHandle, other);
}

TEST_F(TimeOutManagerTest, RegisteredFromACallbackFiresOnALaterTick)
{
    // Delay 0 and a negative delay registered inside a callback must wait for the next tick.
    manager.addTimeOut(
        [&](std::uint32_t, std::uint32_t) {
            // A marker with handle 0 and parameter 100 tells this outer callback from the two it
            // registers.
            fired.push_back({0, 100});
            manager.addTimeOut(record(), 0, 1);
            manager.addTimeOut(record(), -5, 2);
        },
        0);
    clock.advance(1);
    manager.tick();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(manager.pendingCount(), 2);
    // One step is needed because even a delay of 0 is due only after more than 0 has elapsed. The
    // delay of -5 is treated as already due and does not turn into a huge unsigned number.
    clock.advance(1);
    manager.tick();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[1].param, 2u); // newest first
    EXPECT_EQ(fired[2].param, 1u);
}

TEST_F(TimeOutManagerTest, CallbackMayRemoveOthersAndReRegisterItself)
{
    std::uint32_t victim = 0;
    int periodic = 0;
    // Declared before it is assigned, so the lambda can capture it by reference and register
    // itself again.
    TjepTimeOutEvent again;
    again = [&](std::uint32_t, std::uint32_t) {
        ++periodic;
        // Removes another entry in the middle of the tick that is walking the list. From the
        // second call on the variable is 0 and nothing happens.
        manager.removeTimeOut(victim);
        if (periodic < 3)
            manager.addTimeOut(again, 10);
    };
    victim = manager.addTimeOut(record(), 5);
    manager.addTimeOut(again, 1); // newer: runs first and removes the victim
    // Each step of 25 exceeds the repeat delay of 10, so the callback runs in the first three
    // rounds and then stops registering itself. The other seven rounds find an empty list.
    for (int i = 0; i < 10; ++i) {
        clock.advance(25);
        manager.tick();
    }
    EXPECT_EQ(periodic, 3);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(victim, 0u);
    EXPECT_EQ(manager.pendingCount(), 0);
}

TEST(TimeOutManagerWrap, TickCounterWrapIsHarmless)
{
    struct Case {
        std::uint32_t start;
        std::int32_t delay;
        std::uint32_t notYet; // advance after which it is not due
        std::uint32_t due;    // further advance after which it is due
    };
    // Elapsed time has to be an unsigned difference. From 0xFFFFFF00 the counter wraps after 256
    // steps, so after 1000 it reads 744; 744 minus the start is again 1000 modulo 2^32, not yet
    // due, and one more step makes 1001. Comparing against a stored end time would go wrong at the
    // wrap.
    const Case cases[] = {
        {0xFFFFFF00u, 1000, 1000, 1},  // registered before the wrap, due after it
        {0xFFFFFFFFu, 0, 0, 1},        // registered on the last tick before the wrap
        {0x7FFFFFF0u, 100, 100, 1},    // across the signed boundary
        {0u, 25, 25, 1},
    };
    for (const Case& c : cases) {
        FakeClock clock(c.start);
        TjepTimeOutManager manager(&clock, false);
        int count = 0;
        manager.addTimeOut([&](std::uint32_t, std::uint32_t) { ++count; }, c.delay);
        clock.advance(c.notYet);
        manager.tick();
        EXPECT_EQ(count, 0) << std::hex << c.start;
        clock.advance(c.due);
        manager.tick();
        EXPECT_EQ(count, 1) << std::hex << c.start;
    }
}

TEST_F(TimeOutManagerTest, CallbackOfAGoneOwnerIsDroppedNotCalled)
{
    auto* owner = new QObject;
    // The value is irrelevant; only the lifetime of the shared object is watched.
    auto weakOwner = std::make_shared<int>(5);
    auto keptOwner = std::make_unique<QObject>();
    int objectCalls = 0, weakCalls = 0, keptCalls = 0;
    manager.addTimeOut(owner, [&](std::uint32_t, std::uint32_t) { ++objectCalls; }, 10);
    manager.addTimeOut(std::weak_ptr<const void>(weakOwner), [&](std::uint32_t, std::uint32_t) { ++weakCalls; }, 10);
    manager.addTimeOut(keptOwner.get(), [&](std::uint32_t, std::uint32_t) { ++keptCalls; }, 10);
    // Both owners go before their entries are due, so the manager must notice this at the tick and
    // not at registration.
    delete owner;
    weakOwner.reset();
    clock.advance(100);
    manager.tick();
    EXPECT_EQ(objectCalls, 0);
    EXPECT_EQ(weakCalls, 0);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(manager.pendingCount(), 0) << "dropped entries leave the list";
}

namespace {
// The callback is an ordinary member function, so neither a slot nor the Q_OBJECT macro is needed.
class Reconnector : public QObject {
public:
    std::vector<std::uint32_t> params;
    void doReconnect(std::uint32_t, std::uint32_t param) { params.push_back(param); }
};
} // namespace

TEST_F(TimeOutManagerTest, MemberFunctionForm)
{
    Reconnector r;
    auto h = manager.addTimeOut(&r, &Reconnector::doReconnect, 1000, 42);
    // 0 is the value of a handle without an entry, so a new one must differ from it.
    EXPECT_NE(h, 0u);
    clock.advance(1001);
    manager.tick();
    ASSERT_EQ(r.params.size(), 1u);
    EXPECT_EQ(r.params[0], 42u);
}

TEST_F(TimeOutManagerTest, ErrorInACallbackIsReportedAndOthersStillFire)
{
    std::vector<QString> reports;
    auto previous = setCrashReportHandler([&](const QString& r) { reports.push_back(r); });
    manager.addTimeOut(record(), 1, 1);
    // Registered last and therefore run first, so the recorded callback fires only if the tick
    // goes on after the exception.
    manager.addTimeOut([](std::uint32_t, std::uint32_t) { throw std::runtime_error("boom"); }, 1);
    clock.advance(10);
    manager.tick();
    setCrashReportHandler(previous);
    EXPECT_EQ(fired.size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("boom")));
}

TEST_F(TimeOutManagerTest, StoppedManagerKeepsEntriesForLater)
{
    manager.addTimeOut(record(), 10);
    manager.start();
    EXPECT_TRUE(manager.isActive());
    manager.stop();
    EXPECT_FALSE(manager.isActive());
    clock.advance(100);
    EXPECT_EQ(manager.pendingCount(), 1);
    // Stopping ends the timer but keeps the list, and a manual tick still fires what is due.
    manager.tick();
    EXPECT_EQ(fired.size(), 1u);
}

TEST(TimeOutManagerGlobal, ExistsFromProgramStartAndRunsOnTheMainThread)
{
    // Created when the application object was constructed, with its timer running.
    TjepTimeOutManager& global = TimeOutManager();
    EXPECT_TRUE(global.isActive());
    EXPECT_EQ(global.thread(), QCoreApplication::instance()->thread());

    // Registered from a worker thread; called on the main thread.
    std::atomic<bool> called{false};
    QThread* calledOn = nullptr;
    QObject owner;
    std::thread worker([&] {
        // The owner lives on the main thread, and that thread is blocked in join() until the
        // registration is done, so the callback can run only once waitUntil lets the timer work.
        global.addTimeOut(&owner, [&](std::uint32_t, std::uint32_t) {
            calledOn = QThread::currentThread();
            // Set last, so calledOn is already filled when the wait ends.
            called = true;
        }, 0);
    });
    worker.join();
    ASSERT_TRUE(yuf::test::waitUntil([&] { return called.load(); }));
    EXPECT_EQ(calledOn, QCoreApplication::instance()->thread());
}
