/*
 * Checks the byte layout of BinaryWriter and the bounds checks of BinaryReader. A writer either
 * collects everything in its buffer or passes chunks to a sink; the tests compare both ways and
 * read the bytes back in the order they were written. Errors surface as EStreamError.
 */
#include "shared/stream/BinaryStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace yuf;

TEST(BinaryStream, WritesLittleEndianAtNaturalWidths)
{
    // The fields follow each other without padding, 28 bytes in all. -2 as i16 gives fe ff, and
    // 1.0 ends in f0 3f because the high byte comes last.
    BinaryWriter w;
    w.u8(0xAB);
    w.i16(-2);
    w.u32(0x01020304);
    w.i64(-1);
    w.f64(1.0);
    w.f32(-2.0f);
    w.boolean(true);
    EXPECT_EQ(test::hex(w.buffer()),
              "ab fe ff 04 03 02 01 ff ff ff ff ff ff ff ff 00 00 00 00 00 00 f0 3f 00 00 00 c0 01");

    BinaryReader r(w.buffer());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.i64(), -1);
    EXPECT_EQ(r.f64(), 1.0);
    EXPECT_EQ(r.f32(), -2.0f);
    EXPECT_TRUE(r.boolean());
    EXPECT_TRUE(r.atEnd());
}

TEST(BinaryStream, ShortStreamRaisesClearError)
{
    const ByteBuffer three{1, 2, 3};
    BinaryReader r(three);
    try {
        r.u32();
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("4 bytes at offset 0, 3 left"), std::string::npos) << e.what();
    }
    EXPECT_EQ(r.pos(), 0u) << "a failed read consumes nothing";
    EXPECT_THROW(r.skip(4), EStreamError);
    EXPECT_THROW(r.seek(4), EStreamError);
}

TEST(BinaryStream, CountIsCheckedBeforeAllocation)
{
    const ByteBuffer data(100, 0);
    BinaryReader r(data);
    // 25 items of 4 bytes fill the 100 bytes exactly and pass; 26 would need 104.
    EXPECT_EQ(r.checkCount(25, 4, "samples"), 25u);
    EXPECT_THROW(r.checkCount(26, 4, "samples"), EStreamError);
    // A huge count must not overflow the multiplication.
    EXPECT_THROW(r.checkCount(std::numeric_limits<std::uint64_t>::max(), 8, "samples"), EStreamError);
}

TEST(BinaryStream, PatchAndTake)
{
    BinaryWriter w;
    // Reserves room for a length that is known only after the data is written; patchU32 fills it
    // in later without moving the end.
    w.u32(0);
    w.bytes("abc", 3);
    w.patchU32(0, 3);
    // Offset 4 lies inside the data, but only three of the 7 bytes follow from there, and a patch
    // can't lengthen the buffer.
    EXPECT_THROW(w.patchU32(4, 1), EStreamError);
    BinaryReader r(w.buffer());
    auto n = r.u32();
    auto s = r.take(n);
    EXPECT_EQ(std::string(s.begin(), s.end()), "abc");
}

TEST(BinaryStream, ASinkReceivesEveryByteInOrderThroughOneReusedBuffer)
{
    ByteBuffer received;
    std::size_t calls = 0;
    BinaryWriter w([&](const std::uint8_t* p, std::size_t n) {
        received.insert(received.end(), p, p + n);
        ++calls;
    }, 16);
    BinaryWriter plain;
    for (std::uint32_t i = 0; i < 100; ++i) {
        // Both writers get the same calls; plain has no sink and so holds the expected bytes.
        for (BinaryWriter* x : {&w, &plain}) {
            x->u32(i);
            x->u8(static_cast<std::uint8_t>(i));
            if (i % 10 == 0)
                x->bytes(std::string(40, static_cast<char>('a' + i % 26)).data(), 40); // larger than the chunk
            if (i % 7 == 0)
                x->zeros(20);
            // extend returns room for three bytes that the caller has to fill before the next
            // write, as the buffer may then be passed on and reused.
            std::memset(x->extend(3), 0x5A, 3);
        }
    }
    // size() counts the bytes already passed on too, so offsets mean the same with and without a
    // sink.
    EXPECT_EQ(w.size(), plain.size());
    const std::size_t before = received.size();
    EXPECT_THROW(w.patchU32(0, 1), EStreamError); // already handed on
    // The last four bytes are the final u8 and the three 0x5A bytes. They reach the sink only with
    // the flush, so they can still be changed.
    w.patchU32(w.size() - 4, 0x01020304);         // still held
    plain.patchU32(plain.size() - 4, 0x01020304);
    w.flush();
    EXPECT_GT(received.size(), before);
    EXPECT_EQ(received, plain.buffer());
    EXPECT_GT(calls, 20u);
}

TEST(BinaryStream, ARewoundWriterWritesTheSameBytesAgain)
{
    BinaryWriter w;
    w.bytes("first write, longer", 19);
    // Starts again at offset 0; nothing of the longer first text may show behind the four new
    // bytes.
    w.rewind();
    EXPECT_EQ(w.size(), 0u);
    w.u16(0x4142);
    w.bytes("xy", 2);
    EXPECT_EQ(test::hex(w.buffer()), "42 41 78 79");
    ByteBuffer taken = w.take();
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(w.size(), 0u);
}
