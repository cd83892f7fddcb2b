#include "analysis/core/RecordValues.h"

#include <cmath>
#include <limits>

namespace yuf {

double ExtendedToDouble(const std::array<std::uint8_t, 10>& bytes)
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = mantissa << 8 | bytes[static_cast<std::size_t>(i)];
    const std::uint16_t signExp = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
    const bool negative = signExp & 0x8000;
    const int exponent = signExp & 0x7FFF;
    const double sign = negative ? -1.0 : 1.0;

    if (exponent == 0x7FFF) {
        // Infinity has only the integer bit set; everything else there is a NaN.
        if (mantissa << 1 == 0 && mantissa != 0)
            return sign * std::numeric_limits<double>::infinity();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (mantissa == 0)
        return sign * 0.0;
    if (exponent != 0 && !(mantissa >> 63))
        return std::numeric_limits<double>::quiet_NaN(); // an unnormal: invalid on the x87 as well
    // value = mantissa x 2^(e - 16383 - 63), denormals (exponent 0) counting as exponent 1. The
    // mantissa is rounded to 53 bits first so that ldexp rounds at most once more for denormals.
    const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    int shift = 0;
    while (shift < 64 && !(mantissa >> (63 - shift)))
        ++shift;
    const std::uint64_t normalised = mantissa << shift; // top bit set
    // Round to 53 significant bits, halves to even.
    const std::uint64_t kept = normalised >> 11;
    const std::uint64_t rest = normalised & 0x7FF;
    std::uint64_t rounded = kept;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1)))
        ++rounded; // may carry into bit 53: still exact as a double
    return sign * std::ldexp(static_cast<double>(rounded), e - shift + 11);
}

double ReadExtended(BinaryReader& r)
{
    std::array<std::uint8_t, 10> bytes{};
    r.bytes(bytes.data(), bytes.size());
    return ExtendedToDouble(bytes);
}

double ReadRecordFloat(BinaryReader& r, std::int32_t aVersion)
{
    return aVersion >= cRecordDoublesFromVersion ? r.f64() : ReadExtended(r);
}

} // namespace yuf
