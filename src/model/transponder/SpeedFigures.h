#pragma once
// Building blocks of a transponder's speed figures, kept free of the store so that they can be
// checked on their own: the spike test between two neighbouring positions and the step limits of
// one 50 ms step.

#include "shared/types/Records.h"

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

// Largest plausible speed (m/s) when a transponder has no dataset.
inline constexpr std::int32_t cDefaultMaxSpeed = 15;

} // namespace yuf
