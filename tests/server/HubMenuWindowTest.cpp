// The hub menus of the main window, opened offscreen for a JEP and a ZXY pitch and kept as
// pictures in the build folder; double clicks on the live server's image and the clients panel;
// the status bar's image sliders.
#include "server/ServerTestSupport.h"
#include "server/views/MainWindow.h"
#include "server/views/StateImageSlider.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTcpSocket>
#include <QPixmap>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// Each test builds a ControllerFixture, makes the controller, constructs the window over it and
// only then calls Create with that window, so the view exists when the controller starts up. Input
// then goes in through real Qt widgets and events, and results are read from menus, top-level
// windows, scripted messages or slider pictures. shownItems reduces a menu to the texts of its
// visible entries and leaves out separators, so an entry that is hidden rather than removed does
// not count.
QStringList shownItems(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            out << action->text();
    return out;
}

TEST(HubMenuWindow, TheMeasurementSystemMenuShowsTheItemsOfThePitchsSystem)
{
    ControllerFixture f;
    f.AddField("Hub")->SetSystemType(mstPremium);
    f.AddField("Server");
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    window.show();
    QApplication::processEvents();

    const struct {
        int pitch;
        QStringList items;
        const char* file;
    } cases[] = {
        {0, {"Show connection log", "Open Putty", "Open ini-file location", "Open JEP share", "Reboot"}, "/hub-menu-jep.png"},
        {1, {"Show connection log", "Server settings"}, "/hub-menu-zxy.png"},
    };
    for (const auto& k : cases) {
        // The pitch is chosen before the menu is fetched, because the items depend on the selected
        // pitch: index 0 is the Premium field, index 1 the field without an explicit system type.
        window.pitchSelector()->setCurrentIndex(k.pitch);
        QMenu* menu = window.radeveMenu();
        // popup returns at once, where exec would block the test until the menu closed.
        menu->popup(window.mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        EXPECT_EQ(shownItems(menu), k.items);
        const QImage shot = menu->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral(YUF_BUILD_DIR) + k.file));
        EXPECT_GT(shot.height(), 20);
        menu->hide();
    }
}

TEST(HubMenuWindow, DoubleClicksOnTheAntennaImageAndTheClientsPanelShowTheServerLogAndTheClients)
{
    ControllerFixture f;
    ScriptedQuestions questions;
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    window.show();
    QApplication::processEvents();
    // The ASSERT leaves only this lambda, so the test runs on after a missing widget. sendEvent
    // delivers synchronously, so the effect can be checked on the next line.
    const auto doubleClick = [](QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &click);
    };

    doubleClick(window.findChild<QLabel*>("imgAntenna"));
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown = shown || (top->isVisible() && top->windowTitle() == "Server log");
    EXPECT_TRUE(shown);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, c->Server()->Port());
    ASSERT_TRUE(client.waitForConnected(5000));
    // waitForConnected covers only the client's end; the server may count the connection later, in
    // the event loop.
    ASSERT_TRUE(waitUntil([&] { return c->Server()->ClientCount() == 1; }));
    // value(0) yields null when there is no label, which the lambda's assertion reports.
    doubleClick(window.statusBar()->findChildren<QLabel*>().value(0));
    EXPECT_EQ(questions.messages, QStringList{QString::number(umkInformation) + " 127.0.0.1"});
}

TEST(HubMenuWindow, TheStatusBarSlidersShowTheControllersStatesAndAClickChangesNothing)
{
    ControllerFixture f;
    auto c = f.Make();
    TKelvaroServerMainForm window(*c);
    c->Create(&window);
    window.show();
    auto* web = window.findChild<TyufStateImageSlider*>("imgWebServer");
    auto* database = window.findChild<TyufStateImageSlider*>("imgDatabaseConnectionState");
    ASSERT_NE(web, nullptr);
    ASSERT_NE(database, nullptr);
    c->WebServer()->Start(0, true);
    EXPECT_TRUE(waitUntil([&] { return web->Tag() == 1; }));
    EXPECT_EQ(web->toolTip(), QStringLiteral("WebServer listening on port %1").arg(f.server->WebServerInterfacePort()));
    EXPECT_EQ(database->Tag(), c->State().DatabaseImage);

    // The picture before the click is the reference. The change to tag 2 at the end shows that the
    // comparison can tell two states apart.
    const QImage listening = web->pixmap().toImage();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), web->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(web, &press);
    EXPECT_EQ(web->ShownImage(), 1);
    EXPECT_EQ(web->pixmap().toImage(), listening);
    web->SetTag(2);
    EXPECT_NE(web->pixmap().toImage(), listening);
}

} // namespace
} // namespace yuf::test
