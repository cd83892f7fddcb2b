// The measurement driver of the cloud's devices against the simulated cloud over loopback TLS.
#include "database/prepare/PrepareRows.h"
#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASISystem.h"
#include "measurement/asi/AsiTestSupport.h"
#include "measurement/control/MeasurementControl.h"
#include "model/field/DefaultFields.h"
#include "model/field/Field.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/log/FileLogger.h"
#include "shared/thread/Clock.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// The measurement control's side of the driver.
struct ControlSpy : IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString& m) override { log << m; }
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t id, const QString& m) override
    {
        statuses << m;
        statusIds.push_back(id);
    }
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence s) override { states.push_back(s); }
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        positions.push_back(p);
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    TyufAntennaList* GetAntennaList() override { return nullptr; }

    // Looks at the newest state alone, so a state merely passed on the way does not satisfy it;
    // false until the first report.
    bool lastState(TyufStartupSequence s) const { return !states.empty() && states.back() == s; }

    QStringList log, statuses;
    std::vector<std::int32_t> statusIds;
    std::vector<TyufStartupSequence> states;
    std::vector<RyufPositionRec> positions;
};

// Activation at 12:00:00.500 local time.
const QDateTime cActivation(QDate(2024, 5, 6), QTime(12, 0, 0, 500));

// The driver gets plain pointers to the clock, store, control, pitch and preparation held here, so
// it must be gone before the fixture is. The tests keep it in a local variable, which ends first.
struct AsiSystem : ::testing::Test {
    // Login tasks still running use the store of this test.
    ~AsiSystem() override { ASITokenPool().waitForDone(); }
    AsiSystem()
    {
        // A soccer field whose GPS zero point is 52 N 6 E, its X axis to the east.
        TyufField field;
        FieldSoccerDefault(field, 105000, 68000);
        RyufGPSPosition origin;
        origin.Latitude = 52;
        origin.Longitude = 6;
        field.SetGPSFieldLocation(origin);
        field.SaveToFile(fieldDir.qpath() + "/Pitch 1.fld");
        // Read back from the file the driver loads, so that at() converts with the same zero point
        // and axes.
        reference.LoadFromFile(fieldDir.qpath() + "/Pitch 1.fld");

        ServerConfig()->SetJEPSavePath(logDir.qpath() + "/data");
        // "P" becomes the prefix of the messages, as in "P- Authenticated"; the preparation's name
        // picks the .fld file.
        pitch.SetFieldName("P");
        prep.SetFieldName("Pitch 1.fld");
        // The cloud is asked by device number, the driver by antenna. Device 8 starts switched off
        // so that a test can switch it on.
        addTransponder(7, 17, true);
        addTransponder(8, 18, false);
        addTransponder(20000, 0, true); // antenna 20000 AND 0x3FFF = 3616
    }
    void addTransponder(std::int64_t device, std::int32_t antenna, bool enabled)
    {
        TyufPrepareTransponder* t = prep.AddTranponder(-1);
        t->SetASIDeviceID(device);
        t->SetAntennaID(antenna);
        t->SetEnabled(enabled);
    }
    std::unique_ptr<TyufASISystem> makeDriver()
    {
        TyufASISystemOptions o;
        o.API.Settings = cloudSettings(cloud, port);
        o.API.Store = tokens.store.get();
        // browserWorks is read on each call, so a test can flip it while the driver runs. While it
        // is false, && stops before CurlBrowser, whose counter then stays as it is.
        o.API.Launcher = [this](const QUrl& url) { return browserWorks && browser.launcher()(url); };
        // Standing still at the activation time, this clock fixes the log file's name and the
        // origin of the time stamps.
        o.Clock = &clock;
        o.FieldDir = [this] { return fieldDir.qpath(); };
        auto d = std::make_unique<TyufASISystem>(o);
        // Set first, so that messages logged while the field and the preparation are taken over
        // already reach the control.
        d->SetCallBack(&control);
        d->SetField(&pitch);
        d->SetPreparation(&prep);
        return d;
    }
    // A login made earlier and kept in the store.
    void storedLogin()
    {
        // A separate authenticator writes the tokens and is gone before the driver is made, which
        // leaves the store as the way to pass them on. The expiry, an hour after the fake clock's
        // time, keeps the access token valid at activation.
        TyufASIAuthenticator a(cloudSettings(cloud, port), &clock, tokens.store.get());
        a.SetAccessToken(cloud.issueTokens());
        a.SetRefreshToken(cloud.refreshToken());
        a.SetAccessTokenExpiry(DaysFromDateTime(clock.now().addSecs(3600)));
        ASSERT_EQ(a.SaveAuthOnRegistry(), "");
    }
    // Lat/lon of a field point in metres.
    RyufGPSPosition at(double xM, double yM) const
    {
        RyufCalculatedPosition p;
        p.XinM = xM;
        p.YinM = yM;
        return reference.calcGPSPosition(p);
    }

    AsiCloudPeer cloud;
    TokenStore tokens;
    TempDir fieldDir, logDir;
    TyufField reference;
    CurlBrowser browser;
    bool browserWorks = true;
    quint16 port = freePort();
    FakeClock clock{0, cActivation};
    ControlSpy control;
    TyufFieldSettings pitch;
    TyufPrepareRecording prep{nullptr};
};

} // namespace

TEST_F(AsiSystem, ActivationOpensTheSwitchedOnDevicesAndReportsTheirFrames)
{
    storedLogin();
    auto driver = makeDriver();
    ASSERT_TRUE(waitUntil([&] { return control.log.contains("P- ASI System: GPS Position: 52 - 6"); }));
    EXPECT_TRUE(control.log.contains("P- ASISystem: Load Field: " + fieldDir.qpath() + "/Pitch 1.fld"));
    ASSERT_EQ(driver->Devices().DeviceData().size(), 3u);
    EXPECT_NE(driver->Devices().DeviceByAntenna(3616), nullptr);

    driver->Initialize();
    ASSERT_TRUE(waitUntil([&] { return control.lastState(startRunning); }, 20000));
    EXPECT_EQ(control.statuses, QStringList{"P- Authenticated"});
    EXPECT_EQ(control.statusIds, std::vector<std::int32_t>{1});
    EXPECT_EQ(driver->GetStartUpSequenceInternal(), startRunning);
    ASSERT_TRUE(waitUntil([&] { return cloud.isOpen(7) && cloud.isOpen(20000); }));
    // Counts connections ever made, so one opened and closed again would show as well.
    EXPECT_EQ(cloud.connections(8), 0); // switched off
    EXPECT_EQ(browser.opened, 0);

    // A frame at 12:00:01.000 local time, 1.2 m east and 0.35 m south of the centre.
    const RyufGPSPosition p = at(1.2, -0.35);
    const std::int64_t t = QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1)).toMSecsSinceEpoch();
    // Seventeen significant digits bring each double back unchanged from the text. Latitude and
    // longitude 0 in the second frame stand for a missing fix.
    cloud.send(7, QStringLiteral(R"({"gnss":{"timestamp":[%1,%2],"latitude":[%3,0],"longitude":[%4,0],)"
                                 R"("speed":[4.25,0.0005],"altitude":[0,0]},"ecg":{"hr":150.5}})")
                      .arg(t)
                      .arg(t + 100)
                      .arg(p.Latitude, 0, 'g', 17)
                      .arg(p.Longitude, 0, 'g', 17));
    ASSERT_TRUE(waitUntil([&] { return control.positions.size() == 2; }));
    const RyufPositionRec& r = control.positions[0];
    // Time counts from one second before activation: 12:00:00.500 less 1000 ms is 11:59:59.500,
    // and the frame at 12:00:01.000 comes 1500 ms after that.
    EXPECT_EQ(r.TimeStampInMS, 1500);
    EXPECT_EQ(r.AntennaID, 17);
    EXPECT_TRUE(r.Valid);
    EXPECT_NEAR(r.XinMM, 1200, 1);
    EXPECT_NEAR(r.YinMM, -350, 1);
    EXPECT_EQ(r.SpeedInMMS, 4250);
    EXPECT_EQ(r.Heartbeat, 150); // 150.5 to even
    EXPECT_EQ(r.Telemetry.Type_, 252);
    EXPECT_EQ(r.Telemetry.Data, 150);
    EXPECT_EQ(r.Telemetry.CRC, 0);
    EXPECT_EQ(r.NumberBS, 8);
    EXPECT_EQ(r.Quality, 12);
    EXPECT_EQ(r.DataState, ldsOK);
    EXPECT_EQ(r.BatteryState, 0xFFFF);
    // The second frame has no fix: the message's last valid position.
    EXPECT_EQ(control.positions[1].TimeStampInMS, 1600);
    EXPECT_EQ(control.positions[1].XinMM, r.XinMM);
    // 0.0005 m/s is 0.5 mm/s, which rounds to the even 0.
    EXPECT_EQ(control.positions[1].SpeedInMMS, 0);

    // The position log.
    const QString logFile = logDir.qpath() + "/data/20240506 120000 ASI.log";
    // The name holds the activation time to the second, so 12:00:00.500 gives 120000.
    EXPECT_EQ(driver->Filename(), logFile);
    // Lines may still be on their way to the file; reading before the logger is idle could miss
    // them.
    ASSERT_TRUE(driver->FileLogger().waitIdle());
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting at the line feed leaves the carriage return on the line, hence the one added
    // below. One complete line already gives two pieces, so this shows that the first line was
    // ended.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], TyufASISystem::LogLine(r).toUtf8() + '\r');

    // Switching transponders on and off.
    driver->ActivateTransponder(18);
    ASSERT_TRUE(waitUntil([&] { return cloud.isOpen(8); }));
    driver->ActivateTransponder(99); // no such device
    driver->DeactivateTransponder(17);
    ASSERT_TRUE(waitUntil([&] { return !cloud.isOpen(7); }));
    // Switching off is not a lost connection: with a retry pending, the socket would open again by
    // itself.
    EXPECT_FALSE(driver->Devices().DeviceByAntenna(17)->WebSocket()->RetryPending());

    // Stop closes everything and halts the login timer until the next activation.
    driver->Stop();
    ASSERT_TRUE(waitUntil([&] { return !cloud.isOpen(8) && !cloud.isOpen(20000); }));
    ASSERT_TRUE(waitUntil([&] { return control.lastState(startNone); }));
    EXPECT_EQ(driver->LoginTimerState(), -1);
    EXPECT_FALSE(driver->LoginTimerActive());
    // Even a tick called by hand must not bring the halted timer back; that is left to Initialize.
    driver->LoginTimerTick();
    EXPECT_EQ(driver->LoginTimerState(), -1);
    driver->Initialize();
    EXPECT_TRUE(driver->LoginTimerActive());
    // The wait for startNone above makes this startRunning a new report and not the one from the
    // first activation.
    ASSERT_TRUE(waitUntil([&] { return control.lastState(startRunning) && cloud.isOpen(20000); }, 20000));
}

TEST_F(AsiSystem, OneFailingDeviceLeavesTheOthersConnected)
{
    storedLogin();
    cloud.reject(7);
    auto driver = makeDriver();
    driver->Initialize();
    ASSERT_TRUE(waitUntil([&] { return cloud.isOpen(20000); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return cloud.connections(7) >= 2; })); // it keeps trying
    // Looked at again after the second attempt of device 7, when its retry has had the chance to
    // disturb this socket.
    EXPECT_TRUE(cloud.isOpen(20000));
}

TEST_F(AsiSystem, ALaterLoginOpensTheSockets)
{
    // With neither a stored login nor a working browser there is no way to a token, so the first
    // login must fail.
    browserWorks = false;
    auto driver = makeDriver();
    driver->Initialize();
    ASSERT_TRUE(waitUntil([&] { return control.lastState(startDisconnected); }, 20000));
    EXPECT_EQ(control.statuses, QStringList{"P- Unable to login"});
    EXPECT_EQ(control.statusIds, std::vector<std::int32_t>{2});
    EXPECT_EQ(cloud.connections(7), 0);

    // The timer retries the login; once the browser login works the driver runs.
    browserWorks = true;
    ASSERT_TRUE(waitUntil([&] { return control.lastState(startRunning); }, 20000));
    EXPECT_EQ(control.statuses, (QStringList{"P- Unable to login", "P- Authenticated"}));
    // Just the successful try is counted, because a failed one does not get as far as CurlBrowser.
    EXPECT_EQ(browser.opened, 1);
    ASSERT_TRUE(waitUntil([&] { return cloud.isOpen(7) && cloud.isOpen(20000); }));
    // Held token: the timer does nothing.
    driver->LoginTimerTick();
    EXPECT_EQ(driver->LoginTimerState(), 0);
}

TEST_F(AsiSystem, FrameConversionAndLogLine)
{
    auto driver = makeDriver();
    driver->Stop();
    clock.setNow(cActivation);
    driver->Initialize(); // origin 12:00:00.500 - 1000 ms
    // The time origin set by Initialize outlasts the stop; the 1500 expected for each frame below
    // depends on it.
    driver->Stop();
    const TyufASIPreProcessedData& device = *driver->Devices().DeviceByAntenna(17);
    struct Case {
        double lat, lon, speed, hr;
        std::uint16_t speedMMS, heartbeat;
        bool valid;
    };
    const RyufGPSPosition p = at(10, 5);
    // Speeds go from m/s to mm/s and round halves to even: 0.0025 gives 2.5 and so 2, just as a
    // heart rate of 151.5 gives 152. Values beyond 16 bits stop at 65535 (100 m/s would be
    // 100000), negative ones at 0. Latitude and longitude 0 make the frame invalid.
    const Case cases[] = {
        {p.Latitude, p.Longitude, 4.25, 150.5, 4250, 150, true},
        {p.Latitude, p.Longitude, 0.0025, 151.5, 2, 152, true},
        {0, 0, 100, 1e9, 65535, 65535, false},
        {p.Latitude, p.Longitude, -3, -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        TyufASIPreProcessedGNSS f;
        f.SetTimeStampMS(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1)).toMSecsSinceEpoch());
        f.Latitude = c.lat;
        f.Longitude = c.lon;
        f.Speed = c.speed;
        f.ecgHr = c.hr;
        const RyufPositionRec r = driver->FrameToPosition(device, f);
        EXPECT_EQ(r.TimeStampInMS, 1500);
        EXPECT_EQ(r.SpeedInMMS, c.speedMMS);
        EXPECT_EQ(r.Heartbeat, c.heartbeat);
        EXPECT_EQ(r.Valid, c.valid);
        // The conversion zeroes the position of a frame without a fix. Falling back to the last
        // valid position happens earlier, while a cloud message is read, so it plays no part here.
        if (!c.valid) {
            EXPECT_EQ(r.XinMM, 0);
            EXPECT_EQ(r.YinMM, 0);
        }
    }
    RyufPositionRec r;
    r.TimeStampInMS = 1500;
    r.AntennaID = 17;
    r.XinMM = 1200;
    r.YinMM = -350;
    r.SpeedInMMS = 4250;
    r.Latitude = 52.25;
    r.Longitude = 6.5;
    r.Heartbeat = 150;
    // The order is time, antenna, x, y, speed, latitude, longitude, heart rate, and decimals carry
    // no trailing zeros.
    EXPECT_EQ(TyufASISystem::LogLine(r), "1500,17,1200,-350,4250,52.25,6.5,150");
}

TEST_F(AsiSystem, TheControlMakesTheDriverForItsSystemType)
{
    // The cast gives null for a driver of another type and for an empty result alike, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<TyufASISystem*>(CreateMeasurementSystem(mstASI).get()), nullptr);
}
