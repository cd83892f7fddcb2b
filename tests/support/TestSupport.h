#pragma once
// Helpers shared by the tests.

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace yuf {
class FakeClock;
class TjepTimeOutManager;
} // namespace yuf

namespace yuf::test {

// Spins the event loop until `done` answers true or `timeoutMs` passed; returns done(). The cap
// is a safety net that fails a test whose condition never comes, generous enough for programs
// built with a sanitizer on a loaded machine; it never measures how fast something happens.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);
// Spins the event loop for about `ms` milliseconds.
void spin(int ms);
// Runs the event loop on a fake clock: the clock moves 1 ms and the time-out manager's list is
// checked only when a turn of the loop finds nothing to do (after the thread gave way to the
// kernel's delivery of loopback bytes), so peers on loopback never fall behind the fake time,
// however loaded the machine. True once `done` holds; false when `fakeMs` fake milliseconds
// passed first.
bool runOnFakeTime(FakeClock& clock, TjepTimeOutManager& timeOuts, const std::function<bool()>& done, int fakeMs);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    QString qpath() const { return QString::fromStdString(path_); }

private:
    std::string path_;
};

// Hex text of bytes ("01 ff 20"), for readable golden-byte comparisons.
std::string hex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> unhex(const std::string& text);

// Writes the bytes to the file (its folder made when missing); false when that fails.
bool writeTestFile(const QString& name, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readTestFile(const QString& name);

// Runs a program with arguments (no shell); returns its exit code and fills stdout.
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               const QByteArray& input = {}, int timeoutMs = 60000);

// A port that a started program can listen on (TCP) or bind (UDP), free now. It lies below the
// range from which the system hands out ports of its own (to listeners on port 0 and outgoing
// connections of tests running at the same time), so that none of those takes it before the
// program listens.
quint16 freeProgramPort(QAbstractSocket::SocketType type = QAbstractSocket::TcpSocket);

// Settings of the PostgreSQL server started by scripts/test; empty host when none runs.
struct PgSettings {
    std::string host, port, user, database;
    bool available() const { return !host.empty(); }
};
PgSettings postgres();

// Source folder of the project (for fixtures).
std::string sourceDir();

// Whether the program is built with ThreadSanitizer, which makes threaded code 5 to 20 times
// slower. Tests that run threads against each other size their work with forThreadChecker, so that
// a checked run on a loaded machine stays well inside its time-out and still makes the threads
// meet often.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool cUnderThreadChecker = true;
#else
inline constexpr bool cUnderThreadChecker = false;
#endif
// n in a plain build, n / divisor (at least 1) under ThreadSanitizer.
constexpr int forThreadChecker(int n, int divisor = 10)
{
    return cUnderThreadChecker ? (n / divisor > 0 ? n / divisor : 1) : n;
}

} // namespace yuf::test
