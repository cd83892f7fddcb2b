// A calculation of the engine stored as an analysis result through its results view: the figures
// the engine computes reach their result tables (a real SQLite file).
#include "analysis/engine/Calculation.h"
#include "analysis/engine/CalculationResultsView.h"
#include "analysis/area/CovertArea.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "analysis/icehockey/Icehockey.h"
#include "analysis/power/EnergyConsumption.h"
#include "analysis/power/MechanicalPower.h"
#include "analysis/sprint/Sprints.h"
#include "analysis/speed/SpeedInfo.h"
#include "database/bridge/DatasetToDatabase.h"
#include "database/support/ScratchDatabase.h"
#include "model/live/LiveTestSupport.h"

#include "analysis/support/EngineDataset.h"
#include "analysis/support/FigureSteps.h"
#include "analysis/support/SprintingPath.h"

#include <gtest/gtest.h>

namespace yuf {

// Computes figures from synthetic movement, wraps the calculation in TyufCalculationResultsView,
// stores it with AddAnalyzed and reads the tables back with SQL as '|'-separated text. Expected
// values are mostly taken from the calculation itself, so the tests check the way into the tables
// more than the arithmetic. This first test goes the long way, from recorded samples through
// rebuildIndexes to the finished calculation; the second feeds two ice hockey figures directly and
// calls Finalize before the view is used.
TEST(CalculationResultsView, TheEnginesFiguresReachTheResultTables)
{
    test::ScratchDatabase scratch(test::Backend::SQLite);
    ASSERT_TRUE(scratch.Available()) << scratch.SkipReason();
    test::EngineDataset ds;
    // Needed for the MIP checks below, which read game speed results from the view and their
    // table.
    ds.def.values.MIPDoCalc = true;
    // The two zones meet at 10, so there is no gap between 0 and 100 W/kg for power to fall into.
    ds.def.powerAbs.AddZone(1, 0, 10, 1, QStringLiteral("low"), 1, true); // W/kg
    ds.def.powerAbs.AddZone(2, 10, 100, 2, QStringLiteral("high"), 2, true);
    // The samples below carry the same antenna id, 0x1207.
    ds.antennaIndex = {{0x1207, 1}};
    TyufTransponderData* tp = ds.addTransponder(7);
    tp->SetAthleteWeight(75);
    tp->SetSpeedFrameInterval(500);
    tp->SetAccelFrameInterval(500);
    // Three periods make three sprints. The session lasts 36 s, so one period is 12 s, and the
    // sprint, acceleration and deceleration tables are each expected to hold three rows.
    constexpr std::int32_t cEnd = 3 * test::SprintingPath::cPeriodMS;
    const test::SprintingPath path(cEnd);
    // One sample every 40 ms, both ends included: 36000 / 40 + 1 = 901 samples. Y stays at 2000,
    // so all movement is along x.
    for (std::int32_t t = 0; t <= cEnd; t += 40)
        tp->recordJEPSample(t, test::liveSample(0x1207, path.XinMM(t), 2000));
    ds.duration = cEnd;
    // Comes after the samples and the duration are in place, because the calculation fetched next
    // is expected to cover the whole session.
    ASSERT_TRUE(tp->rebuildIndexes(true));
    TyufCalculation& c = *tp->Calculation()->GetCalculationObject();

    TyufCalculationResultsView view(c);
    ASSERT_NE(view.GetSprintAct(), nullptr);
    EXPECT_EQ(view.GetIcehockeyShifts(), nullptr) << "a figure the calculation does not compute";
    ASSERT_NE(view.Energy(), nullptr);
    ASSERT_NE(view.MIPInfo(), nullptr);
    EXPECT_EQ(view.GetHeatmap(), nullptr) << "not asked for by the definition";
    ASSERT_EQ(TyufDatasetToDatabase::AddAnalyzed(&scratch.Db(), view), 0);

    // The stored total distance belongs to the speed figure of the active zone kind, so the
    // expectation has to choose between relative and absolute in the same way.
    const TyufSpeedInfo& speed = c.SpeedZone() == zoneRelative ? *c.SpeedInfoRel() : *c.SpeedInfoAbs();
    // The expected row reads: transponder 7, three sprints, the distance in millimetres, and one
    // bout formed by those sprints.
    EXPECT_EQ(scratch.Cli("select TP_ID, TA_SPRINT_COUNT, TA_DISTANCE_MM, TA_REPEATED_SPRINT_COUNT from TP_ANALYZED"),
              QStringList{QStringLiteral("7|3|%1|1").arg(RoundClamped<std::int32_t>(speed.DistanceInMM()))});
    EXPECT_EQ(scratch.CliScalar("select count(*) from TP_ANAL_SPRINTS"), "3");
    EXPECT_EQ(scratch.CliScalar("select count(*) from TP_ANAL_REPEAT_SPRINTS"), "1");
    EXPECT_EQ(scratch.CliScalar("select count(*) from TP_ANAL_ACCEL"), "3");
    EXPECT_EQ(scratch.CliScalar("select count(*) from TP_ANAL_DECEL"), "3");
    // The zone times are compared as a sum, which catches a lost or doubled row without fixing the
    // number of zones.
    EXPECT_EQ(scratch.CliScalar("select sum(TAB_TIME_MS) from TP_ANAL_BINS where BK_ID = 1 and BKC_ID = 1"),
              QString::number([&] {
                  std::int64_t sum = 0;
                  for (std::int32_t i = 0; i < c.SpeedInfoAbs()->BinCount(); ++i)
                      sum += c.SpeedInfoAbs()->Bin(i).CumTimeInMS;
                  return sum;
              }()));
    EXPECT_EQ(scratch.CliScalar("select round(max(TAS_MAX_SPEED_IN_MS), 1) from TP_ANAL_SPRINTS"),
              QString::number(c.Sprints()->MaxSpeed(), 'f', 1));
    // The load figures of this change.
    ASSERT_GT(c.EnergyInfo()->EnergyInJ(), 0);
    // Both sides are formatted to three decimals, and the area is rounded to an integer, because
    // the comparison is made on text.
    EXPECT_EQ(scratch.Cli("select TA_ENERGY_J, TA_COVERT_AREA, printf('%.3f', TA_P_MECH_ACCEL) from TP_ANALYZED"),
              QStringList{QStringLiteral("%1|%2|%3")
                            .arg(c.EnergyInfo()->EnergyInJ())
                            .arg(RoundClamped<std::int32_t>(c.CovertArea()->SquareMeters()))
                            .arg(QString::number(c.MechanicalPower()->TotalValueAccel(), 'f', 3))});
    // The power zones carry their distance and entries as well.
    std::int64_t powerDistance = 0, powerEntries = 0;
    for (std::int32_t i = 0; i < c.EnergyInfo()->PowerBinCount(); ++i) {
        // Rounded per zone before adding, since each row holds an integer. Two zones of 0.4 mm are
        // stored as 0 and 0, whereas rounding their sum of 0.8 would give 1.
        powerDistance += RoundClamped<std::int32_t>(c.EnergyInfo()->PowerBin(i).CumDistInMM);
        powerEntries += c.EnergyInfo()->PowerBin(i).Count;
    }
    ASSERT_GT(powerDistance, 0);
    ASSERT_GT(powerEntries, 0);
    // SQL joins both sums into one string here, so a single scalar query checks the two columns.
    EXPECT_EQ(scratch.CliScalar("select sum(TAB_DISTANCE_MM) || '|' || sum(TAB_COUNT) from TP_ANAL_BINS where BK_ID = 5"),
              QStringLiteral("%1|%2").arg(powerDistance).arg(powerEntries));
    // 15 s windows (a 36 s session has none of 60 s).
    const auto gameSpeed = [](std::int32_t type, const TyufGameSpeedValues& v) {
        return QStringLiteral("%1|%2").arg(type).arg(QString::number(v.GetValues(2), 'f', 2));
    };
    const TyufMIPInfo& mip = *c.MIPInfo();
    ASSERT_GT(mip.GameSpeedResultDistance().GetValues(2), 0);
    // The order clause fixes the row sequence; the expected list relies on the type numbers rising
    // from distance over HID to acceleration and deceleration.
    EXPECT_EQ(scratch.Cli("select TGS_TYPE, printf('%.2f', TGS_15_SEC) from TP_ANAL_GAMESPEED order by TGS_TYPE"),
              (QStringList{gameSpeed(gstDistance, mip.GameSpeedResultDistance()),
                           gameSpeed(gstHid, mip.GameSpeedResultHID()),
                           gameSpeed(gstAccelDecel, mip.GameSpeedResultAccelDecel())}));
}

TEST(CalculationResultsView, IceHockeyActionsAndShiftsReachTheirTables)
{
    test::ScratchDatabase scratch(test::Backend::SQLite);
    ASSERT_TRUE(scratch.Available()) << scratch.SkipReason();
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    auto source = std::make_shared<test::FakeSource>();
    source->fieldSport = sportIceHockey;
    // The rink in millimetres: 60 m by 30 m around the origin, with the bottom boards at y = -15
    // m. The later position of -17 is therefore 2 m outside.
    RyufFieldBox box;
    box.LeftTop = {-30000, 15000};
    box.RightBottom = {30000, -15000};
    source->fieldBox = box;
    TyufCalculation c(&tp, source, &def, nullptr, false);
    // The source is given its sport and rink before the calculation is created from it, and the
    // two ice hockey figures are then fetched from that calculation.
    c.SetTimeFrame(100);
    // With these limits one action results: 6 m/s exceeds 3.0 from 0 to 500 ms, 500 ms lies
    // between 200 and 5000, and the fall to 1 m/s at 600 ms ends it.
    c.SetThreshold(&RyufCalculationThresholds::IcehockeyActionMinSpeed, 3.0);
    c.SetThreshold(&RyufCalculationThresholds::IcehockeyActionMinTime, 200);
    c.SetThreshold(&RyufCalculationThresholds::IcehockeyActionMaxTime, 5000);
    c.SetThreshold(&RyufCalculationThresholds::IcehockeyActionMinDeltaSpeed, 1.0);
    c.SetThreshold(&RyufCalculationThresholds::IcehockeyShiftsTransitionTime, 500);
    auto& actions = dynamic_cast<TyufIcehockeyActions&>(*c.Figure(fkIceHockeyActions));
    auto& shifts = dynamic_cast<TyufIcehockeyShifts&>(*c.Figure(fkIceHockeyShifts));
    for (std::int32_t t = 0; t <= 3000; t += 100) {
        // skating hard until 500 ms, then slowly off the ice over the bottom boards
        TyufCalculationParam p = test::stepAt(t, t <= 500 ? 6 : 1, 0, t < 1000 ? 0 : -17, 100);
        // The figures are stepped directly instead of through the calculation, so no others take
        // part. Both get the same step, in time order.
        actions.ProcessTimeFrame(p);
        shifts.ProcessTimeFrame(p);
    }
    // Must come before the view is stored: the athlete is still off the ice at the last frame, and
    // that stretch has to be closed at 3000 ms.
    c.Finalize();
    TyufCalculationResultsView view(c);
    ASSERT_NE(view.GetIcehockeyActions(), nullptr);
    ASSERT_NE(view.GetIcehockeyShifts(), nullptr);
    ASSERT_EQ(TyufDatasetToDatabase::AddAnalyzed(&scratch.Db(), view), 0);
    // The distance follows from 6 m/s over 0.5 s, which is 3.0 m.
    EXPECT_EQ(scratch.Cli("select TAI_NR, TAI_BEGIN_IN_MS, TAI_END_IN_MS, TAI_DISTANCE_IN_M from TP_ANAL_IHA"),
              QStringList{QStringLiteral("1|0|500|3.0")});
    // The player is on the ice up to the frame at 900 ms and outside from 1000 ms, so the change
    // is dated 900. The two durations, 900 and 2100, add up to the 3000 ms played. Both rows share
    // shift number 1, which is why the sorting uses TAS_NR.
    EXPECT_EQ(scratch.Cli("select TAS_SHIFT_NR, TAS_DIRECTION, TAS_MOMENT_IN_MS, TAS_ABSOLUTE_DURATION_IN_MS "
                          "from TP_ANAL_IHS order by TAS_NR"),
              (QStringList{QStringLiteral("1|0|0|900"), QStringLiteral("1|1|900|2100")}));
}

} // namespace yuf
