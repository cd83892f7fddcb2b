/*
 * Implements rounding and arithmetic that raise an exception instead of returning NaN or a wrapped
 * integer. RoundInt32 narrows the result of Round, and checkedDiv passes its quotient through
 * checkedValue. The integer RotateRAD rounds through RoundInt32 and so can raise, while the
 * overload on doubles checks nothing.
 */
#include "shared/types/MathSupport.h"

#include <cmath>
#include <limits>

namespace yuf {

std::int64_t Round(double v)
{
    if (!std::isfinite(v))
        throw EyufInvalidOp();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        throw EyufInvalidOp();
    double t = std::trunc(v);
    double frac = v - t; // exact for doubles
    double r;
    // Only exact ties need the parity test, since std::round moves them away from zero. For -2.5,
    // t is -2, which is even and stays; for 3.5, t is 3 and becomes 4.
    if (std::fabs(frac) == 0.5)
        r = std::fmod(t, 2.0) == 0.0 ? t : t + (v > 0 ? 1.0 : -1.0);
    else
        r = std::round(v);
    if (r >= 9223372036854775808.0)
        throw EyufInvalidOp();
    return static_cast<std::int64_t>(r);
}

std::int32_t RoundInt32(double v)
{
    std::int64_t r = Round(v);
    if (r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min())
        throw EyufOverflow();
    return static_cast<std::int32_t>(r);
}

double checkedValue(double v)
{
    if (std::isnan(v))
        throw EyufInvalidOp();
    if (std::isinf(v))
        throw EyufOverflow();
    return v;
}

double checkedDiv(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        throw EyufInvalidOp();
    // Tested before dividing, because an infinite quotient would be reported as overflow by
    // checkedValue.
    if (b == 0.0) {
        if (a == 0.0)
            throw EyufInvalidOp();
        throw EyufZeroDivide();
    }
    return checkedValue(a / b);
}

double checkedSqrt(double v)
{
    if (std::isnan(v) || v < 0.0)
        throw EyufInvalidOp();
    return std::sqrt(v);
}

double checkedArcCos(double v)
{
    if (std::isnan(v) || v > 1.0 || v < -1.0)
        throw EyufInvalidOp();
    return std::acos(v);
}

} // namespace yuf

namespace yuf {

void RotateRAD(double angle, std::int32_t& x, std::int32_t& y)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double fx = x;
    const double fy = y;
    // Both results exist before x or y is written, so an overflow leaves the point unchanged.
    const std::int32_t nx = RoundInt32(c * fx - s * fy);
    const std::int32_t ny = RoundInt32(s * fx + c * fy);
    x = nx;
    y = ny;
}

void RotateRAD(double angle, double& x, double& y)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double nx = c * x - s * y;
    const double ny = s * x + c * y;
    x = nx;
    y = ny;
}

} // namespace yuf
