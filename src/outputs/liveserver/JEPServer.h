#pragma once
// The live data server for desktop clients.
//
// The measurement road hands it every position (PositionDataRecevied, on the main thread). It
// keeps the positions as 32-byte live samples in a ring of 30001 slots, enters them into the live
// antenna list, and every 20 ms hands the new samples to the recorder while it records and sends
// each client whose live data is on one msg_Update with the new samples that client may see.
// Desktop clients connect to its framed TCP server socket (one TyufClientConnection each); their
// requests are handled at once inside the socket event or, where they change the recording or
// answer with main-window state, as queued calls on the main thread in arrival order, which find
// their client again by its port id (a client that has gone is skipped).
//
//   TyufJEPServer server(std::move(recorder));
//   server.SetCallback(&mainWindow);
//   server.start();                          // "TCP Server Port" of the server configuration
//   server.PositionDataRecevied(&control, report);
//   ...
//   server.stop();
//
// Everything runs on the main thread. The position lock guards the ring's write position against
// the recorder feed (which also runs on the main thread, inside the tick).
//
// A position is stored as it comes: its wire form written straight into its ring slot, its entry
// in the antenna list. Positions received together (BeginPositions .. EndPositions: one slice of
// the hub's queue) share one reading of the clock and one taking of the position lock.
//
// More positions than the ring holds may arrive between two ticks (a measurement system's queue
// drained after a pause of the main thread): the recorder then takes the waiting samples before
// the ring runs over them, so it records every one; a live client whose next sample is about to
// be overwritten moves on with the ring, so it is sent the newest ring's worth at the next tick,
// and the skipped samples are counted and logged (one line per client and tick).
//
// Clocks: ring samples and msg_Update carry the measurement's time stamp (0.1 ms); the antenna
// list, the first-position and the last-position times carry the local time of day in ms at
// reception; ages compare the monotonic tick of the server's clock, which the antenna list also
// gets beside each report.

#include "database/battery/BatteryStatus.h"
#include "measurement/antennas/AntennaList.h"
#include "model/seams/RecorderCallback.h"
#include "outputs/liveserver/ClientConnection.h"
#include "outputs/liveserver/ServerCallbacks.h"
#include "outputs/liveserver/ServerRecorder.h"
#include "outputs/protocol/Protocol.h"
#include "shared/net/JepConnections.h"
#include "shared/thread/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

class IyufProtocolGame;
class TyufFieldSettings;
class TyufPrepareRecording;
class TyufTransponderData;

// Makes the empty game that a client's game message is read into.
using TyufClientGameFactory = std::function<std::shared_ptr<IyufProtocolGame>()>;

class TyufJEPServer : public QObject, public IyufRecorderCallback, public IyufAntennaListCallback {
    Q_OBJECT
public:
    static constexpr std::int32_t cRingSize = 30001;
    static constexpr std::int32_t cLastRingIndex = cRingSize - 1;
    static constexpr int cUpdateIntervalMs = 20;
    // Unsent bytes a client may have waiting in its socket before it is dropped.
    static constexpr std::int64_t cDefaultMaxUnsentBytes = 4 * 1024 * 1024;
    // Games and transponders from clients that may wait for the main thread at once.
    static constexpr std::size_t cMaxPendingRelays = 16;
    // Pause before the second attempt to listen.
    static constexpr int cListenRetryPauseMs = 250;
    // Longest time the time of day of a position is carried on by the tick alone.
    static constexpr std::uint32_t cTimeOfDaySyncMs = 1000;
    // Clients connected at once, the receive-buffer memory they may hold together, and how long
    // a client that has not given its user name may stay silent (see TjepServerLimits).
    static constexpr int cMaxClients = 64;
    static constexpr std::int64_t cMaxBufferedBytes = 64 * 1024 * 1024;
    static constexpr std::int32_t cIdleTimeOutMS = 60000;

    // recorder: owned, may be none (then nothing is ever recorded). clock: ticks and local time
    // (the system clock when none); must outlive the server.
    explicit TyufJEPServer(std::unique_ptr<IyufServerRecorder> recorder = nullptr, IClock* clock = nullptr,
                           QObject* parent = nullptr);
    ~TyufJEPServer() override;
    TyufJEPServer(const TyufJEPServer&) = delete;
    TyufJEPServer& operator=(const TyufJEPServer&) = delete;

    // Starts the 20 ms tick and listens on 0.0.0.0 at the configured client port ("TCP Server
    // Port"). A failure to listen is logged and tried once more after a short pause; a second
    // failure raises ESocketError to the caller (the tick then runs without clients).
    void start();
    // The same on a given interface and port ("0" picks a free port, see Port()).
    void start(const QString& anInterface, const QString& aPort);
    // Stops the tick and the listening socket (clients stay connected); a running recording is
    // stopped at once, without notifications.
    void stop();
    // Empties the ring and the antenna list and forgets the first and last positions (a new pitch);
    // client streams and the recorder feed go on from the first slot.
    void Clear();
    quint16 Port() const;

    // Stores one position of the measurement road and enters it into the antenna list. The
    // report's TimeStampInMS becomes the local time of day of its reception (the caller's record
    // keeps that value).
    void PositionDataRecevied(IyufMeasurementControl* control, RyufPositionRec& report);
    // The positions stored between these two calls were received together (one datagram or one
    // slice of a measurement system's queue): the clock is read once, at the first call, and all
    // of them carry that reception tick and time of day. Pairs may nest; an end without a begin
    // changes nothing.
    void BeginPositions();
    void EndPositions();
    // The 20 ms tick: recorder feed, then the client stream.
    void onUpdateTimer();
    // Ring index of the oldest sample whose time stamp is at or after t (unsigned compare); the
    // newest sample's index when none is; 0 for an empty ring.
    std::int32_t GetSampleIndexByJEPTimestamp(std::uint32_t t) const;

    // Live-data control of one client: 0 off, 1 on from now, any other value on from where its
    // stream stands (2: a resume).
    void handleLiveData(TyufClientConnection& client, std::int32_t state);
    void handleLogout(TyufClientConnection& client);
    // Every antenna visible to the client.
    void InitiateAccessAntenna(TyufClientConnection& client);
    // The operator made an antenna visible to one user (or, with the translated "all clients",
    // to everyone); clients without live data are not changed.
    void VisibleToChanged(const QString& name, std::uint16_t antennaId);

    // Every datagram of a client.
    void processClientDatagram(TjepPort& sender, ByteBuffer& datagram);

    // Recording (started and stopped on the main thread). The main window's start takes the
    // queued path of a client's start request; its stop runs at once.
    void StartRecording(std::int32_t minutes, bool ballTrackingVideo);
    void StopRecording() { handleStopRecording(); }
    // A start while recording changes nothing (not even the ball-tracking video flag).
    void handleStartRecording(std::int32_t minutes, bool ballTrackingVideo);
    // A stop while idle still sends the measurement state.
    void handleStopRecording();
    void SetRecording(bool on);
    // msg_VideoRecording to every client.
    void RecordingState(bool on);
    // msg_MeasurementStateChanged to every client.
    void SendMeasurementState(TyufMeasurementStatus status, std::int32_t remainingMS);
    // A text message of that kind to every client.
    void SendMessage(TyufEventMessageType type, const QString& text);
    // An event from a client or the web interface: recorded while recording, sent to every client.
    void handleEventFromWeb(const RyufEventFromWeb& event);

    // Notifications for the main window. To every client:
    void SendCurrentField(std::int32_t pitchId, std::int32_t preparationId, TyufMeasurementStatus status,
                          std::int32_t remainingMS, const QString& lastError);
    // (recorded while recording)
    void SendCameraPosition(const RyufCamPosCommunication& position);
    void SendCamRecording(std::uint8_t camera, TyufCamConnection state, const QString& fileName,
                          std::int32_t jepStartTime);
    void SendCreatedClip(const QString& fileName, std::uint16_t antennaId, std::int32_t jepStartMS, std::int32_t run,
                         std::int32_t section);
    void BallTrackingPostFilePostProcessed(const QString& fileName);
    // To the clients that asked for an activation, once each.
    void SendActivateMeasurementState(TyufMeasurementStatus status);
    // To the clients with live data on (zoom in percent, 0..255 on the wire):
    void CameraZoomChanged(std::uint8_t camera, std::int32_t zoom);
    void FollowingAntennaIDs(std::uint8_t camera, const TyufArrayOfWord& antennaIds, TyufTrackingMode mode);
    // An athlete moves to another vest: the old vest's antenna is switched off, the new one takes
    // the athlete's name and is switched on; the recorder and the live clients are told (also
    // when neither vest is in the antenna list).
    void ChangeAthletesVest(const QString& oldVestId, const QString& newVestId);

    // Pitch, prepared recording and the settings of the next recording.
    // The pitch (none: no pitch) also switches the storing of battery readings off.
    void SetField(TyufFieldSettings* field);
    TyufFieldSettings* Field() const { return FField; }
    // Each prepared transponder becomes an antenna of the list (one already listed keeps its
    // enabled state and transponder id) with the prepared vest, athlete, role, shortcut and MAC
    // address; the recorder loads the preparation next. None changes nothing.
    void SetPreparation(IyufMeasurementControl* control, TyufPrepareRecording* preparation);
    TyufPrepareRecording* Preparation() const { return FPreparation; }
    void SetStoreLiveData(bool store);
    bool StoreLiveData() const { return FStoreLiveData; }
    // Each pitch once, in order (not owned).
    void AddRoamingField(TyufFieldSettings* field);
    void ClearRoamingFields();
    const std::vector<TyufFieldSettings*>& RoamingFields() const { return FRoamingFields; }

    // Enabled states of the antenna list: 0 off, 1 active, 2 paused.
    // The antenna with that id takes the state (nothing when it is not listed).
    void TransponderEnable(std::int32_t antennaId, std::int32_t state);
    // The antenna of that transponder id takes the state; false when no antenna has the id.
    bool TransponderEnableByTPid(std::int32_t tpId, std::int32_t state);
    // Off ones on (paused ones stay paused); every one off; those on whose share of good
    // samples is below 10 % off.
    void TransponderEnableAll();
    void TransponderDisableAll();
    void TransponderDisableOffField();
    static constexpr std::int32_t cOffFieldQuality = 10;
    // Stores the MAC addresses of the listed antennas in the transponder inventory of the client
    // database (gDatabaseManager): an unknown antenna becomes a new inventory entry, a changed
    // address is stored on the prepared transponder and its inventory row. Antennas without an
    // address are left out. Returns how many were created or changed; database errors are raised.
    std::int32_t SaveTranspondersMacAddress();

    // The battery-state writer (running from construction; storing off).
    TyufDBBatteryStatusThread& BatteryStatusWriter() const { return *FDBTBS; }

    // IyufRecorderCallback
    void GetCameraConfig(TyufArrayOfCamSetting& cameras) override;
    void LogMessage(const QString& text) override;
    std::int32_t GetFirstDataTimestampMS() override { return FFirstTimeStampDataMS; }
    double GetFirstNTPTimestamp() override { return FFirstTimestampNTP; }
    void GameOnGUIDAssigned(const QString& guid) override;

    // IyufAntennaListCallback
    void AntennaCameraStartedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna) override;
    void AntennaCameraStoppedFollowing(std::int32_t cameraIndex, TyufAntennaData* antenna) override;

    // Properties.
    IyufServerCallbacks* Callback() const { return FCallbacks; }
    void SetCallback(IyufServerCallbacks* callbacks) { FCallbacks = callbacks; }
    void SetGameFactory(TyufClientGameFactory factory) { FGameFactory = std::move(factory); }
    TyufAntennaList& AntennaList() const { return *FAntennaList; }
    IyufServerRecorder* Recorder() const { return FRecorder.get(); }
    bool Recording() const { return FRecorder && FRecorder->Recording(); }
    std::int32_t RemainingRecordingTimeInMS() const { return FRecorder ? FRecorder->GetRemainingRecordingTimeInMS() : 0; }
    std::int32_t RecordingDurationInMS() const { return FRecorder ? FRecorder->GetRecordingDurationInMS() : 0; }
    std::int32_t ClientCount() const;
    // The peer address of every client, each followed by a carriage return, in connection order.
    QString ClientPeerAddresses() const;
    std::int32_t NumberClientsLiveData() const;
    // Local time of day (ms) of the newest position since start or the last recording start (0: none).
    std::int32_t TimestampLastPositionMS() const { return FTimestampLastPosition; }
    std::int32_t LastTimestampReceived() const { return FLastTimestampReceived; }
    // Monotonic tick of the newest position (valid when HasLastPosition()); ages compare this.
    std::uint32_t LastPositionTick() const { return FLastPositionTick; }
    bool HasLastPosition() const { return FHasLastPosition; }
    bool BallTrackingVideoRecording() const { return FBallTrackingVideoRecording; }
    TjepServerSocket& ServerSocket() const { return *FServerSocket; }
    // The time-out manager that times the client connections (the program-wide one unless set).
    void SetTimeOutManager(TjepTimeOutManager* manager) { FServerSocket->SetTimeOutManager(manager); }
    std::int32_t SampleBufWritePos() const { return FSampleBufWritePos; }
    // The ring slot as the sample it holds.
    RyufJEPSample Sample(std::int32_t index) const;
    // The position lock: held while a position is stored (from the begin to the end of positions
    // received together) and for the whole recorder feed of a tick (the stop of a recording whose
    // time ran out included).
    std::recursive_mutex& PositionLock() const { return FCriticalSectionPosition; }
    std::int64_t MaxUnsentBytes() const { return FMaxUnsentBytes; }
    void SetMaxUnsentBytes(std::int64_t bytes) { FMaxUnsentBytes = bytes; }

    // The text that makes an antenna visible to every client (translated).
    static QString AllClientsText();

private:
    using WireSample = std::array<std::uint8_t, RyufJEPSample::cSize>;
    struct PendingGame {
        std::int32_t sender;
        std::shared_ptr<IyufProtocolGame> game;
    };
    struct PendingTransponder {
        std::int32_t sender;
        std::unique_ptr<TyufTransponderData> transponder;
    };

    void onClientConnect(TjepClientConnection& connection);
    void onClientDisconnect(TjepClientConnection& connection);
    // A request handled later on the main thread, in posting order (the hidden window's message);
    // a start carries its ball-tracking video flag.
    void post(std::uint32_t code, std::int32_t value, bool ballTrackingVideo = false);
    void UMClientMessageReceived(std::uint32_t code, std::int32_t value, bool ballTrackingVideo);
    void handleUsernameReceived(TyufClientConnection& client);
    void handleMainClientRequest(TyufClientConnection& client);
    void handleGetCameraCount(TyufClientConnection& client);
    void handleGetLastSendJEPTimestamp(TyufClientConnection& client);
    void handleGameFromClient(std::int32_t sender, IyufProtocolGame& game);
    void handleTPFromClient(std::int32_t sender, TyufTransponderData& transponder);
    void receiveGame(TyufClientConnection& client, const ByteBuffer& datagram);
    void receiveTransponder(TyufClientConnection& client, const ByteBuffer& datagram);

    // Sends one datagram; a client whose unsent bytes would pass the cap is dropped instead.
    void sendTo(TyufClientConnection& client, const ByteBuffer& datagram);
    // Sends to every client (only those with live data on when liveOnly), except the one with
    // the port id `except` (0: none).
    void sendToClients(const ByteBuffer& datagram, bool liveOnly, std::int32_t except = 0);
    TyufClientConnection* clientAt(std::int32_t index) const;
    TyufClientConnection* clientByPortId(std::int32_t portId) const;
    // Deactivates the measurement when nothing records and no client has live data on.
    void deactivateWhenIdle(const QString& origin);
    void sendClientStream(TyufClientConnection& client);
    // Hands the recorder every ring sample it has not taken yet (under the position lock).
    void feedRecorder();
    // The slot `next` is about to be written: every live client whose stream stands there moves
    // one slot on (its oldest unsent sample is skipped).
    void skipOverwrittenSamples(std::int32_t next);
    std::uint32_t timestampAt(std::int32_t index) const;
    std::uint16_t antennaAt(std::int32_t index) const;
    static std::int32_t nextIndex(std::int32_t index) { return index == cLastRingIndex ? 0 : index + 1; }
    // Local time of day in ms at the tick: read from the wall clock at most once a second and
    // carried on by the tick in between (a wall-clock read costs microseconds, a position must not).
    std::int32_t timeOfDayMS(std::uint32_t tick);

    IClock* FClock;
    std::unique_ptr<TjepServerSocket> FServerSocket;
    QTimer FUpdateTimer;
    IyufServerCallbacks* FCallbacks = nullptr;
    std::unique_ptr<std::array<WireSample, cRingSize>> FPositionSamples;
    std::unique_ptr<TyufAntennaList> FAntennaList;
    std::int32_t FSampleBufWritePos = 0;
    // Positions stored since the last tick; from a ring's worth on a write may reach a client's
    // stream position.
    std::int32_t FWritesSinceTick = 0;
    std::unique_ptr<TyufDBBatteryStatusThread> FDBTBS;
    bool FHasFirstPosition = false;
    std::int32_t FFirstTimeStampDataMS = 0;
    double FFirstTimestampNTP = 0;
    std::int32_t FTimestampLastPosition = 0;
    std::int32_t FLastTimestampReceived = 0;
    bool FHasLastPosition = false;
    std::uint32_t FLastPositionTick = 0;
    bool FTimeOfDaySynced = false;
    std::uint32_t FTimeOfDaySyncTick = 0;
    std::int32_t FTimeOfDayAtSync = 0;
    // Positions received together: their depth of nesting, and the clock read at the outer begin.
    std::int32_t FBatchDepth = 0;
    std::uint32_t FBatchTick = 0;
    std::int32_t FBatchTimeOfDay = 0;
    std::unique_ptr<IyufServerRecorder> FRecorder;
    std::deque<RyufEventFromWeb> FEventFromWeb;
    std::deque<PendingGame> FGamesFromClients;
    std::deque<PendingTransponder> FReceivedTransponders;
    TyufClientGameFactory FGameFactory;
    double FTimeDifference = 0;
    bool FBallTrackingVideoRecording = false;
    bool FStoreLiveData = false;
    TyufFieldSettings* FField = nullptr;
    TyufPrepareRecording* FPreparation = nullptr;
    std::vector<TyufFieldSettings*> FRoamingFields;
    std::int64_t FMaxUnsentBytes = cDefaultMaxUnsentBytes;
    mutable std::recursive_mutex FCriticalSectionPosition;
};

} // namespace yuf
