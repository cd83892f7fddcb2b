#pragma once
// Building blocks of a transponder's speed figures, kept free of the store so that they can be
// checked on their own: the spike test between two neighbouring positions and the step limits of
// one 50 ms step.

#include "shared/types/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace yuf {

// Whether the step from the earlier position p to the later position q may be used for speed: the
// spike boundaries that the position computation wrote (SpikeLow, SpikeHigh; 0 = none) must agree
// within 2 ms, or be absent on the sides that face each other.
bool SpeedPairUsable(const RyufCalculatedPosition& p, const RyufCalculatedPosition& q);

// What one 50 ms step of length d (m) adds to the distance of a speed window. For an athlete with
// the dataset's maximum speed M (m/s): d below M x 0.05 adds d; d below M x 0.1 adds M x 0.05 (the
// largest plausible step); a longer step adds nothing. For the ball: d below 2 m adds d, else
// nothing. `used` tells whether the step counts.
double SpeedStepAdded(double d, bool ball, std::int32_t maxSpeed, bool& used);

// The acceleration at t from the speeds one frame f before and after it (the window shifted to
// stay within 0 .. the last sample's time, divided by the full window); 0 when the frame is not
// above 0, the samples are shorter than it, or either speed is invalid. speed(time, valid).
template <typename Speed>
double AccelerationFromSpeeds(std::int32_t t, std::int32_t f, std::int32_t lastSample, Speed&& speed)
{
    if (f <= 0 || lastSample < f)
        return 0;
    std::int32_t t1 = t - f;
    std::int32_t t2 = t + f;
    if (t1 < 0) {
        t1 = 0;
        t2 = f;
    }
    if (t2 > lastSample) {
        t1 = std::max(0, lastSample - f);
        t2 = lastSample;
    }
    bool valid1 = false, valid2 = false;
    const double s1 = speed(t1, valid1);
    const double s2 = speed(t2, valid2);
    if (!valid1 || !valid2)
        return 0;
    return (s2 - s1) / (2.0 * f / 1000.0);
}

// The speed of a window whose steps add up to sum (m): over the full window of 2 x frame ms, also
// where the window was cut at the session's start or end; 0 when it is not finite or, except for
// the ball, above the maximum (beyond rounding). valid: whether a step counted (false for a speed
// of 0 given back).
inline double WindowSpeed(double sum, std::int32_t frame, bool ball, std::int32_t maxSpeed, bool anyUsed, bool& valid)
{
    valid = false;
    double speed = sum / (2.0 * frame / 1000.0);
    if (!std::isfinite(speed))
        return 0;
    // A window of capped steps only sums to the maximum up to rounding: within a billionth of it
    // the speed is the maximum.
    if (!ball && speed > maxSpeed) {
        if (speed > maxSpeed * (1 + 1e-9))
            return 0;
        speed = maxSpeed;
    }
    valid = anyUsed;
    return speed;
}

// Largest plausible speed (m/s) when a transponder has no dataset.
inline constexpr std::int32_t cDefaultMaxSpeed = 15;

} // namespace yuf
