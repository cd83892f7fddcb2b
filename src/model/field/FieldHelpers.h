#pragma once
// Small helpers private to the field definition: texts in streams and the direction of a line.

#include "model/field/FieldDeps.h"
#include "shared/stream/BinaryStream.h"

#include <QString>

namespace yuf {

// Writes a text as a stream string (length word with bit 31 set, UTF-16LE code units).
void writeStreamText(BinaryWriter& w, const QString& text);
// Reads a stream string in either form (UTF-16 with bit 31 set, or the older single-byte form).
// A length beyond the bytes left raises EStreamError.
QString readStreamText(BinaryReader& r);

namespace fieldmath {

// Direction of pos1 -> pos2 in 0..2pi: arccos(dx / d), 2pi minus it when Y1 > Y2; 0 when the
// points coincide.
double angleOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2);

} // namespace fieldmath
} // namespace yuf
