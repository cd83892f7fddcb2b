// Arbitrary bytes as what the position feed sends: the stream is cut into records once as a
// whole and once in chunks of pseudo-random sizes drawn from the input (as TCP may deliver it);
// both must give the same records, each ended by its end byte. Every record is parsed; a report
// always has an antenna id, a time of day inside the day (midnight included), and is valid exactly when X or Y is not
// 0. The time line of the reports never runs backwards by more than half a day.
#include "../FuzzChunks.h"
#include "measurement/stsp/STSPRecord.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const auto whole = yuf::fuzz::cutBothWays(data, size, yuf::STSPFrameLength);

    const QDateTime now(QDate(2024, 5, 1), QTime(10, 15, 0));
    yuf::TyufTimeOfDayUnwrapper line;
    std::int64_t newest = 0;
    for (const yuf::fuzz::Bytes& frame : whole) {
        if (frame.empty() || frame.back() != yuf::cSTSPFrameEnd)
            std::abort();
        const QString text = yuf::fromCP1252(reinterpret_cast<const char*>(frame.data()), frame.size());
        std::optional<yuf::RyufPositionRec> r;
        try {
            r = yuf::ParseSTSPRecord(text, 5, now);
        } catch (const yuf::EyufSTSPTimeError&) {
            continue;
        }
        if (!r)
            continue;
        if (r->AntennaID == 0 || r->TimeStampInMS < 0 || r->TimeStampInMS >= 86400000)
            std::abort();
        if (r->Valid != (r->XinMM != 0 || r->YinMM != 0) || r->NumberBS != (r->Valid ? 5 : 0))
            std::abort();
        const std::int64_t t = line.Unwrap(r->TimeStampInMS);
        if (t < newest - 86400000 / 2)
            std::abort();
        newest = std::max(newest, t);
    }
    return 0;
}
