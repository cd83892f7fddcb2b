// Memory while a session is recorded and saved: 100 transponders for 2 hours (25 Hz positions,
// 1 Hz heart rate, 50 Hz accelerometer) recorded as the recorder does it (samples on this thread,
// the live update every 10 ms of session time with the null calculation), then saved to a file
// through a writer with a 4 MB buffer. Reports the peak resident memory that the recording added
// and its share of the bytes of the saved record (target: at most 1.2), and what saving added on
// top (target: at most 64 MB). Run it on its own (it measures the whole process).

#include "model/transponder/TransponderData.h"

#include "model/live/LiveTestSupport.h"
#include "support/PlainCopies.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace yuf {
namespace {

constexpr int cTransponders = 100;
const int gTransponders = std::getenv("YUF_BENCH_TAGS") ? std::atoi(std::getenv("YUF_BENCH_TAGS")) : cTransponders;
constexpr std::int32_t cSessionMS = 2 * 60 * 60 * 1000;

// Peak and current resident memory of the process, bytes.
std::int64_t statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}

// Restarts the peak at the current resident memory.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_RecordAndSaveTwoHours(benchmark::State& state)
{
    for (auto _ : state) {
        const std::int64_t base = statusBytes("VmRSS:");
        resetPeak();
        test::LiveDataset ds;
        ds.useTelemetryIDs = true;
        std::vector<std::unique_ptr<TyufTransponderData>> tps;
        for (int k = 0; k < gTransponders; ++k) {
            ds.antennaIndex[static_cast<std::uint16_t>(k + 1)] = 1;
            tps.push_back(std::make_unique<TyufTransponderData>(&ds, false));
            tps.back()->SetTPid(k + 1);
            tps.back()->SetTPIndex(k);
            tps.back()->SetSpeedFrameInterval(500);
            tps.back()->InitLiveNewTransponder();
        }
        ds.recording = true;
        for (std::int32_t t = 0; t <= cSessionMS; t += 10) {
            const bool position = t % 40 == 0;
            const bool accel = t % 20 == 0;
            if (position || accel) {
                for (int k = 0; k < gTransponders; ++k) {
                    TyufTransponderData& tp = *tps[static_cast<std::size_t>(k)];
                    if (position) {
                        RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(k + 1),
                                                           -50000 + (t / 7 + k * 1000) % 100000, 1000 * (k - 50), t / 4);
                        if (t % 1000 == 0) {
                            s.TelemetryType = 252;
                            s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
                        } else {
                            s.TelemetryType = 124;
                            s.SetAxes(14, static_cast<std::int8_t>(k % 5), 1);
                        }
                        tp.recordJEPSample(t, s);
                    } else {
                        tp.AddAccelerometerSample(t, static_cast<std::int8_t>(k % 5), 1, 14, true);
                    }
                }
                if (position)
                    ds.duration.store(t, std::memory_order_release);
            }
            for (auto& tp : tps)
                tp->updateLiveIndex();
        }
        ds.recording = false;
        const std::int64_t recordingPeak = statusBytes("VmHWM:");
        const struct mallinfo2 heap = mallinfo2();
        state.counters["heap_used_MB"] = static_cast<double>(heap.uordblks) / 1e6;
        state.counters["heap_mmap_MB"] = static_cast<double>(heap.hblkhd) / 1e6;
        state.counters["heap_free_MB"] = static_cast<double>(heap.fordblks) / 1e6;
        double samples = 0, slotBytes = 0, cache = 0, table = 0, heart = 0, motion = 0;
        for (auto& tp : tps) {
            samples += static_cast<double>(tp->Store().AllocatedBytes());
            slotBytes += static_cast<double>(tp->LiveIndex().Slots().allocatedBytes());
            table += static_cast<double>(tp->LiveIndex().MIPTable().allocatedBytes());
            cache += static_cast<double>(tp->Positions().AllocatedBytes());
            heart += static_cast<double>(tp->HeartRate().AllocatedBytes());
            motion += static_cast<double>(tp->MotionSensors().AllocatedBytes());
        }

        // The record's size, then the save through the 4 MB buffer.
        std::uint64_t recordBytes = 0;
        {
            BinaryWriter counter([&recordBytes](const std::uint8_t*, std::size_t n) { recordBytes += n; }, 4u << 20);
            for (auto& tp : tps)
                tp->writeToStream(counter, nullptr, false);
            counter.flush();
        }
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("session.rec")));
        const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        const std::int64_t beforeSave = statusBytes("VmRSS:");
        resetPeak();
        {
            BinaryWriter file([fd](const std::uint8_t* p, std::size_t n) { bench::WriteLoop(fd, p, n); }, 4u << 20);
            for (auto& tp : tps)
                tp->writeToStream(file, nullptr, false);
            file.flush();
        }
        const std::int64_t savePeak = statusBytes("VmHWM:");
        ::close(fd);

        const double mb = 1e6;
        state.counters["record_MB"] = static_cast<double>(recordBytes) / mb;
        state.counters["recording_peak_MB"] = static_cast<double>(recordingPeak - base) / mb;
        state.counters["recording_share"] = static_cast<double>(recordingPeak - base) / static_cast<double>(recordBytes);
        state.counters["save_added_MB"] = static_cast<double>(savePeak - beforeSave) / mb;
        state.counters["process_peak_MB"] = static_cast<double>(recordingPeak) / mb;
        state.counters["samples_MB"] = samples / mb;
        state.counters["slots_MB"] = slotBytes / mb;
        state.counters["table_MB"] = table / mb;
        state.counters["cache_MB"] = cache / mb;
        state.counters["heart_MB"] = heart / mb;
        state.counters["motion_MB"] = motion / mb;
    }
}
BENCHMARK(BM_RecordAndSaveTwoHours)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace yuf
