#pragma once
// The runner of a session's whole-dataset work on the thread pool: a threaded index rebuild or
// spike removal runs one task per transponder (RebuildTasks.h) while the calling thread waits in
// steps, hands on the transponders finished since the last step, and passes a cancel on, from the
// progress sink or from any thread. One run at a time.
//
// Threads: Run on the main thread; Cancel and Running from any thread, under the lock of this
// component (a leaf: nothing is taken under it).

#include "model/core/LockRanks.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace yuf {

class IjepProgress;
class TyufTransponderData;
class TyufTransponderTasks;

class TyufRebuildRunner {
public:
    enum class TyufOutcome { Done, Cancelled, Refused };

    TyufRebuildRunner() = default;
    TyufRebuildRunner(const TyufRebuildRunner&) = delete;
    TyufRebuildRunner& operator=(const TyufRebuildRunner&) = delete;

    // The rebuild of each transponder (aRebuild) or the operation on each, as pool tasks without
    // database access; this thread waits in steps of 100 ms and calls aFinished with the list index
    // of each transponder done since the last step. A cancel of the progress sink (when one is set)
    // cancels the run. Refused, with a log line, while another run goes on.
    TyufOutcome Run(const std::vector<TyufTransponderData*>& aTransponders, bool aRebuild,
                    const std::function<bool(TyufTransponderData&)>& anOperation,
                    const std::function<void(std::int32_t)>& aFinished);
    // Cancels the running run (any thread): transponders not begun are left as they are, running
    // ones stop within a few hundred slots.
    void Cancel();
    bool Running() const;

    // The progress sink of a rebuild with progress (nullptr: none); one step per transponder done.
    IjepProgress* Progress() const { return FProgress; }
    void SetProgress(IjepProgress* aProgress) { FProgress = aProgress; }
    // The progress advances by one step and shows the transponder's athlete name as its detail line
    // (nothing without a progress sink).
    void OnFinished(TyufTransponderData* aTransponder);

private:
    mutable TyufRankedMutex FLock{TyufLockRank::RebuildRunner};
    TyufTransponderTasks* FTasks = nullptr;
    bool FCancelled = false;
    IjepProgress* FProgress = nullptr;
};

} // namespace yuf
