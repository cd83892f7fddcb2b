#pragma once
// Zone bins of the speed, heart-rate and acceleration figures: one record per zone of a zone set,
// in the set's order, with the zone's bounds, text, weight and colour and what the athlete spent
// in it (time, distance, entries; speed zones also per fatigue period).
//
// A value falls into the first zone whose lower bound <= value < upper bound; zones need not
// cover every value and may overlap. Entering a zone other than the previous counted one counts
// an entry; a value in no zone forgets the previous zone, so the next entry into any zone counts.
//
// The counters are written by the thread that steps the calculation and may be read at the same
// time by others (summaries): they are relaxed words, and a bin array never moves between two
// initialisations of its figure.

#include "model/transponder/Relaxed.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/MathSupport.h"
#include "shared/zones/Zones.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace yuf {

struct RFatigueBin {
    TyufRelaxed<std::int32_t> TimeInMS; // ms in the zone during that period
    TyufRelaxed<double> DistInMM;       // mm in the zone during that period
};

// What the three zone records share.
struct RZoneBinCounters {
    QString Description;
    double Weight = 0;
    std::int32_t Color = 0;
    TyufRelaxed<std::int32_t> CumTimeInMS; // ms spent in the zone
    TyufRelaxed<double> CumDistInMM;       // mm covered in it
    TyufRelaxed<std::int32_t> Count;       // entries into it

    // The zone's share of aTotalTimeInMS in percent (0 for a total of 0).
    double Index(std::int32_t aTotalTimeInMS) const;
    // The zone's share of a zone index in percent: CumTimeInMS / 60000 x Weight / aTotalIndex x 100
    // (0 for a total index of 0).
    double IndexValue(double aTotalIndex) const;
    // The zone's contribution to its figure's zone index (minutes in it times its weight).
    double ZoneIndex() const { return CumTimeInMS / 60000.0 * Weight; }
    void ResetCounters();
};

struct RSpeedBin : RZoneBinCounters {
    double MinSpeed = 0; // m/s or percent of the athlete's maximum speed, inclusive
    double MaxSpeed = 0; // exclusive
    std::vector<RFatigueBin> FatigueBin;

    double Lower() const { return MinSpeed; }
    double Upper() const { return MaxSpeed; }
    void SetBounds(double aMin, double aMax) { MinSpeed = aMin, MaxSpeed = aMax; }
    // MinSpeed, MaxSpeed, Description, Weight, Color, CumTimeInMS, CumDistInMM, Count, then
    // aFatigueCount entries (TimeInMS int32, DistInMM double).
    void writeToStream(BinaryWriter& w) const;
    void ReadFromStream(BinaryReader& r, std::int32_t aFatigueCount);
    static constexpr std::size_t cMinStoredSize = 48;
};

struct RHeartbeatBin : RZoneBinCounters {
    double MinHeartbeat = 0; // bpm or percent of the athlete's maximum heart rate
    double MaxHeartbeat = 0;

    double Lower() const { return MinHeartbeat; }
    double Upper() const { return MaxHeartbeat; }
    void SetBounds(double aMin, double aMax) { MinHeartbeat = aMin, MaxHeartbeat = aMax; }
    // MinHeartbeat, MaxHeartbeat, Color, Description, Weight, CumTimeInMS, CumDistInMM, Count.
    void writeToStream(BinaryWriter& w) const;
    void ReadFromStream(BinaryReader& r);
    static constexpr std::size_t cMinStoredSize = 48;
};

struct RAccelBin : RZoneBinCounters {
    double MinForce = 0; // m/s^2 or percent of the athlete's maximum
    double MaxForce = 0;

    double Lower() const { return MinForce; }
    double Upper() const { return MaxForce; }
    void SetBounds(double aMin, double aMax) { MinForce = aMin, MaxForce = aMax; }
    // MinForce, MaxForce, Description, Color, Weight, CumTimeInMS, CumDistInMM, Count.
    void writeToStream(BinaryWriter& w) const;
    void ReadFromStream(BinaryReader& r);
    static constexpr std::size_t cMinStoredSize = 48;
};

// ---- operations on a figure's bin array -----------------------------------------------------------

// One record per zone of the set (none without a set), counters at 0.
template <class Bin>
void FillZoneBins(std::vector<Bin>& bins, const TyufZones* zones)
{
    bins.clear();
    if (!zones)
        return;
    bins.resize(static_cast<std::size_t>(zones->Count()));
    for (int i = 0; i < zones->Count(); ++i) {
        const TyufZone* z = zones->GetZone(i);
        Bin& b = bins[static_cast<std::size_t>(i)];
        b.SetBounds(z->Min(), z->Max());
        b.Description = z->Description();
        b.Weight = z->Weight();
        b.Color = static_cast<std::int32_t>(z->Color());
    }
}

// Places one step's value: the first zone holding it gets the step's time and distance (and an
// entry when it differs from aPrevZone). Returns the zone, -1 when none holds the value; aPrevZone
// becomes the result either way.
template <class Bin>
int PlaceInZone(std::vector<Bin>& bins, double value, std::int32_t& aPrevZone, std::int32_t aTimeFrame,
                double aDistance)
{
    for (std::size_t i = 0; i < bins.size(); ++i) {
        Bin& b = bins[i];
        if (b.Lower() <= value && value < b.Upper()) {
            const int zone = static_cast<int>(i);
            if (zone != aPrevZone) {
                b.Count += 1;
                aPrevZone = zone;
            }
            b.CumTimeInMS += aTimeFrame;
            b.CumDistInMM += aDistance;
            return zone;
        }
    }
    aPrevZone = -1;
    return -1;
}

// The zone index: the sum over the zones of minutes in the zone times its weight.
template <class Bin>
double ZoneIndexOf(const std::vector<Bin>& bins)
{
    double sum = 0;
    for (const Bin& b : bins)
        sum += b.ZoneIndex();
    return sum;
}

// Per zone (CumDistInMM rounded, CumTimeInMS): exactly one entry per zone.
template <class Bin>
TyufArrayBinZoneSamples ZoneBinValues(const std::vector<Bin>& bins)
{
    TyufArrayBinZoneSamples values(bins.size());
    for (std::size_t i = 0; i < bins.size(); ++i)
        values[i] = RyufBinZoneSample{RoundClamped<std::int32_t>(bins[i].CumDistInMM), bins[i].CumTimeInMS};
    return values;
}

// The stored zone array of a heart-rate or acceleration figure: the count (int32), then the zone
// records. Reading checks the count against the bytes left and sizes the array to it.
template <class Bin>
void WriteZoneBins(BinaryWriter& w, const std::vector<Bin>& bins)
{
    w.i32(static_cast<std::int32_t>(bins.size()));
    for (const Bin& b : bins)
        b.writeToStream(w);
}
template <class Bin>
std::vector<Bin> ReadZoneBins(BinaryReader& r, const char* aWhat)
{
    const std::int32_t n = r.i32();
    if (n < 0)
        throw EStreamError(std::string(aWhat) + ": negative number of zones in the record");
    std::vector<Bin> bins(r.checkCount(static_cast<std::uint64_t>(n), Bin::cMinStoredSize, aWhat));
    for (Bin& b : bins)
        b.ReadFromStream(r);
    return bins;
}

// "%.2f" of a number with the given decimal separator.
QString FormatFixed2(double v, QChar aDecimalSeparator = QLatin1Char('.'));

// Each zone's share of aTotalTimeInMS, "%.2f" joined by ";"; empty when the total is below 1 ms.
template <class Bin>
QString ZoneDistr(const std::vector<Bin>& bins, std::int32_t aTotalTimeInMS, QChar aDecimalSeparator = QLatin1Char('.'))
{
    QString text;
    if (aTotalTimeInMS < 1)
        return text;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (i)
            text += QLatin1Char(';');
        text += FormatFixed2(bins[i].Index(aTotalTimeInMS), aDecimalSeparator);
    }
    return text;
}

// Each zone's share of the zone index, "%.2f" joined by ";"; empty when the total is below 1 ms.
template <class Bin>
QString ZoneDistrValue(const std::vector<Bin>& bins, std::int32_t aTotalTimeInMS,
                       QChar aDecimalSeparator = QLatin1Char('.'))
{
    QString text;
    if (aTotalTimeInMS < 1)
        return text;
    const double total = ZoneIndexOf(bins);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (i)
            text += QLatin1Char(';');
        text += FormatFixed2(bins[i].IndexValue(total), aDecimalSeparator);
    }
    return text;
}

} // namespace yuf
