// Editing a recorded transponder: statuses, spikes, time shift, turning and moving, merge, split,
// insert, sort and the raw export.

#include "model/transponder/TransponderData.h"
#include "model/seams/NullCalculation.h"
#include "model/support/FakeDataset.h"
#include "model/support/ZonelessAnalyzeDef.h"
#include "shared/progress/Progress.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace yuf;

namespace {

// A dataset that can add transponders (for the split).
class Dataset : public test::FakeDataset {
public:
    // The new transponder belongs to this dataset, and the caller gets a plain pointer. It stays
    // valid when a later split adds another, because the vector moves the owning pointers and not
    // the objects. The source transponder and the last argument are ignored.
    TyufTransponderData* AddTransponder(std::uint16_t antennaID, TyufTransponderData*, std::int32_t) override
    {
        added.push_back(std::make_unique<TyufTransponderData>(this, false));
        added.back()->SetAntenna1ID(antennaID);
        return added.back().get();
    }
    std::vector<std::unique_ptr<TyufTransponderData>> added;
};

// Samples every step ms from 0 to end (inclusive), moving along X at speed mm per ms.
void track(TyufTransponderData& tp, std::int32_t end, std::int32_t step, double mmPerMS = 2.0)
{
    // The end gets a sample only if step divides it: 0 to 3000 by 40 gives 76 samples, with X
    // running from 1000 to 7000 mm at the default speed.
    for (std::int32_t t = 0; t <= end; t += step)
        tp.appendSample(t, 1000 + static_cast<std::int32_t>(t * mmPerMS), 500, 0, 1, 0, 0, 0, 0);
}

// Writes the low four bits of val1 directly, so a test can store values that have no named status.
// The nibble must be 0 to 15, as it is not masked and a larger one would change the bits above.
void setStoredStatus(TyufTransponderData& tp, std::int32_t i, std::uint32_t nibble)
{
    RyufRawSample& s = tp.GetSample(i);
    s.val1 = (s.val1 & ~0xFu) | nibble;
}

std::uint32_t storedStatus(const TyufTransponderData& tp, std::int32_t i) { return tp.Sample(i).val1 & 0xFu; }

} // namespace

// Raw samples and 10 Hz slots treat the start of a range differently: for 1000 to 2000 ms the raw
// sample at 1000 keeps its status, while slot 10, which stands for the same time, is invalidated.
// The end belongs to the range in both.
TEST(Edit, InvalidateAndRestoreRanges)
{
    Dataset ds;
    TyufTransponderData tp(&ds, false);
    track(tp, 3000, 40);
    ds.duration = 3000;
    // A sample inside the range that already has another status. Invalidating must not overwrite
    // it and restoring must not reset it, so its stored nibble is checked after both.
    const std::int32_t noRef = tp.getSampleIndex(1480);
    setStoredStatus(tp, noRef, ldsNoReference);

    tp.InvalidatePositions(1000, 2000);
    EXPECT_TRUE(ds.indexesNeedsToRebuild);
    for (std::int32_t n = 0; n <= 30; ++n)
        EXPECT_EQ(tp.Sample10HzConst(n).Invalidated(), n >= 10 && n <= 20) << "slot " << n;
    EXPECT_EQ(tp.Sample(tp.getSampleIndex(1000)).getStatus(), ldsOK); // the range starts after 1000
    EXPECT_EQ(tp.Sample(tp.getSampleIndex(1040)).getStatus(), ldsInvalidated);
    EXPECT_EQ(tp.Sample(tp.getSampleIndex(2000)).getStatus(), ldsInvalidated);
    EXPECT_EQ(tp.Sample(tp.getSampleIndex(2040)).getStatus(), ldsOK);
    EXPECT_EQ(storedStatus(tp, noRef), 1u);

    tp.RestorePositions(1000, 2000);
    for (std::int32_t n = 0; n <= 30; ++n)
        EXPECT_FALSE(tp.Sample10HzConst(n).Invalidated()) << "slot " << n;
    EXPECT_EQ(tp.Sample(tp.getSampleIndex(1040)).getStatus(), ldsOK);
    EXPECT_EQ(storedStatus(tp, noRef), 1u);

    // a range without samples changes nothing but the dataset's flag
    ds.indexesNeedsToRebuild = false;
    // Taken before the call, so the comparison shows that an empty range sends no item notice
    // although the rebuild flag is set.
    const int notices = ds.itemNotices;
    tp.InvalidatePositions(5000, 6000);
    EXPECT_TRUE(ds.indexesNeedsToRebuild);
    EXPECT_EQ(ds.itemNotices, notices);
}

TEST(Edit, SpikesAreMarkedAndRemoved)
{
    Dataset ds;
    TyufTransponderData tp(&ds, false);
    track(tp, 20000, 40); // 2 m/s along X
    ds.duration = 20000;
    const std::int32_t spike = tp.getSampleIndex(10000);
    // Moves one sample from X = 21000 to 36000 mm, while its neighbours 40 ms away on either side
    // stay on the line, 80 mm from where it was. The count of 1 below shows that they are not
    // marked along with it.
    tp.GetSample(spike).SetXY(tp.Sample(spike).XinMM() + 15000, 500);
    const std::int32_t before = tp.SampleCount();

    EXPECT_EQ(tp.markSpikes(400, 1000, 8.0), 1);
    EXPECT_EQ(tp.Sample(spike).getStatus(), ldsInvalidated);
    EXPECT_EQ(tp.removeMarked(), 1);
    EXPECT_EQ(tp.SampleCount(), before - 1);
    EXPECT_EQ(tp.SampleCapacity(), tp.SampleCount());
    // With nothing left at 10000 ms, the lookup falls back to the last sample before it, the one
    // at 9960 ms with index 249.
    EXPECT_EQ(tp.getSampleIndex(10000), spike - 1); // the sample at 10 s is gone

    // stored statuses with bit 1 set are removed, the others kept
    TyufTransponderData st(&ds, false);
    // 0 to 1500 ms by 100 gives 16 samples, one for each value the nibble can hold.
    track(st, 1500, 100);
    const std::uint32_t stored[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (std::int32_t i = 0; i < 16; ++i)
        setStoredStatus(st, i, stored[i]);
    EXPECT_EQ(st.removeMarked(), 8);
    ASSERT_EQ(st.SampleCount(), 8);
    const std::uint32_t kept[] = {0, 1, 4, 5, 8, 9, 12, 13};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(storedStatus(st, i), kept[i]);

    // After the removal index 1 holds 1 and index 2 holds 4. Clearing keeps the first and resets
    // the second to 0.
    st.clearMarks();
    EXPECT_EQ(storedStatus(st, 1), 1u); // statuses 1-3 stay
    EXPECT_EQ(storedStatus(st, 2), 0u);
}

TEST(Edit, TimeShiftTurnAndMove)
{
    Dataset ds;
    TyufTransponderData tp(&ds, false);
    tp.appendSample(200, 1000, 0, 0, 1, 0, 0, 0, 0);
    tp.appendSample(900, 0, 0, 0, 1, 0, 0, 0, 0);
    tp.AddHeartbeat(300, 512, 60);
    tp.AddHeartbeat(1200, 512, 60);
    ds.duration = 1200;
    // The first sample would land at 200 - 500 = -300 ms. It is kept at 0 with a status that tells
    // it apart from a real sample at the start, so the count and the indexes do not change. The
    // second simply moves from 900 to 400 ms.
    tp.ChangeTimeStamp(-500);
    EXPECT_EQ(tp.Sample(0).TimeStampInMS(), 0);
    EXPECT_EQ(tp.Sample(0).getStatus(), ldsBeforeBeginDts);
    EXPECT_EQ(tp.Sample(1).TimeStampInMS(), 400);
    EXPECT_EQ(tp.HeartbeatSampleConst(0).TimeStampInMS(), 0); // clamped, not before the start
    EXPECT_EQ(tp.HeartbeatSampleConst(1).TimeStampInMS(), 700);

    // The angle is in radians here, but in degrees for TransposePositions below. A positive angle
    // takes (x, y) to (-y, x) at a quarter turn, so (1000, 0) becomes (0, 1000). The sample marked
    // as before the start is turned too.
    tp.RotatePositions(std::numbers::pi / 2);
    EXPECT_EQ(tp.Sample(0).XinMM(), 0);
    EXPECT_EQ(tp.Sample(0).YinMM(), 1000);

    TyufTransponderData mv(&ds, false);
    mv.appendSample(0, 0, 0, 0, 1, 0, 0, 0, 0);
    mv.appendSample(100, 1000, 2000, 0, 1, 0, 0, 0, 0);
    // The 10 Hz slots hold positions of their own and are set by hand here. In slot 0 only X says
    // that there is no position; the 5 in Y is there to show that such a slot is skipped whole.
    mv.Sample10Hz(0).XinMM = cNoPositionInMM;
    mv.Sample10Hz(0).YinMM = 5;
    mv.Sample10Hz(1).XinMM = 1000;
    mv.Sample10Hz(1).YinMM = 2000;
    // The move comes before the turn; the other order would give different positions. The raw
    // sample at (0, 0) is left alone instead of ending at (500, 500).
    mv.TransposePositions(500, -500, 90);
    EXPECT_EQ(mv.Sample(0).XinMM(), 0);
    EXPECT_EQ(mv.Sample(0).YinMM(), 0);
    EXPECT_EQ(mv.Sample(1).XinMM(), -1500); // (1500, 1500) turned by 90 degrees
    EXPECT_EQ(mv.Sample(1).YinMM(), 1500);
    EXPECT_EQ(mv.Sample10HzConst(0).XinMM, cNoPositionInMM);
    EXPECT_EQ(mv.Sample10HzConst(0).YinMM, 5);
    EXPECT_EQ(mv.Sample10HzConst(1).XinMM, -1500);
}

// The block replaces whatever lies between its first and last time, both included. The five
// samples from 1000 to 1200 ms give way to three, so 9 - 5 + 3 = 7 remain, and the X values 7, 8
// and 9 tell the new ones from the old.
TEST(Edit, InsertReplacesTheBlockSpan)
{
    Dataset ds;
    TyufTransponderData tp(&ds, false);
    for (std::int32_t t : {0, 500, 1000, 1050, 1100, 1150, 1200, 1500, 2000})
        tp.appendSample(t, t, 0, 0, 1, 0, 0, 0, 0);
    ds.duration = 2000;
    std::vector<RyufRawSample> block(3);
    block[0].SetValues(1000, 7, 7, 0, 1, 0, 0, 0, 0, 0);
    block[1].SetValues(1100, 8, 8, 0, 1, 0, 0, 0, 0, 0);
    block[2].SetValues(1200, 9, 9, 0, 1, 0, 0, 0, 0, 0);
    tp.InsertRangeSamples(block);
    ASSERT_EQ(tp.SampleCount(), 9 - 2);
    EXPECT_EQ(tp.SampleCapacity(), 7);
    const std::int32_t times[] = {0, 500, 1000, 1100, 1200, 1500, 2000};
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(tp.Sample(i).TimeStampInMS(), times[i]);
    EXPECT_EQ(tp.Sample(3).XinMM(), 8);
    // Slot n covers the 100 ms from n * 100. Slot 11 used to hold 1100 and 1150 ms and must now
    // point at the inserted sample at index 3. Slot 13 has no sample, hence -1.
    EXPECT_EQ(tp.Sample10HzConst(11).LastSampleIndex, 3);
    EXPECT_EQ(tp.Sample10HzConst(10).LastSampleIndex, 2);
    EXPECT_EQ(tp.Sample10HzConst(13).LastSampleIndex, -1);

    // a block at or after the last sample is appended
    std::vector<RyufRawSample> tail(1);
    tail[0].SetValues(2500, 1, 1, 0, 1, 0, 0, 0, 0, 0);
    // 2500 ms lies beyond the duration of 2000 set above, yet the sample is stored and its slot 25
    // is filled.
    tp.InsertRangeSamples(tail);
    EXPECT_EQ(tp.SampleCount(), 8);
    EXPECT_EQ(tp.Sample10HzConst(25).LastSampleIndex, 7);
}

TEST(Edit, MergeThenSortKeepsTheCounts)
{
    Dataset ds;
    ds.duration = 5000;
    TyufTransponderData a(&ds, false), b(&ds, false);
    track(a, 3000, 100);
    track(b, 4000, 250, 1.0);
    b.GetSample(3).SetStatus(ldsInvalidated); // not copied
    b.AddHeartbeat(1000, 512, 60);
    b.AddAccelerometerSample(1500, 1, 2, 3, false);
    const std::int32_t countA = a.SampleCount();

    // The other transponder's samples go behind the own ones, so the times are out of order from
    // here until SortSamplesOnTime. Of its 17 samples 16 are copied, the last at 4000 + 500 = 4500
    // ms, within the session. The last argument is a number of quarter turns.
    a.AppendTransponderData(500, &b, 1);
    // b's samples shifted by 500 ms: those up to 4500 ms, all but the invalidated one
    const std::int32_t copied = b.SampleCount() - 1;
    ASSERT_EQ(a.SampleCount(), countA + copied);
    // Slots 0 to 50 span the session of 5000 ms, not just the data, which ends at 4500.
    EXPECT_EQ(a.Sample10HzCount(), 51);
    const RyufRawSample& first = a.Sample(countA);
    EXPECT_EQ(first.TimeStampInMS(), 500);
    EXPECT_EQ(first.XinMM(), -500); // quarter turn of (1000, 500)
    EXPECT_EQ(first.YinMM(), 1000);
    EXPECT_EQ(a.HeartbeatCount(), 1);
    EXPECT_EQ(a.HeartbeatSampleConst(0).TimeStampInMS(), 1500);
    // The indexes follow the shifted times: the heartbeat at 1500 ms is found in second 1, the
    // accelerometer sample at 2000 ms in slot 20.
    EXPECT_EQ(a.HeartbeatIdx1Hz(1), 0);
    EXPECT_EQ(a.AccelerometerCount(), 1);
    EXPECT_EQ(a.AccelerometerStore().Idx10HzSlot(20), 0);

    a.SortSamplesOnTime();
    EXPECT_EQ(a.SampleCount(), countA + copied);
    EXPECT_EQ(a.SampleCapacity(), a.SampleCount());
    // Equal times are allowed: both tracks have a sample at 500 ms, for example, and sorting keeps
    // the two.
    for (std::int32_t i = 1; i < a.SampleCount(); ++i)
        ASSERT_LE(a.Sample(i - 1).TimeStampInMS(), a.Sample(i).TimeStampInMS()) << i;

    // samples shifted out of the session are not copied
    TyufTransponderData c(&ds, false);
    // Times that would become negative are dropped here, not clamped to 0 as ChangeTimeStamp does.
    // The samples from 0 to 750 ms go, leaving (4000 - 1000) / 250 + 1 = 13.
    c.AppendTransponderData(-1000, &b, 0);
    EXPECT_EQ(c.SampleCount(), 13); // 1000..4000 ms moved to 0..3000 ms
}

// The returned transponder takes the data up to and including the split time, and the original
// keeps the rest under a changed name. Splitting twice shows that the original can be split again,
// with its indexes still matching the data it has left.
TEST(Edit, SplitMovesTheDataUpToTheTime)
{
    Dataset ds;
    ds.duration = 4000;
    TyufTransponderData tp(&ds, false);
    tp.SetAntenna1ID(1200);
    tp.SetAthleteName(QStringLiteral("Kim"));
    tp.SetAthleteMaxSpeed(8.5);
    for (std::int32_t t = 1000; t <= 4000; t += 100)
        tp.appendSample(t, t, 0, 0, 1, 0, 0, 0, 0);
    for (std::int32_t t = 0; t <= 4000; t += 500)
        tp.AddHeartbeat(t, 512, 60);
    for (std::int32_t t = 0; t <= 4000; t += 250)
        tp.AddAccelerometerSample(t, 1, 1, 1, false);
    const std::int32_t samples = tp.SampleCount();

    TjepProgress progress;
    // The split time lies before the first position but after some heart-rate and accelerometer
    // data, so a transponder without positions is still returned and not null.
    TyufTransponderData* early = tp.SplitTransponderData(&progress, 500);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Antenna1ID(), 1210);
    EXPECT_EQ(early->GetAthleteName(), QStringLiteral("Kim"));
    EXPECT_DOUBLE_EQ(early->GetAthleteMaxSpeed(), 8.5);
    EXPECT_EQ(tp.GetAthleteName(), QStringLiteral("KimSplit"));
    EXPECT_EQ(early->SampleCount(), 0); // before the first sample
    EXPECT_EQ(tp.SampleCount(), samples);
    EXPECT_EQ(progress.Caption(), QStringLiteral("Split Transponder data"));
    // Back at 0, so each progress level the split opened was closed again. The next split passes
    // null, as progress is optional.
    EXPECT_EQ(progress.Level(), 0);

    TyufTransponderData* part = tp.SplitTransponderData(nullptr, 2000);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->SampleCount(), 11); // 1000..2000 ms
    EXPECT_EQ(tp.SampleCount(), samples - 11);
    EXPECT_EQ(tp.Sample(0).TimeStampInMS(), 2100);
    // heart rate and accelerometer split by their own indexes: the first split took the samples of
    // second 0 (0 and 500 ms) and of slots up to 5 (0, 250 and 500 ms)
    EXPECT_EQ(early->HeartbeatCount(), 2);
    EXPECT_EQ(early->AccelerometerCount(), 3);
    EXPECT_EQ(part->HeartbeatCount(), 3);     // 1000, 1500, 2000 ms
    EXPECT_EQ(part->AccelerometerCount(), 6); // 750 .. 2000 ms
    // Nothing is lost or doubled over the two splits: 2 + 3 + 4 heartbeats make the 9 added, and 3
    // + 6 + 8 accelerometer samples the 17.
    EXPECT_EQ(tp.HeartbeatCount(), 4);
    EXPECT_EQ(tp.AccelerometerCount(), 8);
    EXPECT_GT(part->AccelerometerCount(), 0);
}

TEST(Edit, RawExportWritesEverySample)
{
    Dataset ds;
    TyufTransponderData tp(&ds, false);
    tp.SetAntenna1ID(3001);
    for (std::int32_t i = 0; i < 10; ++i)
        tp.appendSample(100 + i * 100, i, -i, 1230, 2, 0, 0, 0, 0);
    ds.duration = 1000;
    QStringList lines;
    tp.exportRawPosition(lines, 0, 2000);
    ASSERT_EQ(lines.size(), 10);
    // Tab-separated columns: antenna, the fifth argument of appendSample, time in ms, X, Y and the
    // fourth argument, which is written unscaled.
    EXPECT_EQ(lines.front(), QStringLiteral("3001\t2\t100\t0\t0\t1230"));
    EXPECT_EQ(lines.back(), QStringLiteral("3001\t2\t1000\t9\t-9\t1230"));
    lines.clear();
    // The end of the range is left out: the sample at 500 ms is not exported, whereas
    // InvalidatePositions includes its end.
    tp.exportRawPosition(lines, 0, 500);
    EXPECT_EQ(lines.size(), 4); // 100..400 ms
}

// ---- the analysis engine's side: sprint spikes and the calculation record ----------------------------------------

namespace {

// A calculation that reports given sprints and keeps a small record of its own; everything else
// is the null calculation's.
class SprintCalculation final : public IyufCalculation {
public:
    struct Sprints final : IyufSprints {
        std::int32_t FSprintCount() const override { return static_cast<std::int32_t>(list.size()); }
        // An index outside the list throws instead of reading past its end.
        RSprintBin GetSprint(std::int32_t i) const override { return list.at(static_cast<std::size_t>(i)); }
        std::vector<RSprintBin> list;
    };

    TyufCalculation* GetCalculationObject() override { return nullptr; }
    std::int32_t FTimeFrame() const override { return base.FTimeFrame(); }
    void SetTimeFrame(std::int32_t ms) override { base.SetTimeFrame(ms); }
    std::int32_t FTransponderID() const override { return base.FTransponderID(); }
    void SetTransponderID(std::int32_t id) override { base.SetTransponderID(id); }
    RyufCalculatedPosition FPosition() const override { return base.FPosition(); }
    double FSpeed() const override { return 0; }
    double FAcceleration() const override { return 0; }
    double FHeartbeat() const override { return 0; }
    IyufEnergyFigure* FEnergy() override { return base.FEnergy(); }
    IyufHMLDistanceFigure* FHMLDistance() override { return base.FHMLDistance(); }
    IyufMIPDistInfo* FMIPDistInfo() override { return nullptr; }
    TyufZoneClass FHeartRateZone() const override { return zoneAbsolute; }
    TyufZoneClass FAccelZone() const override { return zoneAbsolute; }
    std::int32_t FSprintActCount() const override { return 1; }
    IyufSprints* GetSprintAct() override { return &sprints; }
    IyufAccelActivity* GetAccelActivity() override { return nullptr; }
    IyufIcehockeyShifts* GetIcehockeyShifts() override { return nullptr; }
    IyufImpactInfo* FImpacts() override { return nullptr; }
    IyufEquestrianInfo* FEquestrianInfo() override { return nullptr; }
    IyufMIPInfo* FMIPInfo() override { return nullptr; }
    IyufAccelFigure* GetAccelInfo() override { return base.GetAccelInfo(); }
    IyufDistanceFigure* GetDistanceInfo() override { return base.GetDistanceInfo(); }
    IyufHeartFigure* GetHeartInfo() override { return base.GetHeartInfo(); }
    IyufSpeedFigure* GetSpeedInfoDef() override { return base.GetSpeedInfoDef(); }
    IyufSpeedFigure* GetSpeedInfoAbs() override { return nullptr; }
    IyufSpeedFigure* GetSpeedInfoRel() override { return nullptr; }
    void ChangeInitCalcObjects(TyufCalculationTypes t) override { types = t; }
    void SetStartTimeInMS(std::int32_t ms) override { start = ms; }
    void SetEndTimeInMS(std::int32_t ms) override { end = ms; }
    // Computes nothing: the sprints are filled in when the dataset creates the calculation, so a
    // caller finds them whether or not it executes. Only the time frame is noted for the test.
    bool Execute(std::int32_t timeFrame) override
    {
        executedFrame = timeFrame;
        return true;
    }
    bool ProcessTimeFrame(std::int32_t t, bool live) override { return base.ProcessTimeFrame(t, live); }
    // Has to read exactly what writeToStream writes, one 32-bit integer; otherwise whatever
    // follows in the transponder's record is read from the wrong place.
    void ReadFromStream(BinaryReader& r, std::int32_t) override { tag = r.i32(); }
    void writeToStream(BinaryWriter& w) const override { w.i32(tag); }
    void SetCanAccessDatabase(bool) override {}
    void AddAgility(IyufdbAgilityDefinition*) override {}
    void Finalize() override {}

    TyufNullCalculation base;
    Sprints sprints;
    TyufCalculationTypes types;
    std::int32_t start = -1, end = -1, executedFrame = 0, tag = 0;

    // What a calculation was asked to do, kept by the dataset after the transponder freed it.
    struct Seen {
        bool made = false;
        TyufCalculationTypes types;
        std::int32_t end = -1, executedFrame = 0;
    };
    // Not owned, and null for calculations nobody watches. The target must outlive the
    // calculation, as it is written from the destructor.
    Seen* seen = nullptr;
    ~SprintCalculation() override
    {
        if (seen)
            *seen = Seen{true, types, end, executedFrame};
    }
};

class SpikeDef final : public test::ZonelessAnalyzeDef<> {
public:
    SpikeDef()
    {
        maxValidSpeed = 10;
        maxValidAccel = 6;
    }
};

class SpikeDefinitions final : public IyufdbAnalyzeDefinitions {
public:
    void OpenSpikeSettings() override { ++opened; }
    // Hands out the definition for id -1 only, and only once the spike settings were opened, so a
    // caller that skips OpenSpikeSettings gets null.
    IyufdbAnalyzeDef* AnalyzeDefByID(std::int32_t id) override { return id == -1 && opened > 0 ? &def : nullptr; }
    SpikeDef def;
    int opened = 0;
};

class EngineDataset : public Dataset {
public:
    IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() override { return &definitions; }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData&, IyufdbAnalyzeDef* def, TyufCheckIsCanceled,
                                                       bool) override
    {
        auto calc = std::make_unique<SprintCalculation>();
        // The spike definition is recognised by its address. Only its calculation gets the sprints
        // and reports to spikeCalculation; a transponder's ordinary calculation stays without
        // either, so it cannot overwrite the record when it is freed.
        if (def == &definitions.def) {
            calc->sprints.list = sprints;
            calc->seen = &spikeCalculation;
        }
        return calc;
    }
    SpikeDefinitions definitions;
    std::vector<RSprintBin> sprints;
    SprintCalculation::Seen spikeCalculation;
};

// The deceleration is passed as a negative number, so a limit of 6 is broken by -7.
RSprintBin sprint(std::int32_t start, std::int32_t end, double speed, double accel, double decel)
{
    RSprintBin b;
    b.StartTimeInMS = start;
    b.EndTimeInMS = end;
    b.MaxSpeedMS = speed;
    b.MaxAccelerationMS2 = accel;
    b.MaxDecelerationMS2 = decel;
    return b;
}

} // namespace

// A sprint that breaks one limit is enough to invalidate its time, widened by 1000 ms on each
// side: 5000 to 6000 becomes 4000 to 7000, and 12000 to 13000 becomes 11000 to 14000. The second
// sprint passes on speed and acceleration and fails on deceleration alone.
TEST(Edit, SprintSpikesAreInvalidatedOverTheirWidenedRange)
{
    EngineDataset ds;
    ds.duration = 20000;
    ds.sprints = {sprint(5000, 6000, 12.0, 3.0, -3.0),  // faster than 10 m/s: a spike
                  sprint(12000, 13000, 8.0, 3.0, -7.0), // decelerates harder than 6 m/s^2
                  sprint(16000, 17000, 8.0, 3.0, -3.0)}; // plausible
    TyufTransponderData tp(&ds, false);
    track(tp, 20000, 40); // 2 m/s: the walks run their whole second
    ds.indexesNeedsToRebuild = false;

    tp.RemovePositionSpikes();
    // Set only by the calculation's destructor, so this also shows that the spike calculation was
    // freed before RemovePositionSpikes returned. The recorded values below mean nothing unless it
    // holds.
    ASSERT_TRUE(ds.spikeCalculation.made);
    EXPECT_EQ(ds.definitions.opened, 1);
    EXPECT_TRUE(ds.spikeCalculation.types.contains(calcSprintAct));
    EXPECT_EQ(ds.spikeCalculation.end, 20000);
    EXPECT_EQ(ds.spikeCalculation.executedFrame, 50);
    auto status = [&](std::int32_t t) { return tp.Sample(tp.getSampleIndex(t)).getStatus(); };
    EXPECT_EQ(status(4000), ldsOK); // the widened range starts after 4000 ms
    EXPECT_EQ(status(4040), ldsInvalidated);
    EXPECT_EQ(status(7000), ldsInvalidated);
    EXPECT_EQ(status(7040), ldsOK);
    EXPECT_EQ(status(11040), ldsInvalidated);
    EXPECT_EQ(status(14000), ldsInvalidated);
    // No sample lies at 16500 ms, as it is not a multiple of 40. The lookup gives the one at
    // 16480, inside the plausible sprint.
    EXPECT_EQ(status(16500), ldsOK);
    EXPECT_FALSE(ds.indexesNeedsToRebuild); // rebuilt here, the flag as it was
}

TEST(Edit, TheCalculationRecordTravelsThroughTheCalculation)
{
    EngineDataset ds;
    ds.duration = 1000;
    TyufTransponderData a(&ds, false);
    a.appendSample(0, 1, 1, 0, 1, 0, 0, 0, 0);
    // The cast holds because this dataset makes a SprintCalculation for every definition. The tag
    // differs from its initial 0, so a record that was not read back would show.
    static_cast<SprintCalculation*>(a.Calculation())->tag = 0x5EED;
    BinaryWriter w;
    a.writeToStream(w, nullptr, false);

    TyufTransponderData b(&ds, true);
    BinaryReader r(w.buffer());
    // Read with the version that was just written. Reaching the end of the buffer shows that
    // reading and writing agree on the length of the whole record, not just on the tag.
    b.readFromStream(r, TyufTransponderData::cRecordVersion, nullptr);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(static_cast<SprintCalculation*>(b.Calculation())->tag, 0x5EED);
}
