// The camera orientation through the real panel: readings come back through the panel's
// asynchronous position request (no answer: the camera gave none), "Goto" turns the driver, and
// "Store" writes the axis and the offset into the camera setting, saves the camera in the SQLite
// server database (read back with sqlite3) and hands the new values to the running driver.
#include "shared/db/Database.h"
#include "video/orientation/DomeOrientation.h"
#include "video/panel/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace yuf;
using namespace yuf::test;

namespace {

struct ServerDatabase final : IyufDatabaseManager {
    TyufDatabase* db = nullptr;
    TyufDatabase* Database(TyufDatabaseConnectionType type) override { return type == dbctServer ? db : nullptr; }
    void DatabaseLogMessage(const QString&, int, int, const QString&) override {}
    void DatabaseConnectionStateChanged(const QString&, TyufDBConnectionState) override {}
};

QStringList domeRows(const QString& file)
{
    QByteArray out;
    EXPECT_EQ(runProgram("sqlite3", {file, "select SET_IDENT || '=' || SET_VALUE from SETTINGS where SET_SECTION = "
                                           "'Dome 1' order by SET_IDENT"},
                         &out),
              0);
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(PanelOrientation, ReadingsThroughThePanelAndStoreIntoTheServerDatabase)
{
    preCalculatePositionWeights(100);
    PanelRig p;
    p.useDatabase();
    ServerDatabase manager;
    manager.db = &p.rig.config.Database();
    IyufDatabaseManager* previous = gDatabaseManager;
    gDatabaseManager = &manager;
    ScriptedOperator op;

    TyufCameraSetting& s = p.camera();
    s.SetPosXinMM(0);
    s.SetPosYinMM(0);
    s.SetPosZinMM(10000);
    s.SetPanOffset(10);
    auto cam = p.make();
    p.rig.report(20, 10000, 0, 0);
    p.rig.report(21, 0, 10000, 0);

    TyufDomeOrientationModel m;
    m.SetSettings(&s, QFileInfo(p.rig.config.IniFileName()).absolutePath());
    m.SetCallBack(cam.get());
    EXPECT_EQ(m.FileNamePoints(), p.rig.dir.path() + "/StoredPoints_Cam0.ini");

    // The camera does not answer within its wait: nothing is taken.
    m.SetTransponder(0, 20);
    m.Focus(0);
    ASSERT_TRUE(p.rig.run([&] { return !op.messages.isEmpty(); }, 3000));
    EXPECT_EQ(op.messages, QStringList{"Camera does not return a valid position"});
    EXPECT_FALSE(m.Rows()[0].Focused);

    // Readings 340 and 70 degrees with the stored offset 10: offsets 30 for both.
    m.Focus(0);
    p.answer(340 * cPi / 180, cPi / 4, 2);
    m.SetTransponder(1, 21);
    m.Focus(1);
    p.answer(70 * cPi / 180, cPi / 4, 2);
    ASSERT_TRUE(m.Rows()[1].Focused);
    EXPECT_NEAR(*m.Rows()[0].CamPan, 330, 1e-9);
    ASSERT_TRUE(m.Calculate());
    ASSERT_TRUE(m.StoreEnabled());
    EXPECT_EQ(m.PanOffset(), 30.0);

    m.Goto(1);
    ASSERT_EQ(p.driver->positions.size(), 1u);
    EXPECT_NEAR(p.driver->positions[0].Pan, cPi / 2, 1e-9);
    EXPECT_NEAR(p.driver->positions[0].Tilt, cPi / 4, 1e-9);

    ASSERT_TRUE(m.Store());
    EXPECT_EQ(s.PanOffset(), 30.0);
    EXPECT_EQ(s.VertAngleX(), 0);
    const QStringList rows = domeRows(p.rig.dir.path() + "/kelvaro.accdb");
    EXPECT_TRUE(rows.contains("Pan offset=3.00000000000000E+001")) << rows.join(" | ").toStdString();
    EXPECT_TRUE(rows.contains("Vertical angle X=0"));
    EXPECT_EQ(p.driver->Settings().PanOffset(), 30.0); // the follow control uses the new offset
    EXPECT_EQ(op.messages.size(), 1);
    gDatabaseManager = previous;
}
