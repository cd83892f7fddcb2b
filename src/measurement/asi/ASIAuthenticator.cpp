/*
 * Obtains OAuth2 tokens through three grants, keeps them in memory under one lock and saves them
 * encrypted in a per-user store. Every grant builds a form and sends it through tokenRequest,
 * which hands a good answer to ReadTokenAnswer, where the token fields are written.
 * ChangeAuthCodeToAccesToken and DoRefreshAccessToken also save the result; the Authorize
 * functions change memory only. RefreshWhenDue adds a second lock around the slow refresh, taken
 * before the token lock and never after it. The endpoint and client fields are read without a
 * lock, so they must be set before the first request.
 */
#include "measurement/asi/ASIAuthenticator.h"

#include "shared/db/Query.h"
#include "shared/http/HttpClient.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/Clock.h"
#include "shared/util/DateTime.h"
#include "shared/util/JSONUtils.h"
#include "shared/util/StoredPassword.h"

#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace yuf {

namespace {

// A token this close to its end counts as expired already, so that it does not run out while a
// request carrying it is on its way.
constexpr std::int64_t cExpiryMarginMS = 10000;

// The due test of both rules: now + 10 s at or after the expiry.
bool dueAt(double nowDays, double expiryDays)
{
    const auto now = MillisecondsFromDays(nowDays);
    const auto expiry = MillisecondsFromDays(expiryDays);
    // A time that cannot be converted counts as due: an extra refresh is preferred to using a
    // token of unknown age.
    if (!now || !expiry)
        return true;
    return *now + cExpiryMarginMS >= *expiry;
}

QString quoted(const QString& text)
{
    // The JSON library adds the quotes and escapes quotes, backslashes and control characters; the
    // last argument also escapes everything outside ASCII. The result can therefore be pasted into
    // the hand-built text of StoredAuthText.
    return QString::fromStdString(Json(text.toStdString()).dump(-1, ' ', true));
}

} // namespace

// Both pointers are borrowed: nothing here deletes them, so the clock and the store must outlive
// this object.
TyufEnhancedOAuth2Authenticator::TyufEnhancedOAuth2Authenticator(IClock* clock, TRegistryHelper* store)
    : FClock(clock ? clock : &systemClock()), FStore(store)
{
}

TyufEnhancedOAuth2Authenticator::~TyufEnhancedOAuth2Authenticator() = default;

// Returns a copy made under the lock, so a refresh on another thread cannot change it in the
// caller's hands. FLock is not recursive: code that already holds it must use the fields directly,
// since calling this or another locking accessor there would deadlock.
QString TyufEnhancedOAuth2Authenticator::AccessToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FAccessToken;
}

void TyufEnhancedOAuth2Authenticator::SetAccessToken(const QString& v)
{
    std::lock_guard<std::mutex> g(FLock);
    FAccessToken = v;
}

QString TyufEnhancedOAuth2Authenticator::RefreshToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRefreshToken;
}

void TyufEnhancedOAuth2Authenticator::SetRefreshToken(const QString& v)
{
    std::lock_guard<std::mutex> g(FLock);
    FRefreshToken = v;
}

QString TyufEnhancedOAuth2Authenticator::IDToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FIDToken;
}

QString TyufEnhancedOAuth2Authenticator::TokenType() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FTokenType;
}

double TyufEnhancedOAuth2Authenticator::AccessTokenExpiry() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FAccessTokenExpiry;
}

void TyufEnhancedOAuth2Authenticator::SetAccessTokenExpiry(double v)
{
    std::lock_guard<std::mutex> g(FLock);
    FAccessTokenExpiry = v;
}

QString TyufEnhancedOAuth2Authenticator::AuthCode() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FAuthCode;
}

void TyufEnhancedOAuth2Authenticator::SetAuthCode(const QString& v)
{
    std::lock_guard<std::mutex> g(FLock);
    FAuthCode = v;
}

// The expiry, the ID token and the stored value stay, so a later LoadAuthFromRegistry can bring
// the tokens back. RemoveAuthFromRegistry is the one that also deletes the stored value.
void TyufEnhancedOAuth2Authenticator::ClearTokens()
{
    std::lock_guard<std::mutex> g(FLock);
    FAuthCode.clear();
    FAccessToken.clear();
    FRefreshToken.clear();
}

// Takes no lock, which is why it can be called both with and without FLock held.
double TyufEnhancedOAuth2Authenticator::nowDays() const
{
    return DaysFromDateTime(FClock->now());
}

bool TyufEnhancedOAuth2Authenticator::IsExpired() const
{
    std::lock_guard<std::mutex> g(FLock);
    if (FAccessToken.isEmpty())
        return true;
    // An unknown expiry gives the token the benefit of the doubt here, whereas RefreshDue treats
    // the same 0 as due. A token without expiry is thus valid to IsAccessTokenValid and still
    // renewed by RefreshWhenDue.
    if (FAccessTokenExpiry == 0)
        return false;
    return dueAt(nowDays(), FAccessTokenExpiry);
}

bool TyufEnhancedOAuth2Authenticator::RefreshDue() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FAccessTokenExpiry == 0 || dueAt(nowDays(), FAccessTokenExpiry);
}

void TyufEnhancedOAuth2Authenticator::RefreshWhenDue()
{
    // Read before waiting for the refresh lock, so that a change made by the caller ahead can be
    // noticed afterwards.
    const double seenExpiry = AccessTokenExpiry();
    // Held through the whole network request. FLock is not held meanwhile, so other threads can
    // still read the tokens during a slow refresh.
    std::lock_guard<std::mutex> one(FRefreshLock);
    // Another caller may have refreshed while this one waited: its new expiry is not due.
    if (AccessTokenExpiry() != seenExpiry && !RefreshDue())
        return;
    if (RefreshDue())
        DoRefreshAccessToken();
}

bool TyufEnhancedOAuth2Authenticator::ReadTokenAnswer(const QByteArray& answer)
{
    // Parsing without exceptions turns malformed text into a discarded value, which is no object
    // and so fails the next test before a field is touched.
    const Json j = Json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    if (!j.is_object())
        return false;
    // A missing member or one that is not a string keeps the old value. This matters on a refresh:
    // an answer without a new refresh token leaves the present one in use.
    auto text = [&](const char* name, QString& target) {
        const Json* v = GetJSONValue(j, name);
        if (v && v->is_string())
            target = JSONValueText(*v);
    };
    const double now = nowDays();
    // One lock around all members, so no other thread sees the new access token beside the old
    // expiry.
    std::lock_guard<std::mutex> g(FLock);
    text("access_token", FAccessToken);
    text("refresh_token", FRefreshToken);
    text("id_token", FIDToken);
    text("token_type", FTokenType);
    if (const Json* v = GetJSONValue(j, "expires_in")) {
        // The default of -1 sends an unreadable number to the branch that sets 0. A value of 3600
        // gives now plus 3,600,000 ms.
        const std::int64_t seconds = JSONToInt64(v, -1);
        const auto nowMS = MillisecondsFromDays(now);
        // Seconds beyond a century are no expiry either.
        if (seconds >= 0 && seconds <= 100LL * 366 * 86400 && nowMS)
            FAccessTokenExpiry = DaysFromMilliseconds(*nowMS + seconds * 1000);
        else
            FAccessTokenExpiry = 0;
    }
    return true;
}

bool TyufEnhancedOAuth2Authenticator::tokenRequest(const QByteArray& form, QString* error, bool* requestFailed)
{
    TyufHttpRequest r;
    r.Method = "POST";
    r.URL = AccessTokenEndpoint + AccessTokenParamName;
    r.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    r.Body = form;
    r.CAFile = CAFile;
    r.ConnectTimeoutMS = ConnectTimeoutMS;
    r.TimeoutMS = TimeoutMS;
    // Token answers are small; the cap of 1 MiB keeps a wrong endpoint from filling memory.
    r.MaxResponseBytes = 1024 * 1024;
    const TyufHttpResponse a = HttpPerform(r);
    // Stays empty on success and is the only success mark: both the return value and requestFailed
    // are derived from it.
    QString why;
    if (!a.Completed) {
        why = a.Error;
    } else if (!a.Ok()) {
        why = QStringLiteral("HTTP %1").arg(a.Status);
        const Json j = Json::parse(a.Body.constData(), a.Body.constData() + a.Body.size(), nullptr, false);
        // Only the short error code of the answer goes into the message, cut to 80 characters, and
        // not the body, which might hold private data.
        const QString code = JSONToString(GetJSONValue(j, "error"), QString());
        if (!code.isEmpty())
            why += QStringLiteral(" (%1)").arg(code.left(80));
    } else if (!ReadTokenAnswer(a.Body)) {
        why = QStringLiteral("the answer is no JSON object");
    }
    *requestFailed = !why.isEmpty();
    if (error && !why.isEmpty())
        *error = QStringLiteral("Token request failed: ") + why;
    return why.isEmpty();
}

bool TyufEnhancedOAuth2Authenticator::codeGrant(const QString& codeVerifier, QString* error)
{
    // A local copy, so the code tested for emptiness is the same one that is sent even if another
    // thread sets a new one.
    const QString code = AuthCode();
    if (code.isEmpty()) {
        if (error)
            *error = QStringLiteral("OAuth2 authorization code is needed before it can be changed into an access token.");
        return false;
    }
    // OAuth2 expects redirect_uri to equal the one used in the browser login, so both must come
    // from RedirectionEndpoint.
    std::vector<std::pair<QString, QString>> form = {{"code", code},
                                                     {"client_id", ClientID},
                                                     {"client_secret", ClientSecret},
                                                     {"redirect_uri", RedirectionEndpoint},
                                                     {"grant_type", "authorization_code"}};
    // Sent only when the login used PKCE; the server compares it with the challenge it received at
    // the start.
    if (!codeVerifier.isEmpty())
        form.emplace_back("code_verifier", codeVerifier);
    bool failed = false;
    tokenRequest(HttpFormEncode(form), error, &failed);
    // The code is kept on failure.
    if (failed)
        return false;
    if (!AccessToken().isEmpty())
        SetAuthCode(QString()); // a code is used once
    return true;
}

bool TyufEnhancedOAuth2Authenticator::refreshGrant(QString* error)
{
    const std::vector<std::pair<QString, QString>> form = {{"grant_type", "refresh_token"},
                                                           {"refresh_token", RefreshToken()},
                                                           {"client_id", ClientID},
                                                           {"client_secret", ClientSecret}};
    bool failed = false;
    tokenRequest(HttpFormEncode(form), error, &failed);
    // Any failure counts, a timeout as well as a refusal. Only memory is cleared: the stored value
    // is left alone, so LoadAuthFromRegistry can restore the tokens for another try.
    if (failed) {
        std::lock_guard<std::mutex> g(FLock);
        FAccessToken.clear();
        FRefreshToken.clear();
        return false;
    }
    return true;
}

bool TyufEnhancedOAuth2Authenticator::ChangeAuthCodeToAccesToken(const QString& codeVerifier, QString* error)
{
    if (!codeGrant(codeVerifier, error))
        return false;
    const QString saveError = SaveAuthOnRegistry();
    // A failed save does not undo the login: the result can be true with `error` filled, and the
    // tokens then last only as long as this object. Callers must not take a non-empty `error` for
    // failure.
    if (error && !saveError.isEmpty())
        *error = saveError;
    return !AccessToken().isEmpty();
}

bool TyufEnhancedOAuth2Authenticator::DoRefreshAccessToken(QString* error)
{
    if (!refreshGrant(error))
        return false;
    const QString saveError = SaveAuthOnRegistry();
    if (error && !saveError.isEmpty())
        *error = saveError;
    // A request can succeed without bringing an access token, so the outcome is judged by the
    // token held.
    return !AccessToken().isEmpty();
}

bool TyufEnhancedOAuth2Authenticator::AuthorizeWithAuthCode(const QString& codeVerifier, QString* error)
{
    return codeGrant(codeVerifier, error) && !AccessToken().isEmpty();
}

bool TyufEnhancedOAuth2Authenticator::AuthorizeWithRefreshToken(QString* error)
{
    return refreshGrant(error) && !AccessToken().isEmpty();
}

bool TyufEnhancedOAuth2Authenticator::AuthorizeWithClientCredentials(QString* error)
{
    std::vector<std::pair<QString, QString>> form = {{"grant_type", "client_credentials"},
                                                     {"client_id", ClientID},
                                                     {"client_secret", ClientSecret}};
    if (!Scope.isEmpty())
        form.emplace_back("scope", Scope);
    bool failed = false;
    tokenRequest(HttpFormEncode(form), error, &failed);
    // The request's own result is tested first, because after a failure an earlier user token may
    // still be held and would look like success.
    return !failed && !AccessToken().isEmpty();
}

TyufRESTAuthenticationDM* TyufEnhancedOAuth2Authenticator::Login(TyufBrowserLauncher launcher,
                                                                 std::function<void(bool, const QString&)> done,
                                                                 int timeoutMS, QObject* parent)
{
    // The login shares ownership of this authenticator, which therefore stays alive while it runs.
    // shared_from_this throws when no shared_ptr holds the object.
    auto* login = new TyufRESTAuthenticationDM(shared_from_this(), std::move(launcher), timeoutMS, parent);
    // Connected before Start, so an early Finished is not missed. The login is its own context
    // object, which ends the connection when it is destroyed.
    QObject::connect(login, &TyufRESTAuthenticationDM::Finished, login,
                     [login, done = std::move(done)](bool success, const QString& message) {
                         // Deferred deletion, because the login is still inside its own signal at
                         // this point.
                         login->deleteLater();
                         if (done)
                             done(success, message);
                     });
    login->Start();
    return login;
}

bool TyufEnhancedOAuth2Authenticator::ExtractAuthorizationCodeFromURL(const QString& address,
                                                                      const QString& codeParameter, bool& closeWindow)
{
    const QUrlQuery query(QUrl(address, QUrl::TolerantMode));
    // Percent escapes are resolved: "/?code=a%2Fb" with the parameter "code" gives "a/b". The form
    // encoding of the token request escapes the value again.
    const QString code = query.queryItemValue(codeParameter, QUrl::FullyDecoded);
    if (code.isEmpty())
        return false;
    SetAuthCode(code);
    closeWindow = true;
    return true;
}

std::uint16_t TyufEnhancedOAuth2Authenticator::RedirectPort() const
{
    // Only a port written in the address counts: one ending in ":8080/" gives 8080, while one
    // without a port gives 0 and not the default 80.
    const int port = QUrl(RedirectionEndpoint).port(0);
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : std::uint16_t{0};
}

void TyufEnhancedOAuth2Authenticator::RegisterProvider(const QString& name, const QString& authorizationEndpoint,
                                                       const QString& accessTokenEndpoint,
                                                       const QString& redirectionEndpoint,
                                                       const QString& responseType, std::uint32_t options)
{
    const TyufOAuth2Provider provider{authorizationEndpoint, accessTokenEndpoint, redirectionEndpoint, responseType,
                                      options};
    std::lock_guard<std::mutex> g(FLock);
    // A replaced entry keeps its place, so GetProviderNames still lists it where it was first
    // registered.
    for (auto& [n, p] : FProviders)
        if (n == name) {
            p = provider;
            return;
        }
    FProviders.emplace_back(name, provider);
}

bool TyufEnhancedOAuth2Authenticator::UnRegisterProvider(const QString& name)
{
    std::lock_guard<std::mutex> g(FLock);
    for (auto it = FProviders.begin(); it != FProviders.end(); ++it)
        if (it->first == name) {
            FProviders.erase(it);
            return true;
        }
    return false;
}

bool TyufEnhancedOAuth2Authenticator::GetAuthProvider(const QString& name, TyufOAuth2Provider& provider) const
{
    std::lock_guard<std::mutex> g(FLock);
    for (const auto& [n, p] : FProviders)
        if (n == name) {
            // Copied out under the lock, so later changes to the registry do not reach the
            // caller's copy.
            provider = p;
            return true;
        }
    return false;
}

void TyufEnhancedOAuth2Authenticator::GetProviderNames(QStringList& names) const
{
    std::lock_guard<std::mutex> g(FLock);
    names.clear();
    for (const auto& entry : FProviders)
        names << entry.first;
}

// The ID token and the token type are not part of the text, so they do not survive a restart.
// LoadAuthFromRegistry reads the same three member names back; renaming one here would lose logins
// already stored.
QString TyufEnhancedOAuth2Authenticator::StoredAuthText() const
{
    std::lock_guard<std::mutex> g(FLock);
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("{\"auth\": {") + crlf + QStringLiteral("  \"accessToken\": ") + quoted(FAccessToken)
        + ',' + crlf + QStringLiteral("  \"refreshToken\": ") + quoted(FRefreshToken) + ',' + crlf
        + QStringLiteral("  \"accessTokenExpiry\":\"") + DateTimeToJson(FAccessTokenExpiry) + '"' + crlf
        + QStringLiteral("} }") + crlf;
}

// Chosen anew on each call, so a global helper set after construction is picked up. The fallback
// is created on first use and shared by all authenticators.
TRegistryHelper& TyufEnhancedOAuth2Authenticator::store() const
{
    if (FStore)
        return *FStore;
    if (gRegHelper)
        return *gRegHelper;
    static TRegistryHelper fallback;
    return fallback;
}

QString TyufEnhancedOAuth2Authenticator::storeSection() const
{
    // EndPointName is part of the key: two authenticators with different names keep separate
    // logins, and changing the name leaves the old login unread.
    return store().AppName() + QStringLiteral("\\TyufEnhancedOAuth2Authenticator_") + EndPointName;
}

QString TyufEnhancedOAuth2Authenticator::SaveAuthOnRegistry()
{
    // Failures of encryption or of the store become a text, so a working login is not broken by an
    // exception after the tokens arrived.
    try {
        store().WriteString(storeSection(), QStringLiteral("auth"), EncriptPassword(StoredAuthText()));
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("The login could not be stored: ") + QString::fromLocal8Bit(e.what());
    }
}

void TyufEnhancedOAuth2Authenticator::LoadAuthFromRegistry()
{
    {
        // Cleared first and in its own scope: the lock is free during the slow store access, and
        // each early exit or exception below leaves no old tokens behind.
        std::lock_guard<std::mutex> g(FLock);
        FAccessToken.clear();
        FRefreshToken.clear();
    }
    const QString text = DecriptPassword(store().ReadString(storeSection(), QStringLiteral("auth"), QString()));
    const std::string utf8 = text.toStdString();
    const Json j = Json::parse(utf8, nullptr, false);
    const Json* auth = GetJSONValue(j, "auth");
    if (!auth || !auth->is_object())
        return;
    const Json* access = GetJSONValue(*auth, "accessToken");
    const Json* refresh = GetJSONValue(*auth, "refreshToken");
    const QString expiryText = JSONToString(GetJSONValue(*auth, "accessTokenExpiry"), QString());
    // Taken as the default for an expiry text that cannot be read.
    const double now = nowDays();
    std::lock_guard<std::mutex> g(FLock);
    FAccessToken = access && access->is_string() ? JSONValueText(*access) : QString();
    if (!refresh || !refresh->is_string())
        return; // a value without its refresh token ends here
    FRefreshToken = JSONValueText(*refresh);
    // An unreadable expiry counts as now: the token is taken for expired.
    FAccessTokenExpiry = expiryText.isEmpty() ? 0 : JSONToDateTime(expiryText, now);
}

void TyufEnhancedOAuth2Authenticator::RemoveAuthFromRegistry()
{
    {
        // With the expiry at now, RefreshDue is true at once and no old, later expiry outlives the
        // logout.
        const double now = nowDays();
        std::lock_guard<std::mutex> g(FLock);
        FAccessToken.clear();
        FRefreshToken.clear();
        FAccessTokenExpiry = now;
    }
    // Done after memory is cleared and outside the lock, so the tokens are gone from memory even
    // if the deletion throws.
    store().Delete(storeSection(), QStringLiteral("auth"), false);
}

// ---- TyufASIAuthenticator -------------------------------------------------------------------------

TyufASIAuthenticator::TyufASIAuthenticator(const TyufASICloudSettings& settings, IClock* clock,
                                           TRegistryHelper* store)
    : TyufEnhancedOAuth2Authenticator(clock, store)
{
    EndPointName = QStringLiteral("ASI_API");
    BaseURL = settings.BaseURL;
    // The endpoints below are made by plain joining, so "base" must become "base/" to give
    // "base/oauth2/token/". An empty address stays empty and does not turn into a lone "/".
    if (!BaseURL.isEmpty() && !BaseURL.endsWith('/'))
        BaseURL += '/';
    ClientID = settings.ClientID;
    ClientSecret = settings.ClientSecret;
    RedirectionEndpoint = QStringLiteral("http://127.0.0.1:%1/").arg(static_cast<std::uint16_t>(settings.RedirectPort));
    AccessTokenEndpoint = BaseURL;
    AccessTokenParamName = QStringLiteral("oauth2/token/");
    AuthorizationEndpoint = BaseURL + QStringLiteral("oauth2/authorize");
    Scope = QStringLiteral("all");
    CAFile = settings.CAFile;
    // Comes last because the registry copies the values: changing an endpoint field later would
    // not alter this entry. The token address is passed joined, while the fields hold it in two
    // parts.
    RegisterProvider(EndPointName, AuthorizationEndpoint, AccessTokenEndpoint + AccessTokenParamName,
                     RedirectionEndpoint, QStringLiteral("code"));
}

} // namespace yuf
