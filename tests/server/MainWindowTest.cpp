// The main window over the controller, drawn offscreen.
#include "measurement/support/FakeSystem.h"
#include "server/ServerTestSupport.h"
#include "server/views/MainWindow.h"
#include "server/views/StatusPages.h"
#include "shared/config/BallTrackingServer.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QPixmap>
#include <QSet>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// The tests configure the fixture first, then make the controller, bind a window to it and call
// Create. After that they work from both ends: a change in a widget is checked in the controller,
// and a call on the controller is checked in the widgets. Pictures of the window go to the build
// folder and are sampled for colours, which shows that something was really painted. The window is
// declared after the controller it refers to and is therefore destroyed before it.
TEST(MainWindow, ShowsTheControllersStateAndAScreenshotIsNotBlank)
{
    ControllerFixture f;
    f.SetCameras(2);
    f.AddField("North");
    f.AddField("South");
    f.server->SetFieldSelectionRequired(true);
    f.server->SetMeasurementPitchCanChange(true);
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    // The row for antenna 12 is added before its name is reported, so the name has a row to appear
    // in.
    c->Grid().AddRow(12);
    c->TransponderNameChanged(12, "Ada Runner");
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(window.windowTitle(), c->State().Caption);
    ASSERT_EQ(window.cameraTabs()->count(), 2);
    EXPECT_EQ(window.cameraTabs()->tabText(1), "Cam 2");
    EXPECT_EQ(window.pitchSelector()->count(), 2);
    EXPECT_EQ(window.pitchSelector()->itemText(1), "South");
    // Columns are looked up by name, so the checks do not depend on their order in the grid.
    const int dnas = c->Grid().ColumnIndex("tvTPDNAS");
    EXPECT_TRUE(window.grid()->isColumnHidden(dnas));
    EXPECT_FALSE(window.grid()->isColumnHidden(c->Grid().ColumnIndex("tvTPName")));

    // The operator's choice of pitch reaches the controller.
    window.pitchSelector()->setCurrentIndex(1);
    // The selector works with list positions and the controller with field IDs, so index 1 must
    // come back as the ID of the second field.
    EXPECT_EQ(c->GetFieldID(), f.server->FieldSettings()[1]->FieldID());

    const QImage shot = window.grab().toImage();
    const QString file = QStringLiteral(YUF_BUILD_DIR "/main-window.png");
    ASSERT_TRUE(shot.save(file));
    // Every fourth pixel in both directions is sampled, one in sixteen. A blank picture would give
    // a single colour.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 4) << file.toStdString();

    // Closing asks the controller: refused while recording, then closed in order.
    ScriptedQuestions questions;
    // QWidget::close returns false when the close event is refused, so the window must stay
    // visible and the controller open.
    f.recorder->recording = true;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(c->Closed());
    f.recorder->recording = false;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(c->Closed());
}

TEST(MainWindow, TheBallTrackingGroupShowsServersPresetsAndMeasuring)
{
    ControllerFixture f;
    TyufBallTrackingServer* server = f.server->BallTrackingServerAdd();
    server->SetID(3);
    server->SetDescription("Ball cam");
    TyufFieldSettings* north = f.AddField("North");
    // The 3 refers to the server ID set above. South gets no such link, which is why its selection
    // hides the group at the end.
    north->EnableBTS(3);
    f.AddField("South");
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    window.show();
    QApplication::processEvents();
    auto* group = window.findChild<QGroupBox*>("grpBallTracking");
    auto* servers = window.findChild<QComboBox*>("icbBTSServer");
    auto* presets = window.findChild<QComboBox*>("icbPreset");
    auto* button = window.findChild<QPushButton*>("btnBallTracking");
    // findChild returns null for a wrong name or type, so all four pointers are checked before the
    // first is used.
    ASSERT_TRUE(group && servers && presets && button);
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(servers->currentText(), "Ball cam");

    // The controller is called directly with what a ball-tracking server would report. The list of
    // presets goes in before the current one, so that "Training" has an entry to select.
    c->BallTracking().BallTrackingServerListOfPresets({"Match", "Training"});
    c->BallTracking().BallTrackingCurrentPreset("Training");
    c->BallTracking().BallTrackingMeasuring(true);
    c->BallTracking().BallTrackingStatusString("3 of 4 camera's active");
    c->BallTracking().BallTrackingserverStateChange(wsConnected);
    QApplication::processEvents();
    EXPECT_EQ(presets->currentText(), "Training");
    // While measuring, server and preset are locked and the button offers to stop.
    EXPECT_FALSE(servers->isEnabled());
    EXPECT_FALSE(presets->isEnabled());
    EXPECT_EQ(button->text(), "Stop");
    const QString file = QStringLiteral(YUF_BUILD_DIR "/main-window-ball-tracking.png");
    ASSERT_TRUE(group->grab().toImage().save(file));

    // A pitch without ball tracking hides the group.
    window.pitchSelector()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_FALSE(group->isVisible());
}

// The share of sampled pixels of an image in exactly that colour.
int pixelsOf(const QImage& image, QRgb colour)
{
    // The result is a plain count of samples, one in four pixels, so 50 stands for roughly 200
    // pixels. The mask drops the alpha byte. Blended edge pixels do not match, and a null image
    // gives 0.
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

TEST(MainWindow, TheRefreshedPagesShowTransponderCamerasAndBaseStations)
{
    ControllerFixture f;
    f.SetCameras(2);
    // A view of the fake without ownership: the factory below stores the pointer before the object
    // is moved to the measurement control. It stays null until a system is created.
    FakeSystem* system = nullptr;
    f.components.MeasurementControl = [&system] {
        return std::make_unique<TyufMeasurementControl>([&system](TyufMeasurementSystemType type) {
            auto s = std::make_unique<FakeSystem>(type);
            system = s.get();
            return std::unique_ptr<TyufMeasurementSystem>(std::move(s));
        });
    };
    TyufFieldSettings* field = f.AddField("North");
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    // Both cameras take part: their grid columns show.
    f.panels[0]->inUse = f.panels[1]->inUse = true;
    // Run after the panels are marked in use, so that the grid takes up both camera columns.
    c->AfterLoadConfig();
    // Adding the pitch's system runs the factory, so system may be dereferenced from the next line
    // on.
    c->MeasurementControl()->MeasurementSystemAdd(field);
    system->state = startRunning;
    // Each row holds the measured dB value, the norm and a failed flag. The second and third
    // stations are below their norm and below 100 dB, the last misses its norm by 1 (115 against
    // 116), and the fifth is the single failed one that the box title counts.
    const int levels[6][3] = {{120, 118, 0}, {76, 80, 0}, {90, 92, 0}, {120, 100, 0}, {0, 110, 1}, {115, 116, 0}};
    for (int i = 0; i < 6; ++i) {
        auto station = std::make_unique<TBaseStation>();
        station->HUBid = 2;
        station->PortID = i + 1;
        station->SetDBValue(static_cast<std::uint8_t>(levels[i][0]));
        station->SetNormValue(static_cast<std::uint8_t>(levels[i][1]));
        station->NormValueSet = true;
        station->Failed = levels[i][2] != 0;
        station->XinMM = 1000 * i;
        system->BaseStationAdd(std::move(station));
    }
    for (std::uint16_t antenna = 101; antenna <= 120; ++antenna) { // (antenna 16 would be hidden)
        RyufPositionRec p;
        p.AntennaID = antenna;
        p.TimeStampInMS = 1000;
        p.XinMM = (antenna - 100) * 1500;
        p.YinMM = 30000 - (antenna - 100) * 1000;
        p.NumberBS = static_cast<std::uint16_t>(antenna % 12);
        p.Valid = true;
        // The position comes first because it brings the antenna into the list; the lookup on the
        // next line is used without a null check.
        c->MeasurementControlPositionDataReceived(c->MeasurementControl(), p);
        TyufAntennaData* a = c->GetAntennaList()->ItemByAntennaID(antenna);
        a->SetAthleteName(QStringLiteral("Athlete %1").arg(antenna));
        // Runs from 5 for antenna 101 to 100 for antenna 120, so low, medium and full battery
        // colours all occur in one picture.
        a->SetBatteryPercentage((antenna - 100) * 5);
        a->SetBatteryState(1 + antenna % 3);
        a->SetTimeSinceBeaconPacket((antenna - 100) * 7000);
        a->SetTagVersion("abcd1234");
        // True for antennas 105, 112 and 119.
        if (antenna % 7 == 0)
            a->SetEnabled(2);
    }
    // The timer's handler is called directly, so the grid is refreshed at a known moment, after
    // all the data is in.
    c->timGUIUpdateTimer();
    window.resize(1600, 900);
    window.show();
    QApplication::processEvents();

    QTableView* grid = window.grid();
    ASSERT_EQ(grid->model()->rowCount(), 20);
    for (int camera = 0; camera < 2; ++camera) {
        // Cameras are counted from 0 here but from 1 in the column headers.
        const int column = c->Grid().CameraColumn(camera);
        EXPECT_FALSE(grid->isColumnHidden(column));
        EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Cam %1").arg(camera + 1));
    }
    const QImage transponders = window.grab().toImage();
    const QString file = QStringLiteral(YUF_BUILD_DIR "/main-window-transponders.png");
    ASSERT_TRUE(transponders.save(file));
    EXPECT_GT(pixelsOf(transponders, qRgb(255, 0, 0)), 50) << file.toStdString();   // low battery, beacon
    EXPECT_GT(pixelsOf(transponders, qRgb(255, 255, 0)), 50) << file.toStdString(); // medium battery
    EXPECT_GT(pixelsOf(transponders, qRgb(0, 255, 0)), 50) << file.toStdString();   // full battery

    // The page must be the current one before the grab, since a tab widget paints only its current
    // page.
    window.pages()->setCurrentWidget(window.systemStatePage());
    QApplication::processEvents();
    EXPECT_EQ(window.systemStatePage()->baseStationGrid()->model()->rowCount(), 6);
    EXPECT_EQ(window.systemStatePage()->baseStationBox()->title(),
              "1 basestation(s) failed. This doesn't have to be a problem, but need to be fixed");
    const QImage stations = window.grab().toImage();
    const QString stationFile = QStringLiteral(YUF_BUILD_DIR "/main-window-system-state.png");
    ASSERT_TRUE(stations.save(stationFile));
    EXPECT_GT(pixelsOf(stations, qRgb(255, 128, 0)), 50) << stationFile.toStdString(); // below the norm
    EXPECT_GT(pixelsOf(stations, qRgb(255, 0, 0)), 50) << stationFile.toStdString();   // failed
    EXPECT_GT(pixelsOf(stations, qRgb(255, 255, 0)), 50) << stationFile.toStdString(); // below 100 dB
    // Closed explicitly while the controller is still alive, so its closing steps run before both
    // objects are destroyed.
    window.close();
}

} // namespace
} // namespace yuf::test
