#include "analysis/gamespeed/WindowSums.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// Room for a window of cMaxWindow values and the sign.
constexpr int cTopBit = 126 - 20;

} // namespace

TyufWindowSums::TyufWindowSums(std::span<const double> aValues)
{
    // The finest binary digit and the highest one over all values.
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (double v : aValues) {
        if (v == 0 || !std::isfinite(v))
            continue;
        int e = 0;
        const double m = std::frexp(std::fabs(v), &e); // v = m x 2^e, 0.5 <= m < 1
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
        lowest = std::min(lowest, e - 53 + std::countr_zero(mantissa));
        highest = std::max(highest, e);
    }
    if (highest == INT_MIN) {
        FScaled.assign(aValues.size(), 0);
        return;
    }
    // Integers of at most cTopBit bits; digits below that (a span of more than ~100 bits) are
    // rounded away.
    FScale = std::min(-lowest, cTopBit - highest);
    FScaled.resize(aValues.size());
    for (std::size_t i = 0; i < aValues.size(); ++i) {
        const double v = aValues[i];
        FScaled[i] = std::isfinite(v) ? static_cast<__int128>(std::nearbyint(std::ldexp(v, FScale))) : 0;
    }
}

double TyufWindowSums::MaxWindowSum(std::int32_t aWindow, std::int32_t aStarts) const
{
    if (aWindow <= 0 || aStarts <= 0)
        return 0;
    if (aWindow > cMaxWindow || static_cast<std::size_t>(aWindow) + static_cast<std::size_t>(aStarts) - 1 > Size())
        throw std::out_of_range("window sums: the windows reach beyond the values");
    __int128 sum = 0;
    for (std::int32_t k = 0; k < aWindow; ++k)
        sum += FScaled[static_cast<std::size_t>(k)];
    __int128 best = sum > 0 ? sum : 0;
    for (std::int32_t s = 1; s < aStarts; ++s) {
        sum += FScaled[static_cast<std::size_t>(s + aWindow - 1)] - FScaled[static_cast<std::size_t>(s - 1)];
        if (sum > best)
            best = sum;
    }
    return std::ldexp(static_cast<double>(best), -FScale);
}

} // namespace yuf
