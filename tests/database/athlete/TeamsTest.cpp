// Teams on every backend: keys, external ids, the filters of Find, the look-ups in the list and the
// removal of a team with its memberships and external ids.
#include "database/support/ScratchDatabase.h"

#include "database/athlete/Teams.h"
#include "shared/db/DatabaseConnection.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using TeamsTest = DatabaseTest;

// Saving at once gives the team its key, so callers can read ID() straight from the returned
// pointer. The pointer belongs to the list and does not survive a later Find on it.
TyufdbTeam* addTeam(TyufdbTeams& teams, const QString& name, const QString& systemID = {}, bool active = true)
{
    TyufdbTeam* t = teams.AddObject();
    t->SetTeamName(name);
    t->SetSystemID(systemID);
    t->SetActive(active);
    teams.Save(t);
    return t;
}

// The names come in list order, so comparing them checks the sorting of Find as well as its
// filter.
QStringList names(TyufdbTeams& teams)
{
    QStringList out;
    for (int i = 0; i < teams.Count(); ++i)
        out << teams.Objects(i)->TeamName();
    return out;
}

} // namespace

TEST_P(TeamsTest, NewTeamsDrawTheirKeyAndTheExternalIdIsSavedOnlyWhenChanged)
{
    TyufdbTeams teams(Db());
    TyufdbTeam* t = teams.AddObject();
    EXPECT_TRUE(t->Active());
    t->SetTeamName("U19");
    t->SetExternalID("EXT-7");
    t->SetDatasource(dscZXY);
    EXPECT_TRUE(t->ExternalIDModified());
    teams.Save(t);
    EXPECT_EQ(t->ID(), 1);
    EXPECT_FALSE(t->Modified());
    // SEQUENCES holds the last key handed out, so it reads 1 after the first team.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'TEAMS'"), "1");
    // Cli joins the columns of a row with a bar. The data source is put in from the enum, so the
    // expected text follows its number.
    EXPECT_EQ(Scratch().CliScalar("select TEAM_ID, DSC_ID, TEAM_EXTERNAL_ID from TEAM_EXTERNAL_IDS"),
              QStringLiteral("1|%1|EXT-7").arg(int(dscZXY)));

    t->SetDescription("juniors");
    teams.Save(t);
    // A count of 1 shows that the second save updated the row of team 1 instead of inserting
    // another.
    EXPECT_EQ(Scratch().CliScalar("select count(*), max(TEAM_DESCRIPTION) from TEAMS"), "1|juniors");

    // loaded with its external id, a team whose id did not change saves no external-id row
    teams.Find(1, "", 0, false, "", dscZXY, "EXT", false);
    // An assertion that ends the test, because the next line reads the first entry. The Find has
    // also freed t, so from here on the team is reached through loaded.
    ASSERT_EQ(teams.Count(), 1);
    TyufdbTeam* loaded = teams.Objects(0);
    EXPECT_EQ(loaded->ExternalID(), "EXT-7");
    EXPECT_FALSE(loaded->ExternalIDModified());
    // The row is deleted behind the list's back, which makes an unwanted write visible: if Save
    // wrote an unchanged external id, the count below would be 1 and not 0.
    Scratch().Exec("delete from TEAM_EXTERNAL_IDS");
    loaded->SetTeamName("U19 A");
    teams.Save(loaded);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TEAM_EXTERNAL_IDS"), "0");
    // With the row gone this save has to insert one, while EXT-9 below has to replace it. The
    // count of 1 at the end covers the second case.
    loaded->SetExternalID("EXT-8");
    teams.Save(loaded);
    EXPECT_EQ(Scratch().CliScalar("select TEAM_EXTERNAL_ID from TEAM_EXTERNAL_IDS"), "EXT-8");
    loaded->SetExternalID("EXT-9");
    teams.Save(loaded);
    EXPECT_EQ(Scratch().CliScalar("select count(*), max(TEAM_EXTERNAL_ID) from TEAM_EXTERNAL_IDS"), "1|EXT-9");
}

TEST_P(TeamsTest, FindFiltersAndOrdersByName)
{
    TyufdbTeams teams(Db());
    // The data is chosen for the edge cases: "team" and "TEAM" differ in case alone, and the
    // system ids x_1 and x%1 contain the two wildcards of SQL's LIKE.
    addTeam(teams, "team", "abc");
    addTeam(teams, "Team B", "ABD");
    addTeam(teams, "TEAM", "x_1", false);
    addTeam(teams, "Other", "x%1");
    TyufdbTeam* club = addTeam(teams, "Clubbed");
    club->SetClubID(4);
    teams.Save(club);
    const int clubTeamID = club->ID();  // Find frees the listed teams

    teams.Find(0, "", 0, false, "", dscUnknown, "", false);
    // Case does not count in the order, so "team" and "TEAM" tie before "Team B". TEAM comes first
    // of the two although it was saved later.
    EXPECT_EQ(names(teams), (QStringList{"Clubbed", "Other", "TEAM", "team", "Team B"}));
    teams.Find(0, "team", 0, false, "", dscUnknown, "", true);
    EXPECT_EQ(names(teams), (QStringList{"TEAM", "team"})) << "exact name, any case of A-Z";
    teams.Find(0, "team", 0, false, "", dscUnknown, "", false);
    EXPECT_EQ(names(teams), (QStringList{"TEAM", "team", "Team B"})) << "prefix";
    teams.Find(0, "team", 0, true, "", dscUnknown, "", false);
    EXPECT_EQ(names(teams), (QStringList{"team", "Team B"})) << "active only";
    // As a LIKE pattern the underscore would stand for any character, and "x_" would also find
    // Other with its x%1. Finding TEAM alone shows that the text is taken literally.
    teams.Find(0, "", 0, false, "x_", dscUnknown, "", false);
    EXPECT_EQ(names(teams), QStringList{"TEAM"}) << "a literal prefix";
    teams.Find(0, "", 4, false, "", dscUnknown, "", false);
    EXPECT_EQ(names(teams), QStringList{"Clubbed"});
    teams.Find(clubTeamID, "", 0, false, "", dscUnknown, "", false);
    EXPECT_EQ(names(teams), QStringList{"Clubbed"});

    // look-ups in the list
    teams.Find(0, "", 0, false, "", dscUnknown, "", false);
    // The look-ups search the teams now listed, which is why the unfiltered Find comes before
    // them.
    EXPECT_EQ(teams.TeamByName("tEAm b")->SystemID(), "ABD");
    EXPECT_EQ(teams.TeamByName("TEAM")->TeamName(), "TEAM") << "the first listed";
    EXPECT_EQ(teams.TeamByName("Tëam"), nullptr) << "only A-Z ignore case";
    // 0 can stand for "not found" because the keys drawn start at 1.
    EXPECT_EQ(teams.IDByName("none"), 0);
    EXPECT_EQ(teams.TeamBySystemID("abd")->TeamName(), "Team B");
    // The twin is never saved; it merely repeats a key within the list. TeamByID gives the later
    // of two matches, whereas TeamByName above gives the first.
    TyufdbTeam* twin = teams.AddObject();
    twin->SetID(clubTeamID);
    EXPECT_EQ(teams.TeamByID(clubTeamID), twin) << "the last listed";
}

TEST_P(TeamsTest, TeamByExternalIdNeedsExactlyOneMatch)
{
    TyufdbTeams teams(Db());
    TyufdbTeam* a = addTeam(teams, "A");
    addTeam(teams, "B");
    // The second team's key is written as a->ID() + 1, which relies on the two teams having been
    // saved one after the other.
    for (const auto& [team, source, ext] : std::vector<std::tuple<int, int, QString>>{
             {a->ID(), 5, "E-1"}, {a->ID(), 6, "E-2"}, {a->ID() + 1, 6, "E-22"}})
        Scratch().Exec(QStringLiteral("insert into TEAM_EXTERNAL_IDS values (%1, %2, '%3')").arg(team).arg(source).arg(ext));
    EXPECT_EQ(teams.TeamByExternalID(TyufDataSource(5), ""), nullptr);
    TyufdbTeam* found = teams.TeamByExternalID(TyufDataSource(5), "E-1");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->TeamName(), "A");
    EXPECT_EQ(found->Datasource(), TyufDataSource(5));
    // The external id is matched as a prefix: under source 6, "E-2" fits both E-2 of team A and
    // E-22 of team B, so the exact match does not win.
    EXPECT_EQ(teams.TeamByExternalID(TyufDataSource(6), "E-2"), nullptr) << "a prefix of two teams' ids";
    // without a data source the external id does not filter: two teams, so none
    EXPECT_EQ(teams.TeamByExternalID(dscUnknown, "E-1"), nullptr);
    EXPECT_EQ(teams.Count(), 2);
}

TEST_P(TeamsTest, DeletingATeamRemovesItsMembershipsAndExternalIds)
{
    TyufdbTeams teams(Db());
    TyufdbTeam* a = addTeam(teams, "A");
    const int keep = addTeam(teams, "B")->ID();
    // Both teams get the same dependent rows, so a delete that missed its team filter would also
    // empty the kept team's rows and fail the loop below.
    for (int team : {a->ID(), keep}) {
        Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID) values (%1, 1)").arg(team));
        Scratch().Exec(QStringLiteral("insert into TEAM_EXTERNAL_IDS values (%1, 5, 'x')").arg(team));
    }
    teams.Delete(a);
    // Delete takes the team out of the list as well, so a must not be used after it.
    EXPECT_EQ(teams.Count(), 1);
    for (const char* table : {"TEAMS", "TEAM_PLR", "TEAM_EXTERNAL_IDS"})
        EXPECT_EQ(Scratch().Cli(QStringLiteral("select TEAM_ID from %1").arg(table)), QStringList{QString::number(keep)})
            << table;
}

YUF_DATABASE_BACKENDS(TeamsTest);
