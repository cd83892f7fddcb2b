#pragma once
// Values of the calculation record that older session versions stored in other forms.

#include "shared/stream/BinaryStream.h"

#include <array>
#include <cstdint>

namespace yuf {

// The session version from which the record stores doubles where it held 10-byte extended values.
inline constexpr std::int32_t cRecordDoublesFromVersion = 157;

// A 10-byte x87 extended-precision value (64-bit mantissa with explicit integer bit, then sign and
// 15-bit exponent, little-endian) as the nearest double: values beyond the double range become
// infinities, tiny ones denormals or zero; NaNs and the invalid encodings (an integer bit of 0
// with a non-zero exponent) become NaN.
double ExtendedToDouble(const std::array<std::uint8_t, 10>& bytes);
double ReadExtended(BinaryReader& r);
// A double of the newest layout, or an extended value before cRecordDoublesFromVersion.
double ReadRecordFloat(BinaryReader& r, std::int32_t aVersion);

} // namespace yuf
