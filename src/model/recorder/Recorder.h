#pragma once
// The recorder turns the live measurement stream into one recorded session at a time.
//
// Its owner, the live server, drives it on the main thread: StartRecording and StopRecording, one
// ProcessPositionSample per ring slot every 20 ms (walking LastSampleRecorded through the ring),
// CheckContinueRecording after each tick, and camera positions, web events, client games and
// client transponders as they arrive. While a recording with session file runs, the recorder owns
// its dataset, runs the dataset's live update on its processing thread "TyufRecorder.Razuvirar"
// (every 10 ms on a fixed grid), runs the outside feeds the current field asks for, and asks GameOn,
// the camera configuration and the weather service for their part of the session.
//
//   TyufRecorder recorder;
//   recorder.SetCallback(&liveServer);
//   recorder.SetField(&fieldSettings);
//   recorder.StartRecording(ringWritePosition, config.CreateYuffile());
//   ... recorder.ProcessPositionSample(sample) for each new ring slot ...
//   recorder.StopRecording();
//   recorder.MoveVideoFiles();
//
// Nothing slow runs on the main thread while a recording may run: the GameOn calls, the weather
// query and the clip downloads are pool tasks; a stopped recording is finished on the recorder's
// own worker thread (its pool tasks awaited, GameOn told, the session file written into the
// server's session folder under a name no other file has, the video files moved next to it) and
// then handed back to the main thread to be freed, so the next recording can start at once. A
// session file that cannot be written keeps its dataset (SaveDataSet tries again; the next start
// and the recorder's end try once more).
//
// Times: the maximum recording time runs on the monotonic clock (a wall-clock change neither
// shortens nor lengthens a recording); RecordingStopAt shows the stop time on the wall clock.

#include "model/dataset/Dataset.h"
#include "model/seams/LiveOutputs.h"
#include "model/seams/RecorderCallback.h"
#include "shared/thread/Clock.h"
#include "shared/types/Records.h"
#include "shared/types/SharedData.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yuf {

class IjepProgress;
class IyufdbPosition;
class TyufFieldSettings;
class TyufProcessThread;

// Writes a dataset to a session file; the empty text on success, else the reason. May raise.
using TyufSessionSaver = std::function<QString(TyufDataset& dataset, const QString& fileName, IjepProgress* progress)>;

class TyufRecorder : public QObject {
    Q_OBJECT
public:
    // The live update's interval.
    static constexpr std::int32_t cProcessIntervalMs = 10;
    static constexpr std::int32_t cLiveIndexCalcDelayMs = 1050;
    // GameOn calls.
    static constexpr int cGameOnConnectTimeoutMs = 100;
    static constexpr int cGameOnResponseTimeoutMs = 1000;
    // Attempts to move one video file, and the pause after each failed one.
    static constexpr int cMoveAttempts = 51;
    static constexpr int cMovePauseMs = 100;

    // clock: monotonic ticks and local time (the system clock when none); must outlive the recorder.
    explicit TyufRecorder(IClock* clock = nullptr, QObject* parent = nullptr);
    // Stops a running recording, finishes every stopped one (its session file written) and frees
    // them; blocks until then.
    ~TyufRecorder() override;
    TyufRecorder(const TyufRecorder&) = delete;
    TyufRecorder& operator=(const TyufRecorder&) = delete;

    // ---- life cycle (main thread) ----------------------------------------------------------------
    // Starts a recording with `currentRingIndex` as the next ring slot to record; with
    // createFile a dataset (on the client database) and a session file.
    void StartRecording(std::int32_t currentRingIndex, bool createFile);
    // Ends the recording: thread and feeds stopped, marker removed, the dataset ended and handed
    // to the worker that finishes it. Safe while idle.
    void StopRecording();
    // Writes the kept datasets whose session file could not be written (on the worker).
    void SaveDataSet();
    // Moves the video files found when the last session file was written next to it (on the
    // worker, after that session file).
    void MoveVideoFiles();
    // Blocks until the worker has finished everything handed to it so far and the finished
    // datasets are freed (tests and shutdown).
    void WaitForFinishing();

    // ---- live data (main thread) -----------------------------------------------------------------
    void ProcessPositionSample(const RyufJEPSample& sample);
    void ProcessCameraPos(const RyufCamPosCommunication& report);
    void ProcessEventFromWeb(const RyufEventFromWeb& event);
    void ProcessGameFromClient(TyufGame& game);
    void ProcessTPFromClient(TyufTransponderData& transponder);
    void ChangeAthletesVest(const QString& oldVestID, const QString& newVestID);
    // The event with the GUID moves to the session time; 0 without a dataset.
    std::int32_t ChangeEventTimestamp(const QString& guid, std::int32_t timeInMS);
    TyufTransponderData* TransponderByAntennaID(std::uint16_t antennaID) const;
    double DatasetTimeToDateTime(std::int32_t timeInMS) const;

    // ---- what the web interface and the window read ----------------------------------------------
    QString GetDatasetGUID() const;
    std::int32_t GetRecordingDuration() const;
    void GetExerciseInfo(IyufDataSetInfo& info, bool playerData, QString& exerciseGUID, std::int32_t& partID);
    void GetEventInfo(IyufEventInfo* info);
    void GetSpeedAndHeartbeat(IyufSpeedAndHeartbeatInfo& info);
    // One live snapshot per transponder that is not a ball, over begin..end in 100 ms steps: an
    // end not above 0 or beyond the duration less 2 s becomes that, the begin is clamped to 0 up
    // to it (the recorder's own rule; the dataset's snapshot list has its own).
    void GetPositions(std::vector<std::unique_ptr<IyufdbPosition>>& positions, std::int32_t beginMS,
                      std::int32_t endMS, std::int64_t tag);

    // ---- recording time ----------------------------------------------------------------------------
    bool CheckContinueRecording() const;
    std::int32_t GetRemainingRecordingTimeInMS() const;

    // ---- ring walk -----------------------------------------------------------------------------------
    std::int32_t LastSampleRecorded() const { return FLastSampleRecorded; }
    void SetLastSampleRecorded(std::int32_t index) { FLastSampleRecorded = index; }
    void IncLastSampleRecorded() { ++FLastSampleRecorded; }

    void SCGTestMessage();
    // Roaming fields whose names GameOn gets at the start (each object once, in order).
    void AddRoamingField(TyufFieldSettings* field);
    void ClearRoamingFields() { FRoamingFields.clear(); }

    // ---- properties ------------------------------------------------------------------------------------
    // The running recording's dataset (none while idle or recording without session file).
    TyufDataset* Dataset() const;
    IyufRecorderCallback* Callback() const { return FCallback; }
    void SetCallback(IyufRecorderCallback* callback) { FCallback = callback; }
    bool Recording() const { return FRecording; }
    std::int32_t MaxRecordingTimeInMin() const { return FMaxRecordingTimeInMin; }
    void SetMaxRecordingTimeInMin(std::int32_t minutes) { FMaxRecordingTimeInMin = minutes; }
    double FirstSamplereceived() const { return FFirstSamplereceived; }
    void SetFirstSamplereceived(double v) { FFirstSamplereceived = v; }
    double RecordingStartedAt() const { return FRecordingStartedAt; }
    double RecordingStopAt() const { return FRecordingStopAtInMS / 86400000.0; }
    std::int64_t RecordingStopAtInMS() const { return FRecordingStopAtInMS; }
    std::int32_t PreparationID() const { return FPreparationID; }
    void SetPreparationID(std::int32_t id) { FPreparationID = id; }
    TyufFieldSettings* Field() const { return FField; }
    void SetField(TyufFieldSettings* field) { FField = field; }
    bool StoreLiveData() const { return FStoreLiveData; }
    void SetStoreLiveData(bool v) { FStoreLiveData = v; }
    const TyufArrayOfCamSetting& CamSettings() const { return FCamSettings; }
    // "old=new" pairs of the video files found when the last session file was written (kept when
    // a move failed).
    QStringList VideoFiles() const;
    // Datasets whose session file could not be written.
    std::int32_t UnsavedDatasetCount() const;

    // How a dataset becomes a session file (TyufDataset::store unless a test sets another).
    void SetSessionSaver(TyufSessionSaver saver);
    // The session file's writer (TyufDataset::store).
    static TyufSessionSaver SessionFileWriter();
    // Pause after a failed video move (tests shorten it).
    void SetMovePauseMs(int ms) { FMovePauseMs = ms; }

    // One log line to the callback; from any thread (other threads queue it to the main thread).
    void LogMessage(const QString& text);

private:
    struct Run;
    struct FinishInputs;

    bool onMainThread() const;
    void freeFeeds();
    void startDataset(const std::shared_ptr<Run>& run);
    void takeCameraList(Run& run);
    void startPoolTasks(const std::shared_ptr<Run>& run);
    void runTask(const std::shared_ptr<Run>& run, std::function<void()> task);
    void gameOnStartTask(const std::shared_ptr<Run>& run);
    void gameOnStarted(const std::shared_ptr<Run>& run, const QString& guid);
    void sendOffsetWhenReady(const std::shared_ptr<Run>& run);
    void weatherTask(const std::shared_ptr<Run>& run);
    void applyResults(Run& run);
    static void storeWeather(Run& run);
    void takeSynchronisationPair();

    // ---- the worker that finishes stopped recordings ------------------------------------------------
    void enqueue(std::function<void()> job);
    void workerLoop();
    void finishRun(const std::shared_ptr<Run>& run, const FinishInputs& in);
    // True when the session file was written (or none was asked for).
    bool saveRun(Run& run, const FinishInputs& in);
    void moveVideoFiles(const QString& videoDir, const QString& fileLocation);
    void downloadClips(const FinishInputs& in);
    // Hands the dataset back to the main thread to be freed (or kept when unsaved).
    void releaseRun(const std::shared_ptr<Run>& run, bool saved);

    IClock* FClock;
    bool FCreateYuffile = false;
    std::shared_ptr<Run> FRun; // the running recording with a dataset
    std::int32_t FLastSampleRecorded = 0;
    bool FRecording = false;
    std::int32_t FMaxRecordingTimeInMin = 0;
    std::uint32_t FStartTick = 0;
    std::int64_t FRecordingStopAtInMS = 0;
    double FRecordingStartedAt = 0;
    std::int32_t FPreparationID = 0;
    bool FStoreLiveData = false;
    bool FSyncPairTaken = false;
    std::unique_ptr<IyufGameOnFeed> FGameOnConnection;
    std::unique_ptr<IyufLiveFeed> FAMQPConnection;
    std::unique_ptr<IyufLiveFeed> FNokiaConnection;
    std::unique_ptr<IyufLiveFeed> FQualogyConnection;
    std::unique_ptr<IyufSCGFeed> FSCGConnection;
    TyufFieldSettings* FField = nullptr;
    IyufRecorderCallback* FCallback = nullptr;
    std::unique_ptr<TyufProcessThread> FRazuvirar;
    double FFirstSamplereceived = 0;
    std::vector<TyufFieldSettings*> FRoamingFields;
    TyufArrayOfCamSetting FCamSettings;
    int FMovePauseMs = cMovePauseMs;

    // Datasets whose session file could not be written (main thread).
    std::vector<std::shared_ptr<Run>> FUnsaved;

    mutable std::mutex FVideoLock;
    QStringList FVideoFiles;

    mutable std::mutex FSaverLock;
    TyufSessionSaver FSaver;

    std::mutex FQueueLock;
    std::condition_variable FQueueCondition;
    std::deque<std::function<void()>> FQueue;
    std::int32_t FBusyJobs = 0; // queued or running
    bool FQuit = false;
    std::thread FWorker;
};

} // namespace yuf
