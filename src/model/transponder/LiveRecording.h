#pragma once
// Records of the live recording: the per-second metabolic-power distance row and the growth steps
// of the live tables.

#include "model/transponder/Relaxed.h"

#include <array>
#include <cstdint>

namespace yuf {

// Per-second table growth (one hour of rows).
inline constexpr std::int32_t cMIPDist1HzCapacityStep = 3600;
// Number of game-speed periods of a metabolic-power distance row.
inline constexpr int cMIPDistPeriods = 10;

// Row s: the analysis engine's metabolic-power distance of each game-speed period at second s,
// x 1000. Written by the recorder's updater thread, read by others.
struct RyufMIPDistRow {
    std::array<TyufRelaxed<std::int32_t>, cMIPDistPeriods> Values{};
};

} // namespace yuf
