// Athletes on every backend: defaults, stored values and keys, team memberships, the current team
// in searches, recon, pictures, look-ups by external id, preparation and default transponder.
#include "database/support/ScratchDatabase.h"

#include "database/athlete/Players.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/DatabaseConnection.h"

#include <QDate>
#include <QDateTime>

#include <random>

using namespace yuf;
using namespace yuf::test;

namespace {

using PlayersTest = DatabaseTest;

// Midnight at the start of the given date, as a day count.
TDateTime day(int y, int m, int d) { return DaysFromDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// Adds and saves an athlete, which gives it its id. The pointer refers to an entry of the list and
// is valid only until a later load or Clear, so callers that search afterwards keep the id
// instead. Team 0 means no team.
TyufdbPlayer* addAthlete(TyufdbPlayers& players, const QString& first, const QString& last, int team = 0)
{
    TyufdbPlayer* p = players.AddPlayer();
    p->SetFirstName(first);
    p->SetLastName(last);
    p->SetLastTeamID(team);
    players.Save(p);
    return p;
}

// The memberships of an athlete as "team|start|end" (dates as yyyy-MM-dd, "-" for none), by start.
QStringList memberships(TyufDatabase* db, int plrID)
{
    // The team id is the second sort key because a team change can close one membership and open
    // another on the same day; without it the order of such rows would be undefined.
    TyufQuery q(&db->Connection());
    q.SetText("select * from TEAM_PLR where PLR_ID = :PLR_ID order by TP_START_DATE, TEAM_ID");
    q.SetParamAsInteger("PLR_ID", plrID);
    EXPECT_TRUE(q.Open());
    const auto text = [](TDateTime d) { return d == 0 ? QStringLiteral("-") : DateTimeFromDays(d).toString("yyyy-MM-dd"); };
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << QStringLiteral("%1|%2|%3")
                   .arg(q.GetFieldAsInteger("TEAM_ID"))
                   .arg(text(q.GetFieldAsDateTime("TP_START_DATE")), text(q.GetFieldAsDateTime("TP_END_DATE")));
    return out;
}

// Uses the same date format as memberships, so the two can be compared as text.
QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

} // namespace

TEST(PlayerDefaults, NewAthleteHoldsTheDefaultsAndTheSpeedFollowsTheDisplayUnit)
{
    // The configuration is shared by the whole process, so the setting is remembered here and put
    // back at the end for the tests that follow.
    const bool kmh = gConfig().SpeedInKMH();
    for (const bool inKMH : {false, true}) {
        gConfig().SetSpeedInKMH(inKMH);
        TyufdbPlayer p;
        // Speeds are held in metres per second. With km/h on display the default is a round 25
        // km/h, which is about 6.94 m/s, instead of 7.
        EXPECT_DOUBLE_EQ(p.MaxSpeed(), inKMH ? 25.0 / 3.6 : 7.0);
        EXPECT_DOUBLE_EQ(p.MaxAcceleration(), 7.0);
        EXPECT_DOUBLE_EQ(p.MaxDeceleration(), 7.0);
        EXPECT_EQ(p.MaxHeartbeat(), 200);
        EXPECT_DOUBLE_EQ(p.LastWeight(), 80.0);
        EXPECT_DOUBLE_EQ(p.LastHeight(), 1.8);
        EXPECT_DOUBLE_EQ(p.Recon(), 4.0);
        EXPECT_EQ(p.DefaultColor(), 255);
        EXPECT_TRUE(p.Active());
        EXPECT_EQ(p.PreferredArm(), 2);
        EXPECT_EQ(p.ID(), 0);
        // Filling in the defaults does not count as a change.
        EXPECT_FALSE(p.Modified());
        EXPECT_EQ(p.GetPicture().size(), 0);
    }
    gConfig().SetSpeedInKMH(kmh);
}

TEST(PlayerDefaults, NamesSettersAndAssign)
{
    TyufdbPlayer p;
    p.SetFirstName(" Anna");
    p.SetLastName("Berg ");
    EXPECT_EQ(p.TotalName(), "Anna Berg");
    p.SetMiddleName("van");
    EXPECT_EQ(p.TotalName(), "Anna van Berg");
    // The name setters come first, so the flag is cleared to let the next checks see only the
    // setters under test.
    p.SetModified(false);
    p.SetRecon(0);  // 0 means 4: no change
    EXPECT_FALSE(p.Modified());
    p.SetActive(false);
    p.SetSystemID("S1");
    EXPECT_FALSE(p.Modified()) << "plain stores";
    // NaN differs from every number under a plain comparison, but a check such as "difference
    // larger than a tolerance" is false for it and would miss this change.
    p.SetMaxSpeed(std::nan(""));
    EXPECT_TRUE(p.Modified());
    p.SetImageURL("http://img");
    p.SetMutationDate(5);
    TyufdbPlayer copy;
    // The source is marked as modified, but the copy is not: Assign takes over the data without
    // the flag.
    copy.Assign(p);
    EXPECT_EQ(copy.TotalName(), "Anna van Berg");
    EXPECT_FALSE(copy.Active());
    EXPECT_EQ(copy.SystemID(), "S1");
    EXPECT_EQ(copy.ImageURL(), "") << "the image URL and the dates are not copied";
    EXPECT_EQ(copy.MutationDate(), 0);
    EXPECT_FALSE(copy.Modified());
}

TEST_P(PlayersTest, SavedAthleteReadsBackWithItsKeyAndNullRules)
{
    TyufdbPlayers players(Db());
    TyufdbPlayer* p = players.AddPlayer();
    p->SetFirstName("Jo");
    // The apostrophe would break a statement that pasted the name into its SQL text unescaped.
    p->SetLastName("O'Neill");
    p->SetShortName("JO");
    p->SetDateOfBirth(day(2001, 2, 3));
    p->SetMaxHeartbeat(191);
    p->SetMaxSpeed(9.25);
    p->SetShirtNumber(0);
    p->SetRecon(2.5);
    p->SetRegistrationID("R-1");
    p->SetSystemID("SYS-9");
    p->SetShortcutChar("J");
    players.Save(p);
    // The athlete had id 0, so Save took the next number from SEQUENCES and wrote it back into the
    // object.
    EXPECT_EQ(p->ID(), 1);
    EXPECT_FALSE(p->Modified());
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'PLAYER'"), "1");
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    // nullable 0 is NULL, the active flag and the preferred arm are never NULL
    EXPECT_EQ(Scratch().CliScalar("select PLR_SHIRTNUMBER is null, PLR_ROLE is null, PLR_ACTIVE, PLR_PREFERRED_ARM, "
                                  "PLR_LASTNAME from PLAYER"),
              pg ? "t|t|1|2|O'Neill" : "1|1|1|2|O'Neill");

    // an id that is not yet stored is inserted as it is
    TyufdbPlayer* q = players.AddPlayer();
    // An id set beforehand bypasses the sequence, which stays at 1 as checked below.
    q->SetID(40);
    q->SetLastName("Forty");
    players.Save(q);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER where PLR_ID = 40"), "1");
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'PLAYER'"), "1");

    // A separate list makes sure the values come from the database and not from the object that
    // was just saved.
    TyufdbPlayers again(Db());
    again.Open(1);
    ASSERT_EQ(again.Count(), 1);
    const TyufdbPlayer* r = again.Player(0);
    EXPECT_FALSE(r->Modified());
    EXPECT_EQ(r->LastName(), "O'Neill");
    EXPECT_EQ(r->AthleteName(nrpFirstLast), "Jo O'Neill");
    EXPECT_DOUBLE_EQ(r->DateOfBirth(), day(2001, 2, 3));
    EXPECT_EQ(r->MaxHeartbeat(), 191);
    EXPECT_DOUBLE_EQ(r->MaxSpeed(), 9.25);
    EXPECT_DOUBLE_EQ(r->Recon(), 2.5);
    EXPECT_EQ(r->RegistrationID(), "R-1");
    EXPECT_EQ(r->FRegistrationID(), "R-1");
    EXPECT_EQ(r->SystemID(), "SYS-9");
    EXPECT_EQ(r->LastTeamID(), 0);

    // saving an unchanged athlete writes nothing
    const auto writes = Db()->Connection().WriteStatementCount();
    players.Save(p);
    EXPECT_EQ(Db()->Connection().WriteStatementCount(), writes);

    // the speed alone; 0 is NULL
    p->SetMaxSpeed(0);
    players.SaveMaxSpeed(p);
    EXPECT_EQ(Scratch().CliScalar("select PLR_MAX_SPEED is null from PLAYER where PLR_ID = 1"), pg ? "t" : "1");
}

TEST_P(PlayersTest, ReconOfZeroOrNullLoadsAsFourAndNullMaximaAsZero)
{
    // The rows are inserted directly, because they must hold values that Save might store
    // differently. Row 1 has a recon of 0, row 2 has NULL and row 3 a real value that must
    // survive.
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_RECON, PLR_MAX_HEARTBEAT) values (1, 0, null)");
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_RECON) values (2, null)");
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_RECON) values (3, 1.5)");
    TyufdbPlayers players(Db());
    // Team 0, empty texts and a false flag each switch off their filter, so every athlete is
    // listed.
    players.Find(0, "", "", "", false, "");
    ASSERT_EQ(players.Count(), 3);
    EXPECT_DOUBLE_EQ(players.PlayerByID(1)->Recon(), 4.0);
    EXPECT_DOUBLE_EQ(players.PlayerByID(2)->Recon(), 4.0);
    EXPECT_DOUBLE_EQ(players.PlayerByID(3)->Recon(), 1.5);
    EXPECT_EQ(players.PlayerByID(1)->MaxHeartbeat(), 0) << "a NULL maximum overrides the default";
    // The inserted row names no active flag and loads as inactive, although a newly created
    // athlete starts out active.
    EXPECT_FALSE(players.PlayerByID(1)->Active());
}

TEST_P(PlayersTest, AChangedTeamMovesTheMembershipAsOfToday)
{
    TyufdbPlayers players(Db());
    TyufdbPlayer* p = addAthlete(players, "A", "One", 7);
    // A first save with a team opens a membership that starts today and has no end.
    EXPECT_EQ(memberships(Db(), p->ID()), QStringList{"7|" + today() + "|-"});

    // Team 7 is closed today and team 8 opened today. Both rows start on the same date, so they
    // are listed by team id.
    p->SetLastTeamID(8);
    players.Save(p);
    EXPECT_EQ(memberships(Db(), p->ID()), (QStringList{"7|" + today() + "|" + today(), "8|" + today() + "|-"}));

    const auto writes = Db()->Connection().WriteStatementCount();
    players.Save(p);
    EXPECT_EQ(Db()->Connection().WriteStatementCount(), writes) << "a second save changes no membership";
    EXPECT_EQ(memberships(Db(), p->ID()).size(), 2);

    p->SetLastTeamID(0);
    players.Save(p);
    EXPECT_EQ(memberships(Db(), p->ID()), (QStringList{"7|" + today() + "|" + today(), "8|" + today() + "|" + today()}))
        << "team 0 closes every open membership and opens none";

    // ChangeTeam keeps an open membership of the team itself
    players.ChangeTeam(p->ID(), 9, day(2020, 1, 1));
    players.ChangeTeam(p->ID(), 9, day(2021, 1, 1));
    EXPECT_EQ(memberships(Db(), p->ID()).first(), "9|2020-01-01|-");
}

TEST_P(PlayersTest, FindFollowsTheLatestOpenMembershipAndPrefixes)
{
    TyufdbPlayers players(Db());
    // The two similar last names serve the prefix check further down. Only the ids are kept, since
    // each Find replaces the listed athletes.
    const int a = addAthlete(players, "Ann", "100%_Smith")->ID();
    const int b = addAthlete(players, "Bob", "100x Smith")->ID();
    const int c = addAthlete(players, "Cy", "Old")->ID();
    // a: open in team 1 since 2019 and in team 2 since 2022 -> current team 2
    Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID, TP_START_DATE) values (1, %1, '2019-01-01')").arg(a));
    Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID, TP_START_DATE) values (2, %1, '2022-01-01')").arg(a));
    // b: team 1 open; c: team 1 closed
    Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID, TP_START_DATE) values (1, %1, '2020-01-01')").arg(b));
    Scratch().Exec(QStringLiteral("insert into TEAM_PLR (TEAM_ID, PLR_ID, TP_START_DATE, TP_END_DATE) values "
                                  "(1, %1, '2020-01-01', '2021-01-01')").arg(c));
    // Reads whatever the latest Find listed and sorts it, so the checks do not depend on the order
    // of the results.
    const auto ids = [&]() {
        std::vector<int> out;
        for (int i = 0; i < players.Count(); ++i)
            out.push_back(players.Player(i)->ID());
        std::sort(out.begin(), out.end());
        return out;
    };
    // Athlete a has an open row in team 1 too, but the later start in team 2 decides, and c has
    // left the team. Only b remains.
    players.Find(1, "", "", "", false, "");
    EXPECT_EQ(ids(), std::vector<int>{b});
    players.Find(2, "", "", "", false, "");
    EXPECT_EQ(ids(), std::vector<int>{a});
    EXPECT_EQ(players.Player(0)->LastTeamID(), 2);
    players.Find(0, "", "", "", false, "");
    EXPECT_EQ(ids(), (std::vector<int>{a, b, c}));
    // name prefixes are literal and ignore the case of A-Z
    players.Find(0, "100%_s", "", "", false, "");
    EXPECT_EQ(ids(), std::vector<int>{a});
    players.Find(0, "", "b", "", false, "");
    EXPECT_EQ(ids(), std::vector<int>{b});
    Scratch().Exec(QStringLiteral("update PLAYER set PLR_ACTIVE = 0 where PLR_ID = %1").arg(b));
    // The prefix fits both a and b; the active-only flag is what removes b, switched off just
    // above.
    players.Find(0, "100", "", "", true, "");
    EXPECT_EQ(ids(), std::vector<int>{a});
}

TEST_P(PlayersTest, PictureRoundTripsAndAnEmptyOneDeletesTheRow)
{
    TyufdbPlayers players(Db());
    TyufdbPlayer* p = addAthlete(players, "P", "Ic");
    // Random bytes include zeros and quotes, which would expose any handling of the picture as
    // text. The fixed seed keeps a failure repeatable.
    QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 rnd(7);
    for (char& c : bytes)
        c = char(rnd());
    p->GetPicture().write(bytes);
    p->SetMutationDate(day(2024, 5, 6));
    EXPECT_TRUE(players.SavePicture(p));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_IMAGE"), "1");

    TyufdbPlayer reader;
    reader.SetID(p->ID());
    // Existing content has to be replaced, not appended to.
    reader.GetPicture().write("old content that is replaced");
    EXPECT_TRUE(players.GetPicture(&reader));
    // readAll starts at the current position, so this also shows that loading leaves the picture
    // rewound to its beginning.
    EXPECT_EQ(reader.GetPicture().readAll(), bytes);

    // a second save updates the one row
    p->GetPicture().buffer().truncate(10);
    EXPECT_TRUE(players.SavePicture(p));
    // The reader still holds the full 2 MiB from before. Loading 10 bytes must shorten it, or the
    // old tail would remain.
    EXPECT_TRUE(players.GetPicture(&reader));
    EXPECT_EQ(reader.GetPicture().data(), bytes.left(10));

    // Saving an empty picture counts as success even though it removes the row; loading then
    // reports false because nothing is stored.
    p->GetPicture().buffer().clear();
    EXPECT_TRUE(players.SavePicture(p));
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_IMAGE"), "0");
    EXPECT_FALSE(players.GetPicture(&reader));
    TyufdbPlayer none;
    EXPECT_FALSE(players.SavePicture(&none)) << "an athlete without id";
    EXPECT_FALSE(players.GetPicture(nullptr));
}

TEST_P(PlayersTest, ExternalIdsPreparationsAndLookUps)
{
    TyufdbPlayers players(Db());
    const int a = addAthlete(players, "A", "Ext")->ID();
    TyufdbPlayer* b = addAthlete(players, "B", "Def");
    b->SetDefaultTransponderID(12);
    players.Save(b);
    const int bID = b->ID();  // the loaders below free the listed athletes
    Scratch().Exec(QStringLiteral("insert into PLAYER_EXTERNAL_IDS (PLR_ID, DSC_ID, PLR_EXTERNAL_ID) values (%1, 5, 'X-1')")
                       .arg(a));
    Scratch().Exec(QStringLiteral("insert into PLAYER_GAMESPEED (PLR_ID, PGS_TYPE, PGS_ID) values (%1, 1, 1)").arg(a));

    // Counting statements proves that an unknown source or an empty id returns before reaching the
    // database; an empty result alone would not show that.
    const auto statements = Db()->Connection().StatementCount();
    players.FindByExternalID(dscUnknown, "X-1");
    players.FindByExternalID(TyufDataSource(5), "");
    EXPECT_EQ(players.Count(), 0);
    EXPECT_EQ(Db()->Connection().StatementCount(), statements) << "no query without a source and an id";
    // Unlike the name prefixes, the external id is compared with its case: "x-1" does not find
    // "X-1".
    players.FindByExternalID(TyufDataSource(5), "x-1");
    EXPECT_EQ(players.Count(), 0) << "the external id matches exactly";
    players.FindByExternalID(TyufDataSource(5), "X-1");
    ASSERT_EQ(players.Count(), 1);
    EXPECT_EQ(players.Player(0)->ExternalID(), "X-1");
    EXPECT_EQ(players.Player(0)->Datasource(), TyufDataSource(5));

    // a preparation lists an athlete once per prepared transponder, with the team given there
    for (int tp : {1, 2})
        Scratch().Exec(QStringLiteral("insert into PREPARE_TRANSPONDER (PRC_ID, ATP_ID, TP_ID, PLR_ID, TEAM_ID) values (3, %1, %1, %2, 44)")
                           .arg(tp)
                           .arg(a));
    players.LoadPrepareRec(3);
    ASSERT_EQ(players.Count(), 2);
    // The athlete has no membership at all; team 44 comes from the preparation row.
    EXPECT_EQ(players.Player(1)->LastTeamID(), 44);

    players.Clear();
    EXPECT_EQ(players.Locate(0), nullptr);
    EXPECT_EQ(players.Locate(999), nullptr);
    EXPECT_EQ(players.Count(), 0);
    // A look-up that misses the list loads the athlete from the database and adds it. The two
    // failed look-ups above added nothing.
    TyufdbPlayer* located = players.Locate(bID);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(players.Locate(bID), located) << "listed: no second copy";
    EXPECT_EQ(players.LocateDefault(12), located);
    // Transponder 0 means none, so it must not match athletes without a default transponder.
    EXPECT_EQ(players.LocateDefault(0), nullptr);

    // deleting takes the game-speed references along, nothing else
    players.Delete(a);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_GAMESPEED"), "0");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER_EXTERNAL_IDS"), "1");
    // Deleting through the object removes both the stored row and the list entry.
    players.Delete(located);
    EXPECT_EQ(players.Count(), 0);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from PLAYER"), "0");
}

YUF_DATABASE_BACKENDS(PlayersTest);
