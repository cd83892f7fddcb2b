// Reads arbitrary bytes as a whole session file into a fresh dataset. A file either reads or
// raises a stream error. Under AddressSanitizer the heap that a read adds is checked against a
// small multiple of the input plus a fixed amount (what a header's duration may size, see
// SessionFile.h, and the first blocks of the stores). A file that reads is written in the newest
// layout, which always reads and, from the second rewrite on (groups made without a lap race read
// as one lap), writes back unchanged. The seeds are files of the layout generator
// (tests/model/dataset/make_session_fixtures.py) of several versions with a 2 s session, so that
// the old layouts' index rebuilds stay short.
#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"

#include <cstdint>
#include <cstdlib>

#include "../../FuzzHeap.h"

namespace {

using namespace yuf;

#ifdef YUF_HEAP_BYTES
constexpr std::size_t cFixedAllowance = static_cast<std::size_t>(cDurationAllowanceBytes) + (16u << 20);
constexpr std::size_t cPerInputByte = 512 + static_cast<std::size_t>(cDurationBytesPerFileByte);
#endif

ByteBuffer store(TyufDataset& ds)
{
    ByteBuffer out;
    ds.storeToSink([&out](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }, nullptr);
    return out;
}

// Our own output reads, and writes what it is given to write.
ByteBuffer reread(const ByteBuffer& bytes)
{
    TyufDataset ds;
    if (ds.retrieveFromBytes(bytes, nullptr) != rtrLoaded)
        std::abort();
    return store(ds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteBuffer written;
    {
        TyufDataset ds;
#ifdef YUF_HEAP_BYTES
        const std::size_t before = YUF_HEAP_BYTES();
#endif
        try {
            if (ds.retrieveFromBytes(std::span(data, size), nullptr) != rtrLoaded)
                return 0;
        } catch (const EStreamError&) {
            return 0;
        }
#ifdef YUF_HEAP_BYTES
        const std::size_t after = YUF_HEAP_BYTES();
        if (after > before && after - before > cFixedAllowance + cPerInputByte * size)
            std::abort();
#endif
        written = store(ds);
    }
    const ByteBuffer second = reread(written);
    if (reread(second) != second)
        std::abort();
    return 0;
}
