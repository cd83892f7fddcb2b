#pragma once
// How the controller makes each run-time component: one creator per component, in creation order.
// An empty creator gives the component the controller builds itself (measurement control, live
// server, recording-server client, live video compilation, web interface server), a stand-in
// that logs once that it is not available (video-server and ball-tracking clients), or none at
// all: the operation logs "<what>: not available" (power switches, position outputs, version
// check). The program fills the creators in one place (app/Components.cpp, and main for the
// version check, which needs the window); tests fill them with fakes. A creator is handed the
// object that serves the component's callbacks: one of the controller's desks (ServerController.h).

#include "measurement/control/MeasurementControl.h"
#include "measurement/control/PowerSwitch.h"
#include "outputs/liveserver/JEPServer.h"
#include "outputs/liveserver/ServerRecorder.h"
#include "outputs/nmea/PositionSenders.h"
#include "outputs/web/WebInterfaceServer.h"
#include "video/seams/BallTrackingClient.h"
#include "video/seams/CameraPanel.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"
#include "video/seams/VideoServerClient.h"

#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class ServerController;
class TyufEPCConfig;
class TyufField;

// One tracker of the PosiStageNet output: its name and the antenna whose positions it sends.
struct TyufPosiStageNetTracker {
    QString Name;
    std::uint16_t AntennaID = 0;
};

struct TyufServerComponents {
    std::function<std::unique_ptr<TyufMeasurementControl>()> MeasurementControl;
    // The live server's recorder (none: the live server records nothing).
    std::function<std::unique_ptr<IyufServerRecorder>()> Recorder;
    std::function<std::unique_ptr<TyufJEPServer>(std::unique_ptr<IyufServerRecorder> recorder)> LiveServer;
    std::function<std::unique_ptr<IyufVideoServerClient>(IyufVideoCallbacks& callbacks)> VideoClient;
    std::function<std::unique_ptr<IyufBallTrackingClient>(IyufBallTrackingCallbacks& callbacks)> BallTrackingClient;
    std::function<std::unique_ptr<IyufRecordingServerClient>(IyufRecordingServerCallback& callbacks)> RecordingServer;
    std::function<std::unique_ptr<IyufLiveVideoCompilation>(IyufLiveVideoCompilationCallback& callbacks)>
        VideoCompilation;
    std::function<std::unique_ptr<TyufWebInterfaceServer>(IyufWebInterfaceServerCallback& callbacks)> WebServer;
    std::function<std::unique_ptr<IyufCameraPanel>(std::int32_t cameraIndex, IyufRaduZidivirCallbacks& callbacks)>
        CameraPanel;
    // The NMEA output of one prepared transponder and the PosiStageNet output of a pitch, each
    // sending from its creation until it is freed (none: the output is not available).
    std::function<std::unique_ptr<IyufPositionSender>(IyufNMEACallback& callbacks, const TyufField* fieldDefinition,
                                                      std::uint16_t antennaId, const QString& address,
                                                      std::int32_t port)>
        NMEASender;
    // The PosiStageNet output sends each position the prediction time (ms) ahead.
    std::function<std::unique_ptr<IyufPositionSender>(IyufPosiStageNetCallback& callbacks, const QString& destination,
                                                      std::uint16_t port, std::int32_t predictTimeMS,
                                                      const std::vector<TyufPosiStageNetTracker>& trackers)>
        PosiStageNetSender;
    // A configured network power switch (none: switching is not available).
    std::function<std::unique_ptr<IyufPowerSwitch>(const TyufEPCConfig& config)> PowerSwitch;
    // Starts the check for a newer program version near the end of the controller's creation.
    std::function<void(ServerController& controller)> VersionCheck;
};

} // namespace yuf
