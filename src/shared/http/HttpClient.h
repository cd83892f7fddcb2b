#pragma once
// One blocking HTTP or HTTPS request over libcurl. Meant for worker threads (any number at once);
// the main thread never waits on it.
//
//   TyufHttpRequest r;
//   r.Method = "POST";
//   r.URL = "https://host/api/";
//   r.Headers = {{"Content-Type", "application/json"}};
//   r.Body = json;
//   r.User = user; r.Password = password;      // pre-emptive Basic authentication
//   const TyufHttpResponse a = HttpPerform(r);
//   if (!a.Completed) log(a.Error); else if (a.Status == 200) use(a.Body);
//
// Safe defaults: only http and https, no redirects followed (unless MaxRedirects asks for them),
// the server certificate and host name
// always verified (against CAFile when given, else the system's store), connect and whole-request
// time-outs, and an answer (headers and body) capped at MaxResponseBytes: a larger one ends the
// request with an error instead of growing without bound. Error texts never hold the request's
// headers, body or password.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace yuf {

using TyufHttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct TyufHttpRequest {
    QByteArray Method = "GET";
    QString URL;
    TyufHttpHeaders Headers; // name, value
    QByteArray Body;
    // Whether Body is sent. POST and PATCH always send it (also when empty); other methods only
    // when this is set.
    bool SendBody = false;
    // Basic authentication sent with the first request (not after a challenge) when User is set.
    QString User;
    QString Password;
    // Redirects followed at most (0: none, the 3xx answer is delivered). Followed redirects stay on
    // http and https, and the credentials go only to the first request's host.
    int MaxRedirects = 0;
    int ConnectTimeoutMS = 5000;
    int TimeoutMS = 30000; // the whole request, answer included; 0: no limit
    // Ends the request when no byte moved for this long (whole seconds, rounded up); 0: none.
    int StallTimeoutMS = 0;
    std::size_t MaxResponseBytes = 16u * 1024u * 1024u;
    // PEM file of the certificate authorities to trust in place of the system's; empty: the system's.
    QString CAFile;
    // When set, the body goes here piece by piece instead of into the answer's Body; returning
    // false ends the request with an error. MaxResponseBytes still caps it.
    std::function<bool(const char* data, std::size_t size)> BodySink;
    // When set and it turns true, the request ends soon with an error (checked while it waits,
    // at least about once a second).
    const std::atomic<bool>* Cancel = nullptr;
};

struct TyufHttpResponse {
    // An answer arrived whole (any status). False: Error tells why.
    bool Completed = false;
    long Status = 0;
    QByteArray StatusLine; // "HTTP/1.1 404 Not Found" of the final answer
    QByteArray Reason;     // its reason phrase ("Not Found"); may be empty
    QByteArray Body;
    TyufHttpHeaders Headers; // as received, names as the server wrote them
    QString Error;

    // The first header of that name (letter case ignored); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool Ok() const { return Completed && Status >= 200 && Status < 300; }
};

// Runs the request and waits for its end. Never raises.
TyufHttpResponse HttpPerform(const TyufHttpRequest& request);

// "a=1&b=x%20y": the fields percent-encoded (UTF-8) in the given order, for form bodies and
// query strings.
QByteArray HttpFormEncode(const std::vector<std::pair<QString, QString>>& fields);

} // namespace yuf
