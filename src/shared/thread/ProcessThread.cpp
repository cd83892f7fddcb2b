/*
 * Runs a method in a loop on its own thread and waits between runs on an event that UpdateNow,
 * Terminate and the destructor set to cut the wait short. execute() is the loop; runProcessOnce()
 * calls the method directly or queues it to the main thread and blocks on a shared SyncCall until
 * it has run or was abandoned. Flags and the current interval are atomic, while lock_ guards the
 * handlers, the name and the pending call. An exception from the method is caught in the loop,
 * which then goes on.
 */
#include "shared/thread/ProcessThread.h"

#include "shared/thread/CrashReport.h"
#include "shared/thread/RankedMutex.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <exception>
#include <pthread.h>

namespace yuf {

// ---- TyufWakeEvent -----------------------------------------------------------------------------

void TyufWakeEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        signalled_ = true;
    }
    cond_.notify_all();
}

void TyufWakeEvent::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    signalled_ = false;
}

bool TyufWakeEvent::wait(std::int32_t ms)
{
    std::unique_lock<std::mutex> guard(lock_);
    // A negative time only polls the event.
    if (ms < 0)
        ms = 0;
    // The predicate catches a set() made before the wait began and ignores spurious wake-ups. The
    // signal stays on until reset().
    return cond_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return signalled_; });
}

// ---- TyufProcessThread -------------------------------------------------------------------------

// One call of the method on the main thread that the worker waits for. Either the main thread
// runs it, or the destructor abandons it; whichever comes first wins.
struct TyufProcessThread::SyncCall {
    std::mutex lock;
    std::condition_variable cond;
    bool claimed = false; // run or abandoned
    // Releases the worker; also set for an abandoned call, whose method never ran.
    bool done = false;
    std::exception_ptr error;
};

namespace {

bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// An object with a parent is not moved, because Qt requires it to stay in its parent's thread.
TyufProcessThread::TyufProcessThread(ProcessEvent process, std::int32_t intervalMs,
                                     const QString& name, QObject* parent)
    : QObject(parent), updateInterval_(intervalMs), internalInterval_(intervalMs), name_(name),
      onProcess_(std::move(process))
{
    // Queued log lines are delivered through this object, so it lives on the main thread.
    if (!parent && QCoreApplication::instance() && !onMainThread())
        moveToThread(QCoreApplication::instance()->thread());
}

TyufProcessThread::~TyufProcessThread()
{
    // The flags change before the event is set, so the woken loop sees them and leaves instead of
    // starting another run.
    continueFetching_.store(false);
    terminated_.store(true);
    event_.set();
    std::shared_ptr<SyncCall> pending;
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending = pendingSync_;
    }
    if (pending) {
        std::lock_guard<std::mutex> guard(pending->lock);
        // A call not yet begun is finished here unrun: claimed makes the queued lambda return at
        // once, done releases the worker, which could otherwise be waiting for the very thread
        // that is about to block in join().
        if (!pending->claimed) {
            pending->claimed = true;
            pending->done = true;
        }
        pending->cond.notify_all();
    }
    if (thread_.joinable()) {
        TyufLockRanks::WaitingFor("a worker thread's end");
        thread_.join();
    }
}

void TyufProcessThread::Start()
{
    // The loop can be started only once: a second call, or one after Terminate(), does nothing.
    if (thread_.joinable() || terminated_.load())
        return;
    continueFetching_.store(true);
    // Set before the thread exists, so Running() is already true when Start() returns.
    running_.store(true);
    thread_ = std::thread([this] { execute(); });
}

void TyufProcessThread::DoPause()
{
    // Only the change to paused sets the wait, so a repeated call keeps a SetUpdateInterval made
    // in between. An interval of 500 ms becomes 5000 ms, from the next wait on.
    if (!paused_.exchange(true))
        updateInterval_.store(10 * internalInterval_);
}

void TyufProcessThread::DoContinue()
{
    if (paused_.exchange(false))
        updateInterval_.store(internalInterval_);
}

void TyufProcessThread::UpdateNow()
{
    // A call during a run is not lost: the event stays set and the next wait returns at once.
    // Several calls before the reset count as one.
    event_.set();
}

void TyufProcessThread::Terminate()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        onLogMessage_ = nullptr;
    }
    terminated_.store(true);
    continueFetching_.store(false);
    event_.set();
}

void TyufProcessThread::WaitFor()
{
    // The worker cannot join itself, so a call from the method returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        TyufLockRanks::WaitingFor("a worker thread's end");
        thread_.join();
    }
}

void TyufProcessThread::SetName(const QString& name)
{
    std::lock_guard<std::mutex> guard(lock_);
    name_ = name;
}

QString TyufProcessThread::Name() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return name_;
}

void TyufProcessThread::SetOnLogMessage(std::function<void(const QString&)> handler)
{
    std::lock_guard<std::mutex> guard(lock_);
    onLogMessage_ = std::move(handler);
}

void TyufProcessThread::SetOnProcess(ProcessEvent process)
{
    std::lock_guard<std::mutex> guard(lock_);
    onProcess_ = std::move(process);
}

bool TyufProcessThread::waitForWake(std::int32_t ms)
{
    return event_.wait(ms);
}

void TyufProcessThread::deliverLog(const QString& text)
{
    std::function<void(const QString&)> handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Copied so that the handler runs without lock_ and may change the handlers or the name
        // itself.
        handler = onLogMessage_;
    }
    if (handler)
        handler(text);
}

void TyufProcessThread::LogMessage(const QString& text)
{
    if (onMainThread()) {
        deliverLog(text);
        return;
    }
    // The queued call looks at OnLogMessage when it runs: lines queued after Terminate are
    // dropped, and nothing is delivered once this object is gone.
    QMetaObject::invokeMethod(this, [this, text] { deliverLog(text); }, Qt::QueuedConnection);
}

void TyufProcessThread::runProcessOnce()
{
    ProcessEvent process;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A method replaced by SetOnProcess counts from the next run; the copy lets the current
        // one finish without holding lock_.
        process = onProcess_;
    }
    if (!process)
        return;
    // Without an application object there is no main-thread queue, so the worker runs even a
    // synchronised method itself.
    if (!synchronized_.load() || !QCoreApplication::instance() || onMainThread()) {
        process();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Published before it is queued, so that the destructor can find and abandon it.
        pendingSync_ = call;
    }
    // The lambda holds the SyncCall and a copy of the method, not this object, so it can still run
    // its check after the object is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, process] {
            {
                std::lock_guard<std::mutex> guard(call->lock);
                if (call->claimed)
                    return; // abandoned by the destructor
                // Claimed under the lock, which is then released for the run, so the destructor
                // can inspect the call without waiting for the method.
                call->claimed = true;
            }
            std::exception_ptr error;
            try {
                process();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(call->lock);
            call->error = error;
            call->done = true;
            call->cond.notify_all();
        },
        Qt::QueuedConnection);
    std::exception_ptr error;
    {
        TyufLockRanks::WaitingFor("a call queued to the main thread");
        std::unique_lock<std::mutex> guard(call->lock);
        waitsForMain_.store(true);
        call->cond.wait(guard, [&] { return call->done; });
        waitsForMain_.store(false);
        error = call->error;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        pendingSync_.reset();
    }
    // Rethrown on the worker, so a synchronised method fails in execute() just like a direct one.
    // An abandoned call carries no error; the loop then ends on its flags.
    if (error)
        std::rethrow_exception(error);
}

std::int32_t TyufProcessThread::nextWait(std::chrono::steady_clock::time_point& deadline)
{
    const std::int32_t interval = updateInterval_.load();
    if (!deadlinePacing_.load())
        return interval;
    const auto now = std::chrono::steady_clock::now();
    // With an interval of 100 ms and a run begun at 1000, the slot is 1100: a run ending at 1030
    // waits 70 ms, one ending at 1130 waits 0 and moves the grid to 1130.
    deadline += std::chrono::milliseconds(interval);
    if (deadline <= now) {
        deadline = now; // overran: go on at once, the grid starts again here
        return 0;
    }
    // Rounded up, so that the wait does not end before the slot: 69.2 ms left gives 70.
    return static_cast<std::int32_t>(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
}

void TyufProcessThread::execute()
{
    // Read once: a later SetName changes neither the thread's name nor the prefix of these log
    // lines.
    const QString name = Name();
    // Linux allows 15 bytes plus the closing zero: "TyufRecorder.Razuvirar" becomes
    // "TyufRecorder.Ra".
    pthread_setname_np(pthread_self(), name.left(15).toUtf8().constData());
    LogMessage(name + QStringLiteral(".Execute: Begin"));
    QString lastError;
    bool hadError = false;
    auto deadline = std::chrono::steady_clock::now();
    while (continueFetching_.load() && !terminated_.load()) {
        QString message;
        bool failed = false;
        try {
            runProcessOnce();
            // A stop requested during the run ends the loop here, without another wait.
            if (!continueFetching_.load() || terminated_.load())
                break;
            if (waitForWake(nextWait(deadline)))
                event_.reset();
        } catch (const std::exception& ex) {
            failed = true;
            message = QString::fromUtf8(ex.what());
        } catch (...) {
            failed = true;
            message = QStringLiteral("unknown error");
        }
        // A failure is reported only when its text differs from the last one reported: A, A, B, A
        // gives three reports. A good run in between does not clear that memory. The crash handler
        // is called outside the try block, so it must not throw.
        if (failed && (!hadError || message != lastError)) {
            hadError = true;
            lastError = message;
            silentCrashReport(name + QStringLiteral(".Execute: ") + message);
            LogMessage(name + QStringLiteral(".Execute: ") + message);
        }
        if (failed) {
            // Wait the interval all the same, so a method that keeps failing does not spin.
            if (continueFetching_.load() && !terminated_.load() && waitForWake(updateInterval_.load()))
                event_.reset();
            // The grid starts afresh after a failure, so the time spent failing and waiting does
            // not count as an overrun.
            deadline = std::chrono::steady_clock::now();
        }
    }
    LogMessage(name + QStringLiteral(".Execute: End"));
    running_.store(false);
}

} // namespace yuf
