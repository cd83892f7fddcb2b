// The web interface server on real loopback connections: a raw TCP client, curl as HTTP client,
// pipelined requests, the message cap, starting on a port that is taken, pitch-repair events
// that outlive a restart, and a client that keeps sending requests it got wrong.
#include "WebTestSupport.h"

#include "shared/net/NetTestSupport.h"
#include "shared/thread/CrashReport.h"
#include "shared/thread/TimeOutManager.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace yuf;
using namespace yuf::test;

namespace {

class WebSocketServer : public ::testing::Test, public WebServerFixture {
protected:
    void SetUp() override
    {
        server->Start(0, true);
        ASSERT_TRUE(server->Running());
        url = QStringLiteral("http://127.0.0.1:%1/api").arg(server->Port());
    }
    // The server goes before the time-out manager that may time its connections.
    void TearDown() override { server.reset(); }

    std::unique_ptr<QTcpSocket> connectPeer()
    {
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, server->Port());
        EXPECT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::ConnectedState; }));
        return peer;
    }
    // Reads until `done` holds for what has arrived or the peer is closed.
    static QByteArray readUntil(QTcpSocket& peer, const std::function<bool(const QByteArray&)>& done)
    {
        QByteArray got;
        waitUntil([&] {
            got += peer.readAll();
            return done(got) || peer.state() == QAbstractSocket::UnconnectedState;
        });
        got += peer.readAll();
        return got;
    }

    QString url;
    FakeClock ticks{0};
    TjepTimeOutManager timeOuts{&ticks, false};
};

TEST_F(WebSocketServer, StartStopAndTheSocketState)
{
    EXPECT_TRUE(server->CreateYufFile());
    EXPECT_TRUE(callback.log.contains(QStringLiteral("WebSocket state: 7")));
    EXPECT_TRUE(callback.log.contains(QStringLiteral("TyufWebInterfaceServer.Start")));
    EXPECT_EQ(callback.states, std::vector<TSocketState>{wsListening});

    // A second server on the same port fails, logs, and does not run.
    FakeWebCallback other;
    TyufWebInterfaceServer second(&other, false, &clock);
    second.Start(server->Port(), true);
    EXPECT_FALSE(second.Running());
    ASSERT_EQ(other.log.filter(QStringLiteral("TyufWebInterfaceServer.Start: Error - ")).size(), 1);

    // Stop closes the listener; a connection accepted before stays and is answered.
    auto peer = connectPeer();
    server->Stop();
    EXPECT_FALSE(server->Running());
    EXPECT_EQ(callback.states.back(), wsClosed);
    peer->write("{\"GetTime\":0}#");
    EXPECT_TRUE(readUntil(*peer, [](const QByteArray& g) { return g.endsWith('#'); }).contains("20240506 143000.007"));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, server->Port());
    EXPECT_TRUE(waitUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(WebSocketServer, RawClientGetsOneAnswerPerMember)
{
    auto peer = connectPeer();
    // Sent in pieces: the message is complete only with its "#".
    peer->write("{\"GetTime\":0,");
    spin(30);
    peer->write("\"ping\":1}#{\"a\":\"x#y\"}#");
    const QByteArray got = readUntil(*peer, [](const QByteArray& g) { return g.count('#') >= 4; });
    const QList<QByteArray> answers = got.split('#');
    ASSERT_GE(answers.size(), 4);
    EXPECT_EQ(answers[0], "{\r\n    \"GetTime\": \"20240506 143000.007\"\r\n}");
    EXPECT_EQ(answers[1], "{\r\n    \"Error\": \"Command (ping) not implemented\"\r\n}");
    // The "#" inside the string ended that message; the rest is a message of its own.
    EXPECT_EQ(answers[2], "{ \"Error\":\"Invalid JSON\" }");
    EXPECT_EQ(answers[3], "{ \"Error\":\"Invalid JSON\" }");
    EXPECT_EQ(peer->state(), QAbstractSocket::ConnectedState);

    // A "/" in the first line does not make it an HTTP request.
    peer->write(R"({"SetCameraPreset":{"Camera":"Cam 1","Preset":"1/2"}}#)");
    EXPECT_TRUE(readUntil(*peer, [](const QByteArray& g) { return g.endsWith('#'); }).contains("\"State\": \"OK\""));
    EXPECT_TRUE(callback.calls.contains(QStringLiteral("SetCameraPreset Cam 1 1/2")));
}

TEST_F(WebSocketServer, PipelinedHttpRequestsAreAnsweredThenClosed)
{
    auto peer = connectPeer();
    const QByteArray body = "{\"GetTime\":\"#\"}\r\n";
    peer->write(httpPost(body) + httpPost("{\"GetTime\":2}"));
    const QByteArray got = readUntil(*peer, [](const QByteArray&) { return false; });
    EXPECT_EQ(got.count("HTTP/1.1 200 OK\r\n"), 2);
    EXPECT_EQ(got.count("{\"GetTime\":\"20240506 143000.007\"}"), 2);
    EXPECT_EQ(peer->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(WebSocketServer, MessageBeyondTheCapClosesTheConnection)
{
    LogCatcher logs;
    auto peer = connectPeer();
    const QByteArray chunk(64 * 1024, ' ');
    for (int i = 0; i < 20 && peer->state() == QAbstractSocket::ConnectedState; ++i) {
        peer->write(chunk);
        spin(5);
    }
    EXPECT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_GE(logs.countContaining(QStringLiteral("closing the connection")), 1);
    // The server goes on serving others.
    auto next = connectPeer();
    next->write("{\"GetTime\":0}#");
    EXPECT_TRUE(readUntil(*next, [](const QByteArray& g) { return g.endsWith('#'); }).contains("GetTime"));
}

// Connections that never finish a message are closed after the header time-out (on a fake
// clock); a raw client that finished its message may stay.
TEST_F(WebSocketServer, HalfOpenRequestsAreClosedAfterTheHeaderTimeOut)
{
    LogCatcher logs;
    server->SetTimeOutManager(&timeOuts);
    auto silent = connectPeer();
    auto header = connectPeer();
    header->write("POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    auto raw = connectPeer();
    raw->write("{\"GetTime\":0");
    auto answered = connectPeer();
    answered->write("{\"GetTime\":0}#");
    EXPECT_TRUE(readUntil(*answered, [](const QByteArray& g) { return g.endsWith('#'); }).contains("GetTime"));
    ASSERT_TRUE(waitUntil([&] { return server->WebSocket()->BufferedBytes() > 0 && server->WebSocket()->ClientCount() == 4; }));
    spin(20);

    const auto closed = [](const std::unique_ptr<QTcpSocket>& p) {
        return p->state() == QAbstractSocket::UnconnectedState;
    };
    EXPECT_FALSE(runOnFakeTime(ticks, timeOuts, [&] { return closed(silent) || closed(header) || closed(raw); }, 9900));
    EXPECT_TRUE(runOnFakeTime(ticks, timeOuts, [&] { return closed(silent) && closed(header) && closed(raw); }, 2500));
    EXPECT_FALSE(closed(answered));
    EXPECT_EQ(logs.countContaining(QStringLiteral("3 connection(s) closed without a complete message within 10000 ms")), 1);
}

// Connections beyond the port's limit are refused with one log line; once the idle ones have
// timed out, a normal client is served again.
TEST_F(WebSocketServer, ConnectionsBeyondTheLimitAreRefused)
{
    LogCatcher logs;
    server->SetTimeOutManager(&timeOuts);
    const int limit = TyufWebInterfaceServer::cMaxClients;
    // One after the other, so that the listen queue never overflows.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < limit + 20; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server->Port());
        ASSERT_TRUE(waitUntil([&] { return idle.back()->state() == QAbstractSocket::ConnectedState || i >= limit; }));
        ASSERT_TRUE(waitUntil([&] { return server->WebSocket()->ClientCount() == std::min(i + 1, limit); }));
    }
    const auto closedCount = [&] {
        return std::count_if(idle.begin(), idle.end(),
                             [](const auto& p) { return p->state() == QAbstractSocket::UnconnectedState; });
    };
    ASSERT_TRUE(waitUntil([&] { return closedCount() == 20; }));
    EXPECT_EQ(server->WebSocket()->ClientCount(), limit);
    EXPECT_EQ(logs.countContaining(QStringLiteral("clients connected, the limit; refusing")), 1);

    ASSERT_TRUE(runOnFakeTime(ticks, timeOuts, [&] { return closedCount() == limit + 20; }, 12000));
    auto peer = connectPeer();
    peer->write(httpPost("{\"GetTime\":0}"));
    EXPECT_TRUE(readUntil(*peer, [](const QByteArray&) { return false; }).contains("{\"GetTime\":\"20240506 143000.007\"}"));
    EXPECT_EQ(logs.countContaining(QStringLiteral("accepting connections again (20 refused meanwhile)")), 1);
}

// A request whose body length cannot be taken from its header is answered with an error and
// closed; its body is not read as a message of its own.
TEST_F(WebSocketServer, UnusableBodyLengthsAreAnsweredWithAnErrorAndClosed)
{
    struct Case {
        QByteArray header;
        QByteArray status;
        QByteArray error;
    };
    const QByteArray invalid = "{\"Error\":\"Invalid Content-Length\"}";
    const QByteArray tooLarge = "{\"Error\":\"Request body larger than 1048576 bytes\"}";
    const Case cases[] = {
        {"Content-Length: -14", "400 Bad Request", invalid},
        {"Content-Length: 0xE", "400 Bad Request", invalid},
        {"Content-Length: +14", "400 Bad Request", invalid},
        {"Content-Length: 14\r\nContent-Length: 15", "400 Bad Request", invalid},
        {"Content-Length: 1048577", "413 Content Too Large", tooLarge},
        {"Content-Length: 99999999999999999999999", "413 Content Too Large", tooLarge},
        {"Transfer-Encoding: chunked", "411 Length Required",
         "{\"Error\":\"Transfer-Encoding is not supported: send Content-Length\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.constData());
        auto peer = connectPeer();
        peer->write("POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.header + "\r\n\r\n{\"GetTime\":0}#");
        const QByteArray got = readUntil(*peer, [](const QByteArray&) { return false; });
        EXPECT_EQ(got, "HTTP/1.1 " + c.status +
                           "\r\n"
                           "Access-Control-Allow-Origin: *\r\n"
                           "Access-Control-Allow-Headers: Authorization, If-None-Match, Content-Type, user_id\r\n"
                           "Content-Length: " +
                           QByteArray::number(c.error.size()) +
                           "\r\n"
                           "Content-Type: application/json, charset=utf-8\r\n"
                           "Connection: close\r\n"
                           "\r\n" +
                           c.error);
    }
}

TEST_F(WebSocketServer, CurlPostGetAndOptions)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    ASSERT_FALSE(curl.isEmpty()) << "curl is installed by scripts/setup";
    QByteArray out;
    ASSERT_EQ(runWhileServing(curl, {"-s", "-i", "-H", "Content-Type: application/json", "--data-binary",
                                     "{\"GetTime\":0,\"SetTransponderState\":{\"TPid\":\"12\",\"Active\":1}}", url},
                              &out),
              0);
    // curl reads the first response; the connection then closes.
    EXPECT_TRUE(out.startsWith("HTTP/1.1 200 OK\r\n")) << out.constData();
    EXPECT_TRUE(out.contains("Content-Length: 33\r\n"));
    EXPECT_TRUE(out.endsWith("\r\n\r\n{\"GetTime\":\"20240506 143000.007\"}")) << out.constData();
    EXPECT_TRUE(waitUntil([&] { return callback.calls.contains(QStringLiteral("SetTransponderState 12 1")); }));

    ASSERT_EQ(runWhileServing(curl, {"-s", url}, &out), 0);
    EXPECT_EQ(out, "{ \"Error\":\"Invalid JSON\" }#");

    ASSERT_EQ(runWhileServing(curl, {"-s", "-i", "-X", "OPTIONS", "-H", "Origin: http://example.test", url}, &out), 0);
    EXPECT_TRUE(out.contains("Access-Control-Allow-Methods: GET, POST, OPTIONS, HEAD, PUT\r\n")) << out.constData();
    EXPECT_TRUE(out.endsWith("Content-Type: text/html; charset=UTF-8\r\n\r\n"));

    // Non-Latin text goes out as UTF-8, and Content-Length counts its bytes.
    callback.tree.TranspondersInfo().AddTransponder(3)->Athletename = QStringLiteral("Zo\u00eb \u738b");
    ASSERT_EQ(runWhileServing(curl, {"-s", "-i", "--data-binary", "{\"GetTransponderState\":0}", url}, &out), 0);
    const qsizetype split = out.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    const QByteArray responseBody = out.mid(split + 4);
    EXPECT_TRUE(out.contains("Content-Length: " + QByteArray::number(responseBody.size()) + "\r\n"));
    EXPECT_TRUE(responseBody.contains(QStringLiteral("Zo\u00eb \u738b").toUtf8()));
}

// Pitch-repair events added over HTTP are on file: a server started again lists both.
TEST_F(WebSocketServer, CurlPitchEventsOutliveARestart)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    ASSERT_FALSE(curl.isEmpty()) << "curl is installed by scripts/setup";
    QByteArray out;
    for (const QString& body :
         {QStringLiteral(R"({"AddPitchEvent":{"eventName":"Divot","positionX":12500,"positionY":-300,"actualDamage":1,)"
                         R"("repaired":0,"handled":0}})"),
          QStringLiteral(R"({"AddPitchEvent":{"eventName":"Hole","positionX":0,"positionY":68000,"actualDamage":0,)"
                         R"("repaired":1,"handled":1}})")}) {
        ASSERT_EQ(runWhileServing(curl, {"-s", "-H", "Content-Type: application/json", "--data-binary", body, url}, &out), 0);
        EXPECT_TRUE(out.contains("\"saved\":1")) << out.constData();
    }
    server->WaitForFileWrites();
    server.reset();

    server = std::make_unique<TyufWebInterfaceServer>(&callback, false, &clock);
    server->Start(0, true);
    ASSERT_TRUE(server->Running());
    url = QStringLiteral("http://127.0.0.1:%1/api").arg(server->Port());
    ASSERT_EQ(runWhileServing(curl, {"-s", "--data-binary", "{\"GetPitchEvents\":0}", url}, &out), 0);
    EXPECT_EQ(out, R"({"GetPitchEvents":{"total":2,"items":[)"
                   R"({"eventId":1,"eventTypeId":0,"eventName":"Divot","timestampMs":0,"partId":0,"positionX":12.5,)"
                   R"("positionY":-0.3,"actualDamage":1,"repaired":0,"handled":0},)"
                   R"({"eventId":2,"eventTypeId":0,"eventName":"Hole","timestampMs":0,"partId":0,"positionX":0,)"
                   R"("positionY":68,"actualDamage":0,"repaired":1,"handled":1}]}})");
}

// Requests a client got wrong are answered each and logged in a few lines a minute, never as a
// crash; a fault of the main window still is one.
TEST_F(WebSocketServer, BadRequestsAreLoggedSparinglyAndAreNoCrash)
{
    QStringList reports;
    const CrashReportHandler previous = setCrashReportHandler([&](const QString& r) { reports << r; });
    const QByteArray bad[] = {
        R"({"AddPitchEvent":{"eventName":"E1","positionX":1,"positionY":1}})", // a strict member missing
        R"({"SaveHeatmap":{"fieldSizeXM":105,"fieldSizeYM":68,"partId":1,"blocks":[{"x":1}]}})",
        R"({"GetSpeedAndHeartbeat":5})",             // no object
        R"({"SetCameraPreset":{"Camera":"Cam 1"}})", // no preset
        R"({"SetPlayers":{"Players":[]}})",          // no preparation
        R"({"GetTime":0)",                           // no JSON
    };
    constexpr int rounds = 50;
    constexpr int requests = rounds * static_cast<int>(std::size(bad));
    QByteArray burst;
    for (int i = 0; i < rounds; ++i)
        for (const QByteArray& request : bad)
            burst += request + '#';
    auto peer = connectPeer();
    const qsizetype before = callback.log.size();
    peer->write(burst);
    const QByteArray got = readUntil(*peer, [&](const QByteArray& g) { return g.count('#') >= requests; });
    EXPECT_EQ(got.count('#'), requests) << "every request is answered";
    EXPECT_EQ(got.count("raised exception - Value 'actualDamage' not found"), rounds);
    EXPECT_EQ(got.count("\"Reason\": \"Invalid payload\""), rounds);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    QStringList lines = callback.log.mid(before);
    EXPECT_EQ(lines.size(), TyufWebInterfaceServer::cBadRequestLogLines) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains("Value 'actualDamage' not found")) << lines.first().toStdString();

    // A minute later the next one is logged with the count of those that were not.
    clock.advance(TyufWebInterfaceServer::cBadRequestLogIntervalMs);
    peer->write(bad[2] + '#');
    ASSERT_TRUE(waitUntil([&] { return callback.log.size() > before + lines.size(); }));
    EXPECT_TRUE(callback.log.last().contains("Invalid payload")) << callback.log.last().toStdString();
    EXPECT_TRUE(callback.log.last().endsWith(
        QStringLiteral("(%1 more like it not logged)").arg(requests - TyufWebInterfaceServer::cBadRequestLogLines)))
        << callback.log.last().toStdString();

    // The main window failing is no fault of the client: that is reported.
    callback.failing = QStringLiteral("SetCameraPreset");
    peer->write(R"({"SetCameraPreset":{"Camera":"Cam 1","Preset":"2"}}#)");
    EXPECT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_TRUE(reports.first().contains("main window failed in SetCameraPreset")) << reports.first().toStdString();
    setCrashReportHandler(previous);
}

// One client sends far more AddPitchEvent messages than the list may hold, in one burst: the list
// takes its most events and answers every further one clearly, each message costs little on the
// main thread (the file is written from the list on a pool thread), so another client's Ping is
// answered; the file holds exactly the events taken.
TEST_F(WebSocketServer, ABurstOfPitchEventsIsCappedAndAnotherClientIsStillServed)
{
    const int burst = TyufPitchRepairEvents::cMaxEvents + 7000;
    QByteArray messages;
    for (int i = 0; i < burst; ++i)
        messages += R"({"AddPitchEvent":{"eventName":"E1","positionX":1,"positionY":1,"actualDamage":1,"repaired":0,)"
                    R"("handled":0}}#)";
    auto flood = connectPeer();
    auto other = connectPeer();
    flood->write(messages);
    ASSERT_TRUE(waitUntil([&] { return flood->bytesToWrite() < messages.size(); }));
    other->write("{\"Ping\":0}#");
    EXPECT_TRUE(readUntil(*other, [](const QByteArray& g) { return g.endsWith('#'); }).contains("\"Ping\""));

    QByteArray answers;
    ASSERT_TRUE(waitUntil([&] {
        answers += flood->readAll();
        return answers.count('#') >= burst;
    }));
    const QList<QByteArray> parts = answers.split('#');
    ASSERT_EQ(parts.size(), burst + 1);
    for (int i = 0; i < burst; ++i) {
        const OrderedJson a = OrderedJson::parse(parts[i].toStdString())["AddPitchEvent"];
        if (i < TyufPitchRepairEvents::cMaxEvents) {
            ASSERT_EQ(a["saved"], 1) << i;
            ASSERT_EQ(a["eventId"], i + 1);
        } else {
            ASSERT_EQ(a["saved"], 0) << i;
            ASSERT_EQ(a["eventId"], 0);
            ASSERT_EQ(a["Reason"], "The pitch-repair list holds its most events (5000)");
        }
    }

    server->WaitForFileWrites();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    QByteArray out;
    ASSERT_EQ(runProgram(python,
                         {"-c",
                          "import json,sys\n"
                          "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                          "ids=[e['eventId'] for e in d['items']]\n"
                          "print(d['total'],len(ids),len(set(ids)),min(ids),max(ids))",
                          server->PitchEventsFilename()},
                         &out),
              0);
    EXPECT_EQ(out.trimmed(), "5000 5000 5000 1 5000");
}

} // namespace
