// The follow control of the camera driver base against a live antenna list on a fake clock: the
// dead band, the speed command, the zoom of one transponder, the group window with athletes pushed
// out and taken back, the poll back-off, daily homing and the position asked for on demand.
#include "measurement/antennas/FollowData.h"
#include "shared/config/FieldSettings.h"
#include "shared/types/MathSupport.h"
#include "video/support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr double cDeg = cPi / 180;

struct DomeCameraTest : ::testing::Test {
    static void SetUpTestSuite() { preCalculatePositionWeights(100); }

    explicit DomeCameraTest(QDateTime start = QDateTime(QDate(2024, 5, 6), QTime(12, 0))) : rig(start) {}

    // A driver for the rig's camera, in use and following the ids given.
    std::unique_ptr<RecordingCamera> makeCamera(const TyufArrayOfWord& follow = {})
    {
        auto cam = std::make_unique<RecordingCamera>(&rig.owner, rig.followIndex, rig.services());
        cam->InitializeCam(0);
        cam->SetInUse(true);
        if (!follow.empty())
            cam->SetFollowAntennasIDs(follow);
        return cam;
    }
    // One follow step: the camera answers with `at`.
    static void answer(RecordingCamera& cam, const TyufPTZRad& at = {}) { cam.PositionReceived(at); }
    static TyufFollowAntenna* item(RecordingCamera& cam, std::uint16_t id)
    {
        TyufFollowAntennas& list = cam.GetFollowingAntennas();
        for (std::int32_t i = 0; i < list.Count(); ++i)
            if (list.Item(i).AntennaID() == id)
                return &list.Item(i);
        return nullptr;
    }
    // Two athletes close together on one side (70, 71) and one (72) at `loneX`.
    void reportGroup(std::int32_t loneX)
    {
        rig.report(70, 20000, 1000);
        rig.report(71, 21000, 1000);
        rig.report(72, loneX, 1000);
    }
    // Direction from the camera (0, -40000) to (x, y).
    static double direction(double x, double y) { return std::atan2(y + 40000, x); }

    CameraRig rig;
};

} // namespace

TEST_F(DomeCameraTest, TargetPointStaysInsideTheDeadBandAndTrailsAtItsEdge)
{
    rig.camera().SetMinPosOffset(2);
    rig.report(20, 1000, 1000);
    rig.owner.list.ItemByAntennaID(20); // the entry exists before it is followed
    auto cam = makeCamera({20});
    ASSERT_EQ(cam->GetTrackMode(), trkTransponder);

    answer(*cam);
    EXPECT_EQ(cam->LastTPPosition().XinMM, 1000);
    EXPECT_TRUE(cam->LastTPPosition().Valid);
    const TyufPTZRad first = cam->LastCalcPosition();

    // 1.5 m away: inside the band, the point and so the target's angles stay.
    rig.advance(2000);
    rig.report(20, 2500, 1000);
    const TyufPTZRad camAt{0, first.Pan + 0.05, first.Tilt, first.Zoom};
    answer(*cam, camAt);
    EXPECT_EQ(cam->LastTPPosition().XinMM, 1000);
    EXPECT_DOUBLE_EQ(cam->LastCalcPosition().Pan, first.Pan);
    // No feed-forward: only the correction, over the 2 s between the targets.
    EXPECT_NEAR(cam->LastCamSpeed().Pan, 0.05 / 2.0, 1e-12);

    // 10 m from the point: it moves 8 m along the way and trails 2 m behind.
    rig.advance(2000);
    rig.report(20, 11000, 1000);
    answer(*cam);
    EXPECT_EQ(cam->LastTPPosition().XinMM, 9000);
    EXPECT_EQ(cam->LastTPPosition().YinMM, 1000);
    EXPECT_EQ(rig.owner.sentPositions, 3);
}

TEST_F(DomeCameraTest, TransponderWithoutPositionKeepsThePointOrDriftsToTheStartLine)
{
    rig.camera().SetMinPosOffset(0);
    rig.report(20, 5000, 1000);
    auto cam = makeCamera({20});
    answer(*cam);
    const RyufPositionRec kept = cam->LastTPPosition();

    rig.owner.list.AddAntenna(nullptr, 30, 1, 0); // never reported
    cam->SetFollowAntennasIDs({30});
    rig.advance(2000);
    answer(*cam);
    EXPECT_EQ(cam->LastTPPosition().XinMM, kept.XinMM);
    EXPECT_EQ(cam->LastTPPosition().YinMM, kept.YinMM);

    cam->SetTrackMode(trkAuto);
    cam->SetAutoFollowLastStartCrossPos(-3000, 2000, 0);
    answer(*cam);
    EXPECT_EQ(cam->LastTPPosition().XinMM, -3000);
    EXPECT_EQ(cam->LastTPPosition().YinMM, 2000);
}

TEST(DomeCameraSpeed, DeltaRaisedFeedForwardAndWrap)
{
    CameraRig rig;
    TyufCameraSetting& s = rig.camera();
    s.SetPanTPSpeedFactor(0.5);
    struct Row {
        const char* name;
        double target, camera, previous;
        std::optional<std::int64_t> delta;
        double speed;
    };
    const Row rows[] = {
        // ΔT below the interval (100 ms) is raised to it.
        {"raised", 1.0, 1.1, 1.2, 40, (0.2 * 0.5 + 0.1) / 0.1},
        {"longer", 1.0, 1.1, 1.2, 200, (0.2 * 0.5 + 0.1) / 0.2},
        // Targets with the same stamp, or without a previous one: the correction alone.
        {"same stamp", 1.0, 1.1, 1.2, 0, 0.1 / 0.1},
        {"no previous", 1.0, 1.1, 1.2, std::nullopt, 0.1 / 0.1},
        // Across 0/2pi the difference is the short way round.
        {"wrap", 0.1, 6.2, 6.2, 100, ((6.2 - 0.1 - c2Pi) * 0.5 + (6.2 - 0.1 - c2Pi)) / 0.1},
    };
    for (const Row& r : rows) {
        const TyufPTZRad t{7, r.target, 0.5, 2}, c{0, r.camera, 0.6, 3}, p{5, r.previous, 0.5, 2};
        const TyufPTZRad v = TyufDomeCamera::CalcSpeed(t, c, p, r.delta, s, false, 0);
        EXPECT_NEAR(v.Pan, r.speed, 1e-9) << r.name;
        EXPECT_EQ(v.TimeStampInMS, 7) << r.name;
    }
    const TyufPTZRad wrapped = TyufDomeCamera::CalcSpeed({7, 0.1, 0, 0}, {0, 6.2, 0, 0}, {5, 6.2, 0, 0}, 100, s, false, 0);
    EXPECT_LT(std::abs(wrapped.Pan), 3.0);

    // Zoom: camera minus target plus feed-forward, not divided by time; a hand-zoom speed wins.
    const TyufPTZRad z = TyufDomeCamera::CalcSpeed({7, 0, 0, 5}, {0, 0, 0, 8}, {5, 0, 0, 4}, 100, s, false, 0);
    EXPECT_DOUBLE_EQ(z.Zoom, 3 + (4 - 5));
    EXPECT_DOUBLE_EQ(TyufDomeCamera::CalcSpeed({7, 0, 0, 5}, {0, 0, 0, 8}, {5, 0, 0, 4}, 100, s, true, -4).Zoom, -4);
}

TEST_F(DomeCameraTest, ZoomOfOneTransponderGrowsFlooredBetweenItsDistances)
{
    TyufCameraSetting& s = rig.camera();
    s.SetMinPosOffset(0);
    s.SetMinZoomAtInMM(20000);
    s.SetMaxZoomAtInMM(60000);
    s.SetMinZoomLength(10);
    s.SetMaxZoomLength(210);
    struct Row {
        std::int32_t y; // the camera stands at y = -40000
        std::int32_t percent;
        double zoom;
    };
    const Row rows[] = {
        {-20000, 50, 1.0},  // at the near distance
        {-10000, 50, 3.0},  // 1 + floor(10 x 10000 / 40000)
        {10000, 50, 8.0},   // 1 + floor(10 x 30000 / 40000)
        {10000, 100, 16.0}, // 1 + floor(20 x 30000 / 40000)
        {20000, 50, 21.0},  // at the far distance: the longest zoom whatever the percentage
        {40000, 10, 21.0},
    };
    std::uint16_t id = 40;
    for (const Row& r : rows) {
        rig.report(id, 1, r.y);
        auto cam = makeCamera({id});
        cam->SetZoomPercentage(r.percent);
        answer(*cam);
        EXPECT_DOUBLE_EQ(cam->LastCalcPosition().Zoom, r.zoom) << r.y << " " << r.percent;
        ++id;
    }
}

TEST_F(DomeCameraTest, GroupOfFortyEightDegreesFitsFortyNineGivesAWindowAtOneSide)
{
    // Two athletes symmetric about the camera's line of sight, 41 m away.
    const auto halfX = [](double spreadDeg) { return std::lround(41000 * std::tan(spreadDeg / 2 * cDeg)); };
    struct Row {
        double spread;
        bool fits;
    };
    for (const Row r : {Row{48.4, true}, Row{48.6, false}}) {
        const auto x = static_cast<std::int32_t>(halfX(r.spread));
        const std::uint16_t right = r.fits ? 50 : 60, left = right + 1;
        rig.report(right, x, 1000);
        rig.report(left, -x, 1000);
        auto cam = makeCamera({right, left});
        answer(*cam);
        const TyufPTZRad t = cam->LastCalcPosition();
        const double minPan = direction(x, 1000), maxPan = direction(-x, 1000);
        if (r.fits) {
            EXPECT_NEAR(t.Pan, cPi / 2, 1e-6);
            // The view angle takes the 5 m margins on both sides.
            EXPECT_GT(t.Zoom, (maxPan - minPan) * 0.6);
            EXPECT_EQ(item(*cam, left)->OutOfGroupCount(), 0);
        } else {
            // The centre lies on the line of sight, so the previous pan (0) decides the side:
            // the window keeps to the smaller pans, 24 degrees from its edge.
            EXPECT_NEAR(t.Pan, minPan + 24 * cDeg, 1e-6);
            EXPECT_EQ(item(*cam, left)->OutOfGroupCount(), 1);
            EXPECT_EQ(item(*cam, right)->OutOfGroupCount(), 0);
        }
        EXPECT_EQ(t.TimeStampInMS, rig.clock.now().time().msecsSinceStartOfDay());
    }
}

TEST_F(DomeCameraTest, AthletePushedOutOfAWideGroupIsDroppedAfterAThousandSteps)
{
    reportGroup(-20000);
    auto cam = makeCamera({70, 71, 72});
    const auto step = [&](std::int32_t loneX) {
        rig.clock.advance(100);
        reportGroup(loneX);
        answer(*cam);
    };
    answer(*cam);
    for (int i = 1; i < 99; ++i)
        step(-20000);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 99);
    const double minPan = direction(21000, 1000);
    EXPECT_NEAR(cam->LastCalcPosition().Pan, minPan + 24 * cDeg, 1e-3);

    // The 100th wide step pushes it out; from then on each step outside the window counts on.
    step(-20000);
    EXPECT_NEAR(cam->LastCalcPosition().Pan, minPan + 24 * cDeg, 1e-3);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 101);
    step(-20000); // the pair alone fits: the camera centres on it
    EXPECT_NEAR(cam->LastCalcPosition().Pan, (direction(20000, 1000) + direction(21000, 1000)) / 2, 1e-6);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 102);

    while (item(*cam, 72) && item(*cam, 72)->OutOfGroupCount() <= 1000)
        step(-20000);
    ASSERT_NE(item(*cam, 72), nullptr);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 1001);
    step(-20000);
    EXPECT_EQ(item(*cam, 72), nullptr);
    EXPECT_EQ(cam->GetFollowingAntennas().Count(), 2);
}

TEST_F(DomeCameraTest, AthletePushedOutComesBackInsideTheWindow)
{
    reportGroup(-20000);
    auto cam = makeCamera({70, 71, 72});
    answer(*cam);
    for (int i = 1; i < 105; ++i) {
        rig.clock.advance(100);
        reportGroup(-20000);
        answer(*cam);
    }
    ASSERT_GE(item(*cam, 72)->OutOfGroupCount(), 100);
    // It runs over to the pair: inside the window it counts again.
    rig.clock.advance(1500);
    reportGroup(20500);
    answer(*cam);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 0);
    rig.clock.advance(100);
    reportGroup(20500);
    answer(*cam);
    EXPECT_EQ(item(*cam, 72)->OutOfGroupCount(), 0);
    EXPECT_EQ(cam->GetFollowingAntennas().Count(), 3);
}

TEST_F(DomeCameraTest, GroupWithoutUsableEntryOrExtremeKeepsThePreviousTarget)
{
    rig.report(80, 3000, 1000);
    rig.report(81, -3000, 1000);
    auto cam = makeCamera({80, 81});
    answer(*cam);
    const TyufPTZRad before = cam->LastCalcPosition();
    ASSERT_GT(before.Pan, 0);

    // Nobody reported within the last second.
    rig.advance(3000);
    answer(*cam, {0, before.Pan + 0.1, before.Tilt, before.Zoom});
    EXPECT_EQ(cam->LastCalcPosition(), before);
    EXPECT_NEAR(cam->LastCamSpeed().Pan, 0.1 / 0.1, 1e-9); // correction only, over the interval

    // The first athlete counted stands on the camera's ground point: it has no direction, so one
    // pan extreme stays unknown.
    rig.camera().SetPosXinMM(4000);
    rig.camera().SetPosYinMM(1000);
    rig.report(82, 4000, 1000);
    rig.report(84, 7000, 5000);
    RecordingCamera onFoot(&rig.owner, rig.followIndex, rig.services());
    onFoot.InitializeCam(0);
    onFoot.SetInUse(true);
    onFoot.SetFollowAntennasIDs({84, 82}); // the list is walked from its end: 82 first
    answer(onFoot);
    EXPECT_EQ(onFoot.LastCalcPosition(), TyufPTZRad{});
    EXPECT_EQ(onFoot.LastCamSpeed(), TyufPTZRad{});
}

TEST(DomeCameraMidnight, FollowStepAcrossMidnightSteersAsAtNoon)
{
    preCalculatePositionWeights(100);
    const auto speeds = [](QTime start) {
        CameraRig rig(QDateTime(QDate(2024, 5, 6), start));
        rig.camera().SetMinPosOffset(0);
        rig.report(20, 1000, 1000);
        RecordingCamera cam(&rig.owner, rig.followIndex, rig.services());
        cam.InitializeCam(0);
        cam.SetInUse(true);
        cam.SetFollowAntennasIDs({20});
        cam.PositionReceived({});
        rig.clock.advance(100);
        rig.report(20, 2000, 1500);
        cam.PositionReceived({});
        return cam.speeds;
    };
    const auto noon = speeds(QTime(12, 0));
    const auto midnight = speeds(QTime(23, 59, 59, 950));
    ASSERT_EQ(noon.size(), 2u);
    ASSERT_EQ(midnight.size(), 2u);
    EXPECT_NEAR(midnight[1].Pan, noon[1].Pan, 1e-9);
    EXPECT_NEAR(midnight[1].Tilt, noon[1].Tilt, 1e-9);
    EXPECT_NE(noon[1].Pan, 0.0);
}

TEST_F(DomeCameraTest, UnansweredPollsStopThenResetWithGrowingIntervals)
{
    rig.report(20, 1000, 1000);
    auto cam = makeCamera({20});
    std::vector<std::uint32_t> polls;
    std::vector<int> asked;
    int seen = 0;
    const auto watch = [&] {
        while (seen < cam->count(QStringLiteral("get position"))) {
            ++seen;
            polls.push_back(rig.clock.tickCount());
            asked.push_back(cam->PositionAsked());
        }
        return polls.size() >= 14;
    };
    ASSERT_TRUE(rig.run(watch, 20000));
    // PositionAsked after each poll: 1 .. 11, then the reset starts over.
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3}));
    const std::vector<int> expected = {100, 100, 100, 100, 100, 100, 600, 700, 800, 900, 1000, 1000, 100};
    for (std::size_t i = 0; i + 1 < polls.size(); ++i) {
        const auto gap = static_cast<int>(polls[i + 1] - polls[i]);
        EXPECT_GE(gap, expected[i]) << i;
        EXPECT_LE(gap, expected[i] + 2) << i;
    }
    // Polls 7 .. 11 (6 .. 10 unanswered) stop the camera, the 12th (11 unanswered) resets.
    EXPECT_EQ(cam->count(QStringLiteral("speed")), 5);
    EXPECT_EQ(cam->count(QStringLiteral("reset")), 1);
    EXPECT_EQ(rig.owner.logged(QStringLiteral("Didn't get an answer from camera within interval: 11")), 1);

    cam->PositionReceived({});
    EXPECT_EQ(cam->PositionAsked(), 0);
}

TEST_F(DomeCameraTest, FirstAnswerLoggedOncePerConnectAndSameModeChangesNothing)
{
    auto cam = makeCamera();
    cam->PositionReceived({});
    cam->PositionReceived({});
    EXPECT_EQ(rig.owner.logged(QStringLiteral("Camera: First position data received")), 1);
    EXPECT_TRUE(cam->HasReceivedData());
    cam->Connect();
    EXPECT_FALSE(cam->HasReceivedData());
    cam->PositionReceived({});
    EXPECT_EQ(rig.owner.logged(QStringLiteral("Camera: First position data received")), 2);

    // Not following: answers run no step; the poll only asks.
    EXPECT_TRUE(cam->speeds.empty());
    cam->SetTrackMode(trkJoystick);
    const auto modes = rig.owner.modes;
    const auto interval = cam->PollInterval();
    cam->SetTrackMode(trkJoystick);
    EXPECT_EQ(rig.owner.modes, modes);
    EXPECT_EQ(cam->PollInterval(), interval);
    cam->SetTrackMode(trkNone);
    EXPECT_EQ(cam->GetTrackMode(), trkNone);
    EXPECT_EQ(cam->PollInterval(), TyufDomeCamera::cEmptyListPollMS);

    // The answer is stamped after the newest live position.
    rig.owner.lastPos = 4711;
    cam->PositionReceived({0, 1, 2, 3});
    EXPECT_EQ(cam->LastCamPosition(), (TyufPTZRad{4712, 1, 2, 3}));
}

TEST_F(DomeCameraTest, HomingRunsAtTheFirstConnectOfADayThenTheFirstPreset)
{
    rig.camera().SetDailyHomingAtFirstStart(true);
    rig.camera().AddPreset(QStringLiteral("Centre"), 1.5, 0.7, 3);
    auto cam = makeCamera();
    const QString section = QStringLiteral("RaduZidivir_Cam1");
    cam->CameraConnected();
    EXPECT_EQ(cam->count(QStringLiteral("home")), 1);
    EXPECT_EQ(cam->count(QStringLiteral("prop status")), 1);
    const std::int32_t today = static_cast<std::int32_t>(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 6)));
    EXPECT_EQ(rig.registry.ReadInteger(section, QStringLiteral("LastHomingDate"), 0), today);

    rig.advance(29990);
    EXPECT_EQ(cam->count(QStringLiteral("set position")), 0);
    rig.advance(20);
    ASSERT_EQ(cam->positions.size(), 1u);
    EXPECT_EQ(cam->positions[0].Pan, 1.5);
    EXPECT_EQ(cam->positions[0].Zoom, 3);

    cam->CameraConnected(); // the same day
    EXPECT_EQ(cam->count(QStringLiteral("home")), 1);
    rig.clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(8, 0)));
    cam->CameraConnected();
    EXPECT_EQ(cam->count(QStringLiteral("home")), 2);
    EXPECT_EQ(rig.registry.ReadInteger(section, QStringLiteral("LastHomingDate"), 0), today + 1);

    rig.camera().SetDailyHomingAtFirstStart(false);
    cam->InitializeCam(0);
    rig.clock.setNow(QDateTime(QDate(2024, 5, 9), QTime(8, 0)));
    cam->CameraConnected();
    EXPECT_EQ(cam->count(QStringLiteral("home")), 2);
}

TEST(DomeCameraClock, ClockIsSetAtTheNextWholeSecond)
{
    CameraRig rig(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0, 400)));
    rig.camera().SetCalibrateTime(true);
    RecordingCamera cam(&rig.owner, rig.followIndex, rig.services());
    cam.InitializeCam(0);
    cam.CameraConnected();
    int msAtSet = -1;
    ASSERT_TRUE(rig.run(
        [&] {
            if (msAtSet < 0 && cam.count(QStringLiteral("set time")) == 1)
                msAtSet = rig.clock.now().time().msec();
            return msAtSet >= 0;
        },
        2000));
    EXPECT_LT(msAtSet, 10);
    EXPECT_EQ(rig.clock.now().time().second(), 1);
    rig.advance(3000);
    EXPECT_EQ(cam.count(QStringLiteral("set time")), 1);
}

TEST_F(DomeCameraTest, PositionOnDemandArrivesLaterOrTimesOut)
{
    auto cam = makeCamera();
    std::vector<TyufPTZRad> answers;
    const auto keep = [&](const TyufPTZRad& p) { answers.push_back(p); };

    rig.owner.lastPos = 100;
    cam->GetCurrentPosition(keep);
    EXPECT_EQ(cam->count(QStringLiteral("get position")), 1);
    cam->GetCurrentPosition(keep); // another is waiting: a cleared answer at once
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].TimeStampInMS, 0);
    cam->PositionReceived({0, 0.5, 0.6, 7});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], (TyufPTZRad{101, 0.5, 0.6, 7}));

    cam->GetCurrentPosition(keep);
    rig.advance(990);
    EXPECT_EQ(answers.size(), 2u);
    rig.advance(20);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].TimeStampInMS, 0);
    cam->PositionReceived({0, 0.5, 0.6, 7}); // a late answer goes nowhere
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(DomeCameraTest, PitchTransposesTheCameraPositionAndPanOffset)
{
    rig.camera().SetPanOffset(10);
    auto cam = makeCamera();
    TyufFieldSettings field;
    field.SetFieldTransposeRotation(0.05);
    field.SetRoamingTranspose(1000, 2000, 0.1);
    cam->SetField(&field);
    // (0, -40000) turned by 0.1 rad, then moved by (1000, 2000).
    EXPECT_EQ(cam->Settings().PosXinMM(), 3993 + 1000);
    EXPECT_EQ(cam->Settings().PosYinMM(), -39800 + 2000);
    EXPECT_DOUBLE_EQ(cam->Settings().PanOffset(), 18.6); // 10 + 0.15 rad, one decimal
    EXPECT_EQ(rig.camera().PosXinMM(), 0); // the configuration stays
}

TEST(DomeCameraCredentials, StreamAddressesAreMaskedForLogs)
{
    EXPECT_EQ(MaskStreamCredentials(QStringLiteral("rtsp://user:secret@10.0.0.5/?inst=2")),
              QStringLiteral("rtsp://user:***@10.0.0.5/?inst=2"));
    EXPECT_EQ(MaskStreamCredentials(QStringLiteral("rtsp://user@10.0.0.5")), QStringLiteral("rtsp://user@10.0.0.5"));
    EXPECT_EQ(MaskStreamCredentials(QStringLiteral("rtsp://10.0.0.5/?a=b:c@d")), QStringLiteral("rtsp://10.0.0.5/?a=b:c@d"));
}
