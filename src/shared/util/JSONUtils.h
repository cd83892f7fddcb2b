#pragma once
// Readers of JSON values with defaults, JSON date-times and GUID texts. Numbers always use "."
// as decimal separator, whatever the locale. A value argument may be absent (a null pointer, as
// GetJSONValue gives for a missing member); a JSON null counts as absent. The readers never raise.

#include "shared/util/NumberText.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace yuf {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The text of a JSON value: a string's content, a number's text ("." as decimal separator), "true"
// or "false", "" for null, the JSON text of an object or array.
template <class J>
QString JSONValueText(const J& value)
{
    if (value.is_string())
        return QString::fromStdString(value.template get_ref<const std::string&>());
    if (value.is_null())
        return {};
    if (value.is_number_float())
        return FloatToText(value.template get<double>());
    return QString::fromStdString(value.dump());
}

// The value of the object's first member with exactly this name (case-sensitive), or none.
template <class J>
const J* GetJSONValue(const J& object, std::string_view name)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(std::string(name));
    return it == object.end() ? nullptr : &*it;
}

template <class J>
QString JSONToString(const J* value, const QString& defaultValue)
{
    if (!value || value->is_null())
        return defaultValue;
    return JSONValueText(*value);
}

template <class J>
std::int64_t JSONToInt64(const J* value, std::int64_t defaultValue)
{
    if (!value || value->is_null())
        return defaultValue;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->template get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->template get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(u)
                   : defaultValue;
    }
    if (value->is_string())
        return TextToInt64(JSONValueText(*value)).value_or(defaultValue);
    return defaultValue; // floats, flags, objects and arrays are no integers
}

template <class J>
std::int32_t JSONToInt(const J* value, std::int32_t defaultValue)
{
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    const std::int64_t v = JSONToInt64(value, kNone);
    if (v == kNone || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return defaultValue;
    return static_cast<std::int32_t>(v);
}

template <class J>
double JSONToFloat(const J* value, double defaultValue)
{
    if (!value || value->is_null())
        return defaultValue;
    if (value->is_number())
        return value->template get<double>();
    if (value->is_string())
        return TextToFloat(JSONValueText(*value)).value_or(defaultValue);
    return defaultValue;
}

// A date-time (days since 30 December 1899) read by fixed positions from text of the form
// 2021-03-04T05:06:07.089Z: year 1-4, month 6-7, day 9-10 and, with at least 11 characters, hour
// 12-13, minute 15-16, second 18-19, milliseconds 21-23 (a missing or non-numeric part counts 0).
// No zone handling. The default for fewer than 10 characters or an invalid date or time.
double JSONToDateTime(const QString& text, double defaultValue);

template <class J>
double JSONToDateTime(const J* value, double defaultValue)
{
    if (!value || value->is_null())
        return defaultValue;
    return JSONToDateTime(JSONValueText(*value), defaultValue);
}

// The date-time as 2021-03-04T05:06:07.089Z (taken as it is, no zone conversion); "" for 0 and
// for a value that is no date-time of the years 1..9999 (infinite, not a number, out of range).
QString DateTimeToJson(double dateTime);

// The text as a JSON string: in double quotes, with '"', '\' and control characters escaped
// (other characters kept as they are). For JSON built as text.
QString JSONQuotedText(const QString& text);

// A GUID text without its braces when it has them ("{...}" -> "..."), else unchanged.
QString GUIDToJson(const QString& guid);
// "{" + text + "}"; "" for an empty text.
QString JSONToGUID(const QString& text);

template <class J>
QString JSONToGUID(const J* value, const QString& defaultValue)
{
    if (!value || value->is_null())
        return defaultValue;
    return QLatin1Char('{') + JSONValueText(*value) + QLatin1Char('}');
}

} // namespace yuf
