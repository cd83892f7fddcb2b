#pragma once
// Framed TCP (and UDP) endpoints: the layer under every TCP conversation of the server.
//
// Every endpoint ("port") collects the bytes it receives in a receive buffer, asks its owner's
// boundary check how long the first complete frame in the collected bytes is, and hands every
// complete frame to its owner's frame handler as a buffer of its own. The layer never looks inside
// a frame. All events run on the main thread's event loop; the layer takes no locks.
//
//   TjepClientSocket  an outgoing connection that reconnects by itself after its retry time
//   TjepServerSocket  a listening server that makes one TjepClientConnection (or a subclass) per
//                     accepted client and frees it after its disconnect event
//   TjepUDPSocket     a UDP endpoint with the same frame loop
//
// A protocol plugs in with two callbacks:
//
//   // length of the first complete frame in data[0..size), or 0/-1 while it is incomplete
//   std::int32_t boundaryCheck(const std::uint8_t* data, std::int32_t size);
//   // one complete frame; `sender` is the port that received it (on a server, the client object)
//   void processDatagram(yuf::TjepPort& sender, yuf::ByteBuffer& frame);
//
// A peer that keeps sending without ever completing a frame is closed once more than
// MaxPendingBytes() bytes wait unconsumed (16 MiB by default), so memory stays bounded. A server
// socket also bounds its clients together (TjepServerLimits): how many may be connected, how much
// receive-buffer memory they may hold, how long a frame may take to arrive, and how long a client
// that has not identified itself may stay silent.

#include "shared/stream/BinaryStream.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace yuf {

class IClock;
class TjepTimeOutManager;
class TjepPort;
class TjepClientSocket;
class TjepClientConnection;
class TjepServerSocket;

// State of a client socket. No transition enters ipsConnecting: a socket whose first attempt is
// under way stays ipsNew until it succeeds.
enum TjepPortState : std::uint8_t {
    ipsNew = 0,
    ipsConnecting = 1,
    ipsConnected = 2,
    ipsClosing = 3,
    ipsClosed = 4,
    ipsReconnecting = 5,
};

// State of the socket under an endpoint, numbered as the owners' protocols and displays know it.
enum TSocketState : std::uint8_t {
    wsInvalidState = 0,
    wsOpened = 1,
    wsBound = 2,
    wsConnecting = 3,
    wsSocksConnected = 4,
    wsConnected = 5,
    wsAccepting = 6,
    wsListening = 7,
    wsClosed = 8,
    wsDnsLookup = 9,
};

// Maps a Qt socket state onto TSocketState (a closing socket still counts as connected).
TSocketState toSocketState(QAbstractSocket::SocketState state);

// Error number reported for a failed connect: the errno value where one fits (111 = connection
// refused, 110 = timed out, ...), otherwise 10000 + Qt's error number (10002 = host not found).
int socketErrorCode(QAbstractSocket::SocketError error);

// One complete frame; the buffer holds exactly that frame and belongs to the call (a handler that
// wants to keep the bytes may move them out). Exceptions are caught, logged, and the loop goes on.
using TjepProcessDatagramEvent = std::function<void(TjepPort& sender, ByteBuffer& datagram)>;
// The owner's framing rule: given the unconsumed bytes (starting at the next frame) and their
// count, answers the byte count of the first complete frame (1 .. size), or 0 / -1 when no frame
// is complete yet. An answer beyond size also counts as incomplete.
using TjepDatagramBoundaryCheckProc =
    std::function<std::int32_t(const std::uint8_t* datagram, std::int32_t datagramSize)>;
// Every received chunk before framing.
using TjepRawDataEvent =
    std::function<void(TjepPort& sender, std::uint32_t tick, const std::uint8_t* data, std::int32_t count)>;

using TjepNotifyEvent = std::function<void(TjepClientSocket& sender)>;
// A failed connect attempt, with the text that was logged.
using TjepConnectErrorEvent = std::function<void(TjepClientSocket& sender, const QString& message)>;
using TjepStateChangeEvent =
    std::function<void(TjepClientSocket& sender, TSocketState oldState, TSocketState newState)>;

using TClientConnectedEvent = std::function<void(TjepClientConnection& connection)>;
// The client has gone; the object is freed right after the event (drop every reference to it).
using TClientDisconnectedEvent = std::function<void(TjepClientConnection& connection)>;
using TServerStateChangeEvent = std::function<void(TjepServerSocket& sender, TSocketState state)>;

// The "class" of the client objects a server socket creates: a factory with the constructor
// arguments of TjepClientConnection. clientConnectionClass<T>() makes one for a subclass T that
// has that constructor.
using TjepClientConnectionClass = std::function<std::unique_ptr<TjepClientConnection>(
    QTcpSocket* socket, TjepProcessDatagramEvent processDatagram,
    TjepDatagramBoundaryCheckProc boundaryCheck, std::int32_t portId, bool useThreading)>;

template <class T>
TjepClientConnectionClass clientConnectionClass()
{
    return [](QTcpSocket* socket, TjepProcessDatagramEvent processDatagram,
              TjepDatagramBoundaryCheckProc boundaryCheck, std::int32_t portId,
              bool useThreading) -> std::unique_ptr<TjepClientConnection> {
        return std::make_unique<T>(socket, std::move(processDatagram), std::move(boundaryCheck),
                                   portId, useThreading);
    };
}

// Receive-buffer memory that the connections of one server hold together (main thread only).
struct TjepReceiveBudget {
    std::int64_t limit = 0; // 0: no limit
    std::int64_t used = 0;
};

// Raised when a server socket cannot listen (the text names the address and Qt's reason).
class ESocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of every endpoint: the receive buffer and the frame loop.
class TjepPort : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t cInitialBufferSize = 16384;
    static constexpr std::int64_t cDefaultMaxPendingBytes = 16 * 1024 * 1024;

    // Raises std::invalid_argument when a callback is missing. aPortId 0 draws the next id of the
    // program-wide counter (first id 1, shared by every kind of port).
    TjepPort(TjepProcessDatagramEvent aProcessDatagramEvent,
             TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId,
             bool aUseThreading);
    ~TjepPort() override;

    // Runs bytes obtained by other means through the same frame loop as received data.
    void injectRawData(std::uint32_t aTick, const void* aBuffer, std::int32_t aSize);

    // The socket of this endpoint (null when there is none).
    virtual QAbstractSocket* getSocket() const = 0;

    // Name used in log texts; the class name (without namespace) until an owner sets one.
    QString DisplayName() const;
    void SetDisplayName(const QString& name);
    std::uint32_t LastReceiveTick() const { return FLastReceiveTick; }
    std::int32_t PortId() const { return FPortId; }
    bool UseThreading() const { return FUseThreading; }
    void SetUseThreading(bool value) { FUseThreading = value; }

    // Largest number of unconsumed bytes (an incomplete frame) the port keeps; beyond it the
    // connection is logged and closed (a UDP port drops the bytes).
    std::int64_t MaxPendingBytes() const { return FMaxPendingBytes; }
    void SetMaxPendingBytes(std::int64_t bytes);

    // Receive buffer, for diagnostics and tests. A buffer that grew beyond cShrinkAbove goes back
    // to its usual size once everything in it was handed out.
    static constexpr std::int32_t cShrinkAbove = 4 * cInitialBufferSize;
    std::int32_t BufferSize() const { return static_cast<std::int32_t>(FBuffer.size()); }
    std::int32_t PendingBytes() const { return FWrPtr - FRdPtr; }
    // Complete frames handed out so far.
    std::uint64_t FramesHandled() const { return FFramesHandled; }

    // Drops the unconsumed bytes and ignores everything received from now on (a connection that
    // is being closed). May be called from inside a frame handler: no further frame is handed out.
    void stopReceiving();

    TjepRawDataEvent OnRawInput;

protected:
    // Reads everything the device has ready and runs the frame loop after each read. Answers false
    // when this object was destroyed by a callback (the caller must not touch it any more).
    bool receiveFrom(QIODevice& device);
    // Appends bytes (one datagram, injected data) and runs the frame loop; same answer as
    // receiveFrom. context names the operation in log texts.
    bool receiveBytes(std::uint32_t tick, const std::uint8_t* data, std::int32_t size, const char* context);
    void setLastReceiveTick(std::uint32_t tick) { FLastReceiveTick = tick; }
    // Forgets unconsumed bytes (a new session starts with an empty buffer).
    void resetBuffer();
    // Called when the unconsumed bytes pass MaxPendingBytes() or the buffer cannot grow within
    // its server's receive budget; the buffer was already emptied. TCP endpoints close their
    // connection (on a later turn of the event loop).
    virtual void doBufferOverflow();
    // A frame handler raised: logs "Problem in processDatagram event (class - message)". A
    // protocol may count such frames and close the connection.
    virtual void doDatagramFailed(const QString& className, const QString& message);
    // Whether incoming bytes are thrown away (after an overflow, until the next session).
    bool discarding() const { return FDiscarding; }

    static void logError(const QString& message);
    static void logBug(const QString& message);

    friend class TjepServerSocket;

private:
    struct Callbacks {
        TjepProcessDatagramEvent processDatagram;
        TjepDatagramBoundaryCheckProc boundaryCheck;
    };
    // Doubles the buffer when at most growThreshold bytes are free, then until `wanted` bytes fit
    // (never beyond what MaxPendingBytes needs, nor beyond the receive budget).
    void ensureSpace(std::int64_t wanted, std::int64_t growThreshold);
    // Replaces the buffer by one of `size` bytes (keeping the unconsumed bytes, which must fit).
    void resizeBuffer(std::size_t size);
    // Enters the buffer's capacity into the receive budget.
    void chargeBudget();
    void setReceiveBudget(std::shared_ptr<TjepReceiveBudget> budget);
    void setClock(IClock* clock) { FClock = clock; }
    std::uint32_t tickNow() const;
    // Hands out every complete frame; false when this object was destroyed meanwhile.
    bool runFrameLoop(const char* context);
    // Moves the unconsumed bytes to the start of the buffer (once per pass).
    void compact();
    // The unconsumed bytes passed MaxPendingBytes, or the buffer is full and may not grow: log,
    // drop them, doBufferOverflow().
    void overflow();
    // Calls OnRawInput; false when this object was destroyed meanwhile.
    bool rawInput(std::uint32_t tick, const std::uint8_t* data, std::int32_t count, const char* context);

    std::int32_t FWrPtr = 0;
    std::int32_t FRdPtr = 0;
    ByteBuffer FBuffer;
    std::uint32_t FLastReceiveTick = 0;
    QString FDisplayName;
    bool FDisplayNameSet = false;
    std::int32_t FPortId = 0;
    // Shared so that a pass keeps them alive even when a handler frees the port.
    std::shared_ptr<const Callbacks> FCallbacks;
    bool FUseThreading = false;
    std::int64_t FMaxPendingBytes = cDefaultMaxPendingBytes;
    bool FDiscarding = false;
    IClock* FClock = nullptr;                  // tick source (the system clock when none)
    std::shared_ptr<TjepReceiveBudget> FBudget; // of the server this connection belongs to
    std::int64_t FCharged = 0;                 // what this port entered into FBudget
    bool FBudgetCapped = false;                // the last growth was cut short by the budget
    std::uint64_t FFramesHandled = 0;
    std::uint32_t FPendingSinceTick = 0; // when the first unconsumed byte arrived
    std::uint32_t FLastActivityTick = 0; // the last data, or the acceptance
};

// An outgoing TCP connection that reconnects after its retry time when an attempt fails or the
// connection drops.
//
//   auto sock = std::make_unique<TjepClientSocket>(onFrame, boundaryCheck);
//   sock->OnConnect = [](TjepClientSocket&) { ... };
//   sock->connect("10.0.0.5", "1756", 10000);
//   sock->sendToServer(bytes);
class TjepClientSocket : public TjepPort {
    Q_OBJECT
public:
    TjepClientSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                     TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId = 0,
                     bool aUseThreading = false);
    // Disconnects, cancels a scheduled reconnect and frees the socket (no events are raised).
    ~TjepClientSocket() override;

    // Starts a connection (closing an open one at once). aRetryTimeout in ms; 0 or below = never
    // reconnect. Failures arrive later through OnConnectError, never inside this call.
    void connect(const QString& aServerAddress, const QString& aServerPort, std::int32_t aRetryTimeout);
    // Closes (on a later turn of the event loop) and stays closed.
    void disconnect();
    // Closes and connects again after the retry time.
    void Reconnect();

    // Sends all bytes as they are while connected; otherwise drops them silently.
    void sendToServer(const ByteBuffer& aDatagram);
    void sendToServer(const void* data, std::size_t size);
    // Sends the text in the legacy single-byte code page (CP1252), nothing added.
    void sendStr(const QString& value);
    // True when the peer address is this computer (127.0.0.1 or one of its IPv4 addresses).
    bool IsConnectedLocal() const;
    void FlushQueues() {}

    TjepPortState State() const { return FPortState; }
    bool Connected() const { return FPortState == ipsConnected; }
    bool GetConnected() const { return Connected(); }
    QString ServerAddress() const { return FServerAddress; }
    void SetServerAddress(const QString& value);
    QString ServerPort() const { return FServerPort; }
    void SetServerPort(const QString& value);
    std::int32_t RetryTimeout() const { return FRetryTimeout; }
    TSocketState SocketState() const;
    TSocketState GetSocketState() const { return SocketState(); }
    QAbstractSocket* getSocket() const override;

    // The time-out manager used for reconnects (the program-wide one unless set; tests give one
    // driven by a fake clock). Must outlive the socket.
    void SetTimeOutManager(TjepTimeOutManager* manager);

    TjepNotifyEvent OnConnectRetry;
    TjepNotifyEvent OnConnect;
    TjepNotifyEvent OnDisconnect;
    TjepConnectErrorEvent OnConnectError;
    TjepStateChangeEvent OnStateChange;
    void SetOnConnectError(TjepConnectErrorEvent event) { OnConnectError = std::move(event); }
    void SetOnStateChange(TjepStateChangeEvent event) { OnStateChange = std::move(event); }

protected:
    void doBufferOverflow() override;

private:
    void doSessionConnected(int error);
    void doSessionClosed();
    void doSessionReconnect(std::uint32_t handle, std::uint32_t param);
    void onQtStateChanged(QAbstractSocket::SocketState state);
    void onQtError(QAbstractSocket::SocketError error);
    void onQtConnected();
    // Closes at once, then asks the socket to connect to FServerAddress:FServerPort.
    void startConnect();
    // An attempt ended without a connection: its outcome is reported on the next loop turn.
    void queueAttemptEnd();
    void requestDelayedClose();
    void scheduleReconnect();
    TjepTimeOutManager& timeOuts() const;

    QTcpSocket* FSocket;
    QString FServerAddress;
    QString FServerPort;
    TjepPortState FPortState = ipsNew;
    std::uint32_t FReconnectTimeoutHandle = 0;
    std::int32_t FRetryTimeout = 0;
    TjepTimeOutManager* FTimeOutManager = nullptr;

    QAbstractSocket::SocketState FQtState = QAbstractSocket::UnconnectedState;
    TSocketState FReportedState = wsClosed;
    QString FLastErrorText;
    std::uint64_t FGeneration = 0; // counts connect requests; queued work of older ones is dropped
    bool FAttemptEnding = false;   // an attempt ended; its report is queued
    int FAttemptError = 0;         // error number of the attempt that is ending
    bool FDestroying = false;
};

// The server-side endpoint of one accepted client. A protocol that needs per-client state derives
// from it (with the same constructor) and hands clientConnectionClass<Derived>() to the server.
class TjepClientConnection : public TjepPort {
    Q_OBJECT
public:
    // aSocket belongs to the server socket, not to this object; null gives an endpoint without a
    // socket (sends go nowhere).
    TjepClientConnection(QTcpSocket* aSocket, TjepProcessDatagramEvent aProcessDatagramEvent,
                         TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId = 0,
                         bool aUseThreading = false);
    ~TjepClientConnection() override;

    // Closes the connection after the data already queued has been sent (on a later turn of the
    // event loop, so it may be called from inside a frame handler).
    void close();
    // Aborts the connection on a later turn of the event loop, discarding what is still unsent (so
    // it may be called from inside a frame handler or while the owner walks its clients).
    void abortLater();

    // Whether the client has identified itself to its protocol (a user name, a log-in); a server
    // with an idle time-out closes silent clients that have not.
    bool Identified() const { return FIdentified; }
    void SetIdentified(bool value) { FIdentified = value; }
    // Tick of the server's clock when the connection was accepted.
    std::uint32_t AcceptTick() const { return FAcceptTick; }
    // Sends all bytes as they are while connected; otherwise drops them silently.
    void sendToClient(const ByteBuffer& aDatagram);
    void sendToClient(const void* data, std::size_t size);

    QString PeerAddr() const;
    QString getPeerAddr() const { return PeerAddr(); }
    QString LocalAddr() const;
    QString PeerPort() const;
    QString ServerPort() const { return FServerPort; }
    void SetServerPort(const QString& value) { FServerPort = value; }
    QAbstractSocket* getSocket() const override;

protected:
    void doBufferOverflow() override;

private:
    friend class TjepServerSocket;
    QTcpSocket* FSocket;
    QString FServerPort;
    bool FIdentified = false;
    std::uint32_t FAcceptTick = 0;
};

// What one listening port allows its clients together; 0 switches a limit off.
struct TjepServerLimits {
    static constexpr int cDefaultMaxClients = 64;
    static constexpr std::int64_t cDefaultMaxBufferedBytes = 64 * 1024 * 1024;

    // Clients connected at once. A connection beyond it is closed as soon as it is accepted; the
    // first refusal is logged, the rest are counted and reported once a connection is accepted
    // again.
    int MaxClients = cDefaultMaxClients;
    // Receive-buffer memory of all clients together: a client whose buffer would have to grow
    // beyond it (and is full) is logged and closed.
    std::int64_t MaxBufferedBytes = cDefaultMaxBufferedBytes;
    // Time a client has for each frame: counted from the acceptance for its first frame, and
    // from the first byte of each later one. A client with nothing unconsumed after a frame is
    // not timed.
    std::int32_t HeaderTimeOutMS = 0;
    // Time a client that has not identified itself (TjepClientConnection::SetIdentified) may stay
    // silent, counted from the acceptance or its last data.
    std::int32_t IdleTimeOutMS = 0;
};

// A listening TCP server that creates one client object per accepted client.
//
//   TjepServerSocket server(onFrame, boundaryCheck, clientConnectionClass<MyClient>());
//   server.OnClientConnected = [](TjepClientConnection& c) { ... };
//   server.start("0.0.0.0", "15000", 0);
class TjepServerSocket : public QObject {
    Q_OBJECT
public:
    // Raises std::invalid_argument when a callback is missing; an empty class means
    // TjepClientConnection.
    TjepServerSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                     TjepDatagramBoundaryCheckProc aBoundaryChecker,
                     TjepClientConnectionClass aClientClass = {});
    // Stops listening, closes every client (each gets its disconnect event and is freed).
    ~TjepServerSocket() override;

    // Listens on anInterface:aPort (port "0" picks a free one, see Port()). The retry time has no
    // effect. Raises ESocketError when listening fails; the server then stays closed.
    void start(const QString& anInterface, const QString& aPort, std::int32_t aRetryTime = 0);
    // Closes the listening socket; accepted clients stay connected.
    void stop();

    int ClientCount() const { return static_cast<int>(FClients.size()); }
    int getClientCount() const { return ClientCount(); }
    // The client object at index 0 .. ClientCount() - 1, in order of acceptance; an index outside
    // the range raises std::out_of_range.
    TjepClientConnection* Client(int anIndex) const;
    TjepClientConnection* getClient(int anIndex) const { return Client(anIndex); }
    // The first client with that port id, or null.
    TjepClientConnection* ClientByPortId(std::int32_t aPortId) const;
    // Sends the bytes to every connected client, in index order.
    void sendToAll(const ByteBuffer& aDatagram);

    bool MultiThreaded() const { return FMultiThreaded; }
    void SetMultiThreaded(bool value) { FMultiThreaded = value; }
    // wsListening while listening, else wsClosed.
    TSocketState State() const;
    TSocketState GetSocketState() const { return State(); }
    // The listening port (the configured one until listening).
    quint16 Port() const;
    quint16 GetSocketPort() const { return Port(); }

    // MaxPendingBytes of the client objects created from now on.
    void SetClientMaxPendingBytes(std::int64_t bytes) { FClientMaxPendingBytes = bytes; }
    std::int64_t ClientMaxPendingBytes() const { return FClientMaxPendingBytes; }

    // Limits of the clients together (they apply to connections accepted from now on; the
    // receive budget to all).
    void SetLimits(const TjepServerLimits& limits);
    const TjepServerLimits& Limits() const { return FLimits; }
    // Receive-buffer memory the clients hold together now.
    std::int64_t BufferedBytes() const { return FBudget->used; }
    // The time-out manager whose clock and list time the clients (the program-wide one unless
    // set; tests give one driven by a fake clock). Must outlive the server socket.
    void SetTimeOutManager(TjepTimeOutManager* manager);
    // Pause before listening again after accepting failed (no file descriptor left, ...).
    static constexpr std::int32_t cAcceptRetryMS = 1000;

    TClientConnectedEvent OnClientConnected;
    TClientDisconnectedEvent OnClientDisconnected;
    TjepProcessDatagramEvent OnClientDatagram;
    // Raised with wsListening when listening starts and wsClosed when stop() closes it.
    TServerStateChangeEvent OnServerStateChange;

private:
    struct ClientEntry {
        QTcpSocket* socket;
        std::unique_ptr<TjepClientConnection> object;
    };
    void onClientConnect();
    void onClientDisconnect(QTcpSocket* socket);
    void setState(TSocketState state);
    // Accepting failed: logged once until a connection is accepted again; retried after a pause.
    void onAcceptError();
    void refuse(QTcpSocket* socket);
    // Closes the clients whose time ran out (one log line per kind), then looks again later.
    void sweep();
    void scheduleSweep();
    QString logName() const;
    TjepTimeOutManager& timeOuts() const;

    QTcpServer* FServerSocket;
    TjepClientConnectionClass FClientClass;
    TjepDatagramBoundaryCheckProc FOnBoundaryCheck;
    bool FMultiThreaded = false;
    QString FAddress = QStringLiteral("0.0.0.0");
    QString FPort = QStringLiteral("15000");
    std::int64_t FClientMaxPendingBytes = TjepPort::cDefaultMaxPendingBytes;
    std::vector<ClientEntry> FClients;
    TSocketState FReportedState = wsClosed;
    TjepServerLimits FLimits;
    std::shared_ptr<TjepReceiveBudget> FBudget;
    TjepTimeOutManager* FTimeOutManager = nullptr;
    std::uint32_t FSweepHandle = 0;
    std::uint32_t FAcceptRetryHandle = 0;
    std::uint64_t FRefused = 0;   // connections refused since the last one accepted
    bool FAcceptFailing = false;  // accepting failed since the last connection accepted
};

// A UDP endpoint: every datagram received runs through the frame loop.
class TjepUDPSocket : public TjepPort {
    Q_OBJECT
public:
    TjepUDPSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                  TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId = 0,
                  bool aUseThreading = false);
    ~TjepUDPSocket() override;

    // Binds to anInterface:aPort; raises ESocketError when that fails.
    void start(const QString& anInterface, const QString& aPort);
    QAbstractSocket* getSocket() const override;
    quint16 LocalPort() const;

private:
    void doDataAvailable();
    QUdpSocket* FServerSocket;
};

// Applies the layer's TCP options to a connected socket: Nagle's delay off, keep-alive on with
// 30 s idle time and 5 s between probes.
void applyTcpOptions(QAbstractSocket& socket);

} // namespace yuf
