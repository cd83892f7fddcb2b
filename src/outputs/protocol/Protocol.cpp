/*
 * Turns protocol messages into binary datagrams and back. An encoder reserves a zeroed header,
 * appends the payload and then patches message code and total length into the header; a decoder
 * checks those two values first and then reads the fields in the order they were written. Fields
 * carry no tags, so an encoder and its decoder have to change together. Several decoders choose an
 * older layout by Version(), and building or decoding a protocol version message stores FVersion,
 * so that exchange belongs before them. BoundaryCheck finds where one datagram ends in a receive
 * buffer, and DatagramType tells which decoder fits it.
 */
#include "outputs/protocol/Protocol.h"

#include "model/transponder/TransponderData.h"
#include "outputs/protocol/ProtocolGame.h"

#include <string>
#include <utility>

namespace yuf {

namespace {

using Datagram = TyufProtocol::Datagram;

[[noreturn]] void raise(const std::string& text) { throw EyufProtocolError(text); }

// Guards a read whose size comes from the datagram itself. Calling it before allocating or looping
// means an announced count cannot ask for more than the bytes that really arrived.
void needBytes(const BinaryReader& r, std::size_t n, const char* what)
{
    // Compares with what is left instead of adding n to the position, so a huge n cannot wrap
    // around and pass.
    if (n > r.remaining())
        raise(std::string("Received datagram ends inside ") + what + ": " + std::to_string(n) + " bytes needed at offset " +
              std::to_string(r.pos()) + ", " + std::to_string(r.remaining()) + " left");
}

// Checks the header, then runs the payload reader; a field that runs past the datagram becomes a
// protocol error naming the message.
template <class F>
void decodeWith(Datagram d, TyufClientServerProtocol code, F&& body)
{
    BinaryReader r(d);
    // Leaves the reader just behind the header, so the body starts at the first payload byte. It
    // stands outside the try because its errors already describe the header problem.
    TyufProtocol::checkDatagramFormat(r, code);
    try {
        // Bytes the body leaves unread are not an error. The decoders of messages without payload
        // therefore accept one that carries extra bytes, and padding at the end of a message needs
        // no skip.
        body(r);
    } catch (const EStreamError& e) {
        raise("Received datagram of type " + std::to_string(code) + " is malformed: " + e.what());
    }
}

// A datagram of the given code without payload.
ByteBuffer emptyDatagram(TyufClientServerProtocol code)
{
    BinaryWriter w = TyufProtocol::InitDatagram();
    TyufProtocol::formatDatagram(w, code);
    return w.take();
}

// Builds a datagram around a payload writer. The header has to be filled last, because the total
// length is known only once the payload is written: a payload of one 32-bit word gives header size
// + 4.
template <class F>
ByteBuffer build(TyufClientServerProtocol code, F&& payload)
{
    BinaryWriter w = TyufProtocol::InitDatagram();
    payload(w);
    TyufProtocol::formatDatagram(w, code);
    return w.take();
}

// Messages that share one layout: two bytes, one 32-bit word, one string.
ByteBuffer twoBytes(TyufClientServerProtocol code, std::uint8_t a, std::uint8_t b)
{
    return build(code, [&](BinaryWriter& w) {
        w.u8(a);
        w.u8(b);
    });
}
void readTwoBytes(Datagram d, TyufClientServerProtocol code, std::uint8_t& a, std::uint8_t& b)
{
    decodeWith(d, code, [&](BinaryReader& r) {
        // Asks for both bytes up front, so a datagram with just one of them fails before a is
        // assigned and the caller's values stay as they were.
        r.need(2, "two bytes");
        a = r.u8();
        b = r.u8();
    });
}
ByteBuffer oneWord(TyufClientServerProtocol code, std::uint32_t v)
{
    return build(code, [&](BinaryWriter& w) { w.u32(v); });
}
void readOneWord(Datagram d, TyufClientServerProtocol code, std::uint32_t& v)
{
    decodeWith(d, code, [&](BinaryReader& r) { v = r.u32(); });
}
ByteBuffer oneString(TyufClientServerProtocol code, const QString& text)
{
    return build(code, [&](BinaryWriter& w) { TyufProtocol::WriteString(w, text); });
}
void readOneString(Datagram d, TyufClientServerProtocol code, QString& text)
{
    decodeWith(d, code, [&](BinaryReader& r) { text = TyufProtocol::ReadString(r); });
}

// Takes a status from the lowest byte of its 32-bit field and ignores the upper three, so
// 0x00000103 gives status 3. The value is not checked against the enum's range here, unlike in the
// activation response.
TyufMeasurementStatus statusFromLowByte(std::uint32_t word)
{
    return static_cast<TyufMeasurementStatus>(word & 0xFFu);
}

// Accepts exactly the braced form of a GUID: 38 characters, hex digits of either case in groups of
// 8-4-4-4-12. The strict test is needed because QUuid::fromString answers bad text with a null
// GUID, which could not be told from a GUID of zeros that was really sent.
bool isGUIDText(const QString& t)
{
    // The length goes first, since front() and back() must not be called on an empty string.
    if (t.size() != 38 || t.front() != u'{' || t.back() != u'}')
        return false;
    for (int i = 1; i < 37; ++i) {
        const char16_t c = t.at(i).unicode();
        // With the opening brace at index 0, the first group fills 1 to 8 and its dash sits at 9;
        // groups of four then put the others at 14, 19 and 24. The last group ends at 36, just
        // before the closing brace at 37.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    return true;
}

} // namespace

// ---- framing -------------------------------------------------------------------------------------

std::int32_t TyufProtocol::HeaderLength(const std::uint8_t* data)
{
    // The length is the second header word, lowest byte first: bytes 00 01 00 00 give 256. Each
    // byte is widened to unsigned before the shift, because shifting a large top byte by 24 would
    // overflow a signed int. The caller must have at least eight readable bytes.
    return static_cast<std::int32_t>(std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                     std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24);
}

// Returns the length of the datagram at the start of a receive buffer, or -1 when none can be
// taken from it. With 20 bytes buffered and a header that says 12 it returns 12, and the other 8
// belong to whatever follows.
std::int32_t TyufProtocol::BoundaryCheck(const std::uint8_t* data, std::int32_t size)
{
    // Must come before HeaderLength, which reads header bytes without any check of its own.
    if (size < cyufDatagramHeaderSize)
        return -1;
    const std::int32_t total = HeaderLength(data);
    // The same -1 stands for a datagram that has not fully arrived and for a length smaller than
    // the header. A length with its top bit set turns negative and falls under the second case.
    if (total < cyufDatagramHeaderSize || size < total)
        return -1;
    return total;
}

// A quick look at the code for choosing a decoder; it checks neither length nor content. Only the
// lowest byte of the type word is used, whereas checkDatagramFormat later compares the whole word.
TyufClientServerProtocol TyufProtocol::DatagramType(Datagram datagram)
{
    if (datagram.size() < 5)
        return msg_None;
    return static_cast<TyufClientServerProtocol>(datagram[0]);
}

void TyufProtocol::checkDatagramFormat(BinaryReader& r, TyufClientServerProtocol code)
{
    // Starts from the first byte wherever the reader stands, and ends right behind the two header
    // words, which is where the payload readers expect it.
    r.seek(0);
    if (r.size() < static_cast<std::size_t>(cyufDatagramHeaderSize))
        raise("Received datagram of length " + std::to_string(r.size()) + " is shorter than its header");
    const auto type = static_cast<std::int32_t>(r.u32());
    const auto total = static_cast<std::int32_t>(r.u32());
    if (type != static_cast<std::int32_t>(code))
        raise("Received datagram has incorrect type " + std::to_string(type) + ", should be " +
              std::to_string(static_cast<int>(code)));
    // The length must match exactly, not just fit. A buffer holding one and a half datagrams is
    // refused, so the caller first cuts it to the length BoundaryCheck returned.
    if (total < 0 || static_cast<std::size_t>(total) != r.size())
        raise("Received datagram of length " + std::to_string(r.size()) + ", contains length " + std::to_string(total));
}

// The zeroed header only holds the place, so that payload writes append behind it. Until
// formatDatagram has run, the result is not a valid datagram.
BinaryWriter TyufProtocol::InitDatagram()
{
    return BinaryWriter(ByteBuffer(static_cast<std::size_t>(cyufDatagramHeaderSize), 0));
}

// Fills in the header from the writer's present size, which counts the header too. Anything
// appended afterwards would make the stored length wrong, so this is the last step before take().
void TyufProtocol::formatDatagram(BinaryWriter& w, TyufClientServerProtocol code)
{
    w.patchU32(0, static_cast<std::uint32_t>(code));
    w.patchU32(4, static_cast<std::uint32_t>(w.size()));
}

// ---- primitive encodings -----------------------------------------------------------------------

void TyufProtocol::WriteString(BinaryWriter& w, const QString& text)
{
    // The count covers UTF-16 code units, not bytes or visible characters, and keeps the low 16
    // bits of the length. The loop uses the same count, so count and data agree even beyond that
    // range: a text of 65,537 units is sent as its first unit only.
    const auto count = static_cast<std::uint16_t>(text.size() & 0xFFFF);
    w.u16(count);
    for (qsizetype i = 0; i < count; ++i)
        w.u16(text.at(i).unicode());
}

QString TyufProtocol::ReadString(BinaryReader& r)
{
    needBytes(r, 2, "a string count");
    const std::uint16_t count = r.u16();
    // A count of 3 needs 6 more bytes. Checking this before the string is made gives an error that
    // names the string and the offset.
    needBytes(r, 2u * count, "a string");
    const auto bytes = r.take(2u * count);
    // The characters start uninitialised because the loop below sets all of them; an early exit
    // from that loop would expose undefined content.
    QString text(count, Qt::Uninitialized);
    QChar* out = text.data();
    // Joins byte pairs with the low byte first, so 41 00 becomes U+0041, whatever the byte order
    // of the machine.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = QChar(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return text;
}

void TyufProtocol::WriteArrayOfWord(BinaryWriter& w, const TyufArrayOfWord& values)
{
    // One byte of count limits the array to 255 values. Only the low eight bits of the size are
    // kept and the loop follows them, so 256 values go out as an empty array and 257 as one value.
    const auto count = static_cast<std::uint8_t>(values.size() & 0xFF);
    w.u8(count);
    for (std::size_t i = 0; i < count; ++i)
        w.u16(values[i]);
}

TyufArrayOfWord TyufProtocol::ReadArrayOfWord(BinaryReader& r)
{
    needBytes(r, 1, "a word-array count");
    const std::uint8_t count = r.u8();
    needBytes(r, 2u * count, "a word array");
    TyufArrayOfWord values(count);
    for (auto& v : values)
        v = r.u16();
    return values;
}

// A GUID travels as text in the ordinary string encoding: a two-byte count and 38 characters of
// two bytes, 78 bytes together. Case is normalised to upper here, while ReadGUID accepts both.
void TyufProtocol::WriteGUID(BinaryWriter& w, const QUuid& guid)
{
    WriteString(w, guid.toString(QUuid::WithBraces).toUpper());
}

QUuid TyufProtocol::ReadGUID(BinaryReader& r)
{
    const QString text = ReadString(r);
    // An empty string fails here as well, so a sender without a GUID has to send the braced zeros.
    // The error quotes at most 40 characters, which keeps a long bad string out of the message.
    if (!isGUIDText(text))
        raise("Received datagram carries \"" + text.left(40).toStdString() + "\", which is not a GUID");
    return QUuid::fromString(text);
}

// ---- records -------------------------------------------------------------------------------------

void TyufProtocol::writeCamSetting(BinaryWriter& w, const TyufCamSetting& cam, std::int32_t clientVersion)
{
    // The field order is the wire format and must stay in step with readCamSetting.
    w.u8(cam.CameraID);
    WriteArrayOfWord(w, cam.FollowingAntennaIDs);
    w.u8(cam.ZoomLevel);
    WriteString(w, cam.IPAddress);
    writeEnum(w, cam.CamState);
    writeEnum(w, cam.TrackingMode);
    // The preset count is one byte, and the loop is bound to that byte rather than to the list, so
    // the reader finds exactly as many names as announced.
    const auto presets = static_cast<std::uint8_t>(cam.Presets.size() & 0xFF);
    w.u8(presets);
    for (qsizetype i = 0; i < presets; ++i)
        WriteString(w, cam.Presets.at(i));
    WriteString(w, cam.Manufacturer);
    w.i32(cam.LineIndex);
    WriteString(w, cam.Username);
    WriteString(w, cam.Password);
    // The receiver's version decides about these last two strings. A client that does not expect
    // them would take their bytes for the start of the next camera; the fields above are written
    // whatever the version.
    if (clientVersion >= cyufProtocolVersionWithCameraStream) {
        WriteString(w, cam.RTSPStream);
        WriteString(w, cam.GameOnID);
    }
}

// Reads one camera as a peer of the given version lays it out. The version tests follow the order
// of the fields on the wire; a field the peer does not send takes no bytes and keeps its default.
// A wrong version shifts all that follows, including the remaining cameras of the message.
TyufCamSetting TyufProtocol::readCamSetting(BinaryReader& r, std::int32_t version)
{
    TyufCamSetting cam;
    cam.CameraID = r.u8();
    cam.FollowingAntennaIDs = ReadArrayOfWord(r);
    cam.ZoomLevel = r.u8();
    if (version >= cyufProtocolVersionWithCameraAddress)
        cam.IPAddress = ReadString(r);
    if (version >= cyufProtocolVersionWithCameraState) {
        cam.CamState = readEnum<TyufCamConnection>(r);
        cam.TrackingMode = readEnum<TyufTrackingMode>(r);
    }
    if (version >= cyufProtocolVersionWithCameraPresets) {
        const std::uint8_t presets = r.u8();
        // An empty name still takes its two-byte count, so 5 presets need at least 10 bytes. This
        // is a lower bound; ReadString checks the real length of each name.
        needBytes(r, 2u * presets, "the preset names");
        for (int i = 0; i < presets; ++i)
            cam.Presets << ReadString(r);
    }
    if (version >= cyufProtocolVersionWithCameraManufacturer)
        cam.Manufacturer = ReadString(r);
    if (version >= cyufProtocolVersionWithCameraLine)
        cam.LineIndex = r.i32();
    if (version >= cyufProtocolVersionWithCameraLogin) {
        cam.Username = ReadString(r);
        cam.Password = ReadString(r);
    }
    if (version >= cyufProtocolVersionWithCameraStream) {
        cam.RTSPStream = ReadString(r);
        cam.GameOnID = ReadString(r);
    }
    return cam;
}

void TyufProtocol::writeCamPosition(BinaryWriter& w, const RyufCamPosCommunication& pos)
{
    w.u8(pos.CameraIndex);
    w.u32(pos.TimeStampInMS);
    // Three 4-byte fields, each starting at the pan, tilt and zoom value in turn.
    w.u16(pos.PanInRad);
    // The upper half of each 4-byte field repeats the value that follows it. Pan 1, tilt 2 and
    // zoom 3 go out as the words 1, 2, 2, 3, 3, 0, and the reader keeps the first, third and
    // fifth.
    w.u16(pos.Tilt);
    w.u16(pos.Tilt);
    w.u16(pos.Zoom);
    w.u16(pos.Zoom);
    w.u16(0);
    WriteArrayOfWord(w, pos.Antennas);
}

void TyufProtocol::readCamPosition(BinaryReader& r, RyufCamPosCommunication& pos)
{
    // Fills a local copy and hands it over at the end, so a datagram that breaks off halfway
    // leaves the caller's position unchanged.
    RyufCamPosCommunication p;
    p.CameraIndex = r.u8();
    p.TimeStampInMS = r.u32();
    p.PanInRad = r.u16();
    // Steps over the second half of the 4-byte field. Without the skip, tilt would be read from
    // the pan field and the later fields would shift by two bytes.
    r.skip(2);
    p.Tilt = r.u16();
    r.skip(2);
    p.Zoom = r.u16();
    r.skip(2);
    p.Antennas = ReadArrayOfWord(r);
    pos = std::move(p);
}

// Shared by the two event messages: events from clients go without the remark, events to clients
// with it. The flag must match the one given to readEvent, because nothing in the datagram says
// whether a remark follows.
void TyufProtocol::writeEvent(BinaryWriter& w, const RyufEventFromWeb& event, bool withRemark)
{
    writeEnum(w, event.EventType);
    // Padding after the event type; readEvent skips the same three bytes.
    w.zeros(3);
    w.f64(event.EventTime);
    WriteString(w, event.EventText);
    w.u32(event.EventJEPTime);
    WriteGUID(w, event.EventGUID);
    w.i32(event.EventSymbol);
    if (withRemark)
        WriteString(w, event.EventRemark);
}

// Reads into a local event, so an error such as a malformed GUID leaves the caller's event alone.
// Fields that the given version does not send keep their defaults.
void TyufProtocol::readEvent(BinaryReader& r, RyufEventFromWeb& event, bool withRemark, std::int32_t version)
{
    RyufEventFromWeb e;
    e.EventType = readEnum<TyufGamePartEventType>(r);
    r.skip(3);
    e.EventTime = r.f64();
    e.EventText = ReadString(r);
    if (version >= cyufProtocolVersionWithEventJEPTime)
        e.EventJEPTime = r.u32();
    if (version >= cyufProtocolVersionWithEventGUID)
        e.EventGUID = ReadGUID(r);
    if (version >= cyufProtocolVersionWithEventSymbol) {
        e.EventSymbol = r.i32();
        // The remark depends on the symbol's version too: an older peer sends neither, so asking
        // for the remark must not make the reader look for one.
        if (withRemark)
            e.EventRemark = ReadString(r);
    }
    event = std::move(e);
}

// ---- messages ------------------------------------------------------------------------------------

ByteBuffer TyufProtocol::encodeActivateMeasurement(std::int32_t pitchId, std::int32_t preparationId)
{
    return build(msg_ActivateMeasurement, [&](BinaryWriter& w) {
        // Pitch 0 is sent as an empty payload, and the preparation id is dropped with it. The
        // decoder recognises the case by finding no bytes after the header.
        if (pitchId != 0) {
            w.i32(pitchId);
            w.i32(preparationId);
        }
    });
}

void TyufProtocol::decodeActivateMeasurement(Datagram d, std::int32_t& pitchId, std::int32_t& preparationId)
{
    // Version() is asked once, before parsing, so the whole message is read by one layout even if
    // the stored version changes meanwhile.
    const std::int32_t version = Version();
    decodeWith(d, msg_ActivateMeasurement, [&](BinaryReader& r) {
        // The oldest layout starts with two strings that are no longer used. They must still be
        // read to reach the fields behind them.
        if (version < cyufProtocolVersionWithoutActivationNames) {
            ReadString(r);
            ReadString(r);
        }
        // In this range the pitch comes as a string, which is read and dropped. The caller's ids
        // then stay as they were, except that a missing string sets the pitch to 0.
        if (version < cyufProtocolVersionWithPitchIDs) {
            if (r.atEnd())
                pitchId = 0;
            else
                ReadString(r);
            return;
        }
        // No payload means no pitch. The preparation id is not touched here, so callers should set
        // it before the call.
        if (r.atEnd()) {
            pitchId = 0;
            return;
        }
        // Both ids are read before either is stored, so a datagram cut off after the first does
        // not leave a new pitch beside an old preparation.
        const std::int32_t pitch = r.i32();
        const std::int32_t preparation = r.i32();
        pitchId = pitch;
        preparationId = preparation;
    });
}

ByteBuffer TyufProtocol::encodeActivateMeasurementResponse(TyufMeasurementStatus status)
{
    return build(msg_ActivateMeasurementResponse, [&](BinaryWriter& w) { w.i32(status); });
}

void TyufProtocol::decodeActivateMeasurementResponse(Datagram d, TyufMeasurementStatus& status)
{
    decodeWith(d, msg_ActivateMeasurementResponse, [&](BinaryReader& r) {
        const std::int32_t v = r.i32();
        // A status outside the enum's range becomes imsNone instead of an error, so an unknown
        // value still counts as an answer.
        status = enumInRange<TyufMeasurementStatus>(v) ? static_cast<TyufMeasurementStatus>(v) : imsNone;
    });
}

ByteBuffer TyufProtocol::encodeLogout() { return emptyDatagram(msg_Logout); }
void TyufProtocol::decodeLogout(Datagram d)
{
    decodeWith(d, msg_Logout, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeCurrenctStatus(std::int32_t pitchId, std::int32_t preparationId,
                                              TyufMeasurementStatus status, std::int32_t remainingMS,
                                              const QString& lastError)
{
    return build(msg_CurrentStatus, [&](BinaryWriter& w) {
        w.i32(pitchId);
        w.i32(preparationId);
        w.i32(status);
        w.i32(remainingMS);
        WriteString(w, lastError);
    });
}

void TyufProtocol::decodeCurrentStatus(Datagram d, std::int32_t& pitchId, std::int32_t& preparationId,
                                       TyufMeasurementStatus& status, std::int32_t& remainingMS, QString& lastError)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_CurrentStatus, [&](BinaryReader& r) {
        // This old layout carries no ids and no status. Only the error text is cleared; the other
        // four outputs keep the caller's values.
        if (version < cyufProtocolVersionWithPitchIDs) {
            ReadString(r); // the pitch's name
            lastError.clear();
            return;
        }
        const std::int32_t pitch = r.i32();
        const std::int32_t preparation = r.i32();
        const TyufMeasurementStatus s = statusFromLowByte(r.u32());
        // Starts from the caller's value, because the middle layout does not deliver a usable
        // remaining time and the old figure should then survive the assignment below.
        std::int32_t remaining = remainingMS;
        QString error;
        if (version < cyufProtocolVersionWithStatusDetails) {
            // The middle layout has eight bytes in this place that are not used. The error text
            // ends up empty for such a peer.
            r.skip(8);
        } else {
            remaining = r.i32();
            error = ReadString(r);
        }
        // The outputs are stored only after the last read has succeeded, so a malformed status
        // message changes none of them.
        pitchId = pitch;
        preparationId = preparation;
        status = s;
        remainingMS = remaining;
        lastError = std::move(error);
    });
}

ByteBuffer TyufProtocol::encodeMeasurementStateChanged(TyufMeasurementStatus status, std::int32_t remainingMS)
{
    return build(msg_MeasurementStateChanged, [&](BinaryWriter& w) {
        w.i32(status);
        w.i32(remainingMS);
    });
}

void TyufProtocol::decodeMeasurementStateChanged(Datagram d, TyufMeasurementStatus& status, std::int32_t& remainingMS)
{
    decodeWith(d, msg_MeasurementStateChanged, [&](BinaryReader& r) {
        // The status waits in a local until the remaining time has been read, so both outputs
        // change together or not at all.
        const TyufMeasurementStatus s = statusFromLowByte(r.u32());
        remainingMS = r.i32();
        status = s;
    });
}

ByteBuffer TyufProtocol::encodeAuthenticatedUser(const QString& userName)
{
    return build(msg_AuthenticatedUser, [&](BinaryWriter& w) {
        WriteString(w, userName);
        // Sends this program's own protocol version along with the name. The receiver gets it as
        // clientVersion, the kind of value encodeCameraSettings needs to choose its layout.
        w.i32(cyufProtocolVersion);
    });
}

void TyufProtocol::decodeAuthenticatedUser(Datagram d, QString& userName, std::int32_t& clientVersion)
{
    decodeWith(d, msg_AuthenticatedUser, [&](BinaryReader& r) {
        QString name = ReadString(r);
        clientVersion = r.i32();
        userName = std::move(name);
    });
}

ByteBuffer TyufProtocol::encodeReconnected(std::uint32_t lastJEPTimestamp)
{
    return oneWord(msg_Reconnected, lastJEPTimestamp);
}
void TyufProtocol::decodeReconnected(Datagram d, std::uint32_t& lastJEPTimestamp)
{
    readOneWord(d, msg_Reconnected, lastJEPTimestamp);
}

ByteBuffer TyufProtocol::encodeGetLastSendJEPTimestamp() { return emptyDatagram(msg_GetLastSendJEPTimestamp); }
void TyufProtocol::decodeGetLastSendJEPTimestamp(Datagram d)
{
    decodeWith(d, msg_GetLastSendJEPTimestamp, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeLastSendJEPTimestamp(std::uint32_t lastJEPTimestamp)
{
    return oneWord(msg_LastSendJEPTimestamp, lastJEPTimestamp);
}
void TyufProtocol::decodeLastSendJEPTimestamp(Datagram d, std::uint32_t& lastJEPTimestamp)
{
    readOneWord(d, msg_LastSendJEPTimestamp, lastJEPTimestamp);
}

// Gives a writer with only the blank header, for callers that add samples piece by piece. They
// must write the sample count, then the samples, and call formatDatagram with msg_Update before
// taking the buffer.
BinaryWriter TyufProtocol::encodeUpdate() { return InitDatagram(); }

ByteBuffer TyufProtocol::encodeUpdate(std::span<const RyufJEPSample> samples)
{
    BinaryWriter w = encodeUpdate();
    // The count comes before the samples because the decoder sizes its array from it.
    w.i32(static_cast<std::int32_t>(samples.size()));
    for (const auto& s : samples)
        s.writeTo(w);
    formatDatagram(w, msg_Update);
    return w.take();
}

void TyufProtocol::decodeUpdate(Datagram d, TyufArrayOfJEPSamples& samples)
{
    decodeWith(d, msg_Update, [&](BinaryReader& r) {
        const std::int32_t count = r.i32();
        // A negative count must be refused before the cast below, which would turn -1 into the
        // largest possible size.
        if (count < 0)
            raise("Received update announces " + std::to_string(count) + " samples");
        // Runs before the array is made, so a short datagram announcing millions of samples fails
        // without allocating them.
        needBytes(r, static_cast<std::size_t>(count) * RyufJEPSample::cSize, "the samples");
        // Samples go into a new array that replaces the caller's only when all have been read. A
        // count of 0 is valid and empties the caller's array.
        TyufArrayOfJEPSamples read(static_cast<std::size_t>(count));
        for (auto& s : read)
            s.readFrom(r);
        samples = std::move(read);
    });
}

ByteBuffer TyufProtocol::encodeLiveData(std::int32_t state)
{
    return build(msg_LiveData, [&](BinaryWriter& w) { w.i32(state); });
}
void TyufProtocol::decodeLiveData(Datagram d, std::int32_t& state)
{
    decodeWith(d, msg_LiveData, [&](BinaryReader& r) { state = r.i32(); });
}

ByteBuffer TyufProtocol::encodeCamPositon(const RyufCamPosCommunication& pos)
{
    return build(msg_CamPosition, [&](BinaryWriter& w) { writeCamPosition(w, pos); });
}

void TyufProtocol::decodeCamPosition(Datagram d, RyufCamPosCommunication& pos)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_CamPosition, [&](BinaryReader& r) {
        // A peer this old gets no parsing of the position: the header is checked and the caller's
        // record is reset to its defaults.
        if (version < cyufProtocolVersionWithCameraState)
            pos = RyufCamPosCommunication{};
        else
            readCamPosition(r, pos);
    });
}

ByteBuffer TyufProtocol::encodeStartRecording(std::int32_t minutes, bool ballTrackingVideo)
{
    return build(msg_StartRecording, [&](BinaryWriter& w) {
        w.i32(minutes);
        w.boolean(ballTrackingVideo);
        // Padding after the flag. The decoder stops at the flag and leaves these bytes unread.
        w.zeros(3);
    });
}

void TyufProtocol::decodeStartRecording(Datagram d, std::int32_t& minutes, bool& ballTrackingVideo)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_StartRecording, [&](BinaryReader& r) {
        // Kept local until the flag has been read, so a datagram without the flag does not change
        // the minutes alone.
        const std::int32_t m = r.i32();
        // An older peer sends no flag, and the caller's value then stays. Callers should set the
        // value they want for that case beforehand.
        if (version >= cyufProtocolVersionWithBallTrackingVideo)
            ballTrackingVideo = r.boolean();
        minutes = m;
    });
}

ByteBuffer TyufProtocol::encodeStopRecording() { return emptyDatagram(msg_StopRecording); }
void TyufProtocol::decodeStopRecording(Datagram d)
{
    decodeWith(d, msg_StopRecording, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeVideoRecording(bool recording)
{
    return build(msg_VideoRecording, [&](BinaryWriter& w) { w.boolean(recording); });
}
void TyufProtocol::decodeVideoRecording(Datagram d, bool& recording)
{
    decodeWith(d, msg_VideoRecording, [&](BinaryReader& r) { recording = r.boolean(); });
}

ByteBuffer TyufProtocol::encodeCameraGetCount() { return emptyDatagram(msg_CameraGetCount); }
void TyufProtocol::decodeCameraGetCount(Datagram d)
{
    decodeWith(d, msg_CameraGetCount, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeCameraSettings(const TyufArrayOfCamSetting& cameras, std::int32_t clientVersion)
{
    // All cameras in the message use the layout of one client version, so clients of different
    // versions may need separately built datagrams.
    return build(msg_CameraSetup, [&](BinaryWriter& w) {
        // The count is a single byte and bounds the loop, which limits one message to 255 cameras.
        const auto count = static_cast<std::uint8_t>(cameras.size() & 0xFF);
        w.u8(count);
        for (std::size_t i = 0; i < count; ++i)
            writeCamSetting(w, cameras[i], clientVersion);
    });
}

void TyufProtocol::decodeCameraSettings(Datagram d, TyufArrayOfCamSetting& cameras)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_CameraSetup, [&](BinaryReader& r) {
        const std::uint8_t count = r.u8();
        needBytes(r, 3u * count, "the cameras"); // id, array count and zoom at the least
        // The caller's list is replaced only when the last camera has been read; an error in a
        // later camera does not leave a partly filled list behind.
        TyufArrayOfCamSetting read;
        read.reserve(count);
        for (int i = 0; i < count; ++i)
            read.push_back(readCamSetting(r, version));
        cameras = std::move(read);
    });
}

ByteBuffer TyufProtocol::encodeCameraFollow(std::uint8_t camera, const TyufArrayOfWord& antennas)
{
    return build(msg_CameraFollow, [&](BinaryWriter& w) {
        w.u8(camera);
        WriteArrayOfWord(w, antennas);
    });
}

void TyufProtocol::decodeCameraFollow(Datagram d, std::uint8_t& camera, TyufArrayOfWord& antennas)
{
    decodeWith(d, msg_CameraFollow, [&](BinaryReader& r) {
        // The camera number is stored only after the antenna list was read, so a broken list
        // cannot pair a new camera with old antennas.
        const std::uint8_t c = r.u8();
        antennas = ReadArrayOfWord(r);
        camera = c;
    });
}

ByteBuffer TyufProtocol::encodeCameraFollowing(std::uint8_t camera, const TyufArrayOfWord& antennas,
                                               TyufTrackingMode mode)
{
    return build(msg_CameraFollowing, [&](BinaryWriter& w) {
        w.u8(camera);
        WriteArrayOfWord(w, antennas);
        writeEnum(w, mode);
    });
}

void TyufProtocol::decodeCameraFollowing(Datagram d, std::uint8_t& camera, TyufArrayOfWord& antennas,
                                         TyufTrackingMode& mode)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_CameraFollowing, [&](BinaryReader& r) {
        const std::uint8_t c = r.u8();
        TyufArrayOfWord ids = ReadArrayOfWord(r);
        // Older peers do not send the tracking mode, so it is derived from the list: no antennas
        // gives trkJoystick, while a list such as 12, 15 gives trkTransponder.
        if (version >= cyufProtocolVersionWithCameraState)
            mode = readEnum<TyufTrackingMode>(r);
        else
            mode = ids.empty() ? trkJoystick : trkTransponder;
        camera = c;
        antennas = std::move(ids);
    });
}

ByteBuffer TyufProtocol::encodeCameraZoom(std::uint8_t camera, std::uint8_t zoom)
{
    return twoBytes(msg_CameraZoom, camera, zoom);
}
void TyufProtocol::decodeCameraZoom(Datagram d, std::uint8_t& camera, std::uint8_t& zoom)
{
    readTwoBytes(d, msg_CameraZoom, camera, zoom);
}

ByteBuffer TyufProtocol::encodeCameraGetPositions() { return emptyDatagram(msg_CameraGetPositions); }
void TyufProtocol::decodeCameraGetPositions(Datagram d)
{
    decodeWith(d, msg_CameraGetPositions, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeCameraPositions(std::uint8_t camera, const QStringList& presets)
{
    return build(msg_CameraPositions, [&](BinaryWriter& w) {
        w.u8(camera);
        const auto count = static_cast<std::uint8_t>(presets.size() & 0xFF);
        w.u8(count);
        for (qsizetype i = 0; i < count; ++i)
            WriteString(w, presets.at(i));
    });
}

void TyufProtocol::decodeCameraPositions(Datagram d, std::uint8_t& camera, QStringList& presets)
{
    decodeWith(d, msg_CameraPositions, [&](BinaryReader& r) {
        const std::uint8_t c = r.u8();
        const std::uint8_t count = r.u8();
        // Each name takes at least its two-byte count, so 4 names need 8 bytes or more before the
        // list is read.
        needBytes(r, 2u * count, "the preset names");
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << ReadString(r);
        camera = c;
        presets = std::move(names);
    });
}

ByteBuffer TyufProtocol::encodeCameraGotoPosition(std::uint8_t camera, const QString& preset)
{
    return build(msg_CameraGotoPos, [&](BinaryWriter& w) {
        w.u8(camera);
        WriteString(w, preset);
    });
}
void TyufProtocol::decodeCameraGotoPosition(Datagram d, std::uint8_t& camera, QString& preset)
{
    decodeWith(d, msg_CameraGotoPos, [&](BinaryReader& r) {
        const std::uint8_t c = r.u8();
        preset = ReadString(r);
        camera = c;
    });
}

ByteBuffer TyufProtocol::encodeCameraManuel(std::uint8_t camera)
{
    return build(msg_CameraManual, [&](BinaryWriter& w) { w.u8(camera); });
}
void TyufProtocol::decodeCameraManuel(Datagram d, std::uint8_t& camera)
{
    decodeWith(d, msg_CameraManual, [&](BinaryReader& r) { camera = r.u8(); });
}

ByteBuffer TyufProtocol::encodeCameraZoomed(std::uint8_t camera, std::uint8_t zoom)
{
    return twoBytes(msg_CameraZoomed, camera, zoom);
}
void TyufProtocol::decodeCameraZoomed(Datagram d, std::uint8_t& camera, std::uint8_t& zoom)
{
    readTwoBytes(d, msg_CameraZoomed, camera, zoom);
}

ByteBuffer TyufProtocol::encodeCameraPTZSpeed(std::uint8_t camera, std::int32_t pan, std::int32_t tilt,
                                              std::int32_t zoom)
{
    return build(msg_CameraPTZSpeed, [&](BinaryWriter& w) {
        w.u8(camera);
        w.i32(pan);
        w.i32(tilt);
        w.i32(zoom);
    });
}

void TyufProtocol::decodeCameraPTZSpeed(Datagram d, std::uint8_t& camera, std::int32_t& pan, std::int32_t& tilt,
                                        std::int32_t& zoom)
{
    decodeWith(d, msg_CameraPTZSpeed, [&](BinaryReader& r) {
        // One byte for the camera and three 32-bit speeds make 13 bytes. The check up front allows
        // the outputs to be written directly, without a half-updated set on a short datagram.
        r.need(13, "camera speeds");
        camera = r.u8();
        pan = r.i32();
        tilt = r.i32();
        zoom = r.i32();
    });
}

ByteBuffer TyufProtocol::encodeCamRecording(std::uint8_t camera, TyufCamConnection state, const QString& fileName,
                                            std::int32_t jepStartTime)
{
    return build(msg_CameraRecording, [&](BinaryWriter& w) {
        w.u8(camera);
        writeEnum(w, state);
        WriteString(w, fileName);
        w.i32(jepStartTime);
    });
}

void TyufProtocol::decodeCamRecording(Datagram d, std::uint8_t& camera, TyufCamConnection& state, QString& fileName,
                                      std::int32_t& jepStartTime)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_CameraRecording, [&](BinaryReader& r) {
        const std::uint8_t c = r.u8();
        // State and start time begin with the caller's values, which an older peer's message then
        // leaves in place. The file name begins empty instead, so a peer that sends none clears
        // it.
        TyufCamConnection s = state;
        QString file;
        std::int32_t start = jepStartTime;
        if (version >= cyufProtocolVersionWithCameraState)
            s = readEnum<TyufCamConnection>(r);
        if (version >= cyufProtocolVersionWithCameraLine)
            file = ReadString(r);
        if (version >= cyufProtocolVersionWithCameraRecordingStart)
            start = r.i32();
        // All reads are done by now, so the four outputs change as one set.
        camera = c;
        state = s;
        fileName = std::move(file);
        jepStartTime = start;
    });
}

ByteBuffer TyufProtocol::encodeEventFromWeb(const RyufEventFromWeb& event)
{
    // Goes without the remark, so a remark set in the event is not transmitted in this direction;
    // encodeEventToClient does send it.
    return build(msg_EventFromWeb, [&](BinaryWriter& w) { writeEvent(w, event, false); });
}
void TyufProtocol::decodeEventFromWeb(Datagram d, RyufEventFromWeb& event)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_EventFromWeb, [&](BinaryReader& r) { readEvent(r, event, false, version); });
}

ByteBuffer TyufProtocol::encodeEventToClient(const RyufEventFromWeb& event)
{
    return build(msg_EventToClients, [&](BinaryWriter& w) { writeEvent(w, event, true); });
}
void TyufProtocol::decodeEventToClient(Datagram d, RyufEventFromWeb& event)
{
    const std::int32_t version = Version();
    decodeWith(d, msg_EventToClients, [&](BinaryReader& r) { readEvent(r, event, true, version); });
}

ByteBuffer TyufProtocol::encodePlayListItem(std::uint8_t camera, std::uint16_t antenna, std::int32_t startMS,
                                            std::int32_t endMS, std::int32_t run, std::int32_t section,
                                            std::int32_t order)
{
    return build(msg_PlayListItem, [&](BinaryWriter& w) {
        w.u8(camera);
        w.u16(antenna);
        w.i32(startMS);
        w.i32(endMS);
        w.i32(run);
        w.i32(section);
        w.i32(order);
    });
}

void TyufProtocol::decodePlayListItem(Datagram d, std::uint8_t& camera, std::uint16_t& antenna,
                                      std::int32_t& startMS, std::int32_t& endMS, std::int32_t& run,
                                      std::int32_t& section, std::int32_t& order)
{
    decodeWith(d, msg_PlayListItem, [&](BinaryReader& r) {
        // The fixed layout is 1 byte for the camera, 2 for the antenna and five 32-bit numbers: 1
        // + 2 + 20 = 23. Adding a field means changing this number along with both field lists.
        r.need(23, "play-list item");
        camera = r.u8();
        antenna = r.u16();
        startMS = r.i32();
        endMS = r.i32();
        run = r.i32();
        section = r.i32();
        order = r.i32();
    });
}

ByteBuffer TyufProtocol::encodeClipCreated(const QString& fileName, std::uint16_t antenna, std::int32_t startMS,
                                           std::int32_t run, std::int32_t section)
{
    return build(msg_ClipCreated, [&](BinaryWriter& w) {
        WriteString(w, fileName);
        w.u16(antenna);
        w.i32(startMS);
        w.i32(run);
        w.i32(section);
    });
}

void TyufProtocol::decodeClipCreated(Datagram d, QString& fileName, std::uint16_t& antenna, std::int32_t& startMS,
                                     std::int32_t& run, std::int32_t& section)
{
    decodeWith(d, msg_ClipCreated, [&](BinaryReader& r) {
        // The name has a variable length and comes first, so it is read into a local and stored
        // after the fixed fields are known to be there.
        QString file = ReadString(r);
        // An antenna word and three 32-bit numbers: 2 + 12 = 14 bytes behind the file name.
        r.need(14, "clip fields");
        antenna = r.u16();
        startMS = r.i32();
        run = r.i32();
        section = r.i32();
        fileName = std::move(file);
    });
}

ByteBuffer TyufProtocol::encodeChangeAthletesVest(const QString& oldVestID, const QString& newVestID)
{
    return build(msg_ChangeAthletesVest, [&](BinaryWriter& w) {
        WriteString(w, oldVestID);
        WriteString(w, newVestID);
    });
}

void TyufProtocol::decodeChangeAthletesVest(Datagram d, QString& oldVestID, QString& newVestID)
{
    decodeWith(d, msg_ChangeAthletesVest, [&](BinaryReader& r) {
        // The old id is held back until the new one has been read; otherwise a cut-off datagram
        // could leave a pair made from two different changes.
        QString oldId = ReadString(r);
        newVestID = ReadString(r);
        oldVestID = std::move(oldId);
    });
}

ByteBuffer TyufProtocol::encodeBalltrackingPostProcessFile(const QString& fileName)
{
    return oneString(msg_BalltrackingPostProcessFile, fileName);
}
void TyufProtocol::decodeBalltrackingPostProcessFile(Datagram d, QString& fileName)
{
    readOneString(d, msg_BalltrackingPostProcessFile, fileName);
}

ByteBuffer TyufProtocol::encodeMainClientRequest() { return emptyDatagram(msg_MainClient_Request); }
void TyufProtocol::decodeMainClientRequest(Datagram d)
{
    decodeWith(d, msg_MainClient_Request, [](BinaryReader&) {});
}

ByteBuffer TyufProtocol::encodeMainClientReply(bool accepted)
{
    return build(msg_MainClient_Reply, [&](BinaryWriter& w) { w.boolean(accepted); });
}
void TyufProtocol::decodeMainClientReply(Datagram d, bool& accepted)
{
    decodeWith(d, msg_MainClient_Reply, [&](BinaryReader& r) { accepted = r.boolean(); });
}

ByteBuffer TyufProtocol::encodeGameInfoToClients(IyufProtocolGame* game)
{
    return build(msg_GameInfoToClients, [&](BinaryWriter& w) {
        // The stream version leads the payload so the receiver can tell whether it knows the
        // record's layout before reading it.
        w.u8(cyufProtocolStreamVersion);
        // A null game is a valid message: it sends the flag as false and ends there, without first
        // sample time or record.
        w.boolean(game != nullptr);
        if (game) {
            w.i32(game->DatasetFirstJEPtime());
            game->writeGameRecord(w);
        }
    });
}

void TyufProtocol::decodeGameInfoToClients(Datagram d, IyufProtocolGame* target)
{
    // The record is read only when both sides speak exactly the same protocol version. Otherwise
    // the method returns quietly, before even the header is checked, and the target stays as it
    // was.
    if (Version() != cyufProtocolVersion)
        return;
    BinaryReader r(d);
    checkDatagramFormat(r, msg_GameInfoToClients);
    std::uint8_t version = 0;
    std::uint8_t present = 0;
    std::int32_t firstSample = 0;
    try {
        version = r.u8();
        present = r.u8();
        // No game, or a record in another stream version, also ends without an error or a change
        // to the target. The caller gets no result that tells these cases apart.
        if (present == 0 || version != cyufProtocolStreamVersion)
            return;
        firstSample = r.i32();
    } catch (const EStreamError& e) {
        raise(std::string("Received datagram of type 71 is malformed: ") + e.what());
    }
    // With no target the message is checked up to the first sample time and then dropped. The
    // record is read outside the try above, so an error thrown by readGameRecord reaches the
    // caller as it is, and by then the target already has its new first sample time.
    if (target) {
        target->SetDatasetFirstJEPtime(firstSample);
        target->readGameRecord(r, cyufProtocolStreamVersion);
    }
}

ByteBuffer TyufProtocol::encodeTransponderToClients(TyufTransponderData* transponder)
{
    return build(msg_TransponderToClients, [&](BinaryWriter& w) {
        // Same opening as the game message: stream version, then a flag for whether a transponder
        // follows. A null transponder sends just these two.
        w.u8(cyufProtocolStreamVersion);
        w.boolean(transponder != nullptr);
        if (transponder)
            transponder->writeToStream(w, nullptr, true);
    });
}

void TyufProtocol::decodeTransponderToClients(Datagram d, TyufTransponderData* target)
{
    // As for games, a peer with a different protocol version is ignored without an error, because
    // the record follows the layout of one version only.
    if (Version() != cyufProtocolVersion)
        return;
    BinaryReader r(d);
    checkDatagramFormat(r, msg_TransponderToClients);
    std::uint8_t version = 0;
    std::uint8_t present = 0;
    try {
        version = r.u8();
        present = r.u8();
    } catch (const EStreamError& e) {
        raise(std::string("Received datagram of type 72 is malformed: ") + e.what());
    }
    // All three conditions must hold before the target is touched. As the record is read straight
    // into the target, outside the try, an error in the middle of it is not reworded and may leave
    // the target partly filled.
    if (present != 0 && target && version == cyufProtocolStreamVersion)
        target->readFromStream(r, cyufProtocolStreamVersion, nullptr);
}

ByteBuffer TyufProtocol::encodeGameOnGUIDAssigned(const QString& guid)
{
    return oneString(msg_GameOnGUIDAssigned, guid);
}
void TyufProtocol::decodeGameOnGUIDAssigned(Datagram d, QString& guid)
{
    readOneString(d, msg_GameOnGUIDAssigned, guid);
}

ByteBuffer TyufProtocol::encodeEventMessageText(TyufEventMessageType type, const QString& text)
{
    return build(msg_EventMessage, [&](BinaryWriter& w) {
        w.i32(type);
        WriteString(w, text);
    });
}

void TyufProtocol::decodeEventMessageText(Datagram d, TyufEventMessageType& type, QString& text)
{
    decodeWith(d, msg_EventMessage, [&](BinaryReader& r) {
        // Only the lowest byte of the 32-bit type is used, and it is not checked against the enum,
        // so callers should be ready for a value they do not know.
        const auto t = static_cast<TyufEventMessageType>(r.u32() & 0xFFu);
        text = ReadString(r);
        type = t;
    });
}

ByteBuffer TyufProtocol::encodeProtocolVersion()
{
    // Building this message also has a side effect: it sets the stored version to this program's
    // own. The store is atomic but relaxed, so other threads see a whole number, while no other
    // data is ordered by it.
    FVersion.store(cyufProtocolVersion, std::memory_order_relaxed);
    return build(msg_ProtocolVersion, [&](BinaryWriter& w) { w.i32(cyufProtocolVersion); });
}

void TyufProtocol::decodeProtocolVersion(Datagram d, std::int32_t& version)
{
    decodeWith(d, msg_ProtocolVersion, [&](BinaryReader& r) {
        // The read comes before the store, so a malformed datagram leaves the stored version as it
        // was. After a good one, the received number is both returned and kept.
        version = r.i32();
        FVersion.store(version, std::memory_order_relaxed);
    });
}

} // namespace yuf
