/*
 * Builds the fixed messages by handing constant values to the TyufProtocol encoders, and turns a
 * datagram back into bytes by running the matching decoder and then the same encoder. The game
 * message is the only one that needs a file: its record is read from the fixture folder, decoded
 * into a TyufGame and passed to the encoder through an adapter. No clock, random value or state
 * kept between calls goes into the values here, so they are the same on each run. The two halves
 * meet in the message type: a message added to the samples also needs a case in reencode, or
 * reencode throws for it.
 */
#include "ProtocolSamples.h"

#include "model/transponder/TransponderData.h"
#include "shared/stream/StreamStrings.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace yuf::test {

// Reads the whole fixture as raw bytes. A file that cannot be opened throws with its path, so a
// wrong YUF_RECORD_FIXTURES shows up here and not later as a decoding error.
ByteBuffer sampleGameRecord()
{
    const std::string path = std::string(YUF_RECORD_FIXTURES) + "/game_v170_complete.bin";
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("missing fixture " + path);
    // The stream buffer iterator takes every byte as it is, whereas formatted reading with >>
    // would skip bytes that look like white space. The empty braces make the end-of-stream
    // iterator.
    return ByteBuffer(std::istreambuf_iterator<char>(f), {});
}

std::unique_ptr<TyufGame> sampleGame()
{
    const ByteBuffer bytes = sampleGameRecord();
    auto game = std::make_unique<TyufGame>(nullptr, 0, gameNone);
    BinaryReader r(bytes);
    game->readFromStream(r, cyufProtocolStreamVersion);
    // Set after the read, so the fixed time stands whatever the read left in the game.
    game->SetDatasetFirstJEPtime(36000000);
    return game;
}

void FakeProtocolGame::writeGameRecord(BinaryWriter& w)
{
    w.i32(id);
    writeStringToStream(w, name);
}

// Must read the fields in the order writeGameRecord writes them, id and then name, since nothing
// in the record marks where a field starts. The stream version does not change the layout; it is
// only kept, so a caller can see which version was handed in. Until the first read readVersion is
// -1.
void FakeProtocolGame::readGameRecord(BinaryReader& r, std::int32_t streamVersion)
{
    id = r.i32();
    name = readStringFromStream(r);
    readVersion = streamVersion;
}

namespace {

// Only time, antenna and position differ between samples; the rest is constant. The acceleration
// is negative so that a lost sign would show.
RyufJEPSample sample(std::uint32_t time, std::uint16_t antenna, std::int32_t x, std::int32_t y)
{
    RyufJEPSample s;
    s.Timestamp = time;
    s.AntennaID = antenna;
    s.Quality = 3;
    s.XinMM = x;
    s.YinMM = y;
    s.ZinMM = 1100;
    s.DistanceMM = 250000;
    s.SpeedMMS = 7200;
    s.AccelMMSS = -1500;
    s.TelemetryType = 252;
    s.SetHeartbeatInBPM(171);
    return s;
}

RyufEventFromWeb event(TyufGamePartEventType type, const QString& text, const QString& remark)
{
    RyufEventFromWeb e;
    e.EventType = type;
    // The whole part counts days from 30 December 1899 and the fraction is the part of the day, so
    // .5 is noon.
    e.EventTime = 45293.5; // 2 Jan 2024, 12:00
    e.EventText = text;
    e.EventJEPTime = 987654;
    // A fixed GUID, because a newly created one would change the encoded bytes on each run.
    e.EventGUID = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    e.EventSymbol = 12;
    e.EventRemark = remark;
    return e;
}

} // namespace

// Changing a value here changes the bytes that other users of the samples expect. The names matter
// too: the samples writer appends them to "seed_" to make file names, so they must be unique and
// valid in a file name, or one seed would overwrite another.
std::vector<ProtocolSample> protocolSamples()
{
    using P = TyufProtocol;
    std::vector<ProtocolSample> out;
    auto add = [&](std::string name, ByteBuffer d) { out.push_back({std::move(name), std::move(d)}); };

    add("ActivateMeasurement", P::encodeActivateMeasurement(7, 1234));
    add("ActivateMeasurementResponse", P::encodeActivateMeasurementResponse(imsRecording));
    add("Logout", P::encodeLogout());
    add("CurrentStatus", P::encodeCurrenctStatus(7, 1234, imsActivated, 5400000,
                                                 QStringLiteral("Hub not reachable: \u00fc\u20ac")));
    add("MeasurementStateChanged", P::encodeMeasurementStateChanged(imsRecording, -1));
    add("AuthenticatedUser", P::encodeAuthenticatedUser(QStringLiteral("Trainer \u00d6")));
    // Above the signed 32-bit maximum of 2147483647: read as signed, it would come out as
    // -294967296.
    add("Reconnected", P::encodeReconnected(4000000000u));
    add("GetLastSendJEPTimestamp", P::encodeGetLastSendJEPTimestamp());
    add("LastSendJEPTimestamp", P::encodeLastSendJEPTimestamp(123456789u));
    // Two samples, so a decoder has to step from one record to the next; negative coordinates
    // appear in both.
    const RyufJEPSample samples[] = {sample(600000, 101, -52500, 34000), sample(600400, 16383, 0, -1)};
    add("Update", P::encodeUpdate(samples));
    add("LiveData", P::encodeLiveData(2));
    RyufCamPosCommunication pos;
    pos.CameraIndex = 3;
    pos.TimeStampInMS = 3000000000u;
    pos.PanInRad = 1;
    pos.Tilt = 2;
    pos.Zoom = 3;
    pos.SetAntennas({101, 16383});
    add("CamPosition", P::encodeCamPositon(pos));
    add("StartRecording", P::encodeStartRecording(90, true));
    add("StopRecording", P::encodeStopRecording());
    add("VideoRecording", P::encodeVideoRecording(true));
    add("CameraGetCount", P::encodeCameraGetCount());
    TyufCamSetting a;
    a.CameraID = 1;
    a.FollowingAntennaIDs = {101, 102};
    a.TrackingMode = trkTransponder;
    a.ZoomLevel = 40;
    a.IPAddress = QStringLiteral("192.168.1.64");
    a.CamState = comRecording;
    a.Presets = QStringList{QStringLiteral("Goal left"), QStringLiteral("Centre")};
    a.Manufacturer = QStringLiteral("Dome");
    a.LineIndex = -1;
    a.Username = QStringLiteral("operator");
    a.Password = QStringLiteral("s3cret");
    a.RTSPStream = QStringLiteral("rtsp://192.168.1.64/stream1");
    a.GameOnID = QStringLiteral("cam-a");
    // Camera b sets just three fields and keeps the type's defaults for the others, next to camera
    // a with its lists and texts filled.
    TyufCamSetting b;
    b.CameraID = 2;
    b.TrackingMode = trkAuto;
    b.CamState = comConnected;
    add("CameraSetup", P::encodeCameraSettings({a, b}, cyufProtocolVersion));
    add("CameraFollow", P::encodeCameraFollow(2, {5, 6, 7}));
    add("CameraFollowing", P::encodeCameraFollowing(2, {5}, trkTransponder));
    // 200 does not fit a signed byte, where it would turn into -56; reencode reads it into an
    // unsigned one.
    add("CameraZoom", P::encodeCameraZoom(1, 200));
    add("CameraGetPositions", P::encodeCameraGetPositions());
    add("CameraPositions", P::encodeCameraPositions(4, {QStringLiteral("Goal left"), QStringLiteral("Centre")}));
    add("CameraGotoPos", P::encodeCameraGotoPosition(4, QStringLiteral("Centre")));
    add("CameraManual", P::encodeCameraManuel(4));
    add("CameraZoomed", P::encodeCameraZoomed(4, 17));
    add("CameraPTZSpeed", P::encodeCameraPTZSpeed(1, -30, 15, 100));
    add("CameraRecording", P::encodeCamRecording(2, comRecording, QStringLiteral("cam2_0815.mp4"), 12345));
    add("EventFromWeb", P::encodeEventFromWeb(event(gpetAny, QStringLiteral("Corner"), {})));
    add("EventToClients", P::encodeEventToClient(event(gpetExerciseBegin, QStringLiteral("Drill 3"),
                                                       QStringLiteral("Second half"))));
    add("PlayListItem", P::encodePlayListItem(1, 16383, 1000, 2000, 3, 4, 5));
    add("ClipCreated", P::encodeClipCreated(QStringLiteral("clip.mp4"), 42, 777, 2, 9));
    add("ChangeAthletesVest", P::encodeChangeAthletesVest(QStringLiteral("V12"), QStringLiteral("V34")));
    add("BalltrackingPostProcessFile", P::encodeBalltrackingPostProcessFile(QStringLiteral("ball.csv")));
    add("MainClientRequest", P::encodeMainClientRequest());
    add("MainClientReply", P::encodeMainClientReply(true));
    const auto game = sampleGame();
    // The adapter is built on the game, so game has to stay alive until the encoder has run. The
    // encoder takes a pointer because null stands for a message without a game, as reencode uses
    // it.
    TyufProtocolGameAdapter gameMessage(*game);
    add("GameInfoToClients", P::encodeGameInfoToClients(&gameMessage));
    TyufTransponderData tp(nullptr, false);
    tp.SetAntenna1ID(101);
    tp.SetVestID(QStringLiteral("V12"));
    tp.SetAthleteName(QStringLiteral("Ann"));
    tp.SetShirtNumber(9);
    add("TransponderToClients", P::encodeTransponderToClients(&tp));
    add("GameOnGUIDAssigned", P::encodeGameOnGUIDAssigned(QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}")));
    add("EventMessage", P::encodeEventMessageText(emtWarning, QStringLiteral("Battery low")));
    add("ProtocolVersion", P::encodeProtocolVersion());
    return out;
}

// The type picks one case, which decodes into locals and encodes from them, so the result shows
// what the decoder really read. The scalar locals are shared between cases, which is harmless as
// each call runs a single case. They start with defined values, so an output that a decoder leaves
// alone is encoded as zero, false or empty text. Arguments must keep the same order in both calls
// of a case.
ByteBuffer reencode(std::span<const std::uint8_t> d)
{
    using P = TyufProtocol;
    std::int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
    std::uint32_t u = 0;
    std::uint8_t c = 0, z = 0;
    std::uint16_t w = 0;
    bool flag = false;
    QString s1, s2;
    TyufMeasurementStatus status = imsNone;
    TyufArrayOfWord ids;
    switch (P::DatagramType(d)) {
    case msg_ActivateMeasurement:
        P::decodeActivateMeasurement(d, i1, i2);
        return P::encodeActivateMeasurement(i1, i2);
    case msg_ActivateMeasurementResponse:
        P::decodeActivateMeasurementResponse(d, status);
        return P::encodeActivateMeasurementResponse(status);
    case msg_Logout:
        P::decodeLogout(d);
        return P::encodeLogout();
    case msg_CurrentStatus:
        P::decodeCurrentStatus(d, i1, i2, status, i3, s1);
        return P::encodeCurrenctStatus(i1, i2, status, i3, s1);
    case msg_MeasurementStateChanged:
        P::decodeMeasurementStateChanged(d, status, i1);
        return P::encodeMeasurementStateChanged(status, i1);
    case msg_AuthenticatedUser:
        // The decoder also yields a number in i1, but the encoder takes only the text, so that
        // number has no influence on the result.
        P::decodeAuthenticatedUser(d, s1, i1);
        return P::encodeAuthenticatedUser(s1);
    case msg_Reconnected:
        P::decodeReconnected(d, u);
        return P::encodeReconnected(u);
    case msg_GetLastSendJEPTimestamp:
        P::decodeGetLastSendJEPTimestamp(d);
        return P::encodeGetLastSendJEPTimestamp();
    case msg_LastSendJEPTimestamp:
        P::decodeLastSendJEPTimestamp(d, u);
        return P::encodeLastSendJEPTimestamp(u);
    // The braces give samples its own scope. Without them the jump to a later case label would
    // cross its initialisation, which C++ rejects.
    case msg_Update: {
        TyufArrayOfJEPSamples samples;
        P::decodeUpdate(d, samples);
        return P::encodeUpdate(samples);
    }
    case msg_LiveData:
        P::decodeLiveData(d, i1);
        return P::encodeLiveData(i1);
    case msg_CamPosition: {
        RyufCamPosCommunication pos;
        P::decodeCamPosition(d, pos);
        return P::encodeCamPositon(pos);
    }
    case msg_StartRecording:
        P::decodeStartRecording(d, i1, flag);
        return P::encodeStartRecording(i1, flag);
    case msg_StopRecording:
        P::decodeStopRecording(d);
        return P::encodeStopRecording();
    case msg_VideoRecording:
        P::decodeVideoRecording(d, flag);
        return P::encodeVideoRecording(flag);
    case msg_CameraGetCount:
        P::decodeCameraGetCount(d);
        return P::encodeCameraGetCount();
    case msg_CameraSetup: {
        TyufArrayOfCamSetting cams;
        P::decodeCameraSettings(d, cams);
        // Encoded for cyufProtocolVersion whatever client version the datagram was made for, so a
        // setup made for another version need not come back byte for byte.
        return P::encodeCameraSettings(cams, cyufProtocolVersion);
    }
    case msg_CameraFollow:
        P::decodeCameraFollow(d, c, ids);
        return P::encodeCameraFollow(c, ids);
    case msg_CameraFollowing: {
        TyufTrackingMode mode = trkNone;
        P::decodeCameraFollowing(d, c, ids, mode);
        return P::encodeCameraFollowing(c, ids, mode);
    }
    case msg_CameraZoom:
        P::decodeCameraZoom(d, c, z);
        return P::encodeCameraZoom(c, z);
    case msg_CameraGetPositions:
        P::decodeCameraGetPositions(d);
        return P::encodeCameraGetPositions();
    case msg_CameraPositions: {
        QStringList presets;
        P::decodeCameraPositions(d, c, presets);
        return P::encodeCameraPositions(c, presets);
    }
    case msg_CameraGotoPos:
        P::decodeCameraGotoPosition(d, c, s1);
        return P::encodeCameraGotoPosition(c, s1);
    case msg_CameraManual:
        P::decodeCameraManuel(d, c);
        return P::encodeCameraManuel(c);
    case msg_CameraZoomed:
        P::decodeCameraZoomed(d, c, z);
        return P::encodeCameraZoomed(c, z);
    case msg_CameraPTZSpeed:
        P::decodeCameraPTZSpeed(d, c, i1, i2, i3);
        return P::encodeCameraPTZSpeed(c, i1, i2, i3);
    case msg_CameraRecording: {
        TyufCamConnection state = comNA;
        P::decodeCamRecording(d, c, state, s1, i1);
        return P::encodeCamRecording(c, state, s1, i1);
    }
    case msg_EventFromWeb: {
        RyufEventFromWeb e;
        P::decodeEventFromWeb(d, e);
        return P::encodeEventFromWeb(e);
    }
    case msg_EventToClients: {
        RyufEventFromWeb e;
        P::decodeEventToClient(d, e);
        return P::encodeEventToClient(e);
    }
    case msg_PlayListItem:
        P::decodePlayListItem(d, c, w, i1, i2, i3, i4, i5);
        return P::encodePlayListItem(c, w, i1, i2, i3, i4, i5);
    case msg_ClipCreated:
        P::decodeClipCreated(d, s1, w, i1, i2, i3);
        return P::encodeClipCreated(s1, w, i1, i2, i3);
    case msg_ChangeAthletesVest:
        P::decodeChangeAthletesVest(d, s1, s2);
        return P::encodeChangeAthletesVest(s1, s2);
    case msg_BalltrackingPostProcessFile:
        P::decodeBalltrackingPostProcessFile(d, s1);
        return P::encodeBalltrackingPostProcessFile(s1);
    case msg_MainClient_Request:
        P::decodeMainClientRequest(d);
        return P::encodeMainClientRequest();
    case msg_MainClient_Reply:
        P::decodeMainClientReply(d, flag);
        return P::encodeMainClientReply(flag);
    case msg_GameInfoToClients: {
        // A game decoded on its own, as a client does; one that was not read goes out as "none".
        const bool carried = d.size() > 9 && d[8] == cyufProtocolStreamVersion && d[9] != 0;
        TyufGame game(nullptr, 0, gameNone);
        TyufProtocolGameAdapter message(game);
        // Runs even when carried is false, so a datagram the decoder rejects still throws instead
        // of being answered with "none".
        P::decodeGameInfoToClients(d, &message);
        return P::encodeGameInfoToClients(carried ? &message : nullptr);
    }
    case msg_TransponderToClients: {
        // Only a record that was read is sent on; an ignored one goes out as "none".
        const bool carried = d.size() > 9 && d[8] == cyufProtocolStreamVersion && d[9] != 0;
        // A fresh target for each call, so no value from an earlier datagram can slip into the
        // result.
        TyufTransponderData tp(nullptr, true);
        P::decodeTransponderToClients(d, &tp);
        return P::encodeTransponderToClients(carried ? &tp : nullptr);
    }
    case msg_GameOnGUIDAssigned:
        P::decodeGameOnGUIDAssigned(d, s1);
        return P::encodeGameOnGUIDAssigned(s1);
    case msg_EventMessage: {
        TyufEventMessageType type = emtNone;
        P::decodeEventMessageText(d, type, s1);
        return P::encodeEventMessageText(type, s1);
    }
    case msg_ProtocolVersion:
        P::decodeProtocolVersion(d, i1);
        // The version read into i1 is not passed on, as the encoder takes no argument; the result
        // is the same whatever version the datagram named.
        return P::encodeProtocolVersion();
    default:
        // Unknown types throw rather than return an empty buffer, which a caller could mistake for
        // a result.
        throw EyufProtocolError("no decoder for message type " + std::to_string(P::DatagramType(d)));
    }
}

} // namespace yuf::test
