// The packed 20-byte sample and the 66-byte 100 ms slot: bit layout, status rules, time shifts
// and quarter turns.

#include "model/transponder/RawSample.h"
#include "model/transponder/SampleIdx10Hz.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yuf {
namespace {

// Packs one sample, with defaults for the values after Z, so that a test names just the fields it
// looks at.
RyufRawSample pack(std::int32_t t, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t antenna = 1,
                   std::int32_t quality = 0, std::int32_t distance = 0, std::int32_t speed = 0,
                   std::int32_t accel = 0)
{
    RyufRawSample s;
    s.SetValues(t, x, y, z, antenna, quality, 77, distance, speed, accel);
    return s;
}

TEST(RawSample, PacksEveryFieldAtItsBits)
{
    const RyufRawSample s = pack(1234, 1000, -2000, 1530, 2, 0x2800, 300000, 7500, -1200);
    // Time is kept in tenths of a millisecond above the 4 status bits: 1234 ms is 12340, and 12340
    // * 16 = 197440 with status 0.
    EXPECT_EQ(s.val1, 197440u);
    EXPECT_EQ(s.TimeStampInMS(), 1234);
    EXPECT_EQ(s.XinMM(), 1000);
    EXPECT_EQ(s.YinMM(), -2000);
    EXPECT_EQ(s.ZinMM(), 1530);
    EXPECT_EQ(s.Antenna(), 2);
    // The station count sits in the quality from bit 11 up: 0x2800 >> 11 = 5.
    EXPECT_EQ(s.BaseStationsUsed(), 5);
    EXPECT_EQ(s.DistanceInMM(), 300000u);
    EXPECT_DOUBLE_EQ(s.SpeedInMS(), 7.5);
    EXPECT_DOUBLE_EQ(s.Acceleration(), -1.2);
    EXPECT_EQ(s.getStatus(), ldsOK);
    // Exact words: X 1000 in bits 12-31, antenna 2 in bits 8-9, Z 153 cm split high/low.
    EXPECT_EQ(s.val2, (1000u << 12) | (2u << 8) | 0u);
    // Y is cut to 20 bits of two's complement for bits 12-31, the station count takes bits 8-11
    // and the low byte of Z the rest.
    EXPECT_EQ(s.val3, ((static_cast<std::uint32_t>(-2000) & 0xFFFFFu) << 12) | (5u << 8) | 153u);
    // Acceleration fills the upper half as a signed 16-bit value, speed the lower half as an
    // unsigned one.
    EXPECT_EQ(s.val4, (static_cast<std::uint32_t>(static_cast<std::uint16_t>(-1200)) << 16) | 7500u);

    BinaryWriter w;
    s.writeTo(w);
    ASSERT_EQ(w.buffer().size(), static_cast<std::size_t>(cRawSampleSize));
    BinaryReader r(w.buffer());
    EXPECT_EQ(RyufRawSample::readFrom(r), s);
}

TEST(RawSample, EdgeValuesOfTheLayout)
{
    struct Case {
        const char* what;
        std::int32_t x, z, antenna, quality;
        std::int32_t wantX, wantZ, wantAntenna, wantStations;
    };
    // Z is stored as an unsigned 16-bit number of centimetres: -10 mm becomes -1 cm, stored as
    // 65535 and read as 655350 mm, while 15 mm is cut to 1 cm. X has 20 signed bits, so 600000 is
    // past the top value 524287 and comes back 2^20 lower, as -448576.
    const Case cases[] = {
        {"fourth antenna stored as 0", 5, 0, 4, 0, 5, 0, 0, 0},
        {"third antenna kept", 5, 0, 3, 0, 5, 0, 3, 0},
        {"quality 0x2800 gives 5 stations", 5, 0, 1, 0x2800, 5, 0, 1, 5},
        {"quality 0x0700 gives 0 stations", 5, 0, 1, 0x0700, 5, 0, 1, 0},
        {"negative Z reads back large", 5, -10, 1, 0, 5, 655350, 1, 0},
        {"Z truncated to cm", 5, 15, 1, 0, 5, 10, 1, 0},
        {"X -1 kept", -1, 0, 1, 0, -1, 0, 1, 0},
        {"X beyond 20 bits wraps", 600000, 0, 1, 0, 600000 - 1048576, 0, 1, 0},
        {"X at the lowest 20-bit value", -524288, 0, 1, 0, -524288, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RyufRawSample s = pack(10, c.x, 7, c.z, c.antenna, c.quality);
        EXPECT_EQ(s.XinMM(), c.wantX);
        // Y stays 7 throughout, which shows that odd values in the other fields do not spill into
        // it.
        EXPECT_EQ(s.YinMM(), 7);
        EXPECT_EQ(s.ZinMM(), c.wantZ);
        EXPECT_EQ(s.Antenna(), c.wantAntenna);
        EXPECT_EQ(s.BaseStationsUsed(), c.wantStations);
    }
    // Distance keeps 28 bits, the largest time keeps its value.
    EXPECT_EQ(pack(0, 1, 1, 0, 1, 0, 0x1FFFFFFF).DistanceInMM(), 0x0FFFFFFFu);
    EXPECT_EQ(pack(cMaxSampleTimeInMS, 1, 1, 0).TimeStampInMS(), cMaxSampleTimeInMS);
}

TEST(RawSample, StatusRules)
{
    // X, Y and Z all 0 is a status of its own; a single coordinate other than 0, here Y, makes the
    // sample OK.
    EXPECT_EQ(pack(0, 0, 0, 0).getStatus(), ldsAllZeroCoords);
    EXPECT_EQ(pack(0, 0, 5, 0).getStatus(), ldsOK);

    struct Case {
        std::uint32_t stored;
        TyufDataStatus set;
        std::uint32_t want;
    };
    // Invalidating has two codes: 7 when 0, 4, 5 or 6 was stored, and 15 when 8, 9 or 10 was.
    // Setting ldsOK takes both back to 0, so the earlier code is not restored. Codes 1 and 3
    // withstand ldsOK, and 1 withstands invalidating too.
    const Case cases[] = {
        {0, ldsInvalidated, 7},  {4, ldsInvalidated, 7},  {5, ldsInvalidated, 7}, {6, ldsInvalidated, 7},
        {8, ldsInvalidated, 15}, {9, ldsInvalidated, 15}, {10, ldsInvalidated, 15},
        {1, ldsInvalidated, 1},  {2, ldsRemoved, 2},      {3, ldsPaused, 3},
        {1, ldsOK, 1},           {3, ldsOK, 3},           {7, ldsOK, 0},          {15, ldsOK, 0},
        {0, ldsNoReference, 0},  {7, ldsNoTransponder, 7}, {0, ldsRemoved, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " set " << int(c.set));
        RyufRawSample s = pack(100, 10, 10, 0);
        // The starting code is written straight into the low 4 bits, because SetStatus would apply
        // the very rules under test.
        s.val1 = (s.val1 & ~0xFu) | c.stored;
        s.SetStatus(c.set);
        EXPECT_EQ(s.val1 & 0xFu, c.want);
        // 100 ms in tenths of a millisecond, above the status bits.
        EXPECT_EQ(s.val1 >> 4, 1000u); // the time stays
    }
}

TEST(RawSample, TimeShiftsKeepTheStatusOrMarkBeforeBegin)
{
    RyufRawSample s = pack(300, 10, 10, 0);
    s.SetStatus(ldsInvalidated);
    s.AddTimeInMS(200);
    EXPECT_EQ(s.TimeStampInMS(), 500);
    EXPECT_EQ(s.getStatus(), ldsInvalidated);

    RyufRawSample early = pack(300, 10, 10, 0);
    // 300 - 500 would be negative. The sample gets a mark instead, and its time reads 0.
    early.AddTimeInMS(-500);
    EXPECT_EQ(early.TimeStampInMS(), 0);
    EXPECT_EQ(early.getStatus(), ldsBeforeBeginDts);
    early.SetTimeStampInMS(900); // the mark stays, so the time still reads 0
    EXPECT_EQ(early.TimeStampInMS(), 0);

    RyufRawSample t = pack(0, 1, 1, 0);
    t.SetTimeStampInMS(1234);
    // Setting the time gives the same word as packing it did in the first test.
    EXPECT_EQ(t.val1, 197440u);
}

TEST(RawSample, QuarterTurnsAndCoordinateSetters)
{
    struct Case {
        int turn;
        std::int32_t wantX, wantY;
    };
    // One turn maps (x, y) to (-y, x), so three map it to (y, -x). 0 and 4 leave the sample as it
    // is.
    const Case cases[] = {{1, -2000, 1000}, {2, -1000, -2000}, {3, 2000, -1000}, {0, 1000, 2000}, {4, 1000, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        RyufRawSample s = pack(10, 1000, 2000, 550, 3, 0x7800);
        s.Rotate(c.turn);
        EXPECT_EQ(s.XinMM(), c.wantX);
        EXPECT_EQ(s.YinMM(), c.wantY);
        // Z, antenna and station count share words with X and Y, so rewriting the coordinates must
        // preserve them. Antenna 3 and 15 stations have all their bits set, which would expose a
        // lost one.
        EXPECT_EQ(s.ZinMM(), 550);
        EXPECT_EQ(s.Antenna(), 3);
        EXPECT_EQ(s.BaseStationsUsed(), 15);
    }
    // 2570 mm is 257 cm, which has bits in both the high and the low byte of Z, so SetZ has to
    // replace both parts.
    RyufRawSample s = pack(10, 1, 2, 2570, 2, 0x2800);
    s.SetZ(-10);
    EXPECT_EQ(s.ZinMM(), 655350);
    EXPECT_EQ(s.Antenna(), 2);
    EXPECT_EQ(s.BaseStationsUsed(), 5);
    EXPECT_EQ(s.XinMM(), 1);
}

TEST(SampleIdx10Hz, FreshSlotAndAccessors)
{
    RyufSampleIdx10Hz slot;
    EXPECT_TRUE(slot.GetOnfield());
    EXPECT_FALSE(slot.GetInvalidated());
    EXPECT_EQ(slot.LastSampleIndex, -1);
    EXPECT_EQ(slot.XinMM, 0);

    slot.FSpeedMMS = 5000;
    slot.FAcceleration = -1500;
    slot.FHeartbeat = 14550;
    slot.FFatigueTemporary = 9000;
    slot.FFatigueChroncal = 8000;
    EXPECT_DOUBLE_EQ(slot.Speed(), 5.0);
    EXPECT_DOUBLE_EQ(slot.Acceleration(), -1.5);
    // Heartbeat and both fatigue values are stored in hundredths: 9000 and 8000 are 90 and 80,
    // which combine to 72.
    EXPECT_DOUBLE_EQ(slot.Fatigue(), 90.0 * 80.0 / 100.0);
    slot.SetInvalidated(true);
    // Bit 0 is on-field, set in a fresh slot, and bit 1 is invalidated. Invalidating makes speed
    // and acceleration read 0 but leaves the heartbeat readable.
    EXPECT_EQ(slot.FStatus, 3u);
    EXPECT_DOUBLE_EQ(slot.Speed(), 0.0);
    EXPECT_DOUBLE_EQ(slot.Acceleration(), 0.0);
    EXPECT_DOUBLE_EQ(slot.Heartbeat(), 145.5);
    slot.SetOnfield(false);
    EXPECT_EQ(slot.FStatus, 2u);

    RyufSampleIdx10Hz target;
    target.LastSampleIndex = 42;
    slot.LastSampleIndex = 7;
    slot.CumDistanceInMM = 1234;
    // Assign copies the measured values but leaves the target its own LastSampleIndex.
    target.Assign(slot);
    EXPECT_EQ(target.LastSampleIndex, 42);
    EXPECT_EQ(target.CumDistanceInMM, 1234);
    EXPECT_EQ(target.FHeartbeat, 14550);
}

TEST(SampleIdx10Hz, SixtySixBytesInFieldOrder)
{
    // The values differ from byte to byte where possible, so a swapped field or a wrong byte order
    // shows up in the dump.
    RyufSampleIdx10Hz slot;
    slot.FStatus = 1;
    slot.LastSampleIndex = 0x01020304;
    slot.XinMM = cNoPositionInMM;
    slot.YinMM = -2;
    slot.ZinMM = 3;
    slot.FSpeedMMS = 0xABCD;
    slot.FAcceleration = -2;
    slot.FHeartbeat = 0x1234;
    slot.CumDistanceInMM = 5;
    slot.CumHMLDinMM = 6;
    slot.FFatigueTemporary = 0x0708;
    slot.FFatigueChroncal = 0x090A;
    BinaryWriter w;
    slot.writeTo(w);
    ASSERT_EQ(w.buffer().size(), static_cast<std::size_t>(cSampleIdx10HzSize));
    const std::vector<std::uint8_t> bytes(w.buffer().begin(), w.buffer().end());
    // Little-endian, starting with the status as 4 bytes. X reads 0x05F5E0FF = 99999999 mm, the
    // 99999.999 m of a position off the field.
    EXPECT_EQ(test::hex(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 30)),
              "01 00 00 00 04 03 02 01 ff e0 f5 05 fe ff ff ff 03 00 00 00 cd ab fe ff 34 12 05 00 00 00");
    // The last 8 bytes start at offset 58: CumHMLDinMM in 4, then the two fatigue values in 2
    // each.
    EXPECT_EQ(test::hex(std::vector<std::uint8_t>(bytes.begin() + 58, bytes.end())), "06 00 00 00 08 07 0a 09");
    BinaryReader r(w.buffer());
    const RyufSampleIdx10Hz back = RyufSampleIdx10Hz::readFrom(r);
    EXPECT_EQ(back.LastSampleIndex, 0x01020304);
    EXPECT_EQ(back.YinMM, -2);
    EXPECT_EQ(back.FAcceleration, -2);
    EXPECT_EQ(back.FFatigueChroncal, 0x090A);
    // One byte short of a slot must raise an error rather than return a partly filled slot.
    BinaryReader shortReader(w.buffer().data(), 65);
    EXPECT_THROW(RyufSampleIdx10Hz::readFrom(shortReader), EStreamError);
}

} // namespace
} // namespace yuf
