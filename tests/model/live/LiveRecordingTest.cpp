// Live recording: storing live samples with their telemetry, the live 100 ms index, the
// per-second tables and the per-slot fatigue.

#include "model/transponder/TransponderData.h"

#include "model/field/Field.h"
#include "model/live/LiveTestSupport.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

using test::liveSample;

// Gives the tests a dataset that is recording and one transponder on it. tp is declared after ds,
// so it is destroyed first, while the dataset it was built on still exists.
struct LiveFixture : ::testing::Test {
    test::LiveDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
    void SetUp() override
    {
        // Maps antenna ids to antenna indexes. Index 5 is there for the test of a sample that gets
        // refused, and an id missing from the map, such as 99, is stored with index 0.
        ds.antennaIndex = {{11, 1}, {12, 2}, {15, 5}};
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(7);
    }
    void record(std::int32_t t, const RyufJEPSample& s)
    {
        tp->recordJEPSample(t, s);
        // The duration only moves forward: a late sample at 1250 after one at 1500 leaves it at
        // 1500. It moves even when the transponder drops the sample, as the store is not asked.
        ds.duration = std::max(ds.duration.load(), t);
    }
};

TEST_F(LiveFixture, SamplesThatCannotBeStoredAreDropped)
{
    // A time before the session start is refused, so the count is still 0 after both of these
    // calls.
    record(-1, liveSample(11, 1000, 1000));
    record(100, liveSample(15, 1000, 1000)); // antenna index 5
    EXPECT_EQ(tp->SampleCount(), 0);
    record(100, liveSample(99, 1000, 2000)); // antenna not mapped: index 0
    record(200, liveSample(12, 1000, 2000));
    ASSERT_EQ(tp->SampleCount(), 2);
    EXPECT_EQ(tp->Sample(0).Antenna(), 0);
    EXPECT_EQ(tp->Sample(1).Antenna(), 2);
    EXPECT_EQ(tp->Sample(1).ZinMM(), 1000);
}

// A slot covers 100 ms, so the times 1005 and 1090 both fall into slot 10, which links to the
// second of them, sample index 1.
TEST_F(LiveFixture, StoreAndIndexGrowthAndSlotLinks)
{
    record(1005, liveSample(11, 1, 1));
    record(1090, liveSample(11, 2, 2));
    EXPECT_EQ(tp->Sample10HzConst(10).LastSampleIndex, 1); // the last sample of the slot wins
    // 36000 slots hold one hour at 10 Hz, with 35999 as the last slot number.
    EXPECT_EQ(tp->Sample10HzCount(), 36000);
    // 3600000 / 100 is slot 36000, the first one past the hour, so the index grows by another
    // 36000 slots while the sample store keeps its size.
    record(3600000, liveSample(11, 3, 3));
    EXPECT_EQ(tp->Sample10HzCount(), 72000);
    EXPECT_EQ(tp->SampleCapacity(), 500000);

    // A second transponder starts with an empty store, so the loop's 500000 samples, one per
    // millisecond, fill it exactly and the next sample is the one that makes it grow.
    TyufTransponderData big(&ds, false);
    for (std::int32_t i = 0; i < 500000; ++i)
        big.recordJEPSample(i, liveSample(11, i % 1000, 0));
    EXPECT_EQ(big.SampleCapacity(), 500000);
    big.recordJEPSample(500000, liveSample(11, 0, 0)); // the 500,001st sample
    EXPECT_EQ(big.SampleCapacity(), 1000000);
    EXPECT_EQ(big.SampleCount(), 500001);
}

TEST_F(LiveFixture, FieldQuarterTurnsBeforePacking)
{
    TyufField field;
    // The argument counts quarter turns, in spite of the method's name. One turn takes (x, y) to
    // (-y, x), so (1000, 2000) is stored as (-2000, 1000).
    field.SetTransposeRotationdegrees(1);
    ds.field = &field;
    record(100, liveSample(11, 1000, 2000));
    record(200, liveSample(11, -1000, 0));
    EXPECT_EQ(tp->Sample(0).XinMM(), -2000);
    EXPECT_EQ(tp->Sample(0).YinMM(), 1000);
    EXPECT_EQ(tp->Sample(1).XinMM(), 0);
    EXPECT_EQ(tp->Sample(1).YinMM(), -1000);
    // Two quarter turns negate both coordinates. The setting is read when a sample is recorded, so
    // the change applies from the next sample on.
    field.SetTransposeRotationdegrees(2);
    record(300, liveSample(11, 1000, 2000));
    EXPECT_EQ(tp->Sample(2).XinMM(), -1000);
    EXPECT_EQ(tp->Sample(2).YinMM(), -2000);
    // The field is a local of this test and is gone before the fixture's dataset and transponder
    // are, so the pointer to it has to be cleared here.
    ds.field = nullptr;
}

TEST_F(LiveFixture, LateSampleIsPutInOrderAndLinked)
{
    record(1000, liveSample(11, 1000, 0));
    record(1100, liveSample(11, 1100, 0));
    record(1500, liveSample(11, 1500, 0));
    record(1250, liveSample(11, 1250, 0)); // late
    ASSERT_EQ(tp->SampleCount(), 4);
    const std::int32_t times[] = {1000, 1100, 1250, 1500};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tp->getSampleTime(i), times[i]);
    // Putting 1250 at index 2 moves the sample of 1500 from index 2 to 3, so the link of slot 15
    // must move with it. Slot 13 got no sample and keeps -1.
    EXPECT_EQ(tp->Sample10HzConst(11).LastSampleIndex, 1);
    EXPECT_EQ(tp->Sample10HzConst(12).LastSampleIndex, 2);
    EXPECT_EQ(tp->Sample10HzConst(13).LastSampleIndex, -1);
    EXPECT_EQ(tp->Sample10HzConst(15).LastSampleIndex, 3);
    // 1300 lies 50 ms after the late sample and 200 ms before the next one, and the late sample's
    // index is the answer.
    EXPECT_EQ(tp->getSampleIndex(1300), 2);
    EXPECT_NEAR(tp->calcPosition(1250).XinM, 1.25, 1e-9);
}

TEST_F(LiveFixture, TelemetryRouting)
{
    // Heart rate: the same type and data word twice stores one sample.
    record(1000, liveSample(11, 0, 0, 0, 60, 512));
    record(1040, liveSample(11, 0, 0, 0, 60, 512));
    record(1080, liveSample(11, 0, 0, 0, 60, 500));
    // Three records leave two heart rate samples: the word 512 at 1040 repeats the one at 1000 and
    // is skipped, while 500 differs and is kept.
    EXPECT_EQ(tp->HeartbeatCount(), 2);
    EXPECT_FALSE(tp->HeartbeatFiltered());
    // Bpm reading.
    record(3000, liveSample(11, 0, 0, 0, 253, 120));
    EXPECT_EQ(tp->HeartbeatCount(), 3);
    // The reading came in as 120, but the stored word is 500. The type stays as received, so a
    // reader can tell this sample from a raw one.
    EXPECT_EQ(tp->HeartbeatSampleConst(2).TelemetryData, 500);
    EXPECT_EQ(tp->HeartbeatSampleConst(2).TelemetryType, 253);
    // The other raw word's kind, with its low bits set.
    record(3040, liveSample(11, 0, 0, 0, 59, 700));
    EXPECT_EQ(tp->HeartbeatCount(), 4);
    EXPECT_EQ(tp->HeartbeatSampleConst(3).TelemetryType, 59);

    // Accelerometer: type 124 carries the 8 g range flag, 125 does not.
    RyufJEPSample a = liveSample(11, 0, 0, 0, 124);
    a.SetAxes(14, 0, 0); // z, x, y
    record(3100, a);
    a.TelemetryType = 125;
    a.SetAxes(56, 0, 0);
    record(3120, a);
    ASSERT_EQ(tp->AccelerometerCount(), 2);
    EXPECT_EQ(tp->AccelerometerSample(0).GetAccelmeterType(), amt8G);
    EXPECT_EQ(tp->AccelerometerSample(1).GetAccelmeterType(), amt2G);
    // SetAxes takes z first, but the value of z is read at index 2. In the 8 g range 14 counts
    // make 1 g; the 2 g range is four times finer, so there it takes 56.
    EXPECT_DOUBLE_EQ(tp->AccelerometerSample(0).GetAccelValue(2), 1.0);
    // Both readings are 1 g long, so the filtered gravity stays at 1.0 across the change of range.
    // Scaling the second reading with the first one's range would move it.
    EXPECT_DOUBLE_EQ(tp->AccelerometerFiltered(1).LowPassGrav, 1.0);

    // Motion unit.
    RyufJEPSample m = liveSample(11, 0, 0, 0, 201);
    m.SetAxes(0, 100, 0);
    record(3200, m);
    EXPECT_EQ(tp->MUCOStore(mocuGyrometer)->Count(), 1);
    // The 100 was set as x, which is axis 0 here, and the reader scales it by 1 / 1023.
    EXPECT_DOUBLE_EQ(tp->CalcMUCOGyroAxis(3200, 0), 100 / 1023.0);
    // The same time is used for all three motion types, since they go to separate stores that hold
    // one sample each afterwards.
    m.TelemetryType = 196;
    record(3200, m);
    m.TelemetryType = 207;
    record(3200, m);
    EXPECT_EQ(tp->MUCOStore(mucoAccelerator)->Count(), 1);
    EXPECT_EQ(tp->MUCOStore(mocuMagnetometer)->Count(), 1);

    // Battery: only words with a matching check byte are kept; the store grows either way.
    record(4000, liveSample(11, 0, 0, 0, 102, 3875, RyufTelemetry::ComputeCRC(102, 3875) ^ 1));
    EXPECT_EQ(tp->BatteryCount(), 0);
    EXPECT_EQ(tp->BatteryCapacity(), 240);
    record(4100, liveSample(11, 0, 0, 0, 102, 3875, RyufTelemetry::ComputeCRC(102, 3875)));
    ASSERT_EQ(tp->BatteryCount(), 1);
    EXPECT_EQ(tp->BatterySample(0).Voltage, 3875);
    EXPECT_EQ(tp->BatterySample(0).Flag, 102);

    // Unknown types store nothing; every position was stored.
    record(5000, liveSample(11, 0, 0, 0, 17, 1));
    EXPECT_EQ(tp->HeartbeatCount(), 4);
    // Thirteen records give thirteen positions. The three at 3200 share a time and are all kept,
    // and a refused battery word or a repeated heart rate word does not cost the sample its
    // position.
    EXPECT_EQ(tp->SampleCount(), 13);
}

TEST_F(LiveFixture, WithoutTelemetryIdsEverySampleIsHeartRate)
{
    ds.useTelemetryIDs = false;
    // With telemetry ids in use, type 124 would be an accelerometer sample. Without them the type
    // is ignored and the data word is taken as a beat interval.
    record(1000, liveSample(11, 0, 0, 0, 124, 0x3838));
    record(1040, liveSample(11, 0, 0, 0, 0, 512));
    EXPECT_EQ(tp->HeartbeatCount(), 2);
    EXPECT_EQ(tp->AccelerometerCount(), 0);
    // The interval is in 1/1024 s, so 512 is half a second: 61440 / 512 = 120 bpm.
    EXPECT_NEAR(tp->getRawHosandHeartbeat(1), 120, 1e-9);
}

TEST_F(LiveFixture, LiveIndexLagsAndProvisionalSlotsCarryTheTotals)
{
    tp->SetSpeedFrameInterval(500);
    tp->InitLiveNewTransponder();
    // The transponder owns the calculation and the dataset only points at it, so this reference is
    // good while tp keeps that object.
    test::LiveTestCalculation& calc = *ds.lastCalculation;
    EXPECT_EQ(calc.FTimeFrame(), 10);
    calc.withMIP = true;
    // Replaces the values whose stored form is checked below. Position and distance are left alone
    // and still come from the recorded samples.
    calc.hook = [](std::int32_t t, test::LiveStepValues& v) {
        v.acceleration = t == 5000 ? 40.0 : 31.9;
        v.speed = 3.0;
        v.heartbeat = 150.26;
        v.energyKcal = t / 1000.0;
        for (int p = 0; p < 10; ++p)
            v.mip[p] = t / 1000.0 + p;
    };
    // 3 m/s along X from -5 m, 25 Hz, distance in the samples.
    for (std::int32_t t = 0; t <= 10000; t += 40)
        record(t, liveSample(11, -5000 + 3 * t, 2000, 3 * t));
    tp->updateLiveIndex();

    // The end slot is the last sample time less the delay of 1050 ms and the speed window of 500
    // ms: 10000 - 1550 = 8450, which falls in slot 84.
    EXPECT_EQ(tp->LiveUpdateTimestamp(), 8400); // slot 84
    const RyufSampleIdx10Hz& s84 = tp->Sample10HzConst(84);
    EXPECT_EQ(s84.XinMM, -5000 + 3 * 8400);
    EXPECT_EQ(s84.YinMM, 2000);
    EXPECT_EQ(s84.CumDistanceInMM, 3 * 8400);
    // The stored units are finer than the calculation's: 3.0 m/s becomes 3000, 31.9 m/s^2 becomes
    // 31900 and 150.26 bpm becomes 15026. Energy is kept in whole kcal, so 8.4 becomes 8.
    EXPECT_EQ(s84.FSpeedMMS, 3000);
    EXPECT_EQ(s84.FAcceleration, 31900);
    EXPECT_EQ(s84.FHeartbeat, 15026);
    EXPECT_EQ(s84.CumEnergyConsumption, 8);
    EXPECT_EQ(tp->Sample10HzConst(50).FAcceleration, 0); // 40 m/s^2 is stored as 0
    // The hook gives 8 + 3 = 11 for entry 3 at second 8, stored times 1000.
    EXPECT_EQ(tp->MIPDist1Hz(8, 3), 11000);
    TyufBinZonesSample bins;
    ASSERT_TRUE(tp->BinIndexes().SpeedAbs.GetSample(8000, bins));
    // The tables hold one sample per second; seconds 0 to 8 make nine.
    EXPECT_EQ(tp->BinIndexes().SpeedAbs.SamplesCount(), 9);
    // Slots after the end slot, up to the duration, are provisional. They repeat the running
    // totals, so a difference between two slots gives no negative distance, while momentary values
    // stay 0.
    for (std::int32_t n = 85; n <= 100; ++n) {
        const RyufSampleIdx10Hz& s = tp->Sample10HzConst(n);
        EXPECT_EQ(s.XinMM, 0) << n;
        EXPECT_EQ(s.CumDistanceInMM, s84.CumDistanceInMM) << n;
        EXPECT_EQ(s.CumEnergyConsumption, 8) << n;
        EXPECT_EQ(s.FFatigueTemporary, s84.FFatigueTemporary) << n;
        EXPECT_EQ(s.FSpeedMMS, 0) << n;
        EXPECT_EQ(s.FHeartbeat, 0) << n;
    }
    EXPECT_EQ(tp->PreliminaryIndex(), 100);
    // The index readers stop at the last computed slot.
    EXPECT_EQ(tp->Get10HzIndex(9900, true), 84);

    // A second run with nothing new changes nothing; more samples move the end on.
    const std::int64_t steps = calc.steps;
    tp->updateLiveIndex();
    // The step count shows that no time step was processed a second time.
    EXPECT_EQ(calc.steps, steps);
    for (std::int32_t t = 10040; t <= 12000; t += 40)
        record(t, liveSample(11, -5000 + 3 * t, 2000, 3 * t));
    tp->updateLiveIndex();
    EXPECT_EQ(tp->LiveUpdateTimestamp(), 10400);
    // Slot 90 was provisional with x = 0 after the first run and is now computed: -5000 + 27000 =
    // 22000 mm. The new end is 12000 - 1550 = 10450, slot 104.
    EXPECT_EQ(tp->Sample10HzConst(90).XinMM, -5000 + 3 * 9000);
    EXPECT_EQ(tp->PreliminaryIndex(), 120);
}

TEST_F(LiveFixture, NothingHappensBeforeTheDelayIsCovered)
{
    tp->InitLiveNewTransponder();
    tp->updateLiveIndex(); // no samples
    record(0, liveSample(11, 0, 0));
    record(1000, liveSample(11, 0, 0));
    tp->updateLiveIndex(); // end slot 0
    // With the end at slot 0 not even that slot is computed, and no provisional slots are made
    // although the duration reaches slot 10.
    EXPECT_EQ(ds.lastCalculation->steps, 0);
    EXPECT_EQ(tp->PreliminaryIndex(), 0);
}

TEST_F(LiveFixture, InitLiveNewTransponderWithoutDatabaseClearsThePositionRow)
{
    // Storing positions is asked for, but there is no database to hold a row, so the row stays
    // null. The time step must be set all the same.
    ds.storeLivePositions = true;
    tp->InitLiveNewTransponder();
    EXPECT_EQ(tp->DBPosition(), nullptr);
    EXPECT_EQ(tp->Calculation()->FTimeFrame(), 10);
}

TEST(LiveNewTransponder, SavesItsRowAndAFailedSaveLeavesItRecording)
{
    test::LiveDataset ds;
    ds.withDatabase = true;
    ds.storeLivePositions = true;
    ds.dtsID = 31;
    ds.antennaIndex = {{11, 1}};
    // Only the first save fails, so the second transponder on the same dataset can save its row.
    ds.transponderTable.failingSaves = 1;
    TyufTransponderData failing(&ds, false);
    failing.SetTPid(7);
    failing.SetSpeedFrameInterval(500);
    // The exception reaches the caller. What recording needs must therefore be in place before the
    // save is tried, as the checks below show.
    EXPECT_THROW(failing.InitLiveNewTransponder(), std::runtime_error);
    EXPECT_TRUE(ds.transponderTable.saved.empty());
    // The live row exists and the calculation steps at the live time step all the same.
    ASSERT_NE(failing.DBPosition(), nullptr);
    EXPECT_EQ(failing.Calculation()->FTimeFrame(), 10);
    for (std::int32_t t = 0; t <= 4000; t += 40) {
        failing.recordJEPSample(t, test::liveSample(11, 3 * t, 0, 3 * t));
        ds.duration = t;
    }
    failing.updateLiveIndex();
    // 4000 - 1050 - 500 = 2450, so slot 24 is the last one computed.
    EXPECT_EQ(failing.LiveUpdateTimestamp(), 2400);
    EXPECT_EQ(failing.Sample10HzConst(24).CumDistanceInMM, 3 * 2400);

    // The next transponder's row is saved with the dataset id, its number and its athlete.
    TyufTransponderData saved(&ds, false);
    saved.SetTPid(8);
    saved.SetAthleteName(QStringLiteral("Runner"));
    saved.InitLiveNewTransponder();
    // The one row is that of transponder 8; the failed save left none behind.
    ASSERT_EQ(ds.transponderTable.saved.size(), 1u);
    EXPECT_EQ(ds.transponderTable.saved[0].dtsID, 31);
    EXPECT_EQ(ds.transponderTable.saved[0].tpID, 8);
    EXPECT_EQ(ds.transponderTable.saved[0].athleteName, QStringLiteral("Runner"));
    EXPECT_EQ(saved.Calculation()->FTimeFrame(), 10);
}

// Tests the fatigue figures on slots filled by hand, without samples or a calculation.
struct FatigueFixture : ::testing::Test {
    test::FakeDataset ds;
    TyufTransponderData tp{&ds, false};
    // Slots 0..n with a constant speed (m/s) and high-intensity distance.
    void run(double speed, std::int32_t lastSlot, double hidPerSlot = 0)
    {
        // The index must reach lastSlot before the slots are written. A shorter run after a longer
        // one rewrites only the slots up to its own end.
        tp.growSampleIdx10HzTo(lastSlot);
        for (std::int32_t k = 0; k <= lastSlot; ++k) {
            // A slot is 100 ms, so 1 m/s adds 100 mm per slot: 2.5 m/s puts 875000 mm into slot
            // 3500.
            tp.Sample10Hz(k).CumDistanceInMM = static_cast<std::int32_t>(speed * 100 * k);
            tp.Sample10Hz(k).CumHIDInMM = static_cast<std::int32_t>(hidPerSlot * k);
        }
    }
};

TEST_F(FatigueFixture, TemporaryAndChronicFatigue)
{
    run(0, 100);
    tp.CalcFatigueAt10HzIndex(100);
    // Fatigue is stored in hundredths of a percent, so 10000 is the full 100 % of someone who has
    // not moved.
    EXPECT_EQ(tp.Sample10HzConst(100).FFatigueTemporary, 10000);
    EXPECT_EQ(tp.Sample10HzConst(100).FFatigueChroncal, 10000);

    // 3500 slots are 350 s at a steady speed. The temporary figure drops to 6097 at 2.5 m/s and to
    // 0 at 4.1 m/s.
    run(2.5, 3500);
    tp.CalcFatigueAt10HzIndex(3500);
    EXPECT_EQ(tp.Sample10HzConst(3500).FFatigueTemporary, 6097);

    run(4.1, 3500);
    tp.CalcFatigueAt10HzIndex(3500);
    EXPECT_EQ(tp.Sample10HzConst(3500).FFatigueTemporary, 0);

    // 11 km without high-intensity distance: 90 %; 110 km: 0.
    run(11000000.0 / 100 / 1000, 1000);
    tp.CalcFatigueAt10HzIndex(1000);
    EXPECT_EQ(tp.Sample10HzConst(1000).FFatigueChroncal, 9000);
    run(110000000.0 / 100 / 1000, 1000);
    tp.CalcFatigueAt10HzIndex(1000);
    EXPECT_EQ(tp.Sample10HzConst(1000).FFatigueChroncal, 0);
}

} // namespace
} // namespace yuf
