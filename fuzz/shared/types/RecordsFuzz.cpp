// Reads the fixed-layout records and the variable IMU sample from arbitrary bytes. The first byte
// chooses the record; every record that reads must write back to the bytes it came from.
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"
#include "shared/types/Telemetry.h"

#include <cstdlib>
#include <cstring>

using namespace yuf;

namespace {

template <class R>
void roundTrip(BinaryReader& r, const std::uint8_t* base, bool exact = true)
{
    const std::size_t start = r.pos();
    R rec;
    rec.readFrom(r);
    BinaryWriter w;
    rec.writeTo(w);
    if (w.size() != R::cSize || r.pos() - start != R::cSize)
        std::abort();
    if (exact && std::memcmp(w.buffer().data(), base + start, R::cSize) != 0)
        std::abort();
    BinaryReader back(w.buffer());
    R again;
    again.readFrom(back);
    BinaryWriter w2;
    again.writeTo(w2);
    if (w2.buffer() != w.buffer())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* body = data + 1;
    BinaryReader r(body, size - 1);
    try {
        while (!r.atEnd()) {
            switch (data[0] % 11) {
            case 0: roundTrip<RyufJEPSample>(r, body); break;
            case 1: roundTrip<RyufJEPSampleV1>(r, body); break;
            case 2: roundTrip<RyufAccelerometerSample>(r, body); break;
            case 3: roundTrip<RyufMUCOSample>(r, body); break;
            // Stray bits beyond 99 in a transponder set are dropped on reading.
            case 4: roundTrip<TyufCameraPosition>(r, body, false); break;
            case 5: roundTrip<RyufCamPositionOld>(r, body); break;
            case 6: roundTrip<RyufTelemetry>(r, body); break;
            // Flag bytes other than 0 and 1 read as true and write back as 1.
            case 7: roundTrip<RyufCalculatedPosition>(r, body, false); break;
            case 8: roundTrip<RyufGPSPosition>(r, body, false); break;
            case 9: roundTrip<RyufBinZoneSample>(r, body); break;
            default: {
                const std::size_t start = r.pos();
                RyufIMUSample s;
                s.ReadFromStream(r, 0);
                BinaryWriter w;
                s.WriteToStream(w);
                if (w.size() != r.pos() - start || std::memcmp(w.buffer().data(), body + start, w.size()) != 0)
                    std::abort();
                break;
            }
            }
        }
    } catch (const EStreamError&) {
    }
    return 0;
}
