#pragma once
// The mechanical work of one athlete per kg: each valid step's acceleration x speed x time, summed
// apart for speeding up (acceleration 0 included) and slowing down (as a positive amount), with
// the time of the steps of each. A step at or above the valid speed or acceleration adds nothing.

#include "analysis/core/CalculationObject.h"
#include "model/transponder/Relaxed.h"

#include <cstdint>

namespace yuf {

class TyufMechanicalPower final : public TyufCalculationObject {
public:
    explicit TyufMechanicalPower(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

    TyufFigureKind Kind() const override { return fkMechanicalPower; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    // The totals are doubles from session version 157, 10-byte extended values before.
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    // J/kg.
    double TotalValueAccel() const { return FTotalValueAccel; }
    double TotalValueDecel() const { return FTotalValueDecel; }
    double TotalValue() const { return TotalValueAccel() + TotalValueDecel(); }
    std::int32_t TotalTimeAccelInMS() const { return FTotalTimeAccelInMS; }
    std::int32_t TotalTimeDecelInMS() const { return FTotalTimeDecelInMS; }

private:
    TyufRelaxed<double> FTotalValueAccel;
    TyufRelaxed<std::int32_t> FTotalTimeAccelInMS;
    TyufRelaxed<double> FTotalValueDecel;
    TyufRelaxed<std::int32_t> FTotalTimeDecelInMS;
};

} // namespace yuf
