#pragma once
// Work on many transponders at once: one task per transponder on a thread pool (a rebuild splits
// further into its segments). One transponder's work writes only that transponder and reads the
// shared dataset, field and analysis definitions, so the tasks need no lock between them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

namespace yuf {

class TyufTransponderData;

// One run of work over a list of transponders, started once. The starting thread (or any other)
// waits for it in steps and learns which transponders finished since the last step, so it can
// report progress between the steps; any thread may cancel it.
class TyufTransponderTasks {
public:
    // The tasks run on the pool (the global pool when none is given).
    explicit TyufTransponderTasks(QThreadPool* aPool = nullptr);
    // Cancels nothing, but waits until every task has ended.
    ~TyufTransponderTasks();
    TyufTransponderTasks(const TyufTransponderTasks&) = delete;
    TyufTransponderTasks& operator=(const TyufTransponderTasks&) = delete;

    // rebuildIndexes(aCanAccessDatabase) of every transponder, in phases: the beginning under the
    // live update lock, the segments as tasks of their own (the lock shared), the end under the
    // lock. A cancelled rebuild that had begun keeps the slots it computed in time order: its
    // index ends there (the live index bound), its laps stay cleared, and it counts as not done.
    void StartRebuilds(const std::vector<TyufTransponderData*>& aTransponders, bool aCanAccessDatabase);
    // anOperation on every transponder, one task each; false from it counts as not done.
    void StartEach(const std::vector<TyufTransponderData*>& aTransponders,
                   std::function<bool(TyufTransponderData&)> anOperation);

    // Tasks not yet begun do nothing; running rebuilds stop within a few hundred slots. Any thread.
    void Cancel();
    bool Canceled() const { return FCancel.load(std::memory_order_relaxed); }
    // The flag the running work polls.
    const std::atomic<bool>& CancelFlag() const { return FCancel; }

    // Waits until every transponder's work has ended or the time has passed; appends the list
    // positions (in aTransponders) of the transponders that ended since the last call. True when
    // all have ended.
    bool Wait(std::chrono::milliseconds aTimeout, std::vector<std::int32_t>* aFinished = nullptr);
    // Transponders whose work did not run to its end (refused while recording, failed with an
    // error, which is logged and reported, or cancelled).
    std::int32_t NotDone() const { return FNotDone.load(); }

private:
    struct Job;
    friend struct Job;
    // One job per transponder: its rebuild, or anOperation when there is one.
    void start(const std::vector<TyufTransponderData*>& aTransponders, bool aCanAccessDatabase,
               std::function<bool(TyufTransponderData&)> anOperation);
    void started(std::size_t aCount);
    // A transponder's work ended (exactly once per transponder).
    void finished(std::int32_t anIndex, bool aDone);

    QThreadPool* FPool = nullptr;
    std::atomic<bool> FCancel{false};
    std::atomic<std::int32_t> FNotDone{0};
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FStarted = false;
    std::size_t FRunning = 0;
    std::vector<std::int32_t> FFinished;
    std::vector<std::unique_ptr<Job>> FJobs;
};

// Runs rebuildIndexes(aCanAccessDatabase) of every transponder on the pool (the global pool when
// none is given) and waits until all are done. Call it from a thread outside the pool. Returns the
// number of rebuilds that did not run to the end (refused while recording, or ended by an error,
// which is logged).
std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool = nullptr);

} // namespace yuf
