#pragma once
// Requests to the device cloud's REST resources with the bearer token. Each request first renews
// the token when it is due (10 s before its expiry, or always when no expiry is known); POST and
// PATCH answered 401 are sent once more after a renewal. Blocking: call from a worker thread.
//
// Resource paths begin with "/" and are joined to the API base address.

#include <QByteArray>
#include <QString>

namespace yuf {

class TyufASIAuthenticator;

struct TyufRestAnswer {
    QByteArray Content;   // the answer's body (empty when there was none)
    long Status = 0;
    QString Error;        // why no answer arrived; empty when one did
};

class TyufRestClient {
public:
    static constexpr std::size_t cMaxAnswerBytes = 16u * 1024u * 1024u;

    static TyufRestAnswer RequestGet(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body = {});
    static TyufRestAnswer RequestPost(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body);
    static TyufRestAnswer RequestPut(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body = {});
    static TyufRestAnswer RequestDelete(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body = {});
    static TyufRestAnswer RequestPatch(TyufASIAuthenticator& auth, const QString& resource, const QByteArray& body);

    // Plain requests to a full address with the bearer token (connect time-out 100 ms, answer
    // time-out 60 s for GET, 15 s for POST). The answer's text; on failure empty, with `error`
    // = "Error on request: " CR LF and the reason.
    static QByteArray SendHTTPGet(TyufASIAuthenticator& auth, const QString& address, QString& error);
    // The JSON text is sent with its line breaks removed.
    static QByteArray SendHTTPPost(TyufASIAuthenticator& auth, const QString& address, const QString& json,
                                   QString& error);

    // The address of a resource: the base without its final "/" followed by the resource.
    static QString ResourceURL(const TyufASIAuthenticator& auth, const QString& resource);
};

} // namespace yuf
