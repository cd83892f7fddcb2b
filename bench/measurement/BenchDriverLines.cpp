// Parsing speed of the text drivers on one core: tracking-server data and RAW lines and position
// feed records, from received bytes (framing and decoding included) to a report.
#include "measurement/antennas/AntennaList.h"
#include "measurement/stsp/STSPRecord.h"
#include "measurement/zxy/ZXYProtocol.h"
#include "shared/stream/StreamStrings.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace yuf;

namespace {

constexpr std::int64_t cOffset = 1714521600;

// 100 lines of 20 tags, as one TCP read would bring them.
std::string zxyDataLines()
{
    std::string s;
    // Twenty consecutive lines share a whole second and name tags 1 to 20: i = 25 gives second 31
    // and tag 6.
    for (int i = 0; i < 100; ++i)
        s += "R 6 1 17145597" + std::to_string(30 + i / 20) + "." + std::to_string(i % 20 * 5) + " " +
             std::to_string(1 + i % 20) + " 12.345 -31.5 1.05 0 0 0 4.25 1234.5 151 0 -2.5\n";
    return s;
}

// Same pattern as the data lines, 20 tags per second, but each record ends with the byte 0x03
// instead of a line feed.
std::string stspRecords()
{
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += "STK|P|L|2024-05-01T10:15:" + std::to_string(10 + i / 20) + ".250+02:00|" + std::to_string(1 + i % 20) +
             "|12.345|-31.5|1.05|4.25\x03";
    return s;
}

// Walks the buffer frame by frame: frameLength gives the size of the frame at pos, parse gets its
// text. The conversion from CP1252 is part of the measured time.
template <class Frame, class Parse>
void parseAll(benchmark::State& state, const std::string& bytes, Frame frameLength, Parse parse)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = static_cast<std::int32_t>(bytes.size());
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (std::int32_t pos = 0; pos < size;) {
            const std::int32_t n = frameLength(data + pos, size - pos);
            // A length of zero or less means that no whole frame is left. Without this exit pos
            // would stand still and the loop would never end.
            if (n <= 0)
                break;
            parse(fromCP1252(reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(n)));
            pos += n;
            ++lines;
        }
    }
    // Counts the frames really cut out, so a buffer that frames badly shows up as a lower item
    // count.
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BM_ZXYDataLines(benchmark::State& state)
{
    parseAll(state, zxyDataLines(), ZXYLineLength, [](const QString& line) {
        benchmark::DoNotOptimize(ParseZXYDataLine(line, cOffset));
    });
}
BENCHMARK(BM_ZXYDataLines);

void BM_ZXYRAWLines(benchmark::State& state)
{
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    // The lines below write the same addresses in lower case, so a line finds its antenna only
    // where case is ignored.
    for (int id = 1; id <= 20; ++id)
        list.AddAntenna(nullptr, static_cast<std::uint16_t>(id), 1, 0)->SetMacAddress(QStringLiteral("AA:BB:%1").arg(id));
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "R 1 1 aa:bb:" + std::to_string(1 + i % 20) + " 0 0 0 1714559730.5 0 9 0 0 0 4 0 0 0 0 0 " +
                 std::string(24, '0') + "40030001007080000FFFE01007FFF" + std::string(24, '0') + "01\n";
    // The list is shared by all passes, so the antennas keep their state from one pass to the
    // next; each gets five of the 100 lines per pass.
    parseAll(state, lines, ZXYLineLength, [&](const QString& line) {
        benchmark::DoNotOptimize(ApplyZXYRAWLine(line, cOffset, list));
    });
}
BENCHMARK(BM_ZXYRAWLines);

void BM_STSPRecords(benchmark::State& state)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 15, 0));
    // Lives across all passes. Every new pass steps back from 10:15:14.250 to 10:15:10.250, so the
    // unwrapper also meets a small backward jump once per pass.
    TyufTimeOfDayUnwrapper timeLine;
    parseAll(state, stspRecords(), STSPFrameLength, [&](const QString& text) {
        auto r = ParseSTSPRecord(text, 8, now);
        benchmark::DoNotOptimize(timeLine.Unwrap(r->TimeStampInMS));
    });
}
BENCHMARK(BM_STSPRecords);

} // namespace
