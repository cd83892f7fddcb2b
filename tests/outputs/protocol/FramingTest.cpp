// Datagram framing, the header check and the primitive encodings of the desktop-client protocol.

#include "outputs/protocol/Protocol.h"
#include "shared/util/DateTime.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

namespace {

// The length of the first complete datagram in the buffer, or -1 if none can be cut off yet.
std::int32_t check(const ByteBuffer& b) { return P::BoundaryCheck(b.data(), static_cast<std::int32_t>(b.size())); }

ByteBuffer header(std::uint32_t type, std::uint32_t length)
{
    BinaryWriter w;
    w.u32(type);
    w.u32(length);
    return w.take();
}

// Takes a plain function pointer, which is enough for the lambdas passed in because they capture
// nothing.
ByteBuffer written(void (*fn)(BinaryWriter&))
{
    BinaryWriter w;
    fn(w);
    return w.take();
}

} // namespace

TEST(ProtocolFraming, BoundaryCheckCutsCompleteDatagramsOnly)
{
    const ByteBuffer logout = P::encodeLogout();
    // Type and length are 32-bit words with the low byte first, and the length counts the header
    // itself.
    ASSERT_EQ(hex(logout), "03 00 00 00 08 00 00 00"); // a datagram without payload is the bare header
    // One byte short of a header, so the length cannot be relied on yet.
    EXPECT_EQ(check(ByteBuffer(logout.begin(), logout.begin() + 7)), -1);
    EXPECT_EQ(check(logout), 8);

    // One and a half datagrams: the first length, and once it is consumed, -1.
    const ByteBuffer zoom = P::encodeCameraZoom(1, 2); // 10 bytes
    ByteBuffer stream = zoom;
    stream.insert(stream.end(), zoom.begin(), zoom.begin() + 5);
    // Of the 15 bytes the first 10 form a datagram; the 5 that remain are less than a header and
    // give -1.
    EXPECT_EQ(check(stream), 10);
    stream.erase(stream.begin(), stream.begin() + 10);
    EXPECT_EQ(check(stream), -1);
}

TEST(ProtocolFraming, HeaderLengthBelowTheHeaderNeverCompletes)
{
    // Whatever follows, a length below 8 (0 and negative included) hands nothing on.
    for (std::uint32_t length : {0u, 4u, 7u, 0xFFFFFFFFu, 0x80000000u}) {
        ByteBuffer b = header(msg_Logout, length);
        // Padded to 64 bytes so that -1 is due to the length and not to missing data.
        b.resize(64, 0);
        EXPECT_EQ(check(b), -1) << length;
    }
}

TEST(ProtocolFraming, DatagramTypeIsTheLowByteOfTheTypeWord)
{
    // The low byte says 11, but four bytes are not a full header, so there is no type.
    EXPECT_EQ(P::DatagramType(ByteBuffer{11, 0, 0, 0}), msg_None);
    ByteBuffer d = P::encodeLiveData(1);
    // 11 + 1 * 256 = 267. DatagramType looks at the low byte and still sees 11, whereas the
    // decoder compares the whole word and refuses it.
    d[1] = 1; // type word 267
    EXPECT_EQ(P::DatagramType(d), msg_LiveData);
    std::int32_t state = -5;
    try {
        P::decodeLiveData(d, state);
        FAIL() << "no error";
    } catch (const EyufProtocolError& e) {
        EXPECT_STREQ(e.what(), "Received datagram has incorrect type 267, should be 11");
    }
    // A decoder that fails leaves the caller's variable as it was.
    EXPECT_EQ(state, -5);
}

TEST(ProtocolFraming, HeaderLengthMustMatchTheDatagram)
{
    ByteBuffer d = P::encodeLiveData(1);
    // The buffer is now 13 bytes long while its header still says 12; a surplus byte is an error
    // too.
    d.push_back(0);
    try {
        std::int32_t state = 0;
        P::decodeLiveData(d, state);
        FAIL() << "no error";
    } catch (const EyufProtocolError& e) {
        EXPECT_STREQ(e.what(), "Received datagram of length 13, contains length 12");
    }
    std::int32_t state = 0;
    // Five bytes do not even hold the length word, and this must end in the same error type.
    EXPECT_THROW(P::decodeLiveData(ByteBuffer{11, 0, 0, 0, 8}, state), EyufProtocolError);
}

TEST(ProtocolPrimitives, StringsAndWordArrays)
{
    // A string carries a 2-byte count and a word array a 1-byte one; empty values are written as
    // the count alone.
    EXPECT_EQ(hex(written([](BinaryWriter& w) { P::WriteString(w, QString()); })), "00 00");
    EXPECT_EQ(hex(written([](BinaryWriter& w) { P::WriteArrayOfWord(w, {}); })), "00");
    // The count is in UTF-16 units, each written low byte first: the euro sign 20AC becomes ac 20.
    EXPECT_EQ(hex(written([](BinaryWriter& w) { P::WriteString(w, QStringLiteral("A\u20ac")); })), "02 00 41 00 ac 20");

    // Too long for the count: cut to the count modulo 65536 (256), never mis-framed.
    QString longText(70000, QChar(u'x'));
    // Changing letters, so that the comparison below would notice a piece taken from the wrong
    // place.
    for (int i = 0; i < longText.size(); ++i)
        longText[i] = QChar(static_cast<char16_t>(u'a' + i % 26));
    BinaryWriter w;
    P::WriteString(w, longText);
    // 70000 - 65536 = 4464 units are left, two bytes each, after the 2-byte count.
    ASSERT_EQ(w.size(), 2u + 2u * 4464u);
    EXPECT_EQ(w.buffer()[0] | w.buffer()[1] << 8, 4464);
    BinaryReader r(w.buffer());
    EXPECT_EQ(P::ReadString(r), longText.left(4464));
    EXPECT_TRUE(r.atEnd());

    TyufArrayOfWord many(300);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::uint16_t>(i);
    BinaryWriter wa;
    P::WriteArrayOfWord(wa, many);
    // The count is one byte, so 300 - 256 = 44 words remain.
    ASSERT_EQ(wa.size(), 1u + 2u * 44u);
    BinaryReader ra(wa.buffer());
    EXPECT_EQ(P::ReadArrayOfWord(ra), TyufArrayOfWord(many.begin(), many.begin() + 44));
}

TEST(ProtocolPrimitives, CountsRunningPastTheDataRaiseTheProtocolError)
{
    // In each case the data ends before the count is satisfied or before it is complete.
    const ByteBuffer cases[] = {
        {0x03, 0x00, 'a', 0, 'b', 0},    // string of 3 units, 2 present
        {0x01},                           // string count cut in half
        {0x02, 0x01, 0x00},               // word array of 2, one and a half present
        {},                               // no word-array count at all
    };
    BinaryReader s1(cases[0]), s2(cases[1]), a1(cases[2]), a2(cases[3]);
    EXPECT_THROW(P::ReadString(s1), EyufProtocolError);
    EXPECT_THROW(P::ReadString(s2), EyufProtocolError);
    EXPECT_THROW(P::ReadArrayOfWord(a1), EyufProtocolError);
    EXPECT_THROW(P::ReadArrayOfWord(a2), EyufProtocolError);
}

TEST(ProtocolPrimitives, GUIDsTravelInTheBracedUpperCaseForm)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    BinaryWriter w;
    P::WriteGUID(w, id);
    BinaryReader r(w.buffer());
    // The text was parsed from lower case, so the upper case seen here comes from WriteGUID.
    EXPECT_EQ(P::ReadString(r), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    BinaryReader again(w.buffer());
    EXPECT_EQ(P::ReadGUID(again), id);

    // The reader insists on the exact form: no missing braces, no digit beyond F, no other
    // separator than the dash and nothing after the closing brace.
    for (const char* bad : {"", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "{6F9619FF-8B86-D011-B42D-00C04FC964FG}",
                            "{6F9619FF+8B86-D011-B42D-00C04FC964FF}", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}x"}) {
        BinaryWriter bw;
        P::WriteString(bw, QString::fromLatin1(bad));
        BinaryReader br(bw.buffer());
        EXPECT_THROW(P::ReadGUID(br), EyufProtocolError) << bad;
    }
}

TEST(ProtocolPrimitives, DateTimesAreDaysSince30December1899)
{
    RyufEventFromWeb e;
    // Noon makes the day fraction .5, which a double holds exactly, so the bytes can be compared
    // literally.
    e.EventTime = *TryEncodeDateTime({2024, 1, 2, 12, 0, 0, 0});
    const ByteBuffer d = P::encodeEventFromWeb(e);
    // After the 8-byte header and the 4-byte type: the double 45293.5.
    EXPECT_EQ(hex(ByteBuffer(d.begin() + 12, d.begin() + 20)), "00 00 00 00 b0 1d e6 40");
    RyufEventFromWeb back;
    P::decodeEventFromWeb(d, back);
    // Compared by calendar parts after the round trip, which checks the decoder as well as the
    // bytes above.
    EXPECT_EQ(DecodeDateTime(back.EventTime), (DateTimeParts{2024, 1, 2, 12, 0, 0, 0}));
}
