#pragma once
// Conversion between text and the single-byte Western code page (Windows-1252) in which older
// files, stored passwords and plain-text outputs keep their characters.

#include <QByteArray>
#include <QString>

namespace yuf::cp1252 {

// Text to single-byte characters; a character the code page lacks becomes "?".
QByteArray fromUnicode(const QString& text);
// Single-byte characters to text; the five bytes the code page leaves undefined (81, 8D, 8F, 90,
// 9D) map to the same code points, as Windows does.
QString toUnicode(const QByteArray& bytes);
// Whether a byte is a character the code page defines (not an undefined slot).
bool isDefined(unsigned char b);

} // namespace yuf::cp1252
