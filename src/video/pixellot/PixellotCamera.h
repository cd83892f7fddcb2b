#pragma once
// The driver of cameras that this program does not steer: it only knows whether the camera is
// reachable and gives its stream address for recording. Every steering hook does nothing, so
// position requests stay unanswered and the camera takes no part in the follow loop; after more
// than 10 unanswered polls the base asks for a reset at every poll, and each reset probes the
// camera again.
//
// The probe runs on a pool task (an ICMP echo, or a TCP connection to the stream port where this
// process may not send echo requests); its result reaches the driver on the main thread. The
// connection state (ComState) stays as Connect set it: the camera session of the steered makes
// (clock, homing) never starts.

#include "video/camera/CameraNet.h"
#include "video/camera/DomeCamera.h"

#include <cstdint>

namespace yuf {

class TyufPixellotCamera : public TyufDomeCamera {
    Q_OBJECT
public:
    static constexpr std::int32_t cDefaultStreamPort = 554;

    using TyufDomeCamera::TyufDomeCamera;

    // The probe's time-out (200 ms unless set; a loaded test machine sets a longer one).
    void SetProbeTimeoutMS(int aValue) { FProbeTimeoutMS = aValue; }
    // Probes started so far, and those whose result came back.
    int ProbesStarted() const { return FProbesStarted; }
    int ProbesDone() const { return FProbesDone; }

protected:
    QString _DoGetRTSPString(std::int32_t aStreamIndex, std::int32_t aLineIndex) const override;
    void _DoConnect() override { probe(); }
    void _DoDisconnect() override {}
    void _DoReconnect() override { probe(); }
    void _DoResetConnection() override { probe(); }
    bool _DoGetConnected() const override { return FConnected; }
    void _DoAUXCommand(TyufAUXType, std::int32_t) override {}
    void _DoReboot() override {}
    void _DoFindHomePosition() override {}
    void _DoPropSpeedOn() override {}
    void _DoPropSpeedOff() override {}
    void _DoPropSpeedStatus() override {}
    void _DoSetPosition(const TyufPTZRad&) override {}
    void _DoGetPosition() override {}
    void _DoSetPTZSpeed(const TyufPTZRad&) override {}
    void _DoSetPTZSpeedPerc(double, double, double) override {}
    void _DoSetTime() override {}
    double _DoViewAngleToZoom(double) const override { return 0; }
    double _DoZoomToViewAngle(std::int32_t) const override { return 0; }

private:
    void probe();

    bool FConnected = false;
    int FProbeTimeoutMS = cCameraProbeMS;
    int FProbesStarted = 0;
    int FProbesDone = 0;
    TyufDriverLink FLink; // last: gone before anything a late probe would touch
};

} // namespace yuf
