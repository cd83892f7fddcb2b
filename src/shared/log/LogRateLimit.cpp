/*
 * Counts lines per interval, which starts with the first line after the previous one ran out.
 */
#include "shared/log/LogRateLimit.h"

namespace yuf {

TyufLogRateLimit::TyufLogRateLimit(IClock* clock, int lines, std::uint32_t intervalMs)
    : FClock(clock ? clock : &systemClock()), FLines(lines), FIntervalMs(intervalMs)
{
}

QString TyufLogRateLimit::Pass(const QString& line)
{
    const std::uint32_t now = FClock->tickCount();
    // The unsigned difference survives the tick counter's wrap: from 4294967000 to 200 it gives
    // 496. FHeldBack outlives the interval until a line reports it.
    if (!FStarted || static_cast<std::uint32_t>(now - FIntervalStart) >= FIntervalMs) {
        FStarted = true;
        FIntervalStart = now;
        FPassed = 0;
    }
    if (FPassed >= FLines) {
        ++FHeldBack;
        return {};
    }
    ++FPassed;
    if (FHeldBack == 0)
        return line;
    const QString counted = line + QStringLiteral(" (%1 more like it not logged)").arg(FHeldBack);
    FHeldBack = 0;
    return counted;
}

} // namespace yuf
