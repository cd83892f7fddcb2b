#pragma once
// The life of one outside live feed: a worker thread that follows the recording dataset, wakes
// on a fixed period or at once when it is told to stop, and hands its log texts to the main thread.
//
// - Created on the main thread, suspended (nothing runs before Start()). Freeing it stops the
//   thread (an interval wait ends at once) and waits for it; a request in flight is cancelled.
// - The dataset's notices arrive on the main thread: the end of the recording lets the loop run
//   out at its next wake-up; the dataset's deletion returns only once the feed thread has ended,
//   after which the feed no longer refers to the dataset.
// - Log texts reach OnLogMessage on the main thread: directly when logged there, queued otherwise;
//   a text delivered when no handler is set (any more) is dropped.
// A final class calls Stop() first in its destructor, so that Execute never outlives its members.

#include "model/dataset/Dataset.h"
#include "shared/thread/ProcessThread.h"
#include "shared/types/Enums.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace yuf {

class TyufLiveFeedThread {
public:
    TyufLiveFeedThread(TyufDataset* aDataSet, const QString& aClassName);
    virtual ~TyufLiveFeedThread();
    TyufLiveFeedThread(const TyufLiveFeedThread&) = delete;
    TyufLiveFeedThread& operator=(const TyufLiveFeedThread&) = delete;

    // Also becomes the dataset's log event, so that its texts travel the same way.
    void SetOnLogMessage(TyufLogMessageEvent aHandler);
    // Starts the thread once (not after Stop).
    void Start();
    // The followed dataset; nullptr once it was deleted.
    TyufDataset* DataSet() const { return FDataset; }
    const QString& ClassName() const { return FClassName; }
    // Whether the thread runs (started and Execute not yet returned).
    bool Running() const { return FRunning.load(); }
    // Interval wake-ups handled so far (each after its work is done).
    std::int64_t WakeUps() const { return FWakeUps.load(); }

protected:
    virtual void Execute() = 0;
    // Game or game part added, changed or about to be deleted (main thread).
    virtual void GameChanged() {}

    // Tells the thread to end, wakes it and waits for it (any thread but the feed's own).
    void Stop();
    bool Terminated() const { return FTerminated.load(); }
    // Set while the feed must stop; requests in flight watch it.
    const std::atomic<bool>& TerminatedFlag() const { return FTerminated; }
    // Waits up to ms on the terminate event: true when it was set.
    bool WaitForWake(std::int32_t ms) { return FTerminateEvent.wait(ms); }
    // The loop of Execute: logs "<class>.Execute: started" and runs aStarting; then, while the loop
    // may go on and the feed is not stopped, waits the interval and, while the dataset exists and
    // records, runs aWork; at the end logs "<class>.Execute: Finished" and clears the dataset's log
    // event. Each wake-up counts once its work is done.
    void RunLoop(std::int32_t anIntervalMS, const std::function<void()>& aStarting,
                 const std::function<void()>& aWork);

    void LogMessage(const QString& aText);
    // Logs the text unless it equals the last text logged through here (a repeating failure
    // is logged once).
    void LogOnce(const QString& aText);
    // Logs ClassName + ".Execute: " + the message, once per distinct message.
    void LogExecuteFailure(const QString& aMessage) { LogOnce(FClassName + QStringLiteral(".Execute: ") + aMessage); }
    // Logs the line the first time a reply arrives with this error status (400 and above).
    void LogReplyStatus(const QString& aPrefix, long aStatus);
    // Clears the dataset's log event (when the dataset still exists).
    void ClearDatasetLog();
    // Runs the call on the main thread: now when called there, else queued (dropped when the feed
    // is freed first).
    void RunOnMainThread(std::function<void()> aCall);

    // The loop may go on: set at the start of Execute, cleared by the end of the recording, the
    // dataset's deletion and Stop.
    std::atomic<bool> FContinueWriting{false};
    // The followed dataset (read by the feed thread; changed only while it does not run).
    TyufDataset* FDataset = nullptr;

private:
    struct LogRoute;

    void run();
    void onStopRecording();
    void onDataSetDeleting();

    const QString FClassName;
    std::unique_ptr<TyufDatasetSignals> FDatasetSignalsObject;
    TyufWakeEvent FTerminateEvent;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FRunning{false};
    std::atomic<std::int64_t> FWakeUps{0};
    std::shared_ptr<LogRoute> FLog;
    // Lives on the main thread; queued texts are delivered through it.
    std::unique_ptr<QObject> FLogReceiver;
    std::mutex FLastLock;
    QString FLastException;
    std::set<long> FLoggedStatuses;
    std::thread FThread;
};

} // namespace yuf
