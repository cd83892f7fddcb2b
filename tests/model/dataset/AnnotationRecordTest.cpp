// Markers, events with their qualifiers, the match information and the group member's stored
// calculation: their records in every layout the fixtures hold, and what they compute.
#include "RecordTestSupport.h"

#include "model/dataset/SessionFile.h"
#include "model/seams/NullServices.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

TEST(MarkerRecord, EveryLayoutAndTheNewestByteForByte)
{
    for (std::int32_t v : {2, 3, 7, 20, 32, 170}) {
        SCOPED_TRACE(v);
        TyufDataset ds;
        // The marker starts with the text "old", so a layout without a description can be seen to
        // leave the earlier text alone. The id is different: a layout without one sets it to -1.
        TyufMarker m(&ds, 99, "old");
        const ByteBuffer bytes = recordFixture("marker_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        m.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(m.ID(), v >= cSessionFileVersionWithItemIDs ? 6 : -1);
        EXPECT_EQ(m.TimeposInMS(), 12345);
        EXPECT_EQ(m.Description(), v >= cSessionFileVersionWithMarkerDescription ? QString("Kick-off") : QString("old")); // read trimmed
        EXPECT_EQ(m.Symbol(), v >= cSessionFileVersionWithMarkerSymbol ? 3 : 0);
        EXPECT_EQ(m.MarkerType(), v >= cSessionFileVersionWithMarkerTypes ? mktStart : mktNormal);
        EXPECT_TRUE(m.Initialized());
        // writeToStream takes no version and writes the newest layout, so the other fixtures
        // cannot be compared byte for byte.
        if (v == cDATASET_FILE_VERSION) {
            BinaryWriter w;
            m.writeToStream(w);
            EXPECT_EQ(w.buffer(), bytes);
        }
    }
    // An unknown marker type is refused; a cut record raises the stream error.
    TyufDataset ds;
    TyufMarker m(&ds, 1, QString());
    BinaryWriter w;
    for (std::int32_t v : {1, 2})
        w.i32(v);
    w.i32(static_cast<std::int32_t>(0x80000000u));
    w.i32(0);
    w.i32(11);
    BinaryReader r(w.buffer());
    EXPECT_THROW(m.readFromStream(r, cDATASET_FILE_VERSION), EStreamError);
    const ByteBuffer good = recordFixture("marker_v170.bin");
    // One byte short, so the reader runs out inside the record instead of at its end.
    BinaryReader cut(good.data(), good.size() - 1);
    EXPECT_THROW(m.readFromStream(cut, cDATASET_FILE_VERSION), EStreamError);
}

TEST(Marker, TextCaptionsAndTimes)
{
    TyufDataset ds;
    ds.SetFirstSampleTick(1000);
    TyufMarker* m = ds.addMarker(3723456, "  one\r\n\r\ntwo  ", mktNormal, 0, QString());
    // The outer blanks and the empty line are dropped, and the two remaining lines are joined with
    // a slash.
    EXPECT_EQ(m->GetAsText(), "one/two");
    m->SetDescription("a/b\n\"q\"\nplain");
    // As the slash separates lines, a line that contains one is put in quotes. A line with quotes
    // is quoted too and its own quotes are doubled, so "q" ends up with three on either side. The
    // plain line stays as it is.
    EXPECT_EQ(m->GetAsText(), "\"a/b\"/\"\"\"q\"\"\"/plain");
    // 3723456 ms is 3600000 + 120000 + 3000 + 456, hence 1 hour, 2 minutes, 3 seconds and 456 ms.
    EXPECT_EQ(m->ToString(mtsTime), "1:02:03.456");
    EXPECT_EQ(m->ToString(mtsShortTime), "1:02:03");
    m->SetDescription(QString(100, QLatin1Char('x')));
    // The description is cut after 80 of its 100 characters.
    EXPECT_EQ(m->ToString(mtsShortTimeAndDescription), "1:02:03 " + QString(80, QLatin1Char('x')));
    // The first sample tick is added before the scaling: (1000 + 3723456) x 10 = 37244560.
    EXPECT_EQ(m->GetJEPTimePos(), (1000u + 3723456u) * 10u);
    EXPECT_DOUBLE_EQ(m->GetTimeAsDateTime(), ds.TimestampDays() + 3723456 / 86400000.0);
}

TEST(EventRecord, EveryLayoutAndTheNewestByteForByte)
{
    for (std::int32_t v : {19, 20, 34, 134, 135, 170}) {
        SCOPED_TRACE(v);
        TyufDataset ds;
        // With 41 as the last id, a record that stores no id of its own has to come out as 42.
        ds.SetLastEventID(41);
        TyufEvent e(&ds, 0);
        const ByteBuffer bytes = recordFixture("event_v" + std::to_string(v) + ".bin");
        BinaryReader r(bytes);
        e.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(e.ID(), v >= cSessionFileVersionWithItemIDs ? 9 : 42); // before 20: the dataset's next event id
        EXPECT_EQ(e.TimeStart(), 1000);
        EXPECT_EQ(e.TimeEnd(), 2500);
        EXPECT_EQ(e.EventSource(), eveSportsCode);
        EXPECT_EQ(e.AthleteID(), 3);
        EXPECT_EQ(e.TargetID(), 7);
        EXPECT_EQ(e.YinM(), -3.75);
        EXPECT_EQ(e.EventKind(), evkGoal); // before 134: the highest of the set {pass, goal}
        EXPECT_EQ(e.Outcome(), v >= cSessionFileVersionWithEventOutcome ? 2 : 0);
        EXPECT_EQ(e.Qualifiers().Count(), v >= cSessionFileVersionWithEventOutcome ? 2 : 0);
        EXPECT_EQ(e.Labels(), QStringList({"a", "b"}));
        EXPECT_EQ(e.TeamID(), v >= cSessionFileVersionWithEventParts ? 1 : 0);
        EXPECT_EQ(e.PartTimeMS(), v >= cSessionFileVersionWithEventParts ? 500 : 0);
        if (v == cDATASET_FILE_VERSION) {
            EXPECT_EQ(e.Qualifiers().Item(0)->Value, "Head");
            EXPECT_EQ(e.Qualifiers().IndexOf("zone"), 1);
            // The bytes still match the fixture with this value set, and the event read back has
            // 0, so the end position is lost on saving.
            e.SetEndXinM(4); // not part of the record
            BinaryWriter w;
            e.writeToStream(w);
            EXPECT_EQ(w.buffer(), bytes);
            TyufEvent back(&ds, 0);
            BinaryReader rb(w.buffer());
            back.readFromStream(rb, cDATASET_FILE_VERSION);
            EXPECT_EQ(back.EndXinM(), 0);
        }
    }
    // A version 120 event: a set of kinds, labels b, a, a read as a and b.
    TyufDataset ds;
    TyufEvent old(&ds, 0);
    const ByteBuffer bytes = recordFixture("event_v120_set_of_kinds.bin");
    BinaryReader r(bytes);
    old.readFromStream(r, 120);
    EXPECT_EQ(old.EventType(), evkGoal);
    EXPECT_EQ(old.Labels(), QStringList({"a", "b"}));
}

TEST(Event, ValuesDurationAndQualifiers)
{
    TyufDataset ds;
    TyufEvent* e = ds.AddEvent(eveManual, -20, 0, 3, 7, "b\na\na", 1, 2, evkPass);
    // The start of -20 passed to AddEvent is raised to 0.
    EXPECT_EQ(e->TimeStart(), 0);
    EXPECT_EQ(e->TimeEnd(), 0);
    // The labels "b, a, a" are sorted and the duplicate is dropped.
    EXPECT_EQ(e->Labels(), QStringList({"a", "b"}));
    EXPECT_EQ(e->EventType(), evkPass);
    e->setTimeStart(500);
    e->setTimeEnd(100);
    // The end lies before the start, which would give -400; the duration is 1 instead.
    EXPECT_EQ(e->Duration(), 1);

    TyufEventQualifiers& q = e->Qualifiers();
    TyufEventQualifier* five = q.Add(5, "first", "1");
    // A second qualifier with a nonzero id already present is not added: the existing one comes
    // back with its first description and value.
    EXPECT_EQ(q.Add(5, "second", "2"), five);
    EXPECT_EQ(five->Description, "first");
    q.Add(0, "x", "y");
    q.Add(0, "x", "y");
    // Id 0 does not count as a duplicate, so both identical entries are kept beside number 5.
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(q.ItemByID(7), nullptr);
    // Names are compared without regard to case.
    EXPECT_EQ(q.IndexOf("FIRST"), 0);
    EXPECT_EQ(q.IndexOf("none"), -1);
    // Valid positions are 0 to 2. Item throws outside them, whereas ItemByID answers null and
    // IndexOf -1 for something not found.
    EXPECT_THROW(q.Item(3), std::out_of_range);
}

TEST(MatchInfoRecord, RoundTripsByteForByte)
{
    const ByteBuffer bytes = recordFixture("match_info.bin");
    TyufMatchInfo info;
    BinaryReader r(bytes);
    info.readFromStream(r);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(info.CompetitionName, "Eredivisie");
    EXPECT_EQ(info.SeasonName, "2024/2025");
    EXPECT_EQ(info.MatchDay, 17);
    EXPECT_EQ(info.MatchType, "league");
    EXPECT_EQ(info.MatchID, "match-42");
    BinaryWriter w;
    info.writeToStream(w);
    EXPECT_EQ(w.buffer(), bytes);
}

namespace {

// An engine that knows where its stored calculation ends (8 bytes in the fixtures).
class CalculationReader final : public TyufNullAnalysisEngine {
public:
    // The engine reads from the same reader as the member record and has to consume exactly its
    // own block. One byte more or less would shift everything read after it.
    void ReadMemberCalculation(IyufTransponderData& transponder, BinaryReader& r, std::int32_t version) override
    {
        const auto block = r.take(8);
        // The bytes are copied into a string, so they can be compared after the reader and its
        // buffer are gone.
        blocks.emplace_back(reinterpret_cast<const char*>(block.data()), block.size());
        tpids.push_back(transponder.TPid());
        versions.push_back(version);
    }
    std::vector<std::string> blocks;
    std::vector<std::int32_t> tpids, versions;
};

} // namespace

TEST(GroupMemberRecord, AStoredCalculationIsReadThroughTheAnalysisEngine)
{
    for (std::int32_t v : {150, 152}) {
        SCOPED_TRACE(v);
        const ByteBuffer bytes = recordFixture("members_v" + std::to_string(v) + "_calculation.bin");
        {
            // Without the engine nobody knows where the block ends: a clear error.
            RecordSession s;
            TyufGroupMember m(s.blue, -1, true);
            BinaryReader r(bytes);
            try {
                m.readFromStream(r, v);
                FAIL();
            } catch (const EStreamError& e) {
                EXPECT_NE(std::string(e.what()).find("analysis engine"), std::string::npos) << e.what();
            }
            // The transponder id is read ahead of the calculation, so it is already set when the
            // exception leaves the member half read.
            EXPECT_EQ(m.TransponderID(), 3);
        }
        CalculationReader engine;
        // Makes the engine available for the rest of this pass. It is declared after the engine,
        // so it ends before the engine is destroyed.
        ServicesScope scope({nullptr, &engine, nullptr});
        RecordSession s;
        TyufGroupMember first(s.blue, -1, true), second(s.blue, -1, true);
        BinaryReader r(bytes);
        first.readFromStream(r, v);
        // Continues on the same reader, so correct values here show that the first member's block
        // was consumed to its exact end.
        second.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        // Two members were read but one block was collected: the second member has no stored
        // calculation.
        EXPECT_EQ(engine.blocks, std::vector<std::string>{"CALCDATA"});
        EXPECT_EQ(engine.tpids, std::vector<std::int32_t>{3});
        EXPECT_EQ(engine.versions, std::vector<std::int32_t>{v});
        EXPECT_EQ(first.GameTeamID(), 12);
        EXPECT_EQ(second.TransponderID(), 7);
        EXPECT_EQ(second.SetupPosition(), 9);

        // A member whose transponder the dataset lacks cannot have its block read.
        TyufDataset empty;
        TyufGroup* group = empty.addGroup(nullptr, gtGroup);
        TyufGroupMember lost(group, -1, true);
        BinaryReader r2(bytes);
        // The engine is still available here, so the error comes from transponder 3 being absent
        // from the empty dataset.
        EXPECT_THROW(lost.readFromStream(r2, v), EStreamError);
    }
}

// A lap read back has no exit times of its members, so EnoughMembersFinished falls back on the
// exit time in the record. That is 900 here, and the limit is inclusive: 899 is too early, 900 is
// enough.
TEST(GroupLap, ALapReadFromAFileAnswersFromItsStoredExitTime)
{
    RecordSession s;
    s.blue->NewMember(7);
    s.blue->SetMembersToFinish(2);
    BinaryWriter w;
    for (std::int32_t v : {100, 900, 2, 1})
        w.i32(v);
    TyufGroupLap lap(s.blue, 0);
    BinaryReader r(w.buffer());
    lap.readFromStream(r);
    EXPECT_TRUE(lap.ExitTimes().empty());
    EXPECT_FALSE(lap.EnoughMembersFinished(899));
    EXPECT_TRUE(lap.EnoughMembersFinished(900));
}
