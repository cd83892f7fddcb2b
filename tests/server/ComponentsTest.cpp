// The program's own position senders, as the measurement set-up creates them: they send over
// loopback from their creation until they are freed.
#include "measurement/antennas/AntennaList.h"
#include "outputs/nmea/PositionSenders.h"
#include "peers/udp/UdpCapture.h"
#include "server/app/Components.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace yuf::test {
namespace {

class SenderOwner final : public IyufNMEACallback, public IyufPosiStageNetCallback {
public:
    TyufAntennaList* GetAntennaList() override { return &list; }
    void LogServerMessage(const QString& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        log << text;
    }
    TyufAntennaList list{nullptr};
    std::mutex lock;
    QStringList log;
};

TEST(DefaultComponents, PositionSendersSendUntilFreed)
{
    // The NMEA log goes to the test's folder.
    TempDir dir;
    const QByteArray previousDataFolder = qgetenv("YUF_COMMON_APPDATA");
    qputenv("YUF_COMMON_APPDATA", dir.qpath().toLocal8Bit());
    TyufServerComponents components = DefaultServerComponents();
    ASSERT_TRUE(components.NMEASender);
    ASSERT_TRUE(components.PosiStageNetSender);
    SenderOwner owner;
    RyufPositionRec report;
    report.AntennaID = 101;
    report.TimeStampInMS = 1000;
    report.XinMM = 12000;
    report.YinMM = 5000;
    report.Valid = true;
    owner.list.AddData(nullptr, report, owner.list.clock().tickCount());

    UdpCapture nmea, psn;
    auto nmeaSender = components.NMEASender(owner, nullptr, 101, QStringLiteral("127.0.0.1"), nmea.port());
    auto psnSender = components.PosiStageNetSender(owner, QStringLiteral("127.0.0.1"), psn.port(), 40,
                                                   {{QStringLiteral("Ann"), 101}});
    ASSERT_TRUE(nmea.waitFor(1));
    EXPECT_TRUE(nmea.datagrams().front().startsWith("$GPGGA")) << nmea.datagrams().front().toStdString();
    // The info frame names the tracker.
    ASSERT_TRUE(waitUntil([&] {
        for (const QByteArray& d : psn.datagrams())
            if (d.contains("Ann"))
                return true;
        return false;
    }));

    // Freed senders have joined their threads: what they sent is already waiting on loopback and
    // is read by the first turns of the event loop; nothing comes after it.
    nmeaSender.reset();
    psnSender.reset();
    waitUntil([] { return false; }, 200);
    nmea.clear();
    psn.clear();
    EXPECT_FALSE(nmea.waitFor(1, 300));
    EXPECT_TRUE(psn.datagrams().empty());
    qputenv("YUF_COMMON_APPDATA", previousDataFolder);
}

} // namespace
} // namespace yuf::test
