/*
 * Cuts the bytes that TCP and UDP sockets deliver into frames and hands each frame to the owner's
 * callback. The path is the same for every endpoint: bytes are appended to the buffer of TjepPort,
 * the boundary checker measures the next frame, a copy of it goes to the handler, and the rest
 * moves to the front. Around it, the client socket adds connecting and retrying, and the server
 * socket adds accepting, limits and time-outs. Connections of one server share a receive budget.
 * Handlers may free the endpoint that calls them, so code after a callback first checks a
 * QPointer; many closes are queued for the same reason.
 */
#include "shared/net/JepConnections.h"

#include "shared/log/Logger.h"
#include "shared/stream/StreamStrings.h"
#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <typeinfo>

namespace yuf {

namespace {

// Program-wide counter of automatic port ids: 0 at start, incremented before use.
std::atomic<std::int32_t> gPortId{0};

// How much Qt itself may buffer for one socket before we take the bytes.
constexpr qint64 cQtReadBufferSize = 1024 * 1024;

// The first probe goes out after 30 s of silence on a connection, further ones every 5 s; the
// number of unanswered probes that ends it is left to the system.
constexpr int cKeepAliveIdleSeconds = 30;
constexpr int cKeepAliveIntervalSeconds = 5;

// For "yuf::TjepPort" the last "::" is at 3, so the text from 5 on is kept: "TjepPort". A name
// without "::" comes back whole.
QString stripNamespace(const char* className)
{
    QString name = QString::fromLatin1(className);
    const qsizetype at = name.lastIndexOf(QLatin1String("::"));
    return at >= 0 ? name.mid(at + 2) : name;
}

// IPv4 text of an address; v4-mapped IPv6 addresses are shown as IPv4.
QString addressText(const QHostAddress& address)
{
    if (address.isNull())
        return {};
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        return QHostAddress(v4).toString();
    return address.toString();
}

// Calls an owner's event; what it raises is logged as a background exception of the endpoint
// and goes no further. The event is copied first, so that it survives a handler that frees the
// endpoint it belongs to.
template <class Event, class... Args>
void raiseEvent(const QString& who, const Event& member, Args&&... args)
{
    if (!member)
        return;
    const Event event = member;
    try {
        event(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        Logger().bug(QStringLiteral("Background exception occurred in %1: %2: %3")
                         .arg(who, ExceptionClassName(e), QString::fromUtf8(e.what())));
    } catch (...) {
        Logger().bug(QStringLiteral("Background exception occurred in %1: %2").arg(who, QStringLiteral("unknown exception")));
    }
}

// Peers for a log line: the first few, then how many more.
QString peerList(const QStringList& peers)
{
    // With 7 peers the text names five and ends in " and 2 more", which keeps the log line short
    // however many clients are closed at once.
    constexpr qsizetype cShown = 5;
    QString text = QStringList(peers.mid(0, cShown)).join(QStringLiteral(", "));
    if (peers.size() > cShown)
        text += QStringLiteral(" and %1 more").arg(peers.size() - cShown);
    return text;
}

// Accepts decimal numbers from 0 to 65535 with blanks around them: " 8080 " gives 8080, while
// "65536", "-1" and an empty text fail. On failure port keeps its old value. 0 passes here: a
// listener takes it as "any free port", and the client socket rejects it itself.
bool parsePort(const QString& text, quint16& port)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}

QHostAddress interfaceAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0.0.0.0"))
        return QHostAddress(QHostAddress::AnyIPv4);
    return QHostAddress(t);
}

} // namespace

// ClosingState counts as connected, so an orderly close is reported as a single change from
// wsConnected to wsClosed. The return after the switch is reached only for a value that none of
// the cases covers.
TSocketState toSocketState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState: return wsClosed;
    case QAbstractSocket::HostLookupState: return wsDnsLookup;
    case QAbstractSocket::ConnectingState: return wsConnecting;
    case QAbstractSocket::ConnectedState: return wsConnected;
    case QAbstractSocket::BoundState: return wsBound;
    case QAbstractSocket::ListeningState: return wsListening;
    case QAbstractSocket::ClosingState: return wsConnected;
    }
    return wsInvalidState;
}

// Translates Qt's errors to errno values where there is a counterpart, and otherwise to 10000 plus
// Qt's number: HostNotFoundError is 2 and becomes 10002. The result is never 0, not even for
// ConnectionRefusedError, whose Qt value is 0; queueAttemptEnd relies on this, because it reads 0
// as "no error".
int socketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    default: break;
    }
    return 10000 + static_cast<int>(error);
}

// Call it once the socket is connected: before that there is no descriptor, and the probe times
// could not be set. The options are best effort; a socket that refuses one is used all the same.
void applyTcpOptions(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = socket.socketDescriptor();
    if (fd == -1)
        return;
    const int on = 1;
    const int idle = cKeepAliveIdleSeconds;
    const int interval = cKeepAliveIntervalSeconds;
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// ------------------------------------------------------------------------------------------------
// TjepPort

TjepPort::TjepPort(TjepProcessDatagramEvent aProcessDatagramEvent,
                   TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId,
                   bool aUseThreading)
{
    // Both callbacks are checked here once, so the frame loop can call them without testing them
    // each time.
    if (!aProcessDatagramEvent)
        throw std::invalid_argument("A TjepPort can only be created with a valid ProcessDatagramEvent.");
    if (!aBoundaryChecker)
        throw std::invalid_argument("A TjepPort can only be created with a valid BoundaryCheckProc.");
    FCallbacks = std::make_shared<const Callbacks>(
        Callbacks{std::move(aProcessDatagramEvent), std::move(aBoundaryChecker)});
    FBuffer.resize(cInitialBufferSize);
    // An id of 0 asks for the next automatic one, which starts at 1; an id given by the caller
    // leaves the counter alone.
    FPortId = aPortId != 0 ? aPortId : ++gPortId;
    FUseThreading = aUseThreading;
}

// Gives the share of this buffer back, or the other connections of the server would stay short of
// it for good. The budget is shared, so it still exists even if its server has gone.
TjepPort::~TjepPort()
{
    if (FBudget)
        FBudget->used -= FCharged;
}

// Every time stamp that is compared with another must come from the same clock; the server
// therefore hands its connections the clock of its own time-out manager.
std::uint32_t TjepPort::tickNow() const
{
    return (FClock ? FClock : &systemClock())->tickCount();
}

// Until a name is set, the class name of the actual object is used. The flag, not the text,
// decides, so a name that was set to empty stays empty.
QString TjepPort::DisplayName() const
{
    return FDisplayNameSet ? FDisplayName : stripNamespace(metaObject()->className());
}

void TjepPort::SetDisplayName(const QString& name)
{
    FDisplayName = name;
    FDisplayNameSet = true;
}

// The range is 1 to 1073741823 (half of the largest 32-bit value), which keeps the buffer offsets
// well inside 32 bits. The new limit applies from the next bytes received; the present buffer is
// not resized here.
void TjepPort::SetMaxPendingBytes(std::int64_t bytes)
{
    const std::int64_t top = std::numeric_limits<std::int32_t>::max() / 2;
    FMaxPendingBytes = std::clamp<std::int64_t>(bytes, 1, top);
}

void TjepPort::logError(const QString& message)
{
    Logger().error(message);
}

void TjepPort::logBug(const QString& message)
{
    Logger().bug(message);
}

// Starts a new session: pending bytes are forgotten and receiving is switched on again after an
// overflow or stopReceiving.
void TjepPort::resetBuffer()
{
    FRdPtr = 0;
    FWrPtr = 0;
    FDiscarding = false;
}

// Forgets the pending bytes too, but leaves the port discarding: what still arrives before the
// connection is closed is thrown away instead of being cut into frames.
void TjepPort::stopReceiving()
{
    FRdPtr = 0;
    FWrPtr = 0;
    FDiscarding = true;
}

// Books only the difference to what was booked before: a buffer that grew from 1000 to 4000 bytes
// adds 3000, one that shrank adds a negative amount. Call it after each change of the buffer's
// size, or used drifts away from the memory really held.
void TjepPort::chargeBudget()
{
    const auto size = static_cast<std::int64_t>(FBuffer.size());
    if (FBudget)
        FBudget->used += size - FCharged;
    FCharged = size;
}

// Moves the charge from the old budget to the new one. FCharged must be 0 in between, so that the
// new budget is charged the whole buffer and not just a difference. A null budget leaves the port
// with its own limit only.
void TjepPort::setReceiveBudget(std::shared_ptr<TjepReceiveBudget> budget)
{
    if (FBudget)
        FBudget->used -= FCharged;
    FCharged = 0;
    FBudget = std::move(budget);
    chargeBudget();
}

// Copies the first FWrPtr bytes, including those already read, so both offsets stay valid. The new
// size must not be smaller than FWrPtr.
void TjepPort::resizeBuffer(std::size_t size)
{
    // A buffer of its own, so that a smaller one gives its memory back.
    ByteBuffer buffer(size);
    std::memcpy(buffer.data(), FBuffer.data(), static_cast<std::size_t>(FWrPtr));
    FBuffer.swap(buffer);
    chargeBudget();
}

// Tries to make room for wanted bytes behind FWrPtr, but may leave less, even none; the callers
// read what fits and treat no room as an overflow. Example: size 4000, FWrPtr 3000, threshold
// 2000, wanted 10000. The 1000 free bytes are below the threshold, so the size becomes 8000; 5000
// free are still too few, so it becomes 16000. A limit of 12000 would cut that to 12000.
void TjepPort::ensureSpace(std::int64_t wanted, std::int64_t growThreshold)
{
    // The buffer never grows beyond what MaxPendingBytes needs (at least two initial blocks).
    const std::int64_t limit = std::max<std::int64_t>(FMaxPendingBytes, 2 * cInitialBufferSize);
    std::int64_t size = static_cast<std::int64_t>(FBuffer.size());
    std::int64_t newSize = size;
    if (newSize - FWrPtr <= growThreshold)
        newSize *= 2;
    while (newSize - FWrPtr < wanted && newSize < limit)
        newSize *= 2;
    // Taking the larger of limit and size keeps a buffer from shrinking here when MaxPendingBytes
    // was lowered after it had grown.
    newSize = std::min(newSize, std::max(limit, size));
    // Nor beyond what the connections of its server may hold together.
    FBudgetCapped = false;
    if (FBudget && FBudget->limit > 0 && newSize > size) {
        // The budget's used already contains this buffer, so just the unused rest may be added:
        // with a limit of 1000, 900 used and a size of 200, the buffer may grow to 300. An
        // exhausted budget allows the present size and no more.
        const std::int64_t allowed = size + std::max<std::int64_t>(0, FBudget->limit - FBudget->used);
        if (newSize > allowed) {
            newSize = allowed;
            // Remembered so that overflow() can tell in the log whether the server's budget or the
            // port's own limit stopped the growth.
            FBudgetCapped = true;
        }
    }
    if (newSize > size)
        resizeBuffer(static_cast<std::size_t>(newSize));
}

// Makes the whole free space usable for the next read. Without it the read bytes would stay in
// front, and FWrPtr would creep to the end of the buffer although little is pending.
void TjepPort::compact()
{
    if (FRdPtr == FWrPtr) {
        FRdPtr = 0;
        FWrPtr = 0;
        // Only a buffer that has become large is given back, and only when nothing is pending, so
        // normal traffic does not allocate again after each frame.
        if (FBuffer.size() > static_cast<std::size_t>(cShrinkAbove))
            resizeBuffer(2 * cInitialBufferSize);
    } else if (FRdPtr > 0) {
        // Source and target may overlap, which memmove allows and memcpy does not.
        std::memmove(FBuffer.data(), FBuffer.data() + FRdPtr, static_cast<std::size_t>(FWrPtr - FRdPtr));
        FWrPtr -= FRdPtr;
        FRdPtr = 0;
    }
}

// Hands over all complete frames and returns false if a handler freed this port; the caller must
// then return without touching a member. With 10 bytes pending and frames of 4, two frames are
// handed over and 2 bytes stay for the next pass. An exception from a handler costs only its own
// frame, while one from the boundary checker ends the pass and leaves the unread bytes in place.
bool TjepPort::runFrameLoop(const char* context)
{
    // Held for the whole pass: a handler may free this port (and with it the member callbacks).
    const std::shared_ptr<const Callbacks> cb = FCallbacks;
    QPointer<TjepPort> self(this);
    int handed = 0;
    try {
        while (FWrPtr > FRdPtr) {
            const std::int32_t available = FWrPtr - FRdPtr;
            const std::int32_t length = cb->boundaryCheck(FBuffer.data() + FRdPtr, available);
            // A length of 0 or less, or one beyond the available bytes, means that the frame is
            // not complete yet; the bytes wait until more arrive.
            if (length <= 0 || length > available)
                break;
            // The handler gets a copy, because it may free the port or feed it more bytes, and
            // either would take the buffer away from under it. FRdPtr moves on before the call, so
            // a nested pass cannot hand over the same frame again.
            ByteBuffer frame(FBuffer.begin() + FRdPtr, FBuffer.begin() + FRdPtr + length);
            FRdPtr += length;
            ++FFramesHandled;
            ++handed;
            try {
                cb->processDatagram(*this, frame);
            } catch (const std::exception& e) {
                if (self)
                    doDatagramFailed(ExceptionClassName(e), QString::fromUtf8(e.what()));
            } catch (...) {
                if (self)
                    doDatagramFailed(QStringLiteral("unknown exception"), QString());
            }
            // The loop condition reads members, so this test must come before the next turn.
            if (!self)
                return false;
        }
    } catch (const std::exception& e) {
        logBug(QStringLiteral("Problem in %1(..): (%2 - %3)")
                   .arg(QLatin1String(context), ExceptionClassName(e), QString::fromUtf8(e.what())));
    } catch (...) {
        logBug(QStringLiteral("Problem in %1(..): (%2 - %3)")
                   .arg(QLatin1String(context), QStringLiteral("unknown exception"), QString()));
    }
    if (!self)
        return false;
    // What is left over starts the next frame: its time counts from now.
    if (handed > 0 && FWrPtr > FRdPtr)
        FPendingSinceTick = tickNow();
    compact();
    return true;
}

// Failures in a handler are only logged; the frame counts as handled and the loop goes on with the
// next one.
void TjepPort::doDatagramFailed(const QString& className, const QString& message)
{
    logError(QStringLiteral("Problem in processDatagram event (%1 - %2)").arg(className, message));
}

// Shows the owner the bytes before frames are cut from them. They already lie behind FWrPtr but
// are not counted yet. An exception is logged and the bytes are processed all the same; false
// means that the handler freed the port. The event is copied first so that it outlives the port
// during the call.
bool TjepPort::rawInput(std::uint32_t tick, const std::uint8_t* data, std::int32_t count, const char* context)
{
    QPointer<TjepPort> self(this);
    const TjepRawDataEvent event = OnRawInput;
    try {
        event(*this, tick, data, count);
    } catch (const std::exception& e) {
        logBug(QStringLiteral("Problem in %1(..): (%2 - %3)")
                   .arg(QLatin1String(context), ExceptionClassName(e), QString::fromUtf8(e.what())));
    } catch (...) {
        logBug(QStringLiteral("Problem in %1(..): (%2 - %3)")
                   .arg(QLatin1String(context), QStringLiteral("unknown exception"), QString()));
    }
    return !self.isNull();
}

// Drops everything pending and starts discarding, then leaves the consequence to doBufferOverflow:
// the TCP endpoints queue an abort and stay discarding until then, while the base version goes on
// receiving.
void TjepPort::overflow()
{
    const std::int64_t pending = FWrPtr - FRdPtr;
    // The budget is named as the cause only if it stopped the growth and the port is still within
    // its own limit; otherwise the port's limit is reported.
    const bool budget = FBudgetCapped && pending <= FMaxPendingBytes;
    FRdPtr = 0;
    FWrPtr = 0;
    FDiscarding = true;
    // Give the memory back: the next session starts small again.
    ByteBuffer(static_cast<std::size_t>(cInitialBufferSize)).swap(FBuffer);
    chargeBudget();
    if (budget)
        logError(QStringLiteral("%1 (port %2): the receive buffers of all connections of its server are full "
                                "(%3 bytes), %4 bytes dropped")
                     .arg(DisplayName())
                     .arg(FPortId)
                     .arg(FBudget->limit)
                     .arg(pending));
    else
        logError(QStringLiteral("%1 (port %2): more than %3 bytes received without a complete frame, %4 bytes dropped")
                     .arg(DisplayName())
                     .arg(FPortId)
                     .arg(FMaxPendingBytes)
                     .arg(pending));
    doBufferOverflow();
}

void TjepPort::doBufferOverflow()
{
    // A datagram endpoint has no connection to close: the bytes are dropped and it goes on.
    FDiscarding = false;
}

// Reads until the device is empty. True means that the port still exists, whether or not a frame
// was complete; false means that a handler freed it, and the caller must not use it any more.
bool TjepPort::receiveFrom(QIODevice& device)
{
    QPointer<TjepPort> self(this);
    for (;;) {
        const qint64 available = device.bytesAvailable();
        if (available <= 0)
            return true;
        // Bytes are still taken from the socket while discarding, otherwise they would pile up in
        // Qt's buffer until the queued abort runs.
        if (FDiscarding) {
            if (device.skip(available) <= 0)
                return true;
            continue;
        }
        FLastReceiveTick = tickNow();
        FLastActivityTick = FLastReceiveTick;
        ensureSpace(available, cInitialBufferSize);
        const qint64 room = static_cast<qint64>(FBuffer.size()) - FWrPtr;
        // The buffer is full and could not grow. After overflow() the loop starts over, finds
        // FDiscarding set for a TCP endpoint and skips the rest.
        if (room <= 0) {
            overflow();
            if (!self)
                return false;
            continue;
        }
        const qint64 count = device.read(reinterpret_cast<char*>(FBuffer.data() + FWrPtr),
                                         std::min(room, available));
        if (count <= 0)
            return true;
        // The time of a frame starts with its first byte. Later pieces do not restart it, so a
        // peer that sends one byte now and then still runs into the server's time-out.
        if (FWrPtr == FRdPtr)
            FPendingSinceTick = FLastReceiveTick;
        if (OnRawInput && !rawInput(FLastReceiveTick, FBuffer.data() + FWrPtr,
                                    static_cast<std::int32_t>(count), "onDataAvailable"))
            return false;
        // Counted only after the raw event, and before the frame loop, which looks at the bytes
        // between FRdPtr and FWrPtr.
        FWrPtr += static_cast<std::int32_t>(count);
        if (!runFrameLoop("onDataAvailable"))
            return false;
        // Tested after the frame loop, so just the unfinished rest counts: a burst of many
        // complete frames may be larger than MaxPendingBytes, a single incomplete one may not.
        if (FWrPtr - FRdPtr > FMaxPendingBytes) {
            overflow();
            if (!self)
                return false;
        }
    }
}

// The same path as receiveFrom for bytes that are already in memory: they are copied in pieces as
// large as the free room, with a frame pass after each. The tick is only passed on to the raw
// event; pending time is measured with the port's own clock. Returns false if the port was freed.
bool TjepPort::receiveBytes(std::uint32_t tick, const std::uint8_t* data, std::int32_t size,
                            const char* context)
{
    QPointer<TjepPort> self(this);
    while (size > 0) {
        // An overflow that leaves the port discarding also drops the rest of this block; the port
        // itself is still there, hence true.
        if (FDiscarding)
            return true;
        ensureSpace(size, cInitialBufferSize / 2);
        const std::int32_t room = static_cast<std::int32_t>(FBuffer.size()) - FWrPtr;
        if (room <= 0) {
            overflow();
            if (!self)
                return false;
            continue;
        }
        const std::int32_t count = std::min(room, size);
        std::memcpy(FBuffer.data() + FWrPtr, data, static_cast<std::size_t>(count));
        if (FWrPtr == FRdPtr)
            FPendingSinceTick = tickNow();
        if (OnRawInput && !rawInput(tick, FBuffer.data() + FWrPtr, count, context))
            return false;
        FWrPtr += count;
        data += count;
        size -= count;
        if (!runFrameLoop(context))
            return false;
        if (FWrPtr - FRdPtr > FMaxPendingBytes) {
            overflow();
            if (!self)
                return false;
        }
    }
    return true;
}

// Feeds bytes as if they had been received, with OnRawInput and the frame handler called before it
// returns. The ticks of the last receipt and activity stay as they are. A null buffer or a size of
// 0 or less does nothing.
void TjepPort::injectRawData(std::uint32_t aTick, const void* aBuffer, std::int32_t aSize)
{
    if (!aBuffer || aSize <= 0)
        return;
    receiveBytes(aTick, static_cast<const std::uint8_t*>(aBuffer), aSize, "injectRawData");
}

// ------------------------------------------------------------------------------------------------
// TjepClientSocket

TjepClientSocket::TjepClientSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                                   TjepDatagramBoundaryCheckProc aBoundaryChecker,
                                   std::int32_t aPortId, bool /*aUseThreading*/)
    : TjepPort(std::move(aProcessDatagramEvent), std::move(aBoundaryChecker), aPortId, false)
    , FSocket(new QTcpSocket(this))
{
    // With Qt's own buffer bounded, a peer that sends faster than we read is held back by TCP
    // itself instead of filling our memory.
    FSocket->setReadBufferSize(cQtReadBufferSize);
    QObject::connect(FSocket, &QAbstractSocket::stateChanged, this,
                     [this](QAbstractSocket::SocketState s) { onQtStateChanged(s); });
    QObject::connect(FSocket, &QAbstractSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError e) { onQtError(e); });
    QObject::connect(FSocket, &QAbstractSocket::connected, this, [this] { onQtConnected(); });
    QObject::connect(FSocket, &QIODevice::readyRead, this, [this] {
        if (!FDestroying)
            receiveFrom(*FSocket);
    });
}

// The signals are cut before the abort, because the abort changes the state at once and would
// otherwise raise close events on a half-destroyed object. The timer goes first, as its callback
// points to this object.
TjepClientSocket::~TjepClientSocket()
{
    FDestroying = true;
    FRetryTimeout = 0;
    if (FReconnectTimeoutHandle != 0)
        timeOuts().removeTimeOut(FReconnectTimeoutHandle);
    QObject::disconnect(FSocket, nullptr, this, nullptr);
    FSocket->abort();
    delete FSocket;
}

TjepTimeOutManager& TjepClientSocket::timeOuts() const
{
    return FTimeOutManager ? *FTimeOutManager : TimeOutManager();
}

// A handle means something only to the manager that issued it, so a waiting reconnect must be
// removed while timeOuts() still returns the old one.
void TjepClientSocket::SetTimeOutManager(TjepTimeOutManager* manager)
{
    if (FReconnectTimeoutHandle != 0)
        timeOuts().removeTimeOut(FReconnectTimeoutHandle);
    FTimeOutManager = manager;
}

QAbstractSocket* TjepClientSocket::getSocket() const
{
    return FSocket;
}

TSocketState TjepClientSocket::SocketState() const
{
    return toSocketState(FSocket->state());
}

// Takes effect with the next connect attempt; an open connection stays where it is. The same goes
// for the port.
void TjepClientSocket::SetServerAddress(const QString& value)
{
    if (value != FServerAddress)
        FServerAddress = value;
}

void TjepClientSocket::SetServerPort(const QString& value)
{
    if (value != FServerPort)
        FServerPort = value;
}

// Reports each change of the translated state once, then decides what the end of a connection
// means: leaving the lookup or connecting state is a failed attempt and is reported later, leaving
// any other state is the end of a session and is handled at once.
void TjepClientSocket::onQtStateChanged(QAbstractSocket::SocketState state)
{
    const QAbstractSocket::SocketState previous = FQtState;
    FQtState = state;
    const TSocketState reported = toSocketState(state);
    if (reported != FReportedState) {
        const TSocketState old = FReportedState;
        FReportedState = reported;
        if (OnStateChange) {
            QPointer<TjepClientSocket> self(this);
            raiseEvent(DisplayName(), OnStateChange, *this, old, reported);
            if (!self)
                return;
        }
    }
    if (state != QAbstractSocket::UnconnectedState || previous == QAbstractSocket::UnconnectedState)
        return;
    if (previous == QAbstractSocket::HostLookupState || previous == QAbstractSocket::ConnectingState)
        queueAttemptEnd(); // the attempt failed or was given up; its error (if any) follows now
    else
        doSessionClosed();
}

// The error may be signalled before or after the socket becomes unconnected. The two connecting
// states cover the first order, FAttemptEnding the second. The code is kept until the queued part
// of queueAttemptEnd reports it.
void TjepClientSocket::onQtError(QAbstractSocket::SocketError error)
{
    // Only the failure of a connect attempt is reported as such; a drop of an open connection
    // ends in its close event.
    if (!FAttemptEnding && FQtState != QAbstractSocket::HostLookupState &&
        FQtState != QAbstractSocket::ConnectingState)
        return;
    FAttemptError = socketErrorCode(error);
    FLastErrorText = FSocket->errorString();
}

// The options need the descriptor, which exists now. The buffer is reset before OnConnect is
// raised; this also ends the discarding that an overflow of the previous session left behind.
void TjepClientSocket::onQtConnected()
{
    applyTcpOptions(*FSocket);
    // A new session never continues a frame that the previous one left incomplete.
    resetBuffer();
    doSessionConnected(0);
}

void TjepClientSocket::queueAttemptEnd()
{
    // Reported on the next turn of the event loop, as the failed connect (with its error) followed
    // by the close, so that nothing is raised inside a call of the owner and the error is known.
    FAttemptEnding = true;
    const std::uint64_t generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != FGeneration)
                return; // a newer attempt replaced this one
            FAttemptEnding = false;
            // Taken and cleared before the owner is called, since a handler may start a new
            // attempt that stores its own error. 0 means that the attempt was given up without an
            // error, so only the close follows.
            const int error = FAttemptError;
            FAttemptError = 0;
            if (error != 0) {
                // The handler of OnConnectError may free the socket or connect again; the close
                // below would then belong to an attempt that no longer counts.
                QPointer<TjepClientSocket> self(this);
                doSessionConnected(error);
                if (!self || generation != FGeneration)
                    return;
            }
            doSessionClosed();
        },
        Qt::QueuedConnection);
}

// Starts an attempt with the present address and port, ending what is still open first. The owner
// hears about a failure through OnConnectError, not through an exception.
void TjepClientSocket::startConnect()
{
    if (FSocket->state() != QAbstractSocket::UnconnectedState)
        FSocket->abort(); // closes at once; an open session's close event runs now
    if (FDestroying)
        return;
    // Makes everything queued for earlier attempts void: if the abort above ended an attempt in
    // progress, its queued end finds another generation and reports nothing. A delayed close that
    // is still waiting is dropped in the same way.
    ++FGeneration;
    FAttemptEnding = false;
    FAttemptError = 0;
    quint16 port = 0;
    // A bad port takes the route of a failed connect, so the owner gets the same events and the
    // same retries. 0 is refused here because one cannot connect to it.
    if (!parsePort(FServerPort, port) || port == 0) {
        FAttemptError = EINVAL;
        FLastErrorText = QStringLiteral("invalid port \"%1\"").arg(FServerPort);
        queueAttemptEnd();
        return;
    }
    FSocket->connectToHost(FServerAddress, port);
}

// A retry time of 0 or less means a single attempt; otherwise it is the pause in milliseconds
// before each new one, both after a failed attempt and after a lost session.
void TjepClientSocket::connect(const QString& aServerAddress, const QString& aServerPort,
                               std::int32_t aRetryTimeout)
{
    FServerAddress = aServerAddress;
    FServerPort = aServerPort;
    FRetryTimeout = aRetryTimeout;
    startConnect();
}

// Replaces a waiting timer, so at most one reconnect is pending.
void TjepClientSocket::scheduleReconnect()
{
    if (FReconnectTimeoutHandle != 0)
        timeOuts().removeTimeOut(FReconnectTimeoutHandle);
    FReconnectTimeoutHandle =
        timeOuts().addTimeOut(this, &TjepClientSocket::doSessionReconnect, FRetryTimeout);
}

// Called with 0 for success and with an error code for a failed attempt. A failed attempt is
// always followed by doSessionClosed unless a handler freed the socket or started anew.
void TjepClientSocket::doSessionConnected(int error)
{
    if (error == 0) {
        FPortState = ipsConnected;
        raiseEvent(DisplayName(), OnConnect, *this);
        return;
    }
    QString message = QStringLiteral("Could not connect %1 because of socket error %2 (%3)")
                          .arg(DisplayName())
                          .arg(error)
                          .arg(FLastErrorText);
    if (FRetryTimeout <= 0) {
        message += QStringLiteral(", not retrying.");
    } else if (FPortState != ipsReconnecting) {
        // Only a first attempt sets the timer here. In ipsReconnecting the doSessionClosed that
        // follows sets it, so that each failure leads to one retry.
        message += QStringLiteral(", retrying in %1 ms.").arg(FRetryTimeout);
        scheduleReconnect();
    }
    Logger().log(lcSys, llDetails, message);
    raiseEvent(DisplayName(), OnConnectError, *this, message);
}

// Decides by the port state what the end of a connection leads to. A lost session and a failed
// retry both arrive here as ipsReconnecting or ipsConnected, raise OnDisconnect and wait
// FRetryTimeout ms for the next attempt. After disconnect() the state is ipsClosing, which ends in
// ipsClosed without a retry.
void TjepClientSocket::doSessionClosed()
{
    QPointer<TjepClientSocket> self(this);
    switch (FPortState) {
    case ipsConnected:
    case ipsReconnecting:
        // Set before the event, so that a change made by the handler can be recognised after it.
        FPortState = ipsReconnecting;
        if (OnDisconnect) {
            raiseEvent(DisplayName(), OnDisconnect, *this);
            if (!self)
                return;
        }
        if (FPortState != ipsReconnecting)
            return; // the handler disconnected or connected again
        if (FRetryTimeout < 1)
            FPortState = ipsClosed;
        else
            scheduleReconnect();
        break;
    case ipsClosing:
        FPortState = ipsClosed;
        raiseEvent(DisplayName(), OnDisconnect, *this);
        break;
    // No session was open, so there is nothing to report; a failed first attempt has already been
    // reported and rescheduled by doSessionConnected.
    case ipsNew:
    case ipsConnecting:
    case ipsClosed:
        break;
    }
}

void TjepClientSocket::doSessionReconnect(std::uint32_t /*handle*/, std::uint32_t /*param*/)
{
    // The timer has fired, so its handle is spent; scheduleReconnect must not try to remove it
    // again.
    FReconnectTimeoutHandle = 0;
    if (OnConnectRetry) {
        QPointer<TjepClientSocket> self(this);
        raiseEvent(DisplayName(), OnConnectRetry, *this);
        if (!self)
            return;
    }
    // Something may have connected the socket while the timer was waiting or in the handler;
    // startConnect would abort that connection.
    if (FSocket->state() == QAbstractSocket::ConnectedState)
        return;
    startConnect();
}

// Queued, so that the code calling it, often a handler inside the receive loop, can finish first.
// A connected socket is closed in order, which still sends the bytes already written; one that is
// only on its way to a connection is aborted.
void TjepClientSocket::requestDelayedClose()
{
    const std::uint64_t generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != FGeneration)
                return; // connected again meanwhile
            if (FSocket->state() == QAbstractSocket::ConnectedState)
                FSocket->disconnectFromHost();
            else if (FSocket->state() != QAbstractSocket::UnconnectedState)
                FSocket->abort();
        },
        Qt::QueuedConnection);
}

// Turns retries off first, then closes. The state ipsClosing tells doSessionClosed that the end
// was wanted. With nothing open there will be no close event, so the state is set to ipsClosed
// directly.
void TjepClientSocket::disconnect()
{
    FRetryTimeout = 0;
    if (FReconnectTimeoutHandle != 0)
        timeOuts().removeTimeOut(FReconnectTimeoutHandle);
    if (FPortState == ipsConnected || FSocket->state() != QAbstractSocket::UnconnectedState) {
        FPortState = ipsClosing;
        requestDelayedClose();
    } else {
        FPortState = ipsClosed;
    }
}

// Closes the session in a state that makes doSessionClosed schedule a new attempt after
// FRetryTimeout ms. With a retry time below 1 the port ends in ipsClosed instead.
void TjepClientSocket::Reconnect()
{
    FPortState = ipsReconnecting;
    requestDelayedClose();
}

void TjepClientSocket::doBufferOverflow()
{
    logError(QStringLiteral("%1: closing the connection to %2:%3")
                 .arg(DisplayName(), FServerAddress, FServerPort));
    // Queued because the overflow is found inside receiveFrom, which is still reading from the
    // socket. The port state is left alone, so the close counts as a lost session and is retried
    // if a retry time is set.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FSocket->state() != QAbstractSocket::UnconnectedState)
                FSocket->abort();
        },
        Qt::QueuedConnection);
}

void TjepClientSocket::sendToServer(const ByteBuffer& aDatagram)
{
    sendToServer(aDatagram.data(), aDatagram.size());
}

// Without a connection the bytes are dropped, not kept for later. Otherwise Qt takes them into its
// write buffer and the call returns without waiting for the network.
void TjepClientSocket::sendToServer(const void* data, std::size_t size)
{
    if (FSocket->state() != QAbstractSocket::ConnectedState || size == 0)
        return;
    FSocket->write(static_cast<const char*>(data), static_cast<qint64>(size));
}

void TjepClientSocket::sendStr(const QString& value)
{
    // The size sent is that of the converted bytes, without a terminating zero.
    const QByteArray bytes = toCP1252(value);
    sendToServer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Judges by the configured address alone, connected or not: true if it is one of this machine's
// IPv4 addresses or 127.0.0.1. A host name is not looked up and gives false.
bool TjepClientSocket::IsConnectedLocal() const
{
    const QHostAddress server(FServerAddress.trimmed());
    if (server.isNull())
        return false;
    bool haveOwn = false;
    bool matches = false;
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.protocol() != QAbstractSocket::IPv4Protocol || own.isLoopback())
            continue;
        haveOwn = true;
        if (own.isEqual(server, QHostAddress::ConvertV4MappedToIPv4))
            matches = true;
    }
    // Without an IPv4 address besides loopback the answer is false, even for 127.0.0.1.
    if (!haveOwn)
        return false;
    return matches || FServerAddress.trimmed() == QLatin1String("127.0.0.1");
}

// ------------------------------------------------------------------------------------------------
// TjepClientConnection

TjepClientConnection::TjepClientConnection(QTcpSocket* aSocket,
                                           TjepProcessDatagramEvent aProcessDatagramEvent,
                                           TjepDatagramBoundaryCheckProc aBoundaryChecker,
                                           std::int32_t aPortId, bool /*aUseThreading*/)
    : TjepPort(std::move(aProcessDatagramEvent), std::move(aBoundaryChecker), aPortId, false)
    , FSocket(aSocket)
{
    // The connection uses the socket but does not delete it; the server does that after the
    // connection object has gone. Without a socket the object can still be used: the address
    // getters return empty text and sending does nothing.
    if (FSocket) {
        QObject::connect(FSocket, &QIODevice::readyRead, this, [this] {
            if (FSocket)
                receiveFrom(*FSocket);
        });
    }
}

TjepClientConnection::~TjepClientConnection() = default;

QAbstractSocket* TjepClientConnection::getSocket() const
{
    return FSocket;
}

QString TjepClientConnection::PeerAddr() const
{
    return FSocket ? addressText(FSocket->peerAddress()) : QString();
}

QString TjepClientConnection::LocalAddr() const
{
    return FSocket ? addressText(FSocket->localAddress()) : QString();
}

QString TjepClientConnection::PeerPort() const
{
    return FSocket ? QString::number(FSocket->peerPort()) : QString();
}

// Closes in order on the next turn of the event loop, after the bytes already written have been
// sent. If the connection is freed first, Qt drops the queued call; the QPointer covers a socket
// that went away earlier.
void TjepClientConnection::close()
{
    QPointer<QTcpSocket> socket = FSocket;
    QMetaObject::invokeMethod(
        this,
        [socket] {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                socket->disconnectFromHost();
        },
        Qt::QueuedConnection);
}

void TjepClientConnection::doBufferOverflow()
{
    logError(QStringLiteral("%1: closing the connection of %2:%3").arg(DisplayName(), PeerAddr(), PeerPort()));
    abortLater();
}

// Like close(), but drops unsent bytes and does not wait for a peer that may have stopped reading.
// The delay matters: an immediate abort would free this connection's list entry while the receive
// loop or the server's sweep is still using it.
void TjepClientConnection::abortLater()
{
    QPointer<QTcpSocket> socket = FSocket;
    QMetaObject::invokeMethod(
        this,
        [socket] {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        },
        Qt::QueuedConnection);
}

void TjepClientConnection::sendToClient(const ByteBuffer& aDatagram)
{
    sendToClient(aDatagram.data(), aDatagram.size());
}

void TjepClientConnection::sendToClient(const void* data, std::size_t size)
{
    if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState || size == 0)
        return;
    FSocket->write(static_cast<const char*>(data), static_cast<qint64>(size));
}

// ------------------------------------------------------------------------------------------------
// TjepServerSocket

TjepServerSocket::TjepServerSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                                   TjepDatagramBoundaryCheckProc aBoundaryChecker,
                                   TjepClientConnectionClass aClientClass)
    : FServerSocket(nullptr)
{
    if (!aProcessDatagramEvent)
        throw std::invalid_argument("An TjepServerSocket can only be created with a valid processDatagram event.");
    if (!aBoundaryChecker)
        throw std::invalid_argument("An TjepServerSocket can only be created with a valid BoundaryChecker.");
    OnClientDatagram = std::move(aProcessDatagramEvent);
    FOnBoundaryCheck = std::move(aBoundaryChecker);
    FClientClass = aClientClass ? std::move(aClientClass) : clientConnectionClass<TjepClientConnection>();
    // One budget for all connections: each charges the size of its buffer to it, so together they
    // stay within MaxBufferedBytes however many there are.
    FBudget = std::make_shared<TjepReceiveBudget>();
    FBudget->limit = FLimits.MaxBufferedBytes;
    FServerSocket = new QTcpServer(this);
    QObject::connect(FServerSocket, &QTcpServer::newConnection, this, [this] { onClientConnect(); });
    QObject::connect(FServerSocket, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        onAcceptError();
    });
}

// The timers go first, because their callbacks use this object. No client may outlive the server,
// as the sockets and the list belong to it.
TjepServerSocket::~TjepServerSocket()
{
    if (FSweepHandle != 0)
        timeOuts().removeTimeOut(FSweepHandle);
    if (FAcceptRetryHandle != 0)
        timeOuts().removeTimeOut(FAcceptRetryHandle);
    FServerSocket->close();
    // Every client gets its disconnect event and is freed, in index order.
    while (!FClients.empty()) {
        // Taken out of the list before the event, so a handler that looks at the clients no longer
        // finds this one.
        ClientEntry entry = std::move(FClients.front());
        FClients.erase(FClients.begin());
        // Without this the abort would run onClientDisconnect for a client that is already being
        // removed here.
        QObject::disconnect(entry.socket, nullptr, this, nullptr);
        entry.socket->abort();
        if (entry.object)
            raiseEvent(entry.object->DisplayName(), OnClientDisconnected, *entry.object);
        // The connection object goes before the socket that it uses.
        entry.object.reset();
        delete entry.socket;
    }
    delete FServerSocket;
}

TjepTimeOutManager& TjepServerSocket::timeOuts() const
{
    return FTimeOutManager ? *FTimeOutManager : TimeOutManager();
}

// Timers are removed from the manager that issued them before the change. The connections get the
// new clock as well, because sweep() compares their time stamps with the clock of the manager.
void TjepServerSocket::SetTimeOutManager(TjepTimeOutManager* manager)
{
    if (FSweepHandle != 0)
        timeOuts().removeTimeOut(FSweepHandle);
    if (FAcceptRetryHandle != 0)
        timeOuts().removeTimeOut(FAcceptRetryHandle);
    FTimeOutManager = manager;
    for (const ClientEntry& entry : FClients)
        if (entry.object)
            entry.object->setClock(&timeOuts().clock());
    scheduleSweep();
}

// A byte limit of 0 or less means no shared limit. Lower limits close nobody and shrink no buffer:
// they count when a buffer wants to grow, when the next client arrives and at the next sweep.
void TjepServerSocket::SetLimits(const TjepServerLimits& limits)
{
    FLimits = limits;
    FBudget->limit = std::max<std::int64_t>(0, limits.MaxBufferedBytes);
    scheduleSweep();
}

QString TjepServerSocket::logName() const
{
    return QStringLiteral("TjepServerSocket (port %1)").arg(Port());
}

// Raises the event only on a real change, so that repeated calls of stop() stay silent.
void TjepServerSocket::setState(TSocketState state)
{
    if (state == FReportedState)
        return;
    FReportedState = state;
    raiseEvent(QStringLiteral("TjepServerSocket"), OnServerStateChange, *this, state);
}

// Listens on the given interface, after closing a listener that is already open. With port 0 the
// system picks a free one, which Port() then returns. Every failure first sets the state to
// wsClosed and then throws ESocketError.
void TjepServerSocket::start(const QString& anInterface, const QString& aPort, std::int32_t /*aRetryTime*/)
{
    if (FServerSocket->isListening())
        FServerSocket->close();
    FAddress = anInterface;
    FPort = aPort;
    quint16 port = 0;
    if (!parsePort(aPort, port)) {
        setState(wsClosed);
        throw ESocketError(QStringLiteral("Cannot listen on %1:%2: invalid port").arg(anInterface, aPort).toStdString());
    }
    const QHostAddress address = interfaceAddress(anInterface);
    if (address.isNull()) {
        setState(wsClosed);
        throw ESocketError(
            QStringLiteral("Cannot listen on %1:%2: invalid interface address").arg(anInterface, aPort).toStdString());
    }
    if (!FServerSocket->listen(address, port)) {
        setState(wsClosed);
        throw ESocketError(QStringLiteral("Cannot listen on %1:%2: %3")
                               .arg(anInterface, aPort, FServerSocket->errorString())
                               .toStdString());
    }
    setState(wsListening);
}

// Only ends listening: clients that are already connected stay in the list and go on working.
void TjepServerSocket::stop()
{
    FServerSocket->close();
    setState(wsClosed);
}

TSocketState TjepServerSocket::State() const
{
    return FServerSocket->isListening() ? wsListening : wsClosed;
}

// While listening this is the real port, which matters after a start with port 0. Otherwise it is
// the configured one, or 0 if that is no valid number.
quint16 TjepServerSocket::Port() const
{
    if (FServerSocket->isListening())
        return FServerSocket->serverPort();
    quint16 port = 0;
    return parsePort(FPort, port) ? port : 0;
}

// The server keeps ownership: the pointer is valid only until the client disconnects, and an index
// only until the list changes. An index out of range throws.
TjepClientConnection* TjepServerSocket::Client(int anIndex) const
{
    if (anIndex < 0 || anIndex >= ClientCount())
        throw std::out_of_range("TjepServerSocket: client index out of range");
    return FClients[static_cast<std::size_t>(anIndex)].object.get();
}

TjepClientConnection* TjepServerSocket::ClientByPortId(std::int32_t aPortId) const
{
    for (const ClientEntry& entry : FClients)
        if (entry.object && entry.object->PortId() == aPortId)
            return entry.object.get();
    return nullptr;
}

void TjepServerSocket::sendToAll(const ByteBuffer& aDatagram)
{
    for (const ClientEntry& entry : FClients)
        if (entry.object)
            entry.object->sendToClient(aDatagram);
}

// Logs just the first refusal of a series, so that a flood of connections does not flood the log
// as well. The peer is read before the abort, which clears it.
void TjepServerSocket::refuse(QTcpSocket* socket)
{
    if (FRefused++ == 0)
        Logger().error(QStringLiteral("%1: %2 clients connected, the limit; refusing the connection of %3:%4 and "
                                      "every further one until a client has gone")
                           .arg(logName())
                           .arg(ClientCount())
                           .arg(addressText(socket->peerAddress()))
                           .arg(socket->peerPort()));
    socket->abort();
    socket->deleteLater();
}

// Qt pauses accepting after such an error, for example when no descriptors are left, so it has to
// be resumed by a timer. One line is logged until a client is accepted again, and one timer at a
// time is enough.
void TjepServerSocket::onAcceptError()
{
    if (!FAcceptFailing)
        Logger().error(QStringLiteral("%1: cannot accept connections (%2); trying again every %3 ms")
                           .arg(logName(), FServerSocket->errorString())
                           .arg(cAcceptRetryMS));
    FAcceptFailing = true;
    if (FAcceptRetryHandle != 0)
        return;
    FAcceptRetryHandle = timeOuts().addTimeOut(
        this,
        [this](std::uint32_t, std::uint32_t) {
            FAcceptRetryHandle = 0;
            if (FServerSocket->isListening())
                FServerSocket->resumeAccepting();
        },
        cAcceptRetryMS);
}

// One signal may stand for several waiting connections, hence the loop. Each gets its limits,
// clock and budget before the owner hears of it in OnClientConnected.
void TjepServerSocket::onClientConnect()
{
    while (FServerSocket->hasPendingConnections()) {
        QTcpSocket* socket = FServerSocket->nextPendingConnection();
        if (!socket)
            break;
        if (FLimits.MaxClients > 0 && ClientCount() >= FLimits.MaxClients) {
            refuse(socket);
            continue;
        }
        // The first accepted client ends a series of refusals or accept errors; resetting both
        // lets the next series be logged again.
        if (FRefused > 0 || FAcceptFailing) {
            Logger().LogMessage(QStringLiteral("%1: accepting connections again (%2 refused meanwhile)")
                                    .arg(logName())
                                    .arg(FRefused));
            FRefused = 0;
            FAcceptFailing = false;
        }
        socket->setReadBufferSize(cQtReadBufferSize);
        applyTcpOptions(*socket);
        std::unique_ptr<TjepClientConnection> object;
        try {
            object = FClientClass(socket, OnClientDatagram, FOnBoundaryCheck, 0, FMultiThreaded);
        } catch (const std::exception& e) {
            TjepPort::logBug(QStringLiteral("Problem in onClientConnect(..): (%1 - %2)")
                                 .arg(ExceptionClassName(e), QString::fromUtf8(e.what())));
        }
        // If the class could not create a connection object, only this socket is closed; the loop
        // goes on with the next one.
        if (!object) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        object->SetServerPort(QString::number(Port()));
        object->SetMaxPendingBytes(FClientMaxPendingBytes);
        object->setClock(&timeOuts().clock());
        object->setReceiveBudget(FBudget);
        // The time for the first complete message runs from here. The clock must be set before, so
        // that the stamp fits those that sweep() takes.
        object->FAcceptTick = object->tickNow();
        object->FLastActivityTick = object->FAcceptTick;
        // Kept because object is empty once it has moved into the list.
        TjepClientConnection* raw = object.get();
        FClients.push_back(ClientEntry{socket, std::move(object)});
        // Every way a connection ends (close, reset, error) leaves the socket unconnected.
        QObject::connect(socket, &QAbstractSocket::stateChanged, this,
                         [this, socket](QAbstractSocket::SocketState state) {
                             if (state == QAbstractSocket::UnconnectedState)
                                 onClientDisconnect(socket);
                         });
        raiseEvent(raw->DisplayName(), OnClientConnected, *raw);
    }
    scheduleSweep();
}

// Sets the timer for the next sweep unless one is already waiting, there are no clients, or both
// time-outs are off. An idle server thus has no timer; the next accepted client starts it again.
void TjepServerSocket::scheduleSweep()
{
    const std::int32_t header = std::max(0, FLimits.HeaderTimeOutMS);
    const std::int32_t idle = std::max(0, FLimits.IdleTimeOutMS);
    if (FSweepHandle != 0 || FClients.empty() || (header == 0 && idle == 0))
        return;
    // A client is closed at most a tenth of its time late (and no more than a second).
    const std::int32_t shortest = header == 0 ? idle : idle == 0 ? header : std::min(header, idle);
    // Time-outs of 60000 and 0 make 60000 the shortest, a tenth is 6000, and the clamp cuts that
    // to 1000 ms. For very short time-outs cTimerInterval is the lower bound.
    const std::int32_t interval = std::clamp(shortest / 10, cTimerInterval, 1000);
    FSweepHandle = timeOuts().addTimeOut(
        this,
        [this](std::uint32_t, std::uint32_t) {
            FSweepHandle = 0;
            sweep();
        },
        interval);
}

// Closes connections that take too long over a message, and silent ones that have not identified
// themselves. The closes are queued: an abort inside the loop would remove entries from the list
// being walked.
void TjepServerSocket::sweep()
{
    const std::uint32_t now = timeOuts().clock().tickCount();
    QStringList unfinished, silent;
    for (const ClientEntry& entry : FClients) {
        // Connections that are already discarding are waiting for their abort; they must not be
        // counted and logged a second time.
        TjepClientConnection* c = entry.object.get();
        if (!c || c->FDiscarding || entry.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const QString peer = c->PeerAddr() + QLatin1Char(':') + c->PeerPort();
        // Before the first frame the time runs from accepting, so a client that sends nothing is
        // caught too. Later it runs from the start of the unfinished frame, and a client with
        // nothing pending is not affected.
        if (FLimits.HeaderTimeOutMS > 0 && (c->FFramesHandled == 0 || c->PendingBytes() > 0)) {
            const std::uint32_t since = c->FFramesHandled == 0 ? c->FAcceptTick : c->FPendingSinceTick;
            // The unsigned difference stays right when the tick counter wraps: since 4294967000
            // and now 704 give 1000 ms.
            if (now - since >= static_cast<std::uint32_t>(FLimits.HeaderTimeOutMS)) {
                unfinished << peer;
                // The abort runs only later; bytes that arrive until then must no longer reach the
                // handler.
                c->stopReceiving();
                c->abortLater();
                continue;
            }
        }
        // A client that has identified itself may stay silent for as long as it likes.
        if (FLimits.IdleTimeOutMS > 0 && !c->Identified() &&
            now - c->FLastActivityTick >= static_cast<std::uint32_t>(FLimits.IdleTimeOutMS)) {
            silent << peer;
            c->stopReceiving();
            c->abortLater();
        }
    }
    // One line per sweep and reason, not one per client.
    if (!unfinished.isEmpty())
        Logger().error(QStringLiteral("%1: %2 connection(s) closed without a complete message within %3 ms: %4")
                           .arg(logName())
                           .arg(unfinished.size())
                           .arg(FLimits.HeaderTimeOutMS)
                           .arg(peerList(unfinished)));
    if (!silent.isEmpty())
        Logger().error(QStringLiteral("%1: %2 connection(s) closed that did not identify themselves and stayed "
                                      "silent for %3 ms: %4")
                           .arg(logName())
                           .arg(silent.size())
                           .arg(FLimits.IdleTimeOutMS)
                           .arg(peerList(silent)));
    scheduleSweep();
}

// Removes the client whose socket became unconnected. The owner is told while the object still
// exists and is still in the list; after that the object is freed, then the socket.
void TjepServerSocket::onClientDisconnect(QTcpSocket* socket)
{
    auto find = [this, socket] {
        return std::find_if(FClients.begin(), FClients.end(),
                            [socket](const ClientEntry& e) { return e.socket == socket; });
    };
    auto it = find();
    // The client may already have been removed, in which case the socket is taken care of
    // elsewhere.
    if (it == FClients.end())
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (OnClientDisconnected && it->object) {
        raiseEvent(it->object->DisplayName(), OnClientDisconnected, *it->object);
        it = find(); // the handler may have changed the list
    }
    if (it != FClients.end()) {
        // Taken out of the list before it is freed, so that code run by its destructor finds a
        // list without it.
        std::unique_ptr<TjepClientConnection> object = std::move(it->object);
        FClients.erase(it);
        object.reset();
    }
    // This runs inside a signal of the socket, so the socket may only be deleted once that signal
    // has returned.
    socket->deleteLater();
}

// ------------------------------------------------------------------------------------------------
// TjepUDPSocket

TjepUDPSocket::TjepUDPSocket(TjepProcessDatagramEvent aProcessDatagramEvent,
                             TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId,
                             bool aUseThreading)
    : TjepPort(std::move(aProcessDatagramEvent), std::move(aBoundaryChecker), aPortId, aUseThreading)
    , FServerSocket(new QUdpSocket(this))
{
    QObject::connect(FServerSocket, &QIODevice::readyRead, this, [this] { doDataAvailable(); });
}

TjepUDPSocket::~TjepUDPSocket()
{
    // No signal may reach this object while the socket is being closed by its deletion.
    QObject::disconnect(FServerSocket, nullptr, this, nullptr);
    delete FServerSocket;
}

QAbstractSocket* TjepUDPSocket::getSocket() const
{
    return FServerSocket;
}

quint16 TjepUDPSocket::LocalPort() const
{
    return FServerSocket->localPort();
}

// Binds again if already bound. Port 0 lets the system choose, and LocalPort() tells the result. A
// bad address or port and a failed bind both throw ESocketError.
void TjepUDPSocket::start(const QString& anInterface, const QString& aPort)
{
    if (FServerSocket->state() != QAbstractSocket::UnconnectedState)
        FServerSocket->close();
    quint16 port = 0;
    const QHostAddress address = interfaceAddress(anInterface);
    if (!parsePort(aPort, port) || address.isNull())
        throw ESocketError(QStringLiteral("Cannot bind %1:%2: invalid address").arg(anInterface, aPort).toStdString());
    if (!FServerSocket->bind(address, port))
        throw ESocketError(QStringLiteral("Cannot bind %1:%2: %3")
                               .arg(anInterface, aPort, FServerSocket->errorString())
                               .toStdString());
}

void TjepUDPSocket::doDataAvailable()
{
    QPointer<TjepUDPSocket> self(this);
    // A handler may free this object, so self is tested before the socket is touched again. All
    // waiting datagrams are read in one go.
    while (self && FServerSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FServerSocket->receiveDatagram();
        const QByteArray data = datagram.data();
        // An empty datagram is valid in UDP but holds no bytes for a frame; it has been taken from
        // the queue and is passed over.
        if (data.isEmpty())
            continue;
        const std::uint32_t tick = systemClock().tickCount();
        setLastReceiveTick(tick);
        if (!receiveBytes(tick, reinterpret_cast<const std::uint8_t*>(data.constData()),
                          static_cast<std::int32_t>(data.size()), "onDataAvailable"))
            return;
    }
}

} // namespace yuf
