// Energy, fatigue and load figures of a transponder: metabolic power by the equivalent-slope model
// of accelerated running, the energy consumed over a range, the fatigue readers of the 100 ms
// index, the counts of the analysis engine's impacts, gallops and ice-hockey shifts, the mean
// number of base stations used and the on-field and on-ice tests.
//
// No figure raises for missing data: a figure that cannot be computed is 0 (false for the tests).

#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"
#include "shared/zones/Zones.h"

#include <algorithm>
#include <cmath>

namespace yuf {

// ---- metabolic power ---------------------------------------------------------------------------------

double TyufTransponderData::calcEnergy(double speed, double acceleration, double energyCostFactor)
{
    constexpr double g = 9.81;
    // Limiting the acceleration keeps the slope between about -0.49 and 0.63, so the fifth-degree
    // polynomial below is not evaluated far outside that span. A NaN passes through the clamp and
    // is caught by the finite test at the end.
    const double a = std::clamp(acceleration, -4.8, 6.2);
    // 96.2361 is g squared, so this is 1 at constant speed and grows with braking as well as with
    // speeding up; a = 2 gives about 1.02.
    const double em = std::sqrt(a * a + 96.2361) / g;               // equivalent mass
    // The zero case avoids dividing g by a. For a = 2 the slope is about 0.204, and a negative a
    // gives a negative slope.
    const double es = a == 0 ? 0.0 : std::tan(cPiHalf - std::atan(g / a)); // equivalent slope, a / g
    const double es2 = es * es;
    const double es3 = es2 * es;
    const double es4 = es3 * es;
    const double es5 = es4 * es;
    // Energy cost of running on that slope (J/kg/m), with the given cost of running on flat ground.
    const double ec = 155.4 * es5 - 30.4 * es4 - 43.3 * es3 + 46.3 * es2 + 19.5 * es + energyCostFactor;
    // Worked through with a = 2, a flat cost of 4.0, a power factor of 1 and speed 5: the cost is
    // about 9.54, times 1.02 times 5 gives about 48.7. At zero acceleration only flat cost, power
    // factor and speed remain.
    const double result = ec * em * powerFactor() * speed;
    return std::isfinite(result) ? result : 0;
}

// Looks the factor up on each call, so a change of the session's field takes effect at once;
// without a session or field the default applies.
double TyufTransponderData::powerFactor() const
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    return field ? field->PowerFactor() : cDefaultPowerFactor;
}

// The figure at one moment, from the speed and acceleration at t. The overload with start and end
// reads the accumulated column instead and does not call this one.
double TyufTransponderData::calcEnergyConsumption(std::int32_t t)
{
    return calcEnergy(calcSpeed(t, 0), calcAcceleration(t), 4.0);
}

double TyufTransponderData::calcEnergyConsumption(std::int32_t start, std::int32_t end) const
{
    // Both times are cut down to their 100 ms slot: 1250 to 3999 compares slots 12 and 39.
    const std::int32_t i = start / 100;
    const std::int32_t j = end / 100;
    const std::int32_t capacity = Sample10HzCount();
    if (i < 0 || j < 0 || i >= capacity || j >= capacity)
        return 0;
    // The slots hold a running total, so one subtraction gives the range without summing it. An
    // end before the start gives the negated amount.
    return static_cast<double>(Sample10HzConst(j).CumEnergyConsumption) - Sample10HzConst(i).CumEnergyConsumption;
}

// ---- fatigue readers ---------------------------------------------------------------------------------

double TyufTransponderData::calcFatigueTemp(std::int32_t t) const
{
    const std::int32_t i = Get10HzIndex(t, true);
    // The slot stores hundredths, so 250 reads as 2.5. A negative index means there is no slot for
    // t.
    return i < 0 ? 0 : Sample10HzConst(i).FFatigueTemporary / 100.0;
}

double TyufTransponderData::calcFatigueChronical(std::int32_t t) const
{
    const std::int32_t i = Get10HzIndex(t, true);
    return i < 0 ? 0 : Sample10HzConst(i).FFatigueChroncal / 100.0;
}

double TyufTransponderData::calcFatigueTotal(std::int32_t t) const
{
    const std::int32_t i = Get10HzIndex(t, true);
    return i < 0 ? 0 : Sample10HzConst(i).Fatigue();
}

void TyufTransponderData::rebuildFatigueIndex()
{
    const std::int32_t capacity = Sample10HzCount();
    for (std::int32_t k = 0; k < capacity; ++k)
        CalcFatigueAt10HzIndex(k);
}

// ---- metabolic-power distance, peak output and stamina ---------------------------------------------

double TyufTransponderData::calcMIPDistIndex(std::int32_t t, std::int32_t period) const
{
    // The period is a column index, not a length in milliseconds, and is checked before it reaches
    // the table.
    if (period < 0 || period >= cMIPDistPeriods)
        return 0;
    return MIPDist1Hz(t / 1000, period) / 1000.0;
}

// For each period length, finds the largest distance stored for any second of the part and hands
// it over as a rate. mipFigure reads peak output and stamina from the same object afterwards.
void TyufTransponderData::RecalcGameSpeedDistance(const IyufMIPGamePart& part, TyufGameSpeedValues* values)
{
    if (!values)
        return;
    const std::int32_t endSecond = part.FEndTimeInMS() / 1000;
    // Leaves before anything is written, so values keeps what it held when the table does not
    // reach the end of the part.
    if (endSecond >= MIPDist1HzCapacity())
        return;
    for (std::int32_t p = 0; p < cMIPDistPeriods; ++p) {
        const std::int32_t length = cGameSpeedPeriodesMS[static_cast<std::size_t>(p)];
        // The scan begins one period length after the part's begin, so that a distance covering
        // the period before second s does not reach back into the time before the part, apart from
        // the rounding to whole seconds.
        const std::int32_t first = (part.FBeginTimePartInMS() + length) / 1000;
        // A part no longer than the period has no full window; that period's entry is not written.
        if (first >= endSecond)
            continue;
        std::int32_t largest = 0;
        // The largest distance divided by the period in minutes: 150000 mm in a 30000 ms period is
        // 150 / 0.5 = 300 metres per minute.
        for (std::int32_t s = first; s <= endSecond; ++s)
            largest = std::max(largest, MIPDist1Hz(s, p));
        // Metres per minute of the period.
        values->SetValues(p, largest / 1000.0 / (length / 60000.0));
    }
    // Must follow the loop, once the periods have been entered.
    values->Finalize();
}

// Computes on first demand and keeps both figures in the group member, so later calls only read
// them. The part must have ended, because a stored figure is not computed again and would
// otherwise freeze a half-played part.
std::int32_t TyufTransponderData::mipFigure(IyufMIPGamePart* part, bool stamina)
{
    if (!part || !part->FPartIsEnded() || !FCalculation || !part->HasGroup())
        return 0;
    IyufMIPGroupMember* member = part->MemberByTransponderID(FTPid);
    if (!member)
        return 0;
    // Reads the member when called, not when defined, so the last return below sees the values
    // just set.
    auto stored = [member, stamina] { return stamina ? member->FMIPStamina() : member->FMIPPeakoutput(); };
    // Both are computed together; a peak output other than 0 marks them as computed.
    if (member->FMIPPeakoutput() != 0)
        return stored();
    // From here the stored peak output is 0. A computed peak output of 0 looks the same as none
    // and is worked out again on the next call.
    IyufMIPInfo* info = FCalculation->FMIPInfo();
    if (!info)
        return stored();
    TyufGameSpeedValues* values = info->FGameSpeedResultDistance();
    // Until the reference values are loaded nothing is written to the member, which leaves the
    // figures open for a later call.
    if (values && values->ReferenceValuesLoaded()) {
        RecalcGameSpeedDistance(*part, values);
        // Converting a double outside the int32 range is undefined, so such values and non-finite
        // ones become 0; 2.1e9 lies just below the int32 limit.
        auto whole = [](double v) {
            return std::isfinite(v) && std::fabs(v) < 2.1e9 ? static_cast<std::int32_t>(Round(v)) : 0;
        };
        member->SetMIPPeakoutput(whole(values->PeakOutput()));
        member->SetMIPStamina(whole(values->Stamina()));
    }
    return stored();
}

std::int32_t TyufTransponderData::calcMIPPeakOutput(IyufMIPGamePart* part)
{
    return mipFigure(part, false);
}

std::int32_t TyufTransponderData::calcMIPStamina(IyufMIPGamePart* part)
{
    return mipFigure(part, true);
}

// ---- IMU load --------------------------------------------------------------------------------------

double TyufTransponderData::IMUValue(std::int32_t begin, std::int32_t end, const std::vector<std::int32_t>& channels) const
{
    if (channels.empty())
        return 0;
    const std::int32_t first = IMUGetFirstSampleIndex(begin);
    if (first < 0)
        return 0;
    double total = 0;
    const std::int32_t count = IMUCount();
    // Samples at or after end are skipped rather than ending the loop, so the sum does not depend
    // on the time order behind the first sample.
    for (std::int32_t i = first; i < count; ++i) {
        const RyufIMUSample& sample = IMUSample(i);
        if (sample.FTimestampInMS >= end)
            continue;
        // Channel numbers come from the caller and are checked against both the sample's count and
        // its stored values; one that does not fit adds nothing.
        for (std::int32_t c : channels)
            if (c >= 0 && c < sample.Count() && c < static_cast<std::int32_t>(sample.FValues.size())) {
                const double v = sample.GetValue(c);
                total += v * v;
            }
    }
    // The sum of squares is scaled down by a fixed divisor: two readings of 50000 add up to
    // 5000000000 and give 1.
    return total / 5000000000.0;
}

// Length of the vector formed by the chosen channels in a single sample: 3000 and 4000 give 5000.
// No usable channel gives 0.
double TyufTransponderData::BMLQValue(std::int32_t t, const std::vector<std::int32_t>& channels) const
{
    const std::int32_t i = IMUGetFirstSampleIndex(t);
    if (i < 0 || i >= IMUCount())
        return 0;
    const RyufIMUSample& sample = IMUSample(i);
    double sum = 0;
    for (std::int32_t c : channels)
        if (c >= 0 && c < sample.Count() && c < static_cast<std::int32_t>(sample.FValues.size())) {
            const double v = sample.GetValue(c);
            sum += v * v;
        }
    return std::sqrt(sum);
}

// ---- battery -----------------------------------------------------------------------------------------

std::int32_t TyufTransponderData::batterySampleAt(std::int32_t t) const
{
    const std::int32_t count = BatteryCount();
    if (count <= 0 || t < BatterySample(0).TimeStampInMS)
        return -1;
    // Binary search for the last sample at or before t; it needs ascending time stamps. With
    // stamps 0, 1000, 1000 and 5000 and t = 1200 it settles on index 2, the later of the equal
    // ones.
    std::int32_t lower = 0, upper = count - 1;
    while (lower <= upper) {
        const std::int32_t middle = lower + (upper - lower) / 2;
        if (BatterySample(middle).TimeStampInMS <= t) {
            if (middle == count - 1 || t < BatterySample(middle + 1).TimeStampInMS)
                return middle;
            lower = middle + 1;
        } else {
            upper = middle - 1;
        }
    }
    return -1;
}

std::int32_t TyufTransponderData::calcBatteryStatus(std::int32_t t) const
{
    const std::int32_t i = batterySampleAt(t);
    // Only the two lowest bits of the flag are the status, so a flag of 6 reads as 2. Status 0 is
    // also the answer when no sample exists yet at t.
    return i < 0 ? 0 : BatterySample(i).Flag & 3;
}

double TyufTransponderData::calcBatteryVoltage(std::int32_t t) const
{
    const std::int32_t i = batterySampleAt(t);
    return i < 0 ? 0 : BatterySample(i).Voltage / 1000.0;
}

// ---- counts of the analysis engine -------------------------------------------------------------------

std::int32_t TyufTransponderData::calcNumberImpacts(std::int32_t start, std::int32_t end)
{
    IyufImpactInfo* impacts = FCalculation ? FCalculation->FImpacts() : nullptr;
    if (!impacts)
        return 0;
    std::int32_t result = 0;
    const std::int32_t n = impacts->Count();
    // An impact belongs to the range by its start alone, however long it lasts.
    for (std::int32_t k = 0; k < n; ++k)
        if (ValueBetween(start, end, impacts->GetImpact(k).StartTimeInMS))
            ++result;
    return result;
}

std::int32_t TyufTransponderData::calcNumberGallops(std::int32_t start, std::int32_t end)
{
    IyufEquestrianInfo* info = FCalculation ? FCalculation->FEquestrianInfo() : nullptr;
    if (!info)
        return 0;
    std::int32_t result = 0;
    const std::int32_t n = info->Count();
    for (std::int32_t k = 0; k < n; ++k) {
        const TyufEquestrianData d = info->GetData(k);
        // Gallops count by their end, so one still running when the range closes is left out.
        // calcGallop relies on this.
        if (d.DataType == imtGallop && ValueBetween(start, end, d.EndTimeInMS))
            ++result;
    }
    return result;
}

// Ordinal of the gallop under way at t: those already ended since start, plus one. With two ended
// and t inside the next the answer is 3; outside a gallop it is 0.
std::int32_t TyufTransponderData::calcGallop(std::int32_t start, std::int32_t t)
{
    IyufEquestrianInfo* info = FCalculation ? FCalculation->FEquestrianInfo() : nullptr;
    if (!info)
        return 0;
    const std::int32_t n = info->Count();
    for (std::int32_t k = 0; k < n; ++k) {
        const TyufEquestrianData d = info->GetData(k);
        if (d.DataType == imtGallop && d.StartTimeInMS <= t && t <= d.EndTimeInMS)
            return calcNumberGallops(start, t) + 1;
    }
    return 0;
}

namespace {
// Walks the shifts that begin in [start, end): a return from the penalty box is not a new shift.
// Gives the number of shifts and the sum of the effective times of every "in" shift.
void walkShifts(IyufIcehockeyShifts& shifts, std::int32_t start, std::int32_t end, std::int32_t& count,
                double& timeOnIce)
{
    count = 0;
    timeOnIce = 0;
    bool afterPenalty = false;
    const std::int32_t n = shifts.ShiftCount();
    for (std::int32_t k = 0; k < n; ++k) {
        const RIcehockeyShift s = shifts.GetIcehockeyShift(k);
        // Skipped shifts do not touch the penalty state either, so a return whose penalty began
        // before start counts as a new shift.
        if (s.BeginTimeMS < start || s.BeginTimeMS >= end)
            continue;
        switch (s.Direction) {
        case ihdIn:
            // Time is added even for a return from the penalty box. In 40 s, penalty, in 20 s,
            // out, in 30 s gives 2 shifts and 90 s, an average of 45 s.
            timeOnIce += s.EffectiveDurationInMS;
            if (afterPenalty)
                afterPenalty = false;
            else
                ++count;
            break;
        case ihdOut: afterPenalty = false; break;
        case ihdPenalty: afterPenalty = true; break;
        default: break;
        }
    }
}
} // namespace

std::int32_t TyufTransponderData::calcNumberIcehockeyShifts(std::int32_t start, std::int32_t end)
{
    IyufIcehockeyShifts* shifts = FCalculation ? FCalculation->GetIcehockeyShifts() : nullptr;
    if (!shifts)
        return 0;
    std::int32_t count = 0;
    double timeOnIce = 0;
    walkShifts(*shifts, start, end, count, timeOnIce);
    return count;
}

std::int32_t TyufTransponderData::calcAvgTOIPerShift(std::int32_t start, std::int32_t end)
{
    IyufIcehockeyShifts* shifts = FCalculation ? FCalculation->GetIcehockeyShifts() : nullptr;
    if (!shifts)
        return 0;
    std::int32_t count = 0;
    double timeOnIce = 0;
    walkShifts(*shifts, start, end, count, timeOnIce);
    // The count can be 0 although time was added, when the range opens with a penalty and holds
    // only the return from it; the test prevents that division.
    return count >= 1 ? static_cast<std::int32_t>(Round(timeOnIce / count)) : 0;
}

// ---- base stations, field and ice ------------------------------------------------------------------

double TyufTransponderData::calcBaseStationsUsed(std::int32_t t) const
{
    // The window reaches 250 ms to either side of t. Fewer than two samples in it give 0, and
    // index 0 is treated like not found.
    const std::int32_t a = getFirstSampleIndexAfter(t - 250, 500);
    const std::int32_t b = getLastSampleIndexBefore(t + 250, 500);
    if (a <= 0 || b <= 0 || a >= b)
        return 0;
    double sum = 0;
    for (std::int32_t i = a; i <= b; ++i)
        sum += sampleBaseStationsUsed(i);
    // Both ends are included, hence the + 1: indexes 10 to 14 are 5 samples.
    return sum / (b - a + 1);
}

bool TyufTransponderData::isOnField(const RyufCalculatedPosition& pos)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    // A coordinate of exactly 0 stands for a missing position here, so it never counts as on the
    // field.
    if (!field || pos.XinM == 0 || pos.YinM == 0)
        return false;
    return field->MeasureBox().PositionInBox(pos.XinM * 1000.0, pos.YinM * 1000.0);
}

bool TyufTransponderData::isOnField(std::int32_t t)
{
    // The inner max keeps the upper bound from falling below 0, as clamp is undefined when its
    // bounds are reversed. Times outside the recording use its nearest end.
    return isOnField(calcPosition(std::clamp(t, 0, std::max(0, durationInMS()))));
}

bool TyufTransponderData::isOnIce(std::int32_t t, double xInM, double yInM)
{
    IyufIcehockeyShifts* shifts = FCalculation ? FCalculation->GetIcehockeyShifts() : nullptr;
    // Without shift data every position counts as on the ice, unlike isOnField, which answers
    // false when it has no field.
    if (!shifts)
        return true;
    return shifts->OnIce(t, xInM, yInM);
}

} // namespace yuf
