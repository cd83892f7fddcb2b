#pragma once
// How the controller makes each run-time component: one creator per component, in creation order.
// An empty creator gives the component this program builds itself (measurement control, live
// server, web interface server) or, for a component that does not exist yet, its stand-in that
// logs "not available". The program fills the creators in one place (app/Components.cpp); tests
// fill them with fakes.

#include "measurement/control/MeasurementControl.h"
#include "outputs/liveserver/JEPServer.h"
#include "outputs/liveserver/ServerRecorder.h"
#include "outputs/web/WebInterfaceServer.h"
#include "video/seams/BallTrackingClient.h"
#include "video/seams/CameraPanel.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"
#include "video/seams/VideoServerClient.h"

#include <functional>
#include <memory>

namespace yuf {

class ServerController;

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
    // The check for a newer program version at the end of the start.
    std::function<void(ServerController& controller)> VersionCheck;
};

} // namespace yuf
