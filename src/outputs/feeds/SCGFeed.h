#pragma once
// The SCG feed: every 10 ms it looks at the agility analysis of the recording and sends text
// lines over UDP to an SCG timing system, each also written to "SCGData.log" in the feeds' log
// folder:
// - "P|..." lines of the run in progress (the one with the most crossings; the first found on a
//   tie), one per 100 ms of indexed data while the position is on the field;
// - "P|..." lines of each finished run, in ten consecutive cycles, after which that
//   transponder's running runs are dropped;
// - "O|..." lines of each flight of the horse over an obstacle, once.
// The analysis is read only through copies the analysis side hands out and changed only through
// its calls (report counts, dropped runs, flights marked sent), which it guards.

#include "database/results/CalculationResults.h"
#include "outputs/feeds/FeedThread.h"
#include "outputs/feeds/UdpSender.h"
#include "shared/log/FileLogger.h"

#include <functional>

namespace yuf {

class TyufSCGConnectionThread final : public TyufLiveFeedThread {
public:
    static constexpr std::int32_t cUpdateIntervalMS = 10;
    static constexpr std::int32_t cFinishedReports = 10;
    // The line of the operator's test.
    static const char* const cTestLine;

    // Where the feed finds a transponder's analysis (the calculation's results by default).
    struct RyufAgilitySources {
        IyufAgilityInfoResults* Agility = nullptr;
        IyufEquestrianResults* Equestrian = nullptr;
    };
    using TyufSourcesOf = std::function<RyufAgilitySources(TyufTransponderData&)>;

    // aLogFolder: where SCGData.log goes (ending in "/"; empty: the feeds' log folder). Raises
    // std::runtime_error when the addresses cannot be used.
    TyufSCGConnectionThread(TyufDataset* aDataSet, const QString& aDestinationAddress, const QString& aLocalAddress,
                            std::int32_t aPort, const QString& aLogFolder = {}, TyufSourcesOf aSources = {});
    ~TyufSCGConnectionThread() override;

    // Sends the test line now, on the caller's thread (not logged to the data file).
    void TestMessage();
    // One cycle (the thread runs it every 10 ms).
    void SendPlayerData();
    QString DataLogFileName() const { return FDataLogger.Filename(); }

    // The default sources: the transponder's calculation read as results.
    static RyufAgilitySources CalculationSources(TyufTransponderData& aTransponder);

protected:
    void Execute() override;

private:
    struct RyufActiveRun {
        TyufdbAgilityTest* Test = nullptr;
        std::int32_t LastSendTimestamp = 0;
    };
    void send(const QString& aLine, bool aToDataLog = true);
    void sendCrossingInfo(const RyufAgilityRunInfo& aRun, std::uint16_t anAntenna, IyufEquestrianResults* anInfo);

    TyufUdpSender FUDPSocket;
    TyufFileLogger FDataLogger;
    TyufSourcesOf FSources;
    RyufActiveRun FActiveRun;
};

} // namespace yuf
