// Games, parts, sum parts, phases and passes as the session works with them: part times and their
// marker rows, part ids, the copy of a received game, dynamic values, phase classification, and
// the peak-output figures over a real part and its group.
#include "RecordTestSupport.h"

#include "model/dataset/SessionFile.h"
#include "model/seams/NullServices.h"
#include "shared/dyna/DynaValue.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Marker rows as the database table receives them.
struct MarkerRowLog {
    // The two vectors run in parallel: entry i of game says whether rows[i] came in through
    // SaveGameMarker. Both save methods push to both vectors, and that has to stay so or the flags
    // no longer line up with their rows.
    std::vector<RyufdbMarker> rows;
    std::vector<bool> game;
};

// Holds the log by reference, so the log has to outlive it. The log sits in MarkerTables, which
// lets the rows stay readable after the session has dropped its writer.
class LoggedMarkers final : public IyufdbMarkers {
public:
    explicit LoggedMarkers(MarkerRowLog& log) : log_(log) {}
    void SaveMarker(const RyufdbMarker& row) override
    {
        log_.rows.push_back(row);
        log_.game.push_back(false);
    }
    void SaveGameMarker(const RyufdbMarker& row) override
    {
        log_.rows.push_back(row);
        log_.game.push_back(true);
    }

private:
    MarkerRowLog& log_;
};

class MarkerTables final : public TyufNullDatasetTables {
public:
    MarkerRowLog log;
    // The caller owns the returned writer and the database argument is ignored. Writers from
    // repeated calls append to the same log, so a test sees one sequence of rows however many
    // writers were made.
    std::unique_ptr<IyufdbMarkers> createMarkers(TyufDatabase*) override { return std::make_unique<LoggedMarkers>(log); }
};

TyufDynaValueCollection& defs()
{
    // Made on first use and kept until the program ends, so the definitions handed out by def() do
    // not depend on the lifetime of one test's session.
    static TyufDynaValueCollection collection;
    return collection;
}

const TyufDynaValueDef* def(TyufDynaValueType type, TyufDynaValueUnitType unit = dvutNone)
{
    // Only the type and the unit vary between callers. The other arguments are fixed filler, so
    // two different results for the same game come from the type, the unit or the times passed in.
    return defs().add(type, {dvscopeGraphs}, "c", "s", "l", dvatNone, unit, "cap", {dvotGame});
}

} // namespace

TEST(Game, NewGameAndListBounds)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, -1, "Match");
    ASSERT_EQ(g->GetPartCount(), 1);
    EXPECT_EQ(g->GetPartPtr(0)->PartName(), "Whole match");
    EXPECT_EQ(g->GetPartPtr(0)->FieldDimensions(), "0-0") << "made like every other part";
    EXPECT_EQ(g->BeginTimeInMS(), 0);
    EXPECT_EQ(g->EndTimeInMS(), 0);
    // An index equal to the count is the first one past the end. Teams and parts answer it with
    // null, whereas the phase accessor further down throws for a bad index.
    EXPECT_EQ(g->GetTeam(g->GetTeamCount()), nullptr);
    EXPECT_EQ(g->GetPartPtr(g->GetPartCount()), nullptr);
    TyufGroup* third = g->AddTeam("Third");
    // With three teams the relation is not symmetric: the third team's opponent is team 0, but
    // team 0's opponent remains team 1. Code that asks for the opponent of an opponent may not get
    // back to where it began.
    EXPECT_EQ(g->GetOpponentTeam(third), g->GetTeam(0));
    EXPECT_EQ(g->GetOpponentTeam(g->GetTeam(0)), g->GetTeam(1));
    EXPECT_EQ(g->GetOpponentTeam(static_cast<TyufGroup*>(nullptr)), nullptr);
    EXPECT_EQ(g->TeamByName("team 2"), g->GetTeam(1));
    EXPECT_EQ(g->AgilityDefs().Count(), 0);
}

TEST(Game, PartIdsNamesCodesAndLookUpByTime)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameExercise, 1, "Drill");
    // An id of -1 asks for the next free one. The whole-game part already holds id 0, so these
    // three become 1, 2 and 3, with times 1000-1500, 2000-2500 and 3000-3500.
    for (int i = 0; i < 3; ++i)
        g->AddPart(QString(), -1, 1000 + i * 1000, 1500 + i * 1000, true);
    EXPECT_EQ(g->LastPartID(), 3);
    TyufGamePart* next = g->AddPart(QString(), -1, 5000, 6000, true);
    EXPECT_EQ(next->ID(), 4);
    EXPECT_EQ(next->PartName(), "Part 4");
    // An explicit id moves the sequence on: after 7 the next automatic id is 8, and the unused 5
    // and 6 are not filled in.
    EXPECT_EQ(g->AddPart("Seven", 7, 5500, 9000, true)->ID(), 7);
    EXPECT_EQ(g->AddPart(QString(), -1, 9500, 9900, true)->ID(), 8);
    // The code is the game id padded with zeros to four digits, followed by the part id padded the
    // same way, so part 4 ends in 0004.
    EXPECT_EQ(next->PartCode(), QString("%1").arg(g->ID(), 4, 10, QLatin1Char('0')) + "0004");
    EXPECT_EQ(next->GamePartName(), "Drill/Part 4");
    // Two parts hold 5800: the later one in list order answers.
    EXPECT_EQ(g->GetPartByTime(5800)->ID(), 7);
    EXPECT_EQ(g->GetPartByTime(1200)->ID(), 1);

    // Field dimensions in metres with "." whatever the locale.
    g->SetFieldLengthInMM(105500);
    g->SetFieldWidthInMM(68000);
    EXPECT_EQ(g->AddPart(QString(), -1, 9950, 9990, true)->FieldDimensions(), "105.5-68");
}

TEST(Game, PartTimesFollowTheOpenAndEndedRules)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Match");
    // The 2000 matters at the end of the test, where part 1 is moved to 1500, which is before the
    // game's own begin.
    g->SetBeginTimeInMS(2000);
    g->SetEndTimeInMS(50000);
    // Built directly instead of through AddPart, so it is not in the game's part list. It still
    // knows its game, which is why reopening it below can clear the game's ended flag.
    TyufGamePart part(g, 5, false);
    EXPECT_EQ(part.BeginTimeInMS(), -1);
    EXPECT_EQ(part.EndTimeInMS(), -1);
    EXPECT_FALSE(part.PartIsEnded());
    part.SetBeginTimeInMS(5000); // an open part drags its end along
    EXPECT_EQ(part.EndTimeInMS(), 5000);
    EXPECT_FALSE(part.PartIsEnded());
    // In the states checked here a part counts as ended only when its end lies after its begin:
    // -1/-1, 5000/5000 and 3000/3000 are open, while 5000/9000 is ended and lasts 4000 ms.
    part.SetEndTimeInMS(9000);
    EXPECT_TRUE(part.PartIsEnded());
    EXPECT_EQ(part.DurationInMS(), 4000);
    // Set by hand so that reopening the part has a flag to clear; without it the GameIsEnded check
    // below would prove nothing.
    g->SetGameIsEnded(true);
    // The 0 is a request, not a time: it is not stored, and the end falls back to the begin of
    // 5000.
    part.SetEndTimeInMS(0); // reopens the part and the game
    EXPECT_EQ(part.EndTimeInMS(), 5000);
    EXPECT_FALSE(part.PartIsEnded());
    EXPECT_FALSE(g->GameIsEnded());
    part.SetEndTimeInMS(9000);
    part.SetEndTimeInMS(3000); // before the begin: the begin follows
    EXPECT_EQ(part.BeginTimeInMS(), 3000);
    EXPECT_EQ(part.DurationInMS(), 0);
    EXPECT_FALSE(part.PartIsEnded());

    // Part 1 beginning before its game moves the game's begin; a begin of 0 does not.
    TyufGamePart* first = g->AddPart("First", 1, 3000, 20000, true);
    first->SetBeginTimeInMS(1500);
    EXPECT_EQ(g->BeginTimeInMS(), 1500);
    first->SetBeginTimeInMS(0);
    EXPECT_EQ(g->BeginTimeInMS(), 1500);
}

TEST(Game, PartBeginsAndEndsAreSavedAsMarkerRowsWhileRecordingLivePositions)
{
    MarkerTables tables;
    // The tables are put in place before the session exists. Destruction runs in reverse, so the
    // session goes first, then the scope, then the tables with their log, and a writer held by the
    // session never outlives the log it refers to.
    ServicesScope scope({&tables, nullptr, nullptr});
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Cup final");
    TyufGamePart* half = g->AddPart("First half", -1, 1000, 2000, true);
    EXPECT_TRUE(tables.log.rows.empty()); // not recording

    s.ds.SetRecordingFlag(true);
    // The first sample tick is the offset between session time and the device clock. It gives the
    // JEPTimeMS checked below: 50000 + 4000 = 54000.
    s.ds.SetFirstSampleTick(50000);
    s.ds.SetDurationInMS(100000);
    // The recording flag alone is not enough. This move to 3000 leaves no row, while the same call
    // with 4000 does once storing live positions is switched on too.
    half->SetBeginTimeInMS(3000);
    EXPECT_TRUE(tables.log.rows.empty()); // live positions are not stored
    s.ds.SetStoreLivePositions(true);
    half->SetBeginTimeInMS(4000);
    half->SetEndTimeInMS(9000);
    g->GetPartPtr(0)->SetEndTimeInMS(12000);
    // The half's begin and end; the last part's end moved the game's end along (twice).
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, QString>> rows; // part, type, time, text
    for (const auto& r : tables.log.rows)
        rows.emplace_back(r.PrtID, r.MarkerType, r.TimeStampMS, r.Description);
    // Type 1 is a begin and type 2 an end. Setting the half's end to 9000 moves the game's end
    // first, so the game's row comes before the half's own. Game rows carry part id 0 and the
    // game's name. The whole-game part's end at 12000 leads to a single row, not one for the part
    // and another for the game.
    EXPECT_EQ(rows, (decltype(rows){{1, 1, 4000, "First half"},
                                    {0, 2, 9000, "Cup final"},
                                    {1, 2, 9000, "First half"},
                                    {0, 2, 12000, "Cup final"}}));
    const RyufdbMarker& begin = tables.log.rows[0];
    // A part's begin goes through SaveGameMarker, not SaveMarker, although the row carries a part
    // id.
    EXPECT_TRUE(tables.log.game[0]);
    EXPECT_EQ(begin.DtsID, s.ds.GetDtsID());
    EXPECT_EQ(begin.ExrID, g->ID());
    EXPECT_EQ(begin.JEPTimeMS, 54000);
    s.ds.SetRecordingFlag(false);
}

TEST(Game, SumPartsTakeThePartsTogetherByName)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameExercise, 1, "Drill");
    g->AddPart("A", -1, 1000, 3000, true);
    g->AddPart("B", -1, 4000, 4500, true);
    g->AddPart("A", -1, 5000, 6000, true);
    g->MakeSumParts();
    TyufGameSumParts& sums = g->GameSumParts();
    // Two names give two sums, numbered from 1 in order of first appearance, and the whole-game
    // part is not among them. A takes parts 1 and 3, so its duration is 2000 + 1000 = 3000 ms; the
    // gap between them does not count.
    ASSERT_EQ(sums.Count(), 2);
    EXPECT_EQ(sums.SumPart(0)->PartName(), "A");
    EXPECT_EQ(sums.SumPart(0)->PartID(), 1);
    EXPECT_EQ(sums.SumPart(0)->DurationInMS(), 3000);
    EXPECT_EQ(sums.SumPart(1)->PartName(), "B");
    EXPECT_EQ(sums.SumPart(1)->PartID(), 2);
    EXPECT_EQ(sums.SumPart(2), nullptr);

    // Stored with the game, they find their parts again by name; a deleted part leaves them.
    g->SetUseSumParts(true);
    BinaryWriter w;
    g->writeToStream(w, false, false);
    // Starts as an empty game of type gameNone outside the dataset's list, so the sums found in it
    // afterwards can only have come from the stream.
    TyufGame copy(&s.ds, 0, gameNone);
    BinaryReader r(w.buffer());
    copy.readFromStream(r, cDATASET_FILE_VERSION);
    ASSERT_EQ(copy.GameSumParts().Count(), 2);
    EXPECT_EQ(copy.GameSumParts().SumPart(0)->Parts().size(), 2u);
    // Part 3 is the second A, 5000-6000. Only 1000-3000 is left under that name, hence 2000 ms.
    copy.DeletePart(3);
    EXPECT_EQ(copy.GameSumParts().SumPart(0)->DurationInMS(), 2000);
}

TEST(Game, AssignFromOtherCopiesTeamsAndPartsByGuidShiftedToThisDatasetsTime)
{
    RecordSession s;
    s.ds.SetFirstSampleTick(1000);
    s.ds.SetDurationInMS(100000);
    TyufGame* own = s.ds.addGame(0, gameMatch, 3, "Old");
    TyufGamePart* keep = own->AddPart("Keep", -1, 1000, 2000, true);
    TyufGamePart* drop = own->AddPart("Drop", -1, 3000, 4000, true);
    ASSERT_NE(drop->Group(), nullptr);
    // The id and GUID are copied out now because the assignment deletes this part and its group;
    // after that the drop pointer must not be used.
    const std::int32_t dropGroupID = drop->Group()->ID();
    const QString dropGUID = drop->GUID();

    TyufGame* src = s.ds.addGame(0, gameExercise, 2, "New name");
    src->SetRemark("remark");
    src->SetExerciseTypeID(12);
    src->SetBallID(9);
    src->GetTeam(0)->setGroupName("A");
    src->GetTeam(0)->NewMember(3);
    src->GetTeam(1)->setGroupName("B");
    src->SetDatasetFirstJEPtime(3000); // its times are 2000 ms behind this dataset's
    TyufGamePart* same = src->AddPart("Kept", -1, 5000, 6000, true);
    // The shared GUID is what pairs the two parts. Their names differ on purpose, Keep against
    // Kept, so a match by name would not pass.
    same->SetGUID(keep->GUID());
    TyufGamePart* added = src->AddPart("Added", -1, 7000, 8000, true);
    added->SetPartClass(4);

    const QString keepGUID = keep->GUID();
    own->AssignFromOther(*src);
    EXPECT_EQ(own->GUID(), src->GUID());
    EXPECT_EQ(own->Name(), "New name");
    EXPECT_EQ(own->GetGameType(), gameExercise);
    EXPECT_EQ(own->Remark(), "remark");
    EXPECT_EQ(own->ExerciseTypeID(), 12);
    EXPECT_EQ(own->BallID(), 0); // not copied
    ASSERT_EQ(own->GetTeamCount(), 2);
    EXPECT_EQ(own->GetTeam(0)->Name(), "A");
    EXPECT_TRUE(own->GetTeam(0)->MemberSet().contains(3));

    ASSERT_EQ(own->GetPartCount(), 3);
    EXPECT_EQ(own->PartByGUID(dropGUID), nullptr);
    EXPECT_EQ(s.ds.getGroupByID(dropGroupID), nullptr); // deleted with its part
    TyufGamePart* kept = own->PartByGUID(keepGUID);
    // The matched part is updated in place: the old pointer stays valid and only its contents
    // change. Holders of a part pointer rely on that.
    ASSERT_EQ(kept, keep);
    EXPECT_EQ(kept->PartName(), "Kept");
    // The shift is the source's first tick minus this dataset's, 3000 - 1000 = 2000 ms. So
    // 5000-6000 becomes 7000-8000, and the added part's 7000 becomes 9000.
    EXPECT_EQ(kept->BeginTimeInMS(), 7000);
    EXPECT_EQ(kept->EndTimeInMS(), 8000);
    TyufGamePart* fresh = own->PartByGUID(added->GUID());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->BeginTimeInMS(), 9000);
    EXPECT_EQ(fresh->PartClass(), 4);
    EXPECT_NE(fresh->Group(), nullptr);
    // The whole-game part stays and takes the source's.
    EXPECT_EQ(own->GetPartPtr(0)->ID(), 0);
    EXPECT_EQ(own->GetPartPtr(0)->GUID(), src->GetPartPtr(0)->GUID());
}

TEST(Game, DynamicValuesOfAGame)
{
    RecordSession s;
    s.ds.SetFirstSampleTick(4000000000u);
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Match");
    g->GetTeam(0)->NewMember(3);
    g->GetTeam(1)->NewMember(7);
    standTransponder(*s.p3, -10, 5);
    standTransponder(*s.p7, 20, -5);
    standTransponder(*s.ball, 0, 0);
    g->PassAdd(1000, 2000, 3, 0, 0, 7, 1, 1, g->GetTeam(0)->ID());

    EXPECT_TRUE(g->calcDynamicValue(nullptr, 0, 0, 0).isNull());
    // The last argument is the reference time the value is measured from: 4000 - 5000 = -1000, so
    // times before the reference come out negative.
    EXPECT_EQ(g->calcDynamicValue(def(dvRelativeTimestamp, dvutTimestamp), 0, 4000, 5000), Variant(-1000));
    // The device clock is 32 bits wide and wraps. 4000000000 + 300000000 = 4300000000 passes 2^32,
    // leaving 5032704; computing in 64 bits and masking gives the expected value without an
    // overflow in the test.
    EXPECT_EQ(g->calcDynamicValue(def(dvJEPTimestamp, dvutTimestamp), 0, 300000000, 0),
              Variant(static_cast<long long>((4000000000ull + 300000000ull) & 0xFFFFFFFFull)));
    // 43200000 ms is half of the 86400000 in a day, so 0.5 is added to the date on which the
    // session began.
    EXPECT_EQ(g->calcDynamicValue(def(dvDatetime, dvutDateTime), 0, 43200000, 0),
              Variant(s.ds.TimestampDays() + 0.5));
    // The first team minus the second, with the sign kept: -10 - 20 = -30 m, or -3000 in
    // centimetres. On the Y axis 5 - (-5) = 10, in metres because no unit option is passed.
    EXPECT_EQ(g->calcDynamicValue(def(dvGameInterTeamDistanceX, dvutDistance), distInCentimers, 1000, 0), Variant(-3000.0));
    EXPECT_EQ(g->calcDynamicValue(def(dvGameInterTeamDistanceY, dvutDistance), 0, 1000, 0), Variant(10.0));
    EXPECT_EQ(g->calcDynamicValue(def(dvGameRelativeStrechIndex, dvutDistance), 0, 1000, 0), Variant(0.0));
    EXPECT_EQ(g->calcDynamicValue(def(dvGamePassInProgress, dvutInteger), 0, 1500, 0), Variant(1));
    EXPECT_EQ(g->calcDynamicValue(def(dvGamePassInProgress, dvutInteger), 0, 2500, 0), Variant(0));
    EXPECT_EQ(g->calcDynamicValue(def(dvGameTeamInPossession, dvutInteger), 0, 0, 0), Variant(0));
    EXPECT_EQ(g->calcDynamicValue(def(dvGameBallAlive, dvutInteger), 0, 0, 0), Variant(-1));
    const TyufDynaValueDef* ballAccel = def(dvGameBallAcceleration, dvutAcceleration);
    EXPECT_TRUE(g->calcDynamicValue(ballAccel, 0, 1000, 0).isNull()); // no ball
    g->SetBallID(9);
    EXPECT_TRUE(g->calcDynamicValue(ballAccel, 0, 1000, 0).isNumber());
    // A type the game does not supply yields null instead of 0, even with a ball set, so callers
    // can tell no value from a real zero.
    EXPECT_TRUE(g->calcDynamicValue(def(dvSpeed, dvutSpeed), 0, 1000, 0).isNull());

    // With one team the team figures have no value.
    TyufGame* single = s.ds.addGame(0, gameExercise, 1, "Drill");
    EXPECT_TRUE(single->calcDynamicValue(def(dvGameInterTeamDistanceX, dvutDistance), 0, 1000, 0).isNull());
}

TEST(Game, PhasesAreClassifiedFromTheFirstPlayerAndCountPasses)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Match");
    TyufGroup* home = g->GetTeam(0);
    home->NewMember(3);
    home->SetPlayDirection(pldLeftToRight);
    g->GetTeam(1)->NewMember(7);
    g->GetTeam(1)->SetPlayDirection(pldRightToLeft);
    // Both players stand at X = -10, so the different halves found below follow from the teams'
    // play directions alone.
    standTransponder(*s.p3, -10, 5);
    standTransponder(*s.p7, -10, 0);

    TyufHandballGamePhase* phase = g->PhaseAdd();
    EXPECT_EQ(phase->GamePhase(), gmpOrganizationalPhase);
    EXPECT_EQ(phase->ID(), 1);
    phase->SetBeginTimeInMS(1000);
    phase->SetFirstPlayerWithBall(s.p3);
    EXPECT_EQ(phase->AttackingTeam(), home);
    EXPECT_EQ(phase->DefendingTeam(), g->GetTeam(1));
    EXPECT_EQ(phase->BallRegained(), regOwnHalf); // left to right, X below 0

    TyufHandballGamePhase* other = g->PhaseAdd();
    EXPECT_EQ(other->ID(), 2);
    other->SetFirstPlayerWithBall(s.p7);
    EXPECT_EQ(other->BallRegained(), regOppHalf); // the other way, X below 0

    // Passes: a new player counts, the same one again or none does not.
    phase->CheckPass(s.p7);
    phase->CheckPass(s.p7);
    phase->CheckPass(nullptr);
    phase->CheckPass(s.p3);
    EXPECT_EQ(phase->Passes(), 2);

    // A player in no team: the first player is set, then it raises.
    TyufHandballGamePhase* orphan = g->PhaseAdd();
    try {
        orphan->SetFirstPlayerWithBall(s.ball);
        FAIL();
    } catch (const EyufGamePhaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Player " + s.ball->ToString(ttsNameAndTransponderID).toStdString() +
                                             " is not a member of a team");
    }
    EXPECT_EQ(orphan->FirstPlayerWithBall(), s.ball);

    // Sorted by begin, the indexes follow the positions.
    other->SetBeginTimeInMS(500);
    // Ids are rewritten by the sort as position plus one. The orphan, whose begin was not set,
    // comes first, then 500, then 1000, so phase changes from id 1 to id 3. An id kept from before
    // a sort may name another phase.
    g->PhasesSortOnTime();
    EXPECT_EQ(g->GethandballGamePhase(0), orphan);
    EXPECT_EQ(g->GethandballGamePhase(1), other);
    EXPECT_EQ(other->ID(), 2);
    EXPECT_EQ(g->GetPhaseByID(3), phase);
    // PhaseDelete takes a position counted from 0, so 3 is out of range with three phases,
    // although 3 is a valid id in the line above.
    EXPECT_THROW(g->PhaseDelete(3), std::out_of_range);
    EXPECT_THROW(g->GethandballGamePhase(-1), std::out_of_range);
    g->PhaseRemove(orphan);
    EXPECT_EQ(g->PhaseCount(), 2);
    g->PhasesClear();
    EXPECT_EQ(g->PhaseAdd()->ID(), 1);
}

TEST(Game, PassesByTimeAndSortedByBegin)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Match");
    TyufPasses* late = g->PassAdd(5000, 6000, 3, 1.5, 2.5, 7, 3.5, 4.5, 1);
    TyufPasses* early = g->PassAdd(1000, 5500, 7, 0, 0, 3, 0, 0, 2);
    EXPECT_EQ(late->PositionStart.TransponderID, 3);
    EXPECT_EQ(late->PositionEnd.TransponderID, 7);
    EXPECT_TRUE(late->PositionStart.OnField && late->PositionStart.ValideForSpeed);
    // 5200 lies in both passes, 5000-6000 and 1000-5500. The first in the list wins, the opposite
    // of GetPartByTime, so sorting changes the answer from late to early.
    EXPECT_EQ(g->PassByTime(5200), late); // the first in list order
    g->PassesSortOnTime();
    EXPECT_EQ(g->PassByIndex(0), early);
    EXPECT_EQ(g->PassByTime(5200), early);
    EXPECT_EQ(g->PassByTime(7000), nullptr);
    EXPECT_EQ(g->PassByIndex(2), nullptr);
    g->PassesClear();
    EXPECT_EQ(g->PassCount(), 0);
}

TEST(Game, PeakOutputFiguresReadARealPartAndItsGroup)
{
    RecordSession s;
    TyufGame* g = s.ds.addGame(0, gameMatch, 2, "Match");
    // The player joins the team before the part is made, and the group the part receives then
    // contains him.
    g->GetTeam(0)->NewMember(3);
    TyufGamePart* half = g->AddPart("First half", -1, 1000, 5000, true);
    ASSERT_TRUE(half->HasGroup());
    IyufMIPGroupMember* member = half->MemberByTransponderID(3);
    ASSERT_NE(member, nullptr);
    // Both routes lead to the same object, not a copy, so figures set through one are seen through
    // the other.
    EXPECT_EQ(member, half->Group()->GetMemberByTransponderID(3));
    EXPECT_EQ(half->MemberByTransponderID(42), nullptr); // no such transponder

    // Figures already stored in the member are what the transponder reports for an ended part.
    member->SetMIPPeakoutput(321);
    member->SetMIPStamina(77);
    EXPECT_EQ(s.p3->calcMIPPeakOutput(half), 321);
    EXPECT_EQ(s.p3->calcMIPStamina(half), 77);
    // Moving the part clears them (they must be computed again).
    half->SetEndTimeInMS(6000);
    EXPECT_EQ(member->FMIPPeakoutput(), 0);
    half->SetEndTimeInMS(0);
    EXPECT_EQ(s.p3->calcMIPPeakOutput(half), 0); // open part
}
