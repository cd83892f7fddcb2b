/*
 * Moves a 100 ms index slot to and from its packed stream form, and copies one slot into another
 * while the target keeps its own sample link. Writing and reading go through the fields in the
 * same order, so a field changed on one side must change on the other and in the slot size.
 */
#include "model/transponder/SampleIdx10Hz.h"

namespace yuf {

void RyufSampleIdx10Hz::Assign(const RyufSampleIdx10Hz& other)
{
    // The whole-struct copy also overwrites the link, so it is saved first and put back.
    const std::int32_t keep = LastSampleIndex;
    *this = other;
    LastSampleIndex = keep;
}

void RyufSampleIdx10Hz::writeTo(BinaryWriter& w) const
{
    w.u32(FStatus);
    w.i32(LastSampleIndex);
    w.i32(XinMM);
    w.i32(YinMM);
    w.i32(ZinMM);
    w.u16(FSpeedMMS);
    w.i16(FAcceleration);
    w.u16(FHeartbeat);
    w.i32(CumDistanceInMM);
    w.i32(CumHIDInMM);
    w.i32(CumEnergyConsumption);
    w.i32(CumSpeedIndex);
    w.i32(CumAccelIndex);
    w.i32(CumDecelIndex);
    w.i32(CumHeartIndex);
    w.i32(CumHIHBTimeMS);
    w.i32(CumHMLDinMM);
    w.u16(FFatigueTemporary);
    w.u16(FFatigueChroncal);
}

RyufSampleIdx10Hz RyufSampleIdx10Hz::readFrom(BinaryReader& r)
{
    // One check covers the whole slot: 4 + 4 x 4 + 3 x 2 + 9 x 4 + 2 x 2 = 66 bytes.
    r.need(cSampleIdx10HzSize, "100 ms index slot");
    RyufSampleIdx10Hz s;
    s.FStatus = r.u32();
    s.LastSampleIndex = r.i32();
    s.XinMM = r.i32();
    s.YinMM = r.i32();
    s.ZinMM = r.i32();
    s.FSpeedMMS = r.u16();
    s.FAcceleration = r.i16();
    s.FHeartbeat = r.u16();
    s.CumDistanceInMM = r.i32();
    s.CumHIDInMM = r.i32();
    s.CumEnergyConsumption = r.i32();
    s.CumSpeedIndex = r.i32();
    s.CumAccelIndex = r.i32();
    s.CumDecelIndex = r.i32();
    s.CumHeartIndex = r.i32();
    s.CumHIHBTimeMS = r.i32();
    s.CumHMLDinMM = r.i32();
    s.FFatigueTemporary = r.u16();
    s.FFatigueChroncal = r.u16();
    return s;
}

} // namespace yuf
