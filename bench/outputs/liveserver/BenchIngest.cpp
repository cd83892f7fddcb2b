// Ingest: the hub's positions from the UDP socket into the live server's ring and the live antenna
// list, against a bare QUdpSocket receive loop on the same datagrams.
//
//   BM_IngestVsBare/<records per datagram>: a sender thread blasts datagrams of the hub's 56-byte
//     records at full speed over loopback, alternately (rounds interleaved in this process) into
//       bare:   a QUdpSocket on the main thread that reads each datagram and counts it;
//       stream: the hub's position stream (its receive thread, the queue drained on the main
//               thread) decoding into a counting sink;
//       path:   the same stream into the measurement control (the pitch's transform with a
//               rotation) and on, as the main window hands it, to the live server (ring, time of
//               day, antenna list; its 20 ms tick running, no client).
//     Each side's rate is what it took in (samples) over the time until its last one arrived;
//     datagrams the system or the queue dropped do not count. Counters: the medians over the
//     rounds of each side (M samples/s), `ratio` = path / bare (the medians' ratio),
//     `stream_ratio` = stream / bare, and the path's median share lost. 100 records per datagram
//     is how the hub sends a full pitch; 1 record per datagram is the heaviest datagram rate.
//   BM_IngestDatagrams/<records per datagram>: the main thread's part of the path without the
//     socket: datagrams handed to the stream, through the control into the server (items =
//     samples). For instruction counts (valgrind --tool=callgrind).
//
//   build/bench/bench_ingest --benchmark_filter=IngestVsBare
#include "measurement/control/MeasurementControl.h"
#include "measurement/jep/JEPPositionStream.h"
#include "measurement/support/FakeSystem.h"
#include "outputs/liveserver/JEPServer.h"
#include "peers/jephub/JepHubRecords.h"
#include "shared/config/FieldSettings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace yuf;

namespace {

constexpr int cTags = 100;
constexpr int cRounds = 7;
constexpr int cDistinctDatagrams = 1000;

// The hub's datagrams: `perDatagram` records each, the tags in turn, 50 Hz per tag.
std::vector<peers::Bytes> hubDatagrams(int perDatagram)
{
    std::vector<peers::Bytes> datagrams;
    std::uint32_t record = 0;
    for (int d = 0; d < cDistinctDatagrams; ++d) {
        peers::Bytes out;
        for (int i = 0; i < perDatagram; ++i, ++record) {
            const int tag = static_cast<int>(record % cTags);
            peers::HubRecord r;
            r.stamp = 100000 + record / cTags * 200; // 20 ms a round of the tags, in 0.1 ms
            r.antenna = static_cast<std::uint16_t>(100 + tag);
            r.x = 1000 * tag + static_cast<std::int32_t>(record % 977);
            r.y = -500 * tag;
            r.z = 1100;
            r.vx = 2000;
            r.vy = 1500;
            r.quality = 0x200;
            r.telemetry = peers::telemetryWord(60, 400);
            peers::appendRecord(out, r, 56);
        }
        datagrams.push_back(std::move(out));
    }
    return datagrams;
}

// The stream alone: its reports counted.
struct CountingSink final : IyufMeasurementSystemCallback {
    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString&) override {}
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence) override {}
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        ++samples;
        checksum += p.XinMM;
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    TyufAntennaList* GetAntennaList() override { return nullptr; }
    std::int64_t samples = 0;
    std::int64_t checksum = 0;
};

// The main window's part of the road: each position of the control goes to the live server (as
// ServerController does).
struct MainWindow final : IyufMeasurementControlCallBack {
    explicit MainWindow(TyufJEPServer& server) : server(server) {}
    void MeasurementControlLogMessage(std::int32_t, const QString&) override {}
    void MeasurementControlStatusMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlErrorMessage(std::int32_t, std::int32_t, const QString&) override {}
    void MeasurementControlStateChanged(std::int32_t, TyufStartupSequence) override {}
    void MeasurementControlNotifyEvent(TyufMeasurementSystem*, std::int32_t, const QString&) override {}
    void MeasurementControlPositionDataReceived(IyufMeasurementControl* control,
                                                const RyufPositionRec& position) override
    {
        ++samples;
        RyufPositionRec report = position;
        server.PositionDataRecevied(control, report);
    }
    void MeasurementControlPositionsBegin() override { server.BeginPositions(); }
    void MeasurementControlPositionsEnd() override { server.EndPositions(); }
    TyufAntennaList* GetAntennaList() override { return &server.AntennaList(); }
    TyufJEPServer& server;
    std::int64_t samples = 0;
};

// A hub stream whose driver reports to the sink.
struct StreamRig {
    StreamRig() : stream(driver)
    {
        driver.SetCallBack(&sink);
        stream.SetHubAddress(QStringLiteral("127.0.0.1"));
        stream.SetJEPDataSize(56);
        stream.ResetForStart();
    }
    test::FakeSystem driver;
    CountingSink sink;
    TyufJEPPositionStream stream;
    std::int64_t samples() const { return sink.samples; }
};

// The whole road: stream → measurement control (a pitch turned and shifted) → live server.
struct PathRig {
    PathRig()
        : control([](TyufMeasurementSystemType) { return std::make_unique<test::FakeSystem>(); }), window(server)
    {
        field.SetFieldID(1);
        field.SetSystemType(mstPremium);
        field.SetFieldTransposeRotation(0.35);
        field.SetFieldTransposeXinMM(-52500);
        field.SetFieldTransposeYinMM(34000);
        control.SetCallback(&window);
        control.MeasurementSystemAdd(&field);
        control.Startup();
        driver = control.GetMeasurementSystem(0);
        for (int t = 0; t < cTags; ++t)
            server.AntennaList().AddAntenna(&control, static_cast<std::uint16_t>(100 + t), 1, 0);
        server.start(QStringLiteral("127.0.0.1"), QStringLiteral("0")); // the 20 ms tick runs
        stream = std::make_unique<TyufJEPPositionStream>(*driver);
        stream->SetHubAddress(QStringLiteral("127.0.0.1"));
        stream->SetJEPDataSize(56);
        stream->ResetForStart();
    }
    ~PathRig()
    {
        stream.reset();
        server.stop();
    }
    TyufFieldSettings field;
    TyufJEPServer server;
    TyufMeasurementControl control;
    MainWindow window;
    TyufMeasurementSystem* driver = nullptr;
    std::unique_ptr<TyufJEPPositionStream> stream;
    std::int64_t samples() const { return window.samples; }
};

// A bare receive loop on the main thread.
struct BareRig {
    BareRig()
    {
        socket.bind(QHostAddress::AnyIPv4, 0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                               TyufJEPPositionStream::cSocketReceiveBuffer);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const qint64 n = socket.readDatagram(buffer.data(), static_cast<qint64>(buffer.size()));
                if (n > 0)
                    received += n / 56;
            }
        });
    }
    QUdpSocket socket;
    std::vector<char> buffer = std::vector<char>(65536);
    std::int64_t received = 0;
    std::int64_t samples() const { return received; }
};

struct RoundResult {
    double samplesPerSecond = 0;
    double lostShare = 0;
};

// Blasts `count` datagrams (cycling through the set) to the port at full speed while the main
// thread serves its event loop; the rate is the samples taken in over the time until the last
// one arrived (the loop ends once the sender is done and nothing came for 200 ms).
template <class Samples>
RoundResult blast(quint16 port, const std::vector<peers::Bytes>& datagrams, int count, int perDatagram, Samples samples)
{
    std::atomic<bool> done{false};
    const std::int64_t before = samples();
    QElapsedTimer clock;
    clock.start();
    std::thread sender([&] {
        peers::HubUdpSender hub(port);
        for (int i = 0; i < count; ++i) {
            const peers::Bytes& d = datagrams[static_cast<std::size_t>(i) % datagrams.size()];
            while (!hub.send(d))
                std::this_thread::yield(); // the send buffer is full: wait
        }
        done.store(true);
    });
    std::int64_t seen = before;
    qint64 lastChange = 0;
    qint64 idleSince = clock.nsecsElapsed();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::int64_t now = samples();
        const qint64 at = clock.nsecsElapsed();
        if (now != seen) {
            seen = now;
            lastChange = at;
            idleSince = at;
        } else if (done.load() && at - idleSince > 200'000'000) {
            break;
        }
    }
    sender.join();
    RoundResult result;
    const std::int64_t taken = seen - before;
    result.samplesPerSecond = static_cast<double>(taken) / (static_cast<double>(lastChange) / 1e9);
    const std::int64_t sent = static_cast<std::int64_t>(count) * perDatagram;
    result.lostShare = static_cast<double>(sent - taken) / static_cast<double>(sent);
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

static void BM_IngestVsBare(benchmark::State& state)
{
    const int perDatagram = static_cast<int>(state.range(0));
    const int count = perDatagram == 1 ? 100000 : 40000;
    const std::vector<peers::Bytes> datagrams = hubDatagrams(perDatagram);
    std::vector<double> bare, stream, path, lost, ratios;
    for (auto _ : state) {
        BareRig bareRig;
        StreamRig streamRig;
        streamRig.stream.Listen(0);
        PathRig pathRig;
        pathRig.stream->Listen(0);
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < cRounds; ++r) {
            const auto bareSamples = [&] { return bareRig.samples(); };
            const auto streamSamples = [&] { return streamRig.samples(); };
            const auto pathSamples = [&] { return pathRig.samples(); };
            const RoundResult b = blast(bareRig.socket.localPort(), datagrams, count, perDatagram, bareSamples);
            const RoundResult s = blast(streamRig.stream.LocalPort(), datagrams, count, perDatagram, streamSamples);
            const RoundResult p = blast(pathRig.stream->LocalPort(), datagrams, count, perDatagram, pathSamples);
            bare.push_back(b.samplesPerSecond / 1e6);
            stream.push_back(s.samplesPerSecond / 1e6);
            path.push_back(p.samplesPerSecond / 1e6);
            lost.push_back(p.lostShare * 100);
            ratios.push_back(p.samplesPerSecond / b.samplesPerSecond);
            std::fprintf(stderr, "  round %d: bare %.2f, stream %.2f, path %.2f M samples/s (path/bare %.3f)\n", r + 1,
                         bare.back(), stream.back(), path.back(), ratios.back());
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    const double bareMedian = median(bare);
    const double pathMedian = median(path);
    const double streamMedian = median(stream);
    state.counters["bare_Msps"] = bareMedian;
    state.counters["stream_Msps"] = streamMedian;
    state.counters["path_Msps"] = pathMedian;
    state.counters["ratio"] = pathMedian / bareMedian;
    state.counters["stream_ratio"] = streamMedian / bareMedian;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["path_lost_pct"] = median(lost);
    std::fprintf(stderr,
                 "IngestVsBare/%d: medians of %d interleaved rounds: bare %.2f M samples/s, path %.2f M samples/s, "
                 "path/bare %.3f (stream alone %.2f, %.3f)\n",
                 perDatagram, cRounds, bareMedian, pathMedian, pathMedian / bareMedian, streamMedian,
                 streamMedian / bareMedian);
}
BENCHMARK(BM_IngestVsBare)->Arg(100)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IngestDatagrams(benchmark::State& state)
{
    const int perDatagram = static_cast<int>(state.range(0));
    const std::vector<peers::Bytes> datagrams = hubDatagrams(perDatagram);
    PathRig rig;
    std::size_t i = 0;
    for (auto _ : state) {
        const peers::Bytes& d = datagrams[i++ % datagrams.size()];
        rig.stream->HandleDatagram(d.data(), static_cast<std::int32_t>(d.size()), 0x7F000001);
    }
    state.SetItemsProcessed(state.iterations() * perDatagram);
}
BENCHMARK(BM_IngestDatagrams)->Arg(100)->Arg(1);
