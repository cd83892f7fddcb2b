/*
 * Sums distance and time step by step, with the possession and high-intensity parts taken from the
 * same accepted steps. A step passes two gates: the state gate (field, clock, reported speed) and
 * then a plausibility test on the distance itself. The last position carries over between steps,
 * and its OnField flag is reused to say whether that step passed the first gate.
 */
#include "analysis/load/DistanceInfo.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/types/MathSupport.h"
#include "shared/types/ModelInterfaces.h"

#include <cmath>

namespace yuf {

bool TyufDistanceInfo::Init()
{
    IyufCalculationSource* ds = FCalculation ? FCalculation->Dataset() : nullptr;
    FMaxSpeed = ds ? ds->MaxSpeed() : cDefaultMaxSpeed;
    FTotal = 0.0;
    FTotalTimeInMS = 0;
    FDistPossMM = 0.0;
    FHIDInMM = 0.0;
    FHIDTimeMS = 0;
    return true;
}

void TyufDistanceInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const bool counts = p.OnField && p.ClockIsRunning && p.Speed < FMaxSpeed;
    if (counts) {
        IyufTransponderData* tp = Transponder();
        double d = 0;
        if (tp && tp->GetUseSensorSpeed()) {
            d = p.Distance;
        } else if (FLastPosition.OnField) {
            // Metres to millimetres. After a step that failed the first gate d stays 0, so the gap
            // is not bridged by a straight line, though the step's time can still count.
            d = std::hypot(p.Pos.XinM - FLastPosition.XinM, p.Pos.YinM - FLastPosition.YinM) * 1000;
        }
        const double maxValid = FCalculation ? FCalculation->Thresholds().MaxValidSpeed : 0.0;
        // Millimetres per millisecond equal metres per second: 450 mm in 50 ms is 9 m/s. The test
        // for a positive time frame also guards the division.
        if (p.TimeFrameInMS > 0 && d / p.TimeFrameInMS <= maxValid) {
            FTotal += d;
            FTotalTimeInMS += p.TimeFrameInMS;
            if (p.TeamHasPossession)
                FDistPossMM += d;
            if (FCalculation && p.Speed > FCalculation->Thresholds().SprintMinHIDSpeed) {
                FHIDInMM += d;
                FHIDTimeMS += p.TimeFrameInMS;
            }
        }
    }
    FLastPosition = p.Pos;
    FLastPosition.OnField = counts;
}

std::int32_t TyufDistanceInfo::DistancePossessionMM() const
{
    return RoundClamped<std::int32_t>(FDistPossMM);
}

std::int32_t TyufDistanceInfo::HIDinMM() const
{
    return RoundClamped<std::int32_t>(FHIDInMM);
}

void TyufDistanceInfo::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FTotal = ReadRecordFloat(r, aVersion);
    FTotalTimeInMS = r.i32();
    // Older records lack this value, and reading it anyway would run past the record's fields.
    FDistPossMM = aVersion >= cCalculationRecordVersionWithPossessionDistance ? ReadRecordFloat(r, aVersion) : 0.0;
    FHIDInMM = 0.0;
    FHIDTimeMS = 0;
}

void TyufDistanceInfo::writeToStream(BinaryWriter& w) const
{
    w.f64(FTotal);
    w.i32(FTotalTimeInMS);
    w.f64(FDistPossMM);
}

} // namespace yuf
