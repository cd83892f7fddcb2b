// Zone bin indexes (samples, growth, stream) and the zone figures of a transponder.

#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <clocale>

namespace yuf {
namespace {

// Checks the per-second store of cumulative zone distances and times, and the transponder figures
// computed from running totals. A time in ms is cut to its second, whose sample holds one distance
// and time pair per zone; skipped seconds stay at zero. The distribution figures subtract the
// sample at the begin from the one at the end, zone by zone, while the range figures of the last
// test use totals in 100 ms slots. An index needs its zone count, from the constructor or Reset,
// before samples of that length can be stored.
TyufArrayBinZoneSamples zones(std::initializer_list<std::pair<int, int>> values)
{
    TyufArrayBinZoneSamples z;
    for (auto [d, t] : values)
        z.push_back(RyufBinZoneSample{d, t});
    return z;
}

TEST(BinInfoIndexes, SampleLookupGrowthAndWrongLength)
{
    TyufBinInfoIndexes index(binSpeed, zoneAbsolute, 2);
    TyufBinZonesSample s;
    EXPECT_FALSE(index.GetSample(0, s)); // empty
    // 7200500 ms is second 7200, so 7201 samples are needed. Capacity grows in steps of 3600, and
    // two steps end at second 7199, hence 3 * 3600 = 10800.
    index.AddSample(7200500, zones({{1, 2}, {3, 4}}));
    EXPECT_EQ(index.Capacity(), 10800);
    EXPECT_EQ(index.SamplesCount(), 7201);
    ASSERT_TRUE(index.GetSample(99999999, s)); // past the last sample: the last one
    EXPECT_EQ(s.Zones, zones({{1, 2}, {3, 4}}));
    // The division cuts toward zero: -500 / 1000 is second 0, but -1500 / 1000 is -1 and is
    // refused.
    ASSERT_TRUE(index.GetSample(-500, s)); // second 0
    EXPECT_EQ(s.Zones, zones({{0, 0}, {0, 0}}));
    EXPECT_FALSE(index.GetSample(-1500, s));

    index.AddSample(7201000, zones({{9, 9}})); // another length: left as initialised
    EXPECT_EQ(index.SamplesCount(), 7202);
    ASSERT_TRUE(index.GetSample(7201000, s));
    EXPECT_EQ(s.Zones, zones({{0, 0}, {0, 0}}));

    // Reset makes its samples at once, so second 4 can be read without an AddSample.
    index.Reset(5, 3);
    EXPECT_EQ(index.NumberZones(), 3);
    EXPECT_EQ(index.SamplesCount(), 5);
    ASSERT_TRUE(index.GetSample(4000, s));
    EXPECT_EQ(s.Zones.size(), 3u);
}

TEST(BinInfoIndexes, StreamLayoutAndMalformedInput)
{
    TyufBinInfoIndexes empty(binHeartbeat, zoneRelative, 4);
    BinaryWriter w0;
    empty.writeToStream(w0);
    const ByteBuffer expect0 = {0, 0, 0, 0, 4, 0, 0, 0, 2, 1};
    EXPECT_EQ(w0.buffer(), expect0);
    // Starts with another kind, class and zone count, so the checks below hold only if the stream
    // sets them.
    TyufBinInfoIndexes back(binNone, zoneNone, 0);
    BinaryReader r0(w0.buffer());
    back.readFromStream(r0, 0);
    EXPECT_EQ(back.SamplesCount(), 0);
    EXPECT_EQ(back.NumberZones(), 4);
    EXPECT_EQ(back.BinKind(), binHeartbeat);
    EXPECT_EQ(back.ZoneClass(), zoneRelative);

    TyufBinInfoIndexes index(binPower, zoneAbsolute, 1);
    index.AddSample(1000, zones({{0x01020304, -1}}));
    EXPECT_EQ(index.Capacity(), 3600);
    BinaryWriter w;
    index.writeToStream(w); // shrinks to the count first
    EXPECT_EQ(index.Capacity(), 2);
    // The count, the zone count, a kind byte and a class byte come first, then 8 bytes per zone,
    // low byte first. Second 0 was not added but is written as zeros, which gives 10 + 2 * 8 = 26
    // bytes.
    const ByteBuffer expect = {2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(w.buffer(), expect);
    BinaryReader r(w.buffer());
    back.readFromStream(r, 0);
    TyufBinZonesSample s;
    ASSERT_TRUE(back.GetSample(1000, s));
    EXPECT_EQ(s.Zones, zones({{0x01020304, -1}}));

    const ByteBuffer bad[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0},             // negative count
        {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2, 3},                 // samples run past the data
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 0},             // zone-less samples beyond any session
        {0, 0, 0, 0, 1, 0, 0, 0, 9, 0},                          // unknown kind
    };
    // Reading must find the error before it changes the object, which still has to hold the two
    // samples read above. The second entry promises 2 * 1 * 8 = 16 bytes of samples and has 3.
    for (const ByteBuffer& b : bad) {
        BinaryReader rb(b);
        EXPECT_THROW(back.readFromStream(rb, 0), EStreamError);
        EXPECT_EQ(back.SamplesCount(), 2); // left as it was
    }
}

struct ZoneFigureFixture : ::testing::Test {
    test::FakeDataset ds;
    TyufTransponderData tp{&ds, false};
};

TEST_F(ZoneFigureFixture, DistributionTextsAndLists)
{
    for (TyufBinInfoIndexes* index : {&tp.BinIndexes().SpeedAbs, &tp.BinIndexes().HeartbeatAbs}) {
        index->Reset(0, 3);
        index->AddSample(10000, zones({{1000, 500}, {2000, 600}, {0, 0}}));
        index->AddSample(20000, zones({{4500, 1500}, {2000, 900}, {1250, 100}}));
    }
    // Speed uses distances: 4500 - 1000 = 3500 mm gives 3.50 m. Heart uses times: 1500 - 500 =
    // 1000 ms gives 1.00 s.
    EXPECT_EQ(tp.calcSpeedDistValue(10000, 20000), QStringLiteral("3.50;0.00;1.25"));
    EXPECT_EQ(tp.calcHeartDistValue(10000, 20000), QStringLiteral("1.00;0.30;0.10"));
    EXPECT_EQ(tp.calcSpeedDistValue(-5000, 20000), QStringLiteral("0;0;0")); // a sample is missing
    EXPECT_EQ(tp.calcAccelDistValue(0, 1000), QString()); // no zones

    std::vector<std::int32_t> list;
    EXPECT_EQ(tp.calcSpeedDistValueArray(10000, 20000, list), 4 + 0 + 1);
    EXPECT_EQ(list, (std::vector<std::int32_t>{4, 0, 1})); // 3.5 -> 4, 1.25 -> 1 (halves to even)
    // The returned total adds up the cumulative times at the end, in ms, while the list holds the
    // differences in whole seconds.
    EXPECT_EQ(tp.calcHeartDistValueArray(10000, 20000, list), 1500 + 900 + 100);
    EXPECT_EQ(list, (std::vector<std::int32_t>{1, 0, 0}));

    tp.BinIndexes().AccelAbs.Reset(0, 4);
    std::vector<double> dl;
    // The index has four zones and no samples, so the 4 is the number of zones and not a sum.
    EXPECT_EQ(tp.calcAccelDistValueArray(0, 1000, dl), 4);
    EXPECT_EQ(dl.size(), 4u);
    EXPECT_EQ(tp.calcDecelDistValueArray(0, 1000, dl), 0);
}

TEST_F(ZoneFigureFixture, TextsUseADotUnderAGermanLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite what the pointer refers to;
    // it is needed at the end to restore the locale for other tests.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    tp.BinIndexes().SpeedAbs.Reset(0, 1);
    tp.BinIndexes().SpeedAbs.AddSample(2000, zones({{1234, 0}}));
    EXPECT_EQ(tp.calcSpeedDistValue(0, 2000), QStringLiteral("1.23"));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(ZoneFigureFixture, RangeIndexesInterpolateInsideTheirSlots)
{
    tp.growSampleIdx10HzTo(100);
    tp.SetLiveUpdateTimestamp(5000);
    const std::int32_t totals[] = {1000, 2000, 4000};
    // Slot 12 starts at 1200 ms. At 1250 the total is halfway from 1000 to 2000, 1500; at 1375 it
    // is 2000 + 0.75 * 2000 = 3500. The difference of 2000 is 2.0 as speed index, which is divided
    // by 1000, and 2000 as acceleration index.
    for (int k = 0; k < 3; ++k) {
        RyufSampleIdx10Hz& slot = tp.Sample10Hz(12 + k);
        slot.CumSpeedIndex = totals[k];
        slot.CumAccelIndex = totals[k];
        slot.CumHIHBTimeMS = totals[k];
        slot.CumHMLDinMM = totals[k];
    }
    EXPECT_DOUBLE_EQ(tp.calcSpeedIndex(1250, 1375), 2.0);
    EXPECT_DOUBLE_EQ(tp.calcAccelIndex(1250, 1375), 2000);
    EXPECT_DOUBLE_EQ(tp.calcSpeedIntensity(1250, 1375), 2.0 * 60000 / 125);
    // The end is taken from the slot after the one it falls in, so the whole slots give 4000 -
    // 1000 = 3000; the HML distance does the same in metres.
    EXPECT_EQ(tp.calcHIHBTime(1250, 1375), 3000);         // slots 12 and 14, no interpolation
    EXPECT_DOUBLE_EQ(tp.calcHMLDistanceInM(1250, 1375), 3.0);
    EXPECT_EQ(tp.calcSpeedIndex(1375, 1250), 0);          // end before begin
    EXPECT_EQ(tp.calcSpeedIndex(1250, 1250), 0);          // i + 1 >= j
    EXPECT_EQ(tp.calcSpeedIntensity(1250, 1250), 0);
    EXPECT_EQ(tp.calcHeartIntensity(1250, 1250), 0);
}

} // namespace
} // namespace yuf
