// The agility block and the run records against the fixtures the layout generator writes
// (make_agility_fixtures.py): every version read, the newest written back byte for byte, version 0
// and short blocks; and the block inside a game record through the installed tables.
#include "database/agility/Agility.h"
#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace yuf;

namespace {

// Throws on a missing file instead of using a gtest assertion, because the fatal ones need a
// function returning void; the test stops there instead of comparing against empty bytes.
ByteBuffer fixture(const char* aName)
{
    QFile f(QStringLiteral(YUF_AGILITY_FIXTURES "/") + QLatin1String(aName));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + aName);
    const QByteArray data = f.readAll();
    return ByteBuffer(data.begin(), data.end());
}

// The null connection keeps the database out: all content comes from the bytes. The end check
// catches a reader that stops early; being an EXPECT, it reports that and still hands the
// definitions over.
std::unique_ptr<TyufdbAgilityDefinitions> readBlock(const char* aName)
{
    auto defs = std::make_unique<TyufdbAgilityDefinitions>(nullptr);
    const ByteBuffer data = fixture(aName);
    BinaryReader r(data);
    defs->ReadFromStream(r);
    EXPECT_TRUE(r.atEnd()) << aName;
    return defs;
}

ByteBuffer written(TyufdbAgilityDefinitions& aDefs)
{
    BinaryWriter w;
    aDefs.WriteToStream(w);
    return w.take();
}

} // namespace

TEST(AgilityBlock, EveryVersionReadsTheDefinitionsAndTheNewestIsWrittenBack)
{
    for (const char* name : {"agility_block_v1.bin", "agility_block_v2.bin", "agility_block_v3.bin"}) {
        SCOPED_TRACE(name);
        auto owned = readBlock(name);
        TyufdbAgilityDefinitions& defs = *owned;
        ASSERT_EQ(defs.Count(), 2);
        const TyufdbAgilityDef* slalom = defs.GetAgilityDef(0);
        // Letters outside ASCII, here and in the gate's name, show that the text encoding survives
        // the read.
        EXPECT_EQ(slalom->Description(), QStringLiteral("Slalom Ä"));
        EXPECT_EQ(slalom->AgilityID(), 12);
        EXPECT_EQ(slalom->FirstLineStartXinMM, -1500);
        EXPECT_EQ(slalom->FirstLineStartYinMM, 2500);
        EXPECT_TRUE(slalom->Active);
        EXPECT_EQ(slalom->MaxDurationInMS, 60000) << "kept as read, also from version 1";
        EXPECT_TRUE(slalom->CanCrossStartDuringTest);
        EXPECT_FALSE(slalom->CanRunMultiple);
        ASSERT_EQ(slalom->LineCount(), 3);
        const TyufdbAgilityLine* gate = slalom->LineByID(2);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->LineName, QStringLiteral("Gate ß"));
        EXPECT_EQ(gate->CrossingDirection, 2);
        EXPECT_DOUBLE_EQ(gate->StartPos().XinM, 10.0);
        EXPECT_DOUBLE_EQ(gate->StartPos().YinM, -2.5);
        EXPECT_TRUE(gate->EndPos().OnField);
        EXPECT_EQ(defs.GetAgilityDef(1)->MaxDurationInMS, 0);
        EXPECT_FALSE(defs.GetAgilityDef(1)->Active);
        // Version 1 has no minimum duration and no deceleration flag, so both take their defaults,
        // 0 and false; versions 2 and 3 carry 4000 and true.
        const bool v1 = std::string(name) == "agility_block_v1.bin";
        EXPECT_EQ(slalom->MinDurationInMS, v1 ? 0 : 4000);
        EXPECT_EQ(slalom->DetectDecelAfterFinish, !v1);
        // Version 1 is left out because its defaults would be written as 0 and false where the
        // version 3 fixture holds 4000 and true. Version 2 has the same content, so writing it
        // must give the version 3 bytes.
        if (!v1) {
            EXPECT_EQ(written(defs), fixture("agility_block_v3.bin"));
        }
    }
}

TEST(AgilityBlock, VersionZeroKeepsTheListAndABadBlockLeavesItAsItWas)
{
    auto owned = readBlock("agility_block_v3.bin");
    TyufdbAgilityDefinitions& defs = *owned;
    const ByteBuffer before = written(defs);

    // The two 0xFF bytes sit where the definition count stands in later versions. A reader going
    // on past version 0 would take them for a count, and the position would no longer be 1.
    const std::uint8_t none[] = {0, 0xFF, 0xFF};
    BinaryReader zero(none, sizeof none);
    defs.ReadFromStream(zero);
    EXPECT_EQ(zero.pos(), 1u) << "only the version byte";
    EXPECT_EQ(written(defs), before);

    const ByteBuffer full = fixture("agility_block_v2.bin");
    // The cuts end the data after the version byte, just past the two count bytes, within the
    // definitions, and one byte before the end. In the last case nearly everything is parsed when
    // the read fails, so new content may replace the old list only once the whole block is read.
    for (std::size_t cut : {std::size_t(1), std::size_t(4), std::size_t(30), full.size() - 1}) {
        BinaryReader r(full.data(), cut);
        EXPECT_THROW(defs.ReadFromStream(r), EStreamError) << "cut at " << cut;
        EXPECT_EQ(written(defs), before);
    }
    ByteBuffer huge = full;
    huge[1] = 0xFF;  // a count beyond the bytes left
    huge[2] = 0xFF;
    BinaryReader r(huge);
    EXPECT_THROW(defs.ReadFromStream(r), EStreamError);
    ByteBuffer future = full;
    future[0] = 4;
    BinaryReader f(future);
    EXPECT_THROW(defs.ReadFromStream(f), EStreamError);
    EXPECT_EQ(written(defs), before);
}

TEST(AgilityRun, RecordsUpToVersion2HaveNoDecelerationAndCrossingsFindTheirLines)
{
    auto defs = readBlock("agility_block_v3.bin");
    TyufdbAgilityDef* slalom = defs->GetAgilityDef(0);
    // A run record carries no version of its own, so the caller has to pass it in, matching the
    // fixture loaded.
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        const ByteBuffer data = fixture(version < cAgilityBlockVersionWithMaxDecel ? "agility_run_v2.bin" : "agility_run_v3.bin");
        TyufdbAgilityRun run(slalom, nullptr);
        BinaryReader r(data);
        run.ReadFromStream(r, version);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(run.Number, 2);
        EXPECT_EQ(run.EntryInMS(), 1500);
        EXPECT_EQ(run.GetExitInMS(), 9700);
        EXPECT_DOUBLE_EQ(run.DistanceM(), 31.25);
        EXPECT_DOUBLE_EQ(run.MaxDecel, version < cAgilityBlockVersionWithMaxDecel ? 0 : -4.5);
        ASSERT_EQ(run.CrossingCount(), 2);
        // Same pointer, not an equal line: a crossing refers to the line inside the definition, so
        // defs has to outlive the run.
        EXPECT_EQ(run.Crossing(0)->Line(), slalom->LineByID(2));
        EXPECT_EQ(run.Crossing(1)->Line(), nullptr) << "line id 0: no line";
        EXPECT_DOUBLE_EQ(run.Crossing(1)->MaxDecel, version < cAgilityBlockVersionWithMaxDecel ? 0 : -3.5);
        EXPECT_EQ(run.Crossing(1)->CrossingInMS, 9700);
        if (version == cAgilityBlockVersion) {
            BinaryWriter w;
            run.WriteToStream(w);
            EXPECT_EQ(w.buffer(), data);
        }
    }
    // a run without a definition finds no lines; a crossing added without a line is written as 0
    TyufdbAgilityRun loose(nullptr, nullptr);
    const ByteBuffer data = fixture("agility_run_v3.bin");
    BinaryReader r(data);
    loose.ReadFromStream(r, 3);
    EXPECT_EQ(loose.Crossing(0)->Line(), nullptr);
    TyufdbAgilityCrossing* added = loose.AddCrossing(nullptr, 100, 350);
    EXPECT_EQ(added->DurationInMS, 250);
    BinaryWriter w;
    added->WriteToStream(w);
    const ByteBuffer& b = w.buffer();
    // The line id is the last field of a crossing, four bytes long, so the tail of the buffer is
    // enough to check it.
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 4, b.end()), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(AgilityBlock, AGameCarriesItsDefinitionsThroughTheInstalledTables)
{
    TyufDatabaseTables tables;
    // Goes before any game is made: a game gets its agility list from the installed tables, which
    // the cast below relies on to find the database class.
    SetSessionServices({&tables, nullptr, nullptr});
    {
        TyufDataset ds(nullptr);
        TyufGame* game = ds.addGame(0, gameExercise, -1, QStringLiteral("Slalom"));
        auto* defs = dynamic_cast<TyufdbAgilityDefinitions*>(&game->AgilityDefs());
        ASSERT_NE(defs, nullptr);
        // The source is a temporary that is gone after this statement, so Assign has to copy the
        // definitions and their lines.
        defs->Assign(*readBlock("agility_block_v3.bin"));
        BinaryWriter w;
        game->writeToStream(w, false, false);

        TyufDataset other(nullptr);
        TyufGame copy(&other, 1, gameExercise);
        const ByteBuffer record = w.take();
        BinaryReader r(record);
        copy.readFromStream(r, cDATASET_FILE_VERSION);
        ASSERT_EQ(copy.AgilityDefs().Count(), 2);
        IyufdbAgilityDef* read = copy.AgilityDefs().GetAgilityDef(0);
        EXPECT_EQ(read->AgilityID(), 12);
        EXPECT_EQ(read->GetAgilityDefinitionObject()->LineCount(), 3);
        EXPECT_EQ(copy.AgilityDefs().GetDefinitionByID(13)->Description(), "Sprint 30");
        EXPECT_TRUE(copy.AgilityDefs().RemoveDefinitionByID(13));
        EXPECT_EQ(copy.AgilityDefs().Count(), 1);
    }
    // Comes after the inner block, so both datasets are destroyed while the tables are still
    // installed, and before tables itself goes out of scope, so no pointer to it stays behind.
    SetSessionServices({});
}
