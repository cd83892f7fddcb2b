// CPU the position senders take: the PosiStageNet output building and sending 100 trackers at
// 100 Hz, and 100 NMEA outputs at 10 Hz, each for two seconds of wall time against a loopback
// receiver that drops what it gets; the antennas' tracks are filled before. Reports the process
// CPU time per second of wall time (the senders' threads), in milliseconds.

#include "measurement/antennas/AntennaList.h"
#include "outputs/udp/NMEAThread.h"
#include "outputs/udp/PosiStageNetThread.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yuf {
namespace {

class Host final : public IyufNMEACallback, public IyufPosiStageNetCallback {
public:
    Host() : list(nullptr)
    {
        for (std::uint16_t a = 1; a <= 100; ++a)
            for (int k = 0; k < 255; ++k) {
                RyufPositionRec r;
                r.AntennaID = a;
                r.TimeStampInMS = 36000000 + 40 * k;
                r.XinMM = 1000 * a + 40 * k;
                r.YinMM = 300 * k;
                r.Valid = true;
                list.AddData(nullptr, r, list.clock().tickCount());
            }
    }
    TyufAntennaList* GetAntennaList() override { return &list; }
    void LogServerMessage(const QString&) override {}
    TyufAntennaList list;
};

// A UDP port on loopback that nobody reads: datagrams are dropped by the kernel once its buffer
// is full, as with a receiver that is too slow.
struct Sink {
    Sink()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Sink() { ::close(fd); }
    int fd;
    std::uint16_t port;
};

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

template <class Make>
void measure(benchmark::State& state, Make make)
{
    for (auto _ : state) {
        auto senders = make();
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        senders.clear();
        state.SetIterationTime(wall);
        state.counters["cpu_ms_per_s"] = 1000.0 * cpu / wall;
    }
}

void BM_PosiStageNet100TrackersAt100Hz(benchmark::State& state)
{
    Host host;
    Sink sink;
    measure(state, [&] {
        std::vector<std::unique_ptr<TyufPosiStageNetThread>> v;
        v.push_back(std::make_unique<TyufPosiStageNetThread>(&host, "127.0.0.1", sink.port));
        for (std::uint16_t a = 1; a <= 100; ++a)
            v.back()->AddTracker(QStringLiteral("Athlete %1").arg(a), a);
        v.back()->Start();
        return v;
    });
    state.SetLabel("PosiStageNet, 100 trackers, data every 10 ms (7 datagrams a frame)");
}
BENCHMARK(BM_PosiStageNet100TrackersAt100Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NMEA100OutputsAt10Hz(benchmark::State& state)
{
    Host host;
    Sink sink;
    const QString logs = QDir::tempPath() + "/yuf-bench-nmea/";
    QDir().mkpath(logs);
    measure(state, [&] {
        std::vector<std::unique_ptr<TyufNMEAThread>> v;
        for (std::uint16_t a = 1; a <= 100; ++a) {
            v.push_back(std::make_unique<TyufNMEAThread>(&host, nullptr, a, "127.0.0.1", sink.port, logs));
            v.back()->Start();
        }
        return v;
    });
    state.SetLabel("100 NMEA outputs, GGA and VTG every 100 ms, each with its log file");
}
BENCHMARK(BM_NMEA100OutputsAt10Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace yuf
