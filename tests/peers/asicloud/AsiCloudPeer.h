#pragma once
// The cloud service of the GNSS heart-rate devices, simulated over loopback TLS from its wire
// formats: the OAuth2 authorization and token resources (authorization code with PKCE S256,
// refresh tokens, client credentials), REST resources that the test scripts, and one live-data web socket per device
// ("/api/ws/preprocessed-data/<id>/") that the test feeds, closes or drops.
//
// REST resources answer 401 unless the request carries the access token issued last.

#include "peers/https/HttpsPeer.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <mutex>
#include <set>

namespace yuf::test {

class AsiCloudPeer {
public:
    AsiCloudPeer();
    ~AsiCloudPeer();

    QString baseUrl() const { return http_.baseUrl(); }
    HttpsPeer& http() { return http_; }

    // The registered client; the redirect address must match what the client sends.
    static QString clientId() { return QStringLiteral("Kc8VwY2pQm4TzN7bRr1LxA5sHd9GfJ3uE6oIiW0n"); }
    static QString clientSecret();

    // Token answers. expiresIn is the JSON text of "expires_in" (default 3600).
    void setExpiresIn(const QByteArray& jsonValue);
    // Every token request fails with this status while it is not 0.
    void setTokenFailure(int status);
    // Issues a fresh pair as if a login had happened; returns the access token.
    QString issueTokens();
    QString accessToken() const;
    QString refreshToken() const;
    int tokenRequests(const QString& grantType) const;

    // A REST answer for "METHOD target" (target with its query), e.g. "GET /api/v1/devices/7/".
    void route(const QByteArray& methodAndTarget, PeerResponse answer);
    // Answers of successive requests to the same resource, in order (the last one repeats).
    void routeSequence(const QByteArray& methodAndTarget, std::vector<PeerResponse> answers);
    // Requests to REST resources (not OAuth2, not web sockets), in order.
    std::vector<PeerRequest> restRequests() const;

    // ---- live web sockets (thread-safe; the sockets live on the peer's thread) ----
    int connections(int deviceId) const;        // accepted so far
    bool isOpen(int deviceId) const;
    QStringList messages(int deviceId) const;   // text messages received from the client
    void send(int deviceId, const QString& text);
    void closeNormal(int deviceId);
    void drop(int deviceId);                    // abort the TCP connection (no close frame)
    // Connections of this device are dropped as soon as they arrive.
    void reject(int deviceId);

private:
    PeerResponse handle(const PeerRequest& r);
    PeerResponse authorize(const PeerRequest& r);
    PeerResponse token(const PeerRequest& r);
    PeerResponse tokenAnswerLocked();
    void accept(QWebSocket* s);
    QWebSocket* socketOf(int deviceId) const; // peer thread only

    HttpsPeer http_;
    mutable std::mutex lock_;
    QByteArray expiresIn_ = "3600";
    int tokenFailure_ = 0;
    int issued_ = 0;
    QString access_, refresh_;
    std::map<QString, int> tokenRequests_;
    struct Grant {
        QString challenge;
        QString redirectUri;
    };
    std::map<QString, Grant> codes_;
    std::map<QByteArray, std::vector<PeerResponse>> routes_;
    std::map<QByteArray, std::size_t> routeHits_;
    std::vector<PeerRequest> rest_;
    std::map<int, int> connections_;
    std::map<int, QStringList> messages_;
    std::set<int> rejected_;
    std::map<int, QPointer<QWebSocket>> sockets_; // peer thread only
    std::map<int, bool> open_;
};

} // namespace yuf::test
