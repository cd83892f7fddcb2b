// Layouts that the decoders read for a peer that announced a protocol version below 21, and the
// server's own decoding, which stays at 21 whatever a client reports.

#include "ProtocolSamples.h"

#include "model/transponder/TransponderData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// Decoders read the layout of `version` while the scope lives (as after a peer announced it).
class PeerVersion {
public:
    // Sends the version through the real decoder, because decodeProtocolVersion is what switches
    // the layout. That setting belongs to the protocol class and not to an object, so it acts on
    // every decoder called while the scope lives.
    explicit PeerVersion(std::int32_t version)
    {
        BinaryWriter w = P::InitDatagram();
        w.i32(version);
        P::formatDatagram(w, msg_ProtocolVersion);
        std::int32_t read = 0;
        P::decodeProtocolVersion(w.buffer(), read);
    }
    // Called for its side effect: encoding the own version sets the decoders back to 21. It runs
    // even if an ASSERT leaves the test early. Scopes must not be nested, since the inner one
    // would restore 21 and not the version of the outer one.
    ~PeerVersion() { P::encodeProtocolVersion(); }
};

// Builds a datagram by hand, since older layouts cannot be taken from the samples. The payload
// goes between InitDatagram and formatDatagram, which completes the header once the length is
// known.
ByteBuffer datagram(TyufClientServerProtocol code, const std::function<void(BinaryWriter&)>& payload)
{
    BinaryWriter w = P::InitDatagram();
    payload(w);
    P::formatDatagram(w, code);
    return w.take();
}

QString S(const char* text) { return QString::fromUtf8(text); }

// One case of the table: the name appears in failure messages, and run does the decoding and the
// checks. The version is listed for the reader; each run sets its own PeerVersion.
struct Row {
    const char* name;
    std::int32_t version;
    std::function<void()> run;
};

// `strings` is the number of texts in front of the ids, and `ids` tells whether pitch 7 and
// preparation 1234 follow them.
void activate(std::int32_t version, int strings, bool ids, std::int32_t wantPitch, std::int32_t wantPrep)
{
    const ByteBuffer d = datagram(msg_ActivateMeasurement, [&](BinaryWriter& w) {
        for (int i = 0; i < strings; ++i)
            P::WriteString(w, S("ignored"));
        if (ids) {
            w.i32(7);
            w.i32(1234);
        }
    });
    PeerVersion v(version);
    // Two start values that no datagram here contains, so the rows can tell a value set to 0 from
    // one left alone. At version 3 without ids the result is 0 and 98: the pitch is cleared and
    // the preparation id is not touched.
    std::int32_t pitch = 99, prep = 98;
    P::decodeActivateMeasurement(d, pitch, prep);
    EXPECT_EQ(pitch, wantPitch);
    EXPECT_EQ(prep, wantPrep);
}

// A camera of msg_CameraSetup with the fields a peer of `version` sends.
void oldCamera(BinaryWriter& w, std::int32_t version)
{
    // Id, antenna list and zoom are present at every version; each later field depends on its own
    // version constant. The order of the blocks is the order on the wire, so a block must not be
    // moved.
    w.u8(3);
    P::WriteArrayOfWord(w, {101});
    w.u8(40);
    if (version >= cyufProtocolVersionWithCameraAddress)
        P::WriteString(w, S("10.0.0.9"));
    if (version >= cyufProtocolVersionWithCameraState) {
        w.u8(comConnected);
        w.u8(trkAuto);
    }
    if (version >= cyufProtocolVersionWithCameraPresets) {
        w.u8(1);
        P::WriteString(w, S("Goal"));
    }
    if (version >= cyufProtocolVersionWithCameraManufacturer)
        P::WriteString(w, S("Dome"));
    if (version >= cyufProtocolVersionWithCameraLine)
        w.i32(2);
    if (version >= cyufProtocolVersionWithCameraLogin) {
        P::WriteString(w, S("op"));
        P::WriteString(w, S("pw"));
    }
    if (version >= cyufProtocolVersionWithCameraStream) {
        P::WriteString(w, S("rtsp://x"));
        P::WriteString(w, S("g1"));
    }
}

void event(std::int32_t version, bool toClients)
{
    const auto code = toClients ? msg_EventToClients : msg_EventFromWeb;
    const ByteBuffer d = datagram(code, [&](BinaryWriter& w) {
        // Low byte first this is 02 ff ff 00. A decoder that took the whole word as the type would
        // not get gpetExerciseEnd.
        w.u32(0x00FFFF02); // type byte 2, the three bytes after it are ignored
        w.f64(45293.25);
        P::WriteString(w, S("Kick-off"));
        if (version >= cyufProtocolVersionWithEventJEPTime)
            w.u32(5000);
        if (version >= cyufProtocolVersionWithEventGUID)
            P::WriteString(w, S("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
        if (version >= cyufProtocolVersionWithEventSymbol) {
            w.i32(4);
            if (toClients)
                P::WriteString(w, S("note"));
        }
    });
    PeerVersion v(version);
    RyufEventFromWeb e;
    // Set to a value that is not sent. At versions without the time the decoder has to put 0 here,
    // not keep the 77.
    e.EventJEPTime = 77;
    if (toClients)
        P::decodeEventToClient(d, e);
    else
        P::decodeEventFromWeb(d, e);
    EXPECT_EQ(e.EventType, gpetExerciseEnd);
    EXPECT_EQ(e.EventTime, 45293.25);
    EXPECT_EQ(e.EventText, S("Kick-off"));
    EXPECT_EQ(e.EventJEPTime, version >= cyufProtocolVersionWithEventJEPTime ? 5000u : 0u);
    EXPECT_EQ(e.EventGUID.isNull(), version < cyufProtocolVersionWithEventGUID);
    EXPECT_EQ(e.EventSymbol, version >= cyufProtocolVersionWithEventSymbol ? 4 : 0);
    // The remark needs both conditions: it is written only in the direction to the clients, and
    // only from the version that also brought the symbol.
    EXPECT_EQ(e.EventRemark, version >= cyufProtocolVersionWithEventSymbol && toClients ? S("note") : QString());
}

void cameraRecording(std::int32_t version)
{
    const ByteBuffer d = datagram(msg_CameraRecording, [&](BinaryWriter& w) {
        w.u8(2);
        if (version >= cyufProtocolVersionWithCameraState)
            w.u8(comRecording);
        if (version >= cyufProtocolVersionWithCameraLine)
            P::WriteString(w, S("f.mp4"));
        if (version >= cyufProtocolVersionWithCameraRecordingStart)
            w.i32(4321);
    });
    PeerVersion v(version);
    std::uint8_t cam = 0;
    TyufCamConnection state = comUnknown;
    // A name that has to disappear: where the layout has no file name the decoder empties it.
    // State and start time behave differently and end with the values set here, comUnknown and -1,
    // when their fields are absent.
    QString file = S("old");
    std::int32_t start = -1;
    P::decodeCamRecording(d, cam, state, file, start);
    EXPECT_EQ(cam, 2);
    EXPECT_EQ(state, version >= cyufProtocolVersionWithCameraState ? comRecording : comUnknown);
    EXPECT_EQ(file, version >= cyufProtocolVersionWithCameraLine ? S("f.mp4") : QString());
    EXPECT_EQ(start, version >= cyufProtocolVersionWithCameraRecordingStart ? 4321 : -1);
}

} // namespace

TEST(ProtocolOlderLayouts, EveryRowOfTheOlderLayouts)
{
    const std::vector<Row> rows = {
        {"activation below 4: two strings before the ids", 3, [] { activate(3, 2, true, 7, 1234); }},
        {"activation below 4 without ids", 3, [] { activate(3, 2, false, 0, 98); }},
        {"activation up to 2: a third string in place of the ids", 2, [] { activate(2, 3, false, 99, 98); }},
        {"activation up to 2: nothing after two strings", 2, [] { activate(2, 2, false, 0, 98); }},
        {"current status up to 2: a pitch name", 2,
         [] {
             // At this version the status holds only a name. Pitch and status keep the caller's
             // values, while the error text is cleared.
             const ByteBuffer d = datagram(msg_CurrentStatus, [](BinaryWriter& w) { P::WriteString(w, S("Pitch A")); });
             PeerVersion v(2);
             std::int32_t pitch = 1, prep = 2, remaining = 3;
             TyufMeasurementStatus s = imsIdle;
             QString error = S("x");
             P::decodeCurrentStatus(d, pitch, prep, s, remaining, error);
             EXPECT_EQ(pitch, 1);
             EXPECT_EQ(s, imsIdle);
             EXPECT_TRUE(error.isEmpty());
         }},
        {"current status 3: five words", 3,
         [] {
             const ByteBuffer d = datagram(msg_CurrentStatus, [](BinaryWriter& w) {
                 // The third word is 0x0102, whose low byte 2 is imsActivated. The last two words
                 // are part of the old layout but are not returned, so the remaining time stays at
                 // the caller's 3.
                 for (std::int32_t v : {7, 1234, 0x0102, 55, 66})
                     w.i32(v);
             });
             PeerVersion v(3);
             std::int32_t pitch = 0, prep = 0, remaining = 3;
             TyufMeasurementStatus s = imsNone;
             QString error;
             P::decodeCurrentStatus(d, pitch, prep, s, remaining, error);
             EXPECT_EQ(pitch, 7);
             EXPECT_EQ(prep, 1234);
             EXPECT_EQ(s, imsActivated);
             EXPECT_EQ(remaining, 3);
         }},
        {"camera position up to 6: nothing read", 6,
         [] {
             RyufCamPosCommunication pos;
             pos.CameraIndex = 3;
             pos.Zoom = 9;
             const ByteBuffer d = P::encodeCamPositon(pos);
             PeerVersion v(6);
             // Starts as a filled copy, so the comparison with an empty position shows that the
             // decoder resets the target even though it reads nothing from the datagram.
             RyufCamPosCommunication back = pos;
             P::decodeCamPosition(d, back);
             EXPECT_EQ(back, RyufCamPosCommunication{});
         }},
        {"camera following below 7: mode from the id list", 6,
         [] {
             // The old layout ends after the ids, so the mode is derived: an empty list gives
             // trkJoystick and a list with an antenna gives trkTransponder.
             const ByteBuffer none = datagram(msg_CameraFollowing, [](BinaryWriter& w) {
                 w.u8(1);
                 P::WriteArrayOfWord(w, {});
             });
             const ByteBuffer some = datagram(msg_CameraFollowing, [](BinaryWriter& w) {
                 w.u8(1);
                 P::WriteArrayOfWord(w, {5});
             });
             PeerVersion v(6);
             std::uint8_t cam = 0;
             TyufArrayOfWord ids;
             TyufTrackingMode mode = trkNone;
             P::decodeCameraFollowing(none, cam, ids, mode);
             EXPECT_EQ(mode, trkJoystick);
             P::decodeCameraFollowing(some, cam, ids, mode);
             EXPECT_EQ(mode, trkTransponder);
             EXPECT_EQ(ids, TyufArrayOfWord{5});
         }},
        {"camera recording 6", 6, [] { cameraRecording(6); }},
        {"camera recording 7", 7, [] { cameraRecording(7); }},
        {"camera recording 10", 10, [] { cameraRecording(10); }},
        {"camera recording 11", 11, [] { cameraRecording(11); }},
        {"event from web 1", 1, [] { event(1, false); }},
        {"event from web 2", 2, [] { event(2, false); }},
        {"event from web 15", 15, [] { event(15, false); }},
        {"event to clients 14", 14, [] { event(14, true); }},
        {"event to clients 20", 20, [] { event(20, true); }},
        {"event to clients 21", 21, [] { event(21, true); }},
        {"start recording up to 15: no flag byte", 15,
         [] {
             const ByteBuffer d = datagram(msg_StartRecording, [](BinaryWriter& w) { w.i32(45); });
             PeerVersion v(15);
             std::int32_t minutes = 0;
             bool video = true;
             P::decodeStartRecording(d, minutes, video);
             EXPECT_EQ(minutes, 45);
             EXPECT_TRUE(video); // not part of the layout: as the caller set it
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        // The version scope inside run() has ended by now. A row that left another version behind
        // would make the following rows read the wrong layout.
        EXPECT_EQ(P::Version(), cyufProtocolVersion);
    }
}

TEST(ProtocolOlderLayouts, CameraSetupFieldsByVersion)
{
    for (std::int32_t version : {0, 1, 7, 8, 9, 10, 12, 16, 17}) {
        SCOPED_TRACE(version);
        const ByteBuffer d = datagram(msg_CameraSetup, [&](BinaryWriter& w) {
            // Two equal cameras, because a field read too many or too few in the first one shifts
            // the second. The checks below therefore look at cams[1].
            w.u8(2);
            oldCamera(w, version);
            oldCamera(w, version);
        });
        PeerVersion v(version);
        TyufArrayOfCamSetting cams;
        P::decodeCameraSettings(d, cams);
        ASSERT_EQ(cams.size(), 2u);
        EXPECT_EQ(cams[1], cams[0]);
        const TyufCamSetting& c = cams[1];
        EXPECT_EQ(c.CameraID, 3);
        EXPECT_EQ(c.FollowingAntennaIDs, TyufArrayOfWord{101});
        EXPECT_EQ(c.ZoomLevel, 40);
        EXPECT_EQ(c.IPAddress, version >= cyufProtocolVersionWithCameraAddress ? S("10.0.0.9") : QString());
        // Fields missing from a layout take fixed defaults: comNA, trkNone, a line index of 0 and
        // empty texts and lists.
        EXPECT_EQ(c.CamState, version >= cyufProtocolVersionWithCameraState ? comConnected : comNA);
        EXPECT_EQ(c.TrackingMode, version >= cyufProtocolVersionWithCameraState ? trkAuto : trkNone);
        EXPECT_EQ(c.Presets, version >= cyufProtocolVersionWithCameraPresets ? QStringList{S("Goal")} : QStringList{});
        EXPECT_EQ(c.Manufacturer, version >= cyufProtocolVersionWithCameraManufacturer ? S("Dome") : QString());
        EXPECT_EQ(c.LineIndex, version >= cyufProtocolVersionWithCameraLine ? 2 : 0);
        EXPECT_EQ(c.Password, version >= cyufProtocolVersionWithCameraLogin ? S("pw") : QString());
        EXPECT_EQ(c.RTSPStream, version >= cyufProtocolVersionWithCameraStream ? S("rtsp://x") : QString());
        EXPECT_EQ(c.GameOnID, version >= cyufProtocolVersionWithCameraStream ? S("g1") : QString());
    }
}

TEST(ProtocolOlderLayouts, GameAndTransponderAreNotReadAtOtherVersions)
{
    const auto samples = protocolSamples();
    ByteBuffer game, transponder;
    for (const auto& s : samples) {
        if (s.name == "GameInfoToClients")
            game = s.datagram;
        if (s.name == "TransponderToClients")
            transponder = s.datagram;
    }
    // Changes the code from 0x47 to 0x147. At version 21 a wrong code raises an error; at 20 the
    // decoder returns before it looks at the datagram.
    game[1] = 1; // not even the header is checked
    PeerVersion v(20);
    FakeProtocolGame g;
    TyufTransponderData tp(nullptr, true);
    EXPECT_NO_THROW(P::decodeGameInfoToClients(game, &g));
    EXPECT_NO_THROW(P::decodeTransponderToClients(transponder, &tp));
    // The reader of the game record was not called. The transponder datagram was left intact, and
    // its vest id is still not taken over.
    EXPECT_EQ(g.readVersion, -1);
    EXPECT_TRUE(tp.VestID().isEmpty());
}

TEST(ProtocolOlderLayouts, TheServerDecodesVersion21WhateverAClientAnnounces)
{
    P::encodeProtocolVersion(); // sent first on every connection
    BinaryWriter w = P::InitDatagram();
    P::WriteString(w, S("old client"));
    // The version a client reports at login is only handed back to the caller. Unlike
    // decodeProtocolVersion, decodeAuthenticatedUser does not switch the layout.
    w.i32(5);
    P::formatDatagram(w, msg_AuthenticatedUser);
    QString user;
    std::int32_t clientVersion = 0;
    P::decodeAuthenticatedUser(w.buffer(), user, clientVersion);
    EXPECT_EQ(clientVersion, 5);
    EXPECT_EQ(P::Version(), 21);

    // The client's events are still read in the version-21 layout.
    RyufEventFromWeb e;
    e.EventSymbol = 8;
    RyufEventFromWeb back;
    P::decodeEventFromWeb(P::encodeEventFromWeb(e), back);
    // The symbol is the last field of this message, so getting the 8 back means that the fields
    // before it were read at their version-21 positions too.
    EXPECT_EQ(back.EventSymbol, 8);
}
