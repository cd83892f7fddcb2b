// Transponder rows of a dataset on every backend: saving and reading, NULL rules, the athlete
// object, replacing an athlete, deleting analysis rows and the athletes of a transponder name.
#include "database/support/ScratchDatabase.h"

#include "database/dataset/Transponders.h"
#include "shared/db/DatabaseConnection.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using TransponderRowsTest = DatabaseTest;

} // namespace

// Checks transponder rows from three sides: the objects in memory, the stored columns read with
// plain SQL, and a second table object that loads the rows afresh. Find fills the list of a table
// object and Locate then searches that list, so Find has to come first for stored rows. An athlete
// id of 0 means no athlete throughout: it is stored as NULL, frees the athlete object and is left
// out of the search by name.
TEST_P(TransponderRowsTest, SavedRowReadsBackAndAnUnchangedRowWritesNothing)
{
    TyufdbTransponders table(Db());
    TyufdbTransponder* row = table.AddObject();
    // Filling and saving through the interfaces must reach the same row object as the class's own
    // setters, two of which are used below.
    IyufdbTransponder& seam = *row;  // as the transponder data fills it
    seam.SetDtsID(9);
    seam.SetTpID(3);
    seam.SetAthleteName("Ann O'Neill");
    seam.SetVestID("V-12");
    seam.SetMaxHB(188);
    seam.SetMaxSpeed(8.5);
    seam.SetColor(0xFF00);
    seam.SetPlrID(0);
    row->SetUseSensorSpeed(true);
    row->SetPositionAlgorithm(2);
    static_cast<IyufdbTransponders&>(table).Save(seam);
    // The backends print the same values differently: a truth value as t or 1, and the heart rate
    // as 188 or 188.0. The colour 0xFF00 reads back as 65280 on both.
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar("select DTS_ID, TP_ID, PLR_ID is null, TP_ATHLETE_NAME, TP_VEST_ID, TP_MAX_HB, "
                                  "TP_MAX_ACCEL is null, TP_COLOR, TP_USE_SENSOR_SPEED, TP_POSITION_ALGORITHM, "
                                  "TP_SPEED_FRAME_INTERVAL is null from TRANSPONDERS"),
              pg ? "9|3|t|Ann O'Neill|V-12|188|t|65280|1|2|t" : "9|3|1|Ann O'Neill|V-12|188.0|1|65280|1|2|1");

    // The count is taken after the first save. No setter runs before the second one, so it must
    // send no write statement at all.
    const auto writes = Db()->Connection().WriteStatementCount();
    table.Save(row);
    EXPECT_EQ(Db()->Connection().WriteStatementCount(), writes);

    row->SetMaxAccel(4.25);
    table.Save(row);
    // A separate table object makes sure the values come from the database and not from the row
    // that was just saved.
    TyufdbTransponders again(Db());
    again.Find(9);
    ASSERT_EQ(again.Count(), 1);
    const TyufdbTransponder* r = again.Locate(3);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Modified());
    EXPECT_EQ(r->AthleteName(), "Ann O'Neill");
    EXPECT_EQ(r->MaxHB(), 188);
    EXPECT_DOUBLE_EQ(r->MaxAccel(), 4.25);
    EXPECT_DOUBLE_EQ(r->MaxSpeed(), 8.5);
    EXPECT_TRUE(r->UseSensorSpeed());
    EXPECT_FALSE(r->PlayerAssigned()) << "loading makes no athlete object";
    EXPECT_EQ(again.Locate(4), nullptr);
    TyufdbTransponders::List other;
    // When a list is passed, the result goes there and the object's own list stays as it was, so
    // Count is still 1 although dataset 10 has no rows.
    again.Find(10, &other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(again.Count(), 1);
}

TEST_P(TransponderRowsTest, TheAthleteObjectFollowsThePlayerId)
{
    TyufdbTransponders table(Db());
    TyufdbTransponder* row = table.AddObject();
    EXPECT_FALSE(row->PlayerAssigned());
    TyufdbPlayer athlete;
    athlete.SetID(15);
    athlete.SetRegistrationID("REG");
    athlete.SetShortName("AB");
    // Assigning an athlete also takes over its id, so PlrID becomes 15 without a call to SetPlrID.
    row->AssignPlayer(athlete);
    EXPECT_EQ(row->PlrID(), 15);
    ASSERT_TRUE(row->PlayerAssigned());
    EXPECT_EQ(row->GetPlayer()->ShortName(), "AB");
    IyufdbTransponder& seam = *row;
    EXPECT_EQ(seam.GetPlayer()->FRegistrationID(), "REG");

    row->SetPlrID(0);
    // Asked before GetPlayer, because GetPlayer hands out an athlete even when none is assigned.
    // That empty one starts with a maximum heart rate of 200.
    EXPECT_FALSE(row->PlayerAssigned()) << "an athlete id of 0 frees the athlete";
    EXPECT_EQ(row->GetPlayer()->ShortName(), "") << "a new empty athlete";
    EXPECT_EQ(row->GetPlayer()->MaxHeartbeat(), 200);

    TyufdbTransponder copy(Db());
    row->SetSystemID("S");
    row->SetTpID(4);
    // Assign copies the transponder id but leaves out the system id and the athlete object, so a
    // copy is not a full duplicate of the row.
    copy.Assign(*row);
    EXPECT_EQ(copy.TpID(), 4);
    EXPECT_EQ(copy.SystemID(), "") << "not copied";
    EXPECT_FALSE(copy.PlayerAssigned());
}

TEST_P(TransponderRowsTest, ReplacingAnAthleteTouchesBothTablesAndDeleteTakesOnlyAnalyses)
{
    for (int tp : {1, 2})
        Scratch().Exec(QStringLiteral("insert into TRANSPONDERS (DTS_ID, TP_ID, PLR_ID, TP_ATHLETE_NAME) values (5, %1, 7, 'Ann')")
                           .arg(tp));
    Scratch().Exec("insert into PREPARE_TRANSPONDER (PRC_ID, ATP_ID, TP_ID, PLR_ID, PRC_ATHLETE_NAME) values (1, 1, 1, 7, 'Ann')");
    TyufdbTransponders table(Db());
    // Both rows of dataset 5 change from 7 to 8, which distinct folds into one line. The prepared
    // row gets the new name together with the id.
    table.ReplacePlrID(7, 8, "Bea");
    EXPECT_EQ(Scratch().Cli("select distinct PLR_ID from TRANSPONDERS"), QStringList{"8"});
    EXPECT_EQ(Scratch().CliScalar("select PLR_ID, PRC_ATHLETE_NAME from PREPARE_TRANSPONDER"), "8|Bea");
    // Replacing by 0 clears the athlete: the id becomes NULL in both tables and the prepared name
    // becomes NULL too, whatever name is passed.
    table.ReplacePlrID(8, 0, "ignored");
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().Cli("select distinct PLR_ID is null from TRANSPONDERS"), QStringList{pg ? "t" : "1"});
    EXPECT_EQ(Scratch().CliScalar("select PLR_ID is null, PRC_ATHLETE_NAME is null from PREPARE_TRANSPONDER"),
              pg ? "t|t" : "1|1");

    // Analyses 1 and 2 belong to transponder 1 and analysis 3 to transponder 2, so deleting for
    // dataset 5, transponder 1 leaves only 3.
    for (const auto& [ta, tp] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}})
        Scratch().Exec(QStringLiteral("insert into TP_ANALYZED (TA_ID, DTS_ID, TP_ID) values (%1, 5, %2)").arg(ta).arg(tp));
    table.Delete(5, 1);
    EXPECT_EQ(Scratch().Cli("select TA_ID from TP_ANALYZED"), QStringList{"3"});
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TRANSPONDERS"), "2") << "the transponder rows stay";
    table.Find(5);
    // This overload takes a row and removes the transponder itself, unlike the one with two ids
    // above. The row must be in the loaded list for Locate to find it.
    table.Delete(table.Locate(2));
    EXPECT_EQ(Scratch().Cli("select TP_ID from TRANSPONDERS"), QStringList{"1"});
}

TEST_P(TransponderRowsTest, AthletesOfATransponderNameExistAndAreNeverZero)
{
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_LASTNAME) values (1, 'One')");
    // An athlete with id 0 really exists here, so row 4 below can't drop out merely because its
    // athlete is missing.
    Scratch().Exec("insert into PLAYER (PLR_ID, PLR_LASTNAME) values (0, 'Zero')");
    // Columns are dataset, athlete id and name. For Ann, rows 1 and 2 give athlete 1 once, row 3
    // has no athlete in PLAYER, row 4 has id 0 and row 5 has NULL, which leaves a single result.
    const char* rows[][3] = {{"1", "1", "Ann"}, {"2", "1", "Ann"}, {"3", "2", "Ann"},  // athlete 2 is gone
                             {"4", "0", "Ann"}, {"5", "null", "Ann"}, {"6", "1", "Bea"}};
    for (const auto& r : rows)
        Scratch().Exec(QStringLiteral("insert into TRANSPONDERS (DTS_ID, TP_ID, PLR_ID, TP_ATHLETE_NAME) values (%1, 1, %2, '%3')")
                           .arg(r[0], r[1], r[2]));
    TyufdbTransponders table(Db());
    table.FindPlrID("Ann");
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Objects(0)->PlrID(), 1);
    // Searching by id ignores the name and doesn't merge rows: 1, 2 and 6 are found. The count of
    // 3 also shows that the earlier result was replaced.
    table.FindPlrID(1);
    EXPECT_EQ(table.Count(), 3);
}

YUF_DATABASE_BACKENDS(TransponderRowsTest);
