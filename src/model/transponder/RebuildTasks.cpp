#include "model/transponder/RebuildTasks.h"

#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"
#include "shared/thread/PoolTask.h"

#include <atomic>
#include <exception>
#include <latch>

namespace yuf {

std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool)
{
    std::atomic<std::int32_t> notDone{0};
    std::latch done(static_cast<std::ptrdiff_t>(transponders.size()));
    for (TyufTransponderData* tp : transponders) {
        startPoolTask(pool, [tp, aCanAccessDatabase, &notDone, &done] {
            // Every task counts down, whatever ends it, or the caller would wait forever.
            try {
                if (tp && !tp->rebuildIndexes(aCanAccessDatabase))
                    ++notDone;
            } catch (const std::exception& e) {
                ++notDone;
                Logger().error(QStringLiteral("Transponder %1: rebuilding the indexes failed: %2")
                                   .arg(tp->TPid())
                                   .arg(QString::fromUtf8(e.what())));
            } catch (...) {
                ++notDone;
                Logger().error(QStringLiteral("Transponder %1: rebuilding the indexes failed").arg(tp->TPid()));
            }
            done.count_down();
        });
    }
    done.wait();
    return notDone.load();
}

} // namespace yuf
