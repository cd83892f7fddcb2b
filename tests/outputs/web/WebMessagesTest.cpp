// Messages of the web interface without a socket: framing, answers byte for byte, dispatch,
// guarded commands, the command lock, and the state commands' answers.
#include "WebTestSupport.h"

#include "outputs/web/WebMembers.h"

#include <gtest/gtest.h>

#include <future>

using namespace yuf;
using namespace yuf::test;

namespace {

// Gives the length in bytes of the first complete message, its end mark included, or -1 while more
// data is needed.
std::int32_t boundary(const QByteArray& bytes)
{
    return TyufWebInterfaceServer::BoundaryCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                 static_cast<std::int32_t>(bytes.size()));
}

TEST(WebFraming, MessageBoundaries)
{
    // The body holds a # and a CR LF, so a search for either would cut the message short. The odd
    // spelling of the header name checks that it is matched without regard to case.
    const QByteArray get = "GET /x HTTP/1.1\r\nHost: h\r\n\r\n";
    const QByteArray body = "{\"GetTime\":\"#\"}\r\n";
    const QByteArray post = httpPost(body, "content-LENGTH");
    struct Case {
        QByteArray data;
        std::int32_t expected;
        const char* what;
    };
    // Raw text ends just behind its first #: {"GetTime":1} has 13 characters, so the result is 14.
    // A request ends behind its header block plus the body, if it has one. Where the length can't
    // be used, the result is the header block alone: 17 bytes of request line, 18 + 2 for
    // "Content-Length: 1x" and 2 for the empty line make 39.
    const Case cases[] = {
        {"{\"GetTime\":1}#{\"Ping", 14, "raw text ends at the first #"},
        {"{\"GetTime\":1}", -1, "raw text without #"},
        {"{\r\n\"GetTime\":1\r\n}#", 18, "raw text over lines"},
        {"{\"u\":\"a/b\"}#", 12, "a # on the first line ends the message"},
        {get, int(get.size()), "GET has no body"},
        {get + "POST", int(get.size()), "data behind a GET"},
        {"GET /x HTTP/1.1\r\nHost: h\r\n", -1, "header block not ended"},
        {"GET /x HTTP/1.1\r\nHost: h\r\n\r", -1, "a CR at the end may be followed by LF"},
        {"OPTIONS / HTTP/1.1\r\nContent-Length: 10\r\n\r\n", 42, "OPTIONS has no body"},
        {post, int(post.size()), "Content-Length counts a # and a CR LF in the body"},
        {post + post, int(post.size()), "a pipelined second request"},
        {post.left(post.size() - 1), -1, "body not complete"},
        {"POST / HTTP/1.1\r\n\r\n{\"a\":1}#x", 27, "no Content-Length: the first # after the header"},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n{}#", 39, "a Content-Length that is no number: the header"},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n{}", 48, "beyond the message cap: the header"},
        {"POST / HTTP/1.1\r\nContent-Length: -99999999999999999999\r\n\r\n{}", 58, "a long negative length: the header"},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 47, "chunked: the header"},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 38, "GET has no body, whatever its header says"},
        {"POST / HTTP/1.1\r\nIf-None-Match: \"#1\"", -1, "a request waits for its header block"},
        {"{\"u\":\"a/b\",\r\n\"v\":1}#", 20, "other text with / on its first line ends at #"},
        {"{\"u\":\"a/b\",\r\n\r\n\"v\":1}#", 22, "... also with an empty line before the #"},
        {"{\"u\":\"a/b\",\r\n\r\n\"v\":1}", -1, "... and waits for its #"},
        {"GET /x HTTP/1.1 extra\r\n\r\n{}#", 28, "a first line of four words is no request line"},
        {"POST / HTTP/1.1\nContent-Length: 2\n\n{}", 37, "LF line ends"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boundary(c.data), c.expected) << c.what;
}

class WebMessages : public ::testing::Test, public WebServerFixture {};

// A raw answer is indented, with CR LF line ends, and closed by #, while an HTTP answer is compact
// and has no end mark, since Content-Length delimits it. Both texts hold the same moment, so these
// tests rely on the fixture's clock standing still.
const QByteArray cTimeIndented = "{\r\n    \"GetTime\": \"20240506 143000.007\"\r\n}#";
const QByteArray cTimeCompact = "{\"GetTime\":\"20240506 143000.007\"}";

// Builds the whole expected answer, so a change in header order, spelling or spacing fails the
// comparison. The length is taken from the body in bytes.
QByteArray httpAnswer(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\n"
           "Access-Control-Allow-Origin: *\r\n"
           "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) +
           "\r\n"
           "Content-Type: application/json, charset=utf-8\r\n"
           "\r\n" +
           body;
}

TEST_F(WebMessages, RawAndHttpAnswersByteForByte)
{
    // The value given to GetTime plays no part: null, 1 and 0 all get the same answer in this
    // test. A raw connection stays open after its answer, while an HTTP one is closed once.
    WebAnswers raw = run("{\"GetTime\":null}#");
    ASSERT_EQ(raw.sent.size(), 1);
    EXPECT_EQ(raw.sent[0], cTimeIndented);
    EXPECT_EQ(raw.closes, 0);

    WebAnswers http = run(httpPost("{\"GetTime\":1}\r\n"));
    ASSERT_EQ(http.sent.size(), 1);
    EXPECT_EQ(http.sent[0], httpAnswer(cTimeCompact));
    EXPECT_EQ(http.closes, 1);

    // A body in UTF-16 with its byte-order mark is read as well.
    const QString text = QStringLiteral("{\"GetTime\":0}#");
    // The explicit length 2 keeps exactly the two mark bytes. size() counts 16-bit units, hence
    // the factor 2, and utf16() uses the machine's byte order, which FF FE matches on a
    // little-endian one.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(run(utf16).sent.value(0), cTimeIndented);
}

TEST_F(WebMessages, InvalidJsonAndGetRequests)
{
    // This answer is a fixed text that doesn't follow the indented or compact layout: the same 27
    // bytes, # included, go out raw and as the body of an HTTP answer.
    const QByteArray invalid = "{ \"Error\":\"Invalid JSON\" }#";
    ASSERT_EQ(invalid.size(), 27);
    // The texts are nothing before the #, a string cut off by a # inside it, a bare word, and 300
    // brackets that are never closed. Each one is answered and logged once, and the connection
    // stays open.
    for (const QByteArray& text : {QByteArray("#"), QByteArray("{\"GetTime\":\"#"), QByteArray("hello#"),
                                   QByteArray(300, '[') + "#"}) {
        WebAnswers a = run(text);
        ASSERT_EQ(a.sent.size(), 1) << text.left(20).constData();
        EXPECT_EQ(a.sent[0], invalid);
        EXPECT_EQ(a.closes, 0);
    }
    EXPECT_EQ(callback.log.count(QStringLiteral("TyufWebInterfaceServer.ProcessDatagram: Invalid JSON")), 4);

    // A GET carries no body, so there is no command to parse and it ends in the same error, but
    // inside an HTTP answer and with a close.
    WebAnswers get = run("GET /state HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_EQ(get.sent.size(), 1);
    EXPECT_EQ(get.sent[0], httpAnswer(invalid));
    EXPECT_EQ(get.closes, 1);
}

TEST_F(WebMessages, EveryMemberIsAnsweredInOrderAndOthersNotAtAll)
{
    // Each member of the object is a command with an answer of its own, in the order of the text.
    // An unknown name doesn't stop the message; it gets an error answer and a log entry.
    WebAnswers two = run("{\"GetTime\":0,\"ping\":{}}#");
    ASSERT_EQ(two.sent.size(), 2);
    EXPECT_EQ(two.sent[0], cTimeIndented);
    EXPECT_EQ(two.sent[1], "{\r\n    \"Error\": \"Command (ping) not implemented\"\r\n}#");
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.ProcessDatagram: Error ping not implemented")));

    WebAnswers http = run(httpPost("{\"GetTime\":0,\"Nope\":0}"));
    // Over HTTP each answer is a complete response with its own header block, so one request with
    // two members gets two responses.
    ASSERT_EQ(http.sent.size(), 2);
    EXPECT_EQ(http.sent[1], httpAnswer("{\"Error\":\"Command (Nope) not implemented\"}"));
    EXPECT_EQ(http.closesAfter, (QList<int>{0, 1})); // both answers go before the delayed close

    // These are valid JSON without a member to run, so there is neither an error nor an answer,
    // and even the HTTP connection is left open.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray("{}"), QByteArray("5"), QByteArray("\"x\"")}) {
        EXPECT_TRUE(run(body + "#").sent.isEmpty()) << body.constData();
        WebAnswers a = run(httpPost(body));
        EXPECT_TRUE(a.sent.isEmpty());
        EXPECT_EQ(a.closes, 0);
    }
}

TEST_F(WebMessages, OptionsAndHeaderOnlyRequests)
{
    // Browsers send OPTIONS as a preflight before some cross-origin requests. The answer is a
    // header block alone, listing the allowed methods and headers, and no command runs.
    WebAnswers options = run("OPTIONS /api HTTP/1.1\r\nOrigin: http://a\r\n\r\n");
    ASSERT_EQ(options.sent.size(), 1);
    EXPECT_EQ(options.sent[0], "HTTP/1.1 200 OK\r\n"
                               "Access-Control-Allow-Methods: GET, POST, OPTIONS, HEAD, PUT\r\n"
                               "Access-Control-Allow-Origin: *\r\n"
                               "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n"
                               "Status: 200 OK\r\n"
                               "Content-Length: 0\r\n"
                               "Connection: Keep-Alive\r\n"
                               "Content-Type: text/html; charset=UTF-8\r\n"
                               "\r\n");
    EXPECT_EQ(options.closes, 1);

}

// Only a request line ("<method> <target> HTTP/<version>") makes an HTTP request: raw text with a
// "/" in its first line is a raw command like any other.
TEST_F(WebMessages, RawTextWithASlashInItsFirstLineIsARawCommand)
{
    WebAnswers preset = run(R"({"SetCameraPreset":{"Camera":"Cam 1","Preset":"1/2"}}#)");
    ASSERT_EQ(preset.sent.size(), 1);
    EXPECT_EQ(preset.sent[0], "{\r\n    \"SetCameraPreset\": {\r\n        \"State\": \"OK\"\r\n    }\r\n}#");
    EXPECT_EQ(preset.closes, 0);
    // The recorded call shows that the slash reached the main window unchanged inside the preset
    // name.
    EXPECT_EQ(callback.calls, QStringList{"SetCameraPreset Cam 1 1/2"});

    // Over two lines, with the "/" and an empty line before the "#".
    WebAnswers twoLines = run("{\"GetTime\":\"a/b\",\r\n\r\n\"Ping\":0}#");
    ASSERT_EQ(twoLines.sent.size(), 2);
    EXPECT_EQ(twoLines.sent[0], cTimeIndented);

    // A request line that is not followed by an empty line is no request either.
    callback.log.clear();
    WebAnswers noHeaderEnd = run("POST /api HTTP/1.1\r\nHost: h#");
    EXPECT_TRUE(noHeaderEnd.sent.isEmpty());
    EXPECT_EQ(noHeaderEnd.closes, 0);
    ASSERT_EQ(callback.log.size(), 1);
    EXPECT_TRUE(callback.log[0].startsWith(QStringLiteral("Error - ProcessDatagram - Command: : "))) << callback.log[0].toStdString();
}

TEST_F(WebMessages, FailedCommandsAnswerOnlyTheirError)
{
    callback.tree.TranspondersInfo().SetPreparationID(4);
    callback.tree.TranspondersInfo().AddTransponder(12);
    callback.failing = QStringLiteral("GetTransponderState");
    // The exception replaces whatever the command would have written, so the client gets one error
    // object and never a half-filled answer. The log names the same command and reason.
    EXPECT_EQ(command("GetTransponderState"),
              R"({"Error":"Command (GetTransponderState) raised exception - main window failed in GetTransponderState"})");
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.ProcessDatagram: Error GetTransponderState raised "
                                                     "exception - main window failed in GetTransponderState")));
    callback.failing.clear();
    EXPECT_EQ(command("GetTransponderState"),
              R"({"GetTransponderState":{"PreparationID":"4","Transponders":[{"TPID":"12","VestID":"","AthleteName":"",)"
              R"("Active":"0","Frequency":"0","Quality":"0","BaseStations":"0","BatteryValue":"0","Followed":""}]}})");

    // Without a main window the state commands fail, the others answer empty.
    TyufWebInterfaceServer alone(nullptr, false, &clock);
    // The writer is used for two commands in a row. Take hands over the text and leaves the writer
    // empty, which is why the second answer is just {} with nothing left of the error.
    TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
    EXPECT_FALSE(alone.ProcessCommand(QStringLiteral("Ping"), {}, w));
    EXPECT_EQ(w.Take(), R"({"Error":"Command (Ping) raised exception - TyufWebInterfaceServer.GetState: FCallback not assigned"})");
    EXPECT_TRUE(alone.ProcessCommand(QStringLiteral("SetTransponderState"), {{"TPid", 3}}, w));
    EXPECT_EQ(w.Take(), "{}");
    // Here there is a main window but it returns no state object, which has its own message, apart
    // from the one for a missing callback.
    callback.noTree = true;
    EXPECT_EQ(command("GetState"),
              R"({"Error":"Command (GetState) raised exception - TyufWebInterfaceServer.GetState: No state available"})");
}

TEST_F(WebMessages, GuardedCommandsAnswerFailedWithTheReason)
{
    struct Case {
        OrderedJson payload;
        std::string answer;
    };
    // The id may be a number or a text holding one, but a boolean or a fraction is refused. Active
    // is more lenient: 2.5 is read as 0 and the command still runs. A successful answer repeats
    // the id as text and Active as a number.
    const Case cases[] = {
        {5, R"({"SetTransponderState":{"State":"Failed","Reason":"Invalid payload"}})"},
        {{{"TPid", 12}, {"Active", 1}}, R"({"SetTransponderState":{"TPid":"12","Active":1}})"},
        {{{"TPid", "12"}, {"Active", "0"}}, R"({"SetTransponderState":{"TPid":"12","Active":0}})"},
        {{{"TPid", true}}, R"({"SetTransponderState":{"State":"Failed","Reason":"Invalid transponder id"}})"},
        {{{"TPid", 1.5}}, R"({"SetTransponderState":{"State":"Failed","Reason":"Invalid transponder id"}})"},
        {{{"TPid", 7}, {"Active", 2.5}}, R"({"SetTransponderState":{"TPid":"7","Active":0}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command("SetTransponderState", c.payload), c.answer) << c.payload.dump();
    // Three calls for six payloads: the refused ones never reach the main window.
    EXPECT_EQ(callback.calls, (QStringList{"SetTransponderState 12 1", "SetTransponderState 12 0",
                                           "SetTransponderState 7 0"}));

    // A guarded command reports an exception inside its own object as Failed with a reason, not as
    // the general Error object. The leftover 0 in the message shows that a missing Active is
    // passed on as 0.
    callback.failing = QStringLiteral("SetTransponderState");
    EXPECT_EQ(command("SetTransponderState", {{"TPid", 9}}),
              R"({"SetTransponderState":{"State":"Failed","Reason":"main window failed in SetTransponderState 9 0"}})");
}

TEST_F(WebMessages, CommandLockIsReentrantReleasedAndSkippedByPingAndGetState)
{
    // Runs GetTime on a new thread; the future yields whether the command succeeded. The launch
    // policy matters: a deferred task would run on the thread that asks for the result, and the
    // lock would not be contended.
    auto commandOnOtherThread = [this] {
        return std::async(std::launch::async, [this] {
            TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
            return server->ProcessCommand(QStringLiteral("GetTime"), {}, w);
        });
    };
    // Calls a hook in the middle of a command, on the thread that runs it, and then continues as
    // the fake does. A hook must be set before a command reaches it, since calling an empty
    // std::function throws.
    struct Probe : FakeWebCallback {
        std::function<void()> onTransponders, onState;
        TyufTranspondersInfo* WebInterfaceGetTransponderState() override
        {
            onTransponders();
            return FakeWebCallback::WebInterfaceGetTransponderState();
        }
        TyufStateObject* WebInterfaceGetState() override
        {
            onState();
            return FakeWebCallback::WebInterfaceGetState();
        }
    } probe;
    server = std::make_unique<TyufWebInterfaceServer>(&probe, false, &clock);

    // Inside a locked command the same thread may run commands; another thread waits for the end.
    bool sameThread = false, otherThreadBlocked = false;
    // Declared outside the hook on purpose. The destructor of a future from std::async waits for
    // its task, so a local one would wait inside the hook for a thread that needs the lock this
    // command still holds, and neither could go on.
    std::future<bool> waiting;
    probe.onTransponders = [&] {
        sameThread = command("GetTime") == cTimeCompact.toStdString();
        waiting = commandOnOtherThread();
        // A timeout after 100 ms means the other thread is still waiting for the lock. It gets it
        // once GetTransponderState returns, and get() below then collects its success.
        otherThreadBlocked = waiting.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
    };
    command("GetTransponderState");
    EXPECT_TRUE(sameThread);
    EXPECT_TRUE(otherThreadBlocked);
    EXPECT_TRUE(waiting.get());

    // "Ping" runs without the lock: another thread's command completes while it runs.
    probe.onState = [&] {
        // This future may be local, because the other command can finish while Ping is still
        // inside the hook. The 20 seconds are just an upper limit; the wait ends as soon as the
        // command is done.
        auto during = commandOnOtherThread();
        EXPECT_EQ(during.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    };
    command("Ping");

    // A command that failed let go of the lock.
    probe.failing = QStringLiteral("GetTransponderState");
    // The earlier hook would start another thread and wait again, so it is replaced by an empty
    // one before the failing command runs.
    probe.onTransponders = [] {};
    command("GetTransponderState");
    auto after = commandOnOtherThread();
    EXPECT_EQ(after.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_F(WebMessages, StateCommandsWriteTheTree)
{
    TyufStateObject& tree = callback.tree;
    tree.SetPreparationID(4);
    tree.Data().SetDatasetGUID(QStringLiteral("{G-1}"));
    TyufJEPStateObject* jep = tree.JEPSytems().AddJEPSystem(3, QStringLiteral("Prep"));
    jep->State = stkWarning;
    jep->Reason = QStringLiteral("1 Basestation(s) failed");
    jep->Pitch = QStringLiteral("Main");
    jep->Preparation = QStringLiteral("Prep");
    jep->PreparationID = 4;
    jep->FailedBaseStations = 1;
    // Asking for a base station by name is enough to have it in the list; there is no separate add
    // step.
    TyufBasestationStateObject* bs = jep->GetBaseStation(QStringLiteral("101"));
    bs->Failed = true;
    bs->DBValue = 80;
    bs->NormValue = 90;
    TyufTransponderStateObject* tp = tree.TranspondersInfo().AddTransponder(12);
    tp->VestID = QStringLiteral("V12");
    tp->Athletename = QStringLiteral("Jo \"Ace\"");
    tp->Active = 1;
    TyufCameraStateObject* cam = tree.Cameras().AddCamera(0, QStringLiteral("Cam 3"), true);
    // This size doesn't fit in 32 bits, so it shows that the value stays whole on its way into the
    // answer.
    cam->Filesize = 5000000000;
    cam->SetFollowing(QStringLiteral("V12;V13"));
    cam->SetPresets(QStringLiteral("Left;Right"));
    cam->Reason = QStringLiteral("Idle");
    tree.Cameras().State = stkOK;
    TyufBallTrackingStateObject* ball = tree.BallTracking().AddBallTracking(2, QStringLiteral("BT"));
    ball->State = stkTimeOut;
    tree.Data().State = stkRecording;
    tree.Data().Recording = true;
    tree.Data().DurationInMS = 1500;
    tree.Data().RemainingInMS = 600;
    // The overall state is derived from the parts, so this call comes after they are filled in.
    // The result is the JEP warning, with "JEP: " put before its reason.
    tree.RaiseOverallState();

    // The flags are read as whole numbers: 1 brings in the base stations, while true is not a
    // number and leaves the transponders out. Further down, the text "1" does bring them in. The
    // GUID loses its braces, {G-1} becoming G-1, and the ball tracking's time-out state is written
    // as null.
    EXPECT_EQ(command("GetState", {{"Basestations", 1}, {"Transponders", true}}),
              R"({"GetState":{"State":"Warning","Reason":"JEP: 1 Basestation(s) failed",)"
              R"("jep":{"State":"Warning","Reason":"1 Basestation(s) failed","Basestation Count":"1",)"
              R"("Failed Basestations":"1","Pitch":"Main","Preparation":"Prep","PreparationID":"4",)"
              R"("Basestations":[{"Name":"101","NormValue":"90","Failed":"1","DBValue":"80"}]},)"
              R"("data":{"State":"Recording","Reason":"","Recording":"1","Duration":"1500","Remaining":"600","DatasetGUID":"G-1"},)"
              R"("cameraInfo":{"State":"OK","Reason":"","Count":"1"},)"
              R"("cameras":[{"State":"OK","Reason":"Idle","ID":"0","Camera":"Cam 3","PTZ":"1","Recording":"0",)"
              R"("Filesize":"5000000000","Filename":"","Following":"V12;V13","RTSPStream":"","Presets":"Left;Right"}],)"
              R"("BallTrackingInfo":{"State":"Unknown","Reason":"","Count":1},)"
              R"("balltracking":[{"ID":"2","Name":"BT","State":null,"Reason":"","Active":"0","Recording":"0",)"
              R"("Cameras":"0","ActiveCameras":"0"}]}})");
    EXPECT_NE(command("GetState", {{"Transponders", "1"}}).find(R"("AthleteName":"Jo \"Ace\"")"), std::string::npos);

    // The dataset GUID and both times are part of the Ping answer while a recording runs. With
    // Recording off, as in the next call, they are left out entirely, not sent empty. That call
    // also shows that a payload of 5 does no harm.
    EXPECT_EQ(command("Ping"), R"({"Ping":{"State":"Warning","Reason":"JEP: 1 Basestation(s) failed","PreparationID":"4",)"
                               R"("DatasetGUID":"G-1","RemainingInMS":"600","DurationInMS":"1500"}})");
    tree.Data().Recording = false;
    tree.SetState(stkTimeOut);
    EXPECT_EQ(command("Ping", 5), R"({"Ping":{"State":null,"Reason":"JEP: 1 Basestation(s) failed","PreparationID":"4"}})");
}

TEST(WebMembers, PayloadReaders)
{
    // One member for each kind of value a client may send, so that every reader can be tried on a
    // fitting and an unfitting one.
    const OrderedJson p = {{"n", 12},      {"s", "12"}, {"t", true},          {"f", 1.5},
                           {"g", "ab-1"},  {"e", ""},   {"d", "2024-05-06T14:30:01.250"},
                           {"short", "2024-05"}};
    EXPECT_EQ(WebIntMember(p, "n", -1), 12);
    EXPECT_EQ(WebIntMember(p, "s", -1), 12);
    // A boolean or a fraction is not converted to a whole number; the reader returns the caller's
    // default, as it does when the payload is no object at all.
    EXPECT_EQ(WebIntMember(p, "t", -1), -1);
    EXPECT_EQ(WebIntMember(p, "f", -1), -1);
    EXPECT_EQ(WebIntMember(OrderedJson(5), "n", -1), -1);
    EXPECT_EQ(WebTextMember(p, "n"), QStringLiteral("12"));
    // Braces are added around a GUID sent without them. An empty or missing one stays an empty
    // text instead of becoming {}, so callers can still test for it.
    EXPECT_EQ(WebGUIDMember(p, "g"), QStringLiteral("{ab-1}"));
    EXPECT_EQ(WebGUIDMember(p, "e"), QString());
    EXPECT_EQ(WebGUIDMember(p, "missing"), QString());
    // The fallback of -1 differs from the 0 that WebTimeMember gives for a text it can't read, so
    // the two sides can't agree by both failing.
    EXPECT_DOUBLE_EQ(WebTimeMember(p, "d"), JSONToDateTime(QStringLiteral("2024-05-06T14:30:01.250"), -1));
    EXPECT_EQ(WebTimeMember(p, "short"), 0);
    EXPECT_EQ(WebStrictIntMember(p, "s"), 12);
    // The inner catch checks the message and throws again, because EXPECT_THROW sees just what
    // leaves the block. The strict reader has no default: a missing member and a fraction both end
    // in an exception.
    EXPECT_THROW(
        {
            try {
                WebStrictIntMember(p, "x");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Value 'x' not found");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(WebStrictIntMember(p, "f"), std::runtime_error);
}

} // namespace
