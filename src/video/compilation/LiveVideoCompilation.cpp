#include "video/compilation/LiveVideoCompilation.h"

#include "database/prepare/PrepareRows.h"
#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/Clock.h"
#include "video/recordingserver/RecordingServerMessages.h"
#include "video/seams/RecordingServerClient.h"

#include <QDateTime>

#include <algorithm>
#include <memory>

namespace yuf {

namespace {

constexpr std::int64_t cDayMS = 86400000;
constexpr std::int32_t cCompilationCameraID = 1000;

std::int32_t toInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

QString CompilationPathComponent(const QString& aText)
{
    QString out;
    for (const QChar ch : RemoveInvalidFileChar(aText))
        if (ch != QLatin1Char('/') && ch != QLatin1Char('\\') && ch.category() != QChar::Other_Control)
            out += ch;
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("_");
    return out;
}

// One recorder file of one camera.
struct LiveRecording {
    std::int32_t Camera = 0;
    QString Filename;
    std::int32_t RecorderID = 0;
    std::int64_t StartedMS = 0; // when the start was asked for, on the time line
    std::int32_t StartDelay = 0;
    std::int64_t FollowStartMS = 0;
    std::int64_t FollowStopMS = 0;
};

// One athlete's run through a section.
struct Run {
    std::uint16_t AntennaID = 0;
    QString AthleteName;
    std::int32_t Number = 0;
    bool Finished = false;
    std::vector<LiveRecording> Recordings;
};

struct TyufLiveVideoCompilation::Section {
    std::int32_t SectionID = 0;
    QString Description;
    std::int32_t LeadMS = 0;
    std::vector<std::int32_t> Cameras; // by follow order; -1 where none
    std::vector<LiveRecording> Live;
    std::vector<Run> Runs;

    LiveRecording* live(std::int32_t aCamera)
    {
        const auto it = std::find_if(Live.begin(), Live.end(), [&](const LiveRecording& r) { return r.Camera == aCamera; });
        return it == Live.end() ? nullptr : &*it;
    }
};

TyufLiveVideoCompilation::TyufLiveVideoCompilation(IyufLiveVideoCompilationCallback* aCallback,
                                                   const TyufServerConfig& aConfig, IClock& aClock)
    : FCallback(aCallback), FConfig(aConfig), FClock(aClock)
{
}

TyufLiveVideoCompilation::~TyufLiveVideoCompilation()
{
    for (Section* s : FSections)
        delete s;
}

void TyufLiveVideoCompilation::log(const QString& aText) const
{
    if (FCallback)
        FCallback->LiveVideoLogMessage(aText);
}

std::int64_t TyufLiveVideoCompilation::timeLine(std::int32_t aTimeOfDayMS)
{
    std::int64_t t = aTimeOfDayMS + FDayOffset;
    // A time more than half a day before the last one is on the next day.
    if (FLastTime >= 0 && t < FLastTime - cDayMS / 2) {
        FDayOffset += cDayMS;
        t += cDayMS;
    }
    FLastTime = std::max(FLastTime, t);
    return t;
}

void TyufLiveVideoCompilation::SetPreparation(bool aLiveCompilation, const TyufPrepareRecording* aPreparation)
{
    for (Section* s : FSections)
        delete s;
    FSections.clear();
    FCameraTable.assign(static_cast<std::size_t>(std::max(0, FConfig.CamCount())), nullptr);
    if (!aLiveCompilation || !aPreparation)
        return;
    for (const auto& prepared : aPreparation->Sections()) {
        auto section = std::make_unique<Section>();
        section->SectionID = prepared->PrsID();
        section->Description = prepared->Description().isEmpty() ? QString::number(prepared->PrsID())
                                                                 : prepared->Description();
        section->LeadMS = prepared->TimeToAddMS();
        for (int k = 0; k < prepared->CameraCount(); ++k) {
            if (prepared->CameraFollowOrder(k) != k + 1)
                log(QStringLiteral("SetSection - %1 - Camera order not stored correct").arg(section->Description));
            const std::int32_t camera = prepared->CameraIndex(k);
            section->Cameras.push_back(camera);
            if (camera >= 0 && camera < static_cast<std::int32_t>(FCameraTable.size()))
                FCameraTable[static_cast<std::size_t>(camera)] = section.get();
        }
        FSections.push_back(section.release());
    }
}

TyufLiveVideoCompilation::Section* TyufLiveVideoCompilation::sectionOf(std::int32_t aCameraIndex) const
{
    return aCameraIndex >= 0 && aCameraIndex < static_cast<std::int32_t>(FCameraTable.size())
               ? FCameraTable[static_cast<std::size_t>(aCameraIndex)]
               : nullptr;
}

bool TyufLiveVideoCompilation::CameraInUse(std::int32_t aCameraIndex) const
{
    return sectionOf(aCameraIndex) != nullptr;
}

void TyufLiveVideoCompilation::CameraStartRecording(std::int32_t aCameraIndex, std::int32_t aTimeOfDayMS)
{
    if (Section* s = sectionOf(aCameraIndex)) {
        LiveRecording r;
        r.Camera = aCameraIndex;
        r.StartedMS = timeLine(aTimeOfDayMS);
        s->Live.push_back(r);
    }
}

void TyufLiveVideoCompilation::CameraStartedRecording(std::int32_t aCameraIndex, const QString& aFileName,
                                                      std::int32_t aRecorderID)
{
    if (Section* s = sectionOf(aCameraIndex))
        if (LiveRecording* r = s->live(aCameraIndex)) {
            r->RecorderID = aRecorderID;
            r->Filename = aFileName;
        }
}

void TyufLiveVideoCompilation::CameraRecordingStatus(std::int32_t aCameraIndex, std::int32_t aStartDelayMS)
{
    if (Section* s = sectionOf(aCameraIndex))
        if (LiveRecording* r = s->live(aCameraIndex))
            r->StartDelay = aStartDelayMS;
    sendHeld();
}

void TyufLiveVideoCompilation::CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete,
                                                      std::int32_t aTimeOfDayMS)
{
    if (Section* s = sectionOf(aCameraIndex))
        if (LiveRecording* r = s->live(aCameraIndex))
            r->FollowStartMS = timeLine(aTimeOfDayMS);
    (void)anAthlete;
}

void TyufLiveVideoCompilation::CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete,
                                                      std::int32_t aTimeOfDayMS)
{
    Section* s = sectionOf(aCameraIndex);
    if (!s || !anAthlete)
        return;
    const int c = aCameraIndex;
    const std::uint16_t id = anAthlete->AntennaID();
    log(QStringLiteral("TyufLiveSection - Cam: %1 Antenna: %2 Stopped following").arg(c + 1).arg(id));
    const auto it = std::find_if(s->Live.begin(), s->Live.end(), [&](const LiveRecording& r) { return r.Camera == c; });
    if (it == s->Live.end()) {
        log(QStringLiteral("TyufLiveSection - Cam: %1 Antenna: %2 No LiveRec Found").arg(c + 1).arg(id));
        return;
    }
    LiveRecording recording = *it;
    s->Live.erase(it);
    recording.FollowStopMS = timeLine(aTimeOfDayMS);
    if (FServer) {
        FServer->ClearStopRecoringEntries();
        FServer->AddStopRecordingEntry(c + cCompilationCameraID, recording.RecorderID);
        FServer->StopRecording();
    }
    auto run = std::find_if(s->Runs.begin(), s->Runs.end(), [&](const Run& r) { return r.AntennaID == id && !r.Finished; });
    if (run == s->Runs.end()) {
        Run fresh;
        fresh.AntennaID = id;
        fresh.Number = anAthlete->AddRun();
        s->Runs.push_back(fresh);
        run = s->Runs.end() - 1;
        log(QStringLiteral("TyufLiveSection.GetTPSection: Added compilation TPid: %1").arg(id));
    }
    // The name as it is now: the athlete object may be gone when the clip is made.
    run->AthleteName = anAthlete->AthleteName();
    std::erase_if(run->Recordings, [&](const LiveRecording& r) { return r.Camera == c; });
    run->Recordings.push_back(recording);
    const std::int32_t last = s->Cameras.empty() ? -1 : s->Cameras.back();
    log(QStringLiteral("TyufLiveSection - FCamCount= %1 Antenna: %2 Index FCamCount: %3")
            .arg(s->Cameras.size())
            .arg(id)
            .arg(last));
    if (!s->Cameras.empty() && c == last) {
        log(QStringLiteral("TyufLiveSection - Finished "));
        for (const LiveRecording& r : run->Recordings)
            log(QStringLiteral("TyufLiveSection - Antenna: %1 CamIndex= %2 Filename: %3").arg(id).arg(r.Camera).arg(r.Filename));
        run->Finished = true;
    }
    startRecorder(*s, c);
}

void TyufLiveVideoCompilation::startRecorder(Section& aSection, std::int32_t aCameraIndex)
{
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(FConfig.Cameras());
    if (!FServer || !cameras || aCameraIndex >= cameras->Count())
        return;
    const QDateTime now = FClock.now();
    FServer->ClearCameras();
    TyufCameraObject& camera = FServer->AddCamera(cameras->Camera(aCameraIndex));
    camera.Filename = now.toString(QStringLiteral("yyyyMMdd hhmmss")) + QStringLiteral("_dome%1").arg(aCameraIndex + 1001);
    camera.StreamIndex = 1;
    camera.ID = aCameraIndex + cCompilationCameraID;
    camera.SetRecordingPath(FConfig.RecordingServerRecordingDir());
    LiveRecording r;
    r.Camera = aCameraIndex;
    r.StartedMS = timeLine(now.time().msecsSinceStartOfDay());
    aSection.Live.push_back(r);
    FServer->StartRecording();
}

void TyufLiveVideoCompilation::CameraStoppedRecording(std::int32_t aCameraIndex)
{
    Section* s = sectionOf(aCameraIndex);
    if (!s)
        return;
    log(QStringLiteral("LiveSection.StopppedRecording camera index %1").arg(aCameraIndex));
    createCompilation(*s);
}

std::vector<TyufCompilationCut> TyufLiveVideoCompilation::Cuts(const std::vector<Recording>& r, std::int32_t aLeadMS)
{
    std::vector<TyufCompilationCut> cuts;
    const std::size_t n = r.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t s = r[k].FirstFrameMS;
        // Half the gap (or overlap) to the neighbours, rounded toward zero.
        const std::int64_t before = k > 0 ? (r[k - 1].FollowStopMS - r[k].FollowStartMS) / 2 : 0;
        const std::int64_t after = k + 1 < n ? (r[k].FollowStopMS - r[k + 1].FollowStartMS) / 2 : 0;
        const std::int64_t start = k == 0 ? std::max<std::int64_t>(0, r[k].FollowStartMS - s - aLeadMS)
                                          : r[k].FollowStartMS - s + before;
        cuts.push_back({r[k].Filename, toInt32(start), toInt32(r[k].FollowStopMS - s - after)});
    }
    return cuts;
}

void TyufLiveVideoCompilation::createCompilation(Section& aSection)
{
    log(QStringLiteral("LiveSection.CreateCompilation - Number running compilations: %1").arg(aSection.Runs.size()));
    bool any = false;
    auto* cameras = dynamic_cast<TyufCamerasSettings*>(FConfig.Cameras());
    for (auto it = aSection.Runs.end(); it != aSection.Runs.begin();) {
        --it;
        if (!it->Finished)
            continue;
        any = true;
        const Run run = *it;
        it = aSection.Runs.erase(it);
        log(QStringLiteral("LiveSection.CreateCompilation - lTPSection: %1").arg(run.AntennaID));
        if (run.Recordings.empty())
            continue;
        std::vector<Recording> recordings;
        for (const LiveRecording& r : run.Recordings) {
            const std::int32_t buffer = cameras && r.Camera < cameras->Count() ? cameras->Camera(r.Camera).VideoBufferInCam() : 0;
            recordings.push_back({r.Filename, r.StartedMS + r.StartDelay - buffer, r.FollowStartMS, r.FollowStopMS});
        }
        const QString exportDir = RecordingServerFolder(FConfig.RecordingServerExportDir());
        const QChar delimiter = exportDir.back();
        QString name;
        if (FConfig.RecordingServerCreateSubDirs()) {
            const double startedAt = FCallback ? FCallback->GetRecordingStartedAt() : 0;
            const QDateTime started = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qRound64(startedAt * cDayMS));
            name = started.toString(QStringLiteral("yyyyMMdd hhmm")) + delimiter + CompilationPathComponent(run.AthleteName)
                   + delimiter
                   + CompilationPathComponent(QStringLiteral("Run%1_%2").arg(run.Number).arg(aSection.Description))
                   + QStringLiteral(".mp4");
        } else {
            const QTime followStart = QTime::fromMSecsSinceStartOfDay(static_cast<int>(recordings[0].FollowStartMS % cDayMS));
            name = CompilationPathComponent(QStringLiteral("%1_Run%2_%3_").arg(run.AthleteName).arg(run.Number).arg(aSection.Description)
                                            + FClock.now().date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ')
                                            + followStart.toString(QStringLiteral("hhmm")))
                   + QStringLiteral(".mp4");
        }
        FHeld.push_back({Cuts(recordings, aSection.LeadMS), exportDir + name});
        log(QStringLiteral("CreateCompilation - AntennaID: %1%2").arg(run.AntennaID).arg(name));
    }
    if (!any)
        log(QStringLiteral("LiveSection.CreateCompilation - No one finished"));
    sendHeld();
}

void TyufLiveVideoCompilation::sendHeld()
{
    while (!FHeld.empty() && FServer && FServer->Connected()) {
        const Clip& clip = FHeld.front();
        for (const TyufCompilationCut& cut : clip.Cuts)
            FServer->JobAddCut(cut.Filename, cut.StartMS, cut.EndMS);
        FServer->SetJobConcatFilename(clip.Destination);
        if (!FServer->ExecuteJobs())
            break;
        FHeld.erase(FHeld.begin());
    }
}

} // namespace yuf
