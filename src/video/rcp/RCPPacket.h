#pragma once
// Packets of the RCP+ camera control protocol as they travel over TCP (port 1756 of the camera).
//
// One frame on the connection (every multi-byte number big-endian):
//
//   offset size field
//   0      1    frame header version (3)
//   1      1    reserved (0)
//   2      2    packed length: 4 + 16 + payload length, the whole frame
//   4      2    tag (the command)
//   6      1    data type
//   7      1    version (bits 7..4, 3 as sent) and access (bit 0: 1 = write, 0 = read)
//   8      1    action (bits 6..0: request 0, reply 1, message 2, error 3; bit 7 kept)
//   9      1    reserved (0)
//   10     2    client id (given by the camera at registration; 0 before)
//   12     4    session id (0 as sent)
//   16     2    numeric descriptor (the command's instance number)
//   18     2    payload length (at most 256)
//   20     n    payload
//
// RyufTCPHeader holds the first 4 bytes, RyufRCPPacket the 16 packet-header bytes and a payload
// buffer of 256 bytes; both are plain values. RCPPacketCheckLength is the framing rule that the
// framed socket layer uses to cut the received byte stream into frames.
//
//   RyufRCPPacket p;               // reset: zeros, version 3
//   p.SetTag(cnfrcpBicomCommand);
//   ...
//   ByteBuffer frame;
//   p.WriteData(frame);            // 20 + payload length bytes
//   if (!answer.ReadData(frame.data(), frame.size())) ...  // a malformed frame is refused

#include "shared/stream/BinaryStream.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace yuf {

enum TRCPTag : std::uint8_t {
    cnfrcpUnknown = 0,
    cnfRCPClientRegistration,
    cnfrcpBicomCommand,
    cnfrcpTransferTransparentData,
    cnfrcpReboot,
    cnfrcpSetTime,
};

enum TRCPDataType : std::uint8_t {
    rcpdtUnknown = 0,
    rcpdtF_FLAG,
    rcpdtT_OCTET,
    rcpdtT_WORD,
    rcpdtT_INT,
    rcpdtT_DWORD,
    rcpdtP_OCTET,
    rcpdtP_STRING,
    rcpdtP_UNICODE,
};

enum TRCPOperation : std::uint8_t { rcpopNone = 0, rcpopRead, rcpopWrite };

enum TRCPAction : std::uint8_t { rcpactNone = 0, rcpactRequest, rcpactReply, rcpactMessage, rcpactError };

// Which axes a position request asks for.
enum TRCPPanTiltZoom : std::uint8_t { rcpptzNone = 0, rcpptzPan, rcpptzTilt, rcpptzZoom, rcpptzAll };

// Error codes, carried as the first payload byte of a packet whose action is error.
enum TRCP_ERROR : std::uint8_t {
    RCP_ERROR_INVALID_VERSION = 16,
    RCP_ERROR_NOT_REGISTERED = 32,
    RCP_ERROR_INVALID_CLIENT_ID = 33,
    RCP_ERROR_INVALID_METHOD = 48,
    RCP_ERROR_INVALID_CMD = 64,
    RCP_ERROR_INVALID_ACCESS_TYPE = 80,
    RCP_ERROR_INVALID_DATA_TYPE = 96,
    RCP_ERROR_WRITE_ERROR = 112,
    RCP_ERROR_PACKET_SIZE = 128,
    RCP_ERROR_READ_NOT_SUPPORTED = 144,
    RCP_ERROR_INVALID_AUTH_LEVEL = 160,
    RCP_ERROR_INVAILD_SESSION_ID = 176,
    RCP_ERROR_TRY_LATER = 192,
    RCP_ERROR_COMMAND_SPECIFIC = 224,
    RCP_ERROR_UNKNOWN = 255,
};

inline constexpr std::int32_t cRCPFrameHeaderSize = 4;
inline constexpr std::int32_t cRCPPacketHeaderSize = 16;
inline constexpr std::int32_t cRCPMaxPayload = 256;
// The shortest and the longest frame a camera can send.
inline constexpr std::int32_t cRCPMinFrame = cRCPFrameHeaderSize + cRCPPacketHeaderSize;
inline constexpr std::int32_t cRCPMaxFrame = cRCPMinFrame + cRCPMaxPayload;

// The text of an error code; empty for a code without one.
QString ErrorMessage(std::uint8_t code);

// The 4-byte frame header.
class RyufTCPHeader {
public:
    RyufTCPHeader() { Reset(); }
    // All 0, then version 3.
    void Reset();
    void SetVersion(std::uint8_t v) { FData[0] = v; }
    std::uint8_t GetVersion() const { return FData[0]; }
    void SetPackedLength(std::uint16_t v);
    std::uint16_t GetPackedLength() const;
    const std::array<std::uint8_t, cRCPFrameHeaderSize>& GetData() const { return FData; }

private:
    std::array<std::uint8_t, cRCPFrameHeaderSize> FData{};
};

// One packet: the 16 header bytes and the payload buffer.
class RyufRCPPacket {
public:
    RyufRCPPacket() { Reset(); }
    // All header and payload bytes 0, then version 3.
    void Reset();

    // cnfrcpUnknown leaves the tag bytes as they are.
    void SetTag(TRCPTag tag);
    void SetDataType(TRCPDataType type);
    // Bit 0 of the access byte: set for rcpopWrite, cleared for anything else.
    void SetReadWrite(TRCPOperation op);
    // Bits 6..0 of the action byte (bit 7 kept); rcpactNone leaves the byte as it is.
    void SetAction(TRCPAction action);
    // Bits 7..4 of the access byte (the low nibble kept).
    void SetVersion(std::uint8_t version);
    void SetClientID(std::uint16_t id);
    void SetNumericDescriptor(std::uint16_t descriptor);
    // Lengths beyond the payload buffer are cut to its size.
    void SetPayloadLength(std::uint16_t length);

    TRCPTag GetTag() const;
    std::uint16_t GetTagCode() const;
    std::uint8_t GetDataTypeCode() const { return FHeader[2]; }
    bool IsWrite() const { return (FHeader[3] & 0x01) != 0; }
    TRCPAction GetAction() const;
    std::uint8_t GetVersion() const { return static_cast<std::uint8_t>(FHeader[3] >> 4); }
    std::uint16_t GetClientID() const;
    std::uint16_t GetNumericDescriptor() const;
    std::uint16_t GetPayloadLength() const;
    // The error text of an error packet; empty for other packets, an empty payload or an unknown
    // code.
    QString GetErrorMessage() const;

    // The 16 header bytes and the payload buffer, writable in place.
    std::array<std::uint8_t, cRCPPacketHeaderSize>& GetData() { return FHeader; }
    const std::array<std::uint8_t, cRCPPacketHeaderSize>& GetData() const { return FHeader; }
    std::array<std::uint8_t, cRCPMaxPayload>& GetPayLoad() { return FPayload; }
    const std::array<std::uint8_t, cRCPMaxPayload>& GetPayLoad() const { return FPayload; }
    // Copies bytes into the payload from `offset` on and sets the payload length to the end of
    // them. Bytes beyond the buffer are dropped.
    void SetPayload(const std::uint8_t* data, std::size_t size, std::size_t offset = 0);

    // Sets the version to 3 and replaces the stream's content with the frame: frame header,
    // packet header, payload-length payload bytes.
    void WriteData(ByteBuffer& stream);
    ByteBuffer ToFrame();
    // Reads one whole frame. Refused (false, the packet unchanged): fewer bytes than a frame
    // header, a size other than the packed length, a packed length below 20, a payload length
    // above 256 or one that disagrees with the packed length. Otherwise the header and payload
    // are taken, the rest of the payload buffer is zeroed and the answer is true.
    bool ReadData(const std::uint8_t* data, std::size_t size);
    bool ReadData(const ByteBuffer& stream) { return ReadData(stream.data(), stream.size()); }

private:
    std::array<std::uint8_t, cRCPPacketHeaderSize> FHeader{};
    std::array<std::uint8_t, cRCPMaxPayload> FPayload{};
};

// Framing rule: with at least 4 bytes whose packed length (bytes 2..3) is a possible frame length
// (20 .. 276) and not above `count`, that length (one complete frame); -1 while more bytes are
// needed. A header with an impossible packed length gives `count`: everything received is handed
// over as one frame, which RyufRCPPacket::ReadData refuses, so the owner can reset the connection
// instead of waiting for bytes that will never make a frame.
std::int32_t RCPPacketCheckLength(const std::uint8_t* data, std::int32_t count);

} // namespace yuf
