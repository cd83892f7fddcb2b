// Around a recording: the live server's reports drive cameras, servers, ball tracking, the data
// log and the status; the web interface's and the record button's start and stop; the removal of
// old files into a trash under a temporary data folder.
#include "server/ServerTestSupport.h"

#include "outputs/protocol/Protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

struct RecordingTest : ::testing::Test {
    RecordingTest()
    {
        f.server->SetEnableRemoteControl(true);
        f.SetCameras(2);
        north = f.AddField("North");
        north->SetSystemType(mstPremium);
        north->EnableCamera(0);
        south = f.AddField("South");
        south->SetSystemType(mstPremium);
    }
    void create()
    {
        c = f.Make();
        c->Create();
        morning = f.AddPreparation(north->FieldID(), "Morning", {{"V1", 101, "Ann", {}}});
        evening = f.AddPreparation(south->FieldID(), "Evening", {{"V2", 102, "Bo", {}}});
        client = f.Connect(*c);
    }
    // The operator activates North with Morning and the measurement system runs.
    void activateByHand()
    {
        c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
        c->SelectPreparationIndex(c->State().PreparationValues.empty() ? -1 : 0);
        c->btnActivateFieldClick();
        c->MeasurementControlStateChanged(0, startRunning);
        ASSERT_EQ(c->MeasurementStatus(), imsActivated);
    }
    bool recording() { return waitUntil([&] { return c->Server()->Recording(); }); }

    ControllerFixture f;
    TyufFieldSettings* north = nullptr;
    TyufFieldSettings* south = nullptr;
    std::unique_ptr<ServerController> c;
    std::int32_t morning = 0, evening = 0;
    std::unique_ptr<DesktopPeer> client;
};

TEST_F(RecordingTest, TheLiveServersReportsDriveCamerasServersAndTheStatus)
{
    f.server->SetVideoRecording(true);
    f.server->SetJEPStoreDataLog(true);
    create();
    activateByHand();
    f.calls->clear();

    c->Server()->StartRecording(5, true);
    ASSERT_TRUE(recording());
    EXPECT_EQ(c->MeasurementStatus(), imsRecording);
    EXPECT_NE(c->VideoRecording().GetRecordingStartedAt(), 0.0);
    EXPECT_EQ(f.calls->filter(QRegularExpression("^Cam |^video|^ball")),
              (QStringList{"Cam 1 reset recording", "Cam 1 record 20240506 143000_dome1.mp4", "Cam 2 reset recording",
                           "ball tracking record ball", "ball tracking record video"}));
    EXPECT_EQ(f.Driver()->loggingStarts, 1);
    EXPECT_EQ(c->State().RecordButtonText, "Stop Rec");

    f.calls->clear();
    c->Server()->StopRecording();
    EXPECT_EQ(f.calls->filter(QRegularExpression("^Cam |^video|^ball")),
              (QStringList{"Cam 1 stop recording", "Cam 2 stop recording", "Cam 1 reset recording",
                           "Cam 2 reset recording", "ball tracking stop ball recording",
                           "ball tracking stop video recording"}));
    EXPECT_EQ(f.Driver()->loggingStops, 1);
    EXPECT_EQ(c->MeasurementStatus(), imsActivated); // activated by hand
    EXPECT_EQ(c->VideoRecording().GetRecordingStartedAt(), 0.0);
    ASSERT_TRUE(client->sync());
    const std::vector<TyufMeasurementStatus> told = Statuses(*client);
    EXPECT_EQ(std::count(told.begin(), told.end(), imsRecording), 2); // the status, then with the time left

    // Without camera recording the video server records for the length of the recording.
    f.server->SetVideoRecording(false);
    f.calls->clear();
    c->Server()->StartRecording(0, false);
    ASSERT_TRUE(recording());
    c->Server()->StopRecording();
    EXPECT_EQ(f.calls->filter(QRegularExpression("^video|record ")),
              (QStringList{"video start recording", "ball tracking record ball", "video stop recording"}));
}

TEST_F(RecordingTest, TheWebStartsTheActivatedPreparationAtOnceAndSelectsAnyOtherFirst)
{
    create();
    EXPECT_EQ(c->WebCallbacks().WebInterfaceStartRecording(999, 0), "Preparation not found");

    // Activated by a client for North with Morning: the start is the live server's at once.
    client->send(TyufProtocol::encodeActivateMeasurement(north->FieldID(), morning));
    ASSERT_TRUE(waitUntil([&] { return c->MeasurementStatus() == imsInitializing && !c->SetupPending(); }));
    c->MeasurementControlStateChanged(0, startRunning);
    ASSERT_EQ(c->MeasurementStatus(), imsActivated);
    const int setups = static_cast<int>(f.ServerLog(*c).filter("Start Selecting Field").size());
    EXPECT_EQ(c->WebCallbacks().WebInterfaceStartRecording(morning, 3), QString());
    ASSERT_TRUE(recording());
    EXPECT_EQ(f.ServerLog(*c).filter("Start Selecting Field").size(), setups);
    EXPECT_EQ(c->MeasurementStatus(), imsRecording);

    // The web's stop deactivates what was not activated by hand.
    c->WebCallbacks().WebInterfaceStopRecording();
    EXPECT_FALSE(c->Server()->Recording());
    EXPECT_EQ(c->MeasurementStatus(), imsIdle);

    // Another preparation: its pitch is selected after the call returned, then it records.
    c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
    c->btnActivateFieldClick(); // by hand: the web's start clears it
    EXPECT_EQ(c->WebCallbacks().WebInterfaceStartRecording(evening, 0), QString());
    EXPECT_EQ(c->Field(), north);
    EXPECT_FALSE(c->Server()->Recording());
    ASSERT_TRUE(recording());
    EXPECT_EQ(c->Field(), south);
    EXPECT_EQ(c->PrepareRecordingID(), evening);
    EXPECT_FALSE(c->ManualActivated());
    EXPECT_EQ(c->MeasurementStatus(), imsRecording);
}

TEST_F(RecordingTest, TheRecordButtonStopsARunningRecordingAndStartsTheChosenPreparation)
{
    f.server->SetCreateYuffile(true);
    create();
    activateByHand();
    EXPECT_TRUE(c->State().RecordButtonVisible);
    c->btnRecordClick();
    ASSERT_TRUE(recording());
    EXPECT_TRUE(c->State().MeasurementButtonsEnabled);
    c->btnRecordClick();
    EXPECT_FALSE(c->Server()->Recording());
    EXPECT_EQ(c->MeasurementStatus(), imsActivated);
    c->btnRecordClick();
    ASSERT_TRUE(recording());
    EXPECT_EQ(c->PrepareRecordingID(), morning);
}

TEST_F(RecordingTest, AForcedStopRebootsEveryCameraOnceConfirmed)
{
    create();
    ScriptedQuestions questions;
    f.calls->clear();
    c->Forcestoprecording1Click();
    EXPECT_EQ(questions.messages, QStringList{"This will reboot all camera's and takes about 30 seconds to complete"});
    EXPECT_TRUE(f.calls->filter("reboot").isEmpty());
    questions.answer = true;
    c->Forcestoprecording1Click();
    EXPECT_EQ(f.calls->filter("reboot"), (QStringList{"Cam 1 reboot", "Cam 2 reboot"}));
}

// A file with its time stamp that many days before the fake clock's today at noon.
QString oldFile(const QString& folder, const QString& name, int days, const QDateTime& now)
{
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();
    file.setFileTime(QDateTime(now.date().addDays(-days), QTime(12, 0)), QFileDevice::FileModificationTime);
    return path;
}

TEST_F(RecordingTest, OldFilesOfTheConfiguredFoldersGoToTheTrashAtADeactivation)
{
    const QString raw = f.dir.qpath() + "/raw";
    const QString video = f.dir.qpath() + "/video";
    const QString trash = f.dir.qpath() + "/trash-home";
    for (const QString& folder : {raw, raw + "/sub", video, trash})
        QDir().mkpath(folder);
    const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", trash.toLocal8Bit());
    f.server->SetJEPSavePath(raw);
    f.server->SetVideoDir(video);
    f.server->SetCleanupJEPFiles(true);
    f.server->SetCleanupVideo(true);
    create();
    const QDateTime now = f.clock.now();
    const QString threeDays = oldFile(raw, "a Recording.jep", 3, now);
    const QString yesterday = oldFile(raw, "b Recording.jep", 1, now);
    const QString oldLog = oldFile(raw, "data.log", 3, now);
    const QString twoDays = oldFile(raw, "c Recording.jep", 2, now);  // midnight two days ago is the limit
    const QString other = oldFile(raw, "notes.txt", 30, now);
    const QString below = oldFile(raw + "/sub", "d Recording.jep", 30, now);
    const QString target = oldFile(f.dir.qpath(), "outside.jep", 30, now);
    QFile::link(target, raw + "/link.jep");
    const QString oldVideo = oldFile(video, "20240428 100000_dome1.mp4", 8, now);
    const QString weekVideo = oldFile(video, "20240430 100000_dome1.mp4", 6, now);

    client->send(TyufProtocol::encodeActivateMeasurement(north->FieldID(), morning));
    ASSERT_TRUE(waitUntil([&] { return c->MeasurementStatus() == imsInitializing; }));
    EXPECT_TRUE(c->DeactivateMeasurement());

    for (const QString& gone : {threeDays, oldLog, oldVideo})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    for (const QString& kept : {yesterday, twoDays, other, below, target, weekVideo, raw + "/link.jep"})
        EXPECT_TRUE(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink()) << kept.toStdString();
    EXPECT_TRUE(QFile::exists(trash + "/Trash/files/a Recording.jep"));
    EXPECT_TRUE(QFile::exists(trash + "/Trash/files/20240428 100000_dome1.mp4"));
    QStringList deleted = f.ServerLog(*c).filter("CleanDirectory");
    deleted.sort();
    QStringList expected{"CleanDirectory - Deleted: " + oldVideo, "CleanDirectory - Deleted: " + threeDays,
                         "CleanDirectory - Deleted: " + oldLog};
    expected.sort();
    EXPECT_EQ(deleted, expected);

    // A relative or empty folder is never walked.
    const int lines = static_cast<int>(f.ServerLog(*c).size());
    const QString stays = oldFile(raw, "e Recording.jep", 3, now);
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(raw);
    for (const QString& folder : {QString(), QStringLiteral("."), QStringLiteral("../raw")})
        c->CleanDirectory(folder, "*", 0);
    QDir::setCurrent(workingFolder);
    EXPECT_TRUE(QFile::exists(stays));
    EXPECT_EQ(f.ServerLog(*c).size(), lines);

    if (previousDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previousDataHome);
}

} // namespace
} // namespace yuf::test
