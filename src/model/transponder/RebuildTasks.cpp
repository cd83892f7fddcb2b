/*
 * Runs work on many transponders at once on a thread pool and lets the caller wait for it, poll it
 * or cancel it. A rebuild goes through three phases per transponder: one task plans it, parallel
 * tasks compute segments of slots, and the segment that finishes last completes it. A plain
 * operation is a single task. Both paths end by reporting to the run, whose lock guards the
 * running count and the finished indexes that Wait reads. A run is started once.
 */
#include "model/transponder/RebuildTasks.h"

#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"
#include "shared/thread/CrashReport.h"
#include "shared/thread/PoolTask.h"
#include "shared/thread/RankedMutex.h"

#include <exception>
#include <shared_mutex>
#include <stdexcept>

namespace yuf {

// One transponder's work on the pool. A rebuild: the beginning, then its segments (each a task of
// its own), then the end, started by the segment that finishes last.
struct TyufTransponderTasks::Job {
    TyufTransponderTasks* run = nullptr;
    std::int32_t index = 0;
    TyufTransponderData* tp = nullptr;
    bool canAccessDatabase = false;
    // Empty for an index rebuild; this alone decides which path the job takes.
    std::function<bool(TyufTransponderData&)> operation;
    TyufTransponderData::RyufRebuildPlan plan;
    // Per segment: the first slot it did not compute.
    std::vector<std::int32_t> segmentEnds;
    std::atomic<std::size_t> segmentsLeft{0};
    std::atomic<bool> failed{false};

    bool canceled() const { return run->Canceled(); }

    // Logs and reports the first failure of the transponder's work.
    void fail(const char* what)
    {
        // Segments can fail at the same time; the exchange lets only the first one report.
        if (failed.exchange(true))
            return;
        QString text = QStringLiteral("Transponder %1: %2 failed").arg(tp->TPid()).arg(operation ? "the operation" : "rebuilding the indexes");
        if (what)
            text += QStringLiteral(": ") + QString::fromUtf8(what);
        Logger().error(text);
        silentCrashReport(text);
    }

    // Keeps exceptions from leaving the pool task, so the caller's code after it still runs and
    // the job gets finished.
    template <typename F>
    void guarded(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail(nullptr);
        }
    }

    // Every job ends here exactly once, whatever ended it, or the waiting thread would wait forever.
    void finish(bool done)
    {
        if (!operation)
            tp->SetRebuildingIndexes(false);
        // Must stay the last step: once the final job is counted, the waiting thread may destroy
        // the run, and this job with it.
        run->finished(index, done && !failed);
    }

    // Cancelling is checked only before the operation starts. No lock is held around the operation
    // here.
    void each()
    {
        bool done = false;
        if (!canceled())
            guarded([&] { done = operation(*tp); });
        finish(done);
    }

    void begin()
    {
        if (canceled()) { // the transponder keeps what it had
            finish(false);
            return;
        }
        bool refused = false;
        guarded([&] {
            // Exclusive while planning, then released, so that the segments can take the same lock
            // shared.
            std::lock_guard<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
            tp->SetRebuildingIndexes(true);
            plan = tp->beginRebuild(canAccessDatabase);
            refused = plan.Refused;
        });
        // A plan with nothing to run counts as done; a refused or failed one does not.
        if (failed || refused || !plan.Run) {
            finish(!refused);
            return;
        }
        segmentEnds.assign(plan.Segments.size(), 0);
        // Set before any segment starts, or a quick one could reach zero while others are still to
        // be started.
        segmentsLeft = plan.Segments.size();
        for (std::size_t k = 0; k < plan.Segments.size(); ++k)
            startPoolTask(run->FPool, [this, k] { segment(k); });
    }

    void segment(std::size_t k)
    {
        // A segment skipped after a failure or cancel thus counts as stopped at its first slot.
        // Each segment writes only its own element, so no lock is needed for it.
        segmentEnds[k] = plan.Segments[k].first;
        if (!failed && !canceled())
            guarded([&] {
                std::shared_lock<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
                segmentEnds[k] = tp->rebuildSegment(plan, k, &run->CancelFlag());
            });
        // The last segment to finish ends the rebuild (the count orders the segments' writes
        // before the end's reads).
        if (segmentsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
            end();
    }

    void end()
    {
        // The slots computed in time order: up to the first segment that stopped early.
        std::int32_t completed = plan.SlotCount;
        // Segment bounds are inclusive, so a complete segment returns an end past its second
        // bound. With segments 0-99, 100-199 and 200-299, ends of 100, 150 and 300 give completed
        // = 150: the third segment's slots don't count, because a gap precedes them.
        for (std::size_t k = 0; k < plan.Segments.size(); ++k)
            if (segmentEnds[k] <= plan.Segments[k].second) {
                completed = segmentEnds[k];
                break;
            }
        // A canceled rebuild is still ended, with the slots completed so far; a failed one is not.
        if (!failed)
            guarded([&] {
                std::lock_guard<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
                tp->endRebuild(plan, completed);
            });
        finish(completed >= plan.SlotCount);
    }
};

TyufTransponderTasks::TyufTransponderTasks(QThreadPool* aPool) : FPool(aPool) {}

TyufTransponderTasks::~TyufTransponderTasks()
{
    // The tasks hold raw pointers to the jobs and to this run, so neither may go before the last
    // task has ended.
    Wait(std::chrono::milliseconds::max());
}

void TyufTransponderTasks::started(std::size_t aCount)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FStarted)
        throw std::logic_error("TyufTransponderTasks: a run is started once");
    FStarted = true;
    FRunning = aCount;
}

void TyufTransponderTasks::finished(std::int32_t anIndex, bool aDone)
{
    // Counted before FRunning drops, so the total is complete once Wait has seen every job end.
    if (!aDone)
        ++FNotDone;
    std::lock_guard<std::mutex> lock(FLock);
    FFinished.push_back(anIndex);
    --FRunning;
    FChanged.notify_all();
}

void TyufTransponderTasks::start(const std::vector<TyufTransponderData*>& aTransponders, bool aCanAccessDatabase,
                                 std::function<bool(TyufTransponderData&)> anOperation)
{
    std::vector<Job*> jobs;
    // Null entries are skipped, but the index stays the position in the caller's list: for {a,
    // null, b} the jobs get 0 and 2.
    for (std::size_t i = 0; i < aTransponders.size(); ++i)
        if (TyufTransponderData* tp = aTransponders[i]) {
            auto job = std::make_unique<Job>();
            job->run = this;
            job->index = static_cast<std::int32_t>(i);
            job->tp = tp;
            job->canAccessDatabase = aCanAccessDatabase;
            job->operation = anOperation;
            jobs.push_back(job.get());
            FJobs.push_back(std::move(job));
        }
    // The count must be set before the first task starts, since a task may finish at once and
    // decrement it.
    started(jobs.size());
    for (Job* job : jobs)
        startPoolTask(FPool, [job] {
            if (job->operation)
                job->each();
            else
                job->begin();
        });
}

void TyufTransponderTasks::StartRebuilds(const std::vector<TyufTransponderData*>& aTransponders,
                                         bool aCanAccessDatabase)
{
    start(aTransponders, aCanAccessDatabase, {});
}

void TyufTransponderTasks::StartEach(const std::vector<TyufTransponderData*>& aTransponders,
                                     std::function<bool(TyufTransponderData&)> anOperation)
{
    // An empty operation would otherwise be run as an index rebuild.
    if (!anOperation)
        throw std::invalid_argument("TyufTransponderTasks::StartEach: no operation");
    start(aTransponders, false, std::move(anOperation));
}

void TyufTransponderTasks::Cancel()
{
    FCancel.store(true, std::memory_order_relaxed);
}

// Returns true once all jobs have ended. With a finite timeout and a list to fill, it also returns
// as soon as some job has finished; without a limit it waits for all. Each finished index is
// handed out once, and is dropped if no list is given.
bool TyufTransponderTasks::Wait(std::chrono::milliseconds aTimeout, std::vector<std::int32_t>* aFinished)
{
    TyufLockRanks::WaitingFor("transponder tasks on the pool");
    std::unique_lock<std::mutex> lock(FLock);
    const auto allEnded = [this] { return FRunning == 0; };
    // Waited for separately, because adding the maximum duration to the current time would
    // overflow.
    if (aTimeout == std::chrono::milliseconds::max())
        FChanged.wait(lock, allEnded);
    else
        FChanged.wait_for(lock, aTimeout, [&] { return allEnded() || (aFinished && !FFinished.empty()); });
    if (aFinished)
        aFinished->insert(aFinished->end(), FFinished.begin(), FFinished.end());
    FFinished.clear();
    return FRunning == 0;
}

// Blocks until all rebuilds end and returns how many transponders were refused or failed; 0 means
// all are done.
std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool)
{
    TyufTransponderTasks run(pool);
    run.StartRebuilds(transponders, aCanAccessDatabase);
    run.Wait(std::chrono::milliseconds::max());
    return run.NotDone();
}

} // namespace yuf
