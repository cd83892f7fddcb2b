// Throughput of the framed socket layer: frames per second through one loopback connection, and
// a whole megabyte (or more) of 32-byte frames handled in one pass.

#include "shared/net/JepConnections.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstring>
#include <memory>
#include <stdexcept>

using namespace yuf;

namespace {

std::int32_t lengthPrefixed(const std::uint8_t* d, std::int32_t n)
{
    if (n < 4)
        return -1;
    const std::int32_t total = std::int32_t(d[0]) | std::int32_t(d[1]) << 8 | std::int32_t(d[2]) << 16 |
                               std::int32_t(d[3]) << 24;
    return total >= 4 && n >= total ? total : -1;
}

ByteBuffer frames(std::size_t frameSize, std::size_t count)
{
    ByteBuffer all(frameSize * count, 0x5a);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* f = all.data() + i * frameSize;
        f[0] = static_cast<std::uint8_t>(frameSize);
        f[1] = static_cast<std::uint8_t>(frameSize >> 8);
        f[2] = 0;
        f[3] = 0;
    }
    return all;
}

void spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 30000)
            throw std::runtime_error("benchmark peer did not finish");
    }
}

// A server socket and one of our client sockets connected to it over loopback.
struct Loopback {
    std::int64_t received = 0;
    std::unique_ptr<TjepServerSocket> server;
    std::unique_ptr<TjepClientSocket> client;

    Loopback()
    {
        server = std::make_unique<TjepServerSocket>([this](TjepPort&, ByteBuffer&) { ++received; },
                                                    lengthPrefixed);
        server->start("127.0.0.1", "0");
        client = std::make_unique<TjepClientSocket>([](TjepPort&, ByteBuffer&) {}, lengthPrefixed);
        client->connect("127.0.0.1", QString::number(server->Port()), 0);
        spinUntil([this] { return client->Connected() && server->ClientCount() == 1; });
    }
};

// Frames sent one by one (one sendToServer each), received and handed out on the server side.
void BM_FramesThroughLoopback(benchmark::State& state)
{
    const auto frameSize = static_cast<std::size_t>(state.range(0));
    constexpr std::int64_t cBatch = 2000;
    Loopback lo;
    const ByteBuffer one = frames(frameSize, 1);
    for (auto _ : state) {
        const std::int64_t target = lo.received + cBatch;
        for (std::int64_t i = 0; i < cBatch; ++i)
            lo.client->sendToServer(one);
        spinUntil([&] { return lo.received >= target; });
    }
    state.SetItemsProcessed(state.iterations() * cBatch);
    state.SetBytesProcessed(state.iterations() * cBatch * static_cast<std::int64_t>(frameSize));
}
BENCHMARK(BM_FramesThroughLoopback)->Arg(32)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);

// N MB of 32-byte frames handed to the frame loop in one piece: linear in N.
void BM_SmallFramesInOnePass(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const ByteBuffer all = frames(32, bytes / 32);
    std::int64_t received = 0;
    TjepClientSocket port([&](TjepPort&, ByteBuffer&) { ++received; }, lengthPrefixed);
    port.SetMaxPendingBytes(64 << 20);
    for (auto _ : state)
        port.injectRawData(0, all.data(), static_cast<std::int32_t>(all.size()));
    if (received != state.iterations() * static_cast<std::int64_t>(bytes / 32))
        state.SkipWithError("frames lost");
    state.SetItemsProcessed(received);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SmallFramesInOnePass)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// For comparison: the same pass done by moving the rest of the working copy after every frame.
void BM_ReferencePerFrameMove(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const ByteBuffer all = frames(32, bytes / 32);
    std::int64_t received = 0;
    for (auto _ : state) {
        ByteBuffer work(all);
        std::int32_t rest = static_cast<std::int32_t>(work.size());
        std::int32_t length = lengthPrefixed(work.data(), rest);
        while (length > 0) {
            ByteBuffer frame(work.begin(), work.begin() + length);
            benchmark::DoNotOptimize(frame.data());
            ++received;
            rest -= length;
            std::memmove(work.data(), work.data() + length, static_cast<std::size_t>(rest));
            length = rest > 0 ? lengthPrefixed(work.data(), rest) : -1;
        }
    }
    state.SetItemsProcessed(received);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReferencePerFrameMove)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// One megabyte of 32-byte frames written at once by a raw peer, until the server handed out all.
void BM_OneMegabyteOverLoopback(benchmark::State& state)
{
    const ByteBuffer all = frames(32, (1u << 20) / 32);
    std::int64_t received = 0;
    TjepServerSocket server([&](TjepPort&, ByteBuffer&) { ++received; }, lengthPrefixed);
    server.start("127.0.0.1", "0");
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server.Port());
    spinUntil([&] { return server.ClientCount() == 1 && peer.state() == QAbstractSocket::ConnectedState; });
    for (auto _ : state) {
        const std::int64_t target = received + static_cast<std::int64_t>(all.size() / 32);
        peer.write(reinterpret_cast<const char*>(all.data()), static_cast<qint64>(all.size()));
        spinUntil([&] { return received >= target; });
    }
    state.SetItemsProcessed(received);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_OneMegabyteOverLoopback)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
