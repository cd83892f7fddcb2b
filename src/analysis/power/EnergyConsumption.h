#pragma once
// The metabolic power of one athlete: each step's power per kg from the transponder's energy model
// (speed, acceleration and the athlete's energy-cost factor), limited to the dataset's largest
// plausible power, summed into energy per kg and a mean power, and per power zone the time,
// distance and energy of the steps whose power lies in the zone and the entries into it.
//
// A power zone holds its bounds on both sides; of two zones sharing a bound the earlier one takes
// it. A step in no zone still adds its energy and time to the totals. Off the field the step's
// speed and acceleration are 0, so no on-field test is needed here.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/ZoneBins.h"
#include "model/seams/Calculation.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>
#include <vector>

namespace yuf {

class TyufEnergyConsumption final : public TyufCalculationObject, public IyufEnergyFigure {
public:
    // One power zone (W/kg, both bounds inclusive).
    struct RPowerBin : RZoneBinCounters {
        double MinPower = 0;
        double MaxPower = 0;
        TyufRelaxed<double> CumEnergyInJ_kg; // W/kg x ms (mJ/kg)

        // Share of aTotalTimeInMS in percent (0 for a total of 0).
        double IndexPerc(std::int32_t aTotalTimeInMS) const { return Index(aTotalTimeInMS); }
        // J/kg.
        double IndexValue() const { return CumEnergyInJ_kg / 1000; }
        static constexpr std::size_t cMinStoredSize = 56;
    };

    explicit TyufEnergyConsumption(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkEnergy; }
    // Zones from the calculation's power zones, totals 0; the last zone entered stays.
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    // J/kg, J (rounded, halves to even), kcal of the rounded joules, mean W/kg.
    double EnergyInJ_kg() const { return FEnergy / 1000; }
    std::int32_t EnergyInJ() const;
    double EnergyInkCal() const override { return EnergyInJ() / 4186.8; }
    double PowerWkg() const;
    std::int32_t TotalTimeInMS() const { return FTimeInMS; }
    double ECCRF() const { return FECCRF; }
    // The zone of the last counted entry; -1 before the first.
    std::int32_t LastBin() const { return FLastBin; }
    std::int32_t PowerBinCount() const { return static_cast<std::int32_t>(FBins.size()); }
    const RPowerBin& PowerBin(std::int32_t i) const { return FBins.at(static_cast<std::size_t>(i)); }
    TyufArrayBinZoneSamples GetBinValues() const override { return ZoneBinValues(FBins); }

    // The power of one step (W/kg) as this figure counts it.
    double StepPower(const TyufCalculationParam& aParam) const;

private:
    std::vector<RPowerBin> FBins;
    std::int32_t FLastBin = -1;
    TyufRelaxed<double> FEnergy; // W/kg x ms
    double FECCRF = 0;
    TyufRelaxed<std::int32_t> FTimeInMS;
};

} // namespace yuf
