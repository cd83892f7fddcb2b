#pragma once
// Readers of the members of a web command's payload (a JSON object; any other payload has no
// members). Numbers and texts follow the JSON readers of shared/util/JSONUtils.h.

#include "shared/util/JSONUtils.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace yuf {

// A request the client got wrong: a payload of the wrong kind, a member missing or unreadable, an
// id that names nothing. It is answered like any failure, but it is the client's error, not a
// fault of the server.
class EWebRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a caught failure is the client's: an EWebRequestError, or a JSON error raised while its
// payload was read.
inline bool IsWebRequestError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EWebRequestError&) {
        return true;
    } catch (const OrderedJson::exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The member read as a decimal integer (a number or a text of digits with an optional sign); the
// default when it is missing or no integer (true, false, a fraction).
inline std::int32_t WebIntMember(const OrderedJson& payload, std::string_view name, std::int32_t defaultValue)
{
    return JSONToInt(GetJSONValue(payload, name), defaultValue);
}

// A member that must be a JSON number, read as a whole number (the fraction dropped, limited to
// 32 bits); 0 when it is missing or no number.
inline std::int32_t WebNumberMember(const OrderedJson& payload, std::string_view name)
{
    const OrderedJson* value = GetJSONValue(payload, name);
    if (!value || !value->is_number())
        return 0;
    if (value->is_number_integer())
        return JSONToInt(value, value->get<double>() < 0 ? std::numeric_limits<std::int32_t>::min()
                                                                    : std::numeric_limits<std::int32_t>::max());
    const double d = std::trunc(value->get<double>());
    return static_cast<std::int32_t>(std::clamp(d, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

// The member's text form (a string without quotes, a number's digits); "" when missing.
inline QString WebTextMember(const OrderedJson& payload, std::string_view name)
{
    return JSONToString(GetJSONValue(payload, name), QString());
}

// The member's text between "{" and "}"; "" when missing or empty.
inline QString WebGUIDMember(const OrderedJson& payload, std::string_view name)
{
    return JSONToGUID(WebTextMember(payload, name));
}

// The member's text read as a local date-time by fixed positions (yyyy-mm-ddThh:nn:ss.zzz); 0 when
// missing, shorter than 10 characters or no valid date.
inline double WebTimeMember(const OrderedJson& payload, std::string_view name)
{
    return JSONToDateTime(GetJSONValue(payload, name), 0.0);
}

// The member read as an integer; a missing member raises "Value '<name>' not found", one that is
// no integer "Value '<name>' is not an integer".
inline std::int32_t WebStrictIntMember(const OrderedJson& payload, std::string_view name)
{
    const OrderedJson* value = GetJSONValue(payload, name);
    if (!value)
        throw EWebRequestError("Value '" + std::string(name) + "' not found");
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    const std::int64_t v = JSONToInt64(value, kNone);
    if (v == kNone || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw EWebRequestError("Value '" + std::string(name) + "' is not an integer");
    return static_cast<std::int32_t>(v);
}

// The text of a caught failure.
inline QString WebExceptionText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

// A number with a fixed count of decimals and "." whatever the locale, as the answers write their
// figures ("0.00": 12.346 -> "12.35"); a value that is not finite is written as 0, and a negative
// value that rounds to zero without its sign.
inline QString WebDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) + (decimals > 0 ? 2 : 1) == text.size())
        text.remove(0, 1);
    return text;
}

// Whether the arrays and objects of a JSON text nest deeper than `limit` (strings skipped). Texts
// that do are refused before they are parsed: walking or writing them would run out of stack.
inline bool JsonNestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace yuf
