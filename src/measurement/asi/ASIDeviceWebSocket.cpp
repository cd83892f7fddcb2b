/*
 * Keeps one device's live stream going by replacing the whole QWebSocket on each attempt. Connect
 * and the retry timer both lead to attempt; a successful open sends the token, and each text
 * message then passes through the device's parser to the callback. Errors and disconnects meet in
 * onDisconnected, which handles the end of an attempt once and arms the timer if FNeedReceiveData
 * is still set.
 */
#include "measurement/asi/ASIDeviceWebSocket.h"

#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "shared/util/JSONUtils.h"

#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebSocket>

#include <exception>

namespace yuf {

TyufASIDeviceWebSocket::TyufASIDeviceWebSocket(IyufASIDeviceWebSocketCallback* callback,
                                               TyufASIPreProcessedData* device, QObject* parent)
    : QObject(parent), FCallBack(callback), FASIDevice(device)
{
    FTimer.setInterval(cRetryMS);
    // Single shot, so each ended attempt brings one retry.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        log(QStringLiteral("Retry connect"));
        attempt();
    });
    FPing.setInterval(cPingMS);
    connect(&FPing, &QTimer::timeout, this, [this] {
        if (Connected())
            FWebSocketClient->ping();
    });
}

// Signals are cut before closing, so that none reaches an object being destroyed. The socket is
// deleted later because one of its own signals may be on the call stack.
TyufASIDeviceWebSocket::~TyufASIDeviceWebSocket()
{
    FTimer.stop();
    FPing.stop();
    if (FWebSocketClient) {
        FWebSocketClient->disconnect(this);
        if (FWebSocketClient->state() == QAbstractSocket::ConnectedState)
            FWebSocketClient->close();
        FWebSocketClient.release()->deleteLater();
    }
}

// Only the scheme is swapped: "https:" is 6 characters, so mid(6) keeps "//host/..." and "wss:"
// goes in front. The slash is added when the base has none, so both spellings give the same
// address.
QUrl TyufASIDeviceWebSocket::Address() const
{
    const TyufASIAuthenticator* auth = FCallBack ? FCallBack->GetASIOAuth2Authenticator() : nullptr;
    QString base = auth ? auth->BaseURL : QString();
    if (base.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        base = QStringLiteral("wss:") + base.mid(6);
    else if (base.startsWith(QLatin1String("http:"), Qt::CaseInsensitive))
        base = QStringLiteral("ws:") + base.mid(5);
    if (!base.endsWith('/'))
        base += '/';
    return QUrl(base + QStringLiteral("api/ws/preprocessed-data/%1/").arg(FASIDevice->DeviceID()));
}

// The token is read at the time of sending, so a reconnect uses the current one.
QByteArray TyufASIDeviceWebSocket::TokenMessage() const
{
    const TyufASIAuthenticator* auth = FCallBack ? FCallBack->GetASIOAuth2Authenticator() : nullptr;
    OrderedJson m;
    m["token"] = (auth ? auth->AccessToken() : QString()).toStdString();
    m["params"]["buffer_size"] = 3;
    m["params"]["drop_older"] = false;
    m["params"]["flush_timeout"] = 62;
    return QByteArray::fromStdString(m.dump());
}

// Calling this on an open connection replaces it, since attempt drops the old socket first.
void TyufASIDeviceWebSocket::Connect()
{
    FNeedReceiveData = true;
    attempt();
}

void TyufASIDeviceWebSocket::Close()
{
    // Cleared before closing; otherwise onDisconnected would arm a retry.
    FNeedReceiveData = false;
    FTimer.stop();
    if (FWebSocketClient)
        FWebSocketClient->close();
}

bool TyufASIDeviceWebSocket::Connected() const
{
    return FWebSocketClient && FWebSocketClient->state() == QAbstractSocket::ConnectedState;
}

void TyufASIDeviceWebSocket::attempt()
{
    FTimer.stop();
    if (FWebSocketClient) {
        // Disconnected before the abort, whose disconnected signal would otherwise count as the
        // end of an attempt and schedule another.
        FWebSocketClient->disconnect(this);
        FWebSocketClient->abort();
        FWebSocketClient.release()->deleteLater();
    }
    FPing.stop();
    const TyufASIAuthenticator* auth = FCallBack ? FCallBack->GetASIOAuth2Authenticator() : nullptr;
    // Without an authenticator no retry is armed; the next attempt needs a new Connect.
    if (!auth) {
        log(QStringLiteral("No cloud login to connect with"));
        return;
    }
    QNetworkRequest request(Address());
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("KelvaroASIConnector"));
    request.setRawHeader("Content-Language", "en-US");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A configured CA file replaces the default authorities for this socket; it does not add to
    // them.
    if (!auth->CAFile.isEmpty())
        tls.setCaCertificates(QSslCertificate::fromPath(auth->CAFile));

    FWebSocketClient = std::make_unique<QWebSocket>();
    QWebSocket* c = FWebSocketClient.get();
    c->setSslConfiguration(tls);
    // Bounds the memory that one message can take, for single frames and for assembled messages.
    c->setMaxAllowedIncomingFrameSize(cMaxMessageBytes);
    c->setMaxAllowedIncomingMessageSize(cMaxMessageBytes);
    connect(c, &QWebSocket::connected, this, &TyufASIDeviceWebSocket::onConnected);
    connect(c, &QWebSocket::disconnected, this, &TyufASIDeviceWebSocket::onDisconnected);
    connect(c, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &TyufASIDeviceWebSocket::onError);
    connect(c, &QWebSocket::textMessageReceived, this, &TyufASIDeviceWebSocket::onMessage);
    // Reset before open, so that a failure reported during the call is still handled.
    FEnded = false;
    c->open(request);
}

void TyufASIDeviceWebSocket::onConnected()
{
    log(QStringLiteral("Send token"));
    // The token goes out before the ping timer starts, as the first message of the connection.
    FWebSocketClient->sendTextMessage(QString::fromUtf8(TokenMessage()));
    FPing.start();
}

void TyufASIDeviceWebSocket::onError()
{
    // A failed attempt ends without a disconnected signal.
    if (FWebSocketClient && FWebSocketClient->state() == QAbstractSocket::UnconnectedState)
        onDisconnected();
}

// An error and a disconnect can both report the same end; FEnded lets only the first one log and
// arm the timer.
void TyufASIDeviceWebSocket::onDisconnected()
{
    if (FEnded || !FWebSocketClient)
        return;
    FEnded = true;
    FPing.stop();
    const QWebSocket& c = *FWebSocketClient;
    // The close code alone is not enough: it also reads as normal when no close frame ever came.
    // UnknownSocketError is the value of a socket that had no error.
    const bool normal = c.closeCode() == QWebSocketProtocol::CloseCodeNormal && c.error() == QAbstractSocket::UnknownSocketError;
    if (normal) {
        log(QStringLiteral("Goodbye!"));
    } else {
        const QString why = !c.closeReason().isEmpty() ? c.closeReason() : c.errorString();
        log(QStringLiteral("Connection was closed with error: ") + why);
    }
    // Whatever the end, the data are fetched again while the owner still wants them.
    if (FNeedReceiveData)
        FTimer.start();
}

// Clearing first means the frames and the last position come from this message alone. If parsing
// throws, the text is logged and the owner is not called. The return code is not looked at, so the
// owner may also get an empty frame list.
void TyufASIDeviceWebSocket::onMessage(const QString& text)
{
    if (!FCallBack)
        return;
    try {
        FASIDevice->Clear();
        const std::string utf8 = text.toStdString();
        FASIDevice->ParseSocketPacket(utf8);
        FCallBack->PositionDataReceived(FASIDevice);
    } catch (const std::exception& e) {
        log(QString::fromUtf8(e.what()));
    }
}

// Puts the device id in front, as in "17: Send token", to tell several sockets apart in one log.
void TyufASIDeviceWebSocket::log(const QString& text)
{
    if (FCallBack)
        FCallBack->LogMessage(QString::number(FASIDevice->DeviceID()) + QStringLiteral(": ") + text);
}

} // namespace yuf
