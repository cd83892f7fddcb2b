#include "model/transponder/RebuildTasks.h"

#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"

#include <QThreadPool>

#include <atomic>
#include <exception>
#include <latch>

namespace yuf {

std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool)
{
    if (!pool)
        pool = QThreadPool::globalInstance();
    std::atomic<std::int32_t> notDone{0};
    std::latch done(static_cast<std::ptrdiff_t>(transponders.size()));
    for (TyufTransponderData* tp : transponders) {
        pool->start([tp, aCanAccessDatabase, &notDone, &done] {
            try {
                if (tp && !tp->rebuildIndexes(aCanAccessDatabase))
                    ++notDone;
            } catch (const std::exception& e) {
                ++notDone;
                Logger().error(QStringLiteral("Transponder %1: rebuilding the indexes failed: %2")
                                   .arg(tp->TPid())
                                   .arg(QString::fromUtf8(e.what())));
            }
            done.count_down();
        });
    }
    done.wait();
    return notDone.load();
}

} // namespace yuf
