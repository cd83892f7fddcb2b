// The window as the cameras' switchboard, without the controller: follow requests and their grid
// columns, presets and speeds, zoom, track modes, the panels' reports to the desktop clients (over
// loopback), the live video compilation and the camera selector input.
#include "peers/desktop/DesktopPeer.h"
#include "server/ServerTestSupport.h"
#include "server/controller/CameraSwitchboard.h"
#include "shared/camera/CameraSettings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// The measurement as the switchboard reads it: none is set up.
class NoMeasurement final : public IyufCurrentMeasurement {
public:
    TyufMeasurementStatus MeasurementStatus() const override { return imsNone; }
    TyufFieldSettings* Field() const override { return nullptr; }
    TyufField* FieldDef() const override { return nullptr; }
    TyufStartupSequence JEPState() const override { return startNone; }
    std::int32_t GetPrepareRecording() override { return 0; }
    TyufFieldSettings* ChosenPitch() const override { return nullptr; }
    int SelectedStateTab() const override { return 0; }
};

class CameraCommands : public ::testing::Test {
protected:
    CameraCommands()
    {
        f.SetCameras(2);
        compilation = std::make_unique<FakeCompilation>(f.calls);
        f.compilation = static_cast<FakeCompilation*>(compilation.get());
        switchboard = std::make_unique<TyufCameraSwitchboard>(TyufCameraSwitchboard::Wiring{
            .Config = *f.server,
            .Clock = clock,
            .Measurement = measurement,
            .Grid = gridModel,
            .Cameras = cameras,
            .Server = live.server,
            .StateObject = stateObject,
            .VideoCompilation = compilation,
            .MeasurementControl = measurementControl,
            .VideoServerLog = videoServerLog,
        });
        // The configuration as the controller applies it: a column per camera, then the panels,
        // whose columns show only while they are in use.
        switchboard->ApplyCameraColumns();
        for (int i = 0; i < 2; ++i) {
            auto panel = std::make_unique<FakeCameraPanel>(i, f.calls);
            f.panels.push_back(panel.get());
            cameras.Add(std::move(panel));
        }
        switchboard->ShowCameraColumns();
        // Rows of antennas 3, 5, 9 and 12 with vests "V<id>" and shortcuts.
        for (std::uint16_t antenna : {3, 5, 9, 12}) {
            const int row = grid().AddRow(antenna);
            grid().SetCell(row, "tvTPVest", QStringLiteral("V%1").arg(antenna));
            grid().SetCell(row, "tvTPShortcut", antenna == 5 || antenna == 12 ? "1" : "2");
        }
        stateObject->Cameras().AddCamera(0, "Cam 1", true);
        f.calls->clear();
    }
    ~CameraCommands() override
    {
        while (!cameras.Empty())
            cameras.RemoveLast();
    }
    TransponderTableModel& grid() { return gridModel; }
    // The antennas whose row is ticked in the camera's column.
    std::vector<std::uint16_t> ticked(int camera)
    {
        std::vector<std::uint16_t> ids;
        const int column = grid().CameraColumn(camera);
        for (int row = 0; row < grid().rowCount(); ++row)
            if (grid().Cell(row, column).toBool())
                ids.push_back(grid().RowAntennaID(row));
        return ids;
    }
    QStringList calls(const QString& prefix) const { return f.calls->filter(prefix); }

    FakeClock clock{1000, QDateTime(QDate(2024, 5, 6), QTime(14, 30))};
    ControllerFixture f;
    StandaloneLiveServer live{f.components.Recorder()};
    NoMeasurement measurement;
    TransponderTableModel gridModel;
    TyufCameraPanels cameras;
    std::unique_ptr<TyufStateObject> stateObject = std::make_unique<TyufStateObject>();
    std::unique_ptr<IyufLiveVideoCompilation> compilation;
    std::unique_ptr<TyufMeasurementControl> measurementControl;
    TyufLogWindowModel videoServerLog{QStringLiteral("Video server log"), &clock};
    std::unique_ptr<TyufCameraSwitchboard> switchboard;
};

TEST_F(CameraCommands, AFollowRequestTicksItsRowsAndBecomesTheFollowList)
{
    grid().SetCell(0, grid().CameraColumn(0), true); // antenna 3 was followed before
    switchboard->FollowAntennaIDs(0, {5, 9});
    switchboard->FollowAntennaIDs(7, {3}); // no such camera
    EXPECT_TRUE(calls("Cam 1 follows").isEmpty()); // handled on a later turn of the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(ticked(0), (std::vector<std::uint16_t>{5, 9}));
    EXPECT_EQ(stateObject->Cameras().CamByIndex(0)->GetFollowing(), "V5;V9");
    EXPECT_EQ(calls("Cam 1 follows"), QStringList{"Cam 1 follows [5,9]"});
    EXPECT_EQ(f.panels[0]->following, (TyufArrayOfWord{5, 9}));
    EXPECT_TRUE(calls("Cam 2").isEmpty());
}

TEST_F(CameraCommands, TwoRequestsBeforeEitherIsHandledEachReachTheirCamera)
{
    switchboard->FollowAntennaIDs(0, {5});
    switchboard->FollowAntennaIDs(1, {9, 12});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.panels[0]->following, (TyufArrayOfWord{5}));
    EXPECT_EQ(f.panels[1]->following, (TyufArrayOfWord{9, 12}));
    EXPECT_EQ(ticked(1), (std::vector<std::uint16_t>{9, 12}));
}

TEST_F(CameraCommands, OneTransponderOnlyKeepsTheRowThatGetsTheFocus)
{
    dynamic_cast<TyufCamerasSettings*>(f.server->Cameras())->Camera(0).SetFollowOnlyOneTP(true);
    switchboard->FollowAntennaIDs(0, {5, 9});
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().FocusedRow(), grid().RowByAntennaID(9));
    EXPECT_EQ(f.panels[0]->following, (TyufArrayOfWord{9}));
}

TEST_F(CameraCommands, PresetsAndSpeedsOnlyWhileTheCameraIsSteeredByHand)
{
    f.panels[0]->mode = trkAuto;
    switchboard->CameraGotoPreset(0, "Goal");
    switchboard->CameraPTZSpeed(0, 127, 0, 7);
    EXPECT_TRUE(f.calls->isEmpty());
    f.panels[0]->mode = trkJoystick;
    switchboard->CameraPTZSpeed(0, 127, -127, 7);
    switchboard->CameraPTZSpeed(0, 0, 0, -7);
    f.panels[0]->mode = trkNone;
    switchboard->CameraGotoPreset(0, "Goal");
    switchboard->CameraGotoPreset(2, "Goal"); // no such camera
    EXPECT_EQ(*f.calls, (QStringList{"Cam 1 speed 1 -1 1", "Cam 1 speed 0 0 -1", "Cam 1 preset Goal"}));

    // The zoom is set on the next turn of the event loop; the video server's manual mode.
    switchboard->CameraChangeZoom(1, 55);
    switchboard->CameraChangeZoom(4, 55);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls("zoom"), QStringList{"Cam 2 zoom 55"});
    switchboard->CameraTrackmodeManual(2);
    EXPECT_EQ(f.panels[1]->mode, trkJoystick);
    EXPECT_EQ(f.panels[0]->mode, trkNone);
    switchboard->CameraTrackmodeManual(3);
    switchboard->CameraTrackmodeManual(0);
    EXPECT_EQ(f.panels[0]->mode, trkJoystick);
}

TEST_F(CameraCommands, ReportsOfThePanelsReachTheDesktopClients)
{
    DesktopPeer client(live.server->Port());
    ASSERT_TRUE(client.waitFor(msg_ProtocolVersion));
    client.send(TyufProtocol::encodeAuthenticatedUser("operator"));
    client.send(TyufProtocol::encodeLiveData(1));
    ASSERT_TRUE(client.waitFor(msg_CurrentStatus));

    f.panels[1]->fileName = "20240506_dome2.mp4";
    switchboard->CameraStateChange(1, comRecording);
    EXPECT_EQ(switchboard->CameraTabImage(1), 5);
    switchboard->CameraStateChange(1, comNotconnected);
    EXPECT_EQ(switchboard->CameraTabImage(1), 2);
    switchboard->CameraJEPStartSet(1, 67000);
    switchboard->CameraJEPStartSet(9, 1); // logged only
    switchboard->CameraFollowingAntennaIDs(0, {5, 9}, trkAuto);
    switchboard->CameraZoomChanged(0, 80);
    // A camera position goes nowhere without a selected pitch.
    RyufCamPosCommunication pos;
    pos.CameraIndex = 0;
    switchboard->SendCamPosition(pos);

    ASSERT_TRUE(client.sync());
    std::vector<std::tuple<int, TyufCamConnection, QString, std::int32_t>> recordings;
    for (const ByteBuffer& d : client.of(msg_CameraRecording)) {
        std::uint8_t camera = 0;
        TyufCamConnection state{};
        QString file;
        std::int32_t start = 0;
        TyufProtocol::decodeCamRecording(d, camera, state, file, start);
        recordings.emplace_back(camera, state, file, start);
    }
    using R = std::tuple<int, TyufCamConnection, QString, std::int32_t>;
    EXPECT_EQ(recordings, (std::vector<R>{R{1, comRecording, "20240506_dome2.mp4", 0},
                                          R{1, comNotconnected, "20240506_dome2.mp4", 0},
                                          R{1, comConnected, "20240506_dome2.mp4", 67000}}));
    EXPECT_EQ(f.Lines(&videoServerLog),
              (QStringList{"CameraJEPStartSet: Cam 1 - JEPTimeStartTime 67000", "CameraJEPStartSet: Cam 9 - JEPTimeStartTime 1"}));
    EXPECT_EQ(client.of(msg_CameraFollowing).size(), 1u);
    EXPECT_EQ(client.of(msg_CameraZoomed).size(), 1u);
    EXPECT_TRUE(client.of(msg_CamPosition).empty());

    // A camera following on its own marks its column's header.
    const int column = grid().CameraColumn(0);
    EXPECT_EQ(grid().headerData(column, Qt::Horizontal, TyufGridRoles::Style).toInt(), gsAutoFollowing);
    switchboard->CameraFollowingAntennaIDs(0, {}, trkJoystick);
    EXPECT_NE(grid().headerData(column, Qt::Horizontal, TyufGridRoles::Style).toInt(), gsAutoFollowing);
}

TEST_F(CameraCommands, TheVideoCompilationHearsOfFollowingOnlyWhileRecording)
{
    TyufAntennaList& list = *switchboard->GetAntennaList();
    TyufAntennaData* athlete = list.AddAntenna(nullptr, 5, 1, 5);
    switchboard->CameraStartedFollowing(0, athlete);
    EXPECT_TRUE(calls("compilation:").isEmpty());
    f.recorder->recording = true;
    switchboard->CameraStartedFollowing(0, athlete);
    clock.advance(2500);
    switchboard->CameraStoppedFollowing(0, athlete);
    EXPECT_EQ(calls("compilation:"), (QStringList{"compilation: Cam 1 started following 5 at 52200000",
                                                  "compilation: Cam 1 stopped following 5 at 52202500"}));
}

TEST_F(CameraCommands, TheOperatorsTicksAndTheSelectorInput)
{
    // A tick in a camera column adds the transponder to the camera's follow list; taking it away
    // removes it.
    f.panels[1]->following.clear();
    grid().setData(grid().index(1, grid().CameraColumn(1)), Qt::Checked, Qt::CheckStateRole);
    grid().setData(grid().index(1, grid().CameraColumn(1)), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(calls("Cam 2 follow"), (QStringList{"Cam 2 follow add 5", "Cam 2 follow delete 5"}));

    // Shortcut "1" and camera 2: every row with that shortcut toggles, the input empties.
    f.calls->clear();
    grid().SetColumnVisible(grid().CameraColumn(1), true);
    grid().SetCell(grid().RowByAntennaID(12), grid().CameraColumn(1), true);
    EXPECT_EQ(switchboard->CameraSelectorKeyUp("1", '1'), "1"); // too short
    EXPECT_EQ(switchboard->CameraSelectorKeyUp("12", Qt::Key_Shift), "12"); // not a digit key
    EXPECT_EQ(switchboard->CameraSelectorKeyUp("19", '9'), "19");            // camera 9: out of reach
    EXPECT_TRUE(f.calls->isEmpty());
    EXPECT_EQ(switchboard->CameraSelectorKeyUp("12", '2'), "");
    EXPECT_EQ(*f.calls, (QStringList{"Cam 2 follow add 5", "Cam 2 follow delete 12"}));
    EXPECT_EQ(grid().FocusedRow(), grid().RowByAntennaID(12));
    // A camera whose column is hidden keeps the text.
    grid().SetColumnVisible(grid().CameraColumn(0), false);
    EXPECT_EQ(switchboard->CameraSelectorKeyUp("11", '1'), "11");
}

} // namespace
} // namespace yuf::test
