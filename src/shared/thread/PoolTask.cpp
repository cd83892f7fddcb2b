#include "shared/thread/PoolTask.h"

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <mutex>

namespace yuf {

namespace {

// Constant-initialised, so no write to it is ever unordered with a worker's lock.
std::mutex gHandOver;

class HandedOverTask final : public QRunnable {
public:
    explicit HandedOverTask(std::function<void()> task) : task_(std::move(task)) { setAutoDelete(true); }

    void run() override
    {
        {
            std::lock_guard<std::mutex> guard(gHandOver);
        }
        task_();
    }

private:
    std::function<void()> task_;
};

} // namespace

void startPoolTask(QThreadPool* pool, std::function<void()> task)
{
    auto* runnable = new HandedOverTask(std::move(task));
    {
        std::lock_guard<std::mutex> guard(gHandOver);
    }
    (pool ? pool : QThreadPool::globalInstance())->start(runnable);
}

void postQueuedCall(QObject* receiver, std::function<void()> call)
{
    // Held while the call is made, taken again where it runs: everything the poster built is
    // ordered before the receiving thread runs and frees it.
    std::lock_guard<std::mutex> guard(gHandOver);
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            {
                std::lock_guard<std::mutex> received(gHandOver);
            }
            call();
        },
        Qt::QueuedConnection);
}

} // namespace yuf
