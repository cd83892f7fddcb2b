// Analysis definitions on every backend: every column round-trips with nine zone sets and four
// category sets, the high-intensity thresholds, listing and keys, zone sets saved over longer and
// shorter stored sets, and removal.
#include "database/support/ScratchDatabase.h"

#include "database/analysis/AnalyzeDefs.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using AnalyzeDefsTest = DatabaseTest;

// Joins several lambdas into one visitor by inheriting from each. The using line brings all their
// call operators into one scope; without it a call would be ambiguous between the bases.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the lambda types, which cannot be written out, be deduced from the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Gives every column of the table a value of its own (flags true, enumerations not their default).
void fillDistinct(TyufAnalyzeDefValues& v)
{
    // Counts the columns, and each number or text is made from the count, so two swapped columns
    // show up: the third one holds 1003 as an integer or 3.25 as a double. Flags and enumerations
    // can't be told apart that way.
    int n = 0;
    for (const TyufAnalyzeDefColumn& c : AnalyzeDefColumns()) {
        ++n;
        // Picks the lambda by the type of the member pointer. Such pointers don't convert into one
        // another, so a column of a new type fails to compile until it gets a lambda here and in
        // columnTexts. The apostrophe in the text would break SQL put together without quoting.
        std::visit(Overloaded{
                       [&](std::int32_t TyufAnalyzeDefValues::*f) { v.*f = 1000 + n; },
                       [&](double TyufAnalyzeDefValues::*f) { v.*f = n + 0.25; },
                       [&](bool TyufAnalyzeDefValues::*f) { v.*f = true; },
                       [&](TyufZoneClass TyufAnalyzeDefValues::*f) { v.*f = zoneRelative; },
                       [&](TyufHeatmapResolution TyufAnalyzeDefValues::*f) { v.*f = hmrLarge; },
                       [&](QString TyufAnalyzeDefValues::*f) { v.*f = QStringLiteral("definition %1'").arg(n); },
                   },
                   c.field);
    }
}

// The values of the table as text, one "COLUMN=value" per column.
QStringList columnTexts(const TyufAnalyzeDefValues& v)
{
    // 17 significant digits tell any two different doubles apart, so a value rounded on its way
    // through the database shows. The order is that of the column table, which lets two lists be
    // compared by index.
    QStringList out;
    for (const TyufAnalyzeDefColumn& c : AnalyzeDefColumns())
        out << QLatin1String(c.name) + '=' +
                   std::visit(Overloaded{
                                  [&](std::int32_t TyufAnalyzeDefValues::*f) { return QString::number(v.*f); },
                                  [&](double TyufAnalyzeDefValues::*f) { return QString::number(v.*f, 'g', 17); },
                                  [&](bool TyufAnalyzeDefValues::*f) { return QString::number(v.*f); },
                                  [&](TyufZoneClass TyufAnalyzeDefValues::*f) { return QString::number(v.*f); },
                                  [&](TyufHeatmapResolution TyufAnalyzeDefValues::*f) { return QString::number(v.*f); },
                                  [&](QString TyufAnalyzeDefValues::*f) { return v.*f; },
                              },
                              c.field);
    return out;
}

void addZones(TyufZones& zones, int count, double step)
{
    // The zones join without gaps: a step of 10 gives 0-10 with weight 1, then 10-20 with weight
    // 1.5, visible in turns. The bin kind in the description gives away a set stored under another
    // kind.
    for (int i = 0; i < count; ++i)
        zones.AddZone(i, i * step, (i + 1) * step, 1 + i * 0.5, QStringLiteral("%1 zone %2").arg(int(zones.BinKind())).arg(i),
                      0x102030 + i, i % 2 == 0);
}

QStringList zoneTexts(const TyufZones& zones)
{
    QStringList out;
    for (int i = 0; i < zones.Count(); ++i) {
        const TyufZone* z = zones.GetZone(i);
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(z->ID())
                   .arg(z->Min())
                   .arg(z->Max())
                   .arg(z->Weight())
                   .arg(z->Description())
                   .arg(z->Color())
                   .arg(z->Visible());
    }
    return out;
}

QStringList categoryTexts(TyufdbCategories& set)
{
    QStringList out;
    for (int i = 0; i < set.GetObjectCount(); ++i) {
        const TyufdbCategory* c = set.GetObjects(i);
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(c->ID)
                   .arg(c->MinValue1)
                   .arg(c->MinDuration1InMS)
                   .arg(c->MinValue2)
                   .arg(c->MinDuration2InMS)
                   .arg(c->Description)
                   .arg(c->Color)
                   .arg(c->Visible);
    }
    return out;
}

// Writes the row directly, bypassing Save and its key sequence, so a test can choose an id or type
// such as -1 or 0; columns not named get the defaults of the schema.
void insertDef(ScratchDatabase& s, int id, int type, int active)
{
    s.Exec(QStringLiteral("insert into ANALYZE_DEF (ANL_ID, ANL_TYPE, ANL_ACTIVE) values (%1, %2, %3)")
               .arg(id)
               .arg(type)
               .arg(active));
}

} // namespace

TEST_P(AnalyzeDefsTest, EveryColumnZoneAndCategoryRoundTrips)
{
    TyufdbAnalyzeDefinitions defs(Db());
    TyufdbAnalyzeDef* d = defs.AddObject();
    EXPECT_EQ(d->Values().AnlType, 1);
    fillDistinct(d->Values());
    // 0 makes Save draw a key. The two positions after it replace filled values above 1000, which
    // would point past the last zone.
    d->Values().ID = 0;  // a new key
    d->Values().SpeedZoneHID = 2;
    d->Values().HeartrateZoneHigh = 1;
    const double storedHID = d->Values().SprintMinHIDSpeed;
    int kind = 0;
    for (TyufZones* z : {&d->SpeedZonesAbsolute(), &d->SpeedZonesRelative(), &d->HeartbeatZonesAbsolute(),
                         &d->HeartbeatZonesRelative(), &d->AccelZonesAbsolute(), &d->AccelZonesRelative(),
                         &d->DecelZonesAbsolute(), &d->DecelZonesRelative(), &d->PowerZonesAbsolute()}) {
        // Sets of 3, 4 and 2 zones in turn, each with its own step. The relative speed set is the
        // second: 4 zones in steps of 20, so its zone 2 starts at 40.
        ++kind;
        addZones(*z, 2 + kind % 3, 10.0 * kind);
    }
    int set = 0;
    for (TyufdbCategories* c : {&d->SprintCategories(), &d->AccelerationCategories(), &d->DecelerationCategories(),
                                &d->ImpactCategories()}) {
        ++set;
        for (int id = 1; id <= set; ++id)
            c->Add(id, id * 1.5, id * 100, -id * 0.5, id * 10, QStringLiteral("cat %1.%2").arg(set).arg(id), id,
                   id % 2 == 1);
    }
    // Taken before saving as the reference for the reread definition: 40 percent of 8.0, or 3.2.
    const double hidBefore = d->SprintMinHIDSpeed(8.0);
    defs.Save(d);
    EXPECT_EQ(d->ID(), 2) << "the sequence continues after the seeded definition";
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'ANALYZE_DEF'"), "2");

    // the extra columns and the high-intensity threshold as written
    const double relMin2 = d->SpeedZonesRelative().GetZone(2)->Min();
    const auto column = [&](const char* name) {
        return Scratch().Scalar(QStringLiteral("select %1 from ANALYZE_DEF where ANL_ID = 2").arg(name));
    };
    // The column gets a threshold worked out for a speed of 10 in place of the filled value: 10 *
    // 40 / 100 = 4.
    EXPECT_DOUBLE_EQ(column("ANL_SPRINT_MIN_HID_SPEED").toDouble(), 10 * relMin2 / 100);
    EXPECT_DOUBLE_EQ(column("ANL_ACCEL_MAX_VALID_ACC").toDouble(), d->Values().MaxValidAccel);
    EXPECT_EQ(column("ANL_HI_HB_PERC").toInt(), qRound(d->HeartbeatZonesRelative().GetZone(1)->Min()));
    EXPECT_TRUE(column("ANL_ECCRF").isNull());
    EXPECT_TRUE(column("ANL_HI_SPRINT_CAT").isNull());

    TyufdbAnalyzeDefinitions again(Db());
    again.Open(false, false);
    TyufdbAnalyzeDef* r = again.AnalyzeDefByID(2);
    ASSERT_NE(r, nullptr);
    QStringList expected = columnTexts(d->Values());
    QStringList actual = columnTexts(r->Values());
    // The object still holds the filled threshold while the row has the derived one, so this
    // column is checked alone and taken out of both lists at the same index, which keeps the rest
    // aligned.
    const int hidIndex = expected.indexOf(QStringLiteral("ANL_SPRINT_MIN_HID_SPEED=%1").arg(storedHID, 0, 'g', 17));
    ASSERT_GE(hidIndex, 0);
    EXPECT_EQ(actual.takeAt(hidIndex), QStringLiteral("ANL_SPRINT_MIN_HID_SPEED=%1").arg(10 * relMin2 / 100, 0, 'g', 17));
    expected.removeAt(hidIndex);
    EXPECT_EQ(actual, expected);
    EXPECT_DOUBLE_EQ(r->SprintMinHIDSpeed(8.0), hidBefore) << "still zone-based after reading";
    for (auto [a, b] : std::vector<std::pair<TyufZones*, TyufZones*>>{
             {&d->SpeedZonesAbsolute(), &r->SpeedZonesAbsolute()}, {&d->SpeedZonesRelative(), &r->SpeedZonesRelative()},
             {&d->HeartbeatZonesAbsolute(), &r->HeartbeatZonesAbsolute()},
             {&d->HeartbeatZonesRelative(), &r->HeartbeatZonesRelative()},
             {&d->AccelZonesAbsolute(), &r->AccelZonesAbsolute()}, {&d->AccelZonesRelative(), &r->AccelZonesRelative()},
             {&d->DecelZonesAbsolute(), &r->DecelZonesAbsolute()}, {&d->DecelZonesRelative(), &r->DecelZonesRelative()},
             {&d->PowerZonesAbsolute(), &r->PowerZonesAbsolute()}}) {
        EXPECT_EQ(zoneTexts(*b), zoneTexts(*a)) << int(a->BinKind()) << "/" << int(a->ZoneClass());
        EXPECT_FALSE(b->Modified());
    }
    EXPECT_EQ(categoryTexts(r->SprintCategories()), categoryTexts(d->SprintCategories()));
    EXPECT_EQ(categoryTexts(r->ImpactCategories()), categoryTexts(d->ImpactCategories()));
    EXPECT_EQ(r->SprintCategoriesCount(), 1);
    EXPECT_EQ(r->DecelerationCategoriesCount(), 3);
    EXPECT_EQ(r->PowerZonesAbsoluteCount(), d->PowerZonesAbsolute().Count());
}

TEST(AnalyzeDefThresholds, HighIntensitySpeedAndHeartRate)
{
    TyufdbAnalyzeDef d(nullptr);
    TyufAnalyzeDefValues& v = d.Values();
    v.SprintMinHIDSpeed = 5.5;
    // All zones share the id 0 and are still told apart below, so SpeedZoneHID is a position in
    // the set, not a zone id.
    for (double min : {0.0, 30.0, 50.0, 70.0})
        d.SpeedZonesRelative().AddZone(0, min, min + 20, 1, "", 0, true);
    for (double min : {0.0, 2.0, 4.0, 6.0})
        d.SpeedZonesAbsolute().AddZone(0, min, min + 2, 1, "", 0, true);
    d.HeartbeatZonesRelative().AddZone(0, 60, 85, 1, "", 0, true);
    d.HeartbeatZonesRelative().AddZone(1, 85, 100, 1, "", 0, true);

    struct Case {
        TyufZoneClass zone;
        std::int32_t position;
        double expected;
    };
    // Position 0 selects the fixed 5.5. Position 3 is the fourth zone: 70 percent of 8.0 gives 5.6
    // from the relative set, 6.0 comes straight from the absolute one, and zoneBoth follows the
    // absolute. Positions outside the set, 4, 9 or -1, give 0.
    for (const Case& c : {Case{zoneRelative, 0, 5.5}, Case{zoneAbsolute, 0, 5.5}, Case{zoneRelative, 3, 5.6},
                          Case{zoneAbsolute, 3, 6.0}, Case{zoneBoth, 3, 6.0}, Case{zoneRelative, 4, 0.0},
                          Case{zoneAbsolute, 9, 0.0}, Case{zoneRelative, -1, 0.0}}) {
        v.SpeedZone = c.zone;
        v.SpeedZoneHID = c.position;
        EXPECT_NEAR(d.SprintMinHIDSpeed(8.0), c.expected, 1e-12) << int(c.zone) << " " << c.position;
    }
    v.HeartrateZoneHigh = 1;
    EXPECT_EQ(d.HeartbeatHIPerc(), 85);
    // One past the last of the two zones: 0, not the highest zone.
    v.HeartrateZoneHigh = 2;
    EXPECT_EQ(d.HeartbeatHIPerc(), 0);

    // What the analysis engine reads through the definition seam.
    const IyufdbAnalyzeDef& seam = d;
    v.ID = 12;
    v.AnlType = 0;
    v.AccelMinAccel = 2.25;
    v.GallopMinDistObstacleMM = 3100;
    v.RSMinNumberSprints = 4;
    // A copy of the values at this moment; the later changes to v don't reach t.
    const RyufAnalyzeDefThresholds t = seam.AnalysisThresholds();
    EXPECT_EQ(t.ID, 12);
    EXPECT_EQ(t.AnlType, 0);
    EXPECT_EQ(t.SpeedZone, v.SpeedZone);
    EXPECT_EQ(t.AccelMinAccel, 2.25);
    EXPECT_EQ(d.AccelminAccel(), 2.25); // the definition's own name of it
    EXPECT_EQ(t.GallopMinDistObstacleMM, 3100);
    EXPECT_EQ(t.RSMinNumberSprints, 4);
    // Pointers are compared: the seam hands out the definition's own sets, which live only as long
    // as it does.
    EXPECT_EQ(seam.AnalysisZones(adzSpeedRelative), &d.SpeedZonesRelative());
    EXPECT_EQ(seam.AnalysisZones(adzPowerAbsolute), &d.PowerZonesAbsolute());
    EXPECT_EQ(seam.AnalysisZones(adzDecelAbsolute), &d.DecelZonesAbsolute());
    EXPECT_EQ(seam.AnalysisCategories(adcImpact), &d.ImpactCategories());
    EXPECT_EQ(seam.AnalysisCategories(adcAcceleration), &d.AccelerationCategories());
    v.SpeedZone = zoneAbsolute;
    v.SpeedZoneHID = 3;
    EXPECT_EQ(seam.HighIntensitySpeed(8.0), d.SprintMinHIDSpeed(8.0));
    v.HeartrateZoneHigh = 1;
    EXPECT_EQ(seam.HighIntensityHeartRatePercent(), 85);
}

TEST_P(AnalyzeDefsTest, SprintCategoryOfHighIntensityFallsBackToTheOlderColumn)
{
    // A 0 in ANL_SPRINT_CAT_HID means not set there, so ANL_HI_SPRINT_CAT supplies the 3. In the
    // next row the 2 wins over the 4.
    Scratch().Exec("insert into ANALYZE_DEF (ANL_ID, ANL_TYPE, ANL_SPRINT_CAT_HID, ANL_HI_SPRINT_CAT) values (5, 1, 0, 3)");
    Scratch().Exec("insert into ANALYZE_DEF (ANL_ID, ANL_TYPE, ANL_SPRINT_CAT_HID, ANL_HI_SPRINT_CAT) values (6, 1, 2, 4)");
    TyufdbAnalyzeDefinitions defs(Db());
    defs.Open(false, false);
    EXPECT_EQ(defs.AnalyzeDefByID(5)->Values().SprintCatHID, 3);
    EXPECT_EQ(defs.AnalyzeDefByID(6)->Values().SprintCatHID, 2);
    EXPECT_EQ(defs.AnalyzeDefByID(7), nullptr);
}

TEST_P(AnalyzeDefsTest, ListingKeysAndRemoval)
{
    insertDef(Scratch(), -1, 0, 1);  // the spike-removal settings
    insertDef(Scratch(), 7, 0, 1);
    insertDef(Scratch(), 8, 2, 0);
    TyufdbAnalyzeDefinitions defs(Db());
    const auto ids = [&] {
        std::vector<int> out;
        for (int i = 0; i < defs.GetObjectCount(); ++i)
            out.push_back(defs.GetObjects(i)->ID());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The first flag keeps active rows only, the second lets in types of 0 or less. With the
    // seeded definition 1 that makes four rows, of which 8 is inactive and -1 and 7 are of type 0.
    defs.Open(false, false);
    EXPECT_EQ(ids(), (std::vector<int>{1, 8})) << "no row of ANL_TYPE 0 or less";
    defs.Open(true, false);
    EXPECT_EQ(ids(), std::vector<int>{1});
    defs.Open(true, true);
    EXPECT_EQ(ids(), (std::vector<int>{-1, 1, 7}));
    defs.Open(false, true);
    EXPECT_EQ(ids().size(), 4u);
    defs.OpenSpikeSettings();
    EXPECT_EQ(ids(), std::vector<int>{-1});
    IyufdbAnalyzeDefinitions& seam = defs;
    EXPECT_NE(seam.AnalyzeDefByID(-1), nullptr);

    // only an id of 0 draws a key
    for (int id : {-2, 30}) {
        TyufdbAnalyzeDef* d = defs.AddObject();
        d->Values().ID = id;
        defs.Save(d);
        EXPECT_EQ(d->ID(), id);
    }
    // Still at the seeded value: saving under a given id, negative or not, leaves the sequence
    // alone.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'ANALYZE_DEF'"), "1");

    // removing a definition takes its categories and zones along, nothing of another
    TyufdbAnalyzeDef* d = defs.AnalyzeDefByID(30);
    d->SpeedZonesAbsolute().AddZone(0, 0, 1, 1, "", 0, true);
    d->SprintCategories().Add(1, 1, 1, 0, 0, "", 0, true);
    defs.Save(d);
    // Rows of definition 8, there to be left over when 30 is deleted.
    Scratch().Exec("insert into BIN_ZONE (ANL_ID, BK_ID, BKC_ID, BZ_ID) values (8, 1, 1, 0)");
    Scratch().Exec("insert into CATEGORIES (ANL_ID, CTT_ID, CAT_ID) values (8, 1, 1)");
    defs.Delete(d);
    for (const char* table : {"ANALYZE_DEF", "BIN_ZONE", "CATEGORIES"})
        EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select count(*) from %1 where ANL_ID = 30").arg(table)), "0") << table;
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BIN_ZONE where ANL_ID = 8"), "1");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from CATEGORIES where ANL_ID = 8"), "1");
}

TEST_P(AnalyzeDefsTest, ZoneSetsReplaceTheStoredRowsByPosition)
{
    TyufdbBinZones store(Db());
    TyufZones six(binSpeed, zoneRelative);
    addZones(six, 6, 10);
    store.SaveZones(six, 3);
    TyufZones other(binSpeed, zoneAbsolute);  // another set of the definition stays
    addZones(other, 2, 1);
    store.SaveZones(other, 3);

    TyufZones four(binSpeed, zoneRelative);
    addZones(four, 4, 20);
    store.SaveZones(four, 3);
    EXPECT_EQ(Scratch().Cli("select BZ_ID from BIN_ZONE where ANL_ID = 3 and BKC_ID = 2 order by BZ_ID"),
              (QStringList{"0", "1", "2", "3"}));
    TyufZones loaded(binSpeed, zoneRelative);
    store.LoadZones(loaded, 3);
    EXPECT_EQ(zoneTexts(loaded), zoneTexts(four)) << "rows 0-3 updated, 4 and 5 deleted";
    // Growing back from four to six: rows 0 to 3 are updated, 4 and 5 inserted. The load then
    // replaces what loaded held before.
    store.SaveZones(six, 3);
    store.LoadZones(loaded, 3);
    EXPECT_EQ(zoneTexts(loaded), zoneTexts(six));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BIN_ZONE where ANL_ID = 3 and BKC_ID = 1"), "2");

    // loading follows the zone number, whatever the order of the rows
    Scratch().Exec("delete from BIN_ZONE");
    for (int bz : {2, 0, 1})
        Scratch().Exec(QStringLiteral("insert into BIN_ZONE (ANL_ID, BK_ID, BKC_ID, BZ_ID, BZ_BEGIN) values (4, 2, 1, %1, %2)")
                           .arg(bz)
                           .arg(bz * 10));
    TyufZones hr(binHeartbeat, zoneAbsolute);
    store.LoadZones(hr, 4);
    ASSERT_EQ(hr.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hr.GetZone(i)->ID(), i);
        EXPECT_EQ(hr.GetZone(i)->Min(), i * 10);
    }
    // The stored rows are of the heartbeat kind, so deleting speed zones leaves them; binNone
    // stands for every kind of the definition.
    store.DeleteZones(binSpeed, 4);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BIN_ZONE"), "3");
    store.DeleteZones(binNone, 4);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from BIN_ZONE"), "0");
}

// Needed for the TEST_P cases; the threshold test is a plain TEST and runs once without it.
YUF_DATABASE_BACKENDS(AnalyzeDefsTest);
