// The runner of a session's threaded work on its own: every transponder once on the pool, their
// list indexes handed to the waiting thread, one run at a time, and a cancel from the progress sink.
#include "model/dataset/RebuildRunner.h"

#include "model/transponder/TransponderData.h"
#include "shared/progress/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using namespace yuf;

namespace {

using TOutcome = TyufRebuildRunner::TyufOutcome;

// The unique pointers own the objects and the plain pointers form the list a run takes. Growth of
// the owning vector moves the pointers but not the objects, so the list stays valid.
struct Transponders {
    Transponders()
    {
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<TyufTransponderData>(nullptr, false));
            list.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TyufTransponderData>> owned;
    std::vector<TyufTransponderData*> list;
};

} // namespace

TEST(RebuildRunner, EveryTransponderRunsOnceAndASecondRunMeanwhileIsRefused)
{
    Transponders t;
    TyufRebuildRunner runner;
    // Atomic because the work runs on pool threads. The finished list needs no lock, as its
    // callback runs on the waiting thread.
    std::atomic<int> ran{0};
    std::vector<std::int32_t> finished;
    // Starts as Done so that the Refused expected later can come from the nested call alone.
    TOutcome nested = TOutcome::Done;
    bool runningMeanwhile = false;
    const TOutcome outcome = runner.Run(
        t.list, false,
        [&](TyufTransponderData&) {
            ++ran;
            return true;
        },
        [&](std::int32_t index) {
            finished.push_back(index);
            // One attempt from the first callback is enough, since the outer run is still going on
            // then.
            if (finished.size() == 1) {
                runningMeanwhile = runner.Running();
                nested = runner.Run(t.list, false, [](TyufTransponderData&) { return true; }, {});
            }
        });
    EXPECT_EQ(outcome, TOutcome::Done);
    EXPECT_EQ(ran.load(), 3);
    // The order in which transponders finish is not fixed, so the indexes are sorted before the
    // comparison.
    std::sort(finished.begin(), finished.end());
    EXPECT_EQ(finished, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_EQ(nested, TOutcome::Refused);
    EXPECT_FALSE(runner.Running());
}

TEST(RebuildRunner, ACancelledProgressSinkCancelsTheRunBeforeAnyTransponder)
{
    Transponders t;
    TyufRebuildRunner runner;
    TjepProgress progress;
    // Cancelled before the run starts, which makes the zero count of work calls certain and not a
    // matter of timing.
    progress.SetIsCanceled(true);
    runner.SetProgress(&progress);
    std::atomic<int> ran{0};
    std::int32_t finished = 0;
    const TOutcome outcome = runner.Run(
        t.list, false,
        [&](TyufTransponderData&) {
            ++ran;
            return true;
        },
        [&](std::int32_t) { ++finished; });
    EXPECT_EQ(outcome, TOutcome::Cancelled);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(finished, 3) << "every transponder is handed back, done or not";
    // With the sink removed the same runner completes, so a cancelled run leaves no cancelled
    // state behind.
    runner.SetProgress(nullptr);
    EXPECT_EQ(runner.Run(t.list, false, [](TyufTransponderData&) { return true; }, {}), TOutcome::Done);
}
