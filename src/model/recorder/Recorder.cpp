/*
 * Runs one recording at a time and finishes stopped ones in the background. StartRecording creates
 * a Run with its dataset, the live update thread, the feeds and the pool tasks; samples and client
 * events then go into that dataset. StopRecording ends the thread and feeds, detaches the Run and
 * queues it for a single worker, which waits for the pool tasks, stores late results, writes the
 * file and hands the dataset back to the main thread. Shared pointers keep a Run alive for tasks
 * and queued calls that outlast its recording.
 */
#include "model/recorder/Recorder.h"

#include "model/recorder/ClientEvents.h"
#include "model/recorder/DatasetSummaries.h"
#include "model/recorder/GameOn.h"
#include "model/seams/SessionServices.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Query.h"
#include "shared/progress/Progress.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/PoolTask.h"
#include "shared/thread/ProcessThread.h"
#include "shared/thread/RankedMutex.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>

namespace yuf {

namespace {

constexpr double cMSPerDay = 86400000.0;
// The recorder's snapshots end this far before the recorded data.
constexpr std::int32_t cPositionsMarginMS = 2000;

// An empty folder stays empty, so the resulting path is relative instead of starting at the root.
QString withDelimiter(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A file name in the folder that no file has yet: the name itself, else "<base> (2).<ext>", ...
QString uniqueFileIn(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(fileName)))
        return dir.filePath(fileName);
    // The complete base name keeps inner dots: when "a.b.yuf" exists, the next candidate is "a.b
    // (2).yuf". A name without a suffix gets no dot at the end.
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

// ---- one recording with a dataset ------------------------------------------------------------------

struct TyufRecorder::Run {
    // Used by the main thread while recording, then by the worker, and freed on the main thread
    // again. The Run can outlive its dataset, so queued results test stopped before they touch it.
    std::unique_ptr<TyufDataset> dataset;

    // Copied at the start for the pool tasks.
    bool gameOnEnabled = false;
    // Each of these texts is written before the task that reads it is started and is not changed
    // afterwards, so tasks read them without the lock.
    QString gameOnHost;
    QString startStamp; // the dataset's start, "yyyyMMddhhmmsszzz"
    QString fieldName;
    QStringList roamingNames;
    QString gameOnDir, gameOnDirUser, gameOnDirPassword;
    QString weatherKey, weatherLocation;

    // Set on the main thread when the recording stops: queued results no longer touch the dataset.
    std::atomic<bool> stopped{false};

    // Guards the fields from the task count to the end of the struct. The condition is signalled
    // whenever a task ends.
    std::mutex lock;
    std::condition_variable cond;
    int tasks = 0; // pool tasks not yet ended
    // GameOn: the start call has answered (or there is none); the synchronisation pair was taken;
    // the offset call was made.
    bool gameOnStartDone = false;
    bool pairTaken = false;
    bool offsetSent = false;
    // Holds a value once pairTaken is set; both are written in one locked step.
    std::int32_t videoOffsetMS = 0;
    QString gameOnGUID;
    // Set once the id is in the dataset, so that the worker does not store it a second time.
    bool guidApplied = false;
    // The weather, until it is stored in the dataset.
    struct Weather {
        std::int32_t temperature = 0, humidity = 0, windDirection = 0, clouds = 0;
        double windSpeed = 0;
        QString weather;
    };
    std::optional<Weather> weather;
    bool weatherApplied = false;
};

// What the worker needs of the configuration and the recording once it stopped.
struct TyufRecorder::FinishInputs {
    // Filled on the main thread and copied into the job, so the worker does not read the
    // configuration, which may change meanwhile. When createFile is false the dataset is freed
    // without being written.
    bool createFile = false;
    QString videoDir;
    QString fileLocation;
    bool useGameOnVideo = false;
    TyufArrayOfCamSetting cams;
    // Kept apart from the dataset, which may already be freed when the clips are given their
    // names.
    double timestampDays = 0;
};

// ---- construction ------------------------------------------------------------------------------------

TyufRecorder::TyufRecorder(IClock* clock, QObject* parent)
    : QObject(parent), FClock(clock ? clock : &systemClock()), FSaver(SessionFileWriter())
{
}

TyufRecorder::~TyufRecorder()
{
    // The order matters: stopping queues the current recording, the retry queues the earlier
    // failures, and the wait lets both finish and runs their queued hand-backs. Only then may the
    // worker be told to quit.
    StopRecording();
    SaveDataSet(); // one more try for sessions whose file could not be written
    WaitForFinishing();
    {
        std::lock_guard guard(FQueueLock);
        // Set under the lock, so the worker cannot miss the change between testing its condition
        // and going to sleep.
        FQuit = true;
    }
    FQueueCondition.notify_all();
    // The thread exists only if a job was ever queued.
    if (FWorker.joinable())
        FWorker.join();
    // What is left here failed its last try and was put back by the queued calls that
    // WaitForFinishing ran.
    for (const auto& run : FUnsaved)
        LogMessage(QStringLiteral("TyufRecorder: the session file of %1 could not be written; its data is lost")
                       .arg(run->dataset->ToString()));
    FUnsaved.clear();
}

TyufDataset* TyufRecorder::Dataset() const
{
    return FRun ? FRun->dataset.get() : nullptr;
}

bool TyufRecorder::onMainThread() const
{
    return QThread::currentThread() == thread();
}

void TyufRecorder::LogMessage(const QString& text)
{
    // Other threads post the line to the main thread, so the callback is used there alone. Their
    // lines can therefore appear later than lines the main thread logged in the meantime.
    if (!onMainThread()) {
        postQueuedCall(this, [this, text] { LogMessage(text); });
        return;
    }
    if (FCallback)
        FCallback->LogMessage(text);
}

void TyufRecorder::SetSessionSaver(TyufSessionSaver saver)
{
    // The worker copies the saver under the same lock, so a save already under way keeps the one
    // it started with.
    std::lock_guard guard(FSaverLock);
    FSaver = std::move(saver);
}

TyufSessionSaver TyufRecorder::SessionFileWriter()
{
    // It raises when the file cannot be written.
    return [](TyufDataset& dataset, const QString& fileName, IjepProgress* progress) {
        // The empty text means success. An exception from store is turned into an error text by
        // saveRun.
        dataset.store(fileName, progress);
        return QString();
    };
}

QStringList TyufRecorder::VideoFiles() const
{
    std::lock_guard guard(FVideoLock);
    return FVideoFiles;
}

std::int32_t TyufRecorder::UnsavedDatasetCount() const
{
    // Sessions that SaveDataSet has queued for another try are not counted until they fail again.
    return static_cast<std::int32_t>(FUnsaved.size());
}

void TyufRecorder::AddRoamingField(TyufFieldSettings* field)
{
    // Null and repeated fields are ignored, so each name goes into the start call once. The
    // pointer is kept and read again in startPoolTasks, so the field has to live until then.
    if (field && std::find(FRoamingFields.begin(), FRoamingFields.end(), field) == FRoamingFields.end())
        FRoamingFields.push_back(field);
}

// ---- start ----------------------------------------------------------------------------------------------

void TyufRecorder::StartRecording(std::int32_t currentRingIndex, bool createFile)
{
    LogMessage(QStringLiteral("TyufRecorder.StartRecording: CurrentSampleIndex %1").arg(currentRingIndex));
    if (FRun) {
        LogMessage(QStringLiteral("TyufRecorder.StartRecording: Unexpected assigned Dataset."));
        if (FRun->dataset->Recording())
            LogMessage(QStringLiteral("TyufRecorder.StartRecording: Dataset is still recording stop current recording"));
    }
    // A recording without a session file has FRecording set but no Run, so both are tested.
    if (FRecording || FRun)
        StopRecording();
    freeFeeds();
    // Sessions that could not be written get another try now; the worker handles them while the
    // new recording runs.
    if (!FUnsaved.empty())
        SaveDataSet();

    // A new dataset needs its own synchronisation pair, so the flag of the previous recording must
    // not carry over.
    FLastSampleRecorded = currentRingIndex;
    FSyncPairTaken = false;

    const TyufServerConfig* config = ServerConfig();
    const QString videoDir = config ? config->VideoDir() : QString();
    // A path of fewer than four characters counts as not filled in. The recording goes on in
    // either case, without the marker file.
    if (videoDir.size() < 4) {
        // Asked later: the caller is inside the live server's tick.
        postQueuedCall(this, [] {
            UserInteraction().ShowMessage(umkWarning,
                                          tx("Please fill the \"Video directory\" in the settings on the general tab"));
        });
    } else {
        QDir().mkpath(videoDir);
        // The marker file exists while a recording runs and is removed by StopRecording. One left
        // from before is kept as it is.
        QFile marker(QDir(videoDir).filePath(QStringLiteral("video.on")));
        if (!marker.exists() && !marker.open(QIODevice::WriteOnly))
            LogMessage(QStringLiteral("TyufRecorder.StartRecording: cannot create %1: %2")
                           .arg(marker.fileName(), marker.errorString()));
    }

    const QDateTime now = FClock->now();
    FRecordingStartedAt = DaysFromDateTime(now);
    // The start in days becomes milliseconds, which exceed 32 bits. A start of 45000.5 days and a
    // limit of 120 minutes give 3888043200000 + 7200000 = 3888050400000.
    FRecordingStopAtInMS = std::llround(FRecordingStartedAt * cMSPerDay) + std::int64_t{FMaxRecordingTimeInMin} * 60000;
    // The elapsed time is measured from this tick, so a change of the wall clock does not lengthen
    // or shorten the recording.
    FStartTick = FClock->tickCount();

    FCreateYuffile = createFile;
    if (createFile) {
        auto run = std::make_shared<Run>();
        FRun = run;
        startDataset(run);
    }
    // Set last, when the dataset is complete, and also without one: the time limit applies to both
    // kinds of recording.
    FRecording = true;
}

void TyufRecorder::startDataset(const std::shared_ptr<Run>& run)
{
    const TyufServerConfig* config = ServerConfig();
    run->dataset = std::make_unique<TyufDataset>();
    TyufDataset& ds = *run->dataset;
    ds.SetOnLogMessage([this](const QString& line) { LogMessage(line); });
    ds.SetLiveIndexCalcDelay(cLiveIndexCalcDelayMs);
    if (config)
        ds.SetStorePositionInterval(config->StoreLiveDataInterval());
    // The set-up calls come before SetRecording(true), so the dataset is configured and the
    // prepared transponders are loaded before the first sample is accepted.
    ds.SetStoreLivePositions(false);
    try {
        ds.SetPrepareRecordingID(FPreparationID);
    } catch (const std::exception& e) {
        // The recording goes on with transponders made from the live data alone.
        LogMessage(QStringLiteral("TyufRecorder.StartRecording: prepared recording %1 not loaded: %2")
                       .arg(FPreparationID)
                       .arg(QString::fromUtf8(e.what())));
    }
    ds.SetRecording(true);

    // The thread works on the dataset by reference. It has to be destroyed before the dataset is
    // handed to the worker, which freeFeeds does at the start of StopRecording.
    FRazuvirar = std::make_unique<TyufProcessThread>([&ds] { ds.updatePacedLiveData(cProcessIntervalMs); }, cProcessIntervalMs,
                                                     QStringLiteral("TyufRecorder.Razuvirar"));
    FRazuvirar->SetOnLogMessage([this](const QString& line) { LogMessage(line); });
    FRazuvirar->SetSynchronized(false);
    FRazuvirar->SetDeadlinePacing(true);
    FRazuvirar->Start();

    const TyufLogMessageEvent log = [this](const QString& line) { LogMessage(line); };
    // Takes the feed over and hands it back. A null feed passes through unchanged, and the log
    // handler is set before Start so that the feed's first messages are not lost.
    auto start = [&log](auto feed) {
        if (feed) {
            feed->SetOnLogMessage(log);
            feed->Start();
        }
        return feed;
    };
    IyufLiveOutputs& outputs = LiveOutputs();
    // Without a field no output feed is created; the recording itself runs on.
    if (FField) {
        if (FField->SCGEnabled() && config)
            FSCGConnection = start(outputs.createSCGConnection(ds, config->SCGUDPDestination(), config->SCGUDPLocal(),
                                                               config->SCGUDPPort()));
        if (FField->NokiaEnabled())
            FNokiaConnection = start(outputs.createNokiaConnection(ds));
        if (FField->QualogyEnabled())
            FQualogyConnection = start(outputs.createQualogyConnection(ds));
        if (FField->AMQPEnabled())
            FAMQPConnection = start(outputs.createAMQPConnection(ds));
    }

    takeCameraList(*run);
    startPoolTasks(run);
}

void TyufRecorder::takeCameraList(Run& run)
{
    // The list is kept beyond this call because StopRecording copies it for the clip downloads.
    // With no callback it stays empty.
    FCamSettings.clear();
    if (FCallback)
        FCallback->GetCameraConfig(FCamSettings);
    for (const TyufCamSetting& cam : FCamSettings)
        run.dataset->CameraAdd(cam.CameraID);
    LogMessage(QStringLiteral("Number of configured cameras: %1").arg(FCamSettings.size()));
}

void TyufRecorder::startPoolTasks(const std::shared_ptr<Run>& run)
{
    const TyufServerConfig* config = ServerConfig();
    // The roaming fields and settings are copied here on the main thread, before the task that
    // uses them starts.
    run->gameOnEnabled = FField && FField->GameOnEnabled();
    if (run->gameOnEnabled) {
        run->gameOnHost = config ? config->GameonHost() : QString();
        run->startStamp = DateTimeFromDays(run->dataset->RecordingStartedAt()).toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        run->fieldName = FField->FieldName();
        for (const TyufFieldSettings* f : FRoamingFields)
            run->roamingNames << f->FieldName();
        if (config) {
            run->gameOnDir = config->GameOnDir();
            run->gameOnDirUser = config->GameOnDirUser();
            run->gameOnDirPassword = config->GetGameOnDirPassword();
        }
        runTask(run, [this, run] { gameOnStartTask(run); });
    } else {
        std::lock_guard guard(run->lock);
        // With no start call to wait for, the step counts as done at once. The id stays empty, so
        // no offset or stop call follows.
        run->gameOnStartDone = true;
    }

    const TyufClientConfig& client = ClientConfig();
    if (client.OpenWeatherMapsEnabled() && !client.OpenWeatherMapsAPIKey().isEmpty() &&
        !client.OpenWeatherMapsLocation().isEmpty()) {
        run->weatherKey = client.OpenWeatherMapsAPIKey();
        run->weatherLocation = client.OpenWeatherMapsLocation();
        runTask(run, [this, run] { weatherTask(run); });
    }
}

void TyufRecorder::runTask(const std::shared_ptr<Run>& run, std::function<void()> task)
{
    {
        std::lock_guard guard(run->lock);
        // Counted before the pool gets the task, otherwise finishRun could see zero while a task
        // is still waiting for its thread. The count also protects the recorder itself: its
        // destructor waits for the worker, and the worker waits for this count.
        ++run->tasks;
    }
    startPoolTask(nullptr, [this, run, task = std::move(task)] {
        // Exceptions end here, because a task that left without lowering the count would keep
        // finishRun waiting for good.
        try {
            task();
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufRecorder: task failed: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            LogMessage(QStringLiteral("TyufRecorder: task failed"));
        }
        std::lock_guard guard(run->lock);
        // Lowered after the task has stored its results, so a count of zero means that they are
        // all in the Run.
        --run->tasks;
        run->cond.notify_all();
    });
}

// ---- GameOn -------------------------------------------------------------------------------------------

void TyufRecorder::gameOnStartTask(const std::shared_ptr<Run>& run)
{
    // Runs on a pool thread, since the call may take about a second and connecting the share takes
    // time as well.
    LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: GameOnHost: ") + run->gameOnHost);
    QString guid;
    if (!run->gameOnHost.isEmpty()) {
        const QString url = GameOnStartURL(run->gameOnHost, run->startStamp, run->fieldName, run->roamingNames);
        LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: URL: ") + url);
        const TyufGameOnAnswer answer = GameOnGet(url);
        if (!answer.Error.isEmpty()) {
            LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: Error: ") + answer.Error);
        } else if (!ValidGameOnGUID(answer.Text)) {
            // Only the first 80 characters are logged, as an unexpected answer can be a whole page
            // of text.
            LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: Error: the answer is no recording id: ") +
                       answer.Text.left(80));
        } else {
            guid = answer.Text;
            LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: Response: ") + guid);
        }
    }
    {
        std::lock_guard guard(run->lock);
        // The id and the flag change in one locked step, so sendOffsetWhenReady cannot see the
        // start as done while the id is still missing. After a failure the id is empty.
        run->gameOnGUID = guid;
        run->gameOnStartDone = true;
    }
    LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: ") + guid);
    // The share is connected before the queued call below, because that call starts a feed on this
    // directory.
    if (!run->gameOnDir.isEmpty() && !run->gameOnDirUser.isEmpty() && !run->gameOnDirPassword.isEmpty()) {
        const int result = ConnectShare(QString(), run->gameOnDir, run->gameOnDirUser, run->gameOnDirPassword);
        if (result != cConnectShareOK)
            LogMessage(QStringLiteral("TyufRecorder.SendStartRecordingGameOn: share %1 not available (%2)")
                           .arg(run->gameOnDir)
                           .arg(result));
    }
    postQueuedCall(this, [this, run, guid] { gameOnStarted(run, guid); });
    // Makes the offset call when the synchronisation pair was taken before this answer arrived;
    // otherwise the task started with the pair makes it.
    sendOffsetWhenReady(run);
}

// Main thread: the id goes into the running recording's dataset and to the clients, and the
// GameOn feed starts.
void TyufRecorder::gameOnStarted(const std::shared_ptr<Run>& run, const QString& guid)
{
    // StopRecording runs on this same thread, so the recording cannot stop between this test and
    // the end of the function.
    if (run != FRun || run->stopped.load())
        return; // the finisher stores the id
    if (!guid.isEmpty()) {
        run->dataset->SetGameOnGUID(guid);
        {
            std::lock_guard guard(run->lock);
            run->guidApplied = true;
        }
        if (FCallback)
            FCallback->GameOnGUIDAssigned(guid);
    }
    // Made even when the start call gave no id. This feed is not among those freeFeeds releases;
    // StopRecording frees it by itself.
    FGameOnConnection = LiveOutputs().createGameOnConnection(*run->dataset);
    if (FGameOnConnection) {
        FGameOnConnection->SetDirectory(run->gameOnDir);
        FGameOnConnection->SetOnLogMessage([this](const QString& line) { LogMessage(line); });
        FGameOnConnection->Start();
    }
}

// The offset call follows both the start call's answer and the synchronisation pair, whichever
// comes last; it is made once, also when the recording stopped meanwhile (the stop call waits for
// it).
void TyufRecorder::sendOffsetWhenReady(const std::shared_ptr<Run>& run)
{
    QString guid;
    std::int32_t offset = 0;
    {
        std::lock_guard guard(run->lock);
        // Two tasks can come here, one after the start answer and one after the pair. The one that
        // comes first finds a condition unmet and returns. Without an id there is no recording to
        // give an offset to.
        if (!run->gameOnStartDone || !run->pairTaken || run->offsetSent || run->gameOnGUID.isEmpty())
            return;
        // Claimed under the lock before the request goes out, so a second caller returns above. A
        // failed call is not repeated.
        run->offsetSent = true;
        guid = run->gameOnGUID;
        offset = run->videoOffsetMS;
    }
    // The request runs outside the lock, so the main thread does not wait for the network when it
    // needs the Run's fields.
    const TyufGameOnAnswer answer = GameOnGet(GameOnOffsetURL(run->gameOnHost, guid, offset));
    if (answer.Error.isEmpty())
        LogMessage(QStringLiteral("TyufRecorder.SendRecordingOffsetGameOn: ") + answer.Text);
}

// ---- weather ------------------------------------------------------------------------------------------

void TyufRecorder::weatherTask(const std::shared_ptr<Run>& run)
{
    std::unique_ptr<IyufWeatherApi> api = LiveOutputs().createWeatherApi(run->weatherKey, run->weatherLocation);
    // Without a service object or an answer the Run keeps no weather, and the dataset's weather
    // fields stay untouched.
    if (!api || !api->GetWeatherInfo())
        return;
    // Collected in a local first, so the lock is held only for the copy.
    Run::Weather w;
    w.temperature = RoundInt32(api->Temperature());
    w.humidity = api->Humidity();
    w.weather = api->Weather();
    w.windSpeed = api->WindSpeed();
    w.windDirection = api->WindDirection();
    w.clouds = api->Clouds();
    {
        std::lock_guard guard(run->lock);
        run->weather = w;
    }
    // Stored while the recording runs; after its stop the worker stores it.
    postQueuedCall(this, [run] {
        std::lock_guard guard(run->lock);
        if (!run->stopped.load())
            storeWeather(*run);
    });
}

// Under the run's lock.
void TyufRecorder::storeWeather(Run& run)
{
    // Called from the queued call and from the worker; whichever comes second finds the flag set
    // and changes nothing.
    if (!run.weather || run.weatherApplied)
        return;
    const Run::Weather& v = *run.weather;
    TyufDataset& ds = *run.dataset;
    ds.SetTemperature(v.temperature);
    ds.SetHumidity(v.humidity);
    ds.SetWeather(v.weather);
    ds.SetWindSpeed(v.windSpeed);
    ds.SetWindDirection(v.windDirection);
    ds.SetClouds(v.clouds);
    ds.SetWeatherInfoReceived(true);
    run.weatherApplied = true;
}

// The worker, once the recording's tasks ended: results whose queued call came too late.
void TyufRecorder::applyResults(Run& run)
{
    // Runs after StopRecording has set stopped, so the main thread's queued calls no longer write
    // to the dataset and the worker has it to itself.
    std::lock_guard guard(run.lock);
    if (!run.gameOnGUID.isEmpty() && !run.guidApplied) {
        run.dataset->SetGameOnGUID(run.gameOnGUID);
        run.guidApplied = true;
    }
    storeWeather(run);
}

// ---- live samples -------------------------------------------------------------------------------------

void TyufRecorder::ProcessPositionSample(const RyufJEPSample& sample)
{
    // Samples that arrive before the start or after the stop are dropped here.
    if (!FRun || !FRun->dataset->Recording())
        return;
    FRun->dataset->recordJEPSample(sample);
    // The pair needs a first sample in the dataset. The flag limits this to once per recording,
    // although the test runs for each sample.
    if (!FSyncPairTaken && FRun->dataset->FirstSampleSet())
        takeSynchronisationPair();
}

void TyufRecorder::takeSynchronisationPair()
{
    TyufDataset& ds = *FRun->dataset;
    // Without a callback both times are 0, and the pair still counts as taken.
    const std::int32_t jep = FCallback ? FCallback->GetFirstDataTimestampMS() : 0;
    const double ntp = FCallback ? FCallback->GetFirstNTPTimestamp() : 0;
    // The video offset read further down comes from the dataset, so the pair has to be stored
    // first.
    ds.SetSynchronisation(jep, ntp);
    LogMessage(QStringLiteral("Synchronisatiedata: JEP Timestamp msec=%1 - NTP Timestamp%2")
                   .arg(jep)
                   .arg(DateTimeFromDays(ntp).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
    FSyncPairTaken = true;
    {
        std::lock_guard guard(FRun->lock);
        // The flag and the offset change together, so a task that sees the flag also sees the
        // right offset.
        FRun->pairTaken = true;
        FRun->videoOffsetMS = ds.GetRecordingVideoOffset();
    }
    if (FRun->gameOnEnabled) {
        // The task gets its own pointer. FRun is emptied on stop, while this task still has to
        // work on the recording it was started for.
        std::shared_ptr<Run> run = FRun;
        // On the pool, because this is the path of the live samples and a request may take about a
        // second.
        runTask(run, [this, run] { sendOffsetWhenReady(run); });
    }
}

void TyufRecorder::ProcessCameraPos(const RyufCamPosCommunication& report)
{
    if (FRun && FRun->dataset->Recording())
        FRun->dataset->recordCamPosition(report);
}

void TyufRecorder::ProcessEventFromWeb(const RyufEventFromWeb& event)
{
    if (FRun && FRun->dataset->Recording())
        HandleGamePartEvent(*FRun->dataset, event);
}

void TyufRecorder::ProcessGameFromClient(TyufGame& game)
{
    if (FRun && FRun->dataset->Recording())
        HandleGameFromOther(*FRun->dataset, game);
}

void TyufRecorder::ProcessTPFromClient(TyufTransponderData& transponder)
{
    if (FRun && FRun->dataset->Recording())
        HandleTransponderFromOther(*FRun->dataset, transponder);
}

void TyufRecorder::ChangeAthletesVest(const QString& oldVestID, const QString& newVestID)
{
    // Asks for a Run only, without testing whether the dataset still records, unlike the Process
    // methods above.
    if (FRun)
        FRun->dataset->ChangeAthletesVest(oldVestID, newVestID);
}

std::int32_t TyufRecorder::ChangeEventTimestamp(const QString& guid, std::int32_t timeInMS)
{
    if (!FRun)
        return 0;
    // The time is converted to a date-time of this dataset first. The result is 1 when the event
    // was changed, and 0 when it was not or when there is no dataset.
    return FRun->dataset->ChangeEventTimeStamp(guid, DatasetTimeToDateTime(timeInMS)) ? 1 : 0;
}

TyufTransponderData* TyufRecorder::TransponderByAntennaID(std::uint16_t antennaID) const
{
    return FRun ? FRun->dataset->GetTransponderByAtenna(antennaID) : nullptr;
}

double TyufRecorder::DatasetTimeToDateTime(std::int32_t timeInMS) const
{
    return FRun ? FRun->dataset->DatasetTimeToDateTime(timeInMS) : 0;
}

// ---- what the web interface reads ---------------------------------------------------------------------

QString TyufRecorder::GetDatasetGUID() const
{
    // Empty as well for a recording without a session file, since that one has no Run.
    return FRecording && FRun ? GUIDToString(FRun->dataset->DatasetGUID()) : QString();
}

std::int32_t TyufRecorder::GetRecordingDuration() const
{
    return FRecording && FRun ? FRun->dataset->DurationInMS() : 0;
}

void TyufRecorder::GetExerciseInfo(IyufDataSetInfo& info, bool playerData, QString& exerciseGUID, std::int32_t& partID)
{
    if (FRecording && FRun)
        yuf::GetExerciseInfo(*FRun->dataset, info, playerData, exerciseGUID, partID);
}

void TyufRecorder::GetEventInfo(IyufEventInfo* info)
{
    if (FRecording && FRun)
        yuf::GetEventInfo(*FRun->dataset, info);
}

void TyufRecorder::GetSpeedAndHeartbeat(IyufSpeedAndHeartbeatInfo& info)
{
    if (FRecording && FRun)
        yuf::GetSpeedAndHeartbeat(*FRun->dataset, info);
    else
        info.DataClear();
}

void TyufRecorder::GetPositions(std::vector<std::unique_ptr<IyufdbPosition>>& positions, std::int32_t beginMS,
                                std::int32_t endMS, std::int64_t tag)
{
    if (!FRecording || !FRun)
        return;
    TyufDataset& ds = *FRun->dataset;
    // With a duration of 10000 the last time is 8000, so an end of 0 or of 9500 becomes 8000 and
    // an end of 5000 stays.
    const std::int32_t last = ds.DurationInMS() - cPositionsMarginMS;
    if (endMS <= 0 || endMS > last)
        endMS = last;
    // In the first two seconds the last time is negative. std::clamp needs an upper bound not
    // below the lower one, so the bound is raised to 0 and the begin becomes 0.
    beginMS = std::clamp(beginMS, 0, std::max(last, 0));
    for (std::int32_t i = 0; i < ds.getTransponderCount(); ++i) {
        TyufTransponderData* tp = ds.getTransponder(i);
        // The ball gets no row, and a transponder for which no row comes back is left out.
        if (!tp || tp->Role() == roleBall)
            continue;
        if (auto row = tp->CalcLiveDataNewRow(beginMS, endMS, 100, true, true, tag))
            positions.push_back(std::move(row));
    }
}

// ---- recording time -----------------------------------------------------------------------------------

bool TyufRecorder::CheckContinueRecording() const
{
    if (!FRecording)
        return false;
    // A limit of 0 means no limit.
    if (FMaxRecordingTimeInMin == 0)
        return true;
    // The unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 is
    // 1000 ms.
    const std::uint32_t elapsed = FClock->tickCount() - FStartTick;
    return std::int64_t{elapsed} < std::int64_t{FMaxRecordingTimeInMin} * 60000;
}

std::int32_t TyufRecorder::GetRemainingRecordingTimeInMS() const
{
    if (!FRecording)
        return 0;
    // The value -1 stands for no limit, while 0 above stands for no recording.
    if (FMaxRecordingTimeInMin < 1)
        return -1;
    const std::uint32_t elapsed = FClock->tickCount() - FStartTick;
    // Worked out in 64 bits before it is narrowed. A limit of 90 minutes after 600000 ms leaves
    // 5400000 - 600000 = 4800000.
    return static_cast<std::int32_t>(std::int64_t{FMaxRecordingTimeInMin} * 60000 - std::int64_t{elapsed});
}

void TyufRecorder::SCGTestMessage()
{
    if (FSCGConnection)
        FSCGConnection->TestMessage();
}

// ---- stop ---------------------------------------------------------------------------------------------

void TyufRecorder::freeFeeds()
{
    // The update thread goes first, then the feeds. All of them were created on the dataset by
    // reference, so none may remain when it changes hands.
    FRazuvirar.reset();
    FSCGConnection.reset();
    FNokiaConnection.reset();
    FQualogyConnection.reset();
    FAMQPConnection.reset();
}

void TyufRecorder::StopRecording()
{
    LogMessage(QStringLiteral("TyufRecorder.StopRecording: Begin"));
    FRecording = false;
    freeFeeds(); // the live update has ended before the dataset is touched again

    const TyufServerConfig* config = ServerConfig();
    // Filled even when no Run exists, as the marker file has to go for a recording without a
    // dataset too.
    FinishInputs in;
    if (config) {
        in.videoDir = config->VideoDir();
        in.fileLocation = config->YufFileLocation();
        in.useGameOnVideo = config->UseGameOnVideoRecording();
    }
    if (!in.videoDir.isEmpty()) {
        const QString marker = QDir(in.videoDir).filePath(QStringLiteral("video.on"));
        if (QFileInfo::exists(marker) && !QFile::remove(marker))
            LogMessage(QStringLiteral("TyufRecorder.StopRecording: cannot delete ") + marker);
    }
    // This feed reads the dataset as well, so it goes before the Run is detached.
    FGameOnConnection.reset();

    // Emptying FRun lets the next start begin afresh, while the local pointer and the job keep the
    // Run alive. Without a dataset nothing is queued.
    if (std::shared_ptr<Run> run = std::exchange(FRun, nullptr)) {
        // Set before the job is queued, so that results still waiting on the main thread leave the
        // dataset to the worker.
        run->stopped.store(true);
        TyufDataset& ds = *run->dataset;
        ds.SetRecording(false);
        in.createFile = FCreateYuffile;
        in.timestampDays = ds.TimestampDays();
        // A copy, because the next start clears the list while the worker may still be downloading
        // clips.
        in.cams = FCamSettings;
        if (in.useGameOnVideo) {
            // The streams are entered before the clips exist, so that the session file already
            // names them. finishRun builds its target names from the same time stamp and must keep
            // to this pattern.
            const QString stamp = DateTimeFromDays(in.timestampDays).toString(QStringLiteral("yyyyMMdd hhmmss"));
            for (std::int32_t i = 0; i < ds.GetCameraCount(); ++i) {
                const std::uint8_t index = ds.GetCamera(i)->CameraIndex();
                // Camera index 0 gives "_dome1.mp4". Adding 1 also makes the byte an int, so it is
                // printed as a number and not as a character.
                const QString name = stamp + QStringLiteral("_dome%1.mp4").arg(index + 1);
                if (TyufVideoStream* s = ds.addVideoStream(name, name, 0))
                    s->SetCameraIndex(index);
            }
        }
        if (FCreateYuffile)
            LogMessage(QStringLiteral("TyufRecorder.StopRecording: Saving Dataset"));
        enqueue([this, run, in] { finishRun(run, in); });
    }
    LogMessage(QStringLiteral("TyufRecorder.StopRecording: End"));
}

void TyufRecorder::SaveDataSet()
{
    const TyufServerConfig* config = ServerConfig();
    FinishInputs in;
    in.createFile = true;
    if (config) {
        in.videoDir = config->VideoDir();
        in.fileLocation = config->YufFileLocation();
    }
    // The list is emptied before the jobs run. A session that fails again is put back by
    // releaseRun and waits for the next call.
    for (std::shared_ptr<Run>& run : std::exchange(FUnsaved, {})) {
        LogMessage(QStringLiteral("TyufRecorder.SaveDataSet: saving %1 again").arg(run->dataset->ToString()));
        // Only the file is written again: the pool tasks, the late results and the GameOn stop
        // call were dealt with in finishRun.
        enqueue([this, run, in] { releaseRun(run, saveRun(*run, in)); });
    }
}

void TyufRecorder::MoveVideoFiles()
{
    const TyufServerConfig* config = ServerConfig();
    if (!config)
        return;
    // Goes through the same queue as the saves, so it runs after those queued earlier, which fill
    // the list of files to move.
    enqueue([this, videoDir = config->VideoDir(), location = config->YufFileLocation()] {
        moveVideoFiles(videoDir, location);
    });
}

// ---- the worker ---------------------------------------------------------------------------------------

void TyufRecorder::enqueue(std::function<void()> job)
{
    {
        std::lock_guard guard(FQueueLock);
        FQueue.push_back(std::move(job));
        // Counts jobs that wait and the one that runs, which is what WaitForFinishing needs to
        // know.
        ++FBusyJobs;
        // The thread is started with the first job and then kept until the destructor. The lock
        // ensures that just one is created.
        if (!FWorker.joinable())
            FWorker = std::thread([this] { workerLoop(); });
    }
    FQueueCondition.notify_all();
}

void TyufRecorder::workerLoop()
{
    pthread_setname_np(pthread_self(), "TyufRecorder.Fin");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(FQueueLock);
            // After the quit signal the loop goes on until the queue is empty, so jobs already
            // queued are still carried out.
            FQueueCondition.wait(guard, [this] { return FQuit || !FQueue.empty(); });
            if (FQueue.empty())
                return;
            // The job is moved out and run without the lock, so the main thread can queue more
            // during a long save or download.
            job = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // An exception that left the thread function would end the program, and the busy count
        // would not be lowered.
        try {
            job();
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("TyufRecorder: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            LogMessage(QStringLiteral("TyufRecorder: unknown error"));
        }
        {
            std::lock_guard guard(FQueueLock);
            --FBusyJobs;
        }
        // Wakes WaitForFinishing, which shares this condition with the worker.
        FQueueCondition.notify_all();
    }
}

void TyufRecorder::WaitForFinishing()
{
    TyufLockRanks::WaitingFor("the recorder's finishing worker");
    {
        std::unique_lock guard(FQueueLock);
        // An empty queue would not be enough, since the last job may still be running.
        FQueueCondition.wait(guard, [this] { return FBusyJobs == 0; });
    }
    // The datasets handed back are freed by queued calls; run them now.
    QCoreApplication::sendPostedEvents(this);
}

void TyufRecorder::finishRun(const std::shared_ptr<Run>& run, const FinishInputs& in)
{
    QString guid;
    TyufLockRanks::WaitingFor("the recording's pool tasks");
    {
        std::unique_lock guard(run->lock);
        // The start call may still be under way when a short recording stops. Its id is needed for
        // the stop call, and an offset call has to end before that.
        run->cond.wait(guard, [&] { return run->tasks == 0; });
        guid = run->gameOnGUID;
    }
    applyResults(*run);
    if (!guid.isEmpty()) {
        // The stop call does not depend on the save, so the service ends its recording even when
        // the session file cannot be written.
        const TyufGameOnAnswer answer = GameOnGet(GameOnStopURL(run->gameOnHost, guid));
        LogMessage(answer.Error.isEmpty() ? QStringLiteral("TyufRecorder.SendStopRecordingGameOn: ") + answer.Text
                                          : answer.Error);
    }
    // A recording that needs no file counts as saved, so its dataset is freed and not kept for
    // another try.
    const bool saved = !in.createFile || saveRun(*run, in);
    // Handed back before the downloads, which can take long. From here on the dataset may be gone
    // at any moment, so the code below uses the Run's texts and the copied inputs.
    releaseRun(run, saved);
    if (in.useGameOnVideo && !guid.isEmpty()) {
        FinishInputs clips = in;
        const QString host = run->gameOnHost;
        LogMessage(QStringLiteral("Number of configured cameras: %1").arg(clips.cams.size()));
        const QString stamp = DateTimeFromDays(in.timestampDays).toString(QStringLiteral("yyyyMMdd hhmmss"));
        for (const TyufCamSetting& cam : clips.cams) {
            // The clip is named by the camera's GameOnID on the service, but by its CameraID plus
            // 1 in the local file.
            const QString url = GameOnClipURL(host, guid, cam.GameOnID);
            const QString target =
                withDelimiter(in.fileLocation) + stamp + QStringLiteral("_dome%1.mp4").arg(cam.CameraID + 1);
            LogMessage(QStringLiteral("TyufRecorder.StopRecording: Get file ") + url);
            LogMessage(QStringLiteral("TyufRecorder.StopRecording: Save as ") + target);
            const QString error = GameOnDownload(url, target);
            // A failed clip is logged and the loop goes on with the next camera.
            if (!error.isEmpty())
                LogMessage(QStringLiteral("TyufRecorder.StopRecording: Save file Error: ") + error);
        }
    }
}

bool TyufRecorder::saveRun(Run& run, const FinishInputs& in)
{
    TyufDataset& ds = *run.dataset;
    ds.SetRecording(false);
    // Creates missing parent folders too and succeeds when the folder exists. A failure returns
    // false, which keeps the session for another try.
    if (!in.fileLocation.isEmpty() && !QDir().mkpath(in.fileLocation)) {
        LogMessage(QStringLiteral("TyufRecorder.SaveDataSet: cannot create the folder ") + in.fileLocation);
        return false;
    }
    // The folder part is dropped, as the configured location decides where the file goes. A retry
    // finds the name set by the first try and starts from it.
    QString name = QFileInfo(ds.Filename()).fileName();
    if (name.isEmpty())
        name = DateTimeFromDays(ds.RecordingStartedAt()).toString(QStringLiteral("yyyyMMdd hhmm")) + QStringLiteral(".yuf");
    // The default name ends at the minute, so a second recording within that minute becomes "...
    // (2).yuf" instead of replacing the first.
    const QString file = uniqueFileIn(in.fileLocation.isEmpty() ? QStringLiteral(".") : in.fileLocation, name);
    ds.SetFilename(file);

    QStringList videoFiles;
    if (!in.videoDir.isEmpty())
        ds.FindMatchingVideoFiles(coaAttachOnly, in.videoDir, &videoFiles); // moved later under their own names
    {
        std::lock_guard guard(FVideoLock);
        // Replaces the list of the previous save; MoveVideoFiles works on the latest one.
        FVideoFiles = videoFiles;
    }

    TjepProgress progress;
    progress.updateCaption(tx("Saving dataset %1").arg(ds.Filename()));
    progress.updateMessage(QString());
    progress.updateDetails(QString());
    TyufSessionSaver saver;
    {
        std::lock_guard guard(FSaverLock);
        // Copied so that the lock is not held during a save, which would block SetSessionSaver.
        saver = FSaver;
    }
    QString error;
    try {
        // A missing saver counts as an error, so the session is kept instead of being freed
        // unwritten.
        error = saver ? saver(ds, file, &progress) : QStringLiteral("no session file writer is installed");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // An exception without a text would otherwise read as success, and the dataset would be
        // freed.
        if (error.isEmpty())
            error = QStringLiteral("unknown error");
    }
    if (!error.isEmpty()) {
        LogMessage(QStringLiteral("TyufRecorder.SaveDataSet: %1 not written: %2").arg(file, error));
        return false;
    }
    LogMessage(QStringLiteral("TyufRecorder.SaveDataSet: saved as ") + file);
    return true;
}

void TyufRecorder::releaseRun(const std::shared_ptr<Run>& run, bool saved)
{
    // A dataset kept for another try keeps its log handler.
    if (saved)
        run->dataset->SetOnLogMessage(nullptr);
    // Freed (or kept) on the main thread, which owns datasets.
    postQueuedCall(this, [this, run, saved] {
        if (!saved) {
            // Stays here until SaveDataSet queues it again or the destructor reports it lost.
            FUnsaved.push_back(run);
            return;
        }
        LogMessage(QStringLiteral("TyufRecorder.StopRecording: Freeing dataset"));
        // Frees the dataset but not the Run, whose other fields the worker may still be reading
        // for the downloads.
        run->dataset.reset();
    });
}

void TyufRecorder::moveVideoFiles(const QString& videoDir, const QString& fileLocation)
{
    QStringList files;
    {
        std::lock_guard guard(FVideoLock);
        // Works on a copy, so VideoFiles can be read while the moves and their pauses go on.
        files = FVideoFiles;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        // An entry reads "source=target". Without the sign the index is -1, and both left(-1) and
        // mid(0) give the whole text, so the file keeps its name.
        const qsizetype eq = files[i].indexOf(QLatin1Char('='));
        // Folder parts are dropped on both sides, so files go from the video folder straight into
        // the session folder.
        const QString source = QDir(videoDir).filePath(QFileInfo(files[i].left(eq)).fileName());
        const QString target = withDelimiter(fileLocation) + QFileInfo(files[i].mid(eq + 1)).fileName();
        bool moved = false;
        // Each failed try is followed by a pause, also the last one. Later jobs of the worker wait
        // meanwhile, a queued save included. QFile::rename also fails when the target exists.
        for (int attempt = 0; attempt < cMoveAttempts && !moved; ++attempt) {
            moved = QFile::rename(source, target);
            if (!moved)
                std::this_thread::sleep_for(std::chrono::milliseconds(FMovePauseMs));
        }
        if (!moved) {
            LogMessage(QStringLiteral("TyufRecorder.MoveVideoFiles: %1 could not be moved to %2").arg(source, target));
            std::lock_guard guard(FVideoLock);
            // The failed file and those after it stay listed for the next call: if the third of
            // five fails, mid(2) keeps the last three.
            FVideoFiles = files.mid(i);
            return;
        }
    }
    std::lock_guard guard(FVideoLock);
    // saveRun, which also writes this list, runs on the same worker, so nothing was added since
    // the copy was taken.
    FVideoFiles.clear();
}

} // namespace yuf
