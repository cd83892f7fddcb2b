/*
 * Converts text to and from one byte per character, working on one UTF-16 unit at a time. The
 * 32-entry table covers bytes 0x80..0x9F; outside that range a byte equals its code point. The two
 * conversions and the defined-byte test share that table, so an edit to it changes all three.
 */
#include "shared/util/Cp1252.h"

#include <array>

namespace yuf::cp1252 {

namespace {

// Code points of bytes 0x80..0x9F; 0 marks a byte the code page leaves undefined.
constexpr std::array<char16_t, 32> kHigh{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

bool isDefined(unsigned char b)
{
    return b < 0x80 || b >= 0xA0 || kHigh[b - 0x80] != 0;
}

QByteArray fromUnicode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            // The position gives the byte: U+2122 sits at index 25 and becomes 0x99. Zero entries
            // are holes, not a mapping for U+0000.
            if (kHigh[i] != 0 && kHigh[i] == c) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString toUnicode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Where char is signed, byte 0x80 would be negative and miss the range test below.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(static_cast<char16_t>(b)));
    }
    return out;
}

} // namespace yuf::cp1252
