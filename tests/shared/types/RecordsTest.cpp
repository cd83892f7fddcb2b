/*
 * Pins the stored bytes and the arithmetic of the shared records. Layout tests fill a record,
 * compare its encode text with literal little-endian bytes, and give the same text to decode to
 * get an equal record back; expectShortInputRejected then tries the record with its last byte cut
 * off. The remaining tests drive the time, rotation, rounding, set and category operations with
 * values chosen at ties, limits and sign changes. A golden string that has to be edited means that
 * data written earlier no longer reads the same.
 */
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"
#include "shared/types/Telemetry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;

namespace {

// For records with a fixed cSize; RyufIMUSample, whose length follows its count, is tested without
// it. A size mismatch is recorded but does not stop the helper, so the caller's comparison still
// shows the differing bytes.
template <class R>
std::string encode(const R& rec)
{
    BinaryWriter w;
    rec.writeTo(w);
    EXPECT_EQ(w.size(), R::cSize);
    return test::hex(w.buffer());
}

template <class R>
R decode(const std::string& hexText)
{
    const auto bytes = test::unhex(hexText);
    BinaryReader r(bytes);
    R rec;
    rec.readFrom(r);
    // Golden text longer than the record fails here even when the fields match.
    EXPECT_TRUE(r.atEnd());
    return rec;
}

// A short input raises EStreamError and leaves the record as it was.
template <class R>
void expectShortInputRejected(const R& sample)
{
    BinaryWriter w;
    sample.writeTo(w);
    auto bytes = w.take();
    // Losing only the last byte is the telling case: a reader that stored fields as it went would
    // leave a partly filled record behind.
    bytes.pop_back();
    BinaryReader r(bytes);
    R rec;
    EXPECT_THROW(rec.readFrom(r), EStreamError);
    EXPECT_EQ(rec, R{});
}

// Multi-byte values such as 0x01020304 have differing bytes, so a wrong byte order or two
// exchanged fields alters the text; the negative values check sign handling.
RyufJEPSample liveSample()
{
    RyufJEPSample s;
    s.Timestamp = 0x01020304;
    s.AntennaID = 0x0506;
    s.Quality = 0x0708;
    s.XinMM = -2;
    s.YinMM = 0x11223344;
    s.ZinMM = 1000;
    s.DistanceMM = -1000;
    s.SpeedMMS = 0xABCD;
    s.AccelMMSS = -3;
    s.TelemetryType = 0x7C;
    s.TelemetryCRC = 0x81;
    s.TelemetryData = 0x7F05;
    return s;
}

} // namespace

TEST(Records, LiveSampleGoldenBytesAndViews)
{
    const RyufJEPSample s = liveSample();
    const std::string golden =
        "04 03 02 01 06 05 08 07 fe ff ff ff 44 33 22 11 e8 03 00 00 18 fc ff ff cd ab fd ff 7c 81 05 7f";
    EXPECT_EQ(encode(s), golden);
    EXPECT_EQ(decode<RyufJEPSample>(golden), s);
    // Bytes 29..31 in axis order Z, X, Y.
    EXPECT_EQ(s.TelemetryKind(), cTelemTypeAccelerometer);
    // 0x81 as a signed byte is 129 - 256 = -127. X is the low byte of 0x7F05 and Y the high byte.
    EXPECT_EQ(s.TelemZAcceleration(), -127);
    EXPECT_EQ(s.TelemXAcceleration(), 5);
    EXPECT_EQ(s.TelemYAcceleration(), 127);
    // The same 16 bits as X and Y, read as one number. The view does not check the telemetry kind,
    // which is accelerometer here.
    EXPECT_EQ(s.HeartbeatInBPM(), 0x7F05);
    RyufJEPSample t;
    // The reverse of the three views: Z lands in TelemetryCRC, X and Y in TelemetryData, replacing
    // what was there.
    t.SetAxes(-127, 5, 127);
    EXPECT_EQ(t.TelemetryCRC, 0x81);
    EXPECT_EQ(t.TelemetryData, 0x7F05);
    expectShortInputRejected(s);

    RyufJEPSampleV1 v1;
    v1.Timestamp = s.Timestamp;
    v1.AntennaID = s.AntennaID;
    v1.Quality = s.Quality;
    v1.XinMM = s.XinMM;
    v1.YinMM = s.YinMM;
    v1.ZinMM = s.ZinMM;
    v1.TelemetryType = 0x7C;
    v1.TelemetryCRC = 0x81;
    v1.TelemetryData = 0x7F05;
    // 24 bytes against 32 for the live sample: V1 has no distance, speed or acceleration, and
    // toSample gives a distance of 0.
    const std::string goldenV1 = "04 03 02 01 06 05 08 07 fe ff ff ff 44 33 22 11 e8 03 00 00 7c 81 05 7f";
    EXPECT_EQ(encode(v1), goldenV1);
    EXPECT_EQ(decode<RyufJEPSampleV1>(goldenV1), v1);
    EXPECT_EQ(v1.toSample().TelemetryData, 0x7F05);
    EXPECT_EQ(v1.toSample().DistanceMM, 0);
    expectShortInputRejected(v1);
}

TEST(Records, AccelerometerSample)
{
    RyufAccelerometerSample a;
    // 1000 is 0x3E8. The true flag sets bit 31, which turns the fourth stored byte into 80, and
    // TimeStampInMS takes it out again.
    a.SetData(1000, -128, 127, 1, true);
    EXPECT_EQ(encode(a), "e8 03 00 80 80 7f 01");
    EXPECT_EQ(decode<RyufAccelerometerSample>("e8 03 00 80 80 7f 01"), a);
    EXPECT_EQ(a.TimeStampInMS(), 1000);
    EXPECT_EQ(a.GetAccelmeterType(), amt8G);
    // The range picks the divisor, 14 for amt8G and 56 for amt2G, so the raw value 127 reads as
    // about 9.07 here and about 2.27 after the switch below.
    EXPECT_DOUBLE_EQ(a.GetAccelValue(0), -128.0 / 14);
    EXPECT_DOUBLE_EQ(a.GetAccelValue(1), 127.0 / 14);
    // An axis index just past either end gives 0 rather than an error.
    EXPECT_EQ(a.GetAccelValue(3), 0.0);
    EXPECT_EQ(a.GetAccelValue(-1), 0.0);
    // The range bit survives time changes.
    a.SetTimeStampInMS(5);
    EXPECT_EQ(a.FTimestampInMS, 0x80000005u);
    a.AddTimeInMS(10);
    EXPECT_EQ(a.FTimestampInMS, 0x8000000Fu);
    // Changes only bit 31: the time stays 15 and the raw axis bytes stay as they are, so the same
    // bytes now read on the other scale.
    a.SetAccelmeterType(amt2G);
    EXPECT_EQ(a.FTimestampInMS, 0x0000000Fu);
    EXPECT_DOUBLE_EQ(a.GetAccelValue(0), -128.0 / 56);
    EXPECT_DOUBLE_EQ(a.GetAccelValue(1), 127.0 / 56);
    // Length of the three-axis vector: the raw squares add up to 32514, whose root is about 180.3,
    // and dividing by 56 gives about 3.22.
    EXPECT_DOUBLE_EQ(a.GetAcceleration(), std::sqrt(128.0 * 128 + 127 * 127 + 1) / 56);
    a.Clear();
    EXPECT_EQ(encode(a), "00 00 00 00 00 00 00");
    expectShortInputRejected(a);
}

TEST(Records, MotionUnitSample)
{
    RyufMUCOSample m;
    m.SetData(1000, 1, -1, 2, mocuMagnetometer);
    // Time and sensor type share one word: 0x60000000 marks mocuMagnetometer and 0x3E8 is the
    // time, 1000.
    EXPECT_EQ(m.FTimestampInMS, 0x600003E8u);
    EXPECT_EQ(m.TimeStampInMS(), 1000);
    EXPECT_EQ(m.GetSensorType(), mocuMagnetometer);
    EXPECT_EQ(encode(m), "e8 03 00 60 01 ff 02");
    EXPECT_EQ(decode<RyufMUCOSample>("e8 03 00 60 01 ff 02"), m);
    // The divisor follows the sensor type: 1667 for the magnetometer, 64 for mucoAccelerator, 1023
    // for the gyrometer and none for mucoNone. A raw 100 is therefore about 0.098 from the
    // gyrometer but 100 without a type.
    EXPECT_DOUBLE_EQ(m.GetValue(1), -1.0 / 1667);
    // 1000 + 24 = 1024 = 0x400, and the type bits must come through unchanged.
    m.AddTimeInMS(24);
    EXPECT_EQ(m.FTimestampInMS, 0x60000400u);
    m.SetData(0, 64, 0, 0, mucoAccelerator);
    EXPECT_DOUBLE_EQ(m.GetValue(0), 1.0);
    m.SetData(0, 100, 0, 0, mocuGyrometer);
    EXPECT_DOUBLE_EQ(m.GetValue(0), 100.0 / 1023);
    m.SetData(0, 100, 0, 0, mucoNone);
    EXPECT_DOUBLE_EQ(m.GetValue(0), 100.0);
    expectShortInputRejected(m);
}

TEST(Records, CameraPositions)
{
    TyufCameraPosition c;
    c.Timestamp = 123456;
    c.PanInRad = 0x1234;
    c.Tilt = 1;
    c.Zoom = 0xFFFF;
    // Member n is bit n % 8 of byte n / 8: 0 gives 01 in byte 0, 9 gives 02 in byte 1, and 99
    // gives 08 in byte 12.
    for (int id : {0, 9, 99})
        c.Transponders.include(id);
    const std::string golden = "40 e2 01 00 34 12 01 00 ff ff 01 02 00 00 00 00 00 00 00 00 00 00 08";
    EXPECT_EQ(encode(c), golden);
    EXPECT_EQ(decode<TyufCameraPosition>(golden), c);
    // The argument is subtracted from the stored time: 123456 - 456.
    EXPECT_EQ(c.TimeStampInMS(456), 123000);
    EXPECT_EQ(c.Transponders.count(), 3);
    // An id past the end of the set is simply not a member.
    EXPECT_FALSE(c.Transponders.contains(100));
    expectShortInputRejected(c);

    RyufCamPositionOld o;
    o.CamIndex = 3;
    o.TimeStampInMS = 0xA0B0C0D0;
    o.TransponderPosX = 1;
    o.TransponderPosY = 2;
    o.PanInRad = 3;
    o.Tilt = 4;
    o.Zoom = 5;
    o.PanSpeed = 6;
    o.CalcedPosX = 7;
    o.CalcedPosY = -1;
    o.Group.include(0);
    o.Group.include(255);
    std::string goldenOld = "03 d0 c0 b0 a0 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 "
                            "06 00 00 00 07 00 00 00 ff ff ff ff 01";
    // The group takes 32 bytes: 01 for member 0, thirty zeros, and 80 for member 255.
    for (int i = 0; i < 30; ++i)
        goldenOld += " 00";
    goldenOld += " 80";
    EXPECT_EQ(encode(o), goldenOld);
    EXPECT_EQ(decode<RyufCamPositionOld>(goldenOld), o);
    expectShortInputRejected(o);
}

TEST(Records, TelemetryWord)
{
    RyufTelemetry t;
    t.Type_ = 0x38;
    t.Data = 0x1234;
    t.CRC = RyufTelemetry::ComputeCRC(t.Type_, t.Data);
    // c: 0 -> 0x48 (type 0x38) -> 0x7E (high 0x12) -> 0x22 (low 0x34)
    EXPECT_EQ(t.CRC, 0x22);
    EXPECT_TRUE(t.CheckTelemertyCRC());
    EXPECT_EQ(encode(t), "22 34 12 38");
    EXPECT_EQ(decode<RyufTelemetry>("22 34 12 38"), t);
    // The four stored bytes form one little-endian word, with the type at the top and the CRC at
    // the bottom.
    EXPECT_EQ(t.Value(), 0x38123422u);
    EXPECT_EQ(t.Byte1(), 0x34);
    EXPECT_EQ(t.Byte2(), 0x12);
    // Z shares the CRC byte, so a word that carries three axes has no room left for a checksum.
    EXPECT_EQ(t.ZAxis(), 0x22);
    EXPECT_EQ(t.YAxis(), 0x34);
    EXPECT_EQ(t.XAxis(), 0x12);
    EXPECT_EQ(t.AccelType(), 0x38);
    // One flipped bit must be enough to fail the check.
    t.CRC ^= 1;
    EXPECT_FALSE(t.CheckTelemertyCRC());
    // All-zero word checks (c stays 0).
    EXPECT_TRUE(RyufTelemetry{}.CheckTelemertyCRC());
    // The high bit of b << 1 is dropped by the mask.
    EXPECT_EQ(RyufTelemetry::ComputeCRC(0x80, 0x0000), 0x80);
    expectShortInputRejected(t);
}

TEST(Records, PackedPositionsAndZoneSample)
{
    RyufCalculatedPosition p;
    // Stored packed: four doubles, three 32-bit integers and two one-byte flags make 32 + 12 + 2 =
    // 46 bytes, with no padding at the end.
    p.Init(1.5, -2.0, 0.25, 3.0, 7, 8, 42, true, false);
    const std::string golden = "00 00 00 00 00 00 f8 3f 00 00 00 00 00 00 00 c0 00 00 00 00 00 00 d0 3f "
                               "00 00 00 00 00 00 08 40 07 00 00 00 08 00 00 00 2a 00 00 00 01 00";
    EXPECT_EQ(encode(p), golden);
    EXPECT_EQ(decode<RyufCalculatedPosition>(golden), p);
    expectShortInputRejected(p);

    RyufGPSPosition g;
    g.TimeInMS = 5;
    g.Latitude = 1.0;
    g.Longitude = -1.0;
    g.XinMM = 10;
    g.YinMM = -10;
    g.Valid = true;
    g.Direction = 0.5;
    // 41 bytes without alignment gaps: the latitude starts at offset 4, right after the time, and
    // the direction at offset 33, right after the one-byte Valid flag.
    const std::string goldenGps = "05 00 00 00 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 f0 bf 0a 00 00 00 "
                                  "f6 ff ff ff 00 00 00 00 01 00 00 00 00 00 00 e0 3f";
    EXPECT_EQ(encode(g), goldenGps);
    EXPECT_EQ(decode<RyufGPSPosition>(goldenGps), g);
    g.Clear();
    // Clear resets the position but keeps the time.
    EXPECT_EQ(g.TimeInMS, 5);
    EXPECT_EQ(g.XinMM, 0);
    EXPECT_FALSE(g.Valid);
    EXPECT_EQ(g.Direction, 0.0);

    RyufBinZoneSample z{-5, 70000};
    EXPECT_EQ(encode(z), "fb ff ff ff 70 11 01 00");
    EXPECT_EQ(decode<RyufBinZoneSample>("fb ff ff ff 70 11 01 00"), z);
}

TEST(Records, IMUSampleVariableWidth)
{
    RyufIMUSample s;
    s.FTimestampInMS = 7;
    BinaryWriter w;
    // An empty sample still writes its time and a zero count, 8 bytes in all.
    s.WriteToStream(w);
    EXPECT_EQ(test::hex(w.buffer()), "07 00 00 00 00 00 00 00");

    s.SetCount(2);
    // New slots start at zero, so the value never set here is written as eight zero bytes.
    EXPECT_EQ(s.GetValue(1), 0.0);
    s.SetValue(1, 2.0);
    BinaryWriter w2;
    s.WriteToStream(w2);
    EXPECT_EQ(test::hex(w2.buffer()), "07 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40");
    BinaryReader r(w2.buffer());
    RyufIMUSample back;
    back.ReadFromStream(r, 150);
    EXPECT_EQ(back, s);

    // Counts that do not fit the data, or are negative, are refused before allocating.
    for (const char* bad : {"07 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00", "07 00 00 00 ff ff ff ff",
                            "07 00 00 00 ff ff ff 7f"}) {
        // The first text claims 3 values, 24 bytes, but holds only 8. The second has a count of
        // -1. The third claims 2147483647 values, about 17 billion bytes, and holds none.
        const auto bytes = test::unhex(bad);
        BinaryReader rb(bytes);
        RyufIMUSample x;
        EXPECT_THROW(x.ReadFromStream(rb), EStreamError) << bad;
    }
}

TEST(Records, PositionReport)
{
    RyufPositionRec p = RyufPositionRec::Create();
    p.AntennaID = 4;
    p.Quality = 9;
    p.Telemetry.SetValue(0x12345678);
    p.Accel.SetData(5, 1, 2, 3, true);
    p.DataState = ldsPaused;
    p.BatteryState = 3;
    p.Latitude = 1;
    p.Clear();
    // Not every field clears to zero: BatteryState goes to 0xFFFF.
    EXPECT_EQ(p.BatteryState, 0xFFFF);
    EXPECT_EQ(p.DataState, ldsOK);
    EXPECT_EQ(p.Quality, 0);
    EXPECT_EQ(p.AntennaID, 0);
    EXPECT_EQ(p.Telemetry.Value(), 0u);
    EXPECT_EQ(p.Accel, RyufAccelerometerSample{});
    EXPECT_EQ(p.Latitude, 0.0);
    EXPECT_FALSE(p.Valid);

    p.XinMM = 1000;
    p.YinMM = 0;
    // Maps (x, y) to (-y, x), so (1000, 0) becomes (0, 1000) and then (-1000, 0), with no
    // rounding.
    p.Rotate90Deg();
    EXPECT_EQ(p.XinMM, 0);
    EXPECT_EQ(p.YinMM, 1000);
    p.Rotate90Deg();
    EXPECT_EQ(p.XinMM, -1000);
    EXPECT_EQ(p.YinMM, 0);
    p.Transpose(-5, 7);
    EXPECT_EQ(p.XinMM, -1005);
    EXPECT_EQ(p.YinMM, 7);

    p.VXinMMS = 3;
    p.VYinMMS = 4;
    p.VZinMMS = 0;
    EXPECT_EQ(p.Velocity(), 5);
    p.VXinMMS = -32768;
    p.VYinMMS = -32768;
    p.VZinMMS = -32768; // the squares need 64 bits
    // 3 * 32768^2 = 3221225472, beyond a signed 32-bit integer; its root, about 56755.84, rounds
    // up.
    EXPECT_EQ(p.Velocity(), 56756);

    RyufCalculatedPosition c;
    c.Init(1.0005, -0.0025, 0.0035, 0, 0, 0, 0, true, false);
    // Assign turns metres into millimetres and must leave alone what a calculated position does
    // not hold, such as this quality.
    p.Quality = 77;
    p.Assign(c);
    EXPECT_EQ(p.XinMM, 1000); // 1000.5 -> 1000 (halves to even)
    EXPECT_EQ(p.YinMM, -2);   // -2.5 -> -2
    EXPECT_EQ(p.ZinMM, 4);    // 3.5 -> 4
    EXPECT_TRUE(p.Valid);
    EXPECT_EQ(p.Quality, 77);
    // Not-a-number has no integer form, so Assign throws instead of storing a coordinate.
    c.XinM = std::nan("");
    EXPECT_THROW(p.Assign(c), EyufMathError);
}

TEST(Records, IntegerRotationRoundsHalvesToEven)
{
    // sin of this angle is exactly 0.5 in double precision.
    const double a = 0.5235987755982989;
    // The table below needs exact ties such as 2.5, which exist only if sin returns exactly 0.5;
    // otherwise the test stops here.
    ASSERT_EQ(std::sin(a), 0.5);
    struct Case { std::int32_t x, y, ex, ey; };
    // X' = Round(cos a * X - 0.5 * Y), Y' = Round(0.5 * X + cos a * Y)
    for (const Case& k : {Case{0, -5, 2, -4}, Case{0, -7, 4, -6}, Case{0, 5, -2, 4}, Case{5, 0, 4, 2},
                          Case{7, 0, 6, 4}, Case{-5, 0, -4, -2}}) {
        RyufPositionRec p;
        p.XinMM = k.x;
        p.YinMM = k.y;
        // For (0, -7), X' = 3.5 goes to 4 and Y' = -6.06 to -6. Both must come from the old
        // coordinates: using the new X of 4 for Y would give 0.5 * 4 - 6.06, which rounds to -4.
        p.RotateRAD(a);
        EXPECT_EQ(p.XinMM, k.ex) << k.x << "," << k.y;
        EXPECT_EQ(p.YinMM, k.ey) << k.x << "," << k.y;
        RyufGPSPosition g;
        g.XinMM = k.x;
        g.YinMM = k.y;
        g.RotateRAD(a);
        EXPECT_EQ(g.XinMM, k.ex);
        EXPECT_EQ(g.YinMM, k.ey);
    }
}

TEST(Records, CalculatedPositionOperations)
{
    RyufCalculatedPosition a, b;
    a.Init(1, 2, 3, 0.5, 1, 2, 7, true, true);
    b.Init(10, 20, 30, 1.5, 3, 4, 9, false, false);
    // Coordinates combine one by one, but the id and OnField come from the left operand, so a + b
    // keeps 7 and true while b - a keeps 9 and false.
    const auto s = a + b;
    EXPECT_EQ(s.XinM, 11);
    EXPECT_EQ(s.YinM, 22);
    EXPECT_EQ(s.TransponderID, 7);
    EXPECT_TRUE(s.OnField);
    const auto d = b - a;
    EXPECT_EQ(d.XinM, 9);
    EXPECT_EQ(d.YinM, 18);
    EXPECT_EQ(d.TransponderID, 9);
    EXPECT_FALSE(d.OnField);

    RyufCalculatedPosition r;
    r.Init(1, 0, 5, 0, 0, 0, 3, true, false);
    // Takes degrees, unlike RotateRAD, and turns about the Z axis. The cosine of 90 degrees is not
    // exactly 0 in floating point, hence the tolerance on X.
    r.Rotate(90);
    EXPECT_NEAR(r.XinM, 0, 1e-15);
    EXPECT_DOUBLE_EQ(r.YinM, 1);
    EXPECT_EQ(r.ZinM, 5);
    r.Clear();
    EXPECT_EQ(r, RyufCalculatedPosition{});
    const auto m = RyufCalculatedPosition::Missing(4);
    // A missing position is marked by this coordinate as well as by OnField being false.
    EXPECT_EQ(m.XinM, 99999.999);
    EXPECT_FALSE(m.OnField);
}

TEST(Records, RoundHalvesToEvenAndChecksErrors)
{
    struct Case { double v; std::int64_t r; };
    // The last case is 2^52 + 1, where doubles are 1 apart: rounding by adding 0.5 would give
    // 4503599627370498. The values next to 1.5 and 2.5 show that only exact ties go to the even
    // neighbour.
    for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{0.5, 0},
                          Case{-0.5, 0}, Case{1.4999999999999998, 1}, Case{2.5000000000000004, 3},
                          Case{-7.6, -8}, Case{4503599627370497.0, 4503599627370497}})
        EXPECT_EQ(Round(c.v), c.r) << c.v;
    EXPECT_THROW(Round(std::nan("")), EyufInvalidOp);
    EXPECT_THROW(Round(INFINITY), EyufInvalidOp);
    // 1e19 exceeds the 64-bit range, about 9.22e18, and is an invalid operation. 2^31 fits 64 bits
    // and fails only when narrowed to 32, which is an overflow.
    EXPECT_THROW(Round(1e19), EyufInvalidOp);
    EXPECT_THROW(RoundInt32(2147483648.0), EyufOverflow);
    EXPECT_EQ(RoundInt32(-2147483648.0), INT32_MIN);
    // Three failures, three types: a nonzero value over zero, zero over zero, and finite operands
    // whose quotient is too large for a double.
    EXPECT_THROW(checkedDiv(1, 0), EyufZeroDivide);
    EXPECT_THROW(checkedDiv(0, 0), EyufInvalidOp);
    EXPECT_THROW(checkedDiv(1e308, 1e-308), EyufOverflow);
    EXPECT_THROW(checkedSqrt(-1), EyufInvalidOp);
    EXPECT_THROW(checkedArcCos(1.0000001), EyufInvalidOp);
    EXPECT_EQ(checkedArcCos(1.0), 0.0);
}

TEST(Records, BitSetsAndCameraSetting)
{
    TyufTransponderSet s;
    // 100 members need 13 bytes, which leaves four unused bits in the last one.
    EXPECT_EQ(TyufTransponderSet::cSize, 13u);
    EXPECT_EQ(TyufSetOfByte::cSize, 32u);
    // Stray bits beyond 99 in the last stored byte are dropped.
    const auto bytes = test::unhex("00 00 00 00 00 00 00 00 00 00 00 00 f8");
    BinaryReader r(bytes);
    s.readFrom(r);
    EXPECT_TRUE(s.contains(99));
    EXPECT_EQ(s.count(), 1);
    // Bit 3 of f8 is member 99; bits 4 to 7 would be 100 to 103. Kept, they would make count() 5.
    EXPECT_EQ(s.bytes()[12], 0x08);

    TyufCamSetting cs;
    cs.CameraID = 3;
    cs.TrackingMode = trkAuto;
    cs.CamState = comRecording;
    cs.Presets << "a";
    cs.EnableAudio = true;
    cs.Clear();
    EXPECT_EQ(cs.TrackingMode, trkNone);
    EXPECT_EQ(cs.CamState, comNA);
    EXPECT_TRUE(cs.Presets.isEmpty());
    EXPECT_FALSE(cs.EnableAudio);

    TyufPTZRad ptz{5, 1, 2, 3};
    ptz.Clear();
    EXPECT_EQ(ptz, TyufPTZRad{});
}

TEST(Records, CategoryAccumulators)
{
    RyufImpactCategoryInfo info;
    info.FCategories = {{1, 2.0, 100, "low", 0}, {2, 5.0, 100, "high", 0}};
    info.Init();
    EXPECT_EQ(info.Category(), 0);
    // A value adds its time to each category whose limit it reaches: 6.0 counts for both, 3.0 only
    // for the first, giving 120 and 60. Only the first has its required 100.
    info.AddTime(6.0, 60);
    info.AddTime(3.0, 60);
    EXPECT_EQ(info.ImpactCatTime, (std::vector<std::int32_t>{120, 60}));
    EXPECT_EQ(info.Category(), 1);
    // Limits are inclusive: 5.0 equals the second limit, and 60 + 40 equals the required 100.
    info.AddTime(5.0, 40);
    EXPECT_EQ(info.Category(), 2);

    RyufAccelCategoryInfo acc;
    acc.Categories = {{1, 2.0, 1.0, 100, 100, "", 0, true}, {2, 5.0, 3.0, 100, 100, "", 0, true}};
    acc.Init();
    // The second value counts by its size, so -3.5 reaches the limit of 3.0.
    acc.AddTime(6.0, -3.5, 100);
    EXPECT_EQ(acc.Category(), 2);
    // Drops the time collected so far; without it category 2 would still hold. Next, 6.0 reaches
    // 5.0 but 1.5 stays below 3.0, and as one limit is not enough, only category 1 is met.
    acc.Init();
    acc.AddTime(6.0, 1.5, 100);
    EXPECT_EQ(acc.Category(), 1);
}
