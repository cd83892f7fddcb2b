// Heart-rate store: decoding, bpm readings, spike removal, user marks, smoothing and means,
// per-second index and export.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <vector>

namespace yuf {
namespace {

struct HeartRateFixture : ::testing::Test {
    test::FakeDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
    void SetUp() override
    {
        ds.useTelemetryIDs = true;
        ds.heartbeatInterval = 2500;
        tp = std::make_unique<TyufTransponderData>(&ds, false);
    }
    // Type-1 samples (beat interval in ms) of the given heart rates, one per second from t0.
    void addRates(const std::vector<double>& bpm, std::int32_t t0 = 1000)
    {
        for (std::size_t i = 0; i < bpm.size(); ++i)
            tp->AddHeartbeat(t0 + static_cast<std::int32_t>(i) * 1000, static_cast<std::int32_t>(60000 / bpm[i]), 1);
    }
    std::vector<int> marks() const
    {
        std::vector<int> m;
        for (std::int32_t i = 0; i < tp->HeartbeatCount(); ++i)
            m.push_back(tp->HeartbeatSampleConst(i).TelemetryInvalid);
        return m;
    }
};

TEST(HeartbeatSample, DecodingByTypeAndTelemetryIdSetting)
{
    struct Case {
        std::uint8_t type;
        std::uint16_t data;
        bool ids;
        double bpm;
    } cases[] = {
        {56, 0x7800, false, 2.0},     // every type read as a 1/1024 s interval
        {56, 0x7800, true, 120.0},    // bpm in the high byte
        {60, 0, true, 0.0},           // guarded division
        {61, 512, true, 120.0},       // 61440 / 512
        {1, 500, true, 120.0},        // interval in ms
        {1, 0, true, 0.0},            // no division by zero
        {253, 1000, true, 60.0},      // bpm readings stored as intervals
        {124, 1000, true, 0.0},       // not a heart-rate type
    };
    for (const Case& c : cases) {
        const RyufHeartbeatSample s = RyufHeartbeatSample::Make(1000, c.type, c.data);
        EXPECT_DOUBLE_EQ(s.GetHeartbeat(c.ids, true), c.bpm) << int(c.type) << " " << c.data << " " << c.ids;
    }
}

TEST(HeartbeatSample, MarksInvalidFlagTimeShiftAndLayout)
{
    RyufHeartbeatSample s = RyufHeartbeatSample::Make(5000, 1, 500, 137);
    EXPECT_DOUBLE_EQ(s.GetHeartbeat(true, false), 137); // replacement while spikes are hidden
    EXPECT_DOUBLE_EQ(s.GetHeartbeat(true, true), 120);  // raw value while shown
    s.TelemetryInvalid = 1;
    EXPECT_DOUBLE_EQ(s.GetHeartbeat(true, false), 1);
    s.TelemetryInvalid = 0;

    s.SetInvalid(true);
    EXPECT_TRUE(s.Invalid());
    EXPECT_EQ(s.TimeStampInMS(), 5000);
    EXPECT_DOUBLE_EQ(s.GetHeartbeat(true, true), 0);
    s.AddTimeInMS(1000);
    EXPECT_TRUE(s.Invalid());
    EXPECT_EQ(s.TimeStampInMS(), 6000);
    RyufHeartbeatSample copy;
    copy.Assign(s);
    EXPECT_FALSE(copy.Invalid());
    EXPECT_EQ(copy.TimeStampInMS(), 6000);

    RyufHeartbeatSample zero = RyufHeartbeatSample::Make(0, 1, 500);
    zero.SetInvalid(true);
    EXPECT_FALSE(zero.Invalid()); // time 0 cannot carry the mark

    BinaryWriter w;
    RyufHeartbeatSample::Make(-0x01020304, 0xFC, 0xABCD, 0x7F).writeTo(w);
    const ByteBuffer expect = {0xFC, 0xFC, 0xFD, 0xFE, 0xFC, 0x7F, 0xCD, 0xAB};
    EXPECT_EQ(w.buffer(), expect);
    BinaryReader r(w.buffer());
    EXPECT_EQ(RyufHeartbeatSample::readFrom(r), RyufHeartbeatSample::Make(-0x01020304, 0xFC, 0xABCD, 0x7F));
}

TEST_F(HeartRateFixture, BpmReadingsFollowThePreviousInterval)
{
    tp->AddHeartbeatBPM(5000, 60, 252);
    ASSERT_EQ(tp->HeartbeatCount(), 1);
    EXPECT_EQ(tp->HeartbeatSampleConst(0).TimeStampInMS(), 5000);
    EXPECT_EQ(tp->HeartbeatSampleConst(0).TelemetryData, 1000);
    tp->AddHeartbeatBPM(5600, 60, 252); // not after 6000, the end of the stored interval
    EXPECT_EQ(tp->HeartbeatCount(), 1);
    tp->AddHeartbeatBPM(6200, 120, 252); // follows the previous interval without a gap
    ASSERT_EQ(tp->HeartbeatCount(), 2);
    EXPECT_EQ(tp->HeartbeatSampleConst(1).TimeStampInMS(), 6000);
    EXPECT_EQ(tp->HeartbeatSampleConst(1).TelemetryData, 500);
    tp->AddHeartbeatBPM(7100, 120, 252); // later than 6500 + 500
    ASSERT_EQ(tp->HeartbeatCount(), 3);
    EXPECT_EQ(tp->HeartbeatSampleConst(2).TimeStampInMS(), 7100);

    test::FakeDataset ds2;
    TyufTransponderData other(&ds2, false);
    other.AddHeartbeatBPM(5000, 60, 252);
    other.AddHeartbeatBPM(6200, 120, 252);
    other.AddHeartbeatBPM(7000, 120, 252);
    EXPECT_EQ(other.HeartbeatSampleConst(2).TimeStampInMS(), 6500);

    TyufTransponderData limits(&ds2, false);
    for (std::uint16_t bpm : {29, 251})
        limits.AddHeartbeatBPM(10000, bpm, 252);
    EXPECT_EQ(limits.HeartbeatCount(), 0);
    limits.AddHeartbeatBPM(10000, 30, 252);
    limits.AddHeartbeatBPM(20000, 250, 252);
    EXPECT_EQ(limits.HeartbeatCount(), 2);
    EXPECT_EQ(limits.HeartbeatSampleConst(1).TelemetryData, 240);
}

TEST_F(HeartRateFixture, GrowthAndPerSecondIndexOfAppends)
{
    tp->AddHeartbeat(500, 500, 1);
    tp->AddHeartbeat(900, 500, 1);
    tp->AddHeartbeat(5300, 500, 1);
    EXPECT_EQ(tp->HeartbeatCapacity(), 2500);
    EXPECT_EQ(tp->HeartbeatIdx1HzCapacity(), 3600);
    EXPECT_EQ(tp->HeartbeatIdx1Hz(0), 1); // the last sample of its second
    EXPECT_EQ(tp->HeartbeatIdx1Hz(1), -1);
    EXPECT_EQ(tp->HeartbeatIdx1Hz(5), 2);
    tp->AddHeartbeat(3600 * 1000 + 10, 500, 1);
    EXPECT_EQ(tp->HeartbeatIdx1HzCapacity(), 7200);
}

TEST_F(HeartRateFixture, OlderSampleIsPutInOrderWithItsIndex)
{
    tp->AddHeartbeat(1000, 500, 1);
    tp->AddHeartbeat(3000, 500, 1);
    tp->AddHeartbeat(3500, 500, 1);
    tp->AddHeartbeat(2200, 400, 1); // arrives late
    ASSERT_EQ(tp->HeartbeatCount(), 4);
    const std::int32_t times[] = {1000, 2200, 3000, 3500};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tp->HeartbeatSampleConst(i).TimeStampInMS(), times[i]);
    EXPECT_EQ(tp->HeartbeatIdx1Hz(1), 0);
    EXPECT_EQ(tp->HeartbeatIdx1Hz(2), 1);
    EXPECT_EQ(tp->HeartbeatIdx1Hz(3), 3);
    // The mean over 2000..3000 finds it: one plausible sample only gives 0, two give the mean.
    EXPECT_DOUBLE_EQ(tp->calcAverageHeartbeat(2000, 3000), 0);
    EXPECT_NEAR(tp->calcAverageHeartbeat(2000, 3001), 2 / (1 / 150.0 + 1 / 120.0), 1e-9);
}

TEST_F(HeartRateFixture, SmoothedValueIsAWeightedHarmonicMean)
{
    addRates({100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    EXPECT_NEAR(tp->calcHeartbeat(5000, false), 100, 1e-9);
    EXPECT_NEAR(tp->calcHeartbeat(10000, false), 100, 1e-9); // the last sample, within the interval
    EXPECT_EQ(tp->calcHeartbeat(10000 + 2500, false), 0);     // past the last sample plus the interval
    EXPECT_EQ(tp->calcHeartbeat(-1, false), 0);
    EXPECT_GT(tp->calcHeartbeatFreq(5000), 0.9);

    TyufTransponderData mixed(&ds, false);
    mixed.AddHeartbeat(1000, 500, 1); // 120
    mixed.AddHeartbeat(2000, 1000, 1); // 60
    mixed.AddHeartbeat(3000, 500, 1);
    // Equal weights at 1500 and 2500 around 2000 give the harmonic mean of the neighbours.
    const double v = mixed.calcHeartbeat(2000, false);
    EXPECT_GT(v, 60);
    EXPECT_LT(v, 90);
}

TEST_F(HeartRateFixture, SpikeRemovalReplacesAnIsolatedSpike)
{
    std::vector<double> rates(20, 100);
    rates[10] = 180;
    addRates(rates);
    tp->RemoveHeartbeatSpikes();
    EXPECT_TRUE(tp->HeartbeatFiltered());
    std::vector<int> expect(20, 0);
    expect[10] = 100;
    EXPECT_EQ(marks(), expect);
    EXPECT_NEAR(tp->calcAverageHeartbeat(0, 30000), 100, 1e-9);
}

TEST_F(HeartRateFixture, SpikeRemovalEdges)
{
    {
        addRates(std::vector<double>(8, 250));
        tp->RemoveHeartbeatSpikes();
        EXPECT_EQ(marks(), std::vector<int>(8, 1)); // out of range, nothing to replace with
    }
    {
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        std::vector<double> rates(12, 100);
        rates.insert(rates.end(), {20, 20}); // run at the end
        addRates(rates);
        tp->RemoveHeartbeatSpikes();
        const std::vector<int> m = marks();
        EXPECT_EQ(m[12], 1);
        EXPECT_EQ(m[13], 1);
    }
    {
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        std::vector<double> rates = {20, 20};
        rates.insert(rates.end(), 12, 100); // run at the start
        addRates(rates);
        tp->RemoveHeartbeatSpikes();
        const std::vector<int> m = marks();
        EXPECT_EQ(m[0], 100);
        EXPECT_EQ(m[1], 100);
        EXPECT_EQ(m[2], 0);
    }
    {
        TyufTransponderData one(&ds, false);
        one.AddHeartbeat(1000, 200, 1);
        one.RemoveHeartbeatSpikes(); // fewer than two samples: nothing happens
        EXPECT_FALSE(one.HeartbeatFiltered());
    }
}

TEST_F(HeartRateFixture, ForceTelemetryRewritesIntervalTypes)
{
    std::int32_t t = 1000;
    for (std::uint8_t type : {60, 61, 62, 63, 56, 57, 252, 255})
        tp->AddHeartbeat(t += 1000, type >= 60 && type <= 63 ? 512 : 0x7800, type);
    tp->HeartbeatSample(0).TelemetryInvalid = 1;
    tp->ForceTelemetryToSwissTiming();
    const std::uint8_t expect[] = {60, 60, 60, 60, 56, 57, 252, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tp->HeartbeatSampleConst(i).TelemetryType, expect[i]);
    EXPECT_TRUE(tp->HeartbeatFiltered());
}

TEST_F(HeartRateFixture, InvalidateAndRestoreARange)
{
    addRates({100, 100, 100, 100, 100}, 0); // times 0, 1000, ..., 4000
    const int before = ds.itemNotices;
    tp->InvalidateHeartbeat(0, 3000);
    EXPECT_EQ(ds.itemNotices - before, 2);
    EXPECT_FALSE(tp->HeartbeatSampleConst(0).Invalid()); // time 0 cannot be marked
    EXPECT_TRUE(tp->HeartbeatSampleConst(1).Invalid());
    EXPECT_TRUE(tp->HeartbeatSampleConst(2).Invalid());
    EXPECT_FALSE(tp->HeartbeatSampleConst(3).Invalid());
    tp->RestoreHeartbeat(0, 3000);
    EXPECT_EQ(ds.itemNotices - before, 3);
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(tp->HeartbeatSampleConst(i).Invalid());
        EXPECT_EQ(tp->HeartbeatSampleConst(i).TimeStampInMS(), i * 1000);
    }
}

TEST_F(HeartRateFixture, MaximumHeldForAWindowReportsItsFirstSecond)
{
    ds.duration = 30000;
    ds.heartbeatInterval = 600; // each second reads its own sample
    std::vector<double> rates(25, 100);
    for (int i = 10; i < 16; ++i)
        rates[static_cast<std::size_t>(i)] = 150;
    addRates(rates, 0);
    std::int32_t time = -1, maxBpm = 0;
    ASSERT_TRUE(tp->calcMaxHeartbeat(0, 30000, 5, 10, time, maxBpm));
    EXPECT_EQ(maxBpm, 150);
    EXPECT_EQ(time, 10000); // the window starting at 10 s has its maximum in its first second
    // A search that starts before the session (the analysis reaches back before its range) scans
    // from the session's first second.
    maxBpm = 0;
    ASSERT_TRUE(tp->calcMaxHeartbeat(-30000, 30000, 5, 10, time, maxBpm));
    EXPECT_EQ(maxBpm, 150);
    EXPECT_EQ(time, 10000);
}

TEST_F(HeartRateFixture, ExportLinesAndPerSecondRebuild)
{
    tp->AddHeartbeat(1000, 960, 1); // 62.5 bpm
    tp->AddHeartbeat(2500, 320, 1); // 187.5 bpm
    tp->AddHeartbeat(6000, 500, 1);
    QStringList lines;
    tp->exportRawTelemetry(lines, 0, 6000);
    EXPECT_EQ(lines, QStringList({QStringLiteral("62;;"), QStringLiteral("188;;")}));

    ds.duration = 8000;
    tp->rebuildHeartbeatIndexes();
    ASSERT_EQ(tp->HeartbeatIdx1HzCapacity(), 9);
    const std::int32_t expect[] = {-1, 1, 1, 2, 2, 2, 2, -1, -1};
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(tp->HeartbeatIdx1Hz(s), expect[s]) << s;
    ds.heartbeatInterval = 400;
    EXPECT_NEAR(tp->calcHeartbeat(2500, true), 187.5, 1e-9); // readers work with the rebuilt form
}

TEST_F(HeartRateFixture, ImportFraming)
{
    tp->ClearHeartbeat(10);
    EXPECT_EQ(tp->HeartbeatCount(), 0);
    EXPECT_EQ(tp->HeartbeatCapacity(), 10);
    addRates({100, 110, 120});
    tp->FinalizeHeartbeatImport();
    EXPECT_EQ(tp->HeartbeatCapacity(), 3);
}

} // namespace
} // namespace yuf
