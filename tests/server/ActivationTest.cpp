// Measurement activation: a desktop client's request on a real loopback connection, the readiness
// rules, the watchdog on the fake clock, the servers' connection states, deactivation and the
// prepared-recording selector.
#include "server/ServerTestSupport.h"

#include "database/prepare/PrepareRecordings.h"
#include "outputs/protocol/Protocol.h"
#include "shared/db/Query.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace yuf::test {
namespace {

// A controller with one JEP pitch and a preparation of two transponders, and a desktop client.
struct Rig {
    // The order matters: configure runs when the pitch exists and the defaults are set, so it can
    // override them, but before the controller is made, so that Create() already meets the final
    // settings. The preparation and the client's connection follow.
    explicit Rig(const std::function<void(Rig&)>& configure = {})
    {
        f.server->SetEnableRemoteControl(true);
        f.server->SetFieldSelectionRequired(true);
        pitch = f.AddField("North");
        pitch->SetSystemType(mstPremium);
        if (configure)
            configure(*this);
        c = f.Make();
        c->Create();
        prep = f.AddPreparation(pitch->FieldID(), "Morning", {{"V1", 101, "Ann", {}}, {"V2", 102, "Bo", {}}});
        client = f.Connect(*c);
    }
    // The client asks for the pitch and waits until the controller has handled it.
    void activate()
    {
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on. The
        // event loop is run once more after the sync for work that is still queued.
        client->send(TyufProtocol::encodeActivateMeasurement(pitch->FieldID(), prep));
        ASSERT_TRUE(client->sync());
        QCoreApplication::processEvents();
    }
    // Reports the tracking system as running, the event an activation waits for while remote
    // control is enabled.
    void running() { c->MeasurementControlStateChanged(0, startRunning); }
    void liveData()
    {
        // The client names its user before it asks for live data. The wait is for a count of
        // exactly one, so this fits a rig in which no other client has live data yet.
        client->send(TyufProtocol::encodeAuthenticatedUser("coach"));
        client->send(TyufProtocol::encodeLiveData(1));
        ASSERT_TRUE(waitUntil([&] { return c->Server()->NumberClientsLiveData() == 1; }));
    }
    void record()
    {
        c->Server()->StartRecording(0, false);
        // The start is waited for, so that a test which goes on from here finds the recording
        // running.
        ASSERT_TRUE(waitUntil([&] { return c->Server()->Recording(); }));
    }
    std::vector<TyufMeasurementStatus> answers()
    {
        // The sync brings in what the controller has sent so far. The result covers the whole
        // connection and is not emptied by reading, so a second activation shows as a second
        // entry.
        EXPECT_TRUE(client->sync());
        return ActivationAnswers(*client);
    }

    // Members are destroyed in reverse order: the client goes first, then the controller, and the
    // fixture they both use last. Moving f down would break that.
    ControllerFixture f;
    TyufFieldSettings* pitch = nullptr;
    std::unique_ptr<ServerController> c;
    std::int32_t prep = 0;
    std::unique_ptr<DesktopPeer> client;
};

TEST(Activation, AClientsRequestSetsUpThePitchAndIsAnsweredOnceEverythingRuns)
{
    Rig r;
    r.activate();
    ASSERT_EQ(r.c->MeasurementStatus(), imsInitializing);
    ASSERT_NE(r.f.Driver(), nullptr);
    // Set up but not yet running: the driver exists, the two transponders and the preparation are
    // loaded, and the client has no answer yet because the system has not reported its state.
    EXPECT_EQ(r.f.Driver()->initializes, 1); // the measurement control was started
    EXPECT_EQ(r.c->Server()->AntennaList().Count(), 2);
    EXPECT_EQ(r.c->State().PreparationItems, QStringList{"Morning"});
    EXPECT_TRUE(r.answers().empty());
    EXPECT_TRUE(r.c->ActivationTimerEnabled());
    EXPECT_EQ(r.c->ActivationChecksLeft(), 30);

    // The state report alone completes the activation; the clock is not advanced, so no watchdog
    // check is involved.
    r.running();
    EXPECT_EQ(r.c->MeasurementStatus(), imsActivated);
    EXPECT_FALSE(r.c->ActivationTimerEnabled());
    EXPECT_EQ(r.answers(), std::vector<TyufMeasurementStatus>{imsActivated});
    EXPECT_TRUE(Texts(*r.client).contains("1 JEP Server measurement started"));
    const std::vector<TyufMeasurementStatus> told = Statuses(*r.client);
    // Only the last two statuses are compared, since the client may have heard others before its
    // request.
    EXPECT_EQ(std::vector<TyufMeasurementStatus>(told.end() - 2, told.end()),
              (std::vector<TyufMeasurementStatus>{imsInitializing, imsActivated}));
    EXPECT_FALSE(r.c->State().ActivateVisible);
    EXPECT_FALSE(r.c->State().SelectorsEnabled);

    // Asked again while activated: answered at once, nothing is set up again.
    FakeSystem* driver = r.f.Driver();
    // The same driver with its count still at 1 shows that the second request did not restart the
    // measurement control, while the answers grow from one to two.
    r.activate();
    EXPECT_EQ(r.answers(), (std::vector<TyufMeasurementStatus>{imsActivated, imsActivated}));
    EXPECT_EQ(r.f.Driver(), driver);
    EXPECT_EQ(driver->initializes, 1);
}

// One transition of the measurement status per row: the arrangement, the event, the status
// after it and what the asking client was answered.
TEST(Activation, StatusTransitions)
{
    // configure runs inside the Rig constructor and may be empty; arrange and event are called
    // unchecked, so a row with nothing to arrange passes none, as calling an empty std::function
    // throws. answers holds everything since the connection, including what arrange caused: the
    // last row expects imsActivated from its arrangement and then imsRecording from its event.
    struct Row {
        const char* name;
        std::function<void(Rig&)> configure;
        std::function<void(Rig&)> arrange;
        std::function<void(Rig&)> event;
        TyufMeasurementStatus after;
        std::vector<TyufMeasurementStatus> answers;
    };
    const auto none = [](Rig&) {};
    const auto activated = [](Rig& r) {
        r.activate();
        r.running();
    };
    // The status after a stop is decided by what else is going on: live data or an activation by
    // hand keeps the measurement, otherwise it ends. Three rows below differ only in that.
    const auto stop = [](Rig& r) {
        r.c->Server()->StopRecording();
        QCoreApplication::processEvents();
    };
    const std::vector<Row> rows = {
        {"a request selects the pitch", {}, none, [](Rig& r) { r.activate(); }, imsInitializing, {}},
        {"the readiness check passes", {}, [](Rig& r) { r.activate(); }, [](Rig& r) { r.running(); }, imsActivated,
         {imsActivated}},
        {"without remote control the system state is not needed",
         [](Rig& r) { r.f.server->SetEnableRemoteControl(false); }, none, [](Rig& r) { r.activate(); },
         imsActivated, {imsActivated}},
        {"without pitch selection nothing is set up; the running system decides",
         [](Rig& r) { r.f.server->SetFieldSelectionRequired(false); }, [](Rig& r) { r.running(); },
         [](Rig& r) {
             // The system was reported running beforehand, so the request is answered at once, and
             // the empty driver list shows that no pitch was set up.
             r.activate();
             EXPECT_TRUE(r.f.drivers.empty());
         },
         imsActivated, {imsActivated}},
        {"the watchdog gives up: the system did not start", {}, [](Rig& r) { r.activate(); },
         [](Rig& r) { r.f.Advance(32000); }, imsIdle, {imsJEPServerFailed}},
        {"the watchdog gives up: the video server did not connect",
         [](Rig& r) {
             // With remote control off the tracking system is not waited for, which leaves the
             // video server, held at wsConnecting, as the one thing missing. The failure answer
             // therefore names it.
             r.f.server->SetEnableRemoteControl(false);
             r.f.server->SetRaduZidivirEnabled(true);
             r.f.SetCameras(1);
             r.pitch->EnableCamera(0);
             r.f.videoConnectsTo = wsConnecting;
         },
         [](Rig& r) { r.activate(); }, [](Rig& r) { r.f.Advance(32000); }, imsIdle, {imsVideoServerFailed}},
        {"a recording starts", {}, activated, [](Rig& r) { r.record(); }, imsRecording, {imsActivated}},
        {"a recording stops while a client has live data", {},
         [&](Rig& r) {
             // The live client is what keeps the measurement activated when the recording stops.
             activated(r);
             r.liveData();
             r.record();
         },
         stop, imsActivated, {imsActivated}},
        {"a recording stops after an activation by hand", {},
         [&](Rig& r) {
             // The operator activates here and the client asks for nothing, so the expected
             // answers are empty although the status reaches imsActivated.
             r.c->SelectPitchIndex(0);
             r.c->btnActivateFieldClick();
             r.running();
             r.record();
         },
         stop, imsActivated, {}},
        {"a recording stops otherwise: the measurement stops", {},
         [&](Rig& r) {
             // Neither live data nor an activation by hand, so the stop takes the measurement down
             // to imsIdle as well.
             activated(r);
             r.record();
         },
         [&](Rig& r) {
             stop(r);
             EXPECT_EQ(r.f.Driver()->measurementStops, 1);
         },
         imsIdle, {imsActivated}},
        {"a deactivation", {}, activated,
         [](Rig& r) {
             EXPECT_TRUE(r.c->DeactivateMeasurement());
             EXPECT_EQ(r.f.Driver()->stops, 2); // the set-up's stop, then this one
         },
         imsIdle, {imsActivated}},
        {"no deactivation while a client has live data", {},
         [&](Rig& r) {
             // The refusal shows in the false return value and in the status, which stays as it
             // was.
             activated(r);
             r.liveData();
         },
         [](Rig& r) { EXPECT_FALSE(r.c->DeactivateMeasurement()); }, imsActivated, {imsActivated}},
        {"a request while recording is answered at once", {},
         [&](Rig& r) {
             activated(r);
             r.record();
         },
         [](Rig& r) { r.activate(); }, imsRecording, {imsActivated, imsRecording}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row, so no status, answer or driver count carries over.
        Rig r(row.configure);
        row.arrange(r);
        row.event(r);
        EXPECT_EQ(r.c->MeasurementStatus(), row.after);
        EXPECT_EQ(r.answers(), row.answers);
        // Every status reached the client with it.
        const std::vector<TyufMeasurementStatus> told = Statuses(*r.client);
        ASSERT_FALSE(told.empty());
        // The status pushed to clients is separate from the answer to a request: it must match
        // even in rows where the client gets no answer.
        EXPECT_EQ(int(told.back()), int(row.after));
    }
}

TEST(Activation, TheWatchdogCountsDownOnceASecondAndNamesWhatIsMissing)
{
    // Two things are missing at once here: the tracking system is not reported running, and the
    // video server stays at wsConnecting.
    Rig r([](Rig& r) {
        r.f.server->SetRaduZidivirEnabled(true);
        r.f.SetCameras(1);
        r.pitch->EnableCamera(0);
        r.f.videoConnectsTo = wsConnecting;
    });
    r.activate();
    // One millisecond short of the first check, so no text may have arrived yet.
    r.f.Advance(999);
    EXPECT_TRUE(r.client->sync());
    EXPECT_TRUE(Texts(*r.client).isEmpty());
    // 999 + 30100 = 31099 ms in all, past thirty checks at one a second.
    r.f.Advance(30100);
    QStringList expected;
    // Each check sends two texts, the tracking system's first, with the same number: 30 down to 1
    // gives 60 texts. The whole list is compared, so an extra or reordered text fails too.
    for (int left = 30; left >= 1; --left)
        expected << QStringLiteral("3 JEP server not running (%1)").arg(left)
                 << QStringLiteral("2 Not connected to video server (%1)").arg(left);
    // With both missing, the one answer names the tracking system and not the video server.
    EXPECT_EQ(r.answers(), std::vector<TyufMeasurementStatus>{imsJEPServerFailed});
    EXPECT_EQ(Texts(*r.client), expected);
    EXPECT_EQ(r.c->MeasurementStatus(), imsIdle);
    EXPECT_FALSE(r.c->ActivationTimerEnabled());

    // While the system starts up, the text says so.
    r.activate();
    // The second request starts a new wait. The start-up state replaces the "not running" text at
    // the next check, which the 1100 ms just cover.
    r.c->MeasurementControlStateChanged(0, startSendParameterIni);
    r.f.Advance(1100);
    EXPECT_TRUE(r.client->sync());
    EXPECT_TRUE(Texts(*r.client).contains("1 JEP server Initializing..."));
}

TEST(Activation, TheVideoServersConnectionEndsTheWaitAfterItsCheck)
{
    // Remote control is off, so the video server's connection is all that keeps the activation
    // waiting.
    Rig r([](Rig& r) {
        r.f.server->SetEnableRemoteControl(false);
        r.f.server->SetRaduZidivirEnabled(true);
        r.f.SetCameras(1);
        r.pitch->EnableCamera(0);
        r.f.videoConnectsTo = wsConnecting;
    });
    r.activate();
    ASSERT_EQ(r.c->MeasurementStatus(), imsInitializing);

    // Each socket state shows as the video-server image; the states other than connected are
    // stored at once.
    const std::vector<std::pair<TSocketState, int>> images = {
        {wsInvalidState, 4}, {wsConnecting, 3}, {wsClosed, 2}, {wsListening, 1}, {wsBound, 1}};
    // The order of the table matters: wsBound comes last and is the state still expected after the
    // connection is first reported.
    for (const auto& [state, image] : images) {
        r.c->VideoServerControl().CameraVideoServerStateChange(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(r.c->State().VideoServerImage, image) << int(state);
        EXPECT_EQ(r.c->VideoState(), state);
    }

    // Connected: the check follows 100 ms later.
    r.f.video->state = wsConnected;
    // The fake video server was set to connected before the change is reported, so the delayed
    // check finds it connected.
    r.c->VideoServerControl().CameraVideoServerStateChange(wsConnected);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.c->VideoState(), wsBound); // the last state before
    // 50 ms is short of the 100 ms delay and changes nothing; the next step makes 150 ms, by which
    // the check has run and completed the activation.
    r.f.Advance(50);
    EXPECT_EQ(r.c->MeasurementStatus(), imsInitializing);
    r.f.Advance(100);
    EXPECT_EQ(r.c->VideoState(), wsConnected);
    EXPECT_EQ(r.c->MeasurementStatus(), imsActivated);
    EXPECT_EQ(r.answers(), std::vector<TyufMeasurementStatus>{imsActivated});
    EXPECT_TRUE(Texts(*r.client).contains("1 Connection to video server established"));
}

TEST(Activation, DeactivationStopsTheMeasurementAndItsOutputs)
{
    // Camera indexes start at 0 while the texts count from 1: index 1 is the panel checked below
    // and "Cam 2" in the recorded calls.
    Rig r([](Rig& r) {
        r.f.SetCameras(2);
        r.pitch->EnableCamera(1);
        r.pitch->SetPosiStageNetEnabled(true);
    });
    // Collects the messages shown to the operator, so the refused click can be checked by its
    // text.
    ScriptedQuestions questions;
    r.activate();
    r.running();
    ASSERT_TRUE(r.f.panels[1]->inUse);
    ASSERT_EQ(*r.f.psnLive, 1);
    // Cleared after the activation, so the calls found at the end do not come from the set-up.
    r.f.calls->clear();
    // Taken before the refused click, so the exact log list below also shows that the refusal
    // wrote no DeactivateMeasurement entry.
    const int before = static_cast<int>(r.f.ServerLog(*r.c).size());

    // The operator cannot deactivate while a client gets live data.
    r.liveData();
    r.c->btnDeactivateFieldClick();
    EXPECT_EQ(questions.messages,
              QStringList{"0 Measuremnt can't be beactivated while there are clients getting live data"});
    EXPECT_EQ(r.c->MeasurementStatus(), imsActivated);

    r.client->send(TyufProtocol::encodeLiveData(0)); // the live server deactivates when its last live client goes
    // The request travels over a real socket, so the status is waited for instead of read at once.
    ASSERT_TRUE(waitUntil([&] { return r.c->MeasurementStatus() == imsIdle; }));
    // The entries fix the order of the steps: the checks for live clients and for an activation by
    // hand come before anything is stopped, and the clients are told after the stops.
    EXPECT_EQ(r.f.ServerLog(*r.c).mid(before).filter("TKelvaroServerMainForm.DeactivateMeasurement"),
              (QStringList{"TKelvaroServerMainForm.DeactivateMeasurement: Begin",
                           "TKelvaroServerMainForm.DeactivateMeasurement: No Clients with Live data",
                           "TKelvaroServerMainForm.DeactivateMeasurement: Not manual activated",
                           "TKelvaroServerMainForm.DeactivateMeasurement: JEPControl.Stop",
                           "TKelvaroServerMainForm.DeactivateMeasurement: BallTracking.RequestStop",
                           "TKelvaroServerMainForm.DeactivateMeasurement: SendMeasurementState",
                           "TKelvaroServerMainForm.DeactivateMeasurement: End"}));
    EXPECT_FALSE(r.f.panels[1]->inUse);
    EXPECT_TRUE(r.f.calls->contains("Cam 2 follow none"));
    EXPECT_TRUE(r.f.calls->contains("ball tracking stop"));
    // The value was 1 while activated; back at 0, the position output has ended with the
    // measurement.
    EXPECT_EQ(*r.f.psnLive, 0);
    EXPECT_TRUE(r.c->State().ActivateVisible);
}

TEST(Activation, AManualActivationOutlastsTheLiveServersDeactivation)
{
    Rig r;
    r.c->SelectPitchIndex(0);
    r.c->btnActivateFieldClick();
    EXPECT_TRUE(r.c->ManualActivated());
    EXPECT_EQ(r.c->MeasurementStatus(), imsInitializing);
    EXPECT_FALSE(r.c->ActivationTimerEnabled()); // the operator's activation waits for events
    r.running();
    ASSERT_EQ(r.c->MeasurementStatus(), imsActivated);

    // The live server's deactivation (no live client left) keeps the measurement.
    EXPECT_TRUE(r.c->DeactivateMeasurement());
    EXPECT_EQ(r.c->MeasurementStatus(), imsActivated);
    EXPECT_EQ(r.f.Driver()->stops, 1);
    // The operator's own deactivation ends it.
    r.c->btnDeactivateFieldClick();
    EXPECT_FALSE(r.c->ManualActivated());
    EXPECT_EQ(r.c->MeasurementStatus(), imsIdle);
    EXPECT_EQ(r.f.Driver()->stops, 2);
}

TEST(Activation, ThePreparationSelectorListsTheActivePreparationsOfThePitchDatedFirst)
{
    TyufFieldSettings* other = nullptr;
    // The second pitch is added in configure, so it exists before the controller is created; other
    // is set once the Rig constructor has returned.
    Rig r([&](Rig& r) { other = r.f.AddField("South"); });
    // The records are written after the controller was created, so the selection below has to read
    // them from the database.
    TyufdbPrepareRecordings table(&r.f.client->Database());
    // A day number with the time as its fraction, so today + 1 is nine o'clock tomorrow. A date of
    // 0 stands for no date.
    const double today = DaysFromDateTime(QDateTime(QDate::currentDate(), QTime(9, 0)));
    const auto add = [&](const QString& name, std::int32_t pitch, double date, bool active) {
        TyufPrepareRecording* p = table.AddPrepareRecording();
        p->SetDescription(name);
        p->SetPitchID(pitch);
        p->SetExpectDate(date);
        p->SetActive(active);
        table.Save(p);
    };
    add("Zeta today", r.pitch->FieldID(), today, true);
    add("Alpha any day", r.pitch->FieldID(), 0, true);
    add("Beta today", r.pitch->FieldID(), today, true);
    add("Gamma tomorrow", r.pitch->FieldID(), today + 1, true);
    add("Delta not active", r.pitch->FieldID(), 0, false);
    add("Other pitch", other->FieldID(), 0, true);

    // The index is looked up by name, so the test does not depend on the order of the pitches.
    r.c->SelectPitchIndex(r.c->State().PitchItems.indexOf("North"));
    // Today's entries come first, by name and not in the order added (Beta before Zeta), then
    // Alpha and the rig's own Morning. Tomorrow's, the inactive one and the other pitch's are left
    // out.
    EXPECT_EQ(r.c->State().PreparationItems, (QStringList{"Beta today", "Zeta today", "Alpha any day", "Morning"}));
    // Selecting a pitch also selects its first preparation, and GetPrepareRecording() gives that
    // entry's value, not its index.
    EXPECT_EQ(r.c->State().PreparationIndex, 0);
    EXPECT_EQ(r.c->GetPrepareRecording(), r.c->State().PreparationValues[0]);
    // Index 2 is "Alpha any day"; items and values run in parallel, so the same index serves both
    // lists.
    r.c->SelectPreparationIndex(2);
    EXPECT_EQ(r.c->State().PreparationSelectorValue, r.c->State().PreparationValues[2]);
    // Another pitch replaces the whole list; nothing of North's remains.
    r.c->SelectPitchIndex(r.c->State().PitchItems.indexOf("South"));
    EXPECT_EQ(r.c->State().PreparationItems, QStringList{"Other pitch"});
}

} // namespace
} // namespace yuf::test
