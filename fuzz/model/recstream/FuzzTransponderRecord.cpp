// Reads arbitrary bytes as a transponder record, as a desktop client's transponder message (version
// 170) or as a record of a session file of a layout from version 26 on (the layouts that carry
// their own 100 ms index; older ones rebuild it from the samples' time span and are covered by
// the fixture tests). The first byte chooses the version: 26 + byte up to 144, the current one
// (170) above.
//
// fuzz_recstream_old reads the layouts 1..25 instead (first byte mod 25 + 1), which rebuild the
// index over the samples' time span: memory there follows the time span (at most the 7 h 27 min a
// packed time holds), so only libFuzzer's limits apply.
//
// A record either reads or raises a stream error. Under AddressSanitizer the heap that a read
// adds is checked against a small multiple of the input (plus a fixed amount for the first blocks
// of the stores and the indexes sized by the session's one minute). A record that reads is written
// back; our own output always reads, and from the second rewrite on it reads and writes back
// unchanged.
#include "model/support/FakeDataset.h"
#include "model/transponder/TransponderData.h"

#include <cstdint>
#include <cstdlib>

// The old layouts rebuild an index over the samples' time span: no heap bound there.
#if defined(__has_feature) && !defined(YUF_FUZZ_OLD_LAYOUTS)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define YUF_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#endif
#endif

namespace {

#ifdef YUF_HEAP_BYTES
constexpr std::size_t cFixedAllowance = 8u << 20;
constexpr std::size_t cPerInputByte = 64;
#endif

yuf::test::FakeDataset& dataset()
{
    static yuf::test::FakeDataset ds;
    ds.duration = 60000;
    return ds;
}

yuf::ByteBuffer writeBack(yuf::TyufTransponderData& tp)
{
    yuf::BinaryWriter w;
    tp.writeToStream(w, nullptr, false);
    return w.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace yuf;
    if (size < 1)
        return 0;
#ifdef YUF_FUZZ_OLD_LAYOUTS
    const std::int32_t version = 1 + data[0] % 25;
#else
    const std::int32_t version = data[0] <= 144 ? 26 + data[0] : TyufTransponderData::cRecordVersion;
#endif
    test::FakeDataset& ds = dataset();
    TyufTransponderData tp(&ds, true);
#ifdef YUF_HEAP_BYTES
    const std::size_t heapBefore = YUF_HEAP_BYTES();
#endif
    try {
        BinaryReader r(data + 1, size - 1);
        tp.readFromStream(r, version, nullptr);
    } catch (const EStreamError&) {
        return 0;
    }
#ifdef YUF_HEAP_BYTES
    const std::size_t heapAfter = YUF_HEAP_BYTES();
    if (heapAfter > heapBefore && heapAfter - heapBefore > cFixedAllowance + cPerInputByte * size)
        std::abort();
#endif
    const ByteBuffer first = writeBack(tp);
    TyufTransponderData again(&ds, true);
    BinaryReader r2(first);
    again.readFromStream(r2, TyufTransponderData::cRecordVersion, nullptr); // our own output always reads
    const ByteBuffer second = writeBack(again);
    TyufTransponderData third(&ds, true);
    BinaryReader r3(second);
    third.readFromStream(r3, TyufTransponderData::cRecordVersion, nullptr);
    if (writeBack(third) != second)
        std::abort();
    return 0;
}
