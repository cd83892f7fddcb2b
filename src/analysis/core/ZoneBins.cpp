/*
 * Works out each zone's share of the time and of the zone index, and moves the zone records to and
 * from the binary session stream. The stored forms carry no field names or lengths, so each reader
 * must take the fields in exactly the order its writer put them. That order differs between the
 * three kinds of bin, which is why each has its own pair of methods.
 */
#include "analysis/core/ZoneBins.h"

#include "shared/stream/StreamStrings.h"

namespace yuf {

double RZoneBinCounters::Index(std::int32_t aTotalTimeInMS) const
{
    return aTotalTimeInMS == 0 ? 0.0 : CumTimeInMS * 100.0 / aTotalTimeInMS;
}

// The 600 is 60000 ms per minute divided by 100 for percent. With 120000 ms in the zone, weight 2
// and a total index of 8 this gives 240000 / 4800 = 50, the same as ZoneIndex() 4 out of 8.
double RZoneBinCounters::IndexValue(double aTotalIndex) const
{
    return aTotalIndex == 0 ? 0.0 : CumTimeInMS * Weight / (aTotalIndex * 600.0);
}

void RZoneBinCounters::ResetCounters()
{
    CumTimeInMS = 0;
    CumDistInMM = 0.0;
    Count = 0;
}

// QString::number always writes a point, so another separator is put in afterwards.
QString FormatFixed2(double v, QChar aDecimalSeparator)
{
    QString text = QString::number(v, 'f', 2);
    if (aDecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), aDecimalSeparator);
    return text;
}

// ---- stored forms -----------------------------------------------------------------------------------

void RSpeedBin::writeToStream(BinaryWriter& w) const
{
    w.f64(MinSpeed);
    w.f64(MaxSpeed);
    writeStringToStream(w, Description);
    w.f64(Weight);
    w.i32(Color);
    w.i32(CumTimeInMS);
    w.f64(CumDistInMM);
    w.i32(Count);
    for (const RFatigueBin& f : FatigueBin) {
        w.i32(f.TimeInMS);
        w.f64(f.DistInMM);
    }
}

void RSpeedBin::ReadFromStream(BinaryReader& r, std::int32_t aFatigueCount)
{
    MinSpeed = r.f64();
    MaxSpeed = r.f64();
    Description = readStringFromStream(r);
    Weight = r.f64();
    Color = r.i32();
    CumTimeInMS = r.i32();
    CumDistInMM = r.f64();
    Count = r.i32();
    // The number of periods is not in the zone's own record, so the caller must pass the one that
    // was written, or the following zones are read from the wrong place. A negative count is taken
    // as 0; 12 is the stored size of one period, 4 bytes of time and 8 of distance.
    FatigueBin = std::vector<RFatigueBin>(r.checkCount(static_cast<std::uint64_t>(std::max(0, aFatigueCount)), 12,
                                                       "fatigue periods of a speed zone"));
    for (RFatigueBin& f : FatigueBin) {
        f.TimeInMS = r.i32();
        f.DistInMM = r.f64();
    }
}

void RHeartbeatBin::writeToStream(BinaryWriter& w) const
{
    w.f64(MinHeartbeat);
    w.f64(MaxHeartbeat);
    w.i32(Color);
    writeStringToStream(w, Description);
    w.f64(Weight);
    w.i32(CumTimeInMS);
    w.f64(CumDistInMM);
    w.i32(Count);
}

void RHeartbeatBin::ReadFromStream(BinaryReader& r)
{
    MinHeartbeat = r.f64();
    MaxHeartbeat = r.f64();
    Color = r.i32();
    Description = readStringFromStream(r);
    Weight = r.f64();
    CumTimeInMS = r.i32();
    CumDistInMM = r.f64();
    Count = r.i32();
}

void RAccelBin::writeToStream(BinaryWriter& w) const
{
    w.f64(MinForce);
    w.f64(MaxForce);
    writeStringToStream(w, Description);
    w.i32(Color);
    w.f64(Weight);
    w.i32(CumTimeInMS);
    w.f64(CumDistInMM);
    w.i32(Count);
}

void RAccelBin::ReadFromStream(BinaryReader& r)
{
    MinForce = r.f64();
    MaxForce = r.f64();
    Description = readStringFromStream(r);
    Color = r.i32();
    Weight = r.f64();
    CumTimeInMS = r.i32();
    CumDistInMM = r.f64();
    Count = r.i32();
}

} // namespace yuf
