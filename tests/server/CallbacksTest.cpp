// What the controller does when its components call it: log routing from any thread, the time
// server, the live server's and the measurement control's slots, the database manager.
#include "server/ServerTestSupport.h"

#include "peers/sntp/SntpResponder.h"
#include "outputs/protocol/Protocol.h"
#include "shared/camera/CameraSettings.h"
#include "measurement/antennas/AntennaList.h"
#include "measurement/zxy/ZXYSystem.h"
#include "database/inventory/AvailableTransponders.h"
#include "database/prepare/PrepareRecordings.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <thread>

namespace yuf::test {
namespace {

// Each component creator is wrapped so that the test keeps the address of the callback object it
// receives. Addresses are compared after a static_cast to the interface, because a class with
// several bases can hold each base at a different address.
TEST(ServerCallbacks, EachComponentCallsTheObjectThatServesItAndTheSharedSlotsAnswerAlike)
{
    ControllerFixture f;
    f.SetCameras(1);
    // What each creator is handed, by component.
    std::map<QString, const void*> handed;
    // These three stay typed, unlike the map's void pointers, because the test later calls through
    // them. They are null until the matching creator runs.
    IyufRaduZidivirCallbacks* panelCallbacks = nullptr;
    IyufNMEACallback* nmeaCallbacks = nullptr;
    IyufPosiStageNetCallback* psnCallbacks = nullptr;
    // Replaces a creator with one that notes the callback address and then calls the earlier
    // creator. The init-capture copies that earlier creator before the assignment takes effect;
    // capturing it by reference would make the wrapper call itself without end.
    const auto wrap = [&](auto& creator, const char* name) {
        creator = [&handed, name, made = creator](auto& callbacks, auto&&... rest) {
            handed[QString::fromLatin1(name)] = &callbacks;
            return made(callbacks, std::forward<decltype(rest)>(rest)...);
        };
    };
    wrap(f.components.VideoClient, "video client");
    wrap(f.components.BallTrackingClient, "ball tracking");
    wrap(f.components.RecordingServer, "recording server");
    wrap(f.components.VideoCompilation, "video compilation");
    wrap(f.components.WebServer, "web server");
    // The panel creator takes an index before its callbacks, so wrap, which expects the callbacks
    // first, does not fit. The copy keeps the fixture's creator callable after the replacement.
    const auto panel = f.components.CameraPanel;
    f.components.CameraPanel = [&, panel](std::int32_t index, IyufRaduZidivirCallbacks& callbacks) {
        panelCallbacks = &callbacks;
        return panel(index, callbacks);
    };
    const auto nmea = f.components.NMEASender;
    f.components.NMEASender = [&, nmea](IyufNMEACallback& callbacks, const TyufField* field, std::uint16_t antenna,
                                        const QString& address, std::int32_t port) {
        nmeaCallbacks = &callbacks;
        return nmea(callbacks, field, antenna, address, port);
    };
    const auto psn = f.components.PosiStageNetSender;
    f.components.PosiStageNetSender = [&, psn](IyufPosiStageNetCallback& callbacks, const QString& destination,
                                               std::uint16_t port, std::int32_t predictMS,
                                               const std::vector<TyufPosiStageNetTracker>& trackers) {
        psnCallbacks = &callbacks;
        return psn(callbacks, destination, port, predictMS, trackers);
    };
    // All replacements must be in place before this point, since the components are created from
    // here on and a creator swapped later would record nothing.
    auto c = f.Make();
    c->Create();

    // The live server, the measurement control and the database layer call the controller.
    EXPECT_EQ(c->Server()->Callback(), static_cast<IyufServerCallbacks*>(c.get()));
    EXPECT_EQ(c->MeasurementControl()->Callback(), static_cast<IyufMeasurementControlCallBack*>(c.get()));
    EXPECT_EQ(gDatabaseManager, static_cast<IyufDatabaseManager*>(c.get()));
    // The others call the desk that serves them.
    EXPECT_EQ(handed["video client"], static_cast<IyufVideoCallbacks*>(&c->VideoServerControl()));
    // Looking up a name that was never recorded inserts a null pointer, so a component that was
    // not created fails its comparison here instead of passing unnoticed.
    EXPECT_EQ(handed["ball tracking"], static_cast<IyufBallTrackingCallbacks*>(&c->BallTracking()));
    EXPECT_EQ(handed["recording server"], static_cast<IyufRecordingServerCallback*>(&c->VideoRecording()));
    EXPECT_EQ(handed["video compilation"], static_cast<IyufLiveVideoCompilationCallback*>(&c->VideoRecording()));
    EXPECT_EQ(handed["web server"], static_cast<IyufWebInterfaceServerCallback*>(&c->WebCallbacks()));
    EXPECT_EQ(panelCallbacks, static_cast<IyufRaduZidivirCallbacks*>(&c->CameraSwitchboard()));

    // The outputs of a measurement get theirs when they start.
    TyufdbPrepareRecordings preparations(&f.client->Database());
    TyufPrepareRecording* preparation =
        preparations.OpenPrc(f.AddPreparation(0, "Outputs", {{"V1", 7, "Ann", "127.0.0.1"}}));
    ASSERT_NE(preparation, nullptr);
    preparations.GetTPAndAntennaIDs(preparation);
    c->PositionOutputs().InitializeNMEATransponders(nullptr, preparation);
    // The tracker list is empty on purpose: the sender is created all the same, and only the
    // callback object it receives matters here.
    c->PositionOutputs().StartPosiStageNet("127.0.0.1", 56565, 0, {});
    EXPECT_EQ(nmeaCallbacks, static_cast<IyufNMEACallback*>(&c->PositionOutputs()));
    EXPECT_EQ(psnCallbacks, static_cast<IyufPosiStageNetCallback*>(&c->PositionOutputs()));

    // Whichever object serves them, the antenna list is the live server's and the log lines go
    // to the "Server log".
    ASSERT_TRUE(panelCallbacks && nmeaCallbacks && psnCallbacks);
    // The checks below compare addresses, not contents: a copy of the antenna list with equal
    // entries would fail.
    TyufAntennaList* list = &c->Server()->AntennaList();
    EXPECT_EQ(c->GetAntennaList(), list);
    EXPECT_EQ(panelCallbacks->GetAntennaList(), list);
    EXPECT_EQ(nmeaCallbacks->GetAntennaList(), list);
    EXPECT_EQ(psnCallbacks->GetAntennaList(), list);
    // All three lines are logged from the main thread, so they carry no " *" at the end. The
    // contains call below matches whole lines and would miss a marked one.
    c->LogServerMessage("from the live server");
    nmeaCallbacks->LogServerMessage("from an NMEA sender");
    psnCallbacks->LogServerMessage("from the PosiStageNet sender");
    const QStringList log = f.ServerLog(*c);
    for (const char* line : {"from the live server", "from an NMEA sender", "from the PosiStageNet sender"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST(ServerCallbacks, LinesOfOtherThreadsAreMarkedAndKeepTheirOrder)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    c->LogServerMessage("main line");
    // The worker logs through the NMEA interface, the way a sender would from its own thread.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            static_cast<IyufNMEACallback&>(c->PositionOutputs()).LogServerMessage(QStringLiteral("worker %1").arg(i));
    });
    // Joining before the next main-thread line fixes the order: all 50 worker calls have returned
    // by then, so "main again" has to come last.
    worker.join();
    c->LogServerMessage("main again");
    const QStringList log = f.ServerLog(*c);
    const auto first = log.indexOf("main line");
    // Start-up may log lines of its own, so positions count from "main line": worker 0 is expected
    // at first + 1, worker 49 at first + 50 and "main again" at first + 51. A missing start line
    // would give -1 and shift them all, hence the assertion.
    ASSERT_GE(first, 0) << log.join('\n').toStdString();
    // The value call returns an empty string past the end of the list, so a lost line fails the
    // comparison rather than reading out of range.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(log.value(first + 1 + i), QStringLiteral("worker %1 *").arg(i));
    EXPECT_EQ(log.value(first + 51), "main again");
}

// The lines that the time-server queries logged, oldest first.
QStringList timeServerLines(ControllerFixture& f, ServerController& c)
{
    return f.ServerLog(c).filter(QStringLiteral("CheckNTPTimeDifference: "));
}

// How far a measured difference may be off: the client takes the ways there and back as equally
// long, so at most half the time that the query took, which the test measures around it, plus the
// rounding to milliseconds.
double differenceTolerance(const QElapsedTimer& aroundTheQuery)
{
    // A query measured at 40 ms allows 40 / 2 + 2 = 22 ms. The timer is read when the check runs,
    // after the wait for the log line, so the measured time can exceed the query's own but not
    // fall short of it.
    return static_cast<double>(aroundTheQuery.elapsed()) / 2.0 + 2.0;
}

// The difference is local time minus server time: a server 2500 ms behind gives +2500, one 1500 ms
// ahead gives -1500.
TEST(ServerCallbacks, TimeServerQueryRunsOnThePoolAndLogsFromThere)
{
    ControllerFixture f;
    SntpResponder sntp(SntpResponder::Mode::Answer, -2500); // the server is 2.5 s behind
    f.server->SetNTPTimeServer(sntp.server());
    f.options.NtpTimeoutMs = 60000; // the answer ends the wait; only a lost answer waits this long
    auto c = f.Make();
    QElapsedTimer query;
    // The timer has to start before Create, which sends the query; started later, it could miss
    // part of the round trip and make the tolerance too tight.
    query.start();
    c->Create();
    ASSERT_TRUE(waitUntil([&] { return !timeServerLines(f, *c).isEmpty(); }));
    // The difference is held in days, so it is multiplied by the 86400000 milliseconds of a day
    // before comparing.
    EXPECT_NEAR(c->NTPTimeDifference() * 86400000.0, 2500.0, differenceTolerance(query));
    QString line = timeServerLines(f, *c).front();
    EXPECT_TRUE(line.startsWith(QStringLiteral("CheckNTPTimeDifference: NTP server: %1 Time: ").arg(sntp.server())))
        << line.toStdString();
    // The closing " *" is the mark of a line logged off the main thread, which shows that the
    // query did not run on it.
    EXPECT_TRUE(line.endsWith(" msec *")) << line.toStdString();

    // Another server: the difference goes back to 0 at once, and only its answer sets it again.
    SntpResponder next(SntpResponder::Mode::Held, 1500);
    // The held responder keeps its answer until release is called, which leaves time to see the
    // difference at 0 while the query is still open.
    f.server->SetNTPTimeServer(next.server());
    query.start();
    c->AfterLoadConfig();
    EXPECT_EQ(c->NTPTimeDifference(), 0.0);
    // Once the request has arrived the query is certainly under way, so the second check for 0
    // shows that asking alone sets nothing.
    ASSERT_TRUE(waitUntil([&] { return next.requests() == 1; }));
    EXPECT_EQ(c->NTPTimeDifference(), 0.0);
    next.release();
    // The first query's line stays in the log, so the second answer is recognised by a count of
    // two and read from the back.
    ASSERT_TRUE(waitUntil([&] { return timeServerLines(f, *c).size() == 2; }));
    EXPECT_NEAR(c->NTPTimeDifference() * 86400000.0, -1500.0, differenceTolerance(query));
    line = timeServerLines(f, *c).back();
    EXPECT_TRUE(line.startsWith(QStringLiteral("CheckNTPTimeDifference: NTP server: %1 Time: ").arg(next.server())))
        << line.toStdString();
    EXPECT_EQ(sntp.requests(), 1);
}

TEST(ServerCallbacks, ATimeServerThatDoesNotAnswerLeavesNoDifference)
{
    ControllerFixture f;
    SntpResponder silent(SntpResponder::Mode::Silent);
    f.server->SetNTPTimeServer(silent.server());
    f.options.NtpTimeoutMs = 300; // no answer can come: the wait only decides when the query gives up
    auto c = f.Make();
    c->Create();
    ASSERT_TRUE(waitUntil([&] { return !timeServerLines(f, *c).isEmpty(); }));
    // Comparing the whole list also checks that the failed query logs exactly one line.
    EXPECT_EQ(timeServerLines(f, *c), QStringList(QStringLiteral("CheckNTPTimeDifference: %1 Time not received *").arg(silent.server())));
    EXPECT_EQ(c->NTPTimeDifference(), 0.0);
    // The request was sent before the query gave up; the server's thread may read it later.
    ASSERT_TRUE(waitUntil([&] { return silent.requests() >= 1; }));
    EXPECT_EQ(silent.requests(), 1);
}

TEST(ServerCallbacks, CameraConfigListsThePanelsInUse)
{
    ControllerFixture f;
    f.SetCameras(3);
    // The settings are reached through their concrete class to fill in a camera. Camera(1) counts
    // from zero, so it is the second of the three.
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(f.server->Cameras());
    cameras->Camera(1).SetIPAddress("10.0.0.12");
    cameras->Camera(1).SetRTSPUsername("viewer");
    auto c = f.Make();
    c->Create();
    // The array starts with two entries to show that GetCameraConfig discards what it is handed.
    // The comma expression makes the call first and then tests the result.
    TyufArrayOfCamSetting settings(2);
    EXPECT_TRUE((c->GetCameraConfig(settings), settings.empty()));

    // With only the second panel in use, the result has one entry at position 0, yet its CameraID
    // is 1: the id follows the panel, not the place in the array.
    f.panels[1]->inUse = true;
    c->GetCameraConfig(settings);
    ASSERT_EQ(settings.size(), 1u);
    const TyufCamSetting& s = settings[0];
    EXPECT_EQ(s.CameraID, 1);
    EXPECT_EQ(s.FollowingAntennaIDs, (TyufArrayOfWord{7, 9}));
    EXPECT_EQ(s.TrackingMode, trkAuto);
    EXPECT_EQ(s.ZoomLevel, 40);
    EXPECT_EQ(s.IPAddress, "10.0.0.12");
    EXPECT_EQ(s.Username, "viewer");
    EXPECT_EQ(s.CamState, comConnected);
    EXPECT_EQ(s.Presets, (QStringList{"Goal", "Centre"}));
    EXPECT_EQ(s.RTSPStream, "rtsp://cam2");
    EXPECT_TRUE(s.Filename.isEmpty());
    EXPECT_EQ(s.JEPStartTime, 0);
}

TEST(ServerCallbacks, LiveServerSlots)
{
    ControllerFixture f;
    f.AddField("North");
    f.AddField("South");
    f.server->SetDefaultMeasurementPitch("South");
    auto c = f.Make();
    c->Create();
    EXPECT_EQ(c->GetMeasurementState(), imsNone);
    // No pitch was picked by hand; the configured default, South, is the second field and so has
    // index 1.
    EXPECT_EQ(c->GetFieldID(), f.server->FieldSettings()[1]->FieldID());
    EXPECT_EQ(c->GetPrepareRecording(), 0);       // none chosen
    EXPECT_EQ(c->GetRemainingRecordingTimeInMS(), 1234);
    EXPECT_FALSE(c->MeasurementStarted());
    // Without a started measurement system the selection stays enabled whatever the clients.
    c->ServerLiveClientsCount(2);
    EXPECT_TRUE(c->State().MeasurementSelectionEnabled);

    // A name for a transponder in the grid shows the hidden Name column; an unknown antenna
    // changes nothing.
    TransponderTableModel& grid = c->Grid();
    grid.AddRow(17);
    // The column is hidden first so that the test can tell whether a name change shows it again.
    grid.SetColumnVisible(grid.ColumnIndex("tvTPName"), false);
    c->TransponderNameChanged(99, "Nobody");
    EXPECT_FALSE(grid.Column(grid.ColumnIndex("tvTPName")).Visible);
    c->TransponderNameChanged(17, "Ada Runner");
    EXPECT_EQ(grid.Cell(0, "tvTPName").toString(), "Ada Runner");
    EXPECT_TRUE(grid.Column(grid.ColumnIndex("tvTPName")).Visible);

    // Positions go to the live server's antenna list at once.
    RyufPositionRec position;
    position.AntennaID = 42;
    position.XinMM = 1000;
    position.YinMM = 2000;
    position.Valid = true;
    c->MeasurementControlPositionDataReceived(c->MeasurementControl(), position);
    ASSERT_NE(c->GetAntennaList(), nullptr);
    // Nothing added antenna 42 before, so finding it means that the position itself created the
    // entry, and without any waiting.
    EXPECT_NE(c->GetAntennaList()->SharedItemByAntennaID(42), nullptr);
}

TEST(ServerCallbacks, MeasurementControlSlots)
{
    ControllerFixture f;
    // The switch is changed after the controller is built as well, so it has to be read for each
    // message. The first line is dropped, not kept for later.
    f.server->SetLogCommunication(false);
    auto c = f.Make();
    c->Create();
    c->MeasurementControlLogMessage(0, "not logged");
    f.server->SetLogCommunication(true);
    c->MeasurementControlLogMessage(0, "hub says hello");
    EXPECT_EQ(ControllerFixture::Lines(c->MeasurementSystemLog()), QStringList{"hub says hello"});

    // The first argument of a status message chooses the text: 0 sets the measurement status, 1
    // the field status. Source 0 still gets through while tab 1 is selected.
    c->SetSelectedStateTab(1);
    c->MeasurementControlStatusMessage(0, 3, "Connecting");
    EXPECT_EQ(c->State().MeasurementStatusText, "Connecting");
    EXPECT_TRUE(c->State().FieldStatusText.isEmpty());
    c->MeasurementControlStatusMessage(1, 3, "Running");
    EXPECT_EQ(c->State().FieldStatusText, "Running");

    // An error goes to every desktop client as an error message.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, c->Server()->Port());
    ASSERT_TRUE(client.waitForConnected(5000));
    // The server must have counted the client before the error is raised, or the message could go
    // out before there is anyone to receive it.
    ASSERT_TRUE(waitUntil([&] { return c->Server()->ClientCount() == 1; }));
    // The code 12 is put in front of the text only in the message to clients; the last error and
    // the field's error text hold the bare sentence.
    c->MeasurementControlErrorMessage(1, 12, "Hub not reachable");
    EXPECT_EQ(c->GetLastJEPError(), "Hub not reachable");
    EXPECT_EQ(c->State().FieldErrorText, "Hub not reachable");
    QByteArray received;
    const ByteBuffer expected = TyufProtocol::encodeEventMessageText(emtError, "12: Hub not reachable");
    const QByteArray wanted(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size()));
    // TCP may deliver the message in pieces or after other messages, so the bytes are collected
    // over several reads and searched for the expected block.
    ASSERT_TRUE(waitUntil([&] {
        received += client.readAll();
        return received.contains(wanted);
    })) << received.toHex().toStdString();
}

TEST(ServerCallbacks, TheTrackingServersTagListStoresTheMacAddresses)
{
    ControllerFixture f;
    ScriptedQuestions questions;
    auto c = f.Make();
    c->Create();
    // The antenna and its MAC address are in the live list before the notification, which is where
    // the stored transponder gets its values from.
    c->GetAntennaList()->AddAntenna(nullptr, 7, 1, 0)->SetMacAddress("77:07");
    TyufZXYSystem zxy;
    c->MeasurementControlNotifyEvent(&zxy, 5, QString()); // another notification
    EXPECT_TRUE(questions.messages.isEmpty());
    c->MeasurementControlNotifyEvent(&zxy, 6, QString());
    EXPECT_EQ(questions.messages, QStringList{"0 1 transponders created or modified"});
    // A separate inventory object reads the client database afresh, so the transponder is found
    // only if it was really stored.
    TyufdbAvailableTransponders inventory(&f.client->Database());
    inventory.GetAll();
    const TyufAvailableTransponder* added = inventory.GetATPByAntenna1ID(7);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Description(), "ZXY  7");
    EXPECT_EQ(added->MACAddress(), "77:07");
}

TEST(ServerCallbacks, DatabaseManager)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    EXPECT_EQ(c->Database(dbctClient), &f.client->Database());
    EXPECT_EQ(c->Database(dbctServer), &f.server->Database());
    EXPECT_EQ(c->Database(dbctDefault), &f.server->Database());

    // Start-up has already written to this log; the count lets the final comparison skip those
    // lines.
    const int before = static_cast<int>(ControllerFixture::Lines(c->DatabasesLog()).size());
    c->DatabaseLogMessage("ClientConfig", 4, 2, "slow query");
    EXPECT_EQ(c->State().DatabaseImage, 5); // connected at start
    // Only "ServerConfig" drives the image: 3 for an error, 5 for connected, 4 for disconnected.
    c->DatabaseConnectionStateChanged("ServerConfig", idbcsError);
    EXPECT_EQ(c->State().DatabaseImage, 3);
    c->DatabaseConnectionStateChanged("ClientConfig", idbcsError);
    EXPECT_EQ(c->State().DatabaseImage, 3); // another database changes no image
    c->DatabaseConnectionStateChanged("ServerConfig", idbcsConnected);
    EXPECT_EQ(c->State().DatabaseImage, 5);
    // From another thread the change reaches the window on the main thread.
    std::thread([&] { c->DatabaseConnectionStateChanged("ServerConfig", idbcsDisconnected); }).join();
    // The join only ensures that the call has returned; the image follows when the main thread
    // handles the change, so the test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return c->State().DatabaseImage == 4; }));
    const QStringList log = ControllerFixture::Lines(c->DatabasesLog()).mid(before);
    // Every state change is logged, including the "ClientConfig" one that left the image alone.
    // The line from the other thread carries no " *" here, unlike in the server log.
    EXPECT_EQ(log, (QStringList{"ClientConfig: 4.2 - slow query", "ServerConfig: Connection state: idbcsError",
                                "ClientConfig: Connection state: idbcsError",
                                "ServerConfig: Connection state: idbcsConnected",
                                "ServerConfig: Connection state: idbcsDisconnected"}));
}

} // namespace
} // namespace yuf::test
