/*
 * Runs the measurement control against fake drivers, a fake clock and a spy in place of the main
 * window. A test adds field settings, the control has its factory make a driver for each, and the
 * test then plays the driver's side by reporting positions, messages or states. What comes out is
 * read from the spy's lines and positions, from the counters in the fakes and from the antenna
 * list that the spy fills. The roaming tests also depend on time: they advance the clock by hand
 * and call the timer's handler themselves. Fields must be added before Startup and athletes listed
 * before they are activated.
 */
#include "measurement/control/MeasurementControl.h"
#include "measurement/support/FakeSystem.h"
#include "shared/types/MathSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;
using yuf::test::FakeSystem;

namespace {

// The main window's side: hands every position to an antenna list, as the live server does.
struct MainWindowSpy : IyufMeasurementControlCallBack {
    // The list gets the same clock as the control, so the ages of positions and the waiting times
    // are counted on one time line.
    explicit MainWindowSpy(IClock* clock) : clock(clock), list(nullptr, clock) {}

    void MeasurementControlLogMessage(std::int32_t index, const QString& m) override
    {
        lines << QStringLiteral("log %1 %2").arg(index).arg(m);
    }
    void MeasurementControlStatusMessage(std::int32_t index, std::int32_t id, const QString& m) override
    {
        lines << QStringLiteral("status %1 %2 %3").arg(index).arg(id).arg(m);
    }
    void MeasurementControlErrorMessage(std::int32_t index, std::int32_t id, const QString& m) override
    {
        lines << QStringLiteral("error %1 %2 %3").arg(index).arg(id).arg(m);
    }
    void MeasurementControlStateChanged(std::int32_t index, TyufStartupSequence s) override
    {
        lines << QStringLiteral("state %1 %2").arg(index).arg(static_cast<int>(s));
    }
    void MeasurementControlNotifyEvent(TyufMeasurementSystem* system, std::int32_t id, const QString& m) override
    {
        notifySender = system;
        lines << QStringLiteral("notify %1 %2").arg(id).arg(m);
    }
    // The position goes into the antenna list as well as the vector. The roaming tests need this,
    // because the athlete's place and last time are kept in that list. No text line is written, so
    // tests that compare lines are not disturbed by positions.
    void MeasurementControlPositionDataReceived(IyufMeasurementControl* control, const RyufPositionRec& p) override
    {
        positions.push_back(p);
        list.AddData(control, p, clock->tickCount());
    }
    void MeasurementControlPositionsBegin() override { lines << QStringLiteral("positions begin"); }
    void MeasurementControlPositionsEnd() override { lines << QStringLiteral("positions end"); }
    TyufAntennaList* GetAntennaList() override { return &list; }

    IClock* clock;
    TyufAntennaList list;
    QStringList lines;
    std::vector<RyufPositionRec> positions;
    TyufMeasurementSystem* notifySender = nullptr;
};

// A field whose GPS zero point lies `eastM` metres east of (52 N, 5 E), its X axis pointing east.
void placeField(TyufFieldSettings& f, std::int32_t id, const QString& name, double eastM)
{
    // Degrees of longitude for one metre on the 52nd parallel: the earth's circumference shrinks
    // by cos(52), about 0.616, which gives roughly 0.0000146 degrees. A field 200 m east thus lies
    // about 0.0029 degrees further on.
    const double lonPerM = 360.0 / (std::cos(52.0 * cPi / 180.0) * 40030173.59204114);
    f.SetFieldID(id);
    f.SetFieldName(name);
    f.SetGPSZeroPointLat(52.0);
    f.SetGPSZeroPointLon(5.0 + eastM * lonPerM);
    // The two X points lie 50 m to either side of the zero point on the same latitude, so the
    // field has no rotation of its own and its negative point is (-50000, 0) in millimetres.
    f.SetGPSPointNegXLat(52.0);
    f.SetGPSPointNegXLon(5.0 + (eastM - 50) * lonPerM);
    f.SetGPSPointPosXLat(52.0);
    f.SetGPSPointPosXLon(5.0 + (eastM + 50) * lonPerM);
    // The box is 110 by 74 m around the zero point. With fields 200 m apart the boxes don't
    // overlap: seen from A, the box of B runs from X 145000 to 255000.
    f.SetMeasurementBoxXLeft(-55000);
    f.SetMeasurementBoxXRight(55000);
    f.SetMeasurementBoxYBottom(-37000);
    f.SetMeasurementBoxYTop(37000);
}

// The time stamp is the same for every record and the other members keep their defaults, so two
// records made from equal arguments compare equal as a whole.
RyufPositionRec at(std::uint16_t id, std::int32_t x, std::int32_t y, bool valid = true)
{
    RyufPositionRec p;
    p.AntennaID = id;
    p.TimeStampInMS = 50000;
    p.XinMM = x;
    p.YinMM = y;
    p.Valid = valid;
    return p;
}

struct MeasurementControlTest : ::testing::Test {
    // The fields are only placed here. Each test adds those it needs, because the first one added
    // becomes the base field for the rest.
    MeasurementControlTest()
    {
        control.SetCallback(&window);
        placeField(fieldA, 1, "A", 0);
        placeField(fieldB, 2, "B", 200);
    }
    // The cast holds because the factory below makes nothing but FakeSystem. The index must be in
    // range, as the control answers null outside it and the result is dereferenced.
    FakeSystem& driver(int i) { return static_cast<FakeSystem&>(*control.GetMeasurementSystem(i)); }

    FakeClock clock{100000};
    MainWindowSpy window{&clock};
    std::vector<TyufMeasurementSystemType> made;
    // The type is noted before it is tested, so `made` also shows requests that ended without a
    // driver.
    TyufMeasurementControl control{[this](TyufMeasurementSystemType t) -> std::unique_ptr<TyufMeasurementSystem> {
                                       made.push_back(t);
                                       if (t < mstPremium || t > mstASI)
                                           return nullptr;
                                       return std::make_unique<FakeSystem>(t);
                                   },
                                   &clock};
    TyufFieldSettings fieldA, fieldB;
};

// Two fields running, athlete 20 active in system 0 and known to the antenna list.
struct RoamingTest : MeasurementControlTest {
    RoamingTest()
    {
        control.MeasurementSystemAdd(&fieldA);
        control.MeasurementSystemAdd(&fieldB);
        control.Startup();
        // The athlete has to be in the list before it is activated: the control ignores a
        // transponder it can't find there.
        window.list.AddAntenna(&control, 20, 1, 0); // a prepared athlete (role 0)
        control.ActivateTransponder(20);
    }
    TyufAntennaData& athlete() { return *window.list.ItemByAntennaID(20); }
};

} // namespace

TEST_F(MeasurementControlTest, OneDriverPerFieldByItsSystemType)
{
    std::vector<std::unique_ptr<TyufFieldSettings>> fields;
    // The sixth entry has a type the factory refuses, and the last repeats field 1 with another
    // type. Seven additions therefore lead to six requests and five drivers.
    for (auto [id, type] : {std::pair{1, mstPremium}, {2, mstW_LAN}, {3, mstZXY}, {4, mstSTSP}, {5, mstASI},
                            {6, static_cast<TyufMeasurementSystemType>(7)}, {1, mstZXY}}) {
        fields.push_back(std::make_unique<TyufFieldSettings>());
        // The size is read after the push, so the fields stand at 100, 200, 300 m and so on. They
        // must differ, since a field on the base field's coordinates is refused.
        placeField(*fields.back(), id, QStringLiteral("F%1").arg(id), 100.0 * fields.size());
        fields.back()->SetSystemType(type);
        control.MeasurementSystemAdd(fields.back().get());
    }
    // Field 6 has an unknown type (no driver); field 1 already has one (no second is made).
    EXPECT_EQ(made, std::vector<TyufMeasurementSystemType>(
                        {mstPremium, mstW_LAN, mstZXY, mstSTSP, mstASI, static_cast<TyufMeasurementSystemType>(7)}));
    ASSERT_EQ(control.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(driver(i).type, static_cast<TyufMeasurementSystemType>(i));
    EXPECT_EQ(control.SystemType(), mstPremium);
    EXPECT_EQ(control.GetMeasurementSystem(-1), nullptr);
    // Five drivers have the indexes 0 to 4, so 5 is the first one past the end. Both sides answer
    // null instead of raising.
    EXPECT_EQ(control.GetMeasurementSystem(5), nullptr);
    EXPECT_EQ(driver(2).CallBack(), &control);
    // The driver points to the caller's settings and holds no copy, so the settings have to
    // outlive it.
    EXPECT_EQ(driver(2).Field(), fields[2].get());
    EXPECT_EQ(control.IndexOf(&driver(3)), 3);

    // The settings are local while the control belongs to the fixture and lives longer, so the
    // drivers are dropped here before their settings go.
    control.Clear();
    EXPECT_EQ(control.Count(), 0);
    EXPECT_EQ(control.SystemType(), mstNone);
}

TEST_F(MeasurementControlTest, ClearStopsEveryDriverBeforeFreeingIt)
{
    struct Counting : FakeSystem {
        explicit Counting(int* stops) : stops(stops) {}
        // The pointer member hides the base class's counter of the same name, hence the qualified
        // name. The destructor is the last moment at which the driver can show that it was stopped
        // exactly once.
        ~Counting() override { EXPECT_EQ(FakeSystem::stops, 1); ++*stops; }
        int* stops;
    };
    int freed = 0;
    // A control of its own, without a callback: adding and clearing work with no main window
    // attached. `freed` is declared first because the destructors of the drivers write to it.
    TyufMeasurementControl c([&](TyufMeasurementSystemType) { return std::make_unique<Counting>(&freed); }, &clock);
    c.MeasurementSystemAdd(&fieldA);
    c.MeasurementSystemAdd(&fieldB);
    c.Clear();
    // Without this count the check inside the destructor could pass unnoticed by never running.
    EXPECT_EQ(freed, 2);
}

TEST_F(MeasurementControlTest, RoamingFieldsNeedGPSCoordinatesApartFromTheBaseField)
{
    TyufFieldSettings noGps;
    noGps.SetFieldID(9);
    noGps.SetFieldName("Bare");
    control.MeasurementSystemAdd(&noGps); // the first field never raises
    ASSERT_EQ(control.Count(), 1);
    EXPECT_EQ(noGps.TransposeXinMM(), 0);
    // The message is compared as well as the type, which EXPECT_THROW can't do. FAIL covers the
    // case that nothing is raised.
    try {
        control.MeasurementSystemAdd(&fieldB);
        FAIL();
    } catch (const EyufMeasurementControlError& e) {
        EXPECT_EQ(e.message(), "Base Field is not configured to be used in a roaming setting. No GPS coordinates");
    }
    // Also for a field that already has its driver: the checks come first.
    EXPECT_THROW(control.MeasurementSystemAdd(&noGps), EyufMeasurementControlError);

    control.Clear();
    control.MeasurementSystemAdd(&fieldA);
    try {
        control.MeasurementSystemAdd(&noGps);
        FAIL();
    } catch (const EyufMeasurementControlError& e) {
        EXPECT_EQ(e.message(), "Field \"Bare\" is not configured to be used in a roaming setting. No GPS coordinates");
    }
    TyufFieldSettings twin;
    // Another ID and name but the same zero point as field A. The coordinates alone decide that it
    // is refused.
    placeField(twin, 3, "Twin", 0);
    try {
        control.MeasurementSystemAdd(&twin);
        FAIL();
    } catch (const EyufMeasurementControlError& e) {
        EXPECT_EQ(e.message(), "Field \"Twin\" has the same coordinates as the base field so it can't be used in roaming");
    }
    EXPECT_EQ(control.Count(), 1); // drivers added before stay
}

TEST_F(MeasurementControlTest, ARoamingFieldIsMovedIntoTheBaseFieldByItsGPSZeroPoint)
{
    fieldA.SetFieldTransposeXinMM(500); // the base field's own transposition stays
    // Values left from an earlier use. The base field is the origin of the roaming coordinates, so
    // its roaming part must become zero and only its own 500 remains in the total.
    fieldA.SetRoamingTranspose(1, 2, 3); // cleared when added
    control.MeasurementSystemAdd(&fieldA);
    control.MeasurementSystemAdd(&fieldB);
    ASSERT_EQ(control.Count(), 2);
    EXPECT_EQ(fieldA.RoamingTransposeXinMM(), 0);
    EXPECT_EQ(fieldA.RoamingTransposeRotation(), 0.0);
    EXPECT_EQ(fieldA.TransposeXinMM(), 500);
    // 200 m is 200000 mm. The 2 mm of play covers the way through degrees and back with its
    // rounding.
    EXPECT_NEAR(fieldB.RoamingTransposeXinMM(), 200000, 2);
    EXPECT_NEAR(fieldB.RoamingTransposeYinMM(), 0, 2);
    EXPECT_EQ(fieldB.RoamingTransposeRotation(), 0.0);
    // The index -1 marks a line that belongs to no driver, here one from the control itself.
    EXPECT_TRUE(window.lines.contains("log -1 Field \"A\" Pos Neg X= (-50000,0); Rotation=0"));
    EXPECT_TRUE(window.lines.contains(QStringLiteral("log -1 Field \"B\" Transpose: X=%1; Y=%2; Angle=0.00")
                                          .arg(fieldB.TransposeXinMM())
                                          .arg(fieldB.TransposeYinMM())));

    // A field turned by 88 degrees against the base counts as a quarter turn.
    TyufFieldSettings turned;
    placeField(turned, 3, "C", -300);
    const double lonPerM = 360.0 / (std::cos(52.0 * cPi / 180.0) * 40030173.59204114);
    // Degrees of latitude for one metre, 360 divided by the same circumference as above. No cosine
    // is needed, since all meridians have the same length.
    const double latPerM = 8.993216059187306e-6;
    const double a = 88 * cPi / 180;
    // Both X points are turned about the zero point. At 88 degrees the 50 m split into about 1.7 m
    // along the longitude and 49.97 m along the latitude.
    turned.SetGPSPointNegXLon(turned.GPSZeroPointLon() - 50 * std::cos(a) * lonPerM);
    turned.SetGPSPointNegXLat(52.0 - 50 * std::sin(a) * latPerM);
    turned.SetGPSPointPosXLon(turned.GPSZeroPointLon() + 50 * std::cos(a) * lonPerM);
    turned.SetGPSPointPosXLat(52.0 + 50 * std::sin(a) * latPerM);
    control.MeasurementSystemAdd(&turned);
    // The measured angle is about 1.536 rad, and the result is exactly a quarter turn, 1.571 rad.
    // Small errors in the surveyed points thus don't tilt the field.
    EXPECT_DOUBLE_EQ(turned.RoamingTransposeRotation(), cPiHalf);
    EXPECT_TRUE(window.lines.last().endsWith("Angle=90.00")) << window.lines.last().toStdString();
}

TEST_F(MeasurementControlTest, PositionsPassOnlyBetweenStartupAndStopInPitchCoordinates)
{
    fieldA.SetFieldTransposeRotation(cPiHalf);
    fieldA.SetFieldTransposeXinMM(1000);
    fieldA.SetFieldTransposeYinMM(-2000);
    control.MeasurementSystemAdd(&fieldA);
    FakeSystem& d = driver(0);

    // Before Startup a position is dropped entirely: it neither reaches the window nor starts the
    // timer.
    d.report(at(20, 100, 0));
    EXPECT_TRUE(window.positions.empty());
    EXPECT_FALSE(control.CycleTimerActive());

    control.Startup();
    EXPECT_EQ(d.initializes, 1);
    EXPECT_FALSE(control.CycleTimerActive()); // runs from the first position on
    RyufPositionRec p = at(20, 100, 0);
    // A member that has nothing to do with the place. It shows that the rest of the record passes
    // through unchanged.
    p.Heartbeat = 140;
    d.report(p);
    d.report(at(21, 0, 0));
    ASSERT_EQ(window.positions.size(), 2u);
    RyufPositionRec moved = p;
    // The quarter turn takes (100, 0) to (0, 100), and the shift by (1000, -2000) makes it (1000,
    // -1900). Shifting before turning would give another point.
    moved.XinMM = 1000; // turned a quarter, then shifted
    moved.YinMM = -1900;
    EXPECT_EQ(window.positions[0], moved);
    // With the transposition applied it would have become (1000, -2000).
    EXPECT_EQ(window.positions[1], at(21, 0, 0)); // (0, 0) stays as it is
    EXPECT_TRUE(control.CycleTimerActive());
    EXPECT_EQ(window.list.Count(), 2);

    // Both ways of stopping must close the road for positions and end the timer. Each round starts
    // up again and reports once, so that there is a running timer to stop.
    for (auto stop : {&TyufMeasurementControl::Stop, &TyufMeasurementControl::StopMeasurement}) {
        control.Startup();
        d.report(at(20, 1, 1));
        (control.*stop)();
        EXPECT_FALSE(control.CycleTimerActive());
        const std::size_t before = window.positions.size();
        d.report(at(20, 1, 1));
        EXPECT_EQ(window.positions.size(), before);
    }
    // Each call reaches its own method of the driver: StopMeasurement doesn't count as a Stop, nor
    // the other way round.
    EXPECT_EQ(d.stops, 1);
    EXPECT_EQ(d.measurementStops, 1);
}

TEST_F(MeasurementControlTest, PitchCoordinatesFollowTheFieldsTranspositionAsItChanges)
{
    control.MeasurementSystemAdd(&fieldA);
    control.Startup();
    FakeSystem& d = driver(0);
    const std::int32_t points[][2] = {{100, 0},      {-52345, 33999}, {1, -1},         {7, 7},
                                      {55000, 37000}, {-3, 2},          {123457, -98765}, {0, 1}};
    // The settings change while the control runs, so a rotation or shift remembered from an
    // earlier position would show. The list has a shift without a turn, a turn without a shift,
    // and an angle that returns with another shift.
    struct Setting {
        double rotation;
        std::int32_t x, y;
    } settings[] = {{0.35, -52500, 34000}, {0, 10, 20}, {cPiHalf, 1000, -2000}, {-2.0, 0, 0}, {3.14159, -7, 7},
                    {0.35, 5, 5}};
    for (const Setting& s : settings) {
        fieldA.SetFieldTransposeRotation(s.rotation);
        fieldA.SetFieldTransposeXinMM(s.x);
        fieldA.SetFieldTransposeYinMM(s.y);
        for (const auto& xy : points) {
            const RyufPositionRec p = at(20, xy[0], xy[1]);
            d.report(p);
            // Reading the last element of an empty vector is undefined, so the test ends here if
            // nothing arrived.
            ASSERT_FALSE(window.positions.empty());
            EXPECT_EQ(window.positions.back(), fieldA.TransposePos(p)) << s.rotation << " " << xy[0] << "," << xy[1];
        }
    }
    // A turned position beyond 32 bits raises, as the field's own transposition does.
    const RyufPositionRec far = at(20, 2147483000, 2147483000);
    EXPECT_THROW(fieldA.TransposePos(far), EyufOverflow);
    EXPECT_THROW(d.report(far), EyufOverflow);
}

TEST_F(MeasurementControlTest, PositionsReceivedTogetherReachTheMainWindowBetweenOneBeginAndEnd)
{
    control.MeasurementSystemAdd(&fieldA);
    control.Startup();
    // Adding the field writes log lines, which would spoil the exact comparison below.
    window.lines.clear();
    FakeSystem& d = driver(0);
    d.CallBack()->MeasurementSystemPositionsBegin(&d);
    d.report(at(20, 1, 1));
    d.report(at(21, 2, 2));
    EXPECT_EQ(window.positions.size(), 2u);
    d.CallBack()->MeasurementSystemPositionsEnd(&d);
    EXPECT_EQ(window.lines, QStringList({"positions begin", "positions end"}));
}

TEST_F(MeasurementControlTest, DriverReportsReachTheMainWindowWithTheDriverIndex)
{
    control.MeasurementSystemAdd(&fieldA);
    control.MeasurementSystemAdd(&fieldB);
    window.lines.clear();
    // The status, error, log and state reports wait for the event loop, while the notification
    // arrives at once. That is why it comes first in the expected lines although it is raised
    // after the others of its driver.
    driver(1).StatusMessage(4, "up");
    driver(1).ErrorMessage(5, "down");
    driver(0).LogMessage("hello");
    driver(1).StateChanged(startRunning);
    driver(1).NotifyMessage(6, "tags");
    // This driver has the control as its callback but was never added, so its message arrives with
    // index -1. The field name in front of the text comes from its own settings.
    FakeSystem stranger;
    stranger.SetCallBack(&control);
    stranger.SetField(&fieldA);
    stranger.LogMessage("who");
    QCoreApplication::processEvents();
    EXPECT_EQ(window.lines, QStringList({"notify 6 tags", "status 1 4 B- up", "error 1 5 B- down",
                                         "log 0 A- hello", "state 1 9", "log -1 A- who"}));
    EXPECT_EQ(window.notifySender, &driver(1));
    EXPECT_EQ(control.GetAntennaList(), &window.list);
}

TEST_F(MeasurementControlTest, StateBaseStationsAndLoggingGoToTheRightDrivers)
{
    EXPECT_EQ(control.GetStartUpSequence(), startNone);
    // Two elements on entry, to show that the call empties the array when there is no driver to
    // fill it.
    TyufArrayOfPositionRec positions(2);
    EXPECT_EQ(control.GetBaseStationsPos(0, positions), 0);
    EXPECT_TRUE(positions.empty());

    control.MeasurementSystemAdd(&fieldA);
    control.MeasurementSystemAdd(&fieldB);
    driver(0).state = startRunning;
    driver(1).state = startSendConnect;
    // One driver that is still connecting keeps the control as a whole from reporting that it
    // runs.
    EXPECT_EQ(control.GetStartUpSequence(), startSendConnect);

    auto bs = std::make_unique<TBaseStation>();
    bs->HUBid = 2;
    bs->PortID = 5;
    // The driver takes ownership of the station, so `bs` is empty from here on.
    driver(1).BaseStationAdd(std::move(bs));
    EXPECT_EQ(control.GetBaseStationsPos(2, positions), 1);
    // The time stamp holds no time here: for hub 2 and port 5 it is 205.
    EXPECT_EQ(positions[0].TimeStampInMS, 205);
    EXPECT_EQ(control.GetBaseStationsPos(0, positions), 0); // field 0: the first driver's
    EXPECT_EQ(control.GetBaseStationsPos(7, positions), 0);

    // The number is a field ID and not an index: 2 reaches the driver at index 1 alone, and 0
    // reaches the first driver.
    control.BaseStationsSetNormValues(2);
    EXPECT_EQ(driver(0).normOrders, 0);
    EXPECT_EQ(driver(1).normOrders, 1);
    control.BaseStationsSetNormValues(0);
    EXPECT_EQ(driver(0).normOrders, 1);
    control.StartDataLogging();
    control.StopDataLogging();
    EXPECT_EQ(driver(1).loggingStarts, 1);
    EXPECT_EQ(driver(0).loggingStops, 1);
}

TEST_F(MeasurementControlTest, TheTransponderFileGoesToTheDataFolderAndToTheDrivers)
{
    yuf::test::TempDir dir;
    // The variable must be set before the preparation is handed over, since the file is written
    // during that call. It is removed straight afterwards so that later tests don't write into a
    // deleted folder.
    qputenv("YUF_COMMON_APPDATA", dir.qpath().toUtf8());
    int token = 0;
    auto* prep = reinterpret_cast<TyufPrepareRecording*>(&token); // passed on, never read
    // The last column shows which variant was built: 1 for the normal file, 0 with all
    // transponders disabled.
    control.SetTransponderIniBuilder([&](TyufPrepareRecording* p, bool allDisabled) {
        EXPECT_EQ(p, prep);
        return QStringList({"; Transponder ini file", QStringLiteral("    20     0     0     0       %1")
                                                          .arg(allDisabled ? 0 : 1)});
    });
    control.MeasurementSystemAdd(&fieldA);
    control.MeasurementSystemAdd(&fieldB);
    control.SetPrepareRecording(prep);
    qunsetenv("YUF_COMMON_APPDATA");

    QFile file(dir.qpath() + "/Prepared_Transponder.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line ends in CR LF, the last one too. The file holds the variant with the transponder
    // enabled.
    EXPECT_EQ(file.readAll(), QByteArray("; Transponder ini file\r\n    20     0     0     0       1\r\n"));
    EXPECT_EQ(control.PrepareRecording(), prep);
    EXPECT_EQ(driver(0).transponderIni, control.TransponderIni());
    // Only the first driver starts with the transponders enabled. The second gets the disabled
    // variant, so a transponder is not active in two systems at once.
    EXPECT_TRUE(driver(0).transponderIni.last().endsWith("1"));
    EXPECT_TRUE(driver(1).transponderIni.last().endsWith("0"));
    EXPECT_EQ(driver(0).preparation, prep);
    EXPECT_EQ(driver(1).preparation, prep);
}

TEST_F(RoamingTest, AnAthleteSeenOnlyOutsideItsBoxMovesToTheSystemWhoseBoxHoldsIt)
{
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
    EXPECT_EQ(driver(0).activated, std::vector<std::uint16_t>({20}));

    for (int i = 0; i < 10; ++i) // inside A's box: stays
        driver(0).report(at(20, 1000, 0));
    clock.advance(3000);
    // 201000 is far beyond A's right edge at 55000, but minus the 200000 between the fields it is
    // X 1000 in B, well inside that box.
    driver(0).report(at(20, 201000, 0)); // outside A's box, for now within 5 s
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
    // 3000 + 2001 makes 5001 ms since the last position inside A's box, just over the limit of 5
    // s.
    clock.advance(2001);
    driver(0).report(at(20, 201000, 0));
    EXPECT_EQ(driver(0).deactivated, std::vector<std::uint16_t>({20}));
    EXPECT_EQ(driver(1).activated, std::vector<std::uint16_t>({20}));
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 1);

    // System 1 sees it inside its own box: it stays there.
    clock.advance(6000);
    // The driver reports in its own field's coordinates. In base coordinates this is about X
    // 201000, outside A's box, so the test against B's box is what keeps the athlete here.
    driver(1).report(at(20, 1000, 0));
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 1);
    EXPECT_EQ(driver(1).deactivated.size(), 0u);
}

TEST_F(RoamingTest, ASilentAthleteTakesTurnsInEverySystem)
{
    const auto moves = [&] { return driver(0).activated.size() + driver(1).activated.size(); };
    // Exactly 10000 ms is not yet silence; the one extra millisecond below is what makes the
    // athlete move.
    clock.advance(10000);
    control.CycleTimerOnInterval();
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
    clock.advance(1);
    control.CycleTimerOnInterval();
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 1);
    EXPECT_EQ(driver(0).deactivated, std::vector<std::uint16_t>({20}));
    clock.advance(10001);
    control.CycleTimerOnInterval();
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
    // Two activations in system 0, at the start and on the return, and one in system 1.
    EXPECT_EQ(moves(), 3u);

    athlete().SetEnabled(0); // switched off: left alone (and deactivated everywhere)
    // Each driver had one deactivation from the moves, and switching off adds one to both,
    // whichever system holds the athlete.
    EXPECT_EQ(driver(0).deactivated.size(), 2u);
    EXPECT_EQ(driver(1).deactivated.size(), 2u);
    clock.advance(20000);
    control.CycleTimerOnInterval();
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
}

TEST_F(RoamingTest, OnlyAthletesRoamAndTheOperatorCanMoveAnyTransponder)
{
    window.list.AddAntenna(&control, 30, 1, 0)->SetTPRole(1); // a ball
    control.ActivateTransponder(30);
    // A ball gets no system of its own, so its index stays -1 and no driver is told to activate
    // it.
    EXPECT_EQ(window.list.ItemByAntennaID(30)->MeasurementSystemIndex(), -1);
    control.DeactivateTransponder(30);
    EXPECT_EQ(driver(0).deactivated, std::vector<std::uint16_t>({30}));
    EXPECT_EQ(driver(1).deactivated, std::vector<std::uint16_t>({30}));
    control.ActivateTransponder(99); // unknown: nothing
    EXPECT_EQ(driver(0).activated, std::vector<std::uint16_t>({20}));

    // The next index follows the current one, so a transponder without a system goes from -1 to 0.
    // Athlete 20 goes from 0 to 1 and then wraps round to 0.
    control.CycleMeasurementSystem(30); // no role test here
    EXPECT_EQ(window.list.ItemByAntennaID(30)->MeasurementSystemIndex(), 0);
    EXPECT_EQ(driver(0).activated.back(), 30);
    control.CycleMeasurementSystem(20);
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 1);
    EXPECT_EQ(driver(0).deactivated.back(), 20);
    EXPECT_EQ(driver(1).activated.back(), 20);
    control.CycleMeasurementSystem(20);
    EXPECT_EQ(athlete().MeasurementSystemIndex(), 0);
}

TEST_F(MeasurementControlTest, WithOneSystemNothingEverMoves)
{
    control.MeasurementSystemAdd(&fieldA);
    control.Startup();
    window.list.AddAntenna(&control, 20, 1, 0);
    control.ActivateTransponder(20); // with drivers present: index 0
    FakeSystem& d = driver(0);
    // Far outside the box, and the 60 s that follow exceed both the 5 s and the 10 s limit. With
    // no other system to go to, neither they nor the operator's request may switch the transponder
    // off.
    d.report(at(20, 900000, 0));
    clock.advance(60000);
    d.report(at(20, 900000, 0));
    control.CycleTimerOnInterval();
    control.CycleMeasurementSystem(20);
    EXPECT_EQ(d.deactivated.size(), 0u);
    EXPECT_EQ(d.activated.size(), 1u);
    EXPECT_EQ(window.list.ItemByAntennaID(20)->MeasurementSystemIndex(), 0);
}
