#pragma once
// Checked floating-point helpers. Floating-point errors (division by zero, invalid operations,
// overflow) are errors of this system: they raise EyufMathError subclasses from explicit checks,
// never hardware traps. Rounding is to the nearest integer with halves to even.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace yuf {

class EyufMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EyufZeroDivide : public EyufMathError {
public:
    EyufZeroDivide() : EyufMathError("Floating point division by zero") {}
};
class EyufInvalidOp : public EyufMathError {
public:
    EyufInvalidOp() : EyufMathError("Invalid floating point operation") {}
};
class EyufOverflow : public EyufMathError {
public:
    EyufOverflow() : EyufMathError("Floating point overflow") {}
};

inline constexpr double cPi = 3.141592653589793;
inline constexpr double c2Pi = 6.283185307179586;
inline constexpr double cPiHalf = 1.5707963267948966;
inline constexpr double c3PiHalf = 4.71238898038469;

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). NaN, infinity and values
// outside the int64 range raise EyufInvalidOp.
std::int64_t Round(double v);
// As Round, for results that must fit 32 bits; a larger result raises EyufOverflow.
std::int32_t RoundInt32(double v);

// Nearest integer (halves to even) limited to the range of T: infinities give the limits, NaN 0.
// For values handed on whatever they are (index slots, zone totals), where Round would raise.
template <typename T>
T RoundClamped(double v)
{
    if (std::isnan(v))
        return T{0};
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::nearbyint(std::clamp(v, lo, hi)));
}

// Returns v, or raises EyufInvalidOp for NaN and EyufOverflow for an infinity.
double checkedValue(double v);
// a / b with the errors raised: b = 0 gives EyufZeroDivide (EyufInvalidOp for 0 / 0).
double checkedDiv(double a, double b);
// Square root; a negative argument raises EyufInvalidOp.
double checkedSqrt(double v);
// Arc cosine; an argument beyond +-1 (or NaN) raises EyufInvalidOp.
double checkedArcCos(double v);

} // namespace yuf

namespace yuf {

// Turns (X, Y) about the origin by the angle (radians, counter-clockwise):
// X' = Round(cos a * X - sin a * Y), Y' = Round(sin a * X + cos a * Y).
void RotateRAD(double angle, std::int32_t& x, std::int32_t& y);
// The same on doubles, without rounding.
void RotateRAD(double angle, double& x, double& y);

} // namespace yuf
