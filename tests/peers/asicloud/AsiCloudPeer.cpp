/*
 * Answers HTTPS requests and web sockets as a cloud service would, from state that the test
 * scripts and reads back. handle() sends the two OAuth2 paths to authorize() and token() and
 * matches the rest against routes_, while accept() keeps one current socket per device. State
 * shared between test calls and the handlers is guarded by lock_; sockets_ belongs to the peer's
 * thread, so send(), closeNormal() and drop() go through runOnPeer(). A login runs authorize()
 * first, which stores a grant under a code, then token(), which consumes it and replaces the
 * access token that REST requests must carry.
 */
#include "peers/asicloud/AsiCloudPeer.h"

#include "peers/https/TestCA.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QWebSocket>

namespace yuf::test {

namespace {

QByteArray jsonText(const QString& s)
{
    return '"' + s.toUtf8() + '"'; // the peer's own tokens need no escaping
}

PeerResponse jsonError(int status, const QByteArray& body)
{
    return PeerResponse::json(status, body);
}

} // namespace

// Computed the same way on each call: 37 and 62 share no factor, so the walk through the alphabet
// visits all 62 characters before it repeats within the 128.
QString AsiCloudPeer::clientSecret()
{
    QString s;
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (int i = 0; i < 128; ++i)
        s += alphabet[(i * 37 + 11) % alphabet.size()];
    return s;
}

AsiCloudPeer::AsiCloudPeer() : http_(&TestCA::shared())
{
    http_.setHandler([this](const PeerRequest& r) { return handle(r); });
    http_.setWebSocketHandler([this](QWebSocket* s) { accept(s); });
}

AsiCloudPeer::~AsiCloudPeer()
{
    // Sockets go with the server on its thread; the handlers must not run into a half-freed peer.
    http_.setHandler({});
    http_.setWebSocketHandler({});
    // Sockets may be touched only on the peer's thread, so they are aborted there. If abort()
    // signals disconnected at once, that handler looks up an ID that is still in the map and
    // inserts nothing; clearing waits until the loop ends.
    http_.runOnPeer([this] {
        for (auto& [id, s] : sockets_)
            if (s)
                s->abort();
        sockets_.clear();
    });
}

void AsiCloudPeer::setExpiresIn(const QByteArray& jsonValue)
{
    std::lock_guard<std::mutex> g(lock_);
    expiresIn_ = jsonValue;
}

void AsiCloudPeer::setTokenFailure(int status)
{
    std::lock_guard<std::mutex> g(lock_);
    tokenFailure_ = status;
}

// Replaces the current pair, so requests with the earlier access token get 401 from here on.
// tokenRequests_ is left alone, since no request was made.
QString AsiCloudPeer::issueTokens()
{
    std::lock_guard<std::mutex> g(lock_);
    ++issued_;
    access_ = QStringLiteral("access-%1").arg(issued_);
    refresh_ = QStringLiteral("refresh-%1").arg(issued_);
    return access_;
}

QString AsiCloudPeer::accessToken() const
{
    std::lock_guard<std::mutex> g(lock_);
    return access_;
}

QString AsiCloudPeer::refreshToken() const
{
    std::lock_guard<std::mutex> g(lock_);
    return refresh_;
}

int AsiCloudPeer::tokenRequests(const QString& grantType) const
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = tokenRequests_.find(grantType);
    return it == tokenRequests_.end() ? 0 : it->second;
}

void AsiCloudPeer::route(const QByteArray& methodAndTarget, PeerResponse answer)
{
    routeSequence(methodAndTarget, {std::move(answer)});
}

// Scripting a resource again starts its answers from the first one. An empty list counts as no
// route and gives 404.
void AsiCloudPeer::routeSequence(const QByteArray& methodAndTarget, std::vector<PeerResponse> answers)
{
    std::lock_guard<std::mutex> g(lock_);
    routes_[methodAndTarget] = std::move(answers);
    routeHits_[methodAndTarget] = 0;
}

std::vector<PeerRequest> AsiCloudPeer::restRequests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return rest_;
}

PeerResponse AsiCloudPeer::handle(const PeerRequest& r)
{
    if (r.method == "GET" && r.path == "/oauth2/authorize")
        return authorize(r);
    if (r.method == "POST" && r.path == "/oauth2/token/")
        return token(r);
    // The lock is taken only here because authorize() and token() take it themselves and a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> g(lock_);
    // Recorded before the token check, so restRequests() also shows requests answered with 401 or
    // 404.
    rest_.push_back(r);
    if (access_.isEmpty() || r.header("Authorization") != "Bearer " + access_.toUtf8())
        return jsonError(401, R"({"detail":"Authentication credentials were not provided.","code":401})");
    const QByteArray key = r.method + ' ' + r.target;
    auto it = routes_.find(key);
    if (it == routes_.end() || it->second.empty())
        return jsonError(404, R"({"detail":"Not found.","code":404})");
    std::size_t& hit = routeHits_[key];
    // With two answers, hits 0, 1 and 2 pick indexes 0, 1 and 1, so the last answer repeats.
    const PeerResponse a = it->second[std::min(hit, it->second.size() - 1)];
    ++hit;
    return a;
}

PeerResponse AsiCloudPeer::authorize(const PeerRequest& r)
{
    const auto q = r.queryFields();
    auto field = [&](const char* n) {
        auto it = q.find(QString::fromLatin1(n));
        return it == q.end() ? QString() : it->second;
    };
    if (field("response_type") != "code" || field("client_id") != clientId()
        || field("code_challenge_method") != "S256" || field("code_challenge").isEmpty()
        || field("scope") != "all")
        return jsonError(400, R"({"error":"invalid_request"})");
    std::lock_guard<std::mutex> g(lock_);
    const QString code = QStringLiteral("code-%1").arg(codes_.size() + 1);
    codes_[code] = Grant{field("code_challenge"), field("redirect_uri")};
    // The state goes back percent-encoded, so that an & or = inside it cannot split the query.
    QByteArray location = field("redirect_uri").toUtf8() + "?code=" + code.toUtf8() + "&state="
        + QUrl::toPercentEncoding(field("state"));
    return PeerResponse{302, {}, {{"Location", location}}, false};
}

PeerResponse AsiCloudPeer::token(const PeerRequest& r)
{
    const auto f = r.formFields();
    auto field = [&](const char* n) {
        auto it = f.find(QString::fromLatin1(n));
        return it == f.end() ? QString() : it->second;
    };
    std::lock_guard<std::mutex> g(lock_);
    const QString grant = field("grant_type");
    // Counted before any check, so tokenRequests() includes refused requests. A scripted failure
    // comes next and leaves codes and tokens untouched.
    ++tokenRequests_[grant];
    if (tokenFailure_ != 0)
        return jsonError(tokenFailure_, R"({"error":"server_error"})");
    if (field("client_id") != clientId() || field("client_secret") != clientSecret())
        return jsonError(401, R"({"error":"invalid_client"})");
    if (grant == "authorization_code") {
        auto it = codes_.find(field("code"));
        if (it == codes_.end())
            return jsonError(400, R"({"error":"invalid_grant"})");
        const Grant granted = it->second;
        codes_.erase(it); // a code is used once
        // PKCE S256: the verifier's SHA-256 in unpadded base64url must equal the challenge given
        // to authorize(). The code is already erased, so a wrong verifier also uses it up.
        const QByteArray challenge = QCryptographicHash::hash(field("code_verifier").toLatin1(),
                                                              QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (challenge != granted.challenge.toLatin1() || field("redirect_uri") != granted.redirectUri)
            return jsonError(400, R"({"error":"invalid_grant"})");
    } else if (grant == "refresh_token") {
        // Only the refresh token issued last works; success below replaces it, so using it twice
        // fails with invalid_grant.
        if (refresh_.isEmpty() || field("refresh_token") != refresh_)
            return jsonError(400, R"({"error":"invalid_grant"})");
    } else if (grant == "client_credentials") {
        // A token of the application itself: no refresh token (RFC 6749, 4.4.3).
        if (!field("scope").isEmpty() && field("scope") != "all")
            return jsonError(400, R"({"error":"invalid_scope"})");
        // The counter is shared with user logins: access-1 can be followed by client-2. refresh_
        // stays as it was, so an earlier login can still be refreshed, although its access token
        // no longer works.
        ++issued_;
        access_ = QStringLiteral("client-%1").arg(issued_);
        return PeerResponse::json(200, "{\"access_token\":" + jsonText(access_) + ",\"expires_in\":" + expiresIn_
                                           + ",\"token_type\":\"Bearer\",\"scope\":\"all\"}");
    } else {
        return jsonError(400, R"({"error":"unsupported_grant_type"})");
    }
    ++issued_;
    access_ = QStringLiteral("access-%1").arg(issued_);
    refresh_ = QStringLiteral("refresh-%1").arg(issued_);
    return tokenAnswerLocked();
}

// The caller must hold lock_. expiresIn_ goes in as raw JSON text, so a test can send a quoted or
// malformed value.
PeerResponse AsiCloudPeer::tokenAnswerLocked()
{
    return PeerResponse::json(200, "{\"access_token\":" + jsonText(access_) + ",\"refresh_token\":"
                                       + jsonText(refresh_) + ",\"expires_in\":" + expiresIn_
                                       + ",\"token_type\":\"Bearer\",\"scope\":\"all\"}");
}

// ---- web sockets (peer thread) -------------------------------------------------------------------

void AsiCloudPeer::accept(QWebSocket* s)
{
    static const QRegularExpression path(QStringLiteral("^/+api/ws/preprocessed-data/(\\d+)/$"));
    const auto m = path.match(s->requestUrl().path());
    if (!m.hasMatch()) {
        s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown resource"));
        return;
    }
    const int id = m.captured(1).toInt();
    bool rejected = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        // A rejected connection is counted too, but leaves open_ unchanged.
        ++connections_[id];
        rejected = rejected_.count(id) > 0;
        if (!rejected)
            open_[id] = true;
    }
    if (rejected) {
        s->abort();
        return;
    }
    // The new connection is the device's before the old one is cut, so that the end of the old
    // one does not mark the device closed.
    QPointer<QWebSocket> old = sockets_[id];
    sockets_[id] = s;
    if (old)
        old->abort();
    QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, id](const QString& text) {
        std::lock_guard<std::mutex> g(lock_);
        messages_[id] << text;
    });
    QObject::connect(s, &QWebSocket::disconnected, s, [this, id, s] {
        {
            std::lock_guard<std::mutex> g(lock_);
            // A replaced socket no longer equals sockets_[id] and leaves open_ true; only the
            // device's current socket clears it.
            if (sockets_[id] == s)
                open_[id] = false;
        }
        s->deleteLater();
    });
}

// Null for a device that never connected and, through QPointer, for one whose socket has been
// deleted.
QWebSocket* AsiCloudPeer::socketOf(int deviceId) const
{
    auto it = sockets_.find(deviceId);
    return it == sockets_.end() ? nullptr : it->second.data();
}

int AsiCloudPeer::connections(int deviceId) const
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = connections_.find(deviceId);
    return it == connections_.end() ? 0 : it->second;
}

bool AsiCloudPeer::isOpen(int deviceId) const
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = open_.find(deviceId);
    return it != open_.end() && it->second;
}

QStringList AsiCloudPeer::messages(int deviceId) const
{
    std::lock_guard<std::mutex> g(lock_);
    auto it = messages_.find(deviceId);
    return it == messages_.end() ? QStringList() : it->second;
}

void AsiCloudPeer::send(int deviceId, const QString& text)
{
    http_.runOnPeer([this, deviceId, text] {
        if (QWebSocket* s = socketOf(deviceId))
            s->sendTextMessage(text);
    });
}

void AsiCloudPeer::closeNormal(int deviceId)
{
    http_.runOnPeer([this, deviceId] {
        if (QWebSocket* s = socketOf(deviceId))
            s->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
    });
}

void AsiCloudPeer::drop(int deviceId)
{
    http_.runOnPeer([this, deviceId] {
        if (QWebSocket* s = socketOf(deviceId))
            s->abort();
    });
}

// Affects later connections only; a socket that is already open stays.
void AsiCloudPeer::reject(int deviceId)
{
    std::lock_guard<std::mutex> g(lock_);
    rejected_.insert(deviceId);
}

} // namespace yuf::test
