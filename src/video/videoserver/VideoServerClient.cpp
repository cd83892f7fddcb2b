/*
 * Turns method calls into fixed-size frames for the video server and the server's frames into
 * callbacks. Outgoing commands pass through send(), which builds the frame and hands it to the
 * socket; the socket cuts incoming bytes with VideoServerFrameBoundary and gives each frame to
 * ProcessFrame, which logs it, then answers the server or calls the main window. The enabled
 * camera set outlives a connection and is sent again when the server reports vcscConnected.
 * Reconnect needs an earlier Connect, whose address and port it reuses.
 */
#include "video/videoserver/VideoServerClient.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace yuf {

namespace {

std::int32_t readInt32(const std::uint8_t* p)
{
    // Widening to unsigned first keeps a top byte of 0x80 or more from being shifted into a sign
    // bit: 02 01 00 00 gives 258, four FF bytes give -1.
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     | std::uint32_t(p[3]) << 24);
}

void writeInt32(std::uint8_t* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// "CommandID: 1002 - Param: 00000 - Payload: 0" (hexadecimal digits in capitals).
QString frameText(std::uint16_t aCommandID, std::int32_t aParam, std::int32_t aPayloadSize)
{
    // A negative parameter is shown as its 32-bit pattern, so -1 prints FFFFFFFF; five digits is a
    // minimum width and cuts nothing.
    return QStringLiteral("CommandID: %1 - Param: %2 - Payload: %3")
        .arg(QString::number(aCommandID, 16).rightJustified(4, QLatin1Char('0')).toUpper(),
             QString::number(static_cast<std::uint32_t>(aParam), 16).rightJustified(5, QLatin1Char('0')).toUpper())
        .arg(aPayloadSize);
}

} // namespace

ByteBuffer VideoServerFrame(std::uint16_t aCommandID, std::int32_t aParam, const std::uint8_t* aPayload,
                            std::int32_t aPayloadSize)
{
    ByteBuffer frame(cVideoServerFrameSize, 0);
    frame[0] = static_cast<std::uint8_t>(aCommandID & 0xFF);
    frame[1] = static_cast<std::uint8_t>(aCommandID >> 8);
    writeInt32(&frame[2], aParam);
    // A null payload counts as length 0 and a length of 300 becomes 255, which fits the one-byte
    // length field and, after the 7 header bytes, exactly fills the 262.
    const std::int32_t n = aPayload ? std::clamp(aPayloadSize, 0, cVideoServerMaxPayload) : 0;
    frame[6] = static_cast<std::uint8_t>(n);
    if (n > 0)
        std::memcpy(&frame[7], aPayload, static_cast<std::size_t>(n));
    return frame;
}

std::int32_t VideoServerFrameBoundary(const std::uint8_t*, std::int32_t aSize)
{
    return aSize >= cVideoServerFrameSize ? cVideoServerFrameSize : -1;
}

TyufVideoServerClient::TyufVideoServerClient(IyufVideoCallbacks* aCallback) : FCallback(aCallback)
{
    FSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { ProcessFrame(frame.data(), static_cast<std::int32_t>(frame.size())); },
        &VideoServerFrameBoundary);
    FSocket->SetDisplayName(QStringLiteral("Video server"));
    FSocket->OnStateChange = [this](TjepClientSocket&, TSocketState, TSocketState newState) {
        if (FCallback)
            FCallback->CameraVideoServerStateChange(newState);
    };
    // Indexes 0 to 31 start enabled except 5; as a mask that is 0xFFFFFFDF, or -33 as a signed
    // parameter.
    for (std::size_t i = 0; i < 32; ++i)
        FEnabledCameraIndexes.set(i, i != 5);
}

TyufVideoServerClient::~TyufVideoServerClient()
{
    // Cleared first so that a handler run during the socket's teardown finds no receiver to call.
    FCallback = nullptr;
    FSocket.reset(); // disconnects without events
}

void TyufVideoServerClient::Connect(const QString& anAddress, std::int32_t aPort)
{
    const TSocketState state = FSocket->SocketState();
    // The new address is not stored either, so Reconnect keeps using the earlier one.
    if (state == wsConnecting || state == wsDnsLookup)
        return;
    if (FSocket->Connected())
        FSocket->disconnect();
    FIP = anAddress;
    FPortNumber = aPort;
    FSocket->connect(anAddress, QString::number(aPort), cVideoServerRetryMS);
}

void TyufVideoServerClient::Reconnect()
{
    if (!FIP.isEmpty() && FPortNumber != 0)
        Connect(FIP, FPortNumber);
}

void TyufVideoServerClient::Disconnect()
{
    FSocket->disconnect();
}

TSocketState TyufVideoServerClient::State() const
{
    return FSocket->SocketState();
}

QString TyufVideoServerClient::Address() const
{
    return FSocket->ServerAddress();
}

std::int32_t TyufVideoServerClient::Port() const
{
    bool ok = false;
    const int port = FSocket->ServerPort().toInt(&ok);
    return ok ? port : cVideoServerDefaultPort;
}

void TyufVideoServerClient::StartRecording()
{
    send(vccsStartRecording, 0);
}

void TyufVideoServerClient::StopRecording()
{
    send(vccsStopRecording, 0);
}

void TyufVideoServerClient::GetRecordingState()
{
    send(vccsGetRecordingState, -1);
}

void TyufVideoServerClient::EnableCameraIndexes(const TyufCameraIndexSet& anIndexes)
{
    FEnabledCameraIndexes = anIndexes;
    std::uint32_t mask = 0;
    QStringList leftOut;
    for (std::size_t i = 0; i < anIndexes.size(); ++i) {
        if (!anIndexes.test(i))
            continue;
        // Shifting a 32-bit value by 32 or more is undefined, hence the split: indexes 0, 2 and 40
        // give mask 5 and a log line naming 40.
        if (i < 32)
            mask |= std::uint32_t(1) << i;
        else
            leftOut << QString::number(i);
    }
    if (!leftOut.isEmpty())
        log(QStringLiteral("EnableCameraIndexes: camera indexes of 32 and above cannot be sent: %1")
                .arg(leftOut.join(QStringLiteral(", "))));
    FEnabledCamBitmask = static_cast<std::int32_t>(mask);
    send(vccsSetCameraEnabled, FEnabledCamBitmask);
}

void TyufVideoServerClient::send(std::uint16_t aCommandID, std::int32_t aParam)
{
    if (!FSocket->Connected())
        log(QStringLiteral("Send: ") + frameText(aCommandID, aParam, 0));
    FSocket->sendToServer(VideoServerFrame(aCommandID, aParam));
}

void TyufVideoServerClient::log(const QString& aText)
{
    if (FCallback)
        FCallback->CameraVideoServerLogMessage(aText);
}

void TyufVideoServerClient::ProcessFrame(const std::uint8_t* aFrame, std::int32_t aSize)
{
    // The fixed offsets read below, up to 7 + 255 = 262 bytes, rely on this length.
    if (aSize < cVideoServerFrameSize)
        return;
    const auto id = static_cast<std::uint16_t>(aFrame[0] | aFrame[1] << 8);
    const std::int32_t param = readInt32(aFrame + 2);
    const std::int32_t n = aFrame[6];
    // Camera messages carry the camera number; the index is one less (wrapping, never overflowing).
    const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(param) - 1U);
    log(QStringLiteral("Received: ") + frameText(id, param, n));
    // Without a receiver the replies are skipped too, so vcscConnected then sends no camera mask.
    if (!FCallback)
        return;
    switch (id) {
    case vcscConnected:
        EnableCameraIndexes(FEnabledCameraIndexes);
        break;
    case vcscCameraAvailable:
        send(vccsGetPTZLimits, param);
        break;
    case vcscUserInteractionStart:
        FCallback->CameraTrackmodeManual(param);
        break;
    case vcscRecordingStarted:
        FCallback->CameraRecordingFilename(index, QString::fromLatin1(reinterpret_cast<const char*>(aFrame + 7), n));
        break;
    case vcscPTZSpeed:
        // Pan, tilt and zoom are int32 values at payload offsets 0, 4 and 8; camera number 1
        // arrives as index 0, and number 0 wraps to 255.
        FCallback->CameraPTZSpeed(static_cast<std::uint8_t>(index), readInt32(aFrame + 7), readInt32(aFrame + 11),
                                  readInt32(aFrame + 15));
        break;
    // Other messages leave only their log line.
    default:
        break;
    }
}

} // namespace yuf
