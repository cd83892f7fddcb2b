/*
 * Parses and prints numbers with from_chars and to_chars, which ignore the locale. The parsers
 * first trim the text and reduce it to ASCII, then demand that the number use up the whole
 * remainder. Failure is an empty optional, so callers can tell it from a real 0.
 */
#include "shared/util/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace yuf {

namespace {

// The text's characters as ASCII, trimmed of surrounding blanks; none when a non-ASCII character
// is part of the number.
std::optional<std::string> asciiTrimmed(QStringView text)
{
    qsizetype b = 0;
    // Control characters such as tabs and line ends count as blanks here; a no-break space
    // (U+00A0) does not and makes the text fail.
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    std::string out;
    out.reserve(static_cast<std::size_t>(e - b));
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        // Without this test the narrowing below could forge digits: U+0131 would be cut to 0x31,
        // the character "1".
        if (c >= 0x80)
            return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

} // namespace

std::optional<std::int64_t> TextToInt64(QStringView text)
{
    auto s = asciiTrimmed(text);
    if (!s || s->empty())
        return std::nullopt;
    const char* first = s->data();
    const char* last = s->data() + s->size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped by hand. That can
    // leave nothing, so the end is tested before the next character is read.
    if (*first == '+')
        ++first;
    if (first == last || *first == '+' || (*first == '-' && first + 1 == last))
        return std::nullopt;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, 10);
    // The error code catches overflow and missing digits; the pointer catches leftovers, as in
    // "1.5", where reading stops at the point.
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

std::optional<std::int32_t> TextToInt32(QStringView text)
{
    auto v = TextToInt64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<double> TextToFloat(QStringView text)
{
    auto s = asciiTrimmed(text);
    if (!s || s->empty())
        return std::nullopt;
    const char* first = s->data();
    const char* last = s->data() + s->size();
    if (*first == '+')
        ++first;
    if (first == last || *first == '+')
        return std::nullopt;
    // Only digits, one sign, ".", and an exponent: from_chars alone would also take "inf" and "nan".
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // The filter above checks characters, not their order: "1-2" passes it, but from_chars stops
    // at the minus and the pointer test refuses it.
    if (ec != std::errc() || ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString FloatToText(double value)
{
    // The shortest form of a double takes at most 24 characters, so the buffer has room to spare.
    // An infinite value prints as "inf", which TextToFloat does not read back.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, ptr - buf);
}

} // namespace yuf
