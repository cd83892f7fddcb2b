// The tracking-server driver against the simulated server over loopback: the session start-up
// and stop, failed steps, the daemon framing, the settings requests, the data and RAW streams
// with their log files, and reconnects (through a time-out manager on a fake clock).
#include "measurement/control/MeasurementControl.h"
#include "measurement/stsp/STSPSystem.h"
#include "measurement/support/DriverSpy.h"
#include "measurement/support/TimeZoneGuard.h"
#include "measurement/zxy/ZXYSystem.h"
#include "peers/zxy/ZxyServer.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/Logger.h"
#include "shared/thread/CrashReport.h"
#include "shared/thread/TimeOutManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace yuf;
using namespace yuf::test;
using yuf::peers::ZxyServer;

namespace {

// The text is distinctive so that the first test can search every log, status and file for it.
const QString cPassword = QStringLiteral("s3cret-pw");

// A driver, its owner and the simulated server, wired to each other.
struct Rig {
    // The simulated server listens before its ports go to the driver. Initialize is left to the
    // test, which can first change the server's script, its fields or the password. The check is
    // an EXPECT because ASSERT macros cannot be used in a constructor.
    explicit Rig(const QString& savePath, bool onlyConnect = false)
    {
        ServerConfig()->SetJEPSavePath(savePath);
        EXPECT_TRUE(server.listen());
        field.SetFieldName("Pitch");
        field.SetZXYServerIPAddress("127.0.0.1");
        field.SetZXYControlPort(server.control.port());
        field.SetZXYDataPort(server.data.port());
        field.SetZXYUsername("coach");
        field.SetZXYPassword(cPassword);
        driver.SetRAWPort(server.raw.portText());
        // All three sockets take their time-outs from the manager on the fake clock, so a
        // reconnect comes only when a test calls advance.
        for (TjepClientSocket* s : {&driver.DaemonSocket(), &driver.DataSocket(), &driver.RAWSocket()})
            s->SetTimeOutManager(&timeOuts);
        driver.SetOnlyConnect(onlyConnect);
        driver.SetCallBack(&spy);
        driver.SetField(&field);
    }

    // Both ends are checked: the driver's socket may be connected before the server has taken the
    // client over, and the tests send from the server's side right after this.
    bool runningWithStreams()
    {
        return waitUntil([this] {
            return driver.MeasurementStatus() == zxyRunning && driver.DataSocket().Connected() &&
                   driver.RAWSocket().Connected() && server.data.connected() == 1 && server.raw.connected() == 1;
        });
    }
    // This looks at everything since the start, so it cannot show that an event came a second
    // time; a test that needs that counts the events itself.
    bool notified(TzxyEvents e) const { return std::count(spy.notifies.begin(), spy.notifies.end(), e) > 0; }
    bool hasStatus(const QString& text) const
    {
        return std::any_of(spy.statuses.begin(), spy.statuses.end(),
                           [&](const QString& s) { return DriverSpy::bare(s) == text; });
    }
    // The driver's log lines and status and error texts reach the owner through calls queued to
    // the driver, in order, after its own state has changed: a call queued now runs after every
    // report made so far.
    bool reported()
    {
        // The flag is shared with the queued call because that call may still run after the wait
        // has given up and this function has returned.
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(&driver, [done] { *done = true; }, Qt::QueuedConnection);
        return waitUntil([&] { return *done; });
    }
    // A round trip through the daemon connection: everything the server sent before is handled.
    bool sync(int channel)
    {
        // The channel must differ from the driver's current one, or the wait ends at once without
        // a round trip. Frames on one connection arrive in order, so this one is handled after all
        // earlier ones.
        server.sendDaemon(0, QStringLiteral("STATUS 0 0 0 %1").arg(channel));
        return waitUntil([&] { return driver.BeaconChannel() == channel; });
    }
    void advance(std::uint32_t ms)
    {
        // The clock has to move before the tick, which is when the manager looks for time-outs
        // that are due.
        clock.advance(ms);
        timeOuts.tick();
    }

    // Members are destroyed in reverse order, so the driver goes first and the clock, which the
    // manager, the spy and the driver point to, goes last. The start time also appears in the
    // names of the log files.
    FakeClock clock{1000, QDateTime(QDate(2024, 5, 1), QTime(10, 15, 0))};
    TjepTimeOutManager timeOuts{&clock, false};
    ZxyServer server{"coach", cPassword};
    DriverSpy spy{&clock};
    TyufFieldSettings field;
    TyufZXYSystem driver{nullptr, &clock};
};

QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With the zone fixed at UTC the local day starts at the Unix time the protocol tests use. The
// folder belongs to the fixture, so it outlives the rig in each test body.
struct ZXYDriverTest : ::testing::Test {
    TimeZoneGuard zone{"UTC0"}; // first: the drivers' threads start after it
    TempDir dir;
};

} // namespace

TEST_F(ZXYDriverTest, StartsASessionReportsPositionsAndClosesTheSession)
{
    Rig r(dir.qpath());
    QStringList programLog;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { programLog << line; });
    r.server.tags = {"12 aa:bb:cc:0d"};
    r.driver.Initialize();
    ASSERT_TRUE(r.runningWithStreams());
    ASSERT_TRUE(r.reported());
    // The number before each colon is the addressed process. The session ID 42 comes from the
    // answer to the create command and is used again to open the session and switch the beacon on.
    // Comparing the whole list checks the order and that nothing else was sent.
    EXPECT_EQ(r.server.commandTexts(),
              QStringList({"0:coach " + cPassword, "1:system create session 1 kelvaro 0 0 0", "1:system open session 42",
                           "2:session start", "3:beacon on 42", "3:all on"}));
    EXPECT_EQ(r.driver.SessionID(), 42);
    EXPECT_EQ(r.driver.GetStartUpSequenceInternal(), startRunning);
    for (const char* s : {"Connecting to ZXY Server", "Connected to ZXY Server", "ZXY Logged in", "ZXY create session",
                          "ZXY session created", "ZXY session started", "ZXY Beacon are on", "ZXY running"})
        EXPECT_TRUE(r.hasStatus(s)) << s;
    EXPECT_TRUE(r.notified(zxyEventControlConnected));

    // The tag list gives antenna 12 its MAC address, the RAW stream its satellites.
    r.driver.GetTagData();
    ASSERT_TRUE(waitUntil([&] { return r.notified(zxyEventTagDataReceived); }));
    const QString raw = "R 1 1 AA:BB:CC:0D x x x 1714559730.5 x 9 x x x 4 x x x 0 x " + QString(24, '0') + "4003";
    r.server.raw.send(raw.toLatin1() + "\n");
    // RAW and data lines use separate connections with no order between them. The satellites must
    // have arrived before the positions are sent, because the position takes its NumberBS from the
    // antenna's count.
    ASSERT_TRUE(waitUntil([&] { return r.spy.list.ItemByAntennaID(12)->SatellitesUsed() == 9; }));
    const QByteArray line1 = "R 6 1 1714559730.25 12 12.5 -3.25 0\r\n", line2 = "R 6 1 1714559730.3 13 1 2 3\n";
    r.server.data.send(line1 + line2);
    ASSERT_TRUE(waitUntil([&] { return r.spy.positions.size() == 2; }));
    EXPECT_EQ(r.spy.positions[0].AntennaID, 12);
    EXPECT_EQ(r.spy.positions[0].TimeStampInMS, 38130250);
    EXPECT_EQ(r.spy.positions[0].XinMM, 12500);
    EXPECT_EQ(r.spy.positions[0].NumberBS, 9);
    EXPECT_EQ(r.spy.positions[1].AntennaID, 13);
    EXPECT_EQ(r.spy.positions[1].NumberBS, 0) << "not in the antenna list";
    ASSERT_TRUE(r.reported());
    // Two lines came in but only the first is logged, with its size of 37 bytes including the line
    // end.
    EXPECT_EQ(r.spy.logs.filter("DataReceived: ").size(), 1);
    EXPECT_TRUE(r.spy.logged(QStringLiteral("DataReceived: %1").arg(line1.size())));

    // Stop returns before the session is closed: the status is zxyStopping at once, and the
    // connections stay up until the stop command has gone out. Only then does the status become
    // zxyNone.
    r.driver.Stop();
    EXPECT_EQ(r.driver.MeasurementStatus(), zxyStopping);
    ASSERT_TRUE(waitUntil([&] { return r.server.commandTexts().constLast() == "2:session stop"; }));
    ASSERT_TRUE(waitUntil([&] {
        return r.driver.MeasurementStatus() == zxyNone && r.server.control.connected() == 0 &&
               r.server.data.connected() == 0 && r.server.raw.connected() == 0;
    }));
    ASSERT_TRUE(r.reported());
    EXPECT_TRUE(r.hasStatus("ZXY session closed"));
    // The log function refers to a local list of this test, so it is removed once the last report
    // is in.
    Logger().SetOnLog(nullptr);

    // Every frame text goes to its log file, followed by an empty line.
    const QString base = dir.qpath() + "/20240501 101500 ZXY";
    // The first line arrived with CR LF and the second with LF alone; in the file both end the
    // same way.
    EXPECT_EQ(readFile(base + ".log"), "R 6 1 1714559730.25 12 12.5 -3.25 0\r\n\r\nR 6 1 1714559730.3 13 1 2 3\r\n\r\n");
    EXPECT_EQ(readFile(base + ".RAW"), raw.toLatin1() + "\r\n\r\n");

    // The login text reaches the server and nothing else.
    for (const QStringList* texts : {&r.spy.logs, &r.spy.statuses, &r.spy.errors, &programLog})
        EXPECT_TRUE(texts->filter(cPassword).isEmpty()) << texts->join('\n').toStdString();
    for (const QString& name : QDir(dir.qpath()).entryList(QDir::Files))
        EXPECT_FALSE(readFile(dir.qpath() + "/" + name).contains(cPassword.toLatin1())) << name.toStdString();
}

TEST_F(ZXYDriverTest, PositionTimesAreLocalTimesOfDay)
{
    // This replaces the fixture's zone. As it is declared before the rig it is also destroyed
    // after it, so the zone stays in place while the driver exists.
    TimeZoneGuard plusTwo("LOC-2:00"); // before the driver and its threads
    Rig r(dir.qpath()); // started at 10:15 local time, 08:15 UTC
    r.driver.Initialize();
    ASSERT_TRUE(r.runningWithStreams());
    // The local day began at 1714514400, two hours before UTC midnight, and 1714551330.25 less
    // that is 36930.25 s. With the UTC day the result would be two hours less.
    r.server.data.send("R 6 1 1714551330.250 12 1 1 1\n"); // 2024-05-01 08:15:30.250 UTC
    ASSERT_TRUE(waitUntil([&] { return r.spy.positions.size() == 1; }));
    EXPECT_EQ(r.spy.positions[0].TimeStampInMS, 36930250) << "10:15:30.250 local time";
    r.driver.Stop();
    ASSERT_TRUE(waitUntil([&] { return r.server.control.connected() == 0; }));
}

TEST_F(ZXYDriverTest, LoginAnswers)
{
    {
        Rig r(dir.qpath());
        // The constructor has already given the field the right password; changing it here works
        // because the driver logs in only after Initialize.
        r.field.SetZXYPassword("wrong");
        r.driver.Initialize();
        ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyError; }));
        // The round trip succeeds, so a refused login leaves the connection open. The driver has
        // then handled the refusal, and the login is still the only command the server has seen.
        ASSERT_TRUE(r.sync(5));
        EXPECT_TRUE(r.hasStatus("Incorrect username or password")) << "the server's own text";
        EXPECT_EQ(r.server.commands().size(), 1u);
        EXPECT_EQ(r.driver.GetStartUpSequenceInternal(), startDisconnected);
    }
    {
        Rig r(dir.qpath());
        // The answer holds both "Logged in" and "Incorrect", so looking for the error word alone
        // would refuse a good login.
        r.server.script["coach"] = ZxyServer::Reply{0, "Logged in; Incorrect attempts 0"};
        r.driver.Initialize();
        ASSERT_TRUE(r.runningWithStreams()) << "an answer with both counts as logged in";
    }
}

TEST_F(ZXYDriverTest, AFailedSessionStepStopsTheStartUp)
{
    struct Case {
        const char* command;
        ZxyServer::Reply reply;
        // The count includes the command that fails: login and create make 2, open makes 3 and
        // session start makes 4.
        std::size_t commandsSent;
    } cases[] = {
        {"system create session", {1, "system create session,0,0,42"}, 2},
        {"system create session", {1, "system create session,0,1,0"}, 2}, // session id 0
        {"system create session", {1, "system create session,0,1"}, 2},
        {"system open session", {2, "session set,0,1,pending"}, 3},
        {"session start", {2, "session start,0,0,x"}, 4},
    };
    // Each case gets a new driver and server, since a scripted answer and the error status would
    // otherwise carry over to the next.
    for (const Case& c : cases) {
        Rig r(dir.qpath());
        r.server.script[c.command] = c.reply;
        r.driver.Initialize();
        ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyError; })) << c.reply.text.toStdString();
        // Once this later frame has been handled the failed answer has been too, so the driver has
        // had its chance to go on to the next step.
        ASSERT_TRUE(r.sync(7));
        EXPECT_EQ(r.server.commands().size(), c.commandsSent) << c.reply.text.toStdString();
    }
    // A server that does not answer leaves the start-up where it is.
    Rig r(dir.qpath());
    // An empty reply means that the server stays silent. The driver then waits in zxyBeaconOn
    // without an error, and the STATUS frame sent by the round trip does not move the start-up on.
    r.server.script["beacon on"] = std::nullopt;
    r.driver.Initialize();
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyBeaconOn; }));
    ASSERT_TRUE(r.sync(9));
    EXPECT_EQ(r.driver.MeasurementStatus(), zxyBeaconOn);
    EXPECT_EQ(r.driver.GetStartUpSequenceInternal(), startSendParameterIni);
}

TEST_F(ZXYDriverTest, StopBeforeTheSessionRunsClosesEveryConnection)
{
    Rig r(dir.qpath());
    r.server.script["system create session"] = std::nullopt;
    r.driver.Initialize();
    // The data and RAW connections are made without waiting for a session. All three must be up
    // before Stop, or the test would not show that each one gets closed.
    ASSERT_TRUE(waitUntil([&] {
        return r.driver.MeasurementStatus() == zxyCreateSession && r.server.data.connected() == 1 &&
               r.server.raw.connected() == 1;
    }));
    r.driver.Stop();
    ASSERT_TRUE(waitUntil([&] {
        return r.server.control.connected() == 0 && r.server.data.connected() == 0 && r.server.raw.connected() == 0;
    }));
    // The two commands are login and create session. No session was started, so Stop has none to
    // end and closes the connections directly.
    EXPECT_EQ(r.server.commands().size(), 2u) << "no session stop";
    EXPECT_EQ(r.driver.MeasurementStatus(), zxyNone);
    // This is well past the 1001 ms after which other tests see a reconnect. A retry would show up
    // as a second accepted connection.
    r.advance(5000);
    spin(50);
    EXPECT_EQ(r.server.control.accepted(), 1) << "stays closed";
}

TEST_F(ZXYDriverTest, DaemonFramesAcrossReadsAndBrokenHeaders)
{
    // With only-connect set the driver stays at zxyLoggedIn and sends no session commands, so the
    // frames below are the only traffic that can change its state or log.
    Rig r(dir.qpath(), true);
    r.driver.Initialize();
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyLoggedIn; }));
    EXPECT_TRUE(r.notified(zxyEventLoggedIn));
    ASSERT_TRUE(r.reported());
    EXPECT_TRUE(r.spy.logged("Logged in"));

    const QByteArray version = ZxyServer::daemonFrame(0, 1, "system get version;1;9.9");
    // Ten bytes end inside the 16-byte header. Waiting until exactly these are pending forces two
    // reads; without it both parts could arrive together and the test would prove nothing about
    // split frames.
    r.server.control.send(version.left(10));
    ASSERT_TRUE(waitUntil([&] { return r.driver.DaemonSocket().PendingBytes() == 10; }));
    r.server.control.send(version.mid(10));
    ASSERT_TRUE(waitUntil([&] { return r.notified(zxyEventSystemVersionReceived); }));
    EXPECT_EQ(r.driver.GetSystemVersion(), "9.9");

    // Two frames in one read, in order; an empty frame and a short STATUS text leave no trace.
    ASSERT_TRUE(r.reported());
    // The count is taken after all queued reports have run, so a late line from the log-in cannot
    // be mistaken for one from the next frames.
    const int logsBefore = static_cast<int>(r.spy.logs.size());
    r.server.control.send(ZxyServer::daemonFrame(0, 1, "system get version;1;10.0") + ZxyServer::daemonFrame(0, 1, "") +
                          ZxyServer::daemonFrame(0, 3, "STATUS 1 2") + ZxyServer::daemonFrame(0, 3, "STATUS 1 2 3 36"));
    // Channel 36 is in the last of the four frames, so seeing it means that the three before it
    // have been handled.
    ASSERT_TRUE(waitUntil([&] { return r.driver.BeaconChannel() == 36; }));
    EXPECT_EQ(r.driver.GetSystemVersion(), "10.0");
    ASSERT_TRUE(r.reported());
    EXPECT_EQ(r.spy.logs.size(), logsBefore + 1) << r.spy.logs.join('\n').toStdString();

    // A header whose length cannot be: the connection is reset and logs in again.
    r.server.control.send(ZxyServer::daemonFrame(0, 1, "xx", -5));
    ASSERT_TRUE(waitUntil([&] { return r.server.control.connected() == 0; }));
    ASSERT_TRUE(r.reported());
    EXPECT_TRUE(r.spy.logged("invalid text length"));
    // The retry waits for the fake clock. After the reset the driver logs in by itself, which
    // makes two logins in all.
    r.advance(1001);
    ASSERT_TRUE(waitUntil([&] { return r.server.commandTexts().filter("0:coach").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyLoggedIn; }));
    // One byte above the limit is enough for a reset. No text follows, so the header alone must
    // decide.
    r.server.control.send(ZxyServer::daemonFrame(0, 1, "", cZXYMaxDaemonText + 1));
    ASSERT_TRUE(waitUntil([&] { return r.server.control.connected() == 0; }));
}

TEST_F(ZXYDriverTest, FieldsVersionRenameAndSelection)
{
    Rig r(dir.qpath(), true);
    r.server.fields = {{3, 68, 105, 5.1, 52.2, 10, "Main%20Pitch", false}, {5, 40, 20, 0, 0, -90, "Hall", true}};
    r.driver.Initialize();
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyLoggedIn; }));
    EXPECT_EQ(r.server.data.accepted() + r.server.raw.accepted(), 0) << "only the daemon connection";

    // The call does not wait: it sends a request and returns what is known, which is still
    // nothing. Two calls send two requests, and the version can be read once an answer has come.
    EXPECT_EQ(r.driver.GetSystemVersion(), "");
    EXPECT_EQ(r.driver.GetSystemVersion(), "");
    r.driver.GetFieldList();
    ASSERT_TRUE(waitUntil([&] {
        return r.notified(zxyEventFieldsReceived) &&
               std::count(r.spy.notifies.begin(), r.spy.notifies.end(), zxyEventSystemVersionReceived) == 2;
    }));
    EXPECT_EQ(r.server.commandTexts().filter("1:system get version").size(), 2) << "asked each time";
    EXPECT_EQ(r.driver.GetSystemVersion(), "4.2.1");
    ASSERT_EQ(r.driver.ZXYFields().size(), 2u);
    EXPECT_EQ(r.driver.ZXYFields()[0].FieldName, "Main Pitch");
    EXPECT_TRUE(r.driver.ZXYFields()[1].Selected);

    r.driver.SaveFieldName(3, "North Pitch");
    // No field has the ID 99, so no command goes out. The one command for field 3 repeats its
    // size, position and rotation, because an edit always carries the whole field.
    r.driver.SaveFieldName(99, "Nothing");
    ASSERT_TRUE(waitUntil([&] { return r.driver.ZXYFields()[0].FieldName == "North Pitch"; }));
    EXPECT_EQ(r.server.commandTexts().filter("admin edit field"),
              QStringList{"1:admin edit field 3 68 105 5.1 52.2 10 North%20Pitch"});

    // Selecting field 5 again must send nothing, so both calls together add just one command. The
    // old selection is cleared when the server's answer is applied.
    const std::size_t sent = r.server.commands().size();
    r.driver.SetSelectedField(5); // already selected
    r.driver.SetSelectedField(3);
    ASSERT_TRUE(waitUntil([&] { return r.driver.ZXYFields()[0].Selected; }));
    EXPECT_FALSE(r.driver.ZXYFields()[1].Selected);
    EXPECT_EQ(r.server.commands().size(), sent + 1);
    EXPECT_EQ(r.server.commandTexts().constLast(), "1:system set field 3");

    r.driver.Stop();
    ASSERT_TRUE(waitUntil([&] { return r.server.control.connected() == 0; }));
}

TEST_F(ZXYDriverTest, LinesAcrossReadsErrorsAndTheLineCap)
{
    Rig r(dir.qpath());
    QStringList programLog, crashes;
    Logger().SetOnLog([&](TjepLogLevel, TjepLogCategory, const QString& line) { programLog << line; });
    // The handler is global to the program and fills a local list, so the previous one is kept
    // here and put back at the end.
    const CrashReportHandler saved = setCrashReportHandler([&](const QString& report) { crashes << report; });
    r.driver.Initialize();
    ASSERT_TRUE(r.runningWithStreams());

    const QByteArray line = "R 6 1 1714559730.25 21 1 2 3 a b c 4.2 10 140 d 1.5\n";
    // The first 30 bytes must be seen as pending before the rest is sent, or the line might arrive
    // in one piece.
    r.server.data.send(line.left(30));
    ASSERT_TRUE(waitUntil([&] { return r.driver.DataSocket().PendingBytes() == 30; }));
    r.server.data.send(line.mid(30) + "R 6 1 now 22 1 2 3\n");
    // The good line still gives its position although the bad one came in the same write. The
    // unreadable time gives one error text and one crash report, and the driver goes on.
    ASSERT_TRUE(waitUntil([&] { return r.spy.positions.size() == 1 && r.spy.errors.size() == 1; }));
    EXPECT_EQ(r.spy.positions[0].Heartbeat, 140);
    EXPECT_EQ(r.spy.positions[0].AccelInMMss, 1500);
    EXPECT_EQ(DriverSpy::bare(r.spy.errors[0]).left(13), "ZXY: Error - ");
    EXPECT_TRUE(r.spy.errors[0].startsWith("1|"));
    EXPECT_EQ(crashes.size(), 1);

    // A line that never ends: the data connection is reset and comes back after the retry time.
    r.server.data.send(QByteArray(cZXYMaxLineBytes + 4096, 'R'));
    ASSERT_TRUE(waitUntil([&] { return r.server.data.connected() == 0; }));
    EXPECT_EQ(programLog.filter("without a complete frame").size(), 1);
    r.advance(1001);
    ASSERT_TRUE(waitUntil([&] { return r.server.data.connected() == 1 && r.driver.DataSocket().Connected(); }));
    // This line is read correctly after the reconnect, so the unfinished bytes from before were
    // dropped and not put in front of it.
    r.server.data.send("R 6 1 1714559731 23 1 2 3\n");
    ASSERT_TRUE(waitUntil([&] { return r.spy.positions.size() == 2; }));
    EXPECT_EQ(r.spy.positions[1].AntennaID, 23);
    EXPECT_EQ(r.driver.MeasurementStatus(), zxyRunning) << "the session is not touched";
    setCrashReportHandler(saved);
    Logger().SetOnLog(nullptr);
}

TEST_F(ZXYDriverTest, ALostDaemonConnectionStartsTheSessionAgain)
{
    Rig r(dir.qpath());
    r.driver.Initialize();
    ASSERT_TRUE(r.runningWithStreams());
    r.server.control.dropClients();
    // The driver must have noticed the loss before the clock moves, or the retry time would not
    // yet be running when it is advanced.
    ASSERT_TRUE(waitUntil([&] { return !r.driver.DaemonSocket().Connected(); }));
    r.advance(1001);
    // The status alone could still be the old zxyRunning. "3:all on" is the last command of the
    // start-up, so seeing it twice proves a complete second run.
    ASSERT_TRUE(waitUntil([&] {
        return r.server.commandTexts().filter("3:all on").size() == 2 && r.driver.MeasurementStatus() == zxyRunning;
    }));
    EXPECT_EQ(r.server.commandTexts().filter("0:coach").size(), 2);

    // Lost while the session is being closed: nothing starts again.
    r.server.script["session stop"] = std::nullopt;
    r.driver.StopMeasurement();
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyStopping; }));
    // The command must have reached the server before the clients are dropped, so that the loss
    // falls into the closing phase. As no answer is scripted, the driver cannot finish closing
    // before that.
    ASSERT_TRUE(waitUntil([&] { return r.server.commandTexts().constLast() == "2:session stop"; }));
    r.server.control.dropClients();
    ASSERT_TRUE(waitUntil([&] { return r.driver.MeasurementStatus() == zxyNone; }));
    r.advance(5000);
    spin(50);
    // The two connections are the first one and the reconnect above; the loss during closing must
    // not add a third.
    EXPECT_EQ(r.server.control.accepted(), 2);
}

TEST(MeasurementDriverFactory, TheControlMakesTheDriversOfBothTypes)
{
    // The cast gives null for an object of another class, so this checks which driver was made and
    // not only that there is one.
    EXPECT_NE(dynamic_cast<TyufZXYSystem*>(CreateMeasurementSystem(mstZXY).get()), nullptr);
    EXPECT_NE(dynamic_cast<TyufSTSPSystem*>(CreateMeasurementSystem(mstSTSP).get()), nullptr);
}
