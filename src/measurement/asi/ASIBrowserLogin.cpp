/*
 * Runs one browser login from a fresh random verifier and state to a stored token. Start builds
 * the authorization address, opens the local listener and launches the browser; onConnection and
 * onRequest then filter what arrives until one request carries the right state. From there
 * exchange hands the verifier to the token pool, and the result is posted back to finish. FRunning
 * is the shared gate: it is set before anything can fail, and finish emits a result only while it
 * is set.
 */
#include "measurement/asi/ASIBrowserLogin.h"

#include "measurement/asi/ASIAuthenticator.h"
#include "shared/thread/PoolTask.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUrlQuery>

#include <mutex>

namespace yuf {

namespace {

// Guards gLauncher, which may be set and read from different threads.
std::mutex gLauncherLock;
// Empty until a launcher is set; an empty one selects the xdg-open fallback.
TyufBrowserLauncher gLauncher;

// Counted from the moment a connection is accepted, not from its last byte.
constexpr int cSocketIdleMS = 10000;

// The byte count must be a multiple of 4, because the buffer is filled in whole 32-bit words. 32
// bytes are 8 words and give 43 characters; 16 bytes give 22. The URL-safe alphabet without
// padding lets the text stand in a query unescaped.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Hashes the verifier's characters, not the random bytes behind them, since the characters are
// what the token request sends. The 32-byte digest becomes 43 characters.
QString codeChallenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Escapes reserved characters too, so a value such as ":/" becomes "%3A%2F" and a "&" cannot start
// a new parameter.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A browser may refuse to let a script close the tab, so the page also tells the user that it can
// be closed.
const QByteArray cClosePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Login</title></head>"
    "<body onload=\"window.close()\"><p>The login is complete, "
    "<a href=\"javascript:window.close()\">you can close this page</a>.</p></body></html>";

// The text is inserted without escaping, so callers pass fixed literals and nothing taken from a
// request.
QByteArray page(const char* text)
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Login</title></head><body><p>")
        + text + "</p></body></html>";
}

} // namespace

QThreadPool& ASITokenPool()
{
    // Never freed: a request may still run while the program ends.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        // A negative expiry keeps the idle thread alive between requests.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// Returns a copy taken under the lock, so the launcher itself runs without holding it and a later
// change does not affect a login that already has its copy.
TyufBrowserLauncher ASIBrowserLauncher()
{
    {
        std::lock_guard<std::mutex> g(gLauncherLock);
        if (gLauncher)
            return gLauncher;
    }
    // True means that the opener process started, not that a page was shown.
    return [](const QUrl& address) {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)});
    };
}

// Setting an empty function brings the fallback back.
void SetASIBrowserLauncher(TyufBrowserLauncher launcher)
{
    std::lock_guard<std::mutex> g(gLauncherLock);
    gLauncher = std::move(launcher);
}

TyufRESTAuthenticationDM::TyufRESTAuthenticationDM(std::shared_ptr<TyufEnhancedOAuth2Authenticator> authenticator,
                                                   TyufBrowserLauncher launcher, int timeoutMS, QObject* parent)
    : QObject(parent), FAuth(std::move(authenticator)), FLauncher(std::move(launcher))
{
    FDeadline.setSingleShot(true);
    FDeadline.setInterval(timeoutMS);
    connect(&FDeadline, &QTimer::timeout, this,
            [this] { finish(false, QStringLiteral("The browser login timed out")); });
}

TyufRESTAuthenticationDM::~TyufRESTAuthenticationDM() = default;

void TyufRESTAuthenticationDM::Start()
{
    if (FRunning)
        return;
    FAuth->ClearTokens();
    FVerifier = randomText(32);
    FState = randomText(16);
    // Only the path is kept for comparison, in encoded form because the request line carries it
    // encoded. A redirect address without a path is requested as "/".
    const QUrl redirect(FAuth->RedirectionEndpoint);
    FCallbackPath = redirect.path(QUrl::FullyEncoded).toLatin1();
    if (FCallbackPath.isEmpty())
        FCallbackPath = "/";
    // State and challenge are already URL-safe; the other values go through encoded.
    FAuthorizationURL = QUrl(FAuth->AuthorizationEndpoint + QStringLiteral("?response_type=code&client_id=")
                             + encoded(FAuth->ClientID) + QStringLiteral("&redirect_uri=")
                             + encoded(FAuth->RedirectionEndpoint) + QStringLiteral("&scope=") + encoded(FAuth->Scope)
                             + QStringLiteral("&state=") + FState + QStringLiteral("&code_challenge=")
                             + codeChallenge(FVerifier) + QStringLiteral("&code_challenge_method=S256"),
                             QUrl::StrictMode);
    // Must come before the first possible failure, or finish would drop the queued message.
    FRunning = true;
    // Queued, so that Finished never fires inside Start. With this object as context, the call is
    // discarded if the login is destroyed first.
    auto failLater = [this](const QString& message) {
        QMetaObject::invokeMethod(this, [this, message] { finish(false, message); }, Qt::QueuedConnection);
    };
    FServer = new QTcpServer(this);
    connect(FServer, &QTcpServer::newConnection, this, &TyufRESTAuthenticationDM::onConnection);
    if (!FServer->listen(QHostAddress::LocalHost, FAuth->RedirectPort())) {
        failLater(QStringLiteral("The login cannot listen on 127.0.0.1 port %1: %2")
                      .arg(FAuth->RedirectPort())
                      .arg(FServer->errorString()));
        return;
    }
    // The browser is launched last: its redirect can arrive quickly and needs a listener that is
    // already open.
    FDeadline.start();
    emit Log(QStringLiteral("Browser login started"));
    if (!FLauncher || !FLauncher(FAuthorizationURL))
        failLater(QStringLiteral("The browser could not be opened for the login"));
}

// While FRunning stays false, finish ignores a queued failure or the outcome of an exchange still
// on the worker thread.
void TyufRESTAuthenticationDM::Cancel()
{
    FRunning = false;
    FDeadline.stop();
    stopListening();
}

void TyufRESTAuthenticationDM::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (FServer && FServer->hasPendingConnections()) {
        QTcpSocket* s = FServer->nextPendingConnection();
        // A pending socket belongs to the server. Without the new parent, stopListening would
        // destroy it together with the server, before its answer is sent.
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequest(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // The socket is the timer's context, so the timer lapses if the socket goes first.
        QTimer::singleShot(cSocketIdleMS, s, [s] { s->abort(); });
    }
}

void TyufRESTAuthenticationDM::onRequest(QTcpSocket* s)
{
    // Peeking leaves the bytes in place, so each readyRead sees the head from its start. The one
    // extra byte tells a head that is over the limit from one that just fills it.
    const QByteArray head = s->peek(cMaxRequestBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > cMaxRequestBytes)
            s->abort();
        return;
    }
    // The head is complete; bytes that follow must not trigger a second answer.
    disconnect(s, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    if (line.size() != 3 || !line[2].startsWith("HTTP/1.")) {
        answer(s, 400, "Bad Request", page("Bad request."));
        return;
    }
    if (line[0] != "GET") {
        answer(s, 405, "Method Not Allowed", page("Not allowed."));
        return;
    }
    // For "/cb?state=x" the "?" is at 3, so the path compared is "/cb" and the query is "state=x".
    const QByteArray& target = line[1];
    const qsizetype q = target.indexOf('?');
    if (!FRunning || target.left(q < 0 ? target.size() : q) != FCallbackPath) {
        answer(s, 404, "Not Found", page("Not found."));
        return;
    }
    const QUrlQuery query(QString::fromLatin1(q < 0 ? QByteArray() : target.mid(q + 1)));
    // Checked before the error and the code, so that neither can take effect without the matching
    // state.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != FState) {
        // Not the answer to this login (an old tab, another program): it cannot end the login.
        emit Log(QStringLiteral("Browser login: an answer without this login's state was ignored"));
        answer(s, 400, "Bad Request", page("This answer does not belong to the running login."));
        return;
    }
    if (query.hasQueryItem(QStringLiteral("error"))) {
        // The error text comes from the request, so it enters the message only as 1 to 40 letters
        // or underscores: "access_denied" is shown, a text with spaces is left out.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_]{1,40}$"));
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        answer(s, 200, "OK", page("The login was not completed."));
        finish(false, QStringLiteral("The cloud refused the login")
                          + (plain.match(error).hasMatch() ? QStringLiteral(": ") + error : QString()));
        return;
    }
    bool closePage = false;
    if (!FAuth->ExtractAuthorizationCodeFromURL(QString::fromLatin1(target), QStringLiteral("code"), closePage)) {
        answer(s, 400, "Bad Request", page("The answer holds no authorization code."));
        finish(false, QStringLiteral("The login answer holds no authorization code"));
        return;
    }
    // Answered first, so the browser does not wait for the token request.
    answer(s, 200, "OK", cClosePage);
    exchange();
}

void TyufRESTAuthenticationDM::answer(QTcpSocket* s, int status, const QByteArray& reason, const QByteArray& html)
{
    s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
             + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
             + QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html);
    // Closes after the pending bytes are written; the disconnected signal then deletes the socket.
    s->disconnectFromHost();
}

// Can be called repeatedly. The null pointer also ends the loop in onConnection, and deletion is
// deferred because a signal handler may still be running.
void TyufRESTAuthenticationDM::stopListening()
{
    if (FServer) {
        FServer->close();
        FServer->deleteLater();
        FServer = nullptr;
    }
}

void TyufRESTAuthenticationDM::exchange()
{
    // The deadline covers the browser step only. FRunning stays set until the exchange reports
    // back.
    FDeadline.stop();
    stopListening();
    emit Log(QStringLiteral("Browser login: authorization code received"));
    QPointer<TyufRESTAuthenticationDM> self(this);
    // The task holds its own copy of the verifier and a share of the authenticator, so it can
    // outlive the login object.
    startPoolTask(&ASITokenPool(), [auth = FAuth, verifier = FVerifier, self] {
        QString error;
        const bool ok = auth->ChangeAuthCodeToAccesToken(verifier, &error);
        // Posted to the application object because the login may be gone by now. The pointer is
        // tested on the main thread, where the login lives, so it cannot vanish between test and
        // call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, error] {
                if (self)
                    self->finish(ok, ok ? QStringLiteral("Authenticated")
                                        : error.isEmpty() ? QStringLiteral("The token answer holds no access token")
                                                          : error);
            },
            Qt::QueuedConnection);
    });
}

// The first caller wins: timeout, refusal, failure and exchange all end here, and later calls
// return at once. State is cleared before the signal, so a receiver can call Start again.
void TyufRESTAuthenticationDM::finish(bool success, const QString& message)
{
    if (!FRunning)
        return;
    FRunning = false;
    FDeadline.stop();
    stopListening();
    emit Finished(success, message);
}

} // namespace yuf
