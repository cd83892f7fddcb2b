/*
 * Keeps callbacks in one mutex-guarded list and runs those whose delay has passed from tick(),
 * which a repeating QTimer calls on the manager's thread. The addTimeOut forms differ in the guard
 * they store and meet in add(). tick() takes one due entry out under the lock, releases the lock
 * and then calls, so a callback may add or remove time-outs itself. The rest creates a shared
 * manager on first use or at application start and deletes it in a Qt post routine.
 */
#include "shared/thread/TimeOutManager.h"

#include "shared/thread/CrashReport.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <exception>

namespace yuf {

namespace {

// Handles are unique within a run across every manager; 0 is never handed out.
std::atomic<std::uint32_t> gTimeOutHandle{0};

std::uint32_t nextHandle()
{
    // fetch_add returns the old value, hence the + 1. When the counter wraps, 4294967295 + 1 gives
    // 0 and the loop takes 1 instead.
    std::uint32_t h = gTimeOutHandle.fetch_add(1) + 1;
    while (h == 0)
        h = gTimeOutHandle.fetch_add(1) + 1;
    return h;
}

} // namespace

TjepTimeOutManager::TjepTimeOutManager(IClock* clock, bool startTimer, QObject* parent)
    : QObject(parent), clock_(clock ? clock : &systemClock()), timer_(new QTimer(this))
{
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(cTimerInterval);
    connect(timer_, &QTimer::timeout, this, &TjepTimeOutManager::tick);
    if (startTimer)
        start();
}

TjepTimeOutManager::~TjepTimeOutManager() = default;

std::uint32_t TjepTimeOutManager::add(Entry entry, std::int32_t delayMs, std::uint32_t param)
{
    std::lock_guard<std::mutex> guard(lock_);
    entry.handle = nextHandle();
    entry.receivedTime = clock_->tickCount();
    entry.timeOut = delayMs;
    entry.param = param;
    // Assigned under the same lock as the push, so serials rise along list_ and tick() can tell
    // old entries from new ones.
    entry.serial = nextSerial_++;
    const std::uint32_t handle = entry.handle;
    list_.push_back(std::move(entry));
    return handle;
}

std::uint32_t TjepTimeOutManager::addTimeOut(QObject* owner, TjepTimeOutEvent event,
                                             std::int32_t delayMs, std::uint32_t param)
{
    Entry e;
    e.event = std::move(event);
    // The flag is needed because a QPointer is null both for a destroyed owner and for an entry
    // that never had one.
    e.guardedByObject = true;
    e.object = owner;
    return add(std::move(e), delayMs, param);
}

std::uint32_t TjepTimeOutManager::addTimeOut(std::weak_ptr<const void> owner, TjepTimeOutEvent event,
                                             std::int32_t delayMs, std::uint32_t param)
{
    Entry e;
    e.event = std::move(event);
    e.guardedByWeak = true;
    e.weak = std::move(owner);
    return add(std::move(e), delayMs, param);
}

std::uint32_t TjepTimeOutManager::addTimeOut(TjepTimeOutEvent event, std::int32_t delayMs,
                                             std::uint32_t param)
{
    Entry e;
    e.event = std::move(event);
    return add(std::move(e), delayMs, param);
}

void TjepTimeOutManager::removeTimeOut(std::uint32_t& handle)
{
    if (handle == 0)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->handle == handle) {
            list_.erase(it);
            handle = 0;
            return;
        }
    }
}

void TjepTimeOutManager::start()
{
    // A QTimer may be started only from its own thread; from elsewhere the call is queued and
    // takes effect when that thread's event loop runs.
    if (QThread::currentThread() == thread())
        timer_->start();
    else
        QMetaObject::invokeMethod(timer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void TjepTimeOutManager::stop()
{
    if (QThread::currentThread() == thread())
        timer_->stop();
    else
        QMetaObject::invokeMethod(timer_, &QTimer::stop, Qt::QueuedConnection);
}

bool TjepTimeOutManager::isActive() const
{
    return timer_->isActive();
}

int TjepTimeOutManager::pendingCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(list_.size());
}

void TjepTimeOutManager::tick()
{
    const std::uint32_t now = clock_->tickCount();
    std::uint64_t serialLimit;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Without this limit a callback that keeps registering a negative delay would be due at
        // once and the loop below would not end.
        serialLimit = nextSerial_; // entries registered from here on wait for a later tick
    }
    for (;;) {
        Entry due;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto found = list_.end();
            // Searched from the newest entry back, and afresh on each round because the callback
            // may have changed the list. Entries due in the same tick thus run newest first.
            for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
                if (it->serial >= serialLimit)
                    continue;
                // Unsigned subtraction survives the wrap of the tick counter: received at
                // 4294967290, now 10, gives 16. The comparison is strict, so a delay of 1000 fires
                // once 1001 ms have passed.
                const auto elapsed = static_cast<std::int32_t>(now - it->receivedTime);
                if (it->timeOut < elapsed) {
                    found = std::prev(it.base());
                    break;
                }
            }
            if (found == list_.end())
                return;
            // Taken out before the call, so removeTimeOut with this handle finds nothing from
            // inside the callback.
            due = std::move(*found);
            list_.erase(found);
        }
        if (due.guardedByObject && due.object.isNull())
            continue;
        if (due.guardedByWeak && due.weak.expired())
            continue;
        if (!due.event)
            continue;
        // An exception from one callback is reported here, so the remaining due entries still get
        // their turn.
        try {
            if (due.guardedByWeak) {
                // Keep the owner alive for the duration of the call.
                auto keep = due.weak.lock();
                // The last owner may let go on another thread between expired() and lock().
                if (!keep)
                    continue;
                due.event(due.handle, due.param);
            } else {
                due.event(due.handle, due.param);
            }
        } catch (const std::exception& ex) {
            silentCrashReport(QStringLiteral("TjepTimeOutManager: time-out %1 raised: %2")
                                  .arg(due.handle)
                                  .arg(QString::fromUtf8(ex.what())));
        } catch (...) {
            silentCrashReport(
                QStringLiteral("TjepTimeOutManager: time-out %1 raised an unknown error").arg(due.handle));
        }
    }
}

namespace {

std::mutex gManagerLock;
TjepTimeOutManager* gTimeOutManager = nullptr;

void destroyGlobalManager()
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    delete gTimeOutManager;
    gTimeOutManager = nullptr;
}

TjepTimeOutManager* createGlobalManagerLocked()
{
    auto* app = QCoreApplication::instance();
    const bool onAppThread = app && QThread::currentThread() == app->thread();
    auto* manager = new TjepTimeOutManager(nullptr, onAppThread);
    if (app) {
        if (!onAppThread) {
            // The move comes before start(), which then sees another thread and queues the timer
            // start to the application's event loop.
            manager->moveToThread(app->thread());
            manager->start();
        }
        qAddPostRoutine(destroyGlobalManager);
    }
    return manager;
}

} // namespace

void createAtStartup()
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (!gTimeOutManager) {
        gTimeOutManager = createGlobalManagerLocked();
    } else if (!gTimeOutManager->isActive()) {
        // Asked for before the application object existed: its timer starts now.
        gTimeOutManager->start();
        // A manager made without an application object has not registered its deletion yet.
        qAddPostRoutine(destroyGlobalManager);
    }
}

TjepTimeOutManager& TimeOutManager()
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (!gTimeOutManager)
        gTimeOutManager = createGlobalManagerLocked();
    return *gTimeOutManager;
}

} // namespace yuf

// The manager exists from the moment the application object is constructed.
static void yufCreateTimeOutManagerAtStartup()
{
    yuf::createAtStartup();
}
Q_COREAPP_STARTUP_FUNCTION(yufCreateTimeOutManagerAtStartup)
