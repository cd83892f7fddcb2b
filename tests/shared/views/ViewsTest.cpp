/*
 * Drives the log window, the progress dialog and the GUI helpers as real widgets and reads the
 * outcome back from their child controls. Log lines reach the view through the event loop, so the
 * test waits for the row count before it reads a row. The progress dialog is operated through its
 * IjepProgress interface and inspected through the dialog class.
 */
#include "shared/views/GuiUtils.h"
#include "shared/views/ProgressDialog.h"
#include "shared/views/ShowTextDialog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

using namespace yuf;
using yuf::test::waitUntil;

TEST(ShowTextDialog, ShowsNewestFirstAndClosingOnlyHides)
{
    // The clock stands still at 10:00, which makes the time stamps in the rows predictable. It is
    // declared before the owner widget and therefore outlives it.
    FakeClock clock(0, QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    QWidget owner;
    auto* dlg = new TyufShowTextDialog(&owner, "Server log", &clock);
    EXPECT_EQ(dlg->windowTitle(), "Server log");
    dlg->show();
    dlg->AddText("one");
    std::thread([dlg] { dlg->AddText("two"); }).join();
    ASSERT_TRUE(waitUntil([&] { return dlg->view()->model()->rowCount() == 3; }));
    // The line added from the second thread carries a closing star; the one added later from the
    // test's own thread has none.
    EXPECT_EQ(dlg->view()->model()->index(0, 0).data().toString(), "10:00:00.000: two *");

    dlg->close();
    EXPECT_FALSE(dlg->isVisible()) << "closing hides";
    dlg->AddText("while hidden");
    ASSERT_TRUE(waitUntil([&] { return dlg->view()->model()->rowCount() == 4; }));
    dlg->show();
    EXPECT_EQ(dlg->view()->model()->index(0, 0).data().toString(), "10:00:00.000: while hidden");

    dlg->clearButton()->click();
    EXPECT_TRUE(dlg->IsEmpty());
    dlg->SetLogName("Database log");
    EXPECT_EQ(dlg->windowTitle(), "Database log");
    dlg->closeButton()->click();
    EXPECT_FALSE(dlg->isVisible());
}

TEST(ProgressDialog, BarTextsAndCancel)
{
    TjepProgressDialog dlg;
    IjepProgress& progress = dlg;
    progress.updateCaption("Opening database");
    progress.Show();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Opening database");
    // Sections nest: 4 of 10 is 40 percent, and the inner section fills the next outer step, worth
    // 10. One of its two steps gives 45, and ending it counts the whole outer step, 50, though its
    // second step never came.
    progress.beginSection(10, 0);
    progress.updateProgress(4);
    progress.beginSection(2, 0);
    progress.IncrementPosition();
    EXPECT_EQ(dlg.progressBar()->value(), 45);
    progress.endSection();
    EXPECT_EQ(dlg.progressBar()->value(), 50);
    progress.updateMessage("Reading tables");
    progress.updateDetails("ATHLETES");
    EXPECT_EQ(dlg.messageLabel()->text(), "Reading tables");
    EXPECT_EQ(dlg.detailsLabel()->text(), "ATHLETES");

    // isVisibleTo reports the button's own state, independent of whether the dialog is on screen.
    EXPECT_FALSE(dlg.cancelButton()->isVisibleTo(&dlg));
    int first = 0, second = 0;
    progress.SetOnCancel([&](IjepProgress&) { ++first; });
    progress.SetOnCancel([&](IjepProgress&) { ++second; });
    EXPECT_TRUE(dlg.cancelButton()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    progress.SetOnCancel(nullptr);
    EXPECT_FALSE(dlg.cancelButton()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    // Qt hides a window when its flags change, so the dialog has to show itself again after
    // switching the close box.
    EXPECT_TRUE(dlg.isVisible()) << "changing the close box keeps the window shown";

    progress.SetOnCancel([&](IjepProgress&) { ++second; });
    // Two clicks run each handler once. The null handler set in between hid the button but did not
    // drop the first handler, and the second one, registered twice, does not run twice.
    dlg.cancelButton()->click();
    dlg.cancelButton()->click();
    EXPECT_TRUE(progress.IsCanceled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(dlg.isVisible()) << "cancel never closes the window";
    dlg.close();
    EXPECT_TRUE(dlg.isVisible()) << "nor does the close box";
}

TEST(GuiUtils, FillLineCrossingDirectionsAndScaling)
{
    QComboBox combo;
    // An old entry must be removed by the fill; otherwise the count below would be 4 instead of
    // the prompt plus two directions.
    combo.addItem("stale");
    FillLineCrossingDirections(&combo, true, 0, 0, 0, 5000);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "Select direction");
    EXPECT_EQ(combo.itemData(1).toInt(), 0);
    EXPECT_EQ(combo.itemText(2), "negative X-axis");
    EXPECT_TRUE(combo.itemIcon(0).isNull());
    EXPECT_FALSE(combo.itemIcon(1).isNull());
    FillLineCrossingDirections(&combo, false, 0, 0, 0, 0);
    EXPECT_EQ(combo.count(), 9);

    EXPECT_EQ(ScaleToDPI(144, 10), 15);
    EXPECT_EQ(ScaleToDPI(96, 10), 10);
    EXPECT_EQ(ScaleToDPI(120, 2), 2) << "2.5 rounds to even";
    QWidget w;
    // Scaling 96 by dpi/96 gives the dpi itself, so the check holds on any screen.
    EXPECT_EQ(ScaleToMonitorDPI(&w, 96), w.logicalDpiX());
}
