// The hub's position stream.
//   BM_DecodeDatagrams/<size>: datagrams of 100 records of 56 or 304 bytes decoded into reports
//     (items = records), one core, no socket.
//   BM_LoopbackFullSpeed: a sender thread blasts datagrams of 100 tags (56-byte records) at full
//     speed to the stream's UDP socket (read on the stream's receive thread, drained by the main
//     thread's event loop); counters give the samples and datagrams received per second and the
//     share lost.
//   BM_LoopbackBare: the same traffic into a bare QUdpSocket receive loop (read and count only).
//   BM_LoopbackPaced/<samples per s>: the sender paces its datagrams at that sample rate for 5 s;
//     `lost` must stay 0.
#include "measurement/jep/JEPPositionStream.h"
#include "measurement/support/FakeSystem.h"
#include "peers/jephub/JepHubRecords.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yuf;

namespace {

constexpr int cTags = 100;

struct CountingSink : IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        ++reports;
        checksum += p.XinMM + p.Heartbeat;
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    TyufAntennaList* GetAntennaList() override { return nullptr; }
    std::int64_t reports = 0;
    std::int64_t checksum = 0;
};

peers::Bytes tagDatagram(int size, std::uint32_t stamp)
{
    peers::Bytes out;
    for (int t = 0; t < cTags; ++t) {
        peers::HubRecord r;
        r.stamp = stamp;
        r.antenna = static_cast<std::uint16_t>(100 + t);
        r.x = 1000 * t;
        r.y = -500 * t;
        r.vx = 2000;
        r.vy = 1500;
        r.quality = 0x200;
        r.telemetry = peers::telemetryWord(60, 400);
        peers::appendRecord(out, r, size);
    }
    return out;
}

struct Rig {
    Rig() : stream(driver)
    {
        driver.SetCallBack(&sink);
        stream.SetHubAddress(QStringLiteral("127.0.0.1"));
        stream.SetJEPDataSize(56);
        driver.Startup(false);
        stream.ResetForStart();
    }
    test::FakeSystem driver;
    CountingSink sink;
    TyufJEPPositionStream stream;
};

// Serves the event loop until the sender is done and nothing arrived for 200 ms. Returns the
// seconds from the start until the last datagram arrived.
template <class Received>
double serve(const std::atomic<bool>& senderDone, Received received, const QElapsedTimer& clock)
{
    std::int64_t seen = -1;
    qint64 lastChange = clock.nsecsElapsed();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::int64_t now = received();
        if (now != seen) {
            seen = now;
            lastChange = clock.nsecsElapsed();
        } else if (senderDone.load() && clock.nsecsElapsed() - lastChange > 200'000'000) {
            break;
        }
    }
    return static_cast<double>(lastChange) / 1e9;
}

// Sends `datagrams` copies of the datagram, paced at `perSecond` datagrams (0: full speed).
std::thread sender(quint16 port, const peers::Bytes& datagram, int datagrams, int perSecond, std::atomic<bool>& done,
                   std::atomic<std::int64_t>& sent)
{
    return std::thread([=, &done, &sent] {
        peers::HubUdpSender hub(port);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < datagrams; ++i) {
            if (perSecond > 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<std::int64_t>(i) * 1000000 / perSecond));
            while (!hub.send(datagram))
                std::this_thread::yield(); // the send buffer is full: wait, do not count it lost here
            sent.fetch_add(1);
        }
        done.store(true);
    });
}

void report(benchmark::State& state, double seconds, std::int64_t datagramsIn, std::int64_t sent)
{
    state.SetIterationTime(seconds);
    state.counters["samples_per_s"] = static_cast<double>(datagramsIn * cTags) / seconds;
    state.counters["datagrams_per_s"] = static_cast<double>(datagramsIn) / seconds;
    state.counters["lost"] = static_cast<double>(sent - datagramsIn);
    state.counters["lost_pct"] = 100.0 * static_cast<double>(sent - datagramsIn) / static_cast<double>(sent);
}

// The stream of a driver on its UDP socket, fed by the sender thread.
void runDriver(benchmark::State& state, int datagrams, int perSecond)
{
    Rig rig;
    rig.stream.Listen(0);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> sent{0};
    QElapsedTimer clock;
    clock.start();
    std::thread t = sender(rig.stream.LocalPort(), tagDatagram(56, 5000), datagrams, perSecond, done, sent);
    const double seconds = serve(done, [&] { return rig.sink.reports; }, clock);
    t.join();
    report(state, seconds, rig.sink.reports / cTags, sent.load());
}

} // namespace

static void BM_DecodeDatagrams(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Rig rig;
    rig.stream.SetJEPDataSize(size);
    std::vector<peers::Bytes> datagrams;
    for (int i = 0; i < 64; ++i)
        datagrams.push_back(tagDatagram(size, 10000 + 400 * static_cast<std::uint32_t>(i)));
    std::size_t i = 0;
    for (auto _ : state) {
        const peers::Bytes& d = datagrams[i++ % datagrams.size()];
        rig.stream.HandleDatagram(d.data(), static_cast<std::int32_t>(d.size()), 0x7F000001);
    }
    benchmark::DoNotOptimize(rig.sink.checksum);
    state.SetItemsProcessed(state.iterations() * cTags);
    state.SetBytesProcessed(state.iterations() * cTags * size);
}
BENCHMARK(BM_DecodeDatagrams)->Arg(56)->Arg(304);

static void BM_LoopbackFullSpeed(benchmark::State& state)
{
    for (auto _ : state)
        runDriver(state, 100000, 0);
}
BENCHMARK(BM_LoopbackFullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_LoopbackBare(benchmark::State& state)
{
    for (auto _ : state) {
        QUdpSocket socket;
        socket.bind(QHostAddress::AnyIPv4, 0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, TyufJEPPositionStream::cSocketReceiveBuffer);
        std::int64_t datagrams = 0;
        std::vector<char> buffer(65536);
        QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
            while (socket.hasPendingDatagrams())
                if (socket.readDatagram(buffer.data(), static_cast<qint64>(buffer.size())) > 0)
                    ++datagrams;
        });
        std::atomic<bool> done{false};
        std::atomic<std::int64_t> sent{0};
        QElapsedTimer clock;
        clock.start();
        std::thread t = sender(socket.localPort(), tagDatagram(56, 5000), 100000, 0, done, sent);
        const double seconds = serve(done, [&] { return datagrams; }, clock);
        t.join();
        report(state, seconds, datagrams, sent.load());
    }
}
BENCHMARK(BM_LoopbackBare)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_LoopbackPaced(benchmark::State& state)
{
    const int datagramsPerSecond = static_cast<int>(state.range(0)) / cTags;
    for (auto _ : state)
        runDriver(state, datagramsPerSecond * 5, datagramsPerSecond);
}
BENCHMARK(BM_LoopbackPaced)->Arg(200000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
