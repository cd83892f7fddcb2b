/*
 * Builds and reads camera control packets as raw bytes. The setters write each field straight into
 * FHeader and the getters decode the same bytes, so no second copy of a field can drift apart. On
 * the way out WriteData puts a RyufTCPHeader in front of header and payload; on the way in
 * RCPPacketCheckLength finds where a frame ends and ReadData checks that frame before taking it.
 * Tags are translated through one table in both directions.
 */
#include "video/rcp/RCPPacket.h"

#include <algorithm>

namespace yuf {

namespace {

constexpr std::uint8_t cVersion = 3;

// The caller guarantees two readable bytes. The high byte comes first: 0x09, 0xA5 gives 0x09A5.
std::uint16_t getBE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void putBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

struct TagCode {
    TRCPTag tag;
    std::uint16_t code;
};
// SetTag and GetTag both search this table, so a new tag needs a row here: without one SetTag
// changes nothing and GetTag answers cnfrcpUnknown.
constexpr TagCode cTags[] = {
    {cnfRCPClientRegistration, 0xFF00}, {cnfrcpBicomCommand, 0x09A5}, {cnfrcpTransferTransparentData, 0xFFDD},
    {cnfrcpReboot, 0x0811},             {cnfrcpSetTime, 0x0A0F},
};

std::uint8_t dataTypeCode(TRCPDataType type)
{
    switch (type) {
    case rcpdtT_OCTET: return 0x01;
    case rcpdtT_WORD: return 0x02;
    case rcpdtT_INT: return 0x04;
    case rcpdtT_DWORD: return 0x08;
    case rcpdtP_OCTET: return 0x0C;
    case rcpdtP_STRING: return 0x10;
    case rcpdtP_UNICODE: return 0x14;
    // The flag type and the unknown type share code 0, so the byte alone cannot tell them apart.
    case rcpdtUnknown:
    case rcpdtF_FLAG: break;
    }
    return 0x00;
}

} // namespace

QString ErrorMessage(std::uint8_t code)
{
    switch (code) {
    case RCP_ERROR_INVALID_VERSION: return QStringLiteral("RCP_ERROR_INVALID_VERSION");
    case RCP_ERROR_NOT_REGISTERED: return QStringLiteral("RCP_ERROR_NOT_REGISTERED");
    case RCP_ERROR_INVALID_CLIENT_ID: return QStringLiteral("RCP_ERROR_INVALID_CLIENT_ID");
    case RCP_ERROR_INVALID_METHOD: return QStringLiteral("RCP_ERROR_INVALID_METHOD");
    case RCP_ERROR_INVALID_CMD: return QStringLiteral("RCP_ERROR_INVALID_CMD");
    case RCP_ERROR_INVALID_ACCESS_TYPE: return QStringLiteral("RCP_ERROR_INVALID_ACCESS_TYPE");
    case RCP_ERROR_INVALID_DATA_TYPE: return QStringLiteral("RCP_ERROR_INVALID_DATA_TYPE");
    case RCP_ERROR_WRITE_ERROR: return QStringLiteral("RCP_ERROR_WRITE_ERROR");
    case RCP_ERROR_PACKET_SIZE: return QStringLiteral("RCP_ERROR_PACKET_SIZE");
    case RCP_ERROR_READ_NOT_SUPPORTED: return QStringLiteral("RCP_ERROR_READ_NOT_SUPPORTED");
    case RCP_ERROR_INVALID_AUTH_LEVEL: return QStringLiteral("RCP_ERROR_INVALID_AUTH_LEVEL");
    case RCP_ERROR_INVAILD_SESSION_ID: return QStringLiteral("RCP_ERROR_INVAILD_SESSION_ID");
    case RCP_ERROR_TRY_LATER: return QStringLiteral("RCP_ERROR_TRY_LATER");
    case RCP_ERROR_COMMAND_SPECIFIC: return QStringLiteral("RCP_ERROR_COMMAND_SPECIFIC");
    case RCP_ERROR_UNKNOWN: return QStringLiteral("RCP_ERROR_UNKNOWN");
    default: return {};
    }
}

// ---- RyufTCPHeader -----------------------------------------------------------------------------

void RyufTCPHeader::Reset()
{
    FData.fill(0);
    FData[0] = cVersion;
}

void RyufTCPHeader::SetPackedLength(std::uint16_t v)
{
    putBE16(&FData[2], v);
}

std::uint16_t RyufTCPHeader::GetPackedLength() const
{
    return getBE16(&FData[2]);
}

// ---- RyufRCPPacket -----------------------------------------------------------------------------

void RyufRCPPacket::Reset()
{
    FHeader.fill(0);
    FPayload.fill(0);
    // The version comes after the zeroing, which would wipe it; byte 3 becomes 0x30.
    SetVersion(cVersion);
}

void RyufRCPPacket::SetTag(TRCPTag tag)
{
    for (const TagCode& t : cTags)
        if (t.tag == tag)
            putBE16(&FHeader[0], t.code);
}

void RyufRCPPacket::SetDataType(TRCPDataType type)
{
    FHeader[2] = dataTypeCode(type);
}

void RyufRCPPacket::SetReadWrite(TRCPOperation op)
{
    if (op == rcpopWrite)
        FHeader[3] |= 0x01;
    else
        FHeader[3] &= static_cast<std::uint8_t>(~0x01);
}

void RyufRCPPacket::SetAction(TRCPAction action)
{
    if (action == rcpactNone)
        return;
    // The enum counts from rcpactRequest = 1 while the wire counts from 0, so rcpactError (4) is
    // sent as 3. rcpactNone has no wire code and would wrap to 255, hence the early return above.
    const auto code = static_cast<std::uint8_t>(action - rcpactRequest);
    FHeader[4] = static_cast<std::uint8_t>((FHeader[4] & 0x80) | code);
}

void RyufRCPPacket::SetVersion(std::uint8_t version)
{
    FHeader[3] = static_cast<std::uint8_t>((FHeader[3] & 0x0F) | (version << 4));
}

void RyufRCPPacket::SetClientID(std::uint16_t id)
{
    putBE16(&FHeader[6], id);
}

void RyufRCPPacket::SetNumericDescriptor(std::uint16_t descriptor)
{
    putBE16(&FHeader[12], descriptor);
}

void RyufRCPPacket::SetPayloadLength(std::uint16_t length)
{
    putBE16(&FHeader[14], std::min<std::uint16_t>(length, cRCPMaxPayload));
}

TRCPTag RyufRCPPacket::GetTag() const
{
    const std::uint16_t code = GetTagCode();
    for (const TagCode& t : cTags)
        if (t.code == code)
            return t.tag;
    return cnfrcpUnknown;
}

std::uint16_t RyufRCPPacket::GetTagCode() const
{
    return getBE16(&FHeader[0]);
}

TRCPAction RyufRCPPacket::GetAction() const
{
    // Undoes the shift of SetAction: 0x83 loses bit 7, leaves 3 and gives rcpactError. Codes above
    // 3 have no enumerator and give rcpactNone.
    const std::uint8_t code = FHeader[4] & 0x7F;
    return code <= 3 ? static_cast<TRCPAction>(rcpactRequest + code) : rcpactNone;
}

std::uint16_t RyufRCPPacket::GetClientID() const
{
    return getBE16(&FHeader[6]);
}

std::uint16_t RyufRCPPacket::GetNumericDescriptor() const
{
    return getBE16(&FHeader[12]);
}

std::uint16_t RyufRCPPacket::GetPayloadLength() const
{
    return getBE16(&FHeader[14]);
}

QString RyufRCPPacket::GetErrorMessage() const
{
    if (GetAction() != rcpactError || GetPayloadLength() == 0)
        return {};
    return ErrorMessage(FPayload[0]);
}

void RyufRCPPacket::SetPayload(const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    if (offset >= FPayload.size())
        return;
    // The sum offset + size is never formed, so a huge size cannot wrap around. With offset 250
    // and size 10, n is 6 and the length becomes 256. The length is set to the end of this piece
    // even when an earlier call reached further, so pieces go in ascending order.
    const std::size_t n = std::min(size, FPayload.size() - offset);
    std::copy_n(data, n, FPayload.begin() + static_cast<std::ptrdiff_t>(offset));
    SetPayloadLength(static_cast<std::uint16_t>(offset + n));
}

void RyufRCPPacket::WriteData(ByteBuffer& stream)
{
    SetVersion(cVersion);
    // GetData lets callers write the header directly, past the limit in SetPayloadLength; this cap
    // keeps the copy below inside FPayload.
    const std::uint16_t payload = std::min<std::uint16_t>(GetPayloadLength(), cRCPMaxPayload);
    RyufTCPHeader header;
    header.SetVersion(GetVersion());
    header.SetPackedLength(static_cast<std::uint16_t>(payload + cRCPMinFrame));
    // The frame is sized once and filled in place.
    stream.assign(static_cast<std::size_t>(cRCPMinFrame) + payload, 0);
    auto out = std::copy(header.GetData().begin(), header.GetData().end(), stream.begin());
    out = std::copy(FHeader.begin(), FHeader.end(), out);
    std::copy_n(FPayload.begin(), payload, out);
}

ByteBuffer RyufRCPPacket::ToFrame()
{
    ByteBuffer frame;
    WriteData(frame);
    return frame;
}

bool RyufRCPPacket::ReadData(const std::uint8_t* data, std::size_t size)
{
    if (size < static_cast<std::size_t>(cRCPFrameHeaderSize))
        return false;
    const std::uint16_t packed = getBE16(data + 2);
    if (packed != size || packed < cRCPMinFrame)
        return false;
    // Reading frame bytes 18 and 19 relies on the check above, which guarantees at least 20 bytes.
    const std::uint16_t payload = getBE16(data + cRCPFrameHeaderSize + 14);
    if (payload > cRCPMaxPayload || payload != packed - cRCPMinFrame)
        return false;
    // Every check has to stay above this first write, as a refused frame must leave the packet
    // unchanged.
    std::copy_n(data + cRCPFrameHeaderSize, cRCPPacketHeaderSize, FHeader.begin());
    std::copy_n(data + cRCPMinFrame, payload, FPayload.begin());
    // Clears what a longer earlier packet left behind the new payload.
    std::fill(FPayload.begin() + payload, FPayload.end(), 0);
    return true;
}

std::int32_t RCPPacketCheckLength(const std::uint8_t* data, std::int32_t count)
{
    if (count < cRCPFrameHeaderSize)
        return -1;
    const std::int32_t packed = getBE16(data + 2);
    if (packed < cRCPMinFrame || packed > cRCPMaxFrame)
        return count;
    // With 40 bytes received and a packed length of 29 the answer is 29, and 11 bytes remain for
    // the next frame; with 25 received it is -1.
    return packed <= count ? packed : -1;
}

} // namespace yuf
