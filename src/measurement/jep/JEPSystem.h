#pragma once
// The driver of the base-station hub of one field (cabled or wireless).
//
// It brings the hub up and keeps it running:
//   1. Startup arms the start-up tick; one second later the control server listens on the control
//      PC's address and the hub's start-up port (1132) gets two short connections, the control
//      PC's address (packet id 0), then the data receiver's (id 1).
//   2. The hub connects to the control port (1134). Only the hub's own address is accepted. The
//      driver sends MSG_TCP_CONNECT and each answer moves the chain on: parameter.ini, the system
//      file (system.ini, or system_wlan.ini for a wireless hub), the transponder file (the prepared
//      list when there is one), MSG_TCP_INITIALIZE, the transponder states, MSG_TCP_START; its
//      answer RSP_TCP_START means running. The state numbers of the chain are 4 (parameter.ini),
//      6 (system file), 5 (transponder file), 7, 8 and 9 (running).
//   3. Positions arrive over UDP (TyufJEPPositionStream) and are written to the raw position file
//      while running.
// A watchdog (10 s, 1 s after the data receiver's packet) restarts a start-up that stalls, and a
// 200 ms check pauses transponders that left the field box and activates those that came back.
//
// Everything runs on the main thread and never blocks it: the waits of the protocol (50 ms before
// a file's bytes and before a resend, between the stop, disconnect and close of Stop) are steps
// on the time-out manager, and nothing else is written to a connection or dispatched meanwhile,
// so the hub sees the bytes in the protocol's order. Base-station norms are read and stored by
// pool tasks; the power cycle and the log copies go to the hub maintenance service.

#include "measurement/base/MeasurementSystem.h"
#include "measurement/jep/JEPControlProtocol.h"
#include "measurement/jep/JEPPositionStream.h"
#include "measurement/jep/JEPServices.h"
#include "shared/thread/ManagedTimer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace yuf {

class TjepClientConnection;
class TjepClientSocket;
class TjepPort;
class TjepServerSocket;
class TjepTimeOutManager;

// One received control message and the connection it came on.
struct TReceivedRadeve {
    std::uint32_t msgID = 0;
    std::uint32_t Param0 = 0;
    std::uint32_t Param1 = 0;
    QPointer<TjepClientConnection> Client;
};

// Program-wide services of every hub driver created from now on (set by the program at start).
struct TyufJEPServices {
    TyufBaseStationTableFactory BaseStationTables;
    IyufJEPHubMaintenance* Maintenance = nullptr;
};
void SetJEPServices(TyufJEPServices services);

class TyufJEPSystem : public TyufMeasurementSystem {
    Q_OBJECT
public:
    static constexpr std::int32_t cWatchDogInterval = 10000;
    static constexpr std::int32_t cWatchDogAfterStartup = 1000;
    static constexpr std::int32_t cStartupTick = 1000;
    static constexpr std::int32_t cOnPitchInterval = 200;
    static constexpr std::int32_t cStartupConnectTimeout = 1000;
    static constexpr std::int32_t cProtocolWait = 50;       // before a file's bytes, a resend, Stop's steps
    static constexpr std::int32_t cMaxFileResends = 3;      // per step of the chain
    static constexpr std::int32_t cMaxPauseWithoutAnswer = 1000;
    static constexpr std::uint16_t cNeverSentAntenna = 16;

    // clock: local time of day (on-pitch check, first record); timeOuts: the manager of the
    // driver's timers and waits. Both default to the program's own.
    explicit TyufJEPSystem(IClock* clock = nullptr, TjepTimeOutManager* timeOuts = nullptr, QObject* parent = nullptr);
    ~TyufJEPSystem() override;

    // ---- the measurement-system contract ----
    void SetField(TyufFieldSettings* field) override;
    void ActivateTransponder(std::uint16_t antennaId) override;
    void DeactivateTransponder(std::uint16_t antennaId) override;
    void BaseStationsSetNormValues() override;
    void Stop() override;
    TyufStartupSequence GetStartUpSequenceInternal() override { return FStartUpSequenceInternal.load(); }
    void SetTransponderIni(const QStringList& text) override { FTransponderIni = text; }
    void StartDataLogging() override;
    void StopDataLogging() override;
    void Initialize() override;
    void Startup(bool aSendTransponderStateAfterStart) override;
    void StopMeasurement() override;
    std::int32_t MeasurementFrequency() override { return 0; }
    std::int32_t ReceivingError() override { return FStream.ReceivingError(); }
    std::int32_t PacketLengthDifferent() override { return FStream.PacketLengthDifferent(); }
    std::int32_t MissedPackets() override { return FStream.MissedPackets(); }
    std::int32_t NotWholePackedReaded() override { return FStream.NotWholePackedReaded(); }

    // ---- own operations ----
    void PauseTransponder(std::uint16_t antennaId);
    void Reinitialize();
    // Rebuilds the base stations from the system file of the settings folder (a missing file
    // leaves them) and loads their norms in the background.
    void LoadSystemIni();
    // Marks the matching base stations failed (or not); true when one matched. All failed with a
    // power switch for the hub: the hub is reset through Stop.
    bool BaseStationEnabled(std::int32_t hubId, std::int32_t portId, bool failed);
    void SetTransponderStateAfterStart();
    // The id of the status icon: 4 error, 2 connecting, 3 sending files, 1 running, 0 stopping.
    std::int32_t JEPStatusIconID() const;

    // ---- properties ----
    void SetStartUpSequence(TyufStartupSequence state);
    const QString& JEPSettingsDirectory() const { return FJEPSettingsDirectory; }
    void SetJEPSettingsDirectory(const QString& folder);
    const QString& IPRadeveServer() const { return FIPRadeveServer; }
    void SetIPRadeveServer(const QString& address);
    const QString& IPControlePC() const { return FIPControlePC; }
    void SetIPControlePC(const QString& address) { FIPControlePC = address; }
    const QString& IPUPDReceiverPC() const { return FIPUPDReceiverPC; }
    void SetIPUPDReceiverPC(const QString& address) { FIPUPDReceiverPC = address; }
    std::int32_t JEPPort() const { return FJEPPort; }
    void SetJEPPort(std::int32_t port);
    bool WirelessSystem() const { return FWirelessSystem; }
    void SetWirelessSystem(bool wireless);
    bool HUBResetting() const { return FHUBResetting; }
    // The hub's start-up port ("1132").
    const QString& StartupTCPPort() const { return FStartupTCPPort; }
    void SetStartupTCPPort(const QString& port) { FStartupTCPPort = port; }
    std::int32_t JEPStatus() const { return FJEPStatus; }
    bool SendTransponderStateAfterStart() const { return FSendTransponderStateAfterStart; }

    // Services (the program-wide ones by default).
    void SetBaseStationTables(TyufBaseStationTableFactory factory) { FBaseStationTables = std::move(factory); }
    void SetHubMaintenance(IyufJEPHubMaintenance* maintenance) { FMaintenance = maintenance; }

    TyufJEPPositionStream& PositionStream() { return FStream; }
    // Connections of the hub that are accepted, oldest first.
    std::int32_t HubConnectionCount() const;
    // The accepted connection at that index (null when it is gone), for diagnostics and tests.
    TjepClientConnection* HubConnection(std::int32_t index) const;
    quint16 ControlPort() const;
    bool ControlServerListening() const;
    const TjepManagedTimer& WatchDog() const { return FtmrWatchDog; }
    const TjepManagedTimer& OnPitchTimer() const { return FtmrOnPitch; }

    // ---- hub messages ----
    void SendRadeveData(TjepClientConnection* connection, std::uint32_t id, std::uint32_t p0, std::uint32_t p1);
    void DoLogJEPMessage(std::uint32_t id, std::uint32_t p0, std::uint32_t p1);

private:
    enum class SystemFileKind { Parameter, System, Transponder };

    // control server and connections
    void openControlServer();
    void closeControlServer();
    void srvSocketClientConnect(TjepClientConnection& connection);
    void srvSocketClientDisconnect(TjepClientConnection& connection);
    void srvSocketDataAvailable(TjepPort& sender, const std::uint8_t* frame);
    void srvSocketError(const QString& reason);
    bool isHubConnection(const TjepClientConnection* connection) const;
    void broadcast(std::uint32_t id, std::uint32_t p0, std::uint32_t p1);
    void writeTo(TjepClientConnection* connection, const QByteArray& bytes);

    // dispatch
    void postDispatch();
    void UMJEPMessageReceived();
    void handleMessage(const TReceivedRadeve& message);
    // Holds dispatching and other output until `step` has run after the protocol's wait.
    void afterProtocolWait(std::function<void()> step);
    void sendSettingsFile(TjepClientConnection* connection, SystemFileKind kind);
    void SendFile(TjepClientConnection* connection, std::uint32_t fileId, const QString& path);
    void SendStrings(TjepClientConnection* connection, std::uint32_t fileId, const QStringList& lines);
    void sendBytes(TjepClientConnection* connection, std::uint32_t fileId, const QByteArray& bytes);
    void resendAfterError(TjepClientConnection* connection);
    void onStartRunning();

    // start-up connection
    void Timer1Timer();
    void startupConnect();
    void cliSocketSessionConnected();
    void cliSocketClosed();
    void SendStartupData(TyufStartupSequence state);
    void DoLogStartupMessage(const QString& address, std::uint8_t id);

    // timers
    void tmrWatchDogTimer();
    void tmrOnPitchTimer();
    void onPitchCheck();

    // stop steps, hub reset, base stations
    void ResetHUB(const QString& deviceName);
    // The driver's log for maintenance jobs: lines from any thread, dropped once the driver is gone.
    TyufHubLog maintenanceLog();
    void storeHubFile(const QString& fileName);
    void LoadBaseStationsFromDatabase();
    void SaveBaseStationstoDatabase();
    void listenForPositions();

    IClock* FClock;
    TjepTimeOutManager* FTimeOuts;
    TyufJEPPositionStream FStream;
    std::unique_ptr<TjepServerSocket> FsrvSocket;
    std::unique_ptr<TjepClientSocket> FcliSocket;
    QString FServerAddress = QStringLiteral("0.0.0.0");
    TjepManagedTimer FtmrWatchDog;
    TjepManagedTimer FTimer1;
    TjepManagedTimer FtmrOnPitch;
    std::uint32_t FConnectTimeoutHandle = 0;
    std::uint32_t FStartupWaitHandle = 0; // the start-up waits for the first connection's end
    std::atomic<TyufStartupSequence> FStartUpSequenceInternal{startNone};

    QString FStartupTCPPort = QStringLiteral("1132");
    QString FJEPSettingsDirectory;
    std::deque<TReceivedRadeve> FQueueRadeveCP;
    QList<QPointer<TjepClientConnection>> FHubConnections;
    // Connections a Stop still has to disconnect and close (nothing else closes them first).
    QList<QPointer<TjepClientConnection>> FStopping;
    bool FDispatchHeld = false;
    // Output held for a connection while a file's bytes wait to be written.
    QHash<const TjepClientConnection*, QByteArray> FHeldOutput;

    std::int32_t FFileRetryCount = 0;
    std::int32_t FJEPStatus = 0;
    std::int32_t FPauseTimeInMS = 0;
    std::int32_t FTPOffFieldTimeMS = 0;
    QString FIPRadeveServer;
    QString FIPControlePC;
    std::int32_t FJEPPort = 1134;
    QString FIPUPDReceiverPC;
    bool FWirelessSystem = false;
    QStringList FTransponderIni;
    bool FSendTransponderStateAfterStart = false;
    bool FDataLogging = false;
    std::int32_t FPauseModeDisabledCount = 0;
    bool FHUBResetting = false;
    QString FJEPLinuxPath;
    std::uint64_t FNormLoads = 0; // identifies the newest norm load

    TyufBaseStationTableFactory FBaseStationTables;
    IyufJEPHubMaintenance* FMaintenance = nullptr;
};

} // namespace yuf
