// The heart-rate figure: what a step counts (zone class, athlete maximum, high-intensity time) and
// the recovery after a range on a synthetic exponential fall whose values are known in closed form.

#include "analysis/engine/Calculation.h"
#include "analysis/heart/HeartInfo.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace yuf {
namespace {

struct HeartFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;
    std::unique_ptr<TyufHeartInfo> info;

    HeartFixture()
    {
        for (auto [lo, hi] : {std::pair{0.0, 120.0}, {120.0, 160.0}, {160.0, 250.0}})
            def.heartAbs.AddZone(def.heartAbs.Count() + 1, lo, hi, def.heartAbs.Count() + 1.0, QStringLiteral("bpm"), 0, true);
        for (auto [lo, hi] : {std::pair{0.0, 60.0}, {60.0, 80.0}, {80.0, 200.0}})
            def.heartRel.AddZone(def.heartRel.Count() + 1, lo, hi, 1.0, QStringLiteral("%"), 0, true);
        def.highIntensityHeartRate = 84.5; // rounds to 84 (halves to even)
    }
    TyufHeartInfo& make(TyufZoneClass zones)
    {
        def.values.HeartrateZone = zones;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        info = std::make_unique<TyufHeartInfo>(calc.get());
        info->Init();
        return *info;
    }
    void steps(TyufHeartInfo& h, const std::vector<double>& heartRates)
    {
        std::int32_t t = 0;
        for (double bpm : heartRates) {
            TyufCalculationParam p = test::stepAt(t += 10, 2.0);
            p.Heartbeat = bpm;
            h.ProcessTimeFrame(p);
        }
    }
    std::vector<std::int32_t> times(const TyufHeartInfo& h)
    {
        std::vector<std::int32_t> v;
        for (std::int32_t i = 0; i < h.BinCount(); ++i)
            v.push_back(h.Bin(i).CumTimeInMS);
        return v;
    }
};

TEST_F(HeartFixture, StepsCountByTheZoneClass)
{
    TyufHeartInfo& h = make(zoneAbsolute);
    ASSERT_EQ(h.BinCount(), 3);
    steps(h, {0, -3});
    EXPECT_EQ(h.MinHB(), 0) << "no positive heart rate yet";
    EXPECT_EQ(h.TotalTimeInMS(), 0);
    steps(h, {100, 130, 0, 130, -5, 170.4});
    EXPECT_EQ(times(h), (std::vector<std::int32_t>{10, 20, 10}));
    EXPECT_EQ(h.Bin(1).Count, 2) << "a step without heart rate ends the zone stay";
    EXPECT_EQ(h.Bin(1).CumDistInMM, 40);
    EXPECT_EQ(h.TotalTimeInMS(), 40);
    EXPECT_EQ(h.MinHB(), 100);
    EXPECT_EQ(h.MaxHB(), 170);
    EXPECT_EQ(h.PrevHeartbeatBin(), 2);
    EXPECT_DOUBLE_EQ(h.Index(), (10 * 1 + 20 * 2 + 10 * 3) / 60000.0);

    // Relative zones take percent of the athlete's maximum; with both classes they take bpm.
    struct Case {
        TyufZoneClass zones;
        std::int32_t athleteMax;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
      {zoneRelative, 200, {0, 10, 0}}, // 130 bpm = 65 %
      {zoneRelative, 150, {0, 0, 10}}, // 86.7 %
      {zoneRelative, 30, {0, 10, 0}},  // a maximum of 30 or less counts as 200
      {zoneBoth, 200, {0, 0, 10}},     // 130 bpm in [80, 200)
    };
    for (const Case& c : cases) {
        tp.athleteMaxHeartbeat = c.athleteMax;
        TyufHeartInfo& r = make(c.zones);
        steps(r, {130});
        EXPECT_EQ(times(r), c.expected) << int(c.zones) << " " << c.athleteMax;
    }
}

TEST_F(HeartFixture, HighIntensityTimeAtTheRoundedPercentage)
{
    // HIHBPerc 84.5 -> 84; 166 bpm of 200 is 83 %, 167 is 83.5 % (-> 84), 168 is 84 %.
    for (std::int32_t athleteMax : {200, 25}) {
        tp.athleteMaxHeartbeat = athleteMax;
        TyufHeartInfo& h = make(zoneAbsolute);
        steps(h, {166, 167, 168, 0});
        EXPECT_EQ(h.HITimeInMS(), 20) << athleteMax;
        EXPECT_EQ(h.FHITimeInMS(), 20);
    }
}

// 130 bpm until the recovery starts, then 50 + 80 e^(-s / 59 s) after s seconds: rounded, 79 bpm
// after 59 and after 60 s, 60 bpm after 120 s and 61 after 119 s.
struct RecoveryFixture : HeartFixture {
    static constexpr std::int32_t cEnd = 600000;
    static constexpr std::int32_t cFallFrom = cEnd - 30000; // where the search starts
    static double fall(double seconds) { return 50 + 80 * std::exp(-seconds / 59); }

    TyufHeartInfo& finalised(bool onlyOneMinute)
    {
        def.values.HeartrateOnly1minute = onlyOneMinute;
        TyufHeartInfo& h = make(zoneAbsolute);
        calc->SetStartTimeInMS(0);
        calc->SetEndTimeInMS(cEnd);
        h.Finalize();
        return h;
    }
};

TEST_F(RecoveryFixture, TheLargestDropAfterTheEnd)
{
    tp.script = [](std::int32_t t) {
        test::StepScript s;
        s.heartbeat = t < cFallFrom ? 130 : fall((t - cFallFrom) / 1000.0);
        return s;
    };
    tp.averageHeartbeat = [](std::int32_t a, std::int32_t b) { return a == 0 && b == cEnd ? 121.5 : -1.0; };
    tp.peakBpm = 175;
    tp.peakTime = 1234;
    const std::int32_t h60 = std::lround(fall(60)), h120 = std::lround(fall(120));
    ASSERT_EQ(h60, 79);
    ASSERT_EQ(h120, 60);

    TyufHeartInfo& h = finalised(false);
    EXPECT_EQ(h.Average(), 121.5);
    EXPECT_EQ(h.MaxHB(), 175);
    EXPECT_EQ(h.MaxHBTime(), 1234);
    EXPECT_EQ(tp.peakSearch, (std::vector<std::int32_t>{0, cEnd + 10000, 30, 10}));
    EXPECT_EQ(h.HBEndPart(), 130);
    EXPECT_EQ(h.HB0Time(), cFallFrom);
    EXPECT_EQ(h.HBEnd1Min(), h60);
    EXPECT_EQ(h.HR1Min(), std::lround((130 - h60) * 100 / 130.0)); // 39
    EXPECT_EQ(h.HBEnd2Min(), h120);
    EXPECT_EQ(h.HB2Time(), cFallFrom + 120000);
    EXPECT_EQ(h.HR2Min(), std::lround((130 - h120) * 100 / 130.0)); // 54

    // With one minute only, the search looks 60 s ahead and there is no two-minute value.
    TyufHeartInfo& one = finalised(true);
    EXPECT_EQ(one.HBEndPart(), 130);
    EXPECT_EQ(one.HBEnd1Min(), h60);
    EXPECT_LE(one.HB1Time(), cFallFrom + 60000);
    EXPECT_EQ(one.HR1Min(), 39);
    EXPECT_EQ(one.HBEnd2Min(), 0);
    EXPECT_EQ(one.HR2Min(), -1);

    // The dataset's end bounds the search.
    source->duration = cFallFrom + 90000;
    TyufHeartInfo& cut = finalised(false);
    EXPECT_EQ(cut.HBEnd2Min(), std::lround(fall(90)));
    EXPECT_EQ(cut.HB2Time(), cFallFrom + 90000);
}

TEST_F(RecoveryFixture, NoHeartRateAfterTheEnd)
{
    tp.script = [](std::int32_t t) {
        test::StepScript s;
        s.heartbeat = t <= cEnd ? 150 : 25; // a level stretch, then nothing above 30
        return s;
    };
    for (bool onlyOneMinute : {false, true}) {
        TyufHeartInfo& h = finalised(onlyOneMinute);
        EXPECT_EQ(h.HBEndPart(), 0);
        EXPECT_EQ(h.HR1Min(), -1);
        EXPECT_EQ(h.HR2Min(), -1);
        EXPECT_EQ(h.HBEnd1Min(), 0);
        EXPECT_EQ(h.MaxHB(), 0) << "no peak found";
    }
}

} // namespace
} // namespace yuf
