/*
 * Cuts a stream of time frames into episodes of acceleration and deceleration and keeps those that
 * pass the thresholds as actions in two lists. Init comes first, then ProcessTimeFrame for the
 * frames in time order, then Finalize, which closes an episode still running. The running episode
 * lives in member fields, and a first time of -1 means that none is open. The result methods only
 * evaluate the two lists, which can also be filled by hand or from a stored record.
 */
#include "analysis/accel/AccelActivity.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "shared/zones/Zones.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// StartTimeInMS, EndTimeInMS, MaxAcceleration, MaxSpeed, DistanceInMM, SpeedIndex, Category:
// the fields every version stores.
constexpr std::size_t cMinActionSize = 4 + 4 + 8 + 8 + 8 + 8 + 4;

// The three version-dependent parts are written unconditionally, so the record around it must
// carry a version that includes them all. Valid is not stored.
void writeAction(BinaryWriter& w, const RyufAcceleration& a)
{
    w.i32(a.StartTimeInMS);
    w.i32(a.EndTimeInMS);
    w.f64(a.MaxAcceleration);
    w.f64(a.MaxSpeed);
    w.f64(a.MinSpeed);
    w.f64(a.DistanceInMM);
    w.f64(a.SpeedIndex);
    w.i32(a.Category);
    w.f64(a.CumDistAtStart);
    w.boolean(a.InitClockRunning);
    w.i32(a.OnFieldTime);
    w.i32(a.EffectiveTime);
}

// Fields an older version lacks keep the defaults of RyufAcceleration. The order must match
// writeAction: MinSpeed sits between MaxSpeed and DistanceInMM, not at the end.
RyufAcceleration readAction(BinaryReader& r, std::int32_t v)
{
    RyufAcceleration a;
    a.StartTimeInMS = r.i32();
    a.EndTimeInMS = r.i32();
    a.MaxAcceleration = r.f64();
    a.MaxSpeed = r.f64();
    if (v >= cCalculationRecordVersionWithActionMinSpeed)
        a.MinSpeed = r.f64();
    a.DistanceInMM = r.f64();
    a.SpeedIndex = r.f64();
    a.Category = r.i32();
    if (v >= cCalculationRecordVersionWithActionCumulatedDistance)
        a.CumDistAtStart = r.f64();
    if (v >= cCalculationRecordVersionWithActionOnFieldTimes) {
        a.InitClockRunning = r.boolean();
        a.OnFieldTime = r.i32();
        a.EffectiveTime = r.i32();
    }
    return a;
}

// Reads a count and that many actions into the list.
void readActions(BinaryReader& r, std::int32_t v, TyufFigureList<RyufAcceleration>& list, const char* what)
{
    const std::int32_t n = r.i32();
    if (n < 0)
        throw EStreamError(std::string(what) + ": negative number of actions in the record");
    // The size per action is the 44 bytes that every version stores, since the later fields are
    // missing from older records.
    r.checkCount(static_cast<std::uint64_t>(n), cMinActionSize, what);
    for (std::int32_t i = 0; i < n; ++i)
        list.Append(readAction(r, v));
}

void writeActions(BinaryWriter& w, const TyufFigureList<RyufAcceleration>& list)
{
    w.i32(list.Count());
    list.ForEach([&w](const RyufAcceleration& a) { writeAction(w, a); });
}

// Peaks are stored as magnitudes, for decelerations too, so starting from 0 is right for both
// lists and gives 0 for an empty one.
double largest(const TyufFigureList<RyufAcceleration>& list)
{
    double result = 0;
    list.ForEach([&result](const RyufAcceleration& a) { result = std::max(result, a.MaxAcceleration); });
    return result;
}

double averageOrSum(const TyufFigureList<RyufAcceleration>& list)
{
    double sum = 0;
    list.ForEach([&sum](const RyufAcceleration& a) { sum += a.MaxAcceleration; });
    // Below two entries the sum is already the answer, and an empty list gives 0 instead of
    // dividing by zero. Peaks of 3 and 5 give 4.
    const std::int32_t n = list.Count();
    return n < 2 ? sum : sum / n;
}

std::int32_t inCategory(const TyufFigureList<RyufAcceleration>& list, std::int32_t category)
{
    std::int32_t n = 0;
    list.ForEach([&n, category](const RyufAcceleration& a) { n += a.Category == category ? 1 : 0; });
    return n;
}

} // namespace

// A null calculation is accepted here, but ProcessTimeFrame reads the thresholds through it and
// needs a real one.
TyufAccelActivity::TyufAccelActivity(TyufCalculationCore* aCalculation)
    : TyufCalculationObject(aCalculation),
      FAccelCatInfo(aCalculation ? aCalculation->AccelerationCategories() : nullptr),
      FDecelCatInfo(aCalculation ? aCalculation->DecelerationCategories() : nullptr),
      FSpeedInfo(aCalculation, zoneAbsolute)
{
}

bool TyufAccelActivity::Init()
{
    FSpeedInfo.Init(0);
    FLastAccel = 0;
    FAccelerations.Clear();
    FDecelerations.Clear();
    FFirstAccelTime = FLastAccelTime = -1;
    FMaxAccel = FMaxSpeed = FCurrentDistance = FTotalDistance = 0;
    FTimeAtMinimalSpeedInMS = 0;
    FAccel = 0;
    FOnFieldTime = FEffectiveTime = 0;
    return true;
}

void TyufAccelActivity::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const double m = th.AccelMinAccel;
    const double a = p.Acceleration;
    const double v = p.Speed;
    FTotalDistance += p.Distance;
    // An episode starts only when the value crosses a threshold, not while it stays beyond it.
    // With a threshold of 2, the values 1, 3, 4 start one episode at 3; a jump from 3 to -3 closes
    // the acceleration and starts a deceleration in the same frame.
    if ((FLastAccel <= m && a > m) || (FLastAccel >= -m && a < -m)) {
        closeEpisode();
        startEpisode(p);
    } else if (std::fabs(a) < m) {
        closeEpisode();
    } else if (FFirstAccelTime != -1) {
        FMaxAccel = std::max(FMaxAccel, std::fabs(a));
        FMaxSpeed = std::max(FMaxSpeed, v);
        FMinSpeed = std::min(FMinSpeed, v);
        FCurrentDistance += p.Distance;
        // Time counts here only above the minimum speed; keepEpisode later demands more of it than
        // AccelMinSpeedTimeMS.
        if (v > th.AccelMinSpeed)
            FTimeAtMinimalSpeedInMS += p.TimeFrameInMS;
        if (p.OnField) {
            FOnFieldTime += p.TimeFrameInMS;
            if (p.ClockIsRunning)
                FEffectiveTime += p.TimeFrameInMS;
        }
        // TimeInMS is taken as the middle of the frame, so half a frame is added for the end and
        // subtracted for the start. Frames of 100 ms at 1000, 1100 and 1200 give an episode from
        // 950 to 1250.
        FLastAccelTime = p.TimeInMS + p.TimeFrameInMS / 2;
        FSpeedInfo.ProcessTimeFrame(p);
        if (a > 0)
            FAccelCatInfo.AddTime(v, a, p.TimeFrameInMS);
        else
            FDecelCatInfo.AddTime(v, -a, p.TimeFrameInMS);
    }
    // Must come last: the crossing test above compares the new value with that of the previous
    // frame.
    FLastAccel = a;
}

// Takes peak, speeds and distance from the first frame but leaves the on-field and effective times
// at 0 and FLastAccelTime at -1. These are filled from the second frame on, so an episode of a
// single frame fails keepEpisode.
void TyufAccelActivity::startEpisode(const TyufCalculationParam& p)
{
    const double a = p.Acceleration;
    const double v = p.Speed;
    FEffectiveTime = FOnFieldTime = 0;
    FInitClockRunning = p.ClockIsRunning;
    FSpeedInfo.Init(0);
    FFirstAccelTime = p.TimeInMS - p.TimeFrameInMS / 2;
    FMaxAccel = std::fabs(a);
    FMaxSpeed = FMinSpeed = v;
    FTimeAtMinimalSpeedInMS = v > FCalculation->Thresholds().AccelMinSpeed ? p.TimeFrameInMS : 0;
    FCurrentDistance = p.Distance;
    if (a > 0) {
        FAccel = 1;
        FAccelCatInfo.Init();
    } else {
        FAccel = -1;
        FDecelCatInfo.Init();
    }
}

bool TyufAccelActivity::keepEpisode() const
{
    if (FFirstAccelTime == -1 || FAccel == 0)
        return false;
    const RyufCalculationThresholds& th = FCalculation->Thresholds();
    const std::int32_t duration = FLastAccelTime - FFirstAccelTime;
    const double peak = std::fabs(FMaxAccel);
    const bool validAccel = peak < th.MaxValidAccel || th.SprintShowInvalid;
    // Effective time must exceed half the duration. With 100 ms frames, all on the field with the
    // clock running, two frames give 100 of 200 ms and are dropped; three give 200 of 300 ms and
    // pass this test. SprintShowInvalid lifts both upper limits, for peak and for speed.
    return FTimeAtMinimalSpeedInMS > th.AccelMinSpeedTimeMS && duration > th.AccelMinAccelTimeMS && validAccel &&
           FOnFieldTime > 0 && FEffectiveTime > duration / 2 && FMaxSpeed > th.AccelMinSpeed &&
           (FMaxSpeed < th.MaxValidSpeed || th.SprintShowInvalid) && peak >= th.AccelMinAccel;
}

// The episode's fields are reset whether or not it was kept, so closing again without a new start
// adds nothing.
void TyufAccelActivity::closeEpisode()
{
    if (keepEpisode()) {
        const RyufCalculationThresholds& th = FCalculation->Thresholds();
        RyufAcceleration action;
        action.StartTimeInMS = FFirstAccelTime;
        action.EndTimeInMS = FLastAccelTime;
        action.MaxAcceleration = FMaxAccel;
        action.MaxSpeed = FMaxSpeed;
        action.MinSpeed = FMinSpeed;
        action.DistanceInMM = FCurrentDistance;
        action.SpeedIndex = FSpeedInfo.Index();
        action.Category = FAccel > 0 ? FAccelCatInfo.Category() : FDecelCatInfo.Category();
        // Distances are summed in millimetres; this field is in metres.
        action.CumDistAtStart = (FTotalDistance - FCurrentDistance) / 1000;
        action.InitClockRunning = FInitClockRunning;
        action.OnFieldTime = FOnFieldTime;
        action.EffectiveTime = FEffectiveTime;
        // Can be false only when SprintShowInvalid let the episode through.
        action.Valid = FMaxSpeed < th.MaxValidSpeed && std::fabs(FMaxAccel) < th.MaxValidAccel;
        (FAccel > 0 ? FAccelerations : FDecelerations).Append(action);
    }
    FFirstAccelTime = FLastAccelTime = -1;
    FMaxAccel = FMaxSpeed = FCurrentDistance = 0;
    FAccel = 0;
    FOnFieldTime = FEffectiveTime = FTimeAtMinimalSpeedInMS = 0;
}

// Without this call an episode that lasts until the final frame is missing from the results.
void TyufAccelActivity::Finalize()
{
    closeEpisode();
}

// ---- results ---------------------------------------------------------------------------------------------

double TyufAccelActivity::MaxAcceleration() const { return largest(FAccelerations); }
double TyufAccelActivity::MaxDeceleration() const { return largest(FDecelerations); }
double TyufAccelActivity::AvgMaxAccel() const { return averageOrSum(FAccelerations); }
double TyufAccelActivity::AvgMaxDecel() const { return averageOrSum(FDecelerations); }
std::int32_t TyufAccelActivity::AccelInCat(std::int32_t aCategory) const { return inCategory(FAccelerations, aCategory); }
std::int32_t TyufAccelActivity::DecelInCat(std::int32_t aCategory) const { return inCategory(FDecelerations, aCategory); }

std::int32_t TyufAccelActivity::AccelerationsInZone(double aLower, double aUpper) const
{
    std::int32_t n = 0;
    FAccelerations.ForEach([&](const RyufAcceleration& a) {
        // The upper bound is excluded, so a peak on the border of two adjoining zones counts once,
        // in the higher one.
        n += aLower <= a.MaxAcceleration && a.MaxAcceleration < aUpper ? 1 : 0;
    });
    return n;
}

// Replaces the accelerations with made-up actions whose peaks fall into the three highest zones,
// aInCat0 being the highest. All checks run before the list is cleared, so a refused call leaves
// it unchanged.
void TyufAccelActivity::AddManualDataAccel(std::int32_t aTotal, std::int32_t aInCat2, std::int32_t aInCat1,
                                           std::int32_t aInCat0)
{
    // Summed in 64 bits, as three large counts could overflow 32.
    if (std::int64_t{aInCat2} + aInCat1 + aInCat0 > aTotal)
        throw std::invalid_argument("Number of total accelerations is less then the sum of accelerations per bin");
    const TyufZones* zones = FCalculation ? FCalculation->AccelerationZones() : nullptr;
    const int n = zones ? zones->Count() : 0;
    if (n < 3)
        throw std::invalid_argument("Number of acceleration Zones is less then 3");
    if (aInCat2 < 0 || aInCat1 < 0 || aInCat0 < 0)
        throw std::invalid_argument("Negative number of accelerations per bin");
    const auto mean = [zones](int i) { return (zones->GetZone(i)->Min() + zones->GetZone(i)->Max()) / 2; };
    const auto add = [this](std::int32_t count, double value) {
        for (std::int32_t k = 0; k < count; ++k) {
            RyufAcceleration a;
            a.StartTimeInMS = 1;
            a.EndTimeInMS = 200;
            a.MaxAcceleration = value;
            FAccelerations.Append(a);
        }
    };
    FAccelerations.Clear();
    // The rest gets half the lower bound of the third-highest zone. With lower bounds 2, 3 and 4,
    // a top of 6, a total of 10 and counts 2, 3 and 1, this adds four peaks of 1, then two of 2.5,
    // three of 3.5 and one of 5.
    add(aTotal - aInCat2 - aInCat1 - aInCat0, zones->GetZone(n - 3)->Min() / 2);
    add(aInCat2, mean(n - 3));
    add(aInCat1, mean(n - 2));
    add(aInCat0, mean(n - 1));
}

// With no split by zone, each action gets the same peak of 1.0; a total of zero or less just
// empties the list.
void TyufAccelActivity::AddManualDataDecel(std::int32_t aTotal)
{
    FDecelerations.Clear();
    for (std::int32_t k = 0; k < aTotal; ++k) {
        RyufAcceleration a;
        a.StartTimeInMS = 1;
        a.EndTimeInMS = 200;
        a.MaxAcceleration = 1.0;
        FDecelerations.Append(a);
    }
}

// ---- stored section ----------------------------------------------------------------------------------------

void TyufAccelActivity::writeToStream(BinaryWriter& w) const
{
    // Call Finalize before storing: an open episode is written only as these raw fields, not as an
    // action in the lists.
    w.i32(FFirstAccelTime);
    w.i32(FLastAccelTime);
    w.i32(FAccel);
    w.f64(FMaxAccel);
    w.f64(FMaxSpeed);
    w.f64(FCurrentDistance);
    FSpeedInfo.writeToStream(w);
    writeActions(w, FAccelerations);
    writeActions(w, FDecelerations);
}

// Must read in the order of writeToStream; v decides which action fields are present. A failure
// partway throws and leaves the object partly filled.
void TyufAccelActivity::ReadFromStream(BinaryReader& r, std::int32_t v)
{
    FFirstAccelTime = r.i32();
    FLastAccelTime = r.i32();
    FAccel = r.i32();
    FMaxAccel = r.f64();
    FMaxSpeed = r.f64();
    FCurrentDistance = r.f64();
    FSpeedInfo.ReadFromStream(r, v);
    FAccelerations.Clear();
    FDecelerations.Clear();
    readActions(r, v, FAccelerations, "Acceleration actions");
    readActions(r, v, FDecelerations, "Deceleration actions");
}

} // namespace yuf
