// Dataset look-ups and composite edits: first versus last match, inclusive and exclusive ends,
// names, part codes, building games from parts, moving event times and athletes.
#include "DatasetTestSupport.h"

#include "shared/db/Query.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace yuf;
using namespace yuf::test;

namespace {

// A game of the dataset with parts [begin, end] (ms), ended.
TyufGame* gameWithParts(TyufDataset& ds, const std::vector<std::pair<int, int>>& parts, TyufGameType type = gameExercise)
{
    // The game already has a part at index 0 when it is made, so the parts added below start at
    // index 1.
    TyufGame* g = ds.addGame(0, type, 1, "source");
    for (const auto& [b, e] : parts)
        g->AddPart(QString(), -1, b, e, true);
    return g;
}

// Lists the begin and end of the added parts, skipping part 0, which comes with the game.
std::vector<std::pair<int, int>> partsOf(TyufGame* g)
{
    std::vector<std::pair<int, int>> out;
    for (std::int32_t i = 1; i < g->GetPartCount(); ++i)
        out.emplace_back(g->GetPartPtr(i)->BeginTimeInMS(), g->GetPartPtr(i)->EndTimeInMS());
    return out;
}

// Milliseconds in a minute.
constexpr int kMin = 60000;

} // namespace

TEST(DatasetLookups, TransponderByIdAntennaNameAndExternalId)
{
    TyufDataset ds;
    EXPECT_EQ(ds.GetTransponderByTP(100), nullptr);
    EXPECT_EQ(ds.GetTransponderByTP(-1), nullptr);
    TyufTransponderData* a = addTransponder(ds, 3, 301, "Anna de Vries");
    TyufTransponderData* b = addTransponder(ds, 12, 16383, "Bo");
    a->SetExternalID("ext-A");
    EXPECT_EQ(ds.GetTransponderByTP(3), a);
    EXPECT_EQ(ds.GetTransponderByTP(12), b);
    EXPECT_EQ(ds.GetTransponderByTP(4), nullptr);
    // The antenna look-up uses the antenna number, not the transponder id: 301 belongs to the
    // transponder with id 3.
    EXPECT_EQ(ds.GetTransponderByAtenna(301), a);
    EXPECT_EQ(ds.GetTransponderByAtenna(16383), b);
    EXPECT_EQ(ds.GetTransponderByAtenna(16384), nullptr) << "beyond the antenna map";
    EXPECT_EQ(ds.GetTransponderByAtenna(302), nullptr);
    // The index counts from 1, which leaves 0 free to mean that no transponder has the antenna.
    EXPECT_EQ(ds.AntennaIndex(301), 1);
    EXPECT_EQ(ds.AntennaIndex(65535), 0);
    // Names and external ids are compared without regard to case.
    EXPECT_EQ(ds.GetTransponderByName("ANNA DE VRIES"), a);
    EXPECT_EQ(ds.GetTransponderByExternalID("EXT-a"), a);
    EXPECT_EQ(ds.GetTransponderByExternalID("x"), nullptr);
}

TEST(DatasetLookups, TransponderByTheLastPartOfAName)
{
    TyufDataset ds;
    // The search word may sit anywhere in a name, so "Smith" also finds "Smithson". Three names
    // match it, and the initial before it has to choose among them.
    TyufTransponderData* john = addTransponder(ds, 1, 101, "John Smith");
    TyufTransponderData* jane = addTransponder(ds, 2, 102, "Jane Smithson");
    TyufTransponderData* mark = addTransponder(ds, 3, 103, "Mark Smith");
    TyufTransponderData* anna = addTransponder(ds, 4, 104, "Anna de Vries");
    TyufTransponderData* li = addTransponder(ds, 5, 105, "Li Wu");
    const struct {
        const char* query;
        TyufTransponderData* expected;
    } cases[] = {
        {"J. Smith", jane},       // three contain Smith: the last starting with J wins
        {"M. Smith", mark},       // the last starting with M
        {"X. Smith", mark},       // none starts with X: the last match
        {"A. de Vries", anna},    // searches Vries
        {"Anna de Vries", anna},
        {"Li", nullptr},          // a single two-letter word
        {"Bob Vries", anna},      // a single match needs no preference
        {"Vries Xy", anna},       // too short a last word: the name without it
        {"Jo Nobody", nullptr},   // no match and the rest is too short
        {"", nullptr},
    };
    // John and Li are no query's answer. They are there as competing or refused matches, and the
    // casts below keep the compiler quiet about the unused variables.
    for (const auto& c : cases)
        EXPECT_EQ(ds.TransponderByLastPartOfName(c.query), c.expected) << c.query;
    (void)john;
    (void)li;
}

TEST(DatasetLookups, GamesByIdGuidNameAndPartCode)
{
    TyufDataset ds;
    TyufGame* a = ds.addGame(0, gameMatch, 0, "Final");
    TyufGame* b = ds.addGame(0, gameExercise, 0, "Warm-up");
    TyufGamePart* p = b->AddPart("one", -1, 0, 0, false);
    EXPECT_EQ(ds.getGameByID(2), b);
    EXPECT_EQ(ds.GameByGUID(a->GUID()), a);
    EXPECT_EQ(ds.GameByName("final"), a);
    // A part code is eight hex digits, four for the game's id and four for the part's: game 2,
    // part 1 gives 0002 and 0001.
    EXPECT_EQ(p->PartCode(), "00020001");
    EXPECT_EQ(ds.GetGamePartByCode("00020001"), p);
    // Seven digits are refused, and so is a character that isn't a hex digit.
    EXPECT_EQ(ds.GetGamePartByCode("0002000"), nullptr);
    EXPECT_EQ(ds.GetGamePartByCode("0002000x"), nullptr);
    // Finding the game needs just the first half of the code. Game 1 is found although it has no
    // part ffff.
    EXPECT_EQ(ds.GetGameByPartCode("0001ffff"), a);
    EXPECT_EQ(ds.GetGameByPartCode("zz"), nullptr);
    EXPECT_EQ(ds.NumberGames(gameMatch), 1);
    // Positions count from 0 while ids count from 1, so with two games position 2 is past the end
    // although id 2 exists.
    EXPECT_EQ(ds.getGamePtr(2), nullptr);
}

TEST(DatasetLookups, GroupsFirstByIdAndGuidLastByName)
{
    TyufDataset ds;
    TyufGroup* a = ds.addGroup(nullptr, gtGroup);
    TyufGroup* b = ds.addGroup(nullptr, gtExercise);
    a->setGroupName("Same");
    b->setGroupName("Same");
    a->SetGUID("{A}");
    // Both groups have this name and the last one added wins. Unlike the look-up of games, this
    // one is case-sensitive.
    EXPECT_EQ(ds.GroupByName("Same"), b);
    EXPECT_EQ(ds.GroupByName("same"), nullptr);
    EXPECT_EQ(ds.getGroupByGUID("{A}"), a);
    // gtNone accepts a group of any type. With a specific type the id alone isn't enough: group 2
    // is an exercise group, so asking for it as gtGroup finds nothing.
    EXPECT_EQ(ds.findGroupByID(Variant(2), gtNone), b);
    EXPECT_EQ(ds.findGroupByID(Variant(2), gtGroup), nullptr);
    EXPECT_EQ(ds.findGroupByID(Variant(), gtNone), nullptr);
    // Access by position throws past the end, where the look-ups above return null.
    EXPECT_THROW(ds.getGroup(2), std::out_of_range);
}

TEST(DatasetLookups, MarkersByTimeAndNearest)
{
    TyufDataset ds;
    ds.SetDurationInMS(9000);
    // Without markers the limits fall back to the session itself, from 0 to its duration.
    EXPECT_EQ(ds.FindMarkerLowestTime(), 0);
    EXPECT_EQ(ds.FindMarkerHighestTime(), 9000);
    TyufMarker* before = ds.addMarker(900, "before", mktStart, 0, "");
    TyufMarker* after = ds.addMarker(1100, "after", mktNormal, 0, "");
    ds.addMarker(3000, "far", mktStart, 0, "");
    EXPECT_EQ(ds.findMarkerByTime(1100), after);
    // This look-up wants the exact time. FindClosestMarker is the one that accepts a distance.
    EXPECT_EQ(ds.findMarkerByTime(1000), nullptr);
    EXPECT_EQ(ds.FindClosestMarker(1000, 200), before) << "equally near: the earlier";
    EXPECT_EQ(ds.FindClosestMarker(1000, 100), nullptr) << "ends of the range are outside";
    // The later marker is 10 ms away and the earlier one 190 ms. Both are within the range, so the
    // distance decides.
    EXPECT_EQ(ds.FindClosestMarker(1090, 200), after);
    EXPECT_EQ(ds.FindMarkerLowestTime(), 900);
    EXPECT_EQ(ds.FindMarkerHighestTime(), 3000);
    // Looks for a start marker strictly before the given time. At 3000 the marker at 3000 doesn't
    // count yet, and the one at 1100 is skipped because it is a normal marker, which leaves 900.
    EXPECT_EQ(ds.LastStartMarkerTimeInMS(3000), 900);
    EXPECT_EQ(ds.LastStartMarkerTimeInMS(3001), 3000);
    // Nothing lies before the first start marker, and -1 says so. Zero couldn't, because it is a
    // valid time.
    EXPECT_EQ(ds.LastStartMarkerTimeInMS(900), -1);
    EXPECT_EQ(ds.findMarkerByID(2), after);
    EXPECT_EQ(ds.getMarkerByID(2), after);
}

TEST(DatasetLookups, ActiveGameIncludesTheEndAndTeamMembershipExcludesIt)
{
    TyufDataset ds;
    ds.SetDurationInMS(100000);
    addTransponder(ds, 1, 101);
    addTransponder(ds, 2, 102);
    addTransponder(ds, 3, 103);
    // The game runs from 1000 to 5000. The checks below sit on these ends and one millisecond
    // beside them.
    TyufGame* g = ds.addGame(1000, gameMatch, 2, "m");
    g->SetEndTimeInMS(5000);
    g->SetGameIsEnded(true);
    g->GetTeam(0)->NewMember(1);
    g->GetTeam(0)->NewMember(2);
    g->GetTeam(1)->NewMember(3);
    const std::int32_t team0 = g->GetTeam(0)->ID();

    EXPECT_EQ(ds.ActiveGame(5000), g);
    EXPECT_EQ(ds.ActiveGame(5001), nullptr);
    EXPECT_EQ(ds.ActiveGame(999), nullptr);
    EXPECT_EQ(ds.PlayerInTeam(4999, 1), team0);
    // At 5000 the game is still the active one, but its players no longer count as team members.
    // The begin at 1000 counts for both.
    EXPECT_EQ(ds.PlayerInTeam(5000, 1), 0);
    EXPECT_EQ(ds.PlayerInTeam(1000, 1), team0);
    EXPECT_EQ(ds.PlayerInTeam(2000, 100), 0);
    EXPECT_TRUE(ds.InSameTeam(2000, 1, 2));
    EXPECT_FALSE(ds.InSameTeam(2000, 1, 3));
    // Number 4 is in no team, so it shares none with player 1.
    EXPECT_FALSE(ds.InSameTeam(2000, 4, 1));
    EXPECT_EQ(g->GetOpponentTeam(g->GetTeam(1)), g->GetTeam(0));

    // A game not yet ended is active whatever the time.
    g->SetGameIsEnded(false);
    EXPECT_EQ(ds.ActiveGame(99000), g);
}

TEST(DatasetLookups, PlaylistsStreamsCamerasAndViewerOptions)
{
    TyufDataset ds;
    // Both id 0 and an unknown id give the root, so a caller gets a usable list instead of null.
    EXPECT_EQ(ds.GetPlayListByID(0), ds.PlayListRoot());
    EXPECT_EQ(ds.GetPlayListByID(42), ds.PlayListRoot());
    TyufPlayList* p = ds.PlayListAdd("p", 0, 0);
    EXPECT_EQ(ds.GetPlayListByID(p->ID()), p);
    // One list was added, so its position is 0. The root doesn't take a position.
    EXPECT_THROW(ds.GetPlaylist(1), std::out_of_range);

    // The offset is added to the session time to get the time within the stream. With -500 and a
    // duration of 1000 this stream covers session times 500 to 1500: 600 gives 100, inside; 400
    // gives -100 and 1600 gives 1100, both outside.
    TyufVideoStream* s1 = ds.addVideoStream("a", "cam1.mp4", -500);
    TyufVideoStream* s2 = ds.addVideoStream("b", "cam2.mp4", 0);
    s1->SetDurationInMS(1000);
    EXPECT_EQ(ds.getVideoStream(-1), nullptr);
    EXPECT_EQ(ds.getVideoStream(2), nullptr);
    EXPECT_EQ(ds.GetVideoStreamByCameraIndex(1), s2);
    EXPECT_EQ(ds.FirstVideoStreamByTime(600), s1);
    EXPECT_EQ(ds.FirstVideoStreamByTime(400), s2) << "before the first stream starts";
    EXPECT_EQ(ds.FirstVideoStreamByTime(1600), s2) << "after the first stream ends";

    // The camera index and the id are separate numbers: this camera keeps index 3 after its id
    // becomes 8.
    ds.CameraAdd(3)->SetID(8);
    EXPECT_EQ(ds.GetCameraByID(8)->CameraIndex(), 3);
    // By position there is one camera, at 0, so position 1 gives null.
    EXPECT_EQ(ds.GetCamera(1), nullptr);

    TyufViewerOptionSet* v = ds.addViewerOptionSet();
    v->SetDescription("Coach");
    EXPECT_EQ(ds.ViewerOptionByName("Coach"), v);
    ds.DeleteViewerOptionSet(QString("Coach"));
    EXPECT_EQ(ds.ViewerOptionSetCount(), 0);
}

TEST(DatasetLookups, BallPossessionFrames)
{
    TyufDataset ds;
    TyufTransponderData* t = addTransponder(ds, 9, 109);
    // Frames last 10 ms and are found by dividing the time: 25 falls in frame 2, 5 in frame 0,
    // which has no known player, and 30 in frame 3, past the three frames.
    ds.PlayerWithBallData().resize(3);
    ds.PlayerWithBallData()[2].TransponderID = 9;
    EXPECT_EQ(ds.PlayerWithBall(25), t);
    EXPECT_EQ(ds.PlayerWithBall(5), nullptr);
    EXPECT_EQ(ds.PlayerWithBall(30), nullptr) << "past the last frame";

    EXPECT_EQ(ds.PlayerWithBallExternal(0), std::nullopt) << "no frame length";
    EXPECT_EQ(ds.BallAliveExtern(0), -1);
    // External frames have a length that must be set first. With 40 ms the single frame covers 0
    // to 39, so 39 finds it and 40 doesn't.
    ds.SetBallPossessionExternalFrameLength(40);
    // The second value comes back as the team in possession and the last one as the alive state.
    ds.PlayerWithBallExternalData().push_back({0, 2, 0, 1});
    ASSERT_NE(ds.PlayerWithBallExternal(39), std::nullopt);
    EXPECT_EQ(ds.BallPossTeamExtern(39), 2);
    EXPECT_EQ(ds.BallAliveExtern(39), 1);
    EXPECT_EQ(ds.PlayerWithBallExternal(40), std::nullopt);

    // Possession codes of the frames (10 ms each): team, transitions, unknown values.
    ds.PlayerWithBallData() = {{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}, {0, 1, 1, 0}, {0, 1, 2, 0}, {0, 2, 7, 0}};
    // Teams 1 and 2 give their own number, and team 3 gives 0. A third value of 1 or 2 replaces
    // the team with code 3 or 4, and the unknown value 7 gives 0 even though team 2 is set. The
    // seventh code is for a time past the six frames.
    const std::int32_t codes[] = {1, 2, 0, 3, 4, 0, 0};
    for (int frame = 0; frame < 7; ++frame)
        EXPECT_EQ(ds.BallPossesion(frame * 10 + 5), codes[frame]) << "frame " << frame;
    EXPECT_EQ(ds.BallPossesion(-1), 0);
}

TEST(DatasetLookups, ClosestPartBoundaryName)
{
    TyufDataset ds;
    ds.SetDurationInMS(100000);
    TyufGame* g = gameWithParts(ds, {{1000, 2000}, {2600, 4000}});
    g->GetPartPtr(1)->SetPartName("first");
    g->GetPartPtr(2)->SetPartName("second");
    // The end of the first part is 250 ms away and the begin of the second 350 ms, beyond the 300
    // allowed.
    EXPECT_EQ(ds.FindClosestGamePartName(2250, 300), "End first");
    // Now the end at 2000 is 400 ms away and the begin at 2600 only 200 ms.
    EXPECT_EQ(ds.FindClosestGamePartName(2400, 300), "Begin second");
    // Inside the second part, but 400 ms from its begin and 1000 ms from its end. Being within a
    // part isn't enough to get its name.
    EXPECT_EQ(ds.FindClosestGamePartName(3000, 300), "");
}

TEST(DatasetLookups, AddGameWithPartsCutsPiecesAndMergesARemainderUpToNineTenths)
{
    const struct {
        // Pieces are 10 minutes long and the last one takes up what is left. In 29 minutes the
        // second piece would leave 9, so it runs on to 29; in 30 minutes 10 are left, which make a
        // piece of their own.
        int partMinutes;
        std::vector<std::pair<int, int>> pieces; // minutes
    } cases[] = {
        {25, {{0, 10}, {10, 25}}},
        {16, {{0, 16}}},
        {29, {{0, 10}, {10, 29}}},
        {30, {{0, 10}, {10, 20}, {20, 30}}},
        {31, {{0, 10}, {10, 20}, {20, 31}}},
        {10, {{0, 10}}},
    };
    for (const auto& c : cases) {
        TyufDataset ds;
        ds.SetDurationInMS(4 * 60 * kMin);
        // The part starts at minute 1 instead of 0, which shows that the pieces are counted from
        // the begin of the part and not from the begin of the session.
        TyufGame* source = gameWithParts(ds, {{kMin, (1 + c.partMinutes) * kMin}});
        source->GetTeam(0)->setGroupName("Reds");
        TyufGame* cut = ds.AddGameWithParts(source, 10);
        std::vector<std::pair<int, int>> expected;
        for (const auto& [b, e] : c.pieces)
            expected.emplace_back((1 + b) * kMin, (1 + e) * kMin);
        EXPECT_EQ(partsOf(cut), expected) << c.partMinutes;
        EXPECT_EQ(cut->GetPartPtr(1)->PartName(), "Part 1");
        EXPECT_TRUE(cut->GetPartPtr(1)->PartIsEnded());
        EXPECT_EQ(cut->EndTimeInMS(), source->EndTimeInMS());
        // The new game takes over the team names of its source.
        EXPECT_EQ(cut->GetTeam(0)->getGroupName(), "Reds");
    }
}

TEST(DatasetLookups, AddGameWithPartsNumbersPiecesAcrossPartsAndReportsTheGameOnce)
{
    TyufDataset ds;
    ds.SetDurationInMS(4 * 60 * kMin);
    // The 25 minutes give two pieces, 0 to 10 and 10 to 25. The 15 minutes give one, since the 5
    // left over are merged. With part 0 that makes four parts.
    TyufGame* source = gameWithParts(ds, {{0, 25 * kMin}, {30 * kMin, 45 * kMin}});
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    // Subscribed after the source game was built, so the log holds the notices of the cutting and
    // not those of the set-up.
    ds.subscribeToSignals(&rec);
    TyufGame* cut = ds.AddGameWithParts(source, 10);
    ASSERT_EQ(cut->GetPartCount(), 4);
    EXPECT_EQ(cut->GetPartPtr(3)->PartName(), "Part 3");
    std::size_t changes = 0;
    // Counts the change notices for the new game itself. Building it from several parts must not
    // report it once per part.
    for (const auto& n : only(log, dtssChanged, itemGame))
        changes += n.item == cut ? 1 : 0;
    EXPECT_EQ(changes, 1u);
    // The recorder is declared after the dataset and so destroyed before it. It must be off the
    // list by then, or the dataset would keep a dangling pointer.
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetLookups, AddGameFromPartsBuildsMatchPartsFromRunsOfFourOrFiveChainedParts)
{
    // Parts are chained when the next begins at most 1 s after the previous ends, and a run needs
    // at least four to become a match part. In the fourth case the 2 s between 10 and 12 split the
    // parts into runs of one and three, both too short.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> parts; // seconds
        std::vector<std::pair<int, int>> match; // seconds
    } cases[] = {
        {"three chained", {{0, 10}, {10, 20}, {20, 30}}, {}},
        {"four chained", {{0, 10}, {10, 20}, {20, 30}, {30, 40}}, {{0, 40}}},
        {"five with 1 s gaps", {{0, 10}, {11, 20}, {21, 30}, {31, 40}, {41, 50}}, {{0, 50}}},
        {"gap above 1 s breaks", {{0, 10}, {12, 20}, {20, 30}, {30, 40}}, {}},
        {"two runs", {{0, 10}, {10, 20}, {20, 30}, {30, 40}, {100, 110}, {110, 120}, {120, 130}, {130, 140}},
         {{0, 40}, {100, 140}}},
    };
    for (const auto& c : cases) {
        TyufDataset ds;
        ds.SetDurationInMS(10 * kMin);
        std::vector<std::pair<int, int>> ms;
        for (const auto& [b, e] : c.parts)
            ms.emplace_back(b * 1000, e * 1000);
        TyufGame* source = gameWithParts(ds, ms);
        TyufGame* match = ds.AddGameFromParts(source, 0);
        // The match part spans its whole run, small gaps included: five parts from 0 to 50 s
        // become one part of 50 s.
        std::vector<std::pair<int, int>> expected;
        for (const auto& [b, e] : c.match)
            expected.emplace_back(b * 1000, e * 1000);
        EXPECT_EQ(partsOf(match), expected) << c.name;
        EXPECT_EQ(match->GetGameType(), gameMatch);
        // Without a long enough run the match has no part 1 to look at.
        if (!expected.empty()) {
            EXPECT_EQ(match->GetPartPtr(1)->PartName(), "Part 1") << c.name;
            // Unlike the pieces made by AddGameWithParts, these parts are left open.
            EXPECT_FALSE(match->GetPartPtr(1)->PartIsEnded()) << c.name;
        }
    }
}

TEST(DatasetLookups, AddGameFromPartsCopiesTheFirstTeamIntoTheTeamOfTheClass)
{
    TyufDataset ds;
    addTransponder(ds, 1, 101);
    addTransponder(ds, 2, 102);
    // Without parts to combine, the copying of the team is all that remains to be seen.
    TyufGame* source = gameWithParts(ds, {});
    source->GetTeam(0)->NewMember(1);
    source->GetTeam(0)->NewMember(2);
    // Class 2 fills the second team, at index 1. The first team stays empty, although the members
    // come from the first team of the source.
    TyufGame* match = ds.AddGameFromParts(source, 2);
    EXPECT_EQ(match->GetTeam(0)->getMemberCount(), 0);
    EXPECT_EQ(match->GetTeam(1)->getMemberCount(), 2);
}

TEST(DatasetLookups, ChangeEventTimeStampMovesAMarkerOrAPartBoundaryHeldToTheSession)
{
    TyufDataset ds;
    ds.SetTimestampDays(45000.0);
    ds.SetDurationInMS(60000);
    TyufMarker* m = ds.addMarker(100, "m", mktNormal, 0, "");
    TyufGame* g = gameWithParts(ds, {{1000, 2000}});
    TyufGamePart* p = g->GetPartPtr(1);
    // Timestamps are in days, so milliseconds are divided by the 86400000 in a day. Five seconds
    // after the session start becomes position 5000.
    const double at5s = 45000.0 + 5000 / 86400000.0;

    EXPECT_TRUE(ds.ChangeEventTimeStamp(GUIDToString(m->GUID()), at5s));
    EXPECT_EQ(m->TimeposInMS(), 5000);
    EXPECT_TRUE(ds.ChangeEventTimeStamp(GUIDToString(m->GUID()), 45001.0));
    EXPECT_EQ(m->TimeposInMS(), 60000) << "after the session: its duration";
    // A part has one GUID for its begin and another for its end. The GUID passed in decides which
    // of the two moves, while the other stays.
    EXPECT_TRUE(ds.ChangeEventTimeStamp(GUIDToString(p->EndGUID()), at5s));
    EXPECT_EQ(p->EndTimeInMS(), 5000);
    EXPECT_TRUE(ds.ChangeEventTimeStamp(GUIDToString(p->BeginGUID()), 45000.0 + 500 / 86400000.0));
    EXPECT_EQ(p->BeginTimeInMS(), 500);
    // An unknown GUID is answered with false and not with an exception.
    EXPECT_FALSE(ds.ChangeEventTimeStamp(GUIDToString(QUuid::createUuid()), at5s));
    EXPECT_FALSE(ds.ChangeEventTimeStamp(GUIDToString(m->GUID()).toLower(), at5s)) << "exact text";
}

TEST(DatasetLookups, ChangeAthletesVestMovesTheAthleteOrThePreparedEntry)
{
    TyufDataset ds;
    TyufTransponderData* oldT = addTransponder(ds, 1, 101, "Old Vest");
    TyufTransponderData* newT = addTransponder(ds, 2, 102);
    oldT->SetVestID("7");
    newT->SetVestID("8");
    oldT->SetAthleteMaxHeartbeat(190);
    oldT->SetAthleteWeight(71.5);
    oldT->SetAthletePreferredArm(1);
    // Both vests belong to transponders of the dataset, so the athlete's data goes straight from
    // one to the other.
    ds.ChangeAthletesVest("7", "8");
    EXPECT_EQ(newT->GetAthleteName(), "Old Vest");
    EXPECT_EQ(newT->GetAthleteMaxHeartbeat(), 190);
    EXPECT_EQ(newT->GetAthleteWeight(), 71.5);
    EXPECT_EQ(newT->AthletePreferredArm(), 1);
    EXPECT_EQ(oldT->GetAthleteName(), "Old Vest") << "the old one keeps its data";

    // The new vest is not in the dataset: the prepared recording's entries move.
    RyufPrepareRecording& rec = ds.PrepareRecording();
    RyufPrepareTransponder prepOld, prepNew;
    prepOld.TPid = 1;
    prepOld.VestID = "7";
    prepOld.PlrId = 44;
    prepOld.AthleteName = "Prep";
    prepOld.MaxHB = 180;
    prepNew.TPid = 3;
    prepNew.VestID = "9";
    // The reference points into the dataset, so this fills the entries that the next call works
    // on. Vest 7 is now known in both places, while vest 9 exists just here.
    rec.Transponders = {prepOld, prepNew};
    ds.ChangeAthletesVest("7", "9");
    // The values come from the prepared entry of vest 7 and not from the transponder with that
    // vest, whose athlete is still "Old Vest".
    EXPECT_EQ(rec.TransponderByVest("9")->AthleteName, "Prep");
    EXPECT_EQ(rec.TransponderByVest("9")->PlrId, 44);
    EXPECT_EQ(rec.TransponderByVest("9")->MaxHB, 180);
    ds.ChangeAthletesVest("unknown", "8"); // only the new vest known: nothing
    EXPECT_EQ(newT->GetAthleteName(), "Old Vest");
}

TEST(DatasetLookups, EventsSortOnTimeThenKindDescending)
{
    TyufDataset ds;
    ds.AddEvent(eveManual, 100, 0, 0, 0, "", 0, 0, evkPass);
    ds.AddEvent(eveManual, 50, 0, 0, 0, "", 0, 0, evkPass);
    ds.GetEvent(1)->setTimeStart(50); // now equal to the first, but listed after it
    ds.GetEvent(0)->SetEventKind(evkPass);
    ds.GetEvent(1)->SetEventKind(evkGoal);
    // With equal times the kind decides, so the goal moves ahead of the pass that was listed
    // before it.
    ds.EventsSortOnTime();
    EXPECT_EQ(ds.GetEvent(0)->EventKind(), evkGoal);
    EXPECT_EQ(ds.GetEvent(1)->EventKind(), evkPass);
}

TEST(DatasetLookups, DatasetDetailsSetTheTrainingTimesFromTheGames)
{
    TyufDataset ds;
    ds.SetDurationInMS(3600000);
    TyufGame* a = ds.addGame(0, gameExercise, 0, "a");
    a->SetBeginTimeInMS(600000);
    a->SetEndTimeInMS(1200000);
    TyufGame* b = ds.addGame(0, gameExercise, 0, "b");
    b->SetBeginTimeInMS(300000);
    b->SetEndTimeInMS(1800000);
    // Timestamps count days, so ten o'clock is 10/24 of a day.
    const double start = 45000.0 + 10.0 / 24; // 10:00
    ds.SetDatasetDetails(start, 3600000, true);
    // The training runs from the earliest begin to the latest end of the games, here both from
    // game b: 300000 ms is 5 minutes, giving 10:05, and 1800000 ms is 30 minutes, giving 10:30.
    // The results are fractions of a day without the date, so times 1440 gives minutes since
    // midnight. The tolerance allows for rounding of the doubles.
    EXPECT_NEAR(ds.BeginTraining() * 1440, 10 * 60 + 5, 1e-6);
    EXPECT_NEAR(ds.EndTraining() * 1440, 10 * 60 + 30, 1e-6);
    EXPECT_TRUE(ds.TimeStampSet());
    EXPECT_TRUE(ds.FirstSampleSet());
    EXPECT_EQ(ds.DurationInMS(), 3600000);
}
