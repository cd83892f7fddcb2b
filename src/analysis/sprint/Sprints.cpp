/*
 * Finds the sprints in an athlete's stream of time steps, works out figures over them and stores
 * them in a record. ProcessTimeFrame decides by the speed of each step: start() opens a run in
 * FOpen, extend() adds to it, and store() completes it and appends it to FSprints. FRunning tells
 * whether FOpen holds a live run; the speed, load and category helpers follow that same run.
 * Init() belongs before the first step and Finalize() after the last, where a run in progress can
 * still become a sprint. Add, AddManualData and ReadFromStream fill FSprints without stepping.
 */
#include "analysis/sprint/Sprints.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/zones/Zones.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// The fields every version stores: 4 doubles, 3 ints, 2 doubles, 3 ints, 2 doubles, 1 int.
constexpr std::size_t cMinSprintSize = 4 * 8 + 3 * 4 + 2 * 8 + 3 * 4 + 2 * 8 + 4;

// Writes the newest layout without a version test, so order and types here must match readSprint()
// with each of its version blocks taken. A new field has to be read behind a version test, or
// older records would be read out of step. MaxDecelerationMS2, Valid and RepeatedSprintNr are not
// written and do not survive a write and read.
void writeSprint(BinaryWriter& w, const RSprintBin& s)
{
    w.f64(s.MaxSpeedMS);
    w.f64(s.MaxFifaSpeed);
    w.f64(s.MaxAccelerationMS2);
    w.f64(s.LastSpeed);
    w.i32(s.StartTimeInMS);
    w.i32(s.EndTimeInMS);
    w.i32(s.HIDSpeedTimeInMS);
    w.f64(s.SprintDistanceInMM);
    w.f64(s.HIDDistanceInMM);
    w.i32(s.SprintTimeInMS);
    w.i32(s.AvgHeartbeat);
    w.i32(s.AccelStartTimeInMS);
    w.f64(s.SpeedIndex);
    w.f64(s.ETLIndex);
    w.i32(s.SprintCategory);
    w.f64(s.StartPosXinM);
    w.f64(s.StartPosYinM);
    w.f64(s.EndPosXinM);
    w.f64(s.EndPosYinM);
    w.f64(s.DirectionRAD);
    w.i32(s.PlayDirection);
    w.i32(s.StartFieldZone);
    w.i32(s.EndFieldZone);
    w.f64(s.CumDistanceStartInM);
    w.i32(s.DurationPossessionInMS);
    w.i32(s.DurationOpponentInMS);
    w.boolean(s.StartPossession);
    w.boolean(s.InitClockRunning);
    w.i32(s.OnFieldTime);
    w.i32(s.EffectiveTime);
}

// The version decides how much of each sprint is present: a block is read once v has reached the
// version that added it, and skipped fields keep what RSprintBin starts with. No length is stored
// per sprint, so reading a block too many or too few would shift the sprints that follow.
RSprintBin readSprint(BinaryReader& r, std::int32_t v)
{
    RSprintBin s;
    s.MaxSpeedMS = r.f64();
    s.MaxFifaSpeed = r.f64();
    s.MaxAccelerationMS2 = r.f64();
    s.LastSpeed = r.f64();
    s.StartTimeInMS = r.i32();
    s.EndTimeInMS = r.i32();
    s.HIDSpeedTimeInMS = r.i32();
    s.SprintDistanceInMM = r.f64();
    s.HIDDistanceInMM = r.f64();
    s.SprintTimeInMS = r.i32();
    s.AvgHeartbeat = r.i32();
    s.AccelStartTimeInMS = r.i32();
    s.SpeedIndex = r.f64();
    s.ETLIndex = r.f64();
    s.SprintCategory = r.i32();
    if (v >= cCalculationRecordVersionWithSprintStartPosition) {
        s.StartPosXinM = r.f64();
        s.StartPosYinM = r.f64();
    }
    if (v >= cCalculationRecordVersionWithSprintEndAndDirection) {
        s.EndPosXinM = r.f64();
        s.EndPosYinM = r.f64();
        s.DirectionRAD = r.f64();
    }
    if (v >= cCalculationRecordVersionWithSprintZones) {
        const std::int32_t direction = r.i32();
        // a value this system never wrote counts as no direction
        s.PlayDirection = enumInRange<TyufPlayDirection>(direction) ? static_cast<TyufPlayDirection>(direction)
                                                                    : pldNone;
        s.StartFieldZone = r.i32();
        s.EndFieldZone = r.i32();
    }
    if (v >= cCalculationRecordVersionWithSprintCumulatedDistance)
        s.CumDistanceStartInM = r.f64();
    if (v >= cCalculationRecordVersionWithSprintPossession) {
        s.DurationPossessionInMS = r.i32();
        s.DurationOpponentInMS = r.i32();
        // The possession flag has two encodings: from the zones version on it is a boolean, before
        // that a byte in which codes 1 and 3 mean that the run started in possession.
        if (v >= cCalculationRecordVersionWithSprintZones) {
            s.StartPossession = r.boolean();
        } else {
            const std::uint8_t code = r.u8();
            s.StartPossession = code == 1 || code == 3;
        }
    }
    if (v >= cCalculationRecordVersionWithSprintOnFieldTimes) {
        s.InitClockRunning = r.boolean();
        s.OnFieldTime = r.i32();
        s.EffectiveTime = r.i32();
    }
    return s;
}

} // namespace

// Without a calculation the category helper gets a null table. ProcessTimeFrame and Finalize do
// need a calculation, as they take their thresholds from it.
TyufSprints::TyufSprints(TyufCalculationCore* aCalculation)
    : TyufCalculationObject(aCalculation), FSpeedInfo(aCalculation, zoneAbsolute), FETLInfo(aCalculation),
      FSprintCatInfo(aCalculation ? aCalculation->SprintCategories() : nullptr)
{
}

bool TyufSprints::Init()
{
    // Clears what an earlier range left behind. FSprintCatInfo is not reset here, since start()
    // resets it together with the other two helpers before each run.
    FTotalDistance = 0;
    FSprints.Clear();
    FOpen = RSprintBin{};
    FRunning = false;
    FSpeedInfo.Init(0);
    FETLInfo.Init();
    return true;
}

bool TyufSprints::withinValidMaxima(const RSprintBin& s) const
{
    // The bounds are strict, so a value equal to its limit counts as invalid. MaxDecelerationMS2
    // is the lowest acceleration of the run and normally negative, hence the fabs before it is
    // held against the same limit.
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    return s.MaxAccelerationMS2 < th.MaxValidAccel && std::fabs(s.MaxDecelerationMS2) < th.MaxValidAccel &&
           s.MaxSpeedMS < th.MaxValidSpeed;
}

void TyufSprints::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const double v = p.Speed;
    // Added before any return, so the total covers standing and slow steps as well as runs.
    FTotalDistance += p.Distance;
    if (v < th.SprintMaxStandingSpeed) {
        // The standing time is measured from the last step that belonged to the run, as slow steps
        // do not move EndTimeInMS. With a standing time of 500 ms and a run ending at 10050, a
        // step of 1.5 m/s at 10500 keeps the run open (10050 >= 10000), one at 10600 does not. A
        // tolerated slow step adds nothing to the run itself.
        if (FRunning && FOpen.SprintTimeInMS > 0) {
            // A short slowdown inside the standing time does not end the sprint.
            if (FOpen.EndTimeInMS >= p.TimeInMS - th.SprintMinStandingTimeMS && v >= cMinSlowdownSpeed)
                return;
            // SprintTimeInMS counts just the steps at sprint speed, while EffectiveTime counts
            // each step of the run that was on the field with the clock running. With 1000 ms at
            // sprint speed, more than 500 ms of effective time is needed.
            if (FOpen.SprintTimeInMS > th.SprintMinSprintTimeMS && FOpen.EffectiveTime > FOpen.SprintTimeInMS / 2 &&
                (withinValidMaxima(FOpen) || th.SprintShowInvalid)) {
                store(&p);
                return;
            }
        }
        // a run that never reached sprint speed, or did not count as a sprint, is dropped
        FRunning = false;
        // Zero marks "no run" for users of RunningSprint(); the other fields stay until start()
        // replaces FOpen.
        FOpen.StartTimeInMS = 0;
        return;
    }
    if (FRunning)
        extend(p);
    else
        start(p);
}

void TyufSprints::start(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const double v = p.Speed;
    const std::int32_t frame = p.TimeFrameInMS;
    // The helpers are restarted so that the indexes and the category cover this run alone.
    FSpeedInfo.Init(0);
    FSpeedInfo.ProcessTimeFrame(p);
    FETLInfo.Init();
    FETLInfo.ProcessTimeFrame(p);
    FSprintCatInfo.Init();
    FSprintCatInfo.AddTime(v, 0, frame);

    RSprintBin& s = FOpen;
    s = RSprintBin{};
    s.StartPossession = p.TeamHasPossession;
    s.DurationPossessionInMS = p.TeamHasPossession ? frame : 0;
    s.DurationOpponentInMS = p.TeamHasPossession ? 0 : frame;
    s.InitClockRunning = p.ClockIsRunning;
    s.OnFieldTime = p.OnField ? frame : 0;
    s.EffectiveTime = p.OnField && p.ClockIsRunning ? frame : 0;
    // A step stands for the interval around its time: at 5000 ms with a 100 ms frame the run
    // starts at 4950 and, so far, ends at 5050.
    s.StartTimeInMS = p.TimeInMS - frame / 2;
    s.EndTimeInMS = p.TimeInMS + frame / 2;
    s.MaxSpeedMS = s.LastSpeed = v;
    s.MaxFifaSpeed = p.FifaSpeed;
    // Both extremes begin with the first acceleration, so that extend() can move them apart with
    // max and min. Starting the maximum at 0 would be wrong for a run that only slows down.
    s.MaxAccelerationMS2 = s.MaxDecelerationMS2 = p.Acceleration;
    s.SprintDistanceInMM = p.Distance;
    s.StartPosXinM = s.EndPosXinM = p.Pos.XinM;
    s.StartPosYinM = s.EndPosYinM = p.Pos.YinM;
    IyufCalculationSource* source = FCalculation->Dataset();
    s.StartFieldZone = source ? source->FieldZone(p.Pos.XinM, p.Pos.YinM, p.PlayDirection) : 0;
    s.PlayDirection = p.PlayDirection;
    s.DirectionRAD = 0;
    // FTotalDistance already holds this step's distance, added in ProcessTimeFrame. It is rounded
    // to whole millimetres and then turned into metres: 12345.6 mm gives 12.346.
    s.CumDistanceStartInM = RoundClamped<std::int64_t>(FTotalDistance) / 1000.0;
    // Stands until store() asks FSprintCatInfo for the category.
    s.SprintCategory = -1;
    // A run may begin below sprint speed. While this stays 0, ProcessTimeFrame and Finalize drop
    // the run instead of storing it.
    s.SprintTimeInMS = v >= th.SprintMinSprintSpeed ? frame : 0;
    if (v >= th.SprintMinHIDSpeed) {
        s.HIDSpeedTimeInMS = frame;
        s.HIDDistanceInMM = p.Distance;
    }
    FRunning = true;
}

void TyufSprints::extend(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const double v = p.Speed;
    const std::int32_t frame = p.TimeFrameInMS;
    FSpeedInfo.ProcessTimeFrame(p);
    FETLInfo.ProcessTimeFrame(p);
    RSprintBin& s = FOpen;
    s.MaxSpeedMS = std::max(s.MaxSpeedMS, v);
    s.MaxFifaSpeed = std::max(s.MaxFifaSpeed, p.FifaSpeed);
    s.MaxAccelerationMS2 = std::max(s.MaxAccelerationMS2, p.Acceleration);
    // Keeps the lowest value, so the strongest braking wins: accelerations of 2, -3 and -1 give
    // -3.
    s.MaxDecelerationMS2 = std::min(s.MaxDecelerationMS2, p.Acceleration);
    s.LastSpeed = v;
    s.EndTimeInMS = p.TimeInMS + frame / 2;
    s.SprintDistanceInMM += p.Distance;
    s.EndPosXinM = p.Pos.XinM;
    s.EndPosYinM = p.Pos.YinM;
    if (v >= th.SprintMinSprintSpeed)
        s.SprintTimeInMS += frame;
    if (v >= th.SprintMinHIDSpeed) {
        s.HIDDistanceInMM += p.Distance;
        s.HIDSpeedTimeInMS += frame;
    }
    (p.TeamHasPossession ? s.DurationPossessionInMS : s.DurationOpponentInMS) += frame;
    // EffectiveTime grows just inside the on-field branch, so it cannot exceed OnFieldTime.
    if (p.OnField) {
        s.OnFieldTime += frame;
        if (p.ClockIsRunning)
            s.EffectiveTime += frame;
    }
    FSprintCatInfo.AddTime(v, 0, frame);
}

void TyufSprints::store(const TyufCalculationParam* aStep)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    RSprintBin& s = FOpen;
    // Judged from the steps of the run, before the search below may raise MaxAccelerationMS2 with
    // values from before the start.
    s.Valid = withinValidMaxima(s);
    s.SpeedIndex = FSpeedInfo.Index();
    s.ETLIndex = FETLInfo.TotalValue();
    IyufTransponderData* tp = Transponder();
    s.AvgHeartbeat = tp ? RoundInt32(tp->calcAverageHeartbeat(s.StartTimeInMS, s.EndTimeInMS)) : 0;

    // The acceleration phase before the start: as long as reaching the moving threshold from the
    // minimum acceleration speed takes at the sprint's acceleration (at most cMaxAccelerationPhaseMS).
    s.AccelStartTimeInMS = s.StartTimeInMS;
    // AccelMinAccel as lower bound keeps a weak acceleration from stretching the phase, and the
    // test for x > 0 guards the division.
    const double x = std::max(s.MaxAccelerationMS2, th.AccelMinAccel);
    if (x > 0 && tp) {
        // Speed difference over acceleration gives seconds, times 1000 milliseconds: from 1 to 3
        // m/s at 4 m/s2 takes 500 ms.
        const double phase = (th.SprintMaxStandingSpeed - th.AccelMinSpeed) * 1000 / x;
        const std::int32_t f = RoundClamped<std::int32_t>(std::min<double>(phase, cMaxAccelerationPhaseMS));
        s.AccelStartTimeInMS = s.StartTimeInMS - f;
        // Asks for the acceleration at each millisecond of the phase, so one sprint costs at most
        // 10000 calls.
        for (std::int32_t t = s.AccelStartTimeInMS; t < s.StartTimeInMS; ++t)
            s.MaxAccelerationMS2 = std::max(s.MaxAccelerationMS2, tp->calcAcceleration(t));
    }
    // The play direction comes from the step that ended the run, while the end position is that of
    // the last step that belonged to it.
    if (aStep) {
        IyufCalculationSource* source = FCalculation->Dataset();
        s.EndFieldZone = source ? source->FieldZone(s.EndPosXinM, s.EndPosYinM, aStep->PlayDirection) : 0;
        s.DirectionRAD = AngleOfLineBetweenPointsInPlayDirection(s.StartPosXinM, s.StartPosYinM, s.EndPosXinM,
                                                                 s.EndPosYinM, aStep->PlayDirection);
    }
    s.SprintCategory = FSprintCatInfo.Category();
    // s refers to FOpen, so the append has to come before FOpen is reset.
    FSprints.Append(s);
    FOpen = RSprintBin{};
    FRunning = false;
}

void TyufSprints::Finalize()
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    if (FRunning && FOpen.SprintTimeInMS > 0 && FOpen.SprintTimeInMS > th.SprintMinSprintTimeMS &&
        (withinValidMaxima(FOpen) || th.SprintShowInvalid)) {
        store(nullptr);
        return;
    }
    // Leaves the same state as a dropped run in ProcessTimeFrame, so a second call finds nothing
    // to store.
    FRunning = false;
    FOpen.StartTimeInMS = 0;
}

// ---- results ------------------------------------------------------------------------------------------------

std::int32_t TyufSprints::SprintInCat(std::int32_t aCategory) const
{
    // Sprints made by AddManualData carry category 0 and are counted there.
    std::int32_t n = 0;
    FSprints.ForEach([&](const RSprintBin& s) { n += s.SprintCategory == aCategory ? 1 : 0; });
    return n;
}

std::int32_t TyufSprints::SprintsInZone(double aLower, double aUpper) const
{
    // The upper bound is excluded, so with adjoining zones of 5 to 7 and 7 to 9 a sprint of
    // exactly 7 m/s counts once, in the second.
    std::int32_t n = 0;
    FSprints.ForEach([&](const RSprintBin& s) { n += aLower <= s.MaxSpeedMS && s.MaxSpeedMS < aUpper ? 1 : 0; });
    return n;
}

double TyufSprints::SprintIndexSum() const
{
    double sum = 0;
    FSprints.ForEach([&](const RSprintBin& s) { sum += s.SpeedIndex; });
    return sum;
}

double TyufSprints::SprintIndexAvg() const
{
    const std::int32_t n = SprintCount();
    return n == 0 ? 0.0 : SprintIndexSum() / n;
}

double TyufSprints::HIDistance() const
{
    double sum = 0;
    FSprints.ForEach([&](const RSprintBin& s) { sum += s.HIDDistanceInMM; });
    return sum;
}

double TyufSprints::HIDPossession() const
{
    // Shares out the high-intensity distance by time, as if it were spread evenly over the run:
    // 20000 mm with 3000 of 4000 ms in possession gives 15000 mm. The duration test keeps the
    // division from running on zero.
    double sum = 0;
    FSprints.ForEach([&](const RSprintBin& s) {
        if (s.DurationPossessionInMS > 0 && s.DurationInMS() != 0)
            sum += s.HIDDistanceInMM * s.DurationPossessionInMS / s.DurationInMS();
    });
    return sum;
}

double TyufSprints::MaxSpeed() const
{
    double result = 0;
    FSprints.ForEach([&](const RSprintBin& s) { result = std::max(result, s.MaxSpeedMS); });
    return result;
}

double TyufSprints::MaxAccel() const
{
    // Starting from 0 means that a largest acceleration below 0 is reported as 0.
    double result = 0;
    FSprints.ForEach([&](const RSprintBin& s) { result = std::max(result, s.MaxAccelerationMS2); });
    return result;
}

double TyufSprints::AvgMaxSpeed() const
{
    double sum = 0;
    FSprints.ForEach([&](const RSprintBin& s) { sum += s.MaxSpeedMS; });
    const std::int32_t n = SprintCount();
    // With one sprint the sum already is the mean, and with none it is 0, so no division by zero
    // can occur.
    return n < 2 ? sum : sum / n;
}

double TyufSprints::AvgMaxAccel() const
{
    double sum = 0;
    FSprints.ForEach([&](const RSprintBin& s) { sum += s.MaxAccelerationMS2; });
    const std::int32_t n = SprintCount();
    return n < 2 ? sum : sum / n;
}

// ---- combining and manual data -----------------------------------------------------------------------------

void TyufSprints::Add(const TyufSprints& aOther)
{
    // Read once before the loop, so sprints appended here are not visited again, even if aOther is
    // this object.
    const std::int32_t n = aOther.SprintCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const RSprintBin o = aOther.Sprint(i);
        // Possession times, positions and SprintDistanceInMM are not carried over, so figures
        // built on them do not reflect the added sprints.
        RSprintBin s;
        s.MaxSpeedMS = o.MaxSpeedMS;
        s.MaxFifaSpeed = o.MaxFifaSpeed;
        s.MaxAccelerationMS2 = o.MaxAccelerationMS2;
        s.StartTimeInMS = o.StartTimeInMS;
        s.EndTimeInMS = o.EndTimeInMS;
        s.HIDSpeedTimeInMS = o.HIDSpeedTimeInMS;
        s.HIDDistanceInMM = o.HIDDistanceInMM;
        s.AccelStartTimeInMS = o.AccelStartTimeInMS;
        s.SprintCategory = o.SprintCategory;
        FSprints.Append(s);
    }
    FTotalDistance += aOther.FTotalDistance;
}

void TyufSprints::AddManualData(std::int32_t aTotal, double aTotalDistanceInMM, double aHIDistanceInMM,
                                const std::int32_t (&aInZone)[4], const double (&aDistInZone)[4])
{
    // Summed in 64 bits, since four 32-bit counts can exceed the 32-bit range. The input checks
    // all come before FSprints.Clear(), so refused input leaves the present sprints in place.
    std::int64_t n = 0;
    double zoneDistance = 0;
    for (int k = 0; k < 4; ++k) {
        n += aInZone[k];
        zoneDistance += aDistInZone[k];
    }
    if (n > aTotal)
        throw std::invalid_argument("Total number of sprints is less then sum of high zones sprints");
    if (zoneDistance > aTotalDistanceInMM)
        throw std::invalid_argument("The total distance is less then the sum of high zone distance");
    const TyufZones* zones = nullptr;
    if (FCalculation) {
        // Relative zones are used just when the calculation asks for them and has them, otherwise
        // the absolute ones. Having no zones gives a count of 0, which fails the test for four.
        zones = FCalculation->SpeedZone() == zoneRelative && FCalculation->SpeedZonesRel()
                  ? FCalculation->SpeedZonesRel()
                  : FCalculation->SpeedZonesAbs();
    }
    const int zoneCount = zones ? zones->Count() : 0;
    if (zoneCount < 4)
        throw std::invalid_argument("The number of speedzones is less then 4");
    for (int k = 0; k < 4; ++k)
        if (aInZone[k] < 0)
            throw std::invalid_argument("Negative number of sprints in a speed zone");

    const auto made = [](double speed, double distance) {
        RSprintBin s;
        s.MaxSpeedMS = s.MaxFifaSpeed = speed;
        s.SprintDistanceInMM = distance;
        // Millimetres divided by metres per second are milliseconds: 20000 mm at 8 m/s gives 2500.
        // The end time thus holds the duration.
        s.EndTimeInMS = speed > 0 ? RoundClamped<std::int32_t>(distance / speed) : 0;
        s.SprintCategory = 0;
        return s;
    };
    FSprints.Clear();
    FOpen = RSprintBin{};
    FRunning = false;
    for (int k = 0; k < 4; ++k) {
        // With six zones, k runs over the indexes 2 to 5.
        const TyufZone* z = zones->GetZone(zoneCount - 4 + k);
        const double mean = (z->Min() + z->Max()) / 2;
        for (std::int32_t i = 0; i < aInZone[k]; ++i) {
            // Neither division can meet a zero: the body runs just for a positive count, which
            // also makes n positive.
            RSprintBin s = made(mean, aDistInZone[k] / aInZone[k]);
            s.HIDDistanceInMM = aHIDistanceInMM / static_cast<double>(n);
            FSprints.Append(s);
        }
    }
    // Not negative, as n > aTotal was refused above. With 10 sprints over 200000 mm, 7 of them
    // over 140000 mm in zones, 3 remain with 20000 mm each.
    const std::int64_t rest = aTotal - n;
    if (rest > 0) {
        const double speed = zones->GetZone(zoneCount - 4)->Min() / 2;
        const double distance = RoundClamped<std::int64_t>((aTotalDistanceInMM - zoneDistance) / rest);
        for (std::int64_t i = 0; i < rest; ++i)
            FSprints.Append(made(speed, distance));
    }
    // Takes the given total as it is, not the sum of the rounded shares.
    FTotalDistance = aTotalDistanceInMM;
}

// ---- stored section ------------------------------------------------------------------------------------------

void TyufSprints::writeToStream(BinaryWriter& w) const
{
    w.f64(FTotalDistance);
    w.i32(SprintCount());
    FSprints.ForEach([&w](const RSprintBin& s) { writeSprint(w, s); });
}

void TyufSprints::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    FTotalDistance = r.f64();
    const std::int32_t n = r.i32();
    // Tested before the cast below, where -1 would turn into a huge unsigned number.
    if (n < 0)
        throw EStreamError("Sprints: negative number of sprints in the record");
    // The size per sprint is 92 bytes, the part common to all versions. A larger one would be too
    // strict for old records, which lack the later fields.
    r.checkCount(static_cast<std::uint64_t>(n), cMinSprintSize, "sprints");
    FSprints.Clear();
    for (std::int32_t i = 0; i < n; ++i)
        FSprints.Append(readSprint(r, aVersion));
    // The record holds finished sprints alone, so a run in progress is given up.
    FOpen = RSprintBin{};
    FRunning = false;
}

} // namespace yuf
