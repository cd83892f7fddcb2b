// Rebuilding a transponder's indexes: the slot table of the rebuild, the simple path's running
// distance, and the index a live recording built compared slot by slot with the rebuilt one.

#include "model/field/Field.h"
#include "model/transponder/RebuildTasks.h"
#include "model/transponder/TransponderData.h"
#include "shared/db/Database.h"
#include "shared/log/Logger.h"

#include "live/LiveTestSupport.h"
#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace yuf {
namespace {

using test::FakeDataset;

// Samples go into a transponder, the dataset's duration is brought up to the last of them, a
// rebuild runs, and the slots are read back. This fixture does so for the simple path with small
// hand-made sample sets whose slots can be worked out on paper. The ParallelRebuild tests run the
// same rebuild for several transponders at once and check failures, refusal and cancelling.
// LiveVersusRebuild first lets the live update fill the index, copies it, and then compares the
// copy with what the rebuild writes over it.
class SimpleRebuild : public testing::Test {
protected:
    void SetUp() override
    {
        ds.field = &field;
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(4);
        tp->SetSpeedFrameInterval(500);
        tp->SetAccelFrameInterval(500);
    }

    // Raises the duration along with the samples but does not lower it. The assertion inside ends
    // just this helper, not the calling test.
    void add(std::int32_t t, std::int32_t x, std::int32_t y)
    {
        ASSERT_TRUE(tp->appendSample(t, x, y, 0, 1, 0, 0, 0, 0));
        ds.duration = std::max(ds.duration.load(), t);
    }

    TyufField field; // measurement box (-55, 37) .. (55, -37) m
    FakeDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
};

TEST_F(SimpleRebuild, SlotLinksCountsAndTheLiveTimeStamp)
{
    add(50, 1000, 1000);
    add(450, 1200, 1000);
    add(12345, 5000, 1000);
    ASSERT_TRUE(tp->rebuildIndexes(false));
    // 12345 / 100 + 1 = 124 slots, and 12345 / 1000 + 1 = 13 entries in the tables that hold one
    // value per second. The live time stamp is expected at 12400 ms, where slot 123 ends.
    EXPECT_EQ(tp->Sample10HzCount(), 124);
    EXPECT_EQ(tp->MIPDist1HzCapacity(), 13);
    EXPECT_EQ(tp->LiveUpdateTimestamp(), 12400);
    EXPECT_EQ(tp->BinIndexes().SpeedAbs.SamplesCount(), 13);
    // A slot links to the sample that falls within its own 100 ms, and -1 stands for none: the
    // sample at 50 ms belongs to slot 0 and the one at 450 ms to slot 4.
    const std::int32_t links[] = {0, -1, -1, -1, 1, -1};
    for (std::int32_t n = 0; n < 6; ++n)
        EXPECT_EQ(tp->Sample10HzConst(n).LastSampleIndex, links[n]) << n;
    EXPECT_EQ(tp->Sample10HzConst(123).LastSampleIndex, 2);
    EXPECT_FALSE(tp->RebuildingIndexes());
}

TEST_F(SimpleRebuild, ManualDataIsKeptAndNoSamplesGiveAnEmptyIndex)
{
    add(0, 1000, 1000);
    add(2000, 1000, 1000);
    tp->setDataSource(dscManualData);
    // A value that no computation from these two resting samples would give. If it is still there
    // afterwards, the rebuild did not write the slot.
    tp->Sample10Hz(3).CumDistanceInMM = 777;
    const std::int32_t before = tp->Sample10HzCount();
    // Leaving manual data alone counts as success: the result is true although nothing is
    // recomputed.
    EXPECT_TRUE(tp->rebuildIndexes(false));
    EXPECT_EQ(tp->Sample10HzCount(), before);
    EXPECT_EQ(tp->Sample10HzConst(3).CumDistanceInMM, 777);

    TyufTransponderData empty(&ds, false);
    // Ten slots exist before the rebuild, so the zero counts below show that the old index is
    // dropped and not merely that none was built.
    empty.growSampleIdx10HzTo(10);
    EXPECT_TRUE(empty.rebuildIndexes(false));
    EXPECT_EQ(empty.Sample10HzCount(), 0);
    EXPECT_EQ(empty.MIPDist1HzCapacity(), 0);
    EXPECT_EQ(empty.BinIndexes().HeartbeatAbs.SamplesCount(), 0);
}

TEST_F(SimpleRebuild, OnFieldNeedsBothEndsInTheBoxAndARecentSample)
{
    // Inside the box up to 2000 ms, a 6 s gap, then outside the box (x = 60 m) from 8000 ms.
    for (std::int32_t t = 0; t <= 2000; t += 100)
        add(t, 10000, 5000);
    // Still inside the box, so slot 80 begins on the field and only its end at 8100 ms lies
    // outside.
    add(8000, 10000, 5000);
    for (std::int32_t t = 8100; t <= 9000; t += 100)
        add(t, 60000, 5000);
    // Holds the last sample's position for a while instead of drawing a line across the gap, which
    // would supply in-box positions between 2000 and 8000 ms.
    tp->SetPositionAlgorithm(posLastKnown);
    ASSERT_TRUE(tp->rebuildIndexes(false));
    EXPECT_TRUE(tp->Sample10HzConst(10).Onfield());
    // Slot 19 ends at 2000 ms, exactly on the last sample before the gap, and so still has both
    // ends in the box.
    EXPECT_TRUE(tp->Sample10HzConst(19).Onfield());
    // 6 s after the sample at 2000 ms (the last-known position, 2 s window, is missing anyway).
    EXPECT_FALSE(tp->Sample10HzConst(69).Onfield());
    // Slot 80 ends outside the box.
    EXPECT_FALSE(tp->Sample10HzConst(80).Onfield());
    EXPECT_EQ(tp->Sample10HzConst(10).XinMM, 10000);
    EXPECT_EQ(tp->Sample10HzConst(10).YinMM, 5000);
    // At 5000 ms the last sample is 3 s old, beyond the 2 s window, and the slot carries the
    // marker for a missing position.
    EXPECT_EQ(tp->Sample10HzConst(50).XinMM, cNoPositionInMM);
}

TEST_F(SimpleRebuild, SteadyFiveMetresPerSecondAddHalfAMetrePerSlotAndJumpsAddNothing)
{
    // 5 m/s along X at 25 Hz for 16 s; a 2 m jump at 8 s.
    for (std::int32_t t = 0; t <= 16000; t += 40)
        add(t, -40000 + t * 5 + (t >= 8000 ? 2000 : 0), 1000);
    ASSERT_TRUE(tp->rebuildIndexes(false));
    ASSERT_EQ(tp->Sample10HzCount(), 161);
    EXPECT_EQ(tp->Sample10HzConst(0).CumDistanceInMM, 0);
    // (The last slot ends on the last sample, where interpolation has no later sample.)
    for (std::int32_t n = 1; n < 160; ++n) {
        // A slot holds five steps of 20 ms at 100 mm each, 500 mm in all. Slot 80 covers 7900 to
        // 8000 ms and loses its last two steps, which leaves 300.
        const std::int32_t added = tp->Sample10HzConst(n).CumDistanceInMM - tp->Sample10HzConst(n - 1).CumDistanceInMM;
        // The jump lies between the samples at 7960 and 8000 ms: both 20 ms steps there (1.1 m
        // each, 55 m/s) add nothing.
        EXPECT_EQ(added, n == 80 ? 300 : 500) << n;
    }
    // Speeds from the figures: 5 m/s in the middle of the run.
    EXPECT_NEAR(tp->Sample10HzConst(50).FSpeedMMS, 5000, 1);
}

TEST_F(SimpleRebuild, RefusedWhileTheSessionIsRecorded)
{
    add(0, 1000, 1000);
    add(1000, 2000, 1000);
    ds.recording = true;
    // Stands for an index the live update is still writing. The refused rebuild must neither
    // overwrite it nor leave the transponder marked as rebuilding.
    tp->Sample10Hz(5).CumDistanceInMM = 55;
    EXPECT_FALSE(tp->rebuildIndexes(false));
    EXPECT_EQ(tp->Sample10HzConst(5).CumDistanceInMM, 55);
    EXPECT_FALSE(tp->RebuildingIndexes());
    ds.recording = false;
    // The refusal leaves nothing behind: the same transponder rebuilds as soon as the recording
    // has ended.
    EXPECT_TRUE(tp->rebuildIndexes(false));
}

// A dataset whose factory may be called from several rebuilds at once, as the session's must.
// Scripted failure: for the transponder `throwsANumber` it raises something that is no
// std::exception.
class ThreadSafeDataset : public FakeDataset {
public:
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& tp, IyufdbAnalyzeDef* def,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        // Rebuilds on several threads ask for their calculations at the same time. The guard also
        // covers the base class's factory and is released when either of them throws.
        std::lock_guard<std::mutex> lock(factoryLock);
        if (tp.GetTPid() == throwsANumber)
            throw 42;
        return FakeDataset::createCalculation(tp, def, cancel, reading);
    }
    std::mutex factoryLock;
    std::int32_t throwsANumber = -1; // none
};

// 10 s of samples of transponder k, circling.
std::unique_ptr<TyufTransponderData> circling(FakeDataset& ds, std::int32_t k)
{
    // k is both the id and the phase of the path, so transponders differ. The caller sets the
    // dataset's duration to the 10000 ms used here; 10000 / 100 + 1 = 101 slots.
    auto tp = std::make_unique<TyufTransponderData>(&ds, false);
    tp->SetTPid(k);
    tp->SetSpeedFrameInterval(500);
    tp->SetAccelFrameInterval(500);
    for (std::int32_t t = 0; t <= 10000; t += 40) {
        const double a = t / 4000.0 + k;
        EXPECT_TRUE(tp->appendSample(t, static_cast<std::int32_t>(15000 * std::cos(a)),
                                     static_cast<std::int32_t>(10000 * std::sin(a)), 0, 1, 0, 0, 0, 0));
    }
    return tp;
}

TEST(ParallelRebuild, RebuildsThatRaiseAreCountedAndLoggedAndTheOthersFinish)
{
    TyufField field;
    ThreadSafeDataset ds;
    ds.field = &field;
    ds.duration = 10000;
    std::vector<std::unique_ptr<TyufTransponderData>> owned;
    std::vector<TyufTransponderData*> tps;
    for (std::int32_t k = 1; k <= 6; ++k) {
        owned.push_back(circling(ds, k));
        tps.push_back(owned.back().get());
    }
    // Two kinds of failure: 2 and 5 raise an exception that carries a message, 4 raises a bare
    // number. Transponders 1, 3 and 6 are left to succeed.
    ds.failingCalculations = {2, 5};
    ds.throwsANumber = 4;

    // Log lines can arrive from several pool threads at once, so the list has a lock of its own.
    std::mutex logLock;
    std::vector<QString> errors;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory category, const QString& line) {
        std::lock_guard<std::mutex> lock(logLock);
        if (category == lcErr)
            errors.push_back(line);
    });
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    const std::int32_t notDone = rebuildIndexesInParallel(tps, false, &pool);
    // The callback refers to locals of this test, so it is taken out of the shared logger before
    // they go out of scope, and before the list is read without the lock.
    Logger().SetOnLog(nullptr);

    EXPECT_EQ(notDone, 3);
    // The threads finish in no fixed order. Sorting by the text after "Transponder " ignores
    // whatever precedes it in the line; comparing as text works because the ids have one digit.
    std::sort(errors.begin(), errors.end(), [](const QString& a, const QString& b) {
        return a.section(QStringLiteral("Transponder "), 1) < b.section(QStringLiteral("Transponder "), 1);
    });
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Transponder 2: rebuilding the indexes failed: analysis definition unreadable")))
        << errors[0].toStdString();
    // The line ends without a cause, since a thrown number has no message to pass on. The entry
    // still names the transponder.
    EXPECT_TRUE(errors[1].endsWith(QStringLiteral("Transponder 4: rebuilding the indexes failed"))) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].endsWith(QStringLiteral("Transponder 5: rebuilding the indexes failed: analysis definition unreadable")))
        << errors[2].toStdString();
    for (TyufTransponderData* tp : tps) {
        SCOPED_TRACE(tp->TPid());
        // The mark must be cleared on the failure paths too, not just after a completed rebuild.
        EXPECT_FALSE(tp->RebuildingIndexes());
        if (tp->TPid() != 2 && tp->TPid() != 4 && tp->TPid() != 5) {
            EXPECT_EQ(tp->Sample10HzCount(), 101);
        }
    }

    // Once the cause is gone the same transponders rebuild.
    ds.failingCalculations.clear();
    ds.throwsANumber = -1;
    // Uses the same objects and the same pool again, so a lock or mark left over from the failed
    // run would show here.
    EXPECT_EQ(rebuildIndexesInParallel(tps, false, &pool), 0);
    for (TyufTransponderData* tp : tps)
        EXPECT_EQ(tp->Sample10HzCount(), 101) << tp->TPid();
}

TEST(ParallelRebuild, TasksOnThePoolGiveTheIndexesOfRebuildsOneByOne)
{
    TyufField field;
    ThreadSafeDataset ds;
    ds.field = &field;
    std::vector<std::unique_ptr<TyufTransponderData>> owned;
    std::vector<TyufTransponderData*> parallel;
    std::vector<std::unique_ptr<TyufTransponderData>> sequential;
    for (std::int32_t k = 0; k < 12; ++k) {
        // One copy goes to the pool and one is rebuilt alone on this thread. Both read the same
        // dataset, so a difference can come only from running in parallel.
        for (auto* list : {&owned, &sequential}) {
            auto tp = std::make_unique<TyufTransponderData>(&ds, false);
            tp->SetTPid(k + 1);
            tp->SetSpeedFrameInterval(500);
            tp->SetAccelFrameInterval(500);
            tp->SetAthleteWeight(70);
            for (std::int32_t t = 0; t <= 30000; t += 40) {
                const double a = t / 4000.0 + k;
                ASSERT_TRUE(tp->appendSample(t, static_cast<std::int32_t>(15000 * std::cos(a)),
                                             static_cast<std::int32_t>(10000 * std::sin(a * 1.3)), 0, 1, 0, 0, 0, 0));
            }
            list->push_back(std::move(tp));
        }
        parallel.push_back(owned.back().get());
    }
    // Set before the first rebuild starts, and not changed while the worker threads are running.
    ds.duration = 30000;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    EXPECT_EQ(rebuildIndexesInParallel(parallel, false, &pool), 0);
    for (auto& tp : sequential)
        ASSERT_TRUE(tp->rebuildIndexes(false));
    // Used twice, after the pool run and after the thread run. A fatal assertion inside leaves
    // just the lambda.
    const auto compare = [&] {
    for (std::size_t k = 0; k < parallel.size(); ++k) {
        ASSERT_EQ(parallel[k]->Sample10HzCount(), 301);
        for (std::int32_t n = 0; n < 301; ++n) {
            const RyufSampleIdx10Hz& a = parallel[k]->Sample10HzConst(n);
            const RyufSampleIdx10Hz& b = sequential[k]->Sample10HzConst(n);
            ASSERT_EQ(a.XinMM, b.XinMM) << k << " " << n;
            ASSERT_EQ(a.CumDistanceInMM, b.CumDistanceInMM) << k << " " << n;
            ASSERT_EQ(a.CumEnergyConsumption, b.CumEnergyConsumption) << k << " " << n;
            ASSERT_EQ(a.FSpeedMMS, b.FSpeedMMS) << k << " " << n;
            ASSERT_EQ(a.Onfield(), b.Onfield()) << k << " " << n;
        }
        // Equality alone would also hold for two tables full of zeros. These lower bounds make
        // sure that distance and energy were really summed over the 30 s.
        EXPECT_GT(parallel[k]->Sample10HzConst(300).CumDistanceInMM, 50000);
        EXPECT_GT(parallel[k]->Sample10HzConst(300).CumEnergyConsumption, 0);
    }
    };
    compare();
    // The same on plain threads, one per transponder (all of their hand-overs visible to a
    // thread checker, which cannot see inside the Qt pool).
    std::vector<std::thread> threads;
    for (TyufTransponderData* tp : parallel)
        threads.emplace_back([tp] { EXPECT_TRUE(tp->rebuildIndexes(false)); });
    // Joining first makes the threads' writes visible here and keeps compare() from reading slots
    // that are still being filled.
    for (std::thread& t : threads)
        t.join();
    compare();
    // While the session is recorded every rebuild is refused.
    ds.recording = true;
    // Refused transponders count as not done, hence all 12.
    EXPECT_EQ(rebuildIndexesInParallel(parallel, false, &pool), 12);
}

TEST(ParallelRebuild, ACancelledRunKeepsTheSlotsComputedInTimeOrderAndCountsEveryTransponder)
{
    TyufField field;
    ThreadSafeDataset ds;
    ds.field = &field;
    ds.duration = 10000;
    // A segment stopped by the flag ends at the next check; the index ends with the slots before.
    std::unique_ptr<TyufTransponderData> tp = circling(ds, 1);
    // Split by hand into segments of 40 slots, so that the returned ends can be looked at one by
    // one.
    const TyufTransponderData::RyufRebuildPlan plan = tp->beginRebuild(false, 40);
    ASSERT_TRUE(plan.Run);
    ASSERT_EQ(plan.SlotCount, 101);
    // Set before the first segment, so where a segment stops depends on the check positions and
    // not on timing.
    const std::atomic<bool> cancel{true};
    // Begins as if the whole table were done and is lowered by any segment that stops early.
    std::int32_t completed = plan.SlotCount;
    for (std::size_t k = 0; k < plan.Segments.size(); ++k) {
        const std::int32_t end = tp->rebuildSegment(plan, k, &cancel);
        // `second` is the segment's last slot, and the result is the first slot not computed. A
        // segment that ran through returns a value beyond `second`; one that stopped returns a
        // slot within it.
        if (end <= plan.Segments[k].second) {
            // The smallest stop wins, since slots behind an earlier hole cannot continue the
            // running totals. What remains is an unbroken stretch from slot 0.
            completed = std::min(completed, end);
            EXPECT_EQ(end % TyufTransponderData::cCancelCheckSlots, 0);
        }
    }
    // Slots 0 to 99 are complete and slot 100 is not, even though the flag was set from the
    // beginning: a segment without a check position in it runs to its end.
    EXPECT_EQ(completed, 100);
    // Closes the rebuild at the 100 slots that were completed. The time stamp then stands at 9900
    // ms, the start of slot 99, and no laps are derived.
    tp->endRebuild(plan, completed);
    EXPECT_EQ(tp->LiveUpdateTimestamp(), 9900);
    EXPECT_EQ(tp->getLapCount(), 0);

    // Cancelled before the pool begins them: nothing is rebuilt, every transponder is not done.
    std::vector<std::unique_ptr<TyufTransponderData>> owned;
    std::vector<TyufTransponderData*> tps;
    for (std::int32_t k = 1; k <= 5; ++k) {
        owned.push_back(circling(ds, k));
        tps.push_back(owned.back().get());
    }
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    TyufTransponderTasks run(&pool);
    // Cancelled before anything is handed over, so no task can slip through and the result does
    // not depend on how fast the pool is.
    run.Cancel();
    run.StartRebuilds(tps, false);
    std::vector<std::int32_t> finished;
    // Wait returns false when the 100 ms pass with work still open. The finished indexes are
    // collected in the same list over the calls, so it is not emptied between them.
    while (!run.Wait(std::chrono::milliseconds(100), &finished)) {
    }
    std::sort(finished.begin(), finished.end());
    // Positions in tps, not transponder ids: the ids run from 1 to 5, the positions from 0 to 4.
    // Cancelled transponders are reported as finished too, and NotDone() tells that they were not
    // rebuilt.
    EXPECT_EQ(finished, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(run.NotDone(), 5);
    for (TyufTransponderData* t : tps) {
        // A time stamp of 0 shows that the cancelled tasks left the index as it was.
        EXPECT_EQ(t->LiveUpdateTimestamp(), 0) << t->TPid();
        EXPECT_FALSE(t->RebuildingIndexes());
    }
}

// ---- live index versus rebuilt index ------------------------------------------------------------

class NoAnalyzeDefinitions final : public IyufdbAnalyzeDefinitions {
public:
    void OpenSpikeSettings() override {}
    IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t) override { return nullptr; }
};

// Three zones in every zone list, so that the bin indexes take the calculation's bins.
class ThreeZoneDefinition final : public IyufdbAnalyzeDef {
public:
    TyufdbAnalyzeDef* GetAnalyzeDefObject() override { return nullptr; }
    std::int32_t SpeedZonesAbsoluteCount() const override { return 3; }
    std::int32_t SpeedZonesRelativeCount() const override { return 3; }
    std::int32_t HeartbeatZonesAbsoluteCount() const override { return 3; }
    std::int32_t HeartbeatZonesRelativeCount() const override { return 3; }
    std::int32_t AccelZonesAbsoluteCount() const override { return 3; }
    std::int32_t AccelZonesRelativeCount() const override { return 3; }
    std::int32_t DecelZonesAbsoluteCount() const override { return 3; }
    std::int32_t DecelZonesRelativeCount() const override { return 3; }
    std::int32_t PowerZonesAbsoluteCount() const override { return 3; }
    double FMaxValidSpeed() const override { return 12; }
    double FMaxValidAccel() const override { return 10; }
    std::int32_t SprintCategoriesCount() const override { return 0; }
    std::int32_t AccelerationCategoriesCount() const override { return 0; }
    std::int32_t DecelerationCategoriesCount() const override { return 0; }
};

// The live test calculation on a dataset with a database (so the rebuild replays the
// calculation); every step also checks that its caller holds the live update's lock.
class ReplayDataset : public test::LiveDataset {
public:
    // Withheld together with the definitions below when the flag is off, which leads the rebuild
    // onto the simple path.
    TyufDatabase* GetDatabase() override { return withCalculationPath ? &database : nullptr; }
    IyufdbAnalyzeDef* AnalyzeDef() override { return &zones; }
    IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() override { return withCalculationPath ? &definitions : nullptr; }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& tp, IyufdbAnalyzeDef* def,
                                                       TyufCheckIsCanceled cancel, bool reading) override
    {
        // Goes past LiveDataset straight to FakeDataset, whose calculation does not take the hook
        // below.
        if (!withTestCalculation)
            return FakeDataset::createCalculation(tp, def, cancel, reading);
        auto calc = LiveDataset::createCalculation(tp, def, cancel, reading);
        // The cast is unchecked: it holds only as long as LiveDataset's factory returns a
        // LiveTestCalculation.
        auto* c = static_cast<test::LiveTestCalculation*>(calc.get());
        c->withMIP = true;
        TyufTransponderData* owner = tp.GetTransponderObject();
        // The hook keeps plain pointers to this dataset and to the transponder, so both must
        // outlive the calculation.
        c->hook = [this, owner](std::int32_t, test::LiveStepValues& v) {
            // The values depend on nothing but distance and speed, so live update and replay must
            // agree wherever those agree. Different divisors expose swapped fields: at 240000 mm
            // they give 80000, 12, 120000, 2 and 240.
            v.hidMM = v.distanceMM / 3;
            v.energyKcal = v.distanceMM / 20000;
            v.hmlMM = v.distanceMM / 2;
            v.speedIndex = v.distanceMM / 100000;
            v.mip[2] = v.distanceMM / 1000;
            v.acceleration = v.speed / 10;
            // Getting the lock means that nobody held it, so the step ran without the protection
            // it needs. It is given back at once and counted, and the test looks at the count
            // after the rebuild.
            if (owner->LiveUpdateSection().try_lock()) {
                owner->LiveUpdateSection().unlock();
                ++unguardedSteps;
            }
        };
        return calc;
    }

    bool withCalculationPath = true;
    bool withTestCalculation = true;
    int unguardedSteps = 0;
    TyufDatabase database{nullptr, QStringLiteral("rebuild test")};
    NoAnalyzeDefinitions definitions;
    ThreeZoneDefinition zones;
};

class LiveVersusRebuild : public testing::Test {
protected:
    void SetUp() override
    {
        ds.field = &field;
        // The same number is the first argument of liveSample in recordLive. The two have to be
        // changed together, or the dataset has no entry for the antenna of the samples.
        ds.antennaIndex[0x2201] = 1;
    }

    // 25 Hz live samples for `seconds` of a runner circling at 4 m/s, recorded on this thread
    // while the live update runs every 100 ms of session time; the recording then stops.
    void recordLive(TyufTransponderData& tp, std::int32_t seconds)
    {
        // Switched on before the transponder is prepared and off after the last sample, because
        // rebuilds are refused while it is set.
        ds.recording = true;
        tp.InitLiveNewTransponder();
        double distance = 0;
        for (std::int32_t t = 0; t <= seconds * 1000; t += 40) {
            const double a = t / 5000.0; // 20 m radius, 4 m/s
            const auto x = static_cast<std::int32_t>(std::lround(20000 * std::cos(a)));
            const auto y = static_cast<std::int32_t>(std::lround(5000 + 20000 * std::sin(a)));
            // The sample brings its own running distance, 160 mm more every 40 ms, which matches
            // the 4 m/s of the positions and of SpeedMMS.
            RyufJEPSample s = test::liveSample(0x2201, x, y, static_cast<std::int32_t>(distance));
            s.SpeedMMS = 4000;
            tp.recordJEPSample(t, s);
            // Moved on after the sample is stored and before the update, so the live update finds
            // a session that reaches exactly to the newest sample.
            ds.duration = t;
            distance += 160;
            // With t in steps of 40 this holds at 0, 200, 400 ms and so on, so an update usually
            // has two further slots of session time to deal with.
            if (t % 100 == 0)
                tp.updateLiveIndex();
        }
        ds.recording = false;
    }

    TyufField field;
    ReplayDataset ds;
};

TEST_F(LiveVersusRebuild, ReplayedCalculationRebuildsTheLiveIndexSlotBySlot)
{
    TyufTransponderData tp(&ds, false);
    tp.SetTPid(7);
    tp.SetSpeedFrameInterval(500);
    recordLive(tp, 60);
    // The live update may stay a little behind the last sample at 60000 ms. The comparison ends at
    // its last slot, and the check below allows a lag of up to 20 slots, or 2 s.
    const std::int32_t liveEnd = tp.LiveUpdateTimestamp() / 100; // last slot the live update computed
    ASSERT_GE(liveEnd, 580);
    // Real copies of the slots, per-second distances and bins, since the rebuild writes into the
    // same tables and references would compare the result with itself.
    std::vector<RyufSampleIdx10Hz> live;
    for (std::int32_t n = 0; n <= liveEnd; ++n)
        live.push_back(tp.Sample10HzConst(n));
    std::vector<std::int32_t> liveMIP;
    // Ten slots make a second, so a last live slot of 590 gives the entries 0 to 59. Index 2 is
    // the one the hook fills.
    for (std::int32_t s = 0; s <= liveEnd / 10; ++s)
        liveMIP.push_back(tp.MIPDist1Hz(s, 2));
    std::vector<TyufBinZonesSample> liveBins(static_cast<std::size_t>(liveEnd / 10 + 1));
    for (std::int32_t s = 0; s <= liveEnd / 10; ++s)
        ASSERT_TRUE(tp.BinIndexes().SpeedAbs.GetSample(s * 1000, liveBins[static_cast<std::size_t>(s)]));

    ASSERT_TRUE(tp.rebuildIndexes(true));
    // 60000 / 100 + 1. The rebuilt table covers the whole session and may be longer than the part
    // the live update reached.
    ASSERT_EQ(tp.Sample10HzCount(), 601);
    // Covers the steps of both the live recording and the replay, as both use the hooked
    // calculation.
    EXPECT_EQ(ds.unguardedSteps, 0);
    // Starts at slot 1; slot 0 is left out of the comparison.
    for (std::int32_t n = 1; n <= liveEnd; ++n) {
        SCOPED_TRACE(n);
        const RyufSampleIdx10Hz& a = live[static_cast<std::size_t>(n)];
        const RyufSampleIdx10Hz& b = tp.Sample10HzConst(n);
        EXPECT_EQ(b.LastSampleIndex, a.LastSampleIndex);
        EXPECT_EQ(b.XinMM, a.XinMM);
        EXPECT_EQ(b.YinMM, a.YinMM);
        EXPECT_EQ(b.ZinMM, a.ZinMM);
        EXPECT_EQ(b.CumDistanceInMM, a.CumDistanceInMM);
        EXPECT_EQ(b.CumHIDInMM, a.CumHIDInMM);
        EXPECT_EQ(b.CumEnergyConsumption, a.CumEnergyConsumption);
        EXPECT_EQ(b.CumSpeedIndex, a.CumSpeedIndex);
        EXPECT_EQ(b.CumHMLDinMM, a.CumHMLDinMM);
        EXPECT_EQ(b.FFatigueTemporary, a.FFatigueTemporary);
        EXPECT_EQ(b.FFatigueChroncal, a.FFatigueChroncal);
        EXPECT_EQ(b.FSpeedMMS, a.FSpeedMMS);
        EXPECT_EQ(b.FAcceleration, a.FAcceleration);
        EXPECT_EQ(b.FHeartbeat, a.FHeartbeat);
        EXPECT_TRUE(b.Onfield());
        // Stops at the first slot that differs. The cumulative fields would carry the difference
        // on and repeat the failure for hundreds of slots.
        if (::testing::Test::HasFailure())
            break;
    }
    // Guards against two equal but empty tables: at 4 m/s the 58 s that are at least covered come
    // to about 232 m.
    EXPECT_GT(tp.Sample10HzConst(liveEnd).CumDistanceInMM, 200000);
    for (std::int32_t s = 1; s <= liveEnd / 10; ++s) {
        EXPECT_EQ(tp.MIPDist1Hz(s, 2), liveMIP[static_cast<std::size_t>(s)]) << s;
        TyufBinZonesSample rebuilt;
        ASSERT_TRUE(tp.BinIndexes().SpeedAbs.GetSample(s * 1000, rebuilt));
        EXPECT_EQ(rebuilt, liveBins[static_cast<std::size_t>(s)]) << s;
        ASSERT_EQ(rebuilt.Zones.size(), 3u);
        // The zone's time is cumulative, so from the first second on it must be above zero.
        EXPECT_GT(rebuilt.Zones[0].CumTimeInMS, 0) << s;
    }
}

TEST_F(LiveVersusRebuild, SimplePathWithTheNullCalculationKeepsTheLiveSampleLinks)
{
    ds.withCalculationPath = false;
    ds.withTestCalculation = false; // the null calculation, as a dataset without analysis
    TyufTransponderData tp(&ds, false);
    tp.SetTPid(8);
    tp.SetSpeedFrameInterval(500);
    tp.SetAccelFrameInterval(500);
    recordLive(tp, 30);
    // 30 s give a last slot of 300. The links are copied here because the rebuild overwrites them.
    const std::int32_t last = tp.getLastSampleTime() / 100;
    std::vector<std::int32_t> links;
    for (std::int32_t n = 0; n <= last; ++n)
        links.push_back(tp.Sample10HzConst(n).LastSampleIndex);

    ASSERT_TRUE(tp.rebuildIndexes(false));
    ASSERT_EQ(tp.Sample10HzCount(), last + 1);
    for (std::int32_t n = 0; n <= last; ++n) {
        SCOPED_TRACE(n);
        const RyufSampleIdx10Hz& slot = tp.Sample10HzConst(n);
        EXPECT_EQ(slot.LastSampleIndex, links[static_cast<std::size_t>(n)]);
        // Asked again after the rebuild and rounded to whole millimetres, this must be what the
        // slot stores, which ties the table to the transponder's own figure.
        const RyufCalculatedPosition p = tp.calcPosition(n * 100);
        EXPECT_EQ(slot.XinMM, std::nearbyint(p.XinM * 1000));
        EXPECT_EQ(slot.YinMM, std::nearbyint(p.YinM * 1000));
        // Slot 0 has no predecessor to subtract, and the last slot ends on the last sample, where
        // interpolation has no later one to work with.
        if (n >= 1 && n < last) {
            // 4 m/s: 400 mm per slot along the circle (chords of 80 mm steps).
            const std::int32_t added = slot.CumDistanceInMM - tp.Sample10HzConst(n - 1).CumDistanceInMM;
            // Five steps of about 80 mm, each rounded to a whole millimetre and taken between
            // positions that come from rounded samples. The sum may therefore miss 400 by a
            // little, and 2 mm are allowed.
            EXPECT_NEAR(added, 400, 2);
        }
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
} // namespace yuf
