// The main window over the controller, drawn offscreen.
#include "server/ServerTestSupport.h"
#include "server/views/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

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
    c->Grid().AddRow(12);
    c->TransponderNameChanged(12, "Ada Runner");
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(window.windowTitle(), c->State().Caption);
    ASSERT_EQ(window.cameraTabs()->count(), 2);
    EXPECT_EQ(window.cameraTabs()->tabText(1), "Cam 2");
    EXPECT_EQ(window.pitchSelector()->count(), 2);
    EXPECT_EQ(window.pitchSelector()->itemText(1), "South");
    const int dnas = c->Grid().ColumnIndex("tvTPDNAS");
    EXPECT_TRUE(window.grid()->isColumnHidden(dnas));
    EXPECT_FALSE(window.grid()->isColumnHidden(c->Grid().ColumnIndex("tvTPName")));

    // The operator's choice of pitch reaches the controller.
    window.pitchSelector()->setCurrentIndex(1);
    EXPECT_EQ(c->GetFieldID(), f.server->FieldSettings()[1]->FieldID());

    const QImage shot = window.grab().toImage();
    const QString file = QStringLiteral(YUF_BUILD_DIR "/main-window.png");
    ASSERT_TRUE(shot.save(file));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 4) << file.toStdString();

    // Closing asks the controller: refused while recording, then closed in order.
    ScriptedQuestions questions;
    f.recorder->recording = true;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(c->Closed());
    f.recorder->recording = false;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(c->Closed());
}

} // namespace
} // namespace yuf::test
