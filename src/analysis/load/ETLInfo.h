#pragma once
// The ETL load of one athlete: a load value from speed and acceleration summed over every step
// with the game clock running (on or off the field).

#include "analysis/core/CalculationObject.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

class TyufETLInfo final : public TyufCalculationObject {
public:
    explicit TyufETLInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    // The load of one step of aTimeFrame ms at v m/s with a m/s^2:
    // (a v + 0.00366 v^3 + 0.97 v) x aTimeFrame / 1000, the first term only when speeding up.
    static double StepLoad(double v, double a, std::int32_t aTimeFrame);

    TyufFigureKind Kind() const override { return fkETL; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // TotalValue (a double from session version 157, a 10-byte extended value before), TotalTimeInMS.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    double TotalValue() const { return FTotalValue; }
    std::int32_t TotalTimeInMS() const { return FTotalTimeInMS; }

private:
    TyufRelaxed<double> FTotalValue;
    TyufRelaxed<std::int32_t> FTotalTimeInMS;
};

} // namespace yuf
