/*
 * Converts between the baud-rate enumeration and bits per second through one table indexed by the
 * enumeration's values.
 */
#include "shared/config/SerialPortTypes.h"

#include <array>

namespace yuf {

namespace {
constexpr std::array<std::int32_t, 16> kRates{57600, 110,   300,   600,   1200,   2400,   4800,   9600,
                                               14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
}

std::int32_t BaudRateToNumber(TBaudRate rate)
{
    const auto i = static_cast<std::size_t>(rate);
    return i < kRates.size() ? kRates[i] : 57600;
}

TBaudRate NumberToBaudRate(std::int32_t bitsPerSecond)
{
    // Slot 0 also holds 57600, so the search skips it; 57600 then gives br57600 (index 12) rather
    // than brCustom.
    for (std::size_t i = 1; i < kRates.size(); ++i)
        if (kRates[i] == bitsPerSecond)
            return static_cast<TBaudRate>(i);
    return br57600;
}

} // namespace yuf
