// The login and the REST client against the simulated cloud over loopback TLS.
#include "measurement/asi/ASIAPI.h"
#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIDateUtils.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "measurement/asi/AsiTestSupport.h"
#include "shared/db/Query.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QThreadPool>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace yuf;
using namespace yuf::test;

namespace {

// Drives the client and its authenticator over real sockets: a simulated cloud answers the
// requests, and curl or a test's own function stands in for the browser. A login starts a local
// listener on `port`, hands the authorize address to the launcher, takes the redirect with the
// code and exchanges it for tokens, which go to the store; REST calls then send the access token.
// The cloud's request log and the store grow during a test, so later checks build on earlier steps
// or compare counts before and after. Callbacks need a running event loop, so tests wait with
// waitUntil() instead of blocking.
struct AsiCloud : ::testing::Test {
    // Login tasks still running use the store of this test.
    ~AsiCloud() override { ASITokenPool().waitForDone(); }
    AsiCloud()
    {
        TyufASIAPIOptions o;
        o.Settings = cloudSettings(cloud, port);
        o.Store = tokens.store.get();
        // `launch` is looked up at the moment of the call, so a test can set or reset it after the
        // API object is built.
        o.Launcher = [this](const QUrl& url) { return launch ? launch(url) : browser.launcher()(url); };
        o.BrowserLoginTimeoutMS = 30000;
        // Small enough that PagesUntilTheLastOne reaches the limit with a handful of routed pages.
        o.MaxPages = 5;
        api = std::make_unique<TyufASIAPI>(o);
    }

    // Runs a login to its end.
    std::optional<bool> login()
    {
        // Stays empty when the callback does not come within 30 seconds. Callers compare the
        // optional itself with true or false, so a login that never ends fails both comparisons
        // instead of passing for a refusal.
        std::optional<bool> result;
        api->Login([&](bool ok) { result = ok; });
        waitUntil([&] { return result.has_value(); }, 30000);
        return result;
    }
    TyufASIAuthenticator& auth() { return *api->OAuth2(); }
    // Tokens of a login made earlier, valid for an hour.
    void haveTokens()
    {
        auth().SetAccessToken(cloud.issueTokens());
        auth().SetRefreshToken(cloud.refreshToken());
        // An hour lies far outside the ten-second margin of IsExpired(), so requests made with
        // these tokens start no renewal of their own.
        auth().SetAccessTokenExpiry(DaysFromDateTime(QDateTime::currentDateTime().addSecs(3600)));
    }
    // Copies the requests to the token address in the order they arrived. The list covers the
    // whole test, so [0] is the oldest, back() the newest, and a test with several steps has to
    // compare sizes.
    std::vector<PeerRequest> tokenRequests()
    {
        std::vector<PeerRequest> out;
        for (const PeerRequest& r : cloud.http().requests())
            if (r.path == "/oauth2/token/")
                out.push_back(r);
        return out;
    }

    AsiCloudPeer cloud;
    TokenStore tokens;
    CurlBrowser browser;
    // Empty means the curl browser. A function set here replaces it, and browser.opened then does
    // not count the call.
    std::function<bool(const QUrl&)> launch;
    quint16 port = freePort();
    // Declared last and therefore destroyed first, while the store and the browser that its
    // options refer to still exist.
    std::unique_ptr<TyufASIAPI> api;
};

// std::map walks its keys in sorted order, so expected lists have to be written alphabetically and
// not in the order of the request.
std::vector<QString> keysOf(const std::map<QString, QString>& m)
{
    std::vector<QString> k;
    for (const auto& [name, value] : m)
        k.push_back(name);
    return k;
}

} // namespace

TEST_F(AsiCloud, BrowserLoginWithPkceStateAndStoredTokens)
{
    EXPECT_EQ(login(), true);
    EXPECT_EQ(browser.opened, 1);
    const QUrlQuery q(browser.last);
    EXPECT_EQ(browser.last.path(), "/oauth2/authorize");
    EXPECT_EQ(q.queryItemValue("response_type"), "code");
    EXPECT_EQ(q.queryItemValue("client_id"), AsiCloudPeer::clientId());
    // FullyDecoded gives the plain address however the client percent-encoded its colons and
    // slashes.
    EXPECT_EQ(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(q.queryItemValue("scope"), "all");
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_GE(q.queryItemValue("state").size(), 22);
    // The address passes through the browser, so the secret must not be in it; it travels in the
    // body of the exchange checked below.
    EXPECT_FALSE(browser.last.toString().contains(AsiCloudPeer::clientSecret()));

    // The exchange: exactly these fields, the code once, the verifier that matches the challenge.
    const auto exchange = tokenRequests();
    ASSERT_EQ(exchange.size(), 1u);
    // formFields() returns a map, which loses the order of the fields, so the start of the raw
    // body is compared too.
    EXPECT_TRUE(exchange[0].body.startsWith("code=code-1&client_id="));
    EXPECT_EQ(keysOf(exchange[0].formFields()), (std::vector<QString>{"client_id", "client_secret", "code",
                                                                       "code_verifier", "grant_type", "redirect_uri"}));
    EXPECT_EQ(exchange[0].formFields().at("grant_type"), "authorization_code");
    EXPECT_EQ(auth().AccessToken(), cloud.accessToken());
    // The code is dropped after the exchange, so a later exchange cannot send it a second time.
    EXPECT_TRUE(auth().AuthCode().isEmpty());

    // Stored for the next start; the listener is gone.
    TyufASIAuthenticator next(cloudSettings(cloud, port), nullptr, tokens.store.get());
    // A second authenticator on the same store has no tokens in memory; what it returns can come
    // only from what the login saved.
    next.LoadAuthFromRegistry();
    EXPECT_EQ(next.AccessToken(), cloud.accessToken());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
}

// The general OAuth2 operations against the cloud: the browser login of the authenticator itself,
// and the grants that take tokens without storing them.
TEST_F(AsiCloud, TheAuthenticatorsOwnLoginAndGrants)
{
    // Reads through a fresh authenticator at each call, so tokens held in memory by auth() cannot
    // hide what the store really contains.
    const auto stored = [&] {
        TyufASIAuthenticator next(cloudSettings(cloud, port), nullptr, tokens.store.get());
        next.LoadAuthFromRegistry();
        return next.AccessToken();
    };
    std::optional<bool> result;
    QString message;
    // This login gets its launcher as an argument, so the fixture's `launch` plays no part. Its
    // callback also receives a text, which is shown if the login fails.
    auth().Login(browser.launcher(), [&](bool ok, const QString& text) {
        result = ok;
        message = text;
    });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(*result) << message.toStdString();
    EXPECT_EQ(browser.opened, 1);
    EXPECT_EQ(QUrlQuery(browser.last).queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(auth().AccessToken(), cloud.accessToken());
    EXPECT_TRUE(auth().IsAccessTokenValid());
    EXPECT_EQ(stored(), cloud.accessToken()) << "the browser login stores its tokens";
    // Kept because the next grants make the cloud issue other tokens; the stored() checks further
    // down compare with this one.
    const QString loginToken = cloud.accessToken();

    // The refresh grant: new tokens, not stored.
    QString error;
    ASSERT_TRUE(auth().AuthorizeWithRefreshToken(&error)) << error.toStdString();
    EXPECT_EQ(cloud.tokenRequests("refresh_token"), 1);
    EXPECT_EQ(auth().AccessToken(), cloud.accessToken());
    EXPECT_NE(auth().AccessToken(), loginToken);
    // Memory and store now differ on purpose: the grant replaced the token held by auth(), while
    // the store still has the login's token.
    EXPECT_EQ(stored(), loginToken);
    // Taken after the refresh grant, so the check after the next grant compares with the refresh
    // token held at that moment.
    const QString refresh = auth().RefreshToken();

    // The client-credentials grant: exactly these fields; an application token without a refresh
    // token, so the held one stays; nothing stored.
    ASSERT_TRUE(auth().AuthorizeWithClientCredentials(&error)) << error.toStdString();
    const auto requests = tokenRequests();
    ASSERT_FALSE(requests.empty());
    // The newest request is compared as a whole body, which fixes the order of the fields and
    // rules out additional ones. The login's exchange and the refresh grant come before it in the
    // list.
    EXPECT_EQ(requests.back().body, "grant_type=client_credentials&client_id=" + AsiCloudPeer::clientId().toUtf8()
                                        + "&client_secret=" + AsiCloudPeer::clientSecret().toUtf8() + "&scope=all");
    EXPECT_EQ(auth().AccessToken(), cloud.accessToken());
    EXPECT_TRUE(auth().AccessToken().startsWith("client-"));
    EXPECT_EQ(auth().RefreshToken(), refresh);
    EXPECT_TRUE(auth().IsAccessTokenValid());
    EXPECT_EQ(stored(), loginToken);
    // The REST resources take it.
    cloud.route("GET /api/v1/devices/?current=false&limit=3000", PeerResponse::json(200, R"({"count":0,"results":[]})"));
    TyufASIDevices devices;
    // 0 means that an answer was read. Without the route above, the cloud would answer 404 and the
    // result would be 2.
    EXPECT_EQ(api->GetDevices(devices, false), 0);

    // A refused grant changes nothing; an expired token is not valid.
    cloud.setTokenFailure(401);
    const QString held = auth().AccessToken();
    EXPECT_FALSE(auth().AuthorizeWithClientCredentials(&error));
    EXPECT_TRUE(error.contains("HTTP 401")) << error.toStdString();
    EXPECT_EQ(auth().AccessToken(), held);
    // The token itself stays in place; moving its expiry 60 seconds into the past is enough to
    // make it invalid.
    auth().SetAccessTokenExpiry(DaysFromDateTime(QDateTime::currentDateTime().addSecs(-60)));
    EXPECT_FALSE(auth().IsAccessTokenValid());
    // The code grant without a code.
    EXPECT_FALSE(auth().AuthorizeWithAuthCode(QString(), &error));
    // The text is the authenticator's own and not an HTTP error: a missing code is noticed before
    // the grant is sent.
    EXPECT_EQ(error, "OAuth2 authorization code is needed before it can be changed into an access token.");
}

// Four logins in a row, each after a change to the held or stored tokens: valid ones are used as
// they are, expired ones renewed, refused ones replaced through the browser, and after Logout()
// the browser is needed again. browser.opened adds up over the test: 0, 0, 1, 2.
TEST_F(AsiCloud, StoredTokensAreUsedOrRenewedWithoutTheBrowser)
{
    haveTokens();
    // The return value is an error text, so an empty string means that the tokens were saved.
    ASSERT_EQ(auth().SaveAuthOnRegistry(), "");
    auth().ClearTokens();
    EXPECT_EQ(login(), true);
    EXPECT_EQ(browser.opened, 0);
    EXPECT_TRUE(tokenRequests().empty());

    // Expired: renewed with exactly the refresh fields.
    auth().SetAccessTokenExpiry(DaysFromDateTime(QDateTime::currentDateTime().addSecs(5)));
    // Read before the login, because the renewal can replace the refresh token and the request
    // must carry the old one.
    const QString oldRefresh = auth().RefreshToken();
    // Login() reads the store, as the first case shows, so a changed expiry has to be saved to
    // take effect. Five seconds ahead is not past yet, but lies inside the ten-second margin and
    // counts as expired.
    ASSERT_EQ(auth().SaveAuthOnRegistry(), "");
    EXPECT_EQ(login(), true);
    EXPECT_EQ(browser.opened, 0);
    const auto refresh = tokenRequests();
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0].body, "grant_type=refresh_token&refresh_token=" + oldRefresh.toUtf8() + "&client_id="
                                   + AsiCloudPeer::clientId().toUtf8() + "&client_secret="
                                   + AsiCloudPeer::clientSecret().toUtf8());
    EXPECT_EQ(auth().AccessToken(), cloud.accessToken());

    // A refused renewal clears the tokens: the browser login follows.
    auth().SetRefreshToken("revoked");
    // With an expiry in the past the client has to try the renewal first; with a valid one it
    // would use the access token and never send the revoked refresh token.
    auth().SetAccessTokenExpiry(DaysFromDateTime(QDateTime::currentDateTime().addSecs(-60)));
    ASSERT_EQ(auth().SaveAuthOnRegistry(), "");
    EXPECT_EQ(login(), true);
    EXPECT_EQ(browser.opened, 1);

    // "Login as other user": the stored login is forgotten.
    api->Logout();
    EXPECT_FALSE(api->Authenticated());
    EXPECT_EQ(login(), true);
    EXPECT_EQ(browser.opened, 2);
}

// The test plays the browser itself. It keeps the login waiting, sends the listener requests that
// do not belong to it, and at the end follows the real address.
TEST_F(AsiCloud, TheListenerTakesOnlyThisLoginsAnswerOnLoopback)
{
    QUrl authorize;
    // Returning true tells the login that a browser was opened, so it goes on waiting for the
    // redirect while the test holds the address.
    launch = [&](const QUrl& url) {
        authorize = url;
        return true;
    };
    std::optional<bool> result;
    // The fixture's login() would wait for the end, but the requests below have to arrive while
    // this login is still open.
    api->Login([&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return !authorize.isEmpty(); }));
    const QString state = QUrlQuery(authorize).queryItemValue("state");
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // curl runs beside the event loop, which serves the listener.
    auto curl = [](const QStringList& args) {
        QProcess p;
        p.start("curl", args);
        // waitUntil() keeps the event loop running. QProcess::waitForFinished() would block this
        // thread, the listener could not answer, and curl would wait for it in turn.
        waitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
        return p.readAllStandardOutput();
    };
    // The body is discarded and curl prints the status code alone, so the output can be compared
    // directly.
    auto status = [&](const QString& url) { return curl({"-s", "-o", "/dev/null", "-w", "%{http_code}", url}); };
    EXPECT_EQ(status(base + "/favicon.ico"), "404");
    EXPECT_EQ(status(base + "/?code=stolen&state=guessed"), "400");
    EXPECT_EQ(status(base + "/?code=stolen"), "400");
    // A refused request must leave the login open; otherwise a stray one, such as a browser asking
    // for its icon, would end it before the real answer arrives.
    EXPECT_FALSE(result.has_value());
    // Only the loopback address listens.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Loopback addresses are left out because the listener is meant to answer there, and IPv6
        // ones are not tried. On a machine without another IPv4 address the loop checks nothing.
        if (a.isLoopback() || a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket s;
        // With a proxy configured, the connection would go to the proxy and say nothing about the
        // listener.
        s.setProxy(QNetworkProxy::NoProxy);
        s.connectToHost(a, port);
        EXPECT_FALSE(s.waitForConnected(2000)) << a.toString().toStdString();
    }
    // The real answer (through the cloud's redirect) ends the login.
    EXPECT_TRUE(curl({"-s", "-L", "--cacert", TestCA::shared().caFile(), authorize.toString(QUrl::FullyEncoded)})
                    .contains("window.close()"));
    // The page curl received and the callback are separate results, so the end of the login is
    // awaited on its own.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(*result);
    // The state is the right one here, so a listener still open could not refuse it for that. curl
    // prints 000 when it got no HTTP response.
    EXPECT_EQ(status(base + "/?code=late&state=" + state), "000"); // listener closed
}

TEST_F(AsiCloud, FailedBrowserLogins)
{
    // The cloud refuses: its error ends the login.
    launch = [&](const QUrl& url) {
        // The refusal must carry this login's state. Without it the listener would not take the
        // answer as its own, and the login would go on waiting.
        const QString state = QUrlQuery(url).queryItemValue("state");
        return CurlBrowser::start({"-s", "-o", "/dev/null",
                                                 QStringLiteral("http://127.0.0.1:%1/?error=access_denied&state=%2")
                                                     .arg(port)
                                                     .arg(state)});
    };
    EXPECT_EQ(login(), false);
    // The browser cannot be opened.
    launch = [](const QUrl&) { return false; };
    EXPECT_EQ(login(), false);
    // The redirect port is taken.
    QTcpServer taken;
    // Holds the very address and port the login needs for its listener, so the login cannot start
    // listening.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
    launch = {};
    EXPECT_EQ(login(), false);
    // `launch` was reset before the last login, so the counter would have noticed an opening: a
    // login without a listener ends before the browser is started.
    EXPECT_EQ(browser.opened, 0);
}

TEST_F(AsiCloud, RequestLinesCarryTheBearerToken)
{
    TimeZoneGuard zone("Asia/Kolkata"); // the activity range is sent in UTC
    haveTokens();
    cloud.route("GET /api/v1/devices/?current=false&limit=3000",
                PeerResponse::json(200, R"({"count":1,"results":[{"id":7,"device_name":"A","serial_number":"S",
                    "device_type":"T","firmware_version":"1","hardware_version":"2"}]})"));
    TyufASIDevices devices;
    EXPECT_EQ(api->GetDevices(devices, false), 0);
    ASSERT_EQ(devices.Count(), 1);
    EXPECT_EQ(api->GetDevices(devices, true), 2); // not routed: the cloud's 404 answer
    // The text joins the code and the detail of the cloud's error answer.
    EXPECT_EQ(devices.LastError, "404: Not found.");

    TyufASIActivities activities(7);
    // 10:00 in this zone is 04:30 UTC, and 1.0 / 24 of a day is one hour, so the request runs from
    // 04:30 to 05:30 UTC. The zone guard has to be in place before this conversion.
    const double start = DaysFromDateTime(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    api->GetDeviceActivityList(activities, start, start + 1.0 / 24);
    TyufASIDevices more;
    api->DeviceReleaseOwnerShip(more, 7);
    std::vector<QByteArray> lines;
    for (const PeerRequest& r : cloud.restRequests()) {
        lines.push_back(r.method + ' ' + r.target);
        EXPECT_EQ(r.header("Authorization"), "Bearer " + cloud.accessToken().toUtf8());
    }
    // Comparing the whole list also shows that the 404 answer was not followed by a second
    // attempt.
    EXPECT_EQ(lines, (std::vector<QByteArray>{
                         "GET /api/v1/devices/?current=false&limit=3000",
                         "GET /api/v1/devices/?current=true&limit=3000",
                         "GET /api/v1/devices/7/preprocessed-ranges/?start=2024-05-06T04%3A30%3A00.000Z"
                         "&stop=2024-05-06T05%3A30%3A00.000Z",
                         "PUT /api/v1/devices/7/release-ownership/",
                     }));
    EXPECT_EQ(cloud.restRequests().back().header("Content-Length"), ""); // PUT without a body
    EXPECT_TRUE(tokenRequests().empty());
}

TEST_F(AsiCloud, PagesUntilTheLastOne)
{
    haveTokens();
    TyufASIPreProcessedData device(nullptr, 7, 17);
    const QByteArray base = "GET /api/v1/devices/7/preprocessed/?start=1714977000000&stop=1714977060000";
    // Dates are days in a double, but the address has whole milliseconds. The way there and back
    // must give exactly these numbers, or no route matches.
    const double start = UnixTimeMSToDateTime(1714977000000), stop = UnixTimeMSToDateTime(1714977060000);
    // `next` 0 marks the last page. The count of 9 is higher than the frames of any case below, so
    // it cannot be what ends the paging.
    auto page = [](int next, int t) {
        return PeerResponse::json(200, QStringLiteral(R"({"count":9,"next":%1,"results":[{"gnss.timestamp":%2}]})")
                                           .arg(next).arg(t).toUtf8());
    };
    struct Case {
        std::vector<std::pair<QByteArray, PeerResponse>> routes;
        int requests;
        int result;
        std::size_t frames;
    };
    // In the second case page 2 names itself as the next one, and the repetition ends the paging
    // with result 0 after two requests. In the third, six pages are routed but five are fetched:
    // the result is 1, and the five frames already read stay.
    const Case cases[] = {
        {{{"", page(0, 1)}}, 1, 0, 1},
        {{{"", page(2, 1)}, {"&page=2", page(2, 2)}}, 2, 0, 2}, // the same next twice
        // a cloud that pages without end stops at the limit (5 pages in this test)
        {{{"", page(1, 1)}, {"&page=1", page(2, 2)}, {"&page=2", page(3, 3)}, {"&page=3", page(4, 4)},
          {"&page=4", page(5, 5)}, {"&page=5", page(6, 6)}},
         5, 1, 5},
        {{{"", PeerResponse::json(200, R"({"results":{"x":1}})")}}, 1, 1, 0},
        {{{"", PeerResponse::json(200, QByteArray(17 * 1024 * 1024, ' '))}}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const auto before = cloud.restRequests().size();
        for (const auto& [tail, answer] : c.routes)
            cloud.route(base + tail, answer);
        EXPECT_EQ(api->GetDevicePreProcessedData(device, start, stop), c.result);
        EXPECT_EQ(cloud.restRequests().size() - before, static_cast<std::size_t>(c.requests));
        // The same device serves all cases and ParsePage() appends, so the call has to start by
        // dropping the frames of the case before.
        EXPECT_EQ(device.Data.size(), c.frames);
        if (c.result != 0) {
            EXPECT_FALSE(api->LastError().isEmpty());
        }
    }
    // The last case leaves this text: 17 * 1024 * 1024 is 17825792 bytes, above the limit of
    // 16777216. A case added after it would replace the message.
    EXPECT_EQ(api->LastError(), "Answer larger than 16777216 bytes");
}

TEST_F(AsiCloud, RenewalsBeforeAndAfterRequests)
{
    haveTokens();
    // No expiry known: renewed before the request.
    auth().SetAccessTokenExpiry(0);
    TyufASIDevices devices;
    // The result is ignored because no route exists yet; what counts is the renewal sent before
    // the request and the new token in its header.
    api->GetDevice(devices, 7);
    EXPECT_EQ(tokenRequests().size(), 1u);
    EXPECT_EQ(cloud.restRequests().back().header("Authorization"), "Bearer " + cloud.accessToken().toUtf8());

    // A 401 answer: POST and PATCH are sent once more after a renewal, GET and PUT are not.
    const QByteArray device = R"({"id":7,"device_name":"A","serial_number":"S","device_type":"T","firmware_version":"1","hardware_version":"2"})";
    const PeerResponse refused = PeerResponse::json(401, R"({"detail":"expired","code":401})");
    cloud.routeSequence("POST /api/v1/devices/take-ownership/", {refused, PeerResponse::json(200, device)});
    cloud.routeSequence("PATCH /api/v1/devices/7/config/bluetooth/", {refused, PeerResponse::json(200, R"({"status":"success"})")});
    // GET and PUT have a good second answer waiting as well, so a single request shows that the
    // client did not repeat it, not that there was nothing more to get.
    cloud.routeSequence("GET /api/v1/devices/7/", {refused, PeerResponse::json(200, device)});
    cloud.routeSequence("PUT /api/v1/devices/7/release-ownership/", {refused, PeerResponse::json(200, "")});
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        std::size_t requests;
    };
    const Case cases[] = {
        {"POST", [&] { return api->DeviceTakeOwnerShip(devices, "S", "A"); }, 0, 2},
        {"PATCH", [&] { return api->BlueToothPairing(7, "AA:BB", "belt"); }, 0, 2},
        {"GET", [&] { return api->GetDevice(devices, 7); }, 2, 1},
        {"PUT", [&] { return api->DeviceReleaseOwnerShip(devices, 7); }, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rest = cloud.restRequests().size();
        const auto renewals = tokenRequests().size();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(cloud.restRequests().size() - rest, c.requests);
        // A repeated request costs one renewal: 2 requests go with 1, and 1 request with none. GET
        // and PUT report the 401 as result 2 without renewing.
        EXPECT_EQ(tokenRequests().size() - renewals, c.requests - 1);
    }
    // Counted from the end, the PUT is last, the GET before it, and third comes the repeated
    // PATCH. The second attempt must carry the same body as the first.
    EXPECT_EQ(cloud.restRequests().at(cloud.restRequests().size() - 3).body,
              R"({"pairing_1":{"mac_address":"AA:BB","name":"belt"}})");
}
