#pragma once
// RoundInt32 (shared/types/MathSupport.h) for the position road, which rounds a few values of
// every position: the same results and errors, but values well inside the 32-bit range are
// rounded inline by the floating-point unit instead of by a call.

#include "shared/types/MathSupport.h"

#include <cfloat>
#include <cstdint>

// Sums rounded to double precision, not kept wider.
static_assert(FLT_EVAL_METHOD == 0);

namespace yuf {

// The nearest integer, halves to even; beyond the 32-bit range, and for NaN and infinities, the
// errors of RoundInt32.
inline std::int32_t RoundInt32Near(double v)
{
    if (v > -2147483647.0 && v < 2147483647.0) { // false for NaN
        // 1.5 * 2^52: the sum has no bits below the units, so the addition rounds v to an integer
        // (halves to even, the default rounding), and the subtraction is exact.
        constexpr double cShift = 6755399441055744.0;
        const double sum = v + cShift;
        return static_cast<std::int32_t>(sum - cShift);
    }
    return RoundInt32(v);
}

} // namespace yuf
