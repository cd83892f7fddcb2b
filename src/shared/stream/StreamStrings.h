#pragma once
// Texts inside the system's binary streams and files.
//
// A stream string is an int32 length word followed by the characters, no terminator. Bit 31 set:
// bits 0..30 count UTF-16 code units that follow as UTF-16LE (what the writer always produces;
// an empty text is the word 0x80000000 alone). Bit 31 clear: the value counts single-byte
// characters of the legacy code page (CP1252), written by older versions and still read.

#include "shared/stream/BinaryStream.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>

namespace yuf {

// The message of the error raised when a UTF-16 length runs past the end of the data.
inline constexpr const char* cStringOverrunError = "Stream Error: String lenght is longer then the data in the stream";

// With the prefix: the length word (UTF-16 units OR 0x80000000), then the text as UTF-16LE;
// without it, only the characters.
void writeStringToStream(BinaryWriter& w, const QString& text, bool withLengthPrefix = true);

// Reads one stream string in either form. A length running past the end raises EStreamError
// with cStringOverrunError, leaving the position just behind the length word.
QString readStringFromStream(BinaryReader& r);

// Reads exactly `length` single-byte (CP1252) characters; nothing for 0. A length that is
// negative or runs past the end raises EStreamError with cStringOverrunError.
QString readStringFromStream(BinaryReader& r, std::int32_t length);

// The text in the legacy code page (CP1252), one byte per UTF-16 unit ("?" where the code page
// has no character); with the prefix first an int32 holding that count (bit 31 clear).
void writeAnsiStringToStream(BinaryWriter& w, const QString& text, bool withLengthPrefix = true);

// A GUID as 16 raw bytes in its memory layout: uint32, uint16, uint16 (little-endian), 8 bytes.
void writeGUIDToStream(BinaryWriter& w, const QUuid& guid);
QUuid readGUIDFromStream(BinaryReader& r);

// Conversions between text and the legacy single-byte code page (CP1252, through iconv). Bytes
// that CP1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same code point;
// characters outside the code page become "?". One byte per UTF-16 unit.
QString fromCP1252(const char* data, std::size_t size);
inline QString fromCP1252(const QByteArray& bytes) { return fromCP1252(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
QByteArray toCP1252(const QString& text);

} // namespace yuf
