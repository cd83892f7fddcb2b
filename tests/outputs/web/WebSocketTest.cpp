// The web interface server on real loopback connections: a raw TCP client, curl as HTTP client,
// pipelined requests, the message cap, starting on a port that is taken, and pitch-repair events
// that outlive a restart.
#include "WebTestSupport.h"

#include "shared/net/NetTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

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
