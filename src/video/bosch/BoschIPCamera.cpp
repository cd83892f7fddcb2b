/*
 * Drives one dome camera over a single client socket, turning the base class's requests into RCP+
 * packets and the camera's frames into events. A new connection sends the registration first, and
 * its answer supplies the client id stamped on later packets and triggers CameraConnected.
 * Requests do not wait for replies: answers come in separately through ProcessFrame, which passes
 * positions on and updates the flag that decides how speeds are scaled. The client id belongs to
 * one connection, so it is reset whenever a new one begins.
 */
#include "video/bosch/BoschIPCamera.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/net/JepConnections.h"
#include "shared/thread/Clock.h"
#include "shared/types/MathSupport.h"
#include "video/bosch/BoschCommands.h"
#include "video/rcp/RCPPacket.h"

#include <QAbstractSocket>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace yuf {

namespace {

// Turns a fraction of full speed into a step, cutting it to -1 .. 1 first: 0.5 of 127 gives 64,
// and -3 gives -127. A value that is not finite means standstill.
std::int32_t fractionStep(double aFraction, double aFull)
{
    if (!std::isfinite(aFraction))
        return 0;
    return static_cast<std::int32_t>(Round(std::clamp(aFraction, -1.0, 1.0) * aFull));
}

} // namespace

TyufBoschIPCamera::TyufBoschIPCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                                     const TyufDomeCameraServices& aServices, QObject* anOwner)
    : TyufDomeCamera(aCallback, aCamFollowIndex, aServices, anOwner)
    , FCameraPort(QString::fromLatin1(cBoschRCPPort))
{
    // RCPPacketCheckLength cuts the byte stream into frames, and each one goes to ProcessFrame.
    // The handlers capture this object, so they must not outlive it; the destructor clears the
    // three connection events.
    FRCPClientSocket = std::make_unique<TjepClientSocket>(
        [this](TjepPort&, ByteBuffer& frame) { ProcessFrame(frame.data(), frame.size()); }, RCPPacketCheckLength, 0,
        false);
    FRCPClientSocket->SetTimeOutManager(&timeOuts());
    FRCPClientSocket->SetDisplayName(QStringLiteral("TyufBoschIPCamera"));
    FRCPClientSocket->OnConnect = [this](TjepClientSocket&) { onConnect(); };
    FRCPClientSocket->OnDisconnect = [this](TjepClientSocket&) { onDisconnect(); };
    FRCPClientSocket->OnConnectError = [this](TjepClientSocket&, const QString& message) {
        onConnectError(message);
    };
}

TyufBoschIPCamera::~TyufBoschIPCamera()
{
    // The order matters: the stop needs a live socket and is flushed before the connection is cut.
    // The handlers are cleared before disconnecting so that the closing socket cannot call back
    // into an object being destroyed.
    StopPTZ();
    flush();
    FRCPClientSocket->OnConnect = nullptr;
    FRCPClientSocket->OnDisconnect = nullptr;
    FRCPClientSocket->OnConnectError = nullptr;
    FRCPClientSocket->disconnect();
    FRCPClientSocket.reset();
}

// ---- sending -------------------------------------------------------------------------------------

void TyufBoschIPCamera::send(RyufRCPPacket aPacket)
{
    if (!FRCPClientSocket || !FRCPClientSocket->Connected())
        return;
    // The packet is taken by value, so the id is stamped on a copy. Until the registration answer
    // arrives the id is 0.
    aPacket.SetClientID(static_cast<std::uint16_t>(FClientID));
    FRCPClientSocket->sendToServer(aPacket.ToFrame());
}

void TyufBoschIPCamera::sendSpeed(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom)
{
    send(RCPSpeed(aPan, aTilt, aZoom));
}

void TyufBoschIPCamera::flush()
{
    if (FRCPClientSocket && FRCPClientSocket->getSocket())
        FRCPClientSocket->getSocket()->flush();
}

// ---- connection ----------------------------------------------------------------------------------

void TyufBoschIPCamera::_DoConnect()
{
    const QString address = Settings().IPAddress();
    // A connection to the same address and port is kept, along with its client id. If either has
    // changed, the id is dropped with the old connection, as the next one has to register anew.
    if (FRCPClientSocket->Connected()) {
        if (FRCPClientSocket->ServerAddress() == address && FRCPClientSocket->ServerPort() == FCameraPort) {
            SetComState(comConnected); // already up: the session goes on
            return;
        }
        // The socket layer closes the old connection at once when the new one starts.
        FClientID = 0;
        FRCPClientSocket->disconnect();
    }
    FRCPClientSocket->connect(address, FCameraPort, cReconnectMS);
}

void TyufBoschIPCamera::_DoDisconnect()
{
    FRCPClientSocket->disconnect();
}

void TyufBoschIPCamera::_DoResetConnection()
{
    // The stop is flushed before the cut, since a command still queued could be lost and leave the
    // camera moving.
    sendSpeed(0, 0, 0);
    flush();
    FRCPClientSocket->disconnect();
    _DoConnect();
    LogMessage(QStringLiteral("TCP/IP port closed and reopend !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"));
    sendSpeed(0, 0, 0);
    SetPositionAsked(0);
}

bool TyufBoschIPCamera::_DoGetConnected() const
{
    return FRCPClientSocket && FRCPClientSocket->State() == ipsConnected;
}

void TyufBoschIPCamera::onConnect()
{
    LogMessage(QStringLiteral("Camera connected"));
    // An id from an earlier connection must not go into the new registration, so it is cleared
    // before sending.
    FClientID = 0;
    const auto registration = RCPClientRegistration(Settings().RTSPUsername(), Settings().RTSPPassword());
    if (registration)
        send(*registration);
    else
        LogError(QStringLiteral("The camera's user name and password are too long for its registration"));
    SetComState(comConnected);
}

void TyufBoschIPCamera::onDisconnect()
{
    // The client id stays as it is here; send drops commands while the socket is down, and
    // onConnect clears the id.
    LogMessage(QStringLiteral("Camera disconnected"));
    SetComState(comNotconnected);
}

void TyufBoschIPCamera::onConnectError(const QString& aMessage)
{
    LogError(aMessage);
}

void TyufBoschIPCamera::reopenLater()
{
    // Several bad frames in a row lead to one re-opening only. The work is queued because this
    // runs inside the socket's own frame handler, where closing the socket would pull it away from
    // under its caller. The flag is cleared before connecting so that frames of the new connection
    // are handled.
    if (FReopenPending)
        return;
    FReopenPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FReopenPending = false;
            FClientID = 0;
            FRCPClientSocket->disconnect();
            _DoConnect();
        },
        Qt::QueuedConnection);
}

// ---- answers -------------------------------------------------------------------------------------

void TyufBoschIPCamera::ProcessFrame(const std::uint8_t* aData, std::size_t aSize)
{
    if (FReopenPending)
        return; // the rest of a connection that is being re-opened
    RyufRCPPacket p;
    if (!p.ReadData(aData, aSize)) {
        LogError(QStringLiteral("Malformed RCP+ frame (%1 bytes); the connection is re-opened").arg(aSize));
        reopenLater();
        return;
    }
    // An error answer is only logged, whatever command it belongs to, and the connection stays
    // open.
    if (p.GetAction() == rcpactError) {
        LogError(p.GetErrorMessage());
        return;
    }
    switch (p.GetTag()) {
    case cnfRCPClientRegistration:
        // CameraConnected comes after the id is stored, so commands it sends already carry the new
        // id.
        FClientID = p.GetClientID();
        LogMessage(QStringLiteral("RCPClientRegistration.ClientID: ") + QString::number(FClientID));
        CameraConnected();
        break;
    case cnfrcpBicomCommand: {
        const std::uint16_t length = p.GetPayloadLength();
        const std::uint16_t code = BicomAnswerCode(p);
        // A proportional-speed answer counts only when it is exactly 8 bytes long, and its last
        // byte holds the state. The value 1 clears FUseMaxDomeSpeed, so speeds are scaled by zoom;
        // other values set it.
        if (length >= 5 && code == cBicomPositionCode)
            PositionReceived(BoschAnswerToPTZ(p, Settings(), ManualZooming()));
        else if (code == cBicomPropSpeedCode && length == 8)
            FUseMaxDomeSpeed = p.GetPayLoad()[7] != 1;
        break;
    }
    default:
        break;
    }
}

// ---- commands ------------------------------------------------------------------------------------

void TyufBoschIPCamera::_DoGetPosition()
{
    // Only asks; the position comes back later through ProcessFrame.
    if (_DoGetConnected())
        send(RCPGetPosition());
}

void TyufBoschIPCamera::_DoSetPosition(const TyufPTZRad& aPosition)
{
    if (!_DoGetConnected())
        return;
    const RyufBoschPosition v = BoschPositionValues(aPosition, Settings());
    send(RCPSetPosition(v.Pan, v.Tilt, v.Zoom));
}

void TyufBoschIPCamera::_DoSetPTZSpeed(const TyufPTZRad& aSpeed)
{
    // The steps depend on the zoom known at this moment, so an unchanged angular speed must be
    // sent again after the zoom changes to stay right.
    const RyufBoschSpeed s = BoschSpeedSteps(aSpeed, CurrentZoom(), FUseMaxDomeSpeed, Settings());
    sendSpeed(s.Pan, s.Tilt, s.Zoom);
}

void TyufBoschIPCamera::_DoSetPTZSpeedPerc(double aPan, double aTilt, double aZoom)
{
    // Fractions skip the zoom scaling. Full zoom speed is step 7 and not 127, so half speed gives
    // 64 for pan and tilt but 4 for zoom.
    sendSpeed(fractionStep(aPan, 127), fractionStep(aTilt, 127), fractionStep(aZoom, 7));
}

void TyufBoschIPCamera::_DoAUXCommand(TyufAUXType aType, std::int32_t aNumber)
{
    send(RCPAuxCommand(aType, aNumber));
}

void TyufBoschIPCamera::_DoFindHomePosition()
{
    _DoAUXCommand(auxSet, cAuxHoming);
}

void TyufBoschIPCamera::_DoPropSpeedOn()
{
    // The flag follows the request at once, without waiting for the camera. A later status answer
    // overwrites it with the state the camera reports.
    _DoAUXCommand(auxON, cAuxPropSpeed);
    FUseMaxDomeSpeed = false;
}

void TyufBoschIPCamera::_DoPropSpeedOff()
{
    _DoAUXCommand(auxOFF, cAuxPropSpeed);
    FUseMaxDomeSpeed = true;
}

void TyufBoschIPCamera::_DoPropSpeedStatus()
{
    // The reply is what sets FUseMaxDomeSpeed, in ProcessFrame.
    send(RCPPropSpeedStatus());
}

void TyufBoschIPCamera::_DoReboot()
{
    send(RCPReboot());
}

void TyufBoschIPCamera::_DoSetTime()
{
    send(RCPSetTime(clock().now()));
}

QString TyufBoschIPCamera::_DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t aLineIndex) const
{
    return BoschStreamAddress(Settings(), config().GameonHost(), aStreamIndex, aLineIndex);
}

double TyufBoschIPCamera::_DoViewAngleToZoom(double anAngle) const
{
    return BoschViewAngleToZoom(anAngle);
}

double TyufBoschIPCamera::_DoZoomToViewAngle(std::int32_t aZoom) const
{
    return BoschZoomToViewAngle(aZoom);
}

} // namespace yuf
