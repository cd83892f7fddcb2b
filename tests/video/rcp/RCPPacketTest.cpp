// RCP+ packets: the frame layout byte for byte, reading back, refused frames, error texts and the
// framing rule inside the socket layer's frame loop.
#include "shared/net/JepConnections.h"
#include "support/TestSupport.h"
#include "video/rcp/RCPPacket.h"

#include <gtest/gtest.h>

using namespace yuf;
using yuf::test::hex;
using yuf::test::unhex;

namespace {

RyufRCPPacket speedCommand()
{
    RyufRCPPacket p;
    p.SetTag(cnfrcpBicomCommand);
    p.SetDataType(rcpdtP_OCTET);
    p.SetReadWrite(rcpopWrite);
    p.SetAction(rcpactRequest);
    p.SetNumericDescriptor(1);
    p.SetClientID(0x1234);
    const std::uint8_t payload[] = {0x81, 0x00, 0x06, 0x01, 0x10, 0x89, 0x85, 0x00, 0x00};
    p.SetPayload(payload, sizeof payload);
    return p;
}

} // namespace

TEST(RCPPacket, FrameLayoutByteForByte)
{
    RyufRCPPacket p = speedCommand();
    ByteBuffer frame{0xEE, 0xEE}; // emptied first
    p.WriteData(frame);
    ASSERT_EQ(frame.size(), 29u);
    EXPECT_EQ(hex(frame), "03 00 00 1d 09 a5 0c 31 00 00 12 34 00 00 00 00 00 01 00 09 "
                          "81 00 06 01 10 89 85 00 00");

    RyufRCPPacket empty;
    const ByteBuffer bare = empty.ToFrame();
    EXPECT_EQ(hex(bare), "03 00 00 14 00 00 00 30 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(RCPPacket, ReadsBackWhatItWroteAndZeroesTheRestOfThePayload)
{
    RyufRCPPacket p = speedCommand();
    RyufRCPPacket q;
    ASSERT_TRUE(q.ReadData(p.ToFrame()));
    EXPECT_EQ(q.GetTag(), cnfrcpBicomCommand);
    EXPECT_EQ(q.GetAction(), rcpactRequest);
    EXPECT_EQ(q.GetVersion(), 3);
    EXPECT_TRUE(q.IsWrite());
    EXPECT_EQ(q.GetClientID(), 0x1234);
    EXPECT_EQ(q.GetNumericDescriptor(), 1);
    EXPECT_EQ(q.GetPayloadLength(), 9);
    EXPECT_EQ(q.GetPayLoad()[6], 0x85);

    // A reply without payload is 20 bytes and leaves no byte of the previous payload.
    RyufRCPPacket reply;
    reply.SetTag(cnfRCPClientRegistration);
    reply.SetAction(rcpactReply);
    const ByteBuffer f = reply.ToFrame();
    ASSERT_EQ(f.size(), 20u);
    ASSERT_TRUE(q.ReadData(f));
    EXPECT_EQ(q.GetTag(), cnfRCPClientRegistration);
    EXPECT_EQ(q.GetAction(), rcpactReply);
    for (std::uint8_t b : q.GetPayLoad())
        ASSERT_EQ(b, 0);
}

TEST(RCPPacket, MalformedFramesAreRefusedAndLeaveThePacketAlone)
{
    const ByteBuffer good = speedCommand().ToFrame();
    struct Row {
        const char* name;
        ByteBuffer bytes;
    };
    ByteBuffer shortHeader = unhex("03 00 00 04");
    ByteBuffer sizeDiffers = good;
    sizeDiffers.push_back(0);
    ByteBuffer payloadDisagrees = good;
    payloadDisagrees[19] = 8; // 8 payload bytes announced in a 29-byte frame
    ByteBuffer tooLong(20 + 300, 0);
    tooLong[0] = 3;
    tooLong[2] = 0x01;
    tooLong[3] = 0x40; // 320
    tooLong[18] = 0x01;
    tooLong[19] = 0x2C; // 300
    const Row rows[] = {
        {"fewer bytes than a header", unhex("03 00 00")},
        {"packed length below 20", shortHeader},
        {"size differs from packed length", sizeDiffers},
        {"payload length disagrees", payloadDisagrees},
        {"payload beyond the buffer", tooLong},
    };
    for (const Row& r : rows) {
        RyufRCPPacket p = speedCommand();
        EXPECT_FALSE(p.ReadData(r.bytes)) << r.name;
        EXPECT_EQ(p.ToFrame(), good) << r.name;
    }
}

TEST(RCPPacket, AccessorsKeepTheBitsTheyDoNotOwn)
{
    RyufRCPPacket p;
    p.SetTag(cnfrcpReboot);
    p.SetTag(cnfrcpUnknown);
    EXPECT_EQ(p.GetTag(), cnfrcpReboot);
    p.GetData()[4] = 0x80;
    p.SetAction(rcpactError);
    EXPECT_EQ(p.GetData()[4], 0x83);
    EXPECT_EQ(p.GetAction(), rcpactError);
    p.GetData()[4] = 0x05;
    EXPECT_EQ(p.GetAction(), rcpactNone);
    p.SetReadWrite(rcpopWrite);
    p.SetVersion(5);
    EXPECT_EQ(p.GetData()[3], 0x51);
    p.SetReadWrite(rcpopRead);
    EXPECT_EQ(p.GetData()[3], 0x50);
    p.GetData()[0] = 0x12;
    p.GetData()[1] = 0x34;
    EXPECT_EQ(p.GetTag(), cnfrcpUnknown);
    p.SetPayloadLength(1000);
    EXPECT_EQ(p.GetPayloadLength(), 256);
}

TEST(RCPPacket, ErrorTexts)
{
    struct Row {
        TRCPAction action;
        ByteBuffer payload;
        const char* text;
    };
    const Row rows[] = {
        {rcpactError, {0x21}, "RCP_ERROR_INVALID_CLIENT_ID"},
        {rcpactError, {0x22}, ""},
        {rcpactError, {0x10}, "RCP_ERROR_INVALID_VERSION"},
        {rcpactError, {0xB0}, "RCP_ERROR_INVAILD_SESSION_ID"},
        {rcpactError, {0xFF}, "RCP_ERROR_UNKNOWN"},
        {rcpactError, {}, ""},
        {rcpactReply, {0x21}, ""},
    };
    for (const Row& r : rows) {
        RyufRCPPacket p;
        p.SetAction(r.action);
        p.SetPayload(r.payload.data(), r.payload.size());
        EXPECT_EQ(p.GetErrorMessage(), QString::fromLatin1(r.text)) << r.text;
    }
}

TEST(RCPPacket, BoundaryCheck)
{
    const ByteBuffer a = speedCommand().ToFrame();
    RyufRCPPacket empty;
    const ByteBuffer b = empty.ToFrame();
    ByteBuffer both = a;
    both.insert(both.end(), b.begin(), b.end());
    const auto check = [](const ByteBuffer& bytes, std::size_t n) {
        return RCPPacketCheckLength(bytes.data(), static_cast<std::int32_t>(n));
    };
    EXPECT_EQ(check(both, 3), -1);                   // no header yet
    EXPECT_EQ(check(both, 28), -1);                  // the first frame is not complete
    EXPECT_EQ(check(both, both.size()), 29);         // two frames: the first one
    EXPECT_EQ(check(b, b.size()), 20);
    const ByteBuffer bad = unhex("03 00 00 02 aa bb cc");
    EXPECT_EQ(check(bad, bad.size()), 7); // impossible length: everything, for the reader to refuse
}

TEST(RCPPacket, SocketLayerCutsMergedAndSplitFrames)
{
    std::vector<ByteBuffer> frames;
    TjepClientSocket socket([&](TjepPort&, ByteBuffer& f) { frames.push_back(f); }, RCPPacketCheckLength);
    const ByteBuffer a = speedCommand().ToFrame();
    RyufRCPPacket empty;
    const ByteBuffer b = empty.ToFrame();
    ByteBuffer stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    stream.insert(stream.end(), a.begin(), a.end());

    socket.injectRawData(0, stream.data(), 49 + 10); // two frames and a part of the third
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], a);
    EXPECT_EQ(frames[1], b);
    socket.injectRawData(0, stream.data() + 59, 19);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2], a);
    EXPECT_EQ(socket.PendingBytes(), 0);
}
