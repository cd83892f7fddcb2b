/*
 * Serves HTTP and web sockets from a thread with its own Qt event loop, sharing state with the
 * test under lock_. The constructor starts run(), which makes the engine on that thread and
 * reports the port. The engine parses each request and passes it to handle(), or records an
 * upgrade and gives its socket to the web-socket server. Work from other threads goes through
 * runOnPeer(), which queues a task, wakes the loop through the eventfd and waits until runTasks()
 * has done it. The destructor ends the loop the same way before it joins the thread.
 */
#include "peers/https/HttpsPeer.h"

#include "peers/https/TestCA.h"

#include "support/TestSupport.h"

#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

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
        // Plus signs become spaces before percent-decoding, so an encoded plus survives: 1+2%2B3
        // gives "1 2+3".
        name.replace('+', ' ');
        value.replace('+', ' ');
        // emplace() does not overwrite, so the first of several equal names is kept.
        out.emplace(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return out;
}

// The server side on the peer's thread.
class HttpsPeerEngine : public QTcpServer {
public:
    // The web-socket server never listens itself. It takes over sockets accepted by this class,
    // which already carry TLS if it is in use, so NonSecureMode fits both cases.
    HttpsPeerEngine(HttpsPeer& owner, const TestCA* ca)
        : owner_(owner), ws_(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        if (ca)
            tls_ = ca->serverConfiguration();
        useTls_ = ca != nullptr;
        QObject::connect(&ws_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = ws_.nextPendingConnection()) {
                // Makes the engine the owner, so a socket still open at the end is deleted with it
                // on the peer's thread.
                s->setParent(this);
                owner_.upgraded(s);
            }
        });
    }

protected:
    // Replaces the default of QTcpServer so that the socket type can be chosen. Both kinds deliver
    // plain bytes through readyRead, so onData() need not know which one it has.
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
        // Peeking leaves the bytes in the socket. An incomplete request is parsed again from its
        // start when more arrives, and an upgrade request is still whole for the web-socket
        // server.
        const QByteArray head = s->peek(64 * 1024);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        PeerRequest r;
        const QList<QByteArray> lines = head.left(end).split('\n');
        // value() gives an empty array for a missing part, so a short request line leaves fields
        // empty instead of reading out of range.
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
            // Both connections must go before the handover: the first would run onData() on
            // web-socket data, the second would delete a socket that now belongs to the web-socket
            // side.
            QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
            QObject::disconnect(s, &QTcpSocket::disconnected, s, nullptr);
            ws_.handleConnection(s);
            return;
        }
        // Waits for the head, the four bytes of the blank line and the body. With the head ending
        // at 40 and a length of 5, that is 49 bytes.
        if (s->bytesAvailable() < end + 4 + length)
            return;
        s->read(end + 4);
        r.body = s->read(length);
        // A connection carries one request, so later bytes must not start another parse.
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        const PeerResponse a = owner_.handle(r);
        if (a.hang)
            return;
        if (a.delayMs > 0) {
            // The client may close during the delay, which deletes the socket. QPointer then reads
            // as null and the answer is skipped.
            QTimer::singleShot(a.delayMs, this, [socket = QPointer<QTcpSocket>(s), a] {
                if (socket)
                    answer(socket, a);
            });
            return;
        }
        answer(s, a);
    }

    static QByteArray usualReason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    static void answer(QTcpSocket* s, const PeerResponse& a)
    {
        if (a.drop) {
            s->abort();
            s->deleteLater();
            return;
        }
        const QByteArray reason = a.reason.isEmpty() ? usualReason(a.status) : a.reason;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " " + reason + "\r\n";
        for (const auto& [n, v] : a.headers)
            out += n + ": " + v + "\r\n";
        // Length and closing header are added here for each answer, so a handler that set them too
        // would send them twice.
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += a.body;
        s->write(out);
        // Closes once the written bytes have gone out; the disconnected signal then deletes the
        // socket.
        s->disconnectFromHost();
    }

    HttpsPeer& owner_;
    QWebSocketServer ws_;
    QSslConfiguration tls_;
    bool useTls_ = false;
};

HttpsPeer::HttpsPeer(const TestCA* ca) : tls_(ca != nullptr)
{
    // Made before the thread starts, because run() watches this descriptor.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        throw std::runtime_error("peer cannot make its eventfd");
    thread_ = std::thread([this, ca] { run(ca); });
    std::unique_lock<std::mutex> g(lock_);
    // Waits until run() has set the port, which then stays unchanged and can be read without the
    // lock.
    changed_.wait(g, [this] { return started_; });
    // Port 0 means listening failed and run() is ending without its loop. The destructor does not
    // run after a throwing constructor, so the thread is joined and the descriptor closed here.
    if (port_ == 0) {
        g.unlock();
        thread_.join();
        close(wake_);
        throw std::runtime_error("peer cannot listen");
    }
}

HttpsPeer::~HttpsPeer()
{
    // The flag is set by a task, so the notifier callback that runs it finds stopping_ true right
    // afterwards and quits the loop.
    runOnPeer([this] {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    });
    thread_.join();
    close(wake_);
}

void HttpsPeer::run(const TestCA* ca)
{
    QEventLoop loop;
    auto engine = std::make_unique<HttpsPeerEngine>(*this, ca);
    const bool listening = engine->listen(QHostAddress::LocalHost, 0);
    QSocketNotifier notifier(wake_, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [this, &loop] {
        std::uint64_t n = 0;
        // Reading sets the eventfd back to zero; otherwise the notifier would fire again at once.
        // Several writes may merge into one wake-up, which is why runTasks() empties the whole
        // queue.
        [[maybe_unused]] const auto got = read(wake_, &n, sizeof n);
        runTasks();
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_)
            loop.quit();
    });
    {
        std::lock_guard<std::mutex> g(lock_);
        port_ = listening ? engine->serverPort() : 0;
        started_ = true;
    }
    changed_.notify_all();
    if (listening)
        loop.exec();
    // The engine and its sockets must be destroyed on the thread they live on, which ends after
    // this.
    engine.reset();
}

void HttpsPeer::runTasks()
{
    for (;;) {
        Task* t = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (tasks_.empty())
                return;
            // The task is taken out under the lock but run without it, so it may lock lock_
            // itself, as the destructor's task does.
            t = tasks_.front();
            tasks_.pop_front();
        }
        (*t->f)();
        {
            std::lock_guard<std::mutex> g(lock_);
            // The task lives on the stack of the waiting runOnPeer(). Once done is set and the
            // lock released it may be gone, so it is not touched again.
            t->done = true;
        }
        changed_.notify_all();
    }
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

// Must not be called on the peer's own thread, which would wait for itself. Task and function are
// passed by pointer, which holds because this returns only after done is set.
void HttpsPeer::runOnPeer(const std::function<void()>& f)
{
    Task task{&f, false};
    std::unique_lock<std::mutex> g(lock_);
    tasks_.push_back(&task);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto put = write(wake_, &one, sizeof one);
    changed_.wait(g, [&] { return task.done; });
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

bool HttpsPeer::waitForRequests(int n, int timeoutMs) const
{
    return waitUntil([this, n] { return requestCount() >= n; }, timeoutMs);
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
        // The handler is copied and called outside the lock, so it may call requests() or
        // setHandler(). The request is already in the log by then.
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
