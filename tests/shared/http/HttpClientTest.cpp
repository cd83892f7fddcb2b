// Requests over loopback against the threaded test server, plain and TLS.
#include "shared/http/HttpClient.h"

#include "peers/https/HttpsPeer.h"
#include "peers/https/TestCA.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// The base URL already ends in a slash, so paths are passed without a leading one. Tests that need
// the certificate refused have to clear CAFile again.
TyufHttpRequest requestTo(const HttpsPeer& peer, const QString& path)
{
    TyufHttpRequest r;
    r.URL = peer.baseUrl() + path;
    r.CAFile = TestCA::shared().caFile();
    return r;
}

} // namespace

TEST(HttpClient, SendsHeadersAndPreemptiveBasicAuthAndReadsTheAnswer)
{
    HttpsPeer peer(&TestCA::shared());
    peer.setHandler([](const PeerRequest&) {
        return PeerResponse{201, "hello", {{"X-Answer", "42"}}, false};
    });
    TyufHttpRequest r = requestTo(peer, "api/x?a=1");
    r.Headers = {{"X-Test", "yes"}};
    r.User = "user";
    // The password contains a colon on purpose: in Basic authentication only the first colon
    // separates the user from the password, so it must arrive unchanged.
    r.Password = "p:ss word";
    const TyufHttpResponse a = HttpPerform(r);
    ASSERT_TRUE(a.Completed) << a.Error.toStdString();
    EXPECT_TRUE(a.Ok());
    EXPECT_EQ(a.Status, 201);
    EXPECT_EQ(a.Body, "hello");
    // The name is looked up in another case than the server sent it.
    EXPECT_EQ(a.Header("x-answer"), "42");
    // Asserted because front() on an empty list below would be undefined.
    ASSERT_EQ(peer.requestCount(), 1); // no challenge round trip
    const PeerRequest got = peer.requests().front();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.target, "/api/x?a=1");
    EXPECT_EQ(got.header("X-Test"), "yes");
    EXPECT_EQ(got.header("Authorization"), "Basic " + QByteArray("user:p:ss word").toBase64());
}

TEST(HttpClient, BodyRulesPerMethod)
{
    HttpsPeer peer(&TestCA::shared());
    peer.setHandler([](const PeerRequest&) { return PeerResponse{}; });
    struct Case {
        QByteArray method;
        QByteArray body;
        bool sendBody;
        QByteArray contentLength; // as received; empty: no header
    };
    const Case cases[] = {
        {"POST", "", false, "0"},      // POST always carries its (empty) body
        {"PATCH", "{}", false, "2"},
        {"PUT", "ignored", false, ""}, // not sent without SendBody
        {"PUT", "x", true, "1"},
        {"DELETE", "", true, "0"},
    };
    for (const Case& c : cases) {
        // Without clearing, at(0) would keep returning the first case's request.
        peer.clearRequests();
        TyufHttpRequest r = requestTo(peer, "r");
        r.Method = c.method;
        r.Body = c.body;
        r.SendBody = c.sendBody;
        const TyufHttpResponse a = HttpPerform(r);
        ASSERT_TRUE(a.Ok()) << c.method.constData() << ' ' << a.Error.toStdString();
        const PeerRequest got = peer.requests().at(0);
        EXPECT_EQ(got.method, c.method);
        // A header that was not received reads as empty, so the empty expectation for PUT proves
        // that no length was sent, as opposed to "0".
        EXPECT_EQ(got.header("Content-Length"), c.contentLength) << c.method.constData();
        EXPECT_EQ(got.body, c.contentLength.isEmpty() ? QByteArray() : c.body);
    }
}

TEST(HttpClient, OversizedAnswerEndsWithAnErrorAndNoBody)
{
    // Without a certificate authority the peer speaks plain HTTP.
    HttpsPeer peer(nullptr);
    // The answer is 1 MiB against a limit of 64 KiB, so the limit is passed while data is still
    // arriving; what was already received must not appear in Body.
    peer.setHandler([](const PeerRequest&) { return PeerResponse{200, QByteArray(1 << 20, 'x'), {}, false}; });
    TyufHttpRequest r = requestTo(peer, "big");
    r.MaxResponseBytes = 64 * 1024;
    const TyufHttpResponse a = HttpPerform(r);
    EXPECT_FALSE(a.Completed);
    EXPECT_TRUE(a.Body.isEmpty());
    EXPECT_EQ(a.Error, "Answer larger than 65536 bytes");
}

TEST(HttpClient, TransportFailuresAreReportedNotRaised)
{
    HttpsPeer peer(&TestCA::shared());
    peer.setHandler([](const PeerRequest& q) {
        // The last field makes the peer keep the connection without answering, so only the
        // client's own timeout can end this request.
        if (q.path == "/hang")
            return PeerResponse{0, {}, {}, true};
        return PeerResponse{302, {}, {{"Location", "http://elsewhere/"}}, false};
    });

    TyufHttpRequest hang = requestTo(peer, "hang");
    hang.TimeoutMS = 300;
    TyufHttpResponse a = HttpPerform(hang);
    EXPECT_FALSE(a.Completed);
    EXPECT_TRUE(a.Error.contains("timed out", Qt::CaseInsensitive)) << a.Error.toStdString();

    // The server certificate is checked: without the test authority it is refused.
    TyufHttpRequest untrusted = requestTo(peer, "x");
    // Everything else about the request stays valid, which leaves the certificate check as the
    // only cause of failure.
    untrusted.CAFile.clear();
    a = HttpPerform(untrusted);
    EXPECT_FALSE(a.Completed);
    EXPECT_TRUE(a.Error.contains("certificate", Qt::CaseInsensitive)) << a.Error.toStdString();

    // Redirects are answers, not followed.
    a = HttpPerform(requestTo(peer, "moved"));
    // A redirect counts as Completed, since an answer arrived, but not as Ok. Callers have to tell
    // these two apart.
    ASSERT_TRUE(a.Completed);
    EXPECT_EQ(a.Status, 302);
    EXPECT_EQ(a.Header("Location"), "http://elsewhere/");
    EXPECT_FALSE(a.Ok());

    TyufHttpRequest refused;
    // Nothing is expected to listen on this loopback port, so the connection fails before any HTTP
    // is exchanged.
    refused.URL = QStringLiteral("http://127.0.0.1:1/");
    a = HttpPerform(refused);
    EXPECT_FALSE(a.Completed);
    EXPECT_FALSE(a.Error.isEmpty());
}

TEST(HttpClient, RedirectsAreFollowedOnlyWhenAskedAndCredentialsStayWithTheFirstHost)
{
    HttpsPeer other(nullptr);
    other.setHandler([](const PeerRequest&) { return PeerResponse{200, "elsewhere", {}, false}; });
    HttpsPeer peer(nullptr);
    // The second server differs from the first by its port at least, which is enough for the
    // credentials to be held back.
    const QByteArray otherHost = "http://localhost:" + QByteArray::number(other.port()) + "/c";
    // Paths other than the three named ones lead to /loop, which again leads to itself, so that
    // chain can end only through the redirect limit.
    peer.setHandler([otherHost](const PeerRequest& q) {
        if (q.path == "/a")
            return PeerResponse{302, {}, {{"Location", "/b"}}, false};
        if (q.path == "/b")
            return PeerResponse{200, "arrived", {}, false};
        if (q.path == "/away")
            return PeerResponse{301, {}, {{"Location", otherHost}}, false};
        return PeerResponse{302, {}, {{"Location", "/loop"}}, false};
    });
    TyufHttpRequest r;
    r.URL = peer.baseUrl() + "a";
    r.User = "admin";
    r.Password = "secret";
    r.MaxRedirects = 3;
    TyufHttpResponse a = HttpPerform(r);
    ASSERT_TRUE(a.Completed) << a.Error.toStdString();
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "arrived");
    // One request for /a and one for /b; the second is still on the first host and therefore keeps
    // its credentials.
    ASSERT_EQ(peer.requestCount(), 2);
    EXPECT_EQ(peer.requests()[1].header("Authorization"), "Basic " + QByteArray("admin:secret").toBase64());

    r.URL = peer.baseUrl() + "away";
    a = HttpPerform(r);
    ASSERT_TRUE(a.Completed) << a.Error.toStdString();
    EXPECT_EQ(a.Body, "elsewhere");
    ASSERT_EQ(other.requestCount(), 1);
    EXPECT_TRUE(other.requests()[0].header("Authorization").isEmpty());

    r.URL = peer.baseUrl() + "loop";
    // With three redirects allowed, the endless chain must end as a failure and not hand out the
    // last 302 as an answer.
    a = HttpPerform(r);
    EXPECT_FALSE(a.Completed);
    EXPECT_FALSE(a.Error.isEmpty());
}

TEST(HttpClient, FormEncoding)
{
    // Pairs keep their order. A space becomes %20, not a plus sign, "ä" is encoded as its two
    // UTF-8 bytes, and & and = inside a value are escaped so they can't be taken for separators.
    EXPECT_EQ(HttpFormEncode({{"a", "1"}, {"redirect_uri", "http://127.0.0.1:6764/"}, {"x y", "ä&="}}),
              "a=1&redirect_uri=http%3A%2F%2F127.0.0.1%3A6764%2F&x%20y=%C3%A4%26%3D");
}
