// Numbers and date-times in text (ini files, settings, JSON from clients): whatever the text,
// a value that reads is written back to a text that reads as the same value.
#include "shared/ini/IniFile.h"
#include "shared/util/JSONUtils.h"
#include "shared/util/NumberText.h"

#include <cmath>
#include <cstdlib>

using namespace yuf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto v = TextToFloat(text)) {
        if (!std::isfinite(*v))
            std::abort();
        const auto back = TextToFloat(FloatToText(*v));
        if (!back || *back != *v || std::signbit(*back) != std::signbit(*v))
            std::abort();
    }
    if (const auto n = TextToInt64(text)) {
        if (TextToInt64(QString::number(*n)) != n)
            std::abort();
        if (const auto i = TextToInt32(text); i && *i != *n)
            std::abort();
    }
    double f = 0;
    if (iniTextToFloat(text, f)) {
        double back = 0;
        if (!iniTextToFloat(floatToIniText(f), back) || back != f)
            std::abort();
    }
    int i = 0;
    if (iniTextToInt(text, i)) {
        int back = 0;
        if (!iniTextToInt(QString::number(i), back) || back != i)
            std::abort();
    }
    constexpr double none = -1e9;
    const double dt = JSONToDateTime(text, none);
    if (dt != none && dt != 0 && JSONToDateTime(DateTimeToJson(dt), none) != dt)
        std::abort();
    return 0;
}
