// Memory while a session is recorded and saved: 99 transponders (the most that a recording numbers
// itself, 1 to 99) for 2 hours (25 Hz positions, 1 Hz heart rate, 50 Hz accelerometer) recorded
// into a session dataset as the recorder does it (each position handed to the dataset, which
// finds its transponder by antenna and places it in session time; the accelerometer samples
// between two positions added to their transponder; the live update every 10 ms of session time,
// with the null calculation), then saved with TyufDataset::store (the session file through its
// 4 MB buffer to a temporary file, flushed and renamed). Reports the peak resident memory that
// the recording added and its share of the bytes of the saved file (target: at most 1.2), and
// what saving added on top (target: at most 64 MB). Run it on its own (it measures the whole
// process); YUF_BENCH_TAGS sets the number of transponders.

#include "model/dataset/Dataset.h"
#include "model/live/LiveTestSupport.h"
#include "model/seams/NullServices.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace yuf {
namespace {

constexpr int cTransponders = 99;
const int gTransponders = std::getenv("YUF_BENCH_TAGS") ? std::atoi(std::getenv("YUF_BENCH_TAGS")) : cTransponders;
constexpr std::int32_t cSessionMS = 2 * 60 * 60 * 1000;
constexpr std::uint32_t cFirstStamp = 300000000; // 0.1 ms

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

std::uint16_t antennaOf(int k) { return static_cast<std::uint16_t>(1001 + k); }

void BM_RecordAndSaveTwoHours(benchmark::State& state)
{
    TyufNullAnalysisEngine engine; // every transponder gets the null calculation
    SetSessionServices({nullptr, &engine, nullptr});
    for (auto _ : state) {
        const std::int64_t base = statusBytes("VmRSS:");
        resetPeak();
        auto ds = std::make_unique<TyufDataset>();
        ds->SetUseTelemetryIDs(true);
        ds->SetSpeedFrameInterval(500);
        ds->SetRecording(true);
        for (std::int32_t t = 0; t <= cSessionMS; t += 10) {
            if (t % 40 == 0) {
                for (int k = 0; k < gTransponders; ++k) {
                    RyufJEPSample s =
                        test::liveSample(antennaOf(k), -50000 + (t / 7 + k * 1000) % 100000, 1000 * (k - 50), t / 4);
                    s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
                    if (t % 1000 == 0) {
                        s.TelemetryType = 252;
                        s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + k % 30));
                    } else {
                        s.TelemetryType = 124;
                        s.SetAxes(14, static_cast<std::int8_t>(k % 5), 1);
                    }
                    ds->recordJEPSample(s);
                }
            } else if (t % 20 == 0) {
                for (int k = 0; k < gTransponders; ++k)
                    if (TyufTransponderData* tp = ds->GetTransponderByAtenna(antennaOf(k)))
                        tp->AddAccelerometerSample(t, static_cast<std::int8_t>(k % 5), 1, 14, true);
            }
            ds->updateLiveData();
        }
        ds->SetRecording(false);
        const std::int64_t recordingPeak = statusBytes("VmHWM:");
        const struct mallinfo2 heap = mallinfo2();
        state.counters["heap_used_MB"] = static_cast<double>(heap.uordblks) / 1e6;
        state.counters["heap_mmap_MB"] = static_cast<double>(heap.hblkhd) / 1e6;
        state.counters["heap_free_MB"] = static_cast<double>(heap.fordblks) / 1e6;
        double samples = 0, slotBytes = 0, cache = 0, table = 0, heart = 0, motion = 0;
        for (std::int32_t i = 0; i < ds->getTransponderCount(); ++i) {
            const TyufTransponderData* tp = ds->getTransponder(i);
            samples += static_cast<double>(tp->Store().AllocatedBytes());
            slotBytes += static_cast<double>(tp->LiveIndex().Slots().allocatedBytes());
            table += static_cast<double>(tp->LiveIndex().MIPTable().allocatedBytes());
            cache += static_cast<double>(tp->Positions().AllocatedBytes());
            heart += static_cast<double>(tp->HeartRate().AllocatedBytes());
            motion += static_cast<double>(tp->MotionSensors().AllocatedBytes());
        }

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.yuf"));
        const std::int64_t beforeSave = statusBytes("VmRSS:");
        resetPeak();
        ds->store(path, nullptr);
        const std::int64_t savePeak = statusBytes("VmHWM:");
        const auto fileBytes = static_cast<double>(QFileInfo(path).size());

        const double mb = 1e6;
        state.counters["transponders"] = ds->getTransponderCount();
        state.counters["file_MB"] = fileBytes / mb;
        state.counters["recording_peak_MB"] = static_cast<double>(recordingPeak - base) / mb;
        state.counters["recording_share"] = static_cast<double>(recordingPeak - base) / fileBytes;
        state.counters["save_added_MB"] = static_cast<double>(savePeak - beforeSave) / mb;
        state.counters["process_peak_MB"] = static_cast<double>(recordingPeak) / mb;
        state.counters["samples_MB"] = samples / mb;
        state.counters["slots_MB"] = slotBytes / mb;
        state.counters["table_MB"] = table / mb;
        state.counters["cache_MB"] = cache / mb;
        state.counters["heart_MB"] = heart / mb;
        state.counters["motion_MB"] = motion / mb;
        std::fprintf(stderr,
                     "RecordAndSaveTwoHours: %d transponders, file %.1f MB; recording added %.1f MB (%.2f x the "
                     "file), saving added %.1f MB\n",
                     ds->getTransponderCount(), fileBytes / mb, static_cast<double>(recordingPeak - base) / mb,
                     static_cast<double>(recordingPeak - base) / fileBytes,
                     static_cast<double>(savePeak - beforeSave) / mb);
    }
    SetSessionServices({});
}
BENCHMARK(BM_RecordAndSaveTwoHours)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace yuf
