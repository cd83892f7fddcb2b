// Game records: the newest layout byte for byte, every older layout from the layout generator's
// fixtures, teams by id or complete, part order on reading, and bad input.
#include "RecordTestSupport.h"

#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// The GUID stored in the game fixtures; layouts without a game GUID must not produce it.
const QUuid cGameGUID(QStringLiteral("{6A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F0}"));

// Starts from id 0 and gameNone, so what the tests find comes from the record. The game is not yet
// in the dataset's list; the caller may append it. A reader that stops too early raises no error,
// so atEnd reports whether the whole record was used up.
std::unique_ptr<TyufGame> readGame(TyufDataset& ds, const ByteBuffer& bytes, std::int32_t version, bool& atEnd)
{
    auto game = std::make_unique<TyufGame>(&ds, 0, gameNone);
    BinaryReader r(bytes);
    game->readFromStream(r, version);
    atEnd = r.atEnd();
    return game;
}

} // namespace

TEST(GameRecord, NewestLayoutReadsEveryFieldAndWritesBackByteForByte)
{
    RecordSession s;
    // Taken before reading, so that the same count afterwards shows that no extra group stayed
    // behind.
    const std::int32_t groupsBefore = s.ds.getGroupCount();
    const ByteBuffer bytes = recordFixture("game_v170.bin");
    bool atEnd = false;
    // The dataset takes over the game here; g is a plain pointer to it from now on.
    TyufGame* g = s.ds.AppendGame(readGame(s.ds, bytes, 170, atEnd));
    ASSERT_TRUE(atEnd);

    EXPECT_EQ(g->ID(), 4);
    EXPECT_EQ(g->GetGameType(), gameMatch);
    EXPECT_EQ(g->Name(), "Final");
    EXPECT_EQ(g->GUID(), cGameGUID);
    EXPECT_EQ(g->Remark(), "Cup");
    EXPECT_EQ(g->ExerciseTypeID(), 5);
    EXPECT_EQ(g->ExerciseSpecificationID(), 6);
    EXPECT_EQ(g->BallID(), 9);
    EXPECT_FALSE(g->ClockBasedGame());
    EXPECT_EQ(g->FieldDimensions_(), "105x68");
    // The text and the sizes in millimetres are separate fields of the record, and each came in
    // with its own version, as the older layouts below show.
    EXPECT_EQ(g->FieldLengthInMM(), 105000);
    EXPECT_EQ(g->FieldWidthInMM(), 68000);
    EXPECT_FALSE(g->CalculateMIP());
    EXPECT_TRUE(g->GameIsEnded()); // read outside a recording

    // Teams by id: the dataset's groups, linked to the game, not owned.
    ASSERT_EQ(g->GetTeamCount(), 2);
    EXPECT_EQ(g->GetTeam(0), s.blue);
    EXPECT_EQ(g->GetTeam(1), s.red);
    EXPECT_EQ(s.blue->Game(), g);
    EXPECT_FALSE(g->OwnsTeams());

    // Parts with their groups; the part group the constructor made went with its part.
    ASSERT_EQ(g->GetPartCount(), 3);
    EXPECT_EQ(s.ds.getGroupCount(), groupsBefore);
    // Index 0 is the part for the whole game, so the first half is at index 1. Ids count from 0 as
    // well, which is why the last id is 2 with three parts.
    TyufGamePart* first = g->GetPartPtr(1);
    EXPECT_EQ(first->ID(), 1);
    EXPECT_EQ(first->GUID(), "{00000000-1111-4222-8333-444444444450}");
    EXPECT_EQ(first->PartName(), "First half");
    EXPECT_EQ(first->BeginTimeInMS(), 1000);
    EXPECT_EQ(first->EndTimeInMS(), 46000);
    EXPECT_EQ(first->PartClass(), 1);
    EXPECT_EQ(first->RestTimeInMS(), 2000);
    EXPECT_EQ(first->FieldDimensions(), "105-68");
    EXPECT_EQ(first->BeginGUID(), QUuid(QStringLiteral("{10000000-1111-4222-8333-444444444451}")));
    EXPECT_EQ(first->EndGUID(), QUuid(QStringLiteral("{20000000-1111-4222-8333-444444444452}")));
    EXPECT_TRUE(first->PartIsEnded());
    ASSERT_NE(first->Group(), nullptr);
    // The id comes from the record and leads to a group the dataset already had, since the group
    // count did not change.
    EXPECT_EQ(first->Group()->ID(), 1002);
    EXPECT_EQ(first->Group()->Part(), first);
    EXPECT_EQ(g->BeginTimeInMS(), 1000);
    EXPECT_EQ(g->EndTimeInMS(), 91000);
    EXPECT_EQ(g->LastPartID(), 2);

    // Phases: players and teams found by id; the second has no defending team.
    ASSERT_EQ(g->PhaseCount(), 2);
    TyufHandballGamePhase* p0 = g->GethandballGamePhase(0);
    EXPECT_EQ(p0->ID(), 1);
    EXPECT_EQ(p0->TimeFirstPass(), 6000);
    EXPECT_EQ(p0->LastPossessionTimeInMS(), 8500);
    EXPECT_EQ(p0->GamePhase(), gmpOrganizedAttack);
    EXPECT_EQ(p0->BallRegained(), regOwnHalf);
    EXPECT_EQ(p0->FirstPlayerWithBall(), s.p3);
    EXPECT_EQ(p0->LastPlayerWithBall(), s.p7);
    EXPECT_EQ(p0->AttackingTeam(), s.blue);
    EXPECT_EQ(p0->DefendingTeam(), s.red);
    EXPECT_EQ(p0->GoalAttempt(), gaGoal);
    EXPECT_TRUE(p0->Goal());
    EXPECT_EQ(p0->GoalTimeInMS(), 8800);
    EXPECT_EQ(p0->Passes(), 4);
    // An absent team or player comes back as a null pointer, so code that walks the phases has to
    // check for it.
    EXPECT_EQ(g->GethandballGamePhase(1)->DefendingTeam(), nullptr);
    EXPECT_EQ(g->GethandballGamePhase(1)->LastPlayerWithBall(), nullptr);
    EXPECT_EQ(g->GetPhaseByID(2), g->GethandballGamePhase(1));

    // Passes: the positions carry X, Y and the sender's or receiver's id, everything else zero.
    ASSERT_EQ(g->PassCount(), 2);
    const TyufPasses* pass = g->PassByIndex(0);
    EXPECT_EQ(pass->TimeBeginInMS, 30000);
    EXPECT_EQ(pass->TimeEndInMS, 31500);
    EXPECT_EQ(pass->TeamIdPossession, 1);
    RyufCalculatedPosition start;
    start.XinM = 10.5;
    start.YinM = -3.25;
    start.TransponderID = 3;
    // Compares the whole position: a stray value in a field that the record does not carry would
    // fail here, as start leaves those at their defaults.
    EXPECT_EQ(pass->PositionStart, start);
    EXPECT_EQ(pass->PositionEnd.TransponderID, 7);
    EXPECT_EQ(pass->PositionEnd.YinM, 4.75);

    // Sum parts by name.
    EXPECT_TRUE(g->UseSumParts());
    ASSERT_EQ(g->GameSumParts().Count(), 2);
    EXPECT_EQ(g->GameSumParts().SumPart(1)->PartName(), "Second half");
    // The sum part refers to the game's own part object, found by its name, and holds no copy of
    // it.
    EXPECT_EQ(g->GameSumParts().SumPart(1)->Parts(), std::vector<TyufGamePart*>{g->GetPartPtr(2)});

    BinaryWriter w;
    // With false as the second argument the teams are stored by id; the test of complete teams
    // passes true.
    g->writeToStream(w, false, true);
    // The byte comparison also covers stored values that no getter above has looked at.
    EXPECT_EQ(w.buffer(), bytes);
}

TEST(GameRecord, OlderLayoutsCarryWhatTheirVersionHas)
{
    // The fixtures describe one game; each version keeps what its layout holds.
    for (std::int32_t v : {33, 40, 42, 52, 58, 66, 67, 69, 73, 75, 87, 98, 108, 113, 126, 130, 150, 151, 158, 159, 161,
                           162, 170}) {
        SCOPED_TRACE(v);
        // A new session for each version, because reading old team records adds groups to the
        // dataset.
        RecordSession s;
        bool atEnd = false;
        auto g = readGame(s.ds, recordFixture("game_v" + std::to_string(v) + ".bin"), v, atEnd);
        EXPECT_TRUE(atEnd);
        // Gives the first value from the gate version on and the second before it. Each value
        // keeps the type it is passed with, so both must be written as QString where a text is
        // compared.
        const auto since = [v](std::int32_t gate, auto value, auto otherwise) { return v >= gate ? value : otherwise; };

        EXPECT_EQ(g->ID(), since(cSessionFileVersionWithGameIDs, 4, 0));
        EXPECT_EQ(g->GetGameType(), gameMatch);
        EXPECT_EQ(g->Name(), "Final");
        ASSERT_EQ(g->GetTeamCount(), 2);
        // Without game ids the record holds the teams themselves. Reading builds new groups from
        // them, so the team has the name Blue but is not the session's blue group.
        if (v < cSessionFileVersionWithGameIDs) {
            // Old team records become match teams of the dataset.
            EXPECT_EQ(g->GetTeam(0)->GroupType(), gtGame);
            EXPECT_EQ(g->GetTeam(0)->Name(), "Blue");
            EXPECT_NE(g->GetTeam(0), s.blue);
        } else {
            EXPECT_EQ(g->GetTeam(1), s.red);
        }
        // Layouts without parts still give one part, which spans the whole game from 1000 to
        // 91000.
        ASSERT_EQ(g->GetPartCount(), since(cSessionFileVersionWithGameParts, 3, 1));
        EXPECT_EQ(g->BeginTimeInMS(), 1000);
        EXPECT_EQ(g->EndTimeInMS(), 91000);
        // Old files keep the whole game apart: its part is made here, like every other part.
        const QString storedDimensions = since(cSessionFileVersionWithFieldDimensions, QString("105-68"), QString());
        // Three stages: "0-0" while there are no game ids, because the part is made here; then
        // empty, because the part is read but has no dimensions yet; then the stored "105-68".
        EXPECT_EQ(g->GetPartPtr(0)->FieldDimensions(), since(cSessionFileVersionWithGameIDs, storedDimensions, QString("0-0")));
        if (v >= cSessionFileVersionWithGameParts) {
            TyufGamePart* first = g->GetPartPtr(1);
            EXPECT_EQ(first->ID(), 1);
            EXPECT_EQ(first->PartName(), "First half");
            EXPECT_EQ(first->PartClass(), since(cSessionFileVersionWithGamePartClass, 1, 0));
            EXPECT_EQ(first->RestTimeInMS(), since(cSessionFileVersionWithFieldDimensions, 2000, 0));
            EXPECT_EQ(first->FieldDimensions(), since(cSessionFileVersionWithFieldDimensions, QString("105-68"), QString()));
            // Comparing two truth values checks both directions: from its version on the GUID must
            // match, and before that it must differ.
            EXPECT_EQ(first->BeginGUID() == QUuid(QStringLiteral("{10000000-1111-4222-8333-444444444451}")), v >= cSessionFileVersionWithPartBoundaryGUIDs);
            EXPECT_EQ(first->GUID() == "{00000000-1111-4222-8333-444444444450}", v >= cSessionFileVersionWithPartGUID);
            ASSERT_NE(first->Group(), nullptr);
            // Without a stored group id the part gets a new part group of the dataset.
            EXPECT_EQ(first->Group()->ID() == 1002, v >= cSessionFileVersionWithPartGroup);
            EXPECT_EQ(first->Group()->GroupType(), gtPart);
        }
        EXPECT_EQ(g->Remark(), since(cSessionFileVersionWithGameRemark, QString("Cup"), QString()));
        ASSERT_EQ(g->PhaseCount(), since(cSessionFileVersionWithHandballPhases, 2, 0));
        if (v >= cSessionFileVersionWithHandballPhases) {
            EXPECT_EQ(g->GethandballGamePhase(0)->LastPossessionTimeInMS(), since(cSessionFileVersionWithPhaseLastPossession, 8500, 0));
            EXPECT_EQ(g->GethandballGamePhase(0)->TimeFirstPass(), since(cSessionFileVersionWithPhaseFirstPass, 6000, 0));
            // No gate here: every layout that has phases also has their end time.
            EXPECT_EQ(g->GethandballGamePhase(0)->EndTimeInMS(), 9000);
        }
        EXPECT_EQ(g->ExerciseTypeID(), since(cSessionFileVersionWithExerciseType, 5, 0));
        EXPECT_EQ(g->BallID(), since(cSessionFileVersionWithGameBall, 9, 0));
        EXPECT_EQ(g->GUID() == cGameGUID, v >= cSessionFileVersionWithGameGUID);
        EXPECT_EQ(g->PassCount(), since(cSessionFileVersionWithPasses, 2, 0));
        EXPECT_EQ(g->FieldDimensions_(), since(cSessionFileVersionWithFieldDimensions, QString("105x68"), QString()));
        EXPECT_EQ(g->FieldLengthInMM(), since(cSessionFileVersionWithFieldSize, 105000, 0));
        // The default runs the other way from the fields around it: a record from before the flag
        // counts as true.
        EXPECT_EQ(g->CalculateMIP(), v < cSessionFileVersionWithCalculateMIPFlag);
        EXPECT_EQ(g->UseSumParts(), v >= cSessionFileVersionWithSumParts);
        EXPECT_TRUE(g->GameIsEnded());

        // Whatever was read writes in the newest layout, which reads back the same.
        BinaryWriter w;
        // The first output is the yardstick and not the fixture, since an old record grows when
        // written in the newest layout. Values made while reading, such as a new part group, must
        // be stored too, or the second output would differ.
        g->writeToStream(w, false, true);
        bool again = false;
        auto copy = readGame(s.ds, w.buffer(), 170, again);
        EXPECT_TRUE(again);
        BinaryWriter w2;
        copy->writeToStream(w2, false, true);
        EXPECT_EQ(w2.buffer(), w.buffer());
    }
}

TEST(GameRecord, PartsAreRenumberedOnlyWhenTheLargestIdIsNotTheirCount)
{
    RecordSession s;
    bool atEnd = false;
    // The parts are stored in the order 2, 0, 1 and come out sorted by id. The largest id, 2, is
    // not the count, 3, so they are numbered from 0, which here gives the same ids again.
    auto sorted = readGame(s.ds, recordFixture("game_v170_parts_201.bin"), 170, atEnd);
    ASSERT_EQ(sorted->GetPartCount(), 3);
    EXPECT_EQ(sorted->GetPartPtr(0)->PartName(), "Whole match");
    EXPECT_EQ(sorted->GetPartPtr(1)->PartName(), "First half");
    EXPECT_EQ(sorted->GetPartPtr(2)->ID(), 2);
    EXPECT_EQ(sorted->LastPartID(), 2);

    // With ids 0, 1 and 3 the largest equals the count of three, so the ids stay as stored, gap
    // included: the part at index 2 has id 3.
    auto kept = readGame(s.ds, recordFixture("game_v170_parts_013.bin"), 170, atEnd);
    ASSERT_EQ(kept->GetPartCount(), 3);
    EXPECT_EQ(kept->GetPartPtr(2)->ID(), 3);
    EXPECT_EQ(kept->GetPartPtr(2)->PartName(), "Second half");
    EXPECT_EQ(kept->LastPartID(), 3);
}

TEST(GameRecord, CompleteTeamsAreOwnedByTheGameAndLeaveTheDatasetAlone)
{
    RecordSession s;
    const std::int32_t groups = s.ds.getGroupCount();
    const ByteBuffer bytes = recordFixture("game_v170_complete.bin");
    // A game decoded on its own, as a client message brings it.
    TyufGame alone(nullptr, 0, gameNone);
    BinaryReader r(bytes);
    alone.readFromStream(r, cDATASET_FILE_VERSION);
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(alone.OwnsTeams());
    ASSERT_EQ(alone.GetTeamCount(), 1);
    TyufGroup* team = alone.GetTeam(0);
    EXPECT_EQ(team->Name(), "Blue");
    EXPECT_EQ(team->ID(), 12);
    EXPECT_EQ(team->getMemberCount(), 2);
    EXPECT_EQ(team->Game(), &alone);
    // The member look-up works from the team's own stored members, with no dataset behind it.
    EXPECT_EQ(alone.GetTeamByMember(7), team);
    EXPECT_EQ(alone.GetPartPtr(1)->Group(), nullptr); // no dataset: no part groups
    BinaryWriter w;
    // True as the second argument writes the teams in full, the counterpart of the form by id.
    alone.writeToStream(w, true, false);
    EXPECT_EQ(w.buffer(), bytes);

    // Deleting an owned team frees it; the dataset never saw it.
    alone.DeleteTeam(0);
    EXPECT_EQ(alone.GetTeamCount(), 0);
    EXPECT_EQ(s.ds.getGroupCount(), groups);
}

TEST(GameRecord, BadInputRaisesTheStreamErrorAndKeepsWhatWasRead)
{
    RecordSession s;
    TyufGame g(&s.ds, 0, gameNone);
    const ByteBuffer bad = recordFixture("game_v170_bad_pass_count.bin");
    BinaryReader r(bad);
    // Caught by hand because the message matters as well: it has to say that the passes were at
    // fault.
    try {
        g.readFromStream(r, cDATASET_FILE_VERSION);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("passes"), std::string::npos) << e.what();
    }
    // The name comes before the passes in the record, so it is already set when the error is
    // raised. The game keeps it, and the pass list stays empty.
    EXPECT_EQ(g.Name(), "Final");
    EXPECT_EQ(g.PassCount(), 0);

    // Every cut of a valid record raises the stream's error.
    const ByteBuffer good = recordFixture("game_v170.bin");
    // Starts with no bytes at all and stops short of the full record. As 3 and 4 share no divisor,
    // steps of 3 also cut four-byte fields at each of their offsets.
    for (std::size_t n = 0; n < good.size(); n += 3) {
        TyufGame cut(&s.ds, 0, gameNone);
        // The reader is given the first n bytes of the same buffer, so the cut looks like the end
        // of the data.
        BinaryReader rc(good.data(), n);
        EXPECT_THROW(cut.readFromStream(rc, cDATASET_FILE_VERSION), EStreamError) << n;
    }
    // An unknown game type.
    BinaryWriter w;
    // A record opens with the game's id, here 1, followed by its type, here 7.
    w.i32(1);
    w.i32(7);
    BinaryReader rt(w.buffer());
    EXPECT_THROW(g.readFromStream(rt, cDATASET_FILE_VERSION), EStreamError);
}
