// The camera orientation: pan and tilt of a point, the reading of a target ("Focus"), turning to
// it ("Goto"), the pan offset and vertical axis from two readings ("Calculate"), the choice list,
// and the readings file (read back with python's ini reader as well).
#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/thread/Clock.h"
#include "shared/types/MathSupport.h"
#include "support/ScriptedOperator.h"
#include "support/TestSupport.h"
#include "video/orientation/DomeOrientation.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

// Angles pass through the callbacks and CalculatePanTilt in radians, but the offsets and the rows
// of readings hold degrees. These two helpers convert at that border.
double deg(double rad) { return rad * 180 / cPi; }
double rad(double d) { return d * cPi / 180; }

// The panel's side: a live antenna list, base stations and a camera that answers at once with
// the reading the test sets (or not at all).
struct PanelSide : IyufDomeOrientaionCallBacks {
    PanelSide() : list(nullptr, &clock) {}
    // The answer is called before this returns, so a test can check the row straight after Focus.
    // A real camera's delay is not imitated.
    void GetPTZPosition(std::function<void(bool, double, double, double)> answer) override
    {
        ++asked;
        if (reading)
            answer(true, rad((*reading)[0]), rad((*reading)[1]), (*reading)[2]);
        else
            answer(false, 0, 0, 0);
    }
    void SetPTZPosition(double pan, double tilt, double zoom) override { turns.push_back({pan, tilt, zoom}); }
    TyufAntennaList* GetAntennaList() override { return &list; }
    void SettingsSaved() override { ++saved; }
    // Station n of the model is entry n - 1 of this array, and the return value is the number of
    // entries.
    std::int32_t GetBaseStationsPos(std::int32_t pitch, TyufArrayOfPositionRec& positions) override
    {
        EXPECT_EQ(pitch, 0);
        positions = stations;
        return std::int32_t(stations.size());
    }
    // Puts a valid position into the live list, stamped with the clock's present tick. The clock
    // is not advanced in these tests, so positions do not grow old.
    void place(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z = 0)
    {
        RyufPositionRec r;
        r.AntennaID = id;
        r.TimeStampInMS = 1000;
        r.XinMM = x;
        r.YinMM = y;
        r.ZinMM = z;
        r.Valid = true;
        list.AddData(nullptr, r, clock.tickCount());
    }

    // Must stay above the list, which is given its address: members are built in this order and
    // destroyed in reverse.
    FakeClock clock{5000};
    TyufAntennaList list;
    TyufArrayOfPositionRec stations;
    // Empty stands for a camera that gives no position; the answer then reports failure.
    std::optional<std::array<double, 3>> reading; // pan and tilt in degrees, zoom
    std::vector<std::array<double, 3>> turns;
    int asked = 0;
    int saved = 0;
};

// The camera hangs 10 m above the pitch's origin, so a ground target 10 m away is seen at a tilt
// of 45 degrees. The index 2 ends up in the name of the readings file, which is written to a
// temporary directory.
struct Orientation : ::testing::Test {
    Orientation()
    {
        setting.SetCameraIndex(2);
        setting.SetPosZinMM(10000);
        model.SetSettings(&setting, dir.path());
        model.SetCallBack(&panel);
    }
    // Takes a reading of transponder `id` in `row` with the camera at pan / tilt (degrees).
    void focus(int row, std::uint16_t id, double pan, double tilt, double zoom = 2)
    {
        // The reading has to be in place before Focus, which asks for it and gets its answer at
        // once.
        panel.reading = std::array<double, 3>{pan, tilt, zoom};
        model.SetTransponder(row, id);
        model.Focus(row);
    }

    QTemporaryDir dir;
    ScriptedOperator op;
    TyufCameraSetting setting;
    PanelSide panel;
    // Declared last because it holds pointers to the setting and the panel, and so is destroyed
    // before them.
    TyufDomeOrientationModel model;
};

} // namespace

// Pan counts from +X towards +Y. Tilt is the angle from the camera's axis, so with an upright axis
// 0 is straight down and 90 is level. The axis is given in millimetres per metre: 1000 leans it by
// 45 degrees, straight at a point 10 m out and 10 m below, and the tilt becomes 0.
TEST(OrientationMath, PanAndTiltOfAPoint)
{
    const RyufPoint3 cam{0, 0, 10000};
    struct Case {
        RyufPoint3 point;
        std::int32_t vx, vy;
        bool ok;
        double pan, tilt; // degrees
    } cases[] = {
        {{10000, 0, 0}, 0, 0, true, 0, 45},
        {{0, -10000, 0}, 0, 0, true, 270, 45},
        {{0, 10000, 0}, 0, 0, true, 90, 45},
        {{-10000, 0, 10000}, 0, 0, true, 180, 90},
        {{10000, 0, 0}, 1000, 0, true, 0, 0}, // the axis leans 45 degrees towards the point
        {{7, 7, 0}, 0, 0, false, 0, 0},       // within 10 mm: nothing
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a refused point also sets both angles to 0 instead of
        // leaving them alone. That point is 9.9 mm from the spot below the camera.
        double pan = -1, tilt = -1;
        EXPECT_EQ(CalculatePanTilt(cam, c.point, c.vx, c.vy, pan, tilt), c.ok);
        EXPECT_NEAR(deg(pan), c.pan, 1e-9) << c.point.X << "," << c.point.Y;
        EXPECT_NEAR(deg(tilt), c.tilt, 1e-9) << c.point.X << "," << c.point.Y;
    }
    // The result is perpendicular to both vectors; the first part, for example, is 2 * 6 - 3 * 5 =
    // -3.
    const RyufVector3 n = CalculateCrossProduct({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(n.X, -3);
    EXPECT_EQ(n.Y, 6);
    EXPECT_EQ(n.Z, -3);
}

TEST_F(Orientation, FocusTakesTheReadingWithoutTheStoredOffsets)
{
    setting.SetPanOffset(10);
    setting.SetTiltOffset(1);
    model.SetHeight(1.5);
    // The target lies 10 m away in direction 50 degrees. Rounding to whole millimetres shifts that
    // direction slightly, which the rounding to one decimal takes out again.
    panel.place(20, std::lround(10000 * std::cos(rad(50))), std::lround(10000 * std::sin(rad(50))));
    focus(0, 20, 30, 46, 3.5);
    const RyufOrientationRow& r = model.Rows()[0];
    EXPECT_TRUE(r.Focused);
    EXPECT_EQ(r.TPZ, 1500.0); // the height offset raises the target
    // The stored offsets are taken off the reading, 30 - 10 and 46 - 1, so that the row's own
    // offset, 50 - 20 = 30, is the full one and not a correction on top of the stored one.
    EXPECT_NEAR(*r.CamPan, 20, 1e-9);
    EXPECT_NEAR(*r.CamTilt, 45, 1e-9);
    EXPECT_EQ(r.CamZoom, 3.5);
    EXPECT_EQ(r.PanOffset, 30.0); // computed 50, rounded to one decimal

    // An offset larger than the reading wraps into 0 .. 360.
    setting.SetPanOffset(40);
    // 30 - 40 gives -10, which becomes 350. The offset, 50 - 350 = -300, is wrapped the same way
    // to 60.
    focus(1, 20, 30, 46);
    EXPECT_NEAR(*model.Rows()[1].CamPan, 350, 1e-9);
    EXPECT_EQ(model.Rows()[1].PanOffset, 60.0);
    EXPECT_TRUE(op.messages.isEmpty());
}

// The cases share one model and build on each other, so their order matters: the fourth finds row
// 2 without zoom, the fifth supplies it and meets the next check, and the last two run with base
// stations switched on. Messages count rows from 1, the calls from 0.
TEST_F(Orientation, FocusAndGotoErrorsChangeNothing)
{
    panel.place(20, 10000, 0);
    struct Case {
        std::function<void()> act;
        QString message;
    } cases[] = {
        {[&] { model.Focus(0); }, "There is no Transponder selected"},
        {[&] { focus(0, 7, 0, 45); }, "Transponder 7 does not return a valid position"},
        {[&] { panel.reading.reset(); model.SetTransponder(0, 20); model.Focus(0); }, "Camera does not return a valid position"},
        {[&] { model.Goto(1); }, "\"Cam Zoom\" is empty in row 2"},
        {[&] { model.Row(1).CamZoom = 2; model.Goto(1); }, "There is no Transponder selected"},
        {[&] { model.SetUseBaseStations(true); model.Goto(1); }, "There is no BS selected"},
        {[&] { model.SetTransponder(1, 1); model.Focus(1); }, "There is no Transponder selected"}, // no station 1
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also proves that one failure gives exactly one
        // message.
        op.messages.clear();
        c.act();
        EXPECT_EQ(op.messages, QStringList{c.message});
    }
    // Row 0 went through three failed readings and must still look untouched.
    EXPECT_FALSE(model.Rows()[0].Focused);
    EXPECT_FALSE(model.Rows()[0].CamPan);
    EXPECT_TRUE(panel.turns.empty());
}

TEST_F(Orientation, GotoTurnsTheCameraAlongTheStoredAxis)
{
    // The lean of 1000 mm per metre is 45 degrees towards +X, just where the target lies from the
    // camera.
    setting.SetVertAngleX(1000);
    panel.place(20, 10000, 0, 0);
    model.SetTransponder(0, 20);
    model.Row(0).CamZoom = 4;
    // No Focus came before: turning needs just a selected target with a live position and a zoom
    // in the row.
    model.Goto(0);
    ASSERT_EQ(panel.turns.size(), 1u);
    EXPECT_NEAR(panel.turns[0][0], 0, 1e-12);
    EXPECT_NEAR(panel.turns[0][1], 0, 1e-12); // the axis points at the target
    EXPECT_EQ(panel.turns[0][2], 4);

    // This point is 7 mm from the spot below the camera, too close for a usable pan direction. The
    // row keeps its zoom of 4, so a missing zoom cannot be what stops the turn.
    panel.place(21, 5, 5); // under the camera: nothing is sent
    model.SetTransponder(0, 21);
    model.Goto(0);
    EXPECT_EQ(panel.turns.size(), 1u);
}

// The targets lie in directions 0 and 90, so readings of 330 and 60 both give an offset of 30. The
// result comes from the first row; the second serves as a check. 59.1 differs by 0.9 degrees and
// is accepted, 58.5 differs by 1.5, turns the hint red and blocks storing.
TEST_F(Orientation, CalculateFindsOffsetAndAxis)
{
    panel.place(20, 10000, 0);
    panel.place(21, 0, 10000);
    struct Case {
        double secondPan; // reading of the target at 90 degrees
        bool red;
    } cases[] = {{60, false}, {59.1, false}, {58.5, true}};
    for (const Case& c : cases) {
        // Without this, rows of the case before would remain in the grid.
        model.ClearGrid();
        focus(0, 20, 330, 45);
        focus(1, 21, c.secondPan, 45);
        ASSERT_TRUE(model.Calculate());
        EXPECT_EQ(model.PanOffset(), 30.0);
        EXPECT_EQ(model.VertX(), 0); // vertical camera, no tilt error
        EXPECT_EQ(model.VertY(), 0);
        EXPECT_EQ(model.HintRed(), c.red) << c.secondPan;
        EXPECT_EQ(model.StoreEnabled(), !c.red) << c.secondPan;
    }
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("StoredPoints_Cam2.ini"))); // saved before the calculation
}

TEST_F(Orientation, CalculateRecoversATiltedAxis)
{
    // Readings of a camera whose axis leans 100 mm per metre towards +X and 50 towards -Y.
    const RyufPoint3 cam{0, 0, 10000};
    // Seen from the camera the two targets lie in directions of about 14 and 100 degrees, well
    // away from one common vertical plane, which would make the axis impossible to calculate.
    const RyufPoint3 a{12000, 3000, 0}, b{-2000, 11000, 0};
    panel.place(20, a.X, a.Y);
    panel.place(21, b.X, b.Y);
    // The variable for pan is used for both targets, so the first reading must be taken before the
    // second calculation overwrites it.
    double pan = 0, tiltA = 0, tiltB = 0;
    CalculatePanTilt(cam, a, 100, -50, pan, tiltA);
    focus(0, 20, deg(pan), deg(tiltA));
    CalculatePanTilt(cam, b, 100, -50, pan, tiltB);
    focus(1, 21, deg(pan), deg(tiltB));
    ASSERT_TRUE(model.Calculate());
    EXPECT_EQ(model.PanOffset(), 0.0);
    // Row tilts and target positions are all the model gets here; the setting's own axis stays at
    // zero. The result may be off by 10 mm per metre.
    EXPECT_NEAR(*model.VertX(), 100, 10) << *model.VertX() << "," << *model.VertY();
    EXPECT_NEAR(*model.VertY(), -50, 10);
    EXPECT_TRUE(model.StoreEnabled()); // the axis found sees row 0 at its reading's tilt
}

// The rows are checked in order, first for a selected transponder and then for a reading, and the
// first failure ends the calculation. Each step below repairs one fault to reach the next.
TEST_F(Orientation, CalculateStopsOnBadRows)
{
    panel.place(20, 10000, 0);
    panel.place(21, 20000, 0); // in one vertical plane with the camera
    EXPECT_FALSE(model.Calculate());
    EXPECT_EQ(op.messages.back(), "No transponder is selected in row 1");
    model.SetTransponder(0, 20);
    EXPECT_FALSE(model.Calculate());
    EXPECT_EQ(op.messages.back(), "Transponder 20 is not focused in row 1");
    focus(0, 20, 0, 45);
    EXPECT_FALSE(model.Calculate());
    EXPECT_EQ(op.messages.back(), "No transponder is selected in row 2");
    EXPECT_FALSE(QFileInfo::exists(model.FileNamePoints())); // nothing saved before the rows pass

    // This reading is correct for a target 20 m out and 10 m down, so the calculation fails on the
    // position of the targets alone.
    focus(1, 21, 0, 63.43);
    EXPECT_FALSE(model.Calculate());
    EXPECT_TRUE(op.messages.back().startsWith("The vertical axis cannot be calculated"));
    EXPECT_FALSE(model.StoreEnabled());
    // After the failure no axis is left that could be stored: Store refuses, the setting keeps its
    // value and the panel hears of no saving.
    EXPECT_FALSE(model.VertX());
    EXPECT_FALSE(model.Store());
    EXPECT_EQ(setting.VertAngleX(), 0);
    EXPECT_EQ(panel.saved, 0);
}

TEST_F(Orientation, ChoicesFromTranspondersOrBaseStations)
{
    panel.place(20, 1, 1);
    panel.place(21, 1, 1);
    // A disabled antenna is left out of the choices, and a vest ID, where set, is the label shown.
    panel.list.ItemByAntennaID(21)->SetEnabled(0);
    panel.list.ItemByAntennaID(20)->SetVestID("Keeper");
    RyufPositionRec bs;
    bs.TimeStampInMS = 302;
    // For a base station the time stamp field carries two numbers, hundreds and remainder: 302 is
    // shown as 3-2 and 1105 as 11-5.
    panel.stations = {bs, bs};
    panel.stations[1].TimeStampInMS = 1105;
    // The fixture set the callbacks while list and stations were still empty; setting them again
    // presents the filled ones.
    model.SetCallBack(&panel);
    EXPECT_EQ(model.Choices(), (std::vector<std::pair<std::int32_t, QString>>{{20, "Keeper"}}));
    EXPECT_EQ(model.TransponderCaption(), "Transponder");
    EXPECT_EQ(model.HeightCaption(), "Transponde height");
    model.SetUseBaseStations(true);
    EXPECT_EQ(model.Choices(), (std::vector<std::pair<std::int32_t, QString>>{{1, "BS1 (3-2)"}, {2, "BS2 (11-5)"}}));
    EXPECT_EQ(model.TransponderCaption(), "Basestation");
    EXPECT_EQ(model.HeightCaption(), "BS height offset");

    // A base station's reading takes its stored position.
    panel.stations[1].XinMM = 10000;
    model.SetCallBack(&panel);
    // Number 2 is the second array entry, whose X was just moved to 10 m. That is direction 0,
    // equal to the pan read, so the offset is 0.
    focus(0, 2, 0, 45);
    EXPECT_EQ(model.Rows()[0].TPX, 10000);
    EXPECT_EQ(model.Rows()[0].PanOffset, 0.0);
}

TEST_F(Orientation, ReadingsFileRoundTrips)
{
    panel.place(20, 10000, 0);
    model.SetHeight(1.25);
    focus(0, 20, 330, 45, 2.5);
    // Row 1 has a transponder but no reading, so its remaining cells must be written empty and not
    // as 0.
    model.SetTransponder(1, 21);
    model.InsertRow(2);
    model.StoreGridValues();
    const QString file = dir.filePath("StoredPoints_Cam2.ini");
    ASSERT_EQ(model.FileNamePoints(), file);

    // An independent ini reader sees the layout.
    QByteArray out;
    // The python reader lower-cases keys unless optionxform is replaced, and the names would then
    // no longer be checked letter for letter.
    ASSERT_EQ(runProgram("python3", {"-c", "import configparser,sys\n"
                                           "c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                                           "print(c['GENERAL']['Height Offset'], c['GENERAL']['USE_BS'], c['GENERAL']['RecordCount'])\n"
                                           "r=c['Record0']; print(r['colTransponder'], r['colFocused'], r['colTPx'], r['colCamPan'], r['colPanOffset'])\n"
                                           "print(repr(c['Record1']['colTPx']), c['Record1']['colTransponder'])",
                                     file},
                         &out),
              0);
    // The height of 1.25 m is stored in millimetres. The count of 3 includes the inserted empty
    // row.
    EXPECT_EQ(QString::fromUtf8(out), "1250 0 3\n20 True 10000 330 30\n'' 21\n");

    // A second model with the same setting and directory has just the file to go by, so what it
    // shows must have been read from there.
    TyufDomeOrientationModel again;
    again.SetSettings(&setting, dir.path());
    again.SetCallBack(&panel);
    ASSERT_EQ(again.Rows().size(), 3u);
    EXPECT_DOUBLE_EQ(again.Height(), 1.25);
    const RyufOrientationRow& r = again.Rows()[0];
    EXPECT_EQ(r.Transponder, 20);
    EXPECT_TRUE(r.Focused);
    EXPECT_EQ(r.TPX, 10000);
    EXPECT_EQ(r.TPY, 0);
    EXPECT_EQ(r.TPZ, 1250.0);
    EXPECT_EQ(r.CamPan, 330.0);
    EXPECT_EQ(r.CamTilt, 45.0);
    EXPECT_EQ(r.CamZoom, 2.5);
    EXPECT_EQ(r.PanOffset, 30.0);
    EXPECT_EQ(again.Rows()[1].Transponder, 21);
    EXPECT_FALSE(again.Rows()[1].TPX);

    // No rows, a missing count or cells that are no numbers: at least two rows, bad cells empty.
    for (const QByteArray& text : {QByteArray("[GENERAL]\nRecordCount=0\n"), QByteArray("[GENERAL]\nUSE_BS=1\n"),
                                   QByteArray("[GENERAL]\nRecordCount=1\n[Record0]\ncolTPx=abc\ncolCamPan=1,5\ncolTransponder=9\n")}) {
        ASSERT_TRUE(writeTestFile(file, text));
        TyufDomeOrientationModel m;
        // SetSettings alone reads the file; no callbacks are needed for it.
        m.SetSettings(&setting, dir.path());
        ASSERT_EQ(m.Rows().size(), 2u);
        EXPECT_FALSE(m.Rows()[0].TPX);
        EXPECT_FALSE(m.Rows()[0].CamPan);
        // Just the third text names a transponder. It is kept even though other cells of the same
        // row cannot be read.
        EXPECT_EQ(m.Rows()[0].Transponder.has_value(), text.contains("colTransponder"));
    }
    EXPECT_TRUE(op.messages.isEmpty());
}
