#pragma once
// The speed figure of one athlete: time, distance and entries per speed zone, the maximum speed
// and FIFA speed, the total distance and time counted in zones, the speed index (minutes per zone
// times the zone's weight) and, over a range of known length, the same per fatigue period.
//
// Zones are absolute (m/s) or relative (percent of the athlete's maximum speed, taken at Init).
// Only steps on the field with the game clock running count.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/ZoneBins.h"
#include "model/seams/Calculation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufSpeedInfo final : public TyufCalculationObject, public IyufSpeedFigure {
public:
    static constexpr double cDefaultAthleteMaxSpeed = 15.0;

    TyufSpeedInfo(TyufCalculationCore* aCalculation, TyufZoneClass aZoneType);

    TyufFigureKind Kind() const override { return FKind; }
    // Init with the calculation's fatigue period.
    bool Init() override;
    // Takes the athlete's maximum speed, sets the fatigue period (-1: the calculation's; 0: none),
    // fills the bins from the calculation's zone set of the zone type, resets every counter and
    // lays out the fatigue periods of the calculation's range. Always true.
    bool Init(std::int32_t aFatigueTimeFrame);
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t BinCount() const { return static_cast<std::int32_t>(FBins.size()); }
    const RSpeedBin& Bin(std::int32_t i) const { return FBins.at(static_cast<std::size_t>(i)); }
    std::int32_t FatigueCount() const { return FFatigueCount; }
    double DistanceInMM() const { return FDistanceInMM; }
    std::int32_t TotalTimeInMS() const { return FTotalTimeInMS; }
    double MaxSpeed() const { return FMaxSpeed; }
    double MaxFifaSpeed() const { return FMaxFifaSpeed; }
    std::int32_t PrevSpeedBin() const { return FPrevSpeedBin; }
    TyufZoneClass ZoneType() const { return FZoneType; }
    void SetZoneType(TyufZoneClass v) { FZoneType = v; }
    double AthleteMaxSpeed() const { return FAthleteMaxSpeed; }

    // The zone index: the sum of minutes per zone times the zone's weight.
    double Index() const override;
    // m/s over the counted time; 0 without counted time.
    double AvgSpeed() const;
    // The counted time as a fraction of a day.
    double TimeOnField() const;
    // Per zone (distance rounded to mm, time), exactly one entry per zone.
    TyufArrayBinZoneSamples GetBinValues() const override;
    TyufArrayBinZoneSamples BinValues() const { return GetBinValues(); }
    // Fills an array of BinCount entries like BinValues and returns BinCount; -1 (array untouched)
    // for an array of another length.
    std::int32_t GetBinZoneValues(TyufArrayBinZoneSamples& values) const;
    // Each zone's share of the counted time, and of the speed index, in percent: "%.2f" with "."
    // (or the given separator) joined by ";"; empty without counted time.
    QString Distr() const;
    QString DistrValue() const;
    QString DistrValue(QChar aDecimalSeparator) const;

    // Fatigue period i (0-based).
    std::int32_t FatigueTimeInMS(std::int32_t i) const;
    std::int32_t FatigueDistanceInMM(std::int32_t i) const;
    double FatigueIndex(std::int32_t i) const;
    // The period's distance per time scaled to the period's full length (the last period to what is
    // left of the range); 0 outside the periods or below 1 ms in it.
    double FatigueAvgDist(std::int32_t i) const;
    // Per zone: period time x 100 x weight / the period's weighted time, "%.2f" joined by ";";
    // empty outside the periods or when the weighted time is not above 0.1.
    QString FatigueDistrValue(std::int32_t i) const;

    // Adds another speed figure with the same zones: zone times and distances, per-period times and
    // distances, total time and distance (not the entries and maxima).
    void Add(const TyufSpeedInfo& aOther);
    // Zones from the set of the zone type, counters reset, totals set; the last four zones get the
    // distances (mm), with the time at the zone's mean speed. Fewer than four zones raise an error.
    void AddManualData(std::int32_t aTotalTimeInMS, double aTotalDistanceInMM, double aDist4thLastInMM,
                       double aDist3rdLastInMM, double aDist2ndLastInMM, double aDistLastInMM);

private:
    const TyufZones* zoneSet() const;
    void reset();
    void layoutFatiguePeriods();
    double fatigueTime(std::int32_t i) const;

    std::vector<RSpeedBin> FBins;
    TyufRelaxed<std::int32_t> FTotalTimeInMS;
    TyufRelaxed<double> FMaxSpeed;
    TyufRelaxed<double> FMaxFifaSpeed;
    TyufRelaxed<double> FDistanceInMM;
    std::int32_t FPrevSpeedBin = -1;
    std::int32_t FFatigueCount = 0;
    TyufZoneClass FZoneType;
    TyufFigureKind FKind; // by the zone type it was made for
    double FAthleteMaxSpeed = cDefaultAthleteMaxSpeed;
};

} // namespace yuf
