// Prints zone-bin indexes and heart-rate samples as this system writes and reads them, for the
// independent python decoder (zone_bins_decode.py):
//   BIN <hex of one bin index stream> <speed text> <heart text>   (texts over 10000..20000 ms)
//   HB <hex of one 8-byte sample> <use telemetry ids 0/1> <show spikes 0/1> <bpm with 6 decimals>
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <cstdio>
#include <random>

namespace {

void printHex(const yuf::ByteBuffer& b)
{
    for (std::uint8_t c : b)
        std::printf("%02x", c);
}

} // namespace

int main()
{
    using namespace yuf;
    std::mt19937 rng(99);
    test::FakeDataset ds;
    for (int round = 0; round < 40; ++round) {
        TyufTransponderData tp(&ds, false);
        const std::int32_t zones = 1 + static_cast<std::int32_t>(rng() % 5);
        tp.BinIndexes().SpeedAbs.Reset(0, zones);
        tp.BinIndexes().HeartbeatAbs.Reset(0, zones);
        const std::int32_t seconds = 5 + static_cast<std::int32_t>(rng() % 30);
        TyufArrayBinZoneSamples z(static_cast<std::size_t>(zones));
        for (std::int32_t s = 0; s < seconds; ++s) {
            for (auto& v : z) {
                v.CumDistanceInMM += static_cast<std::int32_t>(rng() % 7000);
                v.CumTimeInMS += static_cast<std::int32_t>(rng() % 1001);
            }
            if (rng() % 4 != 0) { // some seconds are skipped and stay at zero
                tp.BinIndexes().SpeedAbs.AddSample(s * 1000 + static_cast<std::int32_t>(rng() % 1000), z);
                tp.BinIndexes().HeartbeatAbs.AddSample(s * 1000, z);
            }
        }
        BinaryWriter w;
        tp.BinIndexes().SpeedAbs.writeToStream(w);
        std::printf("BIN ");
        printHex(w.buffer());
        std::printf(" %s %s\n", tp.calcSpeedDistValue(10000, 20000).toStdString().c_str(),
                    tp.calcHeartDistValue(10000, 20000).toStdString().c_str());
    }
    const std::uint8_t types[] = {0, 1, 56, 57, 60, 63, 100, 124, 252, 255};
    for (int i = 0; i < 400; ++i) {
        const std::int32_t t = static_cast<std::int32_t>(rng() % 2000000) * (rng() % 5 == 0 ? -1 : 1);
        const std::uint8_t type = types[rng() % 10];
        const std::uint16_t data = static_cast<std::uint16_t>(rng() % 8 == 0 ? 0 : rng());
        const std::uint8_t mark = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0);
        const RyufHeartbeatSample s = RyufHeartbeatSample::Make(t, type, data, mark);
        BinaryWriter w;
        s.writeTo(w);
        for (int ids = 0; ids < 2; ++ids)
            for (int spikes = 0; spikes < 2; ++spikes) {
                std::printf("HB ");
                printHex(w.buffer());
                std::printf(" %d %d %.6f\n", ids, spikes, s.GetHeartbeat(ids != 0, spikes != 0));
            }
    }
    return 0;
}
