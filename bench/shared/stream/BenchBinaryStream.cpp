/*
 * Times a round trip of 1000 records through a writer's buffer and a reader, summing the fields so
 * that the reads are used.
 */
#include "shared/stream/BinaryStream.h"

#include <benchmark/benchmark.h>

// Writing and reading a record of mixed fields, as the codecs do.
static void BM_WriteReadRecord(benchmark::State& state)
{
    for (auto _ : state) {
        yuf::BinaryWriter w;
        for (int i = 0; i < 1000; ++i) {
            w.u32(static_cast<std::uint32_t>(i));
            w.i32(-i);
            w.f64(i * 0.5);
            w.u16(static_cast<std::uint16_t>(i));
        }
        yuf::BinaryReader r(w.buffer());
        std::uint64_t sum = 0;
        // The end is tested once per record, so the reads must match the writes in order and
        // width.
        while (!r.atEnd()) {
            sum += r.u32();
            sum += static_cast<std::uint64_t>(r.i32());
            sum += static_cast<std::uint64_t>(r.f64());
            sum += r.u16();
        }
        benchmark::DoNotOptimize(sum);
    }
    // One record takes 4 + 4 + 8 + 2 = 18 bytes.
    state.SetBytesProcessed(state.iterations() * 1000 * 18);
}
BENCHMARK(BM_WriteReadRecord);
