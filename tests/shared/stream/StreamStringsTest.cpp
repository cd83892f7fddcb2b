#include "shared/stream/StreamStrings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;

namespace {

QString readHex(const std::string& hexText, std::size_t* posAfter = nullptr)
{
    const auto bytes = test::unhex(hexText);
    BinaryReader r(bytes);
    QString s = readStringFromStream(r);
    if (posAfter)
        *posAfter = r.pos();
    return s;
}

} // namespace

TEST(StreamStrings, WritesUtf16WithTopBitAndReadsBothForms)
{
    BinaryWriter w;
    writeStringToStream(w, "abc");
    EXPECT_EQ(test::hex(w.buffer()), "03 00 00 80 61 00 62 00 63 00");
    EXPECT_EQ(readHex("03 00 00 80 61 00 62 00 63 00"), "abc");
    EXPECT_EQ(readHex("03 00 00 00 61 62 63"), "abc"); // older single-byte form

    BinaryWriter e;
    writeStringToStream(e, QString());
    EXPECT_EQ(test::hex(e.buffer()), "00 00 00 80");
    EXPECT_EQ(readHex("00 00 00 80"), "");
    EXPECT_EQ(readHex("00 00 00 00"), "");

    BinaryWriter bare;
    writeStringToStream(bare, "ab", false);
    EXPECT_EQ(test::hex(bare.buffer()), "61 00 62 00");

    // Non-Latin text, a surrogate pair and a lone surrogate come back unit for unit.
    const QString odd = QString::fromUtf16(u"\u00e9\u20ac\U0001F600") + QChar(0xD800) + "x";
    BinaryWriter u;
    writeStringToStream(u, odd);
    EXPECT_EQ(test::hex(u.buffer()).substr(0, 11), "06 00 00 80");
    BinaryReader ur(u.buffer());
    EXPECT_EQ(readStringFromStream(ur), odd);
    EXPECT_TRUE(ur.atEnd());
}

TEST(StreamStrings, OverrunRaisesTheStreamErrorText)
{
    const auto bytes = test::unhex("05 00 00 80 61 00 62 00 63 00 64 00");
    BinaryReader r(bytes);
    try {
        readStringFromStream(r);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Stream Error: String lenght is longer then the data in the stream");
    }
    EXPECT_EQ(r.pos(), 4u); // just behind the length word

    // The largest length word cannot make the reader allocate or wrap.
    const auto huge = test::unhex("ff ff ff ff 00 00");
    BinaryReader rh(huge);
    EXPECT_THROW(readStringFromStream(rh), EStreamError);
    // A single-byte length beyond the data is refused the same way.
    const auto shortAnsi = test::unhex("04 00 00 00 61 62 63");
    BinaryReader ra(shortAnsi);
    EXPECT_THROW(readStringFromStream(ra), EStreamError);
    // A missing length word.
    const auto three = test::unhex("03 00 00");
    BinaryReader r3(three);
    EXPECT_THROW(readStringFromStream(r3), EStreamError);
}

TEST(StreamStrings, LegacyTextIsCP1252)
{
    // 0x80 euro, 0x9F Y diaeresis, 0xE9 e acute, 0x8A S caron; 0x81 is undefined in CP1252.
    const auto bytes = test::unhex("80 9f e9 8a 81 41");
    BinaryReader r(bytes);
    const QString s = readStringFromStream(r, 6);
    EXPECT_EQ(s, QString::fromUtf16(u"\u20ac\u0178\u00e9\u0160\u0081A"));
    EXPECT_TRUE(r.atEnd());
    BinaryReader r0(bytes);
    EXPECT_EQ(readStringFromStream(r0, 0), "");
    EXPECT_EQ(r0.pos(), 0u);
    EXPECT_THROW(readStringFromStream(r0, 7), EStreamError);
    EXPECT_THROW(readStringFromStream(r0, -1), EStreamError);

    // Every byte survives a round trip through text.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toCP1252(fromCP1252(all)), all);
}

TEST(StreamStrings, AnsiWriter)
{
    BinaryWriter w;
    writeAnsiStringToStream(w, QString::fromUtf16(u"\u20acA\u00e9\u4e2d"), true);
    // Length without bit 31, one byte per character, "?" for what the code page lacks.
    EXPECT_EQ(test::hex(w.buffer()), "04 00 00 00 80 41 e9 3f");
    BinaryReader r(w.buffer());
    EXPECT_EQ(readStringFromStream(r), QString::fromUtf16(u"\u20acA\u00e9?"));

    BinaryWriter bare;
    writeAnsiStringToStream(bare, "Hi\r\n", false);
    EXPECT_EQ(test::hex(bare.buffer()), "48 69 0d 0a");
}
