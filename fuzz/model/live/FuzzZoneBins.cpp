// Reads arbitrary bytes as a zone-bin index followed by heart-rate samples. The index either reads
// or raises a stream error (and is then left as it was); one that reads writes back exactly the
// bytes it was read from, and its samples answer look-ups for any time.
#include "model/transponder/HeartRate.h"
#include "model/transponder/ZoneBins.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace yuf;
    TyufBinInfoIndexes index(binSpeed, zoneAbsolute, 2);
    BinaryReader r(data, size);
    std::size_t used = 0;
    try {
        index.readFromStream(r, 0);
        used = r.pos();
    } catch (const EStreamError&) {
        if (index.SamplesCount() != 0 || index.NumberZones() != 2 || index.BinKind() != binSpeed)
            std::abort(); // a failed read changed the index
        return 0;
    }
    BinaryWriter w;
    index.writeToStream(w);
    if (w.size() != used || std::memcmp(w.buffer().data(), data, used) != 0)
        std::abort();
    TyufBinZonesSample s;
    for (std::int32_t t : {-1500, -1, 0, 999, 1000, 3600000, 2147483647})
        if (index.GetSample(t, s) && static_cast<std::int32_t>(s.Zones.size()) != index.NumberZones())
            std::abort();
    // The rest of the bytes as heart-rate samples: each reads and writes back unchanged.
    while (r.remaining() >= cHeartbeatSampleSize) {
        const std::size_t at = r.pos();
        const RyufHeartbeatSample hs = RyufHeartbeatSample::readFrom(r);
        BinaryWriter hw;
        hs.writeTo(hw);
        if (std::memcmp(hw.buffer().data(), data + at, cHeartbeatSampleSize) != 0)
            std::abort();
        (void)hs.GetHeartbeat(true, false);
        (void)hs.GetHeartbeat(false, true);
    }
    return 0;
}
