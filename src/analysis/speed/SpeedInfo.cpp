/*
 * Sorts an athlete's counted steps into speed zones and, inside each zone, into fatigue periods.
 * Init builds the bins, clears them and lays out the periods; ProcessTimeFrame then fills the
 * zone, its period and the overall totals. The period methods sum one period index across the
 * bins, so each bin must hold FFatigueCount periods, which reset, layoutFatiguePeriods and
 * ReadFromStream all keep. AddManualData sets the distances directly and leaves no periods.
 */
#include "analysis/speed/SpeedInfo.h"

#include "analysis/core/CalculationCore.h"
#include "shared/types/ModelInterfaces.h"

#include <algorithm>
#include <stdexcept>

namespace yuf {

TyufSpeedInfo::TyufSpeedInfo(TyufCalculationCore* aCalculation, TyufZoneClass aZoneType)
    : TyufCalculationObject(aCalculation), FZoneType(aZoneType),
      FKind(aZoneType == zoneRelative ? fkSpeedRelative : fkSpeedAbsolute)
{
}

const TyufZones* TyufSpeedInfo::zoneSet() const
{
    if (!FCalculation)
        return nullptr;
    return FZoneType == zoneRelative ? FCalculation->SpeedZonesRel() : FCalculation->SpeedZonesAbs();
}

bool TyufSpeedInfo::Init()
{
    return Init(FCalculation ? FCalculation->FatigueTimeFrameInMS() : 0);
}

bool TyufSpeedInfo::Init(std::int32_t aFatigueTimeFrame)
{
    if (FCalculation) {
        IyufTransponderData* tp = FCalculation->Transponder();
        FAthleteMaxSpeed = tp ? tp->GetAthleteMaxSpeed() : cDefaultAthleteMaxSpeed;
        FFatigueTimeFrame = aFatigueTimeFrame == -1 ? FCalculation->FatigueTimeFrameInMS() : aFatigueTimeFrame;
    } else {
        FFatigueTimeFrame = aFatigueTimeFrame == -1 ? 0 : aFatigueTimeFrame;
        FAthleteMaxSpeed = cDefaultAthleteMaxSpeed;
    }
    // The order matters: reset empties the period lists and sets their count to 0, so the layout
    // has to come last, once the bins and the period length are known.
    FillZoneBins(FBins, zoneSet());
    reset();
    layoutFatiguePeriods();
    return true;
}

// Clears what was counted but keeps the zones and the athlete's maximum speed. The period lists
// and FFatigueCount are emptied together, so no period index passes the range checks until a new
// layout.
void TyufSpeedInfo::reset()
{
    for (RSpeedBin& b : FBins) {
        b.ResetCounters();
        b.FatigueBin.clear();
    }
    FTotalTimeInMS = 0;
    FDistanceInMM = 0.0;
    FMaxSpeed = 0.0;
    FMaxFifaSpeed = 0.0;
    FPrevSpeedBin = -1;
    FFatigueCount = 0;
}

void TyufSpeedInfo::layoutFatiguePeriods()
{
    FFatigueCount = 0;
    const std::int32_t duration = FCalculation ? FCalculation->DurationInMS() : 0;
    // The added period takes the remainder of the division: 2800000 ms in periods of 300000 ms
    // gives 9 + 1 = 10, the last one 100000 ms long.
    if (FFatigueTimeFrame > 0 && duration > 0)
        FFatigueCount = duration / FFatigueTimeFrame + 1;
    for (RSpeedBin& b : FBins)
        b.FatigueBin = std::vector<RFatigueBin>(static_cast<std::size_t>(FFatigueCount));
}

void TyufSpeedInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (!p.OnField || !p.ClockIsRunning)
        return;
    // The maxima come before the zone lookup, so a step that falls in no zone can still raise
    // them, though it adds nothing to the total time and distance.
    FMaxSpeed = std::max<double>(FMaxSpeed, p.Speed);
    FMaxFifaSpeed = std::max<double>(FMaxFifaSpeed, p.FifaSpeed);
    // Relative zones have their bounds in percent: speed 6 with an athlete maximum of 8 is looked
    // up as 75.
    const double value = FZoneType == zoneRelative ? p.Speed * 100 / FAthleteMaxSpeed : p.Speed;
    const int zone = PlaceInZone(FBins, value, FPrevSpeedBin, p.TimeFrameInMS, p.Distance);
    if (zone < 0)
        return;
    if (FFatigueCount > 0 && FFatigueTimeFrame > 0) {
        // Periods count from the start of the range: with a start of 60000, a period of 300000 and
        // a step at 400000, k is 340000 / 300000 = 1. The check below keeps a step outside the
        // layout from indexing past the list.
        const std::int32_t k = (p.TimeInMS - StartTimeInMS()) / FFatigueTimeFrame;
        if (k >= 0 && k < FFatigueCount) {
            RFatigueBin& f = FBins[static_cast<std::size_t>(zone)].FatigueBin[static_cast<std::size_t>(k)];
            f.TimeInMS += p.TimeFrameInMS;
            f.DistInMM += p.Distance;
        }
    }
    FDistanceInMM += p.Distance;
    FTotalTimeInMS += p.TimeFrameInMS;
}

double TyufSpeedInfo::Index() const
{
    return ZoneIndexOf(FBins);
}

double TyufSpeedInfo::AvgSpeed() const
{
    const std::int32_t total = FTotalTimeInMS;
    // Millimetres per millisecond equal metres per second, so no factor is needed.
    return total < 1 ? 0.0 : FDistanceInMM / total;
}

double TyufSpeedInfo::TimeOnField() const
{
    return FTotalTimeInMS / 86400000.0;
}

TyufArrayBinZoneSamples TyufSpeedInfo::GetBinValues() const
{
    return ZoneBinValues(FBins);
}

std::int32_t TyufSpeedInfo::GetBinZoneValues(TyufArrayBinZoneSamples& values) const
{
    if (values.size() != FBins.size())
        return -1;
    values = ZoneBinValues(FBins);
    return BinCount();
}

QString TyufSpeedInfo::Distr() const
{
    return ZoneDistr(FBins, FTotalTimeInMS);
}

QString TyufSpeedInfo::DistrValue() const
{
    return ZoneDistrValue(FBins, FTotalTimeInMS);
}

QString TyufSpeedInfo::DistrValue(QChar aDecimalSeparator) const
{
    return ZoneDistrValue(FBins, FTotalTimeInMS, aDecimalSeparator);
}

// ---- fatigue periods ---------------------------------------------------------------------------------

double TyufSpeedInfo::fatigueTime(std::int32_t i) const
{
    // Does not check i; the callers test it against FFatigueCount first.
    double sum = 0;
    for (const RSpeedBin& b : FBins)
        sum += b.FatigueBin[static_cast<std::size_t>(i)].TimeInMS;
    return sum;
}

std::int32_t TyufSpeedInfo::FatigueTimeInMS(std::int32_t i) const
{
    if (i < 0 || i >= FFatigueCount)
        return 0;
    return static_cast<std::int32_t>(fatigueTime(i));
}

std::int32_t TyufSpeedInfo::FatigueDistanceInMM(std::int32_t i) const
{
    if (i < 0 || i >= FFatigueCount)
        return 0;
    double sum = 0;
    for (const RSpeedBin& b : FBins)
        sum += b.FatigueBin[static_cast<std::size_t>(i)].DistInMM;
    return RoundClamped<std::int32_t>(sum);
}

double TyufSpeedInfo::FatigueIndex(std::int32_t i) const
{
    if (i < 0 || i >= FFatigueCount)
        return 0;
    double sum = 0;
    // 60000 turns ms into minutes: 120000 ms in a zone of weight 3 adds 6.
    for (const RSpeedBin& b : FBins)
        sum += b.FatigueBin[static_cast<std::size_t>(i)].TimeInMS / 60000.0 * b.Weight;
    return sum;
}

double TyufSpeedInfo::FatigueAvgDist(std::int32_t i) const
{
    if (i < 0 || i >= FFatigueCount)
        return 0;
    const double time = fatigueTime(i);
    if (time < 1)
        return 0;
    double dist = 0;
    for (const RSpeedBin& b : FBins)
        dist += b.FatigueBin[static_cast<std::size_t>(i)].DistInMM;
    const double length = i < FFatigueCount - 1
                            ? double(FFatigueTimeFrame)
                            : double((FCalculation ? FCalculation->DurationInMS() : 0) - i * FFatigueTimeFrame);
    // Scales up for time that was not counted: 400000 mm in 240000 counted ms of a 300000 ms
    // period gives 500000 mm.
    return dist / time * length;
}

QString TyufSpeedInfo::FatigueDistrValue(std::int32_t i) const
{
    QString text;
    if (i < 0 || i >= FFatigueCount)
        return text;
    double s = 0;
    for (const RSpeedBin& b : FBins)
        s += b.FatigueBin[static_cast<std::size_t>(i)].TimeInMS * b.Weight;
    // Also keeps the division below from a zero sum. For zones with 60000 ms at weight 1 and 30000
    // ms at weight 2, s is 120000 and each share is 50.00.
    if (!(s > 0.1))
        return text;
    for (std::size_t z = 0; z < FBins.size(); ++z) {
        if (z)
            text += QLatin1Char(';');
        const RSpeedBin& b = FBins[z];
        text += FormatFixed2(b.FatigueBin[static_cast<std::size_t>(i)].TimeInMS * 100.0 * b.Weight / s);
    }
    return text;
}

// ---- combining ---------------------------------------------------------------------------------------------

void TyufSpeedInfo::Add(const TyufSpeedInfo& aOther)
{
    // Zones and periods are paired by index up to the shorter list, so figures of different
    // layouts cannot index past the end.
    const std::size_t zones = std::min(FBins.size(), aOther.FBins.size());
    for (std::size_t z = 0; z < zones; ++z) {
        RSpeedBin& b = FBins[z];
        const RSpeedBin& o = aOther.FBins[z];
        b.CumTimeInMS += o.CumTimeInMS;
        b.CumDistInMM += o.CumDistInMM;
        const std::size_t periods = std::min(b.FatigueBin.size(), o.FatigueBin.size());
        for (std::size_t k = 0; k < periods; ++k) {
            b.FatigueBin[k].TimeInMS += o.FatigueBin[k].TimeInMS;
            b.FatigueBin[k].DistInMM += o.FatigueBin[k].DistInMM;
        }
    }
    FTotalTimeInMS += aOther.FTotalTimeInMS;
    FDistanceInMM += aOther.FDistanceInMM;
}

void TyufSpeedInfo::AddManualData(std::int32_t aTotalTimeInMS, double aTotalDistanceInMM, double aDist4thLastInMM,
                                  double aDist3rdLastInMM, double aDist2ndLastInMM, double aDistLastInMM)
{
    FillZoneBins(FBins, zoneSet());
    reset();
    FTotalTimeInMS = aTotalTimeInMS;
    FDistanceInMM = aTotalDistanceInMM;
    // By now the bins are refilled and the totals set, so a caller that catches this error does
    // not get the earlier figures back.
    if (FBins.size() < 4)
        throw std::invalid_argument("The number of speedbins is less then 4");
    const double dists[4] = {aDist4thLastInMM, aDist3rdLastInMM, aDist2ndLastInMM, aDistLastInMM};
    for (std::size_t k = 0; k < 4; ++k) {
        // With 6 zones the four distances go to indices 2 to 5, slowest first if the zones ascend.
        RSpeedBin& b = FBins[FBins.size() - 4 + k];
        b.CumDistInMM = dists[k];
        // The mean of the bounds in m/s is also mm per ms: 12500 mm in a zone from 5.5 to 7 gives
        // 12500 / 6.25 = 2000 ms.
        b.CumTimeInMS = RoundClamped<std::int32_t>(dists[k] / ((b.MinSpeed + b.MaxSpeed) / 2));
    }
}

// ---- stored section ------------------------------------------------------------------------------------------

void TyufSpeedInfo::writeToStream(BinaryWriter& w) const
{
    // ReadFromStream takes the fields in this same order. Both counts precede the bins because the
    // reader needs them to size the list and to read each bin's periods.
    w.i32(FTotalTimeInMS);
    w.f64(FMaxSpeed);
    w.f64(FMaxFifaSpeed);
    w.f64(FDistanceInMM);
    w.i32(FPrevSpeedBin);
    w.i8(FZoneType);
    w.f64(FAthleteMaxSpeed);
    w.i32(BinCount());
    w.i32(FFatigueCount);
    for (const RSpeedBin& b : FBins)
        b.writeToStream(w);
}

void TyufSpeedInfo::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    FTotalTimeInMS = r.i32();
    FMaxSpeed = r.f64();
    FMaxFifaSpeed = r.f64();
    FDistanceInMM = r.f64();
    FPrevSpeedBin = r.i32();
    // Only the zone type comes from the record; FKind keeps the value set by the constructor.
    FZoneType = static_cast<TyufZoneClass>(r.i8());
    FAthleteMaxSpeed = r.f64();
    const std::int32_t bins = r.i32();
    const std::int32_t fatigue = r.i32();
    // Must come before the casts to unsigned types below, which would turn a negative count into a
    // huge one.
    if (bins < 0 || fatigue < 0)
        throw EStreamError("Speed zones: negative number of zones or fatigue periods in the record");
    // Each fatigue period adds 12 bytes to a zone's least stored size, so 10 periods add 120.
    // checkCount receives this size before the vector is allocated.
    const std::size_t perBin = RSpeedBin::cMinStoredSize + std::size_t(fatigue) * 12;
    FBins = std::vector<RSpeedBin>(r.checkCount(static_cast<std::uint64_t>(bins), perBin, "speed zones"));
    FFatigueCount = fatigue;
    for (RSpeedBin& b : FBins)
        b.ReadFromStream(r, fatigue);
}

} // namespace yuf
