// Reads stream strings from arbitrary bytes: every string that reads must write back to the same
// text; every failure must be a clean EStreamError.
#include "shared/stream/StreamStrings.h"

#include <cstdlib>

using namespace yuf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    BinaryReader r(data + 1, size - 1);
    const bool legacyForm = data[0] & 1;
    try {
        while (!r.atEnd()) {
            const std::size_t start = r.pos();
            QString s;
            if (legacyForm) {
                const std::int32_t n = static_cast<std::int32_t>(r.u8());
                s = readStringFromStream(r, n);
                if (toCP1252(s) != QByteArray(reinterpret_cast<const char*>(data + 1 + start + 1), n))
                    std::abort();
            } else {
                s = readStringFromStream(r);
                BinaryWriter w;
                writeStringToStream(w, s);
                BinaryReader back(w.buffer());
                if (readStringFromStream(back) != s || !back.atEnd())
                    std::abort();
            }
        }
    } catch (const EStreamError&) {
    }
    return 0;
}
