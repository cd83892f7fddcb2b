/*
 * Performs blocking requests with the authenticator's bearer token and settings. The verb methods
 * hand their work to execute and differ in two arguments: when a body is sent and whether a 401 is
 * repeated. SendHTTPGet and SendHTTPPost bypass execute, take a full address and set their own
 * time-outs. On each path the token is renewed before the request is built, because baseRequest
 * copies the token into the header.
 */
#include "measurement/asi/ASIRestClient.h"

#include "measurement/asi/ASIAuthenticator.h"
#include "shared/http/HttpClient.h"

#include <stdexcept>

namespace yuf {

namespace {

// Always sends the body and its Content-Type even when the body is empty; WhenNotEmpty leaves out
// both for an empty body.
enum class BodyRule { Always, WhenNotEmpty };

TyufHttpRequest baseRequest(const TyufASIAuthenticator& auth, const QByteArray& method, const QString& url)
{
    TyufHttpRequest r;
    r.Method = method;
    r.URL = url;
    r.Headers = {{"Authorization", "Bearer " + auth.AccessToken().toUtf8()}, {"Accept", "application/json"}};
    r.CAFile = auth.CAFile;
    r.ConnectTimeoutMS = auth.ConnectTimeoutMS;
    r.TimeoutMS = auth.TimeoutMS;
    r.MaxResponseBytes = TyufRestClient::cMaxAnswerBytes;
    return r;
}

TyufRestAnswer execute(TyufASIAuthenticator& auth, const QByteArray& method, const QString& resource,
                       const QByteArray& body, BodyRule rule, bool retryOn401)
{
    auth.RefreshWhenDue();
    // Builds the request from scratch on each call, so the second attempt carries the renewed
    // token rather than the refused one.
    auto once = [&] {
        TyufHttpRequest r = baseRequest(auth, method, TyufRestClient::ResourceURL(auth, resource));
        r.SendBody = rule == BodyRule::Always || !body.isEmpty();
        if (r.SendBody) {
            r.Body = body;
            r.Headers.emplace_back("Content-Type", "application/json");
        }
        return HttpPerform(r);
    };
    TyufHttpResponse a = once();
    if (retryOn401 && a.Completed && a.Status == 401) {
        auth.DoRefreshAccessToken();
        // An empty token means the renewal gave nothing to send; the first 401 answer is then
        // returned as it stands.
        if (!auth.AccessToken().isEmpty()) {
            a = once();
            if (!a.Completed) // the second attempt's failure is the caller's
                throw std::runtime_error(("Error on request: " + a.Error).toStdString());
        }
    }
    // Error tells only of a missing answer: a completed request with status 404 has an empty
    // Error, so callers must look at Status too.
    return TyufRestAnswer{a.Body, a.Status, a.Completed ? QString() : a.Error};
}

} // namespace

QString TyufRestClient::ResourceURL(const TyufASIAuthenticator& auth, const QString& resource)
{
    QString base = auth.BaseURL;
    // Removes every trailing slash, so a base ending in "api//" gives "api/users" for both "users"
    // and "/users".
    while (base.endsWith('/'))
        base.chop(1);
    return resource.startsWith('/') ? base + resource : base + '/' + resource;
}

TyufRestAnswer TyufRestClient::RequestGet(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body)
{
    return execute(auth, "GET", resource, body, BodyRule::WhenNotEmpty, false);
}

TyufRestAnswer TyufRestClient::RequestPost(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body)
{
    return execute(auth, "POST", resource, body, BodyRule::Always, true);
}

TyufRestAnswer TyufRestClient::RequestPut(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body)
{
    return execute(auth, "PUT", resource, body, BodyRule::WhenNotEmpty, false);
}

TyufRestAnswer TyufRestClient::RequestDelete(TyufASIAuthenticator& auth, const QString& resource,
                                             const QByteArray& body)
{
    return execute(auth, "DELETE", resource, body, BodyRule::Always, false);
}

TyufRestAnswer TyufRestClient::RequestPatch(TyufASIAuthenticator& auth, const QString& resource,
                                            const QByteArray& body)
{
    return execute(auth, "PATCH", resource, body, BodyRule::Always, true);
}

QByteArray TyufRestClient::SendHTTPGet(TyufASIAuthenticator& auth, const QString& address, QString& error)
{
    auth.RefreshWhenDue();
    TyufHttpRequest r = baseRequest(auth, "GET", address);
    r.Headers.emplace_back("Content-Type", "application/json-patch+json");
    // Replaces the authenticator's time-outs that baseRequest has filled in.
    r.ConnectTimeoutMS = 100;
    r.TimeoutMS = 60000;
    const TyufHttpResponse a = HttpPerform(r);
    // An HTTP error status still counts as completed: its body is returned and error stays
    // untouched.
    if (!a.Completed) {
        error = QStringLiteral("Error on request: \r\n") + a.Error;
        return {};
    }
    return a.Body;
}

QByteArray TyufRestClient::SendHTTPPost(TyufASIAuthenticator& auth, const QString& address, const QString& json,
                                        QString& error)
{
    auth.RefreshWhenDue();
    TyufHttpRequest r = baseRequest(auth, "POST", address);
    r.Headers.emplace_back("Content-Type", "application/json-patch+json");
    r.ConnectTimeoutMS = 100;
    r.TimeoutMS = 15000;
    // Valid JSON holds line breaks inside strings only as escapes, so removing the raw ones
    // changes the layout and not the values.
    QString oneLine = json;
    oneLine.remove('\r').remove('\n');
    r.Body = oneLine.toUtf8();
    const TyufHttpResponse a = HttpPerform(r);
    if (!a.Completed) {
        error = QStringLiteral("Error on request: \r\n") + a.Error;
        return {};
    }
    return a.Body;
}

} // namespace yuf
