#pragma once
// The acceleration zones of one athlete: every step on the field with the clock running puts its
// acceleration's magnitude into the acceleration zones, or, when the definition splits them,
// decelerations into zones of their own; the zone indexes weigh the minutes per zone.
//
// Relative zones take percent of the athlete's maximum acceleration (or deceleration); when either
// maximum is 0, or the zone class is not relative (with both classes the relative sets receive
// m/s^2), the values are absolute m/s^2.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/ZoneBins.h"
#include "model/seams/Calculation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufAccelInfo final : public TyufCalculationObject, public IyufAccelFigure {
public:
    explicit TyufAccelInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkAccelZones; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    bool SplitDecelBins() const { return FSplitDecelBins; }
    std::int32_t AccelBinCount() const { return static_cast<std::int32_t>(FAccelBins.size()); }
    std::int32_t DecelBinCount() const { return static_cast<std::int32_t>(FDecelBins.size()); }
    const RAccelBin& AccelBin(std::int32_t i) const { return FAccelBins.at(static_cast<std::size_t>(i)); }
    const RAccelBin& DecelBin(std::int32_t i) const { return FDecelBins.at(static_cast<std::size_t>(i)); }
    std::int32_t PrevAccelBin() const { return FPrevAccelBin; }
    std::int32_t PrevDecelBin() const { return FPrevDecelBin; }
    std::int32_t AccelTimeInMS() const { return FAccelTimeInMS; }
    std::int32_t DecelTimeInMS() const { return FDecelTimeInMS; }
    std::int32_t TotalTimeInMS() const { return FAccelTimeInMS + FDecelTimeInMS; }
    double MaxAccel() const { return FMaxAccel; }
    double MaxDecel() const { return FMaxDecel; }

    double AccelIndex() const override { return ZoneIndexOf(FAccelBins); }
    double DecelIndex() const override { return ZoneIndexOf(FDecelBins); }
    TyufArrayBinZoneSamples GetAccelBinValues() const override { return ZoneBinValues(FAccelBins); }
    TyufArrayBinZoneSamples GetDecelBinZones() const override { return ZoneBinValues(FDecelBins); }
    TyufArrayBinZoneSamples AccelBinValues() const { return GetAccelBinValues(); }
    TyufArrayBinZoneSamples DecelBinValues() const { return GetDecelBinZones(); }
    // Zone shares of the counted times and of the indexes, in percent ("%.2f" joined by ";").
    QString DistrAccel() const { return ZoneDistr(FAccelBins, FAccelTimeInMS); }
    QString DistrDecel() const { return ZoneDistr(FDecelBins, FDecelTimeInMS); }
    QString DistrValueAccel() const { return ZoneDistrValue(FAccelBins, FAccelTimeInMS); }
    QString DistrValueDecel() const { return ZoneDistrValue(FDecelBins, FDecelTimeInMS); }

private:
    bool FSplitDecelBins = false;
    std::vector<RAccelBin> FAccelBins;
    std::int32_t FPrevAccelBin = -1;
    TyufRelaxed<std::int32_t> FAccelTimeInMS;
    TyufRelaxed<std::int32_t> FDecelTimeInMS;
    TyufRelaxed<double> FMaxAccel;
    std::vector<RAccelBin> FDecelBins;
    std::int32_t FPrevDecelBin = -1;
    TyufRelaxed<double> FMaxDecel;
};

} // namespace yuf
