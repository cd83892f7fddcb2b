// The main window's refresh as a pure computation, and its snapshot written into the web state tree.
#include "server/controller/GuiRefresh.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace yuf {
namespace {

RyufRefreshCamera camera(std::int32_t index, TyufCamConnection state, bool hasPanel = true)
{
    RyufRefreshCamera c;
    c.CameraIndex = index;
    c.State = state;
    c.HasPanel = hasPanel;
    return c;
}

TyufRefreshInputs idle()
{
    TyufRefreshInputs in;
    in.StartupState = startNone;
    return in;
}

TEST(Refresh, CameraConnectionStatesGiveEntryAndListStates)
{
    struct Case {
        TyufCamConnection connection;
        TyufStateKind state;
        const char* reason;
        const char* listReason; // the camera list's reason with this camera alone
    };
    const Case cases[] = {
        {comNA, stkError, "Not available", "Cam 3: Not available"},
        {comConnected, stkOK, "Idle", ""},
        {comNotconnected, stkError, "Not connected", "Cam 3: Not connected"},
        {comUnknown, stkError, "Unknown", "Cam 3: Unknown"},
        {comRecording, stkRecording, "Recording", "Recording"}, // not above stkRecording: no prefix
        {comNotRecording, stkError, "Not recording", "Cam 3: Not recording"},
        {static_cast<TyufCamConnection>(9), stkInformation, "Unknown state", "Cam 3: Unknown state"},
    };
    for (const Case& c : cases) {
        TyufRefreshInputs in = idle();
        in.Cameras.push_back(camera(2, c.connection));
        const TyufRefreshSnapshot s = ComputeRefresh(in);
        ASSERT_EQ(s.Cameras.size(), 1u);
        EXPECT_EQ(s.Cameras[0].State, c.state) << c.reason;
        EXPECT_EQ(s.Cameras[0].Reason, c.reason);
        EXPECT_EQ(s.CamerasState, std::max(stkOK, c.state)) << c.reason;
        EXPECT_EQ(s.CamerasReason, c.listReason);
    }

    // The worst camera names the list; a camera without panel is not available.
    TyufRefreshInputs in = idle();
    in.Cameras = {{0, true, comRecording, "/videos/20240506 143000_dome1.mp4", "rtsp://admin:secret@10.0.0.5/live", 4096,
                   true, {"Goal", "Centre"}},
                  camera(1, comNA, false),
                  camera(2, comNotconnected)};
    const TyufRefreshSnapshot s = ComputeRefresh(in);
    EXPECT_EQ(s.CamerasState, stkError);
    EXPECT_EQ(s.CamerasReason, "Cam 2: Not available");
    EXPECT_EQ(s.Cameras[0].Filename, "20240506 143000_dome1.mp4");
    // The tree is served to web clients without a login: the stream carries no password.
    EXPECT_EQ(s.Cameras[0].RTSPStream, "rtsp://admin:***@10.0.0.5/live");
    EXPECT_EQ(s.Cameras[0].Presets, "Goal;Centre");
    EXPECT_EQ(s.Cameras[0].Filesize, 4096);
}

TEST(Refresh, TheRootTakesTheWorstPartWithItsDescription)
{
    TyufRefreshInputs in = idle();
    TyufRefreshSnapshot s = ComputeRefresh(in);
    EXPECT_EQ(s.RootState, stkOK);
    EXPECT_EQ(s.RootDescription, "Ok");
    EXPECT_EQ(s.JEPReason, "Not measuring");

    in.Recording = true;
    in.RemainingMS = -1;
    in.StartupState = startRunning;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RootState, stkRecording);
    EXPECT_EQ(s.RootDescription, "Data: Server is recording");

    // A camera error outranks the recording; a failed base station is only a warning.
    in.Cameras = {camera(0, comNotconnected)};
    in.FailedBaseStations = 2;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.JEPState, stkWarning);
    EXPECT_EQ(s.JEPReason, "2 Basestation(s) failed");
    EXPECT_EQ(s.RootState, stkError);
    EXPECT_EQ(s.RootDescription, "Cam 1: Not connected");

    in.Cameras.clear();
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RootDescription, "JEP: 2 Basestation(s) failed");

    // Ball tracking is asked last: equal states keep the earlier part.
    in.FailedBaseStations = 0;
    in.HasBallTrackingClient = true;
    in.BallTrackingServers = 1;
    in.BallTrackingState = wsClosed;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RootState, stkWarning);
    EXPECT_EQ(s.RootDescription, "Baltracking: Not connected");
}

TEST(Refresh, MeasurementEntryFollowsTheStartUpState)
{
    struct Case {
        TyufStartupSequence state;
        TyufStateKind kind;
        const char* reason;
        std::int32_t image;
    };
    const Case cases[] = {
        {startNone, stkOK, "Not measuring", 0},
        {startSendConnect, stkWarning, "Initiating", 2},
        {startSendTransponderIni, stkWarning, "Initiating", 3},
        {startSendStart, stkWarning, "Initiating", 1},
        {startRunning, stkOK, "Activated", 1},
        {startStopping, stkWarning, "Initiating", 0},
        {startFinished, stkTimeOut, "as before", 0}, // unchanged
    };
    for (const Case& c : cases) {
        TyufRefreshInputs in = idle();
        in.StartupState = c.state;
        in.PreviousJEPState = stkTimeOut;
        in.PreviousJEPReason = "as before";
        const TyufRefreshSnapshot s = ComputeRefresh(in);
        EXPECT_EQ(s.JEPState, c.kind) << int(c.state);
        EXPECT_EQ(s.JEPReason, c.reason);
        EXPECT_EQ(s.MeasurementImage, c.image);
    }
}

TEST(Refresh, RemainingTimeCountsDownWithAMaximumAndUpWithout)
{
    TyufRefreshInputs in = idle();
    TyufRefreshSnapshot s = ComputeRefresh(in);
    EXPECT_FALSE(s.RemainingVisible);
    EXPECT_FALSE(s.SendRemaining);

    in.Recording = true;
    in.RemainingMS = -1; // no maximum
    in.DurationMS = 65000;
    s = ComputeRefresh(in);
    EXPECT_TRUE(s.RemainingVisible);
    EXPECT_EQ(s.RemainingShownMS, 65000);
    EXPECT_FALSE(s.SendRemaining);
    EXPECT_EQ(s.DurationInMS, 65000);

    in.RemainingMS = 1;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RemainingShownMS, 1);
    EXPECT_TRUE(s.SendRemaining);
    EXPECT_EQ(s.RemainingMS, 1);
    EXPECT_EQ(s.RemainingInMS, 1);
}

TEST(Refresh, DataBranchAndRecordingPanel)
{
    TyufRefreshInputs in = idle();
    TyufRefreshSnapshot s = ComputeRefresh(in);
    EXPECT_EQ(s.DataReason, "Server is not recording");
    EXPECT_EQ(s.RecordingPanel, rpOff);
    EXPECT_EQ(s.RecordingPanelText, "No clients connected");
    in.ClientCount = 1;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RecordingPanel, rpGreen);
    EXPECT_EQ(s.RecordingPanelText, "Not recording");
    in.Recording = true;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.RecordingPanel, rpRed);
    EXPECT_EQ(s.DataState, stkRecording);
    EXPECT_EQ(s.RecordingPanelText, "Server is recording");
}

TEST(Refresh, StatisticsAndStatusBar)
{
    TyufRefreshInputs in = idle();
    TyufRefreshSnapshot s = ComputeRefresh(in);
    for (const QString& text : s.StatusTexts)
        EXPECT_EQ(text, "0.00 %"); // no samples: the divisor is at least 1
    EXPECT_FALSE(s.StatusPanel5.has_value()); // no measurement system: unchanged

    in.MeasurementFrequency = 250;
    in.MeasurementCount = 3;
    in.StatusCounts[ldsOK] = 2;
    in.StatusCounts[ldsVolatile] = 1;
    in.LastTimestampMS = 52200123;
    in.HasFirstSystem = true;
    in.PacketLengthDifferences = 4;
    in.IncompletePackets = 11;
    in.MissedPackets = 7;
    in.WindowMissedPackets = 5;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // texts do not follow the locale
    s = ComputeRefresh(in);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(s.FrequencyText, "250 Hz");
    EXPECT_EQ(s.StatusTexts[0], "66.67 %");
    EXPECT_EQ(s.StatusTexts[5], "33.33 %");
    EXPECT_EQ(s.StatusTexts[1], "0.00 %");
    EXPECT_EQ(s.TimestampText, "52,200,123 ms");
    EXPECT_EQ(s.StatusPanel5.value_or("-"), "Packet length differences: 4");
    EXPECT_EQ(s.StatusPanel4, "Wrong packed size");
    EXPECT_TRUE(s.MissedPacketsChanged);
    EXPECT_EQ(s.WindowMissedPackets, 7);
    EXPECT_EQ(s.MissedPacketsText, "7");
    EXPECT_EQ(s.LostPackages, 7);

    in.ReceivingErrors = 2;
    in.IncompletePackets = 10;
    in.WindowMissedPackets = 7;
    s = ComputeRefresh(in);
    EXPECT_EQ(s.StatusPanel5.value_or("-"), "Errors: 2");
    EXPECT_EQ(s.StatusPanel4, "");
    EXPECT_FALSE(s.MissedPacketsChanged);

    in.ReceivingErrors = in.PacketLengthDifferences = 0;
    in.DatabaseError = "no server";
    EXPECT_EQ(ComputeRefresh(in).StatusPanel5.value_or("-"), "no server");
    in.DatabaseError.clear();
    EXPECT_FALSE(ComputeRefresh(in).StatusPanel5.has_value());
}

TEST(Refresh, BaseStationsAreCountedAndCaptioned)
{
    const auto station = [](bool failed, int db, int norm, bool normSet = true) {
        RyufRefreshBaseStation b;
        b.Failed = failed;
        b.DBValue = db;
        b.NormValue = norm;
        b.NormValueSet = normSet;
        return b;
    };
    struct Case {
        std::vector<RyufRefreshBaseStation> stations;
        int failed, lowSignal, lowNorm;
        const char* caption;
    };
    const Case cases[] = {
        {{station(false, 46, 50), station(false, 47, 50)}, 0, 1, 0, "Base station state"},
        {{station(false, 46, 50), station(false, 40, 50)}, 0, 2, 0,
         "2 basestations have siginficant low DB Values. System need to be checked"},
        {{station(false, 60, 50), station(false, 54, 50), station(false, 55, 50, false)}, 0, 0, 2,
         "2 basestaions have assigned a Norm Db Value lower then the current Db Value, consider setting Norm Values."},
        {{station(true, 0, 50), station(true, 0, 50), station(false, 40, 50), station(false, 40, 50)}, 2, 2, 0,
         "2 basestation(s) failed. This doesn't have to be a problem, but need to be fixed"},
        {{station(true, 0, 50), station(true, 0, 50), station(true, 0, 50)}, 3, 0, 0,
         "3 basestations failed. Measurement is not reliable"},
        {{station(false, 0, 50)}, 0, 0, 0, "Base station state"}, // no level: not counted
    };
    for (const Case& c : cases) {
        TyufRefreshInputs in = idle();
        in.HasSelectedSystem = true;
        in.BaseStations = c.stations;
        const TyufRefreshSnapshot s = ComputeRefresh(in);
        EXPECT_EQ(s.FailedCount, c.failed) << c.caption;
        EXPECT_EQ(s.LowSignalCount, c.lowSignal) << c.caption;
        EXPECT_EQ(s.LowNormCount, c.lowNorm) << c.caption;
        EXPECT_EQ(s.BaseStationCaption, c.caption);
    }

    TyufRefreshInputs in = idle();
    in.HasSelectedSystem = true;
    in.SelectedSystemState = startRunning;
    in.SelectedIsZXY = true;
    in.BeaconChannel = 48;
    in.ZXYVersion = "4.2";
    in.BaseStations = {{3, 7, 80, 82, true, false, 1500, -2250, 3000, "10.0.0.9"}};
    const TyufRefreshSnapshot s = ComputeRefresh(in);
    ASSERT_EQ(s.BaseStationRows.size(), 1u);
    EXPECT_EQ(s.BaseStationRows[0], (RyufBaseStationRow{307, false, 80, 82, 1.5, -2.25, 3.0, "10.0.0.9"}));
    EXPECT_EQ(s.ChannelText, "B");
    EXPECT_EQ(s.ChannelColour, 0x008000u);
    EXPECT_EQ(s.VersionText, "System version: 4.2");
    EXPECT_EQ(s.FieldStatusImage, 1);
    in.BeaconChannel = 50;
    EXPECT_EQ(ComputeRefresh(in).ChannelText, ""); // unchanged
}

TEST(Refresh, BallTrackingBySocketState)
{
    struct Case {
        TSocketState socket;
        int cameras, active;
        bool recording;
        TyufStateKind state;
        const char* reason;
    };
    const Case cases[] = {
        {wsConnected, 4, 4, false, stkOK, "Tracking"},
        {wsSocksConnected, 4, 4, true, stkRecording, "Tracking"},
        {wsConnected, 4, 3, false, stkWarning, "Tracking"},
        {wsConnecting, 4, 4, false, stkWarning, "Not connected"},
        {wsClosed, 4, 4, false, stkWarning, "Not connected"},
    };
    for (const Case& c : cases) {
        TyufRefreshInputs in = idle();
        in.HasBallTrackingClient = true;
        in.BallTrackingServers = 1;
        in.BallTrackingState = c.socket;
        in.BallTrackingStatus = "Tracking";
        in.BallTrackingCameras = c.cameras;
        in.BallTrackingActiveCameras = c.active;
        in.BallRecording = c.recording;
        const TyufRefreshSnapshot s = ComputeRefresh(in);
        EXPECT_TRUE(s.BallTrackingEntryWritten);
        EXPECT_EQ(s.BallTrackingEntryState, c.state) << int(c.socket);
        EXPECT_EQ(s.BallTrackingEntryReason, c.reason);
        EXPECT_EQ(s.BallTrackingState, std::max(stkOK, c.state));
        EXPECT_EQ(s.BallTrackingActiveCameras, c.active);
    }
    TyufRefreshInputs in = idle();
    in.HasBallTrackingClient = true;
    in.BallTrackingServers = 2; // only a single server entry is written
    EXPECT_FALSE(ComputeRefresh(in).BallTrackingEntryWritten);
}

TEST(Refresh, TheSnapshotGoesIntoTheStateTree)
{
    TyufStateObject tree;
    tree.Cameras().AddCamera(1, "Cam 2", true);
    tree.BallTracking().AddBallTracking(1, "Ball");
    int changes = 0;
    tree.OnSystemStateChanged = [&changes](TyufStateKind, TyufStateKind) { ++changes; };

    TyufRefreshInputs in = idle();
    in.PreparationID = 12;
    in.PreparationText = "Morning";
    in.PitchText = "North";
    in.Recording = true;
    in.DurationMS = 1000;
    in.RemainingMS = -1;
    in.HasSelectedSystem = true;
    in.BaseStations = {{1, 2, 70, 80, true, true, 0, 0, 0, ""}};
    RyufTransponderRow tp;
    tp.TPid = 4;
    tp.AthleteName = "Ada";
    tp.Enabled = 1;
    tp.FollowedBy = "1;2";
    tp.Frequency = 20;
    tp.Quality = 95;
    tp.Basestations = 8;
    tp.BatteryPercentage = 60;
    in.Transponders = {tp};
    in.Cameras = {{1, true, comConnected, "a.mp4", "rtsp://u:p@cam/x", 5, false, {"P1"}}};
    in.HasBallTrackingClient = true;
    in.BallTrackingServers = 1;
    in.BallTrackingState = wsConnected;
    in.BallTrackingStatus = "Ok";
    ApplyRefreshToStateTree(ComputeRefresh(in), tree);

    EXPECT_EQ(tree.PreparationID(), 12);
    TyufJEPStateObject* jep = tree.GetJEPStateObject();
    EXPECT_EQ(jep->Preparation, "Morning");
    EXPECT_EQ(jep->Pitch, "North");
    EXPECT_EQ(jep->FailedBaseStations, 1);
    ASSERT_EQ(jep->BaseStationCount(), 1);
    EXPECT_EQ(jep->BaseStationItem(0).BSName, "102");
    EXPECT_TRUE(jep->BaseStationItem(0).Failed);
    EXPECT_EQ(jep->BaseStationItem(0).NormValue, 80);
    EXPECT_TRUE(tree.Data().Recording);
    EXPECT_EQ(tree.Data().RemainingInMS, -1);
    const TyufTransponderStateObject* t = tree.TranspondersInfo().TransponderStateByTPid(4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Athletename, "Ada");
    EXPECT_EQ(t->Followed, "1;2");
    EXPECT_EQ(t->BatteryValue, 60);
    const TyufCameraStateObject* cam = tree.Cameras().CamByIndex(1);
    EXPECT_EQ(cam->RTSPStream, "rtsp://u:***@cam/x");
    EXPECT_EQ(cam->GetPresets(), "P1");
    EXPECT_EQ(tree.BallTracking().Item(0)->Reason, "Ok");
    EXPECT_EQ(tree.State(), stkRecording);
    EXPECT_EQ(tree.StateDescription(), "Data: Server is recording");
    EXPECT_TRUE(tree.IsModified());

    // Every refresh that ends away from OK marks the tree again; so does the first one back at OK.
    tree.ClearModified();
    ApplyRefreshToStateTree(ComputeRefresh(in), tree);
    EXPECT_TRUE(tree.IsModified());
    in.Recording = false;
    tree.ClearModified();
    ApplyRefreshToStateTree(ComputeRefresh(in), tree);
    EXPECT_TRUE(tree.IsModified());
    EXPECT_EQ(tree.State(), stkOK);
    tree.ClearModified();
    ApplyRefreshToStateTree(ComputeRefresh(in), tree);
    EXPECT_FALSE(tree.IsModified());
    EXPECT_GT(changes, 0);
}

} // namespace
} // namespace yuf
