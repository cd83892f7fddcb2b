#pragma once
// A worker thread that calls one method of its owner again and again, waiting a fixed interval
// between two calls, optionally running the method on the main thread (the worker then waits for
// it). Its log lines reach the owner on the main thread.
//
//   fUpdater = std::make_unique<TyufProcessThread>([this] { updateLiveData(); }, 10, "TyufRecorder.Razuvirar");
//   fUpdater->SetOnLogMessage([this](const QString& s) { log(s); });
//   fUpdater->SetSynchronized(false);
//   fUpdater->Start();
//   ...
//   fUpdater.reset();   // stops the loop and waits for it

#include <functional>

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace yuf {

// A manual-reset wake-up event.
class TyufWakeEvent {
public:
    void set();
    void reset();
    // Waits at most `ms` for the event; true when it is (or was already) set, false on time-out.
    bool wait(std::int32_t ms);

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool signalled_ = false;
};

class TyufProcessThread : public QObject {
    Q_OBJECT
public:
    using ProcessEvent = std::function<void()>;

    // Created "suspended": nothing runs until Start(). Not paused, synchronised (the method runs
    // on the main thread), current wait = creation interval = intervalMs.
    TyufProcessThread(ProcessEvent process, std::int32_t intervalMs, const QString& name,
                      QObject* parent = nullptr);
    // Stops the loop, wakes it and waits for it to end (pending main-thread calls are abandoned).
    ~TyufProcessThread() override;

    void Start();
    // Paused: the method still runs, at ten times the creation interval. Continue: back to it.
    void DoPause();
    void DoContinue();
    bool Paused() const { return paused_.load(); }
    // Ends the current wait at once, so the method runs again now.
    void UpdateNow();
    // Clears OnLogMessage, ends the loop and wakes it (does not wait; the destructor waits).
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits until the loop has ended (no-op when never started). Not from the main thread while
    // the method is synchronised and the loop still runs.
    void WaitFor();
    bool Running() const { return running_.load(); }
    // Whether the loop waits for a synchronised run of the method that it handed to the main thread.
    bool WaitsForMainThread() const { return waitsForMain_.load(); }

    std::int32_t UpdateInterval() const { return updateInterval_.load(); }
    // Changes only the current wait (DoPause/DoContinue set it again).
    void SetUpdateInterval(std::int32_t ms) { updateInterval_.store(ms); }
    std::int32_t InternalInterval() const { return internalInterval_; }
    bool Synchronized() const { return synchronized_.load(); }
    void SetSynchronized(bool value) { synchronized_.store(value); }
    // Deadline pacing: runs begin on a fixed grid of the interval (monotonic clock) instead of
    // one interval after the previous run ended, so the method's own run time does not stretch
    // the period. A run that overruns its slot is followed at once by the next, and the grid
    // starts afresh from there (missed slots are not made up in a burst).
    bool DeadlinePacing() const { return deadlinePacing_.load(); }
    void SetDeadlinePacing(bool value) { deadlinePacing_.store(value); }
    void SetName(const QString& name);
    QString Name() const;
    // Same type as TyufLogMessageEvent.
    void SetOnLogMessage(std::function<void(const QString&)> handler);
    void SetOnProcess(ProcessEvent process);

protected:
    // The wait between two runs: true when woken by the event, false on time-out. Tests override
    // it to see the waits the loop asks for without sleeping; a class that overrides it must call
    // Terminate() and WaitFor() in its own destructor (the loop calls it until it ends).
    virtual bool waitForWake(std::int32_t ms);

private:
    struct SyncCall;
    void execute();
    void runProcessOnce();
    // The wait after a run: the interval, or with deadline pacing the time left to the next slot.
    std::int32_t nextWait(std::chrono::steady_clock::time_point& deadline);
    void LogMessage(const QString& text);
    void deliverLog(const QString& text);

    TyufWakeEvent event_;
    std::atomic<bool> continueFetching_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> waitsForMain_{false};
    std::atomic<std::int32_t> updateInterval_;
    const std::int32_t internalInterval_;
    std::atomic<bool> synchronized_{true};
    std::atomic<bool> deadlinePacing_{false};

    mutable std::mutex lock_; // guards the handlers, the name and the pending main-thread call
    QString name_;
    ProcessEvent onProcess_;
    std::function<void(const QString&)> onLogMessage_;
    std::shared_ptr<SyncCall> pendingSync_;

    std::thread thread_;
};

} // namespace yuf
