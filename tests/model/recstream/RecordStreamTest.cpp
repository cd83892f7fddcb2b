// The transponder record: round trip of the newest layout, the properties-only form, the cut of
// the live growth reserve, the readers of older layouts (fixtures written by make_fixtures.py
// from the layouts) and hostile records.

#include "model/transponder/TransponderData.h"
#include "shared/progress/Progress.h"
#include "shared/stream/StreamStrings.h"
#include "model/support/FakeDataset.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

using namespace yuf;
using yuf::test::FakeDataset;
// The record's layout versions (cRecordVersion...) are members of the transponder class.
using Transponder = TyufTransponderData;

namespace {

// Reaches the stores that only the recorder fills.
class TestTransponder : public TyufTransponderData {
public:
    using TyufTransponderData::TyufTransponderData;
    // Appends one battery sample straight into the store, bypassing the recording path. The spare
    // capacity it leaves behind is deliberate test material: the round trip later checks that
    // writing the record trims it.
    void addBattery(std::int32_t t, std::uint8_t flag, std::uint16_t mv)
    {
        const std::int32_t n = MotionSensors().Battery().count();
        // The new sample goes to index n, one past the present count, so room must exist before
        // the write. Two calls leave a capacity of 241 (1 + 240) for two samples.
        MotionSensors().Battery().setCapacity(n + 240);
        RyufBatterySample b;
        b.TimeStampInMS = t;
        b.Flag = flag;
        b.Voltage = mv;
        b.CRC = 0x33;
        MotionSensors().Battery().at(n) = b;
        // The count is raised after the slot is filled. The next call takes it as its own n, so
        // without this step the next sample would overwrite this one.
        MotionSensors().Battery().setCount(n + 1);
    }
    // Fills row s with base + k for each period k, so a value read back tells both its row and its
    // column: base 70 in row 7 gives 73 at period 3.
    void setMIPRow(std::int32_t s, std::int32_t base)
    {
        // Grows the table when the row lies past its end and never shrinks it, so rows may be set
        // in rising order: row 7 needs a capacity of 8.
        if (LiveIndex().MIPCapacity() <= s)
            LiveIndex().SetMIPCapacity(s + 1);
        for (int k = 0; k < cMIPDistPeriods; ++k)
            LiveIndex().MIPRow(s).Values[static_cast<std::size_t>(k)] = base + k;
    }
    // Capacity is not the same as count here: these two let a test see whether unused reserve was
    // released, which the sample counts cannot show.
    std::int32_t batteryCapacity() const { return MotionSensors().Battery().capacity(); }
    std::int32_t imuCapacity() const { return MotionSensors().IMUSamples().capacity(); }
};

// Takes the transponder by non-const reference because a full write may change it: outside a
// recording, the writer trims the 100 ms index and the reserves of the stores in place. Code that
// compares capacities or slot counts must therefore mind whether it looks before or after this
// call.
ByteBuffer write(TyufTransponderData& tp, bool propertiesOnly = false)
{
    BinaryWriter w;
    tp.writeToStream(w, nullptr, propertiesOnly);
    return w.take();
}

// Besides loading the record, this checks that the reader consumed exactly its bytes. A reader
// that stops early would leave whatever follows in a larger stream misaligned, although the fields
// themselves might look right.
void read(TyufTransponderData& tp, const ByteBuffer& bytes, std::int32_t version = TyufTransponderData::cRecordVersion)
{
    BinaryReader r(bytes);
    tp.readFromStream(r, version, nullptr);
    EXPECT_TRUE(r.atEnd()) << "record of version " << version << " not read to its end";
}

// A transponder with every block of the record filled.
void populate(TestTransponder& tp, FakeDataset& ds)
{
    // Neighbouring fields of the same type get different values (antennas 2001 to 2004, 9.25, 4.5
    // and 5.75 for the maxima), so a writer and reader that disagree on the order of two fields
    // are caught by the later comparisons.
    tp.SetTPid(12);
    // The names hold letters outside ASCII, so a string written or read with a narrower encoding
    // would not compare equal.
    tp.SetVestID(QStringLiteral("Vest ä"));
    tp.SetAntenna1ID(2001);
    tp.SetAntenna2ID(2002);
    tp.SetAntenna3ID(2003);
    tp.SetAntenna4ID(2004);
    tp.SetRole(roleAthlete);
    tp.SetPlayerRole(4);
    tp.SetAthleteName(QStringLiteral("Åsa Runner"));
    tp.SetAthleteCategory(QStringLiteral("U21"));
    tp.SetAthleteColor(0x123456);
    tp.SetVisibleIn3D(false);
    tp.SetAthleteMaxHeartbeat(201);
    tp.SetAthleteMaxSpeed(9.25);
    tp.SetAthleteMaxAcceleration(4.5);
    tp.SetAthleteMaxDeceleration(5.75);
    tp.SetShirtNumber(23);
    tp.SetAthleteWeight(71.5);
    tp.SetAthleteHeight(1.79);
    tp.SetAthleteRecon(3.25);
    tp.SetAthleteFTP(280);
    tp.SetAthleteFTPtime(540);
    tp.SetAthletePreferredArm(1);
    tp.SetSystemID(QStringLiteral("sys-1"));
    tp.SetExternalID(QStringLiteral("ext-1"));
    tp.SetRemark(QStringLiteral("left knee"));
    tp.setDataSource(dscZXY);
    tp.SetBadData(true);
    tp.SetBadHB(false);
    tp.SetSpeedFrameInterval(300);
    tp.SetAccelFrameInterval(350);
    tp.SetUseSensorSpeed(true);
    tp.SetPositionSensitivity(ds.positionSensitivity);
    tp.SetPositionAlgorithm(ds.positionAlgorithm);
    // 200 samples at 40 ms steps: the last lies at 199 * 40 = 7960 ms. The antenna number runs
    // through 1 to 4.
    for (int i = 0; i < 200; ++i)
        tp.appendSample(i * 40, 1000 + i * 13, -2000 + i * 7, 1500, i % 4 + 1, 0x2800, i * 52, 1300 + i, -40 + i);
    // The session has to end at the last sample before anything is written, because the writer
    // cuts the 100 ms index by the duration: 7960 / 100 + 1 = 80 slots, just the number filled
    // below.
    ds.duration = tp.getLastSampleTime();
    // Each column grows by its own step per slot, so a mixed-up column or a shifted slot shows.
    // Slot 33 must come back with 33 * 7 = 231 in CumHIDInMM and 9033 in FFatigueTemporary.
    for (int n = 0; n < 80; ++n) {
        RyufSampleIdx10Hz& s = tp.Sample10Hz(n);
        s.XinMM = n * 10;
        s.YinMM = -n * 10;
        s.FSpeedMMS = static_cast<std::uint16_t>(1000 + n);
        s.CumDistanceInMM = n * 130;
        s.CumHIDInMM = n * 7;
        s.CumSpeedIndex = n * 1000;
        s.FFatigueTemporary = static_cast<std::uint16_t>(9000 + n);
    }
    // 80 slots of 100 ms each end at 8000 ms, the value the reader is expected to arrive at from
    // the slot count.
    tp.SetLiveUpdateTimestamp(8000);
    // Two rows with a gap between them: the table has to keep row 7 at its place and not pack the
    // filled rows together.
    tp.setMIPRow(0, 10);
    tp.setMIPRow(7, 70);
    // Zone 0 stays at its initial values while zones 1 and 2 each get a different member, so a
    // shift by one zone would be noticed.
    TyufArrayBinZoneSamples zones(3);
    zones[1].CumDistanceInMM = 5000;
    zones[2].CumTimeInMS = 700;
    tp.BinIndexes().SpeedAbs.Reset(0, 3);
    tp.BinIndexes().SpeedAbs.AddSample(0, zones);
    tp.BinIndexes().SpeedAbs.AddSample(5000, zones);
    for (int i = 0; i < 8; ++i)
        tp.AddHeartbeat(i * 900, 512 + i, 60);
    tp.SetHeartbeatFiltered(true);
    // The last argument alternates, so samples of both measuring ranges stand next to each other
    // and the range has to survive for each sample, not once for the whole store.
    for (int i = 0; i < 30; ++i)
        tp.AddAccelerometerSample(i * 250, static_cast<std::int8_t>(i), -3, 56, i % 2 == 0);
    tp.AddMUCOSample(mucoAccelerator, 120, 1, 2, 3);
    tp.AddMUCOSample(mocuGyrometer, 220, 4, 5, 6);
    tp.AddMUCOSample(mocuMagnetometer, 320, 7, 8, 9);
    // Two calls are needed to make the reserve exceed the count by a wide margin; the values
    // differ in every argument so that the second sample can be told from the first.
    tp.addBattery(1000, 101, 3800);
    tp.addBattery(6000, 102, 3700);
    // Laps come before sectors, and the times are chosen so that both sectors (1200 and 3000 ms)
    // fall between the first lap at 1000 ms and the second at 5000 ms. The round trip relies on
    // this when it expects the second sector to belong to lap 0.
    tp.AddLap(1000);
    tp.AddLap(5000);
    tp.AddSector(1200, 1, 0);
    tp.AddSector(3000, 2, 0);
    // The headers set the number of channels: two names here, so each added sample carries two
    // values.
    tp.IMUValueInit({QStringLiteral("ax"), QStringLiteral("gyro z")});
    tp.IMUValueAdd(100, {0.5, -1.25});
    tp.IMUValueAdd(200, {0.75, 3.0});
}

} // namespace

TEST(RecordStream, FullTransponderRoundTrip)
{
    FakeDataset ds;
    // The duration starts at zero and is set by populate once the samples are in.
    ds.duration = 0;
    TestTransponder a(&ds, false);
    populate(a, ds);
    const ByteBuffer first = write(a);

    // The target shares the dataset with the source, so the duration that sizes the index is the
    // same on both sides.
    TestTransponder b(&ds, true);
    read(b, first);
    EXPECT_EQ(b.TPid(), 12);
    EXPECT_EQ(b.VestID(), QStringLiteral("Vest ä"));
    EXPECT_EQ(b.Antenna1ID(), 2001);
    EXPECT_EQ(b.Antenna4ID(), 2004);
    EXPECT_EQ(b.PlayerRole(), 4);
    EXPECT_EQ(b.GetAthleteName(), QStringLiteral("Åsa Runner"));
    EXPECT_EQ(b.AthleteCategory(), QStringLiteral("U21"));
    EXPECT_EQ(b.GetAthleteColor(), 0x123456);
    EXPECT_FALSE(b.VisibleIn3D());
    EXPECT_EQ(b.GetAthleteMaxHeartbeat(), 201);
    EXPECT_DOUBLE_EQ(b.GetAthleteMaxSpeed(), 9.25);
    EXPECT_DOUBLE_EQ(b.GetAthleteMaxDeceleration(), 5.75);
    EXPECT_EQ(b.ShirtNumber(), 23);
    EXPECT_DOUBLE_EQ(b.GetAthleteWeight(), 71.5);
    EXPECT_DOUBLE_EQ(b.GetAthleteRecon(), 3.25);
    EXPECT_EQ(b.AthleteFTPtime(), 540);
    EXPECT_EQ(b.SystemID(), QStringLiteral("sys-1"));
    EXPECT_EQ(b.ExternalID(), QStringLiteral("ext-1"));
    EXPECT_EQ(b.Remark(), QStringLiteral("left knee"));
    EXPECT_EQ(b.DataSource(), dscZXY);
    EXPECT_TRUE(b.BadData());
    EXPECT_EQ(b.SpeedFrameInterval(), 300);
    EXPECT_EQ(b.AccelFrameInterval(), 350);
    EXPECT_TRUE(b.GetUseSensorSpeed());
    EXPECT_TRUE(b.Initialized());

    // The count is asserted, not just expected, because the loop below indexes up to it.
    ASSERT_EQ(b.SampleCount(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(b.Sample(i), a.Sample(i)) << i;
    EXPECT_EQ(b.Sample10HzCount(), ds.duration / 100 + 1);
    EXPECT_EQ(b.LiveUpdateTimestamp(), b.Sample10HzCount() * 100);
    EXPECT_EQ(b.Sample10HzConst(33).CumHIDInMM, 33 * 7);
    EXPECT_EQ(b.Sample10HzConst(33).FFatigueTemporary, 9033);
    // Row 7 was filled from base 70, so period 3 holds 70 + 3.
    EXPECT_EQ(b.MIPDist1Hz(7, 3), 73);
    TyufBinZonesSample bins;
    ASSERT_TRUE(b.BinIndexes().SpeedAbs.GetSample(5000, bins));
    EXPECT_EQ(bins.Zones.at(1).CumDistanceInMM, 5000);
    ASSERT_EQ(b.HeartbeatCount(), 8);
    EXPECT_EQ(b.HeartbeatSampleConst(7), a.HeartbeatSampleConst(7));
    EXPECT_TRUE(b.HeartbeatFiltered());
    ASSERT_EQ(b.AccelerometerCount(), 30);
    EXPECT_EQ(b.AccelerometerSample(29), a.AccelerometerSample(29));
    // The filtered values depend on the samples before them, so equality at the last index covers
    // the filter's run over all 30 samples.
    EXPECT_FLOAT_EQ(b.AccelerometerFiltered(29).XAcceleration, a.AccelerometerFiltered(29).XAcceleration);
    EXPECT_EQ(b.MUCOStore(mocuGyrometer)->Count(), 1);
    EXPECT_EQ(b.MUCOStore(mocuGyrometer)->Samples.get(0), a.MUCOStore(mocuGyrometer)->Samples.get(0));
    ASSERT_EQ(b.BatteryCount(), 2);
    EXPECT_EQ(b.BatterySample(1), a.BatterySample(1));
    ASSERT_EQ(b.getLapCount(), a.getLapCount());
    EXPECT_EQ(b.getLap(1)->EntryInMS(), 5000);
    ASSERT_EQ(b.getSectorCount(), 2);
    EXPECT_EQ(b.getSector(1)->SectorIndex(), 2);
    // A sector refers to its lap by pointer. The comparison is with the lap of b, so the link must
    // be rebuilt inside the target; a pointer to the lap of a would fail.
    EXPECT_EQ(b.getSector(1)->Lap(), b.getLap(0));
    EXPECT_EQ(b.IMUHeaders(), a.IMUHeaders());
    ASSERT_EQ(b.IMUCount(), 2);
    EXPECT_EQ(b.IMUSample(1), a.IMUSample(1));

    // The writer gave back the reserves of the battery and IMU stores.
    EXPECT_EQ(a.batteryCapacity(), 2);
    EXPECT_EQ(a.imuCapacity(), 2);

    // Reading repairs the accelerometer index; from then on the record is stable.
    const ByteBuffer second = write(b);
    // Just the sizes of the first and second record are compared, because the repaired index may
    // hold other entries in the same number of slots. The full byte comparison follows one
    // generation later, between b and c.
    EXPECT_EQ(second.size(), first.size());
    TestTransponder c(&ds, true);
    read(c, second);
    // Reading and writing again must reproduce the bytes exactly. A repair that altered its own
    // result on the next pass would fail here.
    EXPECT_EQ(write(c), second);
}

TEST(RecordStream, PropertiesOnlyRecordHasItsSizeAndLeavesDataAlone)
{
    FakeDataset ds;
    TyufTransponderData a(&ds, false);
    // The name and category are emptied first so that the size below does not depend on what a new
    // transponder is given for them.
    a.SetAthleteName(QString());
    a.SetAthleteCategory(QString());
    a.SetTPid(5);
    a.SetAntenna1ID(77);
    EXPECT_EQ(write(a, true).size(), 146u);

    a.SetAthleteName(QStringLiteral("Kim"));
    a.SetRemark(QStringLiteral("ab"));
    const ByteBuffer bytes = write(a, true);
    // Strings cost two bytes per UTF-16 unit on top of the fixed part: "Kim" adds 6 and "ab" adds
    // 4, so 146 becomes 156.
    EXPECT_EQ(bytes.size(), 146u + 2 * 3 + 2 * 2);

    TyufTransponderData b(&ds, true);
    // The target gets samples and a lap of its own, which the source lacks. If reading the short
    // form touched the data blocks, these would be lost or their counts would change.
    for (int i = 0; i < 10; ++i)
        b.appendSample(i * 100, 1, 2, 0, 1, 0, 0, 0, 0);
    b.AddLap(200);
    // Taken before the read, since the number of slots is compared with itself afterwards and not
    // with a fixed number.
    const std::int32_t slotCount = b.Sample10HzCount();
    read(b, bytes);
    EXPECT_EQ(b.TPid(), 5);
    EXPECT_EQ(b.Antenna1ID(), 77);
    EXPECT_EQ(b.GetAthleteName(), QStringLiteral("Kim"));
    EXPECT_EQ(b.SampleCount(), 10);
    EXPECT_EQ(b.Sample10HzCount(), slotCount);
    EXPECT_EQ(b.getLapCount(), 1);
}

TEST(RecordStream, WriterCutsTheLiveReserveToTheSession)
{
    FakeDataset ds;
    TyufTransponderData tp(&ds, false);
    // Two samples are enough: the index grows in a large live step and not sample by sample, so it
    // already has 36000 slots, one hour at 100 ms, for a session of twelve seconds.
    tp.appendSample(0, 1, 1, 0, 1, 0, 0, 0, 0);
    tp.appendSample(12345, 2, 2, 0, 1, 0, 0, 0, 0);
    // Without an accelerometer sample there would be no accelerometer index to check. This one
    // lies in slot 120, inside the 124 slots that remain after the cut.
    tp.AddAccelerometerSample(12000, 1, 1, 1, false);
    ASSERT_EQ(tp.Sample10HzCount(), 36000);
    // The duration decides the cut: 12345 / 100 + 1 = 124 slots, numbered 0 to 123, with the last
    // sample in slot 123.
    ds.duration = 12345;
    const ByteBuffer bytes = write(tp);
    EXPECT_EQ(tp.Sample10HzCount(), 124);
    EXPECT_EQ(tp.AccelerometerStore().Idx10Hz.capacity(), 124);

    TyufTransponderData back(&ds, true);
    read(back, bytes);
    EXPECT_EQ(back.Sample10HzCount(), 124);

    // While a recording runs, the stored index is cut the same way but the live index keeps its
    // reserve (the updater may be extending it).
    TyufTransponderData live(&ds, false);
    live.appendSample(0, 1, 1, 0, 1, 0, 0, 0, 0);
    live.appendSample(12345, 2, 2, 0, 1, 0, 0, 0, 0);
    live.AddAccelerometerSample(12000, 1, 1, 1, false);
    // Switched on after the samples are in and before the write, so both transponders are filled
    // alike and the write alone runs in the recording state.
    ds.recording = true;
    const ByteBuffer liveBytes = write(live);
    // The two records hold the same content, one from a transponder with its full reserve and one
    // from a transponder already cut to 124 slots. Equal sizes show that none of the reserve
    // reaches the stream.
    EXPECT_EQ(liveBytes.size(), write(back).size());
    TyufTransponderData fromLive(&ds, true);
    read(fromLive, liveBytes);
    EXPECT_EQ(fromLive.Sample10HzCount(), 124);
    EXPECT_EQ(fromLive.AccelerometerStore().Idx10Hz.capacity(), 124);
    EXPECT_EQ(live.Sample10HzCount(), 36000);
    // A lower bound is enough here: the test needs the reserve to survive the write, not to have a
    // particular size.
    EXPECT_GT(live.AccelerometerStore().Idx10Hz.capacity(), 124);
}

// ---- older layouts ---------------------------------------------------------------------------------------

namespace {

// Loads the stored record of one version. An unreadable file gives an empty buffer instead of a
// failure, so callers have to assert that the result is not empty before they read it.
ByteBuffer fixture(int version)
{
    // The version is padded with zeros to three digits: version 1 is rec001.bin and version 25 is
    // rec025.bin.
    QFile f(QString::fromStdString(test::sourceDir()) + QStringLiteral("/tests/model/recstream/fixtures/rec%1.bin")
                                                            .arg(version, 3, 10, QLatin1Char('0')));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return ByteBuffer(data.begin(), data.end());
}

// What the fixtures hold (make_fixtures.py).
const std::int32_t kTimes[] = {0, 100, 250, 300, 480};
// The x and y rows each hold one negative value, at different positions (index 2 and index 1), so
// a lost sign or swapped axes cannot pass.
const std::int32_t kXs[] = {1000, 1100, -1200, 1300, 1400};
const std::int32_t kYs[] = {2000, -2100, 2200, 2300, 2400};

// A dataset whose settings mostly differ from the stored ones, so the checks can tell where a
// value came from: a speed interval of 600 is the dataset's and 300 is the record's. The duration
// of 10000 ms gives 10000 / 100 + 1 = 101 slots wherever an index is sized by the session.
struct Dataset : FakeDataset {
    Dataset()
    {
        duration = 10000;
        positionAlgorithm = posWeightedAverage;
        positionSensitivity = 2;
        speedFrameInterval = 600;
        accelFrameInterval = 700;
        deviceTypeSetting = 5;
        dataSource = dscJEP;
    }
};

} // namespace

class OlderLayout : public ::testing::TestWithParam<int> {};

// Runs once for each version in the list at the end of this section. Each expectation depends on
// whether v has reached the version that introduced the field: from there on the stored value must
// appear, before it the default, the dataset's setting or a converted value. A new layout needs
// its own branch here as well as a fixture.
TEST_P(OlderLayout, ReadsWithTheConversionsOfItsVersion)
{
    const int v = GetParam();
    const ByteBuffer bytes = fixture(v);
    ASSERT_FALSE(bytes.empty()) << "fixture of version " << v;
    Dataset ds;
    TyufTransponderData tp(&ds, true);
    TjepProgress progress;
    // The reader is set up here and not through the read helper because a progress object has to
    // be passed along.
    BinaryReader r(bytes);
    tp.readFromStream(r, v, &progress);
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(tp.Initialized());
    // The fixture of version 50 describes a ball, which takes its own path for role, position
    // algorithm and sensitivity.
    const bool ball = v == 50;

    // properties
    if (v >= Transponder::cRecordVersionWithIdentity) {
        EXPECT_EQ(tp.TPid(), 7);
        EXPECT_EQ(tp.VestID(), QStringLiteral("V7"));
        EXPECT_EQ(tp.Antenna3ID(), 1003);
    }
    if (v >= Transponder::cRecordVersionWithAthlete) {
        EXPECT_EQ(tp.GetAthleteName(), QStringLiteral("Runner %1").arg(v));
        EXPECT_EQ(tp.GetAthleteColor(), 0x00FF00);
        EXPECT_EQ(tp.AthleteCategory(), v >= Transponder::cRecordVersionWithCategory ? QStringLiteral("Cat") : QString());
        // The fixtures store false, while records from before the field count as visible, so the
        // two cases give opposite results.
        EXPECT_EQ(tp.VisibleIn3D(), v < Transponder::cRecordVersionWithVisibility);
        // The second value of each pair is the default used when the record has no such field: 80
        // kg here, and below it 1.8, 4.0, 100 and 480.
        EXPECT_DOUBLE_EQ(tp.GetAthleteWeight(), v >= Transponder::cRecordVersionWithWeightAndHeight ? 72.5 : 80.0);
        EXPECT_DOUBLE_EQ(tp.AthleteHeight(), v >= Transponder::cRecordVersionWithWeightAndHeight ? 1.83 : 1.8);
        EXPECT_DOUBLE_EQ(tp.GetAthleteRecon(), v >= Transponder::cRecordVersionWithRecon ? 3.5 : 4.0);
        EXPECT_DOUBLE_EQ(tp.AthleteFTP(), v >= Transponder::cRecordVersionWithCategory ? 250.0 : 100.0);
        EXPECT_EQ(tp.AthleteFTPtime(), v >= Transponder::cRecordVersionWithCategory ? 600 : 480);
        // Records without a separate deceleration limit take over the acceleration limit, whatever
        // that is. The comparison is therefore with the getter and not with a number.
        EXPECT_DOUBLE_EQ(tp.GetAthleteMaxDeceleration(), v >= Transponder::cRecordVersionWithMaxDecel ? 5.5 : tp.GetAthleteMaxAcceleration());
        if (v >= Transponder::cRecordVersionWithMaxAccel) {
            EXPECT_DOUBLE_EQ(tp.GetAthleteMaxAcceleration(), 4.5);
        }
        EXPECT_EQ(tp.Remark(), v >= Transponder::cRecordVersionWithRemark ? QStringLiteral("note") : QString());
        EXPECT_EQ(tp.ExternalID(), v >= Transponder::cRecordVersionWithExternalID ? QStringLiteral("EXT") : QString());
        EXPECT_EQ(tp.SystemID(), v >= Transponder::cRecordVersionWithSystemID ? QStringLiteral("SYS") : QString());
    }
    EXPECT_EQ(tp.Role(), ball ? roleBall : roleAthlete);
    EXPECT_EQ(tp.DataSource(), v >= Transponder::cRecordVersionWithDataSource ? dscJEP : ds.dataSource); // stored 1 = dscJEP either way
    EXPECT_EQ(tp.DeviceTypeSetting(), 5);                          // stored 0 means the dataset's
    EXPECT_EQ(tp.BadData(), v >= Transponder::cRecordVersionWithBadDataFlag);
    // The flag is expected to be set just within a window of versions: it appears with its own
    // field, and from the property flags on the fixtures give false.
    EXPECT_EQ(tp.BadHB(), v >= Transponder::cRecordVersionWithBadHBFlag && v < Transponder::cRecordVersionWithPropertyFlags);
    EXPECT_EQ(tp.SpeedFrameInterval(), v >= Transponder::cRecordVersionWithMeasurementSettings ? 300 : 600);
    EXPECT_EQ(tp.AccelFrameInterval(), v >= Transponder::cRecordVersionWithMeasurementSettings ? 400 : 700);
    EXPECT_EQ(tp.GetUseSensorSpeed(), v >= Transponder::cRecordVersionWithMeasurementSettings);
    // A ball gets linear interpolation and a sensitivity of 10. Neither is the dataset's value
    // (weighted average and 2), so falling back to the dataset would fail.
    if (ball) {
        EXPECT_EQ(tp.PositionAlgorithm(), posLinearInterpolation);
        EXPECT_EQ(tp.PositionSensitivity(), 10);
    } else {
        EXPECT_EQ(tp.PositionAlgorithm(), posWeightedAverage);
        EXPECT_EQ(tp.PositionSensitivity(), v >= Transponder::cRecordVersionWithMeasurementSettings ? 5 : 2);
    }

    // samples
    ASSERT_EQ(tp.SampleCount(), 5);
    for (int k = 0; k < 5; ++k) {
        const RyufRawSample& s = tp.Sample(k);
        EXPECT_EQ(s.TimeStampInMS(), kTimes[k]);
        EXPECT_EQ(s.XinMM(), kXs[k]);
        EXPECT_EQ(s.YinMM(), kYs[k]);
        // The antenna comes back in two bits, so antenna 4 reads as 0: the five samples give 1, 2,
        // 3, 0, 1.
        EXPECT_EQ(s.Antenna(), (k % 4 + 1) & 3);
        // Layouts from before the raw samples carry no height, which must read as zero and not as
        // leftover bytes.
        EXPECT_EQ(s.ZinMM(), v < Transponder::cRecordVersionWithRawSamples ? 0 : 1230) << "version " << v;
        EXPECT_EQ(s.SpeedInMMS(), v >= Transponder::cRecordVersionWithPackedSamples ? 1500 + k : 0);
        EXPECT_EQ(s.AccelerationInMMss(), v >= Transponder::cRecordVersionWithPackedSamples ? -250 - k : 0);
        EXPECT_EQ(s.DistanceInMM(), v >= Transponder::cRecordVersionWithPackedSamples ? 10000u + 100u * static_cast<unsigned>(k) : 0u);
    }

    // 100 ms index
    if (v < Transponder::cRecordVersionWithSlotEnergy) {
        // rebuilt from the samples: the last sample at 480 ms gives 5 slotCount, each linked
        EXPECT_EQ(tp.Sample10HzCount(), 5);
        EXPECT_EQ(tp.LiveUpdateTimestamp(), 500);
        // Slot 2 covers 200 to 299 ms and so ends with the sample at 250 ms, index 2. The sample
        // at 300 ms opens slot 3.
        EXPECT_EQ(tp.Sample10HzConst(2).LastSampleIndex, 2);
        EXPECT_EQ(tp.Sample10HzConst(3).LastSampleIndex, 3);
        // the stored slots (on field, 4.5 m at slot 3) were replaced: without a field no slot is on it
        for (int n = 0; n < 5; ++n)
            EXPECT_FALSE(tp.Sample10HzConst(n).Onfield()) << n;
        // 4500 is the stored distance at slot 3. Finding it would mean that the old slot survived
        // the rebuild.
        EXPECT_NE(tp.Sample10HzConst(3).CumDistanceInMM, 4500);
    } else {
        ASSERT_EQ(tp.Sample10HzCount(), 5);
        EXPECT_EQ(tp.LiveUpdateTimestamp(), 500);
        const RyufSampleIdx10Hz& s = tp.Sample10HzConst(3);
        EXPECT_EQ(s.LastSampleIndex, 3);
        EXPECT_EQ(s.CumDistanceInMM, v >= Transponder::cRecordVersionWithIntegerSlots ? 4500 : 4500); // 1.5 m x 3 (+0.4 mm rounded away)
        EXPECT_EQ(tp.Sample10HzConst(2).FStatus, 3u);
        // Slots from before the integer layout are converted on reading: energy is rounded to the
        // nearest whole number, 2.6 * 3 = 7.8 giving 8, and members those slots do not have must
        // be zero.
        if (v < Transponder::cRecordVersionWithIntegerSlots) {
            EXPECT_EQ(s.CumEnergyConsumption, v >= Transponder::cRecordVersionWithSlotEnergy ? std::lround(2.6 * 3) : 0);
            EXPECT_EQ(s.CumSpeedIndex, 0);
            EXPECT_EQ(s.XinMM, 0);
        } else {
            EXPECT_EQ(s.XinMM, 300);
            EXPECT_EQ(s.YinMM, -600);
            EXPECT_EQ(s.FSpeedMMS, 1003);
            EXPECT_EQ(s.CumHIDInMM, v >= Transponder::cRecordVersionWithCurrentSlots ? 2100 : 0);
            EXPECT_EQ(s.CumEnergyConsumption, 9);
            // Between the current slots and the change to thousandths, whole units were stored, so
            // reading multiplies by 1000 and 33 becomes 33000. From thousandths on, the stored 33
            // is taken as it is, and slots older than the current ones also give 33.
            EXPECT_EQ(s.CumSpeedIndex, v >= Transponder::cRecordVersionWithCurrentSlots && v < Transponder::cRecordVersionWithIndexesInThousandths ? 33 * 1000 : 33);
            EXPECT_EQ(s.CumHeartIndex, v >= Transponder::cRecordVersionWithCurrentSlots && v < Transponder::cRecordVersionWithIndexesInThousandths ? 42 * 1000 : 42);
            EXPECT_EQ(s.CumHIHBTimeMS, 120);
            EXPECT_EQ(s.FFatigueTemporary, v >= Transponder::cRecordVersionWithCurrentSlots ? 9003 : 0);
        }
    }
    EXPECT_EQ(tp.MIPDist1Hz(0, 4), v >= Transponder::cRecordVersionWithMetabolicPowerTable ? 40 : 0);
    TyufBinZonesSample bins;
    if (v >= Transponder::cRecordVersionWithBinIndexes) {
        ASSERT_TRUE(tp.BinIndexes().DecelRel.GetSample(1000, bins));
        EXPECT_EQ(bins.Zones.at(1).CumTimeInMS, 2001);
    }

    // heart rate: 120 bpm type-60 samples, stored as filtered from version 45
    ASSERT_EQ(tp.HeartbeatCount(), 3);
    EXPECT_EQ(tp.HeartbeatSampleConst(1).TimeStampInMS(), 1000);
    EXPECT_TRUE(tp.HeartbeatFiltered()); // stored, or set by the spike removal that reading ran
    // Slot 1 of the one-second index points at sample 1, the beat at 1000 ms.
    EXPECT_EQ(tp.HeartbeatIdx1Hz(1), 1);

    // accelerometer
    if (v >= Transponder::cRecordVersionWithAccelerometer) {
        ASSERT_EQ(tp.AccelerometerCount(), 2);
        EXPECT_EQ(tp.AccelerometerSample(1).TimeStampInMS(), 420);
        // Here one type byte applies to all samples of the record. Outside this window of versions
        // the fixtures' samples count as 2 g.
        const bool eightG = v >= Transponder::cRecordVersionWithAccelerometerType && v < Transponder::cRecordVersionWithAccelerometerTypePerSample;
        EXPECT_EQ(tp.AccelerometerSample(0).GetAccelmeterType(), eightG ? amt8G : amt2G);
        const auto& idx = tp.AccelerometerStore().Idx10Hz;
        if (v < Transponder::cRecordVersionWithAccelerometerIndex) {
            // With no stored index, one is built for the whole session, 101 slots. Each slot that
            // holds a sample points at it, slots 1 and 4, and the slots between stay at -1. The
            // repair of a stored index, in the other branch, fills such gaps.
            EXPECT_EQ(idx.capacity(), 101);
            EXPECT_EQ(idx.get(1).load(), 0);
            EXPECT_EQ(idx.get(4).load(), 1);
            EXPECT_EQ(idx.get(2).load(), -1);
        } else {
            // stored [0, 0, 0], repaired: slotCount 1..4 link sample 1, slot 0 keeps its entry
            EXPECT_EQ(idx.capacity(), 5);
            EXPECT_EQ(idx.get(0).load(), 0);
            for (int k = 1; k <= 4; ++k)
                EXPECT_EQ(idx.get(k).load(), 1);
        }
        // The filter runs as part of reading, so a filtered value must already be there without a
        // separate call.
        EXPECT_GT(tp.AccelerometerFiltered(1).LowPassGrav, 0);
    } else {
        EXPECT_EQ(tp.AccelerometerCount(), 0);
    }
    if (v >= Transponder::cRecordVersionWithMotionUnit) {
        EXPECT_EQ(tp.MUCOStore(mocuMagnetometer)->Count(), 1);
        EXPECT_EQ(tp.MUCOStore(mocuMagnetometer)->Idx10HzSlot(2), 0);
    }
    EXPECT_EQ(tp.BatteryCount(), v >= Transponder::cRecordVersionWithBattery ? 1 : 0);
    if (v >= cLapsFirstVersion) {
        ASSERT_EQ(tp.getLapCount(), 1);
        EXPECT_EQ(tp.getLap(0)->ExitInMS(), 400);
        ASSERT_EQ(tp.getSectorCount(), 1);
        EXPECT_EQ(tp.getSector(0)->SectorNr(), 1);
        EXPECT_EQ(tp.getSector(0)->SectorIndex(), 2);
        // As in the round trip, the sector has to point at the lap object created by this read.
        EXPECT_EQ(tp.getSector(0)->Lap(), tp.getLap(0));
    } else {
        EXPECT_EQ(tp.getLapCount(), 0); // computed: the dataset has no running track
    }
    EXPECT_EQ(tp.IMUCount(), v >= Transponder::cRecordVersionWithIMUChannels ? 1 : 0);
    // The bracketed number is -1 for every version, including those whose record gives TPid 7,
    // while the name is the one found after reading.
    EXPECT_EQ(progress.Message(), QStringLiteral("reading transponder (-1) %1").arg(tp.GetAthleteName()));
}

// Each number needs its fixture file, or that run stops at the first assertion. 170 is the newest
// layout, so the list reaches from the first version to the current one.
INSTANTIATE_TEST_SUITE_P(Versions, OlderLayout,
                         ::testing::Values(1, 17, 20, 25, 50, 60, 87, 100, 125, 133, 145, 149, 150, 156, 165, 170));

// ---- hostile records -------------------------------------------------------------------------------------------

TEST(RecordStream, NewerVersionsAreRefused)
{
    FakeDataset ds;
    TyufTransponderData tp(&ds, true);
    // The bytes themselves are a good record of the current layout, so a refusal can have no cause
    // but the version number passed in.
    const ByteBuffer bytes = write(tp, true);
    BinaryReader r(bytes);
    try {
        tp.readFromStream(r, Transponder::cRecordVersion + 1, nullptr);
        // Reached when no exception comes; without it, a reader that accepts the version would
        // pass the test.
        FAIL() << "version 171 read";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("version 171 is newer"), std::string::npos) << e.what();
    }
}

TEST(RecordStream, BadRecordsRaiseAndLeaveThePropertiesAlone)
{
    FakeDataset ds;
    TyufTransponderData src(&ds, false);
    src.SetAthleteName(QStringLiteral("Source"));
    src.SetTPid(3);
    const ByteBuffer props = write(src, true);

    // every truncation of a properties-only record raises and changes nothing
    for (std::size_t cut = 0; cut < props.size(); ++cut) {
        TyufTransponderData tp(&ds, true);
        tp.SetAthleteName(QStringLiteral("Kept"));
        ByteBuffer part(props.begin(), props.begin() + static_cast<std::ptrdiff_t>(cut));
        BinaryReader r(part);
        EXPECT_THROW(tp.readFromStream(r, TyufTransponderData::cRecordVersion, nullptr), EStreamError) << cut;
        EXPECT_EQ(tp.GetAthleteName(), QStringLiteral("Kept"));
        // The source has TPid 3, so 0 shows that even fields read before the cut were not applied.
        // The reader must collect all properties first and store them once the last has been read.
        EXPECT_EQ(tp.TPid(), 0);
    }

    // huge counts in each counted block are refused before anything is sized by them
    ByteBuffer full = write(src, false);
    // A full record starts with the same bytes as the properties-only form, so its length is the
    // offset of the sample count. The source has no samples, so the slot count follows directly,
    // four bytes on.
    const std::size_t samplesAt = props.size();
    for (std::size_t at : {samplesAt, samplesAt + 4}) { // sample count, slot count
        ByteBuffer bad = full;
        // Bytes FF FF FF 7F are, lowest byte first, 2147483647, the largest positive 32-bit count.
        // It passes a test for negative numbers, so the reader has to compare it with the bytes
        // that are left.
        bad[at + 0] = 0xFF;
        bad[at + 1] = 0xFF;
        bad[at + 2] = 0xFF;
        bad[at + 3] = 0x7F;
        TyufTransponderData tp(&ds, true);
        BinaryReader r(bad);
        EXPECT_THROW(tp.readFromStream(r, TyufTransponderData::cRecordVersion, nullptr), EStreamError);
    }
    // a string length past the end
    ByteBuffer badName = props;
    // The sum is 24: the length word starts at byte 21 and its high byte is the fourth. A field
    // added or resized ahead of the name moves this offset.
    badName[4 + 4 + 8 + 1 + 4 + 3] = 0x7F; // high byte of the name's length word (keeps UTF-16 bit)
    TyufTransponderData tp(&ds, true);
    BinaryReader r(badName);
    EXPECT_THROW(tp.readFromStream(r, TyufTransponderData::cRecordVersion, nullptr), EStreamError);
}

TEST(RecordStream, OldRecordWithSamplesHoursPastTheSessionRebuildsItsIndex)
{
    // An old layout (its first byte, 24, picks version 25) whose samples run hours past the
    // session's minute: every slot past the end shares the position at the end, so the index is
    // rebuilt without computing that position again for each slot (once it took minutes).
    const QByteArray bytes = QByteArray::fromBase64(
        "GAAJAAAAUnVubmVyIDI1AP8AAAC+AAAAAAAAAAAAI0ATAAkAAABSdW5uZXIgMjAA/wAAAL4AAAAKAAAAqrvM3QUAAAABAAAA"
        "ZADIAAJkAABuAC7/A/oAAIgp/9wAACwBAIIA5gAB4AEAjADwAAUAAAAAAAAALbrj6wDmAAHgAUEAAAAAAAAA+D8CAAAA4lgX"
        "t9EACEADAAAAcayL22gAEkAEAAAAJqyL22gAGEADAACAAAAAADwAAALoAwAAAgLbaAASQAEAAAAEAAAAcayL22gAGEADAAAA"
        "AAAAADwAAALoAwAAPAABAtAHAAA8AAIC");
    // Guards the embedded data: the first byte belongs to the selection of the version and not to
    // the record, which is why the reader below starts at the second byte.
    ASSERT_EQ(bytes.at(0), 24);
    FakeDataset ds;
    ds.duration = 60000;
    TyufTransponderData tp(&ds, true);
    BinaryReader r(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 1,
                   static_cast<std::size_t>(bytes.size()) - 1);
    tp.readFromStream(r, 25, nullptr);
    const std::int32_t slotCount = tp.Sample10HzCount();
    // More than 36000 slots means the index follows the samples and not the one-minute session.
    // Without this the loop below might compare few slots or none.
    ASSERT_GT(slotCount, 36000) << "samples an hour past the session";
    // Slot 600 is the slot at the session's end, 60000 / 100, whose position the later slots must
    // share.
    const RyufSampleIdx10Hz& end = tp.Sample10Hz(600);
    // Steps of 997 spot-check the long tail without visiting each slot.
    for (std::int32_t n = 601; n < slotCount; n += 997) {
        EXPECT_EQ(tp.Sample10Hz(n).XinMM, end.XinMM) << n;
        EXPECT_EQ(tp.Sample10Hz(n).YinMM, end.YinMM) << n;
    }
}


// The reader's downward walk over the first n sample times: each sample links the slots from its
// predecessor's slot up to its own, the later sample winning.
void linkDownwards(std::vector<std::int32_t>& expect, const std::vector<std::int32_t>& times, std::int32_t n,
                   std::int32_t duration)
{
    // The walk goes from the highest index down, so a slot that lies in several spans keeps the
    // lowest of their indexes. Times 0, 20, 40, 180 first give slots 0 and 1 the value 3, then
    // slot 0 becomes 2 and finally 1. Sample 0 has no predecessor and links nothing by itself.
    for (std::int32_t i = n - 1; i >= 1; --i) {
        const std::int32_t t = times[static_cast<std::size_t>(i)];
        const std::int32_t prev = times[static_cast<std::size_t>(i - 1)];
        // A sample exactly at the duration is already outside and links nothing, and neither does
        // one that repeats its predecessor's time or goes back behind it. The bound on k keeps a
        // span from running over the end of the index.
        if (t < duration && t > prev)
            for (std::int32_t k = prev / 100; k <= t / 100 && k < static_cast<std::int32_t>(expect.size()); ++k)
                expect[static_cast<std::size_t>(k)] = i;
    }
}

TEST(RecordStream, TheAccelerometerIndexIsLinkedFromTheSamplesInOrAnyOtherOrder)
{
    // The stored entries (7 each) are repaired as the layout says: the index reaches the last
    // sample's slot, is empty from there on, and walking from the last sample down to the second,
    // each sample within the session whose time is after its predecessor's links the slots from
    // its predecessor's slot to its own. Written here the plain way, against the reader's walk.
    struct Case {
        const char* what;
        std::vector<std::int32_t> times; // in stored order
    };
    const Case cases[] = {
        {"in order, with repeated times and gaps", {0, 20, 40, 40, 60, 180, 200, 420, 430, 1990}},
        {"in order, running past the session", {100, 500, 520, 1999, 2000, 2100, 2500}},
        {"out of order", {0, 300, 250, 500, 500, 900, 100, 1500}},
        {"out of order, a later span below an earlier one", {500, 800, 100, 300}},
        {"out of order, at and past the session", {1500, 200, 2000, 300, 2200, 1000}},
        {"one sample", {1234}},
    };
    FakeDataset ds;
    ds.duration = 2000; // 21 slots
    const std::int32_t sessionSlots = ds.duration / 100 + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = static_cast<std::int32_t>(c.times.size());
        TestTransponder a(&ds, false);
        // The samples get times of 1, 2, 3 ms and so on here; the case's times are written over
        // them in the bytes below. That leaves the stored order entirely to the case.
        for (std::int32_t i = 0; i < n; ++i)
            a.AddAccelerometerSample(i + 1, 11, 22, 33, false);
        ByteBuffer bytes = write(a);
        // The samples (time word, then the axes) and the index behind them, as written.
        const std::uint8_t first[] = {1, 0, 0, 0, 11, 22, 33};
        // Finds the first sample by its seven bytes: the time 1 as a little-endian word, then the
        // axes 11, 22, 33. Searching keeps the test independent of the length of the blocks in
        // front.
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(first), std::end(first));
        ASSERT_NE(at, bytes.end());
        const auto samples = static_cast<std::size_t>(at - bytes.begin());
        // Writes a 32-bit value lowest byte first, as the record stores it. The cast to unsigned
        // makes the shifts well defined for negative values too.
        auto put32 = [&bytes](std::size_t p, std::int32_t v) {
            for (int b = 0; b < 4; ++b)
                bytes[p + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
        };
        for (std::int32_t i = 0; i < n; ++i)
            put32(samples + 7 * static_cast<std::size_t>(i), c.times[static_cast<std::size_t>(i)]);
        // Seven bytes per sample, four of time and three of axes, lead to the index. It starts
        // with its count word, so entry k lies at index + 4 + 4 * k.
        const std::size_t index = samples + 7 * static_cast<std::size_t>(n);
        const std::int32_t stored = sessionSlots; // the writer cut the index to the session
        // Compares one byte, the lowest of the count word, which is enough because 21 fits in it.
        // It also confirms that the offset is right before the entries are overwritten.
        ASSERT_EQ(bytes[index], stored);
        for (std::int32_t k = 0; k < stored; ++k)
            put32(index + 4 + 4 * static_cast<std::size_t>(k), 7);

        std::vector<std::int32_t> expect;
        {
            // The last sample's slot is limited to the session's last slot: 1990 ms gives 19,
            // while 2500 ms gives 20 and not 25.
            const std::int32_t lastSlot = std::min(c.times.back() / 100, sessionSlots - 1);
            expect.assign(static_cast<std::size_t>(std::max(stored, lastSlot + 1)), -1);
            // Entries before the last slot keep their stored 7 unless the walk links them. With
            // the single sample at 1234 ms, slots 0 to 11 stay at 7, slots 12 to 20 are -1, and
            // the walk adds nothing.
            for (std::int32_t k = 0; k < std::min(stored, lastSlot); ++k)
                expect[static_cast<std::size_t>(k)] = 7;
            linkDownwards(expect, c.times, n, ds.duration);
        }
        TestTransponder b(&ds, true);
        read(b, bytes);
        const auto& idx = b.AccelerometerStore().Idx10Hz;
        // The sizes must agree before the loop, which indexes expect by the capacity of the index
        // that was read.
        ASSERT_EQ(idx.capacity(), static_cast<std::int32_t>(expect.size()));
        for (std::int32_t k = 0; k < idx.capacity(); ++k)
            EXPECT_EQ(idx.get(k).load(), expect[static_cast<std::size_t>(k)]) << "slot " << k;
    }
}

TEST(RecordStream, TheGravityFilterRunWhileReadingMatchesTheFilterOverTheSamples)
{
    // The reader filters each sample as it makes it; its checkpoints and final state must be those
    // of the filter run over the stored samples afterwards. Samples over several chunks, in both
    // ranges, and old layouts whose type byte sets the 8 g range.
    Dataset ds;
    // The samples end at 4999 * 20 = 99980 ms, so the session covers them with room to spare.
    ds.duration = 200000;
    TestTransponder a(&ds, false);
    // The x axis sweeps the whole signed byte range, from -128 to 127, y stays near zero and z
    // near 56. The range flag flips every 700 samples, so the filter's state has to carry over
    // from one range to the other.
    for (std::int32_t i = 0; i < 5000; ++i)
        a.AddAccelerometerSample(i * 20, static_cast<std::int8_t>((i * 37) % 256 - 128), static_cast<std::int8_t>(i % 11 - 5),
                                 static_cast<std::int8_t>(56 - i % 3), (i / 700) % 2 == 1);
    const struct {
        const char* what;
        ByteBuffer bytes;
        int version;
    } cases[] = {
        {"newest layout", write(a), TyufTransponderData::cRecordVersion},
        {"version 60, 8 g by the type byte", fixture(60), 60},
        {"version 100, 8 g by the type byte", fixture(100), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        TyufTransponderData tp(&ds, true);
        read(tp, c.bytes, c.version);
        const std::int32_t n = tp.AccelerometerCount();
        ASSERT_GT(n, 0);
        // The values are copied out before the recalculation below, which replaces what the getter
        // returns; without the copy the filter would be compared with itself.
        std::vector<RyufAccelerometerFiltered> asRead;
        for (std::int32_t i = 0; i < n; ++i)
            asRead.push_back(tp.AccelerometerFiltered(i));
        // A copy for the same reason: the recalculation also replaces the filter state.
        const RyufAccelerometerFilteringData stateAsRead = tp.AccelerometerFilteringData();
        // 0.8 has to equal the factor the reader used, which is checked against the stored state
        // at the end.
        tp.CalcFilteredAccelerometerData(0.8);
        for (std::int32_t i = 0; i < n; ++i) {
            const RyufAccelerometerFiltered f = tp.AccelerometerFiltered(i);
            const RyufAccelerometerFiltered& g = asRead[static_cast<std::size_t>(i)];
            // The comparison is exact, with no tolerance, so both runs must do the same arithmetic
            // in the same order. Reordering the filter's operations in one of them can break this
            // test although the results stay close.
            ASSERT_EQ(g.XAcceleration, f.XAcceleration) << i;
            ASSERT_EQ(g.YAcceleration, f.YAcceleration) << i;
            ASSERT_EQ(g.ZAcceleration, f.ZAcceleration) << i;
            ASSERT_EQ(g.LowPassGrav, f.LowPassGrav) << i;
        }
        EXPECT_EQ(stateAsRead.GravityX, tp.AccelerometerFilteringData().GravityX);
        EXPECT_EQ(stateAsRead.GravityY, tp.AccelerometerFilteringData().GravityY);
        EXPECT_EQ(stateAsRead.GravityZ, tp.AccelerometerFilteringData().GravityZ);
        EXPECT_EQ(stateAsRead.Alpha, 0.8);
        // The transponder a is the source of the newest-layout case and not of the fixtures, so
        // its live state can be compared in that case alone.
        if (c.version == TyufTransponderData::cRecordVersion) {
            EXPECT_EQ(stateAsRead.GravityX, a.AccelerometerFilteringData().GravityX); // as the live filter left it
        }
    }
}

TEST(RecordStream, ALongAccelerometerIndexIsLinkedAsTheWalkDownwardsLinksIt)
{
    // Many samples in time order with uneven steps (repeated times, several within a slot, gaps
    // over slots, past the session's end), and the same out of order: the reader passes the samples
    // of linked slots and links the first sample of a new slot on its own; it must link what the
    // plain walk links.
    FakeDataset ds;
    ds.duration = 60000;
    std::vector<std::int32_t> times;
    // The twenty steps repeat and add up to 785 ms. Steps of 0 give repeated times, 140 and 350
    // leave slots without samples, and running on to 62000 puts the last samples beyond the 60000
    // ms session.
    for (std::int32_t t = 0, k = 0; t < 62000; ++k) {
        times.push_back(t);
        const std::int32_t steps[] = {20, 0, 20, 30, 20, 20, 5, 140, 20, 20, 20, 20, 20, 20, 20, 350, 20, 0, 0, 20};
        t += steps[k % 20];
    }
    // Later, and starting with a later span below an earlier one.
    std::vector<std::int32_t> shuffled = times;
    // The shift by 1000 ms keeps the fifth and later samples above the four times put in front of
    // them, so the disorder stays at the start.
    for (std::int32_t& t : shuffled)
        t += 1000;
    const std::int32_t head[] = {500, 800, 100, 300};
    std::copy(std::begin(head), std::end(head), shuffled.begin());
    for (const auto* order : {&times, &shuffled}) {
        SCOPED_TRACE(order == &times ? "in order" : "out of order");
        TestTransponder a(&ds, false);
        // Both cases are filled from the ordered times. The shuffled order enters later, through
        // the bytes, so the stored index is the one of the ordered samples in either case.
        for (std::int32_t t : times)
            a.AddAccelerometerSample(t, 1, 2, 3, false);
        ByteBuffer bytes = write(a);
        // Each stored sample's time word as the case orders them (the samples follow their count
        // and type byte; the stored index follows them).
        const auto n = static_cast<std::int32_t>(order->size());
        // The pattern spans two samples, at 0 and 20 ms, because the first alone starts with four
        // zero bytes and is more easily matched elsewhere in the record.
        const std::uint8_t first[] = {0, 0, 0, 0, 1, 2, 3, 20, 0, 0, 0, 1, 2, 3};
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(first), std::end(first));
        ASSERT_NE(at, bytes.end());
        const auto samples = static_cast<std::size_t>(at - bytes.begin());
        for (std::int32_t i = 0; i < n; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[samples + 7 * static_cast<std::size_t>(i) + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>((*order)[static_cast<std::size_t>(i)]) >> (8 * b));
        const std::int32_t stored = ds.duration / 100 + 1;
        std::vector<std::int32_t> expect;
        const std::int32_t lastSlot = std::min(order->back() / 100, stored - 1);
        expect.assign(static_cast<std::size_t>(std::max(stored, lastSlot + 1)), -1);
        // The entries kept from the stored index are real links this time, taken from a, whose
        // index was written to the record.
        for (std::int32_t k = 0; k < std::min(stored, lastSlot); ++k)
            expect[static_cast<std::size_t>(k)] = a.AccelerometerStore().Idx10Hz.get(k).load();
        linkDownwards(expect, *order, n, ds.duration);
        TestTransponder b(&ds, true);
        read(b, bytes);
        const auto& idx = b.AccelerometerStore().Idx10Hz;
        ASSERT_EQ(idx.capacity(), static_cast<std::int32_t>(expect.size()));
        // Stops at the first wrong slot, since with 601 slots one early error could otherwise
        // produce a long list of failures.
        for (std::int32_t k = 0; k < idx.capacity(); ++k)
            ASSERT_EQ(idx.get(k).load(), expect[static_cast<std::size_t>(k)]) << "slot " << k;
    }
}
