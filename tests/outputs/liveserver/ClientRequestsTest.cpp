// Requests of desktop clients on loopback sockets: those handled inside the socket event, those
// queued for the main thread (and what happens when their client has gone), relays of events,
// games and transponders between clients, and the logging of remote-control requests.
#include "LiveServerSupport.h"

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// Puts several datagrams into one buffer, so that they go out in a single send and the server has
// to separate them itself.
ByteBuffer join(std::initializer_list<ByteBuffer> parts)
{
    ByteBuffer all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

ByteBuffer gameDatagram(std::int32_t id)
{
    FakeProtocolGame g;
    g.id = id;
    g.name = QStringLiteral("Game %1").arg(id);
    return P::encodeGameInfoToClients(&g);
}

// Reads the id back from a relayed game. An empty game yields 0, which the queue test uses to
// recognise it.
std::int32_t gameId(const ByteBuffer& d)
{
    FakeProtocolGame g;
    P::decodeGameInfoToClients(d, &g);
    return g.id;
}

// Builds the datagram from a transponder that belongs to no dataset; antenna and name are the
// parts the tests look at.
ByteBuffer transponderDatagram(std::uint16_t antenna, const QString& name)
{
    TyufTransponderData t(nullptr, false);
    t.SetAntenna1ID(antenna);
    t.SetAthleteName(name);
    return P::encodeTransponderToClients(&t);
}

std::uint16_t transponderAntenna(const ByteBuffer& d)
{
    TyufTransponderData t(nullptr, false);
    P::decodeTransponderToClients(d, &t);
    return t.Antenna1ID();
}

} // namespace

TEST_F(LiveServerTest, AuthenticatedUserGetsExactlyOneCurrentStatus)
{
    Peer& a = connect();
    a.send(P::encodeAuthenticatedUser(QStringLiteral("ann")));
    ASSERT_TRUE(a.waitFor(msg_CurrentStatus));
    // The round trip gives a second status time to arrive, so the count of one below means exactly
    // one and not merely one so far.
    ASSERT_TRUE(a.sync());
    const auto status = a.of(msg_CurrentStatus);
    ASSERT_EQ(status.size(), 1u);
    std::int32_t pitch = 0, prep = 0, remaining = 0;
    TyufMeasurementStatus state = imsNone;
    QString error;
    P::decodeCurrentStatus(status[0], pitch, prep, state, remaining, error);
    EXPECT_EQ(pitch, 3);
    EXPECT_EQ(prep, 17);
    EXPECT_EQ(state, imsActivated);
    EXPECT_EQ(remaining, 60000);
    EXPECT_EQ(error, QStringLiteral("no hub"));
    EXPECT_EQ(client(0).UserName(), QStringLiteral("ann"));
    EXPECT_EQ(client(0).ProtocolVersion(), 21);
    EXPECT_TRUE(client(0).CanAccessAntenna(16383));

    // A client that leaves before the queued request runs: the request is dropped quietly.
    Peer& b = connect();
    ByteBuffer d = P::encodeAuthenticatedUser(QStringLiteral("bob"));
    // Handed to the server directly instead of through the socket, so the request is queued but
    // cannot run before the abort on the next line.
    server->processClientDatagram(client(1), d);
    client(1).getSocket()->abort(); // its object is freed at once
    ASSERT_EQ(server->ClientCount(), 1);
    // The exchange with the remaining client lets the main thread work through its queue,
    // including the request whose client has gone.
    ASSERT_TRUE(a.sync());
    EXPECT_TRUE(b.of(msg_CurrentStatus).empty());
    EXPECT_EQ(a.of(msg_CurrentStatus).size(), 1u);
}

TEST_F(LiveServerTest, ReconnectedResumesFromAStoredTimeStamp)
{
    // Fed before the client connects, so what it receives of these comes from storage and not from
    // the live stream. The time stamp is ten times the second argument: 100 gives 1000.
    for (int i = 0; i < 10; ++i)
        feed(static_cast<std::uint16_t>(1 + i % 2), 100 + i); // time stamps 1000 .. 1090
    Peer& a = connect();
    a.send(P::encodeAuthenticatedUser(QStringLiteral("ann")));
    a.send(P::encodeReconnected(1050));
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() == 5; }));
    // The stamp asked for is itself included: 1050 to 1090 makes five samples, in order.
    EXPECT_EQ(timestamps(a.samples()), (std::vector<std::uint32_t>{1050, 1060, 1070, 1080, 1090}));
    // A live sample after the catch-up must follow on directly, with no gap and no repeat; 110
    // gives 1100.
    feed(2, 110);
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() == 6; }));
    EXPECT_EQ(a.samples().back().Timestamp, 1100u);

    a.send(P::encodeGetLastSendJEPTimestamp());
    ASSERT_TRUE(a.waitFor(msg_LastSendJEPTimestamp));
    std::uint32_t last = 0;
    P::decodeLastSendJEPTimestamp(a.of(msg_LastSendJEPTimestamp).back(), last);
    EXPECT_EQ(last, 1100u);
}

TEST_F(LiveServerTest, MainClientRules)
{
    for (bool everyoneMain : {false, true}) {
        SCOPED_TRACE(everyoneMain);
        ServerConfig()->SetAllClientsCanBeMain(everyoneMain);
        // The clients of the previous pass must be gone from the server before the next one
        // starts, or one of them could still hold the main role.
        peers.clear();
        ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 0; }));
        Peer& a = connect();
        Peer& b = connect();
        auto ask = [&](Peer& p) {
            // Counts the earlier replies first, so that an old answer is not taken for the reply
            // to this request.
            const std::size_t before = p.of(msg_MainClient_Reply).size();
            p.send(P::encodeMainClientRequest());
            EXPECT_TRUE(p.waitFor(msg_MainClient_Reply, before + 1));
            bool granted = false;
            P::decodeMainClientReply(p.of(msg_MainClient_Reply).back(), granted);
            return granted;
        };
        EXPECT_TRUE(ask(a));
        // The second client is refused while another holds the role, unless the setting lets
        // everyone be main.
        EXPECT_EQ(ask(b), everyoneMain);
        EXPECT_TRUE(ask(a)) << "a holder asking again keeps it";
        a.socket().disconnectFromHost();
        // The role becomes free when the server has dropped its holder, so the test waits for that
        // before the other client asks again.
        ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 1; }));
        EXPECT_TRUE(ask(b));
    }
    // The refusal comes from the first pass, where the setting was off.
    EXPECT_GE(callbacks.logged(QStringLiteral("TyufJEPServer.handleMainClientRequest: Send Reply 127.0.0.1 : False")), 1);
    EXPECT_GE(callbacks.logged(QStringLiteral("msg_MainClient_Request from 127.0.0.1")), 1);
}

TEST_F(LiveServerTest, EventsInOneReadAreRecordedAndRelayedOnceEachInOrder)
{
    recorder->recording = true;
    Peer& a = connect();
    Peer& b = connect();
    RyufEventFromWeb e1{};
    e1.EventText = QStringLiteral("first");
    e1.EventJEPTime = 11;
    RyufEventFromWeb e2{};
    e2.EventText = QStringLiteral("second");
    e2.EventJEPTime = 22;
    // Both events travel in one send, which tests that the second is not lost behind the first.
    a.send(join({P::encodeEventFromWeb(e1), P::encodeEventFromWeb(e2)}));
    // The sender is in the list too: unlike games and transponders, an event also goes back to the
    // client it came from.
    for (Peer* p : {&a, &b}) {
        ASSERT_TRUE(p->waitFor(msg_EventToClients, 2));
        // Waiting stops at two events; the round trip would bring in a duplicate before the exact
        // count is checked.
        ASSERT_TRUE(p->sync());
        const auto relayed = p->of(msg_EventToClients);
        ASSERT_EQ(relayed.size(), 2u);
        RyufEventFromWeb r1, r2;
        P::decodeEventToClient(relayed[0], r1);
        P::decodeEventToClient(relayed[1], r2);
        EXPECT_EQ(r1.EventText, QStringLiteral("first"));
        EXPECT_EQ(r2.EventText, QStringLiteral("second"));
    }
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0].EventJEPTime, 11u);
    EXPECT_EQ(recorder->events[1].EventJEPTime, 22u);
}

TEST_F(LiveServerTest, UnknownAndServerOnlyCodesAreIgnored)
{
    Peer& a = connect();
    // Built by hand, since the code 13 has no encoder used here. It has a payload so that the
    // server must step over the whole datagram to find the next one in the same buffer.
    BinaryWriter w = P::InitDatagram();
    w.i32(5);
    P::formatDatagram(w, static_cast<TyufClientServerProtocol>(13));
    a.send(join({w.take(), P::encodeProtocolVersion(), P::encodeCameraGetPositions(), P::encodeCameraManuel(1)}));
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(a.datagrams.size(), 2u) << "the protocol version and the answer to the sync";
    // None of the four reached the main window, and the sender was not disconnected for them.
    EXPECT_TRUE(callbacks.calls.isEmpty());
    EXPECT_EQ(server->ClientCount(), 1);
    EXPECT_EQ(P::Version(), 21);
}

TEST_F(LiveServerTest, RemoteControlRequestsReachTheMainWindowAndAreLoggedWithThePeer)
{
    Peer& a = connect();
    TyufCamSetting cam;
    cam.CameraID = 2;
    cam.Username = QStringLiteral("operator");
    cam.Password = QStringLiteral("s3cret-pw");
    callbacks.cameras = {cam};
    a.send(P::encodeAuthenticatedUser(QStringLiteral("ann"))); // the camera layout follows its version
    ASSERT_TRUE(a.waitFor(msg_CurrentStatus));
    // The request for the camera count comes last on purpose. The requests are handled in order,
    // so its answer, a camera setup, tells that the ones before it are done.
    a.send(join({P::encodeActivateMeasurement(0, 0), P::encodeCameraFollow(1, {7, 8}), P::encodeCameraZoom(1, 200),
                 P::encodeCameraGotoPosition(2, QStringLiteral("goal")), P::encodeCameraPTZSpeed(3, -5, 6, 7),
                 P::encodeCameraGetCount()}));
    ASSERT_TRUE(a.waitFor(msg_CameraSetup));
    EXPECT_EQ(callbacks.calls,
              (QStringList{"ActivateMeasurement 0 0", "FollowAntennaIDs 1 7,8", "CameraChangeZoom 1 200",
                           "CameraGotoPreset 2 goal", "CameraPTZSpeed 3 -5 6 7", "GetCameraConfig"}));
    EXPECT_EQ(recorder->preparationId, 0);
    EXPECT_TRUE(client(0).ActivatingMeasurement());
    // Each request must leave exactly one log line naming its peer.
    for (const char* request : {"msg_ActivateMeasurement", "msg_CameraFollow", "msg_CameraZoom", "msg_CameraGotoPos",
                                "msg_CameraPTZSpeed"})
        EXPECT_EQ(callbacks.logged(QStringLiteral("%1 from 127.0.0.1").arg(QLatin1String(request))), 1) << request;

    // The camera setup carries the log-in (the clients need it), the log never does.
    TyufArrayOfCamSetting got;
    P::decodeCameraSettings(a.of(msg_CameraSetup).front(), got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Password, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(callbacks.logged(QStringLiteral("s3cret-pw")), 0);
}

TEST_F(LiveServerTest, RecordingRequestsRunOnTheMainThread)
{
    feed(1, 10);
    feed(1, 11);
    Peer& a = connect();
    a.send(P::encodeStartRecording(90, true));
    ASSERT_TRUE(a.waitFor(msg_VideoRecording));
    EXPECT_TRUE(recorder->recording);
    // Two samples were fed before the start, so the recording begins at index 2, the next one to
    // come.
    EXPECT_EQ(recorder->startIndex, 2);
    EXPECT_EQ(recorder->maxMinutes, 90);
    EXPECT_TRUE(server->BallTrackingVideoRecording());
    EXPECT_EQ(callbacks.count(QStringLiteral("ServerRecordingStarted 1")), 1);
    EXPECT_EQ(callbacks.logged(QStringLiteral("msg_StartRecording from 127.0.0.1: 90 min")), 1);

    // A second start changes nothing of the running recording.
    a.send(P::encodeStartRecording(5, false));
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(recorder->maxMinutes, 90);
    EXPECT_EQ(recorder->calls.filter(QStringLiteral("StartRecording")).size(), 1);

    a.send(P::encodeStopRecording());
    ASSERT_TRUE(a.waitFor(msg_MeasurementStateChanged));
    EXPECT_FALSE(recorder->recording);
    EXPECT_EQ(recorder->calls, (QStringList{"StartRecording", "StopRecording", "MoveVideoFiles"}));
    // One for the start and one for the stop; the ignored second start sent none.
    EXPECT_EQ(a.of(msg_VideoRecording).size(), 2u);

    // Stopping while idle only reports the state.
    a.clear();
    a.send(P::encodeStopRecording());
    ASSERT_TRUE(a.waitFor(msg_MeasurementStateChanged));
    ASSERT_TRUE(a.sync());
    // The state and the answer to the sync, so no further video message was sent and no files were
    // moved again.
    EXPECT_EQ(a.datagrams.size(), 2u);
    TyufMeasurementStatus state = imsNone;
    // Starts at -1 so that the 0 expected below can only come from the reply.
    std::int32_t remaining = -1;
    P::decodeMeasurementStateChanged(a.of(msg_MeasurementStateChanged).front(), state, remaining);
    EXPECT_EQ(state, imsActivated);
    EXPECT_EQ(remaining, 0);
}

TEST_F(LiveServerTest, TranspondersAreRelayedToEveryoneButTheirOwnSender)
{
    recorder->recording = true;
    // Antenna 101 is in the live list and 202 is not, which separates relaying, done for both,
    // from renaming, done for the known one.
    server->AntennaList().AddAntenna(nullptr, 101, 1, 0);
    Peer& a = connect();
    Peer& b = connect();
    Peer& c = connect();
    // Both wait for the main thread at once.
    ByteBuffer fromA = transponderDatagram(101, QStringLiteral("Ann"));
    ByteBuffer fromB = transponderDatagram(202, QStringLiteral("Bob"));
    // Both calls are made before the main thread gets to run, so two transponders wait together,
    // each of which must keep its own sender.
    server->processClientDatagram(client(0), fromA);
    server->processClientDatagram(client(1), fromB);
    ASSERT_TRUE(c.waitFor(msg_TransponderToClients, 2));
    for (Peer* p : {&a, &b, &c})
        ASSERT_TRUE(p->sync());
    auto antennasOf = [](Peer& p) {
        std::vector<std::uint16_t> out;
        for (const auto& d : p.of(msg_TransponderToClients))
            out.push_back(transponderAntenna(d));
        return out;
    };
    // The sender is left out by connection: the first client gets 202 but not its own 101, the
    // second the reverse, and the third gets both in the order of arrival.
    EXPECT_EQ(antennasOf(a), std::vector<std::uint16_t>{202});
    EXPECT_EQ(antennasOf(b), std::vector<std::uint16_t>{101});
    EXPECT_EQ(antennasOf(c), (std::vector<std::uint16_t>{101, 202}));
    // Both are recorded, including the one whose antenna is not in the live list.
    EXPECT_EQ(recorder->transponders, (std::vector<std::uint16_t>{101, 202}));
    // Only the antenna the live list knows takes the name.
    EXPECT_EQ(callbacks.calls, QStringList{"TransponderNameChanged 101 Ann"});
    EXPECT_EQ(server->AntennaList().ItemByAntennaID(101)->AthleteName(), QStringLiteral("Ann"));
}

TEST_F(LiveServerTest, GamesWaitInABoundedQueueAndAreRelayedToEveryoneButTheirSender)
{
    recorder->recording = true;
    Peer& a = connect();
    Peer& b = connect();
    ByteBuffer g1 = gameDatagram(1);
    ByteBuffer g2 = gameDatagram(2);
    ByteBuffer empty = P::encodeGameInfoToClients(nullptr);
    server->processClientDatagram(client(0), g1);
    server->processClientDatagram(client(1), g2); // arrives while the first waits
    // An empty game takes its place in the queue like any other, so it is relayed and recorded
    // with id 0, after games 1 and 2.
    server->processClientDatagram(client(1), empty);
    ASSERT_TRUE(a.waitFor(msg_GameInfoToClients, 2));
    ASSERT_TRUE(b.waitFor(msg_GameInfoToClients, 1));
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
    ASSERT_EQ(a.of(msg_GameInfoToClients).size(), 2u);
    ASSERT_EQ(b.of(msg_GameInfoToClients).size(), 1u);
    EXPECT_EQ(gameId(a.of(msg_GameInfoToClients)[0]), 2);
    EXPECT_EQ(gameId(a.of(msg_GameInfoToClients)[1]), 0) << "an empty game is relayed as a game";
    EXPECT_EQ(gameId(b.of(msg_GameInfoToClients)[0]), 1);
    EXPECT_EQ(recorder->games, (std::vector<std::int32_t>{1, 2, 0}));

    // Beyond the queue's bound a game is dropped with a log line.
    for (std::size_t i = 0; i < TyufJEPServer::cMaxPendingRelays + 1; ++i) {
        ByteBuffer g = gameDatagram(static_cast<std::int32_t>(100 + i));
        server->processClientDatagram(client(0), g);
    }
    EXPECT_EQ(callbacks.logged(QStringLiteral("games wait already")), 1);
    // Game 1 from before plus a full queue: the games already waiting are still relayed after the
    // overflow.
    ASSERT_TRUE(b.waitFor(msg_GameInfoToClients, 1 + TyufJEPServer::cMaxPendingRelays));
}

TEST_F(LiveServerTest, AGameOrTransponderThatCannotBeReadIsLoggedAndNotRelayed)
{
    Peer& a = connect();
    Peer& b = connect();
    // Taken by value because each datagram is shortened below.
    for (ByteBuffer d : {gameDatagram(4), transponderDatagram(5, QStringLiteral("Eve"))}) {
        d.resize(d.size() - 3); // the record ends early
        // The length sits in bytes 4 and 5, low byte first: a size of 300 is stored as 44 and 1.
        // It is corrected so that the datagram is accepted as complete and the failure comes from
        // reading the record inside it.
        d[4] = static_cast<std::uint8_t>(d.size()); // header length matches the datagram
        d[5] = static_cast<std::uint8_t>(d.size() >> 8);
        a.send(d);
    }
    // Sent after both damaged ones on the same connection, so its arrival at the other client
    // means they have been dealt with and did not upset the reading of what follows.
    a.send(gameDatagram(6)); // the next one is read
    ASSERT_TRUE(b.waitFor(msg_GameInfoToClients));
    ASSERT_TRUE(b.sync());
    EXPECT_EQ(b.of(msg_GameInfoToClients).size(), 1u);
    EXPECT_EQ(gameId(b.of(msg_GameInfoToClients)[0]), 6);
    EXPECT_TRUE(b.of(msg_TransponderToClients).empty());
    EXPECT_EQ(callbacks.logged(QStringLiteral("game from 127.0.0.1 could not be read")), 1);
    EXPECT_EQ(callbacks.logged(QStringLiteral("transponder from 127.0.0.1 could not be read")), 1);
}
