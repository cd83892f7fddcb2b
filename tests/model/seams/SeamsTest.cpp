// Session time of live samples and the null calculation.

#include "model/seams/NullCalculation.h"
#include "model/seams/SessionTime.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

TEST(SessionTime, MillisecondsSinceTheFirstSampleAcrossTheWrap)
{
    struct Case {
        const char* what;
        std::uint32_t timestamp01ms, firstMS;
        std::int64_t want;
    };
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
    EXPECT_EQ(SessionTimeFromTickMS(4999, 5000), static_cast<std::int64_t>(cTickWrapInMS) - 1);
}

TEST(SessionTime, StoredSamplesHoldSevenHoursTwentySevenMinutes)
{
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

} // namespace
} // namespace yuf
