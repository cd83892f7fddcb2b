#include "model/transponder/RebuildTasks.h"

#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"
#include "shared/thread/PoolTask.h"

#include <atomic>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace yuf {

namespace {

// One transponder's rebuild on the pool: the beginning, then its segments (each a task of its
// own), then the end, started by the segment that finishes last.
struct Job {
    TyufTransponderData* tp = nullptr;
    bool canAccessDatabase = false;
    QThreadPool* pool = nullptr;
    std::atomic<std::int32_t>* notDone = nullptr;
    std::latch* done = nullptr;
    TyufTransponderData::RyufRebuildPlan plan;
    std::atomic<std::size_t> segmentsLeft{0};
    std::atomic<bool> failed{false};

    // Logs the first failure of the rebuild.
    void fail(const char* what)
    {
        if (failed.exchange(true))
            return;
        if (what)
            Logger().error(QStringLiteral("Transponder %1: rebuilding the indexes failed: %2")
                               .arg(tp->TPid())
                               .arg(QString::fromUtf8(what)));
        else
            Logger().error(QStringLiteral("Transponder %1: rebuilding the indexes failed").arg(tp->TPid()));
    }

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

    // Every job ends here exactly once, whatever ended it, or the caller would wait forever.
    void finish(bool counted)
    {
        tp->SetRebuildingIndexes(false);
        if (counted)
            ++*notDone;
        done->count_down();
    }

    void begin()
    {
        bool refused = false;
        guarded([&] {
            std::lock_guard<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
            tp->SetRebuildingIndexes(true);
            plan = tp->beginRebuild(canAccessDatabase);
            refused = plan.Refused;
        });
        if (failed || refused || !plan.Run) {
            finish(failed || refused);
            return;
        }
        segmentsLeft = plan.Segments.size();
        for (std::size_t k = 0; k < plan.Segments.size(); ++k)
            startPoolTask(pool, [this, k] { segment(k); });
    }

    void segment(std::size_t k)
    {
        if (!failed)
            guarded([&] {
                std::shared_lock<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
                tp->rebuildSegment(plan, k);
            });
        if (segmentsLeft.fetch_sub(1) == 1)
            end();
    }

    void end()
    {
        if (!failed)
            guarded([&] {
                std::lock_guard<TyufRankedSharedMutex> lock(tp->LiveUpdateSection());
                tp->endRebuild(plan);
            });
        finish(failed);
    }
};

} // namespace

std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool)
{
    std::atomic<std::int32_t> notDone{0};
    std::vector<std::unique_ptr<Job>> jobs;
    for (TyufTransponderData* tp : transponders)
        if (tp) {
            jobs.push_back(std::make_unique<Job>());
            Job& job = *jobs.back();
            job.tp = tp;
            job.canAccessDatabase = aCanAccessDatabase;
            job.pool = pool;
            job.notDone = &notDone;
        }
    std::latch done(static_cast<std::ptrdiff_t>(jobs.size()));
    for (auto& job : jobs) {
        job->done = &done;
        startPoolTask(pool, [j = job.get()] { j->begin(); });
    }
    done.wait();
    return notDone.load();
}

} // namespace yuf
