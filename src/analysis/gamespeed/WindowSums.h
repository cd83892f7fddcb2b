#pragma once
// The largest sum of a window of consecutive values, computed without rounding on the way: every
// value is scaled by one power of two to an integer (128 bits), the window slides by adding the
// new value and subtracting the old one, and only the largest sum is rounded, once, to the
// nearest double. So the result equals the exact sum of the best window rounded once, however
// long the series and wherever the windows lie; a plain floating-point running sum drifts by
// a few units in the last place and can fall on the other side of a rounding edge.
//
// Values whose binary digits span more than the 128 bits (a sum of very large and very tiny
// values) lose their lowest digits; non-finite values count as 0.
//
//   TyufWindowSums sums(values);                 // values 0 .. n-1
//   double best = sums.MaxWindowSum(50, count);  // windows [s, s+50) for s = 0 .. count-1

#include <cstdint>
#include <span>
#include <vector>

namespace yuf {

class TyufWindowSums {
public:
    // The largest window length the scale leaves room for.
    static constexpr std::int64_t cMaxWindow = std::int64_t{1} << 20;

    explicit TyufWindowSums(std::span<const double> aValues);

    std::size_t Size() const { return FScaled.size(); }
    // The largest sum of aWindow consecutive values over the window starts 0 .. aStarts - 1
    // (windows must lie inside the values); 0 without a window.
    double MaxWindowSum(std::int32_t aWindow, std::int32_t aStarts) const;

private:
    std::vector<__int128> FScaled;
    int FScale = 0; // value = scaled x 2^-FScale
};

} // namespace yuf
