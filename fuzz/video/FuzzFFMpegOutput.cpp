// Arbitrary bytes as ffmpeg's console output: decoded as text and cut into reads of
// pseudo-random sizes (as the pipes deliver them), each read goes through the readers of
// progress times, missed packets and the version banner, and through a camera panel's handling
// of its recording's output (progress lines with a running measurement time, the start
// measurement, counts, the log). The readers' answers must stay in their ranges; the panel lives
// for the whole run, as in the server.
#include "../FuzzApplication.h"
#include "../measurement/FuzzChunks.h"
#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "video/panel/CameraController.h"
#include "video/recording/FFMpegCommands.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Window : yuf::IyufRaduZidivirCallbacks {
    explicit Window(yuf::FakeClock& clock) : list(nullptr, &clock) {}
    void CameraFollowingAntennaIDs(std::int32_t, const yuf::TyufArrayOfWord&, yuf::TyufTrackingMode) override {}
    void CameraZoomChanged(std::int32_t, std::int32_t) override {}
    void CameraStateChange(std::int32_t, yuf::TyufCamConnection) override {}
    void CameraJEPStartSet(std::int32_t, std::int32_t) override {}
    void CameraStoppedFollowing(std::uint8_t, yuf::TyufAntennaData*) override {}
    void CameraStartedFollowing(std::uint8_t, yuf::TyufAntennaData*) override {}
    void SendCamPosition(const yuf::RyufCamPosCommunication&) override {}
    yuf::TyufField* GetFieldDef() override { return nullptr; }
    yuf::TyufMeasurementStatus GetMeasurementState() override { return yuf::imsRecording; }
    std::int32_t GetTimeStampLastPos() override { return now += 7; }
    yuf::TyufAntennaList* GetAntennaList() override { return &list; }
    std::int32_t GetBaseStationsPos(std::int32_t, yuf::TyufArrayOfPositionRec&) override { return 0; }
    yuf::TyufAntennaList list;
    std::int32_t now = 1000;
};

struct Harness {
    Harness()
    {
        config.SetCameras(std::make_unique<yuf::TyufCamerasSettings>());
        auto& s = static_cast<yuf::TyufCamerasSettings*>(config.Cameras())->Add();
        s.SetVideoBufferInCam(500);
        yuf::TyufCameraPanelServices services;
        services.driver = {&clock, &timeOuts, &registry, &config};
        cam = std::make_unique<yuf::CameraController>(0, &window, services);
        cam->InitializeRaduzidivir(0);
    }

    QTemporaryDir dir;
    yuf::FakeClock clock;
    yuf::TjepTimeOutManager timeOuts{&clock, false};
    yuf::TyufServerConfig config{dir.path() + "/yufServer.ini"};
    yuf::TRegistryHelper registry{dir.path() + "/jep3D.ini"};
    Window window{clock};
    std::unique_ptr<yuf::CameraController> cam;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_ffmpeg_output");
    static Harness h;
    if (size > 65536)
        return 0;

    // Every input is a recording of its own (the configuration records no video itself, so no
    // ffmpeg is started): the count of progress lines starts again.
    h.cam->StartRecording(QStringLiteral("fuzz.mp4"));
    yuf::fuzz::ChunkSizes sizes(size);
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t chunk = sizes.next(size - pos, 200);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(chunk));
        pos += chunk;

        if (const auto ms = yuf::FFMpegProgressTimeMS(text); ms && *ms < 0)
            std::abort();
        if (yuf::FFMpegRTPMissed(text) < 0)
            std::abort();
        const QString version = yuf::FFMpegVersionText(text);
        if (!version.isEmpty() && !version.startsWith(QLatin1String("ffmpeg version")))
            std::abort();
        if (yuf::FFMpegMajorVersion(version) < 0)
            std::abort();

        const std::int32_t missedBefore = h.cam->RTPPacketsMissed();
        h.cam->CmdOnLineText(text.trimmed());
        if (h.cam->RecordingFrameCount() > 6 || h.cam->RTPPacketsMissed() < 0
            || (h.cam->RecordingFrameCount() < 6 && h.cam->RTPPacketsMissed() < missedBefore))
            std::abort();
    }
    QCoreApplication::processEvents(); // the log's queued lines
    return 0;
}
