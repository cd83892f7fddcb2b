/*
 * Runs a feed's Execute on its own thread and ties that thread's life to the dataset and to the
 * main thread. Start launches run, which calls Execute; a feed's Execute can use RunLoop for its
 * periodic work. The two atomic flags FContinueWriting and FTerminated end the loop, and
 * FTerminateEvent cuts its wait short. Log texts pass through a shared LogRoute, queued to a
 * receiver object on the main thread when they arise elsewhere. Stop must have joined the thread
 * before the dataset pointer or the members of a derived class go away.
 */
#include "outputs/feeds/FeedThread.h"

#include "shared/thread/PoolTask.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <exception>

namespace yuf {

namespace {

// False when there is no application object, whatever the calling thread.
bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// Where log texts go: the handler, shared with the texts on their way.
struct TyufLiveFeedThread::LogRoute {
    std::mutex lock;
    TyufLogMessageEvent handler;

    void deliver(const QString& text)
    {
        TyufLogMessageEvent h;
        {
            std::lock_guard<std::mutex> g(lock);
            // Copied under the lock and called after it is released, so that a handler may itself
            // set the log handler without a deadlock on this non-recursive mutex.
            h = handler;
        }
        if (h)
            h(text);
    }
};

TyufLiveFeedThread::TyufLiveFeedThread(TyufDataset* aDataSet, const QString& aClassName)
    : FDataset(aDataSet), FClassName(aClassName), FLog(std::make_shared<LogRoute>()),
      FLogReceiver(std::make_unique<QObject>())
{
    // A queued call runs on the thread its receiver belongs to, so a receiver created on another
    // thread has to move.
    if (auto* app = QCoreApplication::instance(); app && !onMainThread())
        FLogReceiver->moveToThread(app->thread());
    FDatasetSignalsObject = std::make_unique<TyufDatasetSignals>(aDataSet);
    FDatasetSignalsObject->SetOnStopRecording([this](TNotifyObject*) { onStopRecording(); });
    FDatasetSignalsObject->SetOnDeleting([this](TNotifyObject*) { onDataSetDeleting(); });
    // The call is virtual, but it cannot reach a derived class while this constructor runs; a feed
    // that needs the initial games reads them itself.
    FDatasetSignalsObject->SetOnGameChanged([this](TNotifyObject*) { GameChanged(); });
}

TyufLiveFeedThread::~TyufLiveFeedThread()
{
    {
        std::lock_guard<std::mutex> g(FLog->lock);
        // Cleared before Stop, so that texts logged while the thread winds down no longer reach
        // the owner's handler.
        FLog->handler = nullptr;
    }
    Stop();
    FDatasetSignalsObject.reset();
    // Texts still queued are dropped with their receiver.
    FLogReceiver.reset();
}

void TyufLiveFeedThread::SetOnLogMessage(TyufLogMessageEvent aHandler)
{
    {
        std::lock_guard<std::mutex> g(FLog->lock);
        FLog->handler = aHandler;
    }
    if (FDataset)
        FDataset->SetOnLogMessage(std::move(aHandler));
}

void TyufLiveFeedThread::Start()
{
    // A thread that has finished but was not joined is still joinable, so a second Start does
    // nothing even after Execute has returned.
    if (FThread.joinable() || FTerminated.load())
        return;
    // Set before the thread exists, so Running() is already true when Start returns.
    FRunning.store(true);
    FThread = std::thread([this] { run(); });
}

void TyufLiveFeedThread::Stop()
{
    FContinueWriting.store(false);
    FTerminated.store(true);
    // Set after both flags, so that the woken loop finds them changed.
    FTerminateEvent.set();
    // A thread cannot join itself, so a call from the feed's own thread only asks for the end.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TyufLiveFeedThread::run()
{
    // An exception that left the thread function would terminate the whole process.
    try {
        Execute();
    } catch (const std::exception& e) {
        LogExecuteFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        LogExecuteFailure(QStringLiteral("unknown failure"));
    }
    FRunning.store(false);
}

void TyufLiveFeedThread::RunLoop(std::int32_t anIntervalMS, const std::function<void()>& aStarting,
                                 const std::function<void()>& aWork)
{
    LogMessage(FClassName + QStringLiteral(".Execute: started"));
    if (aStarting)
        aStarting();
    while (FContinueWriting.load() && !Terminated()) {
        // On a set event the loop condition decides again whether to go on; work is done only
        // after a full interval has passed.
        if (WaitForWake(anIntervalMS))
            continue;
        if (Terminated())
            break;
        // The end of the recording is also noticed here, without the notice. This wake-up then
        // does no work but is still counted, and the loop ends at its next test.
        if (!FDataset || !FDataset->Recording())
            FContinueWriting.store(false);
        if (FContinueWriting.load())
            aWork();
        FWakeUps.fetch_add(1);
    }
    LogMessage(FClassName + QStringLiteral(".Execute: Finished"));
    ClearDatasetLog();
}

void TyufLiveFeedThread::LogMessage(const QString& aText)
{
    if (onMainThread()) {
        FLog->deliver(aText);
        return;
    }
    // The queued call holds its own reference to the route and does not touch the feed.
    std::shared_ptr<LogRoute> route = FLog;
    postQueuedCall(FLogReceiver.get(), [route, aText] { route->deliver(aText); });
}

void TyufLiveFeedThread::LogOnce(const QString& aText)
{
    {
        std::lock_guard<std::mutex> g(FLastLock);
        // Only the last text is compared: A, A, B, A is logged as A, B, A.
        if (aText == FLastException)
            return;
        FLastException = aText;
    }
    LogMessage(aText);
}

void TyufLiveFeedThread::LogReplyStatus(const QString& aPrefix, long aStatus)
{
    if (aStatus < 400)
        return;
    {
        std::lock_guard<std::mutex> g(FLastLock);
        // The set is keyed by the status alone, whatever the prefix: a second 503 is not logged, a
        // first 500 after it is.
        if (!FLoggedStatuses.insert(aStatus).second)
            return;
    }
    LogMessage(aPrefix + QStringLiteral("HTTP status ") + QString::number(aStatus));
}

void TyufLiveFeedThread::ClearDatasetLog()
{
    if (FDataset)
        FDataset->SetOnLogMessage(nullptr);
}

void TyufLiveFeedThread::RunOnMainThread(std::function<void()> aCall)
{
    if (onMainThread() || !QCoreApplication::instance())
        aCall();
    else
        postQueuedCall(FLogReceiver.get(), std::move(aCall));
}

void TyufLiveFeedThread::onStopRecording()
{
    FContinueWriting.store(false);
    ClearDatasetLog();
}

void TyufLiveFeedThread::onDataSetDeleting()
{
    // The dataset is freed right after this notice: the thread ends before the feed lets go of it.
    Stop();
    // Has to come before the pointer is cleared, because ClearDatasetLog does nothing without a
    // dataset.
    ClearDatasetLog();
    FDataset = nullptr;
}

} // namespace yuf
