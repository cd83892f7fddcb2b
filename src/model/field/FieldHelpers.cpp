/*
 * Stores and loads length-prefixed texts, where bit 31 of the length word marks UTF-16, and works
 * out line directions.
 */
#include "model/field/FieldHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yuf {

void writeStreamText(BinaryWriter& w, const QString& text)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    w.u32(n | 0x80000000u);
    for (QChar c : text)
        w.u16(c.unicode());
}

QString readStreamText(BinaryReader& r)
{
    const std::uint32_t word = r.u32();
    if (word & 0x80000000u) {
        const std::uint32_t n = word & 0x7FFFFFFFu;
        // Checked in 64 bits before the resize, so a corrupt length can neither wrap nor cause a
        // huge allocation.
        if (static_cast<std::uint64_t>(n) * 2 > r.remaining())
            throw EStreamError("Stream Error: String lenght is longer then the data in the stream");
        QString s;
        s.resize(static_cast<qsizetype>(n));
        for (std::uint32_t i = 0; i < n; ++i)
            s[static_cast<qsizetype>(i)] = QChar(r.u16());
        return s;
    }
    r.need(word, "text");
    auto bytes = r.take(word);
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

namespace fieldmath {

double angleOfLineBetweenPoints(const RyufCalculatedPosition& pos1, const RyufCalculatedPosition& pos2)
{
    const double dx = pos2.XinM - pos1.XinM;
    const double dy = pos2.YinM - pos1.YinM;
    const double d = std::hypot(dx, dy);
    if (d == 0 || !std::isfinite(d))
        return 0;
    // Rounding can push the quotient past 1, where acos gives NaN. acos covers only 0..pi, so
    // downward lines are mirrored: (0,0) to (0,-1) gives 2pi - pi/2 = 3pi/2.
    double a = std::acos(std::clamp(dx / d, -1.0, 1.0));
    if (pos1.YinM > pos2.YinM)
        a = 2 * std::numbers::pi - a;
    return a;
}

} // namespace fieldmath
} // namespace yuf
