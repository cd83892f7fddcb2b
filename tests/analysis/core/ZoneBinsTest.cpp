// Zone bins: where a value falls, how entries, time and distance add up, the zone index and the
// distribution texts.

#include "analysis/core/ZoneBins.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace yuf {
namespace {

// Ids run from 1 in list order while GetZone takes a zero-based position, so GetZone(1) is the
// zone with id 2 and the text Z2.
TyufZones zonesOf(std::initializer_list<std::tuple<double, double, double>> bounds)
{
    TyufZones z;
    int id = 0;
    for (auto [lo, hi, weight] : bounds) {
        ++id;
        z.AddZone(id, lo, hi, weight, QStringLiteral("Z%1").arg(id), 0, true);
    }
    return z;
}

TEST(ZoneBins, FillCopiesTheZonesInOrder)
{
    TyufZones zones = zonesOf({{0, 2, 1}, {2, 4, 3}});
    zones.GetZone(1)->SetDescription(QStringLiteral("Fast"));
    zones.GetZone(1)->SetColor(0x123456);
    std::vector<RSpeedBin> bins;
    FillZoneBins(bins, &zones);
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[1].MinSpeed, 2);
    EXPECT_EQ(bins[1].MaxSpeed, 4);
    EXPECT_EQ(bins[1].Weight, 3);
    EXPECT_EQ(bins[1].Description, QStringLiteral("Fast"));
    EXPECT_EQ(bins[1].Color, 0x123456);
    EXPECT_EQ(bins[1].CumTimeInMS, 0);
    // The vector still holds two bins here, so this shows that a null zone set empties it instead
    // of leaving the earlier bins in place.
    FillZoneBins(bins, nullptr);
    EXPECT_TRUE(bins.empty());
}

TEST(ZoneBins, PlacementBoundsEntriesAndGaps)
{
    // Zones [0,2) [2,4) [4,6); nothing from 6 on.
    TyufZones zones = zonesOf({{0, 2, 1}, {2, 4, 1}, {4, 6, 1}});
    std::vector<RAccelBin> bins;
    FillZoneBins(bins, &zones);
    struct Step {
        double value;
        int zone;
    };
    // Every placed step adds 10 ms and 25 mm to its zone. Zone 1 takes 2 and 2.5, which gives 20
    // ms and 50 mm; 6.5 comes between them, so these are two entries, while 1 and 1.5 in a row
    // make one.
    const Step steps[] = {
      {1, 0},   {1.5, 0}, // same zone twice: one entry
      {2, 1},             // the lower bound belongs to the zone
      {6.5, -1},          // a gap: the previous zone is forgotten
      {2.5, 1},           // the same zone again counts a second entry
      {4, 2},   {6, -1},  // the upper bound of the last zone belongs to none
      {-0.1, -1}};
    // PlaceInZone reads the last zone from prev to tell a new entry from a stay and writes the new
    // one back, so the variable has to be carried from step to step.
    std::int32_t prev = -1;
    for (const Step& s : steps) {
        EXPECT_EQ(PlaceInZone(bins, s.value, prev, 10, 25.0), s.zone) << s.value;
        EXPECT_EQ(prev, s.zone);
    }
    EXPECT_EQ(bins[0].Count, 1);
    EXPECT_EQ(bins[1].Count, 2);
    EXPECT_EQ(bins[2].Count, 1);
    EXPECT_EQ(bins[0].CumTimeInMS, 20);
    EXPECT_EQ(bins[1].CumTimeInMS, 20);
    EXPECT_EQ(bins[2].CumTimeInMS, 10);
    EXPECT_EQ(bins[1].CumDistInMM, 50.0);

    std::vector<RHeartbeatBin> none;
    FillZoneBins(none, nullptr);
    prev = 0;
    EXPECT_EQ(PlaceInZone(none, 1.0, prev, 10, 1.0), -1) << "an empty set holds nothing";
    EXPECT_EQ(prev, -1);
}

TEST(ZoneBins, PlacementMatchesANaiveReferenceOnRandomZones)
{
    // The fixed seed gives the same zones and values on the next run with the same library, so a
    // failing round can be repeated.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> bound(-5, 15), value(-6, 16), width(0, 6);
    std::uniform_int_distribution<int> zoneCount(0, 7);
    for (int round = 0; round < 200; ++round) {
        // Random sets: overlapping, with gaps, sometimes empty or inverted zones.
        TyufZones zones;
        const int n = zoneCount(rng);
        for (int i = 0; i < n; ++i) {
            const double lo = bound(rng);
            // The width runs from -0.5 to 5.5, so a draw below 0.5 puts the upper bound under the
            // lower one. Such a zone can hold nothing, since no value is both at least lo and
            // below a smaller bound.
            zones.AddZone(i, lo, lo + width(rng) - 0.5, 1, QString(), 0, true);
        }
        std::vector<RSpeedBin> bins;
        FillZoneBins(bins, &zones);
        std::vector<std::int64_t> refTime(n), refCount(n);
        int refPrev = -1;
        std::int32_t prev = -1;
        for (int step = 0; step < 300; ++step) {
            // Random values would hardly hit a bound exactly, so one step in ten takes the lower
            // bound of a zone. The test of Count comes first because step % n would divide by zero
            // with no zones.
            const double v = step % 10 == 0 ? zones.Count() ? zones.GetZone(step % n)->Min() : 0.0 : value(rng);
            int expected = -1;
            for (int i = 0; i < n && expected < 0; ++i)
                if (zones.GetZone(i)->Min() <= v && v < zones.GetZone(i)->Max())
                    expected = i;
            if (expected >= 0) {
                if (expected != refPrev)
                    ++refCount[expected];
                refTime[expected] += 10;
            }
            refPrev = expected;
            ASSERT_EQ(PlaceInZone(bins, v, prev, 10, 1.0), expected) << "round " << round << " value " << v;
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(bins[i].CumTimeInMS, refTime[i]);
            EXPECT_EQ(bins[i].Count, refCount[i]);
        }
    }
}

TEST(ZoneBins, IndexValuesAndTexts)
{
    // 3 min in a zone of weight 2, 1 min in a zone of weight 0.
    TyufZones zones = zonesOf({{0, 2, 2}, {2, 4, 0}, {4, 6, 1}});
    std::vector<RSpeedBin> bins;
    FillZoneBins(bins, &zones);
    EXPECT_EQ(ZoneDistr(bins, 0), QString()) << "no time: no text";
    EXPECT_EQ(ZoneDistrValue(bins, 0), QString());
    bins[0].CumTimeInMS = 180000;
    bins[0].CumDistInMM = 1234.5;
    bins[1].CumTimeInMS = 60000;
    // 3 min times weight 2 plus 1 min times weight 0 gives 6, so the first zone makes up the whole
    // index, 6 of 6.
    EXPECT_DOUBLE_EQ(ZoneIndexOf(bins), 6.0) << "weight 0 adds nothing to the index";
    EXPECT_DOUBLE_EQ(bins[1].Index(240000), 25.0) << "but its time counts";
    EXPECT_DOUBLE_EQ(bins[0].IndexValue(6.0), 100.0);
    EXPECT_EQ(bins[2].IndexValue(0), 0.0);

    // "." whatever the locale the program runs in.
    const QLocale before;
    // Both the Qt default and the C locale are switched, because a formatter may follow either and
    // would then write a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(ZoneDistr(bins, 240000), QStringLiteral("75.00;25.00;0.00"));
    EXPECT_EQ(ZoneDistrValue(bins, 240000), QStringLiteral("100.00;0.00;0.00"));
    EXPECT_EQ(ZoneDistrValue(bins, 240000, QLatin1Char(',')), QStringLiteral("100,00;0,00;0,00"));
    // Both settings are process-wide, so they are put back for the tests that run after this one.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);

    const TyufArrayBinZoneSamples values = ZoneBinValues(bins);
    ASSERT_EQ(values.size(), 3u) << "one entry per zone";
    EXPECT_EQ(values[0].CumDistanceInMM, 1234) << "halves to even";
    EXPECT_EQ(values[0].CumTimeInMS, 180000);
}

TEST(ZoneBins, StoredFormsRoundTrip)
{
    RHeartbeatBin h;
    h.MinHeartbeat = 120;
    h.MaxHeartbeat = 140;
    h.Color = 0xFF;
    h.Description = QStringLiteral("Aerob");
    h.Weight = 1.5;
    h.CumTimeInMS = 5000;
    h.CumDistInMM = 12.25;
    h.Count = 3;
    BinaryWriter w;
    h.writeToStream(w);
    BinaryReader r(w.buffer());
    RHeartbeatBin back;
    back.ReadFromStream(r);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back.MinHeartbeat, 120);
    EXPECT_EQ(back.Description, QStringLiteral("Aerob"));
    EXPECT_EQ(back.Count, 3);
    // Colour before the text in the heart-rate form, after it in the acceleration form.
    EXPECT_EQ(w.buffer()[16], 0xFF);
    RAccelBin a;
    // The text stays empty so that the offset is fixed: 16 bytes, then 4 for the length word, put
    // the colour's low byte at 20. A written text would push it further back.
    a.Color = 0x7F;
    BinaryWriter wa;
    a.writeToStream(wa);
    EXPECT_EQ(wa.buffer()[16 + 4], 0x7F) << "behind the empty text's length word";
}

} // namespace
} // namespace yuf
