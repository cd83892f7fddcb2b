/*
 * Implements the stream formats and arithmetic of sensor samples, positions, camera records and
 * category counters. Accelerometer and motion-unit samples pack a type into the high bits of the
 * timestamp word, so their setters must preserve those bits. Reading mirrors writing field by
 * field, and the order of the calls is the format. The category classes work in two steps: AddTime
 * accumulates durations per category, then Category picks an ID from them.
 */
#include "shared/types/Records.h"

#include <cmath>

namespace yuf {

// ---- RyufAccelerometerSample -------------------------------------------------------------------

void RyufAccelerometerSample::SetData(std::int32_t ms, std::int8_t x, std::int8_t y, std::int8_t z, bool amt8G)
{
    // The top bit is the 8G flag and the lower 31 bits are the time, so ms must not be negative.
    FTimestampInMS = static_cast<std::uint32_t>(ms);
    if (amt8G)
        FTimestampInMS |= 0x80000000U;
    FXAcceleration = x;
    FYAcceleration = y;
    FZAcceleration = z;
}

void RyufAccelerometerSample::SetTimeStampInMS(std::int32_t ms)
{
    // Carries the flag over from the old word, so changing the time keeps the accelerometer type.
    FTimestampInMS = static_cast<std::uint32_t>(ms) | (FTimestampInMS & 0x80000000U);
}

void RyufAccelerometerSample::AddTimeInMS(std::int32_t ms)
{
    // Adds as unsigned because signed overflow is undefined in C++; going through the setter keeps
    // the type flag.
    SetTimeStampInMS(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)
                                               + static_cast<std::uint32_t>(TimeStampInMS())));
}

void RyufAccelerometerSample::SetAccelmeterType(TyufAccelmeterType t)
{
    if (t == amt8G)
        FTimestampInMS |= 0x80000000U;
    else
        FTimestampInMS &= 0x7FFFFFFFU;
}

double RyufAccelerometerSample::GetAccelValue(int axis) const
{
    std::int8_t v;
    switch (axis) {
    case 0: v = FXAcceleration; break;
    case 1: v = FYAcceleration; break;
    case 2: v = FZAcceleration; break;
    default: return 0.0;
    }
    return v / Divider();
}

double RyufAccelerometerSample::GetAcceleration() const
{
    const double x = GetAccelValue(0), y = GetAccelValue(1), z = GetAccelValue(2);
    // Length of the scaled vector, so it is never negative and does not depend on the sensor's
    // orientation.
    return std::sqrt(x * x + y * y + z * z);
}

void RyufAccelerometerSample::writeTo(BinaryWriter& w) const
{
    w.u32(FTimestampInMS);
    w.i8(FXAcceleration);
    w.i8(FYAcceleration);
    w.i8(FZAcceleration);
}

void RyufAccelerometerSample::readFrom(BinaryReader& r)
{
    r.need(cSize, "accelerometer sample");
    FTimestampInMS = r.u32();
    FXAcceleration = r.i8();
    FYAcceleration = r.i8();
    FZAcceleration = r.i8();
}

// ---- RyufMUCOSample ----------------------------------------------------------------------------

void RyufMUCOSample::SetData(std::int32_t ms, std::int8_t x, std::int8_t y, std::int8_t z, TyufSensorType sensorType)
{
    // Multiplying by 2^29 moves the type into the top three bits: type value 2 becomes 0x40000000.
    // That leaves 29 bits for the time, at most 536870911 ms or about 149 hours; a larger ms would
    // carry into the type.
    FTimestampInMS = static_cast<std::uint32_t>(ms) + static_cast<std::uint32_t>(sensorType) * 0x20000000U;
    FXValue = x;
    FYValue = y;
    FZValue = z;
}

void RyufMUCOSample::SetTimeStampInMS(std::int32_t ms)
{
    // The mask keeps the three type bits and drops the old time, so the addition cannot mix old
    // and new times.
    FTimestampInMS = static_cast<std::uint32_t>(ms) + (FTimestampInMS & 0xE0000000U);
}

void RyufMUCOSample::AddTimeInMS(std::int32_t ms)
{
    SetTimeStampInMS(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)
                                               + static_cast<std::uint32_t>(TimeStampInMS())));
}

double RyufMUCOSample::Divider() const
{
    // The scale follows the type stored in the timestamp word. An unlisted type gets 1.0, which
    // returns the raw reading and keeps the divisor from being zero.
    switch (GetSensorType()) {
    case mucoAccelerator: return 64.0;
    case mocuGyrometer: return 1023.0;
    case mocuMagnetometer: return 1667.0;
    default: return 1.0;
    }
}

double RyufMUCOSample::GetValue(int axis) const
{
    std::int8_t v;
    switch (axis) {
    case 0: v = FXValue; break;
    case 1: v = FYValue; break;
    case 2: v = FZValue; break;
    default: return 0.0;
    }
    return v / Divider();
}

void RyufMUCOSample::writeTo(BinaryWriter& w) const
{
    w.u32(FTimestampInMS);
    w.i8(FXValue);
    w.i8(FYValue);
    w.i8(FZValue);
}

void RyufMUCOSample::readFrom(BinaryReader& r)
{
    r.need(cSize, "motion-unit sample");
    FTimestampInMS = r.u32();
    FXValue = r.i8();
    FYValue = r.i8();
    FZValue = r.i8();
}

// ---- RyufIMUSample -----------------------------------------------------------------------------

void RyufIMUSample::SetCount(std::int32_t n)
{
    if (n < 0)
        n = 0;
    FCount = n;
    // Existing values survive and new slots are 0.0: growing from 2 to 4 keeps the first two.
    // FCount and the vector length agree afterwards.
    FValues.resize(static_cast<std::size_t>(n), 0.0);
}

void RyufIMUSample::WriteToStream(BinaryWriter& w) const
{
    w.i32(FTimestampInMS);
    w.i32(FCount);
    // FCount, already written, decides how many values follow. Any slot the vector lacks goes out
    // as 0.0, so the reader finds exactly that many.
    for (std::int32_t i = 0; i < FCount; ++i)
        w.f64(static_cast<std::size_t>(i) < FValues.size() ? FValues[static_cast<std::size_t>(i)] : 0.0);
}

void RyufIMUSample::ReadFromStream(BinaryReader& r, int /*version*/)
{
    const std::int32_t ts = r.i32();
    const std::int32_t count = r.i32();
    if (count < 0)
        throw EStreamError("Stream Error: negative IMU value count");
    // The count comes from the stream, so it is checked at 8 bytes per value before SetCount
    // allocates storage. Until then both numbers stay in locals and the sample is unchanged.
    r.checkCount(static_cast<std::uint64_t>(count), 8, "IMU values");
    FTimestampInMS = ts;
    SetCount(count);
    for (std::int32_t i = 0; i < count; ++i)
        FValues[static_cast<std::size_t>(i)] = r.f64();
}

// ---- RyufCalculatedPosition --------------------------------------------------------------------

void RyufCalculatedPosition::Init(double aXinM, double aYinM, double aZinM, double aAngle, std::int32_t aSpikeLow,
                                  std::int32_t aSpikeHigh, std::int32_t aTransponderID, bool aOnField,
                                  bool aValidForSpeed)
{
    XinM = aXinM;
    YinM = aYinM;
    ZinM = aZinM;
    Angle = aAngle;
    SpikeLow = aSpikeLow;
    SpikeHigh = aSpikeHigh;
    TransponderID = aTransponderID;
    OnField = aOnField;
    ValideForSpeed = aValidForSpeed;
}

RyufCalculatedPosition RyufCalculatedPosition::Missing(std::int32_t transponderID)
{
    RyufCalculatedPosition p;
    // Only X and Y carry the no-position marker; apart from the id, the other fields keep their
    // defaults.
    p.XinM = cNoPositionInM;
    p.YinM = cNoPositionInM;
    p.TransponderID = transponderID;
    return p;
}

void RyufCalculatedPosition::Rotate(double degrees)
{
    // A positive angle turns counter-clockwise: 90 degrees becomes about 1.5708 and takes (1, 0)
    // to (0, 1), up to floating-point error.
    RotateRAD(degrees * cPi / 180.0);
}

void RyufCalculatedPosition::RotateRAD(double angle)
{
    // The qualifier is required, because the member of the same name hides the free function.
    // Double arguments select the overload without rounding.
    yuf::RotateRAD(angle, XinM, YinM);
}

RyufCalculatedPosition RyufCalculatedPosition::operator+(const RyufCalculatedPosition& o) const
{
    // Starts from the left operand, which supplies Z, angle, spikes, id and flags. Swapping the
    // operands gives the same X and Y but may change the rest.
    RyufCalculatedPosition r = *this;
    r.XinM = XinM + o.XinM;
    r.YinM = YinM + o.YinM;
    return r;
}

RyufCalculatedPosition RyufCalculatedPosition::operator-(const RyufCalculatedPosition& o) const
{
    RyufCalculatedPosition r = *this;
    r.XinM = XinM - o.XinM;
    r.YinM = YinM - o.YinM;
    return r;
}

void RyufCalculatedPosition::writeTo(BinaryWriter& w) const
{
    w.f64(XinM);
    w.f64(YinM);
    w.f64(ZinM);
    w.f64(Angle);
    w.i32(SpikeLow);
    w.i32(SpikeHigh);
    w.i32(TransponderID);
    w.boolean(OnField);
    w.boolean(ValideForSpeed);
}

void RyufCalculatedPosition::readFrom(BinaryReader& r)
{
    r.need(cSize, "calculated position");
    XinM = r.f64();
    YinM = r.f64();
    ZinM = r.f64();
    Angle = r.f64();
    SpikeLow = r.i32();
    SpikeHigh = r.i32();
    TransponderID = r.i32();
    OnField = r.boolean();
    ValideForSpeed = r.boolean();
}

// ---- RyufPositionRec ---------------------------------------------------------------------------

void RyufPositionRec::Assign(const RyufCalculatedPosition& p)
{
    // Metres to millimetres, 12.5 becoming 12500. All three conversions finish before any field is
    // stored, so a NaN or an out-of-range coordinate raises and leaves the record as it was.
    const std::int32_t x = RoundInt32(p.XinM * 1000.0);
    const std::int32_t y = RoundInt32(p.YinM * 1000.0);
    const std::int32_t z = RoundInt32(p.ZinM * 1000.0);
    XinMM = x;
    YinMM = y;
    ZinMM = z;
    Valid = p.OnField;
}

std::int32_t RyufPositionRec::Velocity() const
{
    // Squares in 64 bits, since a component of 50000 already gives 2500000000, beyond 32 bits.
    // Components 3000, 4000 and 0 yield 5000.
    const std::int64_t sum = std::int64_t{VXinMMS} * VXinMMS + std::int64_t{VYinMMS} * VYinMMS
        + std::int64_t{VZinMMS} * VZinMMS;
    return RoundInt32(std::sqrt(static_cast<double>(sum)));
}

void RyufPositionRec::Rotate90Deg()
{
    // X is saved because the next line overwrites it. The turn is counter-clockwise and exact:
    // (1000, 0) becomes (0, 1000).
    const std::int32_t x = XinMM;
    XinMM = static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(YinMM));
    YinMM = x;
}

void RyufPositionRec::Transpose(std::int32_t dx, std::int32_t dy)
{
    // Shifts the point by an offset; the axes are not swapped. Unsigned addition makes an overflow
    // wrap around.
    XinMM = static_cast<std::int32_t>(static_cast<std::uint32_t>(XinMM) + static_cast<std::uint32_t>(dx));
    YinMM = static_cast<std::int32_t>(static_cast<std::uint32_t>(YinMM) + static_cast<std::uint32_t>(dy));
}

// ---- RyufGPSPosition ---------------------------------------------------------------------------

void RyufGPSPosition::Clear()
{
    // The time outlives the reset, so a cleared entry keeps its place on the time axis.
    const std::int32_t t = TimeInMS;
    *this = RyufGPSPosition{};
    TimeInMS = t;
}

void RyufGPSPosition::writeTo(BinaryWriter& w) const
{
    w.i32(TimeInMS);
    w.f64(Latitude);
    w.f64(Longitude);
    w.i32(XinMM);
    w.i32(YinMM);
    w.i32(ZinMM);
    w.boolean(Valid);
    w.f64(Direction);
}

void RyufGPSPosition::readFrom(BinaryReader& r)
{
    r.need(cSize, "GPS position");
    TimeInMS = r.i32();
    Latitude = r.f64();
    Longitude = r.f64();
    XinMM = r.i32();
    YinMM = r.i32();
    ZinMM = r.i32();
    Valid = r.boolean();
    Direction = r.f64();
}

// ---- cameras -----------------------------------------------------------------------------------

void TyufCameraPosition::writeTo(BinaryWriter& w) const
{
    w.i32(Timestamp);
    w.u16(PanInRad);
    w.u16(Tilt);
    w.u16(Zoom);
    Transponders.writeTo(w);
}

void TyufCameraPosition::readFrom(BinaryReader& r)
{
    r.need(cSize, "camera position");
    Timestamp = r.i32();
    PanInRad = r.u16();
    Tilt = r.u16();
    Zoom = r.u16();
    Transponders.readFrom(r);
}

void RyufCamPositionOld::writeTo(BinaryWriter& w) const
{
    w.u8(CamIndex);
    w.u32(TimeStampInMS);
    // These eight values form the stream layout; the pointer list in readFrom must keep the same
    // order.
    for (std::int32_t v : {TransponderPosX, TransponderPosY, PanInRad, Tilt, Zoom, PanSpeed, CalcedPosX, CalcedPosY})
        w.i32(v);
    Group.writeTo(w);
}

void RyufCamPositionOld::readFrom(BinaryReader& r)
{
    r.need(cSize, "old camera position");
    CamIndex = r.u8();
    TimeStampInMS = r.u32();
    for (std::int32_t* v : {&TransponderPosX, &TransponderPosY, &PanInRad, &Tilt, &Zoom, &PanSpeed, &CalcedPosX, &CalcedPosY})
        *v = r.i32();
    Group.readFrom(r);
}

// ---- categories --------------------------------------------------------------------------------

void RyufImpactCategoryInfo::Init()
{
    ImpactCatTime.assign(FCategories.size(), 0);
}

void RyufImpactCategoryInfo::AddTime(double impact, std::int32_t ms)
{
    // Makes a prior Init optional, but a changed number of categories also discards the times
    // gathered so far.
    if (ImpactCatTime.size() != FCategories.size())
        Init();
    // Time counts for every category whose minimum is reached, not just the highest. With minimums
    // 2, 4 and 6, an impact of 4 adds to the first two.
    for (std::size_t i = 0; i < FCategories.size(); ++i)
        if (FCategories[i].MinImpact <= impact)
            ImpactCatTime[i] += ms;
}

std::int32_t RyufImpactCategoryInfo::Category() const
{
    // Searches from the last entry down, so the last category with enough time wins; ascending
    // order in the list makes that the highest. The condition tests i before decrementing, so an
    // empty list ends at once and gives 0.
    for (std::size_t i = FCategories.size(); i-- > 0;)
        if (i < ImpactCatTime.size() && ImpactCatTime[i] >= FCategories[i].MinDurationInMS)
            return FCategories[i].ID;
    return 0;
}

void RyufAccelCategoryInfo::Init()
{
    AccelCatAccelTime.assign(Categories.size(), 0);
    AccelCatSpeedTime.assign(Categories.size(), 0);
}

void RyufAccelCategoryInfo::AddTime(double speed, double accel, std::int32_t ms)
{
    if (AccelCatAccelTime.size() != Categories.size() || AccelCatSpeedTime.size() != Categories.size())
        Init();
    // Speed and acceleration are timed separately, so a category's two conditions need not hold at
    // the same moment.
    for (std::size_t i = 0; i < Categories.size(); ++i) {
        if (Categories[i].MinSpeed <= speed)
            AccelCatSpeedTime[i] += ms;
        // Uses the magnitude, so a deceleration of -3 counts like an acceleration of 3.
        if (Categories[i].MinAccel <= std::fabs(accel))
            AccelCatAccelTime[i] += ms;
    }
}

std::int32_t RyufAccelCategoryInfo::Category() const
{
    // Runs from the last entry down, and one entry must meet both of its minimum times. If the
    // last has enough speed time but too little acceleration time, the one before it is tried; 0
    // means none qualified.
    for (std::size_t i = Categories.size(); i-- > 0;)
        if (i < AccelCatAccelTime.size() && i < AccelCatSpeedTime.size()
            && AccelCatSpeedTime[i] >= Categories[i].MinTimeSpeedInMS
            && AccelCatAccelTime[i] >= Categories[i].MinTimeAccelInMS)
            return Categories[i].ID;
    return 0;
}

} // namespace yuf
