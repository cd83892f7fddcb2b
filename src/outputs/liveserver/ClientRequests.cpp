// The requests of desktop clients: what is handled at once inside the socket event, and what
// waits for a queued call on the main thread.

#include "outputs/liveserver/JEPServer.h"

#include "model/transponder/TransponderData.h"
#include "outputs/protocol/ProtocolGame.h"
#include "shared/config/ServerConfig.h"

#include <exception>

namespace yuf {

namespace {

using P = TyufProtocol;

QString exceptionText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Runs inside the socket event. What is decoded here is stored on the connection or in a queue
// before post() is called, because the queued half no longer has the datagram. Requests that need
// the client again pass its port id instead of a pointer: the connection can be gone by the time
// the call runs, and UMClientMessageReceived looks it up afresh.
void TyufJEPServer::processClientDatagram(TjepPort& sender, ByteBuffer& datagram)
{
    auto* client = qobject_cast<TyufClientConnection*>(&sender);
    if (!client)
        return;
    const QString peer = client->PeerAddr();
    switch (P::DatagramType(datagram)) {
    case msg_ActivateMeasurement: {
        std::int32_t pitchId = 0;
        std::int32_t preparationId = 0;
        P::decodeActivateMeasurement(datagram, pitchId, preparationId);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_ActivateMeasurement from %1: pitch %2, "
                                  "preparation %3")
                       .arg(peer)
                       .arg(pitchId)
                       .arg(preparationId));
        // The flag is set before the callback is called, so code reached from ActivateMeasurement
        // already sees this client as the one activating.
        client->SetActivatingMeasurement(true);
        if (FCallbacks)
            FCallbacks->ActivateMeasurement(pitchId, preparationId);
        if (FRecorder)
            FRecorder->SetPreparationID(preparationId);
        break;
    }
    case msg_Logout:
        P::decodeLogout(datagram);
        handleLogout(*client);
        break;
    case msg_AuthenticatedUser: {
        QString userName;
        std::int32_t version = 0;
        P::decodeAuthenticatedUser(datagram, userName, version);
        // Version, name and flag are on the connection before the post. handleGetCameraCount later
        // encodes its reply for the version stored here, and VisibleToChanged compares the name
        // stored here.
        client->SetProtocolVersion(version);
        client->SetUserName(userName);
        client->SetIdentified(true);
        post(msg_AuthenticatedUser, client->PortId());
        break;
    }
    case msg_Reconnected: {
        std::uint32_t timestamp = 0;
        P::decodeReconnected(datagram, timestamp);
        // post() carries one number, and that is the port id, so the timestamp travels on the
        // connection. The queued half reads it back to find the place in the ring from which to
        // resume.
        client->SetLastJEPTimestamp(timestamp);
        post(msg_Reconnected, client->PortId());
        break;
    }
    case msg_GetLastSendJEPTimestamp:
        handleGetLastSendJEPTimestamp(*client);
        break;
    case msg_LiveData: {
        std::int32_t state = 0;
        P::decodeLiveData(datagram, state);
        // Handled at once, not queued: with state 1 the stream starts at the write position of
        // this moment, so the client's first sample is the next one to be stored.
        handleLiveData(*client, state);
        break;
    }
    case msg_StartRecording: {
        std::int32_t minutes = 0;
        bool ballTrackingVideo = false;
        P::decodeStartRecording(datagram, minutes, ballTrackingVideo);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_StartRecording from %1: %2 min, "
                                  "ball-tracking video %3")
                       .arg(peer)
                       .arg(minutes)
                       .arg(ballTrackingVideo ? 1 : 0));
        // Here the value is the number of minutes, not a port id. UMClientMessageReceived must
        // read the value by the code it comes with.
        post(msg_StartRecording, minutes, ballTrackingVideo);
        break;
    }
    case msg_StopRecording:
        P::decodeStopRecording(datagram);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_StopRecording from %1").arg(peer));
        post(msg_StopRecording, 0);
        break;
    case msg_CameraGetCount:
        P::decodeCameraGetCount(datagram);
        post(msg_CameraGetCount, client->PortId());
        break;
    case msg_CameraFollow: {
        std::uint8_t camera = 0;
        TyufArrayOfWord antennas;
        P::decodeCameraFollow(datagram, camera, antennas);
        QStringList ids;
        for (std::uint16_t id : antennas)
            ids << QString::number(id);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_CameraFollow from %1: camera %2 follows %3")
                       .arg(peer)
                       .arg(camera)
                       .arg(ids.join(QLatin1Char(';'))));
        if (FCallbacks)
            FCallbacks->FollowAntennaIDs(camera, antennas);
        break;
    }
    case msg_CameraZoom: {
        std::uint8_t camera = 0;
        std::uint8_t zoom = 0;
        P::decodeCameraZoom(datagram, camera, zoom);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_CameraZoom from %1: camera %2, zoom %3")
                       .arg(peer)
                       .arg(camera)
                       .arg(zoom));
        if (FCallbacks)
            FCallbacks->CameraChangeZoom(camera, zoom);
        break;
    }
    case msg_CameraGetPositions:
        P::decodeCameraGetPositions(datagram);
        break;
    case msg_CameraGotoPos: {
        std::uint8_t camera = 0;
        QString preset;
        P::decodeCameraGotoPosition(datagram, camera, preset);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_CameraGotoPos from %1: camera %2, "
                                  "preset \"%3\"")
                       .arg(peer)
                       .arg(camera)
                       .arg(preset));
        if (FCallbacks)
            FCallbacks->CameraGotoPreset(camera, preset);
        break;
    }
    case msg_CameraPTZSpeed: {
        std::uint8_t camera = 0;
        std::int32_t pan = 0;
        std::int32_t tilt = 0;
        std::int32_t zoom = 0;
        P::decodeCameraPTZSpeed(datagram, camera, pan, tilt, zoom);
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_CameraPTZSpeed from %1: camera %2, "
                                  "pan %3, tilt %4, zoom %5")
                       .arg(peer)
                       .arg(camera)
                       .arg(pan)
                       .arg(tilt)
                       .arg(zoom));
        if (FCallbacks)
            FCallbacks->CameraPTZSpeed(camera, pan, tilt, zoom);
        break;
    }
    case msg_EventFromWeb: {
        RyufEventFromWeb event{};
        P::decodeEventFromWeb(datagram, event);
        // An event does not fit into the arguments of post(), so it waits in a queue. One push
        // goes with one post and each queued call takes one entry from the front, which keeps the
        // events in the order of their arrival.
        FEventFromWeb.push_back(std::move(event));
        post(msg_EventFromWeb, 0);
        break;
    }
    case msg_MainClient_Request:
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: msg_MainClient_Request from %1").arg(peer));
        post(msg_MainClient_Request, client->PortId());
        break;
    case msg_GameInfoToClients:
        receiveGame(*client, datagram);
        break;
    case msg_TransponderToClients:
        receiveTransponder(*client, datagram);
        break;
    // An unknown type is passed over without a log line or a reply, and the connection stays open.
    default:
        break;
    }
}

namespace {

// Reads a game or transponder of a client into a new object: none when `waiting` objects of its
// kind already wait for the main thread or when the datagram cannot be read (both logged).
template <class Ptr, class Make, class Decode>
Ptr readFromClient(TyufJEPServer& server, const TyufClientConnection& client, std::size_t waiting,
                   const QString& what, Make make, Decode decode)
{
    // Tested before make(), so a dropped object costs neither an allocation nor a decode. The
    // object that arrives last is the one dropped; those already waiting keep their places, and
    // the queue never grows beyond cMaxPendingRelays.
    if (waiting >= TyufJEPServer::cMaxPendingRelays) {
        server.LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: %1 from %2 dropped: %3 %1s wait already")
                              .arg(what, client.PeerAddr())
                              .arg(waiting));
        return nullptr;
    }
    try {
        Ptr object = make();
        // A factory may yield null. That null is returned undecoded, and the caller treats it like
        // a failed read.
        if (object)
            decode(*object);
        return object;
    } catch (const std::exception& e) {
        // The half-filled object is destroyed as the exception leaves the try block, so a broken
        // datagram never reaches the queue or the other clients.
        server.LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: %1 from %2 could not be read: %3")
                              .arg(what, client.PeerAddr(), exceptionText(e)));
        return nullptr;
    }
}

} // namespace

// A game is known here only by its interface, so the object comes from FGameFactory, and without a
// factory games cannot be taken at all. A game that was read is queued together with the port id
// of its sender, which handleGameFromClient needs to leave that client out of the relay.
void TyufJEPServer::receiveGame(TyufClientConnection& client, const ByteBuffer& datagram)
{
    if (!FGameFactory) {
        LogMessage(QStringLiteral("TyufJEPServer.processClientDatagram: game from %1 ignored: no game reader")
                       .arg(client.PeerAddr()));
        return;
    }
    auto game = readFromClient<std::shared_ptr<IyufProtocolGame>>(
        *this, client, FGamesFromClients.size(), QStringLiteral("game"), FGameFactory,
        [&](IyufProtocolGame& g) { P::decodeGameInfoToClients(datagram, &g); });
    if (!game)
        return;
    // The push and the post belong together. A push alone would leave the game waiting until a
    // later post, which would then handle this game in place of its own.
    FGamesFromClients.push_back(PendingGame{client.PortId(), std::move(game)});
    post(msg_GameInfoToClients, client.PortId());
}

// Works like receiveGame, but the class is concrete, so the object is made here and no factory is
// needed. The count passed on is that of the transponder queue alone: waiting games do not use up
// places for transponders.
void TyufJEPServer::receiveTransponder(TyufClientConnection& client, const ByteBuffer& datagram)
{
    auto transponder = readFromClient<std::unique_ptr<TyufTransponderData>>(
        *this, client, FReceivedTransponders.size(), QStringLiteral("transponder"),
        [] { return std::make_unique<TyufTransponderData>(nullptr, false); },
        [&](TyufTransponderData& t) { P::decodeTransponderToClients(datagram, &t); });
    if (!transponder)
        return;
    FReceivedTransponders.push_back(PendingTransponder{client.PortId(), std::move(transponder)});
    post(msg_TransponderToClients, client.PortId());
}

void TyufJEPServer::post(std::uint32_t code, std::int32_t value, bool ballTrackingVideo)
{
    // The server is the context: a call queued for a server that is gone is dropped.
    QMetaObject::invokeMethod(
        this, [this, code, value, ballTrackingVideo] { UMClientMessageReceived(code, value, ballTrackingVideo); },
        Qt::QueuedConnection);
}

// The second half of a request, run from the event loop. What value means depends on the code: a
// port id, the minutes of a recording, or nothing. Exceptions end here with a log line, since Qt
// does not support letting them pass through its event loop.
void TyufJEPServer::UMClientMessageReceived(std::uint32_t code, std::int32_t value, bool ballTrackingVideo)
{
    try {
        // Only the low byte selects the request, so 0x0105 is handled like 0x05.
        switch (code & 0xFFu) {
        case msg_AuthenticatedUser:
            // The client may have disconnected since the post. The lookup then yields null and the
            // request lapses without a reply.
            if (TyufClientConnection* client = clientByPortId(value))
                handleUsernameReceived(*client);
            break;
        case msg_Reconnected:
            if (TyufClientConnection* client = clientByPortId(value)) {
                // The order matters. The index is set first, then handleLiveData gets state 2,
                // which keeps it; state 1 would move the stream to the write position and lose the
                // samples missed during the break.
                client->SetLastSampleSent(GetSampleIndexByJEPTimestamp(client->LastJEPTimestamp()));
                FWritesSinceTick = cLastRingIndex; // its stream stands back: watch every write till the tick
                handleLiveData(*client, 2);
            }
            break;
        case msg_StartRecording:
            LogMessage(QStringLiteral("UMClientMessageReceived: msg_StartRecording"));
            handleStartRecording(value, ballTrackingVideo);
            break;
        case msg_StopRecording:
            LogMessage(QStringLiteral("UMClientMessageReceived: msg_StopRecording"));
            handleStopRecording();
            break;
        case msg_CameraGetCount:
            if (TyufClientConnection* client = clientByPortId(value))
                handleGetCameraCount(*client);
            break;
        case msg_EventFromWeb:
            // An empty queue is passed over, since front() on an empty container is undefined.
            if (!FEventFromWeb.empty()) {
                const RyufEventFromWeb event = std::move(FEventFromWeb.front());
                // Taken off the queue before it is handled. If the handler throws, the entry is
                // gone already and the next post meets the next event, not the failed one again.
                FEventFromWeb.pop_front();
                handleEventFromWeb(event);
            }
            break;
        case msg_MainClient_Request:
            if (TyufClientConnection* client = clientByPortId(value))
                handleMainClientRequest(*client);
            break;
        case msg_GameInfoToClients:
            if (!FGamesFromClients.empty()) {
                // The local object owns the game, so the reference handed to the handler stays
                // valid until the block ends. The pointer can be dereferenced untested because
                // receiveGame queues no null.
                PendingGame pending = std::move(FGamesFromClients.front());
                FGamesFromClients.pop_front();
                handleGameFromClient(pending.sender, *pending.game);
            }
            break;
        case msg_TransponderToClients:
            if (!FReceivedTransponders.empty()) {
                PendingTransponder pending = std::move(FReceivedTransponders.front());
                FReceivedTransponders.pop_front();
                handleTPFromClient(pending.sender, *pending.transponder);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufJEPServer.UMClientMessageReceived: request %1 failed: %2")
                       .arg(code & 0xFFu)
                       .arg(exceptionText(e)));
    }
}

// The reply to a log-in: a snapshot of field, recording and measurement state, all read from the
// callbacks. Without callbacks there is nothing to report, and the client gets no status.
void TyufJEPServer::handleUsernameReceived(TyufClientConnection& client)
{
    if (!FCallbacks)
        return;
    InitiateAccessAntenna(client);
    sendTo(client, P::encodeCurrenctStatus(FCallbacks->GetFieldID(), FCallbacks->GetPrepareRecording(),
                                           FCallbacks->GetMeasurementState(),
                                           FCallbacks->GetRemainingRecordingTimeInMS(), FCallbacks->GetLastJEPError()));
}

void TyufJEPServer::handleGetLastSendJEPTimestamp(TyufClientConnection& client)
{
    // The value is the timestamp of the last sample that sendClientStream put into this client's
    // stream, or the one the client itself gave with msg_Reconnected if nothing was sent since.
    sendTo(client, P::encodeLastSendJEPTimestamp(client.LastJEPTimestamp()));
}

void TyufJEPServer::handleGetCameraCount(TyufClientConnection& client)
{
    // The settings carry camera log-ins that the protocol needs; they are never logged.
    TyufArrayOfCamSetting cameras;
    // Without callbacks the list stays empty and is sent all the same, so the client gets an
    // answer to its question.
    if (FCallbacks)
        FCallbacks->GetCameraConfig(cameras);
    sendTo(client, P::encodeCameraSettings(cameras, client.ProtocolVersion()));
}

// Grants the role unless another connected client holds it. With A as main client, a request of B
// stops at A and is refused, while A asking again skips itself and is granted. If the
// configuration lets all clients be main, the search is left out; a missing configuration counts
// as the strict case.
void TyufJEPServer::handleMainClientRequest(TyufClientConnection& client)
{
    LogMessage(QStringLiteral("TyufJEPServer.handleMainClientRequest: Begin"));
    bool granted = true;
    if (!(ServerConfig() && ServerConfig()->AllClientsCanBeMain())) {
        for (std::int32_t i = 0; i < ClientCount() && granted; ++i) {
            const TyufClientConnection* other = clientAt(i);
            if (other && other != &client && other->MainClient())
                granted = false;
        }
    }
    LogMessage(QStringLiteral("TyufJEPServer.handleMainClientRequest: Send Reply %1 : %2")
                   .arg(client.PeerAddr(), granted ? QStringLiteral("True") : QStringLiteral("False")));
    // Set on refusal too, so the flag on the connection agrees with the reply sent next.
    client.SetMainClient(granted);
    sendTo(client, P::encodeMainClientReply(granted));
    LogMessage(QStringLiteral("TyufJEPServer.handleMainClientRequest: End"));
}

// The recorder comes first and gets the game by reference, so whatever it changes in it is in the
// relayed copy as well. FRecorder is used without a test of its own and relies on Recording()
// being false when there is no recorder.
void TyufJEPServer::handleGameFromClient(std::int32_t sender, IyufProtocolGame& game)
{
    if (Recording())
        FRecorder->ProcessGameFromClient(game);
    // Encoded once for all receivers. Clients without live data get it too; the sender is left out
    // because it has the game already.
    sendToClients(P::encodeGameInfoToClients(&game), false, sender);
}

void TyufJEPServer::handleTPFromClient(std::int32_t sender, TyufTransponderData& transponder)
{
    if (Recording())
        FRecorder->ProcessTPFromClient(transponder);
    // The name is taken over, and the callbacks are told, only when the antenna is in the list.
    // The relay below does not depend on that: other clients also get transponders of antennas
    // unknown here.
    if (TyufAntennaData* antenna = FAntennaList->ItemByAntennaID(transponder.Antenna1ID())) {
        antenna->SetAthleteName(transponder.GetAthleteName());
        if (FCallbacks)
            FCallbacks->TransponderNameChanged(transponder.Antenna1ID(), transponder.GetAthleteName());
    }
    sendToClients(P::encodeTransponderToClients(&transponder), false, sender);
}

} // namespace yuf
