// Whole-dataset operations: the threaded rebuild against the sequential one, its progress and
// cancel, the refusal while recording, and turning every transponder's positions.
#include "DatasetTestSupport.h"

#include "shared/progress/Progress.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cmath>
#include <numbers>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr std::int32_t cDurationMS = 60000;

// Transponder k of a dataset, a minute of 25 Hz samples circling.
TyufTransponderData* circling(TyufDataset& ds, std::int32_t k)
{
    TyufTransponderData* tp = addTransponder(ds, k, static_cast<std::uint16_t>(100 + k));
    tp->SetSpeedFrameInterval(500);
    tp->SetAccelFrameInterval(500);
    for (std::int32_t t = 0; t <= cDurationMS; t += 40) {
        const double a = t / 4000.0 + k;
        EXPECT_TRUE(tp->appendSample(t, static_cast<std::int32_t>(15000 * std::cos(a)),
                                     static_cast<std::int32_t>(10000 * std::sin(a * 1.3)), 0, 1, 0, 0, 0, 0));
    }
    return tp;
}

void fill(TyufDataset& ds, std::int32_t count)
{
    ds.SetDurationInMS(cDurationMS);
    for (std::int32_t k = 1; k <= count; ++k)
        circling(ds, k);
}

// A progress sink that counts its steps, keeps its detail lines and cancels after a number of
// steps.
class CountingProgress : public TjepProgress {
public:
    std::int32_t steps = 0;
    std::int32_t cancelAfter = -1;
    std::vector<QString> details;
    void IncrementPosition() override
    {
        TjepProgress::IncrementPosition();
        if (++steps == cancelAfter)
            SetIsCanceled(true);
    }
    void updateDetails(const QString& text) override
    {
        TjepProgress::updateDetails(text);
        details.push_back(text);
    }
};

} // namespace

TEST(DatasetRebuild, ThreadedRebuildEqualsTheSequentialOneAndReportsEveryTransponderOnTheCallingThread)
{
    TyufDataset threaded;
    TyufDataset sequential;
    fill(threaded, 8);
    fill(sequential, 8);

    std::vector<std::int32_t> reported;
    const auto self = std::this_thread::get_id();
    EXPECT_TRUE(threaded.rebuildIndexes(true, [&](TyufTransponderData* t) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        ASSERT_NE(t, nullptr);
        reported.push_back(t->TPid());
    }));
    EXPECT_TRUE(sequential.rebuildIndexes(false));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Without a database the indexes are still to be rebuilt there.
    EXPECT_TRUE(threaded.IndexesNeedsToRebuild());
    EXPECT_FALSE(threaded.RebuildRunning());

    for (std::int32_t i = 0; i < 8; ++i) {
        const TyufTransponderData* a = threaded.getTransponder(i);
        const TyufTransponderData* b = sequential.getTransponder(i);
        ASSERT_EQ(a->Sample10HzCount(), 601);
        ASSERT_EQ(b->Sample10HzCount(), 601);
        for (std::int32_t n = 0; n < 601; n += 7) {
            ASSERT_EQ(a->Sample10HzConst(n).XinMM, b->Sample10HzConst(n).XinMM) << i << " " << n;
            ASSERT_EQ(a->Sample10HzConst(n).CumDistanceInMM, b->Sample10HzConst(n).CumDistanceInMM) << i << " " << n;
        }
        EXPECT_GT(a->Sample10HzConst(600).CumDistanceInMM, 100000);
    }
}

TEST(DatasetRebuild, EmptyDatasetCompletesAtOnceAndRecordingRefuses)
{
    TyufDataset ds;
    EXPECT_TRUE(ds.rebuildIndexes(true));
    EXPECT_TRUE(ds.rebuildIndexes(false));

    fill(ds, 2);
    ds.SetRecordingFlag(true);
    EXPECT_FALSE(ds.rebuildIndexes(true));
    EXPECT_FALSE(ds.RemovePositionSpikes());
    EXPECT_EQ(ds.getTransponder(0)->LiveUpdateTimestamp(), 0);
    ds.SetRecordingFlag(false);
}

TEST(DatasetRebuild, ProgressCountsOneStepPerTransponderAndItsCancelStopsTheRun)
{
    TyufDataset ds;
    fill(ds, 6);
    for (std::int32_t i = 0; i < 6; ++i)
        ds.getTransponder(i)->SetAthleteName(QStringLiteral("Athlete %1").arg(i + 1));
    {
        CountingProgress progress;
        EXPECT_TRUE(ds.rebuildIndexesProgress(&progress, true));
        EXPECT_EQ(progress.steps, 6);
        EXPECT_FALSE(ds.IndexesNeedsToRebuild());
        // Each finished transponder names its athlete (in the order they finished).
        std::sort(progress.details.begin(), progress.details.end());
        EXPECT_EQ(progress.details, (std::vector<QString>{"Athlete 1", "Athlete 2", "Athlete 3", "Athlete 4",
                                                          "Athlete 5", "Athlete 6"}));
    }

    // One pool thread: the cancel after the first transponder reaches the others in time, and the
    // run reports itself cancelled whatever the pool had got to.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    CountingProgress progress;
    progress.cancelAfter = 1;
    EXPECT_FALSE(ds.rebuildIndexesProgress(&progress, false));
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(progress.IsCanceled());
    // The indexes are incomplete: the flag says so (it stays set after a cancelled run).
    EXPECT_TRUE(ds.IndexesNeedsToRebuild());
    EXPECT_FALSE(ds.RebuildRunning());

    // A sink cancelled before the run: nothing is rebuilt.
    TyufDataset fresh;
    fill(fresh, 3);
    CountingProgress cancelled;
    cancelled.SetIsCanceled(true);
    EXPECT_FALSE(fresh.rebuildIndexesProgress(&cancelled, true));
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(fresh.getTransponder(i)->LiveUpdateTimestamp(), 0);
}

TEST(DatasetRebuild, RotatingTheDatasetTurnsEveryTransponderByTheAngleInRadians)
{
    TyufDataset ds;
    TyufDataset twin;
    fill(ds, 2);
    fill(twin, 2);
    ds.RotatePositions(90);
    for (std::int32_t i = 0; i < 2; ++i)
        twin.getTransponder(i)->RotatePositions(std::numbers::pi / 2);
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::int32_t n : {0, 17, 1500}) {
            const RyufRawSample& a = ds.getTransponder(i)->Sample(n);
            const RyufRawSample& b = twin.getTransponder(i)->Sample(n);
            EXPECT_EQ(a.XinMM(), b.XinMM());
            EXPECT_EQ(a.YinMM(), b.YinMM());
        }
    // Sample 0 of transponder 1 lay at (15000 cos 1, 10000 sin 1.3) mm.
    EXPECT_NE(ds.getTransponder(0)->Sample(0).XinMM(), static_cast<std::int32_t>(15000 * std::cos(1.0)));
    EXPECT_EQ(ds.CacheRequests(), 0);
}

TEST(DatasetRebuild, NewLapsReplayTheTeamPursuitRacesFromScratch)
{
    TyufDataset ds;
    fill(ds, 2);
    TyufGroup* group = ds.addGroup(nullptr, gtGroup);
    group->NewMember(1);
    group->AddLap(1); // a lap of an earlier detection
    ds.rebuildIndexes(true);
    EXPECT_EQ(group->getLapCount(), 1) << "no team pursuit: the race is left alone";
    ds.Field().SetTrackTeamPursuit(true);
    ds.rebuildIndexes(true);
    EXPECT_EQ(group->getLapCount(), 0) << "no start marker: the replay adds nothing";
}
