// Agility definitions, runs, best times and histories on every backend.
#include "database/support/ScratchDatabase.h"

#include "database/agility/Agility.h"
#include "shared/db/DatabaseError.h"

using namespace yuf;
using namespace yuf::test;

namespace {

// Stores definitions through the class under test but runs by plain SQL, so a test can place runs
// in earlier or later sessions with ids of its choosing.
class AgilityTest : public DatabaseTest {
protected:
    TyufDatabaseConnection* Conn() { return &Db()->Connection(); }

    // A stored definition with n lines numbered 1..n.
    std::int32_t StoreDefinition(const QString& aDescription, int aLines, bool aActive = true)
    {
        // Save gives the definition the id returned here. With aLines = 3 it gets L1 to L3
        // starting at x = 1000, 2000 and 3000 mm; with 0 it is stored without lines.
        TyufdbAgilityDef def(Conn());
        def.SetDescription(aDescription);
        def.Active = aActive;
        def.MaxDurationInMS = 90000;
        for (int i = 1; i <= aLines; ++i) {
            TyufdbAgilityLine* l = def.AddLine();
            l->LineID = i;
            l->LineName = QStringLiteral("L%1").arg(i);
            l->StartXinMM = i * 1000;
        }
        def.Save();
        return def.AgilityID();
    }
    // A stored run of a transponder worn by an athlete in a dataset.
    void StoreRun(int aTgID, int aDtsID, int aTpID, int aPlrID, int aAglID, int aDurationMS)
    {
        // The run row has no athlete: who ran follows only from the transponder's row for that
        // dataset, which Wear adds. That is how one athlete can have runs under several
        // transponders.
        Scratch().Exec(QStringLiteral("insert into TP_AGILITY (TG_ID, DTS_ID, TP_ID, EXR_ID, PRT_ID, GRP_ID, AGL_ID, "
                                      "TG_DURATION_MS, TG_NUMBER) values (%1, %2, %3, 1, 0, 0, %4, %5, 1)")
                           .arg(aTgID)
                           .arg(aDtsID)
                           .arg(aTpID)
                           .arg(aAglID)
                           .arg(aDurationMS));
        Wear(aDtsID, aTpID, aPlrID);
    }
    void Wear(int aDtsID, int aTpID, int aPlrID)
    {
        // Several runs of one transponder in one dataset share a single row. A later call finds it
        // and leaves it, so the athlete given first stays.
        if (Scratch().Scalar("select count(*) from TRANSPONDERS where DTS_ID = ? and TP_ID = ?", {aDtsID, aTpID}).toInt() == 0)
            Scratch().Exec(QStringLiteral("insert into TRANSPONDERS (DTS_ID, TP_ID, PLR_ID) values (%1, %2, %3)")
                               .arg(aDtsID)
                               .arg(aTpID)
                               .arg(aPlrID));
    }
};

} // namespace

TEST_P(AgilityTest, ADefinitionSavesItsLinesAndDropsStoredOnesBeyondThem)
{
    const std::int32_t id = StoreDefinition("Slalom", 7);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from AGILITY_LINES where AGL_ID = " + QString::number(id)), "7");

    TyufdbAgilityDef def(Conn());
    def.Retreive(id);
    ASSERT_EQ(def.LineCount(), 7);
    EXPECT_EQ(def.MaxDurationInMS, 90000);
    while (def.LineCount() > 5)
        def.Lines().pop_back();
    def.Line(0)->LineName = "Start";
    def.Save();
    EXPECT_EQ(def.AgilityID(), id);
    EXPECT_EQ(Scratch().Cli("select AGLL_ID, AGLL_LINENAME, AGLL_START_X_MM, AGLL_END_Y_MM from AGILITY_LINES order by AGLL_ID"),
              (QStringList{"1|Start|1000|0", "2|L2|2000|0", "3|L3|3000|0", "4|L4|4000|0", "5|L5|5000|0"}))
        << "lines 6 and 7 deleted, coordinates never NULL";
    // The first line's start was never set and is stored as 0, while an unset minimum duration
    // becomes NULL, which coalesce turns into the -1 expected here.
    EXPECT_EQ(Scratch().Cli("select AGL_DESCRIPTION, AGL_ACTIVE, AGL_FIRST_LINE_START_X_MM, "
                            "coalesce(AGL_MIN_DURATION_MS, -1), AGL_CAN_RUN_MULTIPLE from AGILITY_TEST"),
              QStringList{"Slalom|1|0|-1|0"});

    // no maximum duration stored: 240000 ms
    for (const char* stored : {"0", "NULL"}) {
        Scratch().Exec(QStringLiteral("update AGILITY_TEST set AGL_MAX_DURATION_MS = %1").arg(QLatin1String(stored)));
        TyufdbAgilityDef again(Conn());
        again.Retreive(id);
        EXPECT_EQ(again.MaxDurationInMS, 240000) << stored;
    }
}

TEST_P(AgilityTest, ListsLoadOpenAndSyncByDescription)
{
    const std::int32_t slalom = StoreDefinition("Slalom", 3);
    StoreDefinition("slalom B", 1, false);
    // The underscore is a wildcard in SQL LIKE, and so is the percent sign searched for later;
    // this name shows whether the prefix is taken literally.
    const std::int32_t sprint = StoreDefinition("Sprint_30", 0);
    Scratch().Exec(QStringLiteral("insert into EXERCISE_NAMES (EXN_ID, EXN_NAME, AGL_ID, EXN_ACTIVE) values "
                                  "(1, 'Speed', %1, 1)").arg(sprint));

    TyufdbAgilityDefinitions list(Conn());
    // Without the active-only flag the inactive "slalom B" counts too. Each retrieval replaces the
    // list, as the counts 2, 1, 0 and 1 below show.
    list.Retreive(cAgilityWithLines, QStringLiteral("SLA"));
    ASSERT_EQ(list.Count(), 2) << "a prefix without regard to case";
    EXPECT_EQ(list.GetAgilityDef(0)->LineCount(), 3);
    list.Retreive(cAgilityActiveOnly, QStringLiteral("Sprint_"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetAgilityDef(0)->LineCount(), 0);
    list.Retreive(cAgilityActiveOnly, QStringLiteral("Sprint%"));
    EXPECT_EQ(list.Count(), 0) << "the prefix is literal";
    list.RetreiveByExrName("Speed");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetAgilityDef(0)->AgilityID(), sprint);

    // The list holds only the sprint definition here, so Open reads the slalom from the database
    // and adds it. Opening it again returns the object already held, and an id without a row gives
    // null.
    EXPECT_EQ(list.Open(slalom)->LineCount(), 3) << "read with its lines";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Open(slalom), list.GetDefinitionByID(slalom));
    EXPECT_EQ(list.Open(999), nullptr);
    EXPECT_EQ(list.GetAgilityDef(list.Count()), nullptr);
    EXPECT_EQ(list.GetDefinitionIDByDescription("SLALOM"), slalom);
    EXPECT_EQ(list.MaxNumberOfLines(), 3);

    // a session's definitions take over the stored ones; one not stored is stored as a copy
    TyufdbAgilityDefinitions session(nullptr);
    TyufdbAgilityDef* known = session.AddDefinition();
    known->SetDescription("SLALOM");
    known->SetAgilityID(77);
    TyufdbAgilityDef* fresh = session.AddDefinition();
    fresh->SetDescription("Zigzag");
    fresh->SetAgilityID(slalom);  // an id another definition has in this database
    fresh->AddLine()->LineID = 1;
    // Matching goes by description without regard to case, not by id. SLALOM therefore swaps its
    // id 77 for the stored one and takes over the three stored lines. Going by id would let Zigzag
    // overwrite the slalom.
    list.SyncWithDatabase(session);
    EXPECT_EQ(known->AgilityID(), slalom);
    EXPECT_EQ(known->LineCount(), 3);
    EXPECT_EQ(fresh->AgilityID(), slalom) << "the session's definition itself stays";
    const TyufdbAgilityDef* stored = list.GetDefinitionByDescription("Zigzag");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->AgilityID(), slalom);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from AGILITY_LINES where AGL_ID = " + QString::number(stored->AgilityID())), "1");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from AGILITY_LINES where AGL_ID = " + QString::number(slalom)), "3");
}

TEST_P(AgilityTest, ADefinitionWithStoredRunsIsNotDeleted)
{
    const std::int32_t used = StoreDefinition("Used", 2);
    const std::int32_t unused = StoreDefinition("Unused", 2);
    StoreRun(1, 100, 3, 7, used, 9000);
    Scratch().Exec(QStringLiteral("insert into PREPARE_AGILITY (PRC_ID, AGL_ID) values (1, %1), (1, %2)").arg(used).arg(unused));
    TyufdbAgilityDefinitions list(Conn());
    list.Retreive(cAgilityWithLines, QString());
    // EXPECT_THROW would not check the message, and the exact text counts here, so the exception
    // is caught by hand; ADD_FAILURE reports a delete that went through.
    try {
        list.DeleteDefinitionByID(used);
        ADD_FAILURE() << "deleted";
    } catch (const EyufDatabaseError& e) {
        EXPECT_EQ(e.message(), "Can't remove the agility definition. It is already used in some analyzes. You have to "
                               "uncheck the \"Active\" checkbox");
    }
    EXPECT_EQ(list.Count(), 2);
    list.DeleteDefinitionByID(unused);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Scratch().Cli("select AGL_ID from AGILITY_TEST"), QStringList{QString::number(used)});
    // Two of the four stored lines are left: deleting a definition takes its lines and its
    // PREPARE_AGILITY row along, and leaves those of the other.
    EXPECT_EQ(Scratch().CliScalar("select count(*) from AGILITY_LINES"), "2");
    EXPECT_EQ(Scratch().Cli("select AGL_ID from PREPARE_AGILITY"), QStringList{QString::number(used)});
}

TEST_P(AgilityTest, RunsAreStoredWithTheirCrossingsOnlyForAnExercise)
{
    const std::int32_t id = StoreDefinition("Slalom", 2);
    TyufdbAgilityDefinitions list(Conn());
    TyufdbAgilityDef* def = list.Open(id);
    ASSERT_NE(def, nullptr);
    TyufdbAgilityTests* tests = def->NewExercisePart(500, 2, 1, 4, false, false);
    EXPECT_EQ(def->LastAgiltyTestIndex, 0);
    EXPECT_EQ(tests->AglID(), id);

    TyufdbAgilityRun run(def, nullptr);
    // A negative id stands for a run not stored yet. Save keeps it as long as ExrID is 0 and draws
    // a positive key once the run belongs to an exercise.
    run.SetTgID(-5);
    run.DtsID = 500;
    run.SetEntryInMS(1000);
    run.SetExitInMS(8500);
    run.SetDistanceM(30.5);
    run.MaxDecel = -4.25;
    run.AddCrossing(def->LineByID(2), 1000, 4000)->MaxSpeed = 6.5;
    run.AddCrossing(nullptr, 4000, 8500);
    run.Save();
    EXPECT_EQ(run.TgID(), -5) << "exercise 0: nothing stored";
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_AGILITY"), "0");

    run.ExrID = 2;
    run.PrtID = 1;
    run.GrpID = 4;
    run.Number = 1;
    run.Save();
    EXPECT_GT(run.TgID(), 0);
    const QString tg = QString::number(run.TgID());
    EXPECT_EQ(Scratch().Cli("select DTS_ID, EXR_ID, PRT_ID, GRP_ID, AGL_ID, TG_ENTRY_TIME_MS, TG_DURATION_MS, "
                            "TG_DISTANCE_M, TG_MAX_DECEL from TP_AGILITY where TG_ID = " + tg),
              QStringList{QStringLiteral("500|2|1|4|%1|1000|7500|30.5|-4.25").arg(id)});
    EXPECT_EQ(Scratch().Cli("select AGLL_ID, TGS_ENTRY_TIME_MS, TGS_CROSSING_TIME_MS, TGS_DURATION_MS, TGS_MAX_SPEED "
                            "from TP_AGIL_SPLIT where TG_ID = " + tg + " order by AGLL_ID"),
              (QStringList{"0|4000|8500|4500|", "2|1000|4000|3000|6.5"}))
        << "a crossing without line under line 0";

    // a new exercise part may remove the stored runs of the definition there
    def->NewExercisePart(500, 2, 1, 4, true, false);
    // Dataset, exercise, part and group are those of the saved run, and the fifth argument asks
    // for the removal. The crossings have to go with their run.
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_AGILITY"), "0");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_AGIL_SPLIT"), "0");
}

TEST_P(AgilityTest, BestTimesOfEarlierSessionsByTheTransponderWornNow)
{
    const std::int32_t id = StoreDefinition("Slalom", 2);
    const std::int32_t other = StoreDefinition("Other", 2);
    StoreRun(1, 100, 3, 7, id, 9000);   // athlete 7 wore 3 then
    StoreRun(2, 101, 12, 7, id, 8500);  // and 12
    StoreRun(3, 101, 12, 7, other, 5000);  // another course
    StoreRun(4, 102, 5, 8, id, 9900);   // athlete 8
    StoreRun(5, 200, 12, 7, id, 100);   // this session and later ones do not count
    StoreRun(6, 300, 12, 7, id, 100);
    StoreRun(7, 99, 4, 9, id, 7000);    // athlete 9 is not in this session
    Wear(200, 12, 7);
    Wear(200, 150, 8);  // a transponder id beyond 99
    Wear(200, 40, 0);   // no athlete

    TyufdbAgilityDef def(Conn());
    def.Retreive(id);
    // The last argument, true only here, asks for the best times. The lookup goes from each
    // transponder of session 200 to its athlete, then to that athlete's runs of this definition in
    // earlier datasets, whatever transponder was worn.
    TyufdbAgilityTests* tests = def.NewExercisePart(200, 1, 0, 0, false, true);
    // Athlete 7 has 9000 ms with transponder 3 and 8500 ms with 12, so 8500 wins. The 5000 ms
    // belong to another definition, and the two runs of 100 ms lie in datasets 200 and 300.
    EXPECT_EQ(tests->BestTimeTPinMS(12), 8500);
    EXPECT_EQ(tests->BestTimeTPinMS(150), 9900);
    EXPECT_EQ(tests->BestTimeTPinMS(3), 0) << "athlete 7 wears 12 in this session";
    EXPECT_EQ(tests->BestTimeTPinMS(40), 0);
    EXPECT_EQ(tests->BestTimeTPinMS(4), 0);

    // the history of the athlete wearing 12 in session 200: the fastest run of each session
    StoreRun(8, 101, 12, 7, id, 8600);
    // Unlike the best times, the history is not cut off at the session given: 200 and 300 are in
    // it. The slower run of 8600 ms in dataset 101 drops out behind 8500.
    tests->ReceiveHistoryTP(id, 200, 12);
    std::vector<std::pair<int, int>> history;
    for (const auto& r : tests->AgilityTests())
        history.emplace_back(r->DtsID, r->DurationInMS());
    EXPECT_EQ(history, (std::vector<std::pair<int, int>>{{100, 9000}, {101, 8500}, {200, 100}, {300, 100}}));
}

// A TEST_P suite runs nothing until it is instantiated; this does so for the backends.
YUF_DATABASE_BACKENDS(AgilityTest);
