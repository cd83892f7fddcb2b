// The acceleration and deceleration writer on every backend: statements of 25 rows, the stored
// form of the values, one transaction per Store and the list kept on a failure.
#include "database/support/ScratchDatabase.h"

#include "database/results/AccelActions.h"
#include "shared/db/DatabaseConnection.h"

#include <limits>

using namespace yuf;
using namespace yuf::test;

namespace {

using AccelActionsTest = DatabaseTest;

// Refuses inserts into TP_ANAL_ACCEL of the action numbered aNr (test fixture).
void failAction(ScratchDatabase& s, int aNr)
{
    // SQLite takes the statements inside the trigger, while PostgreSQL needs a trigger function
    // first, so the same refusal is built in two ways.
    if (s.GetBackend() == Backend::SQLite) {
        // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so removing
        // the rows of earlier statements is left to the writer's own rollback.
        s.Exec(QStringLiteral("CREATE TRIGGER yt_noaction BEFORE INSERT ON TP_ANAL_ACCEL WHEN NEW.TAA_NR = %1 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(aNr));
        return;
    }
    s.Exec(QStringLiteral("CREATE OR REPLACE FUNCTION yt_noaction() RETURNS trigger AS $$ BEGIN IF NEW.taa_nr = %1 "
                          "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
               .arg(aNr));
    s.Exec("CREATE TRIGGER yt_noaction BEFORE INSERT ON TP_ANAL_ACCEL FOR EACH ROW EXECUTE FUNCTION yt_noaction()");
}

// The times follow from the number: action 30 runs from 3000 to 3050 and lasts 50. The numbers are
// consecutive, which lets a test aim at one row of one statement.
void addActions(TyufdbAccelerations& accels, int first, int count)
{
    for (int nr = first; nr < first + count; ++nr)
        accels.AddAcceleration(9, nr, nr * 100, nr * 100 + 50, 50, 1.5, 4, 2, 3, 0.5, 1, nr, false, 50, 50);
}

} // namespace

TEST(AccelActionsForm, ValuesKeepEightDigitsAndThreeDecimals)
{
    RyufdbAccelAction a;
    a.DistanceInM = 12.5;
    a.MaxSpeedInMS = 5;
    a.Index = 0.1234;
    // Eight significant digits turn 123456.78949 into 123456.79, and three decimals then change
    // nothing. Rounding to three decimals alone would give 123456.789.
    a.MinSpeedInMS = 123456.78949;  // 8 significant digits, then 3 decimals
    a.MaxAccelInMSS = std::numeric_limits<double>::quiet_NaN();
    a.CumDistStartInM = -0.0006;
    const RyufdbAccelAction s = StoredForm(a);
    EXPECT_DOUBLE_EQ(s.DistanceInM, 12.5);
    EXPECT_DOUBLE_EQ(s.MaxSpeedInMS, 5);
    EXPECT_DOUBLE_EQ(s.Index, 0.123);
    EXPECT_DOUBLE_EQ(s.MinSpeedInMS, 123456.79);
    EXPECT_EQ(s.MaxAccelInMSS, 0) << "a value that is not finite";
    EXPECT_DOUBLE_EQ(s.CumDistStartInM, -0.001);
}

TEST_P(AccelActionsTest, StatementsOf25RowsWithBoundValues)
{
    TyufdbAccelerations accels(Db());
    // The counter is read after the writer is set up, so the differences below count only what
    // Store runs.
    const auto before = Db()->Connection().WriteStatementCount();
    accels.Store();
    EXPECT_EQ(Db()->Connection().WriteStatementCount(), before) << "an empty list runs nothing";

    // 59 plain rows and one with its own values make 60, so the last statement is shorter than 25
    // rows.
    addActions(accels, 1, 59);
    accels.AddAcceleration(9, 60, 1000, 2500, 1500, 12.5, 5, 1.25, 3.5, 0.1234, 2, 830, true, 1400, 1300);
    accels.Store();
    EXPECT_EQ(Db()->Connection().WriteStatementCount() - before, 3u) << "25, 25 and 10 rows";
    // A successful Store empties the list; a second call would otherwise write the same rows
    // again.
    EXPECT_EQ(accels.Count(), 0);
    EXPECT_EQ(Scratch().CliScalar("select count(*), min(TAA_NR), max(TAA_NR) from TP_ANAL_ACCEL"), "60|1|60");
    const bool sqlite = Scratch().GetBackend() == Backend::SQLite;
    EXPECT_EQ(Scratch().CliScalar("select TAA_DISTANCE_IN_M, TAA_MAX_SPEED_IN_MS, TAA_SPRINT_INDEX, "
                                  "TAA_INIT_CLOCK_RUNNING, TAA_TIME_EFFECT_MS from TP_ANAL_ACCEL where TAA_NR = 60"),
              sqlite ? "12.5|5.0|0.123|1|1300" : "12.5|5|0.123|1|1300");

    TyufdbDecelerations decels(Db());
    // The infinite index is stored as 0, the same rule that StoredForm applies to a value that is
    // not a number.
    decels.AddDeceleration(9, 1, 0, 10, 10, 1, 2, 1, 4.25, std::numeric_limits<double>::infinity(), 3, 1, false, 10, 10);
    decels.Store();
    EXPECT_EQ(Scratch().CliScalar("select TAD_MAX_ACCEL_IN_MSS, TAD_SPRINT_INDEX, TAD_INIT_CLOCK_RUNNING from TP_ANAL_DECEL"),
              sqlite ? "4.25|0.0|0" : "4.25|0|0");

    // the row class reads the table back
    accels.SQL().SetText("select * from TP_ANAL_ACCEL where TAA_NR = 60");
    accels.Retreive();
    ASSERT_EQ(accels.Count(), 1);
    EXPECT_DOUBLE_EQ(accels.Objects(0)->Values.MinSpeedInMS, 1.25);
    EXPECT_TRUE(accels.Objects(0)->Values.InitClockRunning);
}

TEST_P(AccelActionsTest, AFailedStoreLeavesNothingAndKeepsTheRows)
{
    // Rows 26 to 50 form the second statement. The first has already run when action 30 is
    // refused, so an empty table proves one transaction around them all.
    failAction(Scratch(), 30);  // in the second of three statements
    TyufdbAccelerations accels(Db());
    addActions(accels, 1, 60);
    EXPECT_ANY_THROW(accels.Store());
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_ANAL_ACCEL"), "0");
    EXPECT_EQ(accels.Count(), 60) << "the rows stay listed";

    // PostgreSQL wants the table named when a trigger is dropped, and SQLite does not accept it.
    Scratch().Exec("DROP TRIGGER yt_noaction" + QString(Scratch().GetBackend() == Backend::PostgreSQL ? " ON TP_ANAL_ACCEL" : ""));
    // The kept rows can be stored again without being added anew, once the cause of the failure is
    // gone.
    accels.Store();
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TP_ANAL_ACCEL"), "60");
    EXPECT_EQ(accels.Count(), 0);
}

YUF_DATABASE_BACKENDS(AccelActionsTest);
