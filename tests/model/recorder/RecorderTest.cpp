// The recorder's life cycle on a real client database: a timed recording without session file,
// the maximum recording time on the monotonic clock, the main road from live samples through the
// processing thread to the session file in the server's folder (a name of its own per recording,
// each recording's own synchronisation pair), a failed save kept for a retry, a start while a
// recording runs, the camera list and the video files moved next to the session file, and the
// live server's ring kept fed while a slow save runs.
#include "RecorderTestSupport.h"
#include "SessionFixture.h"

#include "model/recorder/Recorder.h"
#include "outputs/liveserver/LiveServerSupport.h"
#include "outputs/liveserver/RecorderAdapter.h"
#include "shared/config/ServerConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

using namespace yuf;
using namespace yuf::test;

// Generous: the threads may crawl on a loaded machine or under a sanitizer.
constexpr int cWaitMs = 60000;

namespace {

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest()
    {
        TyufServerConfig& c = *ServerConfig();
        c.SetVideoDir(videoDir());
        c.SetYufFileLocation(fileDir());
        c.SetStoreLiveDataInterval(1000);
        c.SetUseGameOnVideoRecording(false);
        recorder.SetCallback(&owner);
        recorder.SetPreparationID(session.preparation);
        recorder.SetSessionSaver(saves.saver());
        recorder.SetMovePauseMs(1);
    }
    ~RecorderTest() override
    {
        saves.release();
        recorder.StopRecording();
        recorder.WaitForFinishing();
    }

    QString videoDir() const { return dir.qpath() + "/video/"; }
    QString fileDir() const { return dir.qpath() + "/sessions/"; }
    bool marker() const { return QFileInfo::exists(videoDir() + "video.on"); }

    // Samples at 10 Hz of two athletes from session time `from` for `ms`.
    void feed(std::int32_t from, std::int32_t ms)
    {
        for (std::int32_t t = from; t < from + ms; t += 100) {
            recorder.ProcessPositionSample(liveSample(1001, t, shuttleX(t), 10000, 110, 5000));
            recorder.ProcessPositionSample(liveSample(1002, t, 5000, 5000, 150));
        }
    }

    TempDir dir;
    SessionFixture session;
    FakeClock clock{5000, QDateTime(QDate(2024, 5, 6), QTime(14, 30))};
    Owner owner;
    SaveLog saves;
    TyufRecorder recorder{&clock};
};

} // namespace

TEST_F(RecorderTest, WithoutSessionFileOnlyTheTimedStateAndTheMarkerLive)
{
    recorder.StartRecording(123, false);
    EXPECT_TRUE(recorder.Recording());
    EXPECT_EQ(recorder.LastSampleRecorded(), 123);
    EXPECT_TRUE(marker());
    EXPECT_EQ(recorder.Dataset(), nullptr);
    feed(0, 1000); // nothing to record into
    EXPECT_EQ(recorder.GetDatasetGUID(), "");
    EXPECT_EQ(recorder.GetRecordingDuration(), 0);
    owner.log.clear();
    recorder.StopRecording();
    recorder.WaitForFinishing();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(marker());
    EXPECT_EQ(owner.log, (QStringList{"TyufRecorder.StopRecording: Begin", "TyufRecorder.StopRecording: End"}));
    EXPECT_EQ(saves.count(), 0u);
}

TEST_F(RecorderTest, TheMaximumRecordingTimeRunsOnTheMonotonicClock)
{
    EXPECT_FALSE(recorder.CheckContinueRecording());
    EXPECT_EQ(recorder.GetRemainingRecordingTimeInMS(), 0);
    recorder.SetMaxRecordingTimeInMin(0);
    recorder.StartRecording(0, false);
    clock.advance(5 * 3600 * 1000);
    EXPECT_TRUE(recorder.CheckContinueRecording()) << "no maximum";
    EXPECT_EQ(recorder.GetRemainingRecordingTimeInMS(), -1);
    recorder.StopRecording();

    recorder.SetMaxRecordingTimeInMin(1);
    recorder.StartRecording(0, false);
    EXPECT_EQ(recorder.RecordingStopAtInMS(), std::llround(recorder.RecordingStartedAt() * 86400000.0) + 60000);
    EXPECT_EQ(recorder.GetRemainingRecordingTimeInMS(), 60000);
    clock.setTick(clock.tickCount() + 59999);
    // The wall clock jumps (a time-server correction): the recording neither ends nor lengthens.
    clock.setNow(clock.now().addSecs(3600));
    EXPECT_TRUE(recorder.CheckContinueRecording());
    EXPECT_EQ(recorder.GetRemainingRecordingTimeInMS(), 1);
    clock.setTick(clock.tickCount() + 1);
    EXPECT_FALSE(recorder.CheckContinueRecording());
    EXPECT_EQ(recorder.GetRemainingRecordingTimeInMS(), 0);
    recorder.StopRecording();
}

TEST_F(RecorderTest, LiveSamplesBecomeASessionFileInTheServersFolderWithANameOfItsOwn)
{
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        owner.firstMS = 36000000 + n;
        recorder.StartRecording(0, true);
        TyufDataset* ds = recorder.Dataset();
        ASSERT_NE(ds, nullptr);
        EXPECT_TRUE(ds->Recording());
        EXPECT_EQ(ds->PrepareRecordingID(), session.preparation);
        EXPECT_EQ(ds->LiveIndexCalcDelay(), 1050);
        EXPECT_EQ(ds->StorePositionInterval(), 1000);
        feed(0, 5000);
        EXPECT_EQ(ds->DurationInMS(), 4900);
        EXPECT_EQ(recorder.GetRecordingDuration(), 4900);
        EXPECT_FALSE(recorder.GetDatasetGUID().isEmpty());
        // The processing thread extends the live index on its own.
        ASSERT_TRUE(waitUntil([&] { return ds->GetTransponderByTP(1)->LiveUpdateTimestamp() > 0; }, cWaitMs));
        recorder.StopRecording();
        EXPECT_EQ(recorder.Dataset(), nullptr);
        recorder.WaitForFinishing();
    }
    ASSERT_EQ(saves.count(), 2u);
    EXPECT_EQ(owner.lines("Synchronisatiedata").size(), 2) << "each recording takes its own pair";
    EXPECT_EQ(saves.saved[0].syncJEP, 36000000);
    EXPECT_EQ(saves.saved[1].syncJEP, 36000001);
    EXPECT_EQ(saves.saved[0].samples, 2 * 49) << "every sample after the first of each athlete";
    // Both in the server's folder; started within the same minutes, the second takes a suffix.
    const QFileInfo first(saves.saved[0].file), second(saves.saved[1].file);
    EXPECT_EQ(first.absolutePath(), QDir(fileDir()).absolutePath());
    EXPECT_TRUE(first.fileName().endsWith(".yuf"));
    EXPECT_TRUE(first.exists());
    EXPECT_TRUE(second.exists());
    EXPECT_NE(first.fileName(), second.fileName());
    if (first.fileName().left(18) == second.fileName().left(18)) {
        EXPECT_EQ(second.fileName(), first.completeBaseName() + " (2).yuf");
    }
    EXPECT_EQ(owner.lines("TyufRecorder.StopRecording: Freeing dataset").size(), 2);
}

// The session file itself: written by the dataset's own writer and read back whole.
TEST_F(RecorderTest, TheSessionFileReadsBackWithWhatWasRecorded)
{
    recorder.SetSessionSaver(TyufRecorder::SessionFileWriter());
    recorder.StartRecording(0, true);
    feed(0, 10000);
    RyufEventFromWeb goal;
    goal.EventType = gpetMarker;
    goal.EventGUID = QUuid::createUuid();
    goal.EventText = QStringLiteral("Goal");
    recorder.ProcessEventFromWeb(goal);
    const QUuid guid = recorder.Dataset()->DatasetGUID();
    recorder.StopRecording();
    recorder.WaitForFinishing();
    const QStringList files = QDir(fileDir()).entryList({"*.yuf"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile raw(fileDir() + files[0]);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.read(6), QByteArray("YUFDS\xAA", 6)) << "magic and version 170";

    TyufDataset back;
    ASSERT_EQ(back.retrieve(fileDir() + files[0], nullptr), 0);
    EXPECT_EQ(back.DatasetGUID(), guid);
    EXPECT_EQ(back.DurationInMS(), 9900);
    ASSERT_EQ(back.getTransponderCount(), 2);
    EXPECT_EQ(back.GetTransponderByTP(1)->SampleCount(), 99);
    EXPECT_EQ(back.GetTransponderByTP(1)->GetAthleteName(), "Runner");
    ASSERT_EQ(back.getMarkerCount(), 1);
    EXPECT_EQ(back.getMarkerPtr(0)->Description(), "Goal");
}

TEST_F(RecorderTest, ASessionFileThatCannotBeWrittenKeepsItsDatasetForARetry)
{
    saves.failures = 1;
    recorder.StartRecording(0, true);
    feed(0, 2000);
    recorder.StopRecording();
    recorder.WaitForFinishing();
    EXPECT_EQ(recorder.UnsavedDatasetCount(), 1);
    EXPECT_EQ(owner.lines("not written: disk full").size(), 1);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(owner.lines("Freeing dataset").size(), 0);

    recorder.SaveDataSet();
    recorder.WaitForFinishing();
    EXPECT_EQ(recorder.UnsavedDatasetCount(), 0);
    ASSERT_EQ(saves.count(), 1u);
    EXPECT_EQ(saves.saved[0].samples, 2 * 19);
    EXPECT_EQ(owner.lines("Freeing dataset").size(), 1);
}

TEST_F(RecorderTest, AStartWhileRecordingSavesThatSessionFirst)
{
    recorder.StartRecording(0, true);
    feed(0, 1000);
    TyufDataset* before = recorder.Dataset();
    recorder.StartRecording(77, true);
    EXPECT_EQ(owner.lines("Unexpected assigned Dataset").size(), 1);
    EXPECT_EQ(owner.lines("Dataset is still recording stop current recording").size(), 1);
    EXPECT_NE(recorder.Dataset(), nullptr);
    EXPECT_NE(recorder.Dataset(), before);
    EXPECT_EQ(recorder.Dataset()->DurationInMS(), 0);
    EXPECT_EQ(recorder.LastSampleRecorded(), 77);
    recorder.WaitForFinishing();
    EXPECT_EQ(saves.count(), 1u);
}

TEST_F(RecorderTest, CamerasBecomeTracksAndRecordedVideoFilesMoveNextToTheSessionFile)
{
    owner.cams.resize(2);
    owner.cams[0].CameraID = 0;
    owner.cams[1].CameraID = 1;
    recorder.StartRecording(0, true);
    ASSERT_EQ(recorder.Dataset()->GetCameraCount(), 2);
    EXPECT_EQ(owner.lines("Number of configured cameras: 2").size(), 1);
    feed(0, 3000);
    // A dome's file of this recording in the video folder, one of another recording.
    const QString prefix = DateTimeFromDays(recorder.Dataset()->RecordingStartedAt()).toString("yyyyMMdd hhmm");
    for (const QString& name : {prefix + "-dome1.mp4", QString("19990101 1200-dome1.mp4")}) {
        QFile f(videoDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    recorder.StopRecording();
    recorder.MoveVideoFiles();
    recorder.WaitForFinishing();
    ASSERT_EQ(saves.count(), 1u);
    EXPECT_EQ(saves.saved[0].cameras, 2);
    // Linked and moved under its own name.
    EXPECT_EQ(saves.saved[0].videoStreams, QStringList{prefix + "-dome1.mp4"});
    EXPECT_TRUE(QFileInfo::exists(fileDir() + prefix + "-dome1.mp4"));
    EXPECT_EQ(QDir(fileDir()).entryList({"*dome*"}, QDir::Files), QStringList{prefix + "-dome1.mp4"});
    EXPECT_FALSE(QFileInfo::exists(videoDir() + prefix + "-dome1.mp4"));
    EXPECT_TRUE(QFileInfo::exists(videoDir() + "19990101 1200-dome1.mp4")) << "another recording's file";
    EXPECT_TRUE(recorder.VideoFiles().isEmpty());
}

// The recorder's own snapshots (not the dataset's snapshot list): the ball left out, the window
// ending 2 s before the newest data.
TEST_F(RecorderTest, ItsSnapshotsLeaveOutTheBallAndEndTwoSecondsBeforeTheData)
{
    session.Scratch().Exec("update AVAILABLE_TRANSPONDERS set ATP_ROLE = 1 where ATP_ANTENNA1_ID = 1002");
    recorder.StartRecording(0, true);
    ASSERT_EQ(recorder.Dataset()->GetTransponderByAtenna(1002)->Role(), roleBall);
    feed(0, 5000); // up to 4.9 s; the runner is at shuttleX(t)
    std::vector<std::unique_ptr<IyufdbPosition>> positions;
    const auto runnerAt = [&](std::int32_t begin, std::int32_t end) {
        positions.clear();
        recorder.GetPositions(positions, begin, end, 7);
        return positions.size() == 1 ? positions[0]->Fields().Fx_pos : 0.0;
    };
    ASSERT_TRUE(waitUntil([&] { return std::abs(runnerAt(0, 0) - shuttleX(2900) / 1000.0) < 0.2; }, cWaitMs))
        << positions.size();
    EXPECT_EQ(positions[0]->Fields().FTpID, 1);
    EXPECT_NEAR(runnerAt(100, 4000), shuttleX(2900) / 1000.0, 0.2) << "beyond the newest data less 2 s";
    EXPECT_NEAR(runnerAt(-500, 1000), shuttleX(1000) / 1000.0, 0.2);
    recorder.StopRecording();
    positions.clear();
    recorder.GetPositions(positions, 0, 0, 7);
    EXPECT_TRUE(positions.empty()) << "nothing while not recording";
}

TEST_F(RecorderTest, AVideoFileThatCannotBeMovedEndsTheMovesAndTheListIsKept)
{
    recorder.StartRecording(0, true);
    feed(0, 2000);
    const QString prefix = DateTimeFromDays(recorder.Dataset()->RecordingStartedAt()).toString("yyyyMMdd hhmm");
    QFile(videoDir() + prefix + "-dome1.mp4").open(QIODevice::WriteOnly);
    recorder.StopRecording();
    recorder.WaitForFinishing();
    ASSERT_EQ(recorder.VideoFiles().size(), 1);
    QDir().mkpath(fileDir() + prefix + "-dome1.mp4"); // the target name is taken by a folder
    recorder.MoveVideoFiles();
    recorder.WaitForFinishing();
    EXPECT_EQ(recorder.VideoFiles().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(videoDir() + prefix + "-dome1.mp4"));
    EXPECT_EQ(owner.lines("could not be moved").size(), 1);
}

TEST_F(RecorderTest, UseGameOnVideoRecordingNamesAStreamPerCameraTrack)
{
    ServerConfig()->SetUseGameOnVideoRecording(true);
    owner.cams.resize(2);
    owner.cams[1].CameraID = 1;
    recorder.StartRecording(0, true);
    feed(0, 2000);
    const QString stamp = DateTimeFromDays(recorder.Dataset()->TimestampDays()).toString("yyyyMMdd hhmmss");
    recorder.StopRecording();
    recorder.WaitForFinishing();
    ServerConfig()->SetUseGameOnVideoRecording(false);
    ASSERT_EQ(saves.count(), 1u);
    EXPECT_EQ(saves.saved[0].videoStreams, (QStringList{stamp + "_dome1.mp4", stamp + "_dome2.mp4"}));
}

// The live server keeps feeding its recorder from the ring while the previous session is still
// being written: nothing of the next recording is lost.
TEST_F(RecorderTest, TheRingStaysFedWhileASlowSaveRuns)
{
    ServerConfig()->SetCreateYuffile(true);
    auto adapter = std::make_unique<TyufServerRecorderAdapter>(std::make_unique<TyufRecorder>(&clock));
    TyufRecorder& rec = adapter->Recorder();
    rec.SetPreparationID(session.preparation);
    rec.SetSessionSaver(saves.saver());
    FakeServerCallbacks callbacks;
    TyufJEPServer server(std::move(adapter), &clock);
    server.SetCallback(&callbacks);
    std::uint32_t stamp = 360000000;
    auto feedServer = [&](int samples) {
        for (int i = 0; i < samples; ++i, stamp += 1000) { // 100 ms apart
            RyufPositionRec r;
            r.AntennaID = 1001;
            r.TimeStampInMS = static_cast<std::int32_t>(stamp / 10);
            r.XinMM = 1000 + i;
            r.YinMM = 1000;
            r.Valid = true;
            server.PositionDataRecevied(nullptr, r);
        }
        server.onUpdateTimer();
    };

    server.handleStartRecording(0, false);
    feedServer(100);
    saves.hold = true;
    server.handleStopRecording();
    ASSERT_TRUE(saves.waitForSave()) << "the first session is being written";

    server.handleStartRecording(0, false);
    for (int tick = 0; tick < 20; ++tick)
        feedServer(1000); // 20,000 samples: two thirds of the ring, while the save still waits
    EXPECT_EQ(saves.count(), 0u);
    saves.release();
    server.handleStopRecording();
    rec.WaitForFinishing();
    ASSERT_EQ(saves.count(), 2u);
    EXPECT_EQ(saves.saved[0].samples, 99);
    EXPECT_EQ(saves.saved[1].samples, 19999) << "every sample after the first";
}

// Client items reach the recording dataset while its processing thread runs; outside a recording
// they are dropped.
TEST_F(RecorderTest, ClientItemsReachTheRecordingWhileTheProcessingThreadRuns)
{
    TyufTransponderData edited(nullptr, false);
    edited.SetAntenna1ID(1001);
    edited.SetAthleteName(QStringLiteral("Before"));
    recorder.ProcessTPFromClient(edited); // not recording: nothing to change

    recorder.StartRecording(0, true);
    TyufDataset* ds = recorder.Dataset();
    for (std::int32_t t = 0; t < 20000; t += 2000) {
        // Taken before the samples go in: the updater may have taken them all in before the
        // items below are sent, and then it has nothing left to move on to.
        const TyufTransponderData* first = ds->GetTransponderByTP(1);
        const std::int32_t before = first ? first->LiveUpdateTimestamp() : 0;
        feed(t, 2000);
        edited.SetAthleteName(QStringLiteral("Ada %1").arg(t));
        edited.SetSpeedFrameInterval(t % 4000 == 0 ? 300 : 500);
        recorder.ProcessTPFromClient(edited);
        RyufEventFromWeb marker;
        marker.EventType = gpetMarker;
        marker.EventGUID = QUuid::createUuid();
        marker.EventText = QStringLiteral("M%1").arg(t);
        recorder.ProcessEventFromWeb(marker);
        TyufTransponderData* tp = ds->GetTransponderByTP(1);
        ASSERT_TRUE(waitUntil([&] { return tp->LiveUpdateTimestamp() > before; }, cWaitMs)) << "the updater ran meanwhile";
    }
    TyufGame game(nullptr, 0, gameExercise);
    game.SetName(QStringLiteral("From a client"));
    recorder.ProcessGameFromClient(game);
    EXPECT_EQ(ds->GetTransponderByAtenna(1001)->GetAthleteName(), "Ada 18000");
    EXPECT_EQ(ds->getMarkerCount(), 10);
    EXPECT_EQ(ds->GameByGUID(game.GUID())->Name(), "From a client");
    EXPECT_EQ(recorder.ChangeEventTimestamp(GUIDToString(ds->getMarkerPtr(0)->GUID()), 1234), 1);
    EXPECT_EQ(ds->getMarkerPtr(0)->TimeposInMS(), 1234);
    EXPECT_EQ(recorder.TransponderByAntennaID(1002), ds->GetTransponderByTP(2));
    recorder.StopRecording();
    EXPECT_EQ(recorder.ChangeEventTimestamp(QStringLiteral("{00000000-0000-0000-0000-000000000000}"), 5), 0);
    recorder.ProcessEventFromWeb(RyufEventFromWeb{});
}
