#pragma once
// Values of the calculation record that older session versions stored in other forms.

#include "shared/stream/BinaryStream.h"

#include <array>
#include <cstdint>

namespace yuf {

// The session version from which the record stores doubles where it held 10-byte extended values.
inline constexpr std::int32_t cRecordDoublesFromVersion = 157;
// Other session versions that changed the calculation record, named after what they added (With)
// or dropped (Without): a figure's section or a field of one. The game-speed values' version is
// cCalculationRecordVersionWithGameSpeedValues in shared/zones/Zones.h.
inline constexpr std::int32_t cCalculationRecordVersionWithAgility = 87;
inline constexpr std::int32_t cCalculationRecordVersionWithBadData = 93;
// The agility block's own version; before, it is implied.
inline constexpr std::int32_t cCalculationRecordVersionWithAgilityStreamVersion = 96;
inline constexpr std::int32_t cCalculationRecordVersionWithBadHB = 97;
// An acceleration or deceleration action's minimum speed.
inline constexpr std::int32_t cCalculationRecordVersionWithActionMinSpeed = 100;
inline constexpr std::int32_t cCalculationRecordVersionWithIceHockeyShifts = 103;
inline constexpr std::int32_t cCalculationRecordVersionWithImpacts = 105;
inline constexpr std::int32_t cCalculationRecordVersionWithSprintStartPosition = 115;
inline constexpr std::int32_t cCalculationRecordVersionWithActionCumulatedDistance = 116;
inline constexpr std::int32_t cCalculationRecordVersionWithSprintCumulatedDistance = 116;
inline constexpr std::int32_t cCalculationRecordVersionWithMechanicalPower = 117;
inline constexpr std::int32_t cCalculationRecordVersionWithHMLDistance = 118;
inline constexpr std::int32_t cCalculationRecordVersionWithEquestrian = 119;
inline constexpr std::int32_t cCalculationRecordVersionWithAngularVelocity = 120;
inline constexpr std::int32_t cCalculationRecordVersionWithSprintPossession = 121;
// A gallop item's kind, peak time and peak value.
inline constexpr std::int32_t cCalculationRecordVersionWithGallopItemKind = 122;
inline constexpr std::int32_t cCalculationRecordVersionWithHighIntensityHeartTime = 123;
// A gallop item's distance to the obstacle.
inline constexpr std::int32_t cCalculationRecordVersionWithGallopDistanceToJump = 127;
inline constexpr std::int32_t cCalculationRecordVersionWithSprintEndAndDirection = 131;
// Also: the possession at a sprint's start as a Boolean instead of a code.
inline constexpr std::int32_t cCalculationRecordVersionWithSprintZones = 132;
inline constexpr std::int32_t cCalculationRecordVersionWithPossessionDistance = 132;
inline constexpr std::int32_t cCalculationRecordVersionWithDistance = 137;
// An ice-hockey action's clock flag and effective time.
inline constexpr std::int32_t cCalculationRecordVersionWithIceHockeyActionClock = 142;
inline constexpr std::int32_t cCalculationRecordVersionWithIceHockeyActionOnField = 143;
inline constexpr std::int32_t cCalculationRecordVersionWithActionOnFieldTimes = 143;
inline constexpr std::int32_t cCalculationRecordVersionWithSprintOnFieldTimes = 143;
inline constexpr std::int32_t cCalculationRecordVersionWithThresholds = 150;
inline constexpr std::int32_t cCalculationRecordVersionWithHMLDTimes = 150;
inline constexpr std::int32_t cCalculationRecordVersionWithGameSpeed = 150;
inline constexpr std::int32_t cCalculationRecordVersionWithAccelMinAccelTime = 152;
inline constexpr std::int32_t cCalculationRecordVersionWithSpeedRelative = 155;
inline constexpr std::int32_t cCalculationRecordVersionWithAccelDecelGameSpeed = 160;
inline constexpr std::int32_t cCalculationRecordVersionWithoutSpareByte = 167;

// A 10-byte x87 extended-precision value (64-bit mantissa with explicit integer bit, then sign and
// 15-bit exponent, little-endian) as the nearest double: values beyond the double range become
// infinities, tiny ones denormals or zero; NaNs and the invalid encodings (an integer bit of 0
// with a non-zero exponent) become NaN.
double ExtendedToDouble(const std::array<std::uint8_t, 10>& bytes);
double ReadExtended(BinaryReader& r);
// A double of the newest layout, or an extended value before cRecordDoublesFromVersion.
double ReadRecordFloat(BinaryReader& r, std::int32_t aVersion);

} // namespace yuf
