/*
 * Takes in position reports, keeps them in a ring of samples in wire form and hands them to the
 * recorder and to each live client. Each reader has its own index, naming the next sample it is to
 * take; an index equal to the write position means nothing is new, so the ring holds at most one
 * sample less than its size for a reader. A timer drains all readers, and the writer makes room in
 * between when a reader is about to be lapped. Ring and write position are changed under
 * FCriticalSectionPosition, which is locked again by code already holding it and must therefore be
 * recursive. Runs of positions are bracketed by BeginPositions and EndPositions.
 */
#include "outputs/liveserver/JEPServer.h"

#include "outputs/protocol/ProtocolGame.h"
#include "model/transponder/TransponderData.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/util/DateTime.h"

#include <QCoreApplication>
#include <QThread>
#include <QtEndian>

namespace yuf {

// Wires the parts together but does not listen yet: the timer and the socket begin with start(). A
// missing clock is replaced by the system clock, and a missing recorder is allowed, which is why
// later code tests FRecorder.
TyufJEPServer::TyufJEPServer(std::unique_ptr<IyufServerRecorder> recorder, IClock* clock, QObject* parent)
    : QObject(parent)
    , FClock(clock ? clock : &systemClock())
    , FPositionSamples(std::make_unique<std::array<WireSample, cRingSize>>())
    , FRecorder(std::move(recorder))
{
    const TyufServerConfig* config = ServerConfig();
    FDBTBS = std::make_unique<TyufDBBatteryStatusThread>(config ? config->DatabaseConnectionString() : QString());
    // The log handler is in place before Start() at the end, so the thread does not run without
    // one.
    FDBTBS->SetOnLogMessage([this](const QString& text) { LogMessage(text); });
    if (FRecorder)
        FRecorder->SetCallback(this);
    FAntennaList = std::make_unique<TyufAntennaList>(this, FClock);
    // Connections are made as TyufClientConnection, the class that the casts in clientAt and in
    // the connect and disconnect handlers expect.
    FServerSocket = std::make_unique<TjepServerSocket>(
        [this](TjepPort& sender, ByteBuffer& datagram) { processClientDatagram(sender, datagram); },
        TyufProtocol::BoundaryCheck, clientConnectionClass<TyufClientConnection>());
    TjepServerLimits limits;
    limits.MaxClients = cMaxClients;
    limits.MaxBufferedBytes = cMaxBufferedBytes;
    limits.IdleTimeOutMS = cIdleTimeOutMS;
    FServerSocket->SetLimits(limits);
    FServerSocket->OnClientConnected = [this](TjepClientConnection& c) { onClientConnect(c); };
    FServerSocket->OnClientDisconnected = [this](TjepClientConnection& c) { onClientDisconnect(c); };
    FUpdateTimer.setInterval(cUpdateIntervalMs);
    // Qt's coarse timers may be off by about five percent; the precise type keeps to the
    // millisecond, for an even stream.
    FUpdateTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FUpdateTimer, &QTimer::timeout, this, [this] { onUpdateTimer(); });
    FDBTBS->Start();
}

// The order of the teardown matters. The recorder holds a callback to this object, so it is
// stopped and destroyed while socket and antenna list still exist. The socket goes before the
// antenna list.
TyufJEPServer::~TyufJEPServer()
{
    // Destroying a locked mutex is undefined. However deep the nesting, one unlock is enough,
    // because only the outermost BeginPositions locks.
    if (FBatchDepth > 0) { // a run of positions left open
        FBatchDepth = 0;
        FCriticalSectionPosition.unlock();
    }
    if (FRecorder && FRecorder->Recording())
        FRecorder->StopRecording();
    FRecorder.reset();
    FUpdateTimer.stop();
    // Clients closed by the shutdown do not call back into a server that is going away.
    FServerSocket->OnClientConnected = nullptr;
    FServerSocket->OnClientDisconnected = nullptr;
    FServerSocket.reset();
    FDBTBS.reset();
    FAntennaList.reset();
}

// ---- start and stop ------------------------------------------------------------------------------

void TyufJEPServer::start()
{
    const TyufServerConfig* config = ServerConfig();
    start(QStringLiteral("0.0.0.0"), config ? config->ServerPort() : QStringLiteral("2378"));
}

void TyufJEPServer::start(const QString& anInterface, const QString& aPort)
{
    FUpdateTimer.start();
    try {
        FServerSocket->start(anInterface, aPort);
    } catch (const ESocketError& e) {
        // The pause blocks the calling thread. A second failure is not caught here and reaches the
        // caller as ESocketError.
        LogMessage(QStringLiteral("TyufJEPServer.start: %1; trying once more").arg(QString::fromUtf8(e.what())));
        QThread::msleep(cListenRetryPauseMs);
        FServerSocket->start(anInterface, aPort);
    }
    FTimestampLastPosition = 0;
    FLastTimestampReceived = 0;
    // With the flag down, the next position is accepted as the latest whatever its tick.
    FHasLastPosition = false;
}

void TyufJEPServer::stop()
{
    FUpdateTimer.stop();
    FServerSocket->stop();
    // The recorder is stopped directly, not through SetRecording, so neither callbacks nor clients
    // are told of the end.
    if (FRecorder && FRecorder->Recording())
        FRecorder->StopRecording();
}

void TyufJEPServer::Clear()
{
    // Write position, samples and the indexes of all readers change together under the lock. An
    // index left behind would make its reader take the emptied slots for samples.
    std::lock_guard lock(FCriticalSectionPosition);
    FSampleBufWritePos = 0;
    // A timestamp of zero marks a slot as unwritten, and GetSampleIndexByJEPTimestamp relies on
    // that mark.
    for (WireSample& s : *FPositionSamples)
        s.fill(0);
    // Streams restart at the new write position, so nobody is sent the emptied slots.
    for (std::int32_t i = 0; i < ClientCount(); ++i)
        if (TyufClientConnection* client = clientAt(i))
            client->SetLastSampleSent(0);
    if (FRecorder)
        FRecorder->SetLastSampleRecorded(0);
    FAntennaList->Clear();
    FLastTimestampReceived = 0;
    FHasFirstPosition = false;
    FFirstTimeStampDataMS = 0;
    FFirstTimestampNTP = 0;
}

quint16 TyufJEPServer::Port() const
{
    return FServerSocket->Port();
}

// ---- the sample ring -----------------------------------------------------------------------------

std::int32_t TyufJEPServer::timeOfDayMS(std::uint32_t tick)
{
    // The clock's date is asked for only once per cTimeOfDaySyncMs; in between the tick is added
    // to the last reading. The unsigned difference survives the wrap of the tick: from 0xFFFFFFF0
    // to 0x10 it is 32 ms.
    if (!FTimeOfDaySynced || tick - FTimeOfDaySyncTick >= cTimeOfDaySyncMs) {
        FTimeOfDaySynced = true;
        FTimeOfDaySyncTick = tick;
        FTimeOfDayAtSync = FClock->now().time().msecsSinceStartOfDay();
        return FTimeOfDayAtSync;
    }
    // Past midnight the sum is brought back into the day: a reading of 86,399,900 and 250 ms more
    // give 86,400,150, hence 150.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(FTimeOfDayAtSync) + (tick - FTimeOfDaySyncTick))
                                     % cMsPerDay);
}

namespace {

// The live sample of a report in its 32-byte wire form (RyufJEPSample::writeTo), written in place.
void storeWireSample(std::uint8_t* w, const RyufPositionRec& report)
{
    // The wire counts tenths of a millisecond, so 1,000 ms are stored as 10,000. The cast comes
    // before the multiplication to keep it unsigned, where an overflow wraps instead of being
    // undefined.
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(report.TimeStampInMS) * 10u, w);
    // The offsets are a contract with the readers: timestampAt takes bytes 0 to 3, antennaAt bytes
    // 4 and 5, and clients receive the 32 bytes as they stand.
    qToLittleEndian<std::uint16_t>(report.AntennaID, w + 4);
    qToLittleEndian<std::uint16_t>(report.Quality, w + 6);
    qToLittleEndian<std::int32_t>(report.XinMM, w + 8);
    qToLittleEndian<std::int32_t>(report.YinMM, w + 12);
    qToLittleEndian<std::int32_t>(report.ZinMM, w + 16);
    qToLittleEndian<std::int32_t>(report.DistanceInMM, w + 20);
    qToLittleEndian<std::uint16_t>(report.SpeedInMMS, w + 24);
    qToLittleEndian<std::int16_t>(report.AccelInMMss, w + 26);
    w[28] = report.Telemetry.Type_;
    w[29] = report.Telemetry.CRC;
    qToLittleEndian<std::uint16_t>(report.Telemetry.Data, w + 30);
}

} // namespace

// Opens a run of positions. Calls may nest; only the first takes the lock and reads the clock, so
// all positions of the run share one tick and one time of day. The thread that begins a run must
// also end it, since the mutex belongs to it.
void TyufJEPServer::BeginPositions()
{
    if (FBatchDepth++ > 0)
        return;
    FCriticalSectionPosition.lock(); // for the whole run, not for each position
    FBatchTick = FClock->tickCount();
    FBatchTimeOfDay = timeOfDayMS(FBatchTick);
}

void TyufJEPServer::EndPositions()
{
    // An end without a begin is ignored; it would otherwise unlock a mutex that is not held.
    if (FBatchDepth == 0)
        return;
    if (--FBatchDepth == 0)
        FCriticalSectionPosition.unlock();
}

// Stores the report in the ring first, then passes it to the antenna list and notes the times of
// the first and latest position. Readers that the write position would catch up with are moved
// before the slot is written.
void TyufJEPServer::PositionDataRecevied(IyufMeasurementControl* control, RyufPositionRec& report)
{
    const bool batch = FBatchDepth > 0;
    {
        // Within a run received together the lock is held from its begin.
        std::unique_lock lock(FCriticalSectionPosition, std::defer_lock);
        if (!batch)
            lock.lock();
        // If a reader stood at this index, the write would make both positions equal and a full
        // ring would look empty. In a ring of 8 with the reader at 3 and the write position at 2,
        // seven samples wait; after the write both would be 3 and all would be lost to it.
        const std::int32_t next = nextIndex(FSampleBufWritePos);
        // More positions than the ring holds may come between two ticks (the queue of a
        // measurement system drained after a pause of the main thread): the slot to be written
        // must not be one the recorder or a live client has yet to take.
        if (FRecorder && FRecorder->Recording() && FRecorder->LastSampleRecorded() == next)
            feedRecorder();
        // A stream drained by the tick stands at the write position and can be caught only after
        // cLastRingIndex further writes. Until then the walk through the clients is spared: in a
        // ring of 8, seven writes are merely counted and the eighth checks.
        if (FWritesSinceTick < cLastRingIndex)
            ++FWritesSinceTick;
        else
            skipOverwrittenSamples(next);
        storeWireSample((*FPositionSamples)[static_cast<std::size_t>(FSampleBufWritePos)].data(), report);
        FSampleBufWritePos = next;
    }

    const std::uint32_t tick = batch ? FBatchTick : FClock->tickCount();
    const std::int32_t timeOfDay = batch ? FBatchTimeOfDay : timeOfDayMS(tick);
    // Set after the sample was stored. The ring, and so recorder and clients, keep the time the
    // report came with, while the antenna list gets the server's time of day.
    report.SetTimeStampInMS(timeOfDay);
    FAntennaList->AddData(control, report, tick);

    if (!FHasFirstPosition) {
        // Taken once, for the first position after the start or after Clear().
        FHasFirstPosition = true;
        FFirstTimeStampDataMS = timeOfDay;
        FFirstTimestampNTP = DaysFromDateTime(FClock->now()) - FTimeDifference;
    }
    // The reception tick never runs backwards (the time of day does, at midnight).
    if (!FHasLastPosition || static_cast<std::int32_t>(tick - FLastPositionTick) >= 0) {
        // The signed difference in the test also works across the wrap of the tick: after
        // 0xFFFFFFF0, a tick of 0x10 is 32 ms later and accepted, while a smaller one gives a
        // negative difference and is passed over.
        FHasLastPosition = true;
        FLastPositionTick = tick;
        FTimestampLastPosition = timeOfDay;
        FLastTimestampReceived = timeOfDay;
    }
}

RyufJEPSample TyufJEPServer::Sample(std::int32_t index) const
{
    // at() throws for an index outside the ring, where the two quick readers below do not check.
    const WireSample& wire = FPositionSamples->at(static_cast<std::size_t>(index));
    BinaryReader r(wire.data(), wire.size());
    RyufJEPSample sample;
    sample.readFrom(r);
    return sample;
}

std::uint32_t TyufJEPServer::timestampAt(std::int32_t index) const
{
    // Reads the four bytes in place, low byte first, without decoding the whole sample: 10 27 00
    // 00 is 0x2710, or 10,000.
    const WireSample& w = (*FPositionSamples)[static_cast<std::size_t>(index)];
    return std::uint32_t(w[0]) | std::uint32_t(w[1]) << 8 | std::uint32_t(w[2]) << 16 | std::uint32_t(w[3]) << 24;
}

std::uint16_t TyufJEPServer::antennaAt(std::int32_t index) const
{
    const WireSample& w = (*FPositionSamples)[static_cast<std::size_t>(index)];
    return static_cast<std::uint16_t>(w[4] | w[5] << 8);
}

// Finds the oldest sample not older than t, the place where a reconnected stream resumes. With
// 100, 200 and 300 in slots 0 to 2 and t = 150, the search starts behind slot 2, meets an
// unwritten slot, goes to 0 and returns 1. A sample with exactly the time t is included and is
// sent again.
std::int32_t TyufJEPServer::GetSampleIndexByJEPTimestamp(std::uint32_t t) const
{
    std::int32_t newest = FSampleBufWritePos - 1;
    if (newest < 0) {
        // At write position 0 the ring is either empty or has just wrapped; the last slot tells
        // which.
        if (timestampAt(cLastRingIndex) == 0)
            return 0;
        newest = cLastRingIndex;
    }
    // If t is later than everything stored, the stream resumes with the newest sample.
    if (timestampAt(newest) < t)
        return newest;
    // From the oldest slot on; an unwritten slot means the ring has not wrapped yet, so the
    // oldest sample is slot 0.
    std::int32_t i = nextIndex(newest);
    for (std::int32_t examined = 0; examined < cRingSize; ++examined) {
        if (i != 0 && timestampAt(i) == 0)
            i = 0;
        if (i == newest || timestampAt(i) >= t)
            return i;
        i = nextIndex(i);
    }
    return newest;
}

// ---- the 20 ms tick ------------------------------------------------------------------------------

void TyufJEPServer::feedRecorder()
{
    // Callers may hold the lock already. LastSampleRecorded() is in fact the index of the next
    // sample to record, and the loop ends when it meets the write position.
    std::lock_guard lock(FCriticalSectionPosition);
    std::int32_t r = FRecorder->LastSampleRecorded();
    if (r < 0 || r > cLastRingIndex)
        r = FSampleBufWritePos;
    while (r != FSampleBufWritePos) {
        RyufJEPSample sample = Sample(r);
        FRecorder->ProcessPositionSample(sample);
        r = nextIndex(r);
        // Stored after each sample, so if processing throws, the samples before it are not
        // recorded a second time.
        FRecorder->SetLastSampleRecorded(r);
    }
}

// Called before a write once the ring may be full. A stream standing at next gives up that one
// sample and moves on: in a ring of 8 it goes from 3 to 4 and still has seven samples after the
// write. The loss is counted for the log line of the next tick.
void TyufJEPServer::skipOverwrittenSamples(std::int32_t next)
{
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        TyufClientConnection* client = clientAt(i);
        if (client && client->LiveData() && !client->Dropped() && client->LastSampleSent() == next) {
            client->SetLastSampleSent(nextIndex(next)); // it keeps the newest ring's worth
            client->AddSkippedSamples(1);
        }
    }
}

void TyufJEPServer::onUpdateTimer()
{
    if (FRecorder && FRecorder->Recording()) {
        std::lock_guard lock(FCriticalSectionPosition);
        feedRecorder();
        // Asked after feeding, so the samples up to this tick are recorded before the recording is
        // ended.
        if (!FRecorder->CheckContinueRecording())
            SetRecording(false);
    }

    const std::int32_t count = ClientCount();
    // The list can get shorter while sending, as sendTo may drop a client; hence the second test
    // against the current count.
    for (std::int32_t i = 0; i < count && i < ClientCount(); ++i) {
        TyufClientConnection* client = clientAt(i);
        if (client && client->LiveData() && !client->Dropped()) {
            if (const std::int64_t skipped = client->TakeSkippedSamples())
                LogMessage(QStringLiteral("TyufJEPServer: %1 live samples skipped for the client at %2, the ring held "
                                          "only the newest")
                               .arg(skipped)
                               .arg(client->PeerAddr()));
            sendClientStream(*client);
        }
    }
    // The live streams served above now stand at the write position, so counting starts anew.
    FWritesSinceTick = 0;
}

// Packs all samples since the client's index into one update datagram. The number of samples is
// known only after filtering, so its place is reserved first and filled in at the end: of ten new
// samples with four from permitted antennas, the count is 4 and the samples take 128 bytes.
void TyufJEPServer::sendClientStream(TyufClientConnection& client)
{
    BinaryWriter w = TyufProtocol::encodeUpdate();
    const std::size_t countAt = w.size();
    w.i32(0);
    // An index outside the ring is replaced by the write position: the client then starts with the
    // next sample.
    if (client.LastSampleSent() < 0 || client.LastSampleSent() > cLastRingIndex)
        client.SetLastSampleSent(FSampleBufWritePos);
    const std::int32_t writePos = FSampleBufWritePos;
    std::int32_t index = client.LastSampleSent();
    std::uint32_t sent = 0;
    std::uint32_t lastTimestamp = client.LastJEPTimestamp();
    while (index != writePos) {
        if (client.CanAccessAntenna(antennaAt(index))) {
            const WireSample& wire = (*FPositionSamples)[static_cast<std::size_t>(index)];
            w.bytes(wire.data(), wire.size());
            ++sent;
            lastTimestamp = timestampAt(index);
        }
        // The index also passes samples the client may not see, so they are not sent later if
        // access is granted afterwards.
        index = nextIndex(index);
    }
    // Stored even when nothing is sent, since the tick's write count relies on the stream having
    // caught up.
    client.SetLastSampleSent(index);
    client.SetLastJEPTimestamp(lastTimestamp);
    if (sent == 0)
        return;
    w.patchU32(countAt, sent);
    TyufProtocol::formatDatagram(w, msg_Update);
    sendTo(client, w.take());
}

// ---- clients -------------------------------------------------------------------------------------

TyufClientConnection* TyufJEPServer::clientAt(std::int32_t index) const
{
    // The cast yields null for a connection of another class, which is why callers test the
    // result.
    return qobject_cast<TyufClientConnection*>(FServerSocket->Client(index));
}

TyufClientConnection* TyufJEPServer::clientByPortId(std::int32_t portId) const
{
    return qobject_cast<TyufClientConnection*>(FServerSocket->ClientByPortId(portId));
}

std::int32_t TyufJEPServer::ClientCount() const
{
    return FServerSocket->ClientCount();
}

QString TyufJEPServer::ClientPeerAddresses() const
{
    QString text;
    for (std::int32_t i = 0; i < ClientCount(); ++i)
        text += FServerSocket->Client(i)->PeerAddr() + QLatin1Char('\r');
    return text;
}

std::int32_t TyufJEPServer::NumberClientsLiveData() const
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        const TyufClientConnection* client = clientAt(i);
        if (client && client->LiveData())
            ++n;
    }
    return n;
}

void TyufJEPServer::sendTo(TyufClientConnection& client, const ByteBuffer& datagram)
{
    if (client.Dropped())
        return;
    const QAbstractSocket* socket = client.getSocket();
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Data a slow client does not fetch piles up in the socket's buffer, so the sum with the new
    // datagram is limited. With a limit of 1,000,000 and 999,000 bytes unsent, 1,000 more still
    // pass, while 1,001 close the connection.
    const std::int64_t unsent = socket->bytesToWrite();
    if (unsent + static_cast<std::int64_t>(datagram.size()) > FMaxUnsentBytes) {
        LogMessage(QStringLiteral("TyufJEPServer.sendTo: client %1:%2 does not read its data (%3 bytes unsent); "
                                  "connection closed")
                       .arg(client.PeerAddr(), client.PeerPort())
                       .arg(unsent));
        client.Drop();
        return;
    }
    client.sendToClient(datagram);
}

// Sends one encoded datagram to many clients. An except of 0 leaves nobody out; any other value is
// the port id of the client to skip.
void TyufJEPServer::sendToClients(const ByteBuffer& datagram, bool liveOnly, std::int32_t except)
{
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        TyufClientConnection* client = clientAt(i);
        if (!client || (liveOnly && !client->LiveData()) || (except != 0 && client->PortId() == except))
            continue;
        sendTo(*client, datagram);
    }
}

void TyufJEPServer::SendMessage(TyufEventMessageType type, const QString& text)
{
    sendToClients(TyufProtocol::encodeEventMessageText(type, text), false);
}

void TyufJEPServer::onClientConnect(TjepClientConnection& connection)
{
    auto* client = qobject_cast<TyufClientConnection*>(&connection);
    if (!client)
        return;
    LogMessage(QStringLiteral("TyufJEPServer.onClientConnect: Begin - ") + client->PeerAddr());
    // A new connection gets no samples until it asks for live data; the protocol version is the
    // first thing it is sent.
    client->SetLiveData(false);
    sendTo(*client, TyufProtocol::encodeProtocolVersion());
    LogMessage(QStringLiteral("TyufJEPServer.onClientConnect: End"));
}

void TyufJEPServer::onClientDisconnect(TjepClientConnection& connection)
{
    auto* client = qobject_cast<TyufClientConnection*>(&connection);
    if (!client)
        return;
    LogMessage(QStringLiteral("TyufJEPServer.onClientDisconnect: Begin"));
    // A live client that vanishes is treated as if it had switched live data off, so the
    // measurement can be deactivated when it was the last one.
    if (client->LiveData())
        handleLiveData(*client, 0);
    client->SetLiveData(false);
    LogMessage(QStringLiteral("TyufJEPServer.onClientDisconnect: End"));
}

// The measurement stays on as long as a recording runs or at least one client takes live data.
void TyufJEPServer::deactivateWhenIdle(const QString& origin)
{
    if (Recording() || NumberClientsLiveData() > 0)
        return;
    LogMessage(origin + QStringLiteral(": DeactivateMeasurement"));
    if (FCallbacks)
        FCallbacks->DeActivateMeasurement();
}

void TyufJEPServer::handleLiveData(TyufClientConnection& client, std::int32_t state)
{
    LogMessage(QStringLiteral("TyufJEPServer.handleLiveData: Begin: State=%1").arg(state));
    if (state != 0) {
        // Each start opens all antennas again; limits set by VisibleToChanged before it no longer
        // apply.
        InitiateAccessAntenna(client);
        // State 1 begins with the next sample. Other non-zero states keep the index the client
        // has, which the reconnect relies on.
        if (state == 1)
            client.SetLastSampleSent(FSampleBufWritePos);
        client.SetLiveData(true);
    } else {
        // Switched off first, since the idle test counts the live clients and must not count this
        // one.
        client.SetLiveData(false);
        deactivateWhenIdle(QStringLiteral("TyufJEPServer.handleLiveData"));
    }
    LogMessage(QStringLiteral("TyufJEPServer.handleLiveData: End"));
}

void TyufJEPServer::handleLogout(TyufClientConnection& client)
{
    LogMessage(QStringLiteral("TyufJEPServer.handleLogout: Begin"));
    // Logging out ends the stream but does not close the connection. As above, the flag falls
    // before the clients are counted.
    client.SetLiveData(false);
    if (!Recording() && NumberClientsLiveData() == 0) {
        LogMessage(QStringLiteral("TyufJEPServer.handleLogout: DeActivateMeasurement"));
        if (FCallbacks)
            FCallbacks->DeActivateMeasurement();
    }
    LogMessage(QStringLiteral("TyufJEPServer.handleLogout: End"));
}

void TyufJEPServer::InitiateAccessAntenna(TyufClientConnection& client)
{
    client.AllowAllAntennas();
}

QString TyufJEPServer::AllClientsText()
{
    return QCoreApplication::translate("TyufJEPServer", "all clients");
}

void TyufJEPServer::VisibleToChanged(const QString& name, std::uint16_t antennaId)
{
    // The name is either a user name or the translated text for everyone, so the caller must pass
    // exactly what AllClientsText() returns. Clients without live data are left out: they get all
    // antennas when their stream starts.
    const bool everyone = name == AllClientsText();
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        TyufClientConnection* client = clientAt(i);
        if (client && client->LiveData())
            client->SetCanAccessAntenna(antennaId, everyone || client->UserName() == name);
    }
}

// ---- recording -----------------------------------------------------------------------------------

void TyufJEPServer::StartRecording(std::int32_t minutes, bool ballTrackingVideo)
{
    // Queued like the request of a client, so both take the same path and run in the order they
    // were posted.
    post(msg_StartRecording, minutes, ballTrackingVideo);
}

void TyufJEPServer::handleStartRecording(std::int32_t minutes, bool ballTrackingVideo)
{
    // A start during a recording is ignored, and the running one keeps its time limit.
    if (!FRecorder || FRecorder->Recording())
        return;
    FTimeDifference = FCallbacks ? FCallbacks->NTPTimeDifference() : 0;
    FLastTimestampReceived = 0;
    FTimestampLastPosition = 0;
    FHasLastPosition = false;
    FBallTrackingVideoRecording = ballTrackingVideo;
    // The limit is set before SetRecording starts the recorder.
    FRecorder->SetMaxRecordingTimeInMin(minutes);
    SetRecording(true);
}

void TyufJEPServer::handleStopRecording()
{
    LogMessage(QStringLiteral("handleStopRecording: Begin"));
    if (Recording())
        SetRecording(false);
    // Sent even when nothing was being recorded, so that a stop request is answered in any case.
    SendMeasurementState(FCallbacks ? FCallbacks->GetMeasurementState() : imsNone, 0);
    LogMessage(QStringLiteral("handleStopRecording: End"));
}

// Switches the recorder first, then tells the callbacks and the clients, so both hear of a state
// already in force. Video files are moved last, after the recorder has stopped.
void TyufJEPServer::SetRecording(bool on)
{
    LogMessage(QStringLiteral("TyufJEPServer.SetRecording: Recording: %1").arg(on ? -1 : 0));
    if (FRecorder) {
        // The recording begins at the current write position; samples already in the ring do not
        // become part of it.
        if (on)
            FRecorder->StartRecording(FSampleBufWritePos, ServerConfig() && ServerConfig()->CreateYuffile());
        else
            FRecorder->StopRecording();
    }
    LogMessage(QStringLiteral("TyufJEPServer.SetRecording: FCallbacks.ServerRecordingStarted"));
    if (FCallbacks)
        FCallbacks->ServerRecordingStarted(on);
    LogMessage(QStringLiteral("TyufJEPServer.SetRecording: RecordingState"));
    RecordingState(on);
    if (!on && FRecorder)
        FRecorder->MoveVideoFiles();
    LogMessage(QStringLiteral("TyufJEPServer.SetRecording: Recording: End"));
}

void TyufJEPServer::RecordingState(bool on)
{
    sendToClients(TyufProtocol::encodeVideoRecording(on), false);
}

void TyufJEPServer::SendMeasurementState(TyufMeasurementStatus status, std::int32_t remainingMS)
{
    sendToClients(TyufProtocol::encodeMeasurementStateChanged(status, remainingMS), false);
}

void TyufJEPServer::handleEventFromWeb(const RyufEventFromWeb& event)
{
    if (Recording())
        FRecorder->ProcessEventFromWeb(event);
    // No client is left out here, so the one that sent the event gets it back as well.
    sendToClients(TyufProtocol::encodeEventToClient(event), false);
}

// ---- callbacks of the recorder and the antenna list ----------------------------------------------

void TyufJEPServer::GetCameraConfig(TyufArrayOfCamSetting& cameras)
{
    // Emptied first, so the caller finds no old entries when there are no callbacks to fill the
    // list.
    cameras.clear();
    if (FCallbacks)
        FCallbacks->GetCameraConfig(cameras);
}

void TyufJEPServer::LogMessage(const QString& text)
{
    if (FCallbacks)
        FCallbacks->LogServerMessage(text);
}

void TyufJEPServer::GameOnGUIDAssigned(const QString& guid)
{
    sendToClients(TyufProtocol::encodeGameOnGUIDAssigned(guid), true);
}

void TyufJEPServer::AntennaCameraStartedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna)
{
    // A negative index is not passed on; the cast to eight bits would turn -1 into camera 255.
    if (cameraIndex >= 0 && FCallbacks)
        FCallbacks->CameraStartedFollowing(static_cast<std::uint8_t>(cameraIndex), antenna);
}

void TyufJEPServer::AntennaCameraStoppedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna)
{
    if (cameraIndex >= 0 && FCallbacks)
        FCallbacks->CameraStoppedFollowing(static_cast<std::uint8_t>(cameraIndex), antenna);
}

} // namespace yuf
