// The outside feeds' work:
// - one second of GameOn sample sets (30 sets, 100 transponders) at minute 90 of a recording whose
//   figures span the whole recording (100 transponders at 10 Hz with heart rate, live index built
//   as the updater builds it); the frame needs it within 1 s of data, the target is 0.5 s;
// - the cloud queue feed posting one set per 5 ms of data (25 transponders) to a local simulated
//   queue: POSTs per second of wall time, against the 200 per second of data it must keep up with.

#include "model/dataset/Dataset.h"
#include "model/live/LiveTestSupport.h"
#include "outputs/feeds/PostFeeds.h"
#include "peers/https/HttpsPeer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <memory>
#include <thread>

namespace yuf {
namespace {

constexpr std::uint32_t cFirstStamp = 300000000; // 0.1 ms

// A recording of `transponders` transponders at 10 Hz up to `durationMS`, its live index extended
// every 100 ms of data.
std::unique_ptr<TyufDataset> recorded(int transponders, std::int32_t durationMS)
{
    auto ds = std::make_unique<TyufDataset>();
    ds->SetSpeedFrameInterval(500);
    RyufPrepareRecording& prep = ds->PrepareRecording();
    for (int k = 0; k < transponders; ++k) { // numbers 0..99: a hundred transponders fit
        RyufPrepareTransponder p;
        p.TPid = k;
        p.Antenna1ID = static_cast<std::uint16_t>(1001 + k);
        prep.Transponders.push_back(p);
    }
    ds->SetRecording(true);
    for (std::int32_t t = 0; t <= durationMS; t += 100) {
        for (int k = 0; k < transponders; ++k) {
            const std::int32_t lap = (t / 10 + 997 * k) % 100000; // 100 m out and back
            const std::int32_t x = lap < 50000 ? lap - 25000 : 75000 - lap;
            RyufJEPSample s = test::liveSample(static_cast<std::uint16_t>(1001 + k), x, 800 * (k - transponders / 2));
            s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
            s.Quality = 20;
            if (t % 1000 == 0) {
                s.TelemetryType = 252;
                s.SetHeartbeatInBPM(static_cast<std::uint16_t>(120 + (t / 1000 + k) % 60));
            }
            ds->recordJEPSample(s);
        }
        ds->updateLiveData();
    }
    return ds;
}

// The frame's sample sets, kept in memory.
class Collecting final : public TyufSampleSetFeed {
public:
    explicit Collecting(TyufDataset* ds) : TyufSampleSetFeed(ds, QStringLiteral("Collecting"), {0, 1000}, false) {}
    ~Collecting() override { Stop(); }

protected:
    void DeliverBatch(const QStringList&, std::int32_t) override {}
};

void BM_GameOnSecondAtMinute90(benchmark::State& state)
{
    static std::unique_ptr<TyufDataset> ds = recorded(100, 90 * 60000 + 3000);
    Collecting feed(ds.get());
    const std::int32_t begin = 90 * 60000 - 1000;
    for (auto _ : state) {
        QStringList batch{QStringLiteral("[")};
        std::int32_t t = begin, previous = begin - 33;
        for (int step = 1; step <= 30; ++step) {
            feed.AddTimeStamp(t, previous, batch);
            previous = t;
            t += step % 3 == 0 ? 34 : 33;
        }
        batch << QStringLiteral("]");
        benchmark::DoNotOptimize(batch);
    }
    state.counters["transponders"] = ds->getTransponderCount();
    state.SetLabel("one second of GameOn sample sets (30 x 100 transponders) at minute 90");
}
BENCHMARK(BM_GameOnSecondAtMinute90)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QueueFeedPace(benchmark::State& state)
{
    auto ds = recorded(25, 12000); // 10 s of data past the 2 s the feed keeps back: 2000 POSTs
    yuf::test::HttpsPeer peer(nullptr);
    peer.setHandler([](const yuf::test::PeerRequest&) { return yuf::test::PeerResponse{201, {}, {}}; });
    const RyufAMQPTarget target{peer.baseUrl() + "test/messages", "ns", "sig", "key", "1"};
    for (auto _ : state) {
        peer.clearRequests();
        const auto start = std::chrono::steady_clock::now();
        TyufAMQPConnection feed(ds.get(), target, QDir::tempPath() + "/");
        feed.Start();
        while (peer.requestCount() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["posts_per_s"] = 2000 / seconds;
    }
    state.SetLabel("cloud queue feed, 25 transponders, 2000 POSTs (10 s of data) to a local queue");
}
BENCHMARK(BM_QueueFeedPace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace yuf
