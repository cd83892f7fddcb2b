// The runner of a session's threaded rebuilds and spike removals: the tasks, the waiting thread's
// steps, cancel and progress.
#include "model/dataset/RebuildRunner.h"

#include "model/transponder/RebuildTasks.h"
#include "model/transponder/TransponderData.h"
#include "shared/log/Logger.h"
#include "shared/progress/Progress.h"

#include <chrono>
#include <mutex>

namespace yuf {

namespace {

// The waiting thread looks at the tasks, the finished transponders and the progress sink's cancel
// this often.
constexpr std::chrono::milliseconds cWaitStep{100};

} // namespace

bool TyufRebuildRunner::Running() const
{
    std::lock_guard lock(FLock);
    return FTasks != nullptr;
}

// Without a run this does nothing, and the request is not remembered for the next one. FTasks
// points to a local of Run, which clears it under the same lock, so the tasks still exist during
// this call.
void TyufRebuildRunner::Cancel()
{
    std::lock_guard lock(FLock);
    if (FTasks) {
        FCancelled = true;
        FTasks->Cancel();
    }
}

TyufRebuildRunner::TyufOutcome TyufRebuildRunner::Run(const std::vector<TyufTransponderData*>& aTransponders,
                                                      bool aRebuild,
                                                      const std::function<bool(TyufTransponderData&)>& anOperation,
                                                      const std::function<void(std::int32_t)>& aFinished)
{
    TyufTransponderTasks tasks;
    {
        std::lock_guard lock(FLock);
        if (FTasks) {
            Logger().error(QStringLiteral("A rebuild of the indexes is already running"));
            return TyufOutcome::Refused;
        }
        FTasks = &tasks;
        // Each run starts with a fresh flag, unless the progress sink is already cancelled. The
        // tasks are then cancelled directly, since Cancel would take FLock a second time.
        FCancelled = FProgress && FProgress->IsCanceled();
        if (FCancelled)
            tasks.Cancel();
    }
    if (aRebuild)
        tasks.StartRebuilds(aTransponders, false);
    else
        tasks.StartEach(aTransponders, anOperation);

    std::vector<std::int32_t> finished;
    for (bool ended = false; !ended;) {
        // The indexes delivered with the last wait are still reported below, before the loop ends.
        // aFinished runs on the thread that called Run.
        ended = tasks.Wait(cWaitStep, &finished);
        // Cancelling does not leave the loop: Run keeps waiting until the tasks have ended.
        if (FProgress && FProgress->IsCanceled())
            Cancel();
        for (std::int32_t index : finished)
            if (aFinished)
                aFinished(index);
        finished.clear();
    }
    bool cancelled = false;
    {
        std::lock_guard lock(FLock);
        FTasks = nullptr;
        cancelled = FCancelled;
    }
    // A cancel that arrives before FTasks is cleared gives Cancelled, even if all the work was
    // already finished.
    return cancelled ? TyufOutcome::Cancelled : TyufOutcome::Done;
}

void TyufRebuildRunner::OnFinished(TyufTransponderData* aTransponder)
{
    if (!FProgress)
        return;
    FProgress->IncrementPosition();
    FProgress->updateDetails(aTransponder ? aTransponder->GetAthleteName() : QString());
}

} // namespace yuf
