// Sections, cameras, planned exercises and connected agility tests of a preparation on every
// backend: loading order, camera copies per section, exercise order, and saves that replace the
// rows in one transaction.
#include "PrepareFixture.h"

#include "shared/db/DatabaseError.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using PrepareChildrenTest = PrepareTest;

// Gives "id:order:name" in list order. The list is not sorted by the order number, so the two can
// differ after an exercise was put in between.
QStringList exerciseList(TyufPrepareRecording& p)
{
    QStringList out;
    for (const auto& e : p.Exercises())
        out << QStringLiteral("%1:%2:%3").arg(e->ExnID()).arg(e->Order()).arg(e->Description());
    return out;
}

} // namespace

// A camera is held by the preparation, and a section holds copies of its own cameras in follow
// order. The camera indices run against section and order on purpose, so that a sort by index
// would show.
TEST_P(PrepareChildrenTest, CamerasLoadBySectionAndOrderAndSectionsHoldCopiesInFollowOrder)
{
    const int prc = AddPreparation("P");
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    p->AddSection(1, "Start", 1500);
    p->AddSection(2, "Slalom", 0);
    // A known section id adds nothing: the listed section is returned and takes the new name and
    // time, as the reload below shows.
    EXPECT_EQ(p->AddSection(2, "Slalom 2", 250), p->SectionById(2));  // the listed one
    // (camera index, section, follow order); camera 0 after camera 4 must not take its row
    p->AddCamera(4, 2, 3, "L1", lcdPositiveX, "L2", lcdNegativeY);
    p->AddCamera(0, 1, 2, "", lcdNone, "F", lcdTopRightToBottomLeft);
    // Direction 9 is outside the known ones. It may be set, but reads back as lcdNone.
    p->AddCamera(7, 2, 1, "S'7", 5, "", 9);
    preps.SaveCameraSetup(p);
    EXPECT_EQ(Rows("select CAM_INDEX, PRS_ID, PCM_ORDER from PREPARE_CAMERA order by CAM_INDEX"),
              (QStringList{"0|1|2", "4|2|3", "7|2|1"}));

    TyufPrepareRecording loaded(Db());
    // GetCameraSetup needs nothing but the id; the rest of this preparation stays empty.
    loaded.SetPrcID(prc);
    preps.GetCameraSetup(&loaded);
    QStringList order;
    for (const auto& c : loaded.Cameras())
        order << QStringLiteral("%1,%2").arg(c->PrsID()).arg(c->FollowOrder());
    // Sorted by section, then by follow order: cameras 0, 7 and 4.
    EXPECT_EQ(order, (QStringList{"1,2", "2,1", "2,3"}));
    const TyufPrepareCamera* first = loaded.CameraByIndex(0);
    EXPECT_EQ(first->LineFinish(), "F");
    EXPECT_EQ(first->StartDirection(), lcdNone);
    EXPECT_EQ(first->FinishDirection(), lcdTopRightToBottomLeft);
    EXPECT_EQ(loaded.CameraByIndex(7)->LineStart(), "S'7");
    EXPECT_EQ(loaded.CameraByIndex(7)->FinishDirection(), lcdNone);  // 9 is no direction

    const TyufPrepareSection* slalom = loaded.SectionById(2);
    ASSERT_NE(slalom, nullptr);
    EXPECT_EQ(slalom->Description(), "Slalom 2");
    EXPECT_EQ(slalom->TimeToAddMS(), 250);
    ASSERT_EQ(slalom->CameraCount(), 2);
    // Position 0 is camera 7 with order 1 and position 1 is camera 4 with order 3. The position is
    // not the follow order, which may have gaps.
    EXPECT_EQ(slalom->CameraFollowOrder(0), 1);
    EXPECT_EQ(slalom->CameraFollowOrder(1), 3);
    EXPECT_EQ(slalom->CameraIndex(1), 4);
    EXPECT_EQ(loaded.SectionById(1)->CameraCount(), 1);

    // without a preparation id the sections come without cameras
    Scratch().Exec("insert into PREPARE_SECTION (PRC_ID, PRS_ID) values (0, 2)");
    Scratch().Exec("insert into PREPARE_CAMERA (PRC_ID, CAM_INDEX, PRS_ID, PCM_ORDER) values (0, 1, 2, 1)");
    TyufPrepareSections sections(Db());
    // A camera row for preparation 0 exists, so the count of 0 is down to the rule and not to
    // missing data.
    sections.RetreiveByPreparation(0);
    ASSERT_EQ(sections.Count(), 1);
    EXPECT_EQ(sections.Objects(0)->CameraCount(), 0);

    // deleting one section removes that row only
    sections.RetreiveByPreparation(prc);
    sections.Delete(sections.Objects(0));
    EXPECT_EQ(Rows("select count(*) from PREPARE_SECTION where PRC_ID = " + QString::number(prc)), QStringList{"1"});
}

// The save replaces sections and cameras together. The second camera is refused, so whatever was
// removed or written before it has to come back.
TEST_P(PrepareChildrenTest, AFailedCameraSetupSaveLeavesTheStoredSetup)
{
    const int prc = AddPreparation("P");
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    p->AddSection(1, "A", 0);
    p->AddCamera(1, 1, 1, "L1", 0, "L2", 1);
    p->AddCamera(2, 1, 2, "L3", 2, "L4", 3);
    preps.SaveCameraSetup(p);
    const QString cams = "select CAM_INDEX, PCM_LINE_START from PREPARE_CAMERA order by CAM_INDEX";
    const QStringList before = Rows(cams);
    // Set up after the first save, which has to succeed and supplies the rows to compare with.
    Scratch().FailWritesOf("PREPARE_CAMERA", "PCM_LINE_START");
    p->AddSection(2, "B", 0);
    p->AddCamera(1, 2, 1, "new", 0, "", 0);
    p->AddCamera(2, 2, 2, "FAIL", 0, "", 0);
    EXPECT_THROW(preps.SaveCameraSetup(p), EyufDatabaseError);
    EXPECT_EQ(Rows(cams), before);
    // Section 2 is gone too, so the sections are in the same transaction as the cameras.
    EXPECT_EQ(Rows("select PRS_ID from PREPARE_SECTION"), QStringList{"1"});
}

// Runs without a backend: planning works on the list in memory, so a null database is enough.
TEST(PrepareExercises, AddingAnExerciseShiftsOrAppendsIt)
{
    TyufPrepareRecording p(nullptr);
    p.SetPrcID(3);
    p.AddExercise(10, "A", 1, 1);
    p.AddExercise(11, "B", 1, 2);
    p.AddExercise(12, "C", 1, 5);
    // Order 0 asks for the end. The next order is the highest plus one, 5 + 1 = 6, not the number
    // of exercises, which would give 4 and land before "C".
    EXPECT_EQ(p.AddExercise(13, "D", 2, 0)->Order(), 6);  // after the highest
    EXPECT_EQ(exerciseList(p), (QStringList{"10:1:A", "11:2:B", "12:5:C", "13:6:D"}));
    p.ClearExercises();
    p.AddExercise(10, "A", 1, 1);
    p.AddExercise(11, "B", 1, 2);
    p.AddExercise(12, "C", 1, 5);
    // Place 2 is taken, so orders from 2 up move by one: B from 2 to 3 and C from 5 to 6, with the
    // gap kept. A stays at 1. The new exercise goes to the end of the list whatever its order is.
    TyufDBPrepareExercise* e = p.AddExercise(13, "D", 2, 2);
    EXPECT_EQ(e->Order(), 2);
    EXPECT_EQ(e->PrcID(), 3);
    EXPECT_EQ(exerciseList(p), (QStringList{"10:1:A", "11:3:B", "12:6:C", "13:2:D"}));
    // a planned type keeps its name and place; only the expected parts change (and the shift)
    TyufDBPrepareExercise* again = p.AddExercise(11, "other", 4, 0);
    EXPECT_EQ(again->Description(), "B");
    EXPECT_EQ(again->Order(), 3);
    EXPECT_EQ(again->ExpectedParts(), 4);
    // Despite its name this returns the planned exercise, or null if the type isn't planned.
    EXPECT_EQ(p.IsExerciseSelected(12)->Order(), 6);
    EXPECT_EQ(p.IsExerciseSelected(99), nullptr);
}

TEST_P(PrepareChildrenTest, ExercisesAreSavedAndLoadWithTheirTypeNames)
{
    Scratch().Exec("insert into EXERCISE_TYPES (EXT_ID, ACT_ID, EXT_NAME, EXT_ACTIVE) values "
                   "(10, 1, 'Rondo', 1), (11, 1, 'Sprints', 1)");
    const int prc = AddPreparation("P");
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    // Exercise 11 gets order 1 first and is moved to 2 when 10 asks for place 1 on the next line;
    // 12 then follows with 3.
    p->AddExercise(11, "", 3, 0);
    p->AddExercise(10, "", 2, 1);
    p->AddExercise(12, "gone", 1, 0);  // its type row is missing
    preps.SaveExercises(p);
    EXPECT_EQ(Rows("select EXN_ID, PRE_ORDER, PRE_EXPECTED_PARTS from PREPARE_EXERCISES order by EXN_ID"),
              (QStringList{"10|1|2", "11|2|3", "12|3|1"}));
    // The load replaces the list, takes the names from the type table and leaves out 12, whose
    // type is missing. Its stored row stays until the next successful save.
    preps.GetExercises(p);
    EXPECT_EQ(exerciseList(*p), (QStringList{"10:1:Rondo", "11:2:Sprints"}));

    // the same type twice breaks the key part-way: the stored rows stay
    p->Exercises().push_back(std::make_unique<TyufDBPrepareExercise>(Db()));
    p->Exercises().back()->SetExnID(10);
    EXPECT_THROW(preps.SaveExercises(p), EyufDatabaseError);
    // The third row is exercise 12, which is no longer in the list. It is still there, so the
    // removal of the old rows was rolled back as well.
    EXPECT_EQ(Rows("select count(*) from PREPARE_EXERCISES"), QStringList{"3"});
}

TEST_P(PrepareChildrenTest, ConnectedAgilityTestsAreSavedAddedToAndDeletedOneByOne)
{
    const int prc = AddPreparation("P");
    TyufdbPrepareRecordings preps(Db());
    TyufPrepareRecording* p = preps.OpenPrc(prc);
    // An id of -1 adds an empty link with both ids 0, to be filled in by the caller.
    TyufConnectedAgilityTest* blank = p->AddConnectedAgilityTest(-1);
    EXPECT_EQ(blank->AglID(), 0);
    EXPECT_EQ(blank->PrcID(), 0);
    p->ClearConnectedAglilityTests();
    p->AddConnectedAgilityTest(4);
    // Asking again for a connected test returns the listed link, which keeps the key of
    // preparation and test unique.
    EXPECT_EQ(p->AddConnectedAgilityTest(4), p->AgilityTest(0));
    p->AddConnectedAgilityTest(8);
    preps.SaveConnectedAgilityTests(p);
    EXPECT_EQ(Rows("select PRC_ID, AGL_ID from PREPARE_AGILITY order by AGL_ID"),
              (QStringList{QStringLiteral("%1|4").arg(prc), QStringLiteral("%1|8").arg(prc)}));

    TyufPrepareRecording loaded(Db());
    loaded.SetPrcID(prc);
    loaded.AddConnectedAgilityTest(1);
    preps.GetConnectedAgilityTests(&loaded);  // added to what is listed
    // One link added by hand plus the two stored ones, 4 and 8. Unlike the exercises, the load
    // does not clear the list first.
    EXPECT_EQ(loaded.AglCount(), 3);
    EXPECT_TRUE(loaded.IsConnectedAgility(8));
    EXPECT_FALSE(loaded.IsConnectedAgility(5));

    // a failed save part-way keeps the stored links
    p->AddConnectedAgilityTest(-1)->SetAglID(8);
    p->AgilityTest(2)->SetPrcID(prc);
    EXPECT_THROW(preps.SaveConnectedAgilityTests(p), EyufDatabaseError);
    EXPECT_EQ(Rows("select count(*) from PREPARE_AGILITY"), QStringList{"2"});

    // deleting one link removes that row only
    TyufQuery q(&Db()->Connection());
    // Index 0 is the link to test 4. The caller supplies the query.
    p->AgilityTest(0)->Delete(q);
    EXPECT_EQ(Rows("select AGL_ID from PREPARE_AGILITY"), QStringList{"8"});
}

YUF_DATABASE_BACKENDS(PrepareChildrenTest);
