#pragma once
// Readers of the members of a web command's payload (a JSON object; any other payload has no
// members). Numbers and texts follow the JSON readers of shared/util/JSONUtils.h.

#include "shared/util/JSONUtils.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace yuf {

// The member read as a decimal integer (a number or a text of digits with an optional sign); the
// default when it is missing or no integer (true, false, a fraction).
inline std::int32_t WebIntMember(const OrderedJson& payload, std::string_view name, std::int32_t defaultValue)
{
    return JSONToInt(GetJSONValue(payload, name), defaultValue);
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
        throw std::runtime_error("Value '" + std::string(name) + "' not found");
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    const std::int64_t v = JSONToInt64(value, kNone);
    if (v == kNone || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("Value '" + std::string(name) + "' is not an integer");
    return static_cast<std::int32_t>(v);
}

} // namespace yuf
