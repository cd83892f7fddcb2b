// Exercise types on every backend: listing per game type by name, keys and removal with the
// type's specifications.
#include "database/support/ScratchDatabase.h"

#include "database/exercise/ExerciseTypes.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using ExerciseTypesTest = DatabaseTest;

// Gives "name=id" in list order, so that one comparison checks the selection, the order and the
// keys together.
QStringList names(const TyufdbExerciseTypes& t)
{
    QStringList out;
    for (int i = 0; i < t.Count(); ++i)
        out << t.Objects(i)->Description() + "=" + QString::number(t.Objects(i)->ID());
    return out;
}

} // namespace

TEST_P(ExerciseTypesTest, ListsByGameTypeAndNameAndDropsInactiveOnes)
{
    Scratch().Exec("insert into EXERCISE_TYPES (EXT_ID, ACT_ID, EXT_NAME, EXT_ACTIVE) values "
                   "(1, 1, 'sprints', 1), (2, 1, 'Rondo', 0), (3, 2, 'Friendly', 1), (4, 1, 'Passing', 1)");
    TyufdbExerciseTypes types(Db());
    // gameNone sets no condition on the game type, and false lets inactive types through, so all
    // four rows are listed.
    types.GetExerciseTypes(gameNone, false);
    EXPECT_EQ(names(types), (QStringList{"Friendly=3", "Passing=4", "Rondo=2", "sprints=1"}));
    // Two rows drop out for different reasons: Rondo is inactive and Friendly belongs to game type
    // 2. The earlier list is replaced, not added to.
    types.GetExerciseTypes(gameExercise, true);
    EXPECT_EQ(names(types), (QStringList{"Passing=4", "sprints=1"}));
    EXPECT_EQ(types.Objects(1)->GameType(), gameExercise);
    EXPECT_TRUE(types.Objects(1)->Active());
    types.GetExerciseTypes(gameMatch, false);
    EXPECT_EQ(names(types), QStringList{"Friendly=3"});
}

// A new type starts with -1, which means that it has no key yet. Zero is a real key, so a test for
// "not above 0" in Save would wrongly draw a number for it.
TEST_P(ExerciseTypesTest, NewTypesTakeAKeyOnlyWhenTheyHaveNone)
{
    TyufdbExerciseTypes types(Db());
    TyufdbExerciseType* drawn = types.AddObject();
    EXPECT_EQ(drawn->ID(), -1);
    drawn->SetDescription("Shuttle");
    drawn->SetGameType(gameExercise);
    drawn->SetActive(true);
    types.Save(drawn);
    // Save writes the drawn key back into the object, so a later Save of it can address the same
    // row.
    EXPECT_EQ(drawn->ID(), 1);
    TyufdbExerciseType* zero = types.AddObject();
    zero->SetID(0);
    types.Save(zero);
    // A name that was never set is stored as NULL, which the coalesce shows as "-"; the game type
    // and the active flag of the untouched type are 0.
    EXPECT_EQ(Scratch().Cli("select EXT_ID, ACT_ID, coalesce(EXT_NAME, '-'), EXT_ACTIVE from EXERCISE_TYPES order by EXT_ID"),
              (QStringList{"0|0|-|0", "1|1|Shuttle|1"}));
    // Still 1 after two saves: the type with id 0 did not use up a number.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'EXERCISE_TYPES'"), "1");
}

TEST_P(ExerciseTypesTest, DeletingATypeRemovesItsSpecificationsFirst)
{
    Scratch().Exec("insert into EXERCISE_TYPES (EXT_ID, ACT_ID, EXT_NAME, EXT_ACTIVE) values (1, 1, 'A', 1), (2, 1, 'B', 1)");
    // Specifications 10 and 11 belong to the type that is deleted. Number 12 belongs to the other
    // one and shows that the removal is limited to one type.
    Scratch().Exec("insert into EXERCISE_SPECIFICATION (EXS_ID, EXT_ID) values (10, 1), (11, 1), (12, 2)");
    TyufdbExerciseTypes types(Db());
    types.GetExerciseTypes(gameNone, false);
    // The list is sorted by name, so index 0 is "A" with id 1. Delete takes it out of the list as
    // well as out of the table.
    types.Delete(types.Objects(0));
    EXPECT_EQ(types.Count(), 1);
    EXPECT_EQ(Scratch().Cli("select EXT_ID from EXERCISE_TYPES"), QStringList{"2"});
    EXPECT_EQ(Scratch().Cli("select EXS_ID from EXERCISE_SPECIFICATION"), QStringList{"12"});
}

YUF_DATABASE_BACKENDS(ExerciseTypesTest);
