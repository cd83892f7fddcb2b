// Session time of live samples and the null calculation.

#include "model/seams/DatasetStatistics.h"
#include "model/seams/NullCalculation.h"
#include "model/seams/SessionTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace yuf {
namespace {

// Checks three small parts on their own: turning sample ticks into session time, the calculation
// that computes nothing, and the counters of the dataset. Tick values go in unsigned and come out
// as signed 64-bit milliseconds, tried on both sides of the wrap and against the storable limit.
// The statistics are read only after the writing threads have joined, since a read-out adds up one
// slot per thread. Those tests build on the counts of their earlier steps, so the order of calls
// matters.
TEST(SessionTime, MillisecondsSinceTheFirstSampleAcrossTheWrap)
{
    struct Case {
        const char* what;
        std::uint32_t timestamp01ms, firstMS;
        std::int64_t want;
    };
    // The sample stamp counts tenths of a millisecond, the first sample whole ones: 60009 / 10 is
    // 6000, less 5000 gives 1000. After the wrap, stamp 100 is tick 10, and 730 ms lay between
    // 429496000 and the wrap at 429496730, hence 740.
    const Case cases[] = {
        {"at the first sample", 50000, 5000, 0},
        {"one second later", 60000, 5000, 1000},
        {"tenths below a millisecond drop", 60009, 5000, 1000},
        {"wrapped once", 100, 429496000, 730 + 10},
        {"just before the wrap", 4294967295u, 429496000, 729},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionTimeFromTimestamp(c.timestamp01ms, c.firstMS), c.want) << c.what;
    EXPECT_EQ(SessionTimeFromTickMS(5000, 5000), 0);
    // A tick one below the first reads as almost a full wrap later, not as -1.
    EXPECT_EQ(SessionTimeFromTickMS(4999, 5000), static_cast<std::int64_t>(cTickWrapInMS) - 1);
}

TEST(SessionTime, StoredSamplesHoldSevenHoursTwentySevenMinutes)
{
    // 28 bits of tenths: 268435455 / 10 truncates to 26843545 ms.
    EXPECT_EQ(cMaxSessionTimeInMS, ((1 << 28) - 1) / 10);
    EXPECT_TRUE(IsStorableSessionTime(0));
    EXPECT_TRUE(IsStorableSessionTime(cMaxSessionTimeInMS));
    EXPECT_FALSE(IsStorableSessionTime(cMaxSessionTimeInMS + 1));
    EXPECT_FALSE(IsStorableSessionTime(-1));
    // 7 h 27 min 23.5 s after the first sample is past the limit.
    EXPECT_FALSE(IsStorableSessionTime(SessionTimeFromTickMS(1000 + 26843546, 1000)));
}

TEST(NullCalculation, ComputesNothing)
{
    TyufNullCalculation calc;
    calc.SetTransponderID(4);
    calc.SetTimeFrame(10);
    calc.ProcessTimeFrame(120, true);
    calc.ProcessTimeFrame(130, true);
    EXPECT_EQ(calc.ProcessedCount(), 2);
    EXPECT_EQ(calc.LastProcessedTime(), 130);
    EXPECT_EQ(calc.FTimeFrame(), 10);
    const RyufCalculatedPosition p = calc.FPosition();
    EXPECT_FALSE(p.OnField);
    EXPECT_DOUBLE_EQ(p.XinM, 99999.999);
    EXPECT_EQ(p.TransponderID, 4);
    EXPECT_EQ(calc.FSpeed(), 0);
    ASSERT_NE(calc.GetDistanceInfo(), nullptr);
    EXPECT_EQ(calc.GetDistanceInfo()->FTotalValue(), 0);
    ASSERT_NE(calc.FEnergy(), nullptr);
    EXPECT_TRUE(calc.FEnergy()->GetBinValues().empty());
    EXPECT_EQ(calc.GetSpeedInfoAbs(), nullptr);
    EXPECT_EQ(calc.FMIPDistInfo(), nullptr);
    EXPECT_EQ(calc.GetSprintAct(), nullptr);
    BinaryWriter w;
    calc.writeToStream(w);
    EXPECT_TRUE(w.buffer().empty());
}

TEST(DatasetStatistics, EveryThreadCountsApartAndTheReadOutsSumThem)
{
    TyufDatasetStatistics stats;
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&stats] {
            for (int i = 0; i < 1000; ++i) {
                stats.addCacheRequest();
                if (i % 4 == 0)
                    stats.addCacheHit();
                stats.incGaussianCalculationCount();
                stats.incGaussianUsedSamplesCount(3);
            }
        });
    for (auto& t : threads)
        t.join();
    // 1000 requests per thread stay below the halving.
    EXPECT_EQ(stats.CacheRequests(), 8000);
    // i % 4 == 0 holds in 250 of the 1000 rounds, times 8 threads.
    EXPECT_EQ(stats.CacheHits(), 2000);
    EXPECT_DOUBLE_EQ(stats.CacheHitRate(), 0.25);
    EXPECT_EQ(stats.GaussianCalculationCount(), 8000);
    EXPECT_EQ(stats.GaussianUsedSamplesCount(), 24000);

    // Two instances on one thread keep apart; a new one after a freed one starts at zero.
    auto other = std::make_unique<TyufDatasetStatistics>();
    other->addCacheHit();
    EXPECT_EQ(other->CacheHits(), 1);
    EXPECT_EQ(stats.CacheHits(), 2000);
    other.reset();
    TyufDatasetStatistics fresh;
    EXPECT_EQ(fresh.CacheHits(), 0);
    // Without requests the rate is 0.0 instead of 0 / 0.
    EXPECT_DOUBLE_EQ(fresh.CacheHitRate(), 0.0);

    // Resets clear every thread's slot, each of its own kind.
    stats.ResetCache();
    // The counting threads have ended, yet their slots still count towards stats, so the reset has
    // to reach them from this thread.
    EXPECT_EQ(stats.CacheRequests(), 0);
    EXPECT_EQ(stats.CacheHits(), 0);
    EXPECT_EQ(stats.GaussianCalculationCount(), 8000);
    stats.ResetGaussian();
    EXPECT_EQ(stats.GaussianCalculationCount(), 0);
    EXPECT_EQ(stats.GaussianUsedSamplesCount(), 0);
    stats.addCacheHit();
    EXPECT_EQ(stats.CacheHits(), 1);
}

TEST(DatasetStatistics, CacheCountersHalvePastTwoThousandRequests)
{
    TyufDatasetStatistics stats;
    for (int i = 0; i < 2001; ++i) {
        stats.addCacheRequest();
        stats.addCacheHit();
    }
    // The last request found a count of 2000, which is not above the limit, so nothing has halved
    // yet.
    EXPECT_EQ(stats.CacheRequests(), 2001);
    stats.addCacheRequest(); // 2001 > 2000: both halve, then one more request
    EXPECT_EQ(stats.CacheRequests(), 1001);
    // Halving 2001 drops the remainder, and no hit follows the last request.
    EXPECT_EQ(stats.CacheHits(), 1000);
}

} // namespace
} // namespace yuf
