// Arbitrary bytes as what the tracking server sends on the data and RAW connections: cut into
// LF-ended lines (whole and in random chunks, the same lines both ways), each read as a data line
// and as a RAW line. A position has an antenna id of 1..16383 and is valid exactly when one of its
// coordinates is not 0; conversion errors are the only exceptions.
#include "../FuzzChunks.h"
#include "measurement/antennas/AntennaList.h"
#include "measurement/zxy/ZXYProtocol.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/MathSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const auto lines = yuf::fuzz::cutBothWays(data, size, yuf::ZXYLineLength);
    constexpr std::int64_t offset = 1714521600;
    yuf::FakeClock clock;
    yuf::TyufAntennaList list(nullptr, &clock);
    list.AddAntenna(nullptr, 12, 1, 0)->SetMacAddress("AA:BB");
    for (const yuf::fuzz::Bytes& bytes : lines) {
        if (bytes.empty() || bytes.back() != '\n')
            std::abort();
        const QString line = yuf::fromCP1252(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        try {
            if (const auto r = yuf::ParseZXYDataLine(line, offset)) {
                if (r->AntennaID == 0 || r->AntennaID > 16383)
                    std::abort();
                const bool any = r->XinMM != 0 || r->YinMM != 0 || r->ZinMM != 0;
                if (r->Valid != any || (r->DataState == yuf::ldsAllZeroCoords) == any)
                    std::abort();
            }
        } catch (const yuf::EyufMathError&) {
        }
        try {
            yuf::ApplyZXYRAWLine(line, offset, list);
        } catch (const yuf::EyufMathError&) {
        }
    }
    return 0;
}
