// The hub menus of the main window, opened offscreen for a JEP and a ZXY pitch and kept as
// pictures in the build folder.
#include "server/ServerTestSupport.h"
#include "server/views/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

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
        window.pitchSelector()->setCurrentIndex(k.pitch);
        QMenu* menu = window.radeveMenu();
        menu->popup(window.mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        EXPECT_EQ(shownItems(menu), k.items);
        const QImage shot = menu->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral(YUF_BUILD_DIR) + k.file));
        EXPECT_GT(shot.height(), 20);
        menu->hide();
    }
}

} // namespace
} // namespace yuf::test
