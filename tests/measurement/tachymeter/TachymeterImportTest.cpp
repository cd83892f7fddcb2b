// The tachymeter import: survey files and the hub's existing settings file into the grid, the
// two-point transformation, the stored choices, the settings file written from the grid and the
// cameras' positions.
#include "measurement/tachymeter/TachymeterImport.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "support/ScriptedOperator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <functional>

using namespace yuf;
using namespace yuf::test;

namespace {

// Gives each test its own directory with a settings folder "hub" and a folder "fields", whose
// empty Main.ifd makes "Main" the one field definition on offer. The registry is a file in the
// same directory, so dir has to be declared before it. Importers made from one Rig share that
// registry, which is how stored choices are tested.
struct Rig {
    Rig()
    {
        QDir().mkpath(settings());
        QDir().mkpath(fields());
        EXPECT_TRUE(writeTestFile(fields() + "/Main.ifd", ""));
    }
    QString settings() const { return dir.qpath() + "/hub"; }
    QString fields() const { return dir.qpath() + "/fields"; }
    // With the default name a second call overwrites the earlier survey.
    QString survey(const QByteArray& text, const QString& name = "survey.csv")
    {
        const QString file = dir.qpath() + "/" + name;
        EXPECT_TRUE(writeTestFile(file, text));
        return file;
    }
    // Passes no callback, so nobody is told about camera positions; the camera test builds its
    // importer itself for that reason.
    std::unique_ptr<TyufTachymeterImport> make(bool wireless = false)
    {
        return std::make_unique<TyufTachymeterImport>(settings(), wireless, nullptr, &registry, fields());
    }
    // The grid row of an id.
    static const RyufTachyRow* row(const TyufTachymeterImport& t, const QString& id)
    {
        // Null means that the id is not in the grid, which some tests check for. The pointer leads
        // into the importer's own rows, so look a row up again after a call that can change the
        // grid.
        for (int i = 0; i < t.RowCount(); ++i)
            if (t.Row(i).ID == id)
                return &t.Row(i);
        return nullptr;
    }

    TempDir dir;
    TRegistryHelper registry{dir.qpath() + "/user.ini"};
    ScriptedOperator op;
};

const QByteArray cSurvey = "BS3,10.0,20.0,1.5\r\n"
                           "REF,30,40,2\r\n"
                           "CAM2,1,2,3\r\n"
                           "P1,5.25,-6.5,0.125\r\n"
                           "short,1,2\r\n"
                           "P2,x,7,\r\n"
                           "BS10,1,1,1\r\n";

} // namespace

TEST(TachymeterImport, SurveyLinesBecomeSortedRowsAndShortLinesKeepTheirIndex)
{
    Rig r;
    auto t = r.make();
    EXPECT_EQ(t->Caption(), "Tachymeter Import: " + r.settings() + "/system.ini");
    EXPECT_EQ(t->TachyFile(), "Select a file...");
    EXPECT_FALSE(t->CanLoad());
    EXPECT_EQ(t->FieldDefinitions(), QStringList{"Main"});
    // Set before Load(), which puts it into the rows: P1 ends up with HUB 2.
    t->SetHubID(2);
    t->SetTachyFile(r.survey(cSurvey));
    ASSERT_TRUE(t->Load());
    QStringList order;
    for (int i = 0; i < t->RowCount(); ++i)
        order << QStringLiteral("%1:%2").arg(t->Row(i).ID).arg(t->Row(i).BS);
    // The rows are sorted by the number behind the colon: stations by their own number, then REF
    // at 1000, cameras from 2000 plus their number and other points from 3000 plus their line.
    // BS10 comes last in the file but second here.
    EXPECT_EQ(order, QStringList({"BS3:3", "BS10:10", "REF:1000", "CAM2:2002", "P1:3003", "P2:3005"}));
    const RyufTachyRow& p1 = *Rig::row(*t, "P1");
    EXPECT_DOUBLE_EQ(*p1.X, 5.25);
    EXPECT_DOUBLE_EQ(*p1.Y, -6.5);
    EXPECT_DOUBLE_EQ(*p1.Z, 0.125);
    EXPECT_FALSE(p1.X1.has_value());
    EXPECT_EQ(p1.Master, 0);
    EXPECT_EQ(p1.HUB, 2);
    const RyufTachyRow& p2 = *Rig::row(*t, "P2");
    EXPECT_DOUBLE_EQ(*p2.X, 0); // not a number
    EXPECT_DOUBLE_EQ(*p2.Z, 0); // empty
    EXPECT_EQ(Rig::row(*t, "BS3")->Master, 1);
    EXPECT_FALSE(Rig::row(*t, "BS3")->CableLength.has_value());
    EXPECT_TRUE(t->CamerasVisible());
    // Loading alone is not enough to write the settings file. The two-point test finds this
    // enabled once Transform() has run.
    EXPECT_FALSE(t->CreateEnabled());
    EXPECT_FALSE(t->CamerasEnabled());
}

TEST(TachymeterImport, TextIsReadByItsByteOrderMarkElseInTheWesternCodePage)
{
    Rig r;
    auto t = r.make();
    // The same line in UTF-8 with a mark, in one byte per character without a mark, and in UTF-16
    // with a mark. The last needs its length of 18 given, because its zero bytes would otherwise
    // end the string. Its literal is split after \x00, since a digit that follows directly would
    // be read as part of the escape.
    for (const QByteArray& bytes : {QByteArray("\xef\xbb\xbfP\xc3\xa9,1,2,3\n"), QByteArray("P\xe9,1,2,3\n"),
                                    QByteArray("\xff\xfeP\x00\xe9\x00,\x00" "1\x00,\x00" "2\x00,\x00" "3\x00", 18)}) {
        t->SetTachyFile(r.survey(bytes));
        ASSERT_TRUE(t->Load());
        ASSERT_EQ(t->RowCount(), 1);
        EXPECT_EQ(t->Row(0).ID, QString::fromUtf8("P\u00e9"));
        EXPECT_DOUBLE_EQ(*t->Row(0).Z, 3);
    }
}

TEST(TachymeterImport, ACameraIdWithoutNumberStopsTheLoadWithTheRowsReadSoFar)
{
    Rig r;
    auto t = r.make();
    // P1 is stored before the bad line is met, and P3 behind it is not reached, which leaves one
    // row. The number is the text after "CAM", hence 'x' in the message.
    t->SetTachyFile(r.survey("P1,1,2,3\nCAMx,1,2,3\nP3,1,2,3\n"));
    EXPECT_FALSE(t->Load());
    ASSERT_EQ(r.op.messages.size(), 1);
    EXPECT_TRUE(r.op.messages[0].contains("'x' is not a valid integer value")) << r.op.messages[0].toStdString();
    ASSERT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->Row(0).ID, "P1");
}

TEST(TachymeterImport, TheExistingSettingsFileFillsTheFieldColumnsAndAddsItsStations)
{
    Rig r;
    // Lengths in this file are in millimetres, while the grid holds metres. The line of station 8
    // has hub 0 and that of station 9 breaks off after its coordinates, so both are expected to be
    // left out.
    ASSERT_TRUE(writeTestFile(r.settings() + "/system.ini",
              "[Section:Hubs]\r\n;ID lowPower\r\n  1       85\r\n  2       80\r\n\r\n"
              "[Section:BaseStations]\r\n"
              ";hub port        x        y        z antDir antType cable offset master\r\n"
              "   2    3     1000    -2000     2500   50       2     120    0      1\r\n"
              "   2    7     5000     6000     7000   50       2      80    0      0\r\n"
              "   0    8     1        1        1      50       2      80    0      0\r\n"
              "   2    9     1 1 1\r\n"
              "[Section:Cells]\r\n"
              "   77    30000    40000     2000     55        0        0        0   2  3 7\r\n"
              "[Section:Points]\r\n"
              "1   100   200   0   52.1   5.2\r\n"));
    auto t = r.make();
    t->SetTachyFile(r.survey(cSurvey));
    ASSERT_TRUE(t->Load());
    // No hub was set in this test; the 2 comes from the file.
    EXPECT_EQ(t->HubID(), 2);
    EXPECT_EQ(t->RefID(), 77);
    EXPECT_EQ(t->SyncID(), 55);
    const RyufTachyRow& bs3 = *Rig::row(*t, "BS3");
    EXPECT_DOUBLE_EQ(*bs3.X, 10); // surveyed
    // X keeps the survey's value and X1 takes the file's: 1000 mm becomes 1 m. The two stay apart
    // until Transform() works out X1 from X.
    EXPECT_DOUBLE_EQ(*bs3.X1, 1);
    EXPECT_DOUBLE_EQ(*bs3.Y1, -2);
    EXPECT_DOUBLE_EQ(*bs3.Z1, 2.5);
    EXPECT_EQ(*bs3.CableLength, 120);
    EXPECT_EQ(bs3.HUB, 2);
    // Station 7 is not surveyed: a row without tachymeter values; hub 0 and short lines are left out.
    const RyufTachyRow* bs7 = Rig::row(*t, "BS7");
    ASSERT_NE(bs7, nullptr);
    EXPECT_FALSE(bs7->X.has_value());
    EXPECT_DOUBLE_EQ(*bs7->X1, 5);
    EXPECT_EQ(bs7->BS, 7);
    EXPECT_EQ(Rig::row(*t, "BS8"), nullptr);
    EXPECT_EQ(Rig::row(*t, "BS9"), nullptr);
    EXPECT_DOUBLE_EQ(*Rig::row(*t, "REF")->X1, 30);
    EXPECT_EQ(t->Row(2).ID, "BS10") << "the grid stays sorted";

    // A later transformation leaves the unsurveyed station where the file put it.
    ASSERT_TRUE(t->Transform());
    EXPECT_DOUBLE_EQ(*Rig::row(*t, "BS7")->X1, 5);
    // No orientation points were chosen, so the transformation changes nothing and the surveyed 10
    // replaces the 1 that came from the file.
    EXPECT_DOUBLE_EQ(*Rig::row(*t, "BS3")->X1, 10);

    // The old hub and point lines go into the new file as they were.
    t->SetRowCableLength(0, 120);
    // Row numbers are those of the sorted grid, where BS7 has moved in between BS3 and BS10. BS10
    // is not in the old file and so has no length yet, and a station without one stops the
    // writing.
    t->SetRowCableLength(1, 90); // BS7
    t->SetRowCableLength(2, 60); // BS10
    ASSERT_TRUE(t->CreateIniFile()) << r.op.messages.join('\n').toStdString();
    const QString written = QString::fromLatin1(readTestFile(r.settings() + "/system.ini"));
    // The leading spaces of the old hub lines are gone; the spacing inside them is kept.
    EXPECT_TRUE(written.contains("\r\n1       85\r\n2       80\r\n\r\n[Section:BaseStations]")) << written.toStdString();
    EXPECT_TRUE(written.contains("\r\n1   100   200   0   52.1   5.2\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\r\n   2    3    10000    20000     1500   50       2     120    0      1\r\n"))
        << written.toStdString();
    // The station list at the end of the cell line is made anew from the grid, so the surveyed
    // station 10 joins 3 and 7.
    EXPECT_TRUE(written.contains("\r\n   77    30000    40000     2000     55        0        0        0   2  3 7 10\r\n"))
        << written.toStdString();
    EXPECT_EQ(t->NumberBaseStations(), 3);
}

TEST(TachymeterImport, TheWirelessSettingsFileIsReadAndWrittenInItsOwnLayout)
{
    Rig r;
    // This layout has an address and a port in place of the hub and cable columns. The letters x
    // and y stand where the reference and sync ids are expected, to force the defaults.
    ASSERT_TRUE(writeTestFile(r.settings() + "/system_wlan.ini",
              "[Section:LANBaseStations]\r\n"
              "    7   192.168.4.7   10001     1000     2000     3000    50     2     1\r\n"
              "[Section:LANCells]\r\n"
              "   x     1000     2000     3000     y        0        0        0   7\r\n"));
    auto t = r.make(true);
    EXPECT_FALSE(t->CableColumnsVisible());
    EXPECT_TRUE(t->Caption().endsWith("/system_wlan.ini"));
    t->SetTachyFile(r.survey("BS12,1,2,3\nBS105,4,5,6\n"));
    ASSERT_TRUE(t->Load());
    EXPECT_EQ(t->RefID(), 266); // not numbers: the wireless defaults
    EXPECT_EQ(t->SyncID(), 100);
    const RyufTachyRow& bs7 = *Rig::row(*t, "BS7");
    // The length is 0 here and not empty, as a wireless station has no cable.
    EXPECT_EQ(*bs7.CableLength, 0);
    EXPECT_EQ(bs7.Master, 1);
    EXPECT_EQ(bs7.HUB, 1);
    EXPECT_DOUBLE_EQ(*bs7.Y1, 2);
    ASSERT_TRUE(t->Transform());
    ASSERT_TRUE(t->CreateIniFile()) << r.op.messages.join('\n').toStdString(); // no cable lengths needed
    const QByteArray written = readTestFile(r.settings() + "/system_wlan.ini");
    EXPECT_TRUE(written.contains("\r\n    7   192.168.4.7   10001     1000     2000     3000    50     2     1\r\n"));
    // Station 12 is new, and the last part of its address is its station number. The address
    // column is padded to a fixed width, so the port stays in line for 7, 12 and 105.
    EXPECT_TRUE(written.contains("\r\n   12   192.168.4.12  10001     1000     2000     3000    50     2     1\r\n"));
    EXPECT_TRUE(written.contains("\r\n  105   192.168.4.105 10001     4000     5000     6000    50     2     1\r\n"));
    // The stations are in order of number; sorted as text, 105 would come before 12.
    EXPECT_TRUE(written.contains("\r\n   266     1000     2000     3000     100        0        0        0   7 12 105\r\n"));
    EXPECT_EQ(t->NumberBaseStations(), 3);
}

TEST(TachymeterImport, TheTwoPointTransformation)
{
    // One row of the table: where the two orientation points lie on the field, the transformation
    // settings, and the result expected for two other surveyed points. Both are needed, since A
    // lies on the X axis and B on the Y axis, so a wrong sign in the rotation shows up in at least
    // one.
    struct Case {
        const char* name;
        RyufTachyPoint field1, field2;
        RyufTachyTransform transform;
        // Expected X', Y', Z' of the surveyed point (10, 0, 0.5) and of (0, 10, -1).
        RyufTachyPoint a, b;
        double rotationDeg;
    };
    // A point with field X and Y both 0 counts as not given, even with a Z of 9. For the half
    // turn, P1 lies at (20,0) and P2 at (10,0): A (10,0) turns to (-10,0) and shifts to (10,0),
    // and B (0,10) turns to (0,-10) and shifts to (20,-10). With manual values, A turns by 90
    // degrees to (0,10) and moves by (1,2) to (1,12).
    const std::vector<Case> cases = {
        {"field coordinates 0: identity", {0, 0, 0}, {0, 0, 0}, {}, {10, 0, 0.5}, {0, 10, -1}, 0},
        {"one point at 0: identity", {5, 5, 0}, {0, 0, 9}, {}, {10, 0, 0.5}, {0, 10, -1}, 0},
        // P1 (0,0,0) and P2 (10,0,0) surveyed lie at (5,5,1) and (5,15,1) on the field: a quarter
        // turn, a shift by (5,5) and a lift of 1 m.
        {"quarter turn", {5, 5, 1}, {5, 15, 1}, {}, {5, 15, 1.5}, {-5, 5, 0}, 90},
        {"quarter turn, Z ignored", {5, 5, 1}, {5, 15, 1}, {0, 0, 0, 0, false, true}, {5, 15, 0.5}, {-5, 5, -1}, 90},
        {"half turn", {20, 0, 0}, {10, 0, 0}, {}, {10, 0, 0.5}, {20, -10, -1}, 180},
        {"manual values", {5, 5, 1}, {5, 15, 1}, {90, 1, 2, 3, true, false}, {1, 12, 3.5}, {-9, 2, 2}, 90},
        {"manual values whatever Ignore Z says", {0, 0, 0}, {0, 0, 0}, {0, 1, 2, 3, true, true}, {11, 2, 3.5}, {1, 12, 2}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        auto t = r.make();
        t->SetTachyFile(r.survey("O1,0,0,0\nO2,10,0,0\nA,10,0,0.5\nB,0,10,-1\n"));
        ASSERT_TRUE(t->Load());
        // The first double click fills point 2 and the next one point 1, so O2 in row 1 has to be
        // clicked first.
        t->RowDoubleClicked(1); // point 2 first
        t->RowDoubleClicked(0);
        EXPECT_EQ(t->Point(1).ID, "O1");
        EXPECT_EQ(t->Point(2).ID, "O2");
        t->SetPointField(1, k.field1);
        t->SetPointField(2, k.field2);
        t->SetTransformation(k.transform);
        ASSERT_TRUE(t->Transform());
        const RyufTachyRow& a = *Rig::row(*t, "A");
        const RyufTachyRow& b = *Rig::row(*t, "B");
        EXPECT_NEAR(*a.X1, k.a.X, 1e-9);
        EXPECT_NEAR(*a.Y1, k.a.Y, 1e-9);
        EXPECT_NEAR(*a.Z1, k.a.Z, 1e-9);
        EXPECT_NEAR(*b.X1, k.b.X, 1e-9);
        EXPECT_NEAR(*b.Y1, k.b.Y, 1e-9);
        EXPECT_NEAR(*b.Z1, k.b.Z, 1e-9);
        // The angle may come back negative; adding 360 and taking the remainder brings it to the
        // expected form, for example -270 to 90.
        EXPECT_NEAR(std::fmod(t->Transformation().RotationDeg + 360, 360), k.rotationDeg, 1e-9);
        EXPECT_TRUE(t->CreateEnabled());
        EXPECT_TRUE(r.op.messages.isEmpty());
    }
}

TEST(TachymeterImport, OrientationPointsThatDisagreeInDistanceAreAskedAbout)
{
    // The points are 10 m apart in the survey. A field distance of 11.5 differs by 1.5 m and leads
    // to a question, while 10.9 differs by 0.9 m and is accepted silently.
    for (const auto& [fieldDistance, asked] : {std::pair{11.5, true}, std::pair{10.9, false}}) {
        Rig r;
        auto t = r.make();
        t->SetTachyFile(r.survey("O1,0,0,0\nO2,10,0,0\nA,3,4,0\n"));
        ASSERT_TRUE(t->Load());
        t->RowDoubleClicked(0); // fills point 2
        t->RowDoubleClicked(1); // fills point 1
        t->SetPointField(2, {1, 1, 0});
        t->SetPointField(1, {1 + fieldDistance, 1, 0});
        EXPECT_EQ(t->Transform(), !asked); // the operator says No
        EXPECT_EQ(r.op.messages.size(), asked ? 1 : 0);
        // After a No the grid is left without field coordinates, so a refused transformation
        // leaves no half-finished result behind.
        EXPECT_EQ(Rig::row(*t, "A")->X1.has_value(), !asked);
    }
}

TEST(TachymeterImport, DoubleClicksFillThePointsInTurnAndTheChoicesAreKeptPerFieldDefinition)
{
    Rig r;
    // Station 3 gets a position in the settings file, 4000, 5000 and 600 mm, so that a double
    // click on BS3 has field values of 4, 5 and 0.6 m to bring along.
    ASSERT_TRUE(writeTestFile(r.settings() + "/system.ini", "[Section:BaseStations]\r\n1 3 4000 5000 600 50 2 10 0 1\r\n"));
    auto t = r.make();
    t->SetTachyFile(r.survey("BS3,1,2,3\nP9,7,8,9\n"));
    ASSERT_TRUE(t->Load());
    t->SelectFieldDefinition("Main"); // nothing stored for it yet
    EXPECT_EQ(t->FieldDefinition(), "Main");
    EXPECT_FALSE(t->PointBold(1));
    EXPECT_FALSE(t->PointBold(2));
    t->RowDoubleClicked(0); // BS3 into point 2: its field values come along
    EXPECT_EQ(t->Point(2).ID, "BS3");
    EXPECT_DOUBLE_EQ(*t->Point(2).X, 1);
    EXPECT_DOUBLE_EQ(t->Point(2).Field.X, 4);
    EXPECT_DOUBLE_EQ(t->Point(2).Field.Z, 0.6);
    EXPECT_EQ(t->PointCaption(2), "Orientation point2");
    EXPECT_EQ(t->PointCaption(1), "Orientation point1(Double click row in grid)");
    // Bold marks the point that the next double click will fill. Before the first click neither is
    // bold, although that click goes to point 2.
    EXPECT_TRUE(t->PointBold(1));
    t->RowDoubleClicked(1); // P9 into point 1: no field values yet
    EXPECT_EQ(t->Point(1).ID, "P9");
    EXPECT_DOUBLE_EQ(t->Point(1).Field.X, 0);
    EXPECT_TRUE(t->PointBold(2));
    // From BS3 (1,2) to P9 (7,8) the survey goes 6 m in X and 6 m in Y, as does the field from
    // (4,5) to (10,11). The distances agree, so no question comes up.
    t->SetPointField(1, {10, 11, 1}); // as far from (4, 5) as P9 is from BS3 in the survey
    ASSERT_TRUE(t->Transform());
    EXPECT_TRUE(r.op.messages.isEmpty());

    // Opened again: the last field definition with its points, their survey values from the file.
    auto again = r.make();
    EXPECT_EQ(again->FieldDefinition(), "Main");
    EXPECT_EQ(again->Point(1).ID, "P9");
    EXPECT_DOUBLE_EQ(again->Point(2).Field.Y, 5);
    again->SetTachyFile(t->TachyFile());
    ASSERT_TRUE(again->Load());
    // The survey values are found again through the stored id P9, so they are there only after
    // Load().
    EXPECT_DOUBLE_EQ(*again->Point(1).X, 7);
    again->SelectFieldDefinition("Other"); // not in the list: none, nothing stored under it
    EXPECT_EQ(again->FieldDefinition(), "");
    EXPECT_EQ(again->Point(1).ID, "");
}

// The order inside CreateIniFile() is what counts here: the cable lengths are checked before
// anything on disk is touched. A refused attempt must leave the old file as it was and add no
// backup.
TEST(TachymeterImport, WritingTheSettingsFileKeepsABackupAndRefusesAStationWithoutCable)
{
    Rig r;
    ASSERT_TRUE(writeTestFile(r.settings() + "/system.ini", "old\r\n"));
    auto t = r.make();
    t->SetHubID(1);
    t->SetTachyFile(r.survey("BS3,1.0004,-2,2.5\nREF,0,0,0\n"));
    ASSERT_TRUE(t->Load());
    ASSERT_TRUE(t->Transform());
    // BS3 has no cable length yet, and the empty cell fails as a number, hence the message about
    // an integer.
    EXPECT_FALSE(t->CreateIniFile());
    ASSERT_EQ(r.op.messages.size(), 1);
    EXPECT_TRUE(r.op.messages[0].contains("not a valid integer value"));
    EXPECT_EQ(readTestFile(r.settings() + "/system.ini"), "old\r\n");
    EXPECT_EQ(QDir(r.settings()).entryList(QDir::Files).size(), 1) << "no backup either";
    EXPECT_FALSE(t->ClosesWithOK());

    r.op.messages.clear();
    t->SetRowCableLength(0, 120);
    ASSERT_TRUE(t->CreateIniFile());
    EXPECT_EQ(r.op.messages, QStringList{"File is created"});
    EXPECT_TRUE(t->ClosesWithOK());
    EXPECT_EQ(t->NumberBaseStations(), 1);
    EXPECT_EQ(r.registry.ReadInteger(TyufTachymeterImport::cRegistrySection, "HUB", 0), 1);
    const QByteArray written = readTestFile(r.settings() + "/system.ini");
    EXPECT_TRUE(written.contains("\r\n  1       85\r\n"));
    // The coordinates are written in whole millimetres: 1.0004 m becomes 1000.
    EXPECT_TRUE(written.contains("\r\n   1    3     1000    -2000     2500   50       2     120    0      1\r\n"));
    // Reference and sync id are 0, as neither the survey nor the old file gave one; the wireless
    // layout has defaults for them. The line ends with hub 1 and its one station 3.
    EXPECT_TRUE(written.contains("\r\n   0        0        0        0     0        0        0        0   1  3\r\n"));
    const QStringList files = QDir(r.settings()).entryList(QDir::Files);
    // The new file and the backup, whose name has eight digits and then four added to "system".
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.filter(QRegularExpression(R"(^system \d{8} \d{4}\.ini$)")).size() == 1) << files.join(',').toStdString();
}

namespace {

// Keeps the indexes it is told about. They count from 0, so CAM2 arrives as 1.
struct CameraOwner : IyufTachymeterImportCallback {
    void UpdateCameraPosition(std::int32_t index) override { updated.push_back(index); }
    std::vector<std::int32_t> updated;
};

} // namespace

TEST(TachymeterImport, CameraPositionsGoIntoTheConfigurationByCameraNumber)
{
    Rig r;
    auto cameras = std::make_unique<TyufCamerasSettings>();
    cameras->Add();
    cameras->Add();
    // The raw pointer is taken before the list moves into the configuration and stays valid for as
    // long as the configuration owns it.
    TyufCamerasSettings* list = cameras.get();
    ServerConfig()->SetCameras(std::move(cameras));
    CameraOwner owner;
    TyufTachymeterImport t(r.settings(), false, &owner, &r.registry, r.fields());
    // With two cameras configured, CAM2 fits the second one, CAM3 has no counterpart and is
    // reported to the operator, and CAM0 is passed over without a message.
    t.SetTachyFile(r.survey("CAM2,1.5,-2.25,8\nCAM3,1,1,1\nCAM0,1,1,1\n"));
    ASSERT_TRUE(t.Load());
    // Without orientation points this copies the survey values into the field columns, so 1.5 m is
    // expected as 1500 mm.
    ASSERT_TRUE(t.Transform());
    t.Cameras();
    EXPECT_EQ(owner.updated, std::vector<std::int32_t>{1});
    EXPECT_EQ(list->GetCamera(1).PosXinMM(), 1500);
    EXPECT_EQ(list->GetCamera(1).PosYinMM(), -2250);
    EXPECT_EQ(list->GetCamera(1).PosZinMM(), 8000);
    EXPECT_EQ(list->GetCamera(0).PosXinMM(), 0);
    EXPECT_EQ(r.op.messages, QStringList{"There is no camera found with number 3"});
    // The configuration is shared with other tests. This destroys the cameras, so it has to come
    // after the last use of list.
    ServerConfig()->SetCameras(nullptr);
}
