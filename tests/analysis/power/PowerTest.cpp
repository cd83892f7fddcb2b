// Metabolic power and energy, mechanical work and HML distance: what a step adds, the zone bounds,
// the valid limits and the rounded read-outs.

#include "analysis/engine/Calculation.h"
#include "analysis/power/EnergyConsumption.h"
#include "analysis/power/HMLDistance.h"
#include "analysis/power/MechanicalPower.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

using test::stepAt;

// Every figure under test reads its settings from one calculation, rebuilt for each test. The
// calculation receives the addresses of tp and def, so those are declared before it and destroyed
// after it.
struct PowerFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;

    void SetUp() override
    {
        // The step's speed is its power (W/kg); zones 0-10, 10-20, 25-30.
        tp.energy = [](double v, double, double) { return v; };
        // The first two zones share the bound 10, and between 20 and 25 there is a gap, so a power
        // such as 22 lies in no zone. The zones carry ids from 1, while PowerBin() is indexed from
        // 0.
        def.powerAbs.AddZone(1, 0, 10, 1, QStringLiteral("low"), 1, true);
        def.powerAbs.AddZone(2, 10, 20, 2, QStringLiteral("mid"), 2, true);
        def.powerAbs.AddZone(3, 25, 30, 3, QStringLiteral("high"), 3, true);
        // These limits matter to the mechanical work and HML tests. The energy figure is fed
        // speeds up to 350 and still counts their full time.
        def.values.MaxValidSpeed = 10;
        def.values.MaxValidAccel = 6;
        def.values.HMLDistMinSpeed = 5.5;
        def.values.HMLDistMinAccel = 2;
        source->maxPower = 40;
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
    }
    // Steps of 10 ms at the given powers.
    void steps(TyufEnergyConsumption& e, std::initializer_list<double> powers)
    {
        // The time advances before the call, so the first step lies at 10 ms, not 0.
        std::int32_t t = 0;
        for (double p : powers)
            e.ProcessTimeFrame(stepAt(t += 10, p));
    }
};

TEST_F(PowerFixture, PowerZonesHoldBothBoundsAndTheEarlierZoneTakesASharedOne)
{
    const struct {
        double power;
        int zone; // -1: none
    } cases[] = {{0, 0}, {10, 0}, {10.5, 1}, {20, 1}, {22, -1}, {25, 2}, {30, 2}, {35, -1}};
    // Each case gets its own figure, so its single step must be a first entry and no earlier zone
    // can hide it.
    for (const auto& c : cases) {
        TyufEnergyConsumption e(calc.get());
        e.Init();
        steps(e, {c.power});
        SCOPED_TRACE(c.power);
        EXPECT_EQ(e.TotalTimeInMS(), 10) << "every step counts in the totals";
        // W/kg times ms gives mJ/kg, and the division by 1000 gives J/kg: 10.5 W/kg over 10 ms is
        // 0.105. The powers 22 and 35 are in no zone but still add their energy.
        EXPECT_DOUBLE_EQ(e.EnergyInJ_kg(), c.power * 10 / 1000);
        for (int z = 0; z < e.PowerBinCount(); ++z) {
            EXPECT_EQ(e.PowerBin(z).CumTimeInMS, z == c.zone ? 10 : 0) << "zone " << z;
            EXPECT_EQ(e.PowerBin(z).Count, z == c.zone ? 1 : 0) << "zone " << z;
        }
    }
}

TEST_F(PowerFixture, EntriesAndTheLimitOfTheDataset)
{
    TyufEnergyConsumption e(calc.get());
    e.Init();
    EXPECT_EQ(e.LastBin(), -1) << "a new figure has entered no zone";
    // zone 0 first, a step in no zone, zone 0 again, zone 1, zone 0, and 100 W/kg limited to 40
    steps(e, {5, 5, 22, 6, 15, 5, 100});
    // Zone 0 is entered by the first 5 and again by the 5 after 15. The 6 after 22 continues the
    // first stay, because 22 entered no other zone.
    EXPECT_EQ(e.PowerBin(0).Count, 2) << "the first entry counts; a step in no zone does not end a stay";
    EXPECT_EQ(e.PowerBin(0).CumTimeInMS, 40);
    // A zone keeps its energy in mJ/kg, here 21 x 10 = 210, whereas EnergyInJ_kg() is already
    // divided by 1000.
    EXPECT_DOUBLE_EQ(e.PowerBin(0).CumEnergyInJ_kg, (5 + 5 + 6 + 5) * 10.0);
    // The same number as the energy, since the fixture makes power equal to speed and m/s times ms
    // gives mm.
    EXPECT_DOUBLE_EQ(e.PowerBin(0).CumDistInMM, (5 + 5 + 6 + 5) * 10.0) << "the steps' distances";
    EXPECT_EQ(e.PowerBin(1).Count, 1);
    EXPECT_EQ(e.TotalTimeInMS(), 70);
    EXPECT_DOUBLE_EQ(e.EnergyInJ_kg(), (5 + 5 + 22 + 6 + 15 + 5 + 40) * 10 / 1000.0);
    // The mean power is total energy over total time: 0.98 J/kg in 70 ms is 14 W/kg, with the last
    // step counted as 40 and not 100.
    EXPECT_DOUBLE_EQ(e.PowerWkg(), (5 + 5 + 22 + 6 + 15 + 5 + 40) / 7.0);
    EXPECT_DOUBLE_EQ(e.PowerBin(1).IndexPerc(e.TotalTimeInMS()), 100.0 / 7);
    EXPECT_EQ(e.GetBinValues().size(), 3u);

    e.Init();
    // The last step, limited to 40, lies above the top zone, so the 5 before it was the last to
    // enter one. Init() clears the totals but not this index.
    EXPECT_EQ(e.LastBin(), 0) << "a new range keeps the zone last entered";
    // With no time counted yet, the mean is 0 instead of a division by zero.
    EXPECT_EQ(e.PowerWkg(), 0);
}

TEST_F(PowerFixture, JoulesRoundHalvesToEvenAndKilocaloriesUseThem)
{
    // weight 1 kg: J = energy in mJ/kg / 1000; steps of 10 ms
    tp.weight = 1;
    // The first two powers give exact halves: 250 W/kg over 10 ms is 2.5 J and becomes 2, while
    // 350 gives 3.5 J and becomes 4. The other two, 1.49 J and 1.51 J, round to the nearest.
    const struct {
        double power; // W/kg over one step
        std::int32_t joules;
    } cases[] = {{250, 2}, {350, 4}, {149, 1}, {151, 2}};
    // With the fixture's limit of 40 each step would yield 0.4 J at most. The calculation shares
    // this source object, so the new limit reaches it.
    source->maxPower = 1000;
    for (const auto& c : cases) {
        TyufEnergyConsumption e(calc.get());
        e.Init();
        steps(e, {c.power});
        EXPECT_EQ(e.EnergyInJ(), c.joules) << c.power;
        EXPECT_DOUBLE_EQ(e.EnergyInkCal(), c.joules / 4186.8);
    }
}

TEST_F(PowerFixture, MechanicalWorkOfValidStepsWithTheirTime)
{
    TyufMechanicalPower m(calc.get());
    m.Init();
    // Both limits are exclusive: speed 10 and accelerations 6 and -6 add neither work nor time,
    // while 9.99 with 5.99 still counts.
    const struct {
        double speed, accel;
    } steps[] = {{4, 2}, {4, 0}, {5, -3}, {10, 1}, {4, 6}, {4, -6}, {9.99, 5.99}};
    std::int32_t t = 0;
    for (const auto& s : steps) {
        TyufCalculationParam p = stepAt(t += 10, s.speed);
        p.Acceleration = s.accel;
        m.ProcessTimeFrame(p);
    }
    // 4 x 2 x 0.01 + 0 (acceleration 0 is speeding up) + 9.99 x 5.99 x 0.01; 5 x 3 x 0.01 slowing
    EXPECT_DOUBLE_EQ(m.TotalValueAccel(), 0.08 + 9.99 * 5.99 * 0.01);
    // Work done while slowing down is kept as a positive amount, so the total is a plain sum of
    // the two parts.
    EXPECT_DOUBLE_EQ(m.TotalValueDecel(), 0.15);
    EXPECT_DOUBLE_EQ(m.TotalValue(), m.TotalValueAccel() + m.TotalValueDecel());
    EXPECT_EQ(m.TotalTimeAccelInMS(), 30);
    EXPECT_EQ(m.TotalTimeDecelInMS(), 10);
}

TEST_F(PowerFixture, HMLDistanceCountsLoadStepsWithinTheValidLimits)
{
    TyufHMLDistance h(calc.get());
    h.Init();
    EXPECT_EQ(h.MinSpeed(), 5.5);
    EXPECT_EQ(h.MaxValidAccel(), 6);
    // The columns time and invalid are running totals over the cases, so their order matters. A
    // step is a load step when its speed exceeds 5.5 or its acceleration exceeds 2 in either
    // direction. It then adds to the time, or to the invalid time if it reaches a valid limit.
    const struct {
        double speed, accel;
        std::int32_t time, invalid;
        const char* what;
    } cases[] = {{5.5, 2, 0, 0, "exactly the limits: no load step"},
                 {5.6, 0, 10, 0, "faster"},
                 {1, -2.1, 20, 0, "slowing down harder"},
                 {10, 0, 20, 10, "at the valid speed"},
                 {3, 6, 20, 20, "at the valid acceleration"},
                 {9.9, -5.9, 30, 20, "just within"}};
    std::int32_t t = 0;
    for (const auto& c : cases) {
        TyufCalculationParam p = stepAt(t += 10, c.speed);
        p.Acceleration = c.accel;
        h.ProcessTimeFrame(p);
        EXPECT_EQ(h.TotalTimeInMS(), c.time) << c.what;
        EXPECT_EQ(h.InvalideTime(), c.invalid) << c.what;
    }
    // Only the three valid load steps add distance: 56, 10 and 99 mm.
    EXPECT_DOUBLE_EQ(h.GetTotalDistanceInMM(), (5.6 + 1 + 9.9) * 10);
    EXPECT_EQ(h.TotalDistanceInMM(), 165);
    EXPECT_DOUBLE_EQ(h.TotalDistanceInM(), 0.165);
}

} // namespace
} // namespace yuf
