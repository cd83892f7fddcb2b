// Groups: membership and its propagation into game-part groups, the transponders' group lists,
// visualisations, setters, captions, play direction and the group record.

#include "GroupFakes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <iterator>

using namespace yuf;
using namespace yuf::test;

namespace {

// Ids come back in the order of the transponder's own list, so the comparisons below check the
// order of joining as well as membership. tp must not be null: a lookup that fails must be caught
// before the call.
std::vector<std::int32_t> groupsOf(TyufTransponderData* tp)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < tp->getGroupCount(); ++i)
        ids.push_back(tp->getGroup(i)->ID());
    return ids;
}

// Keeps the group's member order, so an expected {2, 1, 3} fails on {1, 2, 3}. Use it where order
// matters and MemberSet() where it does not.
std::vector<std::int32_t> memberIds(const TyufGroup& g)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < g.getMemberCount(); ++i)
        ids.push_back(g.GetMember(i)->TransponderID());
    return ids;
}

// A missing file is reported with EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function
// that returns a value. The test then goes on with an empty buffer, so look for this failure first
// when a record test reports many.
ByteBuffer fixture(const std::string& name)
{
    // Binary mode keeps the bytes as stored; text mode could translate line ends on some platforms
    // and break the byte comparisons.
    std::ifstream f(std::string(YUF_GROUP_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return ByteBuffer(std::istreambuf_iterator<char>(f), {});
}

// A match with two teams and two halves, each half with its part group.
struct Match {
    // The raw pointers below are handed out by this dataset and must not be used once it is gone.
    FakeGroupDataset ds;
    FakeGame* game = nullptr;
    TyufGroup* home = nullptr;
    TyufGroup* away = nullptr;
    TyufGroup* half1 = nullptr;
    TyufGroup* half2 = nullptr;

    // The order of the addGroup calls fixes the ids the tests expect: home is 1, away is 2, and
    // the part groups are 1001 and 1002. Adding a group in between would shift them.
    Match()
    {
        for (int id : {1, 2, 3, 4, 5, 150})
            ds.addTransponder(id);
        game = ds.addGame(0, 100000);
        home = ds.addGroup(game, gtGame);
        away = ds.addGroup(game, gtGame);
        game->teams = {home, away};
        half1 = ds.addGroup(game, gtPart);
        half2 = ds.addGroup(game, gtPart);
        // The halves cover the game's 0 to 100000 without overlap: the first ends at 45000 and the
        // second starts at 45001.
        game->parts.push_back({nullptr, half1, 0, 45000, false});
        game->parts.push_back({nullptr, half2, 45001, 100000, false});
    }
};

} // namespace

TEST(Group, ConstructionDefaults)
{
    FakeGroupDataset ds;
    TyufGroup g(&ds, 7, gtExercise);
    EXPECT_EQ(g.ID(), 7);
    EXPECT_EQ(g.GroupType(), gtExercise);
    EXPECT_EQ(g.Name(), "New group");
    EXPECT_EQ(g.ShirtColor(), clNone);
    EXPECT_TRUE(g.VisibleIn3D());
    EXPECT_EQ(g.PlayDirection(), pldNone);
    EXPECT_TRUE(g.Initialized());
    EXPECT_FALSE(g.Changed());
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(g.GUID().size(), 38);
    EXPECT_TRUE(g.GUID().startsWith('{'));
    EXPECT_NE(g.GroupCalculation(), nullptr);
    // A group can be built without a dataset and still gets its own GUID and calculation object.
    TyufGroup other(nullptr, 8, gtNone);
    EXPECT_NE(other.GUID(), g.GUID());
    EXPECT_NE(other.GroupCalculation(), nullptr);
}

TEST(Group, NewMemberAndLookups)
{
    FakeGroupDataset ds;
    ds.addTransponder(3, plrGoalkeeper);
    ds.addTransponder(150);
    TyufGroup g(&ds, 1, gtGroup);
    TyufGroup* self = &g;

    TyufGroupMember* m = g.NewMember(3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Role(), plrGoalkeeper); // taken from the transponder, which notified once
    EXPECT_EQ(ds.groupNotices, 1);
    // Adding the same transponder twice is harmless: the second call returns the same pointer and
    // the list stays one long.
    EXPECT_EQ(g.NewMember(3), m); // the existing member
    EXPECT_EQ(g.getMemberCount(), 1);
    EXPECT_EQ(g.NewMember(42), nullptr); // no such transponder
    EXPECT_TRUE(g.MemberSet().contains(3));
    EXPECT_EQ(groupsOf(ds.GetTransponderByTP(3)), std::vector<std::int32_t>{1});

    ASSERT_NE(g.NewMember(150), nullptr);
    // The member exists, yet this lookup returns null because the member set cannot hold 150. A
    // null result is therefore no proof that a high id is absent; the lookup by antenna id still
    // finds it.
    EXPECT_EQ(g.GetMemberByTransponderID(150), nullptr); // no bit for 150
    EXPECT_EQ(g.GetMemberByTransponderID(3), m);
    // The fake dataset gives each transponder the antenna id 0x1200 plus its own id, so 150
    // becomes 0x1296.
    EXPECT_EQ(g.GetMemberByAntennaID(0x1200 + 150)->TransponderID(), 150);
    EXPECT_EQ(g.GetMemberByAntennaID(0x999), nullptr);
    // Two members are held, so 2 is the first index past the end. Both refused calls must leave
    // the count at 2.
    EXPECT_THROW(g.GetMember(2), std::out_of_range);
    EXPECT_THROW(g.DeleteMember(-1, false), std::out_of_range);
    EXPECT_EQ(g.getMemberCount(), 2);

    // Without a dataset no member can be made; AddMember keeps any member.
    TyufGroup loose(nullptr, 2, gtGroup);
    EXPECT_EQ(loose.NewMember(3), nullptr);
    loose.AddMember(std::make_unique<TyufGroupMember>(&loose, 9));
    EXPECT_EQ(loose.getMemberCount(), 1);
    // With a dataset, a member whose transponder is missing is dropped.
    g.AddMember(std::make_unique<TyufGroupMember>(self, 77));
    EXPECT_EQ(g.getMemberCount(), 2);
}

// The steps build on each other: every block starts from the members the previous one left in
// home, half1 and half2, so a step inserted in the middle changes the expectations after it.
TEST(Group, MembershipPropagatesIntoPartGroups)
{
    Match m;
    m.home->NewMember(1);
    m.home->NewMember(2);
    EXPECT_EQ(memberIds(*m.half1), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(memberIds(*m.half2), (std::vector<std::int32_t>{1, 2}));
    // The team's own group is entered in the transponder's list before the part groups, hence 1
    // ahead of 1001 and 1002.
    EXPECT_EQ(groupsOf(m.ds.GetTransponderByTP(1)), (std::vector<std::int32_t>{1, 1001, 1002}));

    // A free group and a part group do not propagate.
    m.half1->NewMember(5);
    EXPECT_EQ(memberIds(*m.half2), (std::vector<std::int32_t>{1, 2}));

    // Deleting without recursion leaves the parts alone; with recursion it reaches them.
    m.home->DeleteMember(m.ds.GetTransponderByTP(2), false);
    EXPECT_EQ(memberIds(*m.half1), (std::vector<std::int32_t>{1, 2, 5}));
    // The halves still hold transponder 2 from before, so adding it again changes only home, which
    // becomes {1, 2}. That is what makes index 1 the right one below.
    m.home->NewMember(2);
    m.home->DeleteMember(1, true); // index 1 = transponder 2
    EXPECT_EQ(memberIds(*m.home), std::vector<std::int32_t>{1});
    EXPECT_EQ(memberIds(*m.half1), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(memberIds(*m.half2), std::vector<std::int32_t>{1});
    // The recursive delete has removed transponder 2 from home and from both halves, so no group
    // is left in its list.
    EXPECT_TRUE(groupsOf(m.ds.GetTransponderByTP(2)).empty());

    // An empty member set deletes every member recursively.
    m.home->setMemberSet(TyufTransponderIdSet{});
    EXPECT_EQ(m.home->getMemberCount(), 0);
    EXPECT_EQ(memberIds(*m.half1), std::vector<std::int32_t>{5});
    EXPECT_TRUE(m.half2->getMemberCount() == 0);
    EXPECT_EQ(groupsOf(m.ds.GetTransponderByTP(1)), std::vector<std::int32_t>{});

    // setMemberSet adds the missing ids in ascending order.
    TyufTransponderIdSet want;
    // The ids go in unsorted on purpose: the set has no insertion order, so the members must come
    // out as 2, 3, 4.
    for (int id : {4, 2, 3})
        want.include(id);
    m.away->setMemberSet(want);
    EXPECT_EQ(memberIds(*m.away), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(m.away->getMemberSet(), want);

    // ClearMembers empties the parts' groups as well.
    m.away->ClearMembers();
    EXPECT_EQ(m.half1->getMemberCount(), 0);
    EXPECT_TRUE(m.away->getMemberSet().empty());
    EXPECT_TRUE(groupsOf(m.ds.GetTransponderByTP(3)).empty());
}

// Guards the back references: a transponder's list points at groups, so a group that is destroyed
// must take itself out of the list of each of its members.
TEST(Group, DeletedGroupLeavesItsMembersGroupLists)
{
    Match m;
    m.home->NewMember(1);
    m.away->NewMember(1);
    // Joining home enters 1, 1001 and 1002. Joining away then adds only 2, because the part groups
    // already hold the transponder and are not entered twice.
    EXPECT_EQ(groupsOf(m.ds.GetTransponderByTP(1)), (std::vector<std::int32_t>{1, 1001, 1002, 2}));
    // m.home dangles from here on. The part groups keep the member, since deleting a team's group
    // does not delete its members from the halves.
    m.ds.deleteGroup(m.home);
    // The list no longer holds the freed group: walking it touches only live groups.
    TyufTransponderData* tp = m.ds.GetTransponderByTP(1);
    EXPECT_EQ(groupsOf(tp), (std::vector<std::int32_t>{1001, 1002, 2}));
    // Checks the link from the other side: every group still listed must also have transponder 1
    // as a member.
    for (std::int32_t i = 0; i < tp->getGroupCount(); ++i)
        EXPECT_NE(tp->getGroup(i)->GetMemberByTransponderID(1), nullptr);
}

TEST(Group, PartGroupsTakeTheGamesMembers)
{
    Match m;
    // Takes half2 out of the game's parts, so the members added to the teams below do not reach it
    // and it is still empty when its own steps begin.
    m.game->parts.resize(1); // no part groups yet
    m.home->NewMember(1);
    m.home->NewMember(2);
    m.away->NewMember(3);
    m.half1->AddTranspondersFromGame();
    EXPECT_EQ(memberIds(*m.half1), (std::vector<std::int32_t>{1, 2, 3}));
    // Transponder 2 is put in first to show that AddAllTeamMembers skips those already present and
    // appends the others: 2, then 1 from home and 3 from away.
    m.half2->NewMember(2);
    m.half2->AddAllTeamMembers();
    EXPECT_EQ(memberIds(*m.half2), (std::vector<std::int32_t>{2, 1, 3}));
    // Members created by AddAllTeamMembers remember the id of the team they came from. One that
    // was there before is left as it was, so its team id stays 0.
    EXPECT_EQ(m.half2->GetMemberByTransponderID(1)->GameTeamID(), m.home->ID());
    EXPECT_EQ(m.half2->GetMemberByTransponderID(3)->GameTeamID(), m.away->ID());
    EXPECT_EQ(m.half2->GetMemberByTransponderID(2)->GameTeamID(), 0); // was already there

    FakeGroupDataset ds;
    ds.addTransponder(1);
    // The ball is a transponder too, but AddAllTransponders leaves it out, so 2 is missing from
    // the result.
    ds.addTransponder(2)->SetRole(roleBall);
    ds.addTransponder(3);
    TyufGroup all(&ds, 1, gtGroup);
    all.AddAllTransponders();
    EXPECT_EQ(memberIds(all), (std::vector<std::int32_t>{1, 3}));
}

TEST(Group, VisualisationsAndCaptions)
{
    FakeGroupDataset ds;
    TyufGroup g(&ds, 1, gtGroup);
    // The colour has to be set before the visualisation is made, because a new one takes the
    // group's shirt colour at that moment.
    g.setShirtColor(0x00ABCDEF);
    TyufVisualisation* team = g.NewVisualisation(grpTeam);
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->ID(), 1);
    EXPECT_EQ(team->Color(), 0x00ABCDEF);
    // A group holds one visualisation of each type through this call; a second request gives null
    // instead of the existing object, unlike NewMember.
    EXPECT_EQ(g.NewVisualisation(grpTeam), nullptr);
    TyufVisualisation* area = g.NewVisualisation(grpArea);
    EXPECT_EQ(area->ID(), 2);
    EXPECT_TRUE(g.VisualisationSet().contains(grpArea));
    EXPECT_EQ(g.getVisualisationByType(grpArea), area);

    g.SetVisibleIn3D(false);
    EXPECT_FALSE(team->VisibleIn3DViewer());
    // Earlier steps have sent notices as well, so the count is compared with this snapshot rather
    // than with a fixed number.
    const int before = ds.itemNotices;
    g.DeleteVisualisation(grpBox); // absent: nothing
    EXPECT_EQ(ds.itemNotices, before);
    g.DeleteVisualisation(grpArea);
    EXPECT_EQ(ds.itemNotices, before + 1);
    EXPECT_FALSE(g.VisualisationSet().contains(grpArea));
    EXPECT_EQ(g.VisualisationCount(), 1);
    EXPECT_THROW(g.DeleteVisualisationAt(3), std::out_of_range);

    EXPECT_EQ(VisualisationToString(grpUncoveredArea), "Uncovered area");
    EXPECT_EQ(VisualisationToString(0), "Team");
    // 15 is the last type with a caption and 16 the first that is refused.
    EXPECT_EQ(VisualisationToString(15), "Slag pot carrier");
    // EXPECT_THROW would check only the type of the exception; the catch block is needed to
    // compare the message as well.
    try {
        VisualisationToString(16);
        FAIL();
    } catch (const EGroupError& e) {
        EXPECT_STREQ(e.what(), "Not defined GroupType: 16");
    }
}

TEST(Group, SettersNotifyOnlyOnChangeAndReachMembers)
{
    FakeGroupDataset ds;
    TyufTransponderData* tp = ds.addTransponder(4);
    TyufGroup g(&ds, 1, gtGroup);
    g.NewMember(4);
    // Taken after NewMember, which sends a notice of its own.
    const int base = ds.groupNotices;
    g.setGroupName("A");
    g.setGroupName("A");
    g.SetScore(2);
    g.SetPlayDirection(pldRightToLeft);
    g.SetNumberOfLaps(3);
    g.SetMembersToFinish(2);
    g.SetFormation("4-4-2"); // plain
    // The five are one each for the name, score, play direction, number of laps and members to
    // finish. The second "A" changes nothing and SetFormation sends no notice.
    EXPECT_EQ(ds.groupNotices, base + 5);
    // Colour and 3D visibility are passed on to the members' transponders, yet each setter adds
    // just one group notice, which takes the count from 5 to 7.
    g.setShirtColor(0x123456);
    EXPECT_EQ(tp->GetAthleteColor(), 0x123456);
    g.SetVisibleIn3D(false);
    EXPECT_FALSE(tp->VisibleIn3D());
    EXPECT_EQ(ds.groupNotices, base + 7);

    EXPECT_EQ(g.ToString(gtsName), "A");
    // Without a game the prefix is the word "Group"; once a game is set, its name takes that
    // place.
    EXPECT_EQ(g.ToString(gtsGameAndName), "Group - A");
    FakeGame game;
    g.SetGame(&game);
    EXPECT_EQ(g.ToString(gtsGameAndName), "Final - A");
}

TEST(Group, AssignFromOtherMatchesMembersByAntenna)
{
    FakeGroupDataset ds;
    for (int id : {1, 2, 3})
        ds.addTransponder(id);
    TyufGroup target(&ds, 1, gtGroup), source(&ds, 2, gtGroup);
    target.NewMember(1);
    target.NewMember(2);
    source.NewMember(2)->SetSetupPosition(7);
    source.NewMember(3)->SetBadData(true);
    source.setGroupName("Src");
    source.SetScore(5);
    target.SetFormation("keep");
    // The target holds 1 and 2, the source 2 and 3. Member 1 is dropped, 2 takes over the source's
    // setup position 7 and 3 is added with its bad data flag.
    target.AssignFromOther(source);
    EXPECT_EQ(target.Name(), "Src");
    EXPECT_EQ(target.Score(), 5);
    // The GUID is copied while the id and formation are kept, so afterwards two groups share one
    // GUID and it no longer tells them apart.
    EXPECT_EQ(target.GUID(), source.GUID());
    EXPECT_EQ(target.Formation(), "keep");
    EXPECT_EQ(target.ID(), 1);
    EXPECT_EQ(memberIds(target), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(target.GetMemberByTransponderID(2)->SetupPosition(), 7);
    EXPECT_TRUE(target.GetMemberByTransponderID(3)->BadData());
}

TEST(Group, PlayDirectionOverTheParts)
{
    FakeGroupDataset ds;
    FakeGame* game = ds.addGame(0, 90000);
    game->parts.push_back({nullptr, nullptr, 0, 30000, false});
    game->parts.push_back({nullptr, nullptr, 30001, 60000, false});
    game->parts.push_back({nullptr, nullptr, 60001, 90000, false});
    TyufGroup* team = ds.addGroup(game, gtGame);
    // The stored direction is the one for the first part. Teams change ends after each part, so it
    // is reversed in the second and back again in the third. 95000 lies behind the last part,
    // where the stored value is used unchanged.
    team->SetPlayDirection(pldLeftToRight);
    EXPECT_EQ(team->CurrentPlayDirection(10000), pldLeftToRight);  // part 1
    EXPECT_EQ(team->CurrentPlayDirection(45000), pldRightToLeft);  // part 2
    EXPECT_EQ(team->CurrentPlayDirection(70000), pldLeftToRight);  // part 3
    EXPECT_EQ(team->CurrentPlayDirection(95000), pldLeftToRight);  // outside
    ds.playPos = 40000;
    // A time of -1 means the dataset's current play position, here 40000, which falls in the
    // second part.
    EXPECT_EQ(team->CurrentPlayDirection(-1), pldRightToLeft);
    // In an exercise the ends are not changed, so 45000 now gives the stored direction although
    // the parts are still there.
    game->type = gameExercise;
    EXPECT_EQ(team->CurrentPlayDirection(45000), pldLeftToRight);

    // From positions in the first second.
    TyufTransponderData* a = ds.addTransponder(1);
    TyufTransponderData* b = ds.addTransponder(2);
    TyufGroup g(&ds, 9, gtGroup);
    g.NewMember(1);
    g.NewMember(2);
    // The members have no positions yet, so no direction can be worked out.
    EXPECT_EQ(g.CalcPlayDirection(0), pldNone);
    ds.track(a, 500, 5000, [](std::int32_t) { return std::pair{-20000, 5000}; });
    ds.track(b, 0, 5000, [](std::int32_t) { return std::pair{-10000, 5000}; });
    // Both stand at negative x, and a negative sum means the group starts on the left and plays to
    // the right.
    EXPECT_EQ(g.CalcPlayDirection(0), pldLeftToRight);
    TyufTransponderData* c = ds.addTransponder(3);
    ds.track(c, 0, 5000, [](std::int32_t) { return std::pair{30000, 5000}; });
    g.NewMember(3);
    EXPECT_EQ(g.CalcPlayDirection(0), pldRightToLeft); // sum -10 + 30 at the first counted time
    TyufTransponderData* d = ds.addTransponder(4);
    ds.track(d, 0, 5000, [](std::int32_t) { return std::pair{-20000, 5000}; });
    g.NewMember(4);
    // a has positions only from 500 on, so it does not count: -10 + 30 - 20 is 0, and 0 goes with
    // the positive side. Had a counted, the sum would be -20 and the answer left to right.
    EXPECT_EQ(g.CalcPlayDirection(0), pldRightToLeft); // a sum of exactly 0
}

TEST(Group, GroupLaps)
{
    FakeGroupDataset ds;
    for (int id : {1, 2, 3, 4})
        ds.addTransponder(id);
    TyufGroup g(&ds, 1, gtGroup);
    for (int id : {1, 2, 3, 4})
        g.NewMember(id);
    // The lap reads these limits from its group: with two members to finish, its exit time is the
    // second smallest time.
    g.SetMembersToFinish(2);
    g.SetNumberOfLaps(3);
    TyufGroupLap* lap = g.AddLap(6);
    EXPECT_TRUE(lap->IsLastLap());
    // A time of 0 means no exit and must not be counted.
    lap->incMemberOut(0);
    EXPECT_EQ(lap->MembersOut(), 0);
    for (int t : {900, 500, 700, 800})
        lap->incMemberOut(t);
    EXPECT_EQ(lap->ExitTimes(), (std::vector<std::int32_t>{500, 700, 800, 900}));
    // The times arrive unsorted and are kept in ascending order; the second of 500, 700, 800, 900
    // is 700.
    EXPECT_EQ(lap->ExitInMS(), 700);
    // At 650 only the member with 500 is through. At 700 the second one is, and the limit itself
    // counts as finished.
    EXPECT_FALSE(lap->EnoughMembersFinished(650));
    EXPECT_TRUE(lap->EnoughMembersFinished(700));
}

// ---- group record ----------------------------------------------------------------------------------

namespace {

// The record tests read members 3 and 7. Both transponders must exist before reading, since a
// member without its transponder is dropped. A new session for each read keeps group lists and
// visualisation ids from carrying over.
struct RecordSession {
    FakeGroupDataset ds;
    RecordSession()
    {
        ds.addTransponder(3);
        ds.addTransponder(7);
    }
};

} // namespace

TEST(GroupRecord, NewestLayoutRoundTripsByteForByte)
{
    RecordSession s;
    const ByteBuffer file = fixture("group_v170.bin");
    TyufGroup g(&s.ds, 0, gtGroup);
    BinaryReader r(file);
    g.readFromStream(r, cGroupStreamVersion);
    EXPECT_TRUE(r.atEnd());
    BinaryWriter w;
    g.writeToStream(w, true);
    // Compared as hex text so that a mismatch can be read in the test output.
    EXPECT_EQ(hex(w.buffer()), hex(file));

    // Written by our own writer from a built group, read back into another dataset.
    TyufGroup built(&s.ds, 44, gtExercise);
    // The name contains a character outside Latin-1, so storing it in a single-byte encoding would
    // lose it.
    built.setGroupName(QString::fromUtf8("Équipe \xE2\x82\xAC"));
    built.NewMember(7)->SetBadHB(true);
    built.NewVisualisation(grpBox)->SetColor(0x0102);
    built.AddLap(1)->SetExitInMS(1234);
    built.SetPlayDirection(pldRightToLeft);
    built.SetNumberOfLaps(1); // stored 0 would be read as 1
    built.SetMembersToFinish(1);
    BinaryWriter w1;
    built.writeToStream(w1, true);
    RecordSession other;
    TyufGroup copy(&other.ds, 0, gtGroup);
    BinaryReader r1(w1.buffer());
    copy.readFromStream(r1, cGroupStreamVersion);
    EXPECT_TRUE(r1.atEnd());
    BinaryWriter w2;
    copy.writeToStream(w2, true);
    // Comparing the bytes of both writes also covers the fields that have no check of their own
    // here.
    EXPECT_EQ(w2.buffer(), w1.buffer());
    EXPECT_EQ(copy.Name(), built.Name());

    // Without calculations the presence byte is 0 and nothing follows.
    BinaryWriter w3;
    built.writeToStream(w3, false);
    // The presence byte closes the record, so it is the last byte when no calculations are
    // written.
    EXPECT_EQ(w3.buffer().back(), 0);
    TyufGroup noCalc(&other.ds, 0, gtGroup);
    BinaryReader r3(w3.buffer());
    noCalc.readFromStream(r3, cGroupStreamVersion);
    EXPECT_TRUE(r3.atEnd());
}

TEST(GroupRecord, OlderVersions)
{
    struct Case {
        int version;
        std::int32_t id;
        TyufGroupType type;
        bool guid;
        QString systemID, externalID;
        std::vector<std::int32_t> members;
        std::int32_t laps, toFinish, score;
        TyufPlayDirection direction;
        int groupLaps;
        bool calculation;
    };
    // Neighbouring rows show what a layout adds. 19 stores no group id, 30 does, 41 brings the
    // laps, and 42 the type and score. 140 has the external id, direction and group laps, 150 the
    // system id and calculation, 151 the GUID. A column keeps its default until then.
    const std::vector<Case> cases = {
        {19, 99, gtGroup, false, "", "", {3, 7}, 1, 1, 0, pldNone, 0, false},
        {30, 12, gtGroup, false, "", "", {3, 7}, 1, 1, 0, pldNone, 0, false},
        {41, 12, gtGroup, false, "", "", {3, 7}, 2, 1, 0, pldNone, 0, false},
        {42, 12, gtGame, false, "", "", {3, 7}, 2, 1, 4, pldNone, 0, false},
        {140, 12, gtGame, false, "", "ext-42", {3, 7}, 2, 1, 4, pldLeftToRight, 2, false},
        {150, 12, gtGame, false, "sys-7", "ext-42", {3, 7}, 2, 1, 4, pldLeftToRight, 2, true},
        {151, 12, gtGame, true, "sys-7", "ext-42", {3, 7}, 2, 1, 4, pldLeftToRight, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RecordSession s;
        const ByteBuffer file = fixture("group_v" + std::to_string(c.version) + ".bin");
        // The id 99 differs from the 12 in the files, so the first row proves that a record
        // without an id leaves the constructor's value.
        TyufGroup g(&s.ds, 99, gtGroup);
        // Rows before 150 expect an empty system id, so reading must clear this old value even
        // when the record has none to offer.
        g.SetSystemID("old");
        const QString constructorGuid = g.GUID();
        BinaryReader r(file);
        g.readFromStream(r, c.version);
        // Stopping exactly at the end shows that no field of the layout was skipped or read twice.
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(g.ID(), c.id);
        EXPECT_EQ(g.GroupType(), c.type);
        EXPECT_EQ(g.GUID(), c.guid ? QString("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}") : constructorGuid);
        EXPECT_EQ(g.Name(), "Blue");
        EXPECT_EQ(g.ShirtColor(), 0x00FF0000);
        EXPECT_EQ(g.SystemID(), c.systemID);
        EXPECT_EQ(g.ExternalID(), c.externalID);
        EXPECT_EQ(memberIds(g), c.members);
        EXPECT_EQ(g.NumberOfLaps(), c.laps);
        EXPECT_EQ(g.MembersToFinish(), c.toFinish);
        EXPECT_EQ(g.Score(), c.score);
        EXPECT_EQ(g.PlayDirection(), c.direction);
        EXPECT_EQ(g.getLapCount(), c.groupLaps);
        EXPECT_TRUE(g.VisibleIn3D());
        EXPECT_TRUE(g.Initialized());
        // The transponder must list the group under the id from the record, not under the 99 it
        // was constructed with.
        EXPECT_EQ(groupsOf(s.ds.GetTransponderByTP(7)), std::vector<std::int32_t>{c.id});
        // Layouts without member records yield a single area visualisation in the group's colour,
        // and members with role 0.
        if (c.version < cGroupVersionWithMemberRecords) {
            ASSERT_EQ(g.VisualisationCount(), 1);
            EXPECT_EQ(g.GetVisualisation(0)->VisualisationType(), grpArea);
            EXPECT_EQ(g.GetVisualisation(0)->Color(), 0x00FF0000);
            EXPECT_EQ(g.GetMember(0)->Role(), 0);
        } else {
            ASSERT_EQ(g.VisualisationCount(), 2);
            EXPECT_EQ(g.GetVisualisation(1)->VisualisationType(), grpArea);
            // Without a stored id the dataset issues one, which is 1 here because each row has a
            // fresh session.
            EXPECT_EQ(g.GetVisualisation(0)->ID(), c.version >= cGroupVersionWithVisualisationID ? 501 : 1);
            // The file marks the second visualisation as hidden. Layouts that cannot store this
            // fall back to visible, so the expectation turns round at that version.
            EXPECT_EQ(g.GetVisualisation(1)->VisibleIn3DViewer(), c.version < cGroupVersionWithVisualisationVisibility);
            EXPECT_EQ(g.GetMember(0)->Role(), plrGoalkeeper);
            EXPECT_EQ(g.GetMember(1)->SetupPosition(), c.version >= cGroupVersionWithMemberSetupPosition ? 9 : 0);
            EXPECT_EQ(g.GetMember(1)->BadData(), c.version >= cGroupVersionWithMemberBadData);
            EXPECT_EQ(g.GetMember(0)->GameTeamID(), c.version >= cGroupVersionWithMemberGameTeam ? 12 : 0);
            EXPECT_EQ(g.GetMember(0)->GetAntennaID(), 0x1203);
        }
        // Rows without group laps have no lap at index 1 to look at.
        if (c.groupLaps) {
            EXPECT_EQ(g.getLap(1)->ExitInMS(), 41000);
            EXPECT_EQ(g.getLap(1)->LapNumber(), 2);
        }
        // The cast gives access to the stored fields. The object exists for every version; without
        // stored results its end time stays 0.
        auto* calc = dynamic_cast<TyufStoredGroupCalculation*>(g.GroupCalculation());
        ASSERT_NE(calc, nullptr);
        EXPECT_EQ(calc->EndTimeInMS, c.calculation ? 5400000 : 0);
        if (c.calculation) {
            EXPECT_TRUE(calc->HasArea);
            EXPECT_FALSE(calc->HasLength);
            EXPECT_EQ(calc->Width.TotalPossession, 3500);
            ASSERT_EQ(calc->VerticalCompactness.Items.size(), 1u);
            // Exact comparison is fine because 12.25 has an exact binary representation.
            EXPECT_EQ(calc->VerticalCompactness.Items[0].MaxDistPlayerM, 12.25);
            EXPECT_FALSE(calc->RecalculationNeeded);
        }
    }

    // Version 4 and older: nothing is read.
    RecordSession s;
    TyufGroup g(&s.ds, 5, gtGroup);
    const ByteBuffer v4 = fixture("group_v4.bin");
    BinaryReader r(v4);
    g.readFromStream(r, 4);
    EXPECT_EQ(g.ID(), 5);
    EXPECT_EQ(g.Name(), "New group");
}

TEST(GroupRecord, PartGroupIdsAndStoredZeros)
{
    RecordSession s;
    // Both ids must come back as 1007: the 7 is raised by 1000 on reading, while 1007 already has
    // the offset and must not get it twice.
    for (std::int32_t stored : {7, 1007}) {
        TyufGroup part(&s.ds, stored, gtPart);
        part.SetNumberOfLaps(0);
        BinaryWriter w;
        part.writeToStream(w, false);
        TyufGroup back(&s.ds, 0, gtGroup);
        BinaryReader r(w.buffer());
        back.readFromStream(r, 160);
        EXPECT_EQ(back.ID(), 1007);
        EXPECT_EQ(back.GroupType(), gtPart);
        // A stored lap count of 0 is read as 1, so this value does not survive a round trip.
        EXPECT_EQ(back.NumberOfLaps(), 1);
        EXPECT_EQ(back.MembersToFinish(), 1);
    }
}

TEST(GroupRecord, SoccerLinesWithoutDirectionTakeItFromThePositions)
{
    RecordSession s;
    // The positions must be in place before reading, because the direction is worked out during
    // the read: -30 and -10 add up to a negative sum, which gives left to right.
    s.ds.stand(s.ds.GetTransponderByTP(3), -30, 5);
    s.ds.stand(s.ds.GetTransponderByTP(7), -10, -5);
    TyufGroup g(&s.ds, 3, gtGroup);
    g.NewMember(3);
    g.NewMember(7);
    // No direction is set on this group, so the record holds none. Having soccer lines is what
    // makes the reader derive one.
    g.NewVisualisation(grpSoccerLines);
    BinaryWriter w;
    g.writeToStream(w, false);
    TyufGroup back(&s.ds, 0, gtGroup);
    BinaryReader r(w.buffer());
    back.readFromStream(r, cGroupStreamVersion);
    EXPECT_EQ(back.PlayDirection(), pldLeftToRight);
}

TEST(GroupRecord, DuplicateVisualisationTypesKeepTheFirst)
{
    RecordSession s;
    TyufGroup g(&s.ds, 3, gtGroup);
    // AddVisualisation accepts a second one of the same type where NewVisualisation refuses it, so
    // this is the way to get such a record.
    g.AddVisualisation(std::make_unique<TyufVisualisation>(&g, 10, grpBox));
    g.AddVisualisation(std::make_unique<TyufVisualisation>(&g, 11, grpBox));
    BinaryWriter w;
    g.writeToStream(w, true);
    TyufGroup back(&s.ds, 0, gtGroup);
    BinaryReader r(w.buffer());
    back.readFromStream(r, cGroupStreamVersion);
    ASSERT_EQ(back.VisualisationCount(), 1);
    EXPECT_EQ(back.GetVisualisation(0)->ID(), 10);
    // The last id used stands at 11, the dropped one's, so a later visualisation will not be given
    // an id that appears in the record.
    EXPECT_EQ(s.ds.lastVisualisationID, 11);
}

TEST(GroupRecord, OldTeamRecord)
{
    RecordSession s;
    TyufGroup team(&s.ds, 1, gtGame);
    const ByteBuffer file = fixture("old_team_v41.bin");
    BinaryReader r(file);
    // The version is an exclusive upper limit: one below it the old team layout is read, and at
    // the limit itself the call further down leaves the reader at position 0.
    team.readOldTeamFromStream(r, cGroupVersionWithMemberRecords - 1);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(team.Name(), "Blue");
    EXPECT_EQ(team.Score(), 4);
    EXPECT_EQ(memberIds(team), (std::vector<std::int32_t>{3, 7}));
    EXPECT_FALSE(team.VisibleIn3D());
    BinaryReader none(file);
    team.readOldTeamFromStream(none, cGroupVersionWithMemberRecords);
    EXPECT_EQ(none.pos(), 0u);
}

TEST(GroupRecord, BadInputIsRefusedWithAClearError)
{
    RecordSession s;
    TyufGroup g(&s.ds, 0, gtGroup);
    const ByteBuffer bad = fixture("group_v151_bad_count.bin");
    BinaryReader r(bad);
    try {
        g.readFromStream(r, 151);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("members"), std::string::npos) << e.what();
    }
    // The bad count must be refused before any member is added.
    EXPECT_EQ(g.getMemberCount(), 0);

    // Every cut of a valid record raises the stream's error, never reads past the end.
    const ByteBuffer good = fixture("group_v151.bin");
    // Runs over every length from 0 to one byte short of the full record. Each needs its own
    // session, since a read that stops half way may already have entered members and
    // visualisations.
    for (std::size_t n = 0; n < good.size(); ++n) {
        RecordSession t;
        TyufGroup h(&t.ds, 0, gtGroup);
        // The reader is given only n as its length although the buffer goes on behind it. Reading
        // too far would not crash here, so the expected exception is the only evidence that the
        // length is respected.
        BinaryReader cut(good.data(), n);
        EXPECT_THROW(h.readFromStream(cut, 151), EStreamError) << n;
    }

    // An unknown group type.
    BinaryWriter w;
    // At this version the id comes first and the type second, so 9 lands where the group type is
    // read.
    w.i32(1);
    w.i32(9);
    BinaryReader rt(w.buffer());
    EXPECT_THROW(g.readFromStream(rt, 100), EStreamError);
}
