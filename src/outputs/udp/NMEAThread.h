#pragma once
// The NMEA output of one prepared transponder: ten times a second the transponder's last valid
// position on the pitch as a GPS position, sent as a GGA and a VTG sentence over UDP to the
// transponder's NMEA address, and written to the thread's own log file.
//
// - Positions come from the live antenna list, whose entry the thread looks up each cycle (a
//   transponder the list does not hold yet is sent as soon as it reports a valid position); the
//   thread marks its own follow slot in the list (main thread).
// - Speed is the distance between the oldest and newest report of the recent track over the time
//   between them; course follows it above 0.278 m/s.
// - The log file is "NMEA_<antenna id>.log" in the feeds' log folder; when it cannot be written
//   the sentences still go out.
// - Created and freed on the main thread; freed before the antenna list.

#include "outputs/nmea/PositionSenders.h"
#include "outputs/udp/NMEASentences.h"
#include "outputs/udp/SenderThread.h"
#include "outputs/feeds/UdpSender.h"
#include "shared/log/FileLogger.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace yuf {

class TyufAntennaList;
class TyufField;
class TyufFollowAntenna;

class TyufNMEAThread final : public IyufPositionSender, public TyufSenderThread {
public:
    static constexpr std::int32_t cUpdateIntervalMS = 100;

    // aField may be none (angle 0, origin 0, 0). aLogFolder: where the log file goes (ending in
    // "/"; empty: the feeds' log folder).
    TyufNMEAThread(IyufNMEACallback* aCallBack, const TyufField* aField, std::uint16_t anAntennaID,
                   const QString& anAddress, std::int32_t aPort, const QString& aLogFolder = {});
    ~TyufNMEAThread() override;

    const RyufNMEAGeometry& Geometry() const { return FGeometry; }
    std::uint16_t AntennaID() const { return FAntennaID; }
    // Datagrams sent so far.
    std::int64_t Sent() const { return FSent.load(); }
    QString LogFileName() const { return FDataLogger.Filename(); }

protected:
    void Starting() override;
    void Cycle() override;

private:
    void followEntry(); // main thread

    TyufAntennaList* FAntennaList = nullptr;
    const std::uint16_t FAntennaID;
    const QString FAddress;
    const std::int32_t FPort;
    RyufNMEAGeometry FGeometry;
    double FLastDirection = 0;
    bool FFirstWritten = false;
    TyufUdpSender FUDPSocket;
    TyufFileLogger FDataLogger;
    std::int32_t FFollowIndex = -1;
    std::unique_ptr<TyufFollowAntenna> FFollowAntenna; // main thread only
    std::atomic<bool> FFollowAsked{false};
    std::unique_ptr<QObject> FMainThreadContext;
    std::atomic<std::int64_t> FSent{0};
};

} // namespace yuf
