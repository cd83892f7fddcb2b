/*
 * Runs a derived sender's steps on one thread: Starting, then Cycle with a wait after each, then
 * Finishing. Each step is guarded, so an exception becomes a log line and the loop goes on. Stop
 * drops the log function, sets the flag before the event so the woken loop sees it, and then
 * joins.
 */
#include "outputs/udp/SenderThread.h"

#include <exception>

namespace yuf {

TyufSenderThread::TyufSenderThread(const QString& aClassName, std::int32_t anIntervalMS, TyufLogFunction aLog)
    : FClassName(aClassName), FIntervalMS(anIntervalMS), FLog(std::move(aLog))
{
}

TyufSenderThread::~TyufSenderThread()
{
    Stop();
}

void TyufSenderThread::Start()
{
    if (FThread.joinable() || FTerminated.load())
        return;
    FRunning.store(true);
    FThread = std::thread([this] { run(); });
}

void TyufSenderThread::Stop()
{
    {
        std::lock_guard<std::mutex> g(FLogLock);
        FLog = nullptr;
    }
    FTerminated.store(true);
    FEvent.set();
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TyufSenderThread::run()
{
    auto guarded = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            LogOnce(FClassName + QStringLiteral(".Execute: Error: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            LogOnce(FClassName + QStringLiteral(".Execute: Error: unknown failure"));
        }
    };
    guarded([this] { Starting(); });
    while (!FTerminated.load()) {
        guarded([this] { Cycle(); });
        FCycles.fetch_add(1);
        FEvent.wait(FIntervalMS);
    }
    guarded([this] { Finishing(); });
    FRunning.store(false);
}

void TyufSenderThread::LogMessage(const QString& aText)
{
    // Held while the owner's function runs: once Stop has let go of it, it is never called again.
    std::lock_guard<std::mutex> g(FLogLock);
    if (FLog)
        FLog(aText);
}

void TyufSenderThread::LogOnce(const QString& aText)
{
    {
        // This block ends before LogMessage, which takes the same non-recursive lock. Just the
        // previous text is compared, so failures alternating A, B, A give three lines.
        std::lock_guard<std::mutex> g(FLogLock);
        if (aText == FLastLogged)
            return;
        FLastLogged = aText;
    }
    LogMessage(aText);
}

} // namespace yuf
