#include "server/app/Components.h"

#include "measurement/control/PowerSwitch.h"
#include "outputs/liveserver/RecorderAdapter.h"
#include "outputs/udp/NMEAThread.h"
#include "outputs/udp/PosiStageNetThread.h"
#include "video/balltracking/BallTrackingClient.h"
#include "video/panel/CameraController.h"
#include "video/videoserver/VideoServerClient.h"

namespace yuf {

TyufServerComponents DefaultServerComponents()
{
    TyufServerComponents c;
    // Measurement control and web interface server: the controller's own defaults.
    // The live server records through the session recorder and reads clients' games into session games.
    c.Recorder = [] { return std::unique_ptr<IyufServerRecorder>(std::make_unique<TyufServerRecorderAdapter>()); };
    c.LiveServer = [](std::unique_ptr<IyufServerRecorder> recorder) {
        auto server = std::make_unique<TyufJEPServer>(std::move(recorder));
        server->SetGameFactory(ClientGameFactory());
        return server;
    };
    // One controller per configured camera; its driver follows the camera's type.
    c.CameraPanel = [](std::int32_t cameraIndex, IyufRaduZidivirCallbacks& callbacks) {
        return std::unique_ptr<IyufCameraPanel>(std::make_unique<CameraController>(cameraIndex, &callbacks));
    };
    // The position senders of a measurement: each runs from its creation until it is freed.
    c.NMEASender = [](IyufNMEACallback& callbacks, const TyufField* fieldDefinition, std::uint16_t antennaId,
                      const QString& address, std::int32_t port) {
        auto sender = std::make_unique<TyufNMEAThread>(&callbacks, fieldDefinition, antennaId, address, port);
        sender->Start();
        return std::unique_ptr<IyufPositionSender>(std::move(sender));
    };
    c.PosiStageNetSender = [](IyufPosiStageNetCallback& callbacks, const QString& destination, std::uint16_t port,
                              std::int32_t predictTimeMS, const std::vector<TyufPosiStageNetTracker>& trackers) {
        auto sender = std::make_unique<TyufPosiStageNetThread>(&callbacks, destination, port);
        for (const TyufPosiStageNetTracker& tracker : trackers)
            sender->AddTracker(tracker.Name, tracker.AntennaID);
        sender->SetPredictTimeMS(predictTimeMS);
        sender->Start();
        return std::unique_ptr<IyufPositionSender>(std::move(sender));
    };
    // The outside video server's client; the main window gets what it reports.
    c.VideoClient = [](IyufVideoCallbacks& callbacks) {
        return std::unique_ptr<IyufVideoServerClient>(std::make_unique<TyufVideoServerClient>(&callbacks));
    };
    // The outside ball-tracking server's client; the post-processing follows the program's settings.
    c.BallTrackingClient = [](IyufBallTrackingCallbacks& callbacks) {
        return std::unique_ptr<IyufBallTrackingClient>(std::make_unique<TyufBallTrackingClient>(&callbacks));
    };
    // A configured network power switch, asked through its web pages.
    c.PowerSwitch = [](const TyufEPCConfig& config) {
        return std::unique_ptr<IyufPowerSwitch>(std::make_unique<TyufExpertPowerSwitch>(config));
    };
    // Recording-server client and live video compilation: the controller's own defaults. The
    // version check needs the window: main fills it in.
    return c;
}

} // namespace yuf
