// The database dialogs render offscreen: each is grabbed to a PNG file that must not be blank.

#include "shared/configviews/DatabaseDialogViews.h"
#include "shared/db/ConnectionString.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

using namespace yuf;

namespace {

// Saves the widget's picture as PNG, reads the file back and counts its colours: a blank grab
// has one or two.
int coloursOfScreenshot(QWidget& w, const QString& file)
{
    // grab() paints the widget at its current size, so adjustSize() has to come before it; a
    // widget left too small would miss the 100 by 50 limit below.
    w.adjustSize();
    w.show();
    test::spin(50);
    const QPixmap shot = w.grab();
    // A gtest ASSERT needs a function that returns void, so this helper uses EXPECT and runs on
    // after a failure. An unreadable picture has width and height 0, the loops add nothing, and
    // the caller's "more than 8 colours" fails as well.
    EXPECT_TRUE(shot.save(file, "PNG"));
    // The variable names a folder that gets a second copy under the bare file name. The result of
    // this save is not checked, so a wrong folder does not fail a test.
    if (!qEnvironmentVariableIsEmpty("YUF_KEEP_SCREENSHOTS"))
        shot.save(qEnvironmentVariable("YUF_KEEP_SCREENSHOTS") + "/" + QFileInfo(file).fileName(), "PNG");
    const QImage img(file);
    EXPECT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 100);
    EXPECT_GT(img.height(), 50);
    QSet<QRgb> colours;
    // Looking at every second pixel in both directions reads about a quarter of the picture, which
    // is enough to tell a drawn dialog from an empty one.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    return colours.size();
}

} // namespace

TEST(DatabaseDialogViews, SelectionDialogRendersAndCountsDown)
{
    test::TempDir dir;
    TyufDatabaseConnectionStrings list(dir.qpath() + "/yufClient.ini");
    list.Add(1, "Local file", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb");
    list.Add(2, "Club server", "Provider=PostgreSQL;Data Source=db,5432;Initial Catalog=yuf");
    list.Add(3, "Backup", "Provider=PostgreSQL;Data Source=db2;Initial Catalog=yuf");
    list.SetCurrentConnectionID(2);

    TdlgSelectDatabase dlg(list, "yufClient.ini");
    EXPECT_EQ(dlg.windowTitle(), "Select database to connect (yufClient.ini)");
    EXPECT_EQ(dlg.OkButton()->text(), "OK 10");
    EXPECT_GT(coloursOfScreenshot(dlg, dir.qpath() + "/select.png"), 8);
    // The test calls Tick() itself instead of waiting for real seconds. 10 less three calls is 7,
    // so this also requires that nothing else counted down while the picture was taken.
    for (int i = 0; i < 3; ++i)
        dlg.Tick();
    EXPECT_EQ(dlg.OkButton()->text(), "OK 7");
    // Seven more calls bring the count from 7 to 0, where the dialog accepts as if OK had been
    // pressed. The current connection must still be 2, as set before the dialog opened.
    for (int i = 0; i < 7; ++i)
        dlg.Tick();
    EXPECT_FALSE(dlg.isVisible()); // closed by itself
    EXPECT_EQ(dlg.Result(), mrOk);
    EXPECT_EQ(list.GetCurrentConnectionID(), 2);
}

TEST(DatabaseDialogViews, ConnectionDialogRendersAndSwitchesPanels)
{
    test::TempDir dir;
    TyufDatabase db(nullptr, "ServerConfig");
    QStringList messages;
    // The callback collects the dialog's messages so that they can be counted and compared. It
    // holds a reference to messages, which is therefore declared before the dialog and outlives
    // it.
    TdlgDatabaseConnection dlg(db, dir.qpath() + "/yufServer.ini", dir.qpath(),
                               [&](const QString& t) { messages << t; });
    EXPECT_EQ(dlg.windowTitle(), "Make database connection (" + dir.qpath() + "/yufServer.ini)");
    EXPECT_GT(coloursOfScreenshot(dlg, dir.qpath() + "/connection.png"), 8);
    // isVisible() is true only when the parents are shown too, so the panel checks depend on the
    // show() inside coloursOfScreenshot().
    EXPECT_TRUE(dlg.FilePanel()->isVisible());
    EXPECT_FALSE(dlg.DatabasePanel()->isVisible());

    const QString fileProvider = dlg.ProviderBox()->currentText();
    EXPECT_EQ(fileProvider, csAccessProvider);
    // The server panel is tested only where the PostgreSQL provider is in the list; elsewhere this
    // block is passed over and the rest still runs.
    if (dlg.ProviderBox()->findText(csPostgreSQLProvider) >= 0) {
        dlg.ProviderBox()->setCurrentText(csPostgreSQLProvider);
        EXPECT_FALSE(dlg.FilePanel()->isVisible());
        EXPECT_TRUE(dlg.DatabasePanel()->isVisible());
        EXPECT_GT(coloursOfScreenshot(dlg, dir.qpath() + "/connection-server.png"), 8);
        // Going back to the file provider matters for the steps below: CreateString() and Accept()
        // then connect to a file and need no server.
        dlg.ProviderBox()->setCurrentText(fileProvider);
        EXPECT_TRUE(dlg.FilePanel()->isVisible());
    }
    dlg.CreateString();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.value(0), "Connected successfull");

    dlg.Accept();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(dlg.result(), mrOk);
}

TEST(DatabaseDialogViews, WithoutADisplayTheHeadlessStepIsUsed)
{
    // The tests run on the offscreen platform: nobody could answer a dialog.
    test::TempDir dir;
    TyufDatabase db(nullptr, "ServerConfig");
    const TyufAskForConnection ask = ConnectionAskerForThisProcess();
    // The assertion ends the test here if no asker was supplied, before the next line calls it.
    ASSERT_TRUE(ask);
    EXPECT_FALSE(ask(db, dir.qpath() + "/yufServer.ini"));
}
