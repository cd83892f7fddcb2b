/*
 * Turns, shifts and measures field points and boxes, and converts the small field records to and
 * from their stream form. Compound records hand the work to their parts, so a field sector is a
 * number, then a box of two points, then a padded text. Each read takes the values in the order
 * its write put them. Negations and shifts wrap at 32 bits instead of overflowing.
 */
#include "model/field/FieldTypes.h"

#include <algorithm>
#include <numbers>

namespace yuf {

using fieldmath::addWrap;
using fieldmath::negWrap;
using fieldmath::roundToInt32;

void RyufFieldPosition::Rotate90Deg()
{
    // The old X is saved because the next line overwrites it: (3000, 1000) becomes (-1000, 3000).
    const std::int32_t x = XinMM;
    XinMM = negWrap(YinMM);
    YinMM = x;
}

void RyufFieldPosition::Rotate(double aDegrees)
{
    const double a = aDegrees * std::numbers::pi / 180.0;
    // Both old coordinates are copied first, since the second formula still needs the X from
    // before the turn. Each call rounds to whole millimetres, so many small turns can drift from
    // one large turn.
    const double x = XinMM;
    const double y = YinMM;
    XinMM = roundToInt32(std::cos(a) * x - std::sin(a) * y);
    YinMM = roundToInt32(std::sin(a) * x + std::cos(a) * y);
}

void RyufFieldPosition::Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM)
{
    XinMM = addWrap(XinMM, aXOffsetInMM);
    YinMM = addWrap(YinMM, aYOffsetInMM);
}

void RyufFieldPosition::write(BinaryWriter& w) const
{
    w.i32(XinMM);
    w.i32(YinMM);
}

RyufFieldPosition RyufFieldPosition::read(BinaryReader& r)
{
    RyufFieldPosition p;
    p.XinMM = r.i32();
    p.YinMM = r.i32();
    return p;
}

bool RyufFieldBox::PositionInBox(double aXinMM, double aYinMM) const
{
    // Y grows upwards, so the lower bound is the bottom edge and the upper bound the top edge. A
    // NaN coordinate fails the comparisons and counts as outside.
    return LeftTop.XinMM <= aXinMM && aXinMM <= RightBottom.XinMM && RightBottom.YinMM <= aYinMM
        && aYinMM <= LeftTop.YinMM;
}

static std::int32_t absDiff(std::int32_t a, std::int32_t b)
{
    // Subtracting in 64 bits avoids overflow. A distance above 2147483647 wraps when it is cast
    // back to 32 bits.
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d < 0 ? -d : d));
}

std::int32_t RyufFieldBox::LengthInMM() const
{
    return absDiff(RightBottom.XinMM, LeftTop.XinMM);
}

std::int32_t RyufFieldBox::WidthInMM() const
{
    return absDiff(LeftTop.YinMM, RightBottom.YinMM);
}

void RyufFieldBox::Rotate(double aDegrees)
{
    LeftTop.Rotate(aDegrees);
    RightBottom.Rotate(aDegrees);
}

void RyufFieldBox::Rotate90Deg()
{
    // After a quarter turn the corners (-50, 30) and (50, -30) are (-30, -50) and (30, 50), so
    // LeftTop now holds the smaller Y. Length and width still come out as 60 and 100 because they
    // are absolute differences.
    LeftTop.Rotate90Deg();
    RightBottom.Rotate90Deg();
}

void RyufFieldBox::Transpose(std::int32_t aXOffsetInMM, std::int32_t aYOffsetInMM)
{
    LeftTop.Transpose(aXOffsetInMM, aYOffsetInMM);
    RightBottom.Transpose(aXOffsetInMM, aYOffsetInMM);
}

void RyufFieldBox::write(BinaryWriter& w) const
{
    LeftTop.write(w);
    RightBottom.write(w);
}

RyufFieldBox RyufFieldBox::read(BinaryReader& r)
{
    RyufFieldBox b;
    b.LeftTop = RyufFieldPosition::read(r);
    b.RightBottom = RyufFieldPosition::read(r);
    return b;
}

void RyufTrackDefinition::write(BinaryWriter& w) const
{
    TrackCorner1.write(w);
    TrackCorner2.write(w);
    w.i32(TrackStartRadiusInMM);
    w.i32(TrackEndRadiusInMM);
}

RyufTrackDefinition RyufTrackDefinition::read(BinaryReader& r)
{
    RyufTrackDefinition t;
    t.TrackCorner1 = RyufFieldPosition::read(r);
    t.TrackCorner2 = RyufFieldPosition::read(r);
    t.TrackStartRadiusInMM = r.i32();
    t.TrackEndRadiusInMM = r.i32();
    return t;
}

void TyufShortString32::write(BinaryWriter& w) const
{
    // Bytes is public and can grow after the constructor has cut it, so the limit is applied again
    // here.
    const std::size_t n = std::min(Bytes.size(), cMaxLength);
    w.u8(static_cast<std::uint8_t>(n));
    w.bytes(Bytes.data(), n);
    // Padding keeps the record at 33 bytes: "abc" gives a length byte of 3, three characters and
    // 29 zeros.
    w.zeros(cMaxLength - n);
}

TyufShortString32 TyufShortString32::read(BinaryReader& r)
{
    // A length byte above 32 cannot come from a string[32]; the text is cut to the 32 bytes
    // the record holds.
    const std::size_t n = std::min<std::size_t>(r.u8(), cMaxLength);
    // The full 32 bytes are taken whatever the length says, which leaves the reader at the start
    // of the next value.
    auto chars = r.take(cMaxLength);
    TyufShortString32 s;
    s.Bytes.assign(reinterpret_cast<const char*>(chars.data()), n);
    return s;
}

void RyufLaneDef::write(BinaryWriter& w) const
{
    w.i32(StartRadiusInMM);
    w.i32(EndRadiusInMM);
    Description.write(w);
}

RyufLaneDef RyufLaneDef::read(BinaryReader& r)
{
    RyufLaneDef l;
    l.StartRadiusInMM = r.i32();
    l.EndRadiusInMM = r.i32();
    l.Description = TyufShortString32::read(r);
    return l;
}

void RyufSectorDef::write(BinaryWriter& w) const
{
    w.i32(Num);
    w.i32(StartInMM);
    w.i32(EndInMM);
    Description.write(w);
}

RyufSectorDef RyufSectorDef::read(BinaryReader& r)
{
    RyufSectorDef s;
    s.Num = r.i32();
    s.StartInMM = r.i32();
    s.EndInMM = r.i32();
    s.Description = TyufShortString32::read(r);
    return s;
}

void RyufFieldSectorDef::write(BinaryWriter& w) const
{
    w.i32(Num);
    Box.write(w);
    Description.write(w);
}

RyufFieldSectorDef RyufFieldSectorDef::read(BinaryReader& r)
{
    RyufFieldSectorDef s;
    s.Num = r.i32();
    s.Box = RyufFieldBox::read(r);
    s.Description = TyufShortString32::read(r);
    return s;
}

} // namespace yuf
