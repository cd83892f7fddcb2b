#pragma once
// Dynamic values of a transponder: the one entry point through which graphs and exports ask a
// transponder for the value of a quantity at a time, converted into a display unit.
//
// It lives beside the groups because several quantities read the transponder's teams, its
// group's position and the pass options; the figures themselves are the transponder's.
//
// Value kinds: integers (32-bit, 8-bit, byte and unsigned 32-bit alike) are Variant integers,
// date-times are Variant doubles (days since 30 December 1899), texts Variant texts; an empty
// value is a null Variant.

#include "shared/dyna/DynaValue.h"
#include "shared/util/Variant.h"

#include <cstdint>
#include <vector>

namespace yuf {

class TyufTransponderData;

// The value of the definition's quantity at time t (ms) in display unit aUnit: null without a
// definition, for a quantity a transponder does not compute, or where the quantity has no value;
// range-based quantities run from aRangeStart to t (aRangeEnd is not used). anArgument: a
// transponder id (dvDistanceWithTransponder), a group id (dvDistanceWithGroup), a MIP period 0..9
// (dvTPMIPDist) or a BMLQ channel set 0..15 (dvBMLQ).
Variant calcDynamicValue(TyufTransponderData& aTransponder, const TyufDynaValueDef* aDefinition, std::int32_t aUnit,
                         std::int32_t t, std::int32_t aRangeStart, std::int32_t aRangeEnd, std::int32_t anArgument);

// Whether the transponder's table has a computation for the quantity (the others stay null).
bool TransponderComputesDynamicValue(TyufDynaValueType aType);

// IMU channels of a BMLQ channel set 0..15: group g = a div 4; a mod 4 = 0 takes channels 3g,
// 3g+1, 3g+2, 1..3 the single channel 3g + (a mod 4) - 1. Empty outside 0..15.
std::vector<std::int32_t> BMLQChannels(std::int32_t anArgument);

} // namespace yuf
