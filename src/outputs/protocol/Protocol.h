#pragma once
// The desktop-client protocol: datagram framing, the primitive encodings and one encoder and one
// decoder per message.
//
// Every datagram is an 8-byte header followed by its payload (little-endian):
//
//   offset 0  uint32  message type: the message code in the low byte, the upper three bytes 0
//   offset 4  uint32  total length of the datagram, header included (8 without payload)
//   offset 8  ...     payload, field by field
//
// Strings are a uint16 count of UTF-16 code units followed by the units (UTF-16LE); word arrays
// a uint8 count followed by uint16 values; date-times an 8-byte double (days since 30 Dec 1899);
// GUIDs a string in the 38-character form with braces and upper-case digits. A string longer
// than 65535 units (an array longer than 255 values) is written with its length modulo 65536
// (256) and exactly that many units, so it is cut, never mis-framed.
//
// Encoders build the newest layout and hand back the complete datagram. Decoders take one
// received datagram, check its header against their code and read the payload into their
// out-parameters; they read the layout of the class-wide Version(), which the server keeps at 21
// from its first connection on. A datagram that is malformed in any way (wrong type word, header
// length that differs from its size, a field, string, array or record count running past its
// end, a GUID text that is no GUID) raises EyufProtocolError before anything of the bad value is
// used; only the game and transponder records of codes 71 and 72 raise their own stream errors.
//
//   ByteBuffer d = TyufProtocol::encodeCameraZoom(2, 5);
//   ...
//   switch (TyufProtocol::DatagramType(d)) {
//   case msg_CameraZoom: { std::uint8_t cam, zoom; TyufProtocol::decodeCameraZoom(d, cam, zoom); ... }
//   }

#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace yuf {

class TyufTransponderData;
class IyufProtocolGame;

// The protocol version this server speaks.
inline constexpr std::int32_t cyufProtocolVersion = 21;
// Client protocol versions that changed a message's layout, named after what they added (With)
// or dropped (Without).
// Of a camera's settings.
inline constexpr std::int32_t cyufProtocolVersionWithCameraAddress = 1;
inline constexpr std::int32_t cyufProtocolVersionWithEventJEPTime = 2;
// Pitch and preparation ids in the activation and the status, in place of the pitch's name.
inline constexpr std::int32_t cyufProtocolVersionWithPitchIDs = 3;
// The activation without the two leading strings.
inline constexpr std::int32_t cyufProtocolVersionWithoutActivationNames = 4;
// The remaining time and the last error in the status.
inline constexpr std::int32_t cyufProtocolVersionWithStatusDetails = 4;
// A camera's state and tracking mode, and its positions.
inline constexpr std::int32_t cyufProtocolVersionWithCameraState = 7;
inline constexpr std::int32_t cyufProtocolVersionWithCameraPresets = 8;
inline constexpr std::int32_t cyufProtocolVersionWithCameraManufacturer = 9;
// A camera's line index and the file of its recording.
inline constexpr std::int32_t cyufProtocolVersionWithCameraLine = 10;
inline constexpr std::int32_t cyufProtocolVersionWithCameraRecordingStart = 11;
inline constexpr std::int32_t cyufProtocolVersionWithCameraLogin = 12;
inline constexpr std::int32_t cyufProtocolVersionWithEventGUID = 15;
inline constexpr std::int32_t cyufProtocolVersionWithBallTrackingVideo = 16;
// A camera's stream address and GameOn id.
inline constexpr std::int32_t cyufProtocolVersionWithCameraStream = 17;
// The event's symbol and remark.
inline constexpr std::int32_t cyufProtocolVersionWithEventSymbol = 21;
// The session stream version that the game and transponder messages carry.
inline constexpr std::uint8_t cyufProtocolStreamVersion = 170;
// Size of the datagram header.
inline constexpr std::int32_t cyufDatagramHeaderSize = 8;

// Message codes (the low byte of a datagram's type word). Codes not listed are not used.
enum TyufClientServerProtocol : std::uint8_t {
    msg_None = 0,
    msg_ActivateMeasurement = 1,
    msg_ActivateMeasurementResponse = 2,
    msg_Logout = 3,
    msg_CurrentStatus = 4,
    msg_MeasurementStateChanged = 5,
    msg_AuthenticatedUser = 6,
    msg_Reconnected = 7,
    msg_GetLastSendJEPTimestamp = 8,
    msg_LastSendJEPTimestamp = 9,
    msg_Update = 10,
    msg_LiveData = 11,
    msg_CamPosition = 12,
    msg_StartRecording = 15,
    msg_StopRecording = 16,
    msg_VideoRecording = 17,
    msg_CameraGetCount = 18,
    msg_CameraSetup = 19,
    msg_CameraFollow = 20,
    msg_CameraFollowing = 21,
    msg_CameraZoom = 22,
    msg_CameraGetPositions = 23,
    msg_CameraPositions = 24,
    msg_CameraGotoPos = 25,
    msg_CameraManual = 26,
    msg_CameraZoomed = 27,
    msg_CameraPTZSpeed = 28,
    msg_CameraRecording = 29,
    msg_CameraContolling = 32, // declared only: no encoder or decoder
    msg_CameraGotoPTZ = 33,    // declared only: no encoder or decoder
    msg_EventFromWeb = 40,
    msg_EventToClients = 41,
    msg_PlayListItem = 42,
    msg_ClipCreated = 43,
    msg_ChangeAthletesVest = 44,
    msg_BalltrackingPostProcessFile = 50,
    msg_MainClient_Request = 60,
    msg_MainClient_Reply = 61,
    msg_GameInfoToClients = 71,
    msg_TransponderToClients = 72,
    msg_GameOnGUIDAssigned = 80,
    msg_EventMessage = 98,
    msg_ProtocolVersion = 99,
};

// The measurement state reported to desktop clients.
enum TyufMeasurementStatus : std::uint8_t {
    imsNone = 0,
    imsIdle = 1,
    imsActivated = 2,
    imsRecording = 3,
    imsInitializing = 4,
    imsFieldRequired = 5,
    imsFieldNotFound = 6,
    imsPreparationNotFound = 7,
    imsCannotChangeFieldWhileRecording = 8,
    imsJEPServerFailed = 9,
    imsVideoServerFailed = 10,
    imsRecordingServerFailed = 11,
};
YUF_ENUM_RANGE(TyufMeasurementStatus, imsNone, imsRecordingServerFailed);

// The kind of a text message to desktop clients.
enum TyufEventMessageType : std::uint8_t {
    emtNone = 0,
    emtInformation = 1,
    emtWarning = 2,
    emtError = 3,
    emtDebug = 4,
};
YUF_ENUM_RANGE(TyufEventMessageType, emtNone, emtDebug);

// A received datagram that does not match what its decoder expects.
class EyufProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The codec: class-level operations only, never instantiated.
class TyufProtocol {
public:
    TyufProtocol() = delete;

    using Datagram = std::span<const std::uint8_t>;

    // ---- version --------------------------------------------------------------------------------
    // The protocol version whose layouts the decoders read (21 until a peer announces another).
    static std::int32_t Version() { return FVersion.load(std::memory_order_relaxed); }

    // ---- framing --------------------------------------------------------------------------------
    // The framing rule of the socket layer: the total length of the first complete datagram in
    // data[0..size), or -1 while more bytes are needed. A header announcing fewer than 8 bytes
    // (0 or negative included) never completes, so no datagram shorter than its header is ever
    // handed on; TyufProtocolConnection closes such a peer.
    static std::int32_t BoundaryCheck(const std::uint8_t* data, std::int32_t size);
    // The total length a header announces (bytes 4..7 as a signed value); needs size >= 8.
    static std::int32_t HeaderLength(const std::uint8_t* data);
    // The message code of a received datagram: msg_None below 5 bytes, else the low byte of the
    // type word (whatever its upper bytes hold).
    static TyufClientServerProtocol DatagramType(Datagram datagram);
    // Checks the header against the expected code and the datagram's size; leaves the reader at
    // the start of the payload. Raises EyufProtocolError.
    static void checkDatagramFormat(BinaryReader& r, TyufClientServerProtocol code);
    // A writer holding an empty 8-byte header, positioned at the payload.
    static BinaryWriter InitDatagram();
    // Writes the code and the total length into the header once the payload is written.
    static void formatDatagram(BinaryWriter& w, TyufClientServerProtocol code);

    // ---- primitive encodings ------------------------------------------------------------------
    static void WriteString(BinaryWriter& w, const QString& text);
    static QString ReadString(BinaryReader& r);
    static void WriteArrayOfWord(BinaryWriter& w, const TyufArrayOfWord& values);
    static TyufArrayOfWord ReadArrayOfWord(BinaryReader& r);
    // The GUID as a string in its 38-character form with braces and upper-case digits.
    static void WriteGUID(BinaryWriter& w, const QUuid& guid);
    // Raises EyufProtocolError for a text that is not a GUID in that form.
    static QUuid ReadGUID(BinaryReader& r);

    // ---- records carried by the messages --------------------------------------------------------
    // A camera of msg_CameraSetup; RTSP stream and GameOn id only for a client version above 16.
    static void writeCamSetting(BinaryWriter& w, const TyufCamSetting& cam, std::int32_t clientVersion);
    // Reads the fields the given version carries into a cleared setting.
    static TyufCamSetting readCamSetting(BinaryReader& r, std::int32_t version);
    // The camera position report of msg_CamPosition.
    static void writeCamPosition(BinaryWriter& w, const RyufCamPosCommunication& pos);
    static void readCamPosition(BinaryReader& r, RyufCamPosCommunication& pos);
    // The event of msg_EventFromWeb (withRemark false) and msg_EventToClients (withRemark true).
    static void writeEvent(BinaryWriter& w, const RyufEventFromWeb& event, bool withRemark);
    static void readEvent(BinaryReader& r, RyufEventFromWeb& event, bool withRemark, std::int32_t version);

    // ---- messages -------------------------------------------------------------------------------
    // 1: both ids left out when the pitch id is 0; then the decoder gives pitch id 0 and leaves
    // the prepared recording id as it was.
    static ByteBuffer encodeActivateMeasurement(std::int32_t pitchId, std::int32_t preparationId);
    static void decodeActivateMeasurement(Datagram d, std::int32_t& pitchId, std::int32_t& preparationId);
    // 2: a value outside the enumeration reads as imsNone.
    static ByteBuffer encodeActivateMeasurementResponse(TyufMeasurementStatus status);
    static void decodeActivateMeasurementResponse(Datagram d, TyufMeasurementStatus& status);
    // 3
    static ByteBuffer encodeLogout();
    static void decodeLogout(Datagram d);
    // 4: the status is read from the low byte of its word.
    static ByteBuffer encodeCurrenctStatus(std::int32_t pitchId, std::int32_t preparationId,
                                           TyufMeasurementStatus status, std::int32_t remainingMS,
                                           const QString& lastError);
    static void decodeCurrentStatus(Datagram d, std::int32_t& pitchId, std::int32_t& preparationId,
                                    TyufMeasurementStatus& status, std::int32_t& remainingMS, QString& lastError);
    // 5
    static ByteBuffer encodeMeasurementStateChanged(TyufMeasurementStatus status, std::int32_t remainingMS);
    static void decodeMeasurementStateChanged(Datagram d, TyufMeasurementStatus& status, std::int32_t& remainingMS);
    // 6: the encoder sends this codec's version (21).
    static ByteBuffer encodeAuthenticatedUser(const QString& userName);
    static void decodeAuthenticatedUser(Datagram d, QString& userName, std::int32_t& clientVersion);
    // 7
    static ByteBuffer encodeReconnected(std::uint32_t lastJEPTimestamp);
    static void decodeReconnected(Datagram d, std::uint32_t& lastJEPTimestamp);
    // 8
    static ByteBuffer encodeGetLastSendJEPTimestamp();
    static void decodeGetLastSendJEPTimestamp(Datagram d);
    // 9
    static ByteBuffer encodeLastSendJEPTimestamp(std::uint32_t lastJEPTimestamp);
    static void decodeLastSendJEPTimestamp(Datagram d, std::uint32_t& lastJEPTimestamp);
    // 10: encodeUpdate() gives the header alone; the sender appends the int32 count and the
    // 32-byte samples and completes it with formatDatagram(w, msg_Update). The overload with
    // samples does all of it.
    static BinaryWriter encodeUpdate();
    static ByteBuffer encodeUpdate(std::span<const RyufJEPSample> samples);
    static void decodeUpdate(Datagram d, TyufArrayOfJEPSamples& samples);
    // 11: 0 stop, 1 start, 2 resume.
    static ByteBuffer encodeLiveData(std::int32_t state);
    static void decodeLiveData(Datagram d, std::int32_t& state);
    // 12
    static ByteBuffer encodeCamPositon(const RyufCamPosCommunication& pos);
    static void decodeCamPosition(Datagram d, RyufCamPosCommunication& pos);
    // 15: maximum length in minutes (0 = none) and the ball-tracking video flag.
    static ByteBuffer encodeStartRecording(std::int32_t minutes, bool ballTrackingVideo);
    static void decodeStartRecording(Datagram d, std::int32_t& minutes, bool& ballTrackingVideo);
    // 16
    static ByteBuffer encodeStopRecording();
    static void decodeStopRecording(Datagram d);
    // 17
    static ByteBuffer encodeVideoRecording(bool recording);
    static void decodeVideoRecording(Datagram d, bool& recording);
    // 18
    static ByteBuffer encodeCameraGetCount();
    static void decodeCameraGetCount(Datagram d);
    // 19: the layout follows the version the requesting client reported.
    static ByteBuffer encodeCameraSettings(const TyufArrayOfCamSetting& cameras, std::int32_t clientVersion);
    static void decodeCameraSettings(Datagram d, TyufArrayOfCamSetting& cameras);
    // 20
    static ByteBuffer encodeCameraFollow(std::uint8_t camera, const TyufArrayOfWord& antennas);
    static void decodeCameraFollow(Datagram d, std::uint8_t& camera, TyufArrayOfWord& antennas);
    // 21
    static ByteBuffer encodeCameraFollowing(std::uint8_t camera, const TyufArrayOfWord& antennas,
                                            TyufTrackingMode mode);
    static void decodeCameraFollowing(Datagram d, std::uint8_t& camera, TyufArrayOfWord& antennas,
                                      TyufTrackingMode& mode);
    // 22: relative zoom, unsigned.
    static ByteBuffer encodeCameraZoom(std::uint8_t camera, std::uint8_t zoom);
    static void decodeCameraZoom(Datagram d, std::uint8_t& camera, std::uint8_t& zoom);
    // 23
    static ByteBuffer encodeCameraGetPositions();
    static void decodeCameraGetPositions(Datagram d);
    // 24: at most 255 preset names (the count is one byte).
    static ByteBuffer encodeCameraPositions(std::uint8_t camera, const QStringList& presets);
    static void decodeCameraPositions(Datagram d, std::uint8_t& camera, QStringList& presets);
    // 25
    static ByteBuffer encodeCameraGotoPosition(std::uint8_t camera, const QString& preset);
    static void decodeCameraGotoPosition(Datagram d, std::uint8_t& camera, QString& preset);
    // 26
    static ByteBuffer encodeCameraManuel(std::uint8_t camera);
    static void decodeCameraManuel(Datagram d, std::uint8_t& camera);
    // 27
    static ByteBuffer encodeCameraZoomed(std::uint8_t camera, std::uint8_t zoom);
    static void decodeCameraZoomed(Datagram d, std::uint8_t& camera, std::uint8_t& zoom);
    // 28
    static ByteBuffer encodeCameraPTZSpeed(std::uint8_t camera, std::int32_t pan, std::int32_t tilt, std::int32_t zoom);
    static void decodeCameraPTZSpeed(Datagram d, std::uint8_t& camera, std::int32_t& pan, std::int32_t& tilt,
                                     std::int32_t& zoom);
    // 29
    static ByteBuffer encodeCamRecording(std::uint8_t camera, TyufCamConnection state, const QString& fileName,
                                         std::int32_t jepStartTime);
    static void decodeCamRecording(Datagram d, std::uint8_t& camera, TyufCamConnection& state, QString& fileName,
                                   std::int32_t& jepStartTime);
    // 40, 41
    static ByteBuffer encodeEventFromWeb(const RyufEventFromWeb& event);
    static void decodeEventFromWeb(Datagram d, RyufEventFromWeb& event);
    static ByteBuffer encodeEventToClient(const RyufEventFromWeb& event);
    static void decodeEventToClient(Datagram d, RyufEventFromWeb& event);
    // 42
    static ByteBuffer encodePlayListItem(std::uint8_t camera, std::uint16_t antenna, std::int32_t startMS,
                                         std::int32_t endMS, std::int32_t run, std::int32_t section,
                                         std::int32_t order);
    static void decodePlayListItem(Datagram d, std::uint8_t& camera, std::uint16_t& antenna, std::int32_t& startMS,
                                   std::int32_t& endMS, std::int32_t& run, std::int32_t& section,
                                   std::int32_t& order);
    // 43
    static ByteBuffer encodeClipCreated(const QString& fileName, std::uint16_t antenna, std::int32_t startMS,
                                        std::int32_t run, std::int32_t section);
    static void decodeClipCreated(Datagram d, QString& fileName, std::uint16_t& antenna, std::int32_t& startMS,
                                  std::int32_t& run, std::int32_t& section);
    // 44
    static ByteBuffer encodeChangeAthletesVest(const QString& oldVestID, const QString& newVestID);
    static void decodeChangeAthletesVest(Datagram d, QString& oldVestID, QString& newVestID);
    // 50
    static ByteBuffer encodeBalltrackingPostProcessFile(const QString& fileName);
    static void decodeBalltrackingPostProcessFile(Datagram d, QString& fileName);
    // 60, 61
    static ByteBuffer encodeMainClientRequest();
    static void decodeMainClientRequest(Datagram d);
    static ByteBuffer encodeMainClientReply(bool accepted);
    static void decodeMainClientReply(Datagram d, bool& accepted);
    // 71: presence 0 without a game. The decoder reads only at version 21 and a stream version
    // of 170, and fills the target only when one is given; otherwise it leaves it untouched.
    static ByteBuffer encodeGameInfoToClients(IyufProtocolGame* game);
    static void decodeGameInfoToClients(Datagram d, IyufProtocolGame* target);
    // 72: the transponder's properties-only record; same rules as 71.
    static ByteBuffer encodeTransponderToClients(TyufTransponderData* transponder);
    static void decodeTransponderToClients(Datagram d, TyufTransponderData* target);
    // 80
    static ByteBuffer encodeGameOnGUIDAssigned(const QString& guid);
    static void decodeGameOnGUIDAssigned(Datagram d, QString& guid);
    // 98: the type is read from the low byte of its word.
    static ByteBuffer encodeEventMessageText(TyufEventMessageType type, const QString& text);
    static void decodeEventMessageText(Datagram d, TyufEventMessageType& type, QString& text);
    // 99: the encoder sets Version() to 21 first; the decoder sets it to the value read.
    static ByteBuffer encodeProtocolVersion();
    static void decodeProtocolVersion(Datagram d, std::int32_t& version);

private:
    static inline std::atomic<std::int32_t> FVersion{cyufProtocolVersion};
};

} // namespace yuf
