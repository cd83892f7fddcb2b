// Arbitrary bytes as what the position feed sends: the stream is cut into records once as a
// whole and once in chunks of pseudo-random sizes drawn from the input (as TCP may deliver it);
// both must give the same records, each ended by its end byte. Every record is parsed; a report
// always has an antenna id, a time of day inside the day, and is valid exactly when X or Y is not
// 0. The time line of the reports never runs backwards by more than half a day.
#include "measurement/stsp/STSPRecord.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> cut(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    std::vector<Bytes> out;
    Bytes pending;
    std::size_t fed = 0;
    std::uint64_t state = seed | 1;
    while (fed < size) {
        std::size_t chunk = size - fed;
        if (seed != 0) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            chunk = std::min<std::size_t>(chunk, 1 + state % 64);
        }
        pending.insert(pending.end(), data + fed, data + fed + chunk);
        fed += chunk;
        for (;;) {
            const std::int32_t length = yuf::STSPFrameLength(pending.data(), static_cast<std::int32_t>(pending.size()));
            if (length == 0)
                break;
            if (length < 1 || static_cast<std::size_t>(length) > pending.size() ||
                pending[static_cast<std::size_t>(length) - 1] != yuf::cSTSPFrameEnd)
                std::abort();
            out.emplace_back(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
        seed = seed << 8 | data[i];
    const std::vector<Bytes> whole = cut(data, size, 0);
    if (cut(data, size, seed) != whole)
        std::abort();

    const QDateTime now(QDate(2024, 5, 1), QTime(10, 15, 0));
    yuf::TyufTimeOfDayUnwrapper line;
    std::int64_t newest = 0;
    for (const Bytes& frame : whole) {
        const QString text = yuf::fromCP1252(reinterpret_cast<const char*>(frame.data()), frame.size());
        std::optional<yuf::RyufPositionRec> r;
        try {
            r = yuf::ParseSTSPRecord(text, 5, now);
        } catch (const yuf::EyufSTSPTimeError&) {
            continue;
        }
        if (!r)
            continue;
        if (r->AntennaID == 0 || r->TimeStampInMS < 1 || r->TimeStampInMS >= 86400000)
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
