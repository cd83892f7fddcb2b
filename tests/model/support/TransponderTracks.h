#pragma once
// A transponder's path written straight into its stores, one sample and one index slot every
// 100 ms, for tests that need positions without a live recording.

#include "model/transponder/TransponderData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace yuf::test {

// Samples at from, from + 100, ... to (ms) at the path's (x, y) mm.
inline void trackTransponder(TyufTransponderData& tp, std::int32_t from, std::int32_t to,
                             const std::function<std::pair<std::int32_t, std::int32_t>(std::int32_t)>& path)
{
    for (std::int32_t t = from; t <= to; t += 100) {
        const auto [x, y] = path(t);
        tp.appendSample(t, x, y, 0, 1, 0, 0, 0, 0);
        tp.growSampleIdx10HzTo(t / 100);
        RyufSampleIdx10Hz& slot = tp.Sample10Hz(t / 100);
        slot.XinMM = x;
        slot.YinMM = y;
    }
    tp.SetLiveUpdateTimestamp(std::max(tp.LiveUpdateTimestamp(), to));
}

// Standing at (x, y) m from 0 to `to` ms.
inline void standTransponder(TyufTransponderData& tp, double xInM, double yInM, std::int32_t to = 10000)
{
    const auto x = static_cast<std::int32_t>(std::lround(xInM * 1000));
    const auto y = static_cast<std::int32_t>(std::lround(yInM * 1000));
    trackTransponder(tp, 0, to, [=](std::int32_t) { return std::pair{x, y}; });
}

} // namespace yuf::test
