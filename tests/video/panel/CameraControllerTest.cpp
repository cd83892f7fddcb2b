// The camera controller over a driver that records its hooks, on a fake clock: the driver by
// camera type, track modes and the caption, joystick and zoom rocker, presets, the recording
// state, the position feed, closing, the camera log file and the settings window.
#include "video/panel/PanelTestSupport.h"

#include "shared/config/ServerConfig.h"
#include "shared/db/Database.h"
#include "shared/log/LogWindowModel.h"
#include "video/panel/DomeSettingsModel.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace yuf;
using namespace yuf::test;

namespace {

// Each test builds a controller with make() on its own PanelRig, acts on it with the calls the
// window or a timer would use, and then compares its getters with what the rig's driver and window
// have collected. A position request stays open until p.answer() delivers pan, tilt and zoom, so
// tests of presets and of the position feed check both before and after that call. Settings that
// matter at the start are written to p.camera() before make(). The collected lists keep growing
// during a test, which is why many checks compare with a count taken just before a step.
struct Panel : ::testing::Test {
    static void SetUpTestSuite() { preCalculatePositionWeights(100); }
    PanelRig p;
};

// The rows of one settings section as sqlite3 reads them from the database file.
QStringList sectionRows(const QString& file, const QString& section)
{
    // The query runs in a separate sqlite3 process, so it sees a value only once the program has
    // written it to the file. A NULL value makes the whole joined text NULL, which prints as an
    // empty line and is dropped by the split.
    QByteArray out;
    EXPECT_EQ(runProgram("sqlite3", {file, "select SET_IDENT || '=' || SET_VALUE from SETTINGS where SET_SECTION = '"
                                               + section + "' order by SET_IDENT"},
                         &out),
              0);
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(Panel, DriverFollowsTheCameraTypeAndOtherTypesAreRecordedAsBosch)
{
    struct Case {
        TyufCameraType type;
        QString manufacturer; // set after the type when not empty
        TyufCameraType driven;
    };
    // ctBoschSD and ctNone have no driver of their own and end as ctBoschIP. The last row sets a
    // manufacturer after a valid type, and the camera must still come out as ctBoschIP.
    const Case cases[] = {
        {ctBoschIP, {}, ctBoschIP},
        {ctHikvision, {}, ctHikvision},
        {ctPixellot, {}, ctPixellot},
        {ctBoschSD, {}, ctBoschIP},
        {ctNone, {}, ctBoschIP},
        {ctBoschIP, QStringLiteral("bosch"), ctBoschIP}, // no type for this spelling
    };
    for (const Case& c : cases) {
        // A fresh rig for each row, because the recorded driver types and the camera list would
        // otherwise carry over and spoil the counts below.
        PanelRig rig;
        rig.camera().SetCameraType(c.type);
        if (!c.manufacturer.isEmpty())
            rig.camera().SetManufacturer(c.manufacturer);
        // Taken before make(): the new camera is appended, so the old count is also its zero-based
        // index, which both the controller and the driver must report.
        const int cameras = rig.rig.owner.list.CameraCount();
        auto cam = rig.make();
        cam->InitializeRaduzidivir(0); // again: no second registration, no second driver
        ASSERT_EQ(rig.types.size(), 1u);
        EXPECT_EQ(rig.types[0], c.driven) << int(c.type);
        EXPECT_EQ(rig.camera().CameraType(), c.driven) << int(c.type);
        EXPECT_EQ(rig.rig.owner.list.CameraCount(), cameras + 1);
        EXPECT_EQ(cam->CamFollowIndex(), cameras);
        EXPECT_EQ(rig.driver->CamFollowIndex(), cameras);
    }
}

TEST_F(Panel, TrackModesSetTheCaptionAndTheAutoFollowBoxWithoutItsRule)
{
    auto cam = p.make();
    EXPECT_EQ(cam->GetTrackMode(), trkJoystick);
    EXPECT_EQ(cam->Caption(), "Control camera 1 [Manuel]");
    EXPECT_EQ(cam->ZoomLevel(), 100);
    ASSERT_FALSE(p.window.zooms.empty());
    EXPECT_EQ(p.window.zooms.back(), 100);
    ASSERT_FALSE(p.window.follows.empty());
    EXPECT_EQ(p.window.follows.back().mode, trkJoystick);

    // A click by the operator, as opposed to SetTrackMode, which changes the box from code. The
    // mode becomes trkAuto even though following itself can't run yet.
    cam->AutoFollowClicked(true);
    EXPECT_EQ(cam->GetTrackMode(), trkAuto);
    EXPECT_TRUE(cam->AutoFollowChecked());
    EXPECT_EQ(cam->Caption(), "Control camera 1 [Auto select]");
    EXPECT_FALSE(cam->AutoFollowRunning()); // no start line, finish line or area

    // Clearing the box from here must not turn the new mode into trkJoystick.
    cam->SetTrackMode(trkTransponder);
    EXPECT_EQ(cam->GetTrackMode(), trkTransponder);
    EXPECT_FALSE(cam->AutoFollowChecked());
    EXPECT_EQ(cam->Caption(), "Control camera 1 [Follow]");
    EXPECT_EQ(p.window.follows.back().mode, trkTransponder);

    // trkNone has no caption text, so the brackets stay empty, and entering it sends one speed
    // command to the driver. The count is relative because earlier mode changes may have sent some
    // too.
    const int stops = p.driver->count("speed");
    cam->SetTrackMode(trkNone);
    EXPECT_EQ(cam->Caption(), "Control camera 1 []");
    EXPECT_EQ(p.driver->count("speed"), stops + 1);

    // Here the click's own rule applies: clearing the box by hand selects trkJoystick, even from
    // trkNone, while the clearing done inside SetTrackMode above did not.
    cam->AutoFollowClicked(false);
    EXPECT_EQ(cam->GetTrackMode(), trkJoystick);
}

TEST_F(Panel, JoystickSpeedsAreFractionsOfTheHalfAreaAndOnlyWhileConnected)
{
    p.rig.report(20, 1000, 0);
    auto cam = p.make();
    // Adding an antenna to follow is enough to switch to trkTransponder; no SetTrackMode call is
    // needed.
    cam->FollowAntennasAdd(20);
    ASSERT_EQ(cam->GetTrackMode(), trkTransponder);
    ASSERT_EQ(p.window.follows.back().ids, TyufArrayOfWord{20});

    struct Case {
        int x, y;
        double pan, tilt;
    };
    // The expected values fit a joystick area of 200 by 200 with its centre at 100,100. For the
    // last row, pan is (200 - 100) / 100 = 1 and tilt is (150 - 100) / 100 = 0.5; left and top
    // give negative speeds.
    const Case cases[] = {{100, 100, 0, 0}, {0, 0, -1, -1}, {200, 150, 1, 0.5}};
    // Pressing at the centre takes over control without asking for any movement, so the mode
    // change is seen apart from the speeds.
    cam->JoystickMouseDown(cases[0].x, cases[0].y);
    EXPECT_EQ(cam->GetTrackMode(), trkJoystick);
    EXPECT_TRUE(cam->FollowingAntennaIDs().empty()); // taking the joystick ends following
    for (const Case& c : cases) {
        cam->JoystickMouseMove(c.x, c.y);
        ASSERT_FALSE(p.driver->percs.empty());
        EXPECT_EQ(p.driver->percs.back(), (std::array<double, 3>{c.pan, c.tilt, 0})) << c.x << "," << c.y;
    }
    // Releasing the mouse must stop the camera and ask where it came to rest. More than one stop
    // is allowed, but by now there has been just one position request since the driver was made.
    const int stops = p.driver->count("speed");
    cam->JoystickMouseUp();
    EXPECT_FALSE(cam->JoystickActive());
    EXPECT_GT(p.driver->count("speed"), stops);
    EXPECT_EQ(p.driver->count("get position"), 1);

    // 7 is full deflection of the rocker and gives zoom speed 1.0, with pan and tilt at zero.
    // Releasing it puts the rocker back to 0.
    cam->RockerMouseDown(7);
    EXPECT_EQ(p.driver->percs.back(), (std::array<double, 3>{0, 0, 1.0}));
    cam->ZoomMouseUp();
    EXPECT_EQ(cam->RockerPosition(), 0);

    // Outside trkJoystick and without a connection nothing is commanded.
    const std::size_t commands = p.driver->percs.size();
    // JoystickMove is ignored in trkAuto, so the one additional command counted below comes from
    // PTZSpeed.
    cam->SetTrackMode(trkAuto);
    cam->JoystickMove(0, 0);
    cam->PTZSpeed(0.5, 0, 0); // switches back to trkJoystick and drives
    EXPECT_EQ(p.driver->percs.size(), commands + 1);
    // The inputs after this would each ask for full speed, so a missing connection check would
    // show at once as a higher count.
    p.driver->connected = false;
    cam->JoystickMouseDown(0, 0);
    cam->RockerMouseDown(-7);
    cam->PTZSpeed(1, 1, 1);
    EXPECT_EQ(p.driver->percs.size(), commands + 1);
}

TEST_F(Panel, NoPresetsShowOneUndefinedButtonThatDoesNothing)
{
    auto cam = p.make();
    const auto& b = cam->PresetButtons();
    EXPECT_TRUE(b[0].Visible);
    EXPECT_EQ(b[0].Caption, "Undefined");
    EXPECT_FALSE(b[1].Visible || b[2].Visible || b[3].Visible);
    // Buttons are numbered from 1 in the calls but from 0 in the array, so this asks about b[0].
    // The button is visible, yet there is nothing to go to.
    EXPECT_FALSE(cam->PresetGotoEnabled(1));
    cam->PresetClicked(1);
    EXPECT_EQ(p.driver->count("set position"), 0);
}

TEST_F(Panel, FourPresetsShowTheirNamesAndTwoOfOneNameEndAtTheSecond)
{
    TyufCameraSetting& s = p.camera();
    s.AddPreset("Goal", 1.0, 0.1, 2);
    s.AddPreset("Centre", 2.0, 0.2, 3);
    s.AddPreset("Goal", 3.0, 0.3, 4);
    s.AddPreset("Corner", 4.0, 0.4, 5);
    auto cam = p.make();
    QStringList captions;
    for (const auto& b : cam->PresetButtons()) {
        EXPECT_TRUE(b.Visible);
        captions << b.Caption;
    }
    EXPECT_EQ(captions, QStringList({"Goal", "Centre", "Goal", "Corner"}));
    EXPECT_EQ(cam->PresetDescriptions(), captions);
    EXPECT_TRUE(cam->PresetGotoEnabled(4));

    // Going by name sends the camera to each preset of that name in list order, here pan 1.0 and
    // then 3.0. PresetClicked(2) below goes by number and reaches just the second preset, Centre.
    cam->GotoPreset("Goal");
    ASSERT_EQ(p.driver->positions.size(), 2u);
    EXPECT_EQ(p.driver->positions[0].Pan, 1.0);
    EXPECT_EQ(p.driver->positions[1].Pan, 3.0); // the camera ends at the second
    // Going to a preset leaves the trkJoystick mode the controller started in and ends in trkNone.
    EXPECT_EQ(cam->GetTrackMode(), trkNone);
    cam->PresetClicked(2);
    EXPECT_EQ(p.driver->positions.back().Pan, 2.0);
}

TEST_F(Panel, SetPositionNamesThePresetAndSavesTheConfiguration)
{
    p.useDatabase();
    ScriptedOperator op;
    auto cam = p.make();

    op.reply = "Goal";
    // The request only asks the camera for its position. The name is prompted for when the answer
    // arrives, so a camera that stays silent never leads to a prompt.
    cam->PresetSetPosition(1);
    EXPECT_TRUE(op.prompts.isEmpty()); // waits for the camera
    p.answer(1.5, 0.25, 7);
    EXPECT_EQ(op.prompts, QStringList{"Preset: Name of preset 1 [Preset 1]"});
    ASSERT_EQ(p.camera().PresetCount(), 1);
    EXPECT_EQ(p.camera().GetPreset(0).Pan(), 1.5);
    EXPECT_EQ(cam->PresetButtons()[0].Caption, "Goal");
    // One button more than there are presets is shown, as the place to define the next one.
    EXPECT_EQ(cam->PresetButtons()[1].Caption, "Undefined");
    EXPECT_TRUE(cam->PresetButtons()[1].Visible);
    const QString file = p.rig.dir.path() + "/kelvaro.accdb";
    // The test makes no save call, so finding the row in the file shows that setting a preset
    // stores it at once. Sections count from 1: camera 0 and preset 0 are "Dome 1 Preset 1".
    EXPECT_TRUE(sectionRows(file, "Dome 1 Preset 1").contains("Description=Goal"));

    // The first button again: its preset is renamed and moved.
    op.reply = "Gate";
    cam->PresetSetPosition(1);
    p.answer(0.5, 0.25, 3);
    // The prompt offers the preset's present name as the default; for a button without a preset it
    // offers "Preset" and the number, as in the first and third prompts.
    EXPECT_EQ(op.prompts.last(), "Preset: Name of preset 1 [Goal]");
    // Still one preset: a button that already has one overwrites it in place instead of adding
    // another.
    EXPECT_EQ(p.camera().PresetCount(), 1);
    EXPECT_EQ(p.camera().GetPreset(0).Description(), "Gate");
    EXPECT_EQ(p.camera().GetPreset(0).Zoom(), 3.0);
    EXPECT_TRUE(sectionRows(file, "Dome 1 Preset 1").contains("Description=Gate"));

    // Cancel changes nothing.
    op.reply = QString();
    cam->PresetSetPosition(2);
    p.answer(0.1, 0.1, 1);
    EXPECT_EQ(op.prompts.last(), "Preset: Name of preset 2 [Preset 2]");
    EXPECT_EQ(p.camera().PresetCount(), 1);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Panel, ACameraThatGivesNoPositionGetsNoPreset)
{
    ScriptedOperator op;
    op.reply = "Goal";
    auto cam = p.make();
    cam->PresetSetPosition(1);
    // No p.answer() comes, and 1100 ms is enough for the wait to run out. The operator gets the
    // message instead of the name prompt, so the scripted reply is never used.
    p.rig.advance(1100);
    EXPECT_EQ(op.messages, QStringList{"Can't set preset. Camera does not respond"});
    EXPECT_TRUE(op.prompts.isEmpty());
    EXPECT_EQ(p.camera().PresetCount(), 0);
}

TEST_F(Panel, RecordingStateFollowsTheFileSizePolls)
{
    auto cam = p.make();
    struct Poll {
        std::int64_t size;
        TyufCamConnection state;
        int timeout;
    };
    // The first poll differs from the size held before and sets the countdown to 6. Each unchanged
    // poll then takes one off: 5, 4, 3, 2, 1, 0 still count as recording, and -1 ends it.
    std::vector<Poll> polls{{100, comRecording, 6}};
    for (int i = 5; i >= 0; --i)
        polls.push_back({100, comRecording, i});        // six unchanged polls still record
    polls.push_back({100, comNotRecording, -1});        // the seventh does not
    polls.push_back({200, comRecording, 6});            // a change records again
    polls.push_back({300, comRecording, 6});
    // The countdown stays at 6 here, so the state comes from the missing file and not from the
    // countdown running out.
    polls.push_back({-1, comConnected, 6});             // no file: not recording at once
    // The clock is not moved between polls: the countdown counts calls of SetRecordingFilesize,
    // not time.
    for (std::size_t i = 0; i < polls.size(); ++i) {
        cam->SetRecordingFilesize(polls[i].size);
        EXPECT_EQ(cam->ComState(), polls[i].state) << "poll " << i;
        EXPECT_EQ(cam->RecordingTimeout(), polls[i].timeout) << "poll " << i;
    }
    // Eleven polls give four entries, because the window is told only when the state changes.
    EXPECT_EQ(p.window.states, (std::vector<TyufCamConnection>{comRecording, comNotRecording, comRecording,
                                                                comConnected}));

    // A reset takes the state from the connection, and it forgets both the size and the countdown,
    // which go back to -1.
    p.driver->connected = false;
    cam->ResetRecordingState();
    EXPECT_EQ(cam->ComState(), comNotconnected);
    EXPECT_EQ(cam->RecordingFilesize(), -1);
    EXPECT_EQ(cam->RecordingTimeout(), -1);
}

TEST_F(Panel, RecordingStartInMeasurementTimeAndFileNames)
{
    p.camera().SetVideoBufferInCam(330);
    auto cam = p.make();
    cam->SetRecordingInitiatedAt(5000);
    cam->RecordingJEPTimeAtTimeStamp(100000, 104000);
    EXPECT_EQ(cam->RecordingStartAtJEPTime(), 6700);
    EXPECT_TRUE(cam->RecordingJEPTimeSet());
    EXPECT_EQ(p.window.jepStarts, std::vector<std::int32_t>{6700});

    // The delay is 0 from the start, so setting 0 is no change. The window hears of a new start
    // time only when it really moves.
    cam->SetRecordingStartDelayInMS(0); // unchanged: nothing reported
    EXPECT_EQ(p.window.jepStarts.size(), 1u);
    // The start time is held in tenths of a millisecond: a delay of 20 ms moves it by 200, from
    // 6700 to 6900. The repeated call adds no second report.
    cam->SetRecordingStartDelayInMS(20);
    cam->SetRecordingStartDelayInMS(20);
    EXPECT_EQ(p.window.jepStarts, (std::vector<std::int32_t>{6700, 6900}));

    // A playlist name is exchanged for the .ts file of the same name; a name with another ending
    // such as .mp4 is kept.
    cam->SetRecordingFilename("Cam 1 20240506.m3u8");
    EXPECT_EQ(cam->RecordingFilename(), "Cam 1 20240506.ts");
    cam->SetRecordingFilename("Cam 1.mp4");
    EXPECT_EQ(cam->RecordingFilename(), "Cam 1.mp4");
}

TEST_F(Panel, PositionFeedOnlyForAPTZCameraInUseWithSendPositionData)
{
    auto cam = p.make();
    p.window.lastPos = 50000;
    // Switching recording on is what starts the feed timer. The three steps below differ in
    // whether SendCamPosition then leaves it running or stops it.
    cam->SetRecording(true);
    ASSERT_TRUE(cam->SendCamPosRunning());

    cam->SendCamPosition(); // not in use: nothing at all
    EXPECT_TRUE(p.window.positions.empty());
    EXPECT_TRUE(cam->SendCamPosRunning());

    cam->SetInUse(true);
    // For a camera in use, having the sending switched off in the configuration does stop the
    // timer, unlike the step before.
    p.rig.config.SetSendPositionData(false);
    cam->SendCamPosition();
    EXPECT_TRUE(p.window.positions.empty());
    EXPECT_FALSE(cam->SendCamPosRunning());

    p.camera().SetPTZCamera(false);
    p.rig.config.SetSendPositionData(true);
    // The step before stopped the timer, so recording is set again to restart it; it need not be
    // switched off first.
    cam->SetRecording(true);
    cam->SendCamPosition();
    EXPECT_TRUE(p.window.positions.empty());
    EXPECT_TRUE(cam->SendCamPosRunning()); // untouched for a camera that is not PTZ
}

TEST_F(Panel, AStaleCameraPositionIsAskedAfreshAndReportedWhenItArrives)
{
    p.rig.report(20, 1000, 0);
    p.rig.config.SetSendPositionData(true);
    auto cam = p.make();
    cam->SetInUse(true);
    cam->SetFollowAntennasIDs({20});
    // Following would ask for positions by itself and upset the count below. The antenna list
    // survives the change to trkNone, as the report's Antennas show.
    cam->SetTrackMode(trkNone); // no follow steps of its own
    p.window.lastPos = 50000;

    const int asked = p.driver->count("get position");
    // No position has been received yet, so this call can only ask for one; the report is held
    // back until the answer comes.
    cam->SendCamPosition();
    EXPECT_EQ(p.driver->count("get position"), asked + 1);
    EXPECT_TRUE(p.window.positions.empty());
    p.answer(1.2345, -0.5, 2.5);
    ASSERT_EQ(p.window.positions.size(), 1u);
    const RyufCamPosCommunication& r = p.window.positions[0];
    EXPECT_EQ(r.CameraIndex, 0);
    EXPECT_EQ(r.TimeStampInMS, 50001u);
    EXPECT_EQ(r.PanInRad, 1234); // 1234.5 to even
    // Angles travel in thousandths of a radian as unsigned 16-bit numbers, so -0.5 becomes -500
    // and is carried as 65036. Zoom is in hundredths: 2.5 becomes 250.
    EXPECT_EQ(r.Tilt, std::uint16_t(-500));
    EXPECT_EQ(r.Zoom, 250);
    EXPECT_EQ(r.Antennas, TyufArrayOfWord{20});

    // Recent enough: reported at once.
    p.window.lastPos = 51001;
    cam->SendCamPosition();
    EXPECT_EQ(p.window.positions.size(), 2u);
    // The second report uses the answer already held, so the number of requests is unchanged.
    EXPECT_EQ(p.driver->count("get position"), asked + 1);
}

TEST_F(Panel, TheFeedTimerRunsOnAfterAFailedReport)
{
    p.rig.config.SetSendPositionData(true);
    auto cam = p.make();
    cam->SetInUse(true);
    cam->SetRecording(true);
    // With a position at hand the next SendCamPosition goes straight to the window, where the
    // failure is waiting.
    p.answer(1, 1, 1);
    p.window.failSend = true;
    // The failure must neither leave the call nor end the feed: one lost report may not cost the
    // rest of the recording.
    EXPECT_NO_THROW(cam->SendCamPosition());
    EXPECT_TRUE(cam->SendCamPosRunning());
    cam->SetRecording(false);
    // The timer is checked after one more call, the first that finds recording switched off.
    cam->SendCamPosition();
    EXPECT_FALSE(cam->SendCamPosRunning());
}

TEST_F(Panel, FinalizeStopsTheCamera)
{
    auto cam = p.make();
    cam->ShowNextPage();
    ASSERT_TRUE(cam->CameraLoggingRunning());
    // The joystick is held away from the centre, so Finalize has a real movement to end as well as
    // a running log timer.
    cam->JoystickMouseDown(10, 10);
    const int stops = p.driver->count("speed");
    cam->Finalize();
    EXPECT_FALSE(cam->CameraLoggingRunning());
    EXPECT_FALSE(cam->JoystickActive());
    EXPECT_GT(p.driver->count("speed"), stops);
    // A value-initialised TyufPTZRad is zero on all axes, so the last command the driver gets is a
    // standstill.
    EXPECT_EQ(p.driver->speeds.back(), TyufPTZRad{});
}

TEST_F(Panel, InUseMirrorsTheCameraLogIntoItsDailyFile)
{
    // The log folder comes from the environment, which the whole process shares, so the old value
    // is put back at the end for the tests that follow.
    const QByteArray previous = qgetenv("YUF_COMMON_APPDATA");
    qputenv("YUF_COMMON_APPDATA", p.rig.dir.path().toUtf8());
    // Set before the camera is taken into use, since that is the step that opens the log file.
    p.camera().SetLogToFile(true);
    auto cam = p.make();
    cam->SetInUse(true);
    cam->LogMessage("hello camera");
    const QString file = p.rig.dir.path() + "/20240506 CAM1.log"; // the rig's clock stands on 6 May 2024
    // The line may reach the disk later than the LogMessage call, so the file is opened and read
    // afresh until the text appears.
    EXPECT_TRUE(waitUntil([&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("hello camera");
    })) << file.toStdString();
    cam->SetInUse(false);
    EXPECT_TRUE(cam->Log().fileLogger().Filename().isEmpty());
    qputenv("YUF_COMMON_APPDATA", previous);
}

TEST_F(Panel, DiagnosticsPageRefreshesAtThePositionIntervalButNotFasterThan500ms)
{
    auto cam = p.make();
    cam->ShowNextPage();
    EXPECT_EQ(cam->Page(), 1);
    // The position interval is 100 ms by default, so the lower limit of 500 applies; the 800 set
    // further down is above it and is used as it is.
    EXPECT_EQ(cam->CameraLoggingInterval(), 500);
    EXPECT_FALSE(cam->Diagnostics().TPPositionValid);
    EXPECT_EQ(cam->Diagnostics().TPPosX, "0.0");
    cam->ShowNextPage();
    EXPECT_EQ(cam->Page(), 0);
    EXPECT_FALSE(cam->CameraLoggingRunning());
    // Changed while the page is closed; the new interval holds from the next time it is shown.
    p.camera().SetPositionInterval(800);
    cam->ShowNextPage();
    EXPECT_EQ(cam->CameraLoggingInterval(), 800);
}

namespace {
// Hands out the one database it is given, whatever connection type is asked for, and ignores log
// and state messages. It does not own the database.
struct ServerDatabase final : IyufDatabaseManager {
    TyufDatabase* db = nullptr;
    TyufDatabase* Database(TyufDatabaseConnectionType) override { return db; }
    void DatabaseLogMessage(const QString&, int, int, const QString&) override {}
    void DatabaseConnectionStateChanged(const QString&, TyufDBConnectionState) override {}
};
} // namespace

TEST_F(Panel, SettingsWindowAppliesEachChangeAtOnceAndSaveStoresTheCamera)
{
    p.useDatabase();
    ServerDatabase manager;
    manager.db = &p.rig.config.Database();
    IyufDatabaseManager* previous = gDatabaseManager;
    // The manager is a local object behind a global pointer, so the old pointer has to be restored
    // before the test returns.
    gDatabaseManager = &manager;

    auto cam = p.make();
    EXPECT_FALSE(cam->HasUnsavedSettings());
    TyufDomeSettingsWindowModel& window = cam->OpenSettings();
    TyufDomeSettingsModel& frame = window.Frame();
    EXPECT_FALSE(frame.Enabled(TyufDomeField::IPAddress)); // the connection is not edited here
    EXPECT_EQ(frame.Value(TyufDomeField::PositionInterval).toInt(), 100);

    // The configuration and the driver are checked separately because an edit has to reach both;
    // neither waits for Save.
    frame.SetValue(TyufDomeField::PositionInterval, 250);
    EXPECT_EQ(p.camera().PositionInterval(), 250);        // in the configuration at once
    EXPECT_EQ(p.driver->Settings().PositionInterval(), 250); // and in the running camera
    EXPECT_TRUE(cam->HasUnsavedSettings());

    // Save clears the unsaved mark and brings the value into the database, where the edit alone
    // had not counted as stored.
    window.Save();
    EXPECT_FALSE(cam->HasUnsavedSettings());
    EXPECT_TRUE(sectionRows(p.rig.dir.path() + "/kelvaro.accdb", "Dome 1").contains("Position Interval=250"));
    gDatabaseManager = previous;
}
