// The dataset's side formats, each against a small golden file: the exercise list (also read back
// by a JSON parser), the equestrian runs, a horse's gallops, raw positions and heart rates, and the
// transponder settings lines.
#include "DatasetTestSupport.h"

#include "model/figures/FigureFakes.h"
#include "model/seams/NullServices.h"
#include "shared/stream/FileStreams.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace yuf;
using namespace yuf::test;

namespace {

// Gives the whole of an expected-output file. The fixture folder is a string literal from the
// build, joined to the subfolder at compile time. A file that won't open is reported by name and
// then read as empty text, so the comparison that follows fails as well.
std::string golden(const char* name)
{
    QFile f(QStringLiteral(YUF_RECORD_FIXTURES "/exports/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll().toStdString();
}

std::string fileText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().toStdString();
}

// Brings a line list into the shape of a golden file, with a newline after the last line too.
// {"a", "b"} becomes "a\nb\n", and an empty list still gives one newline.
std::string text(const QStringList& lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

// ---- an engine whose calculations hand out the agility runs and equestrian items a test sets ----

class FakeAgilityDef final : public IyufdbAgilityDef {
public:
    TyufdbAgilityDef* GetAgilityDefinitionObject() override { return nullptr; }
    std::int32_t AgilityID() const override { return 3; }
    QString Description() const override { return QStringLiteral("Course"); }
    void Retreive(std::int32_t) override {}
};

// A finished run from entry to exit in ms. It keeps a reference to the definition, so the
// definition must outlive it. The duration is derived: entry 10000 and exit 20000 give 10000.
class FakeTest final : public TyufdbAgilityTest {
public:
    FakeTest(FakeAgilityDef& def, std::int32_t entry, std::int32_t exit, double distance)
        : def_(def), entry_(entry), exit_(exit), distance_(distance)
    {
    }
    std::int32_t TgID() const override { return 1; }
    std::int32_t EntryInMS() const override { return entry_; }
    std::int32_t GetExitInMS() const override { return exit_; }
    std::int32_t DurationInMS() const override { return exit_ - entry_; }
    double DistanceM() const override { return distance_; }
    IyufdbAgilityDef* AgilityDef() const override { return &def_; }

private:
    FakeAgilityDef& def_;
    std::int32_t entry_, exit_;
    double distance_;
};

// The runs a test hands to one transponder's calculation. They are owned here, and callers get
// plain pointers that stay valid while the run is in the list.
class FakeAgility final : public IyufAgilityCalc {
public:
    std::int32_t GetAgilityID() const override { return 3; }
    std::int32_t FinishedTestCount() const override { return static_cast<std::int32_t>(tests.size()); }
    TyufdbAgilityTest* FinishedTest(std::int32_t i) override { return tests.at(static_cast<std::size_t>(i)).get(); }
    void MarkTestAsInvalid(TyufdbAgilityTest*) override {}
    std::vector<std::unique_ptr<FakeTest>> tests;
};

// The calculations in the order the transponders were made.
class FakeEngine final : public TyufNullAnalysisEngine {
public:
    // Makes the events and the run list together, so index i in both vectors belongs to the i-th
    // calculation made. The unique_ptr elements keep their objects in place when the vectors grow,
    // which the references and map entries taken here depend on.
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData&, IyufdbAnalyzeDef*, TyufCheckIsCanceled,
                                                       bool) override
    {
        events.push_back(std::make_unique<FigureEvents>());
        agilities.push_back(std::make_unique<FakeAgility>());
        auto calc = std::make_unique<FigureCalculation>(*events.back());
        byCalc[calc.get()] = agilities.back().get();
        return calc;
    }
    // A calculation this engine didn't make has no agility calculation. Callers must check this
    // count first, because AgilityCalc throws on an unknown key.
    std::int32_t AgilityCalcCount(IyufCalculation& c) override { return byCalc.count(&c) ? 1 : 0; }
    IyufAgilityCalc* AgilityCalc(IyufCalculation& c, std::int32_t) override { return byCalc.at(&c); }

    std::vector<std::unique_ptr<FigureEvents>> events;
    std::vector<std::unique_ptr<FakeAgility>> agilities;
    std::map<IyufCalculation*, FakeAgility*> byCalc;
};

// Builds an item that lasts 500 ms, with its impact moment 200 ms after the start: start 11000
// gives end 11500 and impact 11200. The parameters take distance before impact, while the struct
// wants them the other way round.
TyufEquestrianData item(std::int32_t start, TyufImpactType type, std::int32_t distance = 0, double impact = 0)
{
    return {start, start + 500, type, start + 200, impact, distance};
}

} // namespace

TEST(DatasetExports, ExerciseListHasTheExactLinesAndEscapesClientTexts)
{
    TyufDataset ds;
    QStringList empty;
    // A dataset without games still gives the complete frame, so the output remains a valid JSON
    // object.
    ds.CreateExerciseFile(&empty);
    EXPECT_EQ(empty, (QStringList{"{", "  \"exercises\":[", "  ]", "}"}));
    ds.CreateExerciseFile(nullptr); // nothing

    ds.SetDurationInMS(600000);
    TyufGame* match = ds.addGame(1000, gameMatch, 0, "Cup \"final\"");
    match->SetEndTimeInMS(500000);
    match->SetRemark("back\\slash");
    match->GetPartPtr(0)->SetPartName("First half");
    // A game of type gameNone is exported with an empty type text, as the parsed JSON shows below.
    TyufGame* drill = ds.addGame(2000, gameNone, 0, "Drill");
    drill->SetEndTimeInMS(3000);
    // The export appends to the caller's list and doesn't clear it. The first line is taken off
    // again before the rest is compared with the golden file.
    QStringList lines{"kept"};
    ds.CreateExerciseFile(&lines);
    EXPECT_EQ(lines.takeFirst(), "kept");
    EXPECT_EQ(text(lines), golden("exercises.json"));
    // Parsing proves that the escaped quotes and backslash read back as the original texts. The
    // parser throws on malformed JSON, which fails the test.
    const nlohmann::json j = nlohmann::json::parse(lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(j["exercises"][0]["name"], "Cup \"final\"");
    EXPECT_EQ(j["exercises"][0]["remark"], "back\\slash");
    EXPECT_EQ(j["exercises"][1]["type"], "");
}

TEST(DatasetExports, EquestrianRunsCountGallopsBeforeEachFlightAndTheHeaderFollowsTheLongestRow)
{
    // The engine and the scope are declared before the dataset, so they are destroyed after it and
    // the transponders' calculations never outlast the engine that made them.
    FakeEngine engine;
    ServicesScope scope({nullptr, &engine, nullptr});
    QTemporaryDir dir;
    TyufDataset ds;
    ds.SetTimestampDays(45000.5); // noon
    // The name holds a semicolon, the character that also separates the columns.
    TyufTransponderData* horse = addTransponder(ds, 1, 101, "A;B");
    horse->SetVestID("V1");
    TyufTransponderData* other = addTransponder(ds, 2, 102, "Other");
    other->SetVestID("V2");
    // Adding a transponder creates its calculation, so index 0 is the horse and index 1 the other.
    // The indexing below relies on this, hence the ASSERT.
    ASSERT_EQ(engine.events.size(), 2u);
    FakeAgilityDef def;
    FigureEvents& h = *engine.events[0];
    h.withEquestrian = true;
    // The first run, 10000 to 20000, has two gallops before the flight at 13000 and one more
    // before the flight at 15000. The gallop at 25000 falls between the two runs and belongs to
    // neither.
    h.equestrian = {item(11000, imtGallop), item(12000, imtGallop), item(13000, imtFlight, 1200),
                    item(14000, imtGallop), item(15000, imtFlight, 900),  item(25000, imtGallop)};
    engine.agilities[0]->tests.push_back(std::make_unique<FakeTest>(def, 10000, 20000, 152.5));
    engine.agilities[0]->tests.push_back(std::make_unique<FakeTest>(def, 30000, 40000, 40.5));
    engine.agilities[1]->tests.push_back(std::make_unique<FakeTest>(def, 10000, 20000, 99)); // no data: empty line

    const QString file = dir.filePath("runs.csv");
    ds.CreateEquestrianExport(file);
    EXPECT_EQ(fileText(file), golden("equestrian.csv"));

    // Without any flight the header has its six columns.
    h.equestrian = {item(11000, imtGallop)};
    ds.CreateEquestrianExport(file);
    // rfind with position 0 tests for a prefix: the file must start with this header, whatever
    // rows follow.
    EXPECT_EQ(fileText(file).rfind("Run;time;TPid;Name;Duration (msec);Distance (m)\n", 0), 0u);
}

TEST(DatasetExports, GallopsTableNumbersRowsAndFlightsAndRefusesWhatHasNoData)
{
    FakeEngine engine;
    ServicesScope scope({nullptr, &engine, nullptr});
    TyufDataset ds;
    TyufTransponderData* horse = addTransponder(ds, 1, 101, "Horse");
    horse->SetVestID("H7");
    QStringList lines;
    try {
        // The failure line after the call is reached only when nothing was thrown, so a missing
        // exception can't pass unnoticed.
        ds.CreateGallopsFile(lines, nullptr, 0, 1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No transponder selected");
    }
    try {
        ds.CreateGallopsFile(lines, horse, 0, 1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No gallop data found at this transponder");
    }
    // Both refusals come before anything is written to the caller's list.
    EXPECT_TRUE(lines.isEmpty());

    FigureEvents& h = *engine.events[0];
    h.withEquestrian = true;
    // The range asked for is 1000 to 3500. The items at 500 and 9000 start outside it, while those
    // at 1000 and 3500 start exactly on its ends. The impacts 1.2344 and 0.0026 exercise the
    // number formatting.
    h.equestrian = {item(500, imtGallop, 0, 2.0), item(1000, imtGallop, 0, 1.2344), item(2000, imtGallop, 0, 0.0026),
                    item(3000, imtFlight, 1200, 3.5), item(3500, imtIgnored), item(9000, imtGallop)};
    ds.CreateGallopsFile(lines, horse, 1000, 3500);
    EXPECT_EQ(text(lines), golden("gallops.csv"));
}

TEST(DatasetExports, RawPositionsHeartRatesAndTransponderLinesForTheChosenTransponders)
{
    QTemporaryDir dir;
    TyufDataset ds;
    ds.SetDurationInMS(10000);
    TyufTransponderData* a = addTransponder(ds, 1, 101);
    TyufTransponderData* b = addTransponder(ds, 3, 103);
    // Added after number 3, so the dataset's order differs from the order of the ids.
    addTransponder(ds, 2, 102);
    b->SetAntenna2ID(2103);
    // Four samples 40 ms apart. The position export from 40 to 120 therefore begins past the
    // sample at 0 and ends exactly on the last one.
    for (std::int32_t t : {0, 40, 80, 120}) {
        ASSERT_TRUE(a->appendSample(t, 1000 + t, -2000, 300, 1, 0, 0, 0, 0));
        ASSERT_TRUE(b->appendSample(t, 5000, 6000 - t, 0, 2, 0, 0, 0, 0));
    }
    a->AddHeartbeat(100, 512, 60);
    a->AddHeartbeat(1100, 500, 60);
    // Lies beyond the telemetry range of 0 to 2000, unlike the beats at 100 and 1100.
    a->AddHeartbeat(2100, 520, 60);

    TyufTransponderIdSet set;
    set.include(3);
    set.include(1);
    set.include(55); // no such transponder
    const QString positions = dir.filePath("positions.txt");
    ds.exportRawPosition(positions, set, 40, 120);
    EXPECT_EQ(fileText(positions), golden("positions.txt"));
    const QString telemetry = dir.filePath("telemetry.txt");
    ds.exportRawTelemtry(telemetry, set, 0, 2000);
    EXPECT_EQ(fileText(telemetry), golden("telemetry.txt"));

    // The same path is written again with an empty set. What remains is the header alone, so an
    // export replaces the earlier content instead of adding to it.
    ds.exportRawPosition(positions, TyufTransponderIdSet{}, 0, 10000);
    EXPECT_EQ(fileText(positions), "Transponder\tAntenna\tTimestamp\tX\tY\tZ\n");
    ds.exportRawTelemtry(telemetry, TyufTransponderIdSet{}, 0, 10000);
    EXPECT_EQ(fileText(telemetry), "Transponder\tTimestamp\tValue\n");

    const QString ini = dir.filePath("transponders.ini");
    ds.GenerateTransponderIni(ini);
    EXPECT_EQ(fileText(ini), golden("transponders.ini"));
    // A folder that does not exist: the export raises and writes nothing.
    EXPECT_THROW(ds.GenerateTransponderIni(dir.filePath("missing/transponders.ini")), EFileStreamError);
}
