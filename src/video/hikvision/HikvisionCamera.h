#pragma once
// The driver of pan-tilt-zoom cameras steered through their web interface: small XML texts sent
// with HTTP GET and PUT to the camera's address, Basic authentication with the camera's user
// name and password (what the camera takes over plain HTTP).
//
// No request blocks the main thread. Each one runs on a pool task (100 ms to connect, 300 ms for
// the whole request) and its result comes back to the main thread, where it changes the camera
// state: positions go to the follow control, the configuration read decides how speeds are
// scaled, errors become the last error. At most one speed command is on its way at a time; a
// newer one replaces the one still waiting. At most one position request is on its way; a poll
// while it runs asks nothing (and so counts as unanswered).
//
// Connecting probes whether the camera is reachable; a reachable camera is connected and has its
// configuration read. When the camera refuses the credentials ("Document Error: Unauthorized")
// nothing more is sent until the next connect. Error texts name the path only; the password and
// the authorisation header never reach a log.

#include "video/camera/CameraNet.h"
#include "video/camera/DomeCamera.h"
#include "video/hikvision/HikvisionCommands.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

namespace yuf {

struct TyufHttpResponse;

class TyufHikvisionIPCamera : public TyufDomeCamera {
    Q_OBJECT
public:
    static constexpr int cConnectTimeoutMS = 100;
    static constexpr int cRequestTimeoutMS = 300;

    TyufHikvisionIPCamera(IyufDomeCameraCallback* aCallback, std::int32_t aCamFollowIndex,
                          const TyufDomeCameraServices& aServices = {}, QObject* anOwner = nullptr);
    // Stops the camera (the stop is sent even while another speed command is on its way).
    ~TyufHikvisionIPCamera() override;

    void InitializeCam(std::int32_t aCameraIndex) override;

    // The camera's HTTP port: 80 unless set (a camera behind a port forward, a simulated one).
    std::uint16_t CameraPort() const { return FCameraPort; }
    void SetCameraPort(std::uint16_t aPort) { FCameraPort = aPort; }

    // The time-outs of the requests and of the reachability probe (the values above and 200 ms
    // unless set; a loaded test machine sets longer ones).
    void SetTimeouts(int aConnectMS, int aRequestMS, int aProbeMS)
    {
        FConnectTimeoutMS = aConnectMS;
        FRequestTimeoutMS = aRequestMS;
        FProbeTimeoutMS = aProbeMS;
    }

    bool Unauthorized() const { return FUnauthorized; }
    std::int32_t CurrentCameraZoom() const { return FCurrentZoom; }
    bool UseProportionalPANSpeed() const { return FUseProportionalPANSpeed; }
    THikManualControlSpeed ManualControlSpeed() const { return FManualControlSpeed; }
    THikKeyboardControlSpeed KeyboardControlSpeed() const { return FKeyboardControlSpeed; }
    // The number of configuration reads that have come back.
    int ConfigReads() const { return FConfigReads; }
    // Requests on their way (for tests and the owner's diagnostics).
    int RequestsRunning() const { return FRunning; }

protected:
    QString _DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t aLineIndex) const override;
    void _DoConnect() override;
    void _DoDisconnect() override {}
    void _DoReconnect() override { _DoConnect(); }
    void _DoResetConnection() override { _DoConnect(); }
    bool _DoGetConnected() const override { return FConnected_; }
    void _DoAUXCommand(TyufAUXType, std::int32_t) override {}
    void _DoReboot() override;
    void _DoFindHomePosition() override;
    void _DoPropSpeedOn() override;
    void _DoPropSpeedOff() override;
    void _DoPropSpeedStatus() override { readConfiguration(); }
    void _DoSetPosition(const TyufPTZRad& aPosition) override;
    void _DoGetPosition() override;
    void _DoSetPTZSpeed(const TyufPTZRad& aSpeed) override;
    void _DoSetPTZSpeedPerc(double aPan, double aTilt, double aZoom) override;
    void _DoSetTime() override;
    double _DoViewAngleToZoom(double) const override { return 1; }
    double _DoZoomToViewAngle(std::int32_t) const override { return 1; }

private:
    using Done = std::function<void(bool anOK, const QByteArray& anAnswer)>;

    // Sends one request on a pool task unless the credentials were refused (then it reports
    // failure at once, sending nothing). aDone runs on the main thread with the answer.
    void DoGet(const QByteArray& aPath, Done aDone = {});
    void DoPut(const QByteArray& aPath, const QByteArray& aBody, Done aDone = {});
    void request(const QByteArray& aMethod, const QByteArray& aPath, const QByteArray& aBody, Done aDone);
    void finished(const QByteArray& aMethod, const QByteArray& aPath, std::uint32_t aGeneration,
                  const TyufHttpResponse& aResponse, const Done& aDone);
    void sendSpeed(const QByteArray& aBody);
    void setConnected(bool aValue);
    void readConfiguration();
    RyufHikSpeedState speedState() const;

    QString FURLVBasic;
    QString FChannelID = QStringLiteral("1");
    bool FConnected_ = false;
    bool FUnauthorized = false;
    std::int32_t FCurrentZoom = 0;
    bool FUseProportionalPANSpeed = true;
    THikManualControlSpeed FManualControlSpeed = hikmcsSelfAdaptive;
    THikKeyboardControlSpeed FKeyboardControlSpeed = hikkcsMedium;

    std::uint16_t FCameraPort = 80;
    int FConnectTimeoutMS = cConnectTimeoutMS;
    int FRequestTimeoutMS = cRequestTimeoutMS;
    int FProbeTimeoutMS = cCameraProbeMS;
    // Bumped at every connect: answers of an older connection change nothing.
    std::uint32_t FGeneration = 0;
    int FRunning = 0;
    int FConfigReads = 0;
    bool FPositionRunning = false;
    bool FSpeedRunning = false;
    std::optional<QByteArray> FSpeedWaiting;
    bool FClosing = false;
    TyufDriverLink FLink; // last: gone before anything a late answer would touch
};

} // namespace yuf
