// Preparations and their transponders on every backend: listing, opening, keys, loading with the
// inventory, numbering, look-ups, the team, saving (one transaction) and deleting.
#include "PrepareFixture.h"

#include "shared/db/DatabaseError.h"

#include <QDate>
#include <QDateTime>

#include <stdexcept>

using namespace yuf;
using namespace yuf::test;

namespace {

// Counts from the current date, so rows meant for yesterday, today and tomorrow keep that meaning
// on whichever day the suite runs.
double dayAt(int daysFromToday, int hour)
{
    return DaysFromDateTime(QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(hour, 0)));
}

// Walks the list by index and keeps its order, so a comparison with this result checks the sorting
// as well as the content.
QStringList descriptions(TyufdbPrepareRecordings& p)
{
    QStringList out;
    for (int i = 0; i < p.Count(); ++i)
        out << p.PrepareRecording(i)->Description();
    return out;
}

// Keeps the order of the transponder list, which lets the load test check the vest order through
// the numbers alone.
std::vector<int> tpIds(const TyufPrepareRecording& p)
{
    std::vector<int> out;
    for (const auto& tp : p.Transponders())
        out.push_back(tp->TPid());
    return out;
}

} // namespace

TEST_P(PrepareTest, ListsActivePreparationsOfTodayByDescription)
{
    // The names mix upper and lower case on purpose. A sort by character code would put "A
    // undated" and "D inactive" first; the expected order ignores case.
    AddPreparation("b today", true, dayAt(0, 15));
    AddPreparation("A undated", true);
    AddPreparation("c yesterday", true, dayAt(-1, 0));
    AddPreparation("D inactive", false);
    // Midnight at the start of tomorrow is the first moment outside today, so this row checks that
    // the upper limit of the day is exclusive.
    AddPreparation("e tomorrow", true, dayAt(1, 0));
    AddVest("V1", 2101);
    TyufdbPrepareRecordings preps(Db());
    // The first flag leaves out inactive preparations, the second leaves out those dated on
    // another day. A preparation without a date passes the day filter.
    preps.GetAll(true, true);
    EXPECT_EQ(descriptions(preps), (QStringList{"A undated", "b today"}));
    EXPECT_EQ(preps.AvailableTransponders().Count(), 1);  // the inventory comes along
    preps.GetAll(false, false);
    EXPECT_EQ(descriptions(preps), (QStringList{"A undated", "b today", "c yesterday", "D inactive", "e tomorrow"}));
    // Without the day filter only the inactive row drops out: five rows less one.
    preps.GetAll(true, false);
    EXPECT_EQ(preps.Count(), 4);
    preps.GetAll(false, true);
    EXPECT_EQ(descriptions(preps), (QStringList{"A undated", "b today", "D inactive"}));
    // Clear has to empty the preparations and the inventory together. Neither count can be
    // negative, so a sum of 0 covers both lists.
    preps.Clear();
    EXPECT_EQ(preps.Count() + preps.AvailableTransponders().Count(), 0);
}

TEST_P(PrepareTest, SavedPreparationOpensWithItsValues)
{
    TyufdbPrepareRecordings preps(Db());
    // A new preparation starts active, with data source 1 and transponder number 1 next; these
    // defaults hold before anything is saved.
    TyufPrepareRecording* p = preps.AddPrepareRecording();
    EXPECT_TRUE(p->Active());
    EXPECT_EQ(p->DataSource(), 1);
    EXPECT_EQ(p->NextTransponderID(), 1);
    // The apostrophes check that a text with quotes reaches the table and comes back unchanged.
    p->SetDescription("Morning 'drill'");
    p->SetFieldName("Field A.fld");
    p->SetDatasetType(2);
    p->SetPitchID(7);
    p->SetExpectDate(dayAt(3, 0));
    p->SetIsDefault(true);
    p->SetStoreLivePositions(true);
    p->SetAnalyzeDefID(1);
    p->SetDataSource(0);  // stored as NULL, read as 0
    p->SetRoamingPitches("3;5;5");
    // Save gives a new preparation its key, 1 in the empty table, and resets the modified flag.
    preps.Save(p);
    EXPECT_EQ(p->PrcID(), 1);
    EXPECT_FALSE(p->Modified());
    // The command-line clients print a true condition differently, 1 on SQLite and t on
    // PostgreSQL, hence the two expected texts.
    EXPECT_EQ(Scratch().CliScalar("select PRC_ROAMING_PITCH_IDS, DSC_ID is null, ANL_ID from PREPARE_RECORDING"),
              Scratch().GetBackend() == Backend::SQLite ? "3;5;5|1|1" : "3;5;5|t|1");

    // Opening replaces the list by the one preparation found, which is why the count is 1 and p is
    // not used from here on.
    TyufPrepareRecording* r = preps.OpenPrc(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(preps.Count(), 1);
    EXPECT_EQ(r->Description(), "Morning 'drill'");
    EXPECT_EQ(r->FieldName(), "Field A.fld");
    EXPECT_EQ(r->DatasetType(), 2);
    EXPECT_EQ(r->PitchID(), 7);
    EXPECT_DOUBLE_EQ(r->ExpectDate(), dayAt(3, 0));
    EXPECT_TRUE(r->IsDefault() && r->StoreLivePositions() && r->Active());
    EXPECT_FALSE(r->LiveVideoCompilation());
    EXPECT_EQ(r->DataSource(), 0);
    ASSERT_EQ(r->RoamingPitchCount(), 3);  // duplicates stay
    EXPECT_EQ(r->RoamingPitch(1), 5);
    EXPECT_EQ(r->RoamingPitchIndexOf(5), 1);
    EXPECT_THROW(r->RoamingPitch(3), std::out_of_range);
    // Setting the text that was loaded is no change, so the flag stays down; it follows a real
    // difference and not the mere call.
    r->SetRoamingPitches("3;5;5");
    EXPECT_FALSE(r->Modified());
    // An entry that is no number keeps its place as 0. The list has indexes 0 to 2 after this, so
    // the pitch added next gets index 3.
    r->SetRoamingPitches("4;x; 6");
    EXPECT_TRUE(r->Modified());
    EXPECT_EQ(r->RoamingPitch(1), 0);  // not a number
    EXPECT_EQ(r->RoamingPitchAdd(9), 3);

    // An unknown key gives a null pointer and still empties the list, so r must not be used after
    // this call.
    EXPECT_EQ(preps.OpenPrc(99), nullptr);
    EXPECT_EQ(preps.Count(), 0);
}

TEST_P(PrepareTest, TransponderLoadFollowsVestOrderAndNumbersNeverRepeat)
{
    const int prc = AddPreparation("P");
    // The vests are created out of order and in mixed case. Sorted without regard to case they are
    // a, B, C, which gives the transponder numbers 5, 9, 12.
    const int c = AddVest("C", 4401);
    const int a = AddVest("a", 2101, 2102);
    const int b = AddVest("B", 3301);
    const int gone = 77;  // prepared on a transponder the inventory no longer has
    // Ann's row refers to player 3, and her heart rate limit and shirt number are expected to come
    // from this row during the load.
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_MAX_HEARTBEAT, PLR_SHIRTNUMBER) values (3, 191, 10)");
    AddPrepared(prc, c, 12);
    AddPrepared(prc, a, 5, "Ann", 0, 3);
    AddPrepared(prc, b, 9);
    AddPrepared(prc, gone, 2);
    AddPrepared(prc + 1, a, 1);  // another preparation

    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    ASSERT_NE(p, nullptr);
    // OpenPrc brings the preparation alone. This call adds its transponders joined with the
    // inventory, so the row on transponder 77 drops out.
    preps.GetTPAndAntennaIDs(p);
    EXPECT_TRUE(p->AntennaIDsReceived());
    EXPECT_EQ(tpIds(*p), (std::vector<int>{5, 9, 12}));
    // The next number is the largest loaded one plus one, 12 + 1, and not the count of rows, which
    // would give 4.
    EXPECT_EQ(p->NextTransponderID(), 13);
    const TyufPrepareTransponder* ann = p->Transponder(0);
    EXPECT_EQ(ann->VestID(), "a");
    EXPECT_EQ(ann->AthleteName(), "Ann");
    EXPECT_EQ(ann->Antenna2ID(), 2102);
    EXPECT_EQ(ann->MaxHB(), 191);
    EXPECT_EQ(ann->ShirtNumber(), 10);
    EXPECT_FALSE(ann->Modified());

    EXPECT_EQ(p->TransponderByAntenna(2102), ann);
    EXPECT_EQ(p->TransponderByAntenna(0), nullptr);  // an unused antenna id is 0
    EXPECT_EQ(p->TransponderByAntenna(9999), nullptr);
    EXPECT_EQ(p->TransponderByVest("B")->TPid(), 9);
    // The look-up by vest compares case, unlike the sorting: "a" is listed, "A" is not found.
    EXPECT_EQ(p->TransponderByVest("A"), nullptr);
    EXPECT_EQ(p->TransponderByID(12)->ATPid(), c);
    EXPECT_EQ(preps.GetAvailableByAntenna(2102), nullptr);  // the inventory list is loaded by GetAll
    preps.AvailableTransponders().GetAll();
    EXPECT_EQ(preps.GetAvailableByAntenna(2102)->ATPid(), a);

    // -1 asks for a new transponder. From 12 the calls give 13, then the listed 9 without a new
    // entry, then 14 because 40 is unknown, then 15.
    EXPECT_EQ(p->AddTranponder(-1)->TPid(), 13);
    EXPECT_EQ(p->AddTranponder(9)->TPid(), 9);     // listed: that one
    EXPECT_EQ(p->AddTranponder(40)->TPid(), 14);   // not listed: the next number
    EXPECT_EQ(p->AddTranponder(-1)->TPid(), 15);
    EXPECT_EQ(p->MaxTransponderID(), 15);
    // Number 15 is listed by now, so this returns the existing entry, which already carries the
    // preparation's id, and the next number stays 16.
    EXPECT_EQ(p->AddTranponder(15)->PrcID(), prc);
    EXPECT_EQ(p->NextTransponderID(), 16);

    // Loading the rows alone (no inventory join) numbers onwards from the largest as well.
    TyufPrepareRecording plain(Db());
    plain.SetPrcID(prc);
    preps.GetTransponders(&plain);
    // Without the join the row on the missing inventory transponder counts too, which makes four.
    // The largest number is still 12.
    EXPECT_EQ(plain.TPCount(), 4);
    EXPECT_EQ(plain.AddTranponder(-1)->TPid(), 13);
    // Vest ids come from the inventory, so rows loaded on their own cannot be found by vest.
    EXPECT_TRUE(plain.TransponderByVest("a") == nullptr);

    // A preparation's id reaches its transponders.
    p->SetPrcID(prc + 5);
    EXPECT_EQ(p->Transponder(2)->PrcID(), prc + 5);
    EXPECT_TRUE(p->Modified());
}

TEST(PrepareTeam, ALaterTeamLeadsOnlyWithThreeMoreTransponders)
{
    // Teams are weighed in the order they first appear, and a later one takes over only when it
    // leads the current choice by three or more. With 5, 8 and 10, team 2 wins by 3 and team 3
    // fails by 2; with 11 it wins.
    const struct {
        std::vector<std::pair<int, int>> teams;  // (team, transponders), in first-seen order
        int expected;
    } cases[] = {
        {{{1, 5}, {2, 7}}, 1},
        {{{1, 5}, {2, 8}}, 2},
        {{{1, 5}, {2, 8}, {3, 10}}, 2},
        {{{1, 5}, {2, 8}, {3, 11}}, 3},
        {{{0, 4}, {6, 6}}, 0},  // no team counts as a team of its own
        {{}, 0},
    };
    for (const auto& c : cases) {
        TyufPrepareRecording p(nullptr);
        // interleave the teams after their first appearance
        for (const auto& [team, n] : c.teams)
            p.AddTranponder(-1)->SetTeamID(team);
        // The loop before gave each team one transponder and so fixed the first-seen order; this
        // one adds the other n - 1.
        for (const auto& [team, n] : c.teams)
            for (int i = 1; i < n; ++i)
                p.AddTranponder(-1)->SetTeamID(team);
        EXPECT_EQ(p.TeamID(), c.expected) << c.teams.size();
    }
}

TEST_P(PrepareTest, SavingTranspondersReplacesTheRowsOrLeavesThemAsTheyWere)
{
    const int prc = AddPreparation("P");
    const int a = AddVest("A", 2101), b = AddVest("B", 2201), c = AddVest("C", 2301);
    // This stored row is not loaded into p, so the list to be saved holds only the two new
    // entries, numbered from 1, and the save must remove it.
    AddPrepared(prc, c, 7, "old");
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    for (const auto& [atp, name] : std::vector<std::pair<int, QString>>{{a, "Ann"}, {b, "Bo"}}) {
        TyufPrepareTransponder* tp = p->AddTranponder(-1);
        tp->SetATPid(atp);
        tp->SetAthleteName(name);
        tp->SetEnabled(true);
        tp->SetVisibleTo("all");
    }
    preps.SaveTransponders(p);
    const QStringList saved = Rows("select ATP_ID, TP_ID, PRC_ATHLETE_NAME, PRC_ENABLED, PRC_VISIBLE_TO, "
                                   "TEAM_ID is null from PREPARE_TRANSPONDER order by TP_ID");
    const QString t = Scratch().GetBackend() == Backend::SQLite ? "1" : "t";
    EXPECT_EQ(saved, (QStringList{QStringLiteral("%1|1|Ann|1|all|%2").arg(a).arg(t),
                                  QStringLiteral("%1|2|Bo|1|all|%2").arg(b).arg(t)}));

    // a second transponder on inventory A breaks the key part-way: nothing changes
    p->AddTranponder(-1)->SetATPid(a);
    // The valid entries precede the duplicate, so the table can equal the earlier rows only if the
    // whole save is rolled back.
    EXPECT_THROW(preps.SaveTransponders(p), EyufDatabaseError);
    EXPECT_EQ(Rows("select ATP_ID, TP_ID, PRC_ATHLETE_NAME, PRC_ENABLED, PRC_VISIBLE_TO, TEAM_ID is null "
                   "from PREPARE_TRANSPONDER order by TP_ID"),
              saved);

    // one transponder: written into its row, inserted when missing; 1 when the write fails
    TyufPrepareTransponder* ann = p->Transponder(0);
    ann->SetAthleteName("Anna");
    ann->SetTeamID(4);
    EXPECT_EQ(preps.SaveTransponder(ann), 0);
    // The entry whose save failed is still listed with number 3. A free inventory id gives it a
    // valid key, and having no row yet, it is inserted.
    TyufPrepareTransponder* third = p->Transponder(2);
    third->SetATPid(c);
    EXPECT_EQ(preps.SaveTransponder(third), 0);
    EXPECT_EQ(Rows("select ATP_ID, TP_ID, PRC_ATHLETE_NAME, TEAM_ID from PREPARE_TRANSPONDER where TEAM_ID = 4"),
              QStringList{QStringLiteral("%1|1|Anna|4").arg(a)});
    EXPECT_EQ(Scratch().CliScalar("select TP_ID from PREPARE_TRANSPONDER where ATP_ID = " + QString::number(c)), "3");
    // The single save reports a failed write by its return value, where SaveTransponders throws.
    TyufPrepareTransponder orphan(Db());  // no preparation: the row cannot be stored
    orphan.SetATPid(a);
    EXPECT_EQ(preps.SaveTransponder(&orphan), 1);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PREPARE_TRANSPONDER"), "3");
}

TEST_P(PrepareTest, DeletingAPreparationRemovesItsChildrenAndNothingElse)
{
    const int keep = AddPreparation("keep");
    const int drop = AddPreparation("drop");
    for (int prc : {keep, drop}) {
        // Both preparations use the same inventory id and number, so a delete that matched on
        // anything but the preparation would also hit the one to keep.
        AddPrepared(prc, 1, 1);
        for (const char* table : {"PREPARE_EXERCISES (PRC_ID, EXN_ID)", "PREPARE_AGILITY (PRC_ID, AGL_ID)",
                                  "PREPARE_TEAM (PRC_ID, TEAM_ID)", "PREPARE_CAMERA (PRC_ID, CAM_INDEX)",
                                  "PREPARE_SECTION (PRC_ID, PRS_ID)"})
            Scratch().Exec(QStringLiteral("insert into %1 values (%2, 1)").arg(QLatin1String(table)).arg(prc));
    }
    TyufdbPrepareRecordings preps(Db());
    // DeleteByID works on the listed preparations, so the list has to be loaded first; an id
    // outside it is passed over without an error.
    preps.GetAll(false, false);
    preps.DeleteByID(12345);  // not listed
    preps.DeleteByID(drop);
    EXPECT_EQ(descriptions(preps), QStringList{"keep"});
    // A distinct list with just the kept id shows two things at once: the children of the deleted
    // preparation are gone and those of the other remain.
    for (const char* table : {"PREPARE_RECORDING", "PREPARE_TRANSPONDER", "PREPARE_EXERCISES", "PREPARE_AGILITY",
                              "PREPARE_TEAM", "PREPARE_CAMERA", "PREPARE_SECTION"})
        EXPECT_EQ(Rows(QStringLiteral("select distinct PRC_ID from %1").arg(QLatin1String(table))),
                  QStringList{QString::number(keep)})
            << table;
}

// TEST_P bodies need parameters to run with. PrepareTeam is a plain TEST without a database and
// runs once.
YUF_DATABASE_BACKENDS(PrepareTest);
