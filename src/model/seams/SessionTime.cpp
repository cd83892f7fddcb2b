/*
 * Measures ticks from the first sample, across one clock wrap.
 */
#include "model/seams/SessionTime.h"

namespace yuf {

std::int64_t SessionTimeFromTickMS(std::uint32_t tickInMS, std::uint32_t firstSampleTickInMS)
{
    std::int64_t t = tickInMS;
    // First 429496700, tick 100: 429496830 - 429496700 = 130 ms.
    if (tickInMS < firstSampleTickInMS)
        t += cTickWrapInMS;
    return t - static_cast<std::int64_t>(firstSampleTickInMS);
}

} // namespace yuf
