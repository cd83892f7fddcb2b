// Every message of the desktop-client protocol: golden bytes of the encoders, the values the
// decoders read back, and datagrams cut short anywhere.

#include "ProtocolSamples.h"

#include "model/group/Group.h"
#include "model/transponder/TransponderData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

using Check = std::function<void(const ByteBuffer&)>;

// One row of the table: the exact bytes a sample must encode to, and a check that decodes them and
// compares the values with literals. The bytes are compared as text with the result of hex(), so
// they must keep its form: lower-case pairs with one blank between them.
struct Golden {
    const char* hexBytes; // nullptr: checked by its own test
    // Receives the sample's datagram rather than the hex text, so it also runs for the rows
    // without golden bytes.
    Check decoded;
};

QString S(const char* text) { return QString::fromUtf8(text); }

// Golden bytes and decoded values of the samples, by sample name.
const std::map<std::string, Golden>& goldenTable()
{
    // Built on the first call and kept for the whole run, so find() and end() from separate calls
    // belong to the same map and can be compared. Each hex row starts with the message code and
    // the total length, both 32-bit with the low byte first: ActivateMeasurement has 8 header
    // bytes and two 4-byte values, hence 10 00 00 00.
    static const std::map<std::string, Golden> table = {
        {"ActivateMeasurement", {"01 00 00 00 10 00 00 00 07 00 00 00 d2 04 00 00", [](const ByteBuffer& d) {
             std::int32_t pitch = 0, prep = 0;
             P::decodeActivateMeasurement(d, pitch, prep);
             EXPECT_EQ(pitch, 7);
             EXPECT_EQ(prep, 1234);
         }}},
        {"ActivateMeasurementResponse", {"02 00 00 00 0c 00 00 00 03 00 00 00", [](const ByteBuffer& d) {
             // Starts at a status other than the expected one, so a decoder that left the target
             // alone would fail here.
             TyufMeasurementStatus s = imsNone;
             P::decodeActivateMeasurementResponse(d, s);
             EXPECT_EQ(s, imsRecording);
         }}},
        {"Logout", {"03 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeLogout(d); }}},
        {"CurrentStatus",
         {"04 00 00 00 44 00 00 00 07 00 00 00 d2 04 00 00 02 00 00 00 c0 65 52 00 15 00 48 00 75 00 62 00 20 00 "
          "6e 00 6f 00 74 00 20 00 72 00 65 00 61 00 63 00 68 00 61 00 62 00 6c 00 65 00 3a 00 20 00 fc 00 ac 20",
          [](const ByteBuffer& d) {
              // The length counts bytes, the string prefix counts characters: 8 header bytes, four
              // 4-byte values, a 2-byte count and 21 characters of 2 bytes make 68, which is 0x44.
              // The remaining time c0 65 52 00 is 0x005265c0, or 5400000.
              std::int32_t pitch = 0, prep = 0, remaining = 0;
              TyufMeasurementStatus s = imsNone;
              QString error;
              P::decodeCurrentStatus(d, pitch, prep, s, remaining, error);
              EXPECT_EQ(pitch, 7);
              EXPECT_EQ(prep, 1234);
              EXPECT_EQ(s, imsActivated);
              EXPECT_EQ(remaining, 5400000);
              EXPECT_EQ(error, S("Hub not reachable: \u00fc\u20ac"));
          }}},
        {"MeasurementStateChanged", {"05 00 00 00 10 00 00 00 03 00 00 00 ff ff ff ff", [](const ByteBuffer& d) {
             TyufMeasurementStatus s = imsNone;
             std::int32_t remaining = 0;
             P::decodeMeasurementStateChanged(d, s, remaining);
             EXPECT_EQ(s, imsRecording);
             // The word ff ff ff ff has to come back signed. Read as unsigned it would be
             // 4294967295.
             EXPECT_EQ(remaining, -1);
         }}},
        {"AuthenticatedUser",
         {"06 00 00 00 20 00 00 00 09 00 54 00 72 00 61 00 69 00 6e 00 65 00 72 00 20 00 d6 00 15 00 00 00",
          [](const ByteBuffer& d) {
              QString user;
              std::int32_t version = 0;
              P::decodeAuthenticatedUser(d, user, version);
              EXPECT_EQ(user, S("Trainer \u00d6"));
              EXPECT_EQ(version, 21);
          }}},
        {"Reconnected", {"07 00 00 00 0c 00 00 00 00 28 6b ee", [](const ByteBuffer& d) {
             // Time stamps are unsigned. The bytes 00 28 6b ee are 0xee6b2800, or 4000000000,
             // which is above the signed 32-bit maximum of 2147483647 and would turn negative in
             // an int32.
             std::uint32_t t = 0;
             P::decodeReconnected(d, t);
             EXPECT_EQ(t, 4000000000u);
         }}},
        {"GetLastSendJEPTimestamp", {"08 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeGetLastSendJEPTimestamp(d); }}},
        {"LastSendJEPTimestamp", {"09 00 00 00 0c 00 00 00 15 cd 5b 07", [](const ByteBuffer& d) {
             std::uint32_t t = 0;
             P::decodeLastSendJEPTimestamp(d, t);
             EXPECT_EQ(t, 123456789u);
         }}},
        {"Update",
         {"0a 00 00 00 4c 00 00 00 02 00 00 00 "
          "c0 27 09 00 65 00 03 00 ec 32 ff ff d0 84 00 00 4c 04 00 00 90 d0 03 00 20 1c 24 fa fc 00 ab 00 "
          "50 29 09 00 ff 3f 03 00 00 00 00 00 ff ff ff ff 4c 04 00 00 90 d0 03 00 20 1c 24 fa fc 00 ab 00",
          [](const ByteBuffer& d) {
              TyufArrayOfJEPSamples s;
              P::decodeUpdate(d, s);
              // ASSERT_EQ returns from this lambda only. It keeps the indexing below within the
              // list, while the re-encoding check in the test still runs. The size follows from
              // the length: 8 header bytes, a 4-byte count and two samples of 32 bytes make 76,
              // which is 0x4c.
              ASSERT_EQ(s.size(), 2u);
              EXPECT_EQ(s[0].Timestamp, 600000u);
              // A signed coordinate: ec 32 ff ff is 0xffff32ec, which is -52500.
              EXPECT_EQ(s[0].XinMM, -52500);
              EXPECT_EQ(s[1].AntennaID, 16383);
              EXPECT_EQ(s[1].HeartbeatInBPM(), 171);
          }}},
        {"LiveData", {"0b 00 00 00 0c 00 00 00 02 00 00 00", [](const ByteBuffer& d) {
             std::int32_t state = 0;
             P::decodeLiveData(d, state);
             EXPECT_EQ(state, 2);
         }}},
        // Pan 1, tilt 2, zoom 3 travel as the words 1, 2, 2, 3, 3, 0 after the time stamp.
        {"CamPosition", {"0c 00 00 00 1e 00 00 00 03 00 5e d0 b2 01 00 02 00 02 00 03 00 03 00 00 00 02 65 00 ff 3f",
                         [](const ByteBuffer& d) {
                             // The fields are packed without padding: the camera index is the
                             // single byte 8 and the time stamp starts right after it at byte 9.
                             // With 12 bytes of position words, a count byte and two antenna words
                             // the datagram has 8 + 1 + 4 + 12 + 1 + 4 = 30 bytes, which is 0x1e.
                             RyufCamPosCommunication pos;
                             P::decodeCamPosition(d, pos);
                             EXPECT_EQ(pos.CameraIndex, 3);
                             EXPECT_EQ(pos.TimeStampInMS, 3000000000u);
                             EXPECT_EQ(pos.PanInRad, 1);
                             EXPECT_EQ(pos.Tilt, 2);
                             EXPECT_EQ(pos.Zoom, 3);
                             EXPECT_EQ(pos.Antennas, (TyufArrayOfWord{101, 16383}));
                         }}},
        // 16 bytes: the flag is byte 12, bytes 13 to 15 are 0.
        {"StartRecording", {"0f 00 00 00 10 00 00 00 5a 00 00 00 01 00 00 00", [](const ByteBuffer& d) {
             std::int32_t minutes = 0;
             bool video = false;
             P::decodeStartRecording(d, minutes, video);
             EXPECT_EQ(minutes, 90);
             EXPECT_TRUE(video);
         }}},
        {"StopRecording", {"10 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeStopRecording(d); }}},
        {"VideoRecording", {"11 00 00 00 09 00 00 00 01", [](const ByteBuffer& d) {
             bool on = false;
             P::decodeVideoRecording(d, on);
             EXPECT_TRUE(on);
         }}},
        {"CameraGetCount", {"12 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeCameraGetCount(d); }}},
        {"CameraSetup", {nullptr, [](const ByteBuffer& d) {
             // The bytes of this message are pinned with smaller cameras in
             // CameraSetupFollowsTheClientsVersion. Here the values and the re-encoding are
             // checked.
             TyufArrayOfCamSetting cams;
             P::decodeCameraSettings(d, cams);
             ASSERT_EQ(cams.size(), 2u);
             EXPECT_EQ(cams[0].CameraID, 1);
             EXPECT_EQ(cams[0].FollowingAntennaIDs, (TyufArrayOfWord{101, 102}));
             EXPECT_EQ(cams[0].ZoomLevel, 40);
             EXPECT_EQ(cams[0].IPAddress, S("192.168.1.64"));
             EXPECT_EQ(cams[0].CamState, comRecording);
             EXPECT_EQ(cams[0].TrackingMode, trkTransponder);
             EXPECT_EQ(cams[0].Presets, (QStringList{S("Goal left"), S("Centre")}));
             EXPECT_EQ(cams[0].Manufacturer, S("Dome"));
             EXPECT_EQ(cams[0].LineIndex, -1);
             EXPECT_EQ(cams[0].Username, S("operator"));
             EXPECT_EQ(cams[0].Password, S("s3cret"));
             EXPECT_EQ(cams[0].RTSPStream, S("rtsp://192.168.1.64/stream1"));
             EXPECT_EQ(cams[0].GameOnID, S("cam-a"));
             // The camera layout spelled out in CameraSetupFollowsTheClientsVersion has no place
             // for this field, so a decoded camera shows 0.
             EXPECT_EQ(cams[0].JEPStartTime, 0);
             EXPECT_EQ(cams[1].CameraID, 2);
             EXPECT_EQ(cams[1].TrackingMode, trkAuto);
             EXPECT_EQ(cams[1].CamState, comConnected);
         }}},
        {"CameraFollow", {"14 00 00 00 10 00 00 00 02 03 05 00 06 00 07 00", [](const ByteBuffer& d) {
             std::uint8_t cam = 0;
             // Id lists have a one-byte count, unlike strings with their two-byte count: 03 here,
             // then three words.
             TyufArrayOfWord ids;
             P::decodeCameraFollow(d, cam, ids);
             EXPECT_EQ(cam, 2);
             EXPECT_EQ(ids, (TyufArrayOfWord{5, 6, 7}));
         }}},
        {"CameraFollowing", {"15 00 00 00 0d 00 00 00 02 01 05 00 02", [](const ByteBuffer& d) {
             std::uint8_t cam = 0;
             TyufArrayOfWord ids;
             // The mode stands behind the id list, so its position depends on the count. With one
             // id it is byte 12, the last of the 13 bytes.
             TyufTrackingMode mode = trkNone;
             P::decodeCameraFollowing(d, cam, ids, mode);
             EXPECT_EQ(cam, 2);
             EXPECT_EQ(ids, (TyufArrayOfWord{5}));
             EXPECT_EQ(mode, trkTransponder);
         }}},
        {"CameraZoom", {"16 00 00 00 0a 00 00 00 01 c8", [](const ByteBuffer& d) {
             // Zoom is an unsigned byte: c8 is 200 and would be -56 if it were read as signed.
             std::uint8_t cam = 0, zoom = 0;
             P::decodeCameraZoom(d, cam, zoom);
             EXPECT_EQ(cam, 1);
             EXPECT_EQ(zoom, 200);
         }}},
        {"CameraGetPositions", {"17 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeCameraGetPositions(d); }}},
        {"CameraPositions",
         {"18 00 00 00 2c 00 00 00 04 02 09 00 47 00 6f 00 61 00 6c 00 20 00 6c 00 65 00 66 00 74 00 06 00 43 00 "
          "65 00 6e 00 74 00 72 00 65 00",
          [](const ByteBuffer& d) {
              std::uint8_t cam = 0;
              // A one-byte count of presets, then each preset with its own length word: 09 00 for
              // the first and 06 00 for the second.
              QStringList presets;
              P::decodeCameraPositions(d, cam, presets);
              EXPECT_EQ(cam, 4);
              EXPECT_EQ(presets, (QStringList{S("Goal left"), S("Centre")}));
          }}},
        {"CameraGotoPos", {"19 00 00 00 17 00 00 00 04 06 00 43 00 65 00 6e 00 74 00 72 00 65 00", [](const ByteBuffer& d) {
             std::uint8_t cam = 0;
             QString preset;
             P::decodeCameraGotoPosition(d, cam, preset);
             EXPECT_EQ(cam, 4);
             EXPECT_EQ(preset, S("Centre"));
         }}},
        {"CameraManual", {"1a 00 00 00 09 00 00 00 04", [](const ByteBuffer& d) {
             std::uint8_t cam = 0;
             P::decodeCameraManuel(d, cam);
             EXPECT_EQ(cam, 4);
         }}},
        {"CameraZoomed", {"1b 00 00 00 0a 00 00 00 04 11", [](const ByteBuffer& d) {
             std::uint8_t cam = 0, zoom = 0;
             P::decodeCameraZoomed(d, cam, zoom);
             EXPECT_EQ(cam, 4);
             EXPECT_EQ(zoom, 17);
         }}},
        {"CameraPTZSpeed", {"1c 00 00 00 15 00 00 00 01 e2 ff ff ff 0f 00 00 00 64 00 00 00", [](const ByteBuffer& d) {
             std::uint8_t cam = 0;
             // The speeds are signed 32-bit words directly behind the camera byte, so they start
             // at the odd offset 9. The bytes e2 ff ff ff are -30.
             std::int32_t pan = 0, tilt = 0, zoom = 0;
             P::decodeCameraPTZSpeed(d, cam, pan, tilt, zoom);
             EXPECT_EQ(cam, 1);
             EXPECT_EQ(pan, -30);
             EXPECT_EQ(tilt, 15);
             EXPECT_EQ(zoom, 100);
         }}},
        {"CameraRecording",
         {"1d 00 00 00 2a 00 00 00 02 04 0d 00 63 00 61 00 6d 00 32 00 5f 00 30 00 38 00 31 00 35 00 2e 00 6d 00 "
          "70 00 34 00 39 30 00 00",
          [](const ByteBuffer& d) {
              std::uint8_t cam = 0;
              TyufCamConnection state = comNA;
              QString file;
              // Stands behind the variable-length file name, so it is right only if the whole name
              // was consumed: 39 30 00 00 is 0x3039, or 12345.
              std::int32_t start = 0;
              P::decodeCamRecording(d, cam, state, file, start);
              EXPECT_EQ(cam, 2);
              EXPECT_EQ(state, comRecording);
              EXPECT_EQ(file, S("cam2_0815.mp4"));
              EXPECT_EQ(start, 12345);
          }}},
        // gpetAny goes out as 0xFF and comes back as -1.
        {"EventFromWeb",
         {"28 00 00 00 78 00 00 00 ff 00 00 00 00 00 00 00 b0 1d e6 40 06 00 43 00 6f 00 72 00 6e 00 65 00 72 00 "
          "06 12 0f 00 26 00 7b 00 36 00 46 00 39 00 36 00 31 00 39 00 46 00 46 00 2d 00 38 00 42 00 38 00 36 00 "
          "2d 00 44 00 30 00 31 00 31 00 2d 00 42 00 34 00 32 00 44 00 2d 00 30 00 30 00 43 00 30 00 34 00 46 00 "
          "43 00 39 00 36 00 34 00 46 00 46 00 7d 00 0c 00 00 00",
          [](const ByteBuffer& d) {
              RyufEventFromWeb e;
              // This message carries no remark. The old text is put in to show that the decoder
              // clears it instead of leaving a remark from an earlier event.
              e.EventRemark = S("stale");
              P::decodeEventFromWeb(d, e);
              EXPECT_EQ(e.EventType, gpetAny);
              EXPECT_EQ(static_cast<int>(e.EventType), -1);
              // Exact comparison works because 45293.5 has a finite binary fraction and the 8
              // bytes of the double travel unchanged.
              EXPECT_EQ(e.EventTime, 45293.5);
              EXPECT_EQ(e.EventText, S("Corner"));
              EXPECT_EQ(e.EventJEPTime, 987654u);
              EXPECT_EQ(e.EventGUID, QUuid::fromString(S("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
              EXPECT_EQ(e.EventSymbol, 12);
              EXPECT_TRUE(e.EventRemark.isEmpty());
          }}},
        {"EventToClients", {nullptr, [](const ByteBuffer& d) {
             // The same record as EventFromWeb, but in this direction the remark is sent as well
             // and must come back.
             RyufEventFromWeb e;
             P::decodeEventToClient(d, e);
             EXPECT_EQ(e.EventType, gpetExerciseBegin);
             EXPECT_EQ(e.EventText, S("Drill 3"));
             EXPECT_EQ(e.EventSymbol, 12);
             EXPECT_EQ(e.EventRemark, S("Second half"));
         }}},
        {"PlayListItem", {"2a 00 00 00 1f 00 00 00 01 ff 3f e8 03 00 00 d0 07 00 00 03 00 00 00 04 00 00 00 05 00 00 00",
                          [](const ByteBuffer& d) {
                              std::uint8_t cam = 0;
                              std::uint16_t antenna = 0;
                              // Packed like the camera position: camera at byte 8, antenna at 9,
                              // and the five 32-bit values from byte 11 on. That gives 8 + 1 + 2 +
                              // 20 = 31 bytes, which is 0x1f.
                              std::int32_t start = 0, end = 0, run = 0, section = 0, order = 0;
                              P::decodePlayListItem(d, cam, antenna, start, end, run, section, order);
                              EXPECT_EQ(cam, 1);
                              EXPECT_EQ(antenna, 16383);
                              EXPECT_EQ(start, 1000);
                              EXPECT_EQ(end, 2000);
                              EXPECT_EQ(run, 3);
                              EXPECT_EQ(section, 4);
                              EXPECT_EQ(order, 5);
                          }}},
        {"ClipCreated", {"2b 00 00 00 28 00 00 00 08 00 63 00 6c 00 69 00 70 00 2e 00 6d 00 70 00 34 00 2a 00 09 03 00 00 "
                         "02 00 00 00 09 00 00 00",
                         [](const ByteBuffer& d) {
                             QString file;
                             std::uint16_t antenna = 0;
                             std::int32_t start = 0, run = 0, section = 0;
                             P::decodeClipCreated(d, file, antenna, start, run, section);
                             EXPECT_EQ(file, S("clip.mp4"));
                             EXPECT_EQ(antenna, 42);
                             EXPECT_EQ(start, 777);
                             EXPECT_EQ(run, 2);
                             EXPECT_EQ(section, 9);
                         }}},
        {"ChangeAthletesVest", {"2c 00 00 00 18 00 00 00 03 00 56 00 31 00 32 00 03 00 56 00 33 00 34 00", [](const ByteBuffer& d) {
             QString from, to;
             P::decodeChangeAthletesVest(d, from, to);
             EXPECT_EQ(from, S("V12"));
             EXPECT_EQ(to, S("V34"));
         }}},
        {"BalltrackingPostProcessFile", {"32 00 00 00 1a 00 00 00 08 00 62 00 61 00 6c 00 6c 00 2e 00 63 00 73 00 76 00",
                                         [](const ByteBuffer& d) {
                                             QString file;
                                             P::decodeBalltrackingPostProcessFile(d, file);
                                             EXPECT_EQ(file, S("ball.csv"));
                                         }}},
        {"MainClientRequest", {"3c 00 00 00 08 00 00 00", [](const ByteBuffer& d) { P::decodeMainClientRequest(d); }}},
        {"MainClientReply", {"3d 00 00 00 09 00 00 00 01", [](const ByteBuffer& d) {
             bool accepted = false;
             P::decodeMainClientReply(d, accepted);
             EXPECT_TRUE(accepted);
         }}},
        // Version 170, present, first-sample time, then the game record (GameMessageCarriesTheGameRecord).
        {"GameInfoToClients", {nullptr, [](const ByteBuffer& d) {
             TyufGame g(nullptr, 0, gameNone);
             // The decoder writes through the adapter, so the results are read from g itself,
             // which has to outlive the adapter.
             TyufProtocolGameAdapter message(g);
             P::decodeGameInfoToClients(d, &message);
             EXPECT_EQ(g.DatasetFirstJEPtime(), 36000000);
             EXPECT_EQ(g.Name(), S("Final"));
         }}},
        {"TransponderToClients", {nullptr, [](const ByteBuffer& d) {
             TyufTransponderData tp(nullptr, true);
             P::decodeTransponderToClients(d, &tp);
             EXPECT_EQ(tp.Antenna1ID(), 101);
             EXPECT_EQ(tp.VestID(), S("V12"));
             EXPECT_EQ(tp.GetAthleteName(), S("Ann"));
             EXPECT_EQ(tp.ShirtNumber(), 9);
         }}},
        {"GameOnGUIDAssigned", {nullptr, [](const ByteBuffer& d) {
             QString guid;
             P::decodeGameOnGUIDAssigned(d, guid);
             EXPECT_EQ(guid, S("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
         }}},
        {"EventMessage", {"62 00 00 00 24 00 00 00 02 00 00 00 0b 00 42 00 61 00 74 00 74 00 65 00 72 00 79 00 20 00 "
                          "6c 00 6f 00 77 00",
                          [](const ByteBuffer& d) {
                              TyufEventMessageType type = emtNone;
                              QString text;
                              P::decodeEventMessageText(d, type, text);
                              EXPECT_EQ(type, emtWarning);
                              EXPECT_EQ(text, S("Battery low"));
                          }}},
        {"ProtocolVersion", {"63 00 00 00 0c 00 00 00 15 00 00 00", [](const ByteBuffer& d) {
             // Decoding this message also sets the layout that later decoders read. The sample has
             // to announce 21, or the samples decoded after it would be read in an older layout.
             std::int32_t v = 0;
             P::decodeProtocolVersion(d, v);
             EXPECT_EQ(v, 21);
             EXPECT_EQ(P::Version(), 21);
         }}},
    };
    return table;
}

// The first `length` bytes of a datagram with its header length set to match.
ByteBuffer truncated(const ByteBuffer& d, std::size_t length)
{
    // The length must be at least 8, because the patch below writes bytes 4 to 7, and at most the
    // size of d. With the patched length the shortened datagram agrees with its own header, so
    // what is left to fail is the reading of the payload. LiveData cut to 10, for example, says 10
    // and holds only half of its state word.
    ByteBuffer t(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(length));
    BinaryWriter w(std::move(t));
    w.patchU32(4, static_cast<std::uint32_t>(length));
    return w.take();
}

} // namespace

TEST(ProtocolMessages, GoldenBytesAndDecodedValuesOfEveryMessage)
{
    const auto samples = protocolSamples();
    // Together with the lookup below this ties the two lists to each other: a new sample needs a
    // row in the table, and a row needs a sample of the same name.
    ASSERT_EQ(samples.size(), goldenTable().size());
    for (const auto& s : samples) {
        // The checks are lambdas in the table, so without the trace a failure would not tell which
        // sample was being decoded.
        SCOPED_TRACE(s.name);
        const auto it = goldenTable().find(s.name);
        ASSERT_NE(it, goldenTable().end());
        if (it->second.hexBytes) {
            EXPECT_EQ(hex(s.datagram), it->second.hexBytes);
        }
        it->second.decoded(s.datagram);
        // Covers the fields that a row does not compare one by one: a value lost or changed in
        // decoding gives other bytes. It is also the byte-level check for the rows whose hex text
        // is nullptr.
        EXPECT_EQ(reencode(s.datagram), s.datagram);
    }
}

TEST(ProtocolMessages, ActivateMeasurementWithoutPitchIsTheBareHeader)
{
    // Pitch 0 means no ids at all: the encoder drops the 55 too and sends only the 8 header bytes.
    // The decoder then sets the pitch to 0 but does not touch the preparation id, so callers have
    // to initialise it themselves.
    const ByteBuffer d = P::encodeActivateMeasurement(0, 55);
    EXPECT_EQ(hex(d), "01 00 00 00 08 00 00 00");
    std::int32_t pitch = 9, prep = 77;
    P::decodeActivateMeasurement(d, pitch, prep);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(prep, 77); // as the caller set it
}

TEST(ProtocolMessages, ActivationResponseOutsideTheStatusesIsNone)
{
    // The whole 32-bit word is judged, not its low byte: 256 + 3 ends in 03, which alone would be
    // imsRecording, yet it has to give imsNone. The target starts as imsRecording, so imsNone can
    // only come from the decoder.
    for (std::int32_t raw : {12, 255, 256 + 3, -1}) {
        BinaryWriter w = P::InitDatagram();
        w.i32(raw);
        P::formatDatagram(w, msg_ActivateMeasurementResponse);
        TyufMeasurementStatus s = imsRecording;
        P::decodeActivateMeasurementResponse(w.buffer(), s);
        EXPECT_EQ(s, imsNone) << raw;
    }
    // The other status words are read from their low byte.
    BinaryWriter w = P::InitDatagram();
    // The counterpart to the loop above: 0x0103 has the low byte 3, and this message accepts it as
    // imsRecording.
    w.i32(0x0103);
    w.i32(500);
    P::formatDatagram(w, msg_MeasurementStateChanged);
    TyufMeasurementStatus s = imsNone;
    std::int32_t remaining = 0;
    P::decodeMeasurementStateChanged(w.buffer(), s, remaining);
    EXPECT_EQ(s, imsRecording);
}

TEST(ProtocolMessages, CameraSetupFollowsTheClientsVersion)
{
    TyufCamSetting cam;
    cam.CameraID = 1;
    cam.Password = QStringLiteral("pw");
    cam.RTSPStream = QStringLiteral("rtsp://x");
    cam.GameOnID = QStringLiteral("g");
    // Two equal cameras are sent because an error in the length of the first one shifts the start
    // of the second. The second argument is the version of the receiving client and decides which
    // fields are written.
    const ByteBuffer v16 = P::encodeCameraSettings({cam, cam}, 16);
    const ByteBuffer v17 = P::encodeCameraSettings({cam, cam}, 17);
    // Per camera: id, empty ids, zoom, empty IP, state, mode, no presets, empty manufacturer,
    // line index, empty user name, then the password "pw" ends a version-16 camera.
    const std::string cam16 = "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 70 00 77 00";
    // A version-16 camera takes 22 bytes here, so the datagram has 8 + 1 + 2 * 22 = 53 bytes,
    // which is 0x35. The 02 after the header is the camera count.
    EXPECT_EQ(hex(v16), "13 00 00 00 35 00 00 00 02 " + cam16 + " " + cam16);
    // From version 17 on, the stream address and the GameOn id follow the password. They add 18
    // and 4 bytes, so a camera has 44 and the datagram 8 + 1 + 88 = 97 bytes, which is 0x61.
    const std::string cam17 = cam16 + " 08 00 72 00 74 00 73 00 70 00 3a 00 2f 00 2f 00 78 00 01 00 67 00";
    EXPECT_EQ(hex(v17), "13 00 00 00 61 00 00 00 02 " + cam17 + " " + cam17);

    // The list starts with one element and has to end with the two of the datagram: its size comes
    // from the count that was read, not from what the caller passed in.
    TyufArrayOfCamSetting back{TyufCamSetting{}};
    back[0].JEPStartTime = 5;
    P::decodeCameraSettings(v17, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], cam);
}

TEST(ProtocolMessages, TransponderMessageCarriesThePropertiesOnlyRecord)
{
    TyufTransponderData tp(nullptr, false);
    tp.SetVestID(QStringLiteral("V7"));
    BinaryWriter record;
    // The expected record is written by the same method with its properties-only flag set, so this
    // test fixes how the message wraps the record, not the record's own layout.
    tp.writeToStream(record, nullptr, true);
    const ByteBuffer d = P::encodeTransponderToClients(&tp);
    // Must stop the test on a mismatch: std::equal below takes only a start for the datagram and
    // would read past its end if it were shorter than the record.
    ASSERT_EQ(d.size(), 10 + record.size());
    // Byte 8 is the stream version, 0xaa for 170, and byte 9 is 1 when a record follows.
    EXPECT_EQ(hex(ByteBuffer(d.begin() + 8, d.begin() + 10)), "aa 01");
    EXPECT_TRUE(std::equal(record.buffer().begin(), record.buffer().end(), d.begin() + 10));

    // Without a transponder: 10 bytes, and the target stays as it was made.
    const ByteBuffer none = P::encodeTransponderToClients(nullptr);
    EXPECT_EQ(hex(none), "48 00 00 00 0a 00 00 00 aa 00");
    TyufTransponderData target(nullptr, true);
    target.SetVestID(QStringLiteral("mine"));
    P::decodeTransponderToClients(none, &target);
    EXPECT_EQ(target.VestID(), QStringLiteral("mine"));

    // Another stream version: checked, then ignored.
    ByteBuffer other = d;
    other[8] = 169;
    P::decodeTransponderToClients(other, &target);
    EXPECT_EQ(target.VestID(), QStringLiteral("mine"));
    // 71 is 0x47, the code of the game message. The header is checked before the stream version,
    // so a wrong code raises even though the record would have been ignored.
    other[0] = 71;
    EXPECT_THROW(P::decodeTransponderToClients(other, &target), EyufProtocolError);
}

TEST(ProtocolMessages, GameMessageCarriesTheGameRecord)
{
    // The fixture game of the session records, as the independent layout writer made it.
    const auto game = sampleGame();
    TyufProtocolGameAdapter message(*game);
    const ByteBuffer d = P::encodeGameInfoToClients(&message);
    const ByteBuffer record = sampleGameRecord();
    BinaryWriter expected;
    expected.u32(msg_GameInfoToClients);
    // The total length is put together by hand: 8 header bytes, the version and present bytes, the
    // 4-byte time and the record.
    expected.u32(static_cast<std::uint32_t>(8 + 2 + 4 + record.size()));
    expected.u8(170);
    expected.u8(1);
    expected.i32(36000000);
    expected.bytes(record);
    EXPECT_EQ(d, expected.buffer());

    // A client decodes the whole game: complete teams it owns, parts, phases, passes, sum parts.
    TyufGame received(nullptr, 0, gameNone);
    // Decoding into the adapter fills `received`, and encoding the same adapter again at the end
    // has to give the original datagram. That catches parts of the game which the single checks in
    // between do not look at.
    TyufProtocolGameAdapter target(received);
    P::decodeGameInfoToClients(d, &target);
    EXPECT_EQ(received.DatasetFirstJEPtime(), 36000000);
    EXPECT_EQ(received.ID(), 4);
    EXPECT_EQ(received.GetGameType(), gameMatch);
    ASSERT_EQ(received.GetTeamCount(), 1);
    EXPECT_TRUE(received.OwnsTeams());
    EXPECT_EQ(received.GetTeam(0)->Name(), QStringLiteral("Blue"));
    EXPECT_EQ(received.GetTeam(0)->getMemberCount(), 2);
    ASSERT_EQ(received.GetPartCount(), 3);
    EXPECT_EQ(received.GetPartPtr(2)->PartName(), QStringLiteral("Second half"));
    EXPECT_EQ(received.PhaseCount(), 2);
    EXPECT_EQ(received.PassCount(), 2);
    EXPECT_EQ(received.GameSumParts().Count(), 2);
    EXPECT_EQ(P::encodeGameInfoToClients(&target), d);
}

TEST(ProtocolMessages, GameMessageOfAnotherStreamVersionIsIgnored)
{
    FakeProtocolGame game;
    game.firstTime = 1;
    game.id = 2;
    ByteBuffer d = P::encodeGameInfoToClients(&game);
    // Byte 8 is the stream version. The source game has the time 1, so the 0 expected below shows
    // that the time behind the version bytes is not taken over either. A readVersion of -1 shows
    // that the record was not handed to the target.
    d[8] = 169;
    FakeProtocolGame target;
    target.name = QStringLiteral("as created");
    P::decodeGameInfoToClients(d, &target);
    EXPECT_EQ(target.firstTime, 0);
    EXPECT_EQ(target.name, QStringLiteral("as created"));
    EXPECT_EQ(target.readVersion, -1);

    // Without a game the message ends after the present byte 0. Time and record are both left out,
    // giving 10 bytes.
    EXPECT_EQ(hex(P::encodeGameInfoToClients(nullptr)), "47 00 00 00 0a 00 00 00 aa 00");
    P::decodeGameInfoToClients(P::encodeGameInfoToClients(nullptr), &target);
    EXPECT_EQ(target.readVersion, -1);
}

TEST(ProtocolMessages, DatagramCutShortAnywhereRaisesBeforeValuesAreUsed)
{
    for (const auto& s : protocolSamples()) {
        const bool records = s.name == "GameInfoToClients" || s.name == "TransponderToClients";
        // Starts at 8 because truncated() needs a whole header, and stops before the full size,
        // which is a valid datagram. Messages that consist of the header alone have nothing to cut
        // and pass through without a round.
        for (std::size_t length = 8; length < s.datagram.size(); ++length) {
            const ByteBuffer t = truncated(s.datagram, length);
            // An activation without ids is complete; the recording start reads its flag byte only.
            if ((s.name == "ActivateMeasurement" && length == 8) || (s.name == "StartRecording" && length >= 13)) {
                // The recording start needs bytes 8 to 11 for the minutes and byte 12 for the
                // flag. Cut to 13, 14 or 15 bytes it still decodes, as the rest is filler.
                EXPECT_NO_THROW(reencode(t)) << s.name << " " << length;
                continue;
            }
            try {
                reencode(t);
                // Reached only if nothing was thrown. It records the failure and lets the loop go
                // on with the other lengths.
                ADD_FAILURE() << s.name << " cut to " << length << " decoded";
            } catch (const EyufProtocolError&) {
            } catch (const EStreamError&) {
                // The game and transponder records raise their own stream errors.
                EXPECT_TRUE(records && length >= 10) << s.name << " " << length;
            }
        }
    }

    // A count that runs past the datagram leaves the out-parameters as they were.
    BinaryWriter w = P::InitDatagram();
    // The count promises 50 characters, or 100 bytes, but only one character follows. The header
    // length is correct, so the count itself has to be held against the bytes that are left.
    w.u16(50);
    w.u16('x');
    P::formatDatagram(w, msg_GameOnGUIDAssigned);
    QString guid = QStringLiteral("keep");
    EXPECT_THROW(P::decodeGameOnGUIDAssigned(w.buffer(), guid), EyufProtocolError);
    EXPECT_EQ(guid, QStringLiteral("keep"));

    // One 32-byte sample follows each count. 1000 is merely too large, -1 must not pass as a small
    // number, and 0x7FFFFFFF times 32 does not fit in 32 bits, where the product would wrap to
    // -32.
    for (std::int32_t count : {1000, -1, 0x7FFFFFFF}) {
        // Without arguments encodeUpdate only opens the datagram. The count and the samples are
        // appended by the caller, and formatDatagram comes last, when the length is known.
        BinaryWriter u = P::encodeUpdate();
        u.i32(count);
        RyufJEPSample{}.writeTo(u);
        P::formatDatagram(u, msg_Update);
        TyufArrayOfJEPSamples samples(3);
        EXPECT_THROW(P::decodeUpdate(u.buffer(), samples), EyufProtocolError) << count;
        // The list keeps its three elements, so the count is checked before the target is resized.
        EXPECT_EQ(samples.size(), 3u);
    }
}

TEST(ProtocolMessages, EventWithAnInvalidGUIDTextIsRejected)
{
    RyufEventFromWeb e;
    ByteBuffer d = P::encodeEventFromWeb(e);
    // Replace the "{" that starts the GUID text.
    const std::uint8_t brace[] = {'{', 0};
    const auto at = std::search(d.begin(), d.end(), std::begin(brace), std::end(brace));
    ASSERT_NE(at, d.end());
    *at = 'x';
    RyufEventFromWeb back;
    back.EventText = QStringLiteral("keep");
    EXPECT_THROW(P::decodeEventFromWeb(d, back), EyufProtocolError);
    // The event text stands before the GUID in the datagram and had already been read. That the
    // old text is still there shows that the target is filled only after the whole event was
    // accepted.
    EXPECT_EQ(back.EventText, QStringLiteral("keep"));
}
