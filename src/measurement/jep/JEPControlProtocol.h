#pragma once
// The hub's control protocol and start-up packets.
//
// Control connection (the hub connects to the control PC): 12-byte frames in both directions,
// message id, parameter 0 and parameter 1, each a little-endian uint32. A settings file is sent as
// MSG_TCP_SEND_FILE (file id, size) followed by the file's bytes, unframed.
//
// Start-up port of the hub: one 5-byte packet per short connection, the four numbers of a dotted
// IPv4 address and a packet id (0 control PC, 1 data receiver).

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace yuf {

// Message ids the system sends or acts on; cyufMessagesarray holds every known id.
inline constexpr std::uint32_t MSG_TCP_CONNECT = 100002;
inline constexpr std::uint32_t MSG_TCP_DISCONNECT = 100003;
inline constexpr std::uint32_t MSG_TCP_INITIALIZE = 100004;
inline constexpr std::uint32_t MSG_TCP_STOP = 100005;
inline constexpr std::uint32_t MSG_TCP_START = 100006;
inline constexpr std::uint32_t MSG_TCP_TP_ACTIVATE = 100101;
inline constexpr std::uint32_t MSG_TCP_TP_DEACTIVATE = 100102;
inline constexpr std::uint32_t MSG_TCP_TP_PAUSE = 100107;
inline constexpr std::uint32_t MSG_TCP_SEND_FILE = 100202;
inline constexpr std::uint32_t MSG_TCP_DATALOG_ENABLE = 100203;
inline constexpr std::uint32_t MSG_TCP_DATALOG_DISABLE = 100204;
inline constexpr std::uint32_t RSP_TCP_ALARM = 200000;
inline constexpr std::uint32_t RSP_TCP_CONNECT = 200002;
inline constexpr std::uint32_t RSP_TCP_INITIALIZE = 200004;
inline constexpr std::uint32_t RSP_TCP_STOP = 200005;
inline constexpr std::uint32_t RSP_TCP_START = 200006;
inline constexpr std::uint32_t RSP_TCP_TP_ACTIVATE = 200101;
inline constexpr std::uint32_t RSP_TCP_TP_DEACTIVATE = 200102;
inline constexpr std::uint32_t RSP_TCP_TP_PAUSE = 200107;
inline constexpr std::uint32_t RSP_TCP_SEND_FILE = 200202;
inline constexpr std::uint32_t RSP_TCP_DATALOG_DISABLE = 200204;
inline constexpr std::uint32_t RSP_TCP_BS_MASTER_SET = 200305;
inline constexpr std::uint32_t RSP_TCP_ERR_RECEIVE_FILE = 300014;
inline constexpr std::uint32_t RSP_TCP_ERR_SEND_FILE = 300015;
inline constexpr std::uint32_t RSP_TCP_ERR_OPEN_CPARAMETER = 300102;
inline constexpr std::uint32_t RSP_TCP_ERR_OPEN_CSYSTEM = 300103;
inline constexpr std::uint32_t RSP_TCP_ERR_OPEN_CTRANSPONDER = 300104;
inline constexpr std::uint32_t RSP_TCP_ERR_HUB_INIT = 300305;
inline constexpr std::uint32_t RSP_TCP_ERR_BS_INIT = 300404;

// Settings files the hub receives.
inline constexpr std::uint32_t FILE_ID_CONF_PARAMETER_TCP = 1;
inline constexpr std::uint32_t FILE_ID_CONF_SYSTEM_TCP = 2;
inline constexpr std::uint32_t FILE_ID_CONF_TRANSPONDER_TCP = 3;
inline constexpr std::uint32_t FILE_ID_CONF_SYSTEM_ETH_TCP = 4;
inline constexpr std::uint32_t FILE_ID_CONF_TRACK_TCP = 5;
inline constexpr std::uint32_t FILE_ID_CONF_MAP_TCP = 6;
inline constexpr std::uint32_t FILE_ID_LOG_CURRENT = 16;
inline constexpr std::uint32_t FILE_ID_LOG_HISTORY = 17;
inline constexpr std::uint32_t FILE_ID_LOG_DEBUG = 18;
inline constexpr std::uint32_t FILE_ID_LOG_DATA = 19;

// One control frame.
struct TRadeveCP {
    static constexpr std::int32_t cSize = 12;
    std::uint32_t msgID = 0;
    std::uint32_t Param0 = 0;
    std::uint32_t Param1 = 0;

    std::array<std::uint8_t, cSize> Encode() const;
    // The frame in the first 12 bytes at `data`.
    static TRadeveCP Decode(const std::uint8_t* data);
    bool operator==(const TRadeveCP&) const = default;
};

// Framing rule of the control connection: a frame is complete once 12 bytes are there.
std::int32_t JEPControlFrameLength(const std::uint8_t* data, std::int32_t size);

// One row of the message table: id, the constant's name and a description.
struct TyufMessageDescription {
    std::int32_t ID;
    const char* Value;
    const char* Descr;
};
inline constexpr int cMaxMessages = 152;
extern const std::array<TyufMessageDescription, cMaxMessages> cyufMessagesarray;
// The first row with that id, or null.
const TyufMessageDescription* FindJEPMessage(std::uint32_t id);
// The log line of a message: "%6d:%d:%d | name | description"; empty for an unknown id.
QString JEPMessageLogLine(std::uint32_t id, std::uint32_t param0, std::uint32_t param1);

// Start-up packet.
struct TIPRecord {
    std::array<std::uint8_t, 4> Octets{};
    std::uint8_t PacketID = 0; // 0 control PC, 1 data receiver
    std::array<std::uint8_t, 5> Bytes() const { return {Octets[0], Octets[1], Octets[2], Octets[3], PacketID}; }
};
inline constexpr std::uint8_t cStartupControlPC = 0;
inline constexpr std::uint8_t cStartupDataReceiver = 1;

// Fills the four octets from a dotted address: each part read as a decimal integer (0 when not a
// number) keeps its low 8 bits; the last part is read from its first three characters only. True
// only when the text has exactly three dots.
bool IPToRecord(const QString& address, TIPRecord& packet);

} // namespace yuf
