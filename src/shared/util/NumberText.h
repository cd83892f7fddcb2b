#pragma once
// Numbers in text, always with "." as decimal separator whatever the locale.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace yuf {

// A decimal integer: optional blanks around it, an optional sign, digits. Nothing else (no
// decimal point, no exponent, no thousands separator); none when the value leaves the range.
std::optional<std::int64_t> TextToInt64(QStringView text);
std::optional<std::int32_t> TextToInt32(QStringView text);

// A finite decimal number with "." as decimal separator and an optional exponent; optional blanks
// around it and an optional sign. Thousands separators, "inf" and "nan" are not numbers.
std::optional<double> TextToFloat(QStringView text);

// The shortest text that reads back to the same double, with "." ("3" for 3.0, "0.1", "1e+21").
QString FloatToText(double value);

} // namespace yuf
