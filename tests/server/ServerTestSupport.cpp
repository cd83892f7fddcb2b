#include "server/ServerTestSupport.h"

#include "shared/camera/CameraSettings.h"
#include "shared/legacy/ServerConfigIni.h"

#include <QCoreApplication>

namespace yuf::test {

ControllerFixture::ControllerFixture()
{
    InstallServerConfigExtensions();
    const QString ini = dir.qpath() + QStringLiteral("/yufServer.ini");
    server = std::make_unique<TyufServerConfig>(ini);
    server->LoadSettings();
    server->SetWebServerInterfacePort(0);
    server->SetServerPort("0"); // a free port for the live server
    server->SetNTPTimeServer(QString());
    client = std::make_unique<TyufClientConfig>(ini);
    client->LoadSettings(ini);
    previousRegistry = gRegHelper;
    gRegHelper = new TRegistryHelper(dir.qpath() + QStringLiteral("/registry.ini"));

    options.DestroyDrainRounds = 1;
    options.NtpTimeoutMs = 300;
    components.MeasurementControl = [this] {
        *calls << "create measurement control";
        return std::make_unique<TyufMeasurementControl>();
    };
    components.Recorder = [this] {
        auto r = std::make_unique<FakeRecorder>(calls);
        recorder = r.get();
        return std::unique_ptr<IyufServerRecorder>(std::move(r));
    };
    components.LiveServer = [this](std::unique_ptr<IyufServerRecorder> r) {
        *calls << QStringLiteral("create live server %1").arg(r ? "with recorder" : "without recorder");
        return std::make_unique<TyufJEPServer>(std::move(r));
    };
    components.VideoClient = [this](IyufVideoCallbacks&) {
        auto v = std::make_unique<FakeVideoClient>(calls);
        video = v.get();
        return std::unique_ptr<IyufVideoServerClient>(std::move(v));
    };
    components.BallTrackingClient = [this](IyufBallTrackingCallbacks&) {
        return std::make_unique<FakeBallTracking>(calls);
    };
    components.RecordingServer = [this](IyufRecordingServerCallback&) {
        auto r = std::make_unique<FakeRecordingServer>(calls);
        recordingServer = r.get();
        return std::unique_ptr<IyufRecordingServerClient>(std::move(r));
    };
    components.VideoCompilation = [this](IyufLiveVideoCompilationCallback&) {
        return std::make_unique<FakeCompilation>(calls);
    };
    components.WebServer = [this](IyufWebInterfaceServerCallback& callback) {
        *calls << "create web server";
        return std::make_unique<TyufWebInterfaceServer>(&callback, false);
    };
    components.CameraPanel = [this](std::int32_t index, IyufRaduZidivirCallbacks&) {
        auto p = std::make_unique<FakeCameraPanel>(index, calls);
        if (static_cast<std::size_t>(index) >= panels.size())
            panels.resize(static_cast<std::size_t>(index) + 1);
        panels[static_cast<std::size_t>(index)] = p.get();
        return std::unique_ptr<IyufCameraPanel>(std::move(p));
    };
    components.VersionCheck = [this](ServerController&) { *calls << "version check"; };
}

ControllerFixture::~ControllerFixture()
{
    delete gRegHelper;
    gRegHelper = previousRegistry;
}

void ControllerFixture::SetCameras(int count, bool ptz)
{
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(server->Cameras());
    while (cameras->Count() > count)
        cameras->Clear();
    while (cameras->Count() < count)
        cameras->Add().SetPTZCamera(ptz);
}

TyufFieldSettings* ControllerFixture::AddField(const QString& name)
{
    TyufFieldSettings* field = server->AddFieldSetting();
    field->SetFieldName(name);
    field->SetSystemType(mstZXY);
    return field;
}

std::unique_ptr<ServerController> ControllerFixture::Make()
{
    return std::make_unique<ServerController>(*server, *client, components, options);
}

QStringList ControllerFixture::Lines(TyufLogWindowModel* model)
{
    QCoreApplication::processEvents();
    QStringList result;
    if (!model)
        return result;
    const QStringList lines = model->lines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->startsWith(QLatin1String("--")))
            result << it->mid(14);
    return result;
}

QStringList ControllerFixture::ServerLog(ServerController& c)
{
    return Lines(c.JEPServerLog());
}

} // namespace yuf::test
