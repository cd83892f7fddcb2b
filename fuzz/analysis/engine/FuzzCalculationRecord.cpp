// Reads arbitrary bytes as a calculation record of a session file or a desktop client's
// transponder message. The first byte chooses the session version: 80 + byte mod 91 (80 .. 170).
//
// A record either reads or raises a stream error that leaves the calculation as it was. A record
// that reads is written back in the newest layout; that output reads again and writes back
// unchanged.
#include "analysis/engine/Calculation.h"
#include "model/transponder/TransponderData.h"

#include <cstdint>
#include <cstdlib>

namespace {

yuf::ByteBuffer writeBack(const yuf::TyufCalculation& c)
{
    yuf::BinaryWriter w;
    c.writeToStream(w);
    return w.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::int32_t version = 80 + data[0] % 91;
    yuf::TyufCalculation calculation(nullptr, nullptr, nullptr, nullptr, true);
    const yuf::ByteBuffer empty = writeBack(calculation);
    yuf::BinaryReader r(data + 1, size - 1);
    try {
        calculation.ReadFromStream(r, version);
    } catch (const yuf::EStreamError&) {
        if (writeBack(calculation) != empty)
            std::abort(); // a failed read changed the calculation
        return 0;
    }
    const yuf::ByteBuffer first = writeBack(calculation);
    yuf::TyufCalculation again(nullptr, nullptr, nullptr, nullptr, true);
    yuf::BinaryReader r2(first);
    again.ReadFromStream(r2, yuf::TyufTransponderData::cRecordVersion); // our own output must read
    if (!r2.atEnd() || writeBack(again) != first)
        std::abort();
    return 0;
}
