// Speed, acceleration and distance figures of a transponder: speeds from computed positions on a
// 50 ms grid, the acceleration from two speeds, distances and values from the 100 ms index, the
// direction, the sample frequency, raw-window statistics and the counts of the analysis engine's
// sprints, accelerations and decelerations.
//
// No figure raises for missing data: a figure that cannot be computed is 0 (invalid where it has a
// validity flag).

#include "model/transponder/SpeedFigures.h"

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/transponder/LiveReads.h"
#include "model/transponder/TransponderData.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yuf {

// Boundaries match when they differ by at most 2. A 0 in p's SpikeHigh stands in for a match of
// the high boundaries, and a 0 in q's SpikeLow for a match of the low ones. The test is therefore
// not symmetric, and callers pass the earlier position as p: low 1000, high 0 followed by low
// 1001, high 5000 is usable, but the same two in reverse order are not.
bool SpeedPairUsable(const RyufCalculatedPosition& p, const RyufCalculatedPosition& q)
{
    // The boundaries are compared in single precision.
    const bool high = std::fabs(static_cast<float>(p.SpikeHigh) - static_cast<float>(q.SpikeHigh)) <= 2.0f;
    const bool low = std::fabs(static_cast<float>(p.SpikeLow) - static_cast<float>(q.SpikeLow)) <= 2.0f;
    return (p.SpikeHigh == 0 && q.SpikeLow == 0) || (high && low) || (high && q.SpikeLow == 0) ||
           (low && p.SpikeHigh == 0);
}

double SpeedStepAdded(double d, bool ball, std::int32_t maxSpeed, bool& used)
{
    used = false;
    if (ball) {
        if (d < 2.0) {
            used = true;
            return d;
        }
        return 0;
    }
    const double step = maxSpeed * 50 / 1000.0;
    if (d < step) {
        used = true;
        return d;
    }
    if (d < maxSpeed * 100 / 1000.0) {
        used = true;
        return step;
    }
    return 0;
}

namespace {

// Calls f with the session times of the speed grid over [first, last] in order: first, every
// multiple of 50 ms g with first + 25 <= g < last - 25, and last.
template <typename F>
void forEachGridTime(std::int32_t first, std::int32_t last, F&& f)
{
    f(first);
    // Rounds first + 25 up to a multiple of 50, and the loop stops 25 ms short of last, so that
    // the end steps do not become very short. For 1010 to 1990 the times are 1010, 1050, 1100 and
    // so on to 1950, then 1990.
    std::int32_t g = ((first + 25) + 49) / 50 * 50;
    // Integer division rounds towards zero, so negative starts are set apart; the speed methods
    // here clamp first to 0 before they call.
    if (first + 25 < 0)
        g = 0;
    for (; g < last - 25; g += 50)
        f(g);
    f(last);
}

} // namespace

std::int32_t TyufTransponderData::datasetMaxSpeed() const
{
    return FSettings ? FSettings->MaxSpeed() : cDefaultMaxSpeed;
}

// ---- speeds ----------------------------------------------------------------------------------------

double TyufTransponderData::calcSpeed(std::int32_t t, bool& valid, std::int32_t frameInterval)
{
    // A served speed returns before valid is reset, so servedSpeed has to set the flag itself.
    // From here on valid starts false, and the early returns of 0 leave it so.
    if (double served = 0; servedSpeed(t, frameInterval, valid, served))
        return served;
    valid = false;
    try {
        // The sensor speed replaces the computed one altogether, and frameInterval plays no part
        // in it.
        if (FUseSensorSpeed)
            return calcSpeedRAW(t, valid);
        const std::int32_t frame = frameInterval == 0 ? SpeedFrameInterval() : frameInterval;
        const std::int32_t duration = durationInMS();
        // The session must reach at least one frame past time 0: with a frame of 500 a duration of
        // 500 gives 0, and 501 is enough. This also keeps last at or above frame.
        if (frame <= 0 || duration - 1 < frame)
            return 0;
        const std::int32_t first = std::max(0, t - frame);
        const std::int32_t last = std::min(duration - 1, t + frame);
        // Happens when t lies more than one frame after the session's last millisecond.
        if (last < first)
            return 0;
        const bool ball = FRole == roleBall;
        const std::int32_t maxSpeed = datasetMaxSpeed();
        // Within a live run the positions and steps come from its reads (the same values), and a
        // window asked again (the acceleration's windows are other steps' own) is computed once.
        TyufLiveReads* live = liveReads();
        // The end of the window belongs to the key because it moves with the session's length: a
        // speed kept near the end of a growing session no longer matches once last has moved. The
        // role and the maximum speed are there because they change which steps count.
        if (double kept = 0; live && live->FoundSpeed(t, frame, last, ball, maxSpeed, kept, valid))
            return kept;
        // Consecutive valid positions of the grid, in order.
        double sum = 0;
        bool anyUsed = false;
        // Both branches must apply the same rules to the same grid, otherwise a speed would depend
        // on whether a live run is open. A change to the loop below therefore needs its
        // counterpart in WindowSum.
        if (live) {
            sum = live->WindowSum(first, last, ball, maxSpeed, anyUsed);
        } else {
            bool havePrev = false;
            RyufCalculatedPosition prev;
            forEachGridTime(first, last, [&](std::int32_t g) {
                const RyufCalculatedPosition p = calcPosition(g);
                // Off-field times are passed over without clearing prev, so the next valid
                // position is paired with the last one before the gap. The step limits then decide
                // whether that longer step still counts.
                if (!p.OnField)
                    return;
                if (havePrev && SpeedPairUsable(prev, p)) {
                    bool used = false;
                    sum += SpeedStepAdded(DistanceBetweenPos(prev, p), ball, maxSpeed, used);
                    anyUsed = anyUsed || used;
                }
                // Moves on even when the pair was refused, so one position on the wrong side of a
                // spike boundary does not block the pairs after it.
                prev = p;
                havePrev = true;
            });
        }
        const double speed = WindowSpeed(sum, frame, ball, maxSpeed, anyUsed, valid);
        // The flag is kept with the speed, so a repeated question gets the same validity and not
        // just the same number.
        if (live)
            live->KeepSpeed(t, frame, last, ball, maxSpeed, speed, valid);
        return speed;
    } catch (...) {
        // The flag may already have been set when the error came, so it is cleared again to match
        // the 0.
        valid = false;
        return 0;
    }
}

double TyufTransponderData::calcSpeed(std::int32_t t, std::int32_t frameInterval)
{
    // Without the flag a caller cannot tell standing still from a speed that could not be
    // computed; both are 0.
    bool valid = false;
    return calcSpeed(t, valid, frameInterval);
}

// Adds the full distance between consecutive valid grid positions, without the spike test and the
// step limits of calcSpeed, so a jump in the positions shows up in the result. It also bypasses
// served and kept speeds and computes the window on each call, unless the sensor speed is in use.
double TyufTransponderData::calcSpeedNoMax(std::int32_t t, bool& valid, std::int32_t frameInterval)
{
    valid = false;
    try {
        if (FUseSensorSpeed)
            return calcSpeedRAW(t, valid);
        const std::int32_t frame = frameInterval == 0 ? SpeedFrameInterval() : frameInterval;
        const std::int32_t duration = durationInMS();
        if (frame <= 0 || duration - 1 < frame)
            return 0;
        const std::int32_t first = std::max(0, t - frame);
        const std::int32_t last = std::min(duration - 1, t + frame);
        if (last < first)
            return 0;
        double sum = 0;
        std::int32_t kept = 0;
        RyufCalculatedPosition prev;
        forEachGridTime(first, last, [&](std::int32_t g) {
            const RyufCalculatedPosition p = calcPosition(g);
            if (!p.OnField)
                return;
            if (kept > 0)
                sum += DistanceBetweenPos(prev, p);
            prev = p;
            ++kept;
        });
        // The divisor is the nominal window of two frames: a frame of 500 gives 1 s, so a sum of 6
        // m is 6 m/s. It stays the same when the window was cut at the session's start or end.
        const double speed = sum / (2.0 * frame / 1000.0);
        if (!std::isfinite(speed))
            return 0;
        // One position alone has no step; the speed is then 0 and stays invalid.
        valid = kept >= 2;
        return speed;
    } catch (...) {
        valid = false;
        return 0;
    }
}

// Like the planar speed but with height, and without a step limit or a validity flag. The sensor
// speed setting is not consulted, so the result comes from positions in either case.
double TyufTransponderData::calcSpeed3D(std::int32_t t, std::int32_t frameInterval)
{
    try {
        const std::int32_t frame = frameInterval == 0 ? SpeedFrameInterval() : frameInterval;
        const std::int32_t duration = durationInMS();
        if (frame <= 0 || duration - 1 < frame)
            return 0;
        const std::int32_t first = std::max(0, t - frame);
        const std::int32_t last = std::min(duration - 1, t + frame);
        std::vector<RyufCalculatedPosition> all;
        // The positions are collected first, since the starting point below depends on where the
        // first valid one lies.
        forEachGridTime(first, last, [&](std::int32_t g) { all.push_back(calcPosition(g)); });
        std::size_t start = 0;
        // Stops at the first position on the field. The last entry is not tested, because a step
        // needs another position after it; reaching it means there is nothing to measure.
        while (start + 1 < all.size() && !all[start].OnField)
            ++start;
        if (start + 1 >= all.size())
            return 0;
        double sum = 0;
        for (std::size_t k = start + 1; k < all.size(); ++k)
            if (SpeedPairUsable(all[k - 1], all[k]))
                sum += DistanceBetweenPos3D(all[k - 1], all[k]);
        const double speed = sum / (2.0 * frame / 1000.0);
        return std::isfinite(speed) ? speed : 0;
    } catch (...) {
        return 0;
    }
}

// Measures the straight line between the two ends of the window only, so a curved run or a turn
// comes out slower than with the grid. The default frame comes from the dataset settings first and
// from the transponder only when there are none.
double TyufTransponderData::calcSpeedOld(std::int32_t t, bool& valid, std::int32_t frameInterval)
{
    valid = false;
    try {
        std::int32_t frame = frameInterval;
        if (frame == 0)
            frame = FSettings ? FSettings->SpeedFrameInterval() : SpeedFrameInterval();
        const std::int32_t duration = durationInMS();
        if (frame <= 0 || duration - 1 < frame)
            return 0;
        const RyufCalculatedPosition p = calcPosition(std::max(0, t - frame));
        const RyufCalculatedPosition q = calcPosition(std::min(duration - 1, t + frame));
        // An XinM above 999 is treated as no position; the index marks a missing one with
        // 99999.999 m, far above that.
        if (p.XinM > 999 || q.XinM > 999)
            return 0;
        if (!SpeedPairUsable(p, q))
            return 0;
        const double speed = DistanceBetweenPos(p, q) / (2.0 * frame / 1000.0);
        if (!std::isfinite(speed))
            return 0;
        // A speed over the maximum is refused here, not capped as the grid steps are. The ball is
        // exempt.
        if (FRole != roleBall && speed > datasetMaxSpeed())
            return 0;
        valid = true;
        return speed;
    } catch (...) {
        valid = false;
        return 0;
    }
}

// Takes the distance from the cumulated index sums instead of positions, which needs no grid but
// depends on the index being built. A span that calcDistance cannot cover counts as 0 distance and
// gives speed 0.
double TyufTransponderData::calcSpeed2(std::int32_t t, std::int32_t frameInterval)
{
    const std::int32_t frame = frameInterval == 0 ? SpeedFrameInterval() : frameInterval;
    const std::int32_t duration = durationInMS();
    if (duration - 1 < frame)
        return 0;
    const std::int32_t t1 = std::clamp(t - frame, 0, std::max(0, duration - 1));
    const std::int32_t t2 = std::clamp(t + frame, 0, std::max(0, duration - 1));
    if (t2 <= t1)
        return 0;
    // Divides by the real width of the window: t 200 with a frame of 500 covers 0 to 700 and is
    // divided by 0.7 s, where the grid speeds keep two full frames.
    return calcDistance(t1, t2) / ((t2 - t1) / 1000.0);
}

double TyufTransponderData::calcSpeedFiltered(std::int32_t t) const
{
    // The filtered data has one entry per 10 ms, so 1234 reads entry 123. A time beyond the
    // entries gives 0, as does a negative stored speed.
    const std::int32_t n = t / 10;
    if (n < 0 || n >= static_cast<std::int32_t>(FDataFiltered.size()))
        return 0;
    const double speed = FDataFiltered[static_cast<std::size_t>(n)].Speed;
    return speed >= 0 ? speed : 0;
}

// Uses the distance along the field's track instead of the straight line, so it needs a session
// whose field has one. Only the two window ends are looked at.
double TyufTransponderData::calcTrackSpeed(std::int32_t t)
{
    TyufField* field = FSession ? FSession->GetField() : nullptr;
    if (!field || !field->HasTrack())
        return 0;
    const std::int32_t frame = FSpeedFrameInterval;
    const std::int32_t duration = durationInMS();
    if (duration - 1 < frame)
        return 0;
    const std::int32_t t1 = std::max(0, t - frame);
    const std::int32_t t2 = std::min(duration - 1, t + frame);
    // Keeps the division below away from zero when both ends were clamped to the same time.
    if (t2 == t1)
        return 0;
    try {
        const double d = CalcTrackDistanceInM(*field, calcPosition(t1), calcPosition(t2));
        const double speed = d * 1000.0 / (t2 - t1);
        if (!std::isfinite(speed))
            return 0;
        // Metres times 1000 over milliseconds gives m/s, and the result is limited to 20: 7 m in
        // 1000 ms is 7, while 30 m in 1000 ms becomes 20.
        return std::min(speed, 20.0);
    } catch (...) {
        return 0;
    }
}

// ---- acceleration ------------------------------------------------------------------------------------

double TyufTransponderData::calcAcceleration(std::int32_t t)
{
    if (double served = 0; servedAcceleration(t, served))
        return served;
    // Always the full window, also where the window was shifted at the session's start or end.
    const TyufLiveReads* live = liveReads();
    // The speeds come from calcSpeed with interval 0, the transponder's own speed frame, so they
    // share its served and kept values. Only the distance between the two speeds follows the
    // acceleration frame.
    return AccelerationFromSpeeds(t, FAccelFrameInterval, live ? live->LastSampleTime() : getLastSampleTime(),
                                  [this](std::int32_t at, bool& valid) { return calcSpeed(at, valid, 0); });
}

// ---- the 100 ms index --------------------------------------------------------------------------------

double TyufTransponderData::calcDistance(std::int32_t start, std::int32_t end)
{
    // The start uses the slot that contains it. An end inside a slot uses the slot after it, so
    // that the value at the end can be interpolated between j - 1 and j.
    const std::int32_t i = Get10HzIndex(start, false);
    const std::int32_t within = end % 100;
    const std::int32_t j = within != 0 ? Get10HzRoundUpIndex(end, true) : Get10HzIndex(end, true);
    // With i below j, slot i + 1 is at most j, so the interpolation at the start reads no further
    // than the one at the end.
    if (i < 0 || j < 0 || i >= j)
        return 0;
    auto c = [this](std::int32_t k) { return static_cast<double>(Sample10HzConst(k).CumDistanceInMM); };
    // For 1230 to 1570 the slots are 12 and 16. With sums of 5000 and 5400 mm in slots 12 and 13,
    // a is 5000 + 400 x 0.3 = 5120. With 6200 and 6600 in slots 15 and 16, b is 6200 + 400 x 0.7 =
    // 6480, and the distance is 1.36 m.
    const double a = c(i) + (c(i + 1) - c(i)) * (start % 100) / 100.0;
    const double b = within != 0 ? c(j - 1) + within * (c(j) - c(j - 1)) / 100.0 : c(j);
    return (b - a) / 1000.0;
}

// The coarser form of calcDistance: it subtracts the sums of two whole slots and ignores where in
// the slot the times fall. Sums of 5000 and 6200 mm give 1.2 m.
double TyufTransponderData::indexDistance(std::int32_t start, std::int32_t end) const
{
    const std::int32_t i = Get10HzIndex(start, false);
    const std::int32_t j = Get10HzIndex(end, true);
    if (i < 0 || j < 0)
        return 0;
    return (static_cast<double>(Sample10HzConst(j).CumDistanceInMM) - Sample10HzConst(i).CumDistanceInMM) / 1000.0;
}

// Reads the cumulated sum of the index, unlike calcHIDinM, which adds up whole sprints by their
// start time, so the two can differ for the same window.
double TyufTransponderData::IndexHIDinM(std::int32_t start, std::int32_t end) const
{
    const std::int32_t i = Get10HzIndex(start, false);
    const std::int32_t j = Get10HzIndex(end, true);
    if (i < 0 || j < 0)
        return 0;
    return (static_cast<double>(Sample10HzConst(j).CumHIDInMM) - Sample10HzConst(i).CumHIDInMM) / 1000.0;
}

namespace {
template <typename ValueOf>
double interpolatedSlotValue(const TyufTransponderData& tp, std::int32_t t, ValueOf valueOf)
{
    const std::int32_t i = tp.Get10HzIndex(t, false);
    if (i < 0)
        return 0;
    const double v = valueOf(tp.Sample10HzConst(i));
    const std::int32_t within = t % 100;
    // The next slot is read only when it lies below the live index bound. For t 1230 with values
    // 4.0 and 5.0 the result is 4.3; with a time stamp of 1300 the bound is 13, slot 13 is not
    // used yet and the result stays 4.0.
    if (within > 0 && i + 1 < tp.LiveUpdateTimestamp() / 100)
        return v + (valueOf(tp.Sample10HzConst(i + 1)) - v) * within / 100.0;
    return v;
}
} // namespace

// An invalidated slot reads as 0, so next to one the interpolated value slopes towards 0.
double TyufTransponderData::indexSpeed(std::int32_t t) const
{
    return interpolatedSlotValue(*this, t, [](const RyufSampleIdx10Hz& s) { return s.Speed(); });
}

double TyufTransponderData::indexAcceleration(std::int32_t t) const
{
    return interpolatedSlotValue(*this, t, [](const RyufSampleIdx10Hz& s) { return s.Acceleration(); });
}

double TyufTransponderData::indexHeartbeat(std::int32_t t) const
{
    const std::int32_t i = Get10HzIndex(t, false);
    // The slot's value is returned as it is, without interpolation towards the next slot.
    return i < 0 ? 0 : Sample10HzConst(i).Heartbeat();
}

double TyufTransponderData::indexMaxSpeed(std::int32_t start, std::int32_t end)
{
    double result = 0;
    // The sprints' own peak speeds come first. A sprint belongs to the window by its start time,
    // so its peak may lie after the end.
    if (FCalculation && FCalculation->FSprintActCount() >= 1) {
        if (IyufSprints* sprints = FCalculation->GetSprintAct()) {
            const std::int32_t n = sprints->FSprintCount();
            for (std::int32_t k = 0; k < n; ++k) {
                const RSprintBin s = sprints->GetSprint(k);
                if (ValueBetween(start, end, s.StartTimeInMS))
                    result = std::max(result, s.MaxSpeedMS);
            }
        }
    }
    // The slots are searched only when no sprint gave a speed and the window is in order.
    if (result != 0 || start < 0 || end < start)
        return result;
    const std::int32_t i = Get10HzIndex(start, true);
    const std::int32_t j = Get10HzIndex(end, true);
    if (i == -1)
        return 0;
    const double maxSpeed = datasetMaxSpeed();
    // The first slot counts whatever its speed, the others below the dataset's maximum.
    return std::max(Sample10HzConst(i).Speed(), FWindowFigures->Slots.MaxSpeedBelow(FIndex, i + 1, j, maxSpeed));
}

// Takes slot numbers, not times, and cuts them to the slots in use. Unlike indexMaxSpeed it
// applies no upper speed limit; an empty range gives 0.
double TyufTransponderData::indexMaxSpeedRange(std::int32_t i, std::int32_t j) const
{
    double result = 0;
    const std::int32_t from = std::max(i, 0);
    const std::int32_t to = std::min(j, Sample10HzCount() - 1);
    for (std::int32_t k = from; k <= to; ++k)
        result = std::max(result, Sample10HzConst(k).Speed());
    return result;
}

std::int32_t TyufTransponderData::indexMaxHeartbeat(std::int32_t start, std::int32_t end) const
{
    if (start < 0 || end < start)
        return 0;
    const std::int32_t i = Get10HzIndex(start, true);
    const std::int32_t j = Get10HzIndex(end, true);
    if (i == -1)
        return 0;
    // Rounding is monotonic: the largest rounded heart rate is the rounded largest one.
    const std::uint16_t largest = FWindowFigures->Slots.MaxHeartbeat(FIndex, i, j);
    // The slots hold 1/100 bpm: a largest value of 15460 is 154.6 and returns 155.
    return static_cast<std::int32_t>(Round(largest / 100.0));
}

// ---- direction, frequency, raw window ------------------------------------------------------------------

double TyufTransponderData::calcDirection(std::int32_t t, std::int32_t offset)
{
    try {
        // Compares the position at t with the one offset ms before it, current position first. An
        // error gives 0, which a caller cannot tell from a real angle of 0.
        return AngleOfLineBetweenPoints(calcPosition(t), calcPosition(t - offset));
    } catch (...) {
        return 0;
    }
}

double TyufTransponderData::calcFrequency(std::int32_t t) const
{
    const std::int32_t i = getLastSampleIndexBefore(t, 2000);
    // The last five samples are needed, so the index must be at least 4.
    if (i <= 3)
        return 0;
    const std::int32_t d = sampleTime(i) - sampleTime(i - 4);
    // Four intervals lie between sample i - 4 and sample i. At 50 ms each, d is 200 and the result
    // is 4000 / 200 = 20 per second. Equal times would divide by zero and give 0 instead.
    return d > 0 ? 4000.0 / d : 0;
}

void TyufTransponderData::calcRawWindowStats(std::int32_t start, std::int32_t end, std::int32_t& count,
                                             RyufCalculatedPosition& average, double& largestStep) const
{
    // When no first sample is found only count is set; average and largestStep keep what the
    // caller had, so count must be looked at first.
    count = 0;
    const std::int32_t first = getFirstSampleIndexAfter(start, end - start);
    if (first < 0)
        return;
    average.XinM = 0;
    average.YinM = 0;
    largestStep = 0;
    double sumX = 0, sumY = 0, prevX = 0, prevY = 0;
    const std::int32_t samples = SampleCount();
    std::int32_t n = 0;
    // The first index can be one past the end, which the bound against the sample count turns into
    // an empty loop.
    for (std::int32_t i = first; i < samples && sampleTime(i) <= end; ++i) {
        const double x = samplePosX(i);
        const double y = samplePosY(i);
        sumX += x;
        sumY += y;
        // The first sample has no predecessor; without the test its step would be measured from
        // the origin.
        if (n > 0)
            largestStep = std::max(largestStep, std::hypot(x - prevX, y - prevY));
        prevX = x;
        prevY = y;
        ++n;
    }
    count = n;
    // Only the coordinates of average are filled in; with no samples they stay at the 0 set above.
    if (n > 0) {
        average.XinM = sumX / n;
        average.YinM = sumY / n;
    }
}

// ---- counts of the analysis engine -----------------------------------------------------------------------

IyufSprints* TyufTransponderData::sprintAnalysis() const
{
    // One place for the check that an analysis exists and holds a sprint activity; callers turn a
    // null into 0.
    if (!FCalculation || FCalculation->FSprintActCount() < 1)
        return nullptr;
    return FCalculation->GetSprintAct();
}

IyufAccelActivity* TyufTransponderData::accelActivity() const
{
    return FCalculation ? FCalculation->GetAccelActivity() : nullptr;
}

namespace {
// Gives category and start time, in that order, the form in which the window counts ask for their
// events.
std::pair<std::int32_t, std::int32_t> sprintTime(const IyufSprints* sprints, std::int32_t k)
{
    const RSprintBin s = sprints->GetSprint(k);
    return {s.SprintCategory, s.StartTimeInMS};
}
std::pair<std::int32_t, std::int32_t> actionTime(const RyufAcceleration& a) { return {a.Category, a.StartTimeInMS}; }
} // namespace

std::int32_t TyufTransponderData::calcNumberSprints(std::int32_t start, std::int32_t end, std::int32_t minCategory)
{
    IyufSprints* sprints = sprintAnalysis();
    if (!sprints)
        return 0;
    std::int32_t result = 0;
    // Read first so that a list which changes in between cannot have its older count paired with
    // the newer stamp.
    const std::uint64_t stamp = sprints->SprintListStamp(); // before the count
    // A true result means the window figures could answer; otherwise the list is scanned below,
    // with its length read afresh.
    if (FWindowFigures->Sprints.Count(
            stamp, sprints->FSprintCount(),
            [sprints](std::int32_t k) { return sprintTime(sprints, k); }, start, end, minCategory, nullptr, result))
        return result;
    const std::int32_t n = sprints->FSprintCount();
    for (std::int32_t k = 0; k < n; ++k) {
        const RSprintBin s = sprints->GetSprint(k);
        // A sprint counts for the window its start falls in, even when it runs past the end, so it
        // is not counted again in a later window.
        if (s.SprintCategory >= minCategory && ValueBetween(start, end, s.StartTimeInMS))
            ++result;
    }
    return result;
}

namespace {
// The plain scan behind the acceleration and deceleration counts, with the same rule as for
// sprints: category at least minCategory and the start time within the window.
template <typename Get>
std::int32_t countEvents(std::int32_t n, std::int32_t start, std::int32_t end, std::int32_t minCategory, Get get)
{
    std::int32_t result = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const RyufAcceleration a = get(k);
        if (a.Category >= minCategory && ValueBetween(start, end, a.StartTimeInMS))
            ++result;
    }
    return result;
}

// Counts into list by category and returns the total. The counts are added to what list holds, so
// callers zero it first.
template <typename Get>
std::int32_t countPerCategory(std::vector<std::int32_t>& list, std::int32_t n, std::int32_t start,
                              std::int32_t end, std::int32_t minCategory, Get get)
{
    std::int32_t result = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t category = 0, time = 0;
        get(k, category, time);
        // A category beyond the list is left out of the total as well, which keeps the total equal
        // to the sum of the counts added. The category is used as an index, so minCategory must
        // not be negative.
        if (category >= minCategory && category < static_cast<std::int32_t>(list.size()) &&
            ValueBetween(start, end, time)) {
            ++list[static_cast<std::size_t>(category)];
            ++result;
        }
    }
    return result;
}
} // namespace

std::int32_t TyufTransponderData::calcNumberAccelerations(std::int32_t start, std::int32_t end,
                                                          std::int32_t minCategory)
{
    IyufAccelActivity* activity = accelActivity();
    if (!activity)
        return 0;
    std::int32_t result = 0;
    const std::uint64_t stamp = activity->AccelerationListStamp(); // before the count
    if (FWindowFigures->Accelerations.Count(
            stamp, activity->FAccelerationCount(),
            [activity](std::int32_t k) { return actionTime(activity->GetAcceleration(k)); }, start, end, minCategory,
            nullptr, result))
        return result;
    // The accessor is the only thing that differs between this scan and the one for decelerations.
    return countEvents(activity->FAccelerationCount(), start, end, minCategory,
                       [activity](std::int32_t k) { return activity->GetAcceleration(k); });
}

std::int32_t TyufTransponderData::calcNumberDecelerations(std::int32_t start, std::int32_t end,
                                                          std::int32_t minCategory)
{
    IyufAccelActivity* activity = accelActivity();
    if (!activity)
        return 0;
    std::int32_t result = 0;
    // Decelerations have a stamp and window figures of their own, so a change to the acceleration
    // list does not touch them.
    const std::uint64_t stamp = activity->DecelerationListStamp(); // before the count
    if (FWindowFigures->Decelerations.Count(
            stamp, activity->FDecelerationCount(),
            [activity](std::int32_t k) { return actionTime(activity->GetDeceleration(k)); }, start, end, minCategory,
            nullptr, result))
        return result;
    return countEvents(activity->FDecelerationCount(), start, end, minCategory,
                       [activity](std::int32_t k) { return activity->GetDeceleration(k); });
}

std::int32_t TyufTransponderData::calcNumberSprintsPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                                               std::int32_t end, std::int32_t minCategory)
{
    IyufdbAnalyzeDef* def = GetAnalDef();
    // One entry more than there are categories, so that a category can be used directly as index:
    // 3 categories give entries 0 to 3. The list is set before the analysis is looked up, so a
    // caller gets zeros of the right size even without one.
    list.assign(static_cast<std::size_t>(std::max(0, def ? def->SprintCategoriesCount() : 0) + 1), 0);
    IyufSprints* sprints = sprintAnalysis();
    if (!sprints)
        return 0;
    std::int32_t result = 0;
    const std::uint64_t stamp = sprints->SprintListStamp(); // before the count
    // The same list goes to Count and to the scan after it. When Count returns false it must have
    // left the zeros alone, or events would be counted twice.
    if (FWindowFigures->Sprints.Count(
            stamp, sprints->FSprintCount(),
            [sprints](std::int32_t k) { return sprintTime(sprints, k); }, start, end, minCategory, &list, result))
        return result;
    // With entries 0 to 3 a sprint of category 4 is skipped by this scan, while the scan in
    // calcNumberSprints includes it.
    return countPerCategory(list, sprints->FSprintCount(), start, end, minCategory,
                            [sprints](std::int32_t k, std::int32_t& category, std::int32_t& time) {
                                const RSprintBin s = sprints->GetSprint(k);
                                category = s.SprintCategory;
                                time = s.StartTimeInMS;
                            });
}

std::int32_t TyufTransponderData::calcNumberAccelPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                                             std::int32_t end, std::int32_t minCategory)
{
    IyufdbAnalyzeDef* def = GetAnalDef();
    // Sized by the acceleration categories, which the definition counts apart from those for
    // sprints and decelerations.
    list.assign(static_cast<std::size_t>(std::max(0, def ? def->AccelerationCategoriesCount() : 0) + 1), 0);
    IyufAccelActivity* activity = accelActivity();
    if (!activity)
        return 0;
    std::int32_t result = 0;
    const std::uint64_t stamp = activity->AccelerationListStamp(); // before the count
    if (FWindowFigures->Accelerations.Count(
            stamp, activity->FAccelerationCount(),
            [activity](std::int32_t k) { return actionTime(activity->GetAcceleration(k)); }, start, end, minCategory,
            &list, result))
        return result;
    return countPerCategory(list, activity->FAccelerationCount(), start, end, minCategory,
                            [activity](std::int32_t k, std::int32_t& category, std::int32_t& time) {
                                const RyufAcceleration a = activity->GetAcceleration(k);
                                category = a.Category;
                                time = a.StartTimeInMS;
                            });
}

std::int32_t TyufTransponderData::calcNumberDecelPerCategory(std::vector<std::int32_t>& list, std::int32_t start,
                                                             std::int32_t end, std::int32_t minCategory)
{
    IyufdbAnalyzeDef* def = GetAnalDef();
    list.assign(static_cast<std::size_t>(std::max(0, def ? def->DecelerationCategoriesCount() : 0) + 1), 0);
    IyufAccelActivity* activity = accelActivity();
    if (!activity)
        return 0;
    std::int32_t result = 0;
    const std::uint64_t stamp = activity->DecelerationListStamp(); // before the count
    if (FWindowFigures->Decelerations.Count(
            stamp, activity->FDecelerationCount(),
            [activity](std::int32_t k) { return actionTime(activity->GetDeceleration(k)); }, start, end, minCategory,
            &list, result))
        return result;
    // Decelerations come in the same record type as accelerations, so category and start time are
    // read the same way.
    return countPerCategory(list, activity->FDecelerationCount(), start, end, minCategory,
                            [activity](std::int32_t k, std::int32_t& category, std::int32_t& time) {
                                const RyufAcceleration a = activity->GetDeceleration(k);
                                category = a.Category;
                                time = a.StartTimeInMS;
                            });
}

double TyufTransponderData::calcHIDinM(std::int32_t start, std::int32_t end)
{
    IyufSprints* sprints = sprintAnalysis();
    if (!sprints)
        return 0;
    double sum = 0;
    const std::int32_t n = sprints->FSprintCount();
    for (std::int32_t k = 0; k < n; ++k) {
        const RSprintBin s = sprints->GetSprint(k);
        // A sprint gives its whole HID distance to the window it starts in, with no share for the
        // part that lies outside.
        if (ValueBetween(start, end, s.StartTimeInMS))
            sum += s.HIDDistanceInMM / 1000.0;
    }
    return sum;
}

double TyufTransponderData::calcAvgMaxAccAction(std::int32_t start, std::int32_t end)
{
    IyufSprints* sprints = sprintAnalysis();
    if (!sprints)
        return 0;
    double sum = 0;
    std::int32_t count = 0;
    const std::int32_t n = sprints->FSprintCount();
    for (std::int32_t k = 0; k < n; ++k) {
        const RSprintBin s = sprints->GetSprint(k);
        if (ValueBetween(start, end, s.StartTimeInMS)) {
            sum += s.MaxAccelerationMS2;
            ++count;
        }
    }
    // The mean of each sprint's peak acceleration, every sprint weighing the same whatever its
    // length: peaks of 3 and 5 give 4. No sprint in the window gives 0.
    return count > 0 ? sum / count : 0;
}

} // namespace yuf
