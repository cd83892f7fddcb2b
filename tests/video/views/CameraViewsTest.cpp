// The camera panel, the camera settings frame and window and the orientation window drawn offscreen: each is grabbed to a
// PNG file in the build folder that must not be blank, and the operator's input reaches the
// controller and the settings model.
#include "video/panel/PanelTestSupport.h"
#include "video/views/CameraPanelWidget.h"
#include "video/views/DomeOrientationWindow.h"
#include "video/views/DomeSettingsForm.h"
#include "video/orientation/DomeOrientation.h"
#include "shared/types/MathSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>

using namespace yuf;
using namespace yuf::test;

namespace {

// Grabs the widget into a PNG file of the build folder; the number of colours in the picture.
int coloursOfScreenshot(QWidget& w, const QString& name)
{
    // The widget has to be shown and its pending events handled before the grab, so that layout
    // and visibility are settled. Later checks with isVisible also rely on this call.
    w.show();
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    const QString file = QStringLiteral(YUF_BUILD_DIR "/") + name;
    EXPECT_TRUE(shot.save(file, "PNG")) << file.toStdString();
    // The picture is read back from disk, so the count is about the saved file and not the one in
    // memory.
    const QImage read(file);
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough, a quarter of the picture. A blank one gives
    // a single colour, while the callers ask for more than 4.
    for (int y = 0; y < read.height(); y += 2)
        for (int x = 0; x < read.width(); x += 2)
            colours.insert(read.pixel(x, y));
    return colours.size();
}

void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // The last button argument is the state after the event: on release the left button is no
    // longer held, on press and move it is.
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivered directly and not queued, so the result can be checked on the next line.
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(CameraViews, PanelDrawsTheControllerAndHandsTheOperatorsInputOver)
{
    preCalculatePositionWeights(100);
    PanelRig p;
    p.camera().AddPreset("Goal", 1, 1, 1);
    auto cam = p.make();
    CameraPanelWidget panel(*cam);
    EXPECT_GT(coloursOfScreenshot(panel, "camera-panel.png"), 4);
    auto* group = panel.findChild<QGroupBox*>("grpbxCameraControl");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Control camera 1 [Manuel]");
    // Read as a property because the button is looked up as a plain QWidget, which has no text
    // method.
    EXPECT_EQ(panel.findChild<QWidget*>("btnPreset1")->property("text").toString(), "Goal");
    // With one preset stored, the second button is shown as well and the third is hidden.
    EXPECT_TRUE(panel.findChild<QWidget*>("btnPreset2")->isVisible());
    EXPECT_FALSE(panel.findChild<QWidget*>("btnPreset3")->isVisible());

    QWidget* joystick = panel.findChild<QWidget*>("pbxJoystick");
    mouse(joystick, QEvent::MouseButtonPress, {150, 50});
    // Must stop the test on failure, as taking the last entry of an empty vector is undefined.
    ASSERT_FALSE(p.driver->percs.empty());
    // The x of 150 becomes pan 0.5 and the y of 50 becomes tilt -0.5. Zoom is not part of this
    // area and stays 0.
    EXPECT_EQ(p.driver->percs.back(), (std::array<double, 3>{0.5, -0.5, 0}));
    mouse(joystick, QEvent::MouseButtonRelease, {150, 50});
    EXPECT_FALSE(cam->JoystickActive());

    panel.findChild<QCheckBox*>("cbxAutoFollow")->click();
    EXPECT_EQ(cam->GetTrackMode(), trkAuto);
    EXPECT_EQ(group->title(), "Control camera 1 [Auto select]");

    // The diagnostics page on a double click, the settings window from its button.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The double click goes to the group box itself and turns the controller to page 1, which the
    // second picture then shows.
    QApplication::sendEvent(group, &dbl);
    EXPECT_EQ(cam->Page(), 1);
    EXPECT_GT(coloursOfScreenshot(panel, "camera-panel-diagnostics.png"), 4);
    panel.findChild<QPushButton*>("btnSettings")->click();
    ASSERT_NE(panel.SettingsForm(), nullptr);
    EXPECT_TRUE(panel.SettingsForm()->isVisible());
    EXPECT_EQ(panel.SettingsForm()->windowTitle(), "Dome settings");
    EXPECT_GT(coloursOfScreenshot(*panel.SettingsForm(), "camera-settings-window.png"), 4);
    auto* interval = panel.SettingsForm()->findChild<QSpinBox*>("edtIntervalIP");
    ASSERT_NE(interval, nullptr);
    // The edit reaches the configuration without a confirming step, but it counts as unsaved until
    // it is stored.
    interval->setValue(250);
    EXPECT_EQ(p.camera().PositionInterval(), 250); // in the configuration at once
    EXPECT_TRUE(cam->HasUnsavedSettings());
    EXPECT_FALSE(panel.SettingsForm()->findChild<QWidget*>("edtIPAddress")->isEnabled());

    // The flag is changed behind the panel's back, so the panel learns of it only through
    // DoSettingsChanged. It then shows a label in place of the control group.
    p.camera().SetPTZCamera(false);
    cam->DoSettingsChanged();
    EXPECT_TRUE(panel.findChild<QWidget*>("Label5")->isVisible());
    EXPECT_FALSE(group->isVisible());
}

TEST(CameraViews, UncheckingPTZCameraHidesTheControlPage)
{
    CameraRig rig;
    rig.camera().SetPTZCamera(true);
    rig.camera().SetRecordingType("FFMpeg");
    TyufDomeSettingsModel model(&rig.config);
    const QStringList lines{"Start", "Finish"};
    const QStringList areas{"Zone"};
    model.Initialize(0, nullptr, &lines, &areas);
    TyufDomeSettingsFrame frame(model);
    // The model was initialized with index 0, while titles count cameras from 1.
    EXPECT_EQ(frame.findChild<QGroupBox*>()->title(), "Parameters camera 1");
    frame.Pages()->setCurrentIndex(1);
    EXPECT_GT(coloursOfScreenshot(frame, "camera-settings-frame.png"), 4);
    // A control on a page that is not current is hidden even relative to the frame, so its
    // visibility says something about the recording type only after the switch to page 0.
    EXPECT_TRUE(frame.Control(TyufDomeField::FFMpegTimeout)->isVisibleTo(&frame) == false); // on the other page
    frame.Pages()->setCurrentIndex(0);
    EXPECT_TRUE(frame.Control(TyufDomeField::FFMpegTimeout)->isVisible());
    // The recording type FFMpeg shows its own fields and hides those of the other types, here the
    // one for GameOn.
    EXPECT_FALSE(frame.Control(TyufDomeField::GameOnID)->isVisible());
    // The control page is made current again, so that hiding it below has to move the user to
    // another page.
    frame.Pages()->setCurrentIndex(1);

    // The box starts checked because the camera was set up as a PTZ camera, so one click clears
    // it.
    frame.findChild<QCheckBox*>("cbxPTZ")->click();
    EXPECT_FALSE(model.Value(TyufDomeField::PTZCamera).toBool());
    EXPECT_FALSE(frame.Pages()->isTabVisible(1));
    EXPECT_EQ(frame.Pages()->currentIndex(), 0);
}

TEST(CameraViews, OrientationWindowWithTwoFocusedRows)
{
    preCalculatePositionWeights(100);
    PanelRig p;
    ScriptedOperator op;
    TyufCameraSetting& s = p.camera();
    s.SetPosZinMM(10000);
    // The rig puts the camera at y = -40000. Moved to 0, it has both antennas 10 m away at right
    // angles, one along x and one along y, and 10 m below it, which fits the tilt of 45 degrees
    // answered later.
    s.SetPosYinMM(0);
    auto cam = p.make();
    p.rig.report(20, 10000, 0, 0);
    p.rig.report(21, 0, 10000, 0);
    TyufDomeOrientationSettingsFrm* w = OpenDomeOrientationWindow(*cam, nullptr);
    TyufDomeOrientationModel& m = w->Model();
    EXPECT_EQ(m.Choices().size(), 2u);
    EXPECT_EQ(w->Grid()->rowCount(), 2);
    // Nothing has been measured or calculated yet, so there is nothing to store.
    EXPECT_FALSE(w->findChild<QPushButton*>("btnStore")->isEnabled());

    const auto focus = [&](int row, int antenna, double panDeg) {
        auto* choice = qobject_cast<QComboBox*>(w->Grid()->cellWidget(row, 0));
        ASSERT_NE(choice, nullptr);
        choice->setCurrentIndex(choice->findData(antenna));
        // Setting the index from code does not emit activated, which Qt sends only for a choice by
        // the user, so it is emitted by hand.
        emit choice->activated(choice->currentIndex());
        qobject_cast<QPushButton*>(w->Grid()->cellWidget(row, 2))->click();
        // Plays the camera's reply to the click, with the pan angle turned from degrees into
        // radians.
        p.answer(panDeg * cPi / 180, cPi / 4, 2);
    };
    // The offset is the direction to the antenna less the reported pan: 0 - 330 is -330, the same
    // as 30 degrees, and 90 - 58.5 is 31.5.
    focus(0, 20, 330);
    focus(1, 21, 58.5); // offsets 30.0 and 31.5
    ASSERT_TRUE(m.Rows()[1].Focused);
    // Built with the default locale as the grid does, since the group separator differs between
    // systems.
    EXPECT_EQ(w->Grid()->item(0, 3)->text(), QLocale().toString(10000.0, 'f', 0));
    EXPECT_EQ(w->Grid()->item(1, 9)->text(), "31.50");
    // The calculation succeeds, but the two offsets are 1.5 degrees apart. The hint therefore
    // turns red and storing stays disabled.
    ASSERT_TRUE(m.Calculate());
    EXPECT_TRUE(m.HintRed());
    EXPECT_FALSE(w->findChild<QPushButton*>("btnStore")->isEnabled());
    EXPECT_TRUE(w->findChild<QLabel*>("cxLabel9")->styleSheet().contains("red"));
    EXPECT_GT(coloursOfScreenshot(*w, "camera-orientation.png"), 4);
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join(" | ").toStdString();
    // The window deletes itself on closing, so w must not be used after this.
    w->close(); // frees itself
    QApplication::processEvents();
}
