#pragma once
// The controller under test with fakes for the components it does not build itself: every fake
// writes what happens to it into one call log, so tests see the order of creation and shutdown.

#include "outputs/liveserver/ServerRecorder.h"
#include "server/controller/ServerController.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/ui/UserInteraction.h"
#include "support/TestSupport.h"
#include "video/seams/NullVideoComponents.h"

#include <QStringList>

#include <memory>
#include <ostream>

// Readable failure messages of texts and text lists.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace yuf::test {

using CallLog = std::shared_ptr<QStringList>;

class FakeVideoClient final : public IyufVideoServerClient {
public:
    explicit FakeVideoClient(CallLog log) : FLog(std::move(log)) { *FLog << "create video client"; }
    ~FakeVideoClient() override { *FLog << "free video client"; }
    void Connect(const QString& a, std::int32_t p) override
    {
        *FLog << QStringLiteral("video connect %1:%2").arg(a).arg(p);
        address = a;
        port = p;
        state = wsConnected;
    }
    void Disconnect() override
    {
        *FLog << "video disconnect";
        state = wsClosed;
    }
    TSocketState State() const override { return state; }
    QString Address() const override { return address; }
    std::int32_t Port() const override { return port; }
    void StopRecording() override { *FLog << "video stop recording"; }

    CallLog FLog;
    TSocketState state = wsClosed;
    QString address;
    std::int32_t port = 0;
};

class FakeBallTracking final : public IyufBallTrackingClient {
public:
    explicit FakeBallTracking(CallLog log) : FLog(std::move(log)) { *FLog << "create ball tracking"; }
    ~FakeBallTracking() override { *FLog << "free ball tracking"; }
    void StopServer() override { *FLog << "ball tracking stop"; }
    CallLog FLog;
};

class FakeRecordingServer final : public IyufRecordingServerClient {
public:
    explicit FakeRecordingServer(CallLog log) : FLog(std::move(log)) { *FLog << "create recording server"; }
    ~FakeRecordingServer() override { *FLog << "free recording server"; }
    bool Connected() const override { return connected; }
    void SetServer(const QString& a, std::int32_t p) override { *FLog << QStringLiteral("recording server %1:%2").arg(a).arg(p); }
    void Connect() override
    {
        *FLog << "recording server connect";
        connected = true;
    }
    void Disconnect() override
    {
        *FLog << "recording server disconnect";
        connected = false;
    }
    void AddNetworkDriveMount(const QString& path, const QString& user, const QString&) override
    {
        *FLog << QStringLiteral("recording server mount %1 %2").arg(path, user);
    }
    void ClearCameras() override { *FLog << "recording server clear cameras"; }
    void StopRecording() override { *FLog << "recording server stop recording"; }
    CallLog FLog;
    bool connected = false;
};

class FakeCompilation final : public IyufLiveVideoCompilation {
public:
    explicit FakeCompilation(CallLog log) : FLog(std::move(log)) { *FLog << "create video compilation"; }
    ~FakeCompilation() override { *FLog << "free video compilation"; }
    void Init(IyufRecordingServerInterface* server) override
    {
        *FLog << QStringLiteral("video compilation init %1").arg(server ? "with recording server" : "alone");
    }
    CallLog FLog;
};

class FakeCameraPanel final : public TyufNullCameraPanel {
public:
    FakeCameraPanel(std::int32_t index, CallLog log) : TyufNullCameraPanel(index, {}), FIndex(index), FLog(std::move(log))
    {
        *FLog << QStringLiteral("create Cam %1").arg(index + 1);
    }
    ~FakeCameraPanel() override { *FLog << QStringLiteral("free Cam %1").arg(FIndex + 1); }
    void Initialize() override { *FLog << QStringLiteral("init Cam %1").arg(FIndex + 1); }
    void Finalize() override { *FLog << QStringLiteral("finalize Cam %1").arg(FIndex + 1); }
    TyufTrackingMode TrackMode() const override { return mode; }
    void SetTrackMode(TyufTrackingMode m) override { mode = m; }
    bool InUse() const override { return inUse; }
    void SetInUse(bool v) override { inUse = v; }
    TyufArrayOfWord FollowingAntennaIDs() const override { return {7, 9}; }
    std::int32_t ZoomPercent() const override { return 40; }
    TyufCamConnection ConnectionState() const override { return comConnected; }
    QString RTSPStream() const override { return QStringLiteral("rtsp://cam%1").arg(FIndex + 1); }
    QStringList PresetDescriptions() const override { return {QStringLiteral("Goal"), QStringLiteral("Centre")}; }
    bool Connected() const override { return true; }

    std::int32_t FIndex;
    CallLog FLog;
    TyufTrackingMode mode = trkAuto;
    bool inUse = false;
};

class FakeRecorder final : public IyufServerRecorder {
public:
    explicit FakeRecorder(CallLog log) : FLog(std::move(log)) { *FLog << "create recorder"; }
    void SetCallback(IyufRecorderCallback*) override {}
    bool Recording() const override { return recording; }
    void StartRecording(std::int32_t, bool) override {}
    void StopRecording() override { recording = false; }
    void MoveVideoFiles() override {}
    void SetMaxRecordingTimeInMin(std::int32_t) override {}
    std::int32_t GetRemainingRecordingTimeInMS() const override { return 1234; }
    bool CheckContinueRecording() override { return recording; }
    std::int32_t LastSampleRecorded() const override { return last; }
    void SetLastSampleRecorded(std::int32_t i) override { last = i; }
    void IncLastSampleRecorded() override { ++last; }
    void ProcessPositionSample(RyufJEPSample&) override {}
    void SetPreparationID(std::int32_t) override {}
    void SetField(TyufFieldSettings*) override {}
    void AddRoamingField(TyufFieldSettings*) override {}
    void ClearRoamingFields() override {}
    void SetStoreLiveData(bool) override {}
    void ProcessCameraPos(const RyufCamPosCommunication&) override {}
    void ChangeAthletesVest(const QString&, const QString&) override {}
    void ProcessEventFromWeb(const RyufEventFromWeb&) override {}
    void ProcessGameFromClient(IyufProtocolGame&) override {}
    void ProcessTPFromClient(TyufTransponderData&) override {}
    CallLog FLog;
    bool recording = false;
    std::int32_t last = 0;
};

// Answers questions as the test says and keeps every message.
class ScriptedQuestions final : public IyufUserInteraction {
public:
    ScriptedQuestions() { previous = SetUserInteraction(this); }
    ~ScriptedQuestions() override { SetUserInteraction(previous); }
    void ShowMessage(TyufMessageKind kind, const QString& text) override { messages << QStringLiteral("%1 %2").arg(int(kind)).arg(text); }
    bool Confirm(const QString& text) override
    {
        messages << text;
        return answer;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList messages;
    bool answer = false;
    IyufUserInteraction* previous = nullptr;
};

// A configuration on a fresh SQLite database in a temporary folder, a registry file there, and
// the components as fakes (the measurement control, live server and web server are the real ones,
// their creation logged).
class ControllerFixture {
public:
    ControllerFixture();
    ~ControllerFixture();

    // Sets the camera count of the configuration (PTZ cameras when ptz).
    void SetCameras(int count, bool ptz = true);
    TyufFieldSettings* AddField(const QString& name);
    std::unique_ptr<ServerController> Make();
    // The controller's server log, oldest first, without time stamps and day lines.
    QStringList ServerLog(ServerController& c);
    static QStringList Lines(TyufLogWindowModel* model);

    TempDir dir;
    CallLog calls = std::make_shared<QStringList>();
    std::unique_ptr<TyufServerConfig> server;
    std::unique_ptr<TyufClientConfig> client;
    TyufServerComponents components;
    TyufControllerOptions options;
    FakeRecorder* recorder = nullptr;
    FakeVideoClient* video = nullptr;
    FakeRecordingServer* recordingServer = nullptr;
    std::vector<FakeCameraPanel*> panels;
    TRegistryHelper* previousRegistry = nullptr;
};

} // namespace yuf::test
