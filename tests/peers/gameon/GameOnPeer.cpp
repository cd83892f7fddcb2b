/*
 * Answers the recorder's HTTP calls from values the test sets beforehand and logs them for the
 * test to read back. The HTTP server calls answer() on its own thread while the test uses the
 * setters and getters from another, so the state they share sits behind lock_. By path and method
 * a request becomes a feed post, a logged recorder call or an unexpected request.
 */
#include "peers/gameon/GameOnPeer.h"

#include <QUrl>

#include <chrono>
#include <thread>

namespace yuf::test {

namespace {

// Keeps the order and the repeats of the fields, which a map would lose. Splitting comes before
// decoding, so an encoded %26 stays inside its value: a=1&&b&a=2%26x gives (a, 1), (b, empty), (a,
// 2&x).
std::vector<std::pair<QString, QString>> orderedFields(const QByteArray& query)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QByteArray name = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.emplace_back(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return out;
}

} // namespace

// The first match wins. A missing name gives an empty string, which compares equal to a field sent
// without a value.
QString GameOnPeer::Call::field(const QString& name) const
{
    for (const auto& [n, v] : query)
        if (n == name)
            return v;
    return {};
}

QStringList GameOnPeer::Call::fields(const QString& name) const
{
    QStringList out;
    for (const auto& [n, v] : query)
        if (n == name)
            out << v;
    return out;
}

GameOnPeer::GameOnPeer() : http_(nullptr)
{
    http_.setHandler([this](const PeerRequest& r) { return answer(r); });
}

QString GameOnPeer::host() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(http_.port());
}

void GameOnPeer::setRecordingId(const QByteArray& body)
{
    std::lock_guard guard(lock_);
    recordingId_ = body;
}

void GameOnPeer::setStartDelayMs(int ms)
{
    std::lock_guard guard(lock_);
    startDelayMs_ = ms;
}

void GameOnPeer::setStartStatus(int status)
{
    std::lock_guard guard(lock_);
    startStatus_ = status;
}

void GameOnPeer::addClip(const QString& clip, const QByteArray& bytes)
{
    std::lock_guard guard(lock_);
    clips_[clip] = bytes;
}

std::vector<GameOnPeer::Call> GameOnPeer::calls() const
{
    std::lock_guard guard(lock_);
    return calls_;
}

// Filters the copy that calls() makes. lock_ must not be held here, since calls() takes it and the
// mutex is not recursive.
std::vector<GameOnPeer::Call> GameOnPeer::callsOf(const QString& kind) const
{
    std::vector<Call> out;
    for (const Call& c : calls())
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

QStringList GameOnPeer::unexpected() const
{
    std::lock_guard guard(lock_);
    return unexpected_;
}

int GameOnPeer::feedPosts() const
{
    std::lock_guard guard(lock_);
    return feedPosts_;
}

PeerResponse GameOnPeer::answer(const PeerRequest& r)
{
    static const std::map<QByteArray, QString> kinds{
        {"/php/start-recording-by-kelvaro.php", QStringLiteral("start")},
        {"/php/start-sensor-acquisition-by-kelvaro.php", QStringLiteral("offset")},
        {"/php/stop-recording-by-kelvaro.php", QStringLiteral("stop")},
        {"/php/kelvaro-get-mp4.php", QStringLiteral("clip")},
    };
    std::unique_lock guard(lock_);
    if (r.method == "POST" &&
        (r.path == "/php/post-exercises-by-kelvaro.php" || r.path == "/php/sensor-data-kelvaro.php")) {
        ++feedPosts_;
        return PeerResponse{200, "OK", {}, false};
    }
    const auto kind = kinds.find(r.path);
    // A known path with another method counts as unexpected too, such as a POST to the start path.
    if (r.method != "GET" || kind == kinds.end()) {
        unexpected_ << QString::fromLatin1(r.method + ' ' + r.target);
        return PeerResponse{404, "not found", {}, false};
    }
    Call call{kind->second, orderedFields(r.query)};
    // Logged before any delay, so a test can see the start call while the recorder still waits for
    // its answer.
    calls_.push_back(call);
    if (call.kind == QLatin1String("start")) {
        // Delay and answer are copied under the lock, which is then released, so the test can use
        // the getters and setters during the sleep. The sleep does hold up the peer's thread, and
        // with it other requests.
        const int delay = startDelayMs_;
        const PeerResponse response{startStatus_, recordingId_, {{"Content-Type", "text/plain"}}, false};
        guard.unlock();
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return response;
    }
    if (call.kind == QLatin1String("clip")) {
        // filename=/data/<id>/<clip>.mp4
        const QString name = call.field(QStringLiteral("filename"));
        // With the id abc the prefix is /data/abc/, ten characters long, so /data/abc/cam1.mp4
        // leaves cam1.mp4 and then cam1 as the key. The prefix ends in a slash and cannot overlap
        // .mp4, so there are four characters to chop.
        const QString prefix = QStringLiteral("/data/") + QString::fromLatin1(recordingId_) + QLatin1Char('/');
        if (name.startsWith(prefix) && name.endsWith(QLatin1String(".mp4"))) {
            const auto clip = clips_.find(name.mid(prefix.size()).chopped(4));
            if (clip != clips_.end())
                return PeerResponse{200, clip->second, {{"Content-Type", "video/mp4"}}, false};
        }
        return PeerResponse{404, "no such clip", {}, false};
    }
    return PeerResponse{200, call.kind.toLatin1() + " OK", {{"Content-Type", "text/plain"}}, false};
}

} // namespace yuf::test
