#pragma once
// The driver of dome cameras steered with RCP+ over one TCP connection (port 1756 of the camera).
//
// The connection is a framed client socket that re-opens by itself 10 s after it drops. Once it
// is up the driver registers with the camera's user and password; the registration answer gives
// the client id written into every later packet and starts the session (clock synchronisation,
// proportional-speed status, daily homing). Commands while the connection is down are dropped.
// Answers arrive on the main thread: positions go to the follow control, the proportional-speed
// status decides whether speeds are scaled by the zoom, error packets are logged with their text.
// A frame that cannot be a packet re-opens the connection.

#include "video/camera/DomeCamera.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace yuf {

class TjepClientSocket;
class RyufRCPPacket;

class TyufBoschIPCamera : public TyufDomeCamera {
    Q_OBJECT
public:
    static constexpr std::int32_t cReconnectMS = 10000;

    TyufBoschIPCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                      const TyufDomeCameraServices& aServices = {}, QObject* anOwner = nullptr);
    // Stops the camera, then closes the connection.
    ~TyufBoschIPCamera() override;

    std::int32_t ClientID() const override { return FClientID; }
    // True while the camera's zoom-proportional speed is off (speeds are then not scaled).
    bool UseMaxDomeSpeed() const { return FUseMaxDomeSpeed; }
    // The camera's TCP port: "1756" unless set (a camera behind a port forward, a simulated one).
    const QString& CameraPort() const { return FCameraPort; }
    void SetCameraPort(const QString& aPort) { FCameraPort = aPort; }
    TjepClientSocket& Socket() const { return *FRCPClientSocket; }

    void FlushCommands() override { flush(); }

    // One frame as the camera sent it (the socket's frame event).
    void ProcessFrame(const std::uint8_t* aData, std::size_t aSize);

protected:
    QString _DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t aLineIndex) const override;
    void _DoConnect() override;
    void _DoDisconnect() override;
    void _DoReconnect() override { _DoResetConnection(); }
    void _DoResetConnection() override;
    bool _DoGetConnected() const override;
    void _DoAUXCommand(TyufAUXType aType, std::int32_t aNumber) override;
    void _DoReboot() override;
    void _DoFindHomePosition() override;
    void _DoPropSpeedOn() override;
    void _DoPropSpeedOff() override;
    void _DoPropSpeedStatus() override;
    void _DoSetPosition(const TyufPTZRad& aPosition) override;
    void _DoGetPosition() override;
    void _DoSetPTZSpeed(const TyufPTZRad& aSpeed) override;
    void _DoSetPTZSpeedPerc(double aPan, double aTilt, double aZoom) override;
    void _DoSetTime() override;
    double _DoViewAngleToZoom(double anAngle) const override;
    double _DoZoomToViewAngle(std::int32_t aZoom) const override;

private:
    // Sends while connected (with the client id); drops the command otherwise.
    void send(RyufRCPPacket aPacket);
    void sendSpeed(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom);
    // Hands what is queued to the network now (before the connection is cut).
    void flush();
    void onConnect();
    void onDisconnect();
    void onConnectError(const QString& aMessage);
    // Re-opens the connection on a later turn of the event loop (after a malformed frame).
    void reopenLater();

    std::unique_ptr<TjepClientSocket> FRCPClientSocket;
    std::int32_t FClientID = 0;
    bool FUseMaxDomeSpeed = false;
    QString FCameraPort;
    bool FReopenPending = false;
};

} // namespace yuf
