// Recording control of the main window, the notifications it has the server send (who receives
// which), the enabled states of the live transponders and the vest change, with desktop clients
// on loopback sockets.
#include "LiveServerSupport.h"

#include <functional>
#include <thread>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// The on/off flag of each such datagram the peer holds, in order of arrival, so that a repeated or
// missing announcement shows up as a different list.
std::vector<bool> videoRecordingStates(Peer& peer)
{
    std::vector<bool> states;
    for (const auto& d : peer.of(msg_VideoRecording)) {
        bool on = false;
        P::decodeVideoRecording(d, on);
        states.push_back(on);
    }
    return states;
}

} // namespace

TEST_F(LiveServerTest, TheMainWindowsStartQueuesBehindAClientsAndEveryStartAndStopIsAnnounced)
{
    // One client has asked for live data and the other has merely connected; both are expected to
    // hear of the recording.
    Peer& live = liveClient(QStringLiteral("ann"));
    Peer& idle = connect();
    // A client's start, then the main window's: both wait for the main thread, in this order;
    // the second finds the recording running and changes nothing, its flag included.
    ByteBuffer start = P::encodeStartRecording(90, false);
    server->processClientDatagram(client(0), start);
    server->StartRecording(5, true);
    // Both starts are only queued at this point, so the recorder is still untouched.
    EXPECT_FALSE(recorder->recording);
    // Waiting for the peer lets the queued work run. The sync afterwards makes sure that the
    // second start has had its turn before the checks.
    ASSERT_TRUE(idle.waitFor(msg_VideoRecording));
    ASSERT_TRUE(live.sync());
    EXPECT_TRUE(recorder->recording);
    // The client's 90 minutes and false flag stand; the 5 and true of the main window's start must
    // leave no trace.
    EXPECT_EQ(recorder->maxMinutes, 90);
    EXPECT_FALSE(server->BallTrackingVideoRecording());
    // Two start messages are logged but a single one reaches the recorder.
    EXPECT_EQ(recorder->calls.filter(QStringLiteral("StartRecording")).size(), 1);
    EXPECT_EQ(callbacks.logged(QStringLiteral("UMClientMessageReceived: msg_StartRecording")), 2);

    // The main window's stop runs at once.
    server->StopRecording();
    // Checked without waiting: unlike a start, this stop is not queued.
    EXPECT_FALSE(recorder->recording);
    // The complete list of calls, so it also fixes that the video files are moved after the
    // recorder has stopped.
    EXPECT_EQ(recorder->calls, (QStringList{"StartRecording", "StopRecording", "MoveVideoFiles"}));
    EXPECT_EQ(callbacks.calls.filter(QStringLiteral("ServerRecordingStarted")),
              (QStringList{"ServerRecordingStarted 1", "ServerRecordingStarted 0"}));
    for (Peer* peer : {&live, &idle}) {
        ASSERT_TRUE(peer->sync());
        // One true and one false: the start that found the recording running was not announced
        // again.
        EXPECT_EQ(videoRecordingStates(*peer), (std::vector<bool>{true, false}));
        EXPECT_EQ(peer->of(msg_MeasurementStateChanged).size(), 1u);
    }

    // The flag of a start that does run is the recording's.
    server->StartRecording(0, true);
    // The start is queued again, hence the wait before the flag and the minutes are read.
    ASSERT_TRUE(waitUntil([&] { return recorder->recording; }));
    EXPECT_TRUE(server->BallTrackingVideoRecording());
    EXPECT_EQ(recorder->maxMinutes, 0);
}

TEST_F(LiveServerTest, TheTimeOutStopRunsUnderThePositionLock)
{
    // Whether another thread could take the position lock at the moment the recorder stops.
    bool heldAtStop = false;
    // The fake recorder runs this hook while it is being stopped, which is the moment the lock
    // matters.
    recorder->onStop = [&] {
        // The attempt has to come from another thread, because try_lock on the thread that may
        // already own the lock would not show whether others are kept out. A lock that was
        // obtained is given back at once, and the join makes the result readable before the stop
        // goes on.
        std::thread probe([&] {
            heldAtStop = !server->PositionLock().try_lock();
            if (!heldAtStop)
                server->PositionLock().unlock();
        });
        probe.join();
    };
    // Started on the recorder directly, which avoids the queue that server->StartRecording goes
    // through.
    recorder->StartRecording(server->SampleBufWritePos(), false);
    feed(1, 10);
    // The recorder now reports that its time is over, and the next timer tick ends the recording.
    recorder->continueRecording = false;
    server->onUpdateTimer();
    EXPECT_FALSE(recorder->recording);
    EXPECT_TRUE(heldAtStop);
    EXPECT_EQ(callbacks.count(QStringLiteral("ServerRecordingStarted 0")), 1);

    recorder->StartRecording(server->SampleBufWritePos(), false);
    server->StopRecording();
    // The main window's stop does not hold the lock. Since the flag was left true by the first
    // half, false also proves that the hook ran a second time.
    EXPECT_FALSE(heldAtStop);
}

// One row per notification: which of three clients receive it (A has live data and asked for an
// activation, B has no live data, C has live data).
TEST_F(LiveServerTest, EachNotificationReachesItsRecipients)
{
    Peer& a = liveClient(QStringLiteral("a"));
    Peer& b = connect();
    // B gives a user name but does not ask for live data, which is what sets it apart from A and
    // C.
    b.send(P::encodeAuthenticatedUser(QStringLiteral("b")));
    ASSERT_TRUE(b.waitFor(msg_CurrentStatus));
    Peer& c = liveClient(QStringLiteral("c"));
    a.send(P::encodeActivateMeasurement(3, 17));
    ASSERT_TRUE(a.sync());
    // A is now marked as waiting for an answer; the activation row of the table depends on this.
    ASSERT_TRUE(client(0).ActivatingMeasurement());

    RyufCamPosCommunication camPos;
    camPos.CameraIndex = 1;
    camPos.TimeStampInMS = 5000;
    camPos.Antennas = {20, 21};
    RyufEventFromWeb event{};
    event.EventText = QStringLiteral("goal");

    // One notification: how to send it, the datagram type it produces and whether A, B and C
    // should get it.
    struct Row {
        const char* name;
        std::function<void()> send;
        TyufClientServerProtocol type;
        std::array<bool, 3> to; // A, B, C
    };
    // Three patterns occur: everyone, the clients with live data (A and C), and for the activation
    // answer just the client that asked (A).
    const std::vector<Row> rows = {
        {"SendMessage", [&] { server->SendMessage(emtWarning, QStringLiteral("low battery")); }, msg_EventMessage,
         {true, true, true}},
        {"SendMeasurementState", [&] { server->SendMeasurementState(imsRecording, 1000); },
         msg_MeasurementStateChanged, {true, true, true}},
        {"SendActivateMeasurementState", [&] { server->SendActivateMeasurementState(imsActivated); },
         msg_ActivateMeasurementResponse, {true, false, false}},
        {"SendCurrentField", [&] { server->SendCurrentField(3, 17, imsActivated, 0, QString()); }, msg_CurrentStatus,
         {true, true, true}},
        {"SendCameraPosition", [&] { server->SendCameraPosition(camPos); }, msg_CamPosition, {true, true, true}},
        {"SendCamRecording",
         [&] { server->SendCamRecording(2, comRecording, QStringLiteral("dome2.mp4"), 123456); }, msg_CameraRecording,
         {true, true, true}},
        {"SendCreatedClip", [&] { server->SendCreatedClip(QStringLiteral("clip.mp4"), 2101, 7000, 3, 2); },
         msg_ClipCreated, {true, true, true}},
        {"BallTrackingPostFilePostProcessed",
         [&] { server->BallTrackingPostFilePostProcessed(QStringLiteral("ball.json")); },
         msg_BalltrackingPostProcessFile, {true, true, true}},
        {"CameraZoomChanged", [&] { server->CameraZoomChanged(1, 40); }, msg_CameraZoomed, {true, false, true}},
        {"FollowingAntennaIDs", [&] { server->FollowingAntennaIDs(1, {20, 21}, trkTransponder); },
         msg_CameraFollowing, {true, false, true}},
        {"GameOnGUIDAssigned", [&] { server->GameOnGUIDAssigned(QStringLiteral("{0F}")); }, msg_GameOnGUIDAssigned,
         {true, false, true}},
        {"ChangeAthletesVest", [&] { server->ChangeAthletesVest(QStringLiteral("7"), QStringLiteral("8")); },
         msg_ChangeAthletesVest, {true, false, true}},
        {"handleEventFromWeb", [&] { server->handleEventFromWeb(event); }, msg_EventToClients, {true, true, true}},
        {"RecordingState", [&] { server->RecordingState(true); }, msg_VideoRecording, {true, true, true}},
    };
    Peer* peers[] = {&a, &b, &c};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied before each row, so that the counts below belong to this notification alone.
        for (Peer* p : peers)
            p->clear();
        row.send();
        for (int i = 0; i < 3; ++i) {
            // Syncing before counting makes a count of 0 mean "not sent" rather than "not yet
            // arrived".
            ASSERT_TRUE(peers[i]->sync());
            // Exactly one is expected, so a notification delivered twice fails as well.
            EXPECT_EQ(peers[i]->of(row.type).size(), row.to[std::size_t(i)] ? 1u : 0u) << "client " << char('A' + i);
        }
    }

    // The askers were answered once: a second answer reaches nobody.
    EXPECT_FALSE(client(0).ActivatingMeasurement());
    server->SendActivateMeasurementState(imsIdle);
    ASSERT_TRUE(a.sync());
    // A's list was last cleared before the final row, so the answer from the table is gone and
    // this counts the second one only.
    EXPECT_EQ(a.of(msg_ActivateMeasurementResponse).size(), 0u);
    // One log line per client; all three connect from the loopback address.
    EXPECT_EQ(callbacks.logged(QStringLiteral("TyufJEPServer.BallTrackingPostFilePostProcessed: Client: 127.0.0.1")), 3);

    // Values as sent; a camera position is recorded only while recording.
    std::uint8_t camera = 0;
    TyufCamConnection state = comNA;
    QString file;
    std::int32_t start = 0;
    // Sent again because the later rows cleared what C had received, which leaves this datagram as
    // the first of its type.
    server->SendCamRecording(2, comRecording, QStringLiteral("dome2.mp4"), 123456);
    ASSERT_TRUE(c.waitFor(msg_CameraRecording));
    P::decodeCamRecording(c.of(msg_CameraRecording).front(), camera, state, file, start);
    EXPECT_EQ(std::tuple(camera, state, file, start), std::tuple(std::uint8_t(2), comRecording, QString("dome2.mp4"), 123456));
    // The table has already sent a camera position, but the recorder was not recording then and
    // kept nothing.
    EXPECT_TRUE(recorder->cameraPositions.empty());
    recorder->recording = true;
    server->SendCameraPosition(camPos);
    ASSERT_EQ(recorder->cameraPositions.size(), 1u);
    EXPECT_EQ(recorder->cameraPositions[0], camPos);
    recorder->recording = false;
}

TEST_F(LiveServerTest, EnabledStatesOfTheLiveTransponders)
{
    TyufAntennaList& list = server->AntennaList();
    // The last two arguments are the enabled state (0 off, 1 on, 2 paused) and the transponder id.
    TyufAntennaData* off = list.AddAntenna(nullptr, 20, 0, 5);
    TyufAntennaData* on = list.AddAntenna(nullptr, 21, 1, 6);
    // Its antenna id 6 equals the transponder id of antenna 21, so code that mixes up the two
    // kinds of id switches the wrong one.
    TyufAntennaData* paused = list.AddAntenna(nullptr, 6, 2, 9); // antenna 6 is transponder 9
    const auto states = [&] { return std::vector<int>{off->Enabled(), on->Enabled(), paused->Enabled()}; };

    server->TransponderEnableAll();
    // Enabling all switches on what is off but leaves a paused transponder paused.
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 2}));
    server->TransponderDisableAll();
    // Disabling all has no such exception: the paused one goes to 0 as well.
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0}));

    server->TransponderEnable(21, 2);
    // 65556 must be rejected as a whole; cut to 16 bits it would become 20 and switch on the first
    // antenna.
    server->TransponderEnable(65536 + 20, 1); // not an antenna id (its low 16 bits are 20)
    server->TransponderEnable(-1, 1);
    EXPECT_EQ(states(), (std::vector<int>{0, 2, 0}));

    // By transponder id, as the web interface names them: transponder 6 is antenna 21.
    EXPECT_TRUE(server->TransponderEnableByTPid(6, 1));
    EXPECT_TRUE(server->TransponderEnableByTPid(9, 1));
    // An id that no antenna carries gives false and changes nothing.
    EXPECT_FALSE(server->TransponderEnableByTPid(42, 1));
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 1}));

    // Off the field: a share of good samples below 10 % switches an active or paused one off.
    const auto give = [](TyufAntennaData* a, int good, int bad) {
        for (int i = 0; i < good; ++i)
            a->StatisticInc(ldsOK);
        for (int i = 0; i < bad; ++i)
            a->StatisticInc(ldsNotEnoughStations);
    };
    // Exactly at the limit, 10 of 100 is 10 % and stays on; 9 of 100 is 9 % and goes off. The
    // third has no good sample but is off already.
    give(on, 10, 90);
    give(paused, 9, 91);
    give(off, 0, 10);
    // Paused again, since the call by transponder id had made it active; the case to cover is a
    // paused one being switched off.
    paused->SetEnabled(2);
    server->TransponderDisableOffField();
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0}));
}

TEST_F(LiveServerTest, MovingAnAthleteToAnotherVest)
{
    Peer& live = liveClient(QStringLiteral("ann"));
    TyufAntennaList& list = server->AntennaList();
    TyufAntennaData* from = list.AddAntenna(nullptr, 20, 1, 1);
    from->SetVestID(QStringLiteral("7"));
    from->SetAthleteName(QStringLiteral("Ann"));
    TyufAntennaData* to = list.AddAntenna(nullptr, 21, 0, 2);
    to->SetVestID(QStringLiteral("8"));
    to->SetAthleteName(QStringLiteral("spare"));

    // The antenna of vest 7 goes off, that of vest 8 goes on, and "Ann" replaces the name "spare"
    // there.
    server->ChangeAthletesVest(QStringLiteral("7"), QStringLiteral("8"));
    EXPECT_EQ(from->Enabled(), 0);
    EXPECT_EQ(to->Enabled(), 1);
    EXPECT_EQ(to->AthleteName(), QStringLiteral("Ann"));

    // A vest that no antenna has: the old one is switched off all the same.
    TyufAntennaData* third = list.AddAntenna(nullptr, 22, 1, 3);
    third->SetVestID(QStringLiteral("9"));
    server->ChangeAthletesVest(QStringLiteral("9"), QStringLiteral("99"));
    EXPECT_EQ(third->Enabled(), 0);
    // The recorder is told of both changes, including the one to a vest without an antenna.
    EXPECT_EQ(recorder->calls.filter(QStringLiteral("ChangeAthletesVest")),
              (QStringList{"ChangeAthletesVest 7 8", "ChangeAthletesVest 9 99"}));
    // Waits for the second datagram, because the last one received is decoded below.
    ASSERT_TRUE(live.waitFor(msg_ChangeAthletesVest, 2));
    QString oldVest, newVest;
    P::decodeChangeAthletesVest(live.of(msg_ChangeAthletesVest).back(), oldVest, newVest);
    EXPECT_EQ(oldVest + "->" + newVest, QStringLiteral("9->99"));
}

TEST_F(LiveServerTest, SettingsOfTheNextRecordingReachTheRecorder)
{
    TyufFieldSettings north, south;
    TyufDBBatteryStatusThread& battery = server->BatteryStatusWriter();
    battery.SetStoreData(true);
    // Setting no field leaves the storing of battery readings as it was.
    server->SetField(nullptr);
    EXPECT_TRUE(battery.StoreData());
    server->SetField(&north); // a pitch switches the storing of battery readings off
    EXPECT_FALSE(battery.StoreData());
    EXPECT_EQ(recorder->field, &north);
    EXPECT_EQ(server->Field(), &north);

    server->AddRoamingField(&north);
    server->AddRoamingField(&south);
    server->AddRoamingField(&north);
    // The server lists a field once even if it is added twice, in the order of first adding.
    EXPECT_EQ(server->RoamingFields(), (std::vector<TyufFieldSettings*>{&north, &south}));
    // The recorder is passed each of the three calls, the repeated one included.
    EXPECT_EQ(recorder->roamingFields.size(), 3u);
    // Clearing has to reach the recorder as well, or its next recording would still have the old
    // fields.
    server->ClearRoamingFields();
    EXPECT_TRUE(server->RoamingFields().empty());
    EXPECT_TRUE(recorder->roamingFields.empty());

    server->SetStoreLiveData(true);
    EXPECT_TRUE(server->StoreLiveData());
    EXPECT_TRUE(recorder->storeLiveData);
}
