// The tracking server's advanced settings window and the tachymeter import window, drawn
// offscreen: the operator's clicks and edits reach the server and the settings file, and the
// windows redraw from what came back.
#include "measurement/views/TachymeterImportForm.h"
#include "measurement/views/ZXYAdvancedSettingsForm.h"
#include "measurement/zxysettings/ZXYAdvancedSettings.h"
#include "peers/zxy/ZxyServer.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "support/ScriptedOperator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::ZxyServer;

namespace {

QString cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TEST(MeasurementViews, AdvancedSettingsWindowShowsTheServersFieldsAndSendsTheOperatorsChanges)
{
    TempDir dir;
    ServerConfig()->SetJEPSavePath(dir.qpath() + "/save");
    const QString fields = dir.qpath() + "/fields";
    ASSERT_TRUE(QDir().mkpath(fields));
    ZxyServer server{"coach", "pw"};
    server.fields = {{3, 68, 105, 5.1, 52.2, 10, "Main%20Pitch", false}, {5, 60, 100, 0, 0, -90, "Hall", true}};
    ASSERT_TRUE(server.listen());
    ScriptedOperator op;

    QPointer<TzxyAdvancedServerSettingsForm> form = TzxyAdvancedServerSettingsForm::Execute(
        "127.0.0.1", server.control.port(), "coach", "pw", nullptr, fields);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Vortaxa: Advanced server settings");
    EXPECT_EQ(form->VersionLabel()->text(), "Server version");
    QTableWidget* grid = form->Grid();
    ASSERT_TRUE(waitUntil([&] { return grid->rowCount() == 2 && form->VersionLabel()->text() == "System version: 4.2.1"; }));
    EXPECT_EQ(cell(grid, 0, TzxyAdvancedServerSettingsForm::colDescription), "Main Pitch");
    EXPECT_EQ(cell(grid, 0, TzxyAdvancedServerSettingsForm::colLength), "105.00");
    EXPECT_EQ(cell(grid, 0, TzxyAdvancedServerSettingsForm::colLatitude), "52.20000000");
    EXPECT_EQ(grid->item(1, TzxyAdvancedServerSettingsForm::colSelected)->checkState(), Qt::Checked);

    // The description's button renames; the grid follows the server's answer.
    op.reply = "North Pitch";
    ASSERT_NE(form->RenameButton(0), nullptr);
    form->RenameButton(0)->click();
    EXPECT_EQ(op.prompts, QStringList{"Change field name: New name [Main Pitch]"});
    ASSERT_TRUE(waitUntil([&] { return cell(grid, 0, TzxyAdvancedServerSettingsForm::colDescription) == "North Pitch"; }));

    // Checking "Selected" asks the server to select the field.
    grid->item(0, TzxyAdvancedServerSettingsForm::colSelected)->setCheckState(Qt::Checked);
    ASSERT_TRUE(waitUntil([&] {
        return grid->item(0, TzxyAdvancedServerSettingsForm::colSelected)->checkState() == Qt::Checked
               && grid->item(1, TzxyAdvancedServerSettingsForm::colSelected)->checkState() == Qt::Unchecked;
    }));

    // The field-definition button writes the file and shows its name.
    form->FieldDefinitionButton(0)->click();
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(fields + "/North Pitch.ifd"));
    ASSERT_TRUE(waitUntil([&] { return cell(grid, 0, TzxyAdvancedServerSettingsForm::colFieldDefinition) == "North Pitch.ifd"; }));

    // Without a main window the tags are asked for but stored nowhere.
    form->TagsButton()->click();
    ASSERT_TRUE(waitUntil([&] { return server.commandTexts().filter("tag data").size() == 1; }));
    EXPECT_EQ(form->Settings().GetAntennaList(), nullptr);

    // Closing frees the window and closes its connection.
    form->close();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }));
}

TEST(MeasurementViews, TachymeterWindowLoadsTransformsAndWritesTheSettingsFile)
{
    TempDir dir;
    const QString settings = dir.qpath() + "/hub";
    const QString fields = dir.qpath() + "/fields";
    ASSERT_TRUE(writeTestFile(fields + "/Main.ifd", ""));
    ASSERT_TRUE(writeTestFile(settings + "/system.ini", "[Section:Hubs]\r\n  1       85\r\n"));
    const QString survey = dir.qpath() + "/survey.csv";
    ASSERT_TRUE(writeTestFile(survey, "BS3,10,20,1\nREF,0,0,0\nP1,10,10,0\nP2,20,10,0\n"));
    TRegistryHelper registry(dir.qpath() + "/user.ini");
    ScriptedOperator op;

    TyufTachymeterImportForm form(settings, false, nullptr, nullptr, &registry, fields);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Tachymeter Import: " + settings + "/system.ini");
    auto* create = form.findChild<QPushButton*>("btnCreateIni");
    auto* load = form.findChild<QPushButton*>("btnOpenFile");
    ASSERT_TRUE(create && load);
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(load->isEnabled()) << "no file chosen yet";
    form.findChild<QLineEdit*>("edtTachyfile")->setText(survey);
    ASSERT_TRUE(load->isEnabled());
    load->click();
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cell(grid, 0, TyufTachymeterImportForm::colID), "BS3");
    EXPECT_EQ(cell(grid, 0, TyufTachymeterImportForm::colX), "10.000");
    EXPECT_EQ(cell(grid, 1, TyufTachymeterImportForm::colID), "REF");

    // Double clicks fill point 2, then point 1; the bold caption says which comes next.
    form.RowDoubleClicked(2); // P1
    EXPECT_TRUE(form.PointGroup(1)->font().bold());
    EXPECT_EQ(form.PointGroup(1)->title(), "Orientation point1(Double click row in grid)");
    form.RowDoubleClicked(3); // P2
    EXPECT_EQ(form.findChild<QLineEdit*>("edtOr1ID")->text(), "P2");
    EXPECT_EQ(form.findChild<QLineEdit*>("edtOr2ID")->text(), "P1");
    // The field is the survey turned by 90°: P1 at the origin, P2 10 m along Y.
    form.PointField(2, 0)->setValue(0);
    form.PointField(2, 1)->setValue(0.001); // not all zero: a real transformation
    form.PointField(1, 0)->setValue(0);
    form.PointField(1, 1)->setValue(10.001);
    form.findChild<QPushButton*>("btnTranspose")->click();
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n').toStdString();
    EXPECT_NEAR(form.findChild<QDoubleSpinBox*>("edtRotation")->value(), 90, 1e-3);
    EXPECT_TRUE(create->isEnabled());
    // BS3 (10, 20) lies 10 m from P1 towards +Y in the survey: -10 m along X in the field.
    EXPECT_NEAR(cell(grid, 0, TyufTachymeterImportForm::colX1).toDouble(), -10, 1e-3);
    EXPECT_NEAR(cell(grid, 0, TyufTachymeterImportForm::colY1).toDouble(), 0.001, 1e-3);

    // The base station's cable length is typed into the grid; then the file is written and
    // "Close" returns OK with one base station.
    grid->item(0, TyufTachymeterImportForm::colCableLength)->setText("120");
    create->click();
    EXPECT_EQ(op.messages, QStringList{"File is created"});
    const QByteArray written = readTestFile(settings + "/system.ini");
    EXPECT_TRUE(written.contains("   1    3   -10000        1     1000   50       2     120    0      1\r\n"))
        << written.toStdString();
    EXPECT_EQ(form.Import().NumberBaseStations(), 1);
    form.findChild<QPushButton*>("btnClose")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
