/*
 * Sends one transponder's position, course and speed as NMEA sentences over UDP and logs each
 * sentence sent. The constructor prepares the geometry, the follow slot and the log; Starting
 * opens the socket, and each Cycle takes a snapshot of the antenna entry, converts it and sends
 * two datagrams. FFollowAntenna is handled on the main thread, so Cycle posts followEntry there
 * through FMainThreadContext instead of calling it.
 */
#include "outputs/udp/NMEAThread.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/antennas/FollowData.h"
#include "model/field/Field.h"
#include "outputs/feeds/FeedFiles.h"
#include "shared/thread/PoolTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cmath>

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufNMEAThread");

// Without a callback the function is empty. Otherwise it holds the bare pointer, so the callback
// must outlive the thread object.
TyufSenderThread::TyufLogFunction logTo(IyufNMEACallback* callback)
{
    if (!callback)
        return {};
    return [callback](const QString& text) { callback->LogServerMessage(text); };
}

} // namespace

TyufNMEAThread::TyufNMEAThread(IyufNMEACallback* aCallBack, const TyufField* aField, std::uint16_t anAntennaID,
                               const QString& anAddress, std::int32_t aPort, const QString& aLogFolder)
    : TyufSenderThread(cClass, cUpdateIntervalMS, logTo(aCallBack)), FAntennaID(anAntennaID), FAddress(anAddress),
      FPort(aPort), FMainThreadContext(std::make_unique<QObject>())
{
    // Queued calls run in the thread their context object belongs to; when constructed elsewhere,
    // the context is moved so that followEntry still runs on the main thread.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        FMainThreadContext->moveToThread(app->thread());
    FAntennaList = aCallBack ? aCallBack->GetAntennaList() : nullptr;
    if (FAntennaList) {
        FFollowIndex = FAntennaList->AddCamera(-1, -1);
        // Takes the slot at once if the list already holds the transponder; otherwise Cycle asks
        // for it when the entry first turns up.
        followEntry();
    }
    if (aField) {
        FGeometry = NMEAGeometry(aField->GetGPSZeroPoint(), aField->GetGPSPoint1(), aField->GetGPSPoint2());
        LogMessage(cClass + QStringLiteral(".InitCalculations: FieldAngle=") +
                   QString::number(FGeometry.FieldAngle * 180.0 / cPi, 'f', 2));
    } else {
        LogMessage(cClass + QStringLiteral(".InitCalculations: No Field assigned"));
    }
    // Each output keeps its own log, written afresh for each run.
    try {
        const QString folder = aLogFolder.isEmpty() ? LiveFeedLogFolder() : aLogFolder;
        const QString file = folder + QStringLiteral("NMEA_%1.log").arg(anAntennaID);
        QFile::remove(file);
        FDataLogger.SetName(QStringLiteral("NMEA"));
        if (!FDataLogger.SetFilename(file))
            LogMessage(cClass + QStringLiteral(".Create: no NMEA log: ") + FDataLogger.ErrorString());
    } catch (const std::exception& e) {
        LogMessage(cClass + QStringLiteral(".Create: no NMEA log: ") + QString::fromUtf8(e.what()));
    }
    FDataLogger.Start();
}

TyufNMEAThread::~TyufNMEAThread()
{
    // The order matters: Cycle uses the members released below and may post to the context, so it
    // has to end first. The context goes next, because queued calls hold this.
    Stop();
    FMainThreadContext.reset(); // queued follow requests are dropped
    FFollowAntenna.reset();
}

void TyufNMEAThread::followEntry()
{
    // Makes a second call harmless: Cycle posts its request even when the constructor has already
    // taken the slot.
    if (FFollowAntenna || !FAntennaList || FFollowIndex < 0)
        return;
    if (TyufAntennaData* entry = FAntennaList->ItemByAntennaID(FAntennaID)) {
        try {
            FFollowAntenna = std::make_unique<TyufFollowAntenna>(*entry, FFollowIndex);
        } catch (const std::exception&) {
            // an entry without this slot (the list was cleared and rebuilt): the next one will do
        }
    }
}

void TyufNMEAThread::Starting()
{
    FUDPSocket.Open(FAddress, static_cast<std::uint16_t>(FPort));
}

void TyufNMEAThread::Cycle()
{
    if (!FAntennaList)
        return;
    // The shared pointer keeps the entry alive for this cycle even if the list drops it meanwhile.
    const std::shared_ptr<TyufAntennaData> entry = FAntennaList->SharedItemByAntennaID(FAntennaID);
    if (!entry)
        return;
    // The exchange lets only the first cycle that finds an entry post the call, not ten cycles a
    // second.
    if (!FFollowAsked.exchange(true))
        postQueuedCall(FMainThreadContext.get(), [this] { followEntry(); });
    // Position and motion both come from this one copy, so they belong to the same state of the
    // entry.
    const TyufAntennaData::Snapshot s = entry->GetSnapshot();
    const RyufGPSPosition position = NMEAPosition(FGeometry, s.LastValidPos);
    if (!position.Valid)
        return;
    if (!FFirstWritten) {
        FFirstWritten = true;
        LogMessage(cClass + QStringLiteral(".Execute: First Data written for TP ") + QString::number(FAntennaID));
    }
    // FLastDirection carries the course from cycle to cycle. It starts at 0, which VTGBody writes
    // as an empty field until the transponder first moves fast enough.
    const RyufNMEAMotion motion = NMEAMotion(FGeometry, s.FirstKnown, s.LastKnown, FLastDirection);
    // The sentence carries the clock time of this cycle, not the time stamp of the report.
    const QDateTime now = QDateTime::currentDateTimeUtc(); // the local time in UTC
    QString error;
    for (const QString& body : {GGABody(now, position.Latitude, position.Longitude),
                                VTGBody(motion.CourseDeg, motion.SpeedMS)}) {
        // A failed send leaves Cycle by exception, so the failed sentence is neither counted nor
        // logged, and a failed GGA also skips the VTG. A full cycle adds 2 to FSent.
        if (!FUDPSocket.Send(NMEASentence(body), &error))
            throw std::runtime_error(error.toStdString());
        FSent.fetch_add(1);
        FDataLogger.Add(QString::fromLatin1(NMEASentence(body, false)));
    }
}

} // namespace yuf
