// The speed figure: zones in m/s or percent of the athlete's maximum speed, what counts, fatigue
// periods and the figures derived from the zones.

#include "analysis/engine/Calculation.h"
#include "analysis/speed/SpeedInfo.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

using test::stepAt;

// Each test sets tp and def first and then calls make(), which builds a calculation and a speed
// figure on them.
struct SpeedFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::unique_ptr<TyufCalculation> calc;

    // The default range from 0 to 0 is empty. A second call destroys the previous figure, so a
    // reference from an earlier call must not be used afterwards.
    TyufSpeedInfo& make(TyufZoneClass zones, std::int32_t start = 0, std::int32_t end = 0)
    {
        calc = std::make_unique<TyufCalculation>(&tp, std::make_shared<test::FakeSource>(), &def, nullptr, true);
        calc->SetStartTimeInMS(start);
        calc->SetEndTimeInMS(end);
        info = std::make_unique<TyufSpeedInfo>(calc.get(), zones);
        info->Init();
        return *info;
    }
    // Declared after calc, so that at the end of a test the figure is destroyed before the
    // calculation whose pointer it was given.
    std::unique_ptr<TyufSpeedInfo> info;
};

TEST_F(SpeedFixture, RelativeZonesUseTheAthletesMaximumSpeed)
{
    // Must be set before make(), because the figure takes over the maximum speed when it is set
    // up: 6 of 8 m/s is 75 percent.
    tp.athleteMaxSpeed = 8;
    TyufSpeedInfo& s = make(zoneRelative);
    ASSERT_EQ(s.BinCount(), 5);
    s.ProcessTimeFrame(stepAt(0, 6.0)); // 75 percent
    EXPECT_EQ(s.Bin(3).CumTimeInMS, 10) << "the zone [70, 85)";
    EXPECT_EQ(s.Bin(3).Count, 1);
    EXPECT_EQ(s.AthleteMaxSpeed(), 8);
    // Measured against 4 m/s the same step would be 150 percent and leave zone 3.
    tp.athleteMaxSpeed = 4; // a later change does not move the zones of a running figure
    s.ProcessTimeFrame(stepAt(10, 6.0));
    EXPECT_EQ(s.Bin(3).CumTimeInMS, 20);
}

TEST_F(SpeedFixture, OnlyStepsOnTheFieldWithTheClockRunningCount)
{
    TyufSpeedInfo& s = make(zoneAbsolute);
    // This step enters zone 1, which has to remain the previous zone through the two ignored
    // steps. The last step at 3.0 then continues the stay, and the count is still 1.
    s.ProcessTimeFrame(stepAt(0, 3.0));
    TyufCalculationParam off = stepAt(10, 9.0);
    off.OnField = false;
    TyufCalculationParam stopped = stepAt(20, 9.5);
    stopped.ClockIsRunning = false;
    s.ProcessTimeFrame(off);
    s.ProcessTimeFrame(stopped);
    EXPECT_EQ(s.MaxSpeed(), 3.0) << "not even the maxima";
    EXPECT_EQ(s.TotalTimeInMS(), 10);
    EXPECT_EQ(s.PrevSpeedBin(), 1) << "nor the previous zone";
    s.ProcessTimeFrame(stepAt(30, 3.0));
    EXPECT_EQ(s.Bin(1).Count, 1);
}

TEST_F(SpeedFixture, ASpeedAboveEveryZoneCountsOnlyForTheMaximum)
{
    // Closes the top zone at 9 m/s, so that 11 lies above every zone.
    def.speedAbs.GetZone(4)->SetMax(9);
    TyufSpeedInfo& s = make(zoneAbsolute);
    s.ProcessTimeFrame(stepAt(0, 8.0));
    s.ProcessTimeFrame(stepAt(10, 11.0));
    s.ProcessTimeFrame(stepAt(20, 8.0));
    EXPECT_EQ(s.MaxSpeed(), 11.0);
    EXPECT_EQ(s.TotalTimeInMS(), 20);
    EXPECT_DOUBLE_EQ(s.DistanceInMM(), 160.0);
    EXPECT_EQ(s.Bin(4).Count, 2) << "the zone is entered again after the gap";
    // The 11 m/s step is left out of time and distance alike, so the average is 160 mm over 20 ms.
    EXPECT_NEAR(s.AvgSpeed(), 8.0, 1e-12);
}

TEST_F(SpeedFixture, FatiguePeriodsOfTheRange)
{
    // A range of 650 s gives two periods of 300 s and a last one of 50 s.
    TyufSpeedInfo& s = make(zoneAbsolute, 0, 650000);
    ASSERT_EQ(s.FatigueCount(), 3);
    for (std::int32_t t = 0; t < 100; t += 10)
        s.ProcessTimeFrame(stepAt(t, 3.0)); // period 0: 100 ms, 300 mm
    for (std::int32_t t = 610000; t < 610100; t += 10)
        s.ProcessTimeFrame(stepAt(t, 5.0)); // period 2: 100 ms, 500 mm
    EXPECT_EQ(s.FatigueTimeInMS(0), 100);
    EXPECT_EQ(s.FatigueDistanceInMM(2), 500);
    // The average distance is the period's mean speed times its full length: 300 mm in 100 ms is 3
    // m/s, which over 300000 ms makes 900000 mm.
    EXPECT_DOUBLE_EQ(s.FatigueAvgDist(0), 3.0 * 300000);
    EXPECT_DOUBLE_EQ(s.FatigueAvgDist(2), 5.0 * 50000) << "the last period scales by what is left";
    EXPECT_EQ(s.FatigueAvgDist(1), 0) << "no time in it";
    // An index past the last period returns 0 and does not throw.
    EXPECT_EQ(s.FatigueAvgDist(3), 0);
    // The index is minutes times the zone's weight; 5 m/s lies in the third zone, of weight 3.
    EXPECT_DOUBLE_EQ(s.FatigueIndex(2), 100 / 60000.0 * 3);
    EXPECT_EQ(s.FatigueDistrValue(2), QStringLiteral("0.00;0.00;100.00;0.00;0.00"));
    EXPECT_EQ(s.FatigueDistrValue(1), QString()) << "nothing weighted";

    // From here on s refers to a destroyed figure.
    TyufSpeedInfo& live = make(zoneAbsolute); // the live range is empty
    EXPECT_EQ(live.FatigueCount(), 0);
}

TEST_F(SpeedFixture, DerivedFiguresAndBinValues)
{
    TyufSpeedInfo& s = make(zoneAbsolute);
    EXPECT_EQ(s.AvgSpeed(), 0);
    EXPECT_EQ(s.Distr(), QString());
    // Half a minute at 1.0 m/s in the zone of weight 1, then half a minute at 4.5 m/s in the zone
    // of weight 3.
    for (std::int32_t t = 0; t < 60000; t += 10)
        s.ProcessTimeFrame(stepAt(t, t < 30000 ? 1.0 : 4.5));
    EXPECT_DOUBLE_EQ(s.Index(), 0.5 * 1 + 0.5 * 3);
    EXPECT_EQ(s.Distr(), QStringLiteral("50.00;0.00;50.00;0.00;0.00"));
    // Distr() gives each zone's share of the time, DistrValue() its share of the weighted index:
    // 0.5 of 2 is 25 percent and 1.5 of 2 is 75 percent.
    EXPECT_EQ(s.DistrValue(), QStringLiteral("25.00;0.00;75.00;0.00;0.00"));
    // The time on the field is expressed as a fraction of a day.
    EXPECT_NEAR(s.TimeOnField(), 60000 / 86400000.0, 1e-15);

    // The array must have one element for each of the five zones; with any other size here the
    // call reports -1.
    TyufArrayBinZoneSamples wrong(2, RyufBinZoneSample{9, 9});
    EXPECT_EQ(s.GetBinZoneValues(wrong), -1);
    EXPECT_EQ(wrong, TyufArrayBinZoneSamples(2, RyufBinZoneSample{9, 9})) << "left as it was";
    TyufArrayBinZoneSamples right(5);
    EXPECT_EQ(s.GetBinZoneValues(right), 5);
    EXPECT_EQ(right[2].CumDistanceInMM, 135000);
    EXPECT_EQ(right[2].CumTimeInMS, 30000);
    EXPECT_EQ(right, s.GetBinValues());
}

TEST_F(SpeedFixture, AddAndManualData)
{
    TyufSpeedInfo& a = make(zoneAbsolute);
    a.ProcessTimeFrame(stepAt(0, 3.0));
    TyufSpeedInfo b(calc.get(), zoneAbsolute);
    b.Init();
    b.ProcessTimeFrame(stepAt(0, 3.0));
    b.ProcessTimeFrame(stepAt(10, 6.0));
    a.Add(b);
    // The 10 ms of a plus the 20 ms of b. Only the two steps at 3 m/s fall in zone 1.
    EXPECT_EQ(a.TotalTimeInMS(), 30);
    EXPECT_EQ(a.Bin(1).CumTimeInMS, 20);
    EXPECT_EQ(a.Bin(1).Count, 1) << "entries are not added";
    EXPECT_EQ(a.MaxSpeed(), 3.0) << "nor maxima";

    // Manual data replaces what was counted: the total becomes 600000, not 600030. The last four
    // arguments are distances for zones 1 to 4, and zone 0 is emptied.
    a.AddManualData(600000, 5e6, 1000, 2000, 3000, 4000);
    EXPECT_EQ(a.TotalTimeInMS(), 600000);
    EXPECT_EQ(a.Bin(0).CumDistInMM, 0.0);
    EXPECT_EQ(a.Bin(1).CumDistInMM, 1000.0);
    // A zone's time is its distance divided by the middle of its bounds, rounded to whole ms: 1000
    // / 3 gives 333 and 4000 / 53.5 gives 75.
    EXPECT_EQ(a.Bin(1).CumTimeInMS, 333) << "1000 mm at 3 m/s";
    EXPECT_EQ(a.Bin(4).CumTimeInMS, 75) << "4000 mm at 53.5 m/s";

    // With three zones left there is no place for four zone distances, so the call must refuse
    // them.
    def.speedAbs.Clear();
    for (int i = 0; i < 3; ++i)
        def.speedAbs.AddZone(i, i, i + 1, 1, QString(), 0, true);
    EXPECT_THROW(a.AddManualData(1, 1, 1, 1, 1, 1), std::invalid_argument);
}

} // namespace
} // namespace yuf
