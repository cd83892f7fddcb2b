/*
 * Speaks a length-prefixed binary protocol with a ball-tracking server over one client socket. The
 * Request methods build little-endian payloads and pass them to send, while incoming bytes are cut
 * into messages by BallTrackingMessageBoundary and dispatched by id in ProcessMessage, which
 * updates the stored status and camera counts and informs FCallback. A successful connect asks for
 * the presets and starts the status polling that statusTick keeps going. Stopping a ball recording
 * raises FBallRecording, and the server's reply then starts the post-processing job on FPool,
 * whose log lines and result are queued back through FMainThread. FChangeGeneration ties delayed
 * reconnects to the latest connect, disconnect or settings change, so an outdated one gives up.
 */
#include "video/balltracking/BallTrackingClient.h"

#include "shared/config/BallTrackingServer.h"
#include "shared/config/ServerConfig.h"
#include "shared/stream/StreamStrings.h"
#include "shared/thread/PoolTask.h"
#include "shared/ui/Translate.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <cstring>
#include <optional>

namespace yuf {

namespace {

// Assembles the value byte by byte, so neither the alignment of p nor the host's byte order
// matters. The shifts are done unsigned because a top byte of 0x80 or more would not fit a signed
// int. Bytes 0C 00 00 00 give 12. The caller must guarantee four readable bytes.
std::int32_t readInt32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     | std::uint32_t(p[3]) << 24);
}

// Appends the lowest byte first, the counterpart of readInt32: 258 becomes 02 01 00 00.
void appendInt32(QByteArray& buffer, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer.append(static_cast<char>(v >> (8 * i)));
}

void appendText(QByteArray& buffer, const QString& text)
{
    // Converted before the length is written, because the length field counts encoded bytes and
    // not QString characters.
    const QByteArray bytes = toCP1252(text);
    appendInt32(buffer, static_cast<std::int32_t>(bytes.size()));
    buffer.append(bytes);
}

// Reads the payload of one message, every field checked against its length.
class PayloadReader {
public:
    // The size includes the header, and FPos starts just behind it. ProcessMessage rejects
    // anything under 8 bytes first, so FPos never starts beyond FSize, and the reads below keep it
    // that way.
    PayloadReader(const std::uint8_t* data, std::int32_t size) : FData(data), FSize(size) {}
    std::optional<std::int32_t> int32()
    {
        if (FSize - FPos < 4)
            return std::nullopt;
        const std::int32_t v = readInt32(FData + FPos);
        FPos += 4;
        return v;
    }
    // Reads a byte count and then that many bytes. When the count is readable but the bytes are
    // missing, the four count bytes are already consumed, so the caller has to give up on the
    // message after a failure.
    std::optional<QString> text()
    {
        const auto n = int32();
        if (!n || *n < 0)
            return std::nullopt;
        return chars(*n);
    }
    // The next n bytes as text; none when fewer are left.
    std::optional<QString> chars(std::int32_t n)
    {
        // Compared with the remaining bytes instead of testing FPos + n, which could overflow for
        // a huge n taken from the wire.
        if (n < 0 || n > FSize - FPos)
            return std::nullopt;
        QString t = fromCP1252(reinterpret_cast<const char*>(FData + FPos), static_cast<std::size_t>(n));
        FPos += n;
        return t;
    }
    bool atEnd() const { return FPos >= FSize; }

private:
    const std::uint8_t* FData;
    std::int32_t FSize;
    std::int32_t FPos = cBallTrackingHeaderSize;
};

QString baseNameNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace

// Tells the socket where the first message ends. With a length field of 12, 9 waiting bytes give
// -1 (wait for more) and 20 waiting bytes give 12, leaving 8 for the next call.
std::int32_t BallTrackingMessageBoundary(const std::uint8_t* aData, std::int32_t aSize)
{
    if (aSize < cBallTrackingHeaderSize)
        return -1;
    const std::int32_t length = readInt32(aData + 4);
    // Waiting for more bytes would not help here, as the stream has lost its framing. A length
    // field of 5 with 30 bytes waiting returns 30, and ProcessMessage then sees 5 != 30 and
    // reconnects.
    if (length < cBallTrackingHeaderSize || length > cBallTrackingMaxMessage)
        return aSize; // never frames: handed over whole to be rejected
    return aSize >= length ? length : -1;
}

TyufBallTrackingClient::TyufBallTrackingClient(IyufBallTrackingCallbacks* aCallback) : FCallback(aCallback)
{
    FSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { ProcessMessage(frame.data(), static_cast<std::int32_t>(frame.size())); },
        &BallTrackingMessageBoundary);
    FSocket->SetDisplayName(QString());
    // The handlers capture this and look at FCallback when they run, so a callback set or cleared
    // later through SetCallBack takes effect without rewiring the socket.
    FSocket->OnStateChange = [this](TjepClientSocket&, TSocketState, TSocketState newState) {
        if (FCallback)
            FCallback->BallTrackingserverStateChange(newState);
    };
    // Runs on every successful connect, including one after a retry or Reconnect, so the presets
    // and status are fetched afresh and polling resumes.
    FSocket->OnConnect = [this](TjepClientSocket&) {
        setStatusText(QStringLiteral("Connected"));
        RequestPresetList();
        statusTick();
    };
    FSocket->OnConnectError = [this](TjepClientSocket&, const QString& message) {
        log(message);
        setStatusText(message);
    };
    FStatusTimer.setInterval(cBallTrackingStatusIntervalMS);
    QObject::connect(&FStatusTimer, &QTimer::timeout, &FMainThread, [this] { statusTick(); });
    // A single thread makes post-processing jobs run one after another; a second job waits in the
    // pool until the first has ended.
    FPool.setMaxThreadCount(1);
}

// The order matters: the callback goes first so nothing is announced during teardown, then the
// timer and socket stop producing events. The pool is waited for last because a running job holds
// this and posts to FMainThread, so both must outlive it.
TyufBallTrackingClient::~TyufBallTrackingClient()
{
    FCallback = nullptr;
    FStatusTimer.stop();
    FSocket.reset(); // disconnects without events
    FPool.waitForDone();
}

void TyufBallTrackingClient::connectTo(const TyufBallTrackingServer& aServer)
{
    FSocket->connect(aServer.IPAddress(), QString::number(aServer.PortNr()), cBallTrackingRetryMS);
    log(QStringLiteral("Connect: %1:%2").arg(aServer.IPAddress()).arg(aServer.PortNr()));
}

void TyufBallTrackingClient::Connect(const TyufBallTrackingServer& aServer)
{
    // Keeps its own copy because the settings are needed long after this call, for the
    // post-processing folders and login as well as for a later reconnect.
    FServer = std::make_unique<TyufBallTrackingServer>(aServer);
    // Makes a reconnect still waiting from ChangeSettings give up, so it cannot connect a second
    // time.
    ++FChangeGeneration;
    connectTo(*FServer);
}

void TyufBallTrackingClient::ChangeSettings(const TyufBallTrackingServer* aServer)
{
    FServer = aServer ? std::make_unique<TyufBallTrackingServer>(*aServer) : nullptr;
    // Each call takes a new number. If two calls follow quickly with numbers 5 and 6, the wait
    // started for 5 sees 6 and ends, and only the second connects, using the newest FServer.
    const std::uint32_t generation = ++FChangeGeneration;
    // Without a connection to replace, the settings are only stored; this method does not open one
    // by itself.
    if (FSocket->State() == ipsNew || FSocket->State() == ipsClosed)
        return;
    FSocket->disconnect();
    connectWhenClosed(generation);
}

// Polls until the socket has closed, returning to the event loop between checks so that the close
// can complete there.
void TyufBallTrackingClient::connectWhenClosed(std::uint32_t aGeneration)
{
    if (aGeneration != FChangeGeneration)
        return;
    if (FSocket->State() != ipsClosed) {
        // FMainThread is the context object, so a pending shot is dropped when the client is
        // destroyed and cannot reach a dead this.
        QTimer::singleShot(1, &FMainThread, [this, aGeneration] { connectWhenClosed(aGeneration); });
        return;
    }
    // No settings means that ChangeSettings was given null, and the client then stays
    // disconnected.
    if (FServer)
        connectTo(*FServer);
}

void TyufBallTrackingClient::Disconnect()
{
    // Without this a reconnect still waiting would reopen the connection just after the user of
    // this class closed it. FServer is kept, so PostProcessDirectory still answers.
    ++FChangeGeneration;
    FSocket->disconnect();
}

TSocketState TyufBallTrackingClient::State() const
{
    return FSocket->SocketState();
}

// The socket holds the port as text; a text that is not a number gives 0.
std::int32_t TyufBallTrackingClient::BallTrackingPort() const
{
    bool ok = false;
    const int port = FSocket->ServerPort().toInt(&ok);
    return ok ? port : 0;
}

QString TyufBallTrackingClient::PostProcessDirectory() const
{
    return FServer ? FServer->LPPLocation() : QString();
}

// Puts the 8-byte header before the payload. Without a connection the message is dropped, not
// queued, so the Request methods need no check of their own, but their log lines appear even when
// nothing was sent. A request without payload has length 8, one with two int32 fields 16.
void TyufBallTrackingClient::send(TyufBallTrackingMsgID anId, const QByteArray& aPayload)
{
    if (!FSocket->Connected())
        return;
    QByteArray buffer;
    appendInt32(buffer, anId);
    appendInt32(buffer, static_cast<std::int32_t>(cBallTrackingHeaderSize + aPayload.size()));
    buffer.append(aPayload);
    FSocket->sendToServer(buffer.constData(), static_cast<std::size_t>(buffer.size()));
}

void TyufBallTrackingClient::log(const QString& aText)
{
    if (FCallback)
        FCallback->BallTrackingServerLogMessage(aText);
}

void TyufBallTrackingClient::setStatusText(const QString& aText)
{
    // Stored before the callback runs, so a callback that reads BallTrackingStatus already gets
    // the new text.
    FBallTrackingStatus = aText;
    if (FCallback)
        FCallback->BallTrackingStatusString(aText);
}

// Called by the timer and directly on connect. Stopping and restarting the timer counts a full
// interval from this request, and leaving it stopped without a connection ends the polling until
// OnConnect calls here again.
void TyufBallTrackingClient::statusTick()
{
    FStatusTimer.stop();
    RequestStatus();
    if (FSocket->Connected())
        FStatusTimer.start();
}

void TyufBallTrackingClient::RequestStatus()
{
    send(btmStatusRequest);
}

void TyufBallTrackingClient::RequestStart(std::int32_t aPitch, std::int32_t aSportType, std::int32_t aMode,
                                          std::int32_t aNumberOfBalls)
{
    log(QStringLiteral("TyufBallTrackingClient.RequestStart: Pitch=%1; SportType=%2").arg(aPitch).arg(aSportType));
    QByteArray payload;
    // The pitch travels as a single bit: pitch 3 is sent as 8. The remainder keeps the shift below
    // 32, where it is defined, so pitch 33 is sent as 2.
    appendInt32(payload, static_cast<std::int32_t>(std::uint32_t(1) << (static_cast<std::uint32_t>(aPitch) % 32)));
    appendInt32(payload, aSportType);
    // The two trailing fields are optional and recognised by position only. Mode is therefore also
    // sent when it is 0 but a ball count follows: mode 0 with 2 balls sends both fields, while 0
    // and 0 sends neither.
    if (aMode != 0 || aNumberOfBalls != 0)
        appendInt32(payload, aMode);
    if (aNumberOfBalls != 0)
        appendInt32(payload, aNumberOfBalls);
    send(btmStartRequest, payload);
}

void TyufBallTrackingClient::RequestStop()
{
    log(QStringLiteral("TyufBallTrackingClient.RequestStop: Begin"));
    send(btmStopRequest);
    log(QStringLiteral("TyufBallTrackingClient.RequestStop: End"));
}

void TyufBallTrackingClient::RequestPresetList()
{
    log(QStringLiteral("TyufBallTrackingClient.RequestPresetList"));
    send(btmPresetListRequest);
}

void TyufBallTrackingClient::RequestPresetSelect(const QString& aName)
{
    log(QStringLiteral("TyufBallTrackingClient.RequestPresetSelect: ") + aName);
    QByteArray payload;
    appendText(payload, aName);
    send(btmSelectPresetRequest, payload);
}

void TyufBallTrackingClient::RequestShutdown()
{
    send(btmShutdownRequest);
}

void TyufBallTrackingClient::RequestSelectPitch()
{
    log(QStringLiteral("TyufBallTrackingClient.RequestSelectPitch"));
    send(btmPresetListRequest);
}

// Shared by ball and video recording: an int32 flag, 1 for start and 0 for stop, followed by the
// base name.
void TyufBallTrackingClient::sendRecording(TyufBallTrackingMsgID anId, bool aStart, const QString& aBaseName)
{
    QByteArray payload;
    appendInt32(payload, aStart ? 1 : 0);
    appendText(payload, aBaseName);
    send(anId, payload);
}

void TyufBallTrackingClient::RequestBallRecordingStart()
{
    // Remembered beyond this request, because post-processing after the stop looks for the
    // server's file under the same name.
    FBallPostProcessFile = baseNameNow();
    log(QStringLiteral("TyufBallTrackingClient.RequestBallRecording: StartRecording to ") + FBallPostProcessFile);
    sendRecording(btmRecordBallRequest, true, FBallPostProcessFile);
}

void TyufBallTrackingClient::RequestBallRecordingStop()
{
    log(QStringLiteral("TyufBallTrackingClient.RequestBallRecording: StopRecording"));
    // Raised at the stop and not at the start: it marks that the next btmRecordBallReply has to
    // start post-processing. The reply to a start request normally finds it false and is only
    // logged.
    FBallRecording = true;
    sendRecording(btmRecordBallRequest, false, QString());
}

void TyufBallTrackingClient::RequestVideoRecordingStart()
{
    FVideoRecordingFile = baseNameNow();
    log(QStringLiteral("TyufBallTrackingClient.RequestVideoRecording: StartRecording to ") + FVideoRecordingFile);
    sendRecording(btmRecordVideoRequest, true, FVideoRecordingFile);
}

void TyufBallTrackingClient::RequestVideoRecordingStop()
{
    log(QStringLiteral("TyufBallTrackingClient.RequestVideoRecording: StopRecording"));
    sendRecording(btmRecordVideoRequest, false, QString());
}

void TyufBallTrackingClient::ProcessBallTrackingFileTest(const QString& aBaseName)
{
    // Replaces the name of the last ball recording, since startPostProcessing takes its file name
    // from this field.
    FBallPostProcessFile = aBaseName;
    startPostProcessing();
}

void TyufBallTrackingClient::ProcessMessage(const std::uint8_t* aData, std::int32_t aSize)
{
    if (aSize < cBallTrackingHeaderSize)
        return;
    // Only the first byte is taken as the id; bytes 1 to 3 are ignored.
    const std::uint8_t id = aData[0];
    const std::int32_t length = readInt32(aData + 4);
    // Catches what BallTrackingMessageBoundary handed over unframed. The position of the next
    // message is unknown then, so the connection is restarted instead of skipping bytes.
    if (length != aSize) {
        log(QStringLiteral("Invalid message length %1 (message id %2): connection dropped").arg(length).arg(id));
        FSocket->Reconnect();
        return;
    }
    if (id != btmStatusReply)
        log(QStringLiteral("Receveived message %1").arg(id));
    PayloadReader r(aData, aSize);
    const auto tooShort = [&] {
        log(QStringLiteral("Message %1 of %2 bytes is shorter than its fields: dropped").arg(id).arg(aSize));
    };
    switch (id) {
    case btmStatusReply: {
        // The four fixed fields and the optional preset are read completely before anything is
        // stored or announced, so a truncated reply changes nothing. Without a preset the message
        // has 8 + 16 = 24 bytes; a three-letter name makes it 24 + 4 + 3 = 31.
        const auto status = r.int32();
        const auto sport = r.int32();
        const auto cameras = r.int32();
        const auto active = r.int32();
        if (!status || !sport || !cameras || !active)
            return tooShort();
        if (!r.atEnd()) {
            // The current preset's name; a length of 0 or below names none.
            const auto n = r.int32();
            if (!n)
                return tooShort();
            if (*n > 0) {
                const auto preset = r.chars(*n);
                if (!preset)
                    return tooShort();
                if (FCallback)
                    FCallback->BallTrackingCurrentPreset(*preset);
            }
        }
        setStatus(*status);
        setActiveCam(*active);
        setNumberCam(*cameras);
        break;
    }
    case btmSelectPresetReply: {
        const auto error = r.int32();
        if (!error)
            return tooShort();
        if (*error == 0) {
            log(tx("Preset seleceted"));
        } else {
            log(tx("Could not select the preset"));
            setStatusText(tx("Could not select the preset"));
            if (FCallback)
                FCallback->BallTrackingserverStateChange(wsInvalidState);
        }
        break;
    }
    case btmPresetListReply: {
        // More than 11 bytes means the header and one whole int32 are there, which is why count
        // can be dereferenced below without a check. The two recording replies rely on the same
        // limit.
        if (!FCallback || aSize <= 11)
            break;
        const auto count = r.int32();
        QStringList names;
        // The count only decides whether a text follows; the names come from splitting it, so
        // "A|B" gives two. A count of 0 announces an empty list.
        if (*count > 0) {
            const auto text = r.text();
            if (!text)
                return tooShort();
            names = text->split(QLatin1Char('|'));
        }
        FCallback->BallTrackingServerListOfPresets(names);
        break;
    }
    case btmRecordBallReply:
        log(QStringLiteral("Reply Recording Balldata: PacketLength=%1").arg(length));
        if (aSize > 11)
            log(QStringLiteral("Reply Recording Balldata: Status=%1").arg(*r.int32()));
        if (FBallRecording) {
            // Cleared before the job starts, so a further reply does not process the same
            // recording again.
            FBallRecording = false;
            log(QStringLiteral("ProcessBallTrackingFile: ") + FBallPostProcessFile);
            startPostProcessing();
        }
        break;
    case btmRecordVideoReply:
        log(QStringLiteral("Reply Recording Video: PacketLength=%1").arg(length));
        if (aSize > 11)
            log(QStringLiteral("Reply Recording Video: ErrorCode=%1").arg(*r.int32()));
        break;
    // Other ids, such as the replies to start and stop, have no effect beyond the log line above.
    default:
        break;
    }
}

// Acts on changes only, so repeated polls with the same value stay silent. FStatus starts at 0, so
// a first reply of 0 reports nothing either.
void TyufBallTrackingClient::setStatus(std::int32_t aValue)
{
    if (aValue == FStatus)
        return;
    FStatus = aValue;
    if (aValue <= 1) {
        if (FCallback)
            FCallback->BallTrackingserverStateChange(State());
        FBallTrackingStatus = aValue == 1 ? tx("Image aquisition is running") : tx("Idle");
        if (FCallback)
            FCallback->BallTrackingStatusString(QString());
    } else {
        if (FCallback)
            FCallback->BallTrackingserverStateChange(wsInvalidState);
        // Drops bit 0, which is reported separately as measuring, and everything above bit 15. A
        // status of 0x101 is shown as 100, padded with spaces to eight places.
        const auto masked = static_cast<std::uint32_t>(aValue) & 0xFFFEU;
        setStatusText(tx("Status: %1").arg(QString::number(masked, 16).toUpper().rightJustified(8, QLatin1Char(' '))));
        static const struct {
            std::uint32_t bit;
            const char* text;
        } failures[] = {
            {0x100, "reading of configuration file failed"},
            {0x200, "initialisation of tracking server failed"},
            {0x400, "initialisation of tracking algs failed"},
            {0x800, "initialisation of one or more cameras failed"},
            {0x1000, "missing camera calibration on one or more cameras"},
            {0x2000, "image processing configuration on one or more cameras failed"},
        };
        // Several bits can be set together, and each one found gets its own log line.
        for (const auto& f : failures)
            if (static_cast<std::uint32_t>(aValue) & f.bit)
                log(tx(f.text));
    }
    // Bit 0 is independent of the failure bits: 0x101 logs the configuration failure and still
    // reports measuring as true.
    if (FCallback)
        FCallback->BallTrackingMeasuring((aValue & 1) != 0);
}

// Reports only a mismatch with the stored number of cameras: with 4 stored, a change to 3 gives "3
// of 4", while a change to 4 returns silently.
void TyufBallTrackingClient::setActiveCam(std::int32_t aValue)
{
    if (aValue == FActiveCam)
        return;
    FActiveCam = aValue;
    if (FActiveCam == FNumberCam)
        return;
    log(tx("Number of configured camera's (%1) differs from number of active camera's (%2)").arg(FNumberCam).arg(FActiveCam));
    setStatusText(tx("%1 of %2 camera's active").arg(FActiveCam).arg(FNumberCam));
}

// Unlike setActiveCam this updates the status text even when the counts agree; only the log line
// depends on a mismatch.
void TyufBallTrackingClient::setNumberCam(std::int32_t aValue)
{
    if (aValue == FNumberCam)
        return;
    FNumberCam = aValue;
    if (FNumberCam != FActiveCam)
        log(tx("Number of configured camera's (%1) differs from number of active camera's (%2)").arg(FNumberCam).arg(FActiveCam));
    setStatusText(tx("%1 of %2 camera's active").arg(FActiveCam).arg(FNumberCam));
}

// Copies what the tool needs into the job on the calling thread, so the worker does not read
// FServer or the configuration, which may be replaced while it runs.
void TyufBallTrackingClient::startPostProcessing()
{
    TyufBallTrackingPostProcessJob job;
    job.BaseName = FBallPostProcessFile;
    job.TimeOutMs = FPostProcessTimeOutMs;
    if (FServer) {
        job.InputFolder = FServer->LPPLocation();
        // A login is asked for only when the folder is a network share and both user name and
        // password are set; the output folder below follows the same rule.
        job.InputShareLogin = IsNetworkSharePath(job.InputFolder) && !FServer->LPPUsername().isEmpty()
                              && !FServer->LPPPassword().isEmpty();
    }
    // A configuration set through SetServerConfig takes precedence over the program's own. With
    // neither, tool and output folder keep the job's defaults.
    if (const TyufServerConfig* config = FConfig ? FConfig : ServerConfig()) {
        job.Tool = config->BallTrackingPostProcessingTool();
        job.OutputFolder = config->BallTrackingPostProcessingLocation();
        job.OutputShareLogin = IsNetworkSharePath(job.OutputFolder) && !config->BallTrackingPPLUsername().isEmpty()
                               && !config->BallTrackingPPLPassword().isEmpty();
    }
    QObject* receiver = &FMainThread;
    startPoolTask(&FPool, [this, job, receiver] {
        // The worker must not call FCallback itself, so each line is queued to FMainThread and
        // logged from there.
        const auto post = [this, receiver](const QString& line) {
            postQueuedCall(receiver, [this, line] { log(line); });
        };
        QString name;
        // An exception must not leave the worker thread. It becomes a log line, and the name stays
        // empty, so no result is announced.
        try {
            name = RunBallTrackingPostProcess(job, post);
        } catch (const std::exception& e) {
            post(QStringLiteral("ProcessBallTrackingFile: Error processing file. Error code: -2 (%1)")
                     .arg(QString::fromLocal8Bit(e.what())));
        }
        if (!name.isEmpty())
            postQueuedCall(receiver, [this, name] {
                // Tested when the queued call runs and not when it is posted, since the callback
                // may have been changed or cleared in between.
                if (FCallback)
                    FCallback->BallTrackingPostProcessedFile(name);
            });
    });
}

} // namespace yuf
