#pragma once
// Standard markings of a soccer pitch.

#include "model/field/Field.h"

namespace yuf {

// Replaces the objects of aField by the default soccer markings for a pitch of aLengthInMM x
// aWidthInMM centred on the field origin, X along the length; sets the sport, the measure box
// (4 m around the pitch) and the field box, and marks the field modified. Lanes, sectors, field
// sectors, the track and the GPS values are not touched.
void FieldSoccerDefault(TyufField& aField, std::int32_t aLengthInMM, std::int32_t aWidthInMM);

} // namespace yuf
