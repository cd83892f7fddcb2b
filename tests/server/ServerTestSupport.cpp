#include "server/ServerTestSupport.h"

#include "shared/camera/CameraSettings.h"
#include "shared/config/BallTrackingServer.h"
#include "database/inventory/AvailableTransponders.h"
#include "database/prepare/PrepareRecordings.h"
#include "shared/config/ServerConfig.h"
#include "shared/legacy/ServerConfigIni.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace yuf::test {

void FakeBallTracking::Connect(const TyufBallTrackingServer& server)
{
    *FLog << QStringLiteral("ball tracking connect %1:%2").arg(server.IPAddress()).arg(server.PortNr());
    state = connectsTo;
}

TyufSwitchResult FakePowerSwitch::answer(const char* what)
{
    std::lock_guard<std::mutex> hold(FScript->Lock);
    FScript->Calls << QStringLiteral("%1 %2").arg(FName, QLatin1String(what));
    const auto it = FScript->Answers.find(FName);
    if (it == FScript->Answers.end())
        throw std::runtime_error("no answer from the switch");
    return it->second;
}

StandaloneLiveServer::StandaloneLiveServer(std::unique_ptr<IyufServerRecorder> recorder)
    : server(std::make_unique<TyufJEPServer>(std::move(recorder)))
{
    server->SetCallback(this);
    server->start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
}

StandaloneLiveServer::~StandaloneLiveServer()
{
    server.reset();
}

ControllerFixture::ControllerFixture()
{
    // Files of the installation (the prepared transponder list) go to the test's folder.
    previousDataFolder = qgetenv("YUF_COMMON_APPDATA");
    qputenv("YUF_COMMON_APPDATA", dir.qpath().toLocal8Bit() + "/data");
    InstallServerConfigExtensions();
    const QString ini = dir.qpath() + QStringLiteral("/yufServer.ini");
    server = std::make_unique<TyufServerConfig>(ini);
    server->LoadSettings();
    server->SetWebServerInterfacePort(0);
    server->SetServerPort("0"); // a free port for the live server
    server->SetNTPTimeServer(QString());
    client = std::make_unique<TyufClientConfig>(ini);
    client->LoadSettings(ini);
    QDir().mkpath(dir.qpath() + QStringLiteral("/fields"));
    client->SetFieldDir(dir.qpath() + QStringLiteral("/fields/"));
    previousRegistry = gRegHelper;
    gRegHelper = new TRegistryHelper(dir.qpath() + QStringLiteral("/registry.ini"));

    options.DestroyDrainRounds = 1;
    options.NtpTimeoutMs = 300;
    options.TimeOuts = &timeOuts;
    components.MeasurementControl = [this] {
        *calls << "create measurement control";
        return std::make_unique<TyufMeasurementControl>(
            [this](TyufMeasurementSystemType type) { return std::make_unique<TrackedSystem>(type, drivers); }, &clock);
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
        v->connectsTo = videoConnectsTo;
        video = v.get();
        return std::unique_ptr<IyufVideoServerClient>(std::move(v));
    };
    components.BallTrackingClient = [this](IyufBallTrackingCallbacks&) {
        auto b = std::make_unique<FakeBallTracking>(calls);
        ballTracking = b.get();
        return std::unique_ptr<IyufBallTrackingClient>(std::move(b));
    };
    components.RecordingServer = [this](IyufRecordingServerCallback&) {
        auto r = std::make_unique<FakeRecordingServer>(calls);
        recordingServer = r.get();
        return std::unique_ptr<IyufRecordingServerClient>(std::move(r));
    };
    components.VideoCompilation = [this](IyufLiveVideoCompilationCallback&) {
        auto v = std::make_unique<FakeCompilation>(calls);
        compilation = v.get();
        return std::unique_ptr<IyufLiveVideoCompilation>(std::move(v));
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
    components.NMEASender = [this](IyufNMEACallback&, const TyufField*, std::uint16_t antenna, const QString& address,
                                   std::int32_t port) {
        *calls << QStringLiteral("NMEA %1 %2:%3").arg(antenna).arg(address).arg(port);
        return std::make_unique<FakeSender>(nmeaLive, senderFreed);
    };
    components.PosiStageNetSender = [this](IyufPosiStageNetCallback&, const QString& destination, std::uint16_t port,
                                           std::int32_t predictTimeMS,
                                           const std::vector<TyufPosiStageNetTracker>& trackers) {
        *calls << QStringLiteral("PosiStageNet %1:%2").arg(destination).arg(port);
        psnPredictMS = predictTimeMS;
        psnTrackers.clear();
        for (const TyufPosiStageNetTracker& t : trackers)
            psnTrackers << QStringLiteral("%1=%2").arg(t.Name).arg(t.AntennaID);
        return std::make_unique<FakeSender>(psnLive, senderFreed);
    };
    components.PowerSwitch = [this](const TyufEPCConfig& config) {
        return std::make_unique<FakePowerSwitch>(config.DeviceName(), powerSwitches);
    };
}

ControllerFixture::~ControllerFixture()
{
    delete gRegHelper;
    gRegHelper = previousRegistry;
    if (previousDataFolder.isNull())
        qunsetenv("YUF_COMMON_APPDATA");
    else
        qputenv("YUF_COMMON_APPDATA", previousDataFolder);
}

std::int32_t ControllerFixture::AddPreparation(std::int32_t pitchId, const QString& description,
                                              const std::vector<PreparedTag>& tags, const QString& fieldFile)
{
    TyufDatabase* db = &client->Database();
    TyufdbAvailableTransponders inventory(db);
    TyufdbPrepareRecordings preparations(db);
    TyufPrepareRecording* p = preparations.AddPrepareRecording();
    p->SetDescription(description);
    p->SetPitchID(pitchId);
    p->SetActive(true);
    p->SetFieldName(fieldFile);
    preparations.Save(p);
    for (const PreparedTag& tag : tags) {
        TyufAvailableTransponder* atp = inventory.AddAvailableTP();
        atp->SetDescription(tag.Vest);
        atp->SetAntenna1ID(tag.Antenna);
        atp->SetNMEAIP(tag.NMEAIP);
        atp->SetNMEAPort(tag.NMEAIP.isEmpty() ? 0 : 10110);
        inventory.Save(atp);
        TyufPrepareTransponder* tp = p->AddTranponder(-1);
        tp->SetATPid(atp->ATPid());
        tp->SetAthleteName(tag.Athlete);
        tp->SetEnabled(true);
    }
    preparations.SaveTransponders(p);
    return p->PrcID();
}

void ControllerFixture::Advance(int ms)
{
    runOnFakeTime(clock, timeOuts, [] { return false; }, ms);
}

std::unique_ptr<DesktopPeer> ControllerFixture::Connect(ServerController& c)
{
    auto peer = std::make_unique<DesktopPeer>(c.Server()->Port());
    EXPECT_TRUE(peer->waitFor(msg_ProtocolVersion));
    return peer;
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
    return std::make_unique<ServerController>(*server, *client, components, options, &clock);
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

std::vector<TyufMeasurementStatus> ActivationAnswers(DesktopPeer& peer)
{
    std::vector<TyufMeasurementStatus> out;
    for (const ByteBuffer& d : peer.of(msg_ActivateMeasurementResponse)) {
        TyufMeasurementStatus status = imsNone;
        TyufProtocol::decodeActivateMeasurementResponse(d, status);
        out.push_back(status);
    }
    return out;
}

std::vector<TyufMeasurementStatus> Statuses(DesktopPeer& peer)
{
    std::vector<TyufMeasurementStatus> out;
    for (const ByteBuffer& d : peer.of(msg_MeasurementStateChanged)) {
        TyufMeasurementStatus status = imsNone;
        std::int32_t remaining = 0;
        TyufProtocol::decodeMeasurementStateChanged(d, status, remaining);
        out.push_back(status);
    }
    return out;
}

QStringList Texts(DesktopPeer& peer)
{
    QStringList out;
    for (const ByteBuffer& d : peer.of(msg_EventMessage)) {
        TyufEventMessageType type = emtNone;
        QString text;
        TyufProtocol::decodeEventMessageText(d, type, text);
        out << QStringLiteral("%1 %2").arg(static_cast<int>(type)).arg(text);
    }
    return out;
}

} // namespace yuf::test
