#pragma once
// Rebuilding the indexes of many transponders at once: one task per transponder on a thread
// pool. One rebuild writes only its own transponder and reads the shared dataset, field and
// analysis definitions, so the tasks need no lock between them.

#include <cstdint>
#include <vector>

class QThreadPool;

namespace yuf {

class TyufTransponderData;

// Runs rebuildIndexes(aCanAccessDatabase) of every transponder as a task on the pool (the global
// pool when none is given) and waits until all are done. Call it from a thread outside the pool.
// Returns the number of rebuilds that did not run to the end (refused while recording, or ended
// by an error, which is logged).
std::int32_t rebuildIndexesInParallel(const std::vector<TyufTransponderData*>& transponders,
                                      bool aCanAccessDatabase, QThreadPool* pool = nullptr);

} // namespace yuf
