/*
 * Checks zone lists, game speed values and the conversion of colours to and from text. Each test
 * builds its own objects, and those about the modified flag clear it before the step under test,
 * so that only this step can set it. The stream test writes one record and then feeds its bytes
 * whole, cut short and altered to fresh objects.
 */
#include "shared/zones/Zones.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// Speed zones 0-2 m/s and 2-4 m/s.
void twoZones(TyufZones& z)
{
    z.AddZone(1, 0, 2, 1.0, QStringLiteral("slow"), clGreen, true);
    z.AddZone(2, 2, 4, 2.0, QStringLiteral("fast"), clRed, true);
}

} // namespace

TEST(Zones, FindTheFirstZoneHoldingAValue)
{
    TyufZones z(binSpeed, zoneAbsolute);
    twoZones(z);
    z.AddZone(3, 1, 3, 1.0, QStringLiteral("overlap"), clBlue, true); // after both: never first
    // A zone includes its minimum but not its maximum: 2 belongs to the second zone and 4 to none.
    // The overlapping zone also holds 1.5 and 2.5, yet the earlier one wins.
    struct Case {
        double v;
        int id; // 0: none
    } cases[] = {{0, 1}, {1.5, 1}, {2, 2}, {2.5, 2}, {3.999, 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const TyufZone* found = z.ZoneByValue(c.v);
        EXPECT_EQ(found ? found->ID() : 0, c.id) << c.v;
    }
    EXPECT_EQ(z.ZoneColorByValue(4), clNone);
    EXPECT_EQ(z.ZoneColorByValue(3), clRed);
    // GetZone takes a position, not an ID: position 2 holds the zone with ID 3.
    EXPECT_EQ(z.GetZone(2)->Description(), QStringLiteral("overlap"));
    EXPECT_THROW(z.GetZone(3), std::out_of_range);
    EXPECT_THROW(z.GetZone(-1), std::out_of_range);
    EXPECT_EQ(z.Zone(0)->Owner(), &z);
}

TEST(Zones, AssignMarksModifiedOnlyForRealChanges)
{
    TyufZones source(binHeartbeat, zoneRelative);
    twoZones(source);

    TyufZones same;
    twoZones(same);
    same.SetModified(false);
    // The zones are equal, so the flag must stay clear although the kind and class are taken over.
    same.Assign(source);
    EXPECT_FALSE(same.Modified());
    EXPECT_EQ(same.BinKind(), binHeartbeat);
    EXPECT_EQ(same.ZoneClass(), zoneRelative);

    // The new weight is still copied, so a clear flag after Assign does not mean that nothing
    // changed.
    source.Zone(1)->SetWeight(9.0); // a weight alone does not count
    same.Assign(source);
    EXPECT_FALSE(same.Modified());
    EXPECT_EQ(same.Zone(1)->Weight(), 9.0);

    source.Zone(0)->SetMax(1.0 + 1.0 + 1e-13); // within the tolerance
    same.Assign(source);
    EXPECT_FALSE(same.Modified());

    source.Zone(0)->SetDescription(QStringLiteral("walk"));
    same.Assign(source);
    EXPECT_TRUE(same.Modified());
    EXPECT_EQ(same.Zone(0)->Description(), QStringLiteral("walk"));

    // One zone against two is a real change. The copied zones must belong to the target, because a
    // zone's setters mark the list that owns it.
    TyufZones fewer;
    fewer.AddZone(7, 0, 1, 1, QStringLiteral("x"), clBlack, false);
    fewer.SetModified(false);
    fewer.Assign(source);
    EXPECT_TRUE(fewer.Modified());
    ASSERT_EQ(fewer.Count(), 2);
    EXPECT_EQ(fewer.Zone(1)->ID(), 2);
    EXPECT_EQ(fewer.Zone(1)->Owner(), &fewer);

    const TyufZones copy(source);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Zone(0)->Description(), QStringLiteral("walk"));
}

TEST(Zones, SettersMarkTheOwnerOnlyWhenAValueChanges)
{
    TyufZones z;
    TyufZone* zone = z.AddZone(1, 0, 1.0, 1, QStringLiteral("a"), clRed, true);
    // The cases run in order on the same zone, so each starts from what the earlier ones left. The
    // step to a minimum of 2e-12 marks the list whether or not the 1e-13 before it was stored: the
    // difference is at least 1.9e-12. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    struct Case {
        const char* what;
        void (*change)(TyufZone*);
        bool marks;
    } cases[] = {
        {"max within 1e-13", [](TyufZone* t) { t->SetMax(1.0 + 1e-13); }, false},
        {"max by 1e-9", [](TyufZone* t) { t->SetMax(1.0 + 1e-9); }, true},
        {"min tiny absolute", [](TyufZone* t) { t->SetMin(1e-13); }, false},
        {"min by 2e-12", [](TyufZone* t) { t->SetMin(2e-12); }, true},
        {"same id", [](TyufZone* t) { t->SetID(t->ID()); }, false},
        {"new id", [](TyufZone* t) { t->SetID(t->ID() + 1); }, true},
        {"same colour", [](TyufZone* t) { t->SetColor(t->Color()); }, false},
        {"new colour", [](TyufZone* t) { t->SetColor(clBlue); }, true},
        {"visible", [](TyufZone* t) { t->SetVisible(!t->Visible()); }, true},
        {"weight", [](TyufZone* t) { t->SetWeight(t->Weight() + 1); }, false},
    };
    for (const auto& c : cases) {
        // Without this reset, one marking case would make the later ones look modified too.
        z.SetModified(false);
        c.change(zone);
        EXPECT_EQ(z.Modified(), c.marks) << c.what;
    }
    z.Clear();
    EXPECT_EQ(z.Count(), 0);
    z.Clear(binPower, zoneBoth);
    EXPECT_EQ(z.BinKind(), binPower);
    EXPECT_EQ(z.ZoneClass(), zoneBoth);
}

TEST(GameSpeedValues, AverageCountsOnlyEntriesWithValueAndReference)
{
    // The average is taken over the percentages, not over the sums: 10/20, 30/20 and 15/10 give
    // 50, 150 and 150. Entries with a zero value or zero reference are left out of the divisor as
    // well.
    struct Case {
        std::vector<double> values, refs;
        int first, last;
        double expected;
    } cases[] = {
        {{10, 0, 30}, {20, 20, 0}, 0, 2, 50},  // one counted entry: the plain ratio
        {{10, 30}, {20, 20}, 0, 1, 100},
        {{10, 30}, {20, 20}, 1, 0, 0},         // last before first
        {{0, 0}, {0, 0}, 0, 1, 0},
        {{10, 30, 15}, {20, 20, 10}, 0, 2, (50 + 150 + 150) / 3.0},
        {{10, 30}, {20, 20}, 0, 9, 100},       // beyond the arrays: missing
    };
    for (const auto& c : cases) {
        // Entries that a case doesn't set stay 0 and so don't count; {10, 30} over 0 to 9 is still
        // (50 + 150) / 2 = 100.
        TyufGameSpeedValues g;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            g.SetValues(static_cast<int>(i), c.values[i]);
            g.SetReferenceValue(static_cast<int>(i), c.refs[i]);
        }
        EXPECT_DOUBLE_EQ(g.CalcAverage(c.first, c.last), c.expected);
    }
}

TEST(GameSpeedValues, FinalizeAndReferenceFlags)
{
    TyufGameSpeedValues g;
    EXPECT_EQ(g.Count(), 10);
    EXPECT_TRUE(g.RecalculateNeeded());
    EXPECT_FALSE(g.ReferenceValuesLoaded());
    // With nothing to average, Finalize must leave the request to recalculate standing.
    g.Finalize();
    EXPECT_TRUE(g.RecalculateNeeded()); // all values 0

    for (int i = 0; i < 10; ++i) {
        g.SetReferenceValue(i, 10);
        // The first five entries reach 12/10 = 120 percent and the last five 8/10 = 80. The exact
        // results below hold only if neither average mixes the two halves.
        g.SetValues(i, i < 5 ? 12 : 8);
    }
    g.Finalize();
    EXPECT_DOUBLE_EQ(g.PeakOutput(), 120);
    EXPECT_DOUBLE_EQ(g.Stamina(), 80);
    EXPECT_FALSE(g.RecalculateNeeded());

    g.SetReferenceValue(3, 10); // unchanged
    EXPECT_FALSE(g.RecalculateNeeded());
    g.SetValues(3, 99); // values never touch the flag
    EXPECT_FALSE(g.RecalculateNeeded());
    g.SetReferenceValue(3, 11);
    EXPECT_TRUE(g.RecalculateNeeded());
    // Ten entries make 9 the last valid index.
    EXPECT_THROW(g.SetValues(10, 1), std::out_of_range);
}

TEST(GameSpeedValues, StreamFromVersion150)
{
    TyufGameSpeedValues g;
    // Different numbers at the first value, the last reference and the two results reveal swapped
    // or shifted fields after reading.
    g.SetValues(0, 1.5);
    g.SetReferenceValue(9, 2.0);
    g.SetPeakOutput(3.0);
    g.SetStamina(4.0);
    g.SetRecalculateNeeded(false);
    BinaryWriter w;
    g.writeToStream(w);
    // Two doubles, a 4-byte count, ten values, ten references and a flag byte make 181 bytes. The
    // count sits at offset 16 with its low byte first.
    ASSERT_EQ(w.size(), 8u + 8u + 4u + 80u + 80u + 1u);
    EXPECT_EQ(test::hex(ByteBuffer(w.buffer().begin() + 16, w.buffer().begin() + 20)), "0a 00 00 00");

    TyufGameSpeedValues r;
    BinaryReader in(w.buffer());
    r.ReadFromStream(in, 170);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(r.GetValues(0), 1.5);
    EXPECT_EQ(r.GetReferenceValue(9), 2.0);
    EXPECT_EQ(r.PeakOutput(), 3.0);
    EXPECT_EQ(r.Stamina(), 4.0);
    EXPECT_FALSE(r.RecalculateNeeded());
    EXPECT_TRUE(r.ReferenceValuesLoaded()); // sum 2 > 1

    TyufGameSpeedValues old;
    BinaryReader oldIn(w.buffer());
    // One version too early, the reader must consume nothing, or whatever follows in the stream
    // would be read from the wrong position.
    old.ReadFromStream(oldIn, cCalculationRecordVersionWithGameSpeedValues - 1);
    EXPECT_EQ(oldIn.pos(), 0u); // nothing read
    EXPECT_FALSE(old.ReferenceValuesLoaded());
    EXPECT_EQ(old.GetReferenceValue(9), 0.0);

    // Short or lying streams raise and keep what was held.
    for (std::size_t cut : {std::size_t{5}, std::size_t{19}, std::size_t{100}, w.size() - 1}) {
        // The cuts fall inside the first double, inside the count, right after the values (20 + 80
        // bytes) and just before the flag. The 7 set here must survive each of them, so a partly
        // read record may not reach the object.
        TyufGameSpeedValues keep;
        keep.SetValues(0, 7);
        BinaryReader part(w.buffer().data(), cut);
        EXPECT_THROW(keep.ReadFromStream(part, cCalculationRecordVersionWithGameSpeedValues), EStreamError) << cut;
        EXPECT_EQ(keep.GetValues(0), 7);
    }
    ByteBuffer lying = w.buffer();
    lying[16] = 0xFF; lying[17] = 0xFF; lying[18] = 0xFF; lying[19] = 0x7F; // count 2^31 - 1
    BinaryReader lie(lying);
    EXPECT_THROW(TyufGameSpeedValues().ReadFromStream(lie, cCalculationRecordVersionWithGameSpeedValues), EStreamError);
    // Four bytes of FF read as -1.
    lying[19] = 0xFF; // negative count
    BinaryReader neg(lying);
    EXPECT_THROW(TyufGameSpeedValues().ReadFromStream(neg, cCalculationRecordVersionWithGameSpeedValues), EStreamError);

    // A stream with fewer periods reads and finalizes without reaching beyond its arrays.
    BinaryWriter three;
    // Written by hand in stream order: peak output, stamina, count, values, references, flag.
    three.f64(0); three.f64(0); three.i32(3);
    for (double v : {10.0, 20.0, 30.0}) three.f64(v);
    for (double v : {10.0, 10.0, 10.0}) three.f64(v);
    three.boolean(true);
    TyufGameSpeedValues small;
    BinaryReader smallIn(three.buffer());
    small.ReadFromStream(smallIn, cCalculationRecordVersionWithGameSpeedValues);
    EXPECT_EQ(small.Count(), 3);
    small.Finalize();
    // The three percentages 100, 200 and 300 average to 200.
    EXPECT_DOUBLE_EQ(small.PeakOutput(), 200);
    EXPECT_TRUE(small.RecalculateNeeded()); // no stamina periods
}

TEST(ColorText, WritesAndReadsBlueGreenRed)
{
    // Red is the low byte of a TColor, and the number is written as it stands, with at least six
    // digits, so red ends up last. Larger values such as clNone keep their extra digits, while
    // system colours, with the top bit set, are first replaced by a real colour.
    struct Out {
        TColor color;
        const char* text;
    } outs[] = {{clRed, "0000FF"}, {clBlue, "FF0000"}, {clBlack, "000000"}, {0x123, "000123"},
                {clNone, "1FFFFFFF"}, {clDefault, "20000000"},
                {static_cast<TColor>(0x8000000F), "F0F0F0"}, {static_cast<TColor>(0x80000005), "FFFFFF"}};
    for (const auto& c : outs)
        EXPECT_EQ(ColorToHTML(c.color), QString::fromLatin1(c.text)) << c.text;

    // The default differs from each valid result, even from "#123456", which reads as 0x563412.
    const TColor def = 0x123456;
    // A leading # means red first, so the bytes are swapped; only six digits count and the seventh
    // in "#1234567" is ignored. Without it the text is the colour number itself, up to eight hex
    // digits, so FFFFFFFF gives -1 and nine digits give the default.
    struct In {
        const char* text;
        TColor color;
    } ins[] = {{"#FF0000", clRed}, {"#0000ff", clBlue}, {"#123456", 0x563412}, {"FF0000", clBlue},
               {"0000FF", clRed}, {"1FFFFFFF", clNone}, {"20000000", clDefault}, {"ff", 0xFF},
               {"FFFFFFFF", -1}, {"", def}, {"xyz", def}, {"#12345", def}, {"#1234567", 0x563412},
               {"#GG0000", def}, {"123456789", def}, {"$FF", def}, {" FF", def}};
    for (const auto& c : ins)
        EXPECT_EQ(HtmlToColor(QString::fromLatin1(c.text), def), c.color) << c.text;

    // The written text has no #, so it is read back in the same byte order. System colours are
    // absent because they don't survive the trip: 0x80000005 is written as FFFFFF.
    for (TColor c : {clRed, clLime, clBlue, clNone, clDefault, static_cast<TColor>(0xABCDEF)})
        EXPECT_EQ(HtmlToColor(ColorToHTML(c), def), c);
}
