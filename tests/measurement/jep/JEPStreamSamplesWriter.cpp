// Writes a generated stream of hub datagrams and the reports the position stream made of them,
// for the independent python decoder (jep_stream_decode.py):
//   <out>/datagrams.bin: per run "RUN" + int32 data size, int32 first time of day (ms), int32 3D
//   flag, int32 transponder height (mm), int32 datagram count, then per datagram int32 length and
//   its bytes;
//   <out>/reports.txt: per run a line "run <size>", then one line per report (see reportLine).
#include "measurement/jep/JEPStreamSupport.h"
#include "shared/config/ServerConfig.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <random>

using namespace yuf;
using namespace yuf::test;

namespace {

// Writes the low byte first whatever the host's byte order, so 1250 (0x4E2) becomes E2 04 00 00.
// The cast to unsigned makes negative values come out in two's complement.
void put32(std::ofstream& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

std::string reportLine(const RyufPositionRec& p)
{
    // Room enough: 21 fields of at most 11 characters, each with a separator, need about 252.
    char line[400];
    std::snprintf(line, sizeof line,
                  "%u %d %d %d %d %d %u %d %d %d %u %08x %u %u %u %u %d %d %d %u %d\n", p.AntennaID,
                  static_cast<int>(p.DataState), p.Valid ? 1 : 0, p.XinMM, p.YinMM, p.ZinMM, p.Quality, p.VXinMMS,
                  p.VYinMMS, p.VZinMMS, p.SpeedInMMS, p.Telemetry.Value(), p.Heartbeat, p.BatteryPerc, p.BatteryState,
                  p.Accel.FTimestampInMS, p.Accel.FXAcceleration, p.Accel.FYAcceleration, p.Accel.FZAcceleration,
                  p.NumberBS, p.TimeStampInMS);
    return line;
}

// Draws a type from the list and random data for it. About one word in four also gets a random
// check byte, so the stream has to cope with words whose check does not fit.
std::uint32_t randomTelemetry(std::mt19937& rng)
{
    const std::uint8_t types[] = {56, 57, 60, 61, 84, 85, 86, 100, 101, 103, 124, 125, 127, 0, 8, 200};
    const std::uint8_t type = types[rng() % std::size(types)];
    std::uint16_t data = static_cast<std::uint16_t>(rng());
    // Of the types listed this catches 100, 101 and 103, whose data then lies between 3500 and
    // 4199.
    if (type >= 100 && type <= 103)
        data = static_cast<std::uint16_t>(3500 + rng() % 700); // around the battery's range
    if (rng() % 4 == 0)
        return peers::telemetryWord(type, data, static_cast<std::uint8_t>(rng())); // any check byte
    return peers::telemetryWord(type, data);
}

} // namespace

// Each run first builds all its datagrams, because their count stands before them in the file. It
// then writes each one and feeds it to the stream in the same order, so both outputs describe the
// same input.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream bin(folder + "/datagrams.bin", std::ios::binary);
    std::ofstream txt(folder + "/reports.txt");
    // The fixed seed makes the output repeatable. The engine's sequence is set by the C++
    // standard, and plain % is used because the library's distributions may differ between
    // implementations. Adding, removing or reordering a draw changes everything generated after
    // it.
    std::mt19937 rng(20240506);

    struct Run {
        std::int32_t dataSize;
        bool threeD;
        std::uint32_t firstStamp;
        QTime startTime;
    };
    const Run runs[] = {
        {24, false, 1000000, QTime(9, 15, 0, 120)},
        {56, true, 5000000, QTime(13, 0, 0, 0)},
        {304, false, 0xFFFF0000U, QTime(23, 59, 58, 0)}, // the hub stamp wraps, midnight passes
        {368, true, 777777, QTime(6, 0, 0, 5)},
    };
    for (const Run& run : runs) {
        FakeClock clock(0, QDateTime(QDate(2024, 5, 6), run.startTime));
        ServerConfig()->SetJEPTransponder3D(run.threeD);
        // Must equal the height written to the run's header below, or the decoder would work with
        // another value than the stream.
        ServerConfig()->SetTransponderHeightinMM(1250);
        StreamRig rig(&clock, run.dataSize);

        // Whole records of the run's size, then cut at random lengths (sometimes a record of
        // another known size on its own).
        std::vector<peers::Bytes> datagrams;
        std::uint32_t stamp = run.firstStamp;
        // Bytes cut from an earlier datagram and not sent yet; they carry over from one pass to
        // the next.
        peers::Bytes pending;
        for (int d = 0; d < 400; ++d) {
            const int known[] = {56, 304, 368};
            const bool single = rng() % 10 == 0;
            const int size = single ? known[rng() % 3] : run.dataSize;
            const int count = single ? 1 : 1 + static_cast<int>(rng() % 6);
            peers::Bytes records;
            for (int i = 0; i < count; ++i) {
                peers::HubRecord r;
                // Steps of 50 to 449 ms in unsigned arithmetic. The run starting at 0xFFFF0000 has
                // 65536 ms left, so it wraps after at most 1311 records.
                stamp += 50 + rng() % 400;
                r.stamp = stamp;
                r.antenna = static_cast<std::uint16_t>(rng() % 16384);
                // Zero in about 72 % of the records: 5/8 directly, plus a quarter of the remaining
                // 3/8.
                r.status = static_cast<std::uint8_t>(rng() % 8 < 5 ? 0 : rng() % 4);
                r.quality = static_cast<std::uint16_t>(rng());
                r.telemetry = randomTelemetry(rng);
                // About one record in nine has x and y both zero, since y follows x to zero.
                // Otherwise x runs from -100000 to 99999; the cast before the subtraction is what
                // allows negative values.
                r.x = rng() % 9 == 0 ? 0 : static_cast<std::int32_t>(rng() % 200000) - 100000;
                r.y = r.x == 0 ? 0 : static_cast<std::int32_t>(rng() % 140000) - 70000;
                r.z = static_cast<std::int32_t>(rng() % 3000);
                r.vx = static_cast<std::int16_t>(rng());
                r.vy = static_cast<std::int16_t>(rng());
                r.vz = static_cast<std::int16_t>(rng() % 2000) - 1000;
                peers::appendRecord(records, r, size);
            }
            // The rest of a split record has to go out before these records, or they would land in
            // the middle of it.
            if (single || rng() % 3 != 0) {
                if (!pending.empty()) { // a pending piece is completed first
                    datagrams.push_back(pending);
                    pending.clear();
                }
                datagrams.push_back(records);
            } else {
                pending.insert(pending.end(), records.begin(), records.end());
                // The cut lies between 0 and size - 1, so a datagram may be empty and at least one
                // byte stays pending. With two records of 24 bytes and a cut at 30, 30 bytes go
                // out and the last 18 of the second record wait.
                const std::size_t cut = rng() % pending.size();
                datagrams.emplace_back(pending.begin(), pending.begin() + static_cast<long>(cut));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(cut));
            }
        }
        // Sends the remainder so that the run ends on a whole record.
        if (!pending.empty())
            datagrams.push_back(pending);

        bin.write("RUN", 3);
        put32(bin, run.dataSize);
        put32(bin, run.startTime.msecsSinceStartOfDay());
        put32(bin, run.threeD ? 1 : 0);
        put32(bin, 1250);
        put32(bin, static_cast<std::int32_t>(datagrams.size()));
        txt << "run " << run.dataSize << "\n";
        for (const peers::Bytes& d : datagrams) {
            put32(bin, static_cast<std::int32_t>(d.size()));
            bin.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
            rig.feed(d);
            for (const RyufPositionRec& p : rig.collector.reports)
                txt << reportLine(p);
            // Cleared after each datagram so that no report is written twice.
            rig.collector.reports.clear();
        }
        // Closes the run's block in the text file. The rig is new for each run, so the counters
        // cover this run alone.
        txt << "counters " << rig.stream.PacketLengthDifferent() << " " << rig.stream.NotWholePackedReaded() << " "
            << rig.stream.MissedPackets() << "\n";
    }
    return bin.good() && txt.good() ? 0 : 1;
}
