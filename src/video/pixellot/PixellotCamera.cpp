/*
 * Uses the camera's line index as a network port, both in the RTSP address and in the reachability
 * probe run as a pool task.
 */
#include "video/pixellot/PixellotCamera.h"

#include "shared/camera/CameraSettings.h"
#include "shared/thread/PoolTask.h"

namespace yuf {

QString TyufPixellotCamera::_DoGetRTSPString(std::int32_t, std::int32_t aLineIndex) const
{
    // Only -1 selects the stored line index; 0 is used as given.
    const std::int32_t line = aLineIndex == -1 ? Settings().LineIndex() : aLineIndex;
    return QStringLiteral("rtsp://") + StreamUserInfo(Settings()) + Settings().IPAddress() + QLatin1Char(':') +
           QString::number(line);
}

void TyufPixellotCamera::probe()
{
    const QString address = Settings().IPAddress();
    const std::int32_t line = Settings().LineIndex();
    // The range is tested before the cast, because 65536 would wrap to port 0.
    const auto port = static_cast<std::uint16_t>(line > 0 && line <= 65535 ? line : cDefaultStreamPort);
    ++FProbesStarted;
    // The task works on copied settings and leaves FConnected and FProbesDone to the posted step.
    startPoolTask(nullptr, [this, address, port, timeout = FProbeTimeoutMS, post = FLink.Poster()] {
        const bool up = ProbeCameraReachable(address, port, timeout);
        post([this, up] {
            FConnected = up;
            ++FProbesDone;
        });
    });
}

} // namespace yuf
