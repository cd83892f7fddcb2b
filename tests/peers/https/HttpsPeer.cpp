#include "peers/https/HttpsPeer.h"

#include "peers/https/TestCA.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace yuf::test {

QByteArray PeerRequest::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::map<QString, QString> PeerRequest::fields(const QByteArray& encoded)
{
    std::map<QString, QString> out;
    for (const QByteArray& item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        QByteArray name = eq < 0 ? item : item.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        out.emplace(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return out;
}

// The server side on the peer's thread.
class HttpsPeerEngine : public QTcpServer {
public:
    HttpsPeerEngine(HttpsPeer& owner, const TestCA* ca)
        : owner_(owner), ws_(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        if (ca)
            tls_ = ca->serverConfiguration();
        useTls_ = ca != nullptr;
        QObject::connect(&ws_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = ws_.nextPendingConnection()) {
                s->setParent(this);
                owner_.upgraded(s);
            }
        });
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        QTcpSocket* s = nullptr;
        if (useTls_) {
            auto* ssl = new QSslSocket(this);
            ssl->setSslConfiguration(tls_);
            if (!ssl->setSocketDescriptor(fd)) {
                delete ssl;
                return;
            }
            ssl->startServerEncryption();
            s = ssl;
        } else {
            s = new QTcpSocket(this);
            if (!s->setSocketDescriptor(fd)) {
                delete s;
                return;
            }
        }
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

private:
    void onData(QTcpSocket* s)
    {
        const QByteArray head = s->peek(64 * 1024);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        PeerRequest r;
        const QList<QByteArray> lines = head.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        const qsizetype q = r.target.indexOf('?');
        r.path = q < 0 ? r.target : r.target.left(q);
        r.query = q < 0 ? QByteArray() : r.target.mid(q + 1);
        qsizetype length = 0;
        bool upgrade = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
            r.headers.emplace_back(name, value);
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
            if (name.compare("Upgrade", Qt::CaseInsensitive) == 0 && value.toLower() == "websocket")
                upgrade = true;
        }
        if (upgrade) {
            owner_.record(r);
            QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
            QObject::disconnect(s, &QTcpSocket::disconnected, s, nullptr);
            ws_.handleConnection(s);
            return;
        }
        if (s->bytesAvailable() < end + 4 + length)
            return;
        s->read(end + 4);
        r.body = s->read(length);
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        const PeerResponse a = owner_.handle(r);
        if (a.hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\n";
        for (const auto& [n, v] : a.headers)
            out += n + ": " + v + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += a.body;
        s->write(out);
        s->disconnectFromHost();
    }

    HttpsPeer& owner_;
    QWebSocketServer ws_;
    QSslConfiguration tls_;
    bool useTls_ = false;
};

HttpsPeer::HttpsPeer(const TestCA* ca) : tls_(ca != nullptr)
{
    thread_.setObjectName(QStringLiteral("HttpsPeer"));
    thread_.start();
    anchor_ = new QObject;
    anchor_->moveToThread(&thread_);
    runOnPeer([this, ca] {
        engine_ = new HttpsPeerEngine(*this, ca);
        if (engine_->listen(QHostAddress::LocalHost, 0))
            port_ = engine_->serverPort();
    });
    if (port_ == 0) {
        thread_.quit();
        thread_.wait();
        delete anchor_;
        throw std::runtime_error("peer cannot listen");
    }
}

HttpsPeer::~HttpsPeer()
{
    runOnPeer([this] {
        delete engine_;
        engine_ = nullptr;
    });
    thread_.quit();
    thread_.wait();
    delete anchor_;
}

QString HttpsPeer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(tls_ ? "https" : "http").arg(port_);
}

void HttpsPeer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> g(lock_);
    handler_ = std::move(handler);
}

void HttpsPeer::setWebSocketHandler(WebSocketHandler handler)
{
    std::lock_guard<std::mutex> g(lock_);
    wsHandler_ = std::move(handler);
}

void HttpsPeer::runOnPeer(const std::function<void()>& f)
{
    // The blocking call returns through a semaphore inside Qt, which a thread checker cannot see:
    // the peer's thread passes handOver_ after f and the caller passes it again on return, so the
    // checker sees that f, and all the peer's thread did before it, came first.
    QMetaObject::invokeMethod(
        anchor_,
        [this, &f] {
            f();
            std::lock_guard<std::mutex> g(handOver_);
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> g(handOver_);
}

std::vector<PeerRequest> HttpsPeer::requests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

int HttpsPeer::requestCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(requests_.size());
}

void HttpsPeer::clearRequests()
{
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
}

void HttpsPeer::record(const PeerRequest& r)
{
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(r);
}

PeerResponse HttpsPeer::handle(const PeerRequest& r)
{
    Handler h;
    {
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(r);
        h = handler_;
    }
    return h ? h(r) : PeerResponse{404, "no handler", {}, false};
}

void HttpsPeer::upgraded(QWebSocket* socket)
{
    WebSocketHandler h;
    {
        std::lock_guard<std::mutex> g(lock_);
        h = wsHandler_;
    }
    if (h)
        h(socket);
    else
        socket->close();
}

} // namespace yuf::test
