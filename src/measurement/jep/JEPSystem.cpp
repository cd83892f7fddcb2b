/*
 * Brings the position hub from idle to running and keeps it there. A start opens the control
 * server and tells the hub, over two short client connections, which addresses to use. The hub
 * connects back, and its answers trigger the next steps: connect, parameter, system and
 * transponder files, initialize, start. Arriving frames are queued and handled in order, and timed
 * waits hold that queue so that the protocol's order stands. Timers, sockets and Stop share the
 * state in FStartUpSequenceInternal; a watchdog begins again when the hub is missing or silent.
 */
#include "measurement/jep/JEPSystem.h"

#include "measurement/antennas/AntennaList.h"
#include "measurement/base/PreparedTransponderFile.h"
#include "measurement/jep/JEPSettingsFiles.h"
#include "shared/config/ServerConfig.h"
#include "shared/ini/IniFile.h"
#include "shared/log/Logger.h"
#include "shared/net/JepConnections.h"
#include "shared/stream/StreamStrings.h"
#include "shared/thread/PoolTask.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/util/DateTime.h"
#include "shared/util/StrUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkProxy>

#include <algorithm>
#include <mutex>
#include <optional>

namespace yuf {

namespace {

std::mutex gServicesLock;
TyufJEPServices& services()
{
    static TyufJEPServices s;
    return s;
}

// A value of the server configuration; the fallback once the configuration is gone (shutdown).
template <class T>
T setting(T (TyufServerConfig::*get)() const, T fallback)
{
    const TyufServerConfig* c = ServerConfig();
    return c ? (c->*get)() : fallback;
}

// a - b for times of day, taken across midnight into -12 h .. +12 h.
std::int32_t timeOfDayDiff(std::int32_t a, std::int32_t b)
{
    // After the remainder the difference lies within one day either way, so one correction is
    // enough. With a = 1000 ms after midnight and b = 86399000, d is -86398000 and becomes 2000:
    // two seconds across midnight. Exactly half a day comes out as plus twelve hours in both
    // directions.
    std::int64_t d = (static_cast<std::int64_t>(a) - b) % cMsPerDay;
    if (d > cMsPerDay / 2)
        d -= cMsPerDay;
    else if (d <= -cMsPerDay / 2)
        d += cMsPerDay;
    return static_cast<std::int32_t>(d);
}

// The whole word must be a number: "12a" gives 0 just as "0" does. LoadSystemIni relies on this to
// drop system.ini lines without a usable hub or port.
std::int32_t numberOrZero(const QString& word)
{
    bool ok = false;
    const int v = word.toInt(&ok);
    return ok ? v : 0;
}

QString withDelimiter(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// A base station as the database knows it, taken on the main thread for a pool task.
struct StationKey {
    std::int32_t hub = 0, port = 0;
    QString ip;
    std::int32_t x = 0, y = 0, z = 0;
    bool operator==(const StationKey&) const = default;
};

StationKey keyOf(const TBaseStation& bs)
{
    return StationKey{bs.HUBid, bs.PortID, bs.IPAddress, bs.XinMM, bs.YinMM, bs.ZinMM};
}

} // namespace

// Drivers that already exist keep their services, as each copies them once in its constructor;
// call this before creating the driver.
void SetJEPServices(TyufJEPServices s)
{
    std::lock_guard guard(gServicesLock);
    services() = std::move(s);
}

TyufJEPSystem::TyufJEPSystem(IClock* clock, TjepTimeOutManager* timeOuts, QObject* parent)
    : TyufMeasurementSystem(parent),
      FClock(clock ? clock : &systemClock()),
      FTimeOuts(timeOuts ? timeOuts : &TimeOutManager()),
      FStream(*this, FClock),
      FtmrWatchDog(this, [this] { tmrWatchDogTimer(); }, cWatchDogInterval, FTimeOuts),
      FTimer1(this, [this] { Timer1Timer(); }, cStartupTick, FTimeOuts),
      FtmrOnPitch(this, [this] { tmrOnPitchTimer(); }, cOnPitchInterval, FTimeOuts)
{
    {
        std::lock_guard guard(gServicesLock);
        FBaseStationTables = services().BaseStationTables;
        FMaintenance = services().Maintenance;
    }
    FsrvSocket = std::make_unique<TjepServerSocket>(
        [this](TjepPort& sender, ByteBuffer& frame) { srvSocketDataAvailable(sender, frame.data()); },
        &JEPControlFrameLength);
    FsrvSocket->OnClientConnected = [this](TjepClientConnection& c) { srvSocketClientConnect(c); };
    FsrvSocket->OnClientDisconnected = [this](TjepClientConnection& c) { srvSocketClientDisconnect(c); };
    FsrvSocket->SetClientMaxPendingBytes(64 * 1024);

    // The start-up port answers nothing; whatever arrives is dropped.
    FcliSocket = std::make_unique<TjepClientSocket>([](TjepPort&, ByteBuffer&) {},
                                                    [](const std::uint8_t*, std::int32_t size) { return size; });
    FcliSocket->SetDisplayName(QStringLiteral("JEP start-up"));
    FcliSocket->SetTimeOutManager(FTimeOuts);
    FcliSocket->getSocket()->setProxy(QNetworkProxy::NoProxy); // the hub is on the local network
    FcliSocket->OnConnect = [this](TjepClientSocket&) { cliSocketSessionConnected(); };
    // The start-up sequence is driven by the closing of this connection, not by the sending:
    // cliSocketClosed moves the state on, whichever side ended it.
    FcliSocket->SetOnStateChange([this](TjepClientSocket&, TSocketState, TSocketState now) {
        if (now == wsClosed)
            cliSocketClosed();
    });
    if (setting(&TyufServerConfig::EnableRemoteControl, false))
        FServerAddress = FIPControlePC;
}

TyufJEPSystem::~TyufJEPSystem()
{
    // The hub is told to stop and to drop the connection; the bytes are handed to the system
    // before the sockets go.
    for (const QPointer<TjepClientConnection>& c : std::as_const(FHubConnections)) {
        if (!c)
            continue;
        // Without its hold entry the connection is written to directly. Left in place, the entry
        // would take the frames below into a buffer that is not sent any more.
        FHeldOutput.remove(c.data());
        if (!FStopping.contains(c))
            SendRadeveData(c, MSG_TCP_STOP, 0, 0);
        SendRadeveData(c, MSG_TCP_DISCONNECT, 0, 0);
        if (QAbstractSocket* socket = c->getSocket())
            socket->flush();
    }
    FTimeOuts->removeTimeOut(FConnectTimeoutHandle);
    FTimeOuts->removeTimeOut(FStartupWaitHandle);
    FHubConnections.clear();
    FsrvSocket.reset();
    FcliSocket.reset();
}

// ---- settings --------------------------------------------------------------------------------

void TyufJEPSystem::SetField(TyufFieldSettings* field)
{
    TyufMeasurementSystem::SetField(field);
    if (!field)
        return;
    // The kind of system is set before the folder, since SetJEPSettingsDirectory loads the
    // stations at once and FWirelessSystem selects both the file and its column layout.
    // Reinitialize comes last because it compares the listening address with the new
    // FIPControlePC.
    SetWirelessSystem(field->SystemType() == mstW_LAN);
    SetJEPSettingsDirectory(field->RadeveSettingsDirectory());
    SetIPRadeveServer(field->IPRadeveServer());
    FIPControlePC = field->IPControlePC();
    FIPUPDReceiverPC = field->IPDataReceiver();
    FPauseTimeInMS = setting(&TyufServerConfig::JEPPauseTimeInMS, 0);
    FTPOffFieldTimeMS = setting(&TyufServerConfig::JEPTPOffFieldTimeMS, 0);
    FJEPLinuxPath = field->JEPPathLinux();
    SetJEPPort(field->JEPPort());
    if (!FJEPLinuxPath.isEmpty() && !FJEPLinuxPath.endsWith(QLatin1Char('/')))
        FJEPLinuxPath += QLatin1Char('/');
    Reinitialize();
}

void TyufJEPSystem::SetWirelessSystem(bool wireless)
{
    if (wireless != FWirelessSystem)
        FJEPSettingsDirectory.clear(); // the next folder is taken as new
    FWirelessSystem = wireless;
}

void TyufJEPSystem::SetJEPSettingsDirectory(const QString& folder)
{
    const QString normalised = withDelimiter(folder);
    // A changed folder ends the session with the hub, which has to receive the files of the new
    // one. For the same folder only the station list is read again.
    if (normalised != FJEPSettingsDirectory) {
        FJEPSettingsDirectory = normalised;
        closeControlServer();
        SetStartUpSequence(startNone);
    }
    LoadSystemIni();
}

void TyufJEPSystem::SetIPRadeveServer(const QString& address)
{
    FIPRadeveServer = address;
    FStream.SetHubAddress(address);
}

void TyufJEPSystem::SetJEPPort(std::int32_t port)
{
    FJEPPort = port;
    // A server that already listens on this port is kept, so setting the same port again does not
    // cut the hub's connection.
    if (FsrvSocket->State() == wsListening && FsrvSocket->Port() == port)
        return;
    closeControlServer();
    openControlServer();
}

void TyufJEPSystem::Reinitialize()
{
    FtmrWatchDog.SetEnabled(false);
    FtmrWatchDog.SetInterval(cWatchDogInterval);
    FtmrWatchDog.SetEnabled(setting(&TyufServerConfig::EnableRemoteControl, false));
    // Tag is the watchdog's mode: 0 ready, 1 while its handler runs, -1 after Stop. At -1
    // UMJEPMessageReceived and SendStartupData leave the timer off.
    FtmrWatchDog.Tag = 0;
    if (setting(&TyufServerConfig::EnableRemoteControl, false) && FServerAddress != FIPControlePC) {
        closeControlServer();
        FServerAddress = FIPControlePC; // it listens again at the next start-up tick
        SetStartUpSequence(startNone);
    }
    FHUBResetting = false;
}

void TyufJEPSystem::SetStartUpSequence(TyufStartupSequence state)
{
    // The exchange yields the old state in one step with the write, and an unchanged state ends
    // here. Side effects such as starting the data logger or the second start-up connection thus
    // happen once per change.
    const TyufStartupSequence old = FStartUpSequenceInternal.exchange(state);
    if (old == state)
        return;
    StateChanged(state);
    if (state == startRunning && Field()) {
        FStream.DataLogger().StartLogging(Field()->GetJEPDataSize(), Field()->FieldName());
    } else if (state == startNone) {
        FStream.DataLogger().StopLogging();
    } else if (state == startSendUPDReceiverIP && FStartupWaitHandle != 0) {
        // The first start-up connection has ended: the second follows.
        FTimeOuts->removeTimeOut(FStartupWaitHandle);
        // A nonzero handle means that the window opened by Timer1Timer is still running. The call
        // is queued because this state is reached from the socket's own closed callback, and the
        // same socket is to be connected again only after that callback has returned.
        QMetaObject::invokeMethod(this, [this] { startupConnect(); }, Qt::QueuedConnection);
    }
}

// ---- base stations ---------------------------------------------------------------------------

void TyufJEPSystem::LoadSystemIni()
{
    SetBaseStationsFailed(0);
    const QString fileName =
        FJEPSettingsDirectory + QLatin1String(FWirelessSystem ? cJEPSystemWlanIni : cJEPSystemIni);
    if (QFileInfo::exists(fileName)) {
        try {
            const QByteArray text = readIniFileBytes(fileName);
            const QList<QStringList> lines = ReadJEPSettingsSection(
                text, FWirelessSystem ? QStringLiteral("Section:LANBaseStations") : QStringLiteral("Section:BaseStations"));
            // The old list goes only after the file was read without an exception; a missing or
            // unreadable file leaves the previous stations in place.
            BaseStationsClear();
            for (const QStringList& w : lines) {
                auto bs = std::make_unique<TBaseStation>(FClock);
                if (FWirelessSystem) {
                    // The columns here are id, address, port, x, y, z, so six words are needed and
                    // w[2] is not used. These lines have no hub column; the hub is set to 1.
                    if (w.size() < 6)
                        continue;
                    bs->HUBid = 1;
                    bs->PortID = numberOrZero(w[0]);
                    if (bs->PortID != 0) {
                        bs->IPAddress = w[1];
                        bs->XinMM = numberOrZero(w[3]);
                        bs->YinMM = numberOrZero(w[4]);
                        bs->ZinMM = numberOrZero(w[5]);
                    }
                } else {
                    // The columns are hub, port, x, y, z; what follows on the line is not needed
                    // here. A line whose hub or port is 0 or not a number is skipped.
                    if (w.size() < 5)
                        continue;
                    bs->HUBid = numberOrZero(w[0]);
                    bs->PortID = numberOrZero(w[1]);
                    if (bs->HUBid == 0 || bs->PortID == 0)
                        continue;
                    bs->XinMM = numberOrZero(w[2]);
                    bs->YinMM = numberOrZero(w[3]);
                    bs->ZinMM = numberOrZero(w[4]);
                }
                BaseStationAdd(std::move(bs));
            }
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufJEPSystem.LoadSystemIni: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    LoadBaseStationsFromDatabase();
}

void TyufJEPSystem::LoadBaseStationsFromDatabase()
{
    if (!Field() || Field()->FieldID() == 0 || !FBaseStationTables)
        return;
    // The pool task must not touch the station list, so it gets copies. The place in this vector
    // is also the index of the station's norm in the result.
    std::vector<StationKey> keys;
    for (std::int32_t i = 0; i < BaseStationCount(); ++i)
        keys.push_back(keyOf(BaseStation(i)));
    const std::int32_t pitch = Field()->FieldID();
    // Numbers the request. If the stations are loaded again before the answer comes, say as
    // request 5 while 4 is under way, answer 4 no longer equals FNormLoads and is dropped.
    const std::uint64_t load = ++FNormLoads;
    QPointer<TyufJEPSystem> self(this);
    startPoolTask(nullptr, [self, keys, pitch, load, tables = FBaseStationTables] {
        // The norms are read here and set on the main thread, on the stations they were read for.
        std::vector<std::optional<std::int32_t>> norms;
        QString error;
        try {
            const std::unique_ptr<IyufBaseStationTable> table = tables();
            table->GetBS(pitch);
            for (const StationKey& k : keys) {
                IyufBaseStationRow& row = table->AddBS(pitch, k.hub, k.port, k.ip, k.x, k.y, k.z);
                const QDate date = row.NormDate();
                // A row without a valid date, or with one not later than this limit, has no norm
                // yet. nullopt keeps that apart from a stored norm of 0.
                norms.push_back(date.isValid() && date > QDate(1899, 12, 31) ? std::optional(row.NormValue())
                                                                              : std::nullopt);
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            norms.clear();
        }
        // Posted to the application and not to self, because the driver may be destroyed before
        // the task ends; the QPointer is then tested on the main thread, where the driver cannot
        // go away between test and use.
        postQueuedCall(
            QCoreApplication::instance(),
            [self, keys, load, norms, error] {
                if (!self || load != self->FNormLoads)
                    return; // gone, or the stations were read again meanwhile
                if (!error.isEmpty()) {
                    self->LogMessage(QStringLiteral("TyufJEPSystem.LoadBaseStationsFromDatabase: %1").arg(error));
                    return;
                }
                for (std::size_t i = 0; i < norms.size() && static_cast<std::int32_t>(i) < self->BaseStationCount(); ++i) {
                    TBaseStation& bs = self->BaseStation(static_cast<std::int32_t>(i));
                    // The index alone is not enough: a station that was replaced or moved since
                    // the request keeps its own norm.
                    if (!(keyOf(bs) == keys[i]))
                        continue;
                    bs.NormValueSet = norms[i].has_value();
                    // The norm is passed as a byte: 300 becomes 255 and a negative value 0. A
                    // missing norm also gives 0, but with NormValueSet false.
                    bs.SetNormValue(static_cast<std::uint8_t>(std::clamp(norms[i].value_or(0), 0, 255)));
                }
                self->FStream.SetBaseStationDBValuesReceived(false);
            });
    });
}

void TyufJEPSystem::SaveBaseStationstoDatabase()
{
    if (!Field() || Field()->FieldID() == 0 || !FBaseStationTables)
        return;
    struct State {
        StationKey key;
        std::int32_t avg;
        bool failed, normSet;
        std::int32_t norm;
    };
    // Copies what the task needs, because a new start may clear Failed and the levels while the
    // rows are still being written.
    std::vector<State> states;
    for (std::int32_t i = 0; i < BaseStationCount(); ++i) {
        const TBaseStation& bs = BaseStation(i);
        states.push_back({keyOf(bs), bs.AvgDBValue(), bs.Failed, bs.NormValueSet, bs.NormValue()});
    }
    const std::int32_t pitch = Field()->FieldID();
    const QDateTime now = FClock->now();
    FStream.SetBaseStationDBValuesReceived(false);
    QPointer<TyufJEPSystem> self(this);
    startPoolTask(nullptr, [self, states, pitch, now, tables = FBaseStationTables] {
        try {
            const std::unique_ptr<IyufBaseStationTable> table = tables();
            table->GetBS(pitch);
            for (const State& s : states) {
                IyufBaseStationRow& row = table->AddBS(pitch, s.key.hub, s.key.port, s.key.ip, s.key.x, s.key.y, s.key.z);
                row.SetState(now, s.avg, s.failed);
                // The norm is written only when the station has none from the database or when
                // BaseStationsSetNormValues cleared the flag; otherwise just the day status
                // changes.
                if (!s.normSet) {
                    row.SetNormDate(now.date());
                    row.SetNormValue(s.norm);
                }
            }
            table->SaveAll(pitch);
        } catch (const std::exception& e) {
            // Not stored this time; the levels of the next run are stored again.
            Logger().error(QStringLiteral("TyufJEPSystem.SaveBaseStationstoDatabase: %1").arg(QString::fromUtf8(e.what())));
        }
    });
}

void TyufJEPSystem::BaseStationsSetNormValues()
{
    for (std::int32_t i = 0; i < BaseStationCount(); ++i) {
        TBaseStation& bs = BaseStation(i);
        if (bs.Failed)
            continue;
        // Clearing the flag is what gets the new norm stored: SaveBaseStationstoDatabase writes
        // norm and date only for stations without it. Failed stations are passed over above and
        // keep their old norm.
        bs.NormValueSet = false;
        bs.SetNormValue(static_cast<std::uint8_t>(std::clamp(bs.AvgDBValue(), 0, 255)));
    }
}

bool TyufJEPSystem::BaseStationEnabled(std::int32_t hubId, std::int32_t portId, bool failed)
{
    bool result = false;
    std::int32_t failedCount = 0;
    for (std::int32_t i = 0; i < BaseStationCount(); ++i) {
        TBaseStation& bs = BaseStation(i);
        // Marks the station and counts the failed ones in the same pass, so the total includes
        // this change. In a wireless system the hub is not compared, since LoadSystemIni gives
        // each station hub 1.
        if ((FWirelessSystem || bs.HUBid == hubId) && bs.PortID == portId) {
            result = true;
            bs.Failed = failed;
        }
        if (bs.Failed)
            ++failedCount;
    }
    SetBaseStationsFailed(failedCount);
    // With three stations of which two have failed, the report for the third brings the count to 3
    // and starts the power cycle, provided the field names an outlet. FHUBResetting is set first
    // so that Stop takes its reset branch; Stop is queued so that the message being handled is
    // finished before it.
    if (failed && failedCount == BaseStationCount() && Field() && !Field()->EPCHUB().isEmpty()) {
        FHUBResetting = true;
        LogMessage(QStringLiteral("Every base station failed: the hub is stopped and power-cycled"));
        QMetaObject::invokeMethod(this, [this] { Stop(); }, Qt::QueuedConnection);
    }
    return result;
}

// ---- start, stop ----------------------------------------------------------------------------

void TyufJEPSystem::listenForPositions()
{
    if (!Field())
        return;
    FStream.SetJEPDataSize(Field()->GetJEPDataSize());
    const std::int32_t port = Field()->UDPListenPort();
    try {
        // Checked before the cast, because quint16 would wrap: 70000 would quietly become 4464.
        // The exception leads to the common error report below; a failure to listen does not end
        // the start.
        if (port < 0 || port > 65535)
            throw ESocketError(QStringLiteral("invalid UDP port %1").arg(port).toStdString());
        FStream.Listen(static_cast<quint16>(port));
    } catch (const std::exception& e) {
        ErrorMessage(0, QString::fromUtf8(e.what()));
    }
}

void TyufJEPSystem::Initialize()
{
    // Startup listens only when the stream is not listening yet, so it is closed and opened here
    // to take over a changed port or record size from the field.
    FStream.Close();
    listenForPositions();
    Startup(false);
}

void TyufJEPSystem::Startup(bool aSendTransponderStateAfterStart)
{
    TyufMeasurementSystem::Startup(aSendTransponderStateAfterStart);
    FtmrWatchDog.SetEnabled(false);
    if (!FStream.Listening())
        listenForPositions();
    if (FHUBResetting)
        return;
    // A nonzero stamp shows that positions arrived in the run before, so there is a log worth
    // copying. It is asked for before ResetForStart below prepares the stream for the new run.
    if (FStream.LastTimeStampInMS() != 0)
        storeHubFile(QStringLiteral("data.log"));
    for (std::int32_t i = 0; i < BaseStationCount(); ++i) {
        BaseStation(i).Failed = false;
        BaseStation(i).SetDBValue(0);
    }
    FPauseModeDisabledCount = 0;
    StatusMessage(0, QStringLiteral("Initiating..."));
    FSendTransponderStateAfterStart = aSendTransponderStateAfterStart;
    FJEPStatus = 0;
    FStream.ResetForStart();
    FtmrWatchDog.SetInterval(cWatchDogInterval);
    FtmrWatchDog.Tag = 0;
    FtmrWatchDog.SetEnabled(setting(&TyufServerConfig::EnableRemoteControl, false));
    // States from startSendConnect on mean that the hub has already connected to the control
    // server. Going through the first steps again would cut that connection, so only the counters
    // and timers above are renewed.
    if (GetStartUpSequenceInternal() >= startSendConnect)
        return; // the hub is connected: its chain goes on
    SetStartUpSequence(startNone);
    closeControlServer();
    FcliSocket->disconnect();
    if (!FIPRadeveServer.isEmpty() && FIPRadeveServer != QLatin1String("0.0.0.0"))
        FTimer1.SetEnabled(true);
}

void TyufJEPSystem::Stop()
{
    FtmrOnPitch.SetEnabled(false);
    FtmrWatchDog.SetEnabled(false);
    // Keeps UMJEPMessageReceived from switching the watchdog on again, which would restart the
    // driver just stopped. Startup puts the tag back to 0.
    FtmrWatchDog.Tag = -1;
    // Stop, then 50 ms later disconnect, then 50 ms later close: the hub's connections see the
    // protocol's order whatever the driver does meanwhile.
    const QList<QPointer<TjepClientConnection>> links = FHubConnections;
    broadcast(MSG_TCP_STOP, 0, 0);
    // From now on srvSocketDataAvailable ignores these connections and closeControlServer leaves
    // them open, so a start that follows at once cannot cut short the steps below.
    FStopping += links;
    // The session ends here: hub messages not yet handled, and whatever the stopping connections
    // still send, belong to it. Acted on later they would move a stopped driver back into the
    // chain with its control port closed (a start then takes the hub for connected and never
    // listens again), or stop the next start-up.
    FQueueRadeveCP.clear();
    // The list is captured by value: a start in the meantime may put a new connection into
    // FHubConnections, which must get neither the disconnect nor the close. Each QPointer is
    // tested again, as the hub may drop its side between the steps.
    FTimeOuts->addTimeOut(
        this,
        [this, links](std::uint32_t, std::uint32_t) {
            for (const QPointer<TjepClientConnection>& c : links)
                if (c)
                    SendRadeveData(c, MSG_TCP_DISCONNECT, 0, 0);
            FTimeOuts->addTimeOut(
                this,
                [this, links](std::uint32_t, std::uint32_t) {
                    for (auto it = links.rbegin(); it != links.rend(); ++it) {
                        FStopping.removeAll(*it);
                        if (*it)
                            (*it)->close();
                    }
                },
                cProtocolWait);
        },
        cProtocolWait);
    FsrvSocket->stop(); // no new hub connection; the open ones close in the steps above
    SetStartUpSequence(startNone);
    // A power cycle takes precedence: the station levels are not stored when the hub is being
    // reset. The state is already startNone here, which ResetHUB's callback looks at later.
    if (FHUBResetting) {
        ResetHUB(Field() ? Field()->EPCHUB() : QString());
    } else if (FStream.BaseStationDBValuesReceived()) {
        SaveBaseStationstoDatabase();
    }
    FStream.Close();
    FStream.DataLogger().StopLogging();
}

void TyufJEPSystem::StopMeasurement()
{
    // The connection stays open. startStopping matters when the hub answers with RSP_TCP_STOP:
    // handleMessage goes back to startSendParameterIni only from startRunning, so a stop that was
    // asked for leaves the state as it is.
    if (GetStartUpSequenceInternal() == startRunning) {
        broadcast(MSG_TCP_STOP, 0, 0);
        SetStartUpSequence(startStopping);
    }
    FStream.DataLogger().StopLogging();
}

void TyufJEPSystem::StartDataLogging()
{
    if (GetStartUpSequenceInternal() != startRunning) {
        FDataLogging = true; // asked for once the hub runs
        return;
    }
    FDataLogging = false;
    broadcast(MSG_TCP_DATALOG_ENABLE, 0, 0);
}

void TyufJEPSystem::StopDataLogging()
{
    broadcast(MSG_TCP_DATALOG_DISABLE, 0, 0);
}

// ---- transponders ----------------------------------------------------------------------------

void TyufJEPSystem::ActivateTransponder(std::uint16_t antennaId)
{
    if (antennaId != cNeverSentAntenna)
        broadcast(MSG_TCP_TP_ACTIVATE, antennaId, 0);
}

void TyufJEPSystem::DeactivateTransponder(std::uint16_t antennaId)
{
    if (antennaId != cNeverSentAntenna)
        broadcast(MSG_TCP_TP_DEACTIVATE, antennaId, 0);
}

void TyufJEPSystem::PauseTransponder(std::uint16_t antennaId)
{
    if (antennaId == cNeverSentAntenna)
        return;
    // Counts pause requests since the last answer; RSP_TCP_TP_PAUSE and Startup set it to 0. Above
    // the limit no more are sent, but a single late answer lets them through again.
    if (++FPauseModeDisabledCount > cMaxPauseWithoutAnswer)
        return; // the hub does not answer pause commands
    broadcast(MSG_TCP_TP_PAUSE, antennaId, static_cast<std::uint32_t>(FPauseTimeInMS));
}

void TyufJEPSystem::SetTransponderStateAfterStart()
{
    TyufAntennaList* list = CallBack() ? CallBack()->GetAntennaList() : nullptr;
    if (!list)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        const TyufAntennaData* a = list->GetItems(i);
        switch (a->Enabled()) {
        case 0: DeactivateTransponder(a->AntennaID()); break;
        case 1: ActivateTransponder(a->AntennaID()); break;
        case 2: PauseTransponder(a->AntennaID()); break;
        default: break;
        }
    }
}

std::int32_t TyufJEPSystem::JEPStatusIconID() const
{
    // A positive status, set by DoLogJEPMessage on an error or alarm, outranks the state. The
    // comparisons below rely on the states being declared in the order of the chain.
    if (FJEPStatus > 0)
        return 4;
    const TyufStartupSequence s = FStartUpSequenceInternal.load();
    if (s <= startSendConnect)
        return 2;
    if (s == startSendParameterIni || s == startSendTransponderIni)
        return 3;
    if (s <= startRunning)
        return 1;
    return 0;
}

// ---- control server --------------------------------------------------------------------------

void TyufJEPSystem::openControlServer()
{
    // With no address set, the server listens on all interfaces. A failure is logged and shown but
    // not raised; the next Timer1Timer finds the server not listening and tries again.
    const QString address = FServerAddress.isEmpty() ? QStringLiteral("0.0.0.0") : FServerAddress;
    try {
        FsrvSocket->start(address, QString::number(FJEPPort));
    } catch (const std::exception& e) {
        srvSocketError(QString::fromUtf8(e.what()));
    }
}

void TyufJEPSystem::closeControlServer()
{
    FsrvSocket->stop();
    // The loop runs over a copy because closing a connection can lead to
    // srvSocketClientDisconnect, which takes entries out of FHubConnections.
    const QList<QPointer<TjepClientConnection>> links = FHubConnections;
    FHubConnections.clear();
    for (const QPointer<TjepClientConnection>& c : links) {
        if (!c)
            continue;
        if (FStopping.contains(c)) {
            FHubConnections.append(c); // a Stop disconnects and closes it in the protocol's order
            continue;
        }
        FHeldOutput.remove(c.data());
        c->close();
    }
}

bool TyufJEPSystem::ControlServerListening() const
{
    return FsrvSocket->State() == wsListening;
}

quint16 TyufJEPSystem::ControlPort() const
{
    return FsrvSocket->Port();
}

std::int32_t TyufJEPSystem::HubConnectionCount() const
{
    return static_cast<std::int32_t>(
        std::count_if(FHubConnections.begin(), FHubConnections.end(), [](const auto& c) { return !c.isNull(); }));
}

void TyufJEPSystem::srvSocketError(const QString& reason)
{
    LogMessage(QStringLiteral("TyufJEPSystem.srvSocketError: %1").arg(reason));
    StatusMessage(0, QStringLiteral("connecting to JEP server failed"));
}

void TyufJEPSystem::srvSocketClientConnect(TjepClientConnection& connection)
{
    // Addresses are compared in the form JEPHubAddress gives, not as text. cNoHubAddress is tested
    // first: otherwise a peer that also yields this value would match a hub address that is not
    // set.
    const std::uint32_t hub = JEPHubAddress(FIPRadeveServer);
    if (hub == cNoHubAddress || JEPHubAddress(connection.PeerAddr()) != hub) {
        LogMessage(QStringLiteral("TyufJEPSystem.srvSocketClientConnect: connection from %1 closed, it is not the hub %2")
                       .arg(connection.PeerAddr(), FIPRadeveServer));
        connection.close();
        return;
    }
    FHubConnections.append(&connection);
    QPointer<TjepClientConnection> c(&connection);
    // By the end of the wait the connection may be closed or taken by a Stop. Moving the state to
    // startSendConnect then would make the next Startup take the hub for connected.
    afterProtocolWait([this, c] {
        if (!c || FStopping.contains(c))
            return;
        SetStartUpSequence(startSendConnect);
        SendRadeveData(c, MSG_TCP_CONNECT, 0, 0);
    });
}

void TyufJEPSystem::srvSocketClientDisconnect(TjepClientConnection& connection)
{
    FHubConnections.removeAll(QPointer<TjepClientConnection>(&connection));
    FStopping.removeAll(QPointer<TjepClientConnection>(&connection));
    // FHeldOutput is keyed by the bare address of the connection. An entry left behind could meet
    // a new connection created at the same address and hold back its output.
    FHeldOutput.remove(&connection);
}

TjepClientConnection* TyufJEPSystem::HubConnection(std::int32_t index) const
{
    return FHubConnections.value(index).data();
}

bool TyufJEPSystem::isHubConnection(const TjepClientConnection* connection) const
{
    return connection && std::any_of(FHubConnections.begin(), FHubConnections.end(),
                                     [connection](const auto& c) { return c.data() == connection; });
}

void TyufJEPSystem::srvSocketDataAvailable(TjepPort& sender, const std::uint8_t* frame)
{
    auto* connection = qobject_cast<TjepClientConnection*>(&sender);
    if (!isHubConnection(connection) || FStopping.contains(connection))
        return; // a connection that was refused, or one that a Stop is closing
    const TRadeveCP m = TRadeveCP::Decode(frame);
    // Nothing is acted on here. The message waits in the queue with its sender until
    // UMJEPMessageReceived takes it, which happens only when no protocol wait is running.
    FQueueRadeveCP.push_back(TReceivedRadeve{m.msgID, m.Param0, m.Param1, connection});
    postDispatch();
}

void TyufJEPSystem::SendRadeveData(TjepClientConnection* connection, std::uint32_t id, std::uint32_t p0, std::uint32_t p1)
{
    // Logged before writeTo looks at the connection: a line in the log does not prove that the
    // frame was sent.
    DoLogJEPMessage(id, p0, p1);
    const auto frame = TRadeveCP{id, p0, p1}.Encode();
    writeTo(connection, QByteArray(reinterpret_cast<const char*>(frame.data()), TRadeveCP::cSize));
}

void TyufJEPSystem::writeTo(TjepClientConnection* connection, const QByteArray& bytes)
{
    if (!connection || !connection->getSocket()
        || connection->getSocket()->state() != QAbstractSocket::ConnectedState)
        return; // dropped silently
    // An entry exists from sendBytes until the file's bytes go out. If a pause command is
    // broadcast in those 50 ms, its frame is appended here and leaves behind the file; sent
    // directly, it would arrive where the hub expects the file's bytes.
    const auto held = FHeldOutput.find(connection);
    if (held != FHeldOutput.end()) {
        held.value() += bytes; // behind the file whose bytes are still to come
        return;
    }
    connection->sendToClient(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TyufJEPSystem::broadcast(std::uint32_t id, std::uint32_t p0, std::uint32_t p1)
{
    const QList<QPointer<TjepClientConnection>> links = FHubConnections;
    for (const QPointer<TjepClientConnection>& c : links)
        if (c)
            SendRadeveData(c, id, p0, p1);
}

void TyufJEPSystem::DoLogJEPMessage(std::uint32_t id, std::uint32_t p0, std::uint32_t p1)
{
    if (!CallBack() || id == 0 || id == RSP_TCP_BS_MASTER_SET)
        return;
    const TyufMessageDescription* row = FindJEPMessage(id);
    if (!row)
        return;
    LogMessage(JEPMessageLogLine(id, p0, p1));
    const QString description = QString::fromLatin1(row->Descr);
    const auto signedId = static_cast<std::int32_t>(id);
    // These ids are errors. The status then stays set, and with it the icon from JEPStatusIconID,
    // until the hub confirms a start or stop, the driver starts up again or the watchdog finds it
    // running.
    if (id >= 300000 && id <= 399999) {
        StatusMessage(signedId, description);
        ErrorMessage(signedId, description);
        FJEPStatus = signedId;
    } else if (id == RSP_TCP_START || id == RSP_TCP_STOP) {
        FJEPStatus = 0;
        StatusMessage(signedId, description);
    } else if (id == RSP_TCP_ALARM) {
        FJEPStatus = signedId;
        StatusMessage(signedId, description);
    }
}

// ---- dispatch --------------------------------------------------------------------------------

void TyufJEPSystem::postDispatch()
{
    QMetaObject::invokeMethod(this, [this] { UMJEPMessageReceived(); }, Qt::QueuedConnection);
}

void TyufJEPSystem::afterProtocolWait(std::function<void()> step)
{
    // Runs a step after the protocol's wait without blocking the thread. Until then messages stay
    // in the queue, so handling an answer of the hub cannot overtake the step.
    FDispatchHeld = true;
    FTimeOuts->addTimeOut(
        this,
        [this, step = std::move(step)](std::uint32_t, std::uint32_t) {
            // Released before the step, because the step may begin another wait, as sending a file
            // does through sendBytes. The test after the step then finds the flag set again and
            // leaves the dispatch to that wait.
            FDispatchHeld = false;
            try {
                step();
            } catch (const std::exception& e) {
                LogMessage(QStringLiteral("TyufJEPSystem.afterProtocolWait: %1").arg(QString::fromUtf8(e.what())));
            }
            if (!FDispatchHeld)
                postDispatch(); // messages that arrived meanwhile, and the watchdog
        },
        cProtocolWait);
}

void TyufJEPSystem::UMJEPMessageReceived()
{
    if (FDispatchHeld)
        return; // a protocol wait runs; it dispatches when it has ended
    // Stopped while messages are handled and started afresh at the end, so the interval counts
    // from the last dispatch. When a message starts a protocol wait, the timer stays off until the
    // dispatch after that wait.
    FtmrWatchDog.SetEnabled(false);
    FtmrWatchDog.SetInterval(cWatchDogInterval);
    // A handler may start a protocol wait; the messages behind it then stay queued. Each message
    // is taken out before it is handled, so one that raises is logged and not met again.
    while (!FQueueRadeveCP.empty() && !FDispatchHeld) {
        const TReceivedRadeve message = FQueueRadeveCP.front();
        FQueueRadeveCP.pop_front();
        DoLogJEPMessage(message.msgID, message.Param0, message.Param1);
        try {
            handleMessage(message);
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufJEPSystem.UMJEPMessageReceived: %1 (%2)")
                           .arg(QString::fromUtf8(e.what()))
                           .arg(message.msgID));
        }
    }
    if (!FDispatchHeld)
        FtmrWatchDog.SetEnabled(FtmrWatchDog.Tag != -1);
}

void TyufJEPSystem::handleMessage(const TReceivedRadeve& m)
{
    TjepClientConnection* c = m.Client.data();
    switch (m.msgID) {
    case RSP_TCP_CONNECT:
        // The count of resends starts anew with the connection and with each confirmed file, so
        // cMaxFileResends applies to one file at a time.
        FFileRetryCount = 0;
        SetStartUpSequence(startSendParameterIni);
        sendSettingsFile(c, SystemFileKind::Parameter);
        break;
    case RSP_TCP_SEND_FILE: {
        FFileRetryCount = 0;
        std::uint32_t file = m.Param0;
        // Without a file id the state tells which file was just confirmed.
        if (file == 0) {
            switch (GetStartUpSequenceInternal()) {
            case startSendParameterIni: file = FILE_ID_CONF_PARAMETER_TCP; break;
            case startSendSystemINI: file = FILE_ID_CONF_SYSTEM_TCP; break;
            case startSendTransponderIni: file = FILE_ID_CONF_TRANSPONDER_TCP; break;
            default: break;
            }
        }
        // Each confirmation sends the next file: parameter leads to system, system to transponder,
        // and transponder, or an id not listed here, to MSG_TCP_INITIALIZE. The state is set
        // before sending because resendAfterError reads it to choose the file.
        if (file == FILE_ID_CONF_PARAMETER_TCP) {
            SetStartUpSequence(startSendSystemINI);
            sendSettingsFile(c, SystemFileKind::System);
        } else if (file == FILE_ID_CONF_SYSTEM_TCP || file == FILE_ID_CONF_SYSTEM_ETH_TCP) {
            SetStartUpSequence(startSendTransponderIni);
            sendSettingsFile(c, SystemFileKind::Transponder);
        } else {
            SetStartUpSequence(startSendInitialize);
            SendRadeveData(c, MSG_TCP_INITIALIZE, 0, 0);
        }
        break;
    }
    case RSP_TCP_INITIALIZE:
        SetStartUpSequence(startSendStart);
        // The transponder states go out before the start command. A false flag given to Startup
        // suppresses this once; setting it to true here sends the states at later initializations,
        // unless a new Startup says otherwise.
        if (FSendTransponderStateAfterStart)
            SetTransponderStateAfterStart();
        FSendTransponderStateAfterStart = true;
        SendRadeveData(c, MSG_TCP_START, 0, 0);
        break;
    case RSP_TCP_START:
        SetStartUpSequence(startRunning);
        onStartRunning();
        break;
    case RSP_TCP_STOP:
        if (setting(&TyufServerConfig::JEPStoreDataLog, false)) {
            storeHubFile(QStringLiteral("jep.log"));
            storeHubFile(QStringLiteral("data.log"));
        }
        if (GetStartUpSequenceInternal() == startRunning)
            SetStartUpSequence(startSendParameterIni);
        break;
    case RSP_TCP_TP_PAUSE:
        FPauseModeDisabledCount = 0;
        break;
    case RSP_TCP_DATALOG_DISABLE:
        if (setting(&TyufServerConfig::JEPStoreDataLog, false))
            storeHubFile(QStringLiteral("data.log"));
        break;
    case RSP_TCP_ERR_SEND_FILE:
        if (FFileRetryCount < cMaxFileResends)
            resendAfterError(c);
        break;
    case RSP_TCP_ERR_OPEN_CPARAMETER:
    case RSP_TCP_ERR_OPEN_CSYSTEM:
    case RSP_TCP_ERR_OPEN_CTRANSPONDER:
        // Resent at once, as often as a failed sending is.
        if (FFileRetryCount < cMaxFileResends) {
            ++FFileRetryCount;
            sendSettingsFile(c, m.msgID == RSP_TCP_ERR_OPEN_CPARAMETER ? SystemFileKind::Parameter
                                : m.msgID == RSP_TCP_ERR_OPEN_CSYSTEM  ? SystemFileKind::System
                                                                       : SystemFileKind::Transponder);
        }
        break;
    case RSP_TCP_ERR_HUB_INIT:
        // Set before Stop runs, so that Stop ends in ResetHUB instead of storing the station
        // levels.
        FHUBResetting = true;
        QMetaObject::invokeMethod(this, [this] { Stop(); }, Qt::QueuedConnection);
        break;
    case RSP_TCP_ERR_BS_INIT:
        // The hub reports the port in Param0 and the hub id in Param1, the reverse of the argument
        // order.
        BaseStationEnabled(static_cast<std::int32_t>(m.Param1), static_cast<std::int32_t>(m.Param0), true);
        break;
    default:
        break;
    }
}

void TyufJEPSystem::onStartRunning()
{
    const TyufFieldSettings* f = Field();
    // A field box with all four edges at 0 counts as not set; the check would have nothing to
    // compare positions with, so its timer stays off.
    FtmrOnPitch.SetEnabled(f
                           && (f->FieldBoxXLeft() != 0 || f->FieldBoxXRight() != 0 || f->FieldBoxYBottom() != 0
                               || f->FieldBoxYTop() != 0));
    if (FDataLogging)
        StartDataLogging();
    else
        StopDataLogging();
}

void TyufJEPSystem::resendAfterError(TjepClientConnection* connection)
{
    QPointer<TjepClientConnection> c(connection);
    // The file is chosen after the wait, from the state at that time and not from the failed
    // message. Outside the three file states nothing is sent, though the attempt is counted.
    afterProtocolWait([this, c] {
        ++FFileRetryCount;
        switch (GetStartUpSequenceInternal()) {
        case startSendParameterIni: sendSettingsFile(c, SystemFileKind::Parameter); break;
        case startSendSystemINI: sendSettingsFile(c, SystemFileKind::System); break;
        case startSendTransponderIni: sendSettingsFile(c, SystemFileKind::Transponder); break;
        default: break;
        }
    });
}

void TyufJEPSystem::sendSettingsFile(TjepClientConnection* connection, SystemFileKind kind)
{
    switch (kind) {
    case SystemFileKind::Parameter:
        SendFile(connection, FILE_ID_CONF_PARAMETER_TCP, FJEPSettingsDirectory + QStringLiteral("parameter.ini"));
        break;
    case SystemFileKind::System:
        if (FWirelessSystem)
            SendFile(connection, FILE_ID_CONF_SYSTEM_ETH_TCP, FJEPSettingsDirectory + QLatin1String(cJEPSystemWlanIni));
        else
            SendFile(connection, FILE_ID_CONF_SYSTEM_TCP, FJEPSettingsDirectory + QLatin1String(cJEPSystemIni));
        break;
    case SystemFileKind::Transponder:
        if (!FTransponderIni.isEmpty())
            SendStrings(connection, FILE_ID_CONF_TRANSPONDER_TCP, FTransponderIni);
        else
            SendFile(connection, FILE_ID_CONF_TRANSPONDER_TCP, FJEPSettingsDirectory + QStringLiteral("transponder.ini"));
        break;
    }
}

void TyufJEPSystem::SendFile(TjepClientConnection* connection, std::uint32_t fileId, const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readIniFileBytes(path); // a missing file gives no bytes
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufJEPSystem.SendFile: %1").arg(QString::fromUtf8(e.what())));
    }
    // An unreadable file is treated like a missing one: the hub is told a size of 0 and no bytes
    // follow.
    sendBytes(connection, fileId, bytes);
}

void TyufJEPSystem::SendStrings(TjepClientConnection* connection, std::uint32_t fileId, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toCP1252(line) + "\r\n";
    // The copy on disk is not needed for the transfer; a failure to write it is logged and the hub
    // still gets the lines.
    const QString error = WritePreparedTransponderFile(bytes);
    if (!error.isEmpty())
        LogMessage(QStringLiteral("TyufJEPSystem.SendStrings: ") + error);
    sendBytes(connection, fileId, bytes);
}

void TyufJEPSystem::sendBytes(TjepClientConnection* connection, std::uint32_t fileId, const QByteArray& bytes)
{
    // Announces id and size. For 1200 bytes this frame goes out at once, then the hold entry is
    // made, and 50 ms later the 1200 bytes follow with the frames collected meanwhile. Made
    // earlier, the entry would keep back the announcement itself.
    SendRadeveData(connection, MSG_TCP_SEND_FILE, fileId, static_cast<std::uint32_t>(bytes.size()));
    if (bytes.isEmpty() || !connection)
        return;
    // The bytes follow after the protocol's wait; whatever else is sent meanwhile follows them.
    FHeldOutput.insert(connection, QByteArray());
    QPointer<TjepClientConnection> c(connection);
    afterProtocolWait([this, c, bytes] {
        if (!c)
            return;
        // take() also removes the entry. If it were still there, writeTo would add the file to the
        // held bytes instead of sending it.
        const QByteArray held = FHeldOutput.take(c.data());
        writeTo(c, bytes + held);
    });
}

// ---- start-up connection ---------------------------------------------------------------------

void TyufJEPSystem::Timer1Timer()
{
    FTimer1.SetEnabled(false);
    if (!ControlServerListening()) {
        FServerAddress = FIPControlePC;
        openControlServer();
    }
    // Set before connecting, since cliSocketSessionConnected picks the packet to send from this
    // state.
    SetStartUpSequence(startSendControlPCIP);
    FTimeOuts->removeTimeOut(FStartupWaitHandle);
    // The window for the first connection. SetStartUpSequence opens the second one only while this
    // handle is nonzero, so a first connection that ends too late is not followed by it.
    FStartupWaitHandle = FTimeOuts->addTimeOut(
        this, [this](std::uint32_t, std::uint32_t) { FStartupWaitHandle = 0; }, cStartupConnectTimeout);
    startupConnect();
}

void TyufJEPSystem::startupConnect()
{
    FcliSocket->connect(FIPRadeveServer, FStartupTCPPort, 0);
    FTimeOuts->removeTimeOut(FConnectTimeoutHandle);
    FConnectTimeoutHandle = FTimeOuts->addTimeOut(
        this,
        [this](std::uint32_t, std::uint32_t) {
            FConnectTimeoutHandle = 0;
            if (!FcliSocket->Connected())
                FcliSocket->disconnect(); // the hub did not answer within the connect time-out
        },
        cStartupConnectTimeout);
}

void TyufJEPSystem::cliSocketSessionConnected()
{
    FTimeOuts->removeTimeOut(FConnectTimeoutHandle);
    SendStartupData(GetStartUpSequenceInternal());
}

void TyufJEPSystem::cliSocketClosed()
{
    FTimeOuts->removeTimeOut(FConnectTimeoutHandle);
    const TyufStartupSequence s = GetStartUpSequenceInternal();
    // Only these two states are moved on. When the hub has meanwhile connected to the control
    // port, a late closing of the start-up socket must not disturb the chain.
    if (s == startNone || s == startSendControlPCIP)
        SetStartUpSequence(static_cast<TyufStartupSequence>(s + 1));
}

void TyufJEPSystem::SendStartupData(TyufStartupSequence state)
{
    TIPRecord packet;
    QString address;
    if (state == startSendControlPCIP) {
        address = FIPControlePC;
        packet.PacketID = cStartupControlPC;
    } else if (state == startSendUPDReceiverIP) {
        address = FIPUPDReceiverPC;
        packet.PacketID = cStartupDataReceiver;
    } else {
        return;
    }
    if (!IPToRecord(address, packet))
        return;
    DoLogStartupMessage(address, packet.PacketID);
    if (state == startSendUPDReceiverIP) {
        // The hub now has about one second to connect to the control port.
        FtmrWatchDog.SetEnabled(false);
        FtmrWatchDog.SetInterval(cWatchDogAfterStartup);
        FtmrWatchDog.SetEnabled(FtmrWatchDog.Tag != -1);
    }
    const auto bytes = packet.Bytes();
    FcliSocket->sendToServer(bytes.data(), bytes.size());
    FcliSocket->disconnect(); // closes once the packet is out
}

void TyufJEPSystem::DoLogStartupMessage(const QString& address, std::uint8_t id)
{
    if (!CallBack())
        return;
    const QString kind = id == cStartupControlPC      ? QStringLiteral("IP control PC")
                         : id == cStartupDataReceiver ? QStringLiteral("IP data receiver")
                                                      : QString();
    LogMessage(QStringLiteral("%1:%2 | %3").arg(address).arg(id).arg(kind));
}

// ---- timers ----------------------------------------------------------------------------------

void TyufJEPSystem::tmrWatchDogTimer()
{
    if (FtmrWatchDog.Tag == 1)
        return;
    FtmrWatchDog.Tag = 1;
    try {
        if (setting(&TyufServerConfig::EnableRemoteControl, false) && (!setting(&TyufServerConfig::FieldSelectionRequired, true) || !FJEPSettingsDirectory.isEmpty())) {
            const TyufStartupSequence s = GetStartUpSequenceInternal();
            if (HubConnectionCount() == 0) {
                // Startup returns early from startSendConnect on. A lost connection can leave such
                // a state behind, so it is set back first; otherwise the start-up connections
                // would not be made again.
                SetStartUpSequence(startNone);
                Startup(FSendTransponderStateAfterStart);
            } else if (s >= startRunning) {
                FJEPStatus = 0;
            } else if (s == startSendConnect || s == startSendInitialize || s == startSendStart) {
                // The hub connected but did not answer in time: start again.
                LogMessage(QStringLiteral("TyufJEPSystem.tmrWatchDogTimer: no answer of the hub in state %1, starting again")
                               .arg(static_cast<int>(s)));
                // Stop leaves startNone behind, which makes Startup begin at the first step. The
                // old connections finish their timed steps on their own, kept apart in FStopping.
                Stop();
                Startup(FSendTransponderStateAfterStart);
            } else if (s == startSendParameterIni || s == startSendTransponderIni || s == startSendSystemINI) {
                FQueueRadeveCP.push_back(TReceivedRadeve{RSP_TCP_ERR_RECEIVE_FILE, 0, 0, FHubConnections.value(0)});
                postDispatch();
            }
        }
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufJEPSystem.tmrWatchDogTimer: %1").arg(QString::fromUtf8(e.what())));
    }
    FtmrWatchDog.Tag = 0;
}

void TyufJEPSystem::tmrOnPitchTimer()
{
    if (!Field())
        return;
    // Off during the check so that it cannot overlap itself, and on again afterwards even when the
    // check raised.
    FtmrOnPitch.SetEnabled(false);
    try {
        onPitchCheck();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("TyufJEPSystem.tmrOnPitchTimer: %1").arg(QString::fromUtf8(e.what())));
    }
    FtmrOnPitch.SetEnabled(true);
}

void TyufJEPSystem::onPitchCheck()
{
    TyufAntennaList* list = CallBack() ? CallBack()->GetAntennaList() : nullptr;
    if (!list)
        return;
    const TyufFieldSettings& f = *Field();
    const std::int32_t now = FClock->now().time().msecsSinceStartOfDay();
    const std::int32_t in = setting(&TyufServerConfig::JEPTPInFieldMM, 0);
    const std::int32_t out = setting(&TyufServerConfig::JEPTPOffFieldMM, 0);
    const std::int32_t newest = FStream.JEPtoDateTimestamp(FStream.LastTimeStampInMS());
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        TyufAntennaData* a = list->GetItems(i);
        if (a->Enabled() == 0)
            continue;
        if (a->InPauseMode()) {
            const RyufPositionRec p = a->LastKnown();
            // The margins differ for coming back and leaving. With the left edge at 0, in = 500
            // and out = 2000, a paused transponder is activated from x = 501 on, while an active
            // one counts as on the field down to x = -2000. At -1000 neither changes, which
            // prevents switching back and forth at the line. A position of 0, 0 counts as none.
            if ((p.XinMM != 0 || p.YinMM != 0) && f.FieldBoxXLeft() + in < p.XinMM && p.XinMM < f.FieldBoxXRight() - in
                && f.FieldBoxYBottom() + in < p.YinMM && p.YinMM < f.FieldBoxYTop() - in) {
                a->SetLastOnFieldTime(now);
                ActivateTransponder(a->AntennaID());
            }
            continue;
        }
        // Ages are taken between times of day, across midnight.
        RyufPositionRec p;
        // An antenna 5000 ms or more behind the hub's newest stamp gets no weighted position; p
        // then keeps its initial values.
        if (timeOfDayDiff(newest, a->LastTimestamp()) < 5000)
            p = a->Weighted(now);
        if (p.Valid && (p.XinMM != 0 || p.YinMM != 0) && f.FieldBoxXLeft() - out <= p.XinMM
            && p.XinMM <= f.FieldBoxXRight() + out && f.FieldBoxYBottom() - out <= p.YinMM
            && p.YinMM <= f.FieldBoxYTop() + out) {
            a->SetLastOnFieldTime(now);
            continue;
        }
        if (timeOfDayDiff(now, a->LastTimestamp()) > FTPOffFieldTimeMS || !p.Valid)
            PauseTransponder(a->AntennaID());
    }
}

// ---- hub maintenance -------------------------------------------------------------------------

void TyufJEPSystem::ResetHUB(const QString& deviceName)
{
    if (!FMaintenance || deviceName.isEmpty()) {
        LogMessage(QStringLiteral("TyufJEPSystem.ResetHUB: the hub cannot be power-cycled here"));
        return;
    }
    QPointer<TyufJEPSystem> self(this);
    FMaintenance->ResetHUB(deviceName, maintenanceLog(), [self] {
        if (!self)
            return;
        // Cleared before Startup is called, which returns early while the flag is set.
        self->FHUBResetting = false;
        if (self->GetStartUpSequenceInternal() != startNone)
            self->Startup(false);
        else
            self->LogMessage(QStringLiteral("The hub was power-cycled: start the measurement again"));
    });
}

void TyufJEPSystem::storeHubFile(const QString& fileName)
{
    if (FMaintenance)
        FMaintenance->StoreHubFile(RyufHubFile{FIPRadeveServer, FJEPLinuxPath, Field() ? Field()->FieldName() : QString(), fileName},
                                   maintenanceLog());
}

TyufHubLog TyufJEPSystem::maintenanceLog()
{
    QPointer<TyufJEPSystem> self(this);
    return [self](const QString& line) {
        // Maintenance jobs may log from other threads. The line is carried to the main thread, and
        // only there is the driver tested and used.
        postQueuedCall(QCoreApplication::instance(), [self, line] {
            if (self)
                self->LogMessage(line);
        });
    };
}

} // namespace yuf
