#pragma once
// The live video compilation: while a session records, every camera of a prepared section that
// follows athletes by itself is recorded a second time by the recording server, one file per
// athlete followed; once an athlete has passed the section's last camera, the recording server
// cuts the athlete's stretch out of each camera's file and joins the pieces into one clip in the
// export folder ("<athlete>_Run<n>_<section>_..."). All calls arrive on the main thread.

#include "video/seams/LiveVideoCompilation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class IClock;
class TyufServerConfig;

// One cut of the clip: a source file and its stretch in ms from the file's first frame.
struct TyufCompilationCut {
    QString Filename;
    std::int32_t StartMS = 0;
    std::int32_t EndMS = 0;
};

// A text made fit to be one component of a path: the characters that file names cannot hold,
// path delimiters and control characters removed; "", "." and ".." become "_".
QString CompilationPathComponent(const QString& aText);

class TyufLiveVideoCompilation final : public IyufLiveVideoCompilation {
public:
    TyufLiveVideoCompilation(IyufLiveVideoCompilationCallback* aCallback, const TyufServerConfig& aConfig,
                             IClock& aClock);
    ~TyufLiveVideoCompilation() override;

    void Init(IyufRecordingServerInterface* aRecordingServer) override { FServer = aRecordingServer; }
    void SetPreparation(bool aLiveCompilation, const TyufPrepareRecording* aPreparation) override;
    void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete, std::int32_t aTimeOfDayMS) override;
    void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete, std::int32_t aTimeOfDayMS) override;
    bool CameraInUse(std::int32_t aCameraIndex) const override;
    void CameraStartRecording(std::int32_t aCameraIndex, std::int32_t aTimeOfDayMS) override;
    void CameraStartedRecording(std::int32_t aCameraIndex, const QString& aFileName, std::int32_t aRecorderID) override;
    void CameraStoppedRecording(std::int32_t aCameraIndex) override;
    void CameraRecordingStatus(std::int32_t aCameraIndex, std::int32_t aStartDelayMS) override;

    // The cuts of one run (recordings in camera order with their file's first frame, follow start
    // and stop on one time line in ms) and the lead time before the first follow start.
    struct Recording {
        QString Filename;
        std::int64_t FirstFrameMS = 0;
        std::int64_t FollowStartMS = 0;
        std::int64_t FollowStopMS = 0;
    };
    static std::vector<TyufCompilationCut> Cuts(const std::vector<Recording>& aRecordings, std::int32_t aLeadMS);
    // Clips computed but not handed to the recording server yet (it was away).
    std::size_t HeldClips() const { return FHeld.size(); }

private:
    struct Section;
    struct Clip {
        std::vector<TyufCompilationCut> Cuts;
        QString Destination;
    };
    Section* sectionOf(std::int32_t aCameraIndex) const;
    void log(const QString& aText) const;
    // A time of day on the compilation's one time line (runs across midnight stay in order).
    std::int64_t timeLine(std::int32_t aTimeOfDayMS);
    void startRecorder(Section& aSection, std::int32_t aCameraIndex);
    void createCompilation(Section& aSection);
    // Hands held clips to the recording server while it is connected, oldest first.
    void sendHeld();

    IyufLiveVideoCompilationCallback* FCallback;
    const TyufServerConfig& FConfig;
    IClock& FClock;
    IyufRecordingServerInterface* FServer = nullptr;
    std::vector<Section*> FCameraTable;
    std::vector<Section*> FSections;
    std::vector<Clip> FHeld;
    std::int64_t FLastTime = -1;
    std::int64_t FDayOffset = 0;
};

} // namespace yuf
