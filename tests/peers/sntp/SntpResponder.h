#pragma once
// A small SNTP server on the loopback interface for tests: answers each 48-byte request from its
// own thread in the way the test chose (a server clock offset, silence, a short reply, a reply to
// another request, or an answer held back until the test releases it).

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace yuf::test {

class SntpResponder {
public:
    // Held: requests are kept unanswered until release(), then answered like Answer (the receive
    // and transmit stamps are the times the request came and the answer went).
    enum class Mode { Answer, Silent, Short, WrongOriginate, Held };

    // offsetMs: server clock minus the local clock in the answers.
    explicit SntpResponder(Mode mode = Mode::Answer, std::int64_t offsetMs = 0);
    ~SntpResponder();
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    quint16 port() const { return port_.load(); }
    // "127.0.0.1:<port>"
    QString server() const;
    int requests() const { return requests_.load(); }
    // Held mode: answers the requests kept so far and every later one at once.
    void release() { released_.store(true); }

private:
    void run();

    Mode mode_;
    std::int64_t offsetMs_;
    std::atomic<quint16> port_{0};
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

} // namespace yuf::test
