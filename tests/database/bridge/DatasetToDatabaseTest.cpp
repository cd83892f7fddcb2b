// Athletes copied onto transponders and their group members, and one calculation stored as an
// analysis result (rows per result table, on every backend, from a calculation the test shapes).
#include "database/support/ScratchDatabase.h"

#include "FakeCalculation.h"
#include "database/athlete/Players.h"
#include "database/bridge/DatasetToDatabase.h"
#include "model/dataset/DatasetTestSupport.h"
#include "shared/thread/CrashReport.h"

// GoogleTest finds this overload through argument-dependent lookup, so it has to sit in the global
// namespace where QString lives. With it a failed comparison shows quoted text instead of a list
// of QChar elements.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace yuf;
using namespace yuf::test;

// ---------------------------------------------------------------- athletes onto transponders

namespace {

// Members are initialised in the order they are declared, so ds has to stay above the pointers
// built from it. The values are chosen so that the origin of each copied figure can be told from
// the result.
struct AthleteFixture {
    TyufDataset ds{nullptr};
    TyufdbPlayer player;
    TyufTransponderData* t = addTransponder(ds, 4, 401);
    TyufTransponderData* other = addTransponder(ds, 5, 501);
    TyufGroup* home = ds.addGroup(nullptr, gtGroup);
    // Two groups hold transponder 4 and one holds transponder 5, so a single copy shows an empty
    // role being filled, a set role being kept and a foreign member being left alone.
    TyufGroup* forwards = ds.addGroup(nullptr, gtGroup);
    TyufGroup* others = ds.addGroup(nullptr, gtGroup);

    AthleteFixture()
    {
        player.SetFirstName("Ann");
        player.SetLastName("Lee");
        player.SetShirtNumber(10);
        player.SetMaxAcceleration(4.5);
        // Differs from the 5.0 that the transponder gets below, so the test can tell which of the
        // two survives the copy.
        player.SetMaxDeceleration(6.5);
        player.SetMaxHeartbeat(195);
        player.SetCategory("U19");
        player.SetLastWeight(61.5);
        player.SetMaxSpeed(8.25);
        player.SetRecon(3.5);
        player.SetDefaultColor(0x00FF00);
        player.SetLastHeight(1.72);
        player.SetPreferredArm(1);
        player.SetRole(3);
        // No role is set on this member; it reads back as 0, which is the state a copied role may
        // fill.
        home->NewMember(4);
        forwards->NewMember(4)->SetRole(2);
        others->NewMember(5);
        t->SetAthleteMaxDeceleration(5.0);
        // The player has no system id at this point, so this text can only disappear if an empty
        // one is copied over it.
        t->SetSystemID("tag-sys");
    }
};

} // namespace

TEST(PlayerToTransponder, CopiesTheAthleteAndGivesItsRoleWhereThereIsNone)
{
    AthleteFixture f;
    // The transponder starts without a role here, which is what lets the player's role 3 reach
    // both it and the home member.
    PlayerToTransponder(f.player, *f.t, nrpFirstLast);
    EXPECT_EQ(f.t->ShirtNumber(), 10);
    EXPECT_EQ(f.t->GetAthleteName(), "Ann Lee");
    EXPECT_DOUBLE_EQ(f.t->GetAthleteMaxAcceleration(), 4.5);
    EXPECT_DOUBLE_EQ(f.t->GetAthleteMaxDeceleration(), 5.0) << "the transponder keeps its own";
    EXPECT_EQ(f.t->GetAthleteMaxHeartbeat(), 195);
    EXPECT_EQ(f.t->AthleteCategory(), "U19");
    EXPECT_DOUBLE_EQ(f.t->GetAthleteWeight(), 61.5);
    EXPECT_DOUBLE_EQ(f.t->GetAthleteMaxSpeed(), 8.25);
    EXPECT_DOUBLE_EQ(f.t->GetAthleteRecon(), 3.5);
    EXPECT_EQ(f.t->GetAthleteColor(), 0x00FF00);
    EXPECT_DOUBLE_EQ(f.t->AthleteHeight(), 1.72);
    EXPECT_EQ(f.t->AthletePreferredArm(), 1);
    EXPECT_EQ(f.t->SystemID(), "tag-sys") << "an athlete without a system id leaves the transponder's";
    EXPECT_EQ(f.t->PlayerRole(), 3);
    EXPECT_EQ(f.home->GetMemberByTransponderID(4)->Role(), 3);
    EXPECT_EQ(f.forwards->GetMemberByTransponderID(4)->Role(), 2) << "a member's own role stays";
    EXPECT_EQ(f.others->GetMemberByTransponderID(5)->Role(), 0) << "another transponder's member";

    // Once the athlete has a system id of its own, a second copy onto the same transponder
    // replaces the old text.
    f.player.SetSystemID("ath-9");
    PlayerToTransponder(f.player, *f.t, nrpFirstLast);
    EXPECT_EQ(f.t->SystemID(), "ath-9");
}

TEST(PlayerToTransponder, ATransponderWithARoleKeepsItAndSoDoItsMembers)
{
    AthleteFixture f;
    // Set before the copy, because an existing role decides that neither the transponder nor its
    // members take the athlete's role 3.
    f.t->SetPlayerRole(1);
    PlayerToTransponder(f.player, *f.t, nrpFirstLast);
    EXPECT_EQ(f.t->PlayerRole(), 1);
    // The member stays at 0: it receives neither the player's 3 nor the transponder's own 1.
    EXPECT_EQ(f.home->GetMemberByTransponderID(4)->Role(), 0);
    EXPECT_EQ(f.forwards->GetMemberByTransponderID(4)->Role(), 2);
}

// ---------------------------------------------------------------- one analysis

namespace {

// Runs per database backend and gathers crash reports, so a test can check both the answer of
// AddAnalyzed and what was reported on the way.
class AddAnalyzedTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The handler captures this fixture, so it may not stay installed after the fixture is
        // gone; TearDown takes it out again.
        setCrashReportHandler([this](const QString& r) { reports_ << r; });
    }
    void TearDown() override
    {
        // Removed before the base class tears the database down, so nothing reported from then on
        // is added to reports_.
        setCrashReportHandler({});
        DatabaseTest::TearDown();
    }
    // Answers the count as text, which is why callers compare with "1" and not 1. A table name
    // cannot be a bound parameter, so it is pasted into the statement and should come from a
    // literal in the test.
    QString Count(const char* aTable)
    {
        return Scratch().CliScalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(aTable)));
    }

    QStringList reports_;
};

// Start time and direction are the parameters; the rest is fixed, so two sprints differ in the
// result table just by their number and direction.
RSprintBin sprint(std::int32_t aStart, double aDirectionRad)
{
    RSprintBin s;
    s.StartTimeInMS = aStart;
    s.EndTimeInMS = aStart + 3000;
    // Given in millimetres and expected in metres: 21500 is stored as 21.5 and the 30250 below as
    // 30.25.
    s.SprintDistanceInMM = 21500;
    s.HIDDistanceInMM = 30250;
    s.MaxSpeedMS = 8.5;
    s.SprintCategory = 2;
    // The position columns hold whole metres: 10.5 becomes 10, -3.5 becomes -4 and 31.4 becomes
    // 31. Rounding halves away from zero would give 11 for the first.
    s.StartPosXinM = 10.5;  // halves to even
    s.StartPosYinM = -3.5;
    s.EndPosXinM = 31.4;
    s.DirectionRAD = aDirectionRad;
    s.RepeatedSprintNr = 1;
    return s;
}

// Used for accelerations and decelerations alike; the list an action is put in decides its kind.
RyufAcceleration action(std::int32_t aStart)
{
    RyufAcceleration a;
    a.StartTimeInMS = aStart;
    a.EndTimeInMS = aStart + 1500;
    a.DistanceInMM = 6250;
    a.MaxAcceleration = 3.5;
    a.MaxSpeed = 6;
    a.Category = 1;
    return a;
}

// A calculation of transponder 4 in group 1 with every figure.
void fill(FakeCalculation& c)
{
    // The six ids differ from their default of 0 and come back in this order at the start of the
    // TP_ANALYZED row.
    c.dts = 900;
    c.anl = 1;
    c.tp = 4;
    c.exr = 1;
    c.prt = 2;
    c.grp = 1;
    // The type set is separate from the figures below. Removing calcSprintAct while c.sprints
    // stays filled is enough to get no sprint rows, so a new figure may need its type here too.
    for (TyufCalculationType t : {calcSpeedInfo, calcAccelInfo, calcHeartInfo, calcETLInfo, calcSprintAct, calcAccelAct,
                                  calcCovertArea, calcEnergy, calcHeatmap, calcIceHockeyActions, calcImpact,
                                  calcIceHockeyShifts, calcMechanicalPower, calcHMLDistance, calcAngularVelocity})
        c.types.include(t);
    c.speedAbs.emplace();
    // Chosen unlike the relative distance 7654321, so the stored distance shows which speed set
    // was used.
    c.speedAbs->distance = 5000000;
    // Fields are time, distance, count and weight. 60000 ms is one minute, times weight 1.0 gives
    // index value 1, read back as 100 hundredths.
    c.speedAbs->bins = {{60000, 100000, 3, 1.0}};
    c.speedAbs->index = 0;  // a set without index: shares 0
    c.speedRel.emplace();
    c.speedRel->distance = 7654321;
    c.speedRel->time = 3600000;
    c.speedRel->index = 10;
    // The first zone is 2 minutes x 2.5 = 5, half of index 10, so its share is 50. The second is
    // 0.5 minutes x 0.6 = 0.3, a share of 3.
    c.speedRel->bins = {{120000, 400000, 4, 2.5}, {30000, 90000, 2, 0.6}};  // index values 5 and 0.3
    c.speedRel->fatigue = {{60000, 300000, 1.5}, {60000, 280000, 1.25}};
    c.heart.emplace();
    c.heart->index = 4;
    c.heart->max = 187;
    c.heart->bins = {{60000, 0, 1, 2.0}};
    c.accel.emplace();
    // A 1000 ms zone of weight 1 is worth 1/60 = 0.0167, read back as 2 hundredths; divided by
    // index 2 that is 0.83 percent, expected as 1. Deceleration has index 1, so 3000 ms gives 0.05
    // and a share of 5.
    c.accel->accelIndex = 2;
    c.accel->decelIndex = 1;
    c.accel->accelBins = {{1000, 0, 5, 1.0}};
    c.accel->decelBins = {{2000, 0, 6, 1.0}, {3000, 0, 7, 1.0}};
    c.accel->split = true;
    c.sprints.emplace();
    c.sprints->sprints = {sprint(10000, cPi / 4), sprint(50000, -cPi / 2)};
    c.sprints->hid = 60500;
    c.actions.emplace();
    // Three accelerations against one deceleration, so mixing up the two tables would show in the
    // row counts.
    c.actions->accels = {action(1000), action(5000), action(9000)};
    c.actions->decels = {action(2000)};
    c.energy.emplace();
    c.energy->energy = 123456.6;
    // Power zones bring their own value and share, 1.5 and 40, which are expected unchanged apart
    // from the hundredths; neither is derived from the time.
    c.energy->bins = {{1.5, 40, 30000, 81250, 4}, {0.5, 60, 45000, 120000, 3}};
    c.repeated.emplace();
    c.repeated->bouts = {{1, 10000, 55000, 45000, 2, 8.0, 3000, 40000}};
    c.heatmap.emplace();
    // Content is needed because GetHasPicture answers from the image being non-empty.
    c.heatmap->image = QByteArray("\x89PNG\r\n", 6);
    c.heatmap->meta = "64x40";
    // The values keep their defaults, and a game speed row is still expected for each of the three
    // sets.
    c.mip.emplace();
    c.iha.emplace();
    c.iha->actions = {{100, 900, 800, 5.5, 6, 3, 2, 2}, {2000, 2600, 600, 4.5, 5.5, 2.5, 1, 1}};
    c.ihs.emplace();
    c.ihs->shifts = {{1, ihdIn, 0, 40000, 45000, 40000}};
    c.impacts.emplace();
    c.impacts->impacts = {{500, 600, 2, 8, 1, 3, 2}};
    c.values.emplace();
    // Metres here, millimetres in the table: 1234.5 is stored as 1234500.
    c.values->hml = 1234.5;
    c.values->area = 812;
}

} // namespace

TEST_P(AddAnalyzedTest, EveryFigureGoesToItsTable)
{
    TyufDataset ds(nullptr);
    TyufTransponderData* t = addTransponder(ds, 4, 401);
    ds.addGroup(nullptr, gtGroup)->NewMember(4)->SetRole(3);
    FakeCalculation c;
    fill(c);
    c.transponder = t;
    // The zone class comes back as BKC_ID: 2 for the relative heart zones and 3 for acceleration
    // with both. For speed it also picks the set behind the total distance, while the bins of both
    // sets are written.
    c.speedZone = zoneRelative;
    c.heartZone = zoneRelative;
    c.accelZone = zoneBoth;
    // An assertion, because the queries below mean nothing when the write stopped early; the
    // collected reports are printed on failure.
    ASSERT_EQ(TyufDatasetToDatabase::AddAnalyzed(Db(), c), 0) << reports_.join('\n').toStdString();
    EXPECT_TRUE(reports_.isEmpty());

    // The id of the result row is read back instead of assumed, and the loop at the end compares
    // the child rows with it.
    const QString ta = Scratch().CliScalar("select TA_ID from TP_ANALYZED");
    EXPECT_EQ(Scratch().Cli("select DTS_ID, ANL_ID, TP_ID, EXR_ID, PRT_ID, GRP_ID, PLR_ROLE, TA_DISTANCE_MM, "
                            "TA_TOTALTIME_MS, TA_SPRINT_COUNT, TA_REPEATED_SPRINT_COUNT, TA_ENERGY_J, TA_HML_DIST_IN_MM, "
                            "TA_COVERT_AREA from TP_ANALYZED"),
              QStringList{"900|1|4|1|2|1|3|7654321|3600000|2|1|123457|1234500|812"})
        << "the relative speed figure, the role of the member, energy rounded";
    // index values in hundredths: value = zone minutes x weight, share = value / set index in percent
    EXPECT_EQ(Scratch().Cli("select BK_ID, BKC_ID, BZ_ID, TAB_DISTANCE_MM, TAB_TIME_MS, TAB_COUNT, "
                            "cast(round(TAB_INDEX_VALUE * 100) as integer), cast(TAB_INDEX_PERC as integer) "
                            "from TP_ANAL_BINS order by BK_ID, BKC_ID, BZ_ID"),
              (QStringList{"1|1|0|100000|60000|3|100|0", "1|2|0|400000|120000|4|500|50", "1|2|1|90000|30000|2|30|3",
                           "2|2|0|0|60000|1|200|50", "3|3|0|0|1000|5|2|1", "4|3|0|0|2000|6|3|3",
                           "4|3|1|0|3000|7|5|5", "5|1|0|81250|30000|4|150|40", "5|1|1|120000|45000|3|50|60"}))
        << "both speed sets; heart, acceleration, deceleration and power zones";
    // The zone is the position in the fatigue list, 0 and 1, not the time, which is 60000 in both
    // records.
    EXPECT_EQ(Scratch().Cli("select TAF_TIME_ZONE, TAF_DISTANCE_MM from TP_ANAL_FATIGUE order by TAF_TIME_ZONE"),
              (QStringList{"0|300000", "1|280000"}));
    // The direction is stored in whole degrees: pi/4 gives 45 and -pi/2 gives -90. The expected
    // text comes from DirectionText itself, so this checks that it is stored and not how it is
    // worded.
    EXPECT_EQ(Scratch().Cli("select TAS_NR, TAS_DISTANCE_IN_M, TAS_HID_IN_M, TAS_START_POS_X_IN_M, TAS_START_POS_Y_IN_M, "
                            "TAS_END_POS_X_IN_M, TAS_DIRECTION_DEG, TAS_DIRECTION_TXT from TP_ANAL_SPRINTS order by TAS_NR"),
              (QStringList{"0|21.5|30.25|10|-4|31|45|" + QString::fromLatin1(sprint(0, cPi / 4).DirectionText().data(), 
                               qsizetype(sprint(0, cPi / 4).DirectionText().size())),
                           "1|21.5|30.25|10|-4|31|-90|" + QString::fromLatin1(sprint(0, -cPi / 2).DirectionText().data(),
                               qsizetype(sprint(0, -cPi / 2).DirectionText().size()))}));
    EXPECT_EQ(Count("TP_ANAL_REPEAT_SPRINTS"), "1");
    EXPECT_EQ(Scratch().Cli("select TGS_TYPE from TP_ANAL_GAMESPEED order by TGS_TYPE"), (QStringList{"1", "2", "4"}));
    EXPECT_EQ(Scratch().Cli("select TAH_META_DATA from TP_ANAL_HEATMAP"), QStringList{"64x40"});
    EXPECT_EQ(Scratch().Cli("select TAA_NR, TAA_DISTANCE_IN_M from TP_ANAL_ACCEL order by TAA_NR"),
              (QStringList{"0|6.25", "1|6.25", "2|6.25"}));
    EXPECT_EQ(Count("TP_ANAL_DECEL"), "1");
    EXPECT_EQ(Scratch().Cli("select TAI_NR from TP_ANAL_IHA order by TAI_NR"), (QStringList{"1", "2"}))
        << "ice-hockey actions numbered from 1";
    EXPECT_EQ(Count("TP_ANAL_IHS"), "1");
    EXPECT_EQ(Count("TP_ANAL_IMPACT"), "1");
    // One distinct id whose maximum equals ta proves that every row of the table belongs to this
    // result.
    for (const char* table : {"TP_ANAL_BINS", "TP_ANAL_SPRINTS", "TP_ANAL_ACCEL", "TP_ANAL_IHA", "TP_ANAL_IMPACT"})
        EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select count(distinct TA_ID) || '/' || max(TA_ID) from %1").arg(QLatin1String(table))),
                  "1/" + ta)
            << table;
}

TEST_P(AddAnalyzedTest, WithoutASprintFigureNoSprintRowsAndTheRestGoesOn)
{
    FakeCalculation c;
    fill(c);
    // The sprint figure stays filled, so the missing rows and the count of 0 come from the type
    // alone.
    c.types.exclude(calcSprintAct);
    // Repeated sprints are taken out through their own figure, since fill includes no separate
    // type for them.
    c.repeated.reset();
    ASSERT_EQ(TyufDatasetToDatabase::AddAnalyzed(Db(), c), 0);
    EXPECT_EQ(Scratch().Cli("select TA_SPRINT_COUNT, PLR_ROLE, TA_DISTANCE_MM from TP_ANALYZED"),
              QStringList{"0|0|5000000"})
        << "no transponder: role 0; the absolute speed figure";
    EXPECT_EQ(Count("TP_ANAL_SPRINTS"), "0");
    EXPECT_EQ(Count("TP_ANAL_REPEAT_SPRINTS"), "0");
    EXPECT_EQ(Count("TP_ANAL_ACCEL"), "3");
    EXPECT_EQ(Count("TP_ANAL_IMPACT"), "1");
}

TEST_P(AddAnalyzedTest, AFailedResultRowAnswersItsStepAndWritesNoChildRows)
{
    // Both branches refuse the same insert, a result row of transponder 4, which is the one that
    // fill sets up. PostgreSQL needs a separate function for its trigger.
    if (GetParam() == Backend::SQLite) {
        Scratch().Exec("CREATE TRIGGER yt_noresult BEFORE INSERT ON TP_ANALYZED WHEN NEW.TP_ID = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
        // The function has to return NEW for other transponders, because a null from a BEFORE row
        // trigger would silently skip the insert.
        Scratch().Exec("CREATE OR REPLACE FUNCTION yt_noresult() RETURNS trigger AS $$ BEGIN IF NEW.tp_id = 4 THEN "
                       "RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        Scratch().Exec("CREATE TRIGGER yt_noresult BEFORE INSERT ON TP_ANALYZED FOR EACH ROW EXECUTE FUNCTION yt_noresult()");
    }
    FakeCalculation c;
    fill(c);
    EXPECT_EQ(TyufDatasetToDatabase::AddAnalyzed(Db(), c), 3);
    // Asserted first, since the next line reads element 0.
    ASSERT_EQ(reports_.size(), 1);
    EXPECT_TRUE(reports_[0].contains("step 3"));
    for (const char* table : {"TP_ANALYZED", "TP_ANAL_BINS", "TP_ANAL_FATIGUE", "TP_ANAL_SPRINTS", "TP_ANAL_ACCEL",
                              "TP_ANAL_GAMESPEED", "TP_ANAL_HEATMAP"})
        EXPECT_EQ(Count(table), "0") << table;

    // the analysis date of a definition on a dataset
    TyufDatasetToDatabase::InitAnalyzing(Db(), 900, 1);
    EXPECT_EQ(Count("ANALYZES"), "1");
}

// Parameterised tests run only when instantiated; this supplies the backend that GetParam answers.
YUF_DATABASE_BACKENDS(AddAnalyzedTest);
