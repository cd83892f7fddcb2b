// Auto follow with scripted positions of the live antenna list on a fake clock. The pitch: a start
// line along x = 0 and a finish line along x = 20 m (both crossed towards +X), the camera's area
// from (-30 m, 15 m) to (30 m, -15 m). Each check is run by hand (the 100 ms timer's work).
#include "video/panel/PanelTestSupport.h"

#include "model/field/Field.h"
#include "model/field/FieldObjects.h"
#include "video/panel/DomeSettingsModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace yuf;
using namespace yuf::test;

namespace {

// A camera controller wired to a small pitch. Each step advances the clock, reports positions to
// the live antenna list and runs one check, which compares them with the lines and the area and
// starts or ends following. Lines and area are found by name, and the pitch's camera object by the
// camera's index, so these have to agree. Changed settings take effect through DoSettingsChanged.
struct Pitch {
    Pitch()
    {
        preCalculatePositionWeights(100);
        start = field.AddLine(0, -10000, 0, 10000, "Start");
        finish = field.AddLine(20000, -10000, 20000, 10000, "Finish");
        auto* area = new TyufFieldRectangleObject(&field);
        area->SetName("Zone");
        area->setLeftTopPoint(-30000, 15000);
        area->setRightBottomPoint(30000, -15000);
        cameraObject = new TyufFieldCameraObject(&field);
        // The index ties this object, and the area named in it, to the camera under test; with
        // another index auto follow is not possible.
        cameraObject->SetCameraIndex(0);
        cameraObject->SetArea("Zone");
        TyufCameraSetting& s = p.camera();
        s.SetStartLine("Start");
        s.SetFinishLine("Finish");
        s.SetStartLineDirection(lcdPositiveX);
        s.SetFinishLineDirection(lcdPositiveX);
        cam = p.make();
        cam->SetFieldDefinition(&field);
        cam->DoSettingsChanged();
    }

    // Moves the clock on by one check, reports the positions and runs the check.
    void step(std::initializer_list<std::tuple<std::uint16_t, std::int32_t, std::int32_t>> positions)
    {
        // The clock moves before the reports, so they carry the time of the new check.
        p.rig.clock.advance(100);
        for (const auto& [id, x, y] : positions)
            p.rig.report(id, x, y);
        // The time of the newest live position, in milliseconds since midnight. A follower's last
        // position is measured against this and not against the clock.
        p.window.lastPos = p.rig.clock.now().time().msecsSinceStartOfDay();
        cam->AutoFollowCheck();
    }
    TyufArrayOfWord followed() const { return cam->FollowingAntennaIDs(); }
    void autoOn()
    {
        cam->AutoFollowClicked(true);
        // A failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_TRUE(cam->AutoFollowRunning());
    }

    PanelRig p;
    TyufField field;
    TyufFieldLineObject* start = nullptr;
    TyufFieldLineObject* finish = nullptr;
    TyufFieldCameraObject* cameraObject = nullptr;
    // Declared last, so the controller is destroyed before the pitch and the rig it works with.
    std::unique_ptr<CameraController> cam;
};

} // namespace

TEST(AutoFollow, TheFirstToCrossTheStartLineIsFollowed)
{
    Pitch t;
    // A crossing needs a position on either side of the line, so both have to be seen at negative
    // x first.
    t.step({{20, -1000, 0}, {21, -2000, 0}});
    t.autoOn();
    t.step({{20, 1000, 0}, {21, 1000, 500}}); // both cross in this check: the earlier entry wins
    EXPECT_EQ(t.followed(), TyufArrayOfWord{20});
    // The driver is handed the position reported after the crossing, not the point where the line
    // was cut.
    EXPECT_EQ(t.p.driver->startCross, (std::array<std::int32_t, 3>{1000, 0, 0}));
    t.step({{20, 25000, 0}, {21, 2000, 500}}); // 20 finishes; 21 stands beyond the start line
    EXPECT_TRUE(t.followed().empty());
    t.step({{21, 3000, 500}});
    EXPECT_TRUE(t.followed().empty()); // its crossing was while 20 was followed
    // Going back behind the line makes a new crossing possible, and with nobody followed it now
    // counts.
    t.step({{21, -1000, 500}});
    t.step({{21, 1000, 500}});
    EXPECT_EQ(t.followed(), TyufArrayOfWord{21});
}

// Standing beyond the line is not enough: no crossing from the near side was seen, so moving
// further on changes nothing.
TEST(AutoFollow, ATransponderBeyondTheStartLineWhenAutoFollowStartsIsNotPicked)
{
    Pitch t;
    t.step({{20, 1000, 0}});
    t.autoOn();
    t.step({{20, 2000, 0}});
    EXPECT_TRUE(t.followed().empty());
}

TEST(AutoFollow, AFollowerWithoutPositionIsDroppedAfter5000ms)
{
    // At noon, and with its last position a second before midnight and the newest live position
    // after it.
    for (const QTime seenAt : {QTime(12, 0), QTime(23, 59, 59)}) {
        Pitch t;
        // The two steps below take 100 ms each, so the position that starts the following is
        // reported exactly at the chosen time.
        t.p.rig.clock.setNow(QDateTime(QDate(2024, 5, 6), seenAt.addMSecs(-200)));
        t.step({{20, -1000, 0}});
        t.autoOn();
        t.step({{20, 1000, 0}});
        ASSERT_EQ(t.followed(), TyufArrayOfWord{20});
        const std::int32_t seen = t.p.rig.clock.now().time().msecsSinceStartOfDay();
        t.p.rig.clock.advance(10001); // its position is no longer known
        const std::int32_t day = 24 * 60 * 60 * 1000;
        // The time of day wraps at midnight: 23:59:59 is 86399000, and 5000 ms later is 4000. A
        // plain subtraction would give a negative age there.
        t.p.window.lastPos = (seen + 5000) % day;
        t.cam->AutoFollowCheck();
        // The clock already stands 10001 ms further on, yet the follower is kept, because the
        // newest live position is just 5000 ms after its last one. One millisecond more drops it.
        EXPECT_EQ(t.followed(), TyufArrayOfWord{20}) << seenAt.toString().toStdString();
        t.p.window.lastPos = (seen + 5001) % day;
        t.cam->AutoFollowCheck();
        EXPECT_TRUE(t.followed().empty()) << seenAt.toString().toStdString();
    }
}

TEST(AutoFollow, TheSettingsWindowShowsThePitchsLinesAndTheChosenOnes)
{
    Pitch t;
    // The name is overwritten when the window opens, so a line that the pitch does not have never
    // reaches the list of choices.
    t.p.camera().SetStartLine("Gone"); // the panel's own lines are written back first
    TyufDomeSettingsModel& frame = t.cam->OpenSettings().Frame();
    EXPECT_EQ(t.p.camera().StartLine(), "Start");
    EXPECT_EQ(frame.Items(TyufDomeField::StartLine), QStringList({"Start", "Finish"}));
    EXPECT_EQ(frame.Items(TyufDomeField::CamArea), QStringList{"Zone"});
    EXPECT_EQ(frame.Value(TyufDomeField::StartLine).toString(), "Start");
    EXPECT_EQ(frame.Value(TyufDomeField::CamArea).toString(), "Zone");
    EXPECT_TRUE(frame.DirectionLine(TyufDomeField::FinishDirection).Known);
    EXPECT_FALSE(frame.GroupVisible(TyufDomeGroup::AutoFollow)); // AutoSelectFollowing is off
}

TEST(AutoFollow, EachRuleThatEndsFollowing)
{
    struct Case {
        const char* name;
        std::function<void(Pitch&)> then;
        bool dropped;
    };
    const Case cases[] = {
        {"finish line crossed in its direction", [](Pitch& t) { t.step({{20, 21000, 0}}); }, true},
        {"finish line crossed the other way",
         [](Pitch& t) {
             // The finish line now counts in the other direction. The same move to 21 m crosses it
             // but is no finish, and it stays inside the area, which reaches to 30 m.
             t.cam->AutoFollowSettings(&t.field, "Start", "Finish", lcdPositiveX, lcdNegativeX);
             t.step({{20, 21000, 0}});
         },
         false},
        {"back over the start line", [](Pitch& t) { t.step({{20, -500, 0}}); }, true},
        {"out of the area", [](Pitch& t) { t.step({{20, 5000, 15001}}); }, true},
        {"no longer allowed",
         [](Pitch& t) {
             t.p.rig.owner.list.ItemByAntennaID(20)->SetCanAutoFollow(false);
             t.step({{20, 5000, 0}});
         },
         true},
        {"moving on inside the area", [](Pitch& t) { t.step({{20, 19000, -14000}}); }, false},
    };
    // Each case gets a fresh pitch with 20 followed at (1 m, 0). The moves are chosen to touch one
    // rule at a time: -500 is behind the start line but well inside the area, and y = 15001 is 1
    // mm outside it.
    for (const Case& c : cases) {
        Pitch t;
        t.step({{20, -1000, 0}});
        t.autoOn();
        t.step({{20, 1000, 0}});
        ASSERT_EQ(t.followed(), TyufArrayOfWord{20}) << c.name;
        c.then(t);
        EXPECT_EQ(t.followed().empty(), c.dropped) << c.name;
    }
}

TEST(AutoFollow, TheStartPositionIsTheLinesMiddleAtItsOwnOrTheCamerasHeight)
{
    Pitch t;
    // The middle is at -500.5 and 4998.5, which comes out as -500 and 4998 in whole millimetres.
    t.start->setStartPoint(-1001, -3);
    t.start->setEndPoint(0, 10000);
    t.p.camera().SetStartLineHeightInMM(1800);
    t.cam->DoSettingsChanged();
    EXPECT_EQ(t.p.driver->startCross, (std::array<std::int32_t, 3>{-500, 4998, 1800}));
    // The line's own height takes precedence over the 1800 set for the camera, which stays set.
    t.start->SetHeightInMM(900);
    t.cam->DoSettingsChanged();
    EXPECT_EQ(t.p.driver->startCross[2], 900);
}

TEST(AutoFollow, WithoutFinishLineOrCameraAreaTheCheckDoesNotRun)
{
    {
        // The unchanged pitch allows auto follow, so the failures below come from the one change
        // each case makes.
        Pitch t;
        EXPECT_TRUE(t.cam->AutoFollowPossible());
    }
    struct Case {
        const char* name;
        std::function<void(Pitch&)> change;
    };
    const Case cases[] = {
        {"no camera object for the index", [](Pitch& t) { t.cameraObject->SetCameraIndex(3); }},
        {"no finish line", [](Pitch& t) { t.p.camera().SetFinishLine("Gone"); }},
    };
    for (const Case& c : cases) {
        Pitch t;
        c.change(t);
        t.cam->DoSettingsChanged();
        EXPECT_FALSE(t.cam->AutoFollowPossible()) << c.name;
        t.cam->AutoFollowClicked(true);
        // The click is still accepted as the chosen mode; what does not start is the check itself.
        EXPECT_EQ(t.cam->GetTrackMode(), trkAuto) << c.name;
        EXPECT_FALSE(t.cam->AutoFollowRunning()) << c.name;
    }
}
