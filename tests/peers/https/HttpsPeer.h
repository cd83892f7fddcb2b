#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that runs on a thread of its own, so code under test may
// block in its requests on the main thread. The thread runs its own event loop and takes work from
// the test through a locked queue and an eventfd, so the thread checker sees every hand-over. Plain or TLS (with the test authority's certificate).
// Every request is recorded and answered by a handler the test sets (on the peer's thread); each
// answer closes its connection. Requests that ask for a web-socket upgrade go to the web-socket
// handler instead (on the same port, as a real service serves both).

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class QWebSocket;

namespace yuf::test {

class TestCA;

struct PeerRequest {
    QByteArray method;
    QByteArray target; // as on the request line: path and query
    QByteArray path;
    QByteArray query;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    // Query or form fields, percent-decoded (first occurrence of each name).
    static std::map<QString, QString> fields(const QByteArray& encoded);
    std::map<QString, QString> queryFields() const { return fields(query); }
    std::map<QString, QString> formFields() const { return fields(body); }
};

struct PeerResponse {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    bool hang = false; // never answer (the connection stays open until the peer ends)
    bool drop = false; // close the connection without an answer
    int delayMs = 0;   // answer this much later
    QByteArray reason{}; // reason phrase; empty: the usual one of the status

    static PeerResponse json(int status, const QByteArray& body)
    {
        return PeerResponse{status, body, {{"Content-Type", "application/json"}}, false};
    }
};

class HttpsPeer {
public:
    using Handler = std::function<PeerResponse(const PeerRequest&)>;
    using WebSocketHandler = std::function<void(QWebSocket* socket)>;

    // TLS with the authority's server certificate, or plain HTTP when `ca` is null.
    explicit HttpsPeer(const TestCA* ca);
    ~HttpsPeer();
    HttpsPeer(const HttpsPeer&) = delete;
    HttpsPeer& operator=(const HttpsPeer&) = delete;

    quint16 port() const { return port_; }
    // "https://127.0.0.1:<port>/" (or http).
    QString baseUrl() const;

    void setHandler(Handler handler);
    // Receives every upgraded web socket on the peer's thread; the socket is owned by the peer.
    void setWebSocketHandler(WebSocketHandler handler);
    // Runs `f` on the peer's thread and waits for it.
    void runOnPeer(const std::function<void()>& f);

    // Every request so far, web-socket upgrades included.
    std::vector<PeerRequest> requests() const;
    int requestCount() const;
    // Spins the caller's event loop until `n` requests arrived (or the time passed).
    bool waitForRequests(int n, int timeoutMs = 10000) const;
    void clearRequests();

private:
    friend class HttpsPeerEngine;
    PeerResponse handle(const PeerRequest& r);
    void record(const PeerRequest& r);
    void upgraded(QWebSocket* socket);
    void run(const TestCA* ca);
    void runTasks();

    bool tls_;
    std::thread thread_;
    int wake_ = -1; // eventfd: work queued for the peer's thread
    quint16 port_ = 0;
    bool started_ = false;
    bool stopping_ = false;
    std::condition_variable changed_;
    struct Task {
        const std::function<void()>* f;
        bool done;
    };
    std::deque<Task*> tasks_;
    mutable std::mutex lock_;
    Handler handler_;
    WebSocketHandler wsHandler_;
    std::vector<PeerRequest> requests_;
};

} // namespace yuf::test
