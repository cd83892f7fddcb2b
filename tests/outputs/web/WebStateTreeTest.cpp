// The web state tree: lookups that add, change notification, the clear on a new recording, and how
// the overall state is raised from its parts.
#include "outputs/web/WebStateTree.h"

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// Adding with a known key must return the entry already there and ignore the other arguments, so
// pointers that callers hold stay the ones in the tree.
TEST(WebStateTree, LookupsThatAddKeepTheFirstEntry)
{
    TyufStateObject tree;
    // JEP() on an empty tree creates an entry with field ID 0; the second call finds it, so the
    // count stays at 1.
    TyufJEPStateObject* jep = tree.JEP();
    EXPECT_EQ(jep->FieldID(), 0);
    EXPECT_EQ(tree.JEP(), jep);
    EXPECT_EQ(tree.JEPSytems().Count(), 1);

    TyufJEPStateObject* pitch = tree.JEPSytems().AddJEPSystem(7, QStringLiteral("first"));
    EXPECT_EQ(tree.JEPSytems().AddJEPSystem(7, QStringLiteral("second")), pitch);
    EXPECT_EQ(pitch->Description(), QStringLiteral("first"));
    EXPECT_EQ(tree.JEPSytems().JEPByFieldID(7), pitch);
    EXPECT_EQ(tree.JEPSytems().JEPByFieldID(8), nullptr);
    // The list now holds field IDs 0 and 7 at positions 0 and 1. Item() takes a position, not a
    // field ID, so 2 is the first value past the end.
    EXPECT_THROW(tree.JEPSytems().Item(2), std::out_of_range);

    // GetBaseStation() only looks up and gives null for an unknown name, whereas BaseStation()
    // adds the entry on first use.
    EXPECT_EQ(pitch->GetBaseStation(QString()), nullptr);
    TyufBasestationStateObject* bs = pitch->BaseStation(QStringLiteral("101"));
    EXPECT_EQ(pitch->BaseStation(QStringLiteral("101")), bs);
    EXPECT_EQ(pitch->BaseStationCount(), 1);

    TyufTranspondersInfo& tps = tree.TranspondersInfo();
    tps.SetPreparationID(4);
    TyufTransponderStateObject* tp = tps.AddTransponder(12);
    EXPECT_EQ(tps.AddTransponder(12), tp);
    tps.DeleteByTPid(12);
    EXPECT_EQ(tps.TransponderStateByTPid(12), nullptr);
    // Clear() also resets the preparation ID, unlike the clear that a new dataset GUID causes,
    // which keeps it.
    tps.Clear();
    EXPECT_EQ(tps.PreparationID(), 0);
}

TEST(WebStateTree, StateChangesNotifyAndMarkOnlyWhenTheyChange)
{
    TyufStateObject tree;
    std::vector<std::pair<TyufStateKind, TyufStateKind>> seen;
    tree.OnSystemStateChanged = [&](TyufStateKind a, TyufStateKind b) { seen.emplace_back(a, b); };
    // The tree starts as stkUnknown, so this sets the value it already has: no mark and no
    // callback.
    tree.SetState(stkUnknown);
    EXPECT_FALSE(tree.IsModified());
    EXPECT_TRUE(seen.empty());
    tree.SetState(stkWarning);
    EXPECT_TRUE(tree.IsModified());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(stkUnknown, stkWarning));
    // The mark is dropped first so that the last check shows what Clear() does by itself: the
    // state returns to stkUnknown without a callback or a new mark.
    tree.ClearModified();
    tree.Clear();
    EXPECT_EQ(tree.State(), stkUnknown);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(tree.IsModified());
}

TEST(WebStateTree, NewDatasetGuidClearsTheRecordingButNotThePitchSelection)
{
    TyufStateObject tree;
    tree.SetPreparationID(5);
    tree.JEPSytems().AddJEPSystem(3, QStringLiteral("Prep"))->Pitch = QStringLiteral("Main");
    tree.Cameras().AddCamera(0, QStringLiteral("Cam 1"), true);
    tree.BallTracking().AddBallTracking(2, QStringLiteral("Ball"));
    tree.TranspondersInfo().SetPreparationID(5);
    tree.TranspondersInfo().AddTransponder(12);
    tree.Data().Recording = true;
    tree.Data().DurationInMS = 900;
    tree.SetState(stkRecording);
    tree.ClearModified();

    tree.Data().SetDatasetGUID(QStringLiteral("{A}"));
    EXPECT_TRUE(tree.IsModified());
    EXPECT_EQ(tree.Data().DatasetGUID(), QStringLiteral("{A}"));
    EXPECT_FALSE(tree.Data().Recording);
    EXPECT_EQ(tree.Data().DurationInMS, 0);
    EXPECT_EQ(tree.State(), stkUnknown);
    EXPECT_EQ(tree.TranspondersInfo().Count(), 0);
    // What the pitch selection set up stays for the whole recording.
    EXPECT_EQ(tree.BallTracking().Count(), 1);
    EXPECT_EQ(tree.TranspondersInfo().PreparationID(), 5);
    EXPECT_EQ(tree.JEPSytems().Count(), 1);
    // JEP() returns the existing first entry, ID 3. Had the list been emptied, this call would
    // have added one with ID 0.
    EXPECT_EQ(tree.JEP()->FieldID(), 3);
    EXPECT_EQ(tree.Cameras().Count(), 1);
    EXPECT_EQ(tree.PreparationID(), 5);

    tree.ClearModified();
    tree.Data().Recording = true;
    tree.TranspondersInfo().AddTransponder(12);
    // Setting the same GUID again must do nothing. A clear here would wipe the values of a
    // recording in progress, so Recording and the transponder added above have to survive.
    tree.Data().SetDatasetGUID(QStringLiteral("{A}"));
    EXPECT_FALSE(tree.IsModified());
    EXPECT_TRUE(tree.Data().Recording);
    EXPECT_EQ(tree.TranspondersInfo().Count(), 1);
}

TEST(WebStateTree, CameraListsAreSemicolonSeparated)
{
    TyufStateObject tree;
    TyufCameraStateObject* cam = tree.Cameras().AddCamera(2, QStringLiteral("Cam 7"), false);
    EXPECT_EQ(cam->State, stkOK);
    EXPECT_EQ(tree.Cameras().CamByIndex(2), cam);
    cam->SetFollowing(QString());
    EXPECT_EQ(cam->GetFollowing(), QString());
    EXPECT_FALSE(cam->IsFollowingVest(QString()));
    cam->SetFollowing(QStringLiteral("A 1;b2"));
    // Entries are compared whole and without regard to case: B2 matches b2, but A does not match A
    // 1.
    EXPECT_TRUE(cam->IsFollowingVest(QStringLiteral("B2")));
    EXPECT_FALSE(cam->IsFollowingVest(QStringLiteral("A")));
    cam->SetPresets(QStringLiteral("Goal left;Centre"));
    EXPECT_EQ(cam->GetPresetCount(), 2);
    EXPECT_EQ(cam->GetPreset(1), QStringLiteral("Centre"));
    EXPECT_EQ(cam->GetPresets(), QStringLiteral("Goal left;Centre"));
    EXPECT_THROW(cam->GetPreset(2), std::out_of_range);
}

TEST(WebStateTree, OverallStateIsRaisedByStateNumberInPartOrder)
{
    struct Case {
        TyufStateKind jep, data, cameras, balls;
        TyufStateKind state;
        const char* reason;
    };
    // A part replaces the result only when its state number is higher, and stkOK is the floor, so
    // four unknown parts still give Ok. In row three the JEP warning outranks the recording and
    // supplies the reason. JEP and data reasons get a prefix; camera and ball reasons are passed
    // on as they are.
    const Case cases[] = {
        {stkOK, stkOK, stkOK, stkOK, stkOK, "Ok"},
        {stkUnknown, stkUnknown, stkUnknown, stkUnknown, stkOK, "Ok"},
        {stkWarning, stkRecording, stkOK, stkOK, stkWarning, "JEP: j"},
        {stkOK, stkRecording, stkOK, stkOK, stkRecording, "Data: d"},
        {stkWarning, stkWarning, stkWarning, stkOK, stkWarning, "JEP: j"}, // ties keep the earlier part
        {stkOK, stkRecording, stkError, stkWarning, stkError, "c"},
        {stkOK, stkOK, stkWarning, stkError, stkError, "b"},
        {stkReplay, stkOK, stkOK, stkTimeOut, stkReplay, "JEP: j"},
    };
    for (const Case& c : cases) {
        TyufStateObject tree;
        tree.JEP()->State = c.jep;
        tree.JEP()->Reason = QStringLiteral("j");
        tree.Data().State = c.data;
        tree.Data().Reason = QStringLiteral("d");
        tree.Cameras().State = c.cameras;
        tree.Cameras().Reason = QStringLiteral("c");
        tree.BallTracking().State = c.balls;
        tree.BallTracking().Reason = QStringLiteral("b");
        int notified = 0;
        tree.OnSystemStateChanged = [&](TyufStateKind, TyufStateKind) { ++notified; };
        tree.RaiseOverallState();
        EXPECT_EQ(tree.State(), c.state) << c.reason;
        EXPECT_EQ(tree.Reason(), QString::fromLatin1(c.reason));
        EXPECT_EQ(notified, 1); // from unknown to the result, once
    }
}

TEST(WebStateTree, CameraAndBallTrackingListsRaiseTheirOwnState)
{
    TyufStateObject tree;
    TyufCamerasStateObject& cams = tree.Cameras();
    auto* a = cams.AddCamera(0, QStringLiteral("Cam 1"), false);
    auto* b = cams.AddCamera(1, QStringLiteral("Cam 2"), false);
    a->State = stkRecording;
    a->Reason = QStringLiteral("Recording");
    // RaiseState() has to run after a camera's State is set for the list to follow. One camera
    // records and the other is still stkOK, so recording wins, and its reason is taken without the
    // camera's name.
    cams.RaiseState();
    EXPECT_EQ(cams.State, stkRecording);
    EXPECT_EQ(cams.Reason, QStringLiteral("Recording"));
    b->State = stkError;
    b->Reason = QStringLiteral("Not connected");
    cams.RaiseState();
    EXPECT_EQ(cams.State, stkError);
    // For an error the camera's name goes before the reason, unlike the recording case above.
    EXPECT_EQ(cams.Reason, QStringLiteral("Cam 2: Not connected"));

    auto* ball = tree.BallTracking().AddBallTracking(1, QStringLiteral("BT"));
    EXPECT_EQ(ball->State, stkUnknown);
    ball->State = stkWarning;
    ball->Reason = QStringLiteral("Not connected");
    tree.BallTracking().RaiseState();
    EXPECT_EQ(tree.BallTracking().Reason, QStringLiteral("Baltracking: Not connected"));
}

} // namespace
