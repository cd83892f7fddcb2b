#pragma once
// The heart-rate figure of one athlete: time and distance per heart-rate zone with the entries into
// each, the time at or above the high-intensity percentage of the athlete's maximum, the lowest and
// highest heart rate of the steps and, once the range is finalised, the average and peak of the
// range and the recovery after its end: the largest drop found within one or two minutes from a
// point around the end, as bpm and in percent.
//
// Zones are absolute (bpm) or relative (percent of the athlete's maximum) by the calculation's
// heart-rate zone class; with both classes the relative zones receive bpm. On-field state and game
// clock do not matter here. The finalised fields stay 0 during a live recording.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/ZoneBins.h"
#include "model/seams/Calculation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufHeartInfo final : public TyufCalculationObject, public IyufHeartFigure {
public:
    // Below this a heart rate does not count in the recovery search.
    static constexpr std::int32_t cMinRecoveryHeartbeat = 30;
    // An athlete maximum at or below cMinRecoveryHeartbeat counts as this one.
    static constexpr std::int32_t cDefaultMaxHeartbeat = 200;

    explicit TyufHeartInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkHeartRate; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // Average, peak and recovery from the transponder's stored heart rate.
    void Finalize() override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    std::int32_t BinCount() const { return static_cast<std::int32_t>(FBins.size()); }
    const RHeartbeatBin& Bin(std::int32_t i) const { return FBins.at(static_cast<std::size_t>(i)); }
    std::int32_t TotalTimeInMS() const { return FTotalTimeInMS; }
    std::int32_t HITimeInMS() const { return FHighIntensityTime; }
    double Average() const { return FAverage; }
    std::int32_t HBEndPart() const { return FHBEndPart; }
    std::int32_t HBEnd1Min() const { return FHBEnd1Min; }
    std::int32_t HBEnd2Min() const { return FHBEnd2Min; }
    std::int32_t HB0Time() const { return FHB0Time; }
    std::int32_t HB1Time() const { return FHB1Time; }
    std::int32_t HB2Time() const { return FHB2Time; }
    std::int32_t HR1Min() const { return FHR1Min; }
    std::int32_t HR2Min() const { return FHR2Min; }
    std::int32_t MinHB() const { return FMinHB; }
    std::int32_t MaxHB() const { return FMaxHB; }
    std::int32_t MaxHBTime() const { return FMaxHBTime; }
    std::int32_t PrevHeartbeatBin() const { return FPrevHeartbeatBin; }

    // Minutes per zone times the zone's weight.
    double Index() const override { return ZoneIndexOf(FBins); }
    std::int32_t FHITimeInMS() const override { return FHighIntensityTime; }
    TyufArrayBinZoneSamples GetBinValues() const override { return ZoneBinValues(FBins); }
    TyufArrayBinZoneSamples BinValues() const { return GetBinValues(); }
    // Each zone's share of the counted time, and of the index, in percent ("%.2f" joined by ";").
    QString Distr() const { return ZoneDistr(FBins, FTotalTimeInMS); }
    QString DistrValue(QChar aDecimalSeparator = QLatin1Char('.')) const
    {
        return ZoneDistrValue(FBins, FTotalTimeInMS, aDecimalSeparator);
    }

private:
    std::vector<RHeartbeatBin> FBins;
    TyufRelaxed<std::int32_t> FTotalTimeInMS;
    TyufRelaxed<std::int32_t> FHighIntensityTime; // HITimeInMS
    double FAverage = 0;
    std::int32_t FHBEndPart = 0;
    std::int32_t FHBEnd1Min = 0;
    std::int32_t FHBEnd2Min = 0;
    std::int32_t FHB0Time = 0;
    std::int32_t FHB1Time = 0;
    std::int32_t FHB2Time = 0;
    std::int32_t FHR1Min = 0;
    std::int32_t FHR2Min = 0;
    TyufRelaxed<std::int32_t> FMinHB;
    TyufRelaxed<std::int32_t> FMaxHB;
    std::int32_t FMaxHBTime = 0;
    std::int32_t FPrevHeartbeatBin = -1;
};

} // namespace yuf
