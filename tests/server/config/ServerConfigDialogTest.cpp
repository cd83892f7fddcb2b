// The settings dialog offscreen: every page drawn, edits through the widgets reach the editor, the
// tachymeter's camera positions show at once, passwords stay masked, OK saves.
#include "server/views/ServerConfigDialog.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "support/ScriptedOperator.h"
#include "video/views/DomeSettingsForm.h"

#include "server/config/ConfigOnSQLite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fixture with a filled configuration: two cameras, two pitches, two power switches and one
// ball-tracking server. The folder is declared before the configuration because the ini path is
// built from it in the initialiser, and reverse destruction lets it outlive the configuration.
struct Dialog : ::testing::Test {
    Dialog() : config(dir.qpath() + "/yufServer.ini")
    {
        // This call has to come first: it opens the database and installs the camera list that the
        // next two lines fill.
        TyufCamerasSettings& cameras = useSQLite(config, dir);
        cameras.Add().SetIPAddress("10.0.0.1");
        cameras.Add().SetIPAddress("10.0.0.2");
        for (const auto& [name, id] : {std::pair{QString("Arena"), 1}, std::pair{QString("Training"), 2}}) {
            TyufFieldSettings* p = config.AddFieldSetting();
            p->SetFieldName(name);
            p->SetFieldID(id);
            p->SetZXYPassword("zxy-secret");
            p->EnableBTS(1);
        }
        TyufEPCConfig* s = config.AddPowerControl();
        s->SetDeviceName("Hub");
        s->SetAdminPassword("admin-secret");
        // Added after "Hub" and in lower case on purpose: the table sorts without regard to case
        // and shows "amp" in row 0, while the configuration keeps "Hub" at index 0.
        config.AddPowerControl()->SetDeviceName("amp");
        config.BallTrackingServerAdd()->SetDescription("Left");
        config.SetEnableRemoteControl(true);
        config.SetFieldSelectionRequired(true);
        config.SetMeasurementPitchCanChange(true);
        config.SetRecordingBy(recRecordingServer);
        config.SetCreateYuffile(true);
        config.SetTransponderHeightinMM(1555);
    }
    TempDir dir;
    ScriptedOperator op;
    TyufServerConfig config;
};

// Counts the distinct colours in a sample of every third pixel both ways, so the result is a lower
// bound. A page painted in one colour gives 1, an empty image 0.
int colours(const QImage& shot)
{
    QSet<QRgb> seen;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            seen.insert(shot.pixel(x, y));
    return static_cast<int>(seen.size());
}

} // namespace

TEST_F(Dialog, EveryPageIsDrawn)
{
    TyufServerConfigDialog dialog(config, nullptr, dir.qpath());
    dialog.show();
    const char* names[] = {"general", "cameras", "pitch", "powercontrol", "recordingserver", "balltracking",
                           "connected"};
    // Fatal on a mismatch, because the loop below indexes both the tabs and the seven names with
    // the same number.
    ASSERT_EQ(dialog.Pages()->count(), 7);
    for (int p = 0; p < 7; ++p) {
        EXPECT_TRUE(dialog.Pages()->isTabVisible(p)) << names[p];
        // The page must be the current one before the grab, since a tab widget shows only its
        // current page.
        dialog.Pages()->setCurrentIndex(p);
        const QImage shot = dialog.grab().toImage();
        const QString file = QStringLiteral(YUF_BUILD_DIR "/server-config-%1.png").arg(names[p]);
        ASSERT_TRUE(shot.save(file));
        EXPECT_GT(colours(shot), 4) << file.toStdString();
    }
    // One frame for each of the fixture's two cameras, and below it one tab for each of its two
    // pitches.
    EXPECT_EQ(dialog.findChildren<TyufDomeSettingsFrame*>().size(), 2);
    EXPECT_EQ(dialog.PitchTabs()->count(), 2);
}

TEST_F(Dialog, WidgetsEditTheEditorAndOkSaves)
{
    TyufServerConfigDialog dialog(config, nullptr, dir.qpath());
    dialog.show();
    auto* height = qobject_cast<QDoubleSpinBox*>(dialog.Control("edtTransponderHeight"));
    ASSERT_TRUE(height);
    // 1555 mm is shown in metres with one decimal, so 1.555 reads 1.6. The field is not edited
    // here, and the check after accept() expects 1555 again, not 1600.
    EXPECT_DOUBLE_EQ(height->value(), 1.6);

    // Passwords are masked.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control("edtZXYPassword"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control("edtGameOnPassword"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.PowerTable()->cellWidget(0, 3))->echoMode(), QLineEdit::Password);

    // "Video Recording by": the recording-server page follows the choice.
    auto* by = qobject_cast<QComboBox*>(dialog.Control("cbRecordingBy"));
    by->setCurrentIndex(by->findData(static_cast<int>(recNone)));
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand to reach the dialog's handler.
    emit by->activated(by->currentIndex());
    EXPECT_FALSE(dialog.Pages()->isTabVisible(static_cast<int>(TyufConfigPage::RecordingServer)));

    // A ZXY pitch hides the borders.
    dialog.Pages()->setCurrentIndex(static_cast<int>(TyufConfigPage::Pitch));
    auto* system = qobject_cast<QComboBox*>(dialog.Control("cbSystemType"));
    system->setCurrentIndex(system->findData(static_cast<int>(mstZXY)));
    emit system->activated(system->currentIndex());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("Measurement border")->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnAdvancedSettings")->isVisibleTo(&dialog));
    auto* controlPC = qobject_cast<QComboBox*>(dialog.Control("cbIPControlPC"));
    ASSERT_TRUE(controlPC && controlPC->isEditable());
    controlPC->setCurrentText("10.1.1.1");

    // A new pitch through the name field.
    dialog.findChild<QLineEdit*>("edtPitchName")->setText("Beach");
    dialog.findChild<QPushButton*>("btnAddPitch")->click();
    EXPECT_EQ(dialog.PitchTabs()->count(), 3);
    // The added pitch becomes the selected tab. The test asks for the current index, so it doesn't
    // depend on where sorting places "Beach".
    EXPECT_EQ(dialog.PitchTabs()->tabText(dialog.PitchTabs()->currentIndex()), "Beach");

    // A ball-tracking row from the page's button.
    dialog.Pages()->setCurrentIndex(static_cast<int>(TyufConfigPage::BallTracking));
    for (QPushButton* b : dialog.Page(TyufConfigPage::BallTracking)->findChildren<QPushButton*>())
        if (b->text() == "Add")
            b->click();
    ASSERT_EQ(dialog.BallTrackingTable()->rowCount(), 2);
    EXPECT_EQ(qobject_cast<QSpinBox*>(dialog.BallTrackingTable()->cellWidget(1, 0))->value(), 2);
    EXPECT_EQ(qobject_cast<QSpinBox*>(dialog.BallTrackingTable()->cellWidget(1, 3))->value(), 4101);

    // The switches show by name; an edit reaches the switch of its row.
    ASSERT_EQ(dialog.PowerTable()->rowCount(), 2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.PowerTable()->cellWidget(0, 0))->text(), "amp");
    // Row 1 is "Hub", which is index 0 in the configuration. The edit must follow the switch and
    // not the row number, as the last check shows.
    auto* hubHost = qobject_cast<QLineEdit*>(dialog.PowerTable()->cellWidget(1, 1));
    hubHost->setText("10.0.0.9");
    // setText does not emit textEdited, so the signal is sent by hand as if the user had typed.
    emit hubHost->textEdited(hubHost->text());

    // The tachymeter writes a camera's position: its frame shows it at once.
    static_cast<TyufCamerasSettings*>(config.Cameras())->GetCamera(1).SetPosXinMM(12345);
    dialog.UpdateCameraPosition(1);
    auto* frame = dialog.findChild<TyufDomeSettingsFrame*>("DomeSettings1");
    ASSERT_TRUE(frame);
    EXPECT_EQ(qobject_cast<QSpinBox*>(frame->Control(TyufDomeField::PosX))->value(), 12345);

    // Everything above was edited in one dialog, so this single accept has to carry all of it into
    // the configuration.
    dialog.accept();
    EXPECT_EQ(config.FieldSettingsCount(), 3);
    EXPECT_EQ(config.FieldSettings()[0]->FieldName(), "Arena");
    EXPECT_EQ(config.FieldSettings()[0]->SystemType(), mstZXY);
    EXPECT_EQ(config.FieldSettings()[0]->IPControlePC(), "10.1.1.1");
    EXPECT_EQ(config.RecordingBy(), recNone);
    EXPECT_EQ(config.GetBallTrackingServerCount(), 2);
    EXPECT_EQ(config.TransponderHeightinMM(), 1555);
    EXPECT_EQ(config.GetExpertPowerControl(0)->DeviceName(), "Hub");
    EXPECT_EQ(config.GetExpertPowerControl(0)->IPAddress(), "10.0.0.9");
}
