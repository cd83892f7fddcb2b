// The live server's road of a position: storing one report (ring, time of day, antenna list), and
// the whole live stream over loopback: 20,000 positions a second over 100 antennas into the
// server while 50 desktop clients on another thread read their live data, each checking that its
// stream has no gap, with the delay from storing a sample to its arrival at the client (and the
// same with one more client that never reads), and the same with a web page polling the newest
// positions of a 90-minute recording of 100 athletes twice a second on the main thread (its first
// answer, before the measurement, is reported apart).
//
//   build/bench/bench_liveserver --benchmark_filter=Stream
#include "outputs/liveserver/JEPServer.h"
#include "outputs/web/WebPositionsSession.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace yuf;

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Resident memory of this process in KiB.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

RyufPositionRec report(std::uint16_t antenna, std::int32_t ms, std::int32_t sequence)
{
    RyufPositionRec r;
    r.AntennaID = antenna;
    r.TimeStampInMS = ms;
    r.XinMM = sequence;
    r.YinMM = 2000;
    r.ZinMM = 1100;
    r.Quality = 90;
    r.Valid = true;
    r.SpeedInMMS = 5000;
    return r;
}

// Storing one position with the system clock (the server's own) and with a clock that costs
// nothing, which leaves the ring and the antenna list.
void BM_StorePosition(benchmark::State& state)
{
    FakeClock fake;
    TyufJEPServer server(nullptr, state.range(0) ? nullptr : &fake);
    std::int32_t n = 0;
    for (auto _ : state) {
        RyufPositionRec r = report(static_cast<std::uint16_t>(1 + n % 100), n + 1, n);
        server.PositionDataRecevied(nullptr, r);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "system clock" : "fake clock");
}
BENCHMARK(BM_StorePosition)->Arg(1)->Arg(0);

// One desktop client read by the reader thread: the bytes not yet cut into datagrams and the
// sequence number the next sample must carry.
struct ReaderClient {
    int fd = -1;
    std::vector<std::uint8_t> pending;
    std::int64_t next = 0;
    std::int64_t received = 0;
    std::int64_t lost = 0;
};

int connectLoopback(quint16 port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void sendAll(int fd, const ByteBuffer& d)
{
    std::size_t at = 0;
    while (at < d.size()) {
        const ssize_t n = ::send(fd, d.data() + at, d.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += static_cast<std::size_t>(n);
    }
}

// Latencies in 0.1 ms buckets up to one second (the last bucket holds everything beyond).
struct Histogram {
    std::vector<std::int64_t> buckets = std::vector<std::int64_t>(10001, 0);
    std::int64_t count = 0;
    void add(std::int64_t ns)
    {
        ++buckets[static_cast<std::size_t>(std::clamp<std::int64_t>(ns / 100000, 0, 10000))];
        ++count;
    }
    double percentileMs(double p) const
    {
        const std::int64_t wanted = static_cast<std::int64_t>(p * static_cast<double>(count));
        std::int64_t seen = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            seen += buckets[i];
            if (seen > wanted)
                return static_cast<double>(i + 1) / 10.0;
        }
        return 1000.0;
    }
    double maxMs() const
    {
        for (std::size_t i = buckets.size(); i-- > 0;)
            if (buckets[i] != 0)
                return static_cast<double>(i + 1) / 10.0;
        return 0;
    }
};

// Positions a second fed in, clients reading, seconds measured.
constexpr int cRate = 20000;
constexpr int cClients = 50;
constexpr int cAntennas = 100;

void BM_LiveStream(benchmark::State& state)
{
    const bool withStalledClient = state.range(0) != 0;
    const int seconds = static_cast<int>(state.range(1));
    const bool webPoll = state.range(2) != 0;
    std::unique_ptr<bench::RecordingAtMinute90> web;
    double firstPollMs = 0;
    if (webPoll) {
        web = std::make_unique<bench::RecordingAtMinute90>();
        // The page has been open since the recording started: its first answer, which takes the
        // window's figures of the whole 90 minutes, comes before the measurement (and is reported).
        const std::int64_t begin = nowNs();
        benchmark::DoNotOptimize(web->Poll());
        firstPollMs = static_cast<double>(nowNs() - begin) / 1e6;
    }
    for (auto _ : state) {
        TyufJEPServer server;
        server.start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
        const quint16 port = server.Port();

        // Stored time of every sample, by sequence number (written by this thread before the
        // sample is stored, read by the reader thread after it arrived).
        const std::size_t capacity = static_cast<std::size_t>(cRate) * static_cast<std::size_t>(seconds + 2);
        std::vector<std::atomic<std::int64_t>> storedAt(capacity);
        std::atomic<bool> stop{false};
        std::atomic<int> ready{0};
        Histogram latency;
        std::vector<ReaderClient> clients(cClients);
        int stalled = -1;

        std::thread reader([&] {
            for (auto& c : clients) {
                c.fd = connectLoopback(port, 0);
                sendAll(c.fd, TyufProtocol::encodeLiveData(1));
            }
            if (withStalledClient) {
                stalled = connectLoopback(port, 4096);
                sendAll(stalled, TyufProtocol::encodeLiveData(1));
            }
            ready = 1;
            std::vector<pollfd> fds;
            for (auto& c : clients)
                fds.push_back(pollfd{c.fd, POLLIN, 0});
            std::vector<std::uint8_t> chunk(1 << 16);
            while (!stop.load()) {
                if (::poll(fds.data(), fds.size(), 50) <= 0)
                    continue;
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    if (!(fds[i].revents & POLLIN))
                        continue;
                    ReaderClient& c = clients[i];
                    const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
                    if (n <= 0)
                        continue;
                    const std::int64_t arrived = nowNs();
                    c.pending.insert(c.pending.end(), chunk.begin(), chunk.begin() + n);
                    std::size_t at = 0;
                    for (;;) {
                        const std::int32_t length = TyufProtocol::BoundaryCheck(
                            c.pending.data() + at, static_cast<std::int32_t>(c.pending.size() - at));
                        if (length <= 0)
                            break;
                        const std::span<const std::uint8_t> d(c.pending.data() + at, static_cast<std::size_t>(length));
                        if (TyufProtocol::DatagramType(d) == msg_Update) {
                            TyufArrayOfJEPSamples samples;
                            TyufProtocol::decodeUpdate(d, samples);
                            for (const auto& s : samples) {
                                if (s.XinMM != c.next)
                                    c.lost += std::max<std::int64_t>(0, s.XinMM - c.next);
                                c.next = s.XinMM + 1;
                                ++c.received;
                                const auto seq = static_cast<std::size_t>(s.XinMM);
                                if (seq < capacity)
                                    latency.add(arrived - storedAt[seq].load(std::memory_order_relaxed));
                            }
                        }
                        at += static_cast<std::size_t>(length);
                    }
                    c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        });

        const int expected = cClients + (withStalledClient ? 1 : 0);
        QEventLoop loop;
        QTimer wait;
        QObject::connect(&wait, &QTimer::timeout, [&] {
            if (ready.load() && server.NumberClientsLiveData() == expected)
                loop.quit();
        });
        wait.start(5);
        loop.exec();
        wait.stop();

        // Feed by the clock: whatever is due at each turn of the 1 ms timer.
        std::int64_t fed = 0;
        const std::int64_t start = nowNs();
        long memoryAfterOneSecond = 0;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            const std::int64_t elapsed = nowNs() - start;
            if (elapsed >= static_cast<std::int64_t>(seconds) * 1000000000) {
                loop.quit();
                return;
            }
            if (memoryAfterOneSecond == 0 && elapsed >= 1000000000)
                memoryAfterOneSecond = residentKiB();
            const std::int64_t due = elapsed * cRate / 1000000000;
            for (; fed < due; ++fed) {
                const auto seq = static_cast<std::int32_t>(fed);
                storedAt[static_cast<std::size_t>(fed)].store(nowNs(), std::memory_order_relaxed);
                RyufPositionRec r = report(static_cast<std::uint16_t>(1 + seq % cAntennas), seq / 20 + 1, seq);
                server.PositionDataRecevied(nullptr, r);
            }
        });
        // The page's requests, answered on the main thread between the feed's turns.
        Histogram polls;
        QTimer page;
        QObject::connect(&page, &QTimer::timeout, [&] {
            const std::int64_t begin = nowNs();
            benchmark::DoNotOptimize(web->Poll());
            polls.add(nowNs() - begin);
        });
        feed.start(1);
        if (webPoll)
            page.start(500);
        loop.exec();
        feed.stop();
        page.stop();
        // Let the last tick reach the clients.
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        const long memoryAtEnd = residentKiB();
        stop = true;
        reader.join();

        std::int64_t received = 0, lost = 0, shortBy = 0;
        for (auto& c : clients) {
            received += c.received;
            lost += c.lost;
            shortBy += fed - c.next; // not yet arrived or never sent
            ::close(c.fd);
        }
        if (stalled >= 0)
            ::close(stalled);
        state.counters["fed_per_s"] = static_cast<double>(fed) / seconds;
        state.counters["received"] = static_cast<double>(received);
        state.counters["lost"] = static_cast<double>(lost);
        state.counters["missing_at_end"] = static_cast<double>(shortBy);
        state.counters["p50_ms"] = latency.percentileMs(0.50);
        state.counters["p99_ms"] = latency.percentileMs(0.99);
        state.counters["max_ms"] = latency.maxMs();
        state.counters["rss_growth_KiB"] = static_cast<double>(memoryAtEnd - memoryAfterOneSecond);
        state.counters["clients_left"] = server.ClientCount();
        if (webPoll) {
            state.counters["web_polls"] = static_cast<double>(polls.count);
            state.counters["web_poll_max_ms"] = polls.maxMs();
            state.counters["web_first_poll_ms"] = firstPollMs;
        }
    }
    state.SetLabel(std::string(withStalledClient ? "50 clients + 1 stalled" : "50 clients") +
                   (webPoll ? " + web page at 2 Hz" : ""));
}
BENCHMARK(BM_LiveStream)
    ->Args({0, 10, 0})
    ->Args({1, 10, 0})
    ->Args({0, 10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
