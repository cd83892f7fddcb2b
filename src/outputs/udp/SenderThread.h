#pragma once
// The thread of a UDP sender (NMEA, PosiStageNet): created suspended, it runs one cycle, then
// waits its interval on an event that ends the wait at once when the sender is stopped. A failure
// in a cycle is logged (a repeating one once) and the next cycle follows. Log lines go to the
// owner's log function, which may be called from any thread; it is let go of before the thread is
// waited for. A final class calls Stop() first in its destructor.

#include "shared/thread/ProcessThread.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace yuf {

class TyufSenderThread {
public:
    using TyufLogFunction = std::function<void(const QString& aText)>;

    TyufSenderThread(const QString& aClassName, std::int32_t anIntervalMS, TyufLogFunction aLog);
    virtual ~TyufSenderThread();
    TyufSenderThread(const TyufSenderThread&) = delete;
    TyufSenderThread& operator=(const TyufSenderThread&) = delete;

    // Starts the thread once (not after Stop).
    void Start();
    bool Running() const { return FRunning.load(); }
    // Cycles run so far (each counted after its work).
    std::int64_t Cycles() const { return FCycles.load(); }
    const QString& ClassName() const { return FClassName; }

protected:
    // On the thread, before the first cycle and after the last one.
    virtual void Starting() {}
    virtual void Finishing() {}
    virtual void Cycle() = 0;

    // Lets go of the log function, ends the wait and waits for the thread (not from the thread).
    void Stop();
    bool Terminated() const { return FTerminated.load(); }
    void LogMessage(const QString& aText);
    // Logs the text unless it repeats the last one logged through here.
    void LogOnce(const QString& aText);

private:
    void run();

    const QString FClassName;
    const std::int32_t FIntervalMS;
    std::mutex FLogLock;
    TyufLogFunction FLog;
    QString FLastLogged;
    TyufWakeEvent FEvent;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FRunning{false};
    std::atomic<std::int64_t> FCycles{0};
    std::thread FThread;
};

} // namespace yuf
