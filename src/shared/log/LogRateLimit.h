#pragma once
// Keeps a kind of log line from flooding the log: at most `lines` of them are let through per
// interval; the others are counted, and the first line let through after them says how many
// there were. One thread at a time (the owner's).
//
//   TyufLogRateLimit badRequests(&clock, 10, 60000);
//   if (const QString line = badRequests.Pass(text); !line.isEmpty())
//       log(line);

#include "shared/thread/Clock.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufLogRateLimit {
public:
    // clock: the ticks that measure the interval (the system clock when none).
    TyufLogRateLimit(IClock* clock, int lines, std::uint32_t intervalMs);

    // The line to log (with " (<n> more like it not logged)" when lines were held back since the
    // last one), or an empty text when this one is held back.
    QString Pass(const QString& line);
    // Lines held back and not yet reported.
    std::uint64_t HeldBack() const { return FHeldBack; }

private:
    IClock* FClock;
    int FLines;
    std::uint32_t FIntervalMs;
    bool FStarted = false;
    std::uint32_t FIntervalStart = 0;
    int FPassed = 0;
    std::uint64_t FHeldBack = 0;
};

} // namespace yuf
