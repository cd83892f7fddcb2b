#pragma once
// The PosiStageNet output of the selected pitch: every 10 ms a data frame with the position of
// every tracker, every second an info frame with the system and tracker names, over UDP (by
// default to the multicast group 236.10.10.10, port 56565). Positions come from the live antenna
// list (each antenna looked up every cycle; one that has not reported for 10 s, or is not in the
// list, is sent at 0, 0 and its height offset). Time stamps are microseconds since the output was
// created, on the monotonic clock, so local midnight changes nothing.

#include "outputs/nmea/PositionSenders.h"
#include "outputs/udp/PosiStageNetPackets.h"
#include "outputs/udp/SenderThread.h"
#include "outputs/feeds/UdpSender.h"
#include "shared/thread/Clock.h"

#include <atomic>
#include <mutex>

namespace yuf {

class TyufAntennaList;

class TyufPosiStageNetThread final : public IyufPositionSender, public TyufSenderThread {
public:
    static constexpr std::int32_t cUpdateIntervalMS = 10;
    static constexpr std::int32_t cInfoIntervalMS = 1000;
    static constexpr std::uint16_t cDefaultPort = 56565;

    // aClock: the monotonic clock (the system's when none).
    TyufPosiStageNetThread(IyufPosiStageNetCallback* aCallBack, const QString& aDestination, std::uint16_t aPort,
                           IClock* aClock = nullptr);
    ~TyufPosiStageNetThread() override;

    // Main thread; also while the output runs (a second call for an antenna renames its tracker).
    std::int32_t AddTracker(const QString& aName, std::uint16_t anAntennaID);
    // How far ahead a newly arrived position is sent (ms; the server setting
    // "PosiStageNetPredictionTimeMS"); any thread.
    void SetPredictTimeMS(std::int32_t aMS) { FPredictTimeMS.store(aMS); }
    std::int64_t InfoFramesSent() const { return FInfoFrames.load(); }
    std::int64_t DataFramesSent() const { return FDataFrames.load(); }

protected:
    void Starting() override;
    void Cycle() override;
    void Finishing() override;

private:
    std::uint64_t timestampUS();
    void send(const std::vector<QByteArray>& aPackets);

    TyufAntennaList* FAntennaList = nullptr;
    const QString FDestination;
    const std::uint16_t FPort;
    IClock& FClock;
    std::uint32_t FStartTick;
    std::uint64_t FElapsedMS = 0; // across tick wraps
    std::uint32_t FLastTick;
    std::uint32_t FInfoTick;
    bool FInfoLogged = false;
    std::atomic<std::int32_t> FPredictTimeMS{0};
    std::mutex FTrackersLock;
    TyufPSNPackets FPackets;
    TyufUdpSender FUDPSocket;
    std::atomic<std::int64_t> FInfoFrames{0};
    std::atomic<std::int64_t> FDataFrames{0};
};

} // namespace yuf
