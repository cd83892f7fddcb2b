/*
 * The worker thread of the sender base calls Cycle, which copies the last known report of each
 * tracker's antenna into the packet builder and sends the data packets; when the info interval has
 * passed, info packets go out first. AddTracker and Cycle share the builder under one lock, while
 * the prediction time and frame counters are atomics. A failed send throws, and the base class
 * logs it before the next cycle.
 */
#include "outputs/udp/PosiStageNetThread.h"

#include "measurement/antennas/AntennaList.h"

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufPosiStageNetThread");

TyufSenderThread::TyufLogFunction logTo(IyufPosiStageNetCallback* callback)
{
    if (!callback)
        return {};
    return [callback](const QString& text) { callback->LogServerMessage(text); };
}

} // namespace

// Members are initialised in declaration order, so FClock must stay declared before FStartTick,
// and that before the two ticks copied from it.
TyufPosiStageNetThread::TyufPosiStageNetThread(IyufPosiStageNetCallback* aCallBack, const QString& aDestination,
                                               std::uint16_t aPort, IClock* aClock)
    : TyufSenderThread(cClass, cUpdateIntervalMS, logTo(aCallBack)), FDestination(aDestination), FPort(aPort),
      FClock(aClock ? *aClock : systemClock()), FStartTick(FClock.tickCount()), FLastTick(FStartTick),
      FInfoTick(FStartTick)
{
    FAntennaList = aCallBack ? aCallBack->GetAntennaList() : nullptr;
    LogMessage(cClass + QStringLiteral(".Create: UDP Destination: ") + aDestination + QLatin1Char(':') +
               QString::number(aPort));
}

TyufPosiStageNetThread::~TyufPosiStageNetThread()
{
    // Joined here because the thread calls this class's overrides and uses its members, which are
    // gone once the base destructor runs.
    Stop();
}

std::int32_t TyufPosiStageNetThread::AddTracker(const QString& aName, std::uint16_t anAntennaID)
{
    std::lock_guard<std::mutex> g(FTrackersLock);
    return FPackets.AddTracker(aName, anAntennaID);
}

std::uint64_t TyufPosiStageNetThread::timestampUS()
{
    const std::uint32_t tick = FClock.tickCount();
    // A step from 4294967290 to 4 adds 10 ms.
    FElapsedMS += static_cast<std::uint32_t>(tick - FLastTick); // unsigned: a wrapped tick still counts forward
    FLastTick = tick;
    return FElapsedMS * 1000u;
}

void TyufPosiStageNetThread::send(const std::vector<QByteArray>& aPackets)
{
    QString error;
    for (const QByteArray& p : aPackets)
        if (!FUDPSocket.Send(p, &error))
            throw std::runtime_error(error.toStdString());
}

void TyufPosiStageNetThread::Starting()
{
    FUDPSocket.Open(FDestination, FPort);
}

void TyufPosiStageNetThread::Cycle()
{
    std::lock_guard<std::mutex> g(FTrackersLock);
    const std::uint64_t now = timestampUS();
    const std::uint32_t tick = FClock.tickCount();
    if (static_cast<std::uint32_t>(tick - FInfoTick) > static_cast<std::uint32_t>(cInfoIntervalMS)) {
        // Set before sending, so a failed info frame waits for the next interval instead of being
        // retried every cycle.
        FInfoTick = tick;
        send(FPackets.InfoPackets(now));
        FInfoFrames.fetch_add(1);
        if (!FInfoLogged) {
            FInfoLogged = true;
            LogMessage(cClass + QStringLiteral(".Execute: ") + QString::number(FPackets.TrackerCount()) +
                       QStringLiteral(" Trackers"));
        }
    }
    const std::int32_t predict = FPredictTimeMS.load();
    for (std::int32_t i = 0; i < FPackets.TrackerCount(); ++i) {
        RyufPositionRec report;
        report.Clear();
        if (FAntennaList)
            if (const auto entry = FAntennaList->SharedItemByAntennaID(FPackets.AntennaID(i)))
                report = entry->LastKnown();
        FPackets.SetPosition(i, report, predict);
    }
    send(FPackets.DataPackets(now));
    FDataFrames.fetch_add(1);
}

void TyufPosiStageNetThread::Finishing()
{
    LogMessage(cClass + QStringLiteral(".Execute: Finished"));
}

} // namespace yuf
