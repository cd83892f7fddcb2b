#pragma once
// The browser login of the device cloud (OAuth2 authorization code with PKCE): the system browser
// opens the authorization address, and a listener on 127.0.0.1 (only) receives the redirect that
// carries the code. The listener lives only while a login runs and takes exactly one redirect:
// the request on the redirect path whose "state" matches; other requests are answered and
// ignored. The code is exchanged for tokens on a worker thread; the outcome comes back as
// Finished on the thread that owns the login (the main thread). Nothing blocks that thread.
//
//   auto* login = new TyufRESTAuthenticationDM(auth, launcher, 300000, parent);
//   connect(login, &TyufRESTAuthenticationDM::Finished, ...);   // (success, message)
//   login->Start();

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QThreadPool;

namespace yuf {

class TyufEnhancedOAuth2Authenticator;

// The one worker thread of the cloud's blocking token requests (a pool of one thread, so the
// requests of a login run one after the other). Tests wait on it before their stores go.
QThreadPool& ASITokenPool();

// Opens an address in the user's browser; false when that failed.
using TyufBrowserLauncher = std::function<bool(const QUrl& address)>;
// The program's launcher: the one set by the views (the desktop's browser), else the
// freedesktop opener "xdg-open".
TyufBrowserLauncher ASIBrowserLauncher();
void SetASIBrowserLauncher(TyufBrowserLauncher launcher);

class TyufRESTAuthenticationDM : public QObject {
    Q_OBJECT
public:
    static constexpr int cDefaultTimeoutMS = 300000;
    static constexpr qsizetype cMaxRequestBytes = 16 * 1024;

    TyufRESTAuthenticationDM(std::shared_ptr<TyufEnhancedOAuth2Authenticator> authenticator, TyufBrowserLauncher launcher,
                             int timeoutMS = cDefaultTimeoutMS, QObject* parent = nullptr);
    ~TyufRESTAuthenticationDM() override;

    // Clears the held code and tokens, listens on 127.0.0.1 at the redirect port and opens the
    // browser. Finished follows exactly once (at once, queued, when the listener or the browser
    // cannot start).
    void Start();
    // Ends a running login without a result (no Finished).
    void Cancel();
    bool Running() const { return FRunning; }
    // The authorization address of the running login (with its state and code challenge).
    const QUrl& AuthorizationURL() const { return FAuthorizationURL; }

signals:
    void Finished(bool success, const QString& message);
    // Progress lines for the log (never a code, token or secret).
    void Log(const QString& text);

private:
    void onConnection();
    void onRequest(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& html);
    void stopListening();
    void finish(bool success, const QString& message);
    // Exchanges the authorization code the redirect gave (on the token thread).
    void exchange();

    std::shared_ptr<TyufEnhancedOAuth2Authenticator> FAuth;
    TyufBrowserLauncher FLauncher;
    QTcpServer* FServer = nullptr;
    QTimer FDeadline;
    QUrl FAuthorizationURL;
    QByteArray FCallbackPath;
    QString FState;
    QString FVerifier;
    bool FRunning = false;
    bool FExchanging = false;
};

} // namespace yuf
