// The window's answers to the web interface, through the real web interface server on a loopback
// port with curl as the browser: recordings started at once or after the pitch's set-up, events,
// vests followed by cameras, vest changes, planned exercises, camera commands and transponder
// switching.
#include "server/ServerTestSupport.h"

#include "database/exercise/ExerciseTypes.h"
#include "database/prepare/PrepareRecordings.h"
#include "measurement/antennas/AntennaList.h"
#include "outputs/protocol/Protocol.h"
#include "analysis/engine/AnalysisEngine.h"
#include "database/tables/DatabaseTables.h"
#include "model/seams/SessionServices.h"
#include "outputs/liveserver/RecorderAdapter.h"
#include "model/recorder/RecorderTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace yuf::test {
namespace {

// curl posts the message while the event loop serves the program; its exit code.
int runWhileServingCurl(const QByteArray& message, const QString& url, QByteArray* out)
{
    QProcess curl;
    curl.start(QStandardPaths::findExecutable(QStringLiteral("curl")),
               {"-s", "--max-time", "60", "--data-binary", QString::fromUtf8(message), url});
    if (!curl.waitForStarted(10000) || !waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 60000))
        return -1;
    *out = curl.readAllStandardOutput();
    return curl.exitCode();
}

struct WebCallbacksTest : ::testing::Test {
    WebCallbacksTest()
    {
        f.server->SetEnableRemoteControl(true);
        f.SetCameras(2);
        north = f.AddField("North");
        north->SetSystemType(mstPremium);
        south = f.AddField("South");
        south->SetSystemType(mstPremium);
        c = f.Make();
        c->Create();
        morning = f.AddPreparation(north->FieldID(), "Morning", {{"V1", 101, "Ann", {}}, {"V2", 102, "Bo", {}}});
        evening = f.AddPreparation(south->FieldID(), "Evening", {{"V3", 103, "Cy", {}}});
        c->WebServer()->Start(0, true);
        url = QStringLiteral("http://127.0.0.1:%1/").arg(c->WebServer()->Port());
    }
    // Posts the command object and returns the answer of the named command.
    nlohmann::json post(const nlohmann::json& message)
    {
        QProcess curl;
        curl.start(QStandardPaths::findExecutable(QStringLiteral("curl")),
                   {"-s", "--max-time", "60", "--data-binary", QString::fromStdString(message.dump()), url});
        EXPECT_TRUE(curl.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 60000));
        QByteArray body = curl.readAllStandardOutput();
        if (body.endsWith('#'))
            body.chop(1);
        const nlohmann::json answer = nlohmann::json::parse(body.toStdString(), nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << body.constData();
        return answer.is_object() && !answer.empty() ? answer.begin().value() : nlohmann::json();
    }
    // The operator activates North with Morning and the measurement system runs.
    void activateNorthByHand()
    {
        c->SelectPitchIndex(c->State().PitchItems.indexOf("North"));
        c->SelectPreparationIndex(0);
        c->btnActivateFieldClick();
        c->MeasurementControlStateChanged(0, startRunning);
        ASSERT_EQ(c->MeasurementStatus(), imsActivated);
        ASSERT_EQ(c->PrepareRecordingID(), morning);
    }
    // The stored vests of a preparation and their athletes, as sqlite3 reads them: "vest|athlete".
    QStringList vestsOf(std::int32_t aPrcID)
    {
        QByteArray out;
        EXPECT_EQ(runProgram("sqlite3", {f.dir.qpath() + "/kelvaro.accdb",
                                         QStringLiteral("select atp.ATP_DESCRIPTION, prt.PRC_ATHLETE_NAME from "
                                                        "PREPARE_TRANSPONDER prt join AVAILABLE_TRANSPONDERS atp on "
                                                        "atp.ATP_ID = prt.ATP_ID where prt.PRC_ID = %1 order by 1")
                                             .arg(aPrcID)},
                             &out),
                  0);
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }
    // A grid row for a live transponder.
    void gridRow(std::uint16_t antenna, const QString& vest, std::int32_t tpId = 0)
    {
        const int row = c->Grid().AddRow(antenna);
        c->Grid().SetCell(row, "tvTPVest", vest);
        c->Grid().SetCell(row, "tvTPAntennaID1", antenna);
        c->Grid().SetCell(row, "tvTPID", tpId);
    }

    ControllerFixture f;
    TyufFieldSettings* north = nullptr;
    TyufFieldSettings* south = nullptr;
    std::unique_ptr<ServerController> c;
    std::int32_t morning = 0, evening = 0;
    QString url;
};

TEST_F(WebCallbacksTest, StartRecordingRunsAtOnceForTheActivatedPreparationAndAfterTheSetUpForAnother)
{
    // Not in the database.
    EXPECT_EQ(post({{"SetStartRecording", {{"PreparationID", 9999}}}})["Reason"], "Preparation not found");
    EXPECT_FALSE(f.recorder->recording);

    activateNorthByHand();
    EXPECT_EQ(post({{"SetStartRecording", {{"PreparationID", morning}, {"Duration", 5}}}})["State"], "OK");
    EXPECT_TRUE(f.recorder->recording); // before the answer came back
    ASSERT_TRUE(waitUntil([&] { return c->MeasurementStatus() == imsRecording; }));

    // Stopping deactivates only what the web activated: the operator's activation stays.
    EXPECT_EQ(post({{"SetStopRecording", 0}})["State"], "OK");
    EXPECT_FALSE(f.recorder->recording);
    EXPECT_EQ(c->MeasurementStatus(), imsActivated);

    // Another preparation: answered at once, selected and started afterwards on the main thread.
    f.calls->clear();
    c->btnDeactivateFieldClick();
    const nlohmann::json answer = post({{"SetStartRecording", {{"PreparationID", evening}}}});
    EXPECT_EQ(answer["State"], "OK");
    ASSERT_TRUE(waitUntil([&] {
        if (c->MeasurementStatus() == imsInitializing)
            c->MeasurementControlStateChanged(0, startRunning);
        return f.recorder->recording;
    }));
    EXPECT_EQ(c->SelectedFieldID(), south->FieldID());
    EXPECT_EQ(c->PrepareRecordingID(), evening);
    EXPECT_FALSE(c->ManualActivated());
    EXPECT_EQ(post({{"SetStopRecording", 0}})["State"], "OK");
    EXPECT_TRUE(waitUntil([&] { return c->MeasurementStatus() == imsIdle; })); // the web's activation ends
}

TEST_F(WebCallbacksTest, MarkersNeedARecordingAndAValidGUIDAndCarryTheLastPositionTimeWithoutATime)
{
    const char* guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    nlohmann::json answer = post({{"SetMarker", {{"GUID", guid}, {"Description", "Goal"}}}});
    EXPECT_EQ(answer["State"], "Failed");
    EXPECT_EQ(answer["Reason"], "Not recording");

    f.recorder->recording = true;
    answer = post({{"SetMarker", {{"GUID", "no guid"}, {"Description", "Goal"}}}});
    EXPECT_EQ(answer["State"], "Failed");
    EXPECT_EQ(answer["Reason"], "'{no guid}' is not a valid GUID");
    EXPECT_TRUE(f.recorder->events.empty());

    RyufPositionRec position;
    position.AntennaID = 101;
    position.XinMM = 1000;
    c->MeasurementControlPositionDataReceived(c->MeasurementControl(), position);
    ASSERT_NE(c->Server()->TimestampLastPositionMS(), 0);
    EXPECT_EQ(post({{"SetMarker", {{"GUID", guid}, {"Description", "Goal"}, {"Symbol", 3}}}})["State"], "OK");
    EXPECT_EQ(post({{"SetMarker", {{"GUID", guid}, {"Timestamp", "2024-05-06T14:31:00.000"}}}})["State"], "OK");
    ASSERT_EQ(f.recorder->events.size(), 2u);
    const RyufEventFromWeb& untimed = f.recorder->events[0];
    EXPECT_EQ(untimed.EventType, gpetMarker);
    EXPECT_EQ(untimed.EventGUID, QUuid::fromString(QStringLiteral("{%1}").arg(guid)));
    EXPECT_EQ(untimed.EventText, "Goal");
    EXPECT_EQ(untimed.EventSymbol, 3);
    EXPECT_EQ(untimed.EventJEPTime, static_cast<std::uint32_t>(c->Server()->TimestampLastPositionMS()) * 10U);
    EXPECT_NE(f.recorder->events[1].EventTime, 0.0);
    EXPECT_EQ(f.recorder->events[1].EventJEPTime, 0U);
}

TEST_F(WebCallbacksTest, FollowedVestsBecomeTheCamerasAntennasByTheGrid)
{
    gridRow(11, "A");
    gridRow(12, "B");
    gridRow(13, "X");
    f.calls->clear();
    struct Case {
        const char* camera;
        const char* vests;
        QString followed; // what the camera was given; empty: nothing happened
    } cases[] = {
        {"Cam 1", "Q;B;Z", "Cam 1 follows [12]"}, // vests without a row stay 0 and follow nothing
        {"Cam 2", "X;A", "Cam 2 follows [11,13]"},
        {"cam 1", "A", ""},                       // names compare exactly
        {"Cam 3", "A", ""},                       // no such camera
        {"Cam 1", "", "Cam 1 follows []"},
        {"Cam 2", " A", "Cam 2 follows []"},      // blanks belong to the vest id
    };
    for (const Case& k : cases) {
        f.calls->clear();
        EXPECT_EQ(post({{"SetFollowTransponders", {{"Camera", k.camera}, {"VestIDs", k.vests}}}})["State"], "OK");
        QCoreApplication::processEvents();
        const QStringList follows = f.calls->filter(QRegularExpression("follows"));
        EXPECT_EQ(follows, k.followed.isEmpty() ? QStringList() : QStringList{k.followed}) << k.camera << " " << k.vests;
    }
}

TEST_F(WebCallbacksTest, VestChangesGoToTheRecordingOrToTheStoredPreparation)
{
    // Not recording, preparation 0: not found.
    nlohmann::json answer = post({{"SetAthletesVest", {{"PreperationID", 0}, {"OldVestID", "V1"}, {"NewVestID", "V2"}}}});
    EXPECT_EQ(answer["Reason"], "Preparation ID not found");
    // A vest outside the preparation.
    answer = post({{"SetAthletesVest", {{"PreperationID", morning}, {"OldVestID", "V1"}, {"NewVestID", "V9"}}}});
    EXPECT_EQ(answer["Reason"], "Not old and new vests where found in database");
    // Both in it: the stored preparation swaps them.
    EXPECT_EQ(post({{"SetAthletesVest", {{"PreperationID", morning}, {"OldVestID", "V1"}, {"NewVestID", "V2"}}}})["State"],
              "OK");
    EXPECT_EQ(vestsOf(morning), (QStringList{"V1|Bo", "V2|Ann"}));

    // While the current preparation records, the live server takes it and nothing is stored.
    activateNorthByHand();
    f.recorder->recording = true;
    EXPECT_EQ(post({{"SetAthletesVest", {{"PreperationID", 0}, {"OldVestID", "V1"}, {"NewVestID", "V2"}}}})["State"], "OK");
    EXPECT_EQ(vestsOf(morning), (QStringList{"V1|Bo", "V2|Ann"}));
}

TEST_F(WebCallbacksTest, ExercisesAreNamedFromTheActiveTypesAndAddedToThePreparationAfterTheAnswer)
{
    TyufdbExerciseTypes types(&f.client->Database());
    for (const char* name : {"Rondo", "Sprints"}) {
        TyufdbExerciseType* type = types.AddObject();
        type->SetDescription(name);
        type->SetGameType(gameExercise);
        type->SetActive(true);
        types.Save(type);
    }
    const std::int32_t rondo = types.Objects(0)->ID();
    const std::int32_t sprints = types.Objects(1)->ID();
    const nlohmann::json names = post({{"GetExerciseNames", 0}});
    ASSERT_EQ(names.size(), 2u) << names.dump();
    EXPECT_EQ(names[0]["Name"], "Rondo");
    EXPECT_EQ(names[0]["ID"].dump(), nlohmann::json(std::to_string(rondo)).dump());
    EXPECT_EQ(names[1]["Name"], "Sprints");

    activateNorthByHand();
    const auto planned = [&] {
        QCoreApplication::processEvents();
        TyufdbPrepareRecordings table(&f.client->Database());
        TyufPrepareRecording* p = table.OpenPrc(morning);
        table.GetExercises(p);
        QStringList out;
        for (const auto& e : p->Exercises())
            out << QStringLiteral("%1 %2 %3").arg(e->ExnID()).arg(e->Description()).arg(e->ExpectedParts());
        return out;
    };
    // Id 0 and a name of no type: nothing.
    EXPECT_EQ(post({{"SetAddExercise", {{"PreparationID", 0}, {"ExerciseID", 0}, {"Name", "Yoga"}, {"Parts", 2}}}})["State"],
              "OK");
    EXPECT_EQ(planned(), QStringList());
    // By name, 0 parts expect 1; by id the type's name wins over the given one.
    post({{"SetAddExercise", {{"PreparationID", 0}, {"ExerciseID", 0}, {"Name", "Sprints"}, {"Parts", 0}}}});
    post({{"SetAddExercise", {{"PreparationID", morning}, {"ExerciseID", rondo}, {"Name", "x"}, {"Parts", 3}}}});
    EXPECT_EQ(planned(), (QStringList{QStringLiteral("%1 Sprints 1").arg(sprints), QStringLiteral("%1 Rondo 3").arg(rondo)}));
    // The web server's list of planned exercises follows.
    EXPECT_EQ(post({{"GetPreparedExercises", 0}}).size(), 2u);
}

TEST_F(WebCallbacksTest, CamerasTakeSpeedsAndPresetsOnlyInManualModesAndTranspondersSwitchByTPid)
{
    f.panels[0]->mode = trkJoystick;
    f.panels[1]->mode = trkAuto;
    f.calls->clear();
    post({{"SetPTZSpeed", {{"Camera", "Cam 1"}, {"PanSpeed", 50}, {"TiltSpeed", -25}, {"ZoomSpeed", 10}}}});
    post({{"SetPTZSpeed", {{"Camera", "Cam 2"}, {"PanSpeed", 50}, {"TiltSpeed", 0}, {"ZoomSpeed", 0}}}});
    post({{"SetCameraPreset", {{"Camera", "Cam 1"}, {"Preset", "Goal"}}}});
    post({{"SetCameraPreset", {{"Camera", "Cam 1"}, {"Preset", ""}}}});
    post({{"SetCameraPreset", {{"Camera", "Cam 2"}, {"Preset", "Goal"}}}});
    EXPECT_EQ(f.calls->filter(QRegularExpression("^Cam \\d (speed|preset)")),
              (QStringList{"Cam 1 speed 0.5 -0.25 0.1", "Cam 1 preset Goal"}));

    // The browser's id is the transponder id, not the antenna id.
    TyufAntennaList& antennas = *c->GetAntennaList();
    TyufAntennaData* tag = antennas.AddAntenna(nullptr, 101, 1, 7);
    TyufAntennaData* other = antennas.AddAntenna(nullptr, 7, 1, 8);
    ASSERT_NE(tag, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(tag->TPid(), 7);
    EXPECT_EQ(post({{"SetTransponderState", {{"TPid", "7"}, {"Active", 0}}}})["Active"], 0);
    EXPECT_EQ(tag->Enabled(), 0);
    EXPECT_EQ(other->Enabled(), 1);

    // The field box without a field definition.
    std::int32_t length = 0, width = 0;
    c->WebCallbacks().WebInterfaceGetFieldSize(length, width);
    EXPECT_EQ(length, 105000);
    EXPECT_EQ(width, 68000);
}

TEST_F(WebCallbacksTest, TheStateTreeTakesTheRecordingFromTheRecorderWhenAsked)
{
    EXPECT_FALSE(post({{"Ping", 0}}).contains("DurationInMS"));
    f.recorder->recording = true;
    f.recorder->durationMS = 65000;
    f.recorder->remainingMS = 1234;
    const nlohmann::json state = post({{"Ping", 0}});
    EXPECT_EQ(state["DurationInMS"].dump(), "\"65000\"") << state.dump();
    EXPECT_EQ(state["RemainingInMS"].dump(), "\"1234\"") << state.dump();
    // The analysis definition and the browser's zones exist only with a recording's dataset.
    EXPECT_EQ(c->WebCallbacks().WebInterfaceGetAnalDef(), nullptr);
}

// A real session recorder behind the live server: while it records a dataset, the browser gets
// the dataset's analysis definition (its category lists begin with the empty entry), its events,
// speed curves, positions and exercises.
TEST(WebCallbacksRecording, TheBrowserReadsTheRecordingsZonesEventsSpeedsPositionsAndExercises)
{
    ControllerFixture f;
    TyufServerRecorderAdapter* adapter = nullptr;
    f.components.Recorder = [&adapter] {
        auto r = std::make_unique<TyufServerRecorderAdapter>();
        adapter = r.get();
        return std::unique_ptr<IyufServerRecorder>(std::move(r));
    };
    TyufServerConfig& global = *ServerConfig();
    global.SetVideoDir(f.dir.qpath() + "/video/");
    global.SetYufFileLocation(f.dir.qpath() + "/sessions/");
    global.SetCreateYuffile(true);
    TyufDatabaseTables tables;
    SetSessionServices({&tables, &TheAnalysisEngine(), nullptr});
    f.server->SetEnableRemoteControl(true);
    TyufFieldSettings* north = f.AddField("North");
    north->SetSystemType(mstPremium);
    auto c = f.Make();
    c->Create();
    const std::int32_t morning = f.AddPreparation(north->FieldID(), "Morning", {{"V1", 101, "Ann", {}}});
    {
        // The schema's default analysis definition.
        TyufdbPrepareRecordings table(&f.client->Database());
        TyufPrepareRecording* p = table.OpenPrc(morning);
        p->SetAnalyzeDefID(1);
        table.Save(p);
    }
    c->WebServer()->Start(0, true);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(c->WebServer()->Port());
    const auto post = [&](const QByteArray& message) {
        QByteArray out;
        EXPECT_EQ(runWhileServingCurl(message, url, &out), 0);
        return out;
    };

    EXPECT_EQ(c->WebCallbacks().WebInterfaceGetAnalDef(), nullptr);
    c->SelectPitchIndex(0);
    c->SelectPreparationIndex(0);
    c->btnActivateFieldClick();
    c->MeasurementControlStateChanged(0, startRunning);
    ASSERT_EQ(c->MeasurementStatus(), imsActivated);
    EXPECT_TRUE(post("{\"SetStartRecording\":{\"PreparationID\":" + QByteArray::number(morning) + "}}").contains("OK"));
    ASSERT_TRUE(waitUntil([&] { return adapter->Recorder().Dataset() != nullptr; }));
    ASSERT_NE(c->WebCallbacks().WebInterfaceGetAnalDef(), nullptr);
    // A reloaded configuration refills the browser's zone sets from the recording's definition.
    EXPECT_EQ(c->WebServer()->Configuration().SprintCategories.Count(), 0);
    f.server->SetWebServerInterfacePort(c->WebServer()->Port()); // the web server stays where it is
    c->AfterLoadConfig();
    EXPECT_EQ(c->WebServer()->Configuration().SprintCategories.Count(), 1);
    const QByteArray config = post("{\"GetConfig\":0}");
    // A definition without categories: each category list is the empty entry alone.
    const QByteArray empty = R"([{"ID":"0","Description":"","Visible":"0","Color":"1FFFFFFF"}])";
    for (const char* list : {"SprintCategories", "AccelCategories", "DecelCategories"})
        EXPECT_TRUE(config.contains("\"" + QByteArray(list) + "\":" + empty)) << list << config.constData();

    // A marker of the browser reaches the recording's events, which the browser reads back.
    EXPECT_TRUE(post(R"({"SetMarker":{"GUID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","Description":"Goal"}})").contains("OK"));
    QByteArray events;
    EXPECT_TRUE(waitUntil([&] {
        events = post(R"({"GetEvents":0})");
        return events.contains("Goal");
    })) << events.constData();

    // The recording's own figures: Ann (antenna 101) walks along x at 1 m/s as the live server hands
    // the samples on; the browser reads her speed curve and the positions, begins an exercise, gives
    // it a remark and moves the marker.
    for (std::int32_t t = 0; t <= 5000; t += 100) {
        RyufJEPSample sample = liveSample(101, t, 10000 + t, 20000, 0, 1000);
        adapter->ProcessPositionSample(sample);
    }
    QByteArray speeds;
    EXPECT_TRUE(waitUntil([&] {
        speeds = post(R"({"GetSpeedAndHeartbeat":{"tpid":1}})");
        return speeds.contains("\"MaxSpeed\":\"1.00\"") && speeds.contains("\"t\":\"3000\"");
    })) << speeds.constData();
    const QByteArray positions = post(R"({"GetPositions":{"EndTimeMS":3000}})");
    EXPECT_TRUE(positions.contains("\"timestamp\":\"3000\"")) << positions.constData();
    EXPECT_TRUE(positions.contains("\"fieldLengthInMM\"")) << positions.constData();

    const QByteArray drill = "\"GUID\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"";
    EXPECT_TRUE(post("{\"SetStartExercise\":{" + drill + ",\"Description\":\"Drill\"}}").contains("OK"));
    EXPECT_TRUE(post("{\"SetExerciseRemark\":{" + drill + ",\"Remark\":\"Wet grass\"}}").contains("OK"));
    QByteArray info;
    EXPECT_TRUE(waitUntil([&] {
        info = post(R"({"GetExerciseInfo":{"Info Only":1}})");
        return info.contains("\"Remark\":\"Wet grass\"");
    })) << info.constData();
    EXPECT_TRUE(info.contains("Drill")) << info.constData();

    const QByteArray moved =
        post(R"({"SetEventTimestamp":{"GUID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","TimestampMS":1234}})");
    EXPECT_TRUE(moved.contains("\"TimestampMS\":\"1234\"")) << moved.constData();
    EXPECT_TRUE(waitUntil([&] {
        events = post(R"({"GetEvents":0})");
        return events.contains("\"BeginTimeMS\":\"1234\"");
    })) << events.constData();

    post("{\"SetStopRecording\":0}");
    adapter->Recorder().WaitForFinishing();
    // Without a recording no event time is changed.
    EXPECT_FALSE(post(R"({"SetEventTimestamp":{"GUID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","TimestampMS":5}})")
                     .contains("TimestampMS"));
    EXPECT_EQ(c->WebCallbacks().WebInterfaceGetAnalDef(), nullptr);
    c.reset();
    SetSessionServices({});
}

} // namespace
} // namespace yuf::test
