#pragma once
// The athlete of the rebuild benchmarks: 75 kg, speed and acceleration over 500 ms, wandering over
// the pitch at up to about 6 m/s with a sample every 40 ms (25 Hz) from 0 to `sessionMS`. `k` makes
// each athlete's path its own.

#include "model/transponder/TransponderData.h"

#include <cmath>
#include <cstdint>

namespace yuf::bench {

inline void fillWanderingAthlete(TyufTransponderData& tp, int k, std::int32_t sessionMS)
{
    tp.SetTPid(k + 1);
    tp.SetSpeedFrameInterval(500);
    tp.SetAccelFrameInterval(500);
    tp.SetAthleteWeight(75);
    for (std::int32_t t = 0; t <= sessionMS; t += 40) {
        const double a = t / 7000.0 + k;
        const auto x = static_cast<std::int32_t>(40000 * std::sin(a) + 5000 * std::sin(3.1 * a));
        const auto y = static_cast<std::int32_t>(25000 * std::cos(0.7 * a) + 4000 * std::sin(2.3 * a));
        tp.appendSample(t, x, y, 1000, 1, 0x2800, 0, 0, 0);
    }
}

} // namespace yuf::bench
