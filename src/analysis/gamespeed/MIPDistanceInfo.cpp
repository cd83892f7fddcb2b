/*
 * Collects distance into the ring slot of the current 100 ms and, once time leaves that slot,
 * feeds the finished value to all ten moving sums. The slot still being filled is therefore not
 * yet part of any window. Reading a maximum also restarts it, so the reader influences what the
 * next read returns.
 */
#include "analysis/gamespeed/MIPDistanceInfo.h"

#include "analysis/core/CalculationCore.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/IsolatedTypes.h"
#include "shared/types/ModelInterfaces.h"

#include <stdexcept>

namespace yuf {

void TyufMIPDistRecord::Init(const TyufMIPDistanceInfo* anOwner, std::int32_t aPeriodInMS)
{
    Owner = anOwner;
    MaxValues = aPeriodInMS / 100;
    ValueCount = 0;
    CurrentDistanceMM = 0;
    MaxDistanceMM = 0;
}

void TyufMIPDistRecord::AddNewValue(std::int32_t aIndex, double aValue)
{
    CurrentDistanceMM += aValue;
    ValueCount += 1;
    if (ValueCount > MaxValues) {
        // The slot that drops out may lie before the ring's start: with a 600-slot window and
        // aIndex 100, index -500 wraps to 5501.
        CurrentDistanceMM -= Owner->DistanceIndexValue(aIndex - MaxValues);
        ValueCount -= 1;
    }
    if (CurrentDistanceMM > MaxDistanceMM)
        MaxDistanceMM = CurrentDistanceMM;
}

double TyufMIPDistRecord::RetreiveCurrentMaxDistance()
{
    const double result = MaxDistanceMM;
    MaxDistanceMM = CurrentDistanceMM;
    return result;
}

TyufMIPDistanceInfo::TyufMIPDistanceInfo(TyufCalculationCore* aCalculation)
    : TyufCalculationObject(aCalculation), FDistanceArray(static_cast<std::size_t>(cRingSlots), 0.0)
{
    for (TyufMIPDistRecord& r : FMIPValues)
        r.Owner = this;
}

bool TyufMIPDistanceInfo::Init()
{
    FLastPos.Clear();
    std::fill(FDistanceArray.begin(), FDistanceArray.end(), 0.0);
    for (std::size_t i = 0; i < FMIPValues.size(); ++i)
        FMIPValues[i].Init(this, cGameSpeedPeriodesMS[i]);
    // A negative start time leaves a negative remainder, which is shifted into the ring.
    const std::int32_t slot = StartTimeInMS() / 100 % FDistanceArrayCount;
    FWriteIndex = slot < 0 ? slot + FDistanceArrayCount : slot;
    return true;
}

double TyufMIPDistanceInfo::DistanceIndexValue(std::int32_t anIndex) const
{
    if (anIndex < 0)
        anIndex += FDistanceArrayCount;
    return FDistanceArray.at(static_cast<std::size_t>(anIndex));
}

double TyufMIPDistanceInfo::GetValue(std::int32_t i) const
{
    if (i < 0 || i >= static_cast<std::int32_t>(FMIPValues.size()))
        throw std::out_of_range("game-speed period " + std::to_string(i) + " out of range");
    // Changes the record despite being const: a second read straight after returns just the
    // current window sum.
    return FMIPValues[static_cast<std::size_t>(i)].RetreiveCurrentMaxDistance();
}

void TyufMIPDistanceInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    double d = 0;
    IyufTransponderData* tp = Transponder();
    if (tp && tp->GetUseSensorSpeed()) {
        const double maxValid = FCalculation ? FCalculation->Thresholds().MaxValidSpeed : 0.0;
        // Steps above the valid speed add 0; the sensor distance is divided by 1000 to give
        // metres.
        if (p.OnField && maxValid >= p.Speed)
            d = p.Distance / 1000;
    } else {
        if (FLastPos.OnField && p.Pos.OnField)
            d = DistanceBetweenPos(FLastPos, p.Pos);
        // Updated off the field too, so a gap in positions is not bridged by one long jump.
        FLastPos = p.Pos;
    }
    std::int32_t k = p.TimeInMS / 100 % FDistanceArrayCount;
    if (k < 0)
        k += FDistanceArrayCount;
    if (k == FWriteIndex) {
        FDistanceArray[static_cast<std::size_t>(k)] += d;
        return;
    }
    while (FWriteIndex != k) {
        const double v = FDistanceArray[static_cast<std::size_t>(FWriteIndex)];
        // Must run before the next slot is cleared: for the longest window, that slot holds the
        // value being subtracted.
        for (TyufMIPDistRecord& r : FMIPValues)
            r.AddNewValue(FWriteIndex, v);
        if (++FWriteIndex == FDistanceArrayCount)
            FWriteIndex = 0;
        // Skipped slots enter as 0: going from slot 10 to 13 adds slot 10's distance, then two
        // zeros.
        FDistanceArray[static_cast<std::size_t>(FWriteIndex)] = 0;
    }
    FDistanceArray[static_cast<std::size_t>(FWriteIndex)] = d;
}

} // namespace yuf
