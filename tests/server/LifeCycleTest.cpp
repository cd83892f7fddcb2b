// Creation, closing and destruction of the controller: the order of the components, the closing
// refusal, the window placement in the registry.
#include "server/ServerTestSupport.h"

#include "shared/thread/TimeOutManager.h"
#include "video/recordingserver/RecordingServerClient.h"

#include <QFile>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// The tests take a controller through Create, CloseQuery, Close and Destroy and read the order of
// events from two records: the fixture's call list, and the server log the controller writes. The
// call list is cleared between phases, so each expectation covers one phase. between cuts a
// section out of the log with both end lines included: indexes 2 and 5 give mid(2, 4). It returns
// an empty list when either line is missing or the last comes before the first, so a broken order
// fails the comparison.
QStringList between(const QStringList& lines, const QString& first, const QString& last)
{
    const auto from = lines.indexOf(first);
    const auto to = lines.indexOf(last);
    return from < 0 || to < from ? QStringList() : lines.mid(from, to - from + 1);
}

TEST(ServerLifeCycle, ComponentsAreCreatedWiredAndFreedInOrder)
{
    ControllerFixture f;
    f.SetCameras(2);
    auto c = f.Make();
    TyufDetachedView view;
    c->Create(&view);
    // The cameras are initialised twice: once right after each is created, and again when both
    // exist. The recording server must precede the video compilation, which is initialised with
    // it.
    EXPECT_EQ(*f.calls, (QStringList{"create measurement control", "create recorder",
                                     "create live server with recorder", "create video client",
                                     "create ball tracking", "create recording server", "create video compilation",
                                     "video compilation init with recording server", "create web server",
                                     "create Cam 1", "init Cam 1", "create Cam 2", "init Cam 2", "init Cam 1",
                                     "init Cam 2", "version check"}));
    EXPECT_EQ(gDatabaseManager, c.get());
    EXPECT_TRUE(c->GUITimerActive());
    EXPECT_TRUE(TimeOutManager().isActive());
    EXPECT_GT(c->Server()->Port(), 0);
    EXPECT_TRUE(c->State().StatusPanel2Visible);
    EXPECT_TRUE(c->State().Caption.startsWith(QStringLiteral("yufServer - v"))) << c->State().Caption.toStdString();
    EXPECT_TRUE(c->State().Caption.contains(QStringLiteral(" RELEASE ("))) << c->State().Caption.toStdString();
    EXPECT_EQ(c->WebCallbacks().ServerHint(), QStringLiteral("WebServer not enabled"));
    EXPECT_EQ(c->WebCallbacks().ServerImage(), 3);
    // The state tree has the measurement-system entry of field 0.
    ASSERT_EQ(c->StateObject()->JEPSytems().Count(), 1);
    EXPECT_EQ(c->StateObject()->JEPSytems().Item(0)->FieldID(), 0);
    // The database log names both databases, their files and masked connection strings.
    const QStringList databaseLog = ControllerFixture::Lines(c->DatabasesLog());
    EXPECT_TRUE(databaseLog.contains(QStringLiteral("ServerConfig: 0.0 - ") + f.server->IniFileName()))
        << databaseLog.join('\n').toStdString();

    // Cleared so that the next list holds the closing calls alone.
    f.calls->clear();
    ASSERT_TRUE(c->CloseQuery(false));
    c->Close();
    EXPECT_FALSE(c->GUITimerActive());
    // Cameras are finalised in creation order but freed in reverse, and the recording server and
    // ball tracking are stopped before either camera is touched.
    EXPECT_EQ(*f.calls, (QStringList{"recording server clear cameras", "recording server stop recording",
                                     "recording server disconnect", "ball tracking stop", "finalize Cam 1",
                                     "finalize Cam 2", "free Cam 2", "free Cam 1", "video stop recording"}));
    f.calls->clear();
    c->Destroy();
    // The video compilation was given the recording server at creation, so it goes first and the
    // recording server last.
    EXPECT_EQ(*f.calls, (QStringList{"free video compilation", "free ball tracking", "free video client",
                                     "free recording server"}));
    EXPECT_EQ(c->GUITimerTag(), -1);
    EXPECT_EQ(gDatabaseManager, nullptr);
    // Destroy empties the controller but does not delete it: c still owns the object, so its
    // accessors can be asked.
    EXPECT_EQ(c->Server(), nullptr);
    EXPECT_FALSE(TimeOutManager().isActive());
    // Destroy stopped the manager, which is reached through a global function, so it is started
    // again for tests that run later in this process.
    TimeOutManager().start();

    const QStringList log = f.ServerLog(*c);
    // The log also shows steps that the call list lacks, such as the freeing of FServer and
    // FPrepareRec between the clients and the recording server.
    EXPECT_EQ(between(log, "FormClose: Start", "FormDestroy: Finished"),
              (QStringList{"FormClose: Start", "FormClose: Stop data collector", "FormClose: Stop RecordingServer",
                           "FormClose: Stop BallTracking", "FormClose: Finalize Cameras", "FormClose: Stop VideoClient",
                           "FormClose: Finished", "FormClose: Writing to ini file", "FormDestroy: Start",
                           "FormDestroy: JEPControl stopped", "FormDestroy: TimeoutManager Stopped",
                           "FormDestroy: VideoCompilation Freed", "FormDestroy: FMeasurementPitches Freed",
                           "FormDestroy: FPrepareRec Freed", "FormDestroy: FBallTrackingClient Freed",
                           "FormDestroy: FVideoClient Freed", "FormDestroy: FServer Freed",
                           "FormDestroy: FCameras Freed", "FormDestroy: FRecordingServer Freed",
                           "FormDestroy: Finished"}))
        << log.join('\n').toStdString();
}

TEST(ServerLifeCycle, StandInsLogThatTheirComponentIsNotAvailable)
{
    ControllerFixture f;
    // Emptying the component factories before Make leaves the controller with its own defaults
    // instead of the fixture's fakes.
    f.components = {};
    f.server->SetUseVideoRecordingServer(true);
    auto c = f.Make();
    c->Create();
    const QStringList log = f.ServerLog(*c);
    EXPECT_NE(dynamic_cast<TyufRecordingServerObject*>(c->RecordingServer()), nullptr) << "the real client by default";
    EXPECT_TRUE(log.contains("CheckNewVersion: not available"));
    // Without a recorder the live server records nothing and the window may close.
    EXPECT_FALSE(c->Server()->Recording());
    EXPECT_TRUE(c->CloseQuery(false));
}

TEST(ServerLifeCycle, ClosingIsRefusedWhileRecordingUnlessShiftOrForced)
{
    ControllerFixture f;
    auto c = f.Make();
    c->Create();
    ScriptedQuestions questions;
    f.recorder->recording = true;
    EXPECT_FALSE(c->CloseQuery(false));
    EXPECT_EQ(questions.messages, QStringList{"1 You can't close while recording or clients with live data"});
    // The argument true lets the close through for this one call; SetForcedClose does so even when
    // the argument is false.
    EXPECT_TRUE(c->CloseQuery(true));
    c->SetForcedClose(true);
    EXPECT_TRUE(c->CloseQuery(false));
    // Still one message, from the refusal: the two permitted closes ask nothing.
    EXPECT_EQ(questions.messages.size(), 1);
    f.recorder->recording = false;
}

TEST(ServerLifeCycle, PlacementIsKeptOnTheDesktop)
{
    const QRect desktop(0, 0, 1920, 1080);
    // With 800 wide windows on a 1920 desktop, x = 1500 leaves 420 pixels visible and is kept,
    // while x = 1600 leaves 320 and moves to 1920 - 800 = 1120. At y = 900 the window moves up to
    // 1080 - 600 = 480. The left edge is stricter: x = -300 still shows 500 pixels, yet moves to
    // 0.
    struct Case {
        QRect stored, expected;
    } cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},
        {{1500, 50, 800, 600}, {1500, 50, 800, 600}},  // half of it still on the desktop
        {{1600, 50, 800, 600}, {1120, 50, 800, 600}},  // flush with the right edge
        {{5000, 900, 800, 600}, {1120, 480, 800, 600}},
        {{-300, -20, 800, 600}, {0, 0, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepOnDesktop(c.stored, desktop), c.expected) << c.stored.x() << "," << c.stored.y();
    // A desktop that does not start at 0.
    EXPECT_EQ(KeepOnDesktop({-100, 10, 800, 600}, {1920, 0, 1920, 1080}), QRect(1920, 10, 800, 600));
}

TEST(ServerLifeCycle, PlacementAndGridColumnsGoToTheRegistryAndComeBack)
{
    ControllerFixture f;
    {
        // The first controller lives in an inner scope, so it is gone before the second one reads
        // what it stored through the same fixture.
        auto c = f.Make();
        TyufDetachedView view;
        view.FPlacement = QRect(2500, 40, 900, 700);
        c->Create(&view);
        // 2500 lies beyond the right edge, so the window ends flush with it: 1920 - 900 = 1020.
        EXPECT_EQ(view.Placement(), QRect(1020, 40, 900, 700)); // kept on the desktop at start
        // Changed after Create, so the values found in the registry below can only come from what
        // Close writes.
        view.FPlacement = QRect(30, 40, 900, 700);
        c->Grid().SetColumnVisible(c->Grid().ColumnIndex("tvTPVest"), false);
        c->Close();
    }
    // The defaults passed to these reads differ from the expected values, so a key that was never
    // written fails the check.
    EXPECT_EQ(gRegHelper->ReadInteger("TKelvaroServerMainForm", "Left", -1), 30);
    EXPECT_EQ(gRegHelper->ReadInteger("TKelvaroServerMainForm", "Height", -1), 700);
    EXPECT_FALSE(gRegHelper->ReadBool("TKelvaroServerMainForm", "tvTPVest", true));
    EXPECT_TRUE(gRegHelper->ReadBool("TKelvaroServerMainForm", "tvTPName", false));
    // Camera columns and the D.n.a.s. column are not the operator's to show or hide.
    QFile stored(f.dir.qpath() + "/registry.ini");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The raw text is searched because a read with a default cannot tell a missing key from a
    // stored one. Finding tvTPVest first shows that columns were written at all, which gives the
    // absence of tvTPDNAS its meaning.
    const QString text = QString::fromUtf8(stored.readAll());
    EXPECT_TRUE(text.contains("tvTPVest=")) << text.toStdString();
    EXPECT_FALSE(text.contains("tvTPDNAS")) << text.toStdString();

    auto c = f.Make();
    TyufDetachedView view;
    c->Create(&view);
    // This view was given no placement, so the rectangle comes from the registry.
    EXPECT_EQ(view.Placement(), QRect(30, 40, 900, 700));
    EXPECT_FALSE(c->Grid().Column(c->Grid().ColumnIndex("tvTPVest")).Visible);
}

} // namespace
} // namespace yuf::test
