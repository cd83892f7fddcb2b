// The set-up of a measurement for a pitch and a prepared recording: its steps in order, what each
// component is handed, the refusal while recording, the outputs of a second set-up, and the waits
// for power switches and sockets that continue later without changing the order of what the
// clients hear.
#include "server/ServerTestSupport.h"

#include "database/prepare/PrepareRecordings.h"
#include "model/field/Field.h"
#include "outputs/protocol/Protocol.h"
#include "shared/config/BallTrackingServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// The set-up's own lines of the server log.
QStringList setupLines(ControllerFixture& f, ServerController& c)
{
    QStringList out;
    for (const QString& line : f.ServerLog(c))
        if (line.startsWith("SetSelectedField: ") || line.startsWith("TransponderCount: ")
            || line.startsWith("InitializeNMEATransponders: ") || line.startsWith("NMEA: "))
            out << line;
    return out;
}

// The index of the first datagram of that type a client received; -1 for none.
int firstOf(DesktopPeer& peer, TyufClientServerProtocol type)
{
    peer.pump();
    for (std::size_t i = 0; i < peer.datagrams.size(); ++i)
        if (TyufProtocol::DatagramType(peer.datagrams[i]) == type)
            return static_cast<int>(i);
    return -1;
}

struct SetupTest : ::testing::Test {
    SetupTest()
    {
        f.server->SetEnableRemoteControl(true);
        f.SetCameras(2);
        north = f.AddField("North");
        north->SetSystemType(mstPremium);
        north->SetStoreLiveData(true);
        north->SetPosiStageNetEnabled(true);
        north->EnableCamera(1);
        south = f.AddField("South");
        south->SetSystemType(mstZXY);
    }
    void create()
    {
        c = f.Make();
        c->Create();
        client = f.Connect(*c);
    }
    // A preparation of North with three transponders (two with NMEA outputs), a field drawing
    // and camera 2 following from the start line to the finish line.
    std::int32_t morning()
    {
        TyufField drawing;
        drawing.AddLine(0, -30000, 0, 30000, "Start");
        drawing.SaveToFile(f.dir.qpath() + "/fields/north.fld");
        const std::int32_t id = f.AddPreparation(north->FieldID(), "Morning",
                                                 {{"V1", 101, "Ann", "10.0.0.5"}, {"V2", 102, "", {}},
                                                  {"V3", 103, "Cy", "10.0.0.6"}},
                                                 "north.fld");
        TyufdbPrepareRecordings table(&f.client->Database());
        TyufPrepareRecording* p = table.OpenPrc(id);
        p->AddCamera(1, 0, 1, "Start", 1, "Finish", 2);
        table.SaveCameraSetup(p);
        return id;
    }

    ControllerFixture f;
    TyufFieldSettings* north = nullptr;
    TyufFieldSettings* south = nullptr;
    std::unique_ptr<ServerController> c;
    std::unique_ptr<DesktopPeer> client;
};

TEST_F(SetupTest, EveryStepInOrderAndWhatEachComponentGets)
{
    create();
    const std::int32_t prep = morning();
    f.panels[1]->mode = trkNone;
    const QString fields = f.dir.qpath() + "/fields/";

    EXPECT_EQ(c->SetSelectedField(north->FieldID(), prep), QString());
    EXPECT_FALSE(c->SetupPending());
    EXPECT_TRUE(c->GUITimerActive());
    EXPECT_EQ(setupLines(f, *c),
              (QStringList{QStringLiteral("SetSelectedField: Start Selecting Field \"%1\" preparation: \"%2\"")
                               .arg(north->FieldID())
                               .arg(prep),
                           "SetSelectedField: ServerConfig.GetFieldSettings(aFieldID)",
                           "SetSelectedField: Field assigned",
                           "SetSelectedField: Get preparation by ID",
                           "SetSelectedField: Store live data=True",
                           "SetSelectedField: Get Preparation Transponders",
                           "TransponderCount: 3",
                           "SetSelectedField: Load camera setup",
                           "SetSelectedField: Create Transponder.ini",
                           "SetSelectedField: Load Transponders",
                           "SetSelectedField: Load FieldDefinition File \"" + fields + "north.fld\"",
                           "SetSelectedField: FieldDefinition loaded",
                           "SetSelectedField: LiveCompilation=False",
                           "SetSelectedField: Number of active cameras: 1",
                           "SetSelectedField: Check PowerControls",
                           "SetSelectedField: RaduZidivirEnabled=False",
                           "SetSelectedField: Disconnection Balltracking server",
                           "InitializeNMEATransponders: 3",
                           "NMEA: Antenna=101 IP=10.0.0.5 Port=10110",
                           "NMEA: Antenna=103 IP=10.0.0.6 Port=10110",
                           "SetSelectedField: JEP Controller stopping",
                           "SetSelectedField: Data collector Clear",
                           "SetSelectedField: Starting JEP Controller",
                           "SetSelectedField: Send current field settings to connected clients",
                           "SetSelectedField: Finished"}));

    // The live server: pitch, preparation, transponders; the grid shows them.
    EXPECT_EQ(c->MeasurementStatus(), imsInitializing);
    EXPECT_EQ(c->Server()->Field(), north);
    ASSERT_NE(c->Server()->Preparation(), nullptr);
    EXPECT_EQ(c->Server()->Preparation()->PrcID(), prep);
    EXPECT_TRUE(c->Server()->StoreLiveData());
    // The next recording takes the pitch, then the preparation.
    const qsizetype recorderField = f.calls->indexOf("recorder field North");
    EXPECT_GE(recorderField, 0);
    EXPECT_GT(f.calls->indexOf(QStringLiteral("recorder preparation %1").arg(prep)), recorderField);
    const TyufAntennaData* ann = c->Server()->AntennaList().ItemByAntennaID(101);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(std::pair(ann->VestID(), ann->AthleteName()), std::pair(QString("V1"), QString("Ann")));
    ASSERT_EQ(c->Grid().rowCount(), 3);
    EXPECT_EQ(c->Grid().Cell(2, "tvTPName").toString(), "Cy");
    EXPECT_FALSE(c->Grid().Column(c->Grid().ColumnIndex("tvTPRole")).Visible);
    // The measurement control: one driver for the pitch, the prepared list, started.
    ASSERT_EQ(f.drivers.size(), 1u);
    EXPECT_EQ(f.Driver()->Field(), north);
    EXPECT_EQ(f.Driver()->initializes, 1);
    EXPECT_EQ(f.Driver()->preparation, c->Preparation());
    EXPECT_EQ(c->MeasurementControl()->TransponderIni().filter(QRegularExpression("^\\s+10[123]\\s")).size(), 3);
    // The web state.
    const TyufJEPStateObject* system = c->StateObject()->JEPSytems().JEPByFieldID(north->FieldID());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->PreparationID, prep);
    EXPECT_EQ(system->Preparation, "Morning");
    EXPECT_EQ(c->StateObject()->TranspondersInfo().PreparationID(), prep);
    // Cameras: only the pitch's camera, with its auto follow from the preparation.
    EXPECT_FALSE(f.panels[0]->inUse);
    EXPECT_TRUE(f.panels[1]->inUse);
    EXPECT_TRUE(f.calls->contains("Cam 2 auto follow Start Finish"));
    EXPECT_EQ(f.panels[1]->mode, trkAuto);
    EXPECT_EQ(c->State().CameraTabVisible, (std::vector<bool>{false, true}));
    EXPECT_EQ(c->State().ActiveCameraTab, 1);
    ASSERT_EQ(c->StateObject()->Cameras().Count(), 1);
    EXPECT_EQ(c->StateObject()->Cameras().Item(0)->Camera, "Cam 2");
    ASSERT_NE(c->FieldDef(), nullptr);
    EXPECT_NE(c->FieldDef()->FieldObjectByName("Start"), nullptr);
    // Outputs: an NMEA output per transponder with an address; PosiStageNet names a transponder
    // without athlete by its vest.
    EXPECT_EQ(*f.nmeaLive, 2);
    EXPECT_EQ(*f.psnLive, 1);
    EXPECT_EQ(f.psnTrackers, (QStringList{"Ann=101", "V2=102", "Cy=103"}));
    EXPECT_TRUE(f.calls->contains("PosiStageNet 236.10.10.10:56565"));
    // The clients hear of the pitch and the preparation.
    ASSERT_TRUE(client->waitFor(msg_CurrentStatus));
    std::int32_t pitchId = 0, prepId = 0, remaining = 0;
    TyufMeasurementStatus status = imsNone;
    QString error;
    TyufProtocol::decodeCurrentStatus(client->of(msg_CurrentStatus).back(), pitchId, prepId, status, remaining, error);
    EXPECT_EQ(std::tuple(pitchId, prepId, int(status)), std::tuple(north->FieldID(), prep, int(imsInitializing)));

    // The same pitch again: the outputs are replaced, never doubled.
    EXPECT_EQ(c->SetSelectedField(north->FieldID(), prep), QString());
    EXPECT_EQ(*f.nmeaLive, 2);
    EXPECT_EQ(*f.psnLive, 1);
    EXPECT_EQ(f.drivers.size(), 1u);

    // Another pitch without preparation: no transponders, cameras or outputs; the ZXY panel shows.
    f.calls->clear();
    EXPECT_EQ(c->SetSelectedField(south->FieldID(), 0), QString());
    EXPECT_EQ(c->Server()->Preparation(), nullptr);
    // The next recording is South's alone: the previous pitch's preparation is not carried over.
    EXPECT_EQ(f.calls->filter("recorder "), (QStringList{"recorder field South", "recorder preparation 0"}));
    EXPECT_EQ(c->Server()->AntennaList().Count(), 0);
    EXPECT_FALSE(f.panels[1]->inUse);
    EXPECT_EQ(*f.nmeaLive, 0);
    EXPECT_EQ(*f.psnLive, 0);
    EXPECT_EQ(c->FieldDef(), nullptr);
    EXPECT_TRUE(c->State().ZXYPanelVisible);
    EXPECT_TRUE(c->Grid().Column(c->Grid().ColumnIndex("tvTPMacAddress")).Visible);
    EXPECT_TRUE(f.ServerLog(*c).contains("SetSelectedField: Preparation not found"));
}

TEST_F(SetupTest, NothingChangesWhileTheMeasurementRecordsOrServesLiveData)
{
    create();
    const std::int32_t prep = morning();
    ASSERT_EQ(c->SetSelectedField(north->FieldID(), prep), QString());
    f.Driver()->state = startRunning;
    FakeSystem* driver = f.Driver();
    const std::vector<std::pair<const char*, std::function<void()>>> busy = {
        {"recording", [&] { f.recorder->recording = true; }},
        {"live data",
         [&] {
             f.recorder->recording = false;
             client->send(TyufProtocol::encodeLiveData(1));
             ASSERT_TRUE(waitUntil([&] { return c->Server()->NumberClientsLiveData() == 1; }));
         }},
    };
    for (const auto& [name, make] : busy) {
        SCOPED_TRACE(name);
        make();
        const int lines = static_cast<int>(f.ServerLog(*c).size());
        EXPECT_EQ(c->SetSelectedField(south->FieldID(), 0), "Cannot change field while recording or clients get live data");
        EXPECT_EQ(f.ServerLog(*c).mid(lines),
                  QStringList{"SetSelectedField: Cannot change field while recording or clients get live data"});
        EXPECT_EQ(f.Driver(), driver);
        EXPECT_EQ(c->Field(), north);
        EXPECT_EQ(c->Server()->AntennaList().Count(), 3);
        ASSERT_TRUE(client->sync());
        EXPECT_EQ(Texts(*client).back(), "2 Cannot change field while recording or clients get live data");
    }
}

TEST_F(SetupTest, AnUnknownPitchOrNoRemoteControl)
{
    create();
    EXPECT_EQ(c->SetSelectedField(999, 0), "Field is not assigned");
    EXPECT_EQ(c->MeasurementStatus(), imsInitializing);
    EXPECT_TRUE(f.drivers.empty());
    EXPECT_TRUE(c->GUITimerActive());
    EXPECT_EQ(setupLines(f, *c).back(), "SetSelectedField: Field is not assigned");

    // Without remote control the measurement control is stopped and not started again.
    f.server->SetEnableRemoteControl(false);
    EXPECT_EQ(c->SetSelectedField(north->FieldID(), 0), QString());
    EXPECT_EQ(f.Driver()->stops, 1);
    EXPECT_EQ(f.Driver()->initializes, 0);
    EXPECT_FALSE(setupLines(f, *c).contains("SetSelectedField: Starting JEP Controller"));
}

// The waits of a set-up a client asked for: power switches on a pool task, the video server's
// socket that closes late and the ball-tracking server that never connects. The client hears of
// a failed switch (never in a message box) before it hears of the pitch, and only once every wait
// has ended.
TEST_F(SetupTest, WaitsContinueOnTheMainThreadInTheSameOrder)
{
    ScriptedQuestions questions;
    f.server->SetRaduZidivirEnabled(true);
    f.server->SetRaduZidivirServerIP("127.0.0.9");
    for (const char* name : {"Hub", "Lights"})
        f.server->AddPowerControl()->SetDeviceName(name);
    north->SetPowerControlState("Hub", 1);   // does not answer: raises
    north->SetPowerControlState("Lights", 0);
    f.powerSwitches->Answers["Lights"] = swrPowerOn; // still on after the request
    TyufBallTrackingServer* bts = f.server->BallTrackingServerAdd();
    bts->SetID(4);
    bts->SetDescription("Ball cam");
    bts->SetIPAddress("127.0.0.8");
    bts->SetPortNr(5000);
    north->EnableBTS(4);
    create();
    const std::int32_t prep = morning();
    f.video->disconnectsTo = wsConnected; // closes later
    f.ballTracking->connectsTo = wsConnecting;

    client->send(TyufProtocol::encodeActivateMeasurement(north->FieldID(), prep));
    ASSERT_TRUE(waitUntil([&] { return c->SetupPending(); }));
    ASSERT_TRUE(waitUntil([&] { return f.calls->contains("video disconnect"); })); // the switches are done
    EXPECT_EQ(f.powerSwitches->Calls, (QStringList{"Hub on", "Lights off"}));
    ASSERT_TRUE(client->sync());
    EXPECT_EQ(Texts(*client), (QStringList{"3 Error switching power device \"Hub\", no answer from the switch",
                                           "3 Power switch \"Lights\" is not switched OFF"}));
    EXPECT_TRUE(questions.messages.isEmpty());
    EXPECT_TRUE(f.calls->filter("video connect").isEmpty());
    EXPECT_FALSE(c->GUITimerActive());

    // The video server's socket stays open: the set-up goes on after a second.
    const int statusesBefore = static_cast<int>(client->of(msg_CurrentStatus).size());
    f.Advance(900);
    EXPECT_TRUE(c->SetupPending());
    EXPECT_FALSE(c->GUITimerActive());
    f.Advance(200);
    EXPECT_TRUE(f.calls->filter("video connect").size() == 1);
    EXPECT_EQ(c->VideoState(), wsClosed);
    // The ball-tracking server is asked to connect and never does; again a second.
    EXPECT_TRUE(f.calls->contains("ball tracking connect 127.0.0.8:5000"));
    EXPECT_TRUE(c->SetupPending());
    f.Advance(1100);
    EXPECT_FALSE(c->SetupPending());
    EXPECT_TRUE(c->GUITimerActive());
    const QStringList lines = setupLines(f, *c);
    const auto at = [&](const QString& line) { return lines.indexOf(line); };
    EXPECT_LT(at("SetSelectedField: Check PowerControls"), at("SetSelectedField: RaduZidivirEnabled=True"));
    EXPECT_LT(at("SetSelectedField: Error switching power device \"Hub\", no answer from the switch"),
              at("SetSelectedField: RaduZidivirEnabled=True"));
    EXPECT_LT(at("SetSelectedField: Balltracking is enabled"), at("SetSelectedField: BallTrackingClient state 3"));
    EXPECT_LT(at("SetSelectedField: BallTrackingClient state 3"), at("SetSelectedField: EnabledBTSIDCount 1"));
    EXPECT_LT(at("SetSelectedField: Balltracking Request Start"), at("SetSelectedField: JEP Controller stopping"));
    EXPECT_TRUE(f.calls->contains("ball tracking start 0 0 0 0"));
    ASSERT_EQ(c->StateObject()->BallTracking().Count(), 1);
    EXPECT_EQ(c->StateObject()->BallTracking().Item(0)->Name, "Ball cam");
    ASSERT_TRUE(client->waitFor(msg_CurrentStatus, statusesBefore + 1));
    EXPECT_EQ(statusesBefore, 0);
    EXPECT_LT(firstOf(*client, msg_EventMessage), firstOf(*client, msg_CurrentStatus));

    // The operator's set-up shows a failed switch in a message box; a newer set-up drops the
    // waiting steps of the older one.
    f.video->state = wsConnected;
    f.calls->clear();
    c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
    c->btnActivateFieldClick();
    ASSERT_TRUE(waitUntil([&] { return f.calls->contains("video disconnect"); }));
    EXPECT_TRUE(questions.messages.contains("2 Error switching power device \"Hub\", no answer from the switch"))
        << questions.messages.join('\n').toStdString();
    EXPECT_EQ(c->SetSelectedField(south->FieldID(), 0), QString()); // nothing to wait for there
    EXPECT_FALSE(c->SetupPending());
    f.Advance(3000);
    EXPECT_TRUE(f.calls->filter("video connect").isEmpty());
    EXPECT_EQ(c->Field(), south);
}

TEST_F(SetupTest, TheOutputsSendAheadAsConfiguredAndGoBeforeTheAntennaList)
{
    f.server->SetPosiStageNetPredictTimeMS(40);
    create();
    EXPECT_EQ(c->SetSelectedField(north->FieldID(), morning()), QString());
    EXPECT_EQ(f.psnPredictMS, 40);
    // Every sender is freed while the antenna list it reads still exists.
    std::vector<bool> listThere;
    *f.senderFreed = [&] { listThere.push_back(c->GetAntennaList() != nullptr); };
    c->Destroy();
    *f.senderFreed = nullptr;
    EXPECT_EQ(listThere, (std::vector<bool>{true, true, true}));
}

TEST_F(SetupTest, TheTranspositionEditorsChangeOnlyAZXYPitch)
{
    create();
    EXPECT_EQ(c->SetSelectedField(north->FieldID(), 0), QString());
    c->TransposeXChanged(1500);
    c->TransposeYChanged(-700);
    EXPECT_EQ(std::pair(north->FieldTransposeXinMM(), north->FieldTransposeYinMM()), std::pair(0, 0));
    EXPECT_EQ(c->SetSelectedField(south->FieldID(), 0), QString());
    c->TransposeXChanged(1500);
    c->TransposeYChanged(-700);
    EXPECT_EQ(std::pair(south->FieldTransposeXinMM(), south->FieldTransposeYinMM()), std::pair(1500, -700));
}

} // namespace
} // namespace yuf::test
