/*
 * Turns each exported call into one request, runs it and translates the answer into a text or an
 * error message. makeRequest fills in what the calls have in common, the exported function adds
 * body, headers or a file sink, perform runs the request and hands the status back to the caller,
 * and replyText decodes the body. What counts as a failure is decided in the exported function, in
 * most cases by Completed alone, so a reply with status 500 is still a result there.
 */
#include "outputs/feeds/HttpJson.h"

#include "shared/http/HttpClient.h"
#include "shared/thread/CrashReport.h"

#include <QFile>
#include <QStringDecoder>

namespace yuf {

namespace {

const QString cCRLF = QStringLiteral("\r\n");

// Files of any size stream to disk; only stalls end them.
constexpr std::size_t cMaxFileBytes = std::size_t(64) * 1024 * 1024 * 1024;

TyufHttpRequest makeRequest(const QByteArray& method, const QString& url, int connectMs, int timeoutMs,
                            const TyufHttpCall* call)
{
    // Without a call the CA file and the cancel flag keep the request's own defaults.
    TyufHttpRequest r;
    r.Method = method;
    r.URL = url;
    r.ConnectTimeoutMS = connectMs;
    r.TimeoutMS = timeoutMs;
    if (call) {
        r.CAFile = call->CAFile;
        r.Cancel = call->Cancel;
    }
    return r;
}

TyufHttpResponse perform(const TyufHttpRequest& r, TyufHttpCall* call)
{
    TyufHttpResponse a = HttpPerform(r);
    // Written after failures too, so a call struct that is used again cannot show the status of an
    // earlier request.
    if (call)
        call->Status = a.Completed ? a.Status : 0;
    return a;
}

// The charset parameter of a content type ("text/plain; charset=\"iso-8859-1\"").
QByteArray charsetOf(const QByteArray& contentType)
{
    // Part 0 is the media type itself, so the search starts at part 1.
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        if (p.left(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray v = p.mid(8).trimmed();
            // The size test keeps a single quote character, which both starts and ends the value,
            // from being taken for a pair.
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

QString replyText(const TyufHttpResponse& a)
{
    // A character set that QStringDecoder does not know is treated like a missing one: the body is
    // then read as UTF-8.
    const QByteArray charset = charsetOf(a.Header("Content-Type"));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(a.Body);
    }
    return QString::fromUtf8(a.Body);
}

} // namespace

QByteArray JSONRequestBody(const QString& aJsonString)
{
    // Nothing takes the place of a removed break, so "1", LF, "2" goes out as "12". That suits
    // JSON, where a raw break can only stand between tokens.
    QString joined = aJsonString;
    joined.remove(QLatin1Char('\r'));
    joined.remove(QLatin1Char('\n'));
    return joined.toUtf8();
}

QString SendJSONPost(const QString& aURL, const QString& aJsonString, QString& aErrorMessage,
                     bool anAddJSONtoErrorMessage, const QString& aMyUsername, const QString& aMyPassword,
                     const QString& aContentType, TyufHttpCall* aCall)
{
    aErrorMessage.clear();
    TyufHttpRequest r = makeRequest("POST", aURL, 2500, 10000, aCall);
    r.Body = JSONRequestBody(aJsonString);
    r.Headers = {{"Content-Type", aContentType.isEmpty() ? QByteArray("application/json") : aContentType.toUtf8()}};
    if (!aMyUsername.isEmpty() && !aMyPassword.isEmpty()) {
        r.User = aMyUsername;
        r.Password = aMyPassword;
    }
    const TyufHttpResponse a = perform(r, aCall);
    if (!a.Completed) {
        // The excerpt comes from the caller's text, not from the joined body, so it can contain
        // line breaks. The dots follow a text shorter than 25 characters too.
        const QString excerpt =
            anAddJSONtoErrorMessage ? aJsonString + cCRLF : aJsonString.left(25) + QStringLiteral("...");
        aErrorMessage = QStringLiteral("Error on Post: ") + excerpt + a.Error;
        silentCrashReport(QStringLiteral("SendJSONPost: ") + aErrorMessage);
        return {};
    }
    return replyText(a);
}

QString SendJSONPut(const QString& aURL, const QString& aJsonString, QString& aErrorMessage, TyufHttpCall* aCall)
{
    aErrorMessage.clear();
    TyufHttpRequest r = makeRequest("PUT", aURL, 100, 5000, aCall);
    r.Body = JSONRequestBody(aJsonString);
    r.SendBody = true;
    r.Headers = {{"Content-Type", "application/json"}};
    const TyufHttpResponse a = perform(r, aCall);
    if (!a.Completed) {
        aErrorMessage = QStringLiteral("Error on Put: ") + cCRLF + a.Error;
        return {};
    }
    return replyText(a);
}

QString SendJSONGet(const QString& aURL, QString& aErrorMessage, TyufHttpCall* aCall)
{
    aErrorMessage.clear();
    const TyufHttpRequest r = makeRequest("GET", aURL, 1000, 5000, aCall);
    const TyufHttpResponse a = perform(r, aCall);
    if (!a.Completed) {
        aErrorMessage = QStringLiteral("Error on Get: ") + cCRLF + a.Error;
        return {};
    }
    // perform has already stored the status, so a caller with a call struct can tell a 404 from a
    // missing reply, which leaves 0.
    if (a.Status >= 400) {
        aErrorMessage = QStringLiteral("Error on Get: ") + cCRLF + QString::fromLatin1(a.StatusLine);
        return {};
    }
    return replyText(a);
}

QString HTTPGetFile(const QString& aURL, const QString& aSaveAsFile, QString& aErrorMessage, TyufHttpCall* aCall)
{
    aErrorMessage.clear();
    // Opening comes first, so a target that cannot be written fails without any request. It also
    // means that the former content is gone even when the download then fails.
    QFile file(aSaveAsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        aErrorMessage = QStringLiteral("Error on GetFile: ") + cCRLF + file.errorString();
        return {};
    }
    // The overall limit is 0 and the stall limit takes its place, so a long download may go on as
    // long as data keeps arriving.
    TyufHttpRequest r = makeRequest("GET", aURL, 100, 0, aCall);
    r.StallTimeoutMS = 5000;
    r.MaxResponseBytes = cMaxFileBytes;
    // A short write, as on a full disk, is reported as false. The lambda refers to the local file,
    // which therefore has to live until perform returns.
    r.BodySink = [&file](const char* data, std::size_t size) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    };
    const TyufHttpResponse a = perform(r, aCall);
    file.close();
    if (!a.Completed) {
        aErrorMessage = QStringLiteral("Error on GetFile: ") + cCRLF + a.Error;
        return {};
    }
    // A completed 404 also ends here: the result is its reason phrase, the error text stays empty
    // and the file holds the error page.
    return QString::fromLatin1(a.Reason);
}

QString SendAMQPPost(const QString& anURL, const QString& aJsonString, QString& aErrorMessage,
                     const QString& aSignatureString, const QString& aURLEncodedResourceURI, const QString& aKeyName,
                     const QString& anExpiry, TyufHttpCall* aCall)
{
    aErrorMessage.clear();
    TyufHttpRequest r = makeRequest("POST", anURL, 100, 15000, aCall);
    r.Body = JSONRequestBody(aJsonString);
    // The text needs resource, signature, expiry, key name, while the parameters come as
    // signature, resource, key name, expiry. All four are QString, so a swap would compile.
    const QString authorization = QStringLiteral("SharedAccessSignature sr=") + aURLEncodedResourceURI +
                                  QStringLiteral("&sig=") + aSignatureString + QStringLiteral("&se=") + anExpiry +
                                  QStringLiteral("&skn=") + aKeyName;
    r.Headers = {{"Content-Type", "application/atom+xml;type=entry;charset=utf-8"},
                 {"Authorization", authorization.toUtf8()}};
    const TyufHttpResponse a = perform(r, aCall);
    if (!a.Completed) {
        aErrorMessage = QStringLiteral("Error on AMQPPost: ") + cCRLF + a.Error;
        return {};
    }
    return replyText(a);
}

} // namespace yuf
