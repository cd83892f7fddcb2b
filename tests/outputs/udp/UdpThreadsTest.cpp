// The NMEA and PosiStageNet senders read the antennas' tracks on their threads while the main
// thread enters 20,000 reports a second; one NMEA output and the PosiStageNet output are freed
// while they run. Run it under ThreadSanitizer as well (label threads).
#include "UdpTestSupport.h"

#include "outputs/udp/NMEAThread.h"
#include "outputs/udp/PosiStageNetThread.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

TEST(UdpThreads, SendersReadTracksWhileReportsArrive)
{
    TempDir logs;
    SenderHost host;
    UdpCapture receiver;
    std::vector<std::unique_ptr<TyufNMEAThread>> nmea;
    for (std::uint16_t a = 1; a <= 5; ++a) {
        nmea.push_back(std::make_unique<TyufNMEAThread>(&host, nullptr, a, "127.0.0.1", receiver.port(),
                                                        logs.qpath() + "/"));
        nmea.back()->Start();
    }
    auto psn = std::make_unique<TyufPosiStageNetThread>(&host, "127.0.0.1", receiver.port());
    for (std::uint16_t a = 1; a <= 100; ++a)
        psn->AddTracker(QStringLiteral("T%1").arg(a), a);
    psn->Start();
    // 100 antennas at 200 Hz: 200 reports every 10 ms.
    auto next = std::chrono::steady_clock::now();
    std::int32_t t = 40000000;
    for (int round = 0; round < 300; ++round) {
        for (int k = 0; k < 200; ++k) {
            const auto a = static_cast<std::uint16_t>(1 + k % 100);
            host.list.AddData(nullptr, report(a, t + k / 100, 1000 * a + round * 10, 500 * (k % 7)),
                              host.list.clock().tickCount());
        }
        t += 10;
        if (round == 150) {
            nmea.pop_back(); // freed while it runs
            psn.reset();
            psn = std::make_unique<TyufPosiStageNetThread>(&host, "127.0.0.1", receiver.port());
            psn->AddTracker("A", 1);
            psn->Start();
        }
        QCoreApplication::processEvents();
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    for (const auto& n : nmea)
        EXPECT_GT(n->Sent(), 0);
    EXPECT_GT(psn->DataFramesSent(), 0);
    psn.reset();
    nmea.clear();
}
