#pragma once
// Tasks on a QThreadPool whose hand-over a thread checker can follow.
//
// QThreadPool passes a task to its worker through locks inside libQt6Core, which is not built with
// ThreadSanitizer: everything the task captured then looks unsynchronised to a checked build when
// the worker reads it, and so does the worker freeing it. startPoolTask adds a hand-over of its
// own: the submitter passes one process-wide mutex after the task is built and before the pool
// sees it, the worker passes the same mutex before it touches the task. That costs two uncontended
// locks per task and lets a checked build of the whole program run without suppressing the pool,
// so it still reports every real race between the tasks.

#include <functional>

class QObject;
class QThreadPool;

namespace yuf {

// Runs `task` on `pool` (the global pool when null). The task must not let an exception escape.
void startPoolTask(QThreadPool* pool, std::function<void()> task);

// Queues `call` to the thread of `receiver` (dropped when the receiver is gone first), from any
// thread: a pool task's way back with its result. It passes the same hand-over, so the checker
// sees that what the call carries was made before it runs and is freed there.
void postQueuedCall(QObject* receiver, std::function<void()> call);

} // namespace yuf
