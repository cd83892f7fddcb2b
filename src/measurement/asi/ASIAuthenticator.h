#pragma once
// OAuth2 bearer tokens of the device cloud: the authorization-code exchange (with its PKCE
// verifier), the refresh, the expiry test and the stored tokens.
//
// The stored tokens are one value "auth" of the per-user store (TRegistryHelper: an owner-only
// file in the user's configuration folder), section <program>\TyufEnhancedOAuth2Authenticator_
// <EndPointName>, in the stored-password form. Tokens never reach a log, a URL or a message.
//
// Token values may be read and changed from any thread (the token requests block and run on
// worker threads); the endpoints and the client are set at construction and not changed after.

#include "shared/config/ASICloudSettings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

namespace yuf {

class IClock;
class TRegistryHelper;

class TyufEnhancedOAuth2Authenticator {
public:
    // clock: "now" for the expiry (the system clock when null); store: where the tokens are kept
    // (the program's per-user store when null).
    explicit TyufEnhancedOAuth2Authenticator(IClock* clock = nullptr, TRegistryHelper* store = nullptr);
    virtual ~TyufEnhancedOAuth2Authenticator();
    TyufEnhancedOAuth2Authenticator(const TyufEnhancedOAuth2Authenticator&) = delete;
    TyufEnhancedOAuth2Authenticator& operator=(const TyufEnhancedOAuth2Authenticator&) = delete;

    // ---- endpoints and client (set before use) ----
    QString EndPointName;
    QString BaseURL;              // API base address, ending in "/"
    QString AccessTokenEndpoint;  // the token requests go to this + AccessTokenParamName
    QString AccessTokenParamName;
    QString AuthorizationEndpoint;
    QString RedirectionEndpoint;
    QString ClientID;
    QString ClientSecret;
    QString Scope;
    QString CAFile;               // trusted authorities in place of the system's (tests)
    int ConnectTimeoutMS = 5000;
    int TimeoutMS = 30000;

    // ---- tokens (any thread) ----
    QString AccessToken() const;
    void SetAccessToken(const QString& v);
    QString RefreshToken() const;
    void SetRefreshToken(const QString& v);
    QString IDToken() const;
    QString TokenType() const;
    // Local date-time; 0: none.
    double AccessTokenExpiry() const;
    void SetAccessTokenExpiry(double v);
    QString AuthCode() const;
    void SetAuthCode(const QString& v);
    // Clears the authorization code and both tokens.
    void ClearTokens();

    // Exchanges the authorization code (with the PKCE verifier of its login) for tokens and
    // stores them. Blocking. False with `error` when the request failed or no code is held
    // ("OAuth2 authorization code is needed before it can be changed into an access token.").
    bool ChangeAuthCodeToAccesToken(const QString& codeVerifier, QString* error = nullptr);
    // Renews the tokens with the refresh token and stores them. Blocking. A failed request
    // clears both tokens and stores nothing.
    bool DoRefreshAccessToken(QString* error = nullptr);
    // No access token, or now + 10 s after an expiry that is set.
    bool IsExpired() const;
    // The rule of the REST requests: now + 10 s after the expiry, an expiry of 0 included.
    bool RefreshDue() const;
    // Refreshes when RefreshDue, one refresh at a time: a caller that waited for another one
    // does not refresh again when that one made the token fresh.
    void RefreshWhenDue();

    // Reads a token answer: each member present replaces its value ("expires_in" of 0 or more
    // sets the expiry to now plus that many seconds, a negative or unreadable one sets 0). False
    // when the text is no JSON object (nothing changes).
    bool ReadTokenAnswer(const QByteArray& answer);

    // The stored value's text (five lines, each ended by CR LF).
    QString StoredAuthText() const;
    // An error text when the value could not be written (key file or store), else empty.
    QString SaveAuthOnRegistry();
    // Clears both tokens and reads the stored ones; a missing, undecipherable or malformed value
    // leaves no token (the expiry keeps its value).
    void LoadAuthFromRegistry();
    // Clears both tokens, sets the expiry to now and deletes the stored value.
    void RemoveAuthFromRegistry();

    IClock& Clock() const { return *FClock; }

private:
    bool tokenRequest(const QByteArray& form, QString* error, bool* requestFailed);
    TRegistryHelper& store() const;
    QString storeSection() const;
    double nowDays() const;

    IClock* FClock;
    TRegistryHelper* FStore;
    mutable std::mutex FLock;       // the token values
    std::mutex FRefreshLock;        // one refresh at a time
    QString FAccessToken;
    QString FRefreshToken;
    QString FIDToken;
    QString FTokenType = QStringLiteral("bearer");
    QString FAuthCode;
    double FAccessTokenExpiry = 0;
};

// The authenticator preset for the device cloud from the installation's settings.
class TyufASIAuthenticator : public TyufEnhancedOAuth2Authenticator {
public:
    explicit TyufASIAuthenticator(const TyufASICloudSettings& settings, IClock* clock = nullptr,
                                  TRegistryHelper* store = nullptr);
    // The redirect listener's port (from the redirection endpoint).
    std::uint16_t RedirectPort() const { return FRedirectPort; }

private:
    std::uint16_t FRedirectPort;
};

} // namespace yuf
