// The feeds' HTTP requests against the threaded test server over loopback: what goes out (method,
// headers, body), what comes back, and the error texts of each kind of failure.
#include "outputs/feeds/HttpJson.h"

#include "peers/https/HttpsPeer.h"
#include "peers/https/TestCA.h"
#include "shared/thread/CrashReport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

using namespace yuf;
using namespace yuf::test;

namespace {

// A loopback port that nothing listens on.
QString closedAddress()
{
    QTcpServer s;
    // Port 0 lets the system choose a free port. It has to be read before close(), because a
    // server that is not listening reports port 0.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1/x").arg(port);
}

// A missing file and an empty one both give an empty result, so a test that must tell them apart
// checks for existence itself.
QByteArray FileContents(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the three kinds of line break (CR LF, LF and a lone CR), indentation that must survive,
// and a letter that takes two bytes in UTF-8.
const QString cThreeLines = QStringLiteral("{\r\n  \"a\": \"Ж x\",\n    \"b\": 1\r}");

} // namespace

TEST(HttpJson, RequestsCarryMethodHeadersAndTheJoinedUtf8Body)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "{}"); });
    const QString url = peer.baseUrl() + "feed?x=1";
    QString error;
    struct Case {
        const char* name;
        std::function<QString()> call;
        QByteArray method, contentType, authorization;
    };
    // The calls share one error variable by reference, so it has to be checked right after each
    // call. The queue's signature and resource are passed in already percent-encoded and must not
    // be encoded again: "%3d" stays "%3d". The header also orders its fields differently from the
    // arguments.
    const Case cases[] = {
        {"post", [&] { return SendJSONPost(url, cThreeLines, error); }, "POST", "application/json", ""},
        {"post with type", [&] { return SendJSONPost(url, cThreeLines, error, false, {}, {}, "text/x-json"); },
         "POST", "text/x-json", ""},
        {"put", [&] { return SendJSONPut(url, cThreeLines, error); }, "PUT", "application/json", ""},
        {"amqp",
         [&] { return SendAMQPPost(url, cThreeLines, error, "c2lnbmF0dXJl%3d", "ns.example%2fq", "Key", "1924992000"); },
         "POST", "application/atom+xml;type=entry;charset=utf-8",
         "SharedAccessSignature sr=ns.example%2fq&sig=c2lnbmF0dXJl%3d&se=1924992000&skn=Key"},
    };
    for (const Case& c : cases) {
        // Without this, the count of one and front() below would refer to the requests of earlier
        // cases.
        peer.clearRequests();
        EXPECT_EQ(c.call(), "{}") << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        ASSERT_EQ(peer.requestCount(), 1) << c.name;
        const PeerRequest r = peer.requests().front();
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.target, "/feed?x=1") << c.name;
        EXPECT_EQ(r.header("Content-Type"), c.contentType) << c.name;
        EXPECT_EQ(r.header("Authorization"), c.authorization) << c.name;
        // Lines joined as they stand (indentation kept), no line break left, UTF-8 throughout.
        EXPECT_EQ(r.body, QStringLiteral("{  \"a\": \"Ж x\",    \"b\": 1}").toUtf8()) << c.name;
    }
    peer.clearRequests();
    // A null text still makes a proper POST, with an empty body and an explicit length of zero.
    SendJSONPost(url, QString(), error);
    EXPECT_EQ(peer.requests().at(0).body, "");
    EXPECT_EQ(peer.requests().at(0).header("Content-Length"), "0");
}

TEST(HttpJson, CredentialsGoOnlyWhenUserAndPasswordAreBothSet)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "ok"); });
    struct Case {
        QString user, password;
        QByteArray authorization;
    };
    // The password contains a colon and a space on purpose. In Basic authentication the first
    // colon ends the user name, so "feeduser:p:w d" still splits into "feeduser" and "p:w d". If
    // either half is empty, no credentials are sent at all.
    const Case cases[] = {
        {"feeduser", "p:w d", "Basic " + QByteArray("feeduser:p:w d").toBase64()},
        {"feeduser", "", ""},
        {"", "secret", ""},
    };
    for (const Case& c : cases) {
        peer.clearRequests();
        QString error;
        SendJSONPost(peer.baseUrl(), "{}", error, false, c.user, c.password);
        ASSERT_EQ(peer.requestCount(), 1);
        EXPECT_EQ(peer.requests().front().header("Authorization"), c.authorization) << c.user.toStdString();
    }
}

TEST(HttpJson, ErrorStatusesAreRepliesExceptForGet)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { return PeerResponse{404, "no such feed", {}}; });
    // Starts with old text to show that a successful exchange clears the error and does not merely
    // leave it alone.
    QString error = "stale";
    TyufHttpCall call;
    // For a POST, a 404 is an answer like any other: its body is returned and the error stays
    // empty. The caller learns of the status only through the call object.
    EXPECT_EQ(SendJSONPost(peer.baseUrl(), "{}", error, false, {}, {}, {}, &call), "no such feed");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(call.Status, 404);
    EXPECT_EQ(SendJSONPut(peer.baseUrl(), "{}", error), "no such feed");
    EXPECT_TRUE(error.isEmpty());
    // GET differs: the body "no such feed" is dropped, and the status line becomes the error text.
    EXPECT_EQ(SendJSONGet(peer.baseUrl(), error), "");
    EXPECT_EQ(error, "Error on Get: \r\nHTTP/1.1 404 Not Found");
}

TEST(HttpJson, RepliesAreDecodedByTheirDeclaredCharacterSet)
{
    HttpsPeer peer(nullptr);
    struct Case {
        QByteArray contentType, body;
        QString text;
    };
    // The byte E9 is "é" in ISO-8859-1 but not valid UTF-8 by itself, so the first case fails if
    // the charset, here in quotes, is ignored. An unknown charset falls back to UTF-8, as a
    // missing one does.
    const Case cases[] = {
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xe9", QStringLiteral("café")},
        {"application/json", "caf\xc3\xa9", QStringLiteral("café")},     // none declared: UTF-8
        {"text/plain; charset=x-unknown", "caf\xc3\xa9", QStringLiteral("café")},
    };
    for (const Case& c : cases) {
        // The handler refers to this round's case, so it is set anew in each round before any
        // request.
        peer.setHandler([&](const PeerRequest&) { return PeerResponse{200, c.body, {{"Content-Type", c.contentType}}}; });
        QString error;
        EXPECT_EQ(SendJSONGet(peer.baseUrl(), error), c.text) << c.contentType.constData();
        EXPECT_EQ(SendJSONPost(peer.baseUrl(), "{}", error), c.text) << c.contentType.constData();
    }
}

TEST(HttpJson, FailuresGiveTheirPrefixesAndAPostMakesACrashReport)
{
    std::vector<QString> reports;
    // The handler is program-wide and this one writes to a local vector, so the previous one has
    // to be put back before the test ends.
    const CrashReportHandler previous = setCrashReportHandler([&](const QString& r) { reports.push_back(r); });
    const QString closed = closedAddress();
    QString error;

    EXPECT_EQ(SendJSONPost(closed, "0123456789", error), "");
    // The error quotes the start of the JSON followed by dots, even when the text is short enough
    // to fit whole.
    EXPECT_TRUE(error.startsWith("Error on Post: 0123456789...")) << error.toStdString();
    EXPECT_GT(error.size(), QString("Error on Post: 0123456789...").size()); // the failure follows
    ASSERT_EQ(reports.size(), 1u);
    // The crash report contains the same error text that the caller receives.
    EXPECT_TRUE(reports[0].contains(error));

    // Forty characters go in and 25 are quoted, which shows where the text is cut.
    const QString longJson = QString(40, 'j');
    SendJSONPost(closed, longJson, error);
    EXPECT_TRUE(error.startsWith("Error on Post: " + QString(25, 'j') + "...")) << error.toStdString();
    // With the flag set, the quoted JSON is followed by a line break in place of the dots.
    SendJSONPost(closed, "0123456789", error, true);
    EXPECT_TRUE(error.startsWith("Error on Post: 0123456789\r\n")) << error.toStdString();

    const std::pair<const char*, std::function<void()>> others[] = {
        {"Error on Put: \r\n", [&] { SendJSONPut(closed, "{}", error); }},
        {"Error on Get: \r\n", [&] { SendJSONGet(closed, error); }},
        {"Error on AMQPPost: \r\n", [&] { SendAMQPPost(closed, "{}", error, "s", "r", "k", "1"); }},
    };
    for (const auto& [prefix, call] : others) {
        call();
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    }
    // Three POSTs to the closed port have run above. The queue's request adds no report, although
    // it is sent as a POST too.
    EXPECT_EQ(reports.size(), 3u); // only the POSTs report
    setCrashReportHandler(previous);

    // A dropped connection is a failure too.
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) { PeerResponse a; a.drop = true; return a; });
    setCrashReportHandler([](const QString&) {});
    EXPECT_EQ(SendJSONPost(peer.baseUrl(), "{}", error), "");
    EXPECT_TRUE(error.startsWith("Error on Post: {}...")) << error.toStdString();
    setCrashReportHandler(previous);
}

TEST(HttpJson, GetFileStreamsTheBodyAndReturnsTheReasonPhrase)
{
    TempDir dir;
    HttpsPeer peer(nullptr);
    // Three mebibytes, 3,145,728 bytes, so the reply is far too large to arrive in one piece.
    QByteArray clip(3 * 1024 * 1024, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, for
    // example 37 * 7 = 259 becomes 3. Zero bytes and line breaks are among them, so text handling
    // or a stop at a zero would change the file.
    for (qsizetype i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i * 7);
    peer.setHandler([&](const PeerRequest& r) {
        return r.path == "/clip.mp4" ? PeerResponse{200, clip, {}} : PeerResponse{404, "missing", {}};
    });
    const QString file = dir.qpath() + "/clip.mp4";
    QString error;
    EXPECT_EQ(HTTPGetFile(peer.baseUrl() + "clip.mp4", file, error), "OK");
    EXPECT_TRUE(error.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), clip);
    // The same file is written again below, so the reading handle is closed first.
    f.close();

    // An error status is saved like any reply.
    EXPECT_EQ(HTTPGetFile(peer.baseUrl() + "gone", file, error), "Not Found");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(FileContents(file), "missing");

    // Unreachable: the file is there, empty.
    const QString other = dir.qpath() + "/none.mp4";
    EXPECT_EQ(HTTPGetFile(closedAddress(), other, error), "");
    EXPECT_TRUE(error.startsWith("Error on GetFile: \r\n")) << error.toStdString();
    ASSERT_TRUE(QFile::exists(other));
    EXPECT_EQ(QFile(other).size(), 0);
}

TEST(HttpJson, CertificatesAreVerified)
{
    // A peer built with the test authority speaks TLS; the other tests pass nullptr and use plain
    // HTTP.
    HttpsPeer peer(&TestCA::shared());
    peer.setHandler([](const PeerRequest&) { return PeerResponse::json(200, "secure"); });
    QString error;
    TyufHttpCall trusted;
    // The extra authority belongs to this one call object, so the requests below, made without it,
    // do not trust the peer.
    trusted.CAFile = TestCA::shared().caFile();
    EXPECT_EQ(SendJSONPost(peer.baseUrl(), "{}", error, false, {}, {}, {}, &trusted), "secure");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The test authority is not in the system's store.
    setCrashReportHandler([](const QString&) {});
    EXPECT_EQ(SendJSONPost(peer.baseUrl(), "{}", error), "");
    setCrashReportHandler({});
    EXPECT_TRUE(error.startsWith("Error on Post: ")) << error.toStdString();
    // GET must refuse the certificate as well as POST.
    EXPECT_EQ(SendJSONGet(peer.baseUrl(), error), "");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(peer.requestCount(), 1); // the untrusted handshakes never got to a request
}
