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
//
// Besides the cloud's own road (ASIAPI: stored tokens, then the browser login) the authenticator
// offers the general OAuth2 operations: a registry of named providers (the cloud's endpoints are
// registered under EndPointName), the browser login, the authorization-code, refresh-token and
// client-credentials grants without storing, the validity test and the code taken from a
// redirect address. The login runs in the user's browser only (no login window in the program).

#include "measurement/asi/ASIBrowserLogin.h"
#include "shared/config/ASICloudSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QObject;

namespace yuf {

class IClock;
class TRegistryHelper;

// One named OAuth2 provider of the registry.
struct TyufOAuth2Provider {
    QString AuthorizationEndpoint;
    QString AccessTokenEndpoint; // the full address of the token requests
    QString RedirectionEndpoint;
    QString ResponseType;        // "code"
    std::uint32_t Options = 0;   // flags kept for the caller; the registry does not read them
};

class TyufEnhancedOAuth2Authenticator : public std::enable_shared_from_this<TyufEnhancedOAuth2Authenticator> {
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

    // ---- the general OAuth2 operations (blocking ones on worker threads) ----
    // The authorization-code grant of ChangeAuthCodeToAccesToken without storing: the answer's
    // tokens are taken and the code is cleared once an access token came. True when an access
    // token is held afterwards.
    bool AuthorizeWithAuthCode(const QString& codeVerifier = QString(), QString* error = nullptr);
    // The refresh-token grant of DoRefreshAccessToken without storing (a failed request clears
    // both tokens). True when an access token is held afterwards.
    bool AuthorizeWithRefreshToken(QString* error = nullptr);
    // The client-credentials grant (client id, secret and scope): a token of the application
    // itself, taken but not stored (the stored login is the user's); a failed request changes
    // nothing. True when an access token is held afterwards.
    bool AuthorizeWithClientCredentials(QString* error = nullptr);
    // An access token is held and not expired (IsExpired).
    bool IsAccessTokenValid() const { return !IsExpired(); }
    // The browser login for this authenticator's endpoints (TyufRESTAuthenticationDM: PKCE, the
    // loopback redirect at RedirectPort, the code exchanged and stored on the token thread).
    // `done` follows once, on the calling thread; the login frees itself afterwards. Returns the
    // running login (to Cancel; no `done` then). The authenticator must be held by a shared_ptr.
    TyufRESTAuthenticationDM* Login(TyufBrowserLauncher launcher, std::function<void(bool, const QString&)> done,
                                    int timeoutMS = TyufRESTAuthenticationDM::cDefaultTimeoutMS,
                                    QObject* parent = nullptr);
    // When the query of the address (absolute, or a path with its query) holds a non-empty value
    // of the named parameter, it becomes the authorization code and closeWindow is set: true. Else
    // false, and the code and closeWindow stay as they are.
    bool ExtractAuthorizationCodeFromURL(const QString& address, const QString& codeParameter, bool& closeWindow);
    // The port of the redirection endpoint (0 without one).
    std::uint16_t RedirectPort() const;

    // The registry of named providers. A name registered again replaces its entry.
    void RegisterProvider(const QString& name, const QString& authorizationEndpoint,
                          const QString& accessTokenEndpoint, const QString& redirectionEndpoint,
                          const QString& responseType, std::uint32_t options = 0);
    // False when the name is not registered.
    bool UnRegisterProvider(const QString& name);
    // False (and `provider` untouched) when the name is not registered.
    bool GetAuthProvider(const QString& name, TyufOAuth2Provider& provider) const;
    // The registered names in the order registered (the list is replaced).
    void GetProviderNames(QStringList& names) const;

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
    // The grants' requests; false when no request could be made or it failed.
    bool codeGrant(const QString& codeVerifier, QString* error);
    bool refreshGrant(QString* error);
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
    std::vector<std::pair<QString, TyufOAuth2Provider>> FProviders;
};

// The authenticator preset for the device cloud from the installation's settings; its endpoints
// are registered as the provider EndPointName ("ASI_API").
class TyufASIAuthenticator : public TyufEnhancedOAuth2Authenticator {
public:
    explicit TyufASIAuthenticator(const TyufASICloudSettings& settings, IClock* clock = nullptr,
                                  TRegistryHelper* store = nullptr);
};

} // namespace yuf
