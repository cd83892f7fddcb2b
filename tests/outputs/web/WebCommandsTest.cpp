// The web commands answered byte for byte against the fake main window: cameras and discovery,
// live positions and series, preparations and recordings, events and exercises, zones.
#include "WebTestSupport.h"

#include "database/analysis/AnalyzeDefs.h"
#include "outputs/web/WebCallbackSupport.h"
#include "shared/system/NetUtils.h"
#include "shared/util/DateTime.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Sends web commands through the server fixture and compares each whole answer with the expected
// text, member order and number format included. The fake main window supplies the data through
// replaceable functions and lists the calls it gets, so a test sees both what the client is told
// and what was asked of the main window. Tests that count calls clear that list or skip its first
// entries, because it grows over the whole test. Setting a failing call name makes the fake refuse
// that call, which shows how errors reach the client.
class WebCommands : public ::testing::Test, public WebServerFixture {};

TEST_F(WebCommands, CamerasAndDiscovery)
{
    // A tree without measurement system has no "jep" member.
    EXPECT_EQ(command("GetState", {{"Transponders", 1}}),
              R"({"GetState":{"State":"Unknown","Reason":"","Transponders":[],)"
              R"("data":{"State":"Unknown","Reason":"","Recording":"0","Duration":"0","Remaining":"0","DatasetGUID":""},)"
              R"("cameraInfo":{"State":"Unknown","Reason":"","Count":"0"},"cameras":[],)"
              R"("BallTrackingInfo":{"State":"Unknown","Reason":"","Count":0},"balltracking":[]}})");

    struct Case {
        const char* command;
        OrderedJson payload;
        std::string answer;
    };
    // An empty text counts as absent, which is why Preset "" is reported as not present. Numbers
    // and texts can stand in for each other: VestIDs 12 and TiltSpeed "25" are both taken.
    const Case cases[] = {
        {"SetCameraPreset", 5, R"({"SetCameraPreset":{"State":"Failed","Reason":"Invalid payload"}})"},
        {"SetCameraPreset", {{"Camera", "Cam 1"}, {"Preset", ""}},
         R"({"SetCameraPreset":{"State":"Failed","Reason":"Property 'Preset' not present"}})"},
        {"SetCameraPreset", {{"Preset", "Goal"}}, R"({"SetCameraPreset":{"State":"Failed","Reason":"Property 'Camera' not present"}})"},
        {"SetCameraPreset", {{"Camera", "Cam 1"}, {"Preset", "Goal"}}, R"({"SetCameraPreset":{"State":"OK"}})"},
        {"SetFollowTransponders", {{"VestIDs", "1"}},
         R"({"SetFollowTransponders":{"State":"Failed","Reason":"Property Camera not found"}})"},
        {"SetFollowTransponders", {{"Camera", "Cam 2"}},
         R"({"SetFollowTransponders":{"State":"Failed","Reason":"Property VestIDs not found"}})"},
        {"SetFollowTransponders", {{"Camera", "Cam 2"}, {"VestIDs", 12}}, R"({"SetFollowTransponders":{"State":"OK"}})"},
        {"SetPTZSpeed", {{"Camera", "Cam 2"}, {"PanSpeed", -50}, {"TiltSpeed", "25"}}, R"({"SetPTZSpeed":{"State":"OK"}})"},
        {"Discover", 5, R"({"discover":{}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command(c.command, c.payload), c.answer) << c.command << " " << c.payload.dump();
    // The first entry comes from the GetState request above and is skipped. The refused commands
    // left no call at all, and the zoom speed that was not sent arrives as 0.
    EXPECT_EQ(callback.calls.mid(1), (QStringList{"SetCameraPreset Cam 1 Goal", "FollowVests Cam 2 12",
                                                  "SetPanTiltZoomSpeed Cam 2 -50 25 0"}));

    // No measurement server has the address (there is no client database at all): the computer's name.
    const QString host = GetW32ComputerName();
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(command("Discover", {{"IP", "10.0.0.9"}}),
              R"({"discover":{"IP":"10.0.0.9","Name":")" + host.toStdString() + R"(","State":"OK"}})");
    // Without an address in the request, the answer has no "IP" member either, instead of an empty
    // one.
    EXPECT_EQ(command("Discover", OrderedJson::object()), R"({"discover":{"Name":")" + host.toStdString() + R"(","State":"OK"}})");
}

// A position whose figures are picked to show the number patterns: most of them need rounding, and
// one array is left empty.
std::unique_ptr<TyufdbPosition> snapshot()
{
    auto p = std::make_unique<TyufdbPosition>(1, 7);
    RyufdbPositionFields& f = p->Fields();
    f.FTimestampMS = 61000;
    f.FAcceleration = 1.26;
    f.FDistanceInM = 12.346;
    f.FAccelIndex = 3.6;
    f.FAthleteName = QStringLiteral("Ann");
    f.FAthleteColor = 0x0000FF;
    f.FSprints = 3;
    f.FSprintsArray = {1, 0, 2};
    f.FDecelIndex = 2.4;
    f.FAccelerations = 5;
    f.FHRIndex = 71.4;
    f.FHeartbeatHITimeMS = 12000;
    f.FTeamID = 2;
    f.FSpeedIndex = 55.55;
    f.FSpeedDistribute = QStringLiteral("10;20");
    f.FHIDinM = 305.7;
    f.FDecelerations = 4;
    f.FDecelArray = {4};
    f.FHeartbeat = 150.4;
    f.FHeartbeatMaxValue = 181;
    f.Fx_pos = 1.23456;
    // Rounds to zero at three decimals and must come out as "0.000", without a minus sign.
    f.Fy_pos = -0.0001;
    f.FSpeed = 5.04;
    f.FSpeedMaxValue = 7.96;
    f.FPlrID = 33;
    f.FVestID = QStringLiteral("12");
    f.FTpID = 7;
    f.FActive = true;
    f.FAntennaID = 1001;
    f.FAthleteMaxSpeed = 9.5;
    f.FAthleteMaxHB = 200;
    f.FAthleteMaxAccel = 4.44;
    f.FAthleteMaxDecel = -5.56;
    f.FNumberIcehockeyShifts = 6;
    f.FAvgTOIShiftInMS = 45000;
    // Notes attached to a snapshot are passed on to the main window's log, where the positions
    // test looks for this line.
    p->AddLog(QStringLiteral("tp 7: figures of 0..61000"));
    return p;
}

// Every GetPositions answer given by a server with a main window carries this second member, even
// when the positions are empty or failed.
const std::string cPing = R"("Ping":{"State":"Unknown","Reason":"","PreparationID":"0"})";

TEST_F(WebCommands, PositionsAreWrittenWithTheirPatterns)
{
    callback.positions = [](TyufdbPositionList& list, std::int32_t, std::int32_t) { list.push_back(snapshot()); };
    callback.fieldLength = 100000;
    callback.fieldWidth = 64000;
    // The decimals depend on the member: 1.26 becomes "1.3", 12.346 becomes "12.35" and 3.6
    // becomes "4". Arrays are joined with semicolons, and an empty one gives an empty text. The
    // "timestamp" in the answer is that of the snapshot, 61000, and not one from the request.
    EXPECT_EQ(command("GetPositions", {{"timestamp", 0}, {"EndTimeMS", 5000}, {"BeginTimeMS", "1000"}}),
              R"({"GetPositions":{"timestamp":"61000","fieldLengthInMM":100000,"fieldWidthInMM":64000,"positions":[{)"
              R"("acceleration":"1.3","distance":"12.35","accel_index":"4","name":"Ann","shirt_color":"0000FF",)"
              R"("nr_actions":"3","actions_per_cat":"1;0;2","decel_index":"2","nr_accel":"5","accel_per_cat":"",)"
              R"("heartrate_index":"71","heartbeat_hi_time":"12000","teamnr":"2","speed_index":"56",)"
              R"("speed_distibute":"10;20","hid":"306","nr_decel":"4","decel_per_cat":"4","heartbeat":"150",)"
              R"("heartbeat_max_value":"181","x":"1.235","y":"0.000","z":"0.000","speed":"5.0","speed_max_value":"8.0",)"
              R"("playerid":"33","vestid":"12","tpid":"7","active":"1","antennaid":"1001","athlete_max_speed":"9.5",)"
              R"("athlete_max_heartbeat":"200","athlete_max_acceleration":"4.4","athlete_max_deceleration":"-5.6",)"
              R"("number_shifts":"6","avg_toi_shift":"45000"}]},)" +
                  cPing + "}");
    // The request id is the time of day in ms; "timestamp" 0 takes "EndTimeMS".
    EXPECT_EQ(callback.calls.first(), QStringLiteral("GetPositions 1000 5000 52200007"));
    EXPECT_TRUE(callback.log.contains(QStringLiteral("tp 7: figures of 0..61000")));
    // The id 52200007 is 14:30:00.007 on the fixture's clock: 14.5 hours of 3600000 ms, plus 7.
    // The duration varies from run to run, so just its form is checked.
    EXPECT_EQ(callback.log.filter(QRegularExpression("^52200007  CallBack Took\\d+ milliseconds$")).size(), 1);
    EXPECT_EQ(callback.log.filter(QRegularExpression("^52200007  GetPositions takes \\d+ milliseconds$")).size(), 1);

    // No snapshots (no recording dataset): an empty object; a failing main window: its reason.
    callback.positions = nullptr;
    // A timestamp other than 0 wins over "EndTimeMS": 7000 is passed on, not 5000. The field size
    // is left out along with the positions.
    EXPECT_EQ(command("GetPositions", {{"timestamp", 7000}, {"EndTimeMS", 5000}}), R"({"GetPositions":{},)" + cPing + "}");
    EXPECT_EQ(callback.calls.filter("GetPositions").last(), QStringLiteral("GetPositions 0 7000 52200007"));
    callback.failing = QStringLiteral("GetPositions");
    EXPECT_EQ(command("GetPositions"),
              R"({"GetPositions":{"State":"Failed","Reason":"main window failed in GetPositions 0 0 52200007"},)" + cPing + "}");

    // A server without a main window. The error then replaces the whole answer under "Error",
    // unlike a failure in the main window, which stays inside the command's own member.
    TyufWebInterfaceServer alone(nullptr, false, &clock);
    TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
    alone.ProcessCommand(QStringLiteral("GetPositions"), {}, w);
    EXPECT_EQ(w.Take(), R"({"Error":"Command (GetPositions) raised exception - TyufWebInterfaceServer.GetState: FCallback not assigned"})");
}

TEST_F(WebCommands, SpeedAndHeartbeatSeries)
{
    EXPECT_EQ(command("GetSpeedAndHeartbeat", {{"BeginTimeMS", 0}}),
              R"({"GetSpeedAndHeartbeat":{"State":"Failed","Reason":"Property \"tpid\" is not found"}})");
    // The transponder id must be a number, and the text "5" is treated as if it were missing. The
    // times are less strict: "1000" is accepted further down.
    EXPECT_EQ(command("GetSpeedAndHeartbeat", {{"tpid", "5"}}),
              R"({"GetSpeedAndHeartbeat":{"State":"Failed","Reason":"Property \"tpid\" is not found"}})");
    // Outside a recording the main window leaves the series empty.
    EXPECT_EQ(command("GetSpeedAndHeartbeat", {{"tpid", 5}}), R"({"GetSpeedAndHeartbeat":{"tpid":"5","data":[],"State":"OK"}})");

    // Notes what the main window is handed on each request, to show when the server marks the
    // series as changed and when it offers it unchanged.
    std::vector<std::string> seen;
    callback.speedSeries = [&](TyufSpeedAndHeartbeatInfo& info) {
        seen.push_back(std::to_string(info.TransponderID()) + " " + std::to_string(info.BeginTimeMS()) + " " +
                       std::to_string(info.EndTimeMS()) + " " + (info.Modified() ? "modified" : "same"));
        info.SetModified(false);
        info.DataClear();
        info.DataAdd(1000, 5.556, 120);
        info.DataAdd(2000, 6, 121.5);
        info.SetMaxSpeed(6);
        info.SetMaxHeartbeat(122);
        // The flag is cleared last, after the values are in place, so that a repeat of the same
        // request finds it clear and is noted as "same".
        info.SetModified(false);
    };
    // The times and maxima appear here but were absent from the empty series above. Each figure
    // has its own pattern: 5.556 is written as "5.56", while the largest heartbeat has no
    // decimals.
    EXPECT_EQ(command("GetSpeedAndHeartbeat", {{"tpid", 5}, {"BeginTimeMS", "1000"}, {"EndTimeMS", 2000}}),
              R"({"GetSpeedAndHeartbeat":{"tpid":"5","BeginTimeMS":"1000","EndTimeMS":"2000","MaxSpeed":"6.00",)"
              R"("MaxHeartbeat":"122","data":[{"t":"1000","s":"5.56","h":"120.00"},{"t":"2000","s":"6.00","h":"121.50"}],)"
              R"("State":"OK"}})");
    command("GetSpeedAndHeartbeat", {{"tpid", 5}, {"BeginTimeMS", 1000}, {"EndTimeMS", 2000}});
    command("GetSpeedAndHeartbeat", {{"tpid", 6}, {"BeginTimeMS", 1000}, {"EndTimeMS", 2000}});
    // The second request repeats the first and finds the flag clear. The third differs in the
    // transponder alone, and that is enough to mark the series as modified.
    EXPECT_EQ(seen, (std::vector<std::string>{"5 1000 2000 modified", "5 1000 2000 same", "6 1000 2000 modified"}));
}

// A preparation of three transponders, one without athlete name.
struct Preparation {
    Preparation()
    {
        prep.SetPrcID(4);
        prep.SetDescription(QStringLiteral("Training A"));
        prep.SetPitchID(2);
        prep.SetFieldName(QStringLiteral("Main pitch"));
        add(1, "12", "", 1001, false);
        add(2, "14", "Ann", 1002, true);
        add(3, "15", "Bo", 0, true);
    }
    // Player id and maximum heartbeat are derived from the transponder number, so that answers can
    // be checked by hand: transponder 2 has player 20 and maximum 192.
    void add(int tp, const char* vest, const char* name, int antenna, bool enabled)
    {
        TyufPrepareTransponder* t = prep.AddTranponder(tp);
        t->SetVestID(QString::fromUtf8(vest));
        t->SetAthleteName(QString::fromUtf8(name));
        t->SetAntennaID(antenna);
        t->SetPlrId(tp * 10);
        t->SetMaxHB(190 + tp);
        t->SetEnabled(enabled);
    }
    // Puts the fields that SetPlayers can change into one line per preparation, as
    // vest/name/player/enabled. Comparing that line before and after shows both a change and its
    // absence.
    QString players() const
    {
        QStringList out;
        for (const auto& t : prep.Transponders())
            out << QStringLiteral("%1/%2/%3/%4").arg(t->VestID(), t->AthleteName()).arg(t->PlrId()).arg(t->Enabled());
        return out.join(' ');
    }
    TyufPrepareRecording prep{nullptr};
};

TEST_F(WebCommands, PreparationsAndPlayers)
{
    EXPECT_EQ(command("GetPreparations"), R"({"GetPreparations":[]})");
    Preparation p;
    // The fake main window holds a plain pointer, so the preparation has to live as long as
    // commands are sent.
    callback.preparations = {&p.prep};
    EXPECT_EQ(command("GetPreparations", 5),
              R"({"GetPreparations":[{"ID":"4","Description":"Training A","PitchID":"2","PitchName":"Main pitch"}]})");

    // The raw string needs the delimiter x, because the text itself contains a closing bracket
    // followed by a quote in "Unknown Athlete (12)". That name is made up from the vest when the
    // athlete has none. Note that AntennaID and MaxHB are numbers, while the other ids are texts.
    const std::string players =
        R"x({"GetPlayers":[{"TPID":"1","VestID":"12","AntennaID":1001,"PlayerID":"10","AthleteName":"Unknown Athlete (12)",)x"
        R"("MaxHB":191,"Active":"0"},{"TPID":"2","VestID":"14","AntennaID":1002,"PlayerID":"20","AthleteName":"Ann",)"
        R"("MaxHB":192,"Active":"1"},{"TPID":"3","VestID":"15","AntennaID":0,"PlayerID":"30","AthleteName":"Bo",)"
        R"("MaxHB":193,"Active":"1"}]})";
    EXPECT_EQ(command("GetPlayers", {{"PreparationID", "4"}}), players);
    callback.current = &p.prep; // 0: the preparation selected in the main window
    EXPECT_EQ(command("GetPlayers", 0), players);
    // An unknown preparation is not an error for the client: it gets an empty list, and the reason
    // goes to the log.
    EXPECT_EQ(command("GetPlayers", {{"PreparationID", 9}}), R"({"GetPlayers":[]})");
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.GetPlayers: PreparationID 9 not found")));
}

TEST_F(WebCommands, SetPlayersStoresWhatItChangedOrTakesItBack)
{
    Preparation p;
    callback.preparations = {&p.prep};
    int saves = 0;
    // Counts the stores and checks that the main window is given the very preparation it owns and
    // not a copy.
    callback.savePreparation = [&](TyufPrepareRecording& prep) {
        EXPECT_EQ(&prep, &p.prep);
        ++saves;
    };
    // Players are matched by vest, and the number 12 finds vest "12". A player id that is no
    // number becomes 0. Vest 99 is in no transponder and is passed over without spoiling the rest.
    const OrderedJson players = OrderedJson::array(
        {{{"VestID", 12}, {"AthleteName", "Cy"}, {"PlayerID", "77"}, {"Active", 1}},
         {{"VestID", "14"}, {"AthleteName", "Ann B"}, {"PlayerID", "x"}, {"Active", true}},
         {{"VestID", "99"}, {"AthleteName", "Nobody"}, {"PlayerID", 1}, {"Active", "1"}}});
    EXPECT_EQ(command("SetPlayers", {{"PreparationID", 4.0}, {"Players", players}}), R"({"SetPlayers":{"State":"Finished"}})");
    EXPECT_EQ(saves, 1);
    // Bo was not in the request and keeps his values, so the list changes the players it names and
    // does not replace the others.
    EXPECT_EQ(p.players(), QStringLiteral("12/Cy/77/1 14/Ann B/0/0 15/Bo/30/1")); // the number 1 enables, true does not
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.SetPlayers: Preparation 4")));

    // When the main window cannot store the change, the answer says so and nothing stays changed.
    callback.failing = QStringLiteral("SavePreparation");
    callback.failureText = QStringLiteral("database gone");
    // The text the main window fails with goes to the client unchanged as the reason.
    EXPECT_EQ(command("SetPlayers", {{"PreparationID", 4}, {"Players", players}}),
              R"({"SetPlayers":{"State":"Failed","Reason":"database gone"}})");
    EXPECT_EQ(p.players(), QStringLiteral("12/Cy/77/1 14/Ann B/0/0 15/Bo/30/1"));
    // Lifted again, so that each case below fails for its own reason.
    callback.failing.clear();

    struct Case {
        OrderedJson payload;
        const char* reason;
    };
    // In the last case the first player is complete and would rename Bo, while the second lacks
    // two members. The position in the message counts from 1. A "Players" that is one object
    // instead of an array is refused as a whole.
    const Case cases[] = {
        {5, "Invalid payload"},
        {{{"Players", players}}, "Property 'PreparationID' not found"},
        {{{"PreparationID", 8}, {"Players", players}}, "PreparationID 8 not found"},
        {{{"PreparationID", 4}}, "Property 'Players' not found"},
        {{{"PreparationID", 4}, {"Players", {{"VestID", "12"}}}}, "Unknown structure of players property"},
        {{{"PreparationID", 4},
          {"Players", OrderedJson::array({{{"VestID", "15"}, {"AthleteName", "Changed"}, {"PlayerID", 1}, {"Active", 0}},
                                          {{"VestID", "12"}, {"AthleteName", "Dee"}}})}},
         "Player 2 is no object with VestID, AthleteName, PlayerID and Active"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command("SetPlayers", c.payload),
                  std::string(R"({"SetPlayers":{"State":"Failed","Reason":")") + c.reason + R"("}})")
            << c.payload.dump();
        EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.SetPlayers: ") + QString::fromUtf8(c.reason)));
    }
    // Bo is still Bo: the complete first player of the last case left no trace.
    EXPECT_EQ(p.players(), QStringLiteral("12/Cy/77/1 14/Ann B/0/0 15/Bo/30/1"));
    // Still the one store from the start; neither the failed store nor the refused payloads added
    // to it.
    EXPECT_EQ(saves, 1);
}

TEST_F(WebCommands, VestChangesAndRecordings)
{
    struct VestCase {
        OrderedJson payload;
        std::int32_t result;
        std::string answer;
    };
    const OrderedJson vests = {{"PreperationID", 4}, {"OldVestID", "12"}, {"NewVestID", 15}};
    // The result is what the main window answers, and each known number has its own reason. A
    // number outside the known ones, such as 7, gives a null reason, whereas -1 gives "Unknown".
    // The payload "x" fails although the main window would have answered 0.
    const VestCase vestCases[] = {
        {vests, 0, R"({"SetAthleteVest":{"State":"OK"}})"},
        {vests, 1, R"({"SetAthleteVest":{"State":"Failed","Reason":"Save prepare transponder failed"}})"},
        {vests, 2, R"({"SetAthleteVest":{"State":"Failed","Reason":"Not old and new vests where found in database"}})"},
        {vests, 3, R"({"SetAthleteVest":{"State":"Failed","Reason":"Preparation ID not found"}})"},
        {vests, -1, R"({"SetAthleteVest":{"State":"Failed","Reason":"Unknown"}})"},
        {vests, 7, R"({"SetAthleteVest":{"State":"Failed","Reason":null}})"},
        {"x", 0, R"({"SetAthleteVest":{"State":"Failed","Reason":"No payload is found"}})"},
        {{{"PreparationID", 4}, {"OldVestID", "12"}, {"NewVestID", "15"}}, 0, R"({"SetAthleteVest":{"State":"OK"}})"},
    };
    for (const VestCase& c : vestCases) {
        callback.vestAnswer = c.result;
        EXPECT_EQ(command("SetAthletesVest", c.payload), c.answer) << c.result;
    }
    EXPECT_EQ(callback.calls.filter("ChangeAthletesVest").first(), QStringLiteral("ChangeAthletesVest 4 12 15"));
    EXPECT_EQ(callback.calls.last(), QStringLiteral("ChangeAthletesVest 0 12 15")); // the member is spelled "PreperationID"

    // Starting a recording needs a permission that the server lacks until it has been started with
    // true.
    EXPECT_EQ(command("SetStartRecording", {{"PreparationID", 4}}),
              R"({"SetStartRecording":{"State":"Failed","Reason":"Server is not configured to do a local recording"}})");
    server->Start(0, true); // web clients may start recordings from now on
    // The permission outlives Stop, so the cases below need no open port.
    server->Stop();
    callback.calls.clear();
    struct StartCase {
        OrderedJson payload;
        std::string answer;
    };
    const std::string started = R"({"SetStartRecording":{"State":"OK","Reason":"Started"}})";
    // The duration is put right instead of refused: 0, a missing value and the fraction 12.5 all
    // become 240, 600 is cut to 480, and the text "90" is read as 90. A payload that is no object
    // gets an empty answer, without a state.
    const StartCase startCases[] = {
        {{{"PreparationID", 4}, {"Duration", 0}}, started},
        {{{"PreparationID", "4"}, {"Duration", 600}}, started},
        {{{"PreparationID", 4}}, started},
        {{{"PreparationID", 4}, {"Duration", "90"}}, started},
        {{{"PreparationID", 4}, {"Duration", 12.5}}, started},
        {{{"Duration", 5}}, R"({"SetStartRecording":{"State":"Failed","Reason":"PreparationID not found"}})"},
        {5, R"({"SetStartRecording":{}})"},
    };
    for (const StartCase& c : startCases)
        EXPECT_EQ(command("SetStartRecording", c.payload), c.answer) << c.payload.dump();
    // Five calls for seven cases: the one without a preparation id and the one without an object
    // stop before the main window.
    EXPECT_EQ(callback.calls, (QStringList{"StartRecording 4 240", "StartRecording 4 480", "StartRecording 4 240",
                                           "StartRecording 4 90", "StartRecording 4 240"}));
    // Starting reports by text. What the main window returns here becomes the reason of the
    // failure.
    callback.startAnswer = QStringLiteral("Preparation not found");
    EXPECT_EQ(command("SetStartRecording", {{"PreparationID", 8}}),
              R"({"SetStartRecording":{"State":"Failed","Reason":"Preparation not found"}})");

    EXPECT_EQ(command("SetStopRecording", 1), R"({"SetStopRecording":{"State":"OK","Reason":"Stopped"}})");
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.StopRecording: received")));
    EXPECT_EQ(command("GetPlayerPicture"), R"({"GetPlayerPicture":{"State":"Failed","Reason":"Temporary disabled"}})");
}

TEST_F(WebCommands, MarkersExercisesAndEvents)
{
    // "Event" is the name under which the fake main window lists markers and the start and stop of
    // exercises, so this one setting makes both commands fail.
    callback.failing = QStringLiteral("Event");
    callback.failureText = QStringLiteral("Not recording");
    EXPECT_EQ(command("SetMarker", {{"GUID", "ab-1"}}), R"({"SetMarker":{"State":"Failed","Reason":"Not recording"}})");
    EXPECT_EQ(command("SetStartExercise", OrderedJson::object()),
              R"({"SetStartExercise":{"State":"Failed","Reason":"Not recording"}})");
    callback.failing.clear();
    callback.calls.clear();

    // The same moment as the ISO text in the request, turned into the date number in which the
    // main window receives it.
    const double time = *TryEncodeDateTime({2024, 5, 6, 14, 30, 1, 250});
    EXPECT_EQ(command("SetMarker", {{"GUID", "ab-1"}, {"Description", "Goal"}, {"Symbol", "3"},
                                    {"Timestamp", "2024-05-06T14:30:01.250"}}),
              R"({"SetMarker":{"State":"OK"}})");
    EXPECT_EQ(command("SetStartExercise", {{"GUID", ""}, {"Description", "Sprint"}}), R"({"SetStartExercise":{"State":"OK"}})");
    EXPECT_EQ(command("SetStopExercise", {{"GUID", "ab-2"}, {"Description", "ignored"}}), R"({"SetStopExercise":{"State":"OK"}})");
    // The first figure is the kind of event: 0 for a marker, 1 for a start, 2 for a stop. A GUID
    // gets its braces on the way in, but an empty one stays empty. A missing time or symbol
    // arrives as 0, and stopping drops the description, hence the two blanks in a row.
    EXPECT_EQ(callback.calls, (QStringList{QStringLiteral("Event 0 {ab-1} %1 Goal 3").arg(time), "Event 1  0 Sprint 0",
                                           "Event 2 {ab-2} 0  0"}));

    EXPECT_EQ(command("SetEventTimestamp", {{"GUID", "ab-1"}, {"TimestampMS", 61000}}),
              R"({"SetEventTimestamp":{"GUID":"ab-1","TimestampMS":"61000","State":"OK"}})");
    callback.eventTimestampAnswer = false; // no recording or no such event
    // The client still gets "OK" when nothing was changed; the missing GUID and time are the one
    // sign of it.
    EXPECT_EQ(command("SetEventTimestamp", {{"GUID", "ab-1"}, {"TimestampMS", 61000}}), R"({"SetEventTimestamp":{"State":"OK"}})");
    EXPECT_EQ(command("SetEventTimestamp", 5), R"({"SetEventTimestamp":{"State":"OK"}})");
    EXPECT_EQ(command("SetExerciseRemark", {{"GUID", "ab-2"}, {"Remark", "wet"}}),
              R"({"SetExerciseRemark":{"GUID":"ab-2","Remark":"wet","State":"OK"}})");
    // The first three entries are the events above. Three timestamp requests made two calls,
    // because the payload 5 never reached the main window.
    EXPECT_EQ(callback.calls.mid(3), (QStringList{"ChangeEventTimestamp {ab-1} 61000", "ChangeEventTimestamp {ab-1} 61000",
                                                  "SetExerciseRemark {ab-2} wet"}));

    callback.events = [](TyufEventInfo& info) {
        info.DataClear();
        TyufEventData& e = info.DataAdd();
        e.ID = 3;
        e.GUID = QStringLiteral("{ab-1}");
        e.EventType = evtStartExercise;
        e.Description = QStringLiteral("Sprint");
        e.Symbol = 2;
        e.BeginTimeMS = 1000;
        e.EndTimeMS = 9000;
        // An event with nothing but a description shows the defaults: id and times "0", and an
        // empty text for the type.
        info.DataAdd().Description = QStringLiteral("none");
    };
    // The braces of the GUID are taken off again on the way out. The symbol is written as a
    // number, while the id and the times are texts.
    EXPECT_EQ(command("GetEvents", 5),
              R"({"GetEvents":[{"ID":"3","GUID":"ab-1","Type":"ExerciseBegin","Description":"Sprint","Symbol":2,)"
              R"("BeginTimeMS":"1000","EndTimeMS":"9000"},{"ID":"0","GUID":"","Type":"","Description":"none","Symbol":0,)"
              R"("BeginTimeMS":"0","EndTimeMS":"0"}]})");
}

// One exercise of two parts; the first has one player.
void fillSummary(TyufDataSetInfo& info, bool, QString& guid, std::int32_t& part)
{
    info.SetRecordingDate(*TryEncodeDateTime({2024, 5, 6, 10, 0, 0, 0}));
    // An hour and a half, from which the answer derives its end time: 10:00:00 plus 5400000 ms is
    // 11:30:00.
    info.DurationInMS = 5400000;
    info.Temperature = 18;
    info.Humidity = 60;
    info.Surface = QStringLiteral("Grass");
    TyufExerciseInfo* ex = info.ExerciseInfoAdd(QStringLiteral("{G1}"));
    ex->SetID(4);
    ex->ExerciseName = QStringLiteral("Sprint");
    ex->SetBeginTimeInMS(1000);
    ex->SetEndTimeInMS(9000);
    ex->SetRemark(QStringLiteral("r"));
    TyufExercisePartData* p1 = ex->PartAdd(1);
    p1->PartName = QStringLiteral("P1");
    p1->SetBeginTimeInMS(1000);
    p1->SetEndTimeInMS(5000);
    p1->SetDurationInMS(4000);
    p1->RestTimeInMS = 500;
    p1->Dimensions = QStringLiteral("20x20");
    p1->PlayerDataClear();
    TyufExercisePlayerData* player = p1->PlayerDataAdd();
    player->TpID = 7;
    player->PlayerID = 33;
    player->Athletename = QStringLiteral("Ann");
    // Two of the many figures are set; the others show what is written for a value that was not
    // given.
    player->SetValue(soeDistance, 123.46);
    player->SetValue(soeHeartbeatMax, 181);
    ex->PartAdd(2)->PartName = QStringLiteral("P2");
    // Both arguments also carry an answer back. A request that lacks the exercise or the part gets
    // the latest one filled in here, and the server then writes these values and picks the part
    // with players by them.
    if (guid.isEmpty() || part == -1) {
        guid = QStringLiteral("{G1}");
        part = 2;
    }
}

TEST_F(WebCommands, ExerciseSummary)
{
    TyufWebInterfaceServer alone(nullptr, false, &clock);
    TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
    alone.ProcessCommand(QStringLiteral("GetExerciseInfo"), {}, w);
    EXPECT_EQ(w.Take(),
              R"({"Error":"Command (GetExerciseInfo) raised exception - TyufWebInterfaceServer.GetExerciseInfo: FCallback not assigned"})");

    callback.exerciseInfo = fillSummary;
    const std::string head =
        R"({"GetExerciseInfo":{"DatasetInfo":{"Date":"2024-05-06","BeginTime":"10:00:00","EndTime":"11:30:00",)"
        R"("Temperature":18,"Humidity":60,"Surface":"Grass",)";
    // Stops inside the first part, before its closing brace, so that the player list can follow or
    // be left out. The texts that come after supply the brace.
    const std::string exercise = R"("Exercises":[{"GUID":"G1","ID":4,"Name":"Sprint","BeginTimeInMS":"1000","EndTimeInMS":"9000",)"
                                 R"("Remark":"r","Parts":[{"Number":1,"Name":"P1","BeginTimeMS":"1000","EndTimeMS":"5000",)"
                                 R"("Duration":"4000","RestTime":"500","Dimensions":"20x20")";
    // All figures have one decimal, so 123.46 becomes "123.5", and those not set are written as
    // "0.0" instead of being left out.
    const std::string player =
        R"(,"PlayerData":[{"TPID":"7","PlayerID":"33","Name":"Ann","Distance":"123.5","HID":"0.0","NumberSprints":"0.0",)"
        R"("NumberAccel":"0.0","NumberDecel":"0.0","SpeedIndex":"0.0","AccelIndex":"0.0","DecelIndex":"0.0",)"
        R"("MaxAccelSprints":"0.0","HeartbeatRelative":"0.0","HeartbeatAbsolute":"0.0","HIHBTime":"0.0","HMLD":"0.0",)"
        R"("HBIndex":"0.0","number_shifts":"0.0","avg_toi_shift":"0.0","mip_peak_output":"0.0","mip_stamina":"0.0",)"
        R"("speed_max":"0.0","hb_max":"181.0"}])";
    const std::string secondPart =
        R"(},{"Number":2,"Name":"P2","BeginTimeMS":"0","EndTimeMS":"0","Duration":"0","RestTime":"0","Dimensions":""}]}]}}})";

    // The part asked for carries the players; "Info Only" leaves them out everywhere.
    EXPECT_EQ(command("GetExerciseInfo", {{"Info Only", 0}, {"ExerciseGUID", "G1"}, {"PartID", 1}}),
              head + R"("ExerciseGUID":"G1","PartID":1,)" + exercise + player + secondPart);
    // With "Info Only" the "PlayerData" member is missing altogether, which differs from the empty
    // array of a chosen part that has no players.
    EXPECT_EQ(command("GetExerciseInfo", {{"Info Only", 1}, {"ExerciseGUID", "G1"}, {"PartID", 1}}),
              head + R"("ExerciseGUID":"G1","PartID":1,)" + exercise + secondPart);
    // Without a part the main window names the latest one (here part 2, which has no players).
    EXPECT_EQ(command("GetExerciseInfo", 5),
              head + R"("ExerciseGUID":"G1","PartID":2,)" + exercise +
                  R"(},{"Number":2,"Name":"P2","BeginTimeMS":"0","EndTimeMS":"0","Duration":"0","RestTime":"0",)"
                  R"("Dimensions":"","PlayerData":[]}]}]}}})");
    // The first figure says whether players are wanted, the reverse of "Info Only": 0 in the
    // request arrives as 1. A missing exercise and part arrive as an empty text and -1.
    EXPECT_EQ(callback.calls, (QStringList{"GetExerciseInfo 1 {G1} 1", "GetExerciseInfo 0 {G1} 1", "GetExerciseInfo 1  -1"}));
    EXPECT_TRUE(callback.log.contains(QStringLiteral("GetExerciseInfo: {G1} 1")));
}

TEST_F(WebCommands, ExerciseNamesAndPlannedExercises)
{
    // The main window gives each exercise as name=id, which the server splits into the two
    // members.
    callback.exerciseNames = {QStringLiteral("Sprint=4"), QStringLiteral("Rondo=7")};
    EXPECT_EQ(command("GetExerciseNames"), R"({"GetExerciseNames":[{"ID":"4","Name":"Sprint"},{"ID":"7","Name":"Rondo"}]})");

    TyufPrepareRecording prep(nullptr);
    prep.AddExercise(4, QStringLiteral("Sprint"), 3, 0);
    prep.AddExercise(9, QStringLiteral("Passing"), 2, 0);
    // The server has to be given the planned exercises first, since GetPreparedExercises answers
    // from what was stored here together with the known names.
    server->StorePreparedExercises(prep);
    // The planned exercises come first, numbered from 1. Known exercises that are not planned
    // follow with order and parts 0. Sprint is in both lists but appears once, and Passing is
    // listed although its id is not among the known names.
    EXPECT_EQ(command("GetPreparedExercises"),
              R"({"GetPreparedExercises":[{"ID":"4","Name":"Sprint","Order":"1","ExpectedParts":"3"},)"
              R"({"ID":"9","Name":"Passing","Order":"2","ExpectedParts":"2"},)"
              R"({"ID":"7","Name":"Rondo","Order":"0","ExpectedParts":"0"}]})");

    EXPECT_EQ(command("SetAddExercise", {{"ExerciseID", 4}, {"Name", "Sprint"}}), R"({"SetAddExercise":{"State":"OK"}})");
    EXPECT_EQ(command("SetAddExercise", {{"PreparationID", "2"}, {"Name", "Drill"}, {"Parts", 3}}),
              R"({"SetAddExercise":{"State":"OK"}})");
    // What the request leaves out gets a default: preparation 0, exercise 0 and one part. The text
    // "2" is read as the number.
    EXPECT_EQ(callback.calls.filter("AddExercise"), (QStringList{"AddExercise 0 4 Sprint 1", "AddExercise 2 0 Drill 3"}));
}

TEST_F(WebCommands, ZonesAndCategories)
{
    const std::string empty = R"({"GetConfig":{"SpeedZones":[],"HeartZones":[],"AccelZones":[],"DecelZones":[],)"
                              R"("SprintCategories":[],"AccelCategories":[],"DecelCategories":[]}})";
    // Without a definition the configuration is still answered, with empty sets, while the zone
    // definitions raise an error.
    EXPECT_EQ(command("GetConfig"), empty);
    EXPECT_EQ(command("GetZoneDefinitions"),
              R"({"Error":"Command (GetZoneDefinitions) raised exception - No analysis definition: no recording is running"})");

    TyufdbAnalyzeDef def(nullptr);
    // The zones get ids unlike their place in the list, 11, 21, 31 and 41, so that the answers
    // show which of the two a command writes.
    def.SpeedZonesAbsolute().AddZone(11, 0, 2, 1, QStringLiteral("Walk"), 0x00FF00, true);
    def.SpeedZonesRelative().AddZone(21, 0, 50, 1, QStringLiteral("Low"), 0x0000FF, false);
    def.HeartbeatZonesRelative().AddZone(31, 50, 60.5, 1, QStringLiteral("Easy"), 0xFF0000, true);
    def.PowerZonesAbsolute().AddZone(41, 0, 10, 1, QStringLiteral("P1"), 0x123456, true);
    // The ids have gaps and the middle category is hidden, to tell an id from a position and to
    // show what happens to invisible entries.
    for (int id : {4, 9, 12})
        def.SprintCategories().Add(id, 0, 0, 0, 0, QStringLiteral("S%1").arg(id), 0x0000FF, id != 9);
    callback.analysisDefinition = &def;
    // Without a definition this leaves the configuration untouched, which is what lets the earlier
    // sets stay in place further down.
    callback.config = [&](TyufConfiguration* c) {
        if (c && callback.analysisDefinition)
            FillWebConfiguration(*c, *callback.analysisDefinition);
    };
    // GetConfig takes the absolute speed zones but the relative heartbeat zones, and writes the
    // ids given above, such as 11. Each category set now starts with an invisible entry of id 0,
    // also where no category was added. Hidden categories are listed with "Visible" 0 and not
    // dropped.
    EXPECT_EQ(command("GetConfig"),
              R"({"GetConfig":{"SpeedZones":[{"ID":"11","Description":"Walk","Visible":"1","Color":"00FF00"}],)"
              R"("HeartZones":[{"ID":"31","Description":"Easy","MinValue":50,"MaxValue":60.5,"Visible":"1","Color":"FF0000"}],)"
              R"("AccelZones":[],"DecelZones":[],)"
              R"("SprintCategories":[{"ID":"0","Description":"","Visible":"0","Color":"1FFFFFFF"},)"
              R"({"ID":"4","Description":"S4","Visible":"1","Color":"0000FF"},{"ID":"9","Description":"S9","Visible":"0","Color":"0000FF"},)"
              R"({"ID":"12","Description":"S12","Visible":"1","Color":"0000FF"}],)"
              R"("AccelCategories":[{"ID":"0","Description":"","Visible":"0","Color":"1FFFFFFF"}],)"
              R"("DecelCategories":[{"ID":"0","Description":"","Visible":"0","Color":"1FFFFFFF"}]}})");
    // Here both the absolute and the relative sets are written. The ids are numbers counted from
    // 1, so the categories 4, 9 and 12 appear as 1, 2 and 3. The entry with id 0 and the
    // visibility are absent, and S9 is listed like the rest.
    EXPECT_EQ(command("GetZoneDefinitions"),
              R"({"GetZoneDefinitions":{"speed":{"absolute":[{"ID":"1","Description":"Walk","Color":"00FF00"}],)"
              R"("relative":[{"ID":"1","Description":"Low","Color":"0000FF"}]},)"
              R"("heartbeat":{"absolute":[],"relative":[{"ID":"1","Description":"Easy","Color":"FF0000"}]},)"
              R"("acceleration":{"absolute":[],"relative":[]},"deceleration":{"absolute":[],"relative":[]},)"
              R"("power":{"absolute":[{"ID":"1","Description":"P1","Color":"123456"}]},)"
              R"("sprintcategories":[{"ID":"1","Description":"S4","Color":"0000FF"},{"ID":"2","Description":"S9","Color":"0000FF"},)"
              R"({"ID":"3","Description":"S12","Color":"0000FF"}],"acceleratiecategories":[],"deceleratiecategories":[]}})");

    // After the recording the sets stay as the last definition left them; a reload refills them.
    callback.analysisDefinition = nullptr;
    EXPECT_NE(command("GetConfig"), empty);
    callback.calls.clear();
    server->AfterConfigChanged();
    // A reload asks the main window for the configuration once, and at once, without waiting for
    // the next client request.
    EXPECT_EQ(callback.calls, QStringList{"GetConfig"});
}

} // namespace
