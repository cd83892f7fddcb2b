// Energy, fatigue and load figures of a transponder: metabolic power at the server's constants,
// fatigue of the slots and its readers, peak output and stamina of a game part, IMU and BMLQ
// values, shift, gallop and impact counts, battery, base stations, the on-field and on-ice tests.

#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"
#include "shared/zones/Zones.h"

#include "FigureFakes.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

using test::FigureDataset;

// Reaches the per-second table and the battery store the way the live recording fills them.
class ProbeTransponder : public TyufTransponderData {
public:
    using TyufTransponderData::TyufTransponderData;
    void setMIPDist(std::int32_t second, std::int32_t period, std::int32_t value)
    {
        LiveIndex().GrowMIPTo(second);
        LiveIndex().MIPRow(second).Values[static_cast<std::size_t>(period)] = value;
    }
    void addBattery(std::int32_t t, std::uint8_t flag, std::uint16_t millivolts)
    {
        const std::int32_t n = MotionSensors().Battery().count();
        if (n >= MotionSensors().Battery().capacity())
            MotionSensors().Battery().setCapacity(MotionSensors().Battery().capacity() + 240);
        RyufBatterySample& s = MotionSensors().Battery().at(n);
        s.TimeStampInMS = t;
        s.Flag = flag;
        s.Voltage = millivolts;
        MotionSensors().Battery().setCount(n + 1);
    }
};

TEST(MetabolicPower, ServerConstantsAndLimits)
{
    FigureDataset ds;
    TyufTransponderData tp(&ds, false); // no field: power factor 1.05
    EXPECT_DOUBLE_EQ(tp.calcEnergy(0, 0, 4.0), 0);
    EXPECT_NEAR(tp.calcEnergy(5, 0, 4.0), 21.0, 1e-12); // 4.0 x 1 x 1.05 x 5
    EXPECT_DOUBLE_EQ(tp.calcEnergy(4, 10, 4.0), tp.calcEnergy(4, 6.2, 4.0));
    EXPECT_DOUBLE_EQ(tp.calcEnergy(4, -10, 4.0), tp.calcEnergy(4, -4.8, 4.0));
    EXPECT_GT(tp.calcEnergy(4, 2, 4.0), tp.calcEnergy(4, 0, 4.0));
    EXPECT_LT(tp.calcEnergy(4, -2, 4.0), tp.calcEnergy(4, 0, 4.0));

    // The field's power factor.
    TyufField field;
    field.SetPowerFactor(1.29);
    ds.field = &field;
    EXPECT_NEAR(tp.calcEnergy(4, 0, 3.6), 18.576, 1e-9);
}

// A transponder with an index of 36,000 slots, computed to the last slot.
class Fatigue : public testing::Test {
protected:
    void SetUp() override
    {
        tp = std::make_unique<ProbeTransponder>(&ds, false);
        tp->growSampleIdx10HzTo(5000);
        tp->SetLiveUpdateTimestamp(10000 * 100);
    }
    void run(double metresPerSecond, std::int32_t slotCount)
    {
        for (std::int32_t n = 0; n < slotCount; ++n)
            tp->Sample10Hz(n).CumDistanceInMM = static_cast<std::int32_t>(n * metresPerSecond * 100);
        tp->rebuildFatigueIndex();
    }
    FigureDataset ds;
    std::unique_ptr<ProbeTransponder> tp;
};

TEST_F(Fatigue, TemporaryFatigueOfConstantRunning)
{
    run(2.5, 5000);
    // At least 300 s of 2.5 m/s: 60.97 % (stored 6,097).
    EXPECT_EQ(tp->Sample10Hz(3000).FFatigueTemporary, 6097);
    EXPECT_DOUBLE_EQ(tp->calcFatigueTemp(300000), 60.97);
    EXPECT_DOUBLE_EQ(tp->calcFatigueTemp(450000), 60.97);

    run(4.1, 5000);
    EXPECT_EQ(tp->Sample10Hz(4000).FFatigueTemporary, 0);

    run(0, 5000); // standing
    EXPECT_EQ(tp->Sample10Hz(0).FFatigueTemporary, 10000);
    EXPECT_EQ(tp->Sample10Hz(4999).FFatigueTemporary, 10000);
    EXPECT_DOUBLE_EQ(tp->calcFatigueTotal(100000), 100.0);
}

TEST_F(Fatigue, ChronicFatigueFromDistanceAndHighIntensityDistance)
{
    tp->Sample10Hz(10).CumDistanceInMM = 11000000; // 11 km, no high-intensity distance
    tp->CalcFatigueAt10HzIndex(10);
    EXPECT_EQ(tp->Sample10Hz(10).FFatigueChroncal, 9000);
    EXPECT_DOUBLE_EQ(tp->calcFatigueChronical(1000), 90.0);
    tp->Sample10Hz(11).CumDistanceInMM = 110000000; // 110 km
    tp->CalcFatigueAt10HzIndex(11);
    EXPECT_EQ(tp->Sample10Hz(11).FFatigueChroncal, 0);
    tp->Sample10Hz(12).CumDistanceInMM = 0;
    tp->Sample10Hz(12).CumHIDInMM = 1250000; // 1.25 km at high intensity: 10 %
    tp->CalcFatigueAt10HzIndex(12);
    EXPECT_DOUBLE_EQ(tp->calcFatigueChronical(1200), 90.0);
    // Total = temporary x chronic / 100.
    tp->Sample10Hz(13).FFatigueTemporary = 8000;
    tp->Sample10Hz(13).FFatigueChroncal = 5000;
    EXPECT_DOUBLE_EQ(tp->calcFatigueTotal(1300), 40.0);
}

TEST_F(Fatigue, EnergyConsumedBetweenSlots)
{
    tp->Sample10Hz(10).CumEnergyConsumption = 100;
    tp->Sample10Hz(25).CumEnergyConsumption = 350;
    EXPECT_DOUBLE_EQ(tp->calcEnergyConsumption(1050, 2599), 250.0);
    EXPECT_DOUBLE_EQ(tp->calcEnergyConsumption(1050, 36000 * 100), 0.0); // past the index
    EXPECT_DOUBLE_EQ(tp->calcEnergyConsumption(-200, 1000), 0.0);
}

// A game part as the peak-output figures read it, with one member record.
class FakePart final : public IyufMIPGamePart, public IyufMIPGroupMember {
public:
    bool FPartIsEnded() const override { return ended; }
    std::int32_t FBeginTimePartInMS() const override { return begin; }
    std::int32_t FEndTimeInMS() const override { return end; }
    bool HasGroup() const override { return group; }
    IyufMIPGroupMember* MemberByTransponderID(std::int32_t) override
    {
        ++memberLookups;
        return this;
    }
    std::int32_t FMIPPeakoutput() const override { return peak; }
    std::int32_t FMIPStamina() const override { return stamina; }
    void SetMIPPeakoutput(std::int32_t v) override { peak = v; }
    void SetMIPStamina(std::int32_t v) override { stamina = v; }

    bool ended = true, group = true;
    std::int32_t begin = 0, end = 700000, peak = 0, stamina = 0, memberLookups = 0;
};

TEST(PeakOutput, ComputedOnceForAnEndedPartFromTheSecondTable)
{
    FigureDataset ds;
    TyufGameSpeedValues values;
    for (int i = 0; i < values.Count(); ++i)
        values.SetReferenceValue(i, 100);
    values.SetReferenceValuesLoaded(true);
    ds.events.withMIP = true;
    ds.events.gameSpeed = &values;
    ProbeTransponder tp(&ds, false);
    // Period 0 (5 s): 40 m at second 100 (a peak of 480 m/min); period 5 (90 s): 180 m at second 300.
    tp.setMIPDist(100, 0, 40000);
    tp.setMIPDist(300, 5, 180000);
    EXPECT_DOUBLE_EQ(tp.calcMIPDistIndex(100500, 0), 40.0);
    EXPECT_DOUBLE_EQ(tp.calcMIPDistIndex(100500, 10), 0.0);
    EXPECT_DOUBLE_EQ(tp.calcMIPDistIndex(99999999, 0), 0.0);

    FakePart part;
    part.ended = false;
    EXPECT_EQ(tp.calcMIPPeakOutput(&part), 0);
    EXPECT_EQ(part.memberLookups, 0); // no member created for a running part
    part.ended = true;
    EXPECT_EQ(tp.calcMIPPeakOutput(nullptr), 0);

    // Period 0: 40 m in 5 s = 480 m/min; period 5: 180 m in 90 s = 120 m/min.
    const std::int32_t peak = tp.calcMIPPeakOutput(&part);
    EXPECT_DOUBLE_EQ(values.GetValues(0), 480.0);
    EXPECT_DOUBLE_EQ(values.GetValues(5), 120.0);
    EXPECT_EQ(peak, static_cast<std::int32_t>(Round(values.PeakOutput())));
    EXPECT_EQ(tp.calcMIPStamina(&part), static_cast<std::int32_t>(Round(values.Stamina())));
    EXPECT_NE(peak, 0);

    // A stored peak output is returned without recomputing.
    part.peak = 37;
    values.SetValues(0, 0);
    EXPECT_EQ(tp.calcMIPPeakOutput(&part), 37);
    EXPECT_DOUBLE_EQ(values.GetValues(0), 0.0);

    // A part that ends past the table changes nothing.
    part.peak = 0;
    part.end = 3600 * 1000 + 5000;
    tp.RecalcGameSpeedDistance(part, &values);
    EXPECT_DOUBLE_EQ(values.GetValues(0), 0.0);
}

TEST(LoadFigures, ImuAndBmlqValues)
{
    TyufTransponderData tp(nullptr, false);
    tp.IMUValueInit(QStringList{"a", "b", "c"});
    tp.IMUValueAdd(100, {1000, 2000, 3000});
    tp.IMUValueAdd(200, {3000, 4000, 0});
    tp.IMUValueAdd(300, {50000, 0, 0});
    EXPECT_DOUBLE_EQ(tp.IMUValue(100, 300, {}), 0);
    // Samples at 100 and 200 (before 300), channels 0 and 1 (channel 7 does not exist).
    EXPECT_DOUBLE_EQ(tp.IMUValue(100, 300, {0, 1, 7}), (1e6 + 4e6 + 9e6 + 16e6) / 5e9);
    EXPECT_DOUBLE_EQ(tp.BMLQValue(200, {0, 1}), 5000.0);
    EXPECT_DOUBLE_EQ(tp.BMLQValue(250, {0, 1, 9}), 5000.0);

    TyufTransponderData none(nullptr, false);
    EXPECT_DOUBLE_EQ(none.IMUValue(0, 1000, {0}), 0);
    EXPECT_DOUBLE_EQ(none.BMLQValue(0, {0}), 0);
}

TEST(EngineCounts, ShiftsGallopsAndImpacts)
{
    FigureDataset ds;
    TyufTransponderData tp(&ds, false);
    EXPECT_EQ(tp.calcNumberIcehockeyShifts(0, 100000), 0); // no shift analysis
    EXPECT_TRUE(tp.isOnIce(0, 0, 0));

    ds.events.withShifts = true;
    ds.events.shifts = {{ihdIn, 1000, 0, 40000},
                        {ihdPenalty, 50000, 0, 0},
                        {ihdIn, 60000, 0, 30000},
                        {ihdOut, 90000, 0, 0},
                        {ihdIn, 100000, 0, 20000},
                        {ihdIn, 200000, 0, 99999}}; // begins at the end: not taken
    // In, Penalty, In, Out, In: two shifts; the return from the penalty box adds its time.
    EXPECT_EQ(tp.calcNumberIcehockeyShifts(0, 200000), 2);
    EXPECT_EQ(tp.calcAvgTOIPerShift(0, 200000), (40000 + 30000 + 20000) / 2);
    EXPECT_EQ(tp.calcAvgTOIPerShift(300000, 400000), 0);
    ds.events.onIce = false;
    EXPECT_FALSE(tp.isOnIce(0, 0, 0));

    ds.events.withEquestrian = true;
    ds.events.equestrian = {{1000, 3000, imtGallop}, {4000, 6000, imtNone}, {7000, 9000, imtGallop}};
    EXPECT_EQ(tp.calcNumberGallops(0, 9000), 2);
    EXPECT_EQ(tp.calcNumberGallops(0, 8999), 1); // counted by their end
    EXPECT_EQ(tp.calcGallop(0, 8000), 2);        // the second gallop is going on
    EXPECT_EQ(tp.calcGallop(0, 5000), 0);        // no gallop at 5000

    ds.events.withImpacts = true;
    ds.events.impacts = {{100}, {500}, {900}};
    EXPECT_EQ(tp.calcNumberImpacts(500, 100), 2);
}

TEST(BatteryAndBaseStations, LookUps)
{
    ProbeTransponder tp(nullptr, false);
    EXPECT_EQ(tp.calcBatteryStatus(1000), 0);
    tp.addBattery(1000, 102, 3875);
    tp.addBattery(5000, 101, 3700);
    EXPECT_EQ(tp.calcBatteryStatus(999), 0);
    EXPECT_DOUBLE_EQ(tp.calcBatteryVoltage(999), 0);
    EXPECT_EQ(tp.calcBatteryStatus(1000), 2);
    EXPECT_DOUBLE_EQ(tp.calcBatteryVoltage(4999), 3.875);
    EXPECT_EQ(tp.calcBatteryStatus(90000), 1);
    EXPECT_DOUBLE_EQ(tp.calcBatteryVoltage(90000), 3.7);

    // Base stations used are kept in bits 11-14 of the quality word.
    TyufTransponderData st(nullptr, false);
    const std::int32_t stations[] = {6, 4, 4, 5, 6};
    for (int i = 0; i < 5; ++i)
        st.appendSample(800 + i * 200, 1000, 1000, 0, 1, stations[i] << 11, 0, 0, 0);
    // Samples 1..3 (1000, 1200, 1400) lie around 1200 within 250 ms.
    EXPECT_NEAR(st.calcBaseStationsUsed(1200), 13.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(st.calcBaseStationsUsed(800), 0); // the first sample is never taken
}

TEST(OnField, MeasureBoxAndZeroCoordinates)
{
    FigureDataset ds;
    TyufTransponderData tp(&ds, false);
    RyufCalculatedPosition p;
    p.XinM = 10;
    p.YinM = 5;
    EXPECT_FALSE(tp.isOnField(p)); // no field
    TyufField field;
    ds.field = &field;
    EXPECT_TRUE(tp.isOnField(p));
    p.XinM = 0;
    EXPECT_FALSE(tp.isOnField(p)); // X = 0 is not on the field, even inside the box
    p.XinM = 60;
    EXPECT_FALSE(tp.isOnField(p));
    EXPECT_FALSE(tp.isOnField(RyufCalculatedPosition::Missing()));
    // By time: the computed position.
    tp.appendSample(0, 10000, 5000, 0, 1, 0, 0, 0, 0);
    tp.appendSample(1000, 70000, 5000, 0, 1, 0, 0, 0, 0);
    ds.duration = 1000;
    ds.positionAlgorithm = posLastKnown;
    tp.SetPositionAlgorithm(posLastKnown);
    EXPECT_TRUE(tp.isOnField(500));
    EXPECT_FALSE(tp.isOnField(5000)); // clamped to 1000: X = 70 m, outside
}

TEST(EnergyFiguresMissingData, ZeroWithoutData)
{
    TyufTransponderData bare(nullptr, false);
    EXPECT_DOUBLE_EQ(bare.calcEnergyConsumption(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcEnergyConsumption(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcFatigueTemp(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcFatigueChronical(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcFatigueTotal(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcMIPDistIndex(1000, 0), 0);
    EXPECT_EQ(bare.calcNumberImpacts(0, 1000), 0);
    EXPECT_EQ(bare.calcNumberGallops(0, 1000), 0);
    EXPECT_EQ(bare.calcGallop(0, 1000), 0);
    EXPECT_EQ(bare.calcNumberIcehockeyShifts(0, 1000), 0);
    EXPECT_EQ(bare.calcAvgTOIPerShift(0, 1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcBatteryVoltage(1000), 0);
    EXPECT_DOUBLE_EQ(bare.calcBaseStationsUsed(1000), 0);
    EXPECT_FALSE(bare.isOnField(1000));
    EXPECT_TRUE(bare.isOnIce(1000, 0, 0));
    FakePart part;
    EXPECT_EQ(bare.calcMIPPeakOutput(&part), 0); // no calculation
    bare.rebuildFatigueIndex();
}

} // namespace
} // namespace yuf
